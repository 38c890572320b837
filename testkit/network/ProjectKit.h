#pragma once
// A project's surroundings for the project tests: a host that records what the project shows
// (the modified panel, the results frame, the bill-of-materials frame) and makes undo actions
// that count their runs, sheet drawings that also follow the grid, ruler, selection and
// scrolling the project asks for, listeners that log what they are told, and a fixture with
// the kit's catalogue (sheetkit) and a project of one group with one sheet.

#include "Collegamenti.h"
#include "FoglioKit.h"
#include "GruppoFogli.h"
#include "Progetto.h"
#include "UndoFactory.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace projectkit {

// A sheet drawing that also shows grid and ruler, selects and scrolls.
class TViewDrawing : public sheetkit::TKitDrawing, public TProjectDrawingView {
public:
    void SetGridShown(bool shown) override { Grid = shown; }
    void SetRulerShown(bool shown) override { Ruler = shown; }
    void SelectFigure(TFigure& figure) override { SelectedByProject.push_back(&figure); }
    void ScrollToFigure(TFigure& figure) override { Scrolled.push_back(&figure); }
    bool Grid = false;
    bool Ruler = false;
    std::vector<TFigure*> SelectedByProject;
    std::vector<TFigure*> Scrolled;
};

class TViewFactory : public TSheetDrawingFactory {
public:
    std::unique_ptr<TSheetDrawing> CreateSheetDrawing(TFoglio&, TStatusPanel*, TStatusPanel*) override {
        AreaVisibleAtCreation.push_back(AreaVisible);
        return std::make_unique<TViewDrawing>();
    }
    bool DrawingAreaVisible() const override { return AreaVisible; }
    void SetDrawingAreaVisible(bool visible) override { AreaVisible = visible; }
    bool AreaVisible = true;
    // Whether the drawing area was visible when each drawing was made.
    std::vector<bool> AreaVisibleAtCreation;
};

inline TViewDrawing& ViewOf(TFoglio& sheet) {
    return dynamic_cast<TViewDrawing&>(*sheet.SheetDrawing());
}

class TKitResultsFrame : public TResultsFrame {
public:
    void ShowPoint(const TPuntoContatto& port) override { Shown.push_back(&port); }
    void SetState(int state) override { States.push_back(state); }
    void ReleaseChannels() override { ++Releases; }
    int GridHeight() const override { return Height; }
    void SetGridHeight(int height) override { Height = height; }
    std::vector<const TPuntoContatto*> Shown;
    std::vector<int> States;
    int Releases = 0;
    int Height = 0;
};

class TKitMaterialsFrame : public TMaterialsFrame {
public:
    void SetVisible(bool visible) override { Visible = visible; }
    void ShowNode(TGruppoFogli* group, TFoglio* sheet) override { NodeSheet = sheet; }
    void SetNodeMaterials(TListaMateriali& materials) override { Materials = &materials; }
    void ShowTotal(const std::vector<TFoglio*>& sheets, const std::vector<TListaMateriali*>& lists) override {
        TotalSheets = sheets;
    }
    void Release() override { ++Releases; }
    bool Visible = false;
    TFoglio* NodeSheet = nullptr;
    TListaMateriali* Materials = nullptr;
    std::vector<TFoglio*> TotalSheets;
    int Releases = 0;
};

// An undo action that counts its runs and comes back as its own inverse (caption kept), or
// fails when told to.
class TKitAction : public TAzioneUndo {
public:
    TKitAction(TListPuntatori& registry, TFoglio* sheet, QString caption, int& runs)
        : TAzioneUndo(registry, sheet), FRuns(runs) {
        Caption = std::move(caption);
    }
    std::unique_ptr<TAzioneUndo> Execute() override {
        ++FRuns;
        if (OnExecute) OnExecute();
        return std::make_unique<TKitAction>(Registry, Sheet, Caption, FRuns);
    }
    std::function<void()> OnExecute;

private:
    int& FRuns;
};

// Makes a counting kit action for every edit, captioned with the class of the object edited
// (or with what was edited, where no object is given): the schematic's actions stand in for it
// only where the schematic's drawings are there.
class TKitUndoFactory : public TUndoFactory {
public:
    TKitUndoFactory(TListPuntatori& registry, int& runs) : FRegistry(registry), FRuns(runs) {}

    std::unique_ptr<TAzioneUndo> MakeDeviceInserted(TFoglio& sheet, TDispositivo& device) override {
        return Make(sheet, device.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeDeviceReplaced(TFoglio& sheet, TDispositivo& staying, TDispositivo&) override {
        return Make(sheet, staying.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeLabelInserted(TFoglio& sheet, TEtichetta& label) override {
        return Make(sheet, label.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeLabelMoved(TFoglio& sheet, TEtichetta& label) override {
        return Make(sheet, label.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeLabelChanged(TFoglio& sheet, TEtichetta& label) override {
        return Make(sheet, label.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeCableAdded(TFoglio& sheet, TCavo& cable) override {
        return Make(sheet, cable.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeSegmentAddedToCable(TFoglio& sheet, TCavo*, TCavo& cable1, TFigure&, TFigure&,
                                                         TSegmentFigure&, bool, int) override {
        return Make(sheet, cable1.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeNodeMergedIntoPort(TFoglio& sheet, TNodeFigure&, TPortFigure&) override {
        return Make(sheet, QStringLiteral("node merged into port"));
    }
    std::unique_ptr<TAzioneUndo> MakeNodesMerged(TFoglio& sheet, TNodeFigure&, TNodeFigure&) override {
        return Make(sheet, QStringLiteral("nodes merged"));
    }
    std::unique_ptr<TAzioneUndo> MakeSegmentsJoined(TFoglio& sheet, TCavo& cable) override {
        return Make(sheet, cable.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeNodeInserted(TFoglio& sheet, int, TSegmentFigure&) override {
        return Make(sheet, QStringLiteral("node inserted"));
    }
    std::unique_ptr<TAzioneUndo> MakeCableStyleChanged(TFoglio& sheet, TCavo& cable) override {
        return Make(sheet, cable.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeCableLengthChanged(TFoglio& sheet, TCavo& cable) override {
        return Make(sheet, cable.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeCableReplaced(TFoglio& sheet, TCavo& staying, TCavo&) override {
        return Make(sheet, staying.ClassName());
    }
    std::unique_ptr<TAzioneUndo> MakeSelectionDeleted(TFoglio& sheet, TStream&, const QStringList&) override {
        return Make(sheet, QStringLiteral("selection deleted"));
    }
    std::unique_ptr<TAzioneUndo> MakeSelectionInserted(TFoglio& sheet) override {
        return Make(sheet, QStringLiteral("selection inserted"));
    }
    std::unique_ptr<TAzioneUndo> MakeSelectionOrdered(TFoglio& sheet) override {
        return Make(sheet, QStringLiteral("selection ordered"));
    }
    std::unique_ptr<TAzioneUndo> MakeSelectionTransformed(TFoglio& sheet, int) override {
        return Make(sheet, QStringLiteral("selection transformed"));
    }
    std::unique_ptr<TAzioneUndo> MakeSelectionAligned(TFoglio& sheet, int, int) override {
        return Make(sheet, QStringLiteral("selection aligned"));
    }
    std::unique_ptr<TAzioneUndo> MakeTestPointDeleted(TFoglio& sheet, TTestPoint&) override {
        return Make(sheet, QStringLiteral("test point deleted"));
    }

private:
    std::unique_ptr<TAzioneUndo> Make(TFoglio& sheet, const QString& caption) {
        return std::make_unique<TKitAction>(FRegistry, &sheet, caption, FRuns);
    }
    TListPuntatori& FRegistry;
    int& FRuns;
};

class TKitHost : public TProjectHost {
public:
    std::unique_ptr<TResultsFrame> CreateResultsFrame(TResultsNavigator&) override {
        auto frame = std::make_unique<TKitResultsFrame>();
        Results = frame.get();
        return frame;
    }
    std::unique_ptr<TMaterialsFrame> CreateMaterialsFrame(TProgetto&) override {
        auto frame = std::make_unique<TKitMaterialsFrame>();
        Materials = frame.get();
        return frame;
    }
    void SetModifiedText(const QString& text) override { ModifiedText = text; }
    TSheetDrawingFactory* SheetDrawings() override { return &Factory; }
    TUndoFactory* UndoFactory() override { return &Undo; }

    TViewFactory Factory;
    TListPuntatori Registry;
    TKitResultsFrame* Results = nullptr;
    TKitMaterialsFrame* Materials = nullptr;
    QString ModifiedText = QStringLiteral("(never set)");
    int Runs = 0;
    TKitUndoFactory Undo{Registry, Runs};
};

// Logs every event as a line ("undo 1 0 Caption -").
class TKitEvents : public IProjectEvents {
public:
    void SelectTool() override { Log.append(QStringLiteral("tool")); }
    void WorkModeChanged() override { Log.append(QStringLiteral("mode")); }
    void PanModeChanged(bool down) override { Log.append(QStringLiteral("pan %1").arg(int(down))); }
    void UndoRedoChanged(bool canUndo, bool canRedo, const QString& undoCaption,
                         const QString& redoCaption) override {
        Log.append(QStringLiteral("undo %1 %2 %3 %4")
                       .arg(int(canUndo))
                       .arg(int(canRedo))
                       .arg(undoCaption.isEmpty() ? QStringLiteral("-") : undoCaption)
                       .arg(redoCaption.isEmpty() ? QStringLiteral("-") : redoCaption));
    }
    void SelectionStyle(int kind, const TFigureStyle& style) override {
        Log.append(QStringLiteral("style %1 %2").arg(kind).arg(style.FontName));
        LastStyleKind = kind;
        LastStyle = style;
    }
    void ZoomChanged(int percent) override { Log.append(QStringLiteral("zoom %1").arg(percent)); }
    void ShowSheet(TFoglio& sheet) override { Log.append(QStringLiteral("show ") + sheet.Name); }
    void LibrariesChanged() override { Log.append(QStringLiteral("libraries")); }
    QStringList Log;
    int LastStyleKind = -1;
    TFigureStyle LastStyle;
};

class TKitProgress : public IProgressSink {
public:
    void BeginProgress(int steps, const QString& caption) override {
        Log.append(QStringLiteral("begin %1 %2").arg(steps).arg(caption));
    }
    void StepProgress() override { Log.append(QStringLiteral("step")); }
    QStringList Log;
};

// Adds the two sheet links (LTO with one input, LFROM with one source output) to the kit's
// library.
inline void AddLinkItems(TLibreria& library) {
    auto& group = static_cast<TGruppoDispositivi&>(
        library.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Link"), QString())));
    auto to = catkit::MakeItem<TLinkToLibreria>(QStringLiteral("LTO"), {}, 40, 40);
    sheetkit::AddPort(*to->PointDefs, cpIngresso, 0, 20);
    group.Items->Add(std::move(to));
    auto from = catkit::MakeItem<TLinkFromLibreria>(QStringLiteral("LFROM"), {}, 40, 40);
    sheetkit::AddPort(*from->PointDefs, cpUscitaSorgente, 40, 20);
    group.Items->Add(std::move(from));
    library.SetLibraryId(library.Guid, true);
}

// The settings and scripted UI services, the kit's catalogue (held by a sheetkit project whose
// placing helpers the tests use), a host and a project with one group "Gruppo1" holding one
// sheet "Foglio1", which is current. The project goes first when the fixture ends.
class TProjectFixture {
public:
    explicit TProjectFixture(bool withHost = true) {
        AddLinkItems(Catalogue.Library());
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, withHost ? &Host : nullptr);
        Group = &Project->AddSheetGroup(Project->Groups());
        Sheet = &Project->AddSheet(*Group);
        Project->SetCurrentSheet(Sheet, true);
    }

    // A device of the kit's article on the sheet.
    TDispositivo& Place(TFoglio& sheet, const QString& code, int32_t x = 100, int32_t y = 100) {
        return sheetkit::Place(Catalogue, sheet, code, x, y, false);
    }
    // A cable of the kit's article between two ports.
    TCavo& Join(TFoglio& sheet, TPuntoContatto& a, TPuntoContatto& b,
                const QString& code = QStringLiteral("RG6"), double length = 10) {
        return sheetkit::Join(Catalogue, sheet, a, b, code, length);
    }
    // The port's test point named name.
    TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name) {
        TParamTestPoint params;
        params.Name = name;
        return TTestPoint::Create(port, params);
    }

    TProgetto& P() { return *Project; }

    sheetkit::TSheetEnvironment Env;
    sheetkit::TSheetProject Catalogue;
    TKitHost Host;
    std::unique_ptr<TProgetto> Project;
    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;
};

} // namespace projectkit
