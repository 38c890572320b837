/*
 * Sorts the arguments in one pass into an action, at most one file and a problem text, and builds
 * the usage and version texts; printing and exiting are left to the caller.
 */
#include "CommandLine.h"

#include "Localizzazione.h"

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    bool options = true;
    for (const QString& argument : arguments) {
        // Only the first "--" is a separator; a second one is taken as a file name.
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        // A lone "-" has size 1, so it counts as a file name.
        if (options && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // The first option settles the action: "-h --foo" gives Help, "--foo -h" stays
            // Refused.
            if (line.Action != TCommandLine::TAction::Run) continue;
            if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                line.Action = TCommandLine::TAction::Help;
            } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
                line.Action = TCommandLine::TAction::Version;
            } else {
                line.Action = TCommandLine::TAction::Refused;
                line.Problem = QStringLiteral("unknown option '%1'").arg(argument);
            }
            continue;
        }
        // A second file refuses only a plain run: "-h a b" stays Help, but "a b -h" is already
        // Refused.
        if (!line.File.isEmpty()) {
            if (line.Action == TCommandLine::TAction::Run) {
                line.Action = TCommandLine::TAction::Refused;
                line.Problem = QStringLiteral("only one file can be opened, '%1' is one too many").arg(argument);
            }
            continue;
        }
        line.File = argument;
    }
    // The file may stand before or after the option, so it is cleared only here.
    if (line.Action == TCommandLine::TAction::Help || line.Action == TCommandLine::TAction::Version)
        line.File.clear();
    return line;
}

QString CommandLineUsage() {
    return QStringLiteral("Usage: ondaschema [OPTION] [FILE]\n"
                          "Designs TV signal-distribution networks; opens FILE (a project .qmx or an older\n"
                          "schema .qmc) when it is given.\n"
                          "\n"
                          "  -h, --help     print this help and exit\n"
                          "  -v, --version  print the version and exit\n"
                          "  --             end of options: the next argument is the file\n");
}

QString CommandLineVersion() {
    return QStringLiteral("Ondaschema %1 (build %2)\n").arg(ProgramVersionText(), ProgramBuildText());
}
