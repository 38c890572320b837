// "ondatool drawing" end to end: a new drawing file, the dump of the golden drawing, printing
// it in tiles to a PDF file, its bitmap and Windows metafile exports, and damaged files.

#include "ToolRun.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// QStringLiteral accepts only a literal known at compile time, so the build has to define this
// macro as a quoted path.
const QString Golden = QStringLiteral(ONDA_DRAWING_GOLDEN);

// An unreadable file gives an empty array, so an output the tool did not write shows up as a
// failed comparison in the test that reads it.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// gtest builds a new fixture object for each test, so each one has its own temporary directory,
// removed afterwards. Run passes that same directory as the second argument of RunOndatool.
class OndatoolDrawing : public ::testing::Test {
protected:
    TToolRun Run(const QStringList& args) { return RunOndatool(QStringList{"drawing"} + args, Dir.path()); }
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    QTemporaryDir Dir;
};

TEST_F(OndatoolDrawing, ANewDrawingFile) {
    const TToolRun run = Run({"new", Path("new.pwd")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QByteArray bytes = ReadFile(Path("new.pwd"));
    EXPECT_EQ(bytes.size(), 133);
    // The length 11 is given because the tenth byte is zero; without it the array would end after
    // nine bytes.
    EXPECT_EQ(bytes.left(11), QByteArray("\x7B\x7D\xD4\xEA\x4C\x41\xA9\xD6\x19\x00\x04", 11));
}

TEST_F(OndatoolDrawing, CommandLinesOnANewDrawing) {
    // Two coordinates continue from the last end point, and ">" makes a coordinate relative to it:
    // from (2000,0), ">10,>0" ends at (3000,0). Ten units become 1000 before REALMODE 100, while
    // the radius 200 given after it stays 200.
    const TToolRun run = Run({"cmd", Path("cmd.pwd"), "LINE 0,0,10,10", "LINE 20,0", "LINE >10,>0",
                              "CIRCLE 1,5,2,1", "REALMODE 100", "CIRCLE 0,0,200"});
    // A command with the wrong number of parameters prints its message but does not stop the run:
    // the commands after it still take effect and the exit code is 0.
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("> CIRCLE 1,5,2,1\n  message: Expected 3 parameters in CIRCLE command\n"));
    const TToolRun dump = Run({"dump", Path("cmd.pwd")});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    // Just the lines indented by exactly two spaces match, so figures nested deeper are left out.
    // The lazy ".*?" stops at the first place the rest fits, which lets the optional radius be
    // captured before "points" is reached.
    const QRegularExpression figure(QStringLiteral("^  (T\\w+) .*? (radius \\d+ )?points (.*)$"),
                                    QRegularExpression::MultilineOption);
    QStringList figures;
    for (auto it = figure.globalMatch(dump.Out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The radius capture keeps its trailing space and is empty for lines, so both "TLine
        // (0,0)" and "TCircle radius 200 (0,0)" come out with single spaces.
        figures << m.captured(1) + ' ' + m.captured(2) + m.captured(3);
    }
    EXPECT_EQ(figures, (QStringList{"TLine (0,0) (1000,1000)", "TLine (1000,1000) (2000,0)",
                                    "TLine (2000,0) (3000,0)", "TCircle radius 200 (0,0)"}));
    EXPECT_TRUE(dump.Out.contains("map scale 100"));
    EXPECT_EQ(Run({"cmd", Path("x.pwd")}).ExitCode, 2);
}

TEST_F(OndatoolDrawing, TheDumpOfTheGoldenDrawing) {
    const TToolRun run = Run({"dump", Golden});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList expected{
        "document: work 2970 x 2100, scale 100, map scale 50, grid 100 $C0C0C0, background $F0F0F0, guides "
        "$008000, page 4/landscape, zero bottom-left, rulers metric",
        "guides: 2",
        "  horizontal 1000",
        "  vertical 500",
        "layers: 2",
        "  0 \"Base Layer\" visible",
        "  1 \"Drawing\" greyed",
        "figures: 12",
        "  TRectangle \"Box\" layer 0 pen 2/0/$0000FF brush 0/$00FF00 points (1000,1000) (1400,1000) "
        "(1400,700) (1000,700)"};
    const QStringList lines = run.Out.split('\n');
    // The loop below indexes the output by the expected lines, so a shorter dump must end the test
    // here.
    ASSERT_GE(lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    // Four spaces instead of two: this rectangle is listed one level below the top figures.
    EXPECT_TRUE(run.Out.contains("    TRectangle \"TapBody\" layer 0"));
    EXPECT_TRUE(run.Out.endsWith("bindings: 2\n  \"Link\" start -> \"Box\"\n  \"Link\" end -> \"Box\"\n"));

    // The rectangle's record under a class no drawing makes: kept, shown by its own class.
    QByteArray kept = ReadFile(Golden);
    // The pattern is 10 letters, a zero, "Box" and a zero: 15 bytes, given explicitly because of
    // the zeros. It must occur exactly once, since replace changes all matches. The new class name
    // also has 10 letters, so nothing after it in the file moves.
    ASSERT_EQ(kept.count(QByteArray("TRectangle\0Box\0", 15)), 1);
    kept.replace(QByteArray("TRectangle\0Box\0", 15), QByteArray("TPlotCurve\0Box\0", 15));
    QFile file(Path("kept.pwd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kept);
    // Closing flushes the bytes before the tool, another process, opens the file.
    file.close();
    const TToolRun keptRun = Run({"dump", Path("kept.pwd")});
    ASSERT_EQ(keptRun.ExitCode, 0) << keptRun.Err.toStdString();
    EXPECT_TRUE(keptRun.Out.contains("\n  TPlotCurve \"Box\" layer 0 kept as read ("));
    // The link's binding still finds "Box" although the figure's class is unknown.
    EXPECT_TRUE(keptRun.Out.contains("  \"Link\" end -> \"Box\"\n"));
}

// On the A4 landscape work area: tiles of 210 x 297 mm make two pages; the bitmap is 1188 x
// 840 pixels; the Windows metafile reads back at the work size.
TEST_F(OndatoolDrawing, PrintAndExports) {
    // The work area is 297 x 210 mm: its width needs two tiles of 210, its height fits in one of
    // 297, hence two pages.
    TToolRun run = Run({"print", Golden, Path("tiles.pdf"), "--tiles", "210x297"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("(2 pages of 210 x 297 mm)"));
    const QString pdf = QString::fromLatin1(ReadFile(Path("tiles.pdf")));
    // The lookahead leaves out "/Type /Pages", the page tree's node, which would otherwise be
    // counted as a page.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 2);

    run = Run({"export-bmp", Golden, Path("work.bmp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Four pixels per millimetre: 297 x 4 = 1188 and 210 x 4 = 840.
    EXPECT_EQ(QImage(Path("work.bmp")).size(), QSize(1188, 840));

    run = Run({"export-wmf", Golden, Path("work.wmf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("(297 x 210 mm,"));
    EXPECT_TRUE(ReadFile(Path("work.wmf")).startsWith("\xD7\xCD\xC6\x9A"));
}

TEST_F(OndatoolDrawing, WrongFilesAndWrongUse) {
    QFile notes(Path("notes.pwd"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a drawing");
    notes.close();
    struct TCase {
        QStringList Args;
        int Exit;
        const char* Message;
    };
    // Exit code 1 is for a well-formed command that fails, 2 for arguments that cannot be
    // understood. So "20x297" parses and is refused for its size, the limit of 20 mm itself being
    // excluded, while "wide" is no size at all and brings up the usage text.
    const std::vector<TCase> cases{
        {{"dump", Path("notes.pwd")}, 1, "Not a Valid Stram Format"},
        {{"dump", Path("missing.pwd")}, 1, "missing.pwd"},
        {{"print", Golden, Path("out.pdf"), "--tiles", "20x297"}, 1, "larger than 20 mm"},
        {{"print", Golden, Path("out.pdf"), "--tiles", "wide"}, 2, "usage"},
        {{"frobnicate"}, 2, "usage"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TToolRun run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, c.Exit);
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Message))) << run.Err.toStdString();
    }
    // Neither refused print may leave a PDF behind.
    EXPECT_FALSE(QFile::exists(Path("out.pdf")));
}

} // namespace
