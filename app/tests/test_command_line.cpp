// The program's command line: what asks for the usage or the version, what names the file,
// what is refused.

#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

using TAction = TCommandLine::TAction;

TEST(CommandLine, HelpAndVersionWinOverAFileAndOtherArgumentsAreRefused) {
    const struct {
        QStringList Arguments;
        TAction Action;
        QString File;
    } cases[] = {
        {{}, TAction::Run, {}},
        {{"net.qmx"}, TAction::Run, "net.qmx"},
        {{"--help"}, TAction::Help, {}},
        {{"-h"}, TAction::Help, {}},
        {{"--version"}, TAction::Version, {}},
        {{"-v"}, TAction::Version, {}},
        {{"net.qmx", "--help"}, TAction::Help, {}}, // no file is opened when the usage is asked
        {{"--version", "--help"}, TAction::Version, {}},
        {{"--help", "--bogus"}, TAction::Help, {}},
        {{"--", "--help"}, TAction::Run, "--help"}, // a file whose name begins with "-"
        {{"-"}, TAction::Run, "-"},
        {{"--bogus"}, TAction::Refused, {}},
        {{"-x", "net.qmx"}, TAction::Refused, "net.qmx"},
        {{"a.qmx", "b.qmx"}, TAction::Refused, "a.qmx"},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.Arguments);
        const QString name = c.Arguments.join(' ');
        EXPECT_EQ(line.Action, c.Action) << name.toStdString();
        EXPECT_EQ(line.File, c.File) << name.toStdString();
        EXPECT_EQ(line.Problem.isEmpty(), c.Action != TAction::Refused) << name.toStdString();
    }
    EXPECT_TRUE(ParseCommandLine({"--bogus"}).Problem.contains("--bogus"));
    EXPECT_TRUE(ParseCommandLine({"a.qmx", "b.qmx"}).Problem.contains("b.qmx"));
}

TEST(CommandLine, TheUsageNamesEveryOptionAndTheVersionTheProgramsVersion) {
    for (const char* option : {"--help", "--version", "--", "FILE"})
        EXPECT_TRUE(CommandLineUsage().contains(option)) << option;
    EXPECT_EQ(CommandLineVersion(), "Ondaschema 1.0 (build 060)\n");
}

} // namespace
