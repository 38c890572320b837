/*
 * Adds a preview column to Qt's own file dialog and connects it to the list. The dialog owns one
 * drawing; the preview object is built on that drawing and the small view shows it. A change of
 * the selected file or a press of the button goes to the preview object first and is followed by a
 * repaint of the view. An event filter on the view fits the drawing again when the view is
 * resized.
 */
#include "DrawingFileDialogs.h"

#include "Drawing.h"
#include "DrawingPreview.h"
#include "DrawingView.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// FPreview is built from *FDrawing, so FDrawing has to stay declared before it in the class:
// members are initialised in the order of declaration, not of this list.
TPCOpenDialog::TPCOpenDialog(QWidget* parent)
    : QFileDialog(parent), FDrawing(std::make_unique<TPCDrawing>()),
      FPreview(std::make_unique<TDrawingPreview>(*FDrawing)) {
    // Our own dialog, so that the panel can stand beside the list.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowTitle(QStringLiteral("Open ZazivUZA Drawing"));
    setNameFilter(QStringLiteral("Zaziv UZA Drawings (*.pwd)"));
    setDefaultSuffix(QStringLiteral("pwd"));

    FPicturePanel = new QFrame(this);
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(FPicturePanel);
    column->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    FPictureLabel = new QLabel(FPicturePanel);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    FPreviewButton = new QToolButton(FPicturePanel);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setCheckable(true);
    FPreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FPreviewButton->setToolTip(QStringLiteral("Preview"));
    FPreviewButton->setAccessibleName(QStringLiteral("Preview"));
    top->addWidget(FPictureLabel, 1);
    top->addWidget(FPreviewButton);
    column->addLayout(top);
    FPaintPanel = new QFrame(FPicturePanel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setFrameShape(QFrame::StyledPanel);
    FPaintPanel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(FPaintPanel);
    inner->setContentsMargins(2, 2, 2, 2);
    FPaintBox = new TDrawingView(FPaintPanel);
    FPaintBox->setObjectName(QStringLiteral("PaintBox"));
    FPaintBox->setMinimumSize(153, 141);
    FPaintBox->setFocusPolicy(Qt::NoFocus);
    FPaintBox->Attach(FDrawing.get());
    inner->addWidget(FPaintBox);
    column->addWidget(FPaintPanel, 1);

    // Beside the list: a column of its own across every row of the dialog's grid, as wide as
    // the panel needs; the list takes what the dialog grows by.
    FPicturePanel->setFixedWidth(240);
    // With another kind of layout the cast gives null and the panel gets no place in it. Columns
    // count from 0, so in a grid of 3 the panel takes the new column 3.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int column = grid->columnCount();
        grid->addWidget(FPicturePanel, 0, column, grid->rowCount(), 1);
        grid->setColumnStretch(column, 0);
    }
    // The preview stays fitted as the panel's height follows the dialog's.
    FPaintBox->installEventFilter(this);

    connect(FPreviewButton, &QToolButton::toggled, this, [this](bool down) {
        FPreview->SetEnabled(down);
        FPaintBox->update();
    });
    // The path is passed on whether or not the button is down, so the preview object knows the
    // current file before it is enabled.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        FPreview->SetFile(path);
        FPaintBox->update();
    });
}

bool TPCOpenDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = QFileDialog::eventFilter(watched, event);
    if (watched == FPaintBox && event->type() == QEvent::Resize && FPreview->Enabled() &&
        FDrawing->FigureCount() > 0)
        FDrawing->ZoomToFit();
    return handled;
}

TPCOpenDialog::~TPCOpenDialog() {
    // The drawing is freed with the members, while the view lives on until the QObject base
    // deletes its children. Clearing the view's pointer here keeps the view's destructor from
    // calling a freed drawing.
    FPaintBox->Attach(nullptr);
}

TPCSaveDialog::TPCSaveDialog(QWidget* parent) : TPCOpenDialog(parent) {
    setAcceptMode(QFileDialog::AcceptSave);
}
