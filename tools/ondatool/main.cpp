// ondatool: a headless command-line tool over the libraries, for developers and tests.

#include "Commands.h"

#include "OndaError.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct TCommand {
    const char* Usage;
    const char* Help;
    TCommandFn Fn;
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

TCommandRegistrar::TCommandRegistrar(const char* name, const char* usage, const char* help, TCommandFn fn) {
    Table()[name] = TCommand{usage, help, fn};
}

int RunCommand(const QString& name, const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto it = Table().find(name.toStdString());
    if (it == Table().end()) return 2;
    return it->second.Fn(args, out, err);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help") {
        PrintUsage(err);
        return args.isEmpty() ? 2 : 0;
    }
    const auto it = Table().find(args.first().toStdString());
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
