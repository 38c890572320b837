#pragma once
// What a sheet's drawing asks of the sheet that owns it and of that sheet's project, and the
// status-bar text fields it writes into. The network model's sheet and project answer these
// (through adapters in this library, so that the network model does not depend on it); a
// drawing made without a sheet (the off-screen symbol renderer) has none and never calls
// them.

#include <QString>

class TMSImmagine;

// The project of a sheet.
class TProgettoLink {
public:
    virtual ~TProgettoLink() = default;
    // The listeners (the main window) learn that the work mode changed.
    virtual void NotifyWorkModeChanged() = 0;
    // The symbol of the catalogue device item that a click in work mode 2 inserts; nullptr
    // when no item is chosen. The project keeps it.
    virtual TMSImmagine* InsertDeviceSymbol() = 0;
};

// The sheet that owns a drawing.
class TFoglioLink {
public:
    virtual ~TFoglioLink() = default;
    // The sheet goes to that work mode (and sets the drawing's work mode through it).
    virtual void SetWorkMode(int mode) = 0;
    // The sheet's project; nullptr when it has none.
    virtual TProgettoLink* Project() = 0;
};

// One text field of a status bar. The window that shows it derives from it to follow the
// text; with no window the text is simply kept.
class TStatusPanel {
public:
    virtual ~TStatusPanel() = default;
    const QString& Text() const { return FText; }
    virtual void SetText(const QString& text) { FText = text; }

private:
    QString FText;
};
