#pragma once
// Where the program finds the files it ships and keeps the files the user changes.
//
// Program data (catalogue libraries, message file, help): $ONDASCHEMA_DATA when set and not
// empty, else the folder "data" next to the executable. User data (price lists, custom
// products): $XDG_DATA_HOME/ondaschema, by default ~/.local/share/ondaschema. Every folder
// returned ends in "/".

#include <QString>

// The folder of the program file.
QString ProgramFolder();
// The folder of the files shipped with the program.
QString ProgramDataFolder();
// The folder of the files the program writes for this user (not created here).
QString UserDataFolder();
// Creates the user data folder when missing; false when it cannot be created.
bool EnsureUserDataFolder();
// The user's copy of the named file when it exists, else the program data folder's one.
QString UserDataFileForReading(const QString& name);
// The system's folder for temporary files.
QString TempFolder();
