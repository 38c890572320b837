// Object templates on sheets with their real drawings: the picture and the record a template
// file holds, what inserting it puts on a sheet (places, drawing order, device numbers, labels,
// links), its undo, and files that are not whole templates, which change nothing.

#include "EditingKit.h"

#include "CavoEdit.h"
#include "Collegamenti.h"
#include "Ellipses.h"
#include "FigureStream.h"
#include "Localizzazione.h"
#include "Metafile.h"
#include "PCDispositivo.h"
#include "PCText.h"
#include "Rectangles.h"
#include "StreamUtil.h"
#include "TextFigure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using editkit::CadOf;

// A free figure of layer 8 that carries a UID, as the sheet's own free figures do.
class TFreeBox : public TRectangle, public TUIDCarrier {
public:
    using TRectangle::TRectangle;
    QString ClassName() const override { return QStringLiteral("TFreeBox"); }
};
using editkit::SheetDump;

// Class name and extent of each figure, the extent shifted by (-dx, -dy). Of a label's text
// only the top-left corner counts: a text made again measures its frame afresh.
std::vector<std::string> Shapes(const std::vector<TFigure*>& figures, int32_t dx = 0, int32_t dy = 0) {
    std::vector<std::string> shapes;
    for (TFigure* figure : figures) {
        const TRect box = ExtentOf(*figure);
        QString shape =
            QStringLiteral("%1 %2,%3").arg(figure->ClassName()).arg(box.Left - dx).arg(box.Top - dy);
        if (!dynamic_cast<TLabelFigure*>(figure))
            shape += QStringLiteral("-%1,%2").arg(box.Right - dx).arg(box.Bottom - dy);
        shapes.push_back(shape.toStdString());
    }
    return shapes;
}

std::vector<TFigure*> AllFigures(const TSheetDrawing& drawing) {
    std::vector<TFigure*> figures;
    for (int i = 0; i < drawing.FigureCount(); ++i)
        figures.push_back(drawing.FigureAt(i));
    return figures;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The size the picture at the start of a template gives itself.
uint32_t PreviewSize(const QByteArray& bytes) {
    return bytes.size() >= 52 ? qFromLittleEndian<uint32_t>(bytes.constData() + 48) : 0;
}

int Count(const QStringList& texts, const QString& text) {
    return int(texts.count(text));
}

// A source sheet with SRC and TAP, each with its label, joined by a cable through a bend with
// its length label, a free text on layer 7 and a box on layer 8; the first figure (SRC's
// symbol) and the last (the box) change places, so that the drawing order is not the order
// of making. A second, empty sheet of the same project receives the templates.
class TemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FigureClasses().Add(MakeFigureClass<TFreeBox>(QStringLiteral("TFreeBox")));
    }

    TemplateTest() {
        EXPECT_TRUE(Dir.isValid());
        TJCad& cad = Source();
        Src = &F.Place(QStringLiteral("SRC"), 500, 400);
        Tap = &F.Place(QStringLiteral("TAP"), 900, 420);
        Cable = &F.Join(Src->Points->Item(0), Tap->Points->Item(0), {{700, 600}});
        CavoEdit::CreateLengthLabel(*Cable, sheetkit::LabelFont(), slText, cad);
        Free7 = cad.AddFigure(std::make_unique<TPCMultiLine>(
            1200, 300, QStringLiteral("Nota"), sheetkit::LabelFont(), cad.LayerAt(slTextDraw), true, &cad));
        auto box = std::make_unique<TFreeBox>(1250, 650, 1400, 760, 1, psSolid, 0x00FF00, bsSolid, 0xFF0000,
                                              cad.LayerAt(slDraw), true, &cad);
        SetUID(*box, NewUID());
        Free8 = cad.AddFigure(std::move(box));
        cad.ExchangeFigures(0, cad.FigureCount() - 1);
        Target = &F.P().AddSheet(*F.Group);
        editkit::TEditFixture::ShowLayers(CadOf(*Target));
    }

    TJCad& Source() { return F.Cad(); }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Selects the devices' symbols, and the rest as asked: their labels, the cable's whole path
    // (else its first segment and the bend only), its label, the free figures.
    void Select(bool deviceLabels, bool wholeCable, bool cableLabel, bool freeFigures) {
        std::vector<TFigure*> figures{&Src->SymbolFigure->Figure(), &Tap->SymbolFigure->Figure()};
        if (deviceLabels)
            for (TDispositivo* device : {Src, Tap})
                figures.push_back(&device->DeviceLabel->TextFigure->Figure());
        const size_t pathEnd = wholeCable ? Cable->Path.size() - 1 : 3;
        for (size_t i = 1; i < pathEnd; ++i)
            figures.push_back(Cable->Path[i]);
        if (cableLabel) figures.push_back(&Cable->Label->TextFigure->Figure());
        if (freeFigures) {
            figures.push_back(Free7);
            figures.push_back(Free8);
        }
        Source().SelectFigures(figures);
    }

    // The figures a template of the selection holds, in drawing order: the selected ones and
    // the port circles of the selected devices.
    std::vector<TFigure*> CopiedFigures() {
        std::vector<TFigure*> copied;
        for (TFigure* figure : AllFigures(Source())) {
            auto* port = dynamic_cast<TPortFigure*>(figure);
            if (figure->Selected || (port && port->IsDeviceSelected())) copied.push_back(figure);
        }
        return copied;
    }

    QString SaveSelection(const QString& name = QStringLiteral("piece.qmt")) {
        const QString path = Path(name);
        EXPECT_TRUE(F.Sheet->SaveTemplate(path));
        return path;
    }

    QStringList Messages() const { return F.Env.UI.Messages(); }

    editkit::TEditFixture F;
    QTemporaryDir Dir;
    TDispositivo* Src = nullptr;
    TDispositivo* Tap = nullptr;
    TCavo* Cable = nullptr;
    TFigure* Free7 = nullptr;
    TFigure* Free8 = nullptr;
    TFoglio* Target = nullptr;
};

// The selection comes back on another sheet as it was, in the same drawing order, moved to the
// work area's origin, with new device numbers; undoing the insertion takes it away again and
// redoing puts it back.
TEST_F(TemplateTest, SelectionComesBackAtTheOriginInItsDrawingOrder) {
    Select(true, true, true, true);
    const TRect corner = Source().SelectionBounds();
    const std::vector<std::string> expected = Shapes(CopiedFigures(), corner.Left, corner.Top);
    const std::string sourceBefore = SheetDump(*F.Sheet);
    const QString path = SaveSelection();
    EXPECT_EQ(SheetDump(*F.Sheet), sourceBefore);

    const std::string empty = SheetDump(*Target);
    const int undoCount = F.P().UndoList().Count();
    ASSERT_TRUE(Target->InsertTemplate(path));
    TJCad& cad = CadOf(*Target);
    EXPECT_EQ(Shapes(AllFigures(cad)), expected);
    const TRect bounds = cad.SelectionBounds();
    EXPECT_EQ(bounds.Left, 0);
    EXPECT_EQ(bounds.Top, 0);

    ASSERT_EQ(Target->Devices().Count(), 2);
    const bool srcFirst = Target->Devices().Item(0).Code == QStringLiteral("SRC");
    TDispositivo& src = Target->Devices().Item(srcFirst ? 0 : 1);
    TDispositivo& tap = Target->Devices().Item(srcFirst ? 1 : 0);
    EXPECT_EQ(src.Code, QStringLiteral("SRC"));
    EXPECT_EQ(tap.Code, QStringLiteral("TAP"));
    for (const TDispositivo* device : {&src, &tap}) {
        EXPECT_NE(device->DeviceNumber, Src->DeviceNumber);
        EXPECT_NE(device->DeviceNumber, Tap->DeviceNumber);
        EXPECT_TRUE(device->DeviceLabel && device->DeviceLabel->TextFigure);
    }
    EXPECT_NE(src.DeviceNumber, tap.DeviceNumber);
    ASSERT_EQ(Target->Cables().Count(), 1);
    const TCavo& cable = Target->Cables().Item(0);
    ASSERT_EQ(cable.Path.size(), Cable->Path.size());
    EXPECT_EQ(cable.Path.front(), &src.Points->Item(0).Figure->Figure());
    EXPECT_EQ(cable.Path.back(), &tap.Points->Item(0).Figure->Figure());
    EXPECT_TRUE(cable.Label && cable.Label->TextFigure);
    EXPECT_TRUE(Messages().isEmpty());

    ASSERT_EQ(F.P().UndoList().Count(), undoCount + 1);
    EXPECT_EQ(F.P().UndoList().Top()->Caption, MessageText(106));
    const std::string inserted = SheetDump(*Target);
    F.P().Undo();
    EXPECT_EQ(SheetDump(*Target), empty);
    F.P().Redo();
    EXPECT_EQ(SheetDump(*Target), inserted);
}

// A label goes into the template only when its text is selected, and a cable's label only with
// a piece that runs from port to port.
TEST_F(TemplateTest, LabelsTravelOnlyWhenSelected) {
    const struct {
        const char* Name;
        bool DeviceLabels, WholeCable, CableLabel;
        int DeviceLabelsBack;
        bool CableLabelBack;
        size_t PathBack;
    } cases[] = {
        {"everything", true, true, true, 2, true, 5},
        {"labels not selected", false, true, false, 0, false, 5},
        {"cable label without the cable's end", true, false, true, 2, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Select(c.DeviceLabels, c.WholeCable, c.CableLabel, false);
        const QString path = SaveSelection(QString::fromLatin1(c.Name) + QStringLiteral(".qmt"));
        TFoglio& sheet = F.P().AddSheet(*F.Group);
        ASSERT_TRUE(sheet.InsertTemplate(path));
        int labels = 0;
        for (const auto& device : sheet.Devices())
            labels += device->DeviceLabel ? 1 : 0;
        EXPECT_EQ(labels, c.DeviceLabelsBack);
        ASSERT_EQ(sheet.Cables().Count(), 1);
        EXPECT_EQ(sheet.Cables().Item(0).Label != nullptr, c.CableLabelBack);
        EXPECT_EQ(sheet.Cables().Item(0).Path.size(), c.PathBack);
    }
}

// Links of a template take new names of their own and no partner, and message 7 says so once.
TEST_F(TemplateTest, LinksGetNewNamesWithoutPartners) {
    TJCad renderer(nullptr, nullptr, nullptr, nullptr);
    for (const char* code : {"LTO", "LFROM"})
        F.Catalogue.FindDeviceItem(QString::fromLatin1(code), sheetkit::LibraryGuid)->Symbol =
            editkit::DeviceSymbol(renderer, 40, 40, 0x00FFFF);
    auto& to = dynamic_cast<TLinkTo&>(F.Place(QStringLiteral("LTO"), 300, 900));
    auto& from = dynamic_cast<TLinkFrom&>(F.Place(QStringLiteral("LFROM"), 600, 900));
    to.SetLinkName(QStringLiteral("LinkA"));
    to.PartnerName = QStringLiteral("LinkB");
    from.SetLinkName(QStringLiteral("LinkB"));
    from.PartnerName = QStringLiteral("LinkA");
    Source().SelectFigures({&to.SymbolFigure->Figure(), &from.SymbolFigure->Figure()});
    const QString path = SaveSelection();

    ASSERT_TRUE(Target->InsertTemplate(path));
    ASSERT_EQ(Target->Devices().Count(), 2);
    QStringList names{QStringLiteral("LinkA"), QStringLiteral("LinkB")};
    for (const auto& device : Target->Devices()) {
        auto& link = dynamic_cast<TDispositivoLink&>(*device);
        EXPECT_FALSE(names.contains(link.LinkName())) << link.LinkName().toStdString();
        EXPECT_TRUE(link.PartnerName.isEmpty());
        names.append(link.LinkName());
    }
    EXPECT_EQ(Count(Messages(), MessageText(7)), 1);
    EXPECT_EQ(Messages().size(), 1);
}

// A selection of layer 7's free figures only: empty device and cable lists, one figure block
// with the figure, an empty one for layer 8, and the figure's stacking position.
TEST_F(TemplateTest, FreeTextsOnlyGiveEmptyListsAndOneBlock) {
    Source().SelectFigures({Free7});
    const QString path = SaveSelection();
    TMemoryStream in(ReadBytes(path));
    TMetafile preview;
    preview.LoadFromStream(in);
    EXPECT_EQ(in.Position(), int64_t(PreviewSize(in.Bytes())));
    EXPECT_EQ(TListDispositivi::LoadFromStream(in)->Count(), 0);
    EXPECT_EQ(TListCavi::LoadFromStream(in, false)->Count(), 0);
    TMemoryStream texts, drawings;
    StreamUtil::ReadTaggedStream(7, in, texts);
    StreamUtil::ReadTaggedStream(7, in, drawings);
    EXPECT_FALSE(texts.Bytes().isEmpty());
    EXPECT_TRUE(drawings.Bytes().isEmpty());
    EXPECT_EQ(StreamUtil::ReadTaggedInt(6, in), Source().IndexOfFigure(Free7));
    EXPECT_EQ(in.Position(), in.Size());

    ASSERT_TRUE(Target->InsertTemplate(path));
    const std::vector<TFigure*> figures = AllFigures(CadOf(*Target));
    const TRect was = ExtentOf(*Free7);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(Shapes(figures), Shapes({Free7}, was.Left, was.Top));
    EXPECT_EQ(Target->Devices().Count(), 0);
}

// The picture is the selection at 4 pixels per millimetre; making it leaves every figure as it
// was, and the open dialog reads it back from the file.
TEST_F(TemplateTest, PreviewIsTheSelectionAtFourPixelsPerMillimetre) {
    TJCad& cad = Source();
    auto* box = cad.AddFigure(std::make_unique<TRectangle>(1000, 1200, 1500, 1450, 1, psSolid, 0, bsSolid,
                                                           0xC0C0C0, cad.LayerAt(slDraw), true, &cad));
    cad.SelectFigures({box});
    const std::unique_ptr<TMetafile> alone = cad.GetSelectionMetafile();
    EXPECT_EQ(alone->Width(), 200);
    EXPECT_EQ(alone->Height(), 100);

    // A free text and an ellipse, whose frame and bounds the drawing measures as it draws them.
    auto* text = cad.AddFigure(std::make_unique<TText>(1200, 300, 40, 1.0, QStringLiteral("Nota"),
                                                       QStringLiteral("DejaVu Sans"), 0,
                                                       cad.LayerAt(slTextDraw), true, &cad));
    auto* ellipse = cad.AddFigure(std::make_unique<TEllipse>(1300, 900, 80, 40, 300, 1, psSolid, 0x000080,
                                                             bsClear, 0, cad.LayerAt(slDraw), true, &cad));
    Select(true, true, true, true);
    cad.AddToSelection({text, ellipse});
    // Drawing the turned ellipse takes its bounds from its outline at the picture's precision,
    // within a unit of what they were; everything else stays exactly as it was.
    auto allButEllipse = [&] {
        std::vector<TFigure*> figures = AllFigures(cad);
        figures.erase(std::find(figures.begin(), figures.end(), ellipse));
        return Shapes(figures);
    };
    const std::vector<std::string> figures = allButEllipse();
    const TRect ellipseWas = ExtentOf(*ellipse);
    const std::unique_ptr<TMetafile> picture = cad.GetSelectionMetafile();
    EXPECT_EQ(allButEllipse(), figures);
    const TRect ellipseIs = ExtentOf(*ellipse);
    for (const auto& [was, is] :
         {std::pair{ellipseWas.Left, ellipseIs.Left}, std::pair{ellipseWas.Top, ellipseIs.Top},
          std::pair{ellipseWas.Right, ellipseIs.Right}, std::pair{ellipseWas.Bottom, ellipseIs.Bottom}})
        EXPECT_LE(std::abs(was - is), 1);
    const TRect bounds = cad.SelectionBounds();
    EXPECT_EQ(picture->Width(), RoundToInt(bounds.Width() * 0.4));
    EXPECT_EQ(picture->Height(), RoundToInt(bounds.Height() * 0.4));
    bool texts = false, ellipses = false;
    for (const TMetafileRecord& record : picture->Records()) {
        texts = texts || record.Type == Emf::EMR_EXTTEXTOUTW;
        ellipses = ellipses || record.Type == Emf::EMR_ELLIPSE || record.Type == Emf::EMR_POLYGON ||
                   record.Type == Emf::EMR_POLYGON16;
    }
    EXPECT_TRUE(texts);
    EXPECT_TRUE(ellipses);

    const QString path = SaveSelection();
    const std::unique_ptr<TMetafile> read = TFoglio::ReadTemplatePreview(path);
    EXPECT_EQ(read->Bytes(), picture->Bytes());
    EXPECT_EQ(ReadBytes(path).left(int(PreviewSize(picture->Bytes()))), picture->Bytes());
    EXPECT_THROW(TFoglio::ReadTemplatePreview(Path(QStringLiteral("none.qmt"))), EOndaError);
}

// A file that is not a whole template (or cannot be read) leaves the sheet and its undo list as
// they were and shows message 8; a missing catalogue item has shown message 111 before.
TEST_F(TemplateTest, DamagedFilesChangeNothing) {
    Select(true, true, true, true);
    const QByteArray good = ReadBytes(SaveSelection());
    const int preview = int(PreviewSize(good));
    ASSERT_GT(preview, 88);
    ASSERT_GT(good.size(), preview);

    auto patchedSize = [&](uint32_t size) {
        QByteArray bytes = good;
        qToLittleEndian<uint32_t>(size, bytes.data() + 48);
        return bytes;
    };
    QByteArray missingItem = good;
    missingItem.replace(preview, good.size() - preview,
                        good.mid(preview).replace(QByteArray("TAP\0", 4), QByteArray("TAX\0", 4)));
    ASSERT_NE(missingItem, good);

    struct TCase {
        std::string Name;
        QByteArray Bytes;
        bool MissingItem = false;
    };
    std::vector<TCase> cases{
        {"empty", QByteArray()},
        {"not a template", QByteArray("Questo non e' un template, ma un testo qualunque.")},
        {"picture only", good.left(preview)},
        {"picture running past the end", patchedSize(uint32_t(good.size() / 4 + 1) * 4)},
        {"picture shorter than its header", patchedSize(40)},
        {"picture ending inside the record", patchedSize(uint32_t(preview) + 8)},
        {"bytes after the record", good + QByteArray("x")},
        {"missing catalogue item", missingItem, true},
    };
    // Cut short at a stride through the record (and just before its end), and inside the
    // picture.
    for (int cut = preview + 1; cut < good.size(); cut += 7)
        cases.push_back({"cut at " + std::to_string(cut), good.left(cut)});
    cases.push_back({"last byte missing", good.left(good.size() - 1)});
    for (int cut = 1; cut < preview; cut += 61)
        cases.push_back({"cut at " + std::to_string(cut), good.left(cut)});

    const std::string before = SheetDump(*Target);
    const int undoCount = F.P().UndoList().Count();
    const QString path = Path(QStringLiteral("damaged.qmt"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(path, c.Bytes);
        F.Env.UI.UI.Clear();
        EXPECT_FALSE(Target->InsertTemplate(path));
        EXPECT_EQ(SheetDump(*Target), before);
        EXPECT_EQ(F.P().UndoList().Count(), undoCount);
        const QStringList expected =
            c.MissingItem ? QStringList{MessageText(111), MessageText(8)} : QStringList{MessageText(8)};
        EXPECT_EQ(Messages(), expected);
        if (::testing::Test::HasFailure()) break;
    }
    F.Env.UI.UI.Clear();
    EXPECT_FALSE(Target->InsertTemplate(Path(QStringLiteral("none.qmt"))));
    EXPECT_EQ(Messages(), QStringList{MessageText(8)});
    EXPECT_EQ(SheetDump(*Target), before);
}

// A frozen sheet neither saves nor takes templates.
TEST_F(TemplateTest, FrozenSheetsDoNothing) {
    Select(true, true, true, true);
    const QString path = SaveSelection();
    const QString other = Path(QStringLiteral("frozen.qmt"));
    F.Sheet->SetFrozen(true, false);
    EXPECT_FALSE(F.Sheet->SaveTemplate(other));
    EXPECT_FALSE(QFile::exists(other));
    Target->SetFrozen(true, false);
    const std::string before = SheetDump(*Target);
    EXPECT_FALSE(Target->InsertTemplate(path));
    EXPECT_EQ(SheetDump(*Target), before);
    EXPECT_TRUE(Messages().isEmpty());
}

} // namespace
