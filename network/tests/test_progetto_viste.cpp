// The project's commands besides editing: the project dialog, the bill-of-materials view in its
// three scopes, the test points of a scope, the print dialogs, the navigation of the calculation
// view, the return to the figures of a failed calculation and the cable style on every sheet.

#include "ProjectKit.h"

#include "DialoghiProgetto.h"
#include "Localizzazione.h"
#include "NetworkKit.h"
#include "OndaError.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <utility>

using namespace projectkit;

namespace {

// A drawing that also tells a highlighted selection apart, and whose recording fails when told.
class THighlightDrawing : public TViewDrawing {
public:
    // Kept apart from what the base records as SelectedByProject, so a test can tell which of the
    // two kinds of selection the project asked for.
    void SelectHighlighted(TFigure& symbol) override { Highlighted.push_back(&symbol); }
    // The check comes before the base class is reached, so a failing sheet leaves no recording of
    // its own behind, and the error reaches the caller as an EOndaError.
    std::unique_ptr<TMetafile> RecordSheet(const TSheetRecording& recording) override {
        if (RecordFails) throw EOndaError(QStringLiteral("The picture cannot be recorded."));
        return TViewDrawing::RecordSheet(recording);
    }
    // Pointers in the order of the calls, repeats included. They are not owned, and the tests
    // compare them by address.
    std::vector<TFigure*> Highlighted;
    // Stays set until a test clears it, so each later recording of the same sheet fails too.
    bool RecordFails = false;
};

// Gives each sheet its own THighlightDrawing. ViewsTest::DrawingOf relies on this when it casts a
// sheet's drawing back to that type.
class THighlightFactory : public TSheetDrawingFactory {
public:
    // The sheet and the two panels are ignored, because the drawing only records. The caller owns
    // the result.
    std::unique_ptr<TSheetDrawing> CreateSheetDrawing(TFoglio&, TStatusPanel*, TStatusPanel*) override {
        return std::make_unique<THighlightDrawing>();
    }
};

// A bill-of-materials frame that records every scope and article it is given.
class TScopeFrame : public TMaterialsFrame {
public:
    void SetVisible(bool) override {}
    // Each call overwrites the last node, so the fields hold the scope shown most recently. A null
    // group together with a null sheet is how the whole project arrives here.
    void ShowNode(TGruppoFogli* group, TFoglio* sheet) override {
        Group = group;
        Sheet = sheet;
        ++Nodes;
    }
    // Keeps the address, not a copy, so a test can check that the very list of the scope was
    // handed over.
    void SetNodeMaterials(TListaMateriali& materials) override { Materials = &materials; }
    // The vectors are copied, so they can still be compared after the call has returned, but the
    // sheets and lists they point to stay the project's.
    void ShowTotal(const std::vector<TFoglio*>& sheets, const std::vector<TListaMateriali*>& lists) override {
        TotalSheets = sheets;
        TotalLists = lists;
    }
    // Nothing is dropped here, so what was recorded can still be read afterwards.
    void Release() override {}
    void SelectLibraryDevice(TDispositivoLibreria& item) override { Selected.push_back(&item); }
    void SelectLibraryCable(TCavoLibreria& item) override { Selected.push_back(&item); }
    void SelectAdditionalProduct(TProdottoAggiuntivo& product) override { Selected.push_back(&product); }
    void SelectLabour(TManodopera& labour) override { Selected.push_back(&labour); }

    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;
    // Counts the calls of ShowNode, which the overwritten Group and Sheet cannot tell.
    int Nodes = 0;
    TListaMateriali* Materials = nullptr;
    std::vector<TFoglio*> TotalSheets;
    std::vector<TListaMateriali*> TotalLists;
    // Library devices, cables, additional products and labour share no type here, so their bare
    // addresses go into one list, which also keeps the order between the kinds.
    std::vector<const void*> Selected;
};

// The host hands the project the two recording doubles above and keeps a way to reach the frame,
// which the project owns.
class TViewsHost : public TKitHost {
public:
    // The plain pointer is taken before ownership goes to the caller. It is good only as long as
    // that frame lives, and a later call replaces it.
    std::unique_ptr<TMaterialsFrame> CreateMaterialsFrame(TProgetto&) override {
        auto frame = std::make_unique<TScopeFrame>();
        Frame = frame.get();
        return frame;
    }
    // Lends the address of a member, so the host has to outlive every project that was given it.
    TSheetDrawingFactory* SheetDrawings() override { return &Highlights; }
    THighlightFactory Highlights;
    TScopeFrame* Frame = nullptr;
};

// The project fixture's surroundings with the host above: one group "Gruppo1" with the current
// sheet "Foglio1".
class ViewsTest : public ::testing::Test {
protected:
    // The catalogue is filled before the project is built on it, and the sheet is made current
    // last, once it exists in its group. Every test starts from this one empty current sheet.
    ViewsTest() {
        AddLinkItems(Catalogue.Library());
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, &Host);
        Group = &P().AddSheetGroup(P().Groups());
        Sheet = &P().AddSheet(*Group);
        P().SetCurrentSheet(Sheet, true);
    }
    // Goes through the pointer at each call, so it follows when a test replaces Project. A
    // reference kept from before the replacement would not.
    TProgetto& P() { return *Project; }
    TScriptedUIServices& UI() { return Env.UI.UI; }
    // Without coordinates every device lands on 100, 100. Tests that join two devices on a sheet
    // pass a different x for the second one.
    TDispositivo& Place(TFoglio& sheet, const QString& code, int32_t x = 100, int32_t y = 100) {
        return sheetkit::Place(Catalogue, sheet, code, x, y, false);
    }
    TCavo& Join(TFoglio& sheet, TPuntoContatto& a, TPuntoContatto& b,
                const QString& code = QStringLiteral("RG6")) {
        return sheetkit::Join(Catalogue, sheet, a, b, code, 10);
    }
    // A source with two channels joined to a terminator: a network that calculates.
    TDispositivo& Network(TFoglio& sheet, int32_t y = 100) {
        // The cast is not checked at run time, so the catalogue's article SRC has to be a signal
        // source. The channels have to be set on the derived type.
        auto& source = static_cast<TSorgenteSegnale&>(Place(sheet, QStringLiteral("SRC"), 100, y));
        source.SourceChannels = MakeChannels({{200, 80}, {600, 78}});
        TDispositivo& end = Place(sheet, QStringLiteral("END"), 400, y);
        // The source is placed before the terminator, so on a sheet that was empty it is device 0
        // and the terminator device 1. Tests that look devices up by index depend on this order.
        Join(sheet, source.Points->Item(0), end.Points->Item(0));
        return source;
    }
    // Sets the name alone and leaves the other parameters at their defaults. The reference
    // returned serves to compare test points by identity, since two may have names that differ
    // only in case.
    TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name) {
        TParamTestPoint params;
        params.Name = name;
        return TTestPoint::Create(port, params);
    }
    // A cast to a reference throws std::bad_cast when the sheet has a drawing of another type, so
    // a sheet that did not get its drawing from the host's factory ends the test at once.
    static THighlightDrawing& DrawingOf(TFoglio& sheet) {
        return dynamic_cast<THighlightDrawing&>(*sheet.SheetDrawing());
    }
    // The forms asked for, in order.
    QStringList Forms() const {
        // Messages go into the same list of requests as forms. They are filtered out here, so a
        // check of the forms is not upset by a message shown between them.
        QStringList names;
        for (const TUIRequest& request : Env.UI.UI.Requests())
            if (request.Kind == TUIRequest::TKind::ModalForm) names.append(request.Text);
        return names;
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // project goes before the catalogue and the host it holds pointers to.
    sheetkit::TSheetEnvironment Env;
    sheetkit::TSheetProject Catalogue;
    TViewsHost Host;
    std::unique_ptr<TProgetto> Project;
    // Group and Sheet point into Project. A test that replaces Project has to set both again
    // before it uses them.
    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;
};

// A port counts as chosen when its circle has both the solid fill and the pen width 2, since the
// width alone may be shared by ports that are not chosen. The port must have a figure, as the
// pointer is not checked.
bool Chosen(const TPuntoContatto& port) {
    return port.Figure->Figure().BrushStyle == bsSolid && port.Figure->Figure().PenWidth == 2;
}

// ---- the project dialog -------------------------------------------------------------------------

// The dialog's dates are written as the program's locale writes them (the nation's, set at
// start), not as the machine's.
TEST_F(ViewsTest, TheProjectDialogWritesItsDatesInTheProgramsLocale) {
    // The whole part counts days and the fraction is the time of day: 45000 is 15 March 2023 and
    // .5 is noon, hence the 12:00:00 expected below.
    P().CreationDate = 45000.5;
    // The default locale belongs to the whole process, so it is kept here and set back at the end,
    // or later tests would write their dates in French. A failed EXPECT does not leave the test,
    // so the restoring line is still reached.
    const QLocale saved;
    for (const auto& [locale, date] :
         {std::pair{QLocale(QLocale::Italian, QLocale::Italy), "15 marzo 2023"},
          std::pair{QLocale(QLocale::French, QLocale::France), "15 mars 2023"}}) {
        QLocale::setDefault(locale);
        // Cancelling is enough, because the text is read from the request, which holds what the
        // dialog was given when it opened.
        UI().AnswerForm<TProjectParamsForm>(ModalResultCancel);
        EXPECT_FALSE(P().EditProperties());
        const QString shown = UI().FormRequest<TProjectParamsForm>().CreationDateText;
        // Only the date and the time at the end are fixed, so the caption in front and the words
        // between may vary. The text is printed on failure because the condition alone would not
        // show it.
        EXPECT_TRUE(shown.contains(QLatin1String(date)) && shown.endsWith(QLatin1String("12:00:00")))
            << shown.toStdString();
    }
    // Has to come after both passes of the loop, since each of them sets a default of its own.
    QLocale::setDefault(saved);
}

// Three rounds on one project: cancelled, confirmed, and confirmed with an empty name. Each round
// starts from what the one before left, so their order cannot be changed freely.
TEST_F(ViewsTest, TheProjectDialogShowsTheProjectAndTakesItsValuesOnlyWhenConfirmed) {
    P().Name = QStringLiteral("Impianto");
    P().Customer.Reference2EMail = QStringLiteral("ref2@example.com");
    P().Installer.Fax = QStringLiteral("0123");
    P().CreationDate = 45000.5;
    auto activity = std::make_unique<TAttivita>();
    activity->DateTime = 45001;
    activity->Description = QStringLiteral("Sopralluogo");
    P().Activities().Add(std::move(activity));
    // Clears the flag after the set-up, so that finding it still clear after the cancelled dialog
    // says something about the dialog alone.
    P().SetModified(false);

    // The answer edits the name and then cancels, so the test shows that an edit is thrown away
    // and not merely that nothing was edited.
    UI().AnswerForm<TProjectParamsForm>(ModalResultCancel,
                                        [](TProjectParamsForm& f) { f.Name = QStringLiteral("Changed"); });
    EXPECT_FALSE(P().EditProperties());
    ASSERT_EQ(Forms(), QStringList{QStringLiteral("Tfm_params_progetto")});
    // The request holds the form as the project filled it, before the answer above changed it.
    // That is why the name below is Impianto and not Changed.
    const TProjectParamsForm& shown = UI().FormRequest<TProjectParamsForm>();
    EXPECT_EQ(shown.Name, QStringLiteral("Impianto"));
    EXPECT_EQ(shown.Customer.Reference2EMail, QStringLiteral("ref2@example.com"));
    EXPECT_EQ(shown.Installer.Fax, QStringLiteral("0123"));
    EXPECT_DOUBLE_EQ(shown.CreationDate, 45000.5);
    EXPECT_TRUE(shown.CreationDateText.startsWith(CaptionText(117) + ":"));
    EXPECT_TRUE(shown.CreationDateText.contains(QStringLiteral("12:00:00")));
    EXPECT_TRUE(shown.SaveDateText.startsWith(CaptionText(118) + ":"));
    ASSERT_EQ(shown.Activities.size(), 1u);
    EXPECT_EQ(shown.Activities.front().Description, QStringLiteral("Sopralluogo"));
    EXPECT_EQ(P().Name, QStringLiteral("Impianto"));
    // A cancelled dialog must not make the project look changed.
    EXPECT_FALSE(P().IsModified());

    // Every text and number comes back, and the activities are replaced.
    using TText = QString& (*)(TProjectParamsForm&);
    // Each entry pairs a field's name with a function that reaches that field in the form. The
    // order has to be that of the list of project values further down, because the two are
    // compared by position.
    const std::vector<std::pair<QString, TText>> texts = {
        {"Name", [](TProjectParamsForm& f) -> QString& { return f.Name; }},
        {"Author", [](TProjectParamsForm& f) -> QString& { return f.Author; }},
        {"Description", [](TProjectParamsForm& f) -> QString& { return f.Description; }},
        {"Release", [](TProjectParamsForm& f) -> QString& { return f.Release; }},
        {"OfferNumber", [](TProjectParamsForm& f) -> QString& { return f.OfferNumber; }},
        {"OrderNumber", [](TProjectParamsForm& f) -> QString& { return f.OrderNumber; }},
        {"Installation", [](TProjectParamsForm& f) -> QString& { return f.Installation; }},
        {"CustomerCompany", [](TProjectParamsForm& f) -> QString& { return f.Customer.Company; }},
        {"CustomerAddress", [](TProjectParamsForm& f) -> QString& { return f.Customer.Address; }},
        {"CustomerVATNumber", [](TProjectParamsForm& f) -> QString& { return f.Customer.VATNumber; }},
        {"CustomerPhone1", [](TProjectParamsForm& f) -> QString& { return f.Customer.Phone1; }},
        {"CustomerPhone2", [](TProjectParamsForm& f) -> QString& { return f.Customer.Phone2; }},
        {"CustomerFax", [](TProjectParamsForm& f) -> QString& { return f.Customer.Fax; }},
        {"CustomerEMail", [](TProjectParamsForm& f) -> QString& { return f.Customer.EMail; }},
        {"CustomerReference1", [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference1; }},
        {"CustomerReference1Phone",
         [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference1Phone; }},
        {"CustomerReference1EMail",
         [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference1EMail; }},
        {"CustomerReference2", [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference2; }},
        {"CustomerReference2Phone",
         [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference2Phone; }},
        {"CustomerReference2EMail",
         [](TProjectParamsForm& f) -> QString& { return f.Customer.Reference2EMail; }},
        {"InstallerCompany", [](TProjectParamsForm& f) -> QString& { return f.Installer.Company; }},
        {"InstallerAddress", [](TProjectParamsForm& f) -> QString& { return f.Installer.Address; }},
        {"InstallerVATNumber", [](TProjectParamsForm& f) -> QString& { return f.Installer.VATNumber; }},
        {"InstallerPhone1", [](TProjectParamsForm& f) -> QString& { return f.Installer.Phone1; }},
        {"InstallerPhone2", [](TProjectParamsForm& f) -> QString& { return f.Installer.Phone2; }},
        {"InstallerFax", [](TProjectParamsForm& f) -> QString& { return f.Installer.Fax; }},
        {"InstallerEMail", [](TProjectParamsForm& f) -> QString& { return f.Installer.EMail; }}};
    // The names alone, in the order of the table, for the comparison by position after the dialog.
    QStringList textKeys;
    for (const auto& [key, text] : texts)
        textKeys.append(key);
    // The table is captured by reference, which holds because the answer runs inside
    // EditProperties below. Each field gets its own text, for instance "CustomerFax new", so two
    // fields swapped on the way back would be noticed, which one common text would hide.
    UI().AnswerForm<TProjectParamsForm>(ModalResultOk, [&texts](TProjectParamsForm& f) {
        for (const auto& [key, text] : texts)
            text(f) = key + QStringLiteral(" new");
        f.OfferDate = 45100.0;
        f.OrderDate = 45200.25;
        // Two activities replace the one the project had, so the count afterwards tells replacing
        // from adding: 2 against 3.
        f.Activities = {{45300.0, QStringLiteral("Collaudo")}, {45301.0, QStringLiteral("Consegna")}};
    });
    EXPECT_TRUE(P().EditProperties());
    EXPECT_TRUE(P().IsModified());
    // The project's values in the order of the table above. A new field has to be put into both
    // lists at the same position.
    const std::vector<QString> taken = {P().Name,
                                        P().Author,
                                        P().Description,
                                        P().Release,
                                        P().OfferNumber,
                                        P().OrderNumber,
                                        P().Installation,
                                        P().Customer.Company,
                                        P().Customer.Address,
                                        P().Customer.VATNumber,
                                        P().Customer.Phone1,
                                        P().Customer.Phone2,
                                        P().Customer.Fax,
                                        P().Customer.EMail,
                                        P().Customer.Reference1,
                                        P().Customer.Reference1Phone,
                                        P().Customer.Reference1EMail,
                                        P().Customer.Reference2,
                                        P().Customer.Reference2Phone,
                                        P().Customer.Reference2EMail,
                                        P().Installer.Company,
                                        P().Installer.Address,
                                        P().Installer.VATNumber,
                                        P().Installer.Phone1,
                                        P().Installer.Phone2,
                                        P().Installer.Fax,
                                        P().Installer.EMail};
    // Stops the test when a field was added to one list only, since the loop below would otherwise
    // index past the end of the names or leave some unchecked.
    ASSERT_EQ(taken.size(), size_t(textKeys.size()));
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken[i], textKeys[qsizetype(i)] + QStringLiteral(" new"));
    EXPECT_DOUBLE_EQ(P().OfferDate, 45100.0);
    EXPECT_DOUBLE_EQ(P().OrderDate, 45200.25);
    // The answer did not touch this date, so it has to come through a confirmed dialog as it was.
    EXPECT_DOUBLE_EQ(P().CreationDate, 45000.5);
    ASSERT_EQ(P().Activities().Count(), 2);
    EXPECT_EQ(P().Activities().Item(0).Description, QStringLiteral("Collaudo"));
    EXPECT_DOUBLE_EQ(P().Activities().Item(1).DateTime, 45301.0);

    // A name that comes back empty is not taken.
    UI().AnswerForm<TProjectParamsForm>(ModalResultOk, [](TProjectParamsForm& f) { f.Name.clear(); });
    // The dialog still counts as confirmed although the empty name is refused, and the name stays
    // the one taken in the round before.
    EXPECT_TRUE(P().EditProperties());
    EXPECT_EQ(P().Name, QStringLiteral("Name new"));
}

// ---- the bill-of-materials view -----------------------------------------------------------------

TEST_F(ViewsTest, TheBillOfMaterialsFrameShowsEachScopeWithItsTotal) {
    // Gruppo1 { Gruppo2 { Foglio2 }, Foglio1, frozen copy of Foglio1 }, Gruppo3 { Foglio3 }.
    TGruppoFogli& inner = P().AddSheetGroup(Group->SubGroups());
    // Sits one level deeper than the fixture's sheet, so the totals below show in which order
    // nested groups are walked.
    TFoglio& innerSheet = P().AddSheet(inner);
    // The copy lies in the same project, so its absence from the expected totals shows that frozen
    // sheets are left out.
    TFoglio* frozen = P().CreateFrozenCopy(*Sheet);
    ASSERT_NE(frozen, nullptr);
    TGruppoFogli& other = P().AddSheetGroup(P().Groups());
    TFoglio& otherSheet = P().AddSheet(other);
    // The project has to have asked the host for its frame by now, as the pointer is followed
    // without a check. The one frame serves all three scopes below.
    TScopeFrame& frame = *Host.Frame;

    P().ShowGroupBOM(*Group);
    EXPECT_EQ(frame.Group, Group);
    EXPECT_EQ(frame.Sheet, nullptr);
    EXPECT_EQ(frame.Materials, &Group->Materials());
    // The sheets of the subgroups come before the group's own, although the fixture's sheet was
    // added first.
    EXPECT_EQ(frame.TotalSheets, (std::vector<TFoglio*>{&innerSheet, Sheet}));
    // A subgroup's own list comes before those of its sheets. The list of the group being shown is
    // not among them, as the frame got it separately as the node's materials.
    EXPECT_EQ(frame.TotalLists, (std::vector<TListaMateriali*>{&inner.Materials(), &innerSheet.Materials(),
                                                               &Sheet->Materials()}));

    P().ShowProjectBOM();
    EXPECT_EQ(frame.Group, nullptr);
    EXPECT_EQ(frame.Sheet, nullptr);
    EXPECT_EQ(frame.Materials, &P().Materials());
    // The same walk over both top groups: the inner sheet, the fixture's sheet, then the sheet of
    // the second group.
    EXPECT_EQ(frame.TotalSheets, (std::vector<TFoglio*>{&innerSheet, Sheet, &otherSheet}));
    EXPECT_EQ(frame.TotalLists, P().GetAllBOMs());

    P().ShowSheetBOM(otherSheet);
    EXPECT_EQ(frame.Sheet, &otherSheet);
    EXPECT_EQ(frame.Materials, &otherSheet.Materials());
    // For a single sheet the total covers that sheet alone, although its group and the project
    // hold more.
    EXPECT_EQ(frame.TotalSheets, std::vector<TFoglio*>{&otherSheet});

    // The add fields take each kind of article.
    TDispositivoLibreria& device = Catalogue.DeviceItem(QStringLiteral("TAP"));
    TCavoLibreria& cable = Catalogue.CableItem(QStringLiteral("RG6"));
    TProdottoAggiuntivo product;
    TManodopera labour;
    P().ListSelectDeviceItem(device);
    P().ListSelectCableItem(cable);
    P().ListSelectExtraProduct(product);
    P().ListSelectLabour(labour);
    // One entry for each call, in the order of the calls, and each the very object that was
    // passed.
    EXPECT_EQ(frame.Selected, (std::vector<const void*>{&device, &cable, &product, &labour}));
}

// Stands outside the fixture, because ViewsTest always brings a host. The calls have to return
// without a frame to show anything in, and the single request at the end also shows that the five
// before the print asked the user nothing.
TEST(ViewsWithoutHostTest, AProjectWithoutFramesShowsNothing) {
    TProjectFixture f(false);
    TProdottoAggiuntivo product;
    f.P().ShowProjectBOM();
    f.P().ShowGroupBOM(*f.Group);
    f.P().ListSelectExtraProduct(product);
    f.P().CollectSelectedFigures();
    f.P().ShowFirstSelectedFigure();
    f.P().PrintTestPoints();
    // An empty network does not calculate: message 10 is the only request.
    ASSERT_EQ(f.Env.UI.UI.Requests().size(), 1);
    EXPECT_EQ(f.Env.UI.UI.Requests().front().Text, MessageText(10));
}

// ---- test points of a scope ---------------------------------------------------------------------

TEST_F(ViewsTest, TheTestPointsOfAScopeComeByNameInLowerCase) {
    TFoglio& second = P().AddSheet(*Group);
    TGruppoFogli& other = P().AddSheetGroup(P().Groups());
    TFoglio& third = P().AddSheet(other);
    TDispositivo& a = Place(*Sheet, QStringLiteral("TAP"));
    TDispositivo& b = Place(second, QStringLiteral("TAP"));
    TDispositivo& c = Place(third, QStringLiteral("TAP"));
    // The names are compared as lower-case text, not as numbers: tp1, tp10, tp2. Tp1 and tp1 are
    // then equal, and they are expected in the order of their ports, which is also the order they
    // were made in.
    TTestPoint& tp10 = AddTestPoint(a.Points->Item(0), QStringLiteral("tp10"));
    TTestPoint& upper2 = AddTestPoint(a.Points->Item(1), QStringLiteral("TP2"));
    TTestPoint& upper1 = AddTestPoint(b.Points->Item(0), QStringLiteral("Tp1"));
    TTestPoint& lower1 = AddTestPoint(b.Points->Item(1), QStringLiteral("tp1"));
    TTestPoint& alpha = AddTestPoint(c.Points->Item(0), QStringLiteral("Alpha"));
    // A bill holder that is neither the project nor one of its groups or sheets. It has to give an
    // empty list, just as null does.
    TBillHolder stranger;

    struct TCase {
        const char* Name;
        TBillHolder* Scope;
        std::vector<TTestPoint*> Points;
    };
    // The expected lists hold addresses in order, so they check the sorting as well as the choice.
    // The group covers both of its sheets and mixes their points by name instead of listing sheet
    // after sheet.
    const std::vector<TCase> cases = {
        {"project", Project.get(), {&alpha, &upper1, &lower1, &tp10, &upper2}},
        {"group", Group, {&upper1, &lower1, &tp10, &upper2}},
        {"sheet", &second, {&upper1, &lower1}},
        {"other group", &other, {&alpha}},
        {"other object", &stranger, {}},
        {"nothing", nullptr, {}},
    };
    // The loop's c hides the device c above, which is no longer needed once the test points exist.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(P().GetScopeTestPoints(c.Scope), c.Points);
    }
}

// ---- the print dialogs --------------------------------------------------------------------------

TEST_F(ViewsTest, ThePrintDialogsAreHandedTheProject) {
    Network(*Sheet);
    P().PrintQuote();
    P().PrintSchema();
    ASSERT_EQ(Forms(), (QStringList{"Tfm_stampa_preventivi", "Tfm_stampa_schema"}));
    // The number is the position among the requests and not among forms of one type, so the
    // schematic's form is found at 1 although it is the first of its kind.
    EXPECT_EQ(UI().FormRequest<TQuotePrintForm>(0).Project, Project.get());
    EXPECT_EQ(UI().FormRequest<TPrintForm>(1).Project, Project.get());
    // The quote dialog asks the project for its article list.
    ASSERT_TRUE(UI().FormRequest<TQuotePrintForm>(0).ArticleList);
    // Called as the dialog would call it, hence the check just above that the function is set.
    EXPECT_NE(UI().FormRequest<TQuotePrintForm>(0).ArticleList(Project.get(), 1), nullptr);
    // Neither needs results.
    EXPECT_TRUE(P().ResultsInvalid());
}

TEST_F(ViewsTest, TestPointsArePrintedFromResultsCalculatedQuietlyFirst) {
    Network(*Sheet);
    // Entering the calculation view calculates, so the first print starts with results that are up
    // to date.
    ASSERT_TRUE(P().SetWorkMode(swmCalculation));
    P().PrintTestPoints();
    // Printing also leaves the calculation view it was started from.
    EXPECT_EQ(P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(Forms(), QStringList{"Tfm_stampa_testpoint"});

    // Out-of-date results are calculated again before the dialog.
    P().MarkChanged(true, true);
    P().PrintTestPoints();
    // MarkChanged had put the results out of date, so finding them valid shows that the print
    // calculated them again.
    EXPECT_FALSE(P().ResultsInvalid());
    EXPECT_EQ(P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(Sheet->GetWorkMode(), swmSelection);
    // The quiet calculation must not leave the calculation silent for the user afterwards.
    EXPECT_TRUE(P().Calculation().GetInteractive());
    // The requests were not cleared in between, so the form of the first print is counted too.
    EXPECT_EQ(Forms().size(), 2);
}

TEST_F(ViewsTest, TestPointsOfAFailingCalculationAreNotPrinted) {
    // A tap whose input has no cable stops the calculation.
    Place(*Sheet, QStringLiteral("SRC"));
    // Placed away from the source and joined to nothing, so its input stays without a signal.
    Place(*Sheet, QStringLiteral("TAP"), 300, 100);
    // Both settings are tried because the print has to give back the one it found. With true
    // alone, a print that simply switched the messages on at the end would pass as well.
    for (bool interactive : {true, false}) {
        // The fixture's requests add up over the passes, so they are emptied for the count of one
        // to hold in each.
        UI().Clear();
        P().SetCalculationInteractive(interactive);
        P().PrintTestPoints();
        // Message 10 alone: the calculation said nothing of its own.
        ASSERT_EQ(UI().Requests().size(), 1);
        EXPECT_EQ(UI().Requests().front().Text, MessageText(10));
        EXPECT_EQ(UI().Requests().front().MsgKind, TMsgKind::Error);
        EXPECT_EQ(UI().Requests().front().Buttons, TMsgButtons::Ok);
        EXPECT_EQ(P().Calculation().GetInteractive(), interactive);
        EXPECT_EQ(P().GetViewMode(), TProgetto::vmEditing);
        EXPECT_TRUE(P().ResultsInvalid());
    }
}

// ---- the calculation view -----------------------------------------------------------------------

TEST_F(ViewsTest, APortClickedIsShownAndTheNavigationGoesOnFromIt) {
    TDispositivo& source = Network(*Sheet);
    TFoglio& second = P().AddSheet(*Group);
    TDispositivo& otherSource = Network(second, 300);
    // With no results there is nothing to show for a port, so the click passes without effect and
    // without an error.
    P().SelectAndShowPoint(source.Points->Item(0).Figure); // no results yet
    EXPECT_TRUE(Host.Results->Shown.empty());

    ASSERT_TRUE(P().SetWorkMode(swmCalculation));
    // The terminator, which Network places second.
    TDispositivo& end = Sheet->Devices().Item(1);
    P().SelectAndShowPoint(end.Points->Item(0).Figure);
    EXPECT_EQ(Host.Results->Shown.back(), &end.Points->Item(0));
    EXPECT_EQ(P().ShownPoint(), &end.Points->Item(0));
    EXPECT_TRUE(Chosen(end.Points->Item(0)));
    // Choosing a port has to take the mark off the one chosen before, so the source's port is
    // checked as well.
    EXPECT_FALSE(Chosen(source.Points->Item(0)));
    // Starts from the port just clicked. Had the click not moved the navigation, there would be no
    // step back from the terminator to the source.
    P().ShowPreviousDevice();
    EXPECT_EQ(P().ShownPoint(), &source.Points->Item(0));

    // A port of another sheet: that sheet comes, and the port (not the sheet's first one) is
    // shown, chosen alone, and the navigation starts from it.
    TKitEvents events;
    // Listening starts only now, so the log cannot contain an entry from the earlier steps.
    P().AddEventListener(events);
    TDispositivo& otherEnd = second.Devices().Item(1);
    P().SelectAndShowPoint(otherEnd.Points->Item(0).Figure);
    EXPECT_EQ(P().CurrentSheet(), &second);
    EXPECT_TRUE(events.Log.contains(QStringLiteral("show Foglio2")));
    EXPECT_EQ(Host.Results->Shown.back(), &otherEnd.Points->Item(0));
    EXPECT_EQ(P().ShownPoint(), &otherEnd.Points->Item(0));
    EXPECT_TRUE(Chosen(otherEnd.Points->Item(0)));
    // The source's port is the first of that sheet. If changing the sheet took place after the
    // clicked port was chosen, this one could end up marked instead.
    EXPECT_FALSE(Chosen(otherSource.Points->Item(0)));
    P().ShowPreviousDevice();
    EXPECT_EQ(P().ShownPoint(), &otherSource.Points->Item(0));

    // A null figure is accepted and leaves the point shown before in place.
    P().SelectAndShowPoint(nullptr);
    EXPECT_EQ(P().ShownPoint(), &otherSource.Points->Item(0));
}

TEST_F(ViewsTest, RefreshingTheCalculationViewShowsEveryPortAndTheSheetAgain) {
    TDispositivo& source = Network(*Sheet);
    TFoglio* frozen = P().CreateFrozenCopy(*Sheet);
    ASSERT_NE(frozen, nullptr);
    TDispositivo& frozenSource = frozen->Devices().Item(0);
    ASSERT_TRUE(P().SetWorkMode(swmCalculation));
    // Set before the counts are taken, so whatever redrawing it causes does not count towards the
    // refresh.
    P().SetPointLevelDisplay(false);
    // Drawing and results view keep counting from the start of the test, so the refresh is judged
    // by the difference to these two values.
    const int refreshes = DrawingOf(*Sheet).Refreshes;
    const size_t shown = Host.Results->Shown.size();

    P().RefreshCalculationView();
    EXPECT_EQ(source.Points->Item(0).Figure->Figure().PenWidth, 2);
    // Frozen copies take no part.
    EXPECT_EQ(frozenSource.Points->Item(0).Figure->Figure().PenWidth, 1);
    // At least one more refresh is asked for, not an exact number, as the refresh may redraw the
    // sheet more than once. The points shown are counted exactly.
    EXPECT_GT(DrawingOf(*Sheet).Refreshes, refreshes);
    // Made current again: the first point of the sheet is shown anew.
    EXPECT_EQ(Host.Results->Shown.size(), shown + 1);
    EXPECT_TRUE(Chosen(source.Points->Item(0)));
}

// ---- after a failed calculation -----------------------------------------------------------------

TEST_F(ViewsTest, TheFirstFigureAFailedCalculationSelectedIsShownHighlighted) {
    // The failing figures lie on a sheet that is not current, so showing them has to bring that
    // sheet first.
    TFoglio& second = P().AddSheet(*Group);
    TDispositivo& tap = Place(second, QStringLiteral("TAP"));
    TDispositivo& end = Place(second, QStringLiteral("END"), 300, 100);
    TCavo& cable = Join(second, tap.Points->Item(1), end.Points->Item(0));
    TKitEvents events;
    P().AddEventListener(events);

    // The symbol first, then a segment of a cable; the symbol is selected once only.
    tap.SymbolFigure->Figure().Selected = true;
    // One piece of the cable's path is marked, not the cable as a whole, so the piece is what has
    // to be found and selected below.
    cable.Path[1]->Selected = true;
    P().CollectSelectedFigures();
    P().ShowFirstSelectedFigure();
    THighlightDrawing& drawing = DrawingOf(second);
    EXPECT_EQ(P().CurrentSheet(), &second);
    EXPECT_TRUE(events.Log.contains(QStringLiteral("show Foglio2")));
    // Two figures are collected, but only the first is scrolled to.
    EXPECT_EQ(drawing.Scrolled, std::vector<TFigure*>{&tap.SymbolFigure->Figure()});
    EXPECT_EQ(drawing.Highlighted, std::vector<TFigure*>{&tap.SymbolFigure->Figure()});
    // A symbol goes to the highlighting call alone. Selecting it plainly too would show up here.
    EXPECT_TRUE(drawing.SelectedByProject.empty());
    // The list is dropped once shown.
    P().ShowFirstSelectedFigure();
    EXPECT_EQ(drawing.Scrolled.size(), 1u);

    // Another figure is selected plainly.
    tap.SymbolFigure->Figure().Selected = false;
    // The list has to be collected again because showing used it up. With the symbol no longer
    // selected, the piece of cable comes first.
    P().CollectSelectedFigures();
    P().ShowFirstSelectedFigure();
    EXPECT_EQ(drawing.SelectedByProject, std::vector<TFigure*>{cable.Path[1]});
    // Still the single entry from the symbol, so the cable's piece was not highlighted.
    EXPECT_EQ(drawing.Highlighted.size(), 1u);
}

TEST_F(ViewsTest, AFigureGoneSinceItWasCollectedIsNotShown) {
    TFoglio& second = P().AddSheet(*Group);
    TDispositivo& tap = Place(second, QStringLiteral("TAP"));
    tap.SymbolFigure->Figure().Selected = true;
    P().CollectSelectedFigures();
    // The collected list still names a figure of the sheet taken away here. The project has to
    // notice that before it follows the pointer, and the test itself uses neither second nor tap
    // from here on.
    ASSERT_TRUE(P().DeleteSheet(second, *Group));
    P().ShowFirstSelectedFigure();
    // The view stays on the sheet it was on, and nothing is scrolled there either.
    EXPECT_EQ(P().CurrentSheet(), Sheet);
    EXPECT_TRUE(DrawingOf(*Sheet).Scrolled.empty());
}

// ---- cable style ------------------------------------------------------------------------------

TEST_F(ViewsTest, TheCableStyleReachesTheArticlesCablesOnEveryUnfrozenSheet) {
    TFoglio& second = P().AddSheet(*Group);
    // Joins a tap and a terminator at the given height and returns their cable. Different heights
    // keep two such pairs on one sheet apart.
    const auto joined = [this](TFoglio& sheet, const QString& code, int32_t y) -> TCavo& {
        TDispositivo& tap = Place(sheet, QStringLiteral("TAP"), 100, y);
        TDispositivo& end = Place(sheet, QStringLiteral("END"), 300, y);
        return Join(sheet, tap.Points->Item(1), end.Points->Item(0), code);
    };
    TCavo& first = joined(*Sheet, QStringLiteral("RG6"), 100);
    TCavo& thick = joined(*Sheet, QStringLiteral("RG11"), 300);
    TCavo& other = joined(second, QStringLiteral("RG6"), 100);
    // Copies a sheet with a matching RG6 cable, so the article would fit and only the frozen state
    // keeps the style away from the copy.
    TFoglio* frozen = P().CreateFrozenCopy(second);
    ASSERT_NE(frozen, nullptr);
    TCavo& frozenCable = frozen->Cables().Item(0);
    const int32_t frozenColour = frozenCable.PenColor;
    // Set before the first count, so both counts of the undo list are taken under the same
    // setting.
    Env.Settings.UndoUnlimited = true;
    const int undoBefore = P().UndoList().Count();

    P().ApplyCableStyleEverywhere(QStringLiteral("RG6"), sheetkit::LibraryGuid, 0x00FF00, 3, 2);
    for (TCavo* cable : {&first, &other}) {
        EXPECT_EQ(cable->PenColor, 0x00FF00);
        EXPECT_EQ(cable->PenWidth, 3);
        EXPECT_EQ(cable->PenStyle, 2);
        // The style has to reach the pieces that are drawn as well as the cable's own fields, or
        // the sheet would go on showing the old one.
        EXPECT_EQ(cable->Path[1]->PenWidth, 3);
    }
    EXPECT_NE(thick.PenWidth, 3);
    EXPECT_EQ(frozenCable.PenColor, frozenColour);
    // Two cables changed, one on each of two sheets, and two undo entries were added. The frozen
    // copy and the RG11 cable added none.
    EXPECT_EQ(P().UndoList().Count(), undoBefore + 2);

    // Another library's article of the same code is another article.
    P().ApplyCableStyleEverywhere(QStringLiteral("RG6"), QStringLiteral("{other}"), 0x0000FF, 1, 0);
    // The code matches but the library does not, so the colour from the first call stays.
    EXPECT_EQ(first.PenColor, 0x00FF00);
}

} // namespace

// ---- the schematic print's pictures ---------------------------------------------------------

TEST_F(ViewsTest, TheSchematicPrintsPicturesOfItsLayersAndGivesTheViewBack) {
    Network(*Sheet);
    // This sheet has no devices, yet it is expected to get a picture like the other one.
    TFoglio& second = P().AddSheet(*Group);
    second.Name = QStringLiteral("Secondo");
    second.LeftMargin = 200;
    TFoglio& frozen = P().AddSheet(*Group);
    frozen.SetFrozen(true, false);
    P().SetCurrentSheet(Sheet, true);
    // A copy, not a reference, so it still holds the old choices when the two are compared after
    // the print.
    const TViewChoices choices = P().ViewChoices();
    // The two widths differ, so putting one back in place of the other would be noticed.
    Impostazioni->PenWidthShown = 3;
    Impostazioni->PenWidthResults = 4;
    P().SetCalculationInteractive(true);

    TSheetPictureOptions options;
    options.CalculationValues = true;
    options.Texts = false;
    options.DeviceNumbers = true;
    options.Background = false;
    int penWidthWhileDrawn = 0;
    const std::vector<TSheetPicture> pictures = P().SheetPictures(options, 6.25);
    // Read after the call has returned, so this is the pen width the print left behind.
    penWidthWhileDrawn = Impostazioni->PenWidthShown;

    ASSERT_EQ(pictures.size(), 2u); // the frozen copy is left out
    EXPECT_EQ(pictures[0].Name, Sheet->Name);
    EXPECT_EQ(pictures[1].Name, "Secondo");
    EXPECT_EQ(pictures[1].LeftMargin, 200);
    EXPECT_EQ(pictures[0].Width, 2970);
    EXPECT_EQ(pictures[0].Height, 2100);
    // The physical size is the work area, whatever the resolution recorded.
    EXPECT_EQ(pictures[0].Picture->MMWidth(), 29700);
    EXPECT_EQ(pictures[0].Picture->MMHeight(), 21000);
    for (TFoglio* sheet : {Sheet, &second}) {
        ASSERT_EQ(DrawingOf(*sheet).Pictures.size(), 1u);
        const auto& taken = DrawingOf(*sheet).Pictures.front();
        EXPECT_EQ(taken.Scale, 6.25);
        // A copy, because the index operator may insert and so needs a map that is not const. A
        // layer that was not recorded reads as false, so the checks for hidden layers pass for it
        // too.
        std::map<int, bool> layers = taken.LayersShown;
        EXPECT_FALSE(layers[slNodi]);
        // Switching the texts off hides this layer alone, while slText below stays shown.
        EXPECT_FALSE(layers[slTextDraw]);
        EXPECT_TRUE(layers[slText]);
        EXPECT_TRUE(layers[slProgressiveID]);
        EXPECT_FALSE(layers[slTestPoint]);
        EXPECT_TRUE(layers[slDraw]);
        EXPECT_FALSE(layers[slSfondo]);
        // The symbols and cables, and the port circles in the colours of their results.
        EXPECT_TRUE(layers[slBase]);
        EXPECT_TRUE(layers[slPuntiContatto]);
        EXPECT_TRUE(taken.PortResults);
    }
    EXPECT_TRUE(DrawingOf(frozen).Pictures.empty());
    // The values were calculated on the way, but without any message to the user.
    EXPECT_TRUE(UI().Requests().empty());
    // Everything as it was.
    EXPECT_EQ(penWidthWhileDrawn, 3);
    EXPECT_EQ(P().ViewChoices(), choices);
    EXPECT_EQ(P().CurrentSheet(), Sheet);
    EXPECT_EQ(P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(Impostazioni->PenWidthResults, 4);
    EXPECT_TRUE(P().Calculation().GetInteractive());
}

TEST_F(ViewsTest, AFailedCalculationForTheValuesShowsMessage71AndPrintsWithout) {
    // An empty network does not calculate.
    TSheetPictureOptions options;
    options.CalculationValues = true;
    const std::vector<TSheetPicture> pictures = P().SheetPictures(options, 1);
    // One message in all: the failed calculation does not report its own error besides message 71.
    ASSERT_EQ(UI().Requests().size(), 1u);
    EXPECT_EQ(UI().Requests().front().Text, MessageText(71));
    // The print goes on after the message, and the sheet still gets its picture.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(P().GetViewMode(), TProgetto::vmEditing);
    EXPECT_EQ(P().CurrentSheet(), Sheet);
    // The ports are left out as without the values.
    ASSERT_EQ(DrawingOf(*Sheet).Pictures.size(), 1u);
    EXPECT_FALSE(DrawingOf(*Sheet).Pictures.front().PortResults);
    // Uses at, which throws for a layer that was not recorded, so here the layer must have been
    // hidden expressly.
    EXPECT_FALSE(DrawingOf(*Sheet).Pictures.front().LayersShown.at(slPuntiContatto));
}

namespace {

// What a print must leave as it found it: the current sheet and the view mode, each sheet's
// work mode, its drawing's layers and whether it is shown, the pen and fill of every port
// circle, the view choices, the settings' pen widths and the calculation's messages.
QString PrintedState(TProgetto& project) {
    // The state is turned into text so that two moments can be compared in one check, and a
    // failure prints both texts to be read side by side.
    const TViewChoices& v = project.ViewChoices();
    QString choices;
    // One digit for each choice in this order, so with the labels hidden the fourth digit is 0.
    for (bool choice : {v.Background, v.Draw, v.TextDraw, v.Labels, v.Grid, v.Ruler, v.DeviceNumbers, v.Nodes,
                        v.ColourConnectedNodes, v.TestPoints})
        choices += choice ? u'1' : u'0';
    QStringList lines;
    lines << QStringLiteral("current %1, view mode %2, choices %3, interactive %4")
                 .arg(project.CurrentSheet() ? project.CurrentSheet()->Name : QStringLiteral("none"))
                 .arg(project.GetViewMode())
                 .arg(choices)
                 .arg(int(project.Calculation().GetInteractive()));
    lines << QStringLiteral("pen widths %1 %2 %3")
                 .arg(Impostazioni->PenWidthShown)
                 .arg(Impostazioni->PenWidthNotShown)
                 .arg(Impostazioni->PenWidthResults);
    // Goes over all sheets and not just the current one, since a print touches the drawings of the
    // others too.
    for (TFoglio* sheet : project.GetAllSheets()) {
        const auto& drawing = dynamic_cast<const TViewDrawing&>(*sheet->SheetDrawing());
        QString line = QStringLiteral("%1: mode %2/%3 shown %4 layers")
                           .arg(sheet->Name)
                           .arg(sheet->GetWorkMode())
                           .arg(drawing.WorkMode ? QString::number(*drawing.WorkMode) : QStringLiteral("none"))
                           .arg(int(drawing.Shown));
        // Number and state of each layer are written, so a layer the print adds to the record
        // shows as a difference as well.
        for (const auto& [layer, shown] : drawing.LayerShown)
            line += QStringLiteral(" %1=%2").arg(layer).arg(int(shown));
        line += QStringLiteral(" ports");
        for (const auto& device : sheet->Devices())
            for (const auto& port : *device->Points)
                if (port->Figure) {
                    // Ports without a figure were skipped above. Pen and fill are both written
                    // because results are shown by recolouring these circles, and a chosen port by
                    // its width and fill.
                    const TFigure& circle = port->Figure->Figure();
                    line += QStringLiteral(" %1/%2/%3/%4/%5")
                                .arg(circle.PenColor)
                                .arg(circle.PenWidth)
                                .arg(circle.PenStyle)
                                .arg(circle.BrushColor)
                                .arg(circle.BrushStyle);
                }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The schematic print only reads the project: whatever the window shows (a working mode, the
// calculation view or the bill of materials, another sheet, its own view choices), it is as it
// was after the print, also when the print fails halfway.
TEST_F(ViewsTest, APrintLeavesTheProjectAsItFoundItAlsoWhenItFailsHalfway) {
    // Each case pairs what the window shows before the print with whether values are wanted and
    // where the recording fails.
    struct TCase {
        const char* Name;
        TSheetWorkMode Mode;
        bool Values;
        // Index into the project's unfrozen sheets. With 1 the first sheet has already been
        // recorded when the error comes, so there is something to undo; with 0 it comes at the
        // very first picture.
        int FailingSheet; // -1: none fails
    } cases[] = {
        {"selection, with the values", swmSelection, true, -1},
        {"calculation view, with the values, the second sheet fails", swmCalculation, true, 1},
        {"cable mode, without the values, the first sheet fails", swmCable, false, 0},
        {"bill of materials, with the values, the second sheet fails", swmList, true, 1},
        {"free drawing, with the values", swmFreeLine, true, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a project of its own, so a drawing told to fail does not carry over. The
        // old project is destroyed here, so Group and Sheet are set again right away.
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, &Host);
        Group = &P().AddSheetGroup(P().Groups());
        Sheet = &P().AddSheet(*Group);
        TFoglio& second = P().AddSheet(*Group);
        Network(*Sheet);
        Network(second);
        // The second sheet is current, so a print that merely ended on the first one would not go
        // unnoticed.
        P().SetCurrentSheet(&second, true);
        // These choices are the opposite of the options passed below, so the print has to change
        // them for its pictures and then give them back.
        P().SetShowTestPoints(false);
        P().SetShowLabels(false);
        P().SetShowNodes(true);
        P().SetCalculationInteractive(true);
        // Some modes may refuse to start, and a case that never reached its mode would prove
        // nothing, hence the ASSERT.
        ASSERT_TRUE(P().SetWorkMode(c.Mode));
        Impostazioni->PenWidthShown = 3;
        Impostazioni->PenWidthNotShown = 5;
        Impostazioni->PenWidthResults = 4;
        // Taken as the last step before the print, once mode, choices and pen widths are set, so
        // any difference later comes from the print.
        const QString before = PrintedState(P());
        // The requests of earlier cases are still in the list, so the count is compared with this
        // one and not with zero.
        const size_t requests = UI().Requests().size();

        TSheetPictureOptions options;
        options.CalculationValues = c.Values;
        options.TestPoints = true;
        options.Labels = true;
        if (c.FailingSheet >= 0) {
            // The sheet is looked up in the same list the index refers to, and its drawing is the
            // recording double that can be told to fail.
            DrawingOf(*P().GetUnfrozenSheets()[size_t(c.FailingSheet)]).RecordFails = true;
            // The error has to reach the caller after the state has been put back. Swallowing it
            // would leave the caller with incomplete pictures.
            EXPECT_THROW(P().SheetPictures(options, 2), EOndaError);
        } else {
            EXPECT_EQ(P().SheetPictures(options, 2).size(), 2u);
        }
        // Compared as standard strings, which the test framework prints as plain text with their
        // differing lines.
        EXPECT_EQ(PrintedState(P()).toStdString(), before.toStdString());
        // Holds for the failing cases too: the print reports its failure through the exception and
        // adds no message.
        EXPECT_EQ(UI().Requests().size(), requests);
    }
}
