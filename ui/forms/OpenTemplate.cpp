/*
 * Adds a preview panel to Qt's file dialog. Each change of the selected file runs
 * LoadTemplatePreview, which draws a template's stored preview or reads a picture file and returns
 * the image together with the texts and button state to show. SelectionChanged keeps that result
 * in FShown, and the larger preview window is made from it without reading the file again. A
 * failed read ends as a null image, which stands for "no preview" throughout.
 */
#include "OpenTemplate.h"

#include "Canvas.h"
#include "FileAccess.h"
#include "Foglio.h"
#include "Metafile.h"

#include <QBuffer>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// A preview bigger than this is drawn at this size at most each way.
constexpr int MaxPreviewSide = 4096;

QImage TemplatePicture(const QString& fileName) {
    const std::unique_ptr<TMetafile> picture = TFoglio::ReadTemplatePreview(fileName);
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return {};
    QImage shown(std::min(picture->Width(), MaxPreviewSide), std::min(picture->Height(), MaxPreviewSide),
                 QImage::Format_ARGB32_Premultiplied);
    // QImage does not throw when its memory cannot be had; it comes out null.
    if (shown.isNull()) return {};
    // A new QImage holds undefined pixels, so it needs a ground before the drawing goes on top.
    shown.fill(Qt::white);
    {
        // The inner block ends the canvas before the image is returned, so nothing is still
        // painting on it.
        TQtCanvas canvas(shown);
        picture->Draw(canvas, 0, 0, shown.width(), shown.height());
    }
    return shown;
}

// The picture shown scaled into the label, its proportions kept.
void ShowScaled(QLabel& label, const QImage& picture) {
    if (picture.isNull()) {
        label.setPixmap(QPixmap());
        return;
    }
    // The room is bounded by the picture, so a small one is not enlarged: 50x40 stays 50x40, while
    // 800x400 in a 200x300 label becomes 200x100. The lower bound of 1x1 covers a label that has
    // no size yet.
    const QSize room = label.contentsRect().size().boundedTo(picture.size()).expandedTo(QSize(1, 1));
    label.setPixmap(QPixmap::fromImage(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

QImage PreviewPicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size the header claims, before a pixel is decoded: a larger picture is read at the
    // largest preview size in its proportions (Qt's own allocation limit bounds the decoding).
    const QSize size = reader.size();
    // A file that is no known picture, or whose format cannot tell its size beforehand, stops here
    // with no preview.
    if (!size.isValid() || size.isEmpty()) return {};
    // 8192x1024 is read as 4096x512. For 10000x1 the scaled height rounds down to 0, which
    // expandedTo lifts to 1.
    if (size.width() > MaxPreviewSide || size.height() > MaxPreviewSide)
        reader.setScaledSize(size.scaled(MaxPreviewSide, MaxPreviewSide, Qt::KeepAspectRatio).expandedTo({1, 1}));
    return reader.read();
}

TTemplatePreview LoadTemplatePreview(const QString& fileName) {
    TTemplatePreview preview;
    const QFileInfo file(fileName);
    // Also turns away an empty name and a folder, which the dialog can report as the current item.
    if (file.isFile() && file.isReadable()) {
        try {
            // Only the small-letter extension marks a template; any other file is a picture.
            if (file.fileName().endsWith(QLatin1String(".qmt"))) {
                preview.Picture = TemplatePicture(fileName);
            } else {
                preview.Picture = PreviewPicture(ReadWholeFile(fileName, MaxPreviewFileBytes));
            }
        } catch (const std::exception&) {
            // An exception must not leave through the dialog's signal handler, so a file that
            // fails to load counts as one without a picture.
            preview.Picture = QImage();
        }
    }
    // The one test for the failures above, whether the file was turned away, threw or gave a null
    // image.
    if (preview.Picture.isNull()) {
        preview.Label = QStringLiteral("Picture:");
        preview.PanelText = QStringLiteral("(None)");
        return preview;
    }
    // The size is that of the loaded image: an 8192x1024 file, reduced on reading, is shown as
    // 4096x512.
    preview.Label = QStringLiteral(" (%1x%2)").arg(preview.Picture.width()).arg(preview.Picture.height());
    preview.PreviewEnabled = true;
    return preview;
}

TOpenTemplate::TOpenTemplate(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
    // The panel goes into the dialog's own layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PicturePanel"));
    panel->setMinimumWidth(200);
    auto* column = new QGridLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    FPictureLabel = new QLabel(panel);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    FPreviewButton = new QToolButton(panel);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setIcon(QIcon(QStringLiteral(":/forms/images/preview.svg")));
    FPreviewButton->setToolTip(QStringLiteral("Preview"));
    FPreviewButton->setEnabled(false);
    FPaintPanel = new QLabel(panel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FPaintPanel->setAlignment(Qt::AlignCenter);
    FPaintPanel->setMinimumSize(145, 145);
    FPaintPanel->setText(QStringLiteral("(None)"));
    // A QLabel has no clicked signal, so the click on the picture is caught in eventFilter.
    FPaintPanel->installEventFilter(this);
    column->addWidget(FPictureLabel, 0, 0);
    column->addWidget(FPreviewButton, 0, 1, Qt::AlignRight);
    column->addWidget(FPaintPanel, 1, 0, 1, 2);
    column->setRowStretch(1, 1);
    // Takes a new column at the right over the full height. It depends on Qt's own dialog using a
    // grid layout; with another kind the panel would stay outside the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &TOpenTemplate::SelectionChanged);
    connect(FPreviewButton, &QToolButton::clicked, this, &TOpenTemplate::PreviewClick);
    // Puts the panel into its "(None)" state before a file is chosen.
    SelectionChanged(QString());
}

void TOpenTemplate::SelectionChanged(const QString& fileName) {
    // Spares a second load when the same file is reported again. An empty name passes, which the
    // constructor's call needs: the last name is empty then too.
    if (!fileName.isEmpty() && fileName == FLastFileName) return;
    FLastFileName = fileName;
    FShown = LoadTemplatePreview(fileName);
    FPictureLabel->setText(FShown.Label);
    FPreviewButton->setEnabled(FShown.PreviewEnabled);
    FPaintPanel->setText(FShown.PanelText);
    ShowScaled(*FPaintPanel, FShown.Picture);
    // A QLabel holds either text or pixmap, and setting even a null pixmap wipes the text set
    // above, so it is set once more.
    if (FShown.Picture.isNull()) FPaintPanel->setText(FShown.PanelText);
}

std::unique_ptr<QDialog> TOpenTemplate::MakePreviewWindow() const {
    // The const_cast is needed because Qt takes a non-const parent. The caller's pointer owns the
    // window and deletes it first, upon which it leaves the parent's children.
    auto window = std::make_unique<QDialog>(const_cast<TOpenTemplate*>(this), Qt::Tool);
    window->setObjectName(QStringLiteral("PreviewForm"));
    window->setWindowTitle(QStringLiteral("Preview"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(5, 5, 5, 5);
    auto* image = new QLabel(window.get());
    image->setObjectName(QStringLiteral("Image"));
    image->setAlignment(Qt::AlignCenter);
    image->setBackgroundRole(QPalette::Base);
    image->setAutoFillBackground(true);
    layout->addWidget(image);
    // The 10 pixels are the layout's margins of 5 on each side: a 640x480 picture asks for
    // 650x490. On a screen with 1920x1080 available the window stops at 1440x810.
    QSize size = FShown.Picture.size() + QSize(10, 10);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) size = size.boundedTo(screen->availableSize() * 3 / 4);
    window->resize(size);
    // The layout has not run before the window is shown, and ShowScaled measures the label, so its
    // size is set by hand first.
    image->resize(size - QSize(10, 10));
    ShowScaled(*image, FShown.Picture);
    return window;
}

bool TOpenTemplate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPaintPanel && event->type() == QEvent::MouseButtonRelease) {
        PreviewClick();
        return true;
    }
    return QFileDialog::eventFilter(watched, event);
}

void TOpenTemplate::PreviewClick() {
    // A click on the panel arrives here even while the button is disabled, so the picture has to
    // be tested again.
    if (FShown.Picture.isNull()) return;
    // exec() blocks until the window is closed; the temporary pointer lives to the end of the
    // statement and then deletes it.
    MakePreviewWindow()->exec();
}
