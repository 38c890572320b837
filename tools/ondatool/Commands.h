#pragma once
// The developer tool's command table. Each command file registers its commands with a
// static TCommandRegistrar; main() dispatches on the first argument.

#include <QStringList>
#include <QTextStream>

// Returns the process exit code: 0 success, 1 failure, 2 wrong usage.
using TCommandFn = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

// What a command needs of Qt: the core only, fonts and images (a GUI application on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise), widgets as well, or widgets shown
// on the platform of the environment (its forms appear where the user runs it; offscreen
// without a display or to render them with --shot).
enum class TCommandNeeds { Core, Gui, Widgets, ShownWidgets };

struct TCommandRegistrar {
    TCommandRegistrar(const char* name, const char* usage, const char* help, TCommandFn fn,
                      TCommandNeeds needs = TCommandNeeds::Core);
};

// Runs a registered command by name (used by the demonstration); 2 when there is none.
int RunCommand(const QString& name, const QStringList& args, QTextStream& out, QTextStream& err);
