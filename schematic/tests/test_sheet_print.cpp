// The schematic print's pictures of sheets with their real drawings: each is the picture the
// calculation view shows of the sheet with the print's layers, and recording it changes nothing
// of the project, the drawings or their figures.

#include "EditingKit.h"

#include "DialoghiProgetto.h"
#include "Metafile.h"
#include "NetworkKit.h"
#include "PCFreeFigures.h"
#include "Sorgenti.h"
#include "TestPoint.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// A network on two sheets: a source feeding a tap and a terminator, with labels, a test point,
// a free line and a background circle on the first; a source and a terminator on the second.
class TPrintedProject : public editkit::TEditFixture {
public:
    TPrintedProject() {
        TDispositivo& tap = Network(*Sheet, 100);
        TParamTestPoint point;
        point.Name = QStringLiteral("TP1");
        TTestPoint::Create(tap.Points->Item(1), point);
        TJCad& cad = Cad();
        cad.AddFigure(std::make_unique<TPCLine>(50, 400, 600, 420, 3, psSolid, 0x0000FF, rsNone,
                                                cad.LayerAt(slDraw), true, &cad));
        TFigure* circle = cad.AddFigure(std::make_unique<TPCCircle>(
            700, 300, 80, 1, psSolid, 0x00FF00, bsSolid, 0xC0FFC0, cad.LayerAt(slDraw), true, &cad));
        cad.MarkBackgroundFigures({circle});
        Second = &P().AddSheet(*Group);
        Network(*Second, 200);
        P().SetCurrentSheet(Sheet, true);
    }

    // A source of two channels joined to a tap, the tap's first output to a terminator, on the
    // sheet (the fixture's placing and joining act on Sheet meanwhile); the tap.
    TDispositivo& Network(TFoglio& sheet, int32_t y) {
        TFoglio* const current = std::exchange(Sheet, &sheet);
        auto& source = static_cast<TSorgenteSegnale&>(Place(QStringLiteral("SRC"), 100, y));
        source.SourceChannels = MakeChannels({{200, 80}, {600, 78}});
        TDispositivo& tap = Place(QStringLiteral("TAP"), 300, y);
        TDispositivo& end = Place(QStringLiteral("END"), 500, y);
        Join(source.Points->Item(0), tap.Points->Item(0));
        Join(tap.Points->Item(1), end.Points->Item(0), {{400, y + 80}});
        Sheet = current;
        return tap;
    }

    // What the print must leave as it found it: the current sheet, the view mode and choices,
    // each sheet's record, mode, figures and selection, its drawing's layers and the pen and fill
    // of every port circle.
    std::string State() {
        const TViewChoices& v = P().ViewChoices();
        std::string state = "current " + P().CurrentSheet()->Name.toStdString() + " view " +
                            std::to_string(P().GetViewMode()) + " choices";
        for (bool choice : {v.Background, v.Draw, v.TextDraw, v.Labels, v.Grid, v.Ruler, v.DeviceNumbers,
                            v.Nodes, v.ColourConnectedNodes, v.TestPoints})
            state += choice ? '1' : '0';
        for (TFoglio* sheet : P().GetAllSheets()) {
            TJCad& cad = editkit::CadOf(*sheet);
            state += "\nsheet " + sheet->Name.toStdString() + " mode " +
                     std::to_string(sheet->GetWorkMode()) + "/" + std::to_string(cad.GetWorkMode()) +
                     " layers";
            for (int n = 0; n < cad.LayerCount(); ++n)
                state += ' ' + std::to_string(cad.LayerAt(n)->ViewState);
            for (const auto& device : sheet->Devices())
                for (const auto& port : *device->Points) {
                    const TFigure& c = port->Figure->Figure();
                    state += " " + std::to_string(c.PenWidth) + "/" + std::to_string(c.PenColor) + "/" +
                             std::to_string(c.PenStyle) + "/" + std::to_string(c.BrushColor) + "/" +
                             std::to_string(c.BrushStyle);
                }
            state += "\n" + editkit::SheetDump(*sheet);
        }
        return state;
    }

    // The pictures as the print recorded them before it drew in a look of its own: the
    // calculation view (with the values) or the selection mode shown with the options' layers
    // and the cable nodes hidden, each sheet made current and recorded from its screen's layers.
    std::vector<QByteArray> ShownPictures(const TSheetPictureOptions& options, double scale) {
        P().SetWorkMode(swmSelection);
        if (options.CalculationValues) {
            P().SetCalculationInteractive(false);
            EXPECT_TRUE(P().SetWorkMode(swmCalculation));
        }
        TViewChoices choices = P().ViewChoices();
        choices.Nodes = false;
        choices.TextDraw = options.Texts;
        choices.Labels = options.Labels;
        choices.DeviceNumbers = options.DeviceNumbers;
        choices.TestPoints = options.TestPoints;
        choices.Draw = options.Graphics;
        choices.Background = options.Background;
        P().SetViewChoices(choices);
        std::vector<QByteArray> pictures;
        for (TFoglio* sheet : P().GetUnfrozenSheets()) {
            P().SetCurrentSheet(sheet, true);
            TJCad& cad = editkit::CadOf(*sheet);
            cad.SetLayerShown(slTestPoint, options.TestPoints);
            std::unique_ptr<TMetafile> picture = cad.GetDrawingMetafileAtScale(scale);
            picture->SetMMWidth(cad.WorkAreaWidth() * 10);
            picture->SetMMHeight(cad.WorkAreaHeight() * 10);
            pictures.push_back(picture->Bytes());
        }
        return pictures;
    }

    TFoglio* Second = nullptr;
};

TEST(SheetPrint, EachPictureIsTheSheetAsTheViewShowsItAndNothingChanges) {
    // The options in their order: values, free texts, labels, device numbers, test points,
    // free drawing, background.
    const struct {
        const char* Name;
        TSheetPictureOptions Options;
    } cases[] = {
        {"the calculation's values and every layer", {true, true, true, true, true, true, true}},
        {"the print form's defaults", {false, true, true, false, false, true, true}},
        {"the values and the test points alone", {true, false, false, false, true, false, false}},
        {"no values, device numbers and test points", {false, false, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrintedProject project;
        // The values of an earlier calculation: a print that calculates first also makes the
        // test points show theirs, as any calculation does (the test below).
        if (c.Options.CalculationValues) {
            ASSERT_TRUE(project.P().SetWorkMode(swmCalculation));
            ASSERT_TRUE(project.P().SetWorkMode(swmSelection));
        }
        // A selection, a mode and a sheet of the user's own.
        project.Cad().SelectFigures({&project.Sheet->Devices().Item(1).SymbolFigure->Figure()});
        project.P().SetCurrentSheet(project.Second, true);
        project.P().SetCurrentSheet(project.Sheet, true);
        project.Sheet->SetWorkMode(swmCable);
        const std::string before = project.State();
        const size_t requests = project.Env.UI.UI.Requests().size();

        const TSheetPictureOptions& options = c.Options;
        const std::vector<TSheetPicture> pictures = project.P().SheetPictures(options, 2.5);
        EXPECT_EQ(project.State(), before);
        EXPECT_EQ(project.Env.UI.UI.Requests().size(), requests);

        const std::vector<QByteArray> shown = project.ShownPictures(options, 2.5);
        ASSERT_EQ(pictures.size(), 2u);
        ASSERT_EQ(shown.size(), 2u);
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_TRUE(pictures[i].Picture->Bytes() == shown[i]) << "sheet " << i + 1;
    }
}

TEST(SheetPrint, TheValuesColourThePortsOfTheCalculatedNetworkOnly) {
    TPrintedProject project;
    const TTestPoint& point = *project.Sheet->Devices().Item(1).Points->Item(1).TestPoint;
    TSheetPictureOptions options;
    options.TestPoints = true;
    const std::vector<TSheetPicture> plain = project.P().SheetPictures(options, 1);
    EXPECT_TRUE(project.P().ResultsInvalid());
    EXPECT_FALSE(point.ValuesCurrent);
    options.CalculationValues = true;
    const std::vector<TSheetPicture> values = project.P().SheetPictures(options, 1);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FALSE(values[0].Picture->Bytes() == plain[0].Picture->Bytes());
    // Calculated once, quietly: the results stay valid and the test points show their values,
    // as after any calculation; the window stays in its mode on its sheet.
    EXPECT_FALSE(project.P().ResultsInvalid());
    EXPECT_TRUE(point.ValuesCurrent);
    EXPECT_TRUE(project.P().Calculation().GetInteractive());
    EXPECT_EQ(project.P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(project.P().CurrentSheet(), project.Sheet);
}

} // namespace
