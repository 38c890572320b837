// "ondatool script run --shot" end to end: the picture of a drawing shows whole figures, also
// those on the work area's edges or beyond them.

#include "ToolRun.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

namespace {

// The box of the picture's dark pixels (an empty box for none).
QRect InkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(OndatoolScript, AShotOfADrawingShowsWholeFiguresOnAndBeyondItsEdges) {
    // A circle of radius 40 (8 mm across, 32 pixels at the shot's 4 pixels a millimetre) at
    // places of the 1000 x 1000 work area, whose zero is its bottom left corner.
    const struct {
        const char* Name;
        int X, Y;
    } cases[] = {
        {"inside", 500, 500},     {"bottom edge", 500, 0}, {"bottom left", 0, 0},
        {"top right", 1000, 1000}, {"beyond", -300, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        QFile script(dir.filePath("circle.pas"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("begin Circle(0, %1, %2, 40); end.\n").arg(c.X).arg(c.Y).toUtf8());
        script.close();
        const TToolRun run = RunOndatool(
            {"script", "run", dir.filePath("circle.pas"), "--drawing", "new", "--shot", dir.filePath("circle.png")},
            dir.path());
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QImage image(dir.filePath("circle.png"));
        ASSERT_FALSE(image.isNull());
        // The work area at least, and the circle whole inside the picture, away from its edges.
        EXPECT_GE(image.width(), 400);
        EXPECT_GE(image.height(), 400);
        const QRect ink = InkBox(image);
        EXPECT_GE(ink.width(), 32);
        EXPECT_GE(ink.height(), 32);
        EXPECT_LE(ink.width(), 40);
        EXPECT_LE(ink.height(), 40);
        EXPECT_GT(ink.left(), 0);
        EXPECT_GT(ink.top(), 0);
        EXPECT_LT(ink.right(), image.width() - 1);
        EXPECT_LT(ink.bottom(), image.height() - 1);
    }
}

} // namespace
