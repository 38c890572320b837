// The drawing-file dialog and its preview on the offscreen platform: with the preview button
// down the selected drawing file shows fitted in the preview, a file that is not a drawing
// leaves it empty, releasing the button clears it; the preview itself follows the same rules
// without a dialog.

#include "Drawing.h"
#include "DrawingFileDialogs.h"
#include "DrawingPreview.h"
#include "DrawingView.h"
#include "Rectangles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds or two seconds pass.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Clicks the file in the dialog's list, as the user does, once the list shows it.
bool Pick(QFileDialog& dialog, const QString& path) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!list) return false;
    const QString name = QFileInfo(path).fileName();
    QModelIndex item;
    const bool shown = WaitFor([&] {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == name) item = index;
        }
        return item.isValid();
    });
    if (!shown) return false;
    const QPointF at = list->visualRect(item).center();
    QWidget* viewport = list->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    return true;
}

// A folder with a drawing file of one large rectangle and a ".pwd" file that is no drawing.
class DrawingFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        TPCDrawing drawing;
        drawing.SetWorkWidth(2970);
        drawing.SetWorkHeight(2100);
        drawing.AddFigure(std::make_unique<TRectangle>(100, 100, 2800, 2000, 1, psSolid, 0, bsSolid, 0xFF0000,
                                                       drawing.LayerAt(0), true, &drawing));
        Drawing = Dir.filePath("sheet.pwd");
        drawing.SaveToFile(Drawing);
        Notes = Dir.filePath("notes.pwd");
        QFile notes(Notes);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("These are notes, not a drawing.\n");
    }
    QTemporaryDir Dir;
    QString Drawing, Notes;
};

TEST_F(DrawingFileDialog, ThePreviewShowsTheSelectedDrawingWhileItsButtonIsDown) {
    TPCOpenDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Open ZazivUZA Drawing");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_NE(dialog.findChild<QWidget*>("PicturePanel"), nullptr);
    ASSERT_NE(dialog.findChild<TDrawingView*>("PaintBox"), nullptr);
    dialog.setDirectory(Dir.path());
    dialog.show();
    TPCDrawing& preview = dialog.PreviewDrawing();
    EXPECT_FALSE(preview.RulerVisible());
    EXPECT_FALSE(preview.ScrollBars());

    // Button up: selecting a drawing loads nothing.
    ASSERT_TRUE(Pick(dialog, Drawing));
    ASSERT_TRUE(WaitFor([&] { return dialog.Preview().File() == Drawing; }));
    EXPECT_EQ(preview.FigureCount(), 0);

    // Button down: the selected drawing loads at once, fitted into the small drawing.
    dialog.PreviewButton().click();
    EXPECT_TRUE(dialog.Preview().Enabled());
    ASSERT_EQ(preview.FigureCount(), 1);
    EXPECT_EQ(preview.WorkWidth(), 2970);
    EXPECT_LT(preview.Scale(), 100);
    const QSize surface = preview.SurfaceSize();
    EXPECT_LE(preview.PagePixelWidth(), surface.width());
    EXPECT_LE(preview.PagePixelHeight(), surface.height());

    // A file that is no drawing: nothing shows; the drawing again: it shows.
    ASSERT_TRUE(Pick(dialog, Notes));
    ASSERT_TRUE(WaitFor([&] { return dialog.Preview().File() == Notes; }));
    EXPECT_EQ(preview.FigureCount(), 0);
    ASSERT_TRUE(Pick(dialog, Drawing));
    ASSERT_TRUE(WaitFor([&] { return preview.FigureCount() == 1; }));

    // Button up: the preview is cleared.
    dialog.PreviewButton().click();
    EXPECT_FALSE(dialog.Preview().Enabled());
    EXPECT_EQ(preview.FigureCount(), 0);
    dialog.hide();
}

TEST_F(DrawingFileDialog, TheSaveDialogStartsLikeTheOpenDialog) {
    TPCSaveDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Open ZazivUZA Drawing");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList({"Zaziv UZA Drawings (*.pwd)"}));
}

// The preview without a dialog: a name that is no readable file changes nothing.
TEST_F(DrawingFileDialog, ThePreviewKeepsWhatItShowsForANameThatIsNoFile) {
    TPCDrawing drawing;
    TDrawingPreview preview(drawing);
    EXPECT_EQ(drawing.WorkWidth(), 300);
    EXPECT_EQ(drawing.WorkHeight(), 450);
    preview.SetFile(Drawing);
    EXPECT_EQ(drawing.FigureCount(), 0);
    preview.SetEnabled(true);
    EXPECT_EQ(drawing.FigureCount(), 1);
    preview.SetFile(Dir.filePath("gone.pwd"));
    EXPECT_EQ(drawing.FigureCount(), 1);
    preview.SetFile(Dir.path());
    EXPECT_EQ(drawing.FigureCount(), 1);
    preview.SetFile(Notes);
    EXPECT_EQ(drawing.FigureCount(), 0);
}

} // namespace
