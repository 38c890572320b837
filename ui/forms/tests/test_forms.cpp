// Every form of the device editing on real widgets: the title and the captions by number, an
// edit and OK writing the field the model reads, the close refused while cancel is not
// allowed, the read-only view; and the keyboard and focus rules every form keeps.

#include "FormDriver.h"
#include "WidgetEnvironment.h"

#include "Amplificatori.h"
#include "CavoEdit.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "FmParamsDirezione.h"
#include "ImmagineSimbolo.h"
#include "JCad.h"
#include "Lines.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "Ottici.h"
#include "PCDispositivo.h"
#include "Rectangles.h"
#include "RicercaAvanzataModel.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "DialoghiProgetto.h"
#include "Sorgenti.h"
#include "TestPoint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

using namespace formtests;

namespace {

QString Caption(int n) {
    return CaptionText(n);
}

QString LabelText(const TDrivenForm& form, const char* name) {
    auto* label = form.Control<QLabel>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(FormPattern, TitleCaptionsAndTheReadOnlyView) {
    // The scripted services are declared before the form and so destroyed after it; a message
    // shown while the form goes away still finds them.
    TScriptedScope ui;
    TLinkToForm link;
    link.LinkName = QStringLiteral("Link1");
    // Read-only is combined here with a forbidden cancel. The second rule alone would keep the
    // form open, and read-only has to win over it.
    link.ReadOnly = true;
    link.CancelAllowed = false;
    TDrivenForm form(link);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().windowTitle(), QStringLiteral("Ondaschema 1.0 (Sola lettura)"));
    EXPECT_EQ(LabelText(form, "lbNome"), Caption(105));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("OKButton"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("AnnullaButton"))->text(), QStringLiteral("Annulla"));
    EXPECT_FALSE(form.Control(QStringLiteral("OKButton"))->isEnabled());
    // Read-only: the form can always be closed, even without cancel.
    form.Dialog().close();
    EXPECT_FALSE(form.Dialog().isVisible());
    EXPECT_EQ(form.Dialog().result(), QDialog::Rejected);
}

TEST(FormPattern, WithoutCancelOnlyASuccessfulOKCloses) {
    TScriptedScope ui;
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    testPoint.CancelAllowed = false;
    // TP2 counts as taken, which makes the first OK below fail; Soggiorno is not in the list and
    // passes.
    testPoint.UsedNames = {QStringLiteral("TP1"), QStringLiteral("TP2")};
    TDrivenForm form(testPoint);
    ASSERT_TRUE(form.Opened());
    EXPECT_FALSE(form.Control(QStringLiteral("AnnullaButton"))->isEnabled());
    form.Dialog().close(); // the title bar
    EXPECT_TRUE(form.Dialog().isVisible());
    // A QDialog rejects itself on Escape by default, so the rule has to hold for the key as well
    // as for the title bar.
    QTest::keyClick(&form.Dialog(), Qt::Key_Escape);
    EXPECT_TRUE(form.Dialog().isVisible());

    form.Type(QStringLiteral("EditNome"), QStringLiteral("TP2"));
    // The refused name leaves three things to see: the form still open, exactly one message, and
    // the focus back on the edit at fault although the click went to OK.
    EXPECT_FALSE(form.Confirm());
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(68)});
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("EditNome")));

    form.Type(QStringLiteral("EditNome"), QStringLiteral("Soggiorno"));
    form.Click(QStringLiteral("ckVisualizzaCalcolo"));
    // Confirm also writes the answer into the contract, so the new name and the tick can be read
    // from it after this call.
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(testPoint.Name, QStringLiteral("Soggiorno"));
    EXPECT_TRUE(testPoint.ShowValues);
}

TEST(FormPattern, TheFocusStartsOnTheFirstControlAndTabReachesTheButtonsLast) {
    TScriptedScope ui;
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    TDrivenForm form(testPoint);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("EditNome")));
    QStringList order;
    // Three controls take the focus and four tabs are sent, so the last one shows that the order
    // wraps round to where it began. Each key goes to whichever widget has the focus at that
    // moment.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(form.FocusWidget(), Qt::Key_Tab);
        order.append(form.FocusWidget()->objectName());
    }
    // The outer parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ(order, (QStringList{"ckVisualizzaCalcolo", "OKButton", "AnnullaButton", "EditNome"}));
}

TEST(FormPattern, EnterMovesTheFocusToOKAndPressesNothing) {
    TScriptedScope ui;
    TLinkFromForm link;
    link.LinkName = QStringLiteral("Link1");
    link.LinkToNames = {QStringLiteral("Link2"), QStringLiteral("Link3")};
    TDrivenForm form(link);
    ASSERT_TRUE(form.Opened());
    form.Focus(QStringLiteral("ComboLink"));
    auto* combo = form.Control<QComboBox>(QStringLiteral("ComboLink"));
    // Two names give three rows, because row 0 is not one of them; index 2 is Link3. The index is
    // read again after Enter to show that the key left the choice alone.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("OKButton")));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(form.Dialog().isVisible());
    // Enter on the focused OK button presses nothing either; Space does.
    QTest::keyClick(form.FocusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form.Dialog().isVisible());
    QTest::keyClick(form.FocusWidget(), Qt::Key_Space);
    EXPECT_FALSE(form.Dialog().isVisible());
    // The form was closed by the key and not through Confirm, so WriteAnswer has not run and the
    // contract still holds its empty partner.
    EXPECT_EQ(link.PartnerName, QString()) << "the answer is written by the session";
}

TEST(FormPattern, ExitChecksRunWhenTheFocusMovesInsideTheFormButNotToAnnulla) {
    TScriptedScope ui;
    TRxOpticalParamsForm receiver;
    receiver.Cso = 60;
    receiver.Ctb = 55;
    TDrivenForm form(receiver);
    ASSERT_TRUE(form.Opened());
    // Type moves the focus to the edit before it writes, so the move that follows is the one that
    // leaves the field: towards Annulla without a check, towards another field with one.
    form.Type(QStringLiteral("edCSO"), QStringLiteral("0"));
    form.Focus(QStringLiteral("AnnullaButton"));
    EXPECT_TRUE(ui.Messages().isEmpty()) << "no check on the way to Annulla";
    form.Type(QStringLiteral("edCSO"), QStringLiteral("-1"));
    form.Focus(QStringLiteral("edCTB"));
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(169)});
    // The move to edCTB is undone: the field with the refused value takes the focus back.
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("edCSO")));

    // OK runs the checks first: the refused value is neither confirmed nor dropped.
    EXPECT_FALSE(form.Confirm());
    // One message came from leaving the field and one from OK, so the check reported once for each
    // attempt.
    EXPECT_EQ(ui.Messages().size(), 2);
    EXPECT_EQ(form.Control<QLineEdit>(QStringLiteral("edCSO"))->text(), QStringLiteral("-1"));
    form.Type(QStringLiteral("edCSO"), QStringLiteral("61"));
    // The box puts TCanaleTV::Infinite in place of a number and locks its edit, so the 55 the
    // contract came with is not returned.
    form.Click(QStringLiteral("cbCTBInfinito"));
    EXPECT_FALSE(form.Control(QStringLiteral("edCTB"))->isEnabled());
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(receiver.Cso, 61);
    EXPECT_EQ(receiver.Ctb, TCanaleTV::Infinite);
    // Nothing in this test sets CN, so infinite is what an untouched receiver gives back.
    EXPECT_EQ(receiver.CN, TCanaleTV::Infinite);
}

// ---- every form: its title and a text by number, an edit and OK, the refused close, read-only

// The text a control shows: a label's, a button's, a group box's title, a tab's.
QString ShownText(const TDrivenForm& form, const QString& name) {
    // The lookup may give null; qobject_cast passes null through, so each test below simply fails
    // and the function falls to its last line.
    QWidget* control = form.Control(name);
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    // QAbstractButton covers push buttons, check boxes and radio buttons alike, so one cast serves
    // the captions of all three.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is found two
    // parents above the page. The conditional covers a control that has no parent.
    if (control)
        if (auto* tabs = qobject_cast<QTabWidget*>(
                control->parentWidget() ? control->parentWidget()->parentWidget() : nullptr))
            return tabs->tabText(tabs->indexOf(control));
    // A name that is not found, or a control of another kind outside a tab, returns a text holding
    // the name, which the failed comparison then prints.
    return QStringLiteral("<no control %1>").arg(name);
}

// The caller owns the returned pointer and has to wrap it. The calculation frequency is the middle
// of the band: edges of 3000 and 3008 give 3004.
TCanaleTV* Channel(const char* name, double lower, double upper) {
    auto* channel = new TCanaleTV;
    channel->SetName(QLatin1String(name));
    channel->SetLabel(channel->Name());
    channel->SetLowerEdge(lower);
    channel->SetUpperEdge(upper);
    channel->SetCalcFrequency((lower + upper) / 2);
    channel->SetModulationText(QStringLiteral("COFDM"), false);
    channel->Active = true;
    return channel;
}

// Text is what the combos show and what is typed to choose a row: for RG6 it is "Cavo RG6 -
// Catalogo". LibraryId and Library get the same key, which the search contracts list among their
// libraries.
TArticleRow CableRow(const char* code) {
    TArticleRow row;
    row.RowKind = TArticleRow::rkCable;
    row.Code = QLatin1String(code);
    row.LibraryId = row.Library = QStringLiteral("{L}");
    row.LibraryName = QStringLiteral("Catalogo");
    row.Article = QStringLiteral("Cavo ") + row.Code;
    row.Text = row.Article + QStringLiteral(" - Catalogo");
    row.CableClass = QStringLiteral("TCavoCoassiale");
    return row;
}

// It starts from a cable row and changes the kind, the class and the article but leaves Text as it
// was: TAP has the article "Dispositivo TAP" and the text "Cavo TAP - Catalogo". The quick
// searches below compare and type that text, so a change here has to be followed there.
TArticleRow DeviceRow(const char* code, int kind) {
    TArticleRow row = CableRow(code);
    row.RowKind = TArticleRow::rkDevice;
    row.CableClass.clear();
    row.DeviceKind = kind;
    row.Article = QStringLiteral("Dispositivo ") + row.Code;
    return row;
}

// An advanced search of devices: the criteria typed, the search run, the first result picked.
std::function<void(const TDrivenForm&)> SearchAndPick(const char* article, int kindRow) {
    // Both arguments are captured by value. The article is a string literal, so the pointer stays
    // valid in the static table that keeps this function. A kindRow of 0 leaves the kind combo as
    // the form opened it.
    return [article, kindRow](const TDrivenForm& form) {
        if (kindRow > 0) form.Control<QComboBox>(QStringLiteral("cbTipo"))->setCurrentIndex(kindRow);
        form.Type(QStringLiteral("edArticolo"), QLatin1String(article));
        form.Click(QStringLiteral("RicercaButton"));
        auto* grid = form.Control<QTableWidget>(QStringLiteral("GridDispositivi"));
        // AMP is the single hit both ways: "amp" finds it in spite of the small letters, and with
        // an empty article row 2 of cbTipo selects device kind 1, which TAP, of kind 0, does not
        // have. Any other count ends the lambda here with nothing picked.
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("AMP"));
        grid->setCurrentCell(0, 1);
    };
}

std::unique_ptr<TFormData> DeviceSearch(int kind) {
    // The answer is a position in Articles, so AMP is 1 there although it is row 0 of the grid of
    // results.
    auto f = std::make_unique<TAdvancedSearchForm>();
    f->Kind = kind;
    f->Articles = {DeviceRow("TAP", 0), DeviceRow("AMP", 1), CableRow("RG6")};
    f->Libraries = {{QStringLiteral("{L}"), QStringLiteral("Catalogo")}};
    return f;
}

std::unique_ptr<TFormData> QuickSearch(int kind) {
    auto f = std::make_unique<TQuickSearchForm>();
    f->Kind = kind;
    f->Articles = {DeviceRow("TAP", 0), DeviceRow("AMP", 1), CableRow("RG6")};
    f->Libraries = {{QStringLiteral("{L}"), QStringLiteral("Catalogo")}};
    // The remembered choice is RG6, the last article. The edits in the table choose another one,
    // so an answer that is still 2 means the edit had no effect.
    f->Index = 2;
    return f;
}

// RG11 and RG6 in use; RG11 may become RG6, RG6 either RG59 or RG11.
std::unique_ptr<TFormData> Substitution(QLatin1String name) {
    auto f = std::make_unique<TSubstitutionForm>();
    f->Form = name;
    // Each entry pairs an article in use with its candidates, in data order. The combos sort by
    // text, so positions on screen and in the answer differ: RG6 is entry 0 here but the second
    // row shown.
    f->Articles = {{CableRow("RG6"), {CableRow("RG59"), CableRow("RG11")}}, {CableRow("RG11"), {CableRow("RG6")}}};
    return f;
}

// One row of the table that the last test runs through. Make is called anew for each pass, so no
// pass sees the contract of another; Edit acts on the open form, and Check reads the contract once
// OK has written it.
struct TSmoke {
    // The object name the opened dialog must have. The form is picked by the contract and not by
    // this name, so a contract that opens another form is caught.
    const char* Form;
    // The contract, with the cancel rule and the read-only flag where the contract has them.
    std::function<std::unique_ptr<TFormData>(bool cancelAllowed, bool readOnly)> Make;
    const char* Control;
    QString Text; // what the control shows, by number
    std::function<void(const TDrivenForm&)> Edit;
    std::function<void(const TFormData&)> Check;
    // Both default to true, so a row that says nothing goes through the two further passes. A row
    // whose Make ignores one of the flags has to switch the matching one off, or the pass would
    // test a rule its contract was not given.
    bool HasCancelRule = true;
    bool HasReadOnly = true;
};

// The contract is taken by value and moved to the heap under its base type, so one that owns
// copied lists or callbacks is handed over without another copy.
template <class T> std::unique_ptr<TFormData> Made(T contract) {
    return std::make_unique<T>(std::move(contract));
}

const std::vector<TSmoke>& Smokes() {
    // The table is built on the first call and kept until the program ends. CaptionText therefore
    // runs when a test asks for the table and not during static initialisation.
    static const std::vector<TSmoke> smokes = {
        {"Tfm_params_amplificatore",
         [](bool cancel, bool readOnly) {
             TListStadiAmplificatore stages;
             auto stage = std::make_unique<TStadioAmplificatore>();
             stage->StageName = QStringLiteral("TV");
             stage->Band = std::make_unique<TBanda>(47, 862);
             stage->Gain = 30;
             // The expected label is derived from the gain and this range: 30 - 10 = 20 gives the
             // lower end and 30 the upper one. The 25 typed in the edit lies between them.
             stage->GainRange = 10;
             stage->GainSet = 30;
             stages.Add(std::move(stage));
             TAmplifierParamsForm f;
             f.Stages = TCopyOf<TListStadiAmplificatore>(stages);
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "S0/LabelGuadagno", QStringLiteral("Guadagno: (20dB <> 30dB):"),
         [](const TDrivenForm& form) { form.Type(QStringLiteral("S0/EditGuadagno"), QStringLiteral("25")); },
         [](const TFormData& data) {
             EXPECT_EQ(dynamic_cast<const TAmplifierParamsForm&>(data).Stages->Item(0).GainSet, 25);
         }},
        {"Tfm_params_cavo",
         [](bool cancel, bool readOnly) {
             TCableParamsForm f;
             // The cancel rule travels in Mode for this contract and not in a CancelAllowed flag:
             // 0 is the value with which the close is refused.
             f.Mode = cancel ? 1 : 0;
             f.ReadOnly = readOnly;
             f.CableArticles = {CableRow("RG6"), CableRow("RG11")};
             // Both ends ask for the same thing, so the form opens; ends that want different
             // classes are refused before it shows, as the cable test further down checks.
             f.Start = f.End = TCableNeed{QStringLiteral("qualsiasi"), 1};
             f.Code = QStringLiteral("RG6");
             f.LibraryId = QStringLiteral("{L}");
             f.Length = 10;
             return Made(std::move(f));
         },
         "lbLunghezza", CaptionText(44),
         [](const TDrivenForm& form) {
             form.Type(QStringLiteral("Lunghezza"), QStringLiteral("12.5"));
             // The combo is sorted by text, and "Cavo RG11" comes before "Cavo RG6". Row 0 is thus
             // RG11, the second article of the contract, and choosing it changes the code from
             // RG6.
             form.Control<QComboBox>(QStringLiteral("ComboCavi"))->setCurrentIndex(0);
             form.Click(QStringLiteral("ckStyleProgetto"));
         },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TCableParamsForm&>(data);
             EXPECT_EQ(f.Length, 12.5);
             EXPECT_EQ(f.Code, QStringLiteral("RG11"));
             EXPECT_TRUE(f.ApplyStyleToEqual);
         }},
        {"Tfm_params_linkto",
         [](bool cancel, bool readOnly) {
             TLinkToForm f;
             f.LinkName = QStringLiteral("Link1");
             // The names in use are reached through a callback and not a list. Link9, typed below,
             // passes it; Link2 would not.
             f.NameIsFree = [](const QString& name) { return name != QLatin1String("Link2"); };
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "lbNome", CaptionText(105),
         [](const TDrivenForm& form) {
             form.Type(QStringLiteral("NomeCollegamento"), QStringLiteral("Link9"));
         },
         [](const TFormData& data) {
             EXPECT_EQ(dynamic_cast<const TLinkToForm&>(data).LinkName, QStringLiteral("Link9"));
         }},
        {"Tfm_params_linkfrom",
         [](bool cancel, bool readOnly) {
             TLinkFromForm f;
             f.LinkName = QStringLiteral("Link2");
             f.LinkToNames = {QStringLiteral("Link1")};
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "lbPartenza", CaptionText(104),
         [](const TDrivenForm& form) {
             // Row 1 is the one partner name offered; row 0 comes before the names and is not a
             // link.
             form.Control<QComboBox>(QStringLiteral("ComboLink"))->setCurrentIndex(1);
         },
         [](const TFormData& data) {
             EXPECT_EQ(dynamic_cast<const TLinkFromForm&>(data).PartnerName, QStringLiteral("Link1"));
         }},
        {"Tfm_params_pettine",
         [](bool cancel, bool readOnly) {
             TCombParamsForm f;
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "RadioUscita", CaptionText(111),
         [](const TDrivenForm& form) {
             form.Focus(QStringLiteral("EditNumero"));
             // The spin responds to the key only with the focus set just before. One step up gives
             // the 5 checked below, so the count starts from 4.
             QTest::keyClick(form.Control(QStringLiteral("EditNumero")), Qt::Key_Up);
             form.Click(QStringLiteral("RadioUscita"));
         },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TCombParamsForm&>(data);
             EXPECT_EQ(f.ConductorCount, 5);
             EXPECT_FALSE(f.SinglesToMulti);
         }},
        {"Tfm_params_miscelatore",
         [](bool cancel, bool readOnly) {
             TDirectionForm f;
             // One contract type serves both the mixer and the splitter, so Form has to tell the
             // registry which dialog to open.
             f.Form = FormNames::ParamsMiscelatore;
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "lbUtilizza", CaptionText(106),
         [](const TDrivenForm& form) {
             // Row 1 is the reversed use, so the answer must turn NormalDirection to false.
             form.Control<QComboBox>(QStringLiteral("ComboTipo"))->setCurrentIndex(1);
         },
         [](const TFormData& data) {
             EXPECT_FALSE(dynamic_cast<const TDirectionForm&>(data).NormalDirection);
         }},
        {"Tfm_params_partitore",
         [](bool cancel, bool readOnly) {
             TDirectionForm f;
             f.Form = FormNames::ParamsPartitore;
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "lbUtilizza", CaptionText(107),
         [](const TDrivenForm& form) {
             // Nothing is changed here: the caption of the second row is read, and a plain OK must
             // leave the direction normal.
             EXPECT_EQ(form.Control<QComboBox>(QStringLiteral("ComboTipo"))->itemText(1), CaptionText(185));
         },
         [](const TFormData& data) {
             EXPECT_TRUE(dynamic_cast<const TDirectionForm&>(data).NormalDirection);
         }},
        {"Tfm_params_sorgente",
         [](bool, bool readOnly) {
             TSourceParamsForm f;
             TListBande bands;
             // The band has room for the channel already there, from 3000 to 3008, and for the one
             // added at 3050.
             bands.Add(3000, 3100);
             f.Bands = TCopyOf<TListBande>(bands);
             TListCanaliTV channels;
             // The list takes over the channel that the helper allocated, so the raw pointer is
             // wrapped in the same expression and has an owner from the start.
             channels.Add(std::unique_ptr<TCanaleTV>(Channel("C1", 3000, 3008)));
             f.Channels = TCopyOf<TListCanaliTV>(channels);
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "lbLarghezzaBanda", CaptionText(128),
         [](const TDrivenForm& form) {
             EXPECT_EQ(form.Control<QLineEdit>(QStringLiteral("EditNome"))->text(), QStringLiteral("C1"));
             form.Type(QStringLiteral("EditNome"), QStringLiteral("C2"));
             form.Type(QStringLiteral("EditFR"), QStringLiteral("3050"));
             // The typed name and frequency become a new channel. C1 was on show while its name
             // was typed over, so the count of two checked below proves that the button added one
             // and did not rename it.
             form.Click(QStringLiteral("AddButton"));
         },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TSourceParamsForm&>(data);
             ASSERT_EQ(f.Channels->Count(), 2);
             EXPECT_EQ(f.Channels->Item(1).Label(), QStringLiteral("C2"));
             EXPECT_EQ(f.Channels->Item(1).CalcFrequency(), 3050);
         },
         false},
        {"Tfm_params_modulatore",
         [](bool cancel, bool readOnly) {
             TModulatorParamsForm f;
             f.Mode = 0;
             f.InputFreqMin = f.OutputFreqMin = 40;
             f.InputFreqMax = f.OutputFreqMax = 862;
             // The level starts at the upper limit, 30, and the 25 typed below stays within the
             // limits, so OK has no reason to refuse it.
             f.ValueMin = 20;
             f.ValueMax = 30;
             f.Value = 30;
             f.InputChannel = TCopyOf<TCanaleTV>(std::make_unique<TCanaleTV>());
             f.OutputChannel = TCopyOf<TCanaleTV>(std::make_unique<TCanaleTV>());
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "tbCanaleUscita", CaptionText(541),
         [](const TDrivenForm& form) { form.Type(QStringLiteral("EditSegnale"), QStringLiteral("25")); },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TModulatorParamsForm&>(data);
             EXPECT_EQ(f.Value, 25);
             // The edit types a level and touches no channel, yet E2 comes back where the contract
             // held a newly constructed one: the form chooses an output channel by itself.
             EXPECT_EQ(f.OutputChannel->Name(), QStringLiteral("E2"));
         }},
        {"Tfm_params_testpoint",
         [](bool cancel, bool) {
             TTestPointForm f;
             f.Name = QStringLiteral("TP1");
             f.CancelAllowed = cancel;
             return Made(std::move(f));
         },
         "ckVisualizzaCalcolo", CaptionText(131),
         [](const TDrivenForm& form) { form.Type(QStringLiteral("EditNome"), QStringLiteral("Bagno")); },
         [](const TFormData& data) {
             EXPECT_EQ(dynamic_cast<const TTestPointForm&>(data).Name, QStringLiteral("Bagno"));
         },
         true, false},
        {"Tfm_params_rxottico",
         [](bool cancel, bool readOnly) {
             TRxOpticalParamsForm f;
             f.CancelAllowed = cancel;
             f.ReadOnly = readOnly;
             return Made(std::move(f));
         },
         "cbCNInfinito", CaptionText(675),
         [](const TDrivenForm& form) {
             // The box starts ticked, so this click unticks it and frees the edit. Typing before
             // it would meet a disabled field.
             form.Click(QStringLiteral("cbCNInfinito"));
             form.Type(QStringLiteral("edCN"), QStringLiteral("48"));
         },
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TRxOpticalParamsForm&>(data).CN, 48); }},
        {"Tfm_scheda_dispositivo",
         [](bool, bool) {
             TDataSheetForm f;
             // The ampersand has to reach the label as it is, neither dropped nor doubled.
             f.Article = QStringLiteral("Derivatore & C.");
             f.Labour = false;
             return Made(std::move(f));
         },
         "labTipo", CaptionText(133),
         [](const TDrivenForm& form) {
             EXPECT_EQ(ShownText(form, QStringLiteral("lbArticolo")), QStringLiteral("Derivatore & C."));
             // Annulla is hidden on this sheet, and OK must still close it as accepted. The
             // contract gets no edit, so its check is empty.
             EXPECT_FALSE(form.Control(QStringLiteral("AnnullaButton"))->isVisible());
         },
         [](const TFormData&) {}, false, false},
        {"Tfm_ricercaavanzata_cavo",
         [](bool, bool) {
             TAdvancedSearchForm f;
             f.Kind = TAdvancedSearchForm::skCable;
             f.Articles = {CableRow("RG6"), CableRow("RG11")};
             f.Libraries = {{QStringLiteral("{L}"), QStringLiteral("Catalogo")}};
             f.Cable = TCableNeed{QStringLiteral("qualsiasi"), 0};
             return Made(std::move(f));
         },
         "lbLibreria", CaptionText(371),
         [](const TDrivenForm& form) {
             // The code is typed in small letters and must still find RG11, and RG11 alone.
             form.Type(QStringLiteral("edCodice"), QStringLiteral("rg11"));
             form.Click(QStringLiteral("RicercaButton"));
             auto* grid = form.Control<QTableWidget>(QStringLiteral("GridCavi"));
             ASSERT_EQ(grid->rowCount(), 1);
             EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), CaptionText(372));
             // Picking grid row 0 has to give 1 in the answer: Chosen counts in the contract's
             // articles, where RG11 comes after RG6, and not in the rows found.
             grid->setCurrentCell(0, 1);
         },
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TAdvancedSearchForm&>(data).Chosen, 1); },
         false, false},
        {"Tfm_ricercaavanzata_articolo",
         [](bool, bool) { return DeviceSearch(TAdvancedSearchForm::skArticle); }, "lbLibreria",
         CaptionText(378), SearchAndPick("amp", 0),
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TAdvancedSearchForm&>(data).Chosen, 1); },
         false, false},
        {"Tfm_ricercaavanzata_dispositivo",
         [](bool, bool) { return DeviceSearch(TAdvancedSearchForm::skDevice); }, "lbTipo", CaptionText(382),
         SearchAndPick("", 2),
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TAdvancedSearchForm&>(data).Chosen, 1); },
         false, false},
        {"Tfm_CercaArticoloLibreria", [](bool, bool) { return QuickSearch(TQuickSearchForm::qsArticle); },
         "OKButton", QStringLiteral("OK"),
         [](const TDrivenForm& form) {
             auto* combo = form.Control<QComboBox>(QStringLiteral("ComboArticoli"));
             ASSERT_NE(combo, nullptr);
             EXPECT_EQ(combo->currentText(), QStringLiteral("Cavo RG6 - Catalogo")); // the remembered row
             // The exact text of a row chooses it, highlighted or not.
             combo->lineEdit()->clear();
             // The text is typed into an emptied edit, with no row picked from the list. It equals
             // the Text of TAP, which is article 0, so the remembered 2 has to give way.
             QTest::keyClicks(combo->lineEdit(), QStringLiteral("Cavo TAP - Catalogo"));
         },
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TQuickSearchForm&>(data).Index, 0); }, false,
         false},
        {"Tfm_CercaDispositivoLibreria", [](bool, bool) { return QuickSearch(TQuickSearchForm::qsDevice); },
         "AnnullaButton", QStringLiteral("Annulla"),
         [](const TDrivenForm& form) {
             auto* combo = form.Control<QComboBox>(QStringLiteral("ComboDispositivi"));
             ASSERT_NE(combo, nullptr);
             EXPECT_EQ(combo->itemText(0), QStringLiteral("Cavo AMP - Catalogo")); // sorted
             // Row 0 of the sorted list is AMP, which is article 1 of the contract; the answer has
             // to be translated back from the row shown.
             combo->setCurrentIndex(0);
         },
         [](const TFormData& data) { EXPECT_EQ(dynamic_cast<const TQuickSearchForm&>(data).Index, 1); }, false,
         false},
        {"Tfm_sostituzionecavo", [](bool, bool) { return Substitution(FormNames::SostituzioneCavo); },
         "TipoSostituzione", CaptionText(147),
         [](const TDrivenForm& form) {
             auto* articles = form.Control<QComboBox>(QStringLiteral("ComboCavi"));
             auto* replacements = form.Control<QComboBox>(QStringLiteral("ComboSostituti"));
             ASSERT_TRUE(articles && replacements);
             EXPECT_EQ(ShownText(form, QStringLiteral("TipoSostituzione2")), CaptionText(150));
             EXPECT_EQ(replacements->count(), 1); // RG11's: RG6 only
             articles->setCurrentIndex(1);          // RG6
             ASSERT_EQ(replacements->count(), 2);
             EXPECT_EQ(replacements->itemText(0), QStringLiteral("Cavo RG11 - Catalogo"));
             // The candidates of RG6 are shown as RG11, RG59 but stored as RG59, RG11, so row 1 on
             // screen is candidate 0 in the answer.
             replacements->setCurrentIndex(1); // RG59
             form.Control<QAbstractButton>(QStringLiteral("TipoSostituzione2"))->setChecked(true);
         },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TSubstitutionForm&>(data);
             // Row 1 was chosen in both combos and both answers are 0, which proves that the
             // sorted rows are mapped back to the contract's order. The scope is the number at the
             // end of the radio button's name.
             EXPECT_EQ(f.Article, 0);
             EXPECT_EQ(f.Replacement, 0);
             EXPECT_EQ(f.Scope, 2);
         },
         false, false},
        {"Tfm_SostituzioneDispositivo", [](bool, bool) { return Substitution(FormNames::SostituzioneDispositivo); },
         "OKButton", CaptionText(156),
         [](const TDrivenForm& form) {
             auto* articles = form.Control<QComboBox>(QStringLiteral("ComboDispositivi"));
             ASSERT_NE(articles, nullptr);
             // A text that is no row: no article, no candidates.
             articles->lineEdit()->clear();
             QTest::keyClicks(articles->lineEdit(), QStringLiteral("RG"));
             EXPECT_EQ(form.Control<QComboBox>(QStringLiteral("ComboSostituti"))->count(), 0);
         },
         [](const TFormData& data) {
             const auto& f = dynamic_cast<const TSubstitutionForm&>(data);
             // OK is accepted even with no article chosen; the answer then holds -1 for both,
             // which the caller has to tell apart from entry 0.
             EXPECT_EQ(f.Article, -1);
             EXPECT_EQ(f.Replacement, -1);
         },
         false, false},
        {"Tfm_scheda_libreria",
         [](bool, bool) {
             TLibrarySheetForm f;
             f.Guid = QStringLiteral("{5466BABE-6356-4311-B71A-7716BAB8F6C5}");
             f.Currency = QStringLiteral("EUR (Euro)");
             // This flag alone decides whether the nation is seen; the currency, which has a text,
             // stays visible in the same dialog.
             f.ShowNation = false;
             f.DeviceCount = 12;
             return Made(std::move(f));
         },
         "tbStatistiche", CaptionText(359),
         [](const TDrivenForm& form) {
             EXPECT_EQ(ShownText(form, QStringLiteral("lbGUID")), QStringLiteral("{5466BABE-6356-4311-B71A-7716BAB8F6C5}"));
             EXPECT_EQ(ShownText(form, QStringLiteral("lbNome")), QStringLiteral("GUID"));
             EXPECT_EQ(ShownText(form, QStringLiteral("lbValuta")), CaptionText(360));
             EXPECT_EQ(ShownText(form, QStringLiteral("NumeroDispositivi")), QStringLiteral("12"));
             EXPECT_TRUE(form.Control(QStringLiteral("Valuta"))->isVisibleTo(&form.Dialog()));
             EXPECT_FALSE(form.Control(QStringLiteral("Nazione"))->isVisibleTo(&form.Dialog()));
             EXPECT_FALSE(form.Control(QStringLiteral("AnnullaButton"))->isVisible());
         },
         [](const TFormData&) {}, false, false},
    };
    return smokes;
}

TEST(CableForm, TheSearchOpensByNameAndACableWithoutArticleIsRefusedBeforeItShows) {
    TScriptedScope ui;
    TCableParamsForm cable;
    cable.Mode = 1;
    cable.CableArticles = {CableRow("RG6"), CableRow("RG11")};
    // Both ends want the class that the article rows carry, so the form opens and the search can
    // be given that same class.
    cable.Start = cable.End = TCableNeed{QStringLiteral("TCavoCoassiale"), 1};
    cable.Code = QStringLiteral("RG6");
    cable.LibraryId = QStringLiteral("{L}");
    {
        TDrivenForm form(cable);
        // The answer has to be scripted before the click, because the nested search is asked for
        // and answered while the click is handled. Chosen = 1 picks RG11 from the articles.
        ui.UI.AnswerForm<TAdvancedSearchForm>(ModalResultOk,
                                              [](TAdvancedSearchForm& search) { search.Chosen = 1; });
        form.Click(QStringLiteral("SearchButton"));
        // The recorded request shows what the cable form passed on: the name of the search form
        // and the class that both ends need, so the search starts with the right restriction.
        const TAdvancedSearchForm& asked = ui.UI.FormRequest<TAdvancedSearchForm>();
        EXPECT_EQ(asked.FormName(), QStringLiteral("Tfm_ricercaavanzata_cavo"));
        EXPECT_EQ(asked.Cable.CableClass, QStringLiteral("TCavoCoassiale"));
        EXPECT_EQ(form.Control<QComboBox>(QStringLiteral("ComboCavi"))->currentText(), CableRow("RG11").Text);
        ASSERT_TRUE(form.Confirm());
        EXPECT_EQ(cable.Code, QStringLiteral("RG11"));
    }
    // Ends that want different classes: message 37 and the form ends cancelled unseen.
    ui.UI.Clear();
    cable.End = TCableNeed{QStringLiteral("TFibraOttica"), 1};
    // The plans are declared before the registry that the device forms are registered in with
    // them, and so are destroyed after it, in the same order as the members of TDrivenForm.
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    // The session is used directly because TDrivenForm shows the dialog as soon as it is open, and
    // here the refusal has to come before anything is seen.
    std::unique_ptr<TFormSession> session = registry.Open(cable);
    ASSERT_TRUE(session);
    // No click or timer is prepared, so Exec can return only because the form refuses to start; a
    // dialog that did open would block the test.
    EXPECT_EQ(session->Exec(), ModalResultCancel);
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(37)});
    EXPECT_FALSE(session->Dialog().isVisible());
}

// The picture record of a symbol 200 x 100 units: a dark box on its left half and a line
// across the right half off its middle, so that a half turn shows.
QByteArray SymbolRecord() {
    TJCad cad(nullptr, nullptr, nullptr, nullptr, false);
    TPCDispositivo symbol(cad.LayerAt(slBase), &cad);
    symbol.BlockName = QStringLiteral("Symbol");
    // The box fills x from 0 to 100 of the 200 units over the full height, so it is dark at any
    // height of the left half.
    symbol.AddFigure(std::make_unique<TRectangle>(0, 0, 100, 100, 1, psSolid, 0, bsSolid, 0x000000,
                                                  cad.LayerAt(slBase), true, &cad));
    // The line runs at 25 of the 100 units of height, a quarter of the way down. A half turn takes
    // it to the left half at 75, where a mere mirroring from left to right would leave it at 25.
    symbol.AddFigure(
        std::make_unique<TLine>(100, 25, 200, 25, 1, psSolid, 0, rsNone, cad.LayerAt(slBase), true, &cad));
    TMSImmagine image;
    symbol.SaveToStream(image);
    image.SetPosition(0);
    // These bounds give the picture its 200 x 100 extent, from which the two to one shape of the
    // preview follows.
    image.Right = 200;
    image.Bottom = 100;
    TMemoryStream record;
    image.SaveToStream(record);
    return record.Bytes();
}

TEST(DirectionForm, TheReversedChoiceTurnsThePreviewByHalfATurn) {
    const QByteArray record = SymbolRecord();
    const QImage upright = SymbolPreview(record, false).toImage();
    const QImage turned = SymbolPreview(record, true).toImage();
    ASSERT_FALSE(upright.isNull());
    // A half turn keeps width and height, so the two images have to agree in size.
    ASSERT_EQ(turned.size(), upright.size());
    // 20 x 10 mm at one and a half times: 30 x 15 mm at the screen's resolution.
    EXPECT_NEAR(double(upright.width()) / upright.height(), 2.0, 0.1);
    // The position is given as fractions, so the checks do not depend on the screen's resolution:
    // in an image 101 pixels wide, 0.25 is column 25. The factor of width - 1 keeps a fraction of
    // 1 inside the image.
    const auto dark = [](const QImage& image, double x, double y) {
        return qGray(image.pixel(int(x * (image.width() - 1)), int(y * (image.height() - 1)))) < 128;
    };
    EXPECT_TRUE(dark(upright, 0.25, 0.5)) << "the box on the left";
    // The height of 0.45 keeps clear of the line at 0.25. The turned image is tested at the
    // matching point: a half turn takes (0.75, 0.45) to (0.25, 0.55).
    EXPECT_FALSE(dark(upright, 0.75, 0.45));
    EXPECT_TRUE(dark(turned, 0.75, 0.5)) << "turned: the box on the right";
    EXPECT_FALSE(dark(turned, 0.25, 0.55));
    // A record that cannot be read as a picture gives a null pixmap, so a caller can test the
    // result before showing it.
    EXPECT_TRUE(SymbolPreview(QByteArray("not a symbol"), false).isNull());

    // The form shows the preview of its choice at once.
    TScriptedScope ui;
    TDirectionForm mixer;
    mixer.Form = FormNames::ParamsMiscelatore;
    mixer.Symbol = record;
    TDrivenForm form(mixer);
    auto* image = form.Control<QLabel>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    // The images are compared pixel by pixel, which works because both come from the same record.
    // A contract that sets no direction opens on the upright one.
    EXPECT_EQ(image->pixmap().toImage(), upright);
    form.Control<QComboBox>(QStringLiteral("ComboTipo"))->setCurrentIndex(1);
    EXPECT_EQ(image->pixmap().toImage(), turned);
}

// F3's quick search: Enter in the combo confirms at once a text that chooses an article (as
// typed, completed inline, or by its code); another text leaves the form open, the focus on OK.
TEST(QuickSearchForm, EnterConfirmsATextThatChoosesAnArticleAtOnce) {
    // The text is the article, three spaces, a dash and the library. The case that types a whole
    // row has to repeat it exactly, spaces included.
    const auto row = [](const char* code, const char* article) {
        TArticleRow r;
        r.Code = QLatin1String(code);
        r.Article = QLatin1String(article);
        r.Text = r.Article + QStringLiteral("   - Catalogo");
        return r;
    };
    const struct {
        const char* Name;
        const char* Typed;
        int Chosen; // data row; -1: the form stays open
    } cases[] = {
        {"a code", "DER-218", 1},
        {"a code in small letters", "der-110", 0},
        {"an article completed inline", "Derivatore DR 21", 1},
        {"a whole row", "Partitore PT 2   - Catalogo", 2},
        {"no article", "XYZ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuickSearchForm contract;
        contract.Kind = TQuickSearchForm::qsDevice;
        contract.Articles = {row("DER-110", "Derivatore DR 110"), row("DER-218", "Derivatore DR 218"),
                             row("PAR-2", "Partitore PT 2")};
        // Each case opens on the third article, so the first four entries of the answer cannot be
        // explained by a lucky start except the whole row, which names that same article. The old
        // text is deleted before the typing.
        contract.Index = 2;
        TDrivenForm form(contract);
        ASSERT_TRUE(form.Opened());
        auto* combo = form.Control<QComboBox>(QStringLiteral("ComboDispositivi"));
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(combo->lineEdit(), nullptr);
        form.Focus(QStringLiteral("ComboDispositivi"));
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        // The keys go in one by one so that the inline completion works as for a user: "Derivatore
        // DR 21" can only grow into "Derivatore DR 218", since the other one starts with
        // "Derivatore DR 1".
        QTest::keyClicks(combo->lineEdit(), QString::fromUtf8(c.Typed));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        // A text that chooses nothing falls back to the general rule for Enter: the focus moves to
        // OK and the form stays. The case ends here because there is no answer to compare.
        if (c.Chosen < 0) {
            EXPECT_TRUE(form.Dialog().isVisible());
            EXPECT_EQ(form.FocusWidget(), form.Dialog().OKButton());
            continue;
        }
        ASSERT_FALSE(form.Dialog().isVisible()) << "one Enter closes the form";
        EXPECT_EQ(form.Dialog().result(), QDialog::Accepted);
        // Confirm would click an OK button that is already gone from the screen, so the answer is
        // written directly once the result has been checked.
        form.WriteAnswer();
        EXPECT_EQ(contract.Index, c.Chosen);
    }
}

// Each form goes through up to three passes: an edit confirmed, a close refused without cancel,
// and the read-only view. The trace names the form in a failure, since all share the same lines.
TEST(EveryForm, TitleTextsAnEditConfirmedTheRefusedCloseAndTheReadOnlyView) {
    for (const TSmoke& smoke : Smokes()) {
        SCOPED_TRACE(smoke.Form);
        // New scripted services for each form keep its messages apart, so those printed when OK is
        // refused belong to this form alone.
        TScriptedScope ui;
        {
            // First pass: cancel allowed and editing on. The contract is declared before the form,
            // which refers to it, and therefore outlives it.
            std::unique_ptr<TFormData> contract = smoke.Make(true, false);
            TDrivenForm form(*contract);
            ASSERT_TRUE(form.Opened());
            EXPECT_EQ(form.Dialog().objectName(), QLatin1String(smoke.Form));
            EXPECT_EQ(form.Dialog().windowTitle(), QStringLiteral("Ondaschema 1.0"));
            EXPECT_EQ(ShownText(form, QLatin1String(smoke.Control)), smoke.Text);
            // The focus starts on a control of the form (named as in its description), never
            // on a container that only holds controls, where typed keys would go nowhere.
            ASSERT_NE(form.FocusWidget(), nullptr);
            EXPECT_FALSE(form.FocusWidget()->objectName().isEmpty())
                << form.FocusWidget()->metaObject()->className();
            smoke.Edit(form);
            // When OK is refused, the messages shown are printed, which gives the reason. The
            // assertion also stops the check below from reading a contract that was not written.
            ASSERT_TRUE(form.Confirm()) << ui.Messages().join(QLatin1Char('|')).toStdString();
            smoke.Check(*contract);
        }
        // Second pass: the contract forbids the cancel, and a close as from the title bar must
        // leave the form on screen.
        if (smoke.HasCancelRule) {
            std::unique_ptr<TFormData> contract = smoke.Make(false, false);
            TDrivenForm form(*contract);
            form.Dialog().close();
            EXPECT_TRUE(form.Dialog().isVisible()) << "closed without cancel";
        }
        // Third pass: the same contract marked read-only. OK is disabled and the title says so;
        // nothing is edited or confirmed, so Check is not called.
        if (smoke.HasReadOnly) {
            std::unique_ptr<TFormData> contract = smoke.Make(true, true);
            TDrivenForm form(*contract);
            EXPECT_FALSE(form.Control(QStringLiteral("OKButton"))->isEnabled());
            EXPECT_EQ(form.Dialog().windowTitle(), QStringLiteral("Ondaschema 1.0 (Sola lettura)"));
        }
    }
}

} // namespace
