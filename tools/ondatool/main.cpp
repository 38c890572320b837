// ondatool: a headless command-line tool over the libraries, for developers and tests.

#include "Commands.h"

#include "FileAccess.h"
#include "OndaError.h"
#include "ProcessHeap.h"
#include "ProgramScripts.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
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

void PrintUsage(QTextStream& stream) {
    stream << "usage: ondatool COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& [name, cmd] : Table())
        stream << "  " << QString::fromStdString(name) << ' ' << cmd.Usage << "\n      " << cmd.Help << '\n';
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
    QTextStream err(stderr);
    // An argument whose bytes are no text in the file system's encoding would come out as
    // another name (its bad bytes turned into U+FFFD): refused before anything is read or
    // written.
    for (int i = 1; i < argc; ++i)
        if (const QString problem = UnrepresentableName(argv[i]); !problem.isEmpty()) {
            err << "ondatool: the argument " << problem << '\n';
            return 2;
        }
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
    // As in the program: started in small pages, the command's work (a project's opening first)
    // in large pages.
    ProcessHeap::UseLargePages();
    QTextStream out(stdout);
    QStringList args = app->arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        PrintUsage(err);
        return 2;
    }
    if (args.first() == "help" || args.first() == "--help") {
        PrintUsage(out);
        return 0;
    }
    if (it == Table().end()) {
        err << "ondatool: unknown command '" << args.first() << "'\n";
        PrintUsage(err);
        return 2;
    }
    const QString command = args.takeFirst();
    // Whatever escapes a command ends it with one line and exit code 1, never an abort.
    const auto fail = [&](const QString& text) {
        out.flush();
        err << "ondatool: " << command << ": " << text << '\n';
        return 1;
    };
    // Drawings run their macros on the script engine, as in the program.
    TProgramScripts scripts;
    try {
        return it->second.Fn(args, out, err);
    } catch (const EOndaError& e) {
        return fail(e.Message().isEmpty() ? QStringLiteral("invalid or damaged data") : e.Message());
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("not enough memory to finish the command"));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("internal error: ") + QString::fromLocal8Bit(e.what()));
    }
}
