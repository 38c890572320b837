// Test points: the text they build from the port's channels and optical power, their record,
// their figure on a sheet (made at the port's circle, given the settings' font, freed with the
// test point or letting go of it when the drawing frees it first), their form, and how a port
// owns, clears and hands over its test point.

#include "DispositiviPassivi.h"
#include "Formatting.h"
#include "Localizzazione.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"
#include "TestPoint.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

namespace {

// A test-point figure: a box over its lines, 10 units a character by 10 a line, from the
// text block's stored left and top.
class TFakeTestPointFigure : public TFakeItem<TRectangle>, public TTestPointFigure {
public:
    // The box starts without size at the stored left and top; the stored right and bottom are not
    // used, because SetLines works out both from the text. PortCentre keeps the point the test
    // point asked for, so that a test can compare it.
    TFakeTestPointFigure(int32_t x, int32_t y, const TParamTestPoint& params)
        : TFakeItem<TRectangle>(params.Left, params.Top, params.Left, params.Top, 1, psSolid, 0, bsClear, 0,
                                nullptr, true, nullptr),
          PortCentre{x, y}, FFont(params.Font) {
        SetUID(*this, NewUID());
        SetLines({params.Name});
    }
    QString ClassName() const override { return QStringLiteral("TPCTestPoint"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TTestPoint* TestPoint() const override { return FTestPoint; }
    void SetTestPoint(TTestPoint* testPoint) override { FTestPoint = testPoint; }
    // Resizes the box around its top left corner, point 1, which stays where it is even after a
    // move. The longest line gives the width and the number of lines the height: TP1 alone at
    // (300, 50) is 3 characters wide, so the box ends at (330, 60).
    void SetLines(const QStringList& lines) override {
        FLines = lines;
        qsizetype longest = 0;
        for (const QString& line : lines)
            longest = std::max(longest, line.size());
        const TPoint corner = GetPoint(1);
        SetPoint(2, {corner.X + int32_t(10 * longest), corner.Y});
        SetPoint(3, {corner.X + int32_t(10 * longest), corner.Y + int32_t(10 * lines.size())});
        SetPoint(4, {corner.X, corner.Y + int32_t(10 * lines.size())});
    }
    QStringList Lines() const { return FLines; }
    std::optional<TFontSpec> GetFont() const override { return FFont; }
    // Takes over the whole font except its size, so the size given at construction lasts through
    // changes between the normal and the dimmed font.
    void SetFont(const TFontSpec& font) override {
        const int height = FFont.Size;
        FFont = font;
        FFont.Size = height; // the lines keep their text height
    }
    QString GetFontName() const override { return FFont.Name; }
    void SetFontName(const QString& name) override { FFont.Name = name; }
    // GetExtent hands out the largest values first, while TRect takes left, top, right, bottom;
    // hence the swapped order.
    TRect TextExtent() override {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        GetExtent(maxX, maxY, minX, minY);
        return TRect{minX, minY, maxX, maxY};
    }
    // Only the recorded centre of the port moves; the text box keeps its place.
    void FollowContactPoint(int32_t dx, int32_t dy) override { PortCentre = OffsetPoint(PortCentre, dx, dy); }
    // The count goes up before Remove, since the figure may be gone once the drawing has dropped
    // it. The counter itself lives in the drawing and outlasts the figure.
    void RemoveAndFree() override {
        ++*Removals;
        Owner->Remove(this);
    }

    TPoint PortCentre;
    // Set by TTestPointDrawing right after construction. RemoveAndFree dereferences both this and
    // Removals without a check, so a figure made in another way must have them set first.
    TFakeDrawing* Owner = nullptr;
    int* Removals = nullptr;

private:
    TTestPoint* FTestPoint = nullptr;
    QStringList FLines;
    TFontSpec FFont;
};

class TTestPointDrawing : public TFakeDrawing {
public:
    // The drawing holds the figure that Make creates; the caller gets only a pointer to it, and
    // gives the figure up through RemoveAndFree.
    TTestPointFigure* CreateTestPointFigure(int32_t x, int32_t y, const TParamTestPoint& params) override {
        auto* figure = Make<TFakeTestPointFigure>(x, y, params);
        figure->Owner = this;
        figure->Removals = &Removals;
        return figure;
    }
    // Counts only figures removed through RemoveAndFree. A direct Remove on the drawing leaves it
    // alone, which lets a test tell which side let the figure go.
    int Removals = 0;
};

class TTestPointProject : public TFakeProject {
public:
    bool ResultsInvalid() const override { return Invalid; }
    // Overwrites Invalid with what the caller passes, as well as recording the call. A caller that
    // passes false while the results are out of date would therefore turn them current, and the
    // form test would see it.
    void MarkChanged(bool modified, bool resultsInvalid) override {
        Changes.push_back({modified, resultsInvalid});
        Invalid = resultsInvalid;
    }
    // Modified alone: the results keep their state.
    void SetModified(bool flag) override { Changes.push_back({flag, Invalid}); }
    // Looks only in the list a test fills by hand; creating a test point does not add its name
    // there.
    bool IsTestPointNameFree(const QString& name) const override {
        return !UsedTestPointNames.contains(name);
    }
    QStringList TestPointNames() const override { return UsedTestPointNames; }
    bool Invalid = false;
    // One pair for each call of MarkChanged or SetModified, in call order: the modified flag
    // first, then the state of the results.
    std::vector<std::pair<bool, bool>> Changes;
    // The names the project's other test points carry.
    QStringList UsedTestPointNames;
};

class TTestPointSheet : public TSheetLink {
public:
    TProjectLink& Project() override { return ProjectObject; }
    TSchematicDrawing* Drawing() override { return HasDrawing ? &DrawingObject : nullptr; }
    TTestPointProject ProjectObject;
    TTestPointDrawing DrawingObject;
    // Set to false, it makes Drawing return nullptr, which is how a test gets a test point without
    // a figure.
    bool HasDrawing = true;
};

// The settings, the user's number format with a decimal comma and scripted UI services for the
// life of a test; a tap on a sheet (input, through output, user outlet) at (100, 100).
class TestPointTest : public ::testing::Test {
protected:
    // The global settings and number format are saved in the initializer list, before the body
    // replaces them. Settings is built from Currencies, so Currencies has to be declared first.
    TestPointTest()
        : Settings(Currencies), FSavedSettings(Impostazioni), FSavedFormat(CurrentFormatSettings()) {
        Impostazioni = &Settings;
        TFormatSettings format = FSavedFormat;
        format.DecimalSeparator = QLatin1Char(',');
        // The text must not group thousands: 1234.5 is expected as 1234,50 although a separator is
        // set here.
        format.ThousandSeparator = QLatin1Char('.');
        SetCurrentFormatSettings(format);
        Devices.Sheet = &Sheet;
        auto tap = std::make_unique<TDerivatore>(&Devices);
        TPuntoContatto& input = tap->Points->Add(std::make_unique<TPuntoContattoIngresso>());
        input.Y = 20;
        // Makes ports 1 and 2, at (60, 0) and (60, 40) within the tap, both with the input as
        // partner. The input was added first and is port 0.
        for (int32_t y : {0, 40}) {
            auto output = std::make_unique<TPuntoContattoUscita>();
            output->X = 60;
            output->Y = y;
            output->Partner = &input;
            tap->Points->Add(std::move(output));
        }
        Devices.Add(std::make_unique<TDerivatore>(&Devices)); // the tap is the second device
        // The list takes over the tap, and Tap is a plain pointer into it. It is good only until a
        // test extracts the tap from the list.
        Tap = &static_cast<TDerivatore&>(Devices.Add(std::move(tap)));
        PlaceDevice(Sheet.DrawingObject, *Tap, 100, 100, 60, 40);
    }
    // The globals go back before the members are destroyed, because Impostazioni points at the
    // member Settings.
    ~TestPointTest() override {
        SetCurrentFormatSettings(FSavedFormat);
        Impostazioni = FSavedSettings;
    }

    TPuntoContatto& Port(int index) { return Tap->Points->Item(index); }
    static TParamTestPoint Params(const QString& name, bool showValues = true) {
        TParamTestPoint params;
        params.Name = name;
        params.Left = 300;
        params.Top = 50;
        params.Right = 340;
        params.Bottom = 60;
        // Name, charset, colour, size and a last value of 0. Size 40 is what a figure keeps; the
        // colour is replaced by that of the settings' font as soon as there is a figure.
        params.Font = TFontSpec{QStringLiteral("Arial"), 0, 0x112233, 40, 0};
        params.ShowValues = showValues;
        return params;
    }
    // Casts from the figure interface to the fake and dereferences the result at once, so call it
    // only for a test point that has a figure.
    TFakeTestPointFigure& FigureOf(const TTestPoint& testPoint) {
        return *dynamic_cast<TFakeTestPointFigure*>(testPoint.Figure);
    }

    TListValuta Currencies;
    TImpostazioniGenerali Settings;
    TUIScope UI;
    TTestPointSheet Sheet;
    // Declared after Sheet and so destroyed before it: freeing the ports frees their test points,
    // which still need the drawing to remove their figures.
    TListDispositivi Devices;
    TDerivatore* Tap = nullptr;

private:
    TImpostazioniGenerali* FSavedSettings;
    TFormatSettings FSavedFormat;
};

// Fills in only what the text depends on: the frequency decides between the TV and the Sat line,
// the level enters the range, and an inactive channel is left out.
void AddChannel(TPuntoContatto& port, double frequency, double level, bool active = true) {
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetCalcFrequency(frequency);
    channel->Level = level;
    channel->Active = active;
    port.Channels.Write().Add(std::move(channel));
}

} // namespace

// ---- the text -------------------------------------------------------------------------------

TEST_F(TestPointTest, TheTextShowsTheNameAndTheRangesOfThePort) {
    struct TChannel {
        double Frequency, Level;
        bool Active = true;
    };
    struct TCase {
        const char* Name;
        bool ShowValues;
        std::vector<TChannel> Channels;
        // No value means that the port is not optical. A plain 0 would not do for that, since a
        // power of 0.0 is a valid reading and prints as PO 0,00 dBm.
        std::optional<double> OpticalPower;
        QStringList Lines;
    };
    // In the cases below 200 to 600 counts as terrestrial and 1200 to 2100 as satellite, while 30
    // and 3100 belong to neither. Each line runs from the lowest to the highest level, so 71 and
    // 62.5 give 62,50-71,00, and equal levels print once.
    const QString tp = QStringLiteral("TP1");
    const TCase cases[] = {
        {"values off", false, {{200, 62.5}, {1200, 80}}, -3.2, {tp}},
        {"no calculation", true, {}, std::nullopt, {tp}},
        {"a terrestrial range",
         true,
         {{200, 71}, {600, 62.5}},
         std::nullopt,
         {tp, QStringLiteral("TV 62,50-71,00 dB\u00B5V")}},
        {"one terrestrial level",
         true,
         {{200, 65.5}, {470, 65.5}},
         std::nullopt,
         {tp, QStringLiteral("TV 65,50 dB\u00B5V")}},
        {"both ranges",
         true,
         {{200, 60}, {1200, 75.25}, {2100, 81}},
         std::nullopt,
         {tp, QStringLiteral("TV 60,00 dB\u00B5V"), QStringLiteral("Sat 75,25-81,00 dB\u00B5V")}},
        {"satellite only",
         true,
         {{1500, 1234.5}},
         std::nullopt,
         {tp, QStringLiteral("Sat 1234,50 dB\u00B5V")}},
        {"an optical port", true, {}, -3.2, {tp, QStringLiteral("PO -3,20 dBm")}},
        {"levels and optical power",
         true,
         {{300, 70}},
         0.0,
         {tp, QStringLiteral("TV 70,00 dB\u00B5V"), QStringLiteral("PO 0,00 dBm")}},
        // Only levels above 0 count as a largest level: no line when the largest is missing.
        {"terrestrial levels at 0",
         true,
         {{200, 0}, {1200, 90}},
         std::nullopt,
         {tp, QStringLiteral("Sat 90,00 dB\u00B5V")}},
        {"channels off or outside the range",
         true,
         {{200, 70, false}, {30, 80}, {3100, 80}},
         std::nullopt,
         {tp}},
    };
    for (const TCase& c : cases) {
        TPuntoContatto& port = Port(1);
        // All cases share port 1, so the channels and both optical fields are set anew each time;
        // otherwise values of the case before would show up in the text.
        port.Channels.Write().Clear();
        for (const TChannel& channel : c.Channels)
            AddChannel(port, channel.Frequency, channel.Level, channel.Active);
        port.Optical.Write().IsOptical = c.OpticalPower.has_value();
        port.Optical.Write().OpticalPower = c.OpticalPower.value_or(0);
        // Replaces the test point of the case before, so the reference holds for this round only.
        // The figure must show the text straight after Create, without a further call.
        TTestPoint& testPoint = TTestPoint::Create(port, Params(tp, c.ShowValues));
        EXPECT_EQ(testPoint.BuildText(), c.Lines) << c.Name;
        EXPECT_EQ(FigureOf(testPoint).Lines(), c.Lines) << c.Name;
    }
}

TEST_F(TestPointTest, NumbersFollowTheUsersDecimalSeparatorAndAnEmptyNameIsLeftOut) {
    // Changes the format before the test point is made; the fixture puts the saved one back. The
    // expected list has a single entry, so an empty name must not leave a blank first line.
    TFormatSettings format = CurrentFormatSettings();
    format.DecimalSeparator = QLatin1Char('.');
    SetCurrentFormatSettings(format);
    AddChannel(Port(2), 200, 62.5);
    AddChannel(Port(2), 300, 71);
    TTestPoint& testPoint = TTestPoint::Create(Port(2), Params(QString()));
    EXPECT_EQ(testPoint.BuildText(), QStringList{QStringLiteral("TV 62.50-71.00 dB\u00B5V")});
}

TEST_F(TestPointTest, TheTextTakesTheSettingsFontGreyWhileTheResultsAreInvalid) {
    AddChannel(Port(1), 200, 70);
    // Has to be set before Create, which takes the starting state of ValuesCurrent from the
    // project.
    Sheet.ProjectObject.Invalid = true;
    TTestPoint& testPoint = TTestPoint::Create(Port(1), Params(QStringLiteral("TP1")));
    EXPECT_FALSE(testPoint.ValuesCurrent);
    TFontSpec grey = Settings.FontTestPointDimmed;
    grey.Size = 40; // the lines keep the stored text height
    EXPECT_EQ(FigureOf(testPoint).GetFont(), grey);

    // The flag belongs to the test point: setting it changes the font at once, even though the
    // project still reports its results as invalid.
    testPoint.SetValuesCurrent(true);
    TFontSpec black = Settings.FontTestPoint;
    black.Size = 40;
    EXPECT_EQ(FigureOf(testPoint).GetFont(), black);
    // The name and the TV line.
    EXPECT_EQ(FigureOf(testPoint).Lines().size(), 2);

    // With valid results a new test point starts out current, without a call to SetValuesCurrent.
    Sheet.ProjectObject.Invalid = false;
    EXPECT_TRUE(TTestPoint::Create(Port(2), Params(QStringLiteral("TP2"))).ValuesCurrent);
}

// ---- the figure -----------------------------------------------------------------------------

TEST_F(TestPointTest, TheFigureStandsAtThePortsCircleAndGoesWithTheTestPoint) {
    TTestPoint& testPoint = TTestPoint::Create(Port(2), Params(QStringLiteral("TP1")));
    TFakeTestPointFigure& figure = FigureOf(testPoint);
    // The tap stands at (100, 100) and port 2 at (60, 40) within it, which gives (160, 140).
    EXPECT_EQ(figure.PortCentre, (TPoint{160, 140})) << "the centre of the port's circle";
    EXPECT_EQ(figure.TestPoint(), &testPoint);
    EXPECT_EQ(Port(2).TestPoint.get(), &testPoint);
    EXPECT_EQ(testPoint.Point, &Port(2));
    EXPECT_FALSE(GetUID(testPoint).isEmpty());
    EXPECT_TRUE(Sheet.DrawingObject.Holds(&figure));

    // A second test point on the port replaces the first, whose figure leaves the drawing.
    TTestPoint& second = TTestPoint::Create(Port(2), Params(QStringLiteral("TP2")));
    // From here on the first test point and its figure are gone, and the references to them must
    // not be used.
    EXPECT_EQ(Port(2).TestPoint.get(), &second);
    EXPECT_EQ(Sheet.DrawingObject.Removals, 1);
    // Only the address is kept, for the lookup in the drawing after the figure itself has been
    // freed.
    const TFigure* secondFigure = &second.Figure->Figure();

    // Freeing the port frees its test point and the figure.
    Devices.Extract(Devices.IndexOf(Tap)).reset();
    EXPECT_EQ(Sheet.DrawingObject.Removals, 2);
    EXPECT_FALSE(Sheet.DrawingObject.Holds(secondFigure));
}

TEST_F(TestPointTest, ADrawingThatFreesTheFigureFirstLeavesTheTestPointWithoutOne) {
    TTestPoint& testPoint = TTestPoint::Create(Port(1), Params(QStringLiteral("TP1")));
    // The drawing goes first (a sheet closing): the figure lets go of its test point.
    TFakeTestPointFigure& figure = FigureOf(testPoint);
    // Both links are cut before the figure goes: its pointer to the test point, then the test
    // point's pointer to it. Without DetachFigure the calls below would reach a freed figure.
    figure.SetTestPoint(nullptr);
    testPoint.DetachFigure();
    Sheet.DrawingObject.Remove(&figure);
    // With no figure left, this changes the flag and must not try to set a font.
    testPoint.SetValuesCurrent(false);
    EXPECT_EQ(testPoint.BuildText(), QStringList{QStringLiteral("TP1")});
    Port(1).TestPoint.reset();
    // Still 0: the figure went by a direct Remove, and freeing the test point afterwards must not
    // ask for a second removal.
    EXPECT_EQ(Sheet.DrawingObject.Removals, 0);
}

TEST_F(TestPointTest, WithoutADrawingOrACircleThereIsNoFigureButTheTextIsBuilt) {
    AddChannel(Port(1), 200, 70);
    // The first of two ways to have no figure: the port is on a sheet, but the sheet has no
    // drawing.
    Sheet.HasDrawing = false;
    TTestPoint& onSheet = TTestPoint::Create(Port(1), Params(QStringLiteral("TP1")));
    EXPECT_EQ(onSheet.Figure, nullptr);
    EXPECT_EQ(onSheet.BuildText(),
              (QStringList{QStringLiteral("TP1"), QStringLiteral("TV 70,00 dB\u00B5V")}));

    TPuntoContattoUscita loose; // in no list, no device, no sheet
    AddChannel(loose, 1200, 80);
    TTestPoint& alone = TTestPoint::Create(loose, Params(QStringLiteral("TP2")));
    EXPECT_EQ(alone.Figure, nullptr);
    // A port without a sheet leads to no project that could vouch for the results, so the values
    // do not count as current.
    EXPECT_FALSE(alone.ValuesCurrent);
    EXPECT_EQ(alone.BuildText(), (QStringList{QStringLiteral("TP2"), QStringLiteral("Sat 80,00 dB\u00B5V")}));
}

// ---- the form -------------------------------------------------------------------------------

TEST_F(TestPointTest, TheFormRenamesAndSwitchesTheValuesAndMarksTheProjectModified) {
    AddChannel(Port(1), 200, 70);
    // Starts with the values off, so that the case which turns them on has something to change.
    TTestPoint& testPoint = TTestPoint::Create(Port(1), Params(QStringLiteral("TP1"), false));
    struct TCase {
        const char* Name;
        int Result;
        QString NewName;
        bool NewShowValues;
        // What EditProperties returns. It is false for a cancelled form, and also when OK was
        // chosen but the answer was refused.
        bool Confirmed;
        QStringList Lines;
        size_t Changes;  // calls of MarkChanged so far
        int Message = 0; // the message that refuses the answer
    };
    // The cases run in order on one test point, and each starts from the state the one before has
    // left. Changes is a running total: 0 after cancelling and after an unchanged OK, 1 once the
    // values are on, 2 after renaming, and still 2 after both refusals. Reordering the rows means
    // working out Lines and Changes again.
    const TCase cases[] = {
        {"cancelled", ModalResultCancel, QStringLiteral("X"), true, false, {QStringLiteral("TP1")}, 0},
        {"unchanged", ModalResultOk, QStringLiteral("TP1"), false, true, {QStringLiteral("TP1")}, 0},
        {"values on",
         ModalResultOk,
         QStringLiteral("TP1"),
         true,
         true,
         {QStringLiteral("TP1"), QStringLiteral("TV 70,00 dB\u00B5V")},
         1},
        {"renamed",
         ModalResultOk,
         QStringLiteral("Presa 3"),
         true,
         true,
         {QStringLiteral("Presa 3"), QStringLiteral("TV 70,00 dB\u00B5V")},
         2},
        {"empty name",
         ModalResultOk,
         QString(),
         false,
         false,
         {QStringLiteral("Presa 3"), QStringLiteral("TV 70,00 dB\u00B5V")},
         2,
         67},
        {"name of another test point",
         ModalResultOk,
         QStringLiteral("TP9"),
         false,
         false,
         {QStringLiteral("Presa 3"), QStringLiteral("TV 70,00 dB\u00B5V")},
         2,
         68},
    };
    Sheet.ProjectObject.UsedTestPointNames = {QStringLiteral("TP9")};
    for (const TCase& c : cases) {
        // Drops the requests of the case before, so that the front of the list is the form of this
        // case.
        UI.UI.Clear();
        UI.UI.AnswerForm<TTestPointForm>(c.Result, [&c](TTestPointForm& f) {
            f.Name = c.NewName;
            f.ShowValues = c.NewShowValues;
        });
        EXPECT_EQ(testPoint.EditProperties(), c.Confirmed) << c.Name;
        const TUIRequest& request = UI.UI.Requests().front();
        EXPECT_EQ(request.Text, QStringLiteral("Tfm_params_testpoint")) << c.Name;
        const TTestPointForm& shown = request.FormAs<TTestPointForm>();
        EXPECT_TRUE(shown.CancelAllowed) << c.Name;
        // The form checks names against the project's test point names.
        EXPECT_TRUE(shown.UsedNames.contains(QStringLiteral("TP9"))) << c.Name;
        EXPECT_FALSE(shown.UsedNames.contains(QStringLiteral("TP10"))) << c.Name;
        // A refused answer adds a second request, the message, after the form.
        ASSERT_EQ(UI.UI.Requests().size(), c.Message ? 2 : 1) << c.Name;
        // The refused answers also switch the values off. That ShowValues stays true shows that
        // the whole answer is dropped, not just the name.
        if (c.Message) {
            EXPECT_EQ(UI.UI.Requests().back().Text, MessageText(c.Message)) << c.Name;
            EXPECT_EQ(testPoint.Name, QStringLiteral("Presa 3")) << c.Name;
            EXPECT_TRUE(testPoint.ShowValues) << c.Name;
        }
        EXPECT_EQ(FigureOf(testPoint).Lines(), c.Lines) << c.Name;
        ASSERT_EQ(Sheet.ProjectObject.Changes.size(), c.Changes) << c.Name;
        // The project's results are valid throughout the loop, and changing a name or the display
        // must not make them invalid.
        for (const auto& [modified, resultsInvalid] : Sheet.ProjectObject.Changes) {
            EXPECT_TRUE(modified) << c.Name;
            EXPECT_FALSE(resultsInvalid) << c.Name;
        }
    } // Results out of date stay so: a renamed test point does not pass them for current ones.
    Sheet.ProjectObject.Invalid = true;
    UI.UI.AnswerForm<TTestPointForm>(ModalResultOk,
                                     [](TTestPointForm& f) { f.Name = QStringLiteral("Presa 4"); });
    EXPECT_TRUE(testPoint.EditProperties());
    EXPECT_TRUE(Sheet.ProjectObject.Invalid);
    // Modified, with the results still invalid: the edit has to pass on the state it found.
    EXPECT_EQ(Sheet.ProjectObject.Changes.back(), std::make_pair(true, true));
}

// ---- the record -----------------------------------------------------------------------------

TEST_F(TestPointTest, TheRecordCarriesNameExtentFontIndexesAndFlag) {
    // The euro sign checks the encoding of the text: the record is expected to hold it as the
    // single byte 0x80, as in Windows code page 1252.
    TParamTestPoint params = Params(QStringLiteral("Presa \u20ac"));
    params.Font = TFontSpec{QStringLiteral("Courier new"), 238, 0x0000FF, 26, 0};
    Sheet.HasDrawing = false; // the record keeps what the test point was made with
    TTestPoint& testPoint = TTestPoint::Create(Port(2), params);
    TMemoryStream out;
    testPoint.SaveToStream(out);
    // The extent is written as right, bottom, top, left, not in the order of TRect. The name goes
    // in as raw bytes with a given length of 9: the tag, seven characters and the closing zero,
    // which would be lost if the length were left to be found from the string.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TTestPoint")
                                    .Text(2, "1.0")
                                    .Raw(QByteArray("\x03Presa \x80\0", 9))
                                    .Int(4, 340)
                                    .Int(5, 60)
                                    .Int(6, 50)
                                    .Int(7, 300)
                                    .Text(8, "Courier new")
                                    .Int(9, 26)
                                    .Int(10, 238)
                                    .Int(11, 0x0000FF)
                                    .Int(12, 2) // the port's index
                                    .Int(13, 1) // the tap's index on the sheet
                                    .Bool(14, true)
                                    .Bytes();
    EXPECT_EQ(out.Bytes(), expected);

    TMemoryStream in(expected);
    std::unique_ptr<TParamTestPoint> read = TTestPoint::LoadParamsFromStream(in);
    EXPECT_EQ(read->Name, params.Name);
    EXPECT_EQ((TRect{read->Left, read->Top, read->Right, read->Bottom}), (TRect{300, 50, 340, 60}));
    EXPECT_EQ(read->Font.Name, QStringLiteral("Courier new"));
    EXPECT_EQ(read->Font.Size, 26);
    EXPECT_EQ(read->Font.Charset, 238);
    EXPECT_EQ(read->Font.Color, 0x0000FF);
    EXPECT_EQ(read->PointIndex, 2);
    EXPECT_EQ(read->DeviceIndex, 1);
    EXPECT_TRUE(read->ShowValues);

    // Rebuilt on the same port, it writes the same bytes.
    TMemoryStream again;
    // Port 2 gets a new test point here, which frees the first; testPoint must not be used after
    // this line.
    TTestPoint::Create(Port(read->PointIndex), *read).SaveToStream(again);
    EXPECT_EQ(again.Bytes(), expected);

    // A port in no device list, on no sheet, writes -1 for both indexes.
    TPuntoContattoUscita loose;
    TMemoryStream looseOut;
    TTestPoint::Create(loose, *read).SaveToStream(looseOut);
    TMemoryStream looseIn(looseOut.Bytes());
    const std::unique_ptr<TParamTestPoint> looseRead = TTestPoint::LoadParamsFromStream(looseIn);
    EXPECT_EQ(looseRead->PointIndex, -1);
    EXPECT_EQ(looseRead->DeviceIndex, -1);
}

TEST_F(TestPointTest, WithAFigureTheRecordTakesTheTextBlocksExtentAndFont) {
    TTestPoint& testPoint = TTestPoint::Create(Port(1), Params(QStringLiteral("TP12")));
    // TP12 makes a box of 40 by 10 at (300, 50). Moved by (25, -5) it spans (325, 45) to (365,
    // 55), and that is saved instead of the extent in the parameters.
    FigureOf(testPoint).MoveBy(25, -5);
    TMemoryStream out;
    testPoint.SaveToStream(out);
    TMemoryStream in(out.Bytes());
    const std::unique_ptr<TParamTestPoint> read = TTestPoint::LoadParamsFromStream(in);
    EXPECT_EQ((TRect{read->Left, read->Top, read->Right, read->Bottom}), (TRect{325, 45, 365, 55}))
        << "one line of four characters, moved";
    // Name and colour come from the settings, which Create applied to the figure, while the size
    // is still the 40 from the parameters, because the figure keeps its text height.
    EXPECT_EQ(read->Font.Name, Settings.FontTestPoint.Name);
    EXPECT_EQ(read->Font.Color, Settings.FontTestPoint.Color);
    EXPECT_EQ(read->Font.Size, 40);
    EXPECT_EQ(read->PointIndex, 1);
}

TEST(TestPointRecord, DamagedRecordsRaiseAStreamError) {
    // A complete record that has to load; the damaged ones below are made from it.
    const QByteArray good = TRecordBytes()
                                .Text(1, "TTestPoint")
                                .Text(2, "1.0")
                                .Text(3, "TP")
                                .Int(4, 40)
                                .Int(5, 30)
                                .Int(6, 20)
                                .Int(7, 10)
                                .Text(8, "Arial")
                                .Int(9, 26)
                                .Int(10, 0)
                                .Int(11, 0)
                                .Int(12, 0)
                                .Int(13, 0)
                                .Bool(14, false)
                                .Bytes();
    TMemoryStream in(good);
    EXPECT_NO_THROW(TTestPoint::LoadParamsFromStream(in));
    ExpectEveryTruncationFails(good, [](TStream& s) { TTestPoint::LoadParamsFromStream(s); });

    QByteArray wrongClass = good;
    // The replacement has the same length, so nothing but the class name differs.
    wrongClass.replace("TTestPoint", "TTestPoinX");
    QByteArray wrongTag = good;
    // The byte in front of the font name is its tag, 8; here it becomes 9, the tag of the next
    // field.
    wrongTag[wrongTag.indexOf("Arial") - 1] = char(9);
    const QByteArray charsets[] = {
        TRecordBytes().Raw(good.left(good.indexOf("Arial") + 6)).Int(9, 26).Int(10, 256).Bytes(),
        TRecordBytes().Raw(good.left(good.indexOf("Arial") + 6)).Int(9, 26).Int(10, -1).Bytes(),
    };
    for (const QByteArray& bad : {wrongClass, wrongTag, charsets[0], charsets[1]}) {
        TMemoryStream s(bad);
        EXPECT_THROW(TTestPoint::LoadParamsFromStream(s), EStreamError);
    }
}

// ---- the port -------------------------------------------------------------------------------

TEST_F(TestPointTest, AssigningAPortLeavesTheTargetWithoutATestPoint) {
    TTestPoint::Create(Port(1), Params(QStringLiteral("TP1")));
    AddChannel(Port(1), 200, 70);
    // Port 2 is the source and port 1 the target. The target loses its test point, and the figure
    // goes with it.
    Port(2).AssignTo(Port(1));
    EXPECT_EQ(Port(1).TestPoint, nullptr);
    EXPECT_EQ(Sheet.DrawingObject.Removals, 1);
    EXPECT_EQ(Port(1).Channels->Count(), 1) << "the channels stay";
    // A clone never carries the source's test point.
    TTestPoint::Create(Port(2), Params(QStringLiteral("TP2")));
    // The clone is a temporary that lives until the end of this statement, long enough for the
    // comparison.
    EXPECT_EQ(Port(2).Clone(nullptr)->TestPoint, nullptr);
}

TEST_F(TestPointTest, MovingTheConnectionsHandsTheTestPointToTheMatchingPort) {
    TTestPoint& testPoint = TTestPoint::Create(Port(2), Params(QStringLiteral("TP1")));
    // A second tap outside any list, given a clone of the ports so that each one finds its match.
    // It is local and goes before the fixture does, so the drawing is still there when its test
    // point removes the figure.
    TDerivatore other(nullptr);
    other.SetPoints(Tap->Points->Clone());
    // The lines below rely on port 2 of the other tap having received the test point, so a failed
    // move ends the test here.
    ASSERT_TRUE(Tap->Points->MoveConnectionsTo(*other.Points));
    EXPECT_EQ(Port(2).TestPoint, nullptr);
    // The same object changes owner instead of being made again, so references to it stay good.
    // Its Point must follow to the new port, or it would read its values from the old one.
    EXPECT_EQ(other.Points->Item(2).TestPoint.get(), &testPoint);
    EXPECT_EQ(testPoint.Point, &other.Points->Item(2));
    EXPECT_TRUE(Sheet.DrawingObject.Holds(&testPoint.Figure->Figure())) << "the figure stays";
}
