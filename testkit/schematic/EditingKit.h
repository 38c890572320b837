#pragma once
// Shared by the tests of the sheet's editing commands and their undo actions: a project
// (TProgetto) whose sheets have the schematic's own drawings (TJCad) and whose edits are
// recorded by the schematic's undo actions, the kit's catalogue with device symbols of its
// own, cables drawn as the cable tool leaves them, and a dump of a sheet that an edit, its
// undo and its redo are compared by.

#include "FoglioKit.h"
#include "ProjectKit.h"

#include "CavoEdit.h"
#include "FigureBlocks.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "JCad.h"
#include "Lines.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "PCText.h"
#include "Progetto.h"
#include "Rectangles.h"
#include "SchematicUndo.h"
#include "SheetDrawing.h"
#include "UID.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editkit {

// The GUI application the drawings measure and paint with. (The schematic's SheetTestSupport.h
// has its own, but its fakes clash with the network kit's, which this kit builds on.)
inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "editing_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A device symbol of width x height: a filled box with a line across.
inline std::unique_ptr<TMSImmagine> DeviceSymbol(TPCDrawing& drawing, int32_t width, int32_t height,
                                                 TColor fill) {
    TPCDispositivo symbol(drawing.LayerAt(slBase), &drawing);
    symbol.BlockName = QStringLiteral("Symbol");
    symbol.AddFigure(std::make_unique<TRectangle>(0, 0, width, height, 2, psSolid, 0, bsSolid, fill,
                                                  drawing.LayerAt(slBase), true, &drawing));
    symbol.AddFigure(std::make_unique<TLine>(0, height / 2, width, height / 2, 1, psSolid, 0, rsNone,
                                             drawing.LayerAt(slBase), true, &drawing));
    auto image = std::make_unique<TMSImmagine>();
    symbol.SaveToStream(*image);
    image->SetPosition(0);
    image->Right = width;
    image->Bottom = height;
    return image;
}

inline TJCad& CadOf(const TFoglio& sheet) {
    return dynamic_cast<TJCad&>(*sheet.SheetDrawing());
}

// Class name, UID and extent of every figure of the drawing, in drawing order, with its
// selected and cable marks.
inline std::string FigureDump(const TSheetDrawing& drawing) {
    QStringList lines;
    for (int i = 0; i < drawing.FigureCount(); ++i) {
        TFigure& figure = *drawing.FigureAt(i);
        const TRect box = ExtentOf(figure);
        QString line = QStringLiteral("%1 %2,%3-%4,%5").arg(figure.ClassName()).arg(box.Left).arg(box.Top)
                           .arg(box.Right).arg(box.Bottom);
        if (dynamic_cast<TUIDCarrier*>(&figure)) line += QLatin1Char(' ') + GetUID(figure);
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// What an edit must give back when undone: the sheet's record (devices with their places,
// parameters, numbers and labels; cables with their paths by port index; free figures; test
// points; the stacking order) as hexadecimal text, then every figure in drawing order.
inline std::string SheetDump(const TFoglio& sheet) {
    TMemoryStream out;
    sheet.SaveToStream(out);
    std::string dump = out.Bytes().toHex(' ').toStdString();
    if (sheet.SheetDrawing()) dump += "\n" + FigureDump(*sheet.SheetDrawing());
    return dump;
}

// The host of an editing project: the sheets get TJCad drawings and the edits the schematic's
// undo actions (registered in the program's registry, which the fixture sets).
class TEditHost : public projectkit::TKitHost {
public:
    explicit TEditHost(TListPuntatori& registry) : Undo(registry) {}
    TSheetDrawingFactory* SheetDrawings() override { return &Cads; }
    TUndoFactory* UndoFactory() override { return &Undo; }
    TSheetCadFactory Cads;
    TSchematicUndoFactory Undo;
};

// The settings (undo on, unlimited), the program's UID registry, the kit's catalogue with
// symbols of its own for SRC, TAP, SPL and END, and a project of one group holding one
// current sheet with a TJCad drawing whose layers are all shown.
class TEditFixture {
public:
    TEditFixture() : Host(Registry), FSavedRegistry(ListaPuntatori) {
        EnsureApp();
        ListaPuntatori = &Registry;
        Env.Settings.UndoEnabled = true;
        Env.Settings.UndoUnlimited = true;
        for (TFontSpec* font : {&Env.Settings.FontLabelDispositivi, &Env.Settings.FontLabelCable,
                                &Env.Settings.FontTestPoint, &Env.Settings.FontTestPointDimmed,
                                &Env.Settings.FontDeviceNumber})
            font->Name = QStringLiteral("DejaVu Sans");
        TJCad renderer(nullptr, nullptr, nullptr, nullptr);
        const struct {
            const char* Code;
            int32_t Width, Height;
            TColor Fill;
        } symbols[] = {{"SRC", 100, 50, 0x00C0FF}, {"TAP", 80, 60, 0xFFC000},
                       {"SPL", 60, 60, 0x80FF80}, {"END", 30, 30, 0x808080}};
        for (const auto& s : symbols)
            if (TDispositivoLibreria* item = Catalogue.FindDeviceItem(QString::fromLatin1(s.Code), sheetkit::LibraryGuid))
                item->Symbol = DeviceSymbol(renderer, s.Width, s.Height, s.Fill);
        projectkit::AddLinkItems(Catalogue.Library());
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, &Host);
        Group = &Project->AddSheetGroup(Project->Groups());
        Sheet = &Project->AddSheet(*Group);
        Project->SetCurrentSheet(Sheet, true);
        ShowLayers(Cad());
    }
    ~TEditFixture() {
        Project.reset();
        ListaPuntatori = FSavedRegistry;
    }
    TEditFixture(const TEditFixture&) = delete;
    TEditFixture& operator=(const TEditFixture&) = delete;

    TProgetto& P() { return *Project; }
    TJCad& Cad() { return CadOf(*Sheet); }

    // Every layer a project shows on its current sheet.
    static void ShowLayers(TJCad& cad) {
        cad.SetTextDrawLayerVisible(true);
        cad.SetDrawLayerVisible(true);
        cad.SetBackgroundLayerVisible(true);
        cad.SetTextLayerVisible(true);
        cad.SetNodeLayerVisible(true);
        cad.SetTestPointLayerVisible(true);
    }

    // A device of the kit's article with its article label.
    TDispositivo& Place(const QString& code, int32_t x, int32_t y, bool label = true) {
        return sheetkit::Place(Catalogue, *Sheet, code, x, y, label);
    }

    // A valid cable of the kit's article from port a to port b through nodes at the bends, as
    // the cable tool leaves it.
    TCavo& Join(TPuntoContatto& a, TPuntoContatto& b, const std::vector<TPoint>& bends = {},
                const QString& code = QStringLiteral("RG6"), double length = 10) {
        TJCad& cad = Cad();
        std::vector<TFigure*> junctions{&a.Figure->Figure()};
        for (const TPoint& bend : bends)
            junctions.push_back(cad.AddFigure(std::make_unique<TPCNodo>(bend.X, bend.Y, cad.LayerAt(slNodi), &cad)));
        junctions.push_back(&b.Figure->Figure());
        return Through(junctions, code, length);
    }
    // A cable of the kit's article through the junctions (port circles and nodes), each segment
    // drawn from the junction before it to the one after it unless listed in reversed (by
    // segment number from 0); valid when both ends are ports.
    TCavo& Through(const std::vector<TFigure*>& junctions, const QString& code = QStringLiteral("RG6"),
                   double length = 10, const std::vector<int>& reversed = {}) {
        TJCad& cad = Cad();
        std::unique_ptr<TCavo> made = Catalogue.CableItem(code).CreateCable(&Sheet->Cables());
        made->LibraryId = sheetkit::LibraryGuid;
        made->Length = length;
        TCavo& cable = Sheet->Cables().Add(std::move(made));
        auto link = [&cable](TFigure* figure) {
            if (auto* port = dynamic_cast<TPortFigure*>(figure)) port->SetCable(&cable);
            if (auto* node = dynamic_cast<TNodeFigure*>(figure)) node->SetCable(&cable);
        };
        link(junctions.front());
        cable.Path.push_back(junctions.front());
        for (size_t i = 0; i + 1 < junctions.size(); ++i) {
            const bool back = std::find(reversed.begin(), reversed.end(), int(i)) != reversed.end();
            TFigure* from = back ? junctions[i + 1] : junctions[i];
            TFigure* to = back ? junctions[i] : junctions[i + 1];
            const TPoint p = from->GetPoint(1);
            const TPoint q = to->GetPoint(1);
            TPCSegmento* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(p.X, p.Y, cad, q.Y, q.X));
            segment->PenColor = TColor(cable.PenColor);
            segment->PenWidth = cable.PenWidth;
            segment->PenStyle = cable.PenStyle;
            segment->JoinStartTo(from);
            segment->JoinEndTo(to);
            segment->SetCable(&cable);
            link(junctions[i + 1]);
            cable.Path.push_back(segment);
            cable.Path.push_back(junctions[i + 1]);
        }
        if (CavoEdit::EndsAtPorts(cable)) cable.SetValid();
        return cable;
    }

    sheetkit::TSheetEnvironment Env;
    TListPuntatori Registry;
    sheetkit::TSheetProject Catalogue;
    TEditHost Host;
    std::unique_ptr<TProgetto> Project;
    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;

private:
    TListPuntatori* FSavedRegistry;
};

// ---- articles: a second tap to substitute with

// "TAP2" in the kit's library: a tap with TAP's size and ports (so of its layout), an article
// text of its own and a symbol of TAP's size in another colour.
inline TDispositivoLibreria& AddSecondTap(TEditFixture& fixture) {
    TLibreria& library = fixture.Catalogue.Library();
    auto& group = static_cast<TGruppoDispositivi&>(library.DeviceGroups->Item(0));
    const TDispositivoLibreria& tap = fixture.Catalogue.DeviceItem(QStringLiteral("TAP"));
    auto item = catkit::MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP2"), {}, 80, 60);
    item->IsOutlet = true;
    item->PointDefs = tap.PointDefs->Clone();
    item->LibraryId = sheetkit::LibraryGuid;
    TJCad renderer(nullptr, nullptr, nullptr, nullptr);
    item->Symbol = DeviceSymbol(renderer, 80, 60, 0xFF00FF);
    return group.Items->Add(std::move(item));
}

// ---- cables, segments and nodes: cables of any shape, the cable tool, undo and redo checks

// The kit's sheet with cables whose ends may be nodes, lines drawn with the cable tool, and the
// comparison of an edit's undo and redo with the sheet before and after it.
class TCableFixture : public TEditFixture {
public:
    // A node of no cable yet at (x, y) on the drawing.
    TFigure* NodeAt(int32_t x, int32_t y) {
        TJCad& cad = Cad();
        return cad.AddFigure(std::make_unique<TPCNodo>(x, y, cad.LayerAt(slNodi), &cad));
    }
    // The circle of a device's port.
    static TFigure* Circle(const TDispositivo& device, int port) {
        return &device.Points->Item(port).Figure->Figure();
    }
    // A line drawn with the cable tool from a to b, its ends on the figures given (nullptr: in
    // empty space), completed as the drawing completes the tool: the new segment appended to
    // the figure list (the drawing hands the tool on to its sheet). The new segment, or nullptr.
    TPCSegmento* Draw(TFigure* from, TPoint a, TFigure* to, TPoint b) {
        std::unique_ptr<TFigure> rubber = TPCSegmento::RubberForPoint(a.X, a.Y);
        auto& tool = static_cast<TPCSegmento&>(*rubber);
        tool.SetPoint(2, b);
        if (from) tool.TLine::JoinStartTo(from);
        if (to) tool.TLine::JoinEndTo(to);
        std::unique_ptr<TFigure> made = TPCSegmento::CompleteTool(&Cad(), nullptr, tool);
        tool.TLine::JoinStartTo(nullptr);
        tool.TLine::JoinEndTo(nullptr);
        if (!made) return nullptr;
        EXPECT_NE(dynamic_cast<TPCSegmento*>(made.get()), nullptr);
        return static_cast<TPCSegmento*>(Cad().AddFigure(std::move(made)));
    }
    // The cable dialog of the next confirmation is cancelled (the cable stays as it is).
    void CancelCableDialog() { Env.UI.UI.AnswerForm<TCableParamsForm>(ModalResultCancel); }
    int CableDialogs() const {
        int count = 0;
        for (const TUIRequest& request : Env.UI.UI.Requests())
            if (request.Kind == TUIRequest::TKind::ModalForm && request.Text == QLatin1String("Tfm_params_cavo"))
                ++count;
        return count;
    }
    std::string Dump() const { return SheetDump(*Sheet); }
    // Undo gives the sheet before the edit back, redo the sheet after it, and undo again the
    // sheet before it.
    void ExpectUndoRedo(const std::string& before, const std::string& after) {
        ASSERT_NE(before, after);
        Project->Undo();
        EXPECT_EQ(Dump(), before) << "undo";
        Project->Redo();
        EXPECT_EQ(Dump(), after) << "redo";
        Project->Undo();
        EXPECT_EQ(Dump(), before) << "undo after redo";
    }
};

// ---- the selection: copy, paste and delete, and the undo of selection edits

// The kit's sheet with a selection made as the drawing makes it, and the check that an edit is
// undone and redone whole.
class TSelectionFixture : public TEditFixture {
public:
    // The figures become the selection (a port circle selects its device).
    void Select(const std::vector<TFigure*>& figures) {
        Cad().DeselectAllLayers();
        Cad().SelectFigures(figures);
    }
    static TFigure& SymbolOf(const TDispositivo& device) { return device.SymbolFigure->Figure(); }
    // Every figure of the cable's path (its end circles select their devices).
    static std::vector<TFigure*> PathOf(const TCavo& cable) { return {cable.Path.begin(), cable.Path.end()}; }
    int UndoCount() const { return Project->UndoList().Count(); }

    // The sheet's dump is the one expected; on a difference the figure lists are shown.
    void ExpectDump(const std::string& expected, const std::string& step) const {
        const std::string dump = SheetDump(*Sheet);
        if (dump == expected) return;
        const auto figures = [](const std::string& d) { return d.substr(std::min(d.find('\n'), d.size())); };
        ADD_FAILURE() << step << ": the sheet differs"
                      << (figures(dump) == figures(expected) ? " (in its record only)" : "") << "\nexpected"
                      << figures(expected) << "\nfound" << figures(dump);
    }
    // The edit makes one undo entry; then undo gives back the sheet as before and redo the
    // sheet as edited, twice over.
    void ExpectUndoRedo(const std::function<void()>& edit) {
        const std::string before = SheetDump(*Sheet);
        const int undoCount = UndoCount();
        edit();
        const std::string after = SheetDump(*Sheet);
        ASSERT_NE(before, after) << "the edit changed nothing";
        ASSERT_EQ(UndoCount(), undoCount + 1) << "one undo entry per edit";
        for (const char* round : {"first", "second"}) {
            Project->Undo();
            ExpectDump(before, std::string("undo, ") + round + " time");
            Project->Redo();
            ExpectDump(after, std::string("redo, ") + round + " time");
        }
    }
};

// The large project of the benchmarks, in a new group of the project: per sheet a source, taps
// and a terminator (devicesPerSheet in all) joined in a chain, every device labelled. The kit
// places and joins on its current sheet, which ends as the last sheet made.
inline void AddChainSheets(TEditFixture& kit, TProgetto& project, int sheets, int devicesPerSheet) {
    TGruppoFogli& group = project.AddSheetGroup(project.Groups());
    for (int s = 0; s < sheets; ++s) {
        kit.Sheet = &project.AddSheet(group);
        TDispositivo* previous = &kit.Place(QStringLiteral("SRC"), 0, 0);
        for (int d = 1; d < devicesPerSheet; ++d) {
            const bool last = d + 1 == devicesPerSheet;
            TDispositivo& device =
                kit.Place(last ? QStringLiteral("END") : QStringLiteral("TAP"), 200 * (d % 40), 150 * (d / 40));
            // The source's only port, or a tap's through output.
            TPuntoContatto& from = previous->Points->Item(previous->Points->Count() == 1 ? 0 : 1);
            kit.Join(from, device.Points->Item(0), {}, QStringLiteral("RG6"), 5);
            previous = &device;
        }
    }
}

} // namespace editkit
