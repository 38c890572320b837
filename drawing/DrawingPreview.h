#pragma once
// The preview of drawing files in the file dialogs: a small drawing (300 x 450 drawing units,
// no rulers, zoom buttons or scroll bars) that shows the selected file fitted into it while
// the preview is switched on. The dialog tells it the selected file and the state of its
// preview button; the preview needs no window.
//
// Switched on, every new selection is loaded: a drawing file shows fitted; a file that is not
// a drawing, or a damaged one, leaves the preview empty (the error is not shown); a name that
// is no readable file leaves the preview as it was. Switched off, nothing is loaded and the
// preview is emptied.

#include <QString>

class TPCDrawing;

class TDrawingPreview {
public:
    // Sets the drawing up as a preview (not owned).
    explicit TDrawingPreview(TPCDrawing& drawing);

    bool Enabled() const { return FEnabled; }
    // Switching on loads the selected file at once; switching off empties the preview.
    void SetEnabled(bool enabled);
    // The file selected in the dialog; loaded when the preview is on.
    void SetFile(const QString& path);
    const QString& File() const { return FFile; }
    TPCDrawing& Drawing() const { return FDrawing; }

private:
    void Load();

    TPCDrawing& FDrawing;
    QString FFile;
    bool FEnabled = false;
};
