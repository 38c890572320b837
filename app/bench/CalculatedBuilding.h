#pragma once
// What the benchmarks of the program on a calculated building of 20,000 devices share: the
// project file (made once per run by a child process over the shipped libraries, unless
// ONDA_BENCH_PROJECT names a project file to open in its place: made there when it does not
// exist yet, kept for the next runs and for a profiler's run of the program) and, in a measure's
// child, the program's main window started as the program starts it.

#include "BenchKit.h"
#include "ForkedMeasure.h"
#include "GeneratedBuilding.h"
#include "HeadlessRun.h"

#include "FmMain.h"
#include "Globals.h"
#include "Libreria.h"
#include "MainLogic.h"
#include "ProcessHeap.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace calculated_building {

constexpr int BuildingDevices = 20000;

struct TBuildingFiles {
    QTemporaryDir Folder;
    QString Project;
    QString Settings() const { return Folder.filePath(QStringLiteral("home")); }
};

// In a child: the building built over the shipped libraries, calculated and saved.
[[noreturn]] inline void MakeBuilding(const TBuildingFiles& files) {
    forked::ChildApplication();
    int status = 1;
    {
        THeadlessEnvironment environment;
        TListLibrerie libraries;
        if (!LoadStartupLibraries(libraries, QStringLiteral(ONDA_BENCH_DATA_DIR), environment.Currencies(), nullptr)
                 .Terminate) {
            const QString error = building::SaveCalculatedBuilding(libraries, environment.Settings(), environment.Messages,
                                                                   BuildingDevices, files.Project);
            if (error.isEmpty())
                status = 0;
            else
                std::fprintf(stderr, "%s\n", qPrintable(error));
        }
    }
    std::fflush(nullptr);
    _exit(status);
}

// Made in the benchmark's process and freed when its benchmarks are done; null when the building
// could not be made.
inline const TBuildingFiles* BuildingFiles() {
    static TBuildingFiles* files = [] {
        auto* made = new TBuildingFiles;
        made->Project = qEnvironmentVariable("ONDA_BENCH_PROJECT");
        if (made->Project.isEmpty()) made->Project = made->Folder.filePath(QStringLiteral("building.qmx"));
        if (!QFileInfo::exists(made->Project)) {
            if (!forked::MadeInChild([made] { MakeBuilding(*made); })) {
                delete made;
                return static_cast<TBuildingFiles*>(nullptr);
            }
        }
        BenchKit::RunAtEnd([made] { delete made; });
        return made;
    }();
    return files;
}

inline void HandleEvents() {
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
}

// In a measure's child: the global objects (settings in the benchmark's folder) and the main
// window over the shipped libraries, its heap in small pages until then and in large pages
// after, as the program's, shown at a fixed size. Ends the process when the window fails to start.
inline std::unique_ptr<Tfm_main> StartProgramWindow(const TBuildingFiles& files) {
    qputenv("XDG_CONFIG_HOME", files.Settings().toLocal8Bit());
    qputenv("XDG_DATA_HOME", files.Settings().toLocal8Bit());
    ProcessHeap::UseLargePages(false);
    forked::ChildApplication();
    InitializeGlobals();
    auto window = std::make_unique<Tfm_main>(nullptr, false);
    if (!window->Start(ProgramStartup(QStringLiteral(ONDA_BENCH_DATA_DIR), *Globals().Currencies, *Globals().Nations)))
        _exit(2);
    ProcessHeap::UseLargePages();
    window->resize(1280, 860);
    window->show();
    HandleEvents();
    return window;
}

} // namespace calculated_building
