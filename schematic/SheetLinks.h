#pragma once
// The status-bar text fields a sheet's drawing writes into. What the drawing asks of the sheet
// that owns it and of that sheet's project is the network model's TSheetLink and TProjectLink
// (ModelLinks.h).

#include <QString>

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
