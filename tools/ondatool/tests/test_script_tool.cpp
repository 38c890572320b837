// "ondatool script run --shot" end to end: the picture of a drawing shows whole figures, also
// those on the work area's edges or beyond them. "ondatool script form" where no one may answer a
// window: an event's error ends it with 1 on stderr, never a message box that waits.

#include "ToolRun.h"

#include <QDir>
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

// The form's OnCreate names a method; its script, beside it, decides what the event does. Shot
// (and shown, under the offscreen platform), a missing procedure, a failed run and a modal form
// (which would wait for its user) each end the command with 1 and the error on stderr, at once
// and without a picture; a message the script shows goes to stderr and the form is shot.
TEST(OndatoolScript, AFormWhoseEventFailsEndsWithTheErrorWhereNoOneMayAnswer) {
    const char* const handler = "type TForm1 = class(TForm) procedure NoSuchMethod(Sender: TObject); end;\n"
                                "var z: Integer;\n"
                                "procedure TForm1.NoSuchMethod(Sender: TObject);\nbegin %1 end;\n"
                                "begin end.\n";
    const struct {
        const char* Name;
        QString Script; // empty: the fixture's own (no such procedure)
        int ExitCode;
        const char* Err;
    } cases[] = {
        {"no such procedure", QString(), 1, "Procedure TFORM1.NOSUCHMETHOD not found\n"},
        {"a run that fails", QString::fromLatin1(handler).arg("z := 1 div z;"), 1, "Division by zero\n"},
        {"a modal form", QString::fromLatin1(handler).arg("RunFormModal('other.form');"), 1,
         "A modal form waits for its user: not shown here\n"},
        {"a message", QString::fromLatin1(handler).arg("ShowMessage('hello'); Print('shown');"), 0,
         "hello\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString form = dir.filePath("event.form");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_SCRIPT_DIR "/event-missing-method.form"), form));
        QFile script(dir.filePath("event.PAS"));
        if (c.Script.isEmpty()) {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(ONDA_SCRIPT_DIR "/event-missing-method.PAS"), script.fileName()));
        } else {
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(c.Script.toUtf8());
            script.close();
        }
        const QString shot = dir.filePath("shot.png");
        for (const QStringList& args :
             {QStringList{"script", "form", form, "--shot", shot}, QStringList{"script", "form", form}}) {
            if (c.ExitCode == 0 && !args.contains("--shot")) continue; // shown until closed
            const TToolRun run = RunOndatool(args, dir.path());
            EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.endsWith(QString::fromLatin1(c.Err))) << run.Err.toStdString();
            EXPECT_EQ(QFile::exists(shot), c.ExitCode == 0);
            if (c.ExitCode == 0) {
                EXPECT_EQ(run.Out, "shown\nwrote " + shot + " (200x100)\n");
            }
        }
    }
}

} // namespace
