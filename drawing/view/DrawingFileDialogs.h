#pragma once
// The file dialogs of drawing files: Qt's own (not the desktop's) file dialog with a picture
// panel beside its list, holding a caption label, a preview button that toggles and a small
// drawing that previews the selected file (TDrawingPreview) while the button is down. The save
// dialog is the open dialog accepting a name to save to; both start with the title "Open
// ZazivUZA Drawing" and the filter of ".pwd" files. Each exec shows the dialog again with the
// same panel.

#include <QFileDialog>
#include <memory>

class QLabel;
class QToolButton;
class QFrame;
class TDrawingPreview;
class TDrawingView;
class TPCDrawing;

class TPCOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TPCOpenDialog(QWidget* parent = nullptr);
    ~TPCOpenDialog() override;

    TDrawingPreview& Preview() const { return *FPreview; }
    TPCDrawing& PreviewDrawing() const { return *FDrawing; }
    QToolButton& PreviewButton() const { return *FPreviewButton; }
    TDrawingView& PaintBox() const { return *FPaintBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TPCDrawing> FDrawing;
    std::unique_ptr<TDrawingPreview> FPreview;
    QFrame* FPicturePanel = nullptr;
    QLabel* FPictureLabel = nullptr;
    QToolButton* FPreviewButton = nullptr;
    QFrame* FPaintPanel = nullptr;
    TDrawingView* FPaintBox = nullptr;
};

class TPCSaveDialog : public TPCOpenDialog {
    Q_OBJECT
public:
    explicit TPCSaveDialog(QWidget* parent = nullptr);
};
