#pragma once
// TOpenTemplate: the open-file dialog of the object templates, with a panel beside the file
// list previewing the selected file: an object template (".qmt", the extension in small
// letters) shows the picture stored at its start, played by the metafile player; any other
// file the picture it holds. The panel's button, or a click on the picture, shows it in a
// window of its own ("Preview", Escape closes it, at most three quarters of its screen).

#include <QFileDialog>
#include <QByteArray>
#include <QImage>
#include <cstdint>

// What the panel shows of a file.
struct TTemplatePreview {
    QImage Picture;          // null when there is none
    QString Label;           // " (WxH)" of the picture, else "Picture:"
    QString PanelText;       // "(None)" without a picture
    bool PreviewEnabled = false;
};
TTemplatePreview LoadTemplatePreview(const QString& fileName);
// The largest picture file previewed, and the picture its bytes hold (null for what is no
// picture; one larger than a preview is drawn, 4096 pixels a side, read at that size).
constexpr int64_t MaxPreviewFileBytes = int64_t(64) << 20;
QImage PreviewPicture(const QByteArray& bytes);

class QLabel;
class QToolButton;

class TOpenTemplate : public QFileDialog {
    Q_OBJECT
public:
    TOpenTemplate(QWidget* parent, const QString& caption);

    // The preview window over the current picture, its size fitted to the screen; the caller
    // shows it.
    std::unique_ptr<QDialog> MakePreviewWindow() const;

protected:
    // A click on the picture previews it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChanged(const QString& fileName);
    void PreviewClick();

    QString FLastFileName;
    TTemplatePreview FShown;
    QLabel* FPictureLabel = nullptr;
    QLabel* FPaintPanel = nullptr;
    QToolButton* FPreviewButton = nullptr;
};
