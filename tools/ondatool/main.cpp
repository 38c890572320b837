// ondatool: a headless command-line tool over the libraries, for developers and tests.

#include "Commands.h"

#include "OndaError.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TCommand {
    const char* Usage;
    const char* Help;
    TCommandFn Fn;
    TCommandNeeds Needs;
};

std::map<std::string, TCommand>& Table() {
    static std::map<std::string, TCommand> table;
    return table;
}

void PrintUsage(QTextStream& err) {
    err << "usage: ondatool COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& [name, cmd] : Table())
        err << "  " << QString::fromStdString(name) << ' ' << cmd.Usage << "\n      " << cmd.Help << '\n';
}

} // namespace

TCommandRegistrar::TCommandRegistrar(const char* name, const char* usage, const char* help, TCommandFn fn,
                                     TCommandNeeds needs) {
    Table()[name] = TCommand{usage, help, fn, needs};
}

int RunCommand(const QString& name, const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto it = Table().find(name.toStdString());
    if (it == Table().end()) return 2;
    return it->second.Fn(args, out, err);
}

int main(int argc, char** argv) {
    const auto it = argc > 1 ? Table().find(argv[1]) : Table().end();
    std::unique_ptr<QCoreApplication> app;
    const TCommandNeeds needs = it != Table().end() ? it->second.Needs : TCommandNeeds::Core;
    if (needs != TCommandNeeds::Core) {
        // Headless where nothing is to be shown: fonts and images work without a display; a
        // command that shows widgets stays headless without a display, or to render (--shot).
        bool render = false;
        for (int i = 2; i < argc; ++i)
            render = render || std::string(argv[i]) == "--shot";
        const bool display =
            !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        const bool headless = needs != TCommandNeeds::ShownWidgets || render || !display;
        if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // Qt wants a private runtime folder; a headless run may have none.
            const QByteArray dir =
                QDir::tempPath().toLocal8Bit() + "/ondatool-runtime-" + QByteArray::number(getuid());
            if (mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir);
        }
    }
    if (needs == TCommandNeeds::Widgets || needs == TCommandNeeds::ShownWidgets)
        app = std::make_unique<QApplication>(argc, argv);
    else if (needs == TCommandNeeds::Gui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app->arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help") {
        PrintUsage(err);
        return args.isEmpty() ? 2 : 0;
    }
    if (it == Table().end()) {
        err << "ondatool: unknown command '" << args.first() << "'\n";
        PrintUsage(err);
        return 2;
    }
    args.removeFirst();
    try {
        return it->second.Fn(args, out, err);
    } catch (const EOndaError& e) {
        out.flush();
        err << "ondatool: "
            << (e.Message().isEmpty() ? QStringLiteral("invalid or damaged data") : e.Message()) << '\n';
        return 1;
    }
}
