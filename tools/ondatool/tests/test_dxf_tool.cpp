// "ondatool dxf" end to end on our fixtures: the dump, the import into a drawing file, the
// project's metafile picture and the rendered picture; a binary file refused.

#include "ToolRun.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The directory carries no trailing slash; Fixture adds the separator.
const QString Fixtures = QStringLiteral(ONDA_DXF_FIXTURES);

class OndatoolDxf : public ::testing::Test {
protected:
    // As the second argument the tool gets the test's own temporary directory, which is also where
    // Path puts the outputs.
    TToolRun Run(const QStringList& args) { return RunOndatool(QStringList{"dxf"} + args, Dir.path()); }
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    QString Fixture(const char* name) const { return Fixtures + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(OndatoolDxf, DumpShowsVersionSectionsLayersBlocksAndEntities) {
    const TToolRun run = Run({"dump", Fixture("r2000.dxf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Each fragment is looked for separately, in no fixed order, and a failure names the one that
    // is absent.
    for (const char* line : {"version AC1015", "code page ANSI_1252, texts read as windows-1252",
                             "layers 4: 0 (7), Plan (3), Notes (1), Dims (4)",
                             "blocks 3: *Model_Space (0), *Paper_Space (0), *D1 (6)", "entities 10",
                             "  HATCH 1", "  LWPOLYLINE 1"})
        EXPECT_TRUE(run.Out.contains(QLatin1String(line))) << line << "\n" << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QLatin1String("sections HEADER (14 pairs) CLASSES (7 pairs) TABLES")));
}

TEST_F(OndatoolDxf, ImportPicturesAndRender) {
    TToolRun run = Run({"import", Fixture("r12.dxf"), Path("r12.pwd")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(QLatin1String("figures 40\n"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QLatin1String("  TFigureGrp 1\n")));
    EXPECT_TRUE(QFile::exists(Path("r12.pwd")));
    // The same fixture with both options: the output now lists a TVertex figure and a count of
    // layers.
    run = Run({"import", Fixture("r12.dxf"), Path("layers.pwd"), "--layers", "--points"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QLatin1String("  TVertex 1\n"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QLatin1String("layers 6\n")));

    // Without a width argument the picture is 500000 units of 0.01 mm wide, which is 5 m; the
    // height follows from the drawing.
    run = Run({"picture", Fixture("r12.dxf"), Path("r12.emf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(QLatin1String("metafile 500000 x 376667 (0.01 mm)")))
        << run.Out.toStdString();
    // The optional last argument sets the width, here 1 m. Just the width is checked, as the
    // height depends on the fixture's proportions.
    run = Run({"picture", Fixture("r2000.dxf"), Path("r2000.emf"), "100000"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(QLatin1String("metafile 100000 x "))) << run.Out.toStdString();

    run = Run({"render", Fixture("r2000.dxf"), Path("r2000.png"), "300", "200"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage image(Path("r2000.png"));
    // An image that fails to load has size 0 x 0, so this also stops the test before the loops
    // read pixels outside it.
    ASSERT_EQ(image.size(), QSize(300, 200));
    int green = 0;
    // The mask drops the alpha byte, and each comparison adds 0 or 1. Just pure green counts; a
    // shade blended with the background does not.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            green += (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
    EXPECT_GT(green, 300); // the plan's outline, pond and path
}

TEST_F(OndatoolDxf, ABinaryFileIsRefused) {
    {
        // The inner block destroys the QFile, which closes and flushes it before the tool reads
        // it.
        QFile f(Path("bin.dxf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 18 characters of text, CR, LF, 0x1A and a final zero make 22 bytes; the explicit length
        // keeps that zero.
        f.write(QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22));
    }
    for (const char* verb : {"dump", "picture", "render"}) {
        QStringList args{verb, Path("bin.dxf")};
        // dump prints to standard output, while the other two verbs need an output path; without
        // one they could not get as far as reading the input.
        if (QLatin1String(verb) != QLatin1String("dump")) args << Path("out");
        const TToolRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 1) << verb;
        EXPECT_TRUE(run.Err.contains(QLatin1String("binary DXF"))) << verb << run.Err.toStdString();
    }
    // import is run apart from the loop because its message has a prefix of its own and no drawing
    // file may be left behind.
    const TToolRun run = Run({"import", Path("bin.dxf"), Path("out.pwd")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QLatin1String("DXF Read Error: The file is a binary DXF file")))
        << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("out.pwd")));
}

// Entities beyond the drawing's coordinate range are passed over and counted, the others kept;
// values the drawing cannot hold never make a file that the drawing's reader refuses.
TEST_F(OndatoolDxf, FarAndHugeEntitiesArePassedOverAndEveryImportReadsBack) {
    // Writes a minimal DXF file of code and value lines and returns its path. BLOCKS comes before
    // ENTITIES, and is left out when there are no blocks. The file is closed when the lambda
    // returns, before the tool runs. EXPECT_TRUE is used because gtest's ASSERT macros return
    // without a value, which a lambda returning a path cannot do.
    const auto write = [&](const char* name, const QByteArray& entities, const QByteArray& blocks = {}) {
        QByteArray bytes;
        if (!blocks.isEmpty()) bytes += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
        bytes += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Path(name);
    };
    // An ordinary line from (0,0) to (100,50) opens each case. It is the one figure that must
    // survive, and the TLine looked for in the final dump.
    const QByteArray line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n";
    // Each case adds one entity that fails in a different way. The far line is just 1000 long, but
    // starts at 1e15. The circle and the arc have their centre in range and a radius of 1e308, so
    // near the largest double (about 1.8e308) that doubling it overflows. In the last, the block's
    // circle has radius 1 and the insertion point is the origin; only the scale of 1e300 takes it
    // out of range.
    const struct {
        const char* Name;
        QByteArray Entities;
        QByteArray Blocks;
        const char* Figures;
    } cases[] = {
        {"far-line.dxf", line + "0\nLINE\n8\n0\n10\n1e15\n20\n1e15\n11\n1.000000000001e15\n21\n1e15\n", {},
         "figures 1\n"},
        {"huge-radius.dxf", line + "0\nCIRCLE\n8\n0\n10\n5\n20\n5\n40\n1e308\n", {}, "figures 1\n"},
        {"huge-arc.dxf", line + "0\nARC\n8\n0\n10\n5\n20\n5\n40\n1e308\n50\n0\n51\n90\n", {},
         "figures 1\n"},
        {"huge-scale.dxf", line + "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n41\n1e300\n42\n1e300\n",
         "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n1\n0\nENDBLK\n",
         "figures 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString in = write(c.Name, c.Entities, c.Blocks);
        const QString out = Path("out.pwd");
        const TToolRun run = Run({"import", in, out});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.startsWith(QLatin1String(c.Figures))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QLatin1String("passed over: 1 entity beyond the drawing's coordinate range\n")))
            << run.Out.toStdString();
        // Reading the result back with the drawing command shows that the file written is one its
        // reader accepts, which the import's exit code alone does not prove.
        const TToolRun back = RunOndatool({"drawing", "dump", out}, Dir.path());
        EXPECT_EQ(back.ExitCode, 0) << back.Err.toStdString();
        EXPECT_TRUE(back.Out.contains(QLatin1String("TLine"))) << back.Out.toStdString();
    }
}
