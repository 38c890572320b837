#pragma once
// The program's command line: ondaschema [--help | --version] [FILE]. Read before any window
// exists, so that asking for the usage or the version needs no display.

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum class TAction {
        Run,     // start the program, opening File when it is not empty
        Help,    // print the usage on standard output and end with status 0
        Version, // print the version on standard output and end with status 0
        Refused, // print Problem and the usage on the error output and end with status 2
    };
    TAction Action = TAction::Run;
    // The project named on the command line, as given (relative names are the caller's to
    // resolve).
    QString File;
    QString Problem;
};

// The arguments after the program's name. "--help" and "-h" ask for the usage, "--version"
// and "-v" for the version (the first of them wins); "--" ends the options, so that a file
// whose name begins with "-" can still be named. Another option, or a second file, is refused.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The usage lines, each ending in a line feed.
QString CommandLineUsage();
// "Ondaschema VERSION (build BUILD)" and a line feed.
QString CommandLineVersion();
