// The forms of the settings and of the project's data as tables of cases: the options form, the
// limits form, the
// financial form, the project form and its activities.

#include "DateTime.h"
#include "ParamsFinanziariModel.h"
#include "ParamsOndaschemaModel.h"
#include "ParamsProgettoModel.h"
#include "RangeCalcoloModel.h"

#include <gtest/gtest.h>

namespace {

// Builds the contract most range tests open with. Custom cell i holds 10 + i, so cell 0 is 10 and
// cell 41 is 51. The tests further down count on this formula when they work out which value a
// cell must still hold; change it and their literals such as "51" and 11 have to follow.
TCalculationRangeForm RangeForm(int selected) {
    TCalculationRangeForm form;
    form.StandardLimits = *CreateEn50083Preset();
    form.MakerLimits = *CreateRecommendedPreset();
    // A different value in each cell makes a mix-up between two cells visible, which a constant
    // fill would hide.
    for (int i = 0; i < TNormativa::ValueCount; ++i) form.CustomLimits.SetValueAt(i, 10 + i);
    form.SelectedLimits = selected;
    return form;
}

// Cells are laid out group after group, each group holding ColumnCount columns, so the index is
// the row start plus the column. The edits are numbered from 1 in the same order: cell 3 belongs
// to Edit4.
int Index(TNormativa::TGroup group, TNormativa::TColumn column) {
    return int(group) * TNormativa::ColumnCount + int(column);
}

TEST(RangeForm, PresetsAreReadOnlyAndTheStandardLeavesTheSixCellsEmpty) {
    TRangeCalcoloModel model(RangeForm(TRangeCalcoloModel::rsStandard));
    EXPECT_TRUE(model.ValuesReadOnly());
    int empty = 0;
    // An empty cell has to be one that may not apply; the reverse is not asked for here. The
    // counter then pins how many the standard leaves open, so a preset that lost a value would be
    // noticed.
    for (int i = 0; i < TNormativa::ValueCount; ++i) {
        if (model.Text(i).isEmpty()) {
            ++empty;
            EXPECT_TRUE(TRangeCalcoloModel::MayNotApply(i)) << i;
        }
    }
    EXPECT_EQ(empty, 6);
    EXPECT_TRUE(model.Text(Index(TNormativa::GroupCSOMin, TNormativa::QPSK)).isEmpty());
    // Typing into a preset changes nothing.
    model.Edited(0, QStringLiteral("1"));
    // The expected text is made from a fresh preset, not from a literal, so the test follows the
    // preset's values and checks just that the typed "1" was ignored.
    EXPECT_EQ(model.Text(0), ShortestText(CreateEn50083Preset()->ValueAt(0)));
    // Choose and OKButtonClick give a TCheck, which is empty when the step is accepted and holds
    // the refusal otherwise. ASSERT_FALSE therefore means that the choice went through.
    ASSERT_FALSE(model.Choose(TRangeCalcoloModel::rsMaker));
    // The maker's preset has a value in each cell, also in the six that the standard leaves empty.
    for (int i = 0; i < TNormativa::ValueCount; ++i) EXPECT_FALSE(model.Text(i).isEmpty()) << i;
    ASSERT_FALSE(model.Choose(TRangeCalcoloModel::rsCustom));
    EXPECT_FALSE(model.ValuesReadOnly());
    // The custom set came in with the form and was not shown until now: 10 + 41 = 51 proves that
    // passing through two presets left it alone.
    EXPECT_EQ(model.Text(41), QStringLiteral("51"));
}

TEST(RangeForm, TheCustomSetIsCheckedWhenLeftOrConfirmed) {
    // The refusal for this cell names Edit3, which makes it cell 2, holding 10 + 2 = 12 at the
    // start. The limit for the pair is the maximum's 19: 99 is refused, 19 itself is still
    // allowed.
    const int min = Index(TNormativa::GroupLevelMin, TNormativa::SECAM);
    // Its maximum, Edit10, holds 19.
    const int naCell = Index(TNormativa::GroupCTBMin, TNormativa::COFDM);
    // Message 264 stands for a text that is no acceptable number, 265 for a minimum above its
    // maximum, where the focus goes to the minimum's edit. Emptying is refused in an ordinary cell
    // but accepted in one that may not apply; a negative number is refused in both.
    const struct {
        const char* Name;
        int Cell;
        const char* Text;
        int Message; // -1: accepted
        const char* Focus;
    } cases[] = {
        {"a number", 3, "7,5", -1, ""},
        {"emptied", 3, "", 264, "Edit4"},
        {"not a number", 3, "x", 264, "Edit4"},
        {"negative", 3, "-1", 264, "Edit4"},
        {"minimum above maximum", min, "99", 265, "Edit3"},
        {"minimum equal to maximum", min, "19", -1, ""},
        {"a cell that may not apply, emptied", naCell, "", -1, ""},
        {"a cell that may not apply, negative", naCell, "-3", 264, "Edit39"},
    };
    // Each case runs on two fresh models, once through OK and once through a change to a preset,
    // because both ways out of the custom set must apply the same rules.
    for (const auto& c : cases) {
        // Confirmed with the custom set shown.
        TRangeCalcoloModel model(RangeForm(TRangeCalcoloModel::rsCustom));
        model.Edited(c.Cell, QLatin1String(c.Text));
        // Edited took the text without an answer; it is judged here, when the form is confirmed.
        const TCheck ok = model.OKButtonClick();
        if (c.Message < 0) {
            EXPECT_FALSE(ok) << c.Name;
            // Starting from selection 0 makes the 2 expected below a value that Answer must have
            // written.
            TCalculationRangeForm answer = RangeForm(0);
            model.Answer(answer);
            EXPECT_EQ(answer.SelectedLimits, 2) << c.Name;
            // An emptied cell that may not apply is stored as NoRequirement, not as zero. The
            // other accepted texts, "7,5" and "19", are numbers, so FieldNumber has a value to
            // dereference.
            const double expected = c.Cell == naCell ? TNormativa::NoRequirement
                                                     : *FieldNumber(QLatin1String(c.Text));
            EXPECT_EQ(answer.CustomLimits.ValueAt(c.Cell), expected) << c.Name;
        } else {
            // The comparison covers both the message number and the edit that receives the focus.
            EXPECT_EQ(ok, Refuse(c.Message, QLatin1String(c.Focus))) << c.Name;
            // A refused OK also marks the closing as cancelled, so the form stays open for a
            // correction.
            EXPECT_TRUE(model.Cancelled()) << c.Name;
        }
        // Left for a preset: refused, the custom set stays shown with its last accepted value.
        TRangeCalcoloModel leaving(RangeForm(TRangeCalcoloModel::rsCustom));
        leaving.Edited(c.Cell, QLatin1String(c.Text));
        const TCheck left = leaving.Choose(TRangeCalcoloModel::rsStandard);
        // Leaving must refuse exactly the cases that OK refuses. The message itself is compared in
        // the OK half.
        EXPECT_EQ(left.has_value(), c.Message >= 0) << c.Name;
        if (left) {
            EXPECT_EQ(leaving.Shown(), TRangeCalcoloModel::rsCustom) << c.Name;
            // The refused text is dropped, not kept for correction: "99" typed into cell 2 gives
            // way to 12, and "x" in cell 3 to 13.
            EXPECT_EQ(leaving.Text(c.Cell), ShortestText(10 + c.Cell)) << c.Name;
        }
    }
}

// Follows one custom edit through a change of set and into the answer, together with the two
// display choices, which do not depend on the set shown.
TEST(RangeForm, EditedCustomValuesSurviveChoosingAPresetAndTheDisplayChoicesComeBack) {
    TRangeCalcoloModel model(RangeForm(TRangeCalcoloModel::rsCustom));
    model.Edited(0, QStringLiteral("15"));
    model.SetValuesAtOutletsOnly(true);
    model.SetColourByQuality(true);
    // Accepting the change also takes the typed 15 into the custom set. Without that step the
    // answer below would still carry 10 in cell 0.
    ASSERT_FALSE(model.Choose(TRangeCalcoloModel::rsMaker));
    ASSERT_FALSE(model.OKButtonClick());
    TCalculationRangeForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.SelectedLimits, 1);
    // The answer carries the custom values even though the maker's set is the selected one; the
    // untouched neighbour keeps 10 + 1 = 11.
    EXPECT_EQ(answer.CustomLimits.ValueAt(0), 15);
    EXPECT_EQ(answer.CustomLimits.ValueAt(1), 11);
    EXPECT_TRUE(answer.OnlyOutlet);
    EXPECT_TRUE(answer.ColorateQuality);
    // The exit check of an edit gives the focus only, and only while the custom set is shown.
    EXPECT_TRUE(model.ExitChecked().isEmpty());
    ASSERT_FALSE(model.Choose(TRangeCalcoloModel::rsCustom));
    // With the custom set back on show each cell has an edit to check. The same call gave an empty
    // list a moment ago, while the preset was shown.
    EXPECT_EQ(model.ExitChecked().size(), TNormativa::ValueCount);
    model.Edited(5, QStringLiteral("-2"));
    // Leaving a single edit gives back the focus without a message, whereas leaving the whole set
    // or pressing OK with a negative value reports message 264. Cell 5 is Edit6.
    EXPECT_EQ(model.ExitCheck(QStringLiteral("Edit6")), RefuseFocus(QStringLiteral("Edit6")));
}

// The custom currency starts with the same code as the current one. Since the list of rows leaves
// the current currency out, a model opened on this form has no row selected until a test picks
// one.
TFinancialParamsForm FinancialForm() {
    TFinancialParamsForm form;
    form.CurrentCurrency = QStringLiteral("EUR");
    form.CurrencyCode = QStringLiteral("EUR");
    form.CurrencySymbol = QStringLiteral("E");
    // Keeps the custom currency's edits enabled, which is the condition for their rules to be
    // applied at OK.
    form.UseDefaultCurrency = false;
    form.Financial.VatRate1 = 22;
    return form;
}

TEST(FinancialForm, PickingARowFillsSymbolAndDecimalsAndTheAnswerGivesItsCode) {
    TParamsFinanziariModel model(FinancialForm());
    // The current currency is no row.
    EXPECT_EQ(model.CurrencyRows().first(), QStringLiteral("USD (U.S. Dollar)"));
    // Joining the rows gives one text to search, so EUR is ruled out as a part of any row and not
    // just as a whole row.
    EXPECT_FALSE(model.CurrencyRows().join(QLatin1Char('|')).contains(QLatin1String("EUR")));
    EXPECT_EQ(model.SelectedCurrency(), -1);
    // The row is looked up by its text, so the test does not depend on its place in the list.
    // Picking it overwrites the symbol "E" that the form brought along.
    model.CurrencyPicked(model.CurrencyRows().indexOf(QStringLiteral("USD (U.S. Dollar)")));
    EXPECT_EQ(model.Text(QStringLiteral("edSimboloDivisa")), QStringLiteral("$"));
    EXPECT_EQ(model.Text(QStringLiteral("edNumeroCifreDecimali")), QStringLiteral("2"));
    model.TextEdited(QStringLiteral("edFattoreConversione"), QStringLiteral("1,5"));
    // The note is put together from the chosen code, the current currency and the factor as typed,
    // which is why it shows "1,5" with the comma while the answer below holds the number 1.5.
    EXPECT_EQ(model.ConversionNote(), QStringLiteral("(1 USD = 1 EUR x 1,5)"));
    ASSERT_FALSE(model.OKButtonClick());
    TFinancialParamsForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.CurrencyCode, QStringLiteral("USD"));
    EXPECT_EQ(answer.CurrencySymbol, QStringLiteral("$"));
    EXPECT_EQ(answer.CurrencyDecimals, 2);
    EXPECT_EQ(answer.ConversionFactor, 1.5);
    EXPECT_TRUE(answer.AnswerIsValid());

    // A code of one's own names itself; a factor that is no number empties the note.
    model.CurrencyTyped(QStringLiteral("XYZ"));
    // A typed code that matches no row clears the selection, yet it counts as the currency code
    // and enters the note at once. The factor typed earlier stays.
    EXPECT_EQ(model.SelectedCurrency(), -1);
    EXPECT_EQ(model.CurrencyCode(), QStringLiteral("XYZ"));
    EXPECT_EQ(model.ConversionNote(), QStringLiteral("(1 XYZ = 1 EUR x 1,5)"));
    model.TextEdited(QStringLiteral("edFattoreConversione"), QStringLiteral("x"));
    EXPECT_EQ(model.ConversionNote(), QString());

    // Stored codes: a row's code or (older files) a row's text select the row; another stays text.
    for (const char* stored : {"USD", "USD (U.S. Dollar)"}) {
        TFinancialParamsForm form = FinancialForm();
        // Both spellings must end in the same state: the edit shows the row's text and the answer
        // holds the bare code, so a form stored with the long text comes back as "USD".
        form.CurrencyCode = QLatin1String(stored);
        TParamsFinanziariModel opened(form);
        EXPECT_EQ(opened.CurrencyText(), QStringLiteral("USD (U.S. Dollar)")) << stored;
        TFinancialParamsForm back;
        opened.Answer(back);
        EXPECT_EQ(back.CurrencyCode, QStringLiteral("USD")) << stored;
    }
}

// Each case changes one edit of an otherwise acceptable form, so a refusal can be put down to that
// edit.
TEST(FinancialForm, EditsAreRefusedByTheirRulesAlsoAtOK) {
    // The limits lie between neighbouring cases: 5 decimals pass and 6 do not, a factor of 0 is
    // refused and 0,01 taken. The symbol may not be empty, while a percentage may; it may not be
    // negative or a word.
    const struct {
        const char* Edit;
        const char* Text;
        bool Refused;
    } cases[] = {
        {"edNumeroCifreDecimali", "6", true},  {"edNumeroCifreDecimali", "5", false},
        {"edNumeroCifreDecimali", "-1", true}, {"edFattoreConversione", "0", true},
        {"edFattoreConversione", "0,01", false}, {"edSimboloDivisa", "", true},
        {"edIVA2", "", false},                 {"edIVA2", "abc", true},
        {"edMargine", "-0,5", true},           {"edManodopera", "12,5", false},
    };
    for (const auto& c : cases) {
        TParamsFinanziariModel model(FinancialForm());
        model.TextEdited(QLatin1String(c.Edit), QLatin1String(c.Text));
        const TCheck ok = model.OKButtonClick();
        EXPECT_EQ(ok.has_value(), c.Refused) << c.Edit << " " << c.Text;
        if (ok) {
            // These refusals carry no message number, just the edit to go back to.
            EXPECT_EQ(*ok, RefuseFocus(QLatin1String(c.Edit))) << c.Edit;
        }
    }
    // With the current currency chosen the custom currency's edits are not checked; an empty
    // percentage is 0.
    TParamsFinanziariModel model(FinancialForm());
    // This choice switches off the custom currency's rules. The 9 decimals typed below lie above
    // the limit of 5 and would otherwise block OK.
    model.SetUseDefaultCurrency(true);
    EXPECT_FALSE(model.CustomCurrencyEnabled());
    model.TextEdited(QStringLiteral("edNumeroCifreDecimali"), QStringLiteral("9"));
    model.TextEdited(QStringLiteral("edIVA1"), QString());
    ASSERT_FALSE(model.OKButtonClick());
    TFinancialParamsForm answer;
    model.Answer(answer);
    // The form was opened with a rate of 22, so the emptied edit must be read as 0 and must not
    // fall back to the old rate.
    EXPECT_EQ(answer.Financial.VatRate1, 0);
    EXPECT_TRUE(answer.UseDefaultCurrency);
}

// Scripted UI services for the life of the object.
using TScripted = TScriptedUIScope;

// Sample project with a mark in several places: a customer's address, the installer's fax, an
// offer date and two diary rows. Tests compare answers with a fresh call of this function, so its
// values must stay the same from call to call.
TProjectParamsForm ProjectForm() {
    TProjectParamsForm form;
    form.Name = QStringLiteral("Condominio");
    form.Installation = QStringLiteral("uno\ndue");
    form.Customer.Reference2EMail = QStringLiteral("rif2@example.org");
    form.Installer.Fax = QStringLiteral("0123");
    form.OfferDate = 45000;
    // Dates are day numbers whose fraction is the time of day: 45001.5 is noon and 45002.25 is
    // 06:00.
    form.Activities = {{45001.5, QStringLiteral("Sopralluogo")}, {45002.25, QStringLiteral("Preventivo")}};
    return form;
}

// Texts are read and written by the name of their edit. A few are changed and the others left, so
// the answer must mix new values with those that came in.
TEST(ProjectForm, TextsComeBackByTheirEditAndAnEmptyNameIsRefused) {
    TParamsProgettoModel model(ProjectForm());
    EXPECT_EQ(TParamsProgettoModel::TextEdits().size(), 27);
    EXPECT_EQ(model.Text(QStringLiteral("edContatto2Rif2")), QStringLiteral("rif2@example.org"));
    EXPECT_EQ(model.Text(QStringLiteral("edContatto3E")), QStringLiteral("0123"));
    model.TextEdited(QStringLiteral("edPIVAC"), QStringLiteral("IT123"));
    // An empty author is accepted, in contrast to the empty name below.
    model.TextEdited(QStringLiteral("EditAutore"), QString());
    model.SetOrderDate(45010);
    model.TextEdited(QStringLiteral("EditNome"), QString());
    // The refusal leaves the model usable: the same object accepts OK once the name is filled in.
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("EditNome")));
    model.TextEdited(QStringLiteral("EditNome"), QStringLiteral("Villa"));
    ASSERT_FALSE(model.OKButtonClick());
    TProjectParamsForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Name, QStringLiteral("Villa"));
    EXPECT_EQ(answer.Customer.VATNumber, QStringLiteral("IT123"));
    EXPECT_EQ(answer.Customer.Reference2EMail, QStringLiteral("rif2@example.org"));
    EXPECT_EQ(answer.Installer.Fax, QStringLiteral("0123"));
    EXPECT_EQ(answer.Author, QString());
    EXPECT_EQ(answer.OfferDate, 45000);
    EXPECT_EQ(answer.OrderDate, 45010);
    // The diary was not touched, so both rows must come back with their exact day numbers and in
    // their order.
    EXPECT_EQ(answer.Activities, ProjectForm().Activities);
}

TEST(ProjectForm, TheInstallationTextKeepsThreeLines) {
    // TakesLine tells whether the user may still start another line. It turns false at three
    // lines, although the text itself is then still accepted whole.
    const struct {
        const char* Typed;
        const char* Kept;
        bool TakesLine;
    } cases[] = {
        {"a", "a", true},
        {"a\nb", "a\nb", true},
        {"a\nb\nc", "a\nb\nc", false},
        {"a\nb\nc\nd\ne", "a\nb\nc", false}, // pasted: cut after the third line
    };
    for (const auto& c : cases) {
        TParamsProgettoModel model(ProjectForm());
        model.TextEdited(QStringLiteral("MemoImpianto"), QLatin1String(c.Typed));
        // The cut happens while typing, before any OK: five pasted lines read back as three
        // straight away.
        EXPECT_EQ(model.Text(QStringLiteral("MemoImpianto")), QLatin1String(c.Kept)) << c.Typed;
        EXPECT_EQ(model.InstallationTakesLine(), c.TakesLine) << c.Typed;
    }
}

// Walks the diary through adding, changing and deleting on one model, so each step relies on the
// rows that the step before left behind.
TEST(ProjectForm, TheDiaryIsEditedThroughTheActivityFormOnACopy) {
    TScripted ui;
    TParamsProgettoModel model(ProjectForm());
    // Modifica and Elimina without a row do nothing; Aggiungi cancelled adds nothing.
    EXPECT_FALSE(model.ModifyActivity(-1));
    // The diary has rows 0 and 1, so index 2 is the first one past the end.
    EXPECT_FALSE(model.DeleteActivity(2));
    // The scripted answer has to be in place before the call that opens the form. Cancelling must
    // leave the two rows as they were.
    ui.UI.AnswerForm<TActivityForm>(ModalResultCancel);
    EXPECT_FALSE(model.AddActivity());
    EXPECT_EQ(model.Activities().size(), 2u);
    // Aggiungi opens at this moment.
    const double before = NowAsNumber();
    ui.UI.AnswerForm<TActivityForm>(ModalResultOk, [](TActivityForm& f) { f.Description = QStringLiteral("Collaudo"); });
    ASSERT_TRUE(model.AddActivity());
    // FormRequest gives the form as it was opened. The margin of 1e-6 days, about 0.09 seconds,
    // absorbs rounding in the day number.
    EXPECT_GE(ui.UI.FormRequest<TActivityForm>().DateTime, before - 1e-6);
    ASSERT_EQ(model.Activities().size(), 3u);
    EXPECT_EQ(model.Activities()[2].Description, QStringLiteral("Collaudo"));
    // The script changes the date alone, so the description checked afterwards must come from the
    // row that was opened.
    ui.UI.AnswerForm<TActivityForm>(ModalResultOk, [](TActivityForm& f) { f.DateTime = 45100; });
    ASSERT_TRUE(model.ModifyActivity(0));
    EXPECT_EQ(ui.UI.FormRequest<TActivityForm>().Description, QStringLiteral("Sopralluogo"));
    EXPECT_EQ(model.Activities()[0], (TActivityRow{45100, QStringLiteral("Sopralluogo")}));
    // Deleting moves later rows up, so the index repeats: the first call removes Preventivo, the
    // second Collaudo, which has moved into place 1, and the last one row 0.
    ASSERT_TRUE(model.DeleteActivity(1));
    ASSERT_TRUE(model.DeleteActivity(1));
    ASSERT_TRUE(model.DeleteActivity(0));
    EXPECT_TRUE(model.Activities().empty());
    // Annulla: the contract the project reads is untouched.
    model.AnnullaButtonClick();
    EXPECT_EQ(ProjectForm().Activities.size(), 2u);
}

// The number is split into a date and a time for editing and joined again: 45001.75 is 18:00, one
// day later at 06:00 is 45002 + 6/24 = 45002.25.
TEST(ActivityForm, DateAndTimeMakeOneNumber) {
    TActivityForm form;
    form.DateTime = 45001.75; // 18:00
    form.Description = QStringLiteral("Verifica");
    TAttivitaModel model(form);
    EXPECT_EQ(model.Time(), QTime(18, 0));
    model.SetDate(model.Date().addDays(1));
    model.SetTime(QTime(6, 0));
    TActivityForm answer;
    model.Answer(answer);
    EXPECT_DOUBLE_EQ(answer.DateTime, 45002.25);
    EXPECT_EQ(answer.Description, QStringLiteral("Verifica"));
}

// A cable is identified by its code together with its library; the text is what the lists show and
// what they are sorted by.
TArticleRow CableRow(const char* code, const char* library) {
    TArticleRow row;
    row.RowKind = TArticleRow::rkCable;
    row.Code = QLatin1String(code);
    row.LibraryId = QLatin1String(library);
    row.Text = QLatin1String(code) + QStringLiteral(" - Rete");
    return row;
}

// A form with four pages. Editor, UserData and Cables are optional parts and exist only after
// emplace, while Update is there without it. No start page is set, so the model opens on the first
// page listed.
TOptionsForm FullOptions() {
    TOptionsForm form;
    form.Pages = {QStringLiteral("tbEditor"), QStringLiteral("tbDatiUtente"), QStringLiteral("tbCavi"),
                  QStringLiteral("tbAggiornamento")};
    form.Editor.emplace();
    form.Editor->AutomaticaLength = false;
    form.Editor->FontTestPoint = TFontSpec{QStringLiteral("Courier"), 0, 0xC0C0C0, 7, TFontSpec::Italic};
    form.UserData.emplace();
    form.UserData->Imprise = QStringLiteral("Antenne Srl");
    form.Cables.emplace();
    // Handed in with RG6 first, the opposite of the sorted order, so that sorting has to move the
    // chosen row.
    form.Cables->Coassial.Rows = {CableRow("RG6", "{A}"), CableRow("RG11", "{A}")};
    form.Cables->Coassial.Chosen = {QStringLiteral("RG6"), QStringLiteral("{A}")};
    form.Cables->Fiber.Rows = {CableRow("FO1", "{A}")};
    // FO9 is deliberately missing from the rows, to reach the case of a stored cable that no
    // longer matches. The third list, Grafic, gets no rows at all.
    form.Cables->Fiber.Chosen = {QStringLiteral("FO9"), QStringLiteral("{A}")};
    form.Update.HttpProxyPort = 8080;
    form.Update.AutoUpdate = 3;
    return form;
}

TEST(OptionsForm, TheLogoFitsIntoItsBox) {
    // The box is 169 by 81. A larger picture shrinks in proportion (338 x 100 is halved to 169 x
    // 50), a smaller one is not enlarged. The 2000 x 10 strip would be 0.845 high and still gets
    // 1, and an empty picture gives an invalid QSize, not 0 x 0.
    const struct {
        QSize Picture;
        QSize Shown;
    } cases[] = {
        {{338, 100}, {169, 50}}, {{100, 50}, {100, 50}}, {{100, 162}, {50, 81}},
        {{169, 81}, {169, 81}},  {{2000, 10}, {169, 1}}, {{0, 0}, QSize()},
    };
    for (const auto& c : cases) EXPECT_EQ(TParamsOndaschemaModel::FitLogo(c.Picture), c.Shown) << c.Picture.width();
}

TEST(OptionsForm, EveryPageComesBackAsHandedInWithTheCablesSortedAndMatched) {
    TParamsOndaschemaModel model(FullOptions());
    EXPECT_EQ(model.StartPage(), QStringLiteral("tbEditor"));
    // Sorted by text: RG11 before RG6; the chosen one selected.
    EXPECT_EQ(model.CableRows(QStringLiteral("cbCavoCoassiale")),
              (QStringList{QStringLiteral("RG11 - Rete"), QStringLiteral("RG6 - Rete")}));
    // RG6 was row 0 when handed in and is row 1 after sorting, so the selection must follow the
    // cable and not its old index.
    EXPECT_EQ(model.CableSelected(QStringLiteral("cbCavoCoassiale")), 1);
    // A chosen cable no row matches selects row 0; no rows, nothing.
    EXPECT_EQ(model.CableSelected(QStringLiteral("cbFibraOttica")), 0);
    EXPECT_EQ(model.CableSelected(QStringLiteral("cbCavoGrafico")), -1);
    ASSERT_FALSE(model.OKButtonClick());
    TOptionsForm answer;
    model.Answer(answer);
    // Checked with ASSERT because the lines below dereference the three optional parts.
    ASSERT_TRUE(answer.Editor && answer.UserData && answer.Cables);
    EXPECT_FALSE(answer.Editor->AutomaticaLength);
    EXPECT_EQ(answer.Editor->FontTestPoint, FullOptions().Editor->FontTestPoint);
    EXPECT_EQ(answer.UserData->Imprise, QStringLiteral("Antenne Srl"));
    EXPECT_EQ(answer.Cables->Coassial.Chosen, (TDefaultCableRef{QStringLiteral("RG6"), QStringLiteral("{A}")}));
    // The answer names the row that was shown as selected: the unmatched FO9 is replaced by FO1
    // when OK is pressed. A list without rows leaves its choice unset.
    EXPECT_EQ(answer.Cables->Fiber.Chosen, (TDefaultCableRef{QStringLiteral("FO1"), QStringLiteral("{A}")}));
    EXPECT_FALSE(answer.Cables->Grafic.Chosen.IsSet());
    EXPECT_EQ(answer.Update.HttpProxyPort, 8080);
    EXPECT_EQ(answer.Update.AutoUpdate, 3);
}

// With just the update page listed, the optional parts are absent on the way in and must be absent
// in the answer too, so that the caller does not take defaults for settings the user never saw.
TEST(OptionsForm, TheUpdateOnlyFormWritesBackItsSevenValuesAlone) {
    TOptionsForm form;
    form.Pages = {QStringLiteral("tbAggiornamento")};
    form.StartPage = QStringLiteral("tbAggiornamento");
    TParamsOndaschemaModel model(form);
    EXPECT_EQ(model.StartPage(), QStringLiteral("tbAggiornamento"));
    // Turning the proxy on comes before the port is checked, as the port's rule applies while the
    // proxy is used.
    model.SetChecked(QStringLiteral("ckProxy"), true);
    model.TextEdited(QStringLiteral("edProxyHost"), QStringLiteral("proxy.lan"));
    model.TextEdited(QStringLiteral("edProxyUser"), QStringLiteral("io"));
    model.TextEdited(QStringLiteral("edProxyPass"), QStringLiteral("segreto"));
    model.SetChecked(QStringLiteral("ckAutoUpdate"), false);
    model.SetPeriod(4);
    // A port that is no whole number keeps OK from closing while the proxy is used.
    model.TextEdited(QStringLiteral("edProxyPort"), QStringLiteral("80a"));
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("edProxyPort")));
    model.TextEdited(QStringLiteral("edProxyPort"), QStringLiteral("3128"));
    ASSERT_FALSE(model.OKButtonClick());
    TOptionsForm answer;
    model.Answer(answer);
    EXPECT_FALSE(answer.Editor || answer.UserData || answer.Cables);
    EXPECT_TRUE(answer.Update.HttpUsaProxy);
    EXPECT_EQ(answer.Update.HttpProxy, QStringLiteral("proxy.lan"));
    EXPECT_EQ(answer.Update.HttpProxyPort, 3128);
    EXPECT_EQ(answer.Update.HttpProxyUser, QStringLiteral("io"));
    EXPECT_EQ(answer.Update.HttpProxyPass, QStringLiteral("segreto"));
    EXPECT_FALSE(answer.Update.AutoUpdateEnabled);
    EXPECT_EQ(answer.Update.AutoUpdate, 4);
}

// The dialog supplies name and size, while colour and style come from the font the page already
// had.
TEST(OptionsForm, AFontIsPickedWithoutTheDefaultEntryAndKeepsColourAndStyle) {
    TScripted ui;
    TParamsOndaschemaModel model(FullOptions());
    const QString button = QStringLiteral("BtnFontTP");
    ui.UI.AnswerForm<TFontDialogForm>(ModalResultCancel);
    // A cancelled dialog reports false, so the caller knows that there is no new font to show.
    EXPECT_FALSE(model.PickFont(button));
    ui.UI.AnswerForm<TFontDialogForm>(ModalResultOk, [](TFontDialogForm& f) {
        f.Name = QStringLiteral("Arial");
        f.Size = 12;
        f.Charset = 0;
        f.Valid = true;
    });
    ASSERT_TRUE(model.PickFont(button));
    // The request keeps what the dialog was opened with: Courier at 7, even though the script has
    // since answered Arial at 12.
    const TFontDialogForm& asked = ui.UI.FormRequest<TFontDialogForm>();
    EXPECT_FALSE(asked.AddDefaultCharset);
    EXPECT_EQ(asked.Name, QStringLiteral("Courier"));
    EXPECT_EQ(asked.Size, 7);
    // Grey 0xC0C0C0 and Italic are those of FullOptions; just the name and the size have changed.
    EXPECT_EQ(model.Font(button), (TFontSpec{QStringLiteral("Arial"), 0, 0xC0C0C0, 12, TFontSpec::Italic}));
    EXPECT_EQ(model.FontText(button), QStringLiteral("Arial, 12"));
}

} // namespace
