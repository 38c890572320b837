// ondatool demo: what the foundation does today, in one run. `make run` starts it until
// the main window exists.

#include "Commands.h"

#include "SampleRecord.h"

#include <QTemporaryDir>

namespace {

void Heading(QTextStream& out, const QString& text) {
    out << '\n' << "== " << text << '\n';
}

// Each part runs as a subcommand through RunCommand on the same two streams. A failing part does
// not stop the run; it only turns the final exit code into 1.
int Demo(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (!args.isEmpty()) {
        err << "usage: ondatool demo\n";
        return 2;
    }
    out << "Ondaschema: the foundation at work (the main window is not built yet).\n";

    // Removes the folder and sample.bin when Demo returns, so the dump has to run before that.
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.bin");
    {
        // The inner block destroys the stream before stream-dump opens the same path.
        TFileStream file(path, TFileStream::TMode::Create);
        TSampleRecord::Example().Save(file);
        file.Commit();
    }
    Heading(out, "A record with one field of every kind, written and dumped back");
    out.flush();
    // The comparison comes before the assignment, so an exit code of 2 counts as one failure.
    int failures = RunCommand("stream-dump", {path}, out, err) != 0;

    struct TStep {
        const char* Title;
        const char* Command;
        QStringList Args;
    } steps[] = {
        {"Nations", "nation", {"SE"}},
        {"", "nation", {"ITA"}},
        {"Currencies and their number pictures", "currency", {"EUR", "1234567.891"}},
        {"", "currency", {"BRL", "0.5"}},
        {"Level correction by number of channels", "chdb", {"11"}},
        {"", "chdb", {"63"}},
        {"Texts by number", "text", {"msg", "8"}},
        {"", "text", {"cap", "0"}},
        {"", "text", {"menu", "0"}},
    };
    for (const TStep& step : steps) {
        // An empty title keeps a step under the heading before it: ITA is shown under "Nations"
        // after SE.
        if (*step.Title) Heading(out, step.Title);
        out << "$ ondatool " << step.Command << ' ' << step.Args.join(' ') << '\n';
        out.flush();
        failures += RunCommand(step.Command, step.Args, out, err) != 0;
    }
    out.flush();
    return failures == 0 ? 0 : 1;
}

const TCommandRegistrar kDemo("demo", "", "a short demonstration of what the libraries do", &Demo);

} // namespace
