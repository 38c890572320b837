#pragma once
// Plug-ins: shared libraries that drive a drawing through the exported functions
// (OndaschemaPlugin.h). The host loads one by its plain name from one folder only, runs its
// entry on the main thread with the drawing attached to the exports, detaches it and unloads
// the library again.

#include <QString>

class TPCDrawing;

// The drawing the exported functions act on; nullptr (the start) for none.
void SetPluginDrawing(TPCDrawing* drawing);
TPCDrawing* PluginDrawing();

class TPlugInHost {
public:
    // Plug-ins are looked for in this folder alone.
    explicit TPlugInHost(QString folder) : FFolder(std::move(folder)) {}
    const QString& Folder() const { return FFolder; }

    // The file of a plug-in: NAME.so in the folder. EOndaError for a name that is empty or
    // holds "/", "\" or "..".
    QString FileOf(const QString& name) const;
    // Runs the plug-in on the drawing and gives its entry's result. EOndaError naming the
    // plug-in when the name is refused, the file is absent, cannot be loaded or lacks the entry
    // OndaschemaPluginRun, or when called off the main thread; nothing stays loaded and the
    // exports are left with no drawing.
    int Run(const QString& name, TPCDrawing& drawing) const;

private:
    QString FFolder;
};
