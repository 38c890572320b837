// The project document: its state when made, listeners, the modified panel, its record fields,
// working modes and the view of the sheets, and the catalogue look-ups.

#include "ProjectKit.h"
#include "RecordBytes.h"

#include "DateTime.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "TestPoint.h"

#include <gtest/gtest.h>

#include <set>

using namespace projectkit;

namespace {

// The defaults come from two places: currency and conversion factor from the settings, the
// installation's nation from the main catalogue.
TEST(ProgettoTest, ANewProjectHasNoGroupsAndTakesTheSettingsDefaults) {
    sheetkit::TSheetEnvironment env;
    // These values are set before the project is made, because it takes them over in its
    // constructor.
    env.Settings.ConversionFactor = 2.5;
    env.Settings.UseDefaultCurrency = false;
    env.Settings.DefaultCurrency->Code = QStringLiteral("CHF");
    sheetkit::TSheetProject catalogue;
    catalogue.Library().IsMainCatalogue = true;
    catalogue.Library().Nation = QStringLiteral("SVI");
    // The offer date is read from the clock during construction, so the test can give a lower
    // bound but no exact value.
    const double before = NowAsNumber();
    TProgetto project(&catalogue.Catalogue);

    EXPECT_EQ(project.Name, QStringLiteral("Schema Ondaschema"));
    EXPECT_EQ(project.Groups().Count(), 0);
    EXPECT_EQ(project.CurrentSheet(), nullptr);
    EXPECT_FALSE(project.IsModified());
    // Not modified and results invalid are separate states: a new project has nothing to save, but
    // it has not been calculated either.
    EXPECT_TRUE(project.ResultsInvalid());
    EXPECT_EQ(project.GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(project.Release, QStringLiteral("1"));
    EXPECT_EQ(project.DeviceNumberCounter(), 0);
    EXPECT_TRUE(project.ConnectorCalculation);
    EXPECT_EQ(project.Quote, TQuoteOptions{});
    // Comparing with a default-made TQuoteOptions would still pass if those defaults changed, so
    // two of them are pinned by value as well.
    EXPECT_EQ(project.Quote.PriceKind, 1);
    EXPECT_TRUE(project.Quote.VatRate1);
    EXPECT_EQ(project.ViewChoices(), TViewChoices{});
    EXPECT_EQ(project.Currency().Code, QStringLiteral("CHF"));
    EXPECT_EQ(project.InstallationCurrency, QStringLiteral("CHF"));
    EXPECT_EQ(project.InstallationNation, QStringLiteral("SVI"));
    EXPECT_EQ(project.ConversionFactor, 2.5);
    EXPECT_FALSE(project.UseDefaultCurrency);
    EXPECT_EQ(project.Financial, TFinancialDefaults{});
    EXPECT_GE(project.OfferDate, before);
    // Exact equality requires one value for both dates. Two separate clock readings could differ
    // slightly.
    EXPECT_EQ(project.OrderDate, project.OfferDate);
    // Construction does not fill in the creation date. Zero is its starting value, unlike the
    // offer and order dates.
    EXPECT_EQ(project.CreationDate, 0);
    // The currency is the project's own copy.
    env.Settings.DefaultCurrency->Code = QStringLiteral("EUR");
    EXPECT_EQ(project.Currency().Code, QStringLiteral("CHF"));
}

// Covers what the project exchanges with its host: the text for the modified state, and the
// results frame with its height.
TEST(ProgettoTest, TheHostShowsTheModifiedStateAndKeepsTheResultsGridHeight) {
    sheetkit::TSheetEnvironment env;
    env.Settings.CalcoloFrameHeight = 222;
    sheetkit::TSheetProject catalogue;
    // Declared before the project so that it is destroyed after it, since the project still uses
    // the host's frame while being destroyed.
    TKitHost host;
    auto project = std::make_unique<TProgetto>(&catalogue.Catalogue, nullptr, &host);
    EXPECT_EQ(host.ModifiedText, QString());
    ASSERT_NE(host.Results, nullptr);
    // The height travels in a circle: from the settings to the frame when the project is made, and
    // from the frame back to the settings when it goes.
    EXPECT_EQ(host.Results->Height, 222);

    project->SetModified(true);
    EXPECT_EQ(host.ModifiedText, QStringLiteral("Modificato"));
    EXPECT_TRUE(project->IsModified());
    project->SetModified(false);
    EXPECT_EQ(host.ModifiedText, QString());
    // Reporting a change also sets the modified state, so code that edits need not call
    // SetModified as well.
    project->MarkChanged(true, true);
    EXPECT_EQ(host.ModifiedText, QStringLiteral("Modificato"));

    host.Results->Height = 321;
    // Destroying the project is the step that stores the height, which is why it is held by a
    // pointer and released before the settings are checked.
    project.reset();
    EXPECT_EQ(env.Settings.CalcoloFrameHeight, 321);
}

// ---- listeners --------------------------------------------------------------------------------

TEST(ProgettoTest, ProgressAndEventListenersAreSeparateListsToldInOrder) {
    TProjectFixture f(false);
    TProgetto& p = f.P();
    TKitEvents events;
    TKitProgress first;
    TKitProgress second;

    p.AddEventListener(events);
    p.AddProgressListener(first);
    // Both counts are checked after each kind is added, so a listener that landed in the wrong
    // list would show up at once.
    EXPECT_EQ(p.EventListenerCount(), 1);
    EXPECT_EQ(p.ProgressListenerCount(), 1);
    p.AddProgressListener(second);
    EXPECT_EQ(p.ProgressListenerCount(), 2);
    EXPECT_EQ(p.EventListenerCount(), 1);

    p.BeginProgress(14, QStringLiteral("Caricamento"));
    p.StepProgress();
    // Both listeners must have the same log, with the begin before the step. The event listener
    // stays silent because progress does not go to its list.
    EXPECT_EQ(first.Log, QStringList({"begin 14 Caricamento", "step"}));
    EXPECT_EQ(second.Log, first.Log);
    EXPECT_TRUE(events.Log.isEmpty());

    // Each call adds one entry to the log, so the eight notifications can be compared as one list,
    // including their order and the arguments passed on.
    p.NotifySelectTool();
    p.NotifyWorkModeChanged();
    p.NotifyPanModeChanged(true);
    p.NotifyZoomChanged(75);
    p.NotifyShowSheet(*f.Sheet);
    p.NotifyLibrariesChanged();
    TFigureStyle style;
    style.FontName = QStringLiteral("Arial");
    p.NotifySelectionStyle(3, style);
    p.NotifyUndoRedoChanged();
    EXPECT_EQ(events.Log, QStringList({"tool", "mode", "pan 1", "zoom 75", "show Foglio1", "libraries",
                                       "style 3 Arial", "undo 0 0 - -"}));
    // Still the two entries from before: events do not reach progress listeners.
    EXPECT_EQ(first.Log.size(), 2);

    // Removing drops one entry; the last one removed leaves nobody to tell.
    p.RemoveProgressListener(first);
    // After the removal just the second listener hears this step, so its log grows from 2 to 3
    // while the first stays at 2.
    p.StepProgress();
    EXPECT_EQ(first.Log.size(), 2);
    EXPECT_EQ(second.Log.size(), 3);
    p.RemoveEventListener(events);
    // Removing a listener that is no longer registered has no effect, so a caller may remove
    // without checking first.
    p.RemoveEventListener(events);
    EXPECT_EQ(p.EventListenerCount(), 0);
    p.NotifySelectTool();
    EXPECT_EQ(events.Log.size(), 8);
}

// Registration is counted per call and not per object. The first zoom adds 2 entries, one removal
// leaves a single registration, and the second zoom brings the log to 3.
TEST(ProgettoTest, AListenerAddedTwiceIsToldTwiceUntilRemovedTwice) {
    TProjectFixture f(false);
    TKitEvents events;
    f.P().AddEventListener(events);
    f.P().AddEventListener(events);
    f.P().NotifyZoomChanged(100);
    EXPECT_EQ(events.Log.size(), 2);
    f.P().RemoveEventListener(events);
    f.P().NotifyZoomChanged(100);
    EXPECT_EQ(events.Log.size(), 3);
}

// ---- record fields ----------------------------------------------------------------------------

// Gives every field of the record a value of its own.
void FillFields(TProgetto& p) {
    // The values differ from field to field where the type allows, so that two fields exchanged in
    // the record change its bytes.
    p.Name = QStringLiteral("Condominio Aurora");
    // The line break is a carriage return and a line feed, and both must be kept: the expected
    // record holds the same two bytes.
    p.Description = QStringLiteral("Riga 1\r\nRiga 2");
    p.CreationDate = 45000.25;
    p.SaveDate = 45001.5;
    p.ThirdDate = 12.75;
    p.Author = QStringLiteral("G. Verdi");
    p.Release = QStringLiteral("3b");
    p.InstallationCurrency = QStringLiteral("EUR");
    p.InstallationNation = QStringLiteral("ITA");
    // One call sets the code, the decimals, the symbol and the conversion factor. 0.85 is later
    // read back as ConversionFactor, which is a field of the project and not of the currency.
    p.SetCurrency(QStringLiteral("GBP"), 2, QStringLiteral("£"), 0.85);
    p.UseDefaultCurrency = false;
    p.SetDeviceNumberCounter(57);
    // The seven numbers appear in the record in this order at tags 18 to 24, followed by
    // FinancialExtra at tag 25.
    p.Financial = TFinancialDefaults{20, 10, 22, 4, 2, 5, 7};
    p.FinancialExtra = 1.5;
    p.Quote = TQuoteOptions{true, true, false, true, 4, true};
    p.OfferNumber = QStringLiteral("OF-12");
    p.OfferDate = 45002;
    p.OrderNumber = QStringLiteral("CM-7");
    p.OrderDate = 45003;
    p.Installation = QStringLiteral("Impianto centralizzato");
    // Seven texts for the customer's address block, then a name, a telephone number and a mail
    // address for each of two contacts. These 13 and the installer's 7 make the 20 texts in the
    // record.
    p.Customer = TCustomerTexts{
        {"Rossi srl", "Via Roma 1\r\nTorino", "IT0123", "011 1", "011 2", "011 3", "info@rossi.it"},
        "Mario",
        "333 1",
        "m@rossi.it",
        "Anna",
        "333 2",
        "a@rossi.it"};
    p.Installer = TInstallerTexts{"Impianti Bianchi", "Corso Francia 5", "IT0456", "011 4", "011 5", "011 6",
                                  "info@bianchi.it"};
}

// The record, built field by field from the values of FillFields.
QByteArray ExpectedRecord() {
    // Written independently of the project class, so the result states the file format itself.
    // Changing a tag, a type or the order here means that stored projects no longer match.
    TRecordBytes r;
    r.Text(1, "TProgetto").Text(2, "1.0").Text(3, "Condominio Aurora").Text(4, "Riga 1\r\nRiga 2");
    r.Real(5, 45000.25).Real(6, 45001.5).Real(7, 12.75).Text(8, "G. Verdi").Text(9, "3b");
    // The pound sign is the single byte 0xA3, as the record holds 8-bit text. The currency has no
    // field for a name, just code, symbol and decimals.
    r.Text(10, "EUR")
        .Text(11, "ITA")
        .Text(12, "GBP")
        .Text(13, "\xA3")
        .Int(14, 2)
        .Bool(15, false)
        .Real(16, 0.85);
    r.Int(17, 57);
    const double financial[] = {20, 10, 22, 4, 2, 5, 7, 1.5};
    // Index 0 gives tag 18 and index 7 gives tag 25, so the extra value directly follows the seven
    // defaults.
    for (int i = 0; i < 8; ++i)
        r.Real(18 + i, financial[i]);
    // Four flags and one number of the quote options, at tags 26 to 30. One more flag comes at the
    // very end of the record.
    r.Bool(26, true).Bool(27, true).Bool(28, false).Bool(29, true).Int(30, 4);
    r.Text(31, "OF-12").Real(32, 45002).Text(33, "CM-7").Real(34, 45003).Text(35, "Impianto centralizzato");
    const char* const texts[] = {"Rossi srl",
                                 "Via Roma 1\r\nTorino",
                                 "IT0123",
                                 "011 1",
                                 "011 2",
                                 "011 3",
                                 "info@rossi.it",
                                 "Mario",
                                 "333 1",
                                 "m@rossi.it",
                                 "Anna",
                                 "333 2",
                                 "a@rossi.it",
                                 "Impianti Bianchi",
                                 "Corso Francia 5",
                                 "IT0456",
                                 "011 4",
                                 "011 5",
                                 "011 6",
                                 "info@bianchi.it"};
    // The texts fill tags 36 to 55 without a gap, so the order of the array is the order in the
    // file.
    for (int i = 0; i < 20; ++i)
        r.Text(36 + i, texts[i]);
    // This flag stands behind the customer and installer texts, apart from the flags at tags 26 to
    // 29. Moving it next to them would shift all the tags in between.
    r.Bool(56, true);
    return r.Bytes();
}

// Compares the writer with the hand-built record first, then loads the bytes into a second project
// and writes them again.
TEST(ProgettoTest, RecordFieldsAreWrittenInTagOrderAndRoundTripByteForByte) {
    TProjectFixture f(false);
    FillFields(f.P());
    TMemoryStream out;
    f.P().SaveRecordFields(out);
    EXPECT_EQ(out.Bytes(), ExpectedRecord());

    // The second project has a catalogue of its own and starts from default values, so a match can
    // come from nothing but the record.
    sheetkit::TSheetProject catalogue;
    TProgetto loaded(&catalogue.Catalogue);
    TKitProgress progress;
    loaded.AddProgressListener(progress);
    TMemoryStream in(out.Bytes());
    loaded.LoadRecordFields(in);
    // The reader must end exactly at the last byte, since a shorter read would mean that a field
    // was skipped.
    EXPECT_EQ(in.Position(), in.Size());
    // Loading the fields accounts for four progress steps and no beginning, so the code that calls
    // it has to open the progress display and allow for these four.
    EXPECT_EQ(progress.Log, QStringList({"step", "step", "step", "step"}));
    EXPECT_EQ(loaded.Name, f.P().Name);
    EXPECT_EQ(loaded.Currency().Code, QStringLiteral("GBP"));
    // The record has no currency name, so the loader uses the code for it.
    EXPECT_EQ(loaded.Currency().Name, QStringLiteral("GBP"));
    EXPECT_EQ(loaded.Currency().Symbol, QStringLiteral("£"));
    EXPECT_EQ(loaded.Currency().Decimals, 2);
    EXPECT_EQ(loaded.ConversionFactor, 0.85);
    EXPECT_FALSE(loaded.UseDefaultCurrency);
    EXPECT_EQ(loaded.DeviceNumberCounter(), 57);
    EXPECT_EQ(loaded.Financial, f.P().Financial);
    EXPECT_EQ(loaded.Quote, f.P().Quote);
    EXPECT_EQ(loaded.Customer, f.P().Customer);
    EXPECT_EQ(loaded.Installer, f.P().Installer);
    // Writing again also covers fields that are not compared one by one above, such as the dates
    // and FinancialExtra: a value lost in loading would change the bytes.
    TMemoryStream again;
    loaded.SaveRecordFields(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

// Failures must surface as exceptions: a record cut short, one with another class name, and one
// with a tag out of sequence.
TEST(ProgettoTest, DamagedRecordFieldsFail) {
    // The projects below are made without a catalogue or fixture, so the environment is set up
    // here to provide the settings their constructor reads.
    sheetkit::TSheetEnvironment env;
    const QByteArray record = ExpectedRecord();
    ExpectEveryTruncationFails(record, [](TStream& in) {
        // A new project for each attempt, so that values left by one failed load cannot help or
        // hinder the next.
        TProgetto p(nullptr);
        p.LoadRecordFields(in);
    });
    QByteArray foreign = record;
    // The replacement has the same length, so all later bytes stay in place and the name is the
    // single difference.
    foreign.replace(QByteArray("TProgetto"), QByteArray("TProgettX"));
    TMemoryStream in(foreign);
    TProgetto p(nullptr);
    EXPECT_THROW(p.LoadRecordFields(in), EStreamError);
    // A tag out of place: the description's tag 4 written as 5.
    QByteArray misplaced = record;
    // The byte just before a text is its tag, so the position of "Riga 1" minus one is where the
    // description's 4 is stored.
    misplaced[record.indexOf("Riga 1") - 1] = 5;
    TMemoryStream in2(misplaced);
    EXPECT_THROW(p.LoadRecordFields(in2), EStreamError);
}

// ---- working modes and the view ----------------------------------------------------------------

// A source with two channels on the sheet, a cable to a terminator: a network that calculates.
TDispositivo& BuildCalculableNetwork(TProjectFixture& f, TFoglio& sheet) {
    // Place returns the base class. The cast relies on the SRC item producing a signal source, the
    // class that has SourceChannels.
    auto& source = static_cast<TSorgenteSegnale&>(f.Place(sheet, QStringLiteral("SRC"), 100, 100));
    source.SourceChannels = MakeChannels({{200, 80}, {600, 78}});
    TDispositivo& end = f.Place(sheet, QStringLiteral("END"), 400, 100);
    // Placing the source first and the terminator second gives them positions 0 and 1 on an empty
    // sheet. Tests below reach the terminator as Devices().Item(1), so this order matters.
    f.Join(sheet, source.Points->Item(0), end.Points->Item(0));
    return source;
}

// The drawing and the materials frame take turns: entering list mode hides one and shows the
// other, and a selection mode reverses it.
TEST(ProgettoTest, ListViewShowsTheBillOfMaterialsInPlaceOfTheDrawingAndBack) {
    TProjectFixture f;
    TKitMaterialsFrame& frame = *f.Host.Materials;
    TViewDrawing& drawing = ViewOf(*f.Sheet);
    EXPECT_TRUE(drawing.Shown);

    EXPECT_TRUE(f.P().SetWorkMode(swmList));
    EXPECT_EQ(f.P().GetViewMode(), TProgetto::vmList);
    EXPECT_TRUE(frame.Visible);
    EXPECT_FALSE(drawing.Shown);
    // The frame works on the sheet's own materials, compared by address, and totals just this
    // sheet. A copied list would not follow later changes.
    EXPECT_EQ(frame.NodeSheet, f.Sheet);
    EXPECT_EQ(frame.Materials, &f.Sheet->Materials());
    EXPECT_EQ(frame.TotalSheets, std::vector<TFoglio*>{f.Sheet});
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmList);

    // Leaving the list needs no command of its own, because choosing a drawing mode brings the
    // drawing back.
    EXPECT_TRUE(f.P().SetWorkMode(swmSelection));
    EXPECT_EQ(f.P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_FALSE(frame.Visible);
    EXPECT_TRUE(drawing.Shown);
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmSelection);
}

// Follows one sheet through the whole cycle: enter the calculation view, enter it again, leave it,
// and then edit the network.
TEST(ProgettoTest, CalculationViewCalculatesOnceAndLeavingItHidesThePorts) {
    TProjectFixture f;
    BuildCalculableNetwork(f, *f.Sheet);
    // The point sits on the terminator's input, at the far end of the cable. Its values become
    // current just when the calculation has reached that port.
    TTestPoint& point = f.AddTestPoint(f.Sheet->Devices().Item(1).Points->Item(0), QStringLiteral("TP1"));
    EXPECT_FALSE(point.ValuesCurrent);
    TViewChoices choices;
    // Both are switched off to tell a forced layer from a chosen one: the test points must appear
    // all the same, while the labels must stay hidden.
    choices.TestPoints = false;
    choices.Labels = false;
    f.P().SetViewChoices(choices);

    ASSERT_TRUE(f.P().SetWorkMode(swmCalculation));
    EXPECT_EQ(f.P().GetViewMode(), TProgetto::vmCalculation);
    EXPECT_FALSE(f.P().ResultsInvalid());
    EXPECT_TRUE(point.ValuesCurrent);
    // The frame's light gets the worst state among the outlets, so a single bad outlet is enough
    // to decide it. The last entry counts, as earlier states may have been reported on the way.
    EXPECT_EQ(f.Host.Results->States.back(), f.P().Calculation().WorstOutletState());
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmCalculation);
    // The view shows the test points and hides the nodes whatever the choices; the others apply.
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slNodi]);
    EXPECT_TRUE(ViewOf(*f.Sheet).LayerShown[slTestPoint]);
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slText]);
    // The circles at the cable's ends show their results, not the colour of connected ends.
    for (const auto& device : f.Sheet->Devices()) {
        const TPuntoContatto& port = device->Points->Item(0);
        // Required before the next line, which reads the port's channels to get the colour of its
        // result.
        ASSERT_TRUE(port.Calculated);
        EXPECT_EQ(port.Figure->Figure().PenColor, TColor(port.Channels->StatusColor()))
            << device->Code.toStdString();
    }

    // Valid results are not calculated again.
    const auto devices = f.P().Calculation().Devices();
    ASSERT_TRUE(f.P().SetWorkMode(swmCalculation));
    EXPECT_EQ(f.P().Calculation().Devices(), devices);

    // Switched on by hand to give the change of mode something to hide. Otherwise the check below
    // could pass on a layer that was never shown.
    ViewOf(*f.Sheet).LayerShown[slPuntiContatto] = true;
    ASSERT_TRUE(f.P().SetWorkMode(swmSelection));
    EXPECT_EQ(f.P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slPuntiContatto]);
    // Outside the calculation view the remembered choices rule again: test points go back to
    // hidden and nodes, which were not switched off, come back.
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slTestPoint]);
    EXPECT_TRUE(ViewOf(*f.Sheet).LayerShown[slNodi]);
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmSelection);

    // An edit makes the results out of date: the test point greys, the light goes to state 3.
    f.P().MarkChanged(true, true);
    EXPECT_FALSE(point.ValuesCurrent);
    EXPECT_EQ(f.Host.Results->States.back(), 3);
    // The device list of the last calculation is emptied too, so no pointers to devices are kept
    // there beyond an edit that may delete them.
    EXPECT_TRUE(f.P().Calculation().Devices().empty());
}

// SetWorkMode reports the failure by its return value, and the sheet stays in the mode it had
// before.
TEST(ProgettoTest, AFailedCalculationLeavesTheSheetModeAndTheResultsInvalid) {
    TProjectFixture f;
    // A tap whose input has no cable stops the calculation.
    f.Place(*f.Sheet, QStringLiteral("SRC"));
    // Source and tap are placed but not joined, which leaves the tap's input open.
    f.Place(*f.Sheet, QStringLiteral("TAP"), 300, 100);
    f.P().Calculation().SetInteractive(false);
    EXPECT_FALSE(f.P().SetWorkMode(swmCalculation));
    EXPECT_TRUE(f.P().ResultsInvalid());
    EXPECT_EQ(f.Host.Results->States.back(), 3);
    // The sheet's mode may change just after a successful calculation. Changing it first would
    // leave a calculation view without results.
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmSelection);
}

// A frozen copy is not calculated, so there would be nothing to show on it. The project changes
// the current sheet itself before it enters the view.
TEST(ProgettoTest, CalculationViewOfAFrozenSheetShowsTheFirstUnfrozenSheet) {
    TProjectFixture f;
    BuildCalculableNetwork(f, *f.Sheet);
    TFoglio* frozen = f.P().CreateFrozenCopy(*f.Sheet);
    ASSERT_NE(frozen, nullptr);
    // The copy has to be the current sheet beforehand, otherwise no change of sheet would be
    // needed and the event below would not occur.
    f.P().SetCurrentSheet(frozen, false);
    TKitEvents events;
    f.P().AddEventListener(events);

    ASSERT_TRUE(f.P().SetWorkMode(swmCalculation));
    EXPECT_EQ(f.P().CurrentSheet(), f.Sheet);
    // Listeners are told about the change, since it was not they who asked for another sheet.
    EXPECT_TRUE(events.Log.contains(QStringLiteral("show Foglio1")));
    EXPECT_EQ(f.Sheet->GetWorkMode(), swmCalculation);
    EXPECT_TRUE(ViewOf(*f.Sheet).Shown);
    EXPECT_FALSE(ViewOf(*frozen).Shown);
    // The frozen copy took no part in the calculation.
    for (const TDispositivo* device : f.P().Calculation().Devices())
        EXPECT_EQ(frozen->Devices().IndexOf(device), -1);
}

// View choices belong to the project and not to a sheet: they are stored once and applied to
// whichever sheet becomes current.
TEST(ProgettoTest, ASheetMadeCurrentTakesTheRememberedViewChoices) {
    TProjectFixture f;
    TFoglio& second = f.P().AddSheet(*f.Group);
    // The defaults, one pattern in blocks and one that alternates. The alternating one reveals two
    // neighbouring choices wired to each other's layer.
    const std::vector<TViewChoices> cases = {
        TViewChoices{},
        TViewChoices{false, false, false, false, true, true, true, false, false, false},
        TViewChoices{true, false, true, false, true, false, true, false, true, false},
    };
    for (const TViewChoices& choices : cases) {
        f.P().SetViewChoices(choices);
        // Picks the sheet that is not current. Without force, selecting the current one again
        // applies nothing, so each round needs a real change.
        TFoglio& target = f.P().CurrentSheet() == f.Sheet ? second : *f.Sheet;
        TFoglio& other = &target == f.Sheet ? second : *f.Sheet;
        f.P().SetCurrentSheet(&target, false);
        TViewDrawing& d = ViewOf(target);
        EXPECT_EQ(d.LayerShown[slSfondo], choices.Background);
        EXPECT_EQ(d.LayerShown[slDraw], choices.Draw);
        EXPECT_EQ(d.LayerShown[slTextDraw], choices.TextDraw);
        EXPECT_EQ(d.LayerShown[slText], choices.Labels);
        EXPECT_EQ(d.LayerShown[slNodi], choices.Nodes);
        EXPECT_EQ(d.LayerShown[slTestPoint], choices.TestPoints);
        EXPECT_EQ(d.Grid, choices.Grid);
        EXPECT_EQ(d.Ruler, choices.Ruler);
        EXPECT_EQ(target.GetShowProgressiveIDs(), choices.DeviceNumbers);
        EXPECT_EQ(target.GetColourConnectedNodes(), choices.ColourConnectedNodes);
        EXPECT_TRUE(d.Shown);
        EXPECT_FALSE(ViewOf(other).Shown);
    }
    // Without force the current sheet is left as it is.
    ViewOf(*f.P().CurrentSheet()).Grid = !f.P().ViewChoices().Grid;
    f.P().SetCurrentSheet(f.P().CurrentSheet(), false);
    EXPECT_NE(ViewOf(*f.P().CurrentSheet()).Grid, f.P().ViewChoices().Grid);
}

// A layer command does two things: it changes the current sheet at once, and it stores the choice
// for sheets selected later.
TEST(ProgettoTest, LayerCommandsActOnTheCurrentSheetAndAreRemembered) {
    TProjectFixture f;
    TFoglio& second = f.P().AddSheet(*f.Group);
    f.P().SetShowLabels(false);
    f.P().SetShowNodes(false);
    f.P().SetShowProgressiveIDs(true);
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slText]);
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slNodi]);
    EXPECT_TRUE(f.Sheet->GetShowProgressiveIDs());
    // Nothing has been applied to the second sheet yet. The key is counted rather than indexed, as
    // indexing a map would create the entry being tested for.
    EXPECT_EQ(ViewOf(second).LayerShown.count(slText), 0u);

    // Becoming current is what brings the three choices over to the second sheet, although the
    // commands were given on the first.
    f.P().SetCurrentSheet(&second, false);
    EXPECT_FALSE(ViewOf(second).LayerShown[slText]);
    EXPECT_FALSE(ViewOf(second).LayerShown[slNodi]);
    EXPECT_TRUE(second.GetShowProgressiveIDs());

    // Unlike the commands above, this one reaches sheets that are not current: the second is
    // current now, and the first loses its background too.
    f.P().HideLayerOnAllSheets(slSfondo);
    EXPECT_FALSE(ViewOf(*f.Sheet).LayerShown[slSfondo]);
    EXPECT_FALSE(ViewOf(second).LayerShown[slSfondo]);
}

// ---- results navigation ---------------------------------------------------------------------

TEST(ProgettoTest, NavigationShowsPortsWithResultsAndNothingWithoutThem) {
    TProjectFixture f;
    TDispositivo& source = BuildCalculableNetwork(f, *f.Sheet);
    // Without valid results the step does nothing. It neither starts a calculation nor shows a
    // port that has no values.
    f.P().ShowNextPoint();
    EXPECT_TRUE(f.Host.Results->Shown.empty());
    EXPECT_EQ(f.P().ShownPoint(), nullptr);

    ASSERT_TRUE(f.P().SetWorkMode(swmCalculation));
    // Entering the view showed the first point of the first device with results.
    ASSERT_FALSE(f.Host.Results->Shown.empty());
    EXPECT_EQ(f.Host.Results->Shown.back(), &source.Points->Item(0));
    EXPECT_EQ(f.P().ShownPoint(), &source.Points->Item(0));
    // The drawing is scrolled as well, so that the port shown in the frame can also be seen on the
    // sheet.
    EXPECT_FALSE(ViewOf(*f.Sheet).Scrolled.empty());

    // The frame's buttons: the project steps and marks the port; the frame shows it itself.
    const size_t shownByProject = f.Host.Results->Shown.size();
    // The results frame uses the project through this interface, so the test calls it in the same
    // way.
    TResultsNavigator& buttons = f.P();
    TPuntoContatto* next = buttons.NextDevice();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetDevice(), &f.Sheet->Devices().Item(1));
    EXPECT_EQ(f.P().ShownPoint(), next);
    // The project returns the port without telling the frame, because the frame displays the
    // returned port itself. Telling it as well would show the port twice.
    EXPECT_EQ(f.Host.Results->Shown.size(), shownByProject);
    f.P().ShowPreviousDevice();
    EXPECT_EQ(f.P().ShownPoint(), &source.Points->Item(0));
    // The Show commands come from outside the frame, so here the project does tell it, once.
    EXPECT_EQ(f.Host.Results->Shown.size(), shownByProject + 1);

    // An edit forgets the point shown.
    f.P().MarkChanged(true, true);
    EXPECT_EQ(f.P().ShownPoint(), nullptr);
}

// Each of the four steps shows the port the driver's own step gives from the same place: the
// results frame is told and the port gets the chosen display.
TEST(ProgettoTest, EachShowStepShowsTheDriversPort) {
    // A tap between source and terminator offers ports on both sides of the starting point, so all
    // four steps have somewhere to go.
    TProjectFixture f;
    auto& source = static_cast<TSorgenteSegnale&>(f.Place(*f.Sheet, QStringLiteral("SRC"), 100, 100));
    source.SourceChannels = MakeChannels({{200, 80}, {600, 78}});
    TDispositivo& tap = f.Place(*f.Sheet, QStringLiteral("TAP"), 300, 100);
    TDispositivo& end = f.Place(*f.Sheet, QStringLiteral("END"), 500, 100);
    f.Join(*f.Sheet, source.Points->Item(0), tap.Points->Item(0));
    f.Join(*f.Sheet, tap.Points->Item(1), end.Points->Item(0));
    ASSERT_TRUE(f.P().SetWorkMode(swmCalculation));
    TCalcoloDistribuzione& driver = f.P().Calculation();
    // The tap's output lies in the middle of the network. From the first or last port some steps
    // could lead to the same place.
    TPuntoContatto& start = tap.Points->Item(1);
    using TStep = TPuntoContatto* (TCalcoloDistribuzione::*)(const TListDispositivi*);
    // Pairs each project command with the driver's step it must match. Member pointers let one
    // loop run all four in the same way.
    const struct {
        const char* Name;
        void (TProgetto::*Show)();
        TStep Step;
    } cases[] = {
        {"next point", &TProgetto::ShowNextPoint, &TCalcoloDistribuzione::NextPoint},
        {"next device", &TProgetto::ShowNextDevice, &TCalcoloDistribuzione::NextDevice},
        {"previous point", &TProgetto::ShowPreviousPoint, &TCalcoloDistribuzione::PreviousPoint},
        {"previous device", &TProgetto::ShowPreviousDevice, &TCalcoloDistribuzione::PreviousDevice},
    };
    std::set<TPuntoContatto*> shown;
    for (const auto& c : cases) {
        driver.SelectPoint(&start);
        TPuntoContatto* expected = (driver.*c.Step)(&f.Sheet->Devices());
        ASSERT_NE(expected, nullptr) << c.Name;
        // The driver's own step above has moved the selection, so it is put back. Otherwise the
        // project would start one step further on and show another port.
        driver.SelectPoint(&start);
        const size_t told = f.Host.Results->Shown.size();
        (f.P().*c.Show)();
        EXPECT_EQ(f.P().ShownPoint(), expected) << c.Name;
        // The frame must be told exactly once per command, so the count is taken just before each
        // call.
        ASSERT_EQ(f.Host.Results->Shown.size(), told + 1) << c.Name;
        EXPECT_EQ(f.Host.Results->Shown.back(), expected) << c.Name;
        shown.insert(expected);
    }
    // The four steps lead to four different ports from there: none stands for another.
    EXPECT_EQ(shown.size(), 4u);
}

// ---- catalogue look-ups ------------------------------------------------------------------------

TEST(ProgettoTest, ItemsAreFoundInTheProjectLibraryFirstAndInTheWithdrawnArticles) {
    TProjectFixture f;
    TLibreria& kit = f.Catalogue.Library();
    kit.IsMainCatalogue = true;
    // Stands for the library of withdrawn articles, recognised by its reserved identity and not by
    // its contents.
    auto withdrawn = std::make_unique<TLibreria>();
    auto& group = static_cast<TGruppoDispositivi&>(
        withdrawn->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Old"), QString())));
    group.Items->Add(catkit::MakeItem<TTerminatoreLibreria>(QStringLiteral("OLD")));
    withdrawn->SetLibraryId(LibraryIds::Obsolete, true);
    // The catalogue takes over the library, so from here on it is reached through the returned
    // reference.
    TLibreria& old = f.Catalogue.Catalogue.Add(std::move(withdrawn));

    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    EXPECT_TRUE(f.P().FindDeviceItem(QStringLiteral("TAP"), kit.Guid, false, library, item));
    EXPECT_EQ(library, &kit);
    EXPECT_EQ(item, kit.FindDevice(QStringLiteral("TAP")));
    // The item is asked for under the kit's identity, and the kit does not have it. Because the
    // kit is the main catalogue, the search goes on to the withdrawn articles and reports the
    // library where it was really found.
    EXPECT_TRUE(f.P().FindDeviceItem(QStringLiteral("OLD"), kit.Guid, false, library, item));
    EXPECT_EQ(library, &old);
    EXPECT_FALSE(f.P().FindDeviceItem(QStringLiteral("TAP"),
                                      QStringLiteral("{00000000-0000-0000-0000-000000000000}"), false,
                                      library, item));
    // A failed search clears both results, so a caller cannot go on with the pointers from an
    // earlier successful one.
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(item, nullptr);
    // The fallback belongs to the main catalogue. With the mark removed, the same request as above
    // finds nothing.
    kit.IsMainCatalogue = false;
    EXPECT_FALSE(f.P().FindDeviceItem(QStringLiteral("OLD"), kit.Guid, false, library, item));

    // The project's own library answers first, whatever the identity asked.
    auto own = std::make_unique<TLibreria>();
    auto& ownGroup = static_cast<TGruppoDispositivi&>(
        own->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Own"), QString())));
    // Same code as the kit's tap but with an article text of its own, so the two can be told apart
    // in the results.
    TDispositivoLibreria& embedded =
        ownGroup.Items->Add(catkit::MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP")));
    // An embedded item remembers the library it came from. LibraryIdFor returns this identity
    // below, and not that of the project library holding the item.
    embedded.LibraryId = kit.Guid;
    embedded.Article = QStringLiteral("Embedded tap");
    // The project becomes the owner. The reference to the embedded item stays good because the
    // library is moved by pointer and not copied.
    f.P().SetProjectLibrary(std::move(own));
    EXPECT_TRUE(f.P().FindDeviceItem(QStringLiteral("TAP"), kit.Guid, true, library, item));
    EXPECT_EQ(item, &embedded);
    EXPECT_EQ(library, f.P().ProjectLibrary());
    EXPECT_EQ(f.P().LibraryIdFor(embedded, library), kit.Guid);
    EXPECT_EQ(f.P().FindDeviceArticle(QStringLiteral("TAP"), kit.Guid), QStringLiteral("Embedded tap"));
    // The third argument decides whether the project library takes part. With false the same
    // request goes to the catalogue and finds the kit's tap.
    EXPECT_TRUE(f.P().FindDeviceItem(QStringLiteral("TAP"), kit.Guid, false, library, item));
    EXPECT_EQ(library, &kit);
    TCavoLibreria* cable = nullptr;
    // The project library has no cable of this code, so the search continues in the kit even
    // though the project library was asked first.
    EXPECT_TRUE(f.P().FindCableItem(QStringLiteral("RG11"), kit.Guid, true, library, cable));
    EXPECT_EQ(cable, kit.FindCable(QStringLiteral("RG11")));
}

// The project remembers one catalogue item to insert and makes scratch devices from it on request.
TEST(ProgettoTest, TheInsertionItemMakesTheScratchDeviceWithItsPortsAndLibrary) {
    TProjectFixture f;
    // With no item chosen there is no device and no symbol. Callers have to expect nullptr here.
    EXPECT_EQ(f.P().CreateInsertDevice(), nullptr);
    EXPECT_TRUE(f.P().InsertDeviceSymbol().isEmpty());
    TDispositivoLibreria& tap = f.Catalogue.DeviceItem(QStringLiteral("TAP"));
    f.P().SetInsertDeviceItem(&tap, &f.Catalogue.Library());
    std::unique_ptr<TDispositivo> scratch = f.P().CreateInsertDevice();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->Code, QStringLiteral("TAP"));
    EXPECT_EQ(scratch->LibraryId, f.Catalogue.Library().Guid);
    // One port for each point definition of the item, so the scratch device can be shown with its
    // connections before it is placed.
    EXPECT_EQ(scratch->Points->Count(), tap.PointDefs->Count());
    // No owner means that it belongs to no sheet. The unique pointer is all that keeps it alive.
    EXPECT_EQ(scratch->Owner, nullptr);
    TMemoryStream record;
    tap.Symbol->SaveToStream(record);
    // The symbol is handed over as the bytes of its saved record, the same ones that SaveToStream
    // writes for the catalogue item.
    EXPECT_EQ(f.P().InsertDeviceSymbol(), record.Bytes());
    // A library without an item is not kept: clearing the item clears the library too, although
    // one is passed here.
    f.P().SetInsertDeviceItem(nullptr, &f.Catalogue.Library());
    EXPECT_EQ(f.P().GetInsertDeviceLibrary(), nullptr);
}

} // namespace
