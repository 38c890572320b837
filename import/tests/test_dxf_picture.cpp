// The DXF picture: its size, the metafile the project asks for, what it draws, our fixtures
// read both ways, and the project's DXF picture through its host's loader.

#include "DrawingFixture.h"
#include "DxfBuilder.h"
#include "DxfImage.h"
#include "DxfModel.h"
#include "DxfPictureSource.h"
#include "MetafileCanvas.h"
#include "Progetto.h"
#include "TextFigure.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Look-ups of a face the machine lacks (the DXF texts' "Arial") keep fontconfig's caches for the
// life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(ONDA_DXF_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray Lines(const std::function<void(TDxfBuilder&)>& entities,
                 const std::function<void(TDxfBuilder&)>& before = {}) {
    TDxfBuilder b;
    if (before) before(b);
    b.Section("ENTITIES");
    entities(b);
    return b.EndSection().Eof().Bytes();
}

class DxfPicture : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
    // The colours of the picture drawn on a white image.
    static QImage Render(const TdiDXFImage& image, int w, int h) {
        TImageCanvas canvas(w, h, clWhite);
        image.Draw(canvas, 0, 0, w, h);
        canvas.Flush();
        return canvas.Image();
    }
    static int CountColour(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
};

} // namespace

// The metafile's longer side is the size asked for; the other follows the picture's aspect.
TEST_F(DxfPicture, MetafileSizeFollowsTheAspect) {
    struct TCase {
        double W, H;
    };
    // The last is so thin that its height scales to under half a pixel: it is still a pixel high.
    const TCase cases[] = {{400, 100}, {100, 300}, {100, 0}, {0, 50}, {1e25, 50}};
    for (const TCase& c : cases) {
        TdiDXFImage image;
        image.LoadFromBytes(Lines([&](TDxfBuilder& b) { b.Line("0", 0, 0, c.W, c.H); }));
        ASSERT_FALSE(image.Empty());
        ASSERT_GE(image.Width(), 1) << c.W;
        ASSERT_GE(image.Height(), 1) << c.W;
        const double aspect = double(image.Width()) / image.Height();
        const auto m = image.ToMetafile(500000);
        if (aspect >= 1) {
            EXPECT_EQ(m->MMWidth(), 500000) << c.W;
            EXPECT_EQ(m->MMHeight(), int(std::nearbyint(500000 / aspect))) << c.W;
        } else {
            EXPECT_EQ(m->MMHeight(), 500000) << c.W;
            EXPECT_EQ(m->MMWidth(), int(std::nearbyint(500000 * aspect))) << c.W;
        }
        EXPECT_GT(m->Records().size(), 3u) << c.W;
    }
    // 100000 units wide: the picture is 32767 pixels wide with its margins.
    TdiDXFImage wide;
    wide.LoadFromBytes(Lines([](TDxfBuilder& b) { b.Line("0", 0, 0, 100000, 1000); }));
    EXPECT_NEAR(wide.PictureScale, 32767 / 125000.0, 1e-9);
    EXPECT_LE(wide.Width(), 32768);
}

TEST_F(DxfPicture, AnEmptyDrawingIsRefused) {
    TdiDXFImage image;
    image.LoadFromBytes(Lines([](TDxfBuilder& b) { b.Pair(0, "HATCH").Pair(8, "0"); }));
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Converter()->Skipped, QStringList{QStringLiteral("HATCH")});
    try {
        image.ToMetafile(500000);
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The DXF drawing holds nothing to draw"));
    }
    EXPECT_THROW(image.LoadFromBytes(QByteArray("AutoCAD Binary DXF\r\n\x1a", 21)), EOndaError);
    EXPECT_TRUE(image.Empty());
}

// Hidden layers are not drawn; inside a block, colour 0 takes the insert's colour; a block
// that inserts itself stops.
TEST_F(DxfPicture, ColoursLayersAndBlocks) {
    auto tables = [](TDxfBuilder& b) {
        b.Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER").Pair(0, "LAYER").Pair(2, "OFF").Pair(62, -1);
        b.Pair(0, "ENDTAB").EndSection();
        b.Section("BLOCKS").Pair(0, "BLOCK").Pair(2, "B").Pair(10, 0.0).Pair(20, 0.0);
        b.Pair(0, "SOLID").Pair(8, "0").Pair(62, 0).Pair(10, 0.0).Pair(20, 0.0).Pair(11, 10.0).Pair(21, 0.0);
        b.Pair(12, 0.0).Pair(22, 10.0).Pair(13, 10.0).Pair(23, 10.0);
        b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "B").Pair(10, 20.0).Pair(20, 0.0);
        b.Pair(0, "ENDBLK").EndSection();
    };
    TdiDXFImage image;
    image.LoadFromBytes(Lines(
        [](TDxfBuilder& b) {
            b.Pair(0, "INSERT").Pair(8, "0").Pair(62, 3).Pair(2, "B").Pair(10, 0.0).Pair(20, 0.0);
            b.Pair(0, "SOLID")
                .Pair(8, "OFF")
                .Pair(62, 1)
                .Pair(10, 0.0)
                .Pair(20, 20.0)
                .Pair(11, 10.0)
                .Pair(21, 20.0);
            b.Pair(12, 0.0).Pair(22, 30.0).Pair(13, 10.0).Pair(23, 30.0);
        },
        tables));
    const QImage drawn = Render(image, 600, 200);
    EXPECT_GT(CountColour(drawn, qRgb(0, 255, 0)), 100); // the block's solid in the insert's green
    EXPECT_EQ(CountColour(drawn, qRgb(255, 0, 0)), 0);   // nothing of the hidden layer
    // The metafile recorder takes the same drawing; the block inserting itself is drawn to the
    // nesting limit.
    const auto m = image.ToMetafile(100000);
    EXPECT_GT(m->Records().size(), 10u);
    EXPECT_EQ(image.Converter()->Warnings,
              QStringList{QStringLiteral("Block B inserts itself; it is drawn 32 levels deep")});
}

// Our fixtures: R12 and the later layout (CLASSES, OBJECTS, handles, LWPOLYLINE, MTEXT,
// DIMENSION, HATCH) open both ways; LF and CR LF read alike; the UTF-8 file of the 2007 format
// gives the texts of the cp1252 file. The drawing's import takes every entity the picture draws
// (the later files' polylines, ellipse, spline, multi-line text and dimension too): it passes
// over only what neither draws (HATCH) and the tables and sections it has no use for.
TEST_F(DxfPicture, FixturesOpenBothWays) {
    struct TCase {
        const char* File;
        int Figures;  // the drawing's import
        int Entities; // the picture's
        const char* Skipped;
        const char* DrawingSkipped;
    };
    const TCase cases[] = {
        {"r12.dxf", 40, 26, "3DFACE|POINT|ATTRIB", "LTYPE|STYLE"},
        {"r2000.dxf", 16, 10, "HATCH", "CLASSES|OBJECTS|LTYPE|STYLE|BLOCK_RECORD|HATCH"},
        {"r2007-utf8.dxf", 16, 10, "HATCH", "CLASSES|OBJECTS|LTYPE|STYLE|BLOCK_RECORD|HATCH"},
    };
    QTemporaryDir dir;
    for (const TCase& c : cases) {
        const QByteArray crlf = Fixture(c.File);
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        for (const QByteArray& bytes : {crlf, lf}) {
            TdiDXFImage image;
            image.LoadFromBytes(bytes);
            EXPECT_EQ(image.Converter()->EntityCount(), c.Entities) << c.File;
            EXPECT_EQ(image.Converter()->Skipped.join('|'), QLatin1String(c.Skipped)) << c.File;
            EXPECT_FALSE(image.Empty());
            const QString path = dir.filePath(QStringLiteral("f.dxf"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            TScriptedUIServices ui;
            SetUIServices(&ui);
            TPCDrawing drawing;
            drawing.SetWorkWidth(2970);
            drawing.SetWorkHeight(2100);
            TDxfImportReport report;
            EXPECT_TRUE(drawing.ImportDXF(path, false, false, &report)) << c.File;
            SetUIServices(nullptr);
            EXPECT_EQ(report.Figures, c.Figures) << c.File;
            EXPECT_EQ(report.Skipped.join('|'), QLatin1String(c.DrawingSkipped)) << c.File;
            EXPECT_TRUE(ui.Requests().isEmpty()) << c.File;
        }
    }
    // The same texts from both encodings.
    QStringList texts[2];
    int k = 0;
    for (const char* name : {"r2000.dxf", "r2007-utf8.dxf"}) {
        TdiDXFImage image;
        image.LoadFromBytes(Fixture(name));
        for (int i = 0; i < image.Converter()->EntityCount(); ++i)
            if (auto* t = dynamic_cast<const TdiDXFText*>(image.Converter()->Entity(i))) texts[k] << t->Text;
        ++k;
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0].value(0), QStringLiteral("Caff\u00E8 \u20AC5 \u00B0C \u00D840"));
    EXPECT_EQ(texts[0].value(1), QStringLiteral("Garden plan\r\nNorth \u2192 up\r\nscale 1:200"));
}

namespace {

class TPictureHost : public TProjectHost {
public:
    TDxfPictureLoader* DxfPictureLoader() override { return Loader; }
    TDxfPictureLoader* Loader = nullptr;
};

} // namespace

TEST_F(DxfPicture, TheProjectLoadsThroughItsHost) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fixture("r12.dxf"));
    }
    TPictureHost host;
    TProgetto project(nullptr, nullptr, &host);
    try {
        project.LoadDXFPicture(path);
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("no DXF picture loader"))) << e.what();
    }
    TdiDXFPictureLoader loader;
    host.Loader = &loader;
    const auto m = project.LoadDXFPicture(path);
    EXPECT_EQ(m->MMWidth(), 500000);
    EXPECT_EQ(m->MMHeight(), 376667);
    EXPECT_THROW(project.LoadDXFPicture(dir.filePath(QStringLiteral("none.dxf"))), EOndaError);
}
