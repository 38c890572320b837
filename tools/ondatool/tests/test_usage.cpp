// The tool's own help and usage lines: "help" lists every command on standard output, and every
// command given no arguments (or, taking none, one too many) prints its usage line and exits 2.

#include "ToolRun.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);

// The commands the help lists: the first word of each line indented by two spaces.
QStringList Listed(const QString& help) {
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^  ([a-z][a-z-]*)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

TEST(OndatoolUsage, HelpListsEveryCommandOnStandardOutput) {
    const TToolRun help = RunOndatool({"help"}, DataDir);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();
    EXPECT_TRUE(help.Out.startsWith("usage: ondatool COMMAND [ARGS]")) << help.Out.toStdString();
    const QStringList names = Listed(help.Out);
    for (const char* name : {"calc", "chdb", "csv", "currency", "demo", "demo-sheet", "emf-dump", "emf-render",
                             "lib", "nation", "plan", "plans", "project", "render-figures", "startup",
                             "stream-dump", "text", "view-shot"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Without a command the same list goes to the error output, as wrong usage.
    const TToolRun none = RunOndatool({}, DataDir);
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_EQ(Listed(none.Err), names);
}

TEST(OndatoolUsage, EveryCommandWithoutItsArgumentsPrintsItsUsage) {
    const QStringList names = Listed(RunOndatool({"help"}, DataDir).Out);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        // A command that takes no arguments is given one too many.
        const bool takesNone =
            name == QLatin1String("demo") || name == QLatin1String("plans") || name == QLatin1String("printers");
        const TToolRun run = RunOndatool(takesNone ? QStringList{name, "surplus"} : QStringList{name}, DataDir);
        EXPECT_EQ(run.ExitCode, 2) << name.toStdString();
        EXPECT_TRUE(run.Err.startsWith("usage: ondatool " + name)) << name.toStdString() << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << name.toStdString() << ": " << run.Out.toStdString();
    }
}

// A deadline the update check cannot keep (none, or one an int cannot hold) is refused with the
// value named before anything is asked: the check never goes without an end.
TEST(OndatoolUsage, TheUpdateCheckRefusesADeadlineOutOfRange) {
    for (const char* deadline : {"-5", "0", "abc", "99999999999", "2147483648", ""}) {
        const TToolRun run = RunOndatool(
            {"update-check", "--update-page", "http://127.0.0.1:9/x", "--deadline-ms", deadline}, DataDir);
        EXPECT_EQ(run.ExitCode, 2) << deadline;
        EXPECT_EQ(run.Err.toStdString(),
                  "update-check: --deadline-ms takes a whole number of milliseconds from 1 to "
                  "2147483647, not '" +
                      std::string(deadline) + "'\n");
        EXPECT_TRUE(run.Out.isEmpty()) << deadline;
    }
}
