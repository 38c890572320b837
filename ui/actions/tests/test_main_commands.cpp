/*
 * Checks the main window's command table from two sides: which commands a window state enables,
 * and what each handler calls when it runs. State() builds a window state from a work mode and a
 * frozen flag; the tests adjust single fields and compare IsCommandEnabled or EnabledCommands with
 * expected values spelled out in rows. The handler tests run entries on two fake targets that log
 * calls as strings, one offering the parts of the whole window and one only those that act on a
 * single sheet. Other tests keep ids, parents, texts and shortcut keys consistent across the
 * table. No state is shared between tests; each builds its own.
 */
#include "MainCommands.h"

#include "SheetForms.h"
#include "Localizzazione.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// The enabled state over the twelve states: work modes 0 to 5, each first with an editable
// and then with a frozen current sheet ('1' enabled).
struct TModeRow {
    // The control's name as FindCommand takes it.
    const char* Id;
    // One character per state, by position. The mode test reads 12 of them (two per work mode);
    // the style test reuses the struct with 4, one per style kind 0 to 3.
    const char* Expected;
};

// The work modes in their numbers' order, the columns of the rows.
constexpr TSheetWorkMode Modes[] = {swmSelection, swmCable, swmDevice, swmFreeLine, swmCalculation, swmList};

// Undo and redo are set possible so that the undo rows show the effect of mode and freezing alone.
// The remaining fields keep their defaults: no style controls shown, no superseded items, and a
// null FormAvailable, which counts every form as having its dialog.
TCommandState State(TSheetWorkMode mode, bool frozen) {
    TCommandState state;
    state.WorkMode = mode;
    state.Frozen = frozen;
    state.CanUndo = true;
    state.CanRedo = true;
    return state;
}

// Pins the effect of DisabledIn, a command's own and its menu's, for a sample of commands. A
// change to a mode column in the table shows up here as a changed character.
TEST(MainCommands, EnabledOverModesAndFrozenSheets) {
    // Character 2 * mode + frozen belongs to a state. "101010100000" therefore means on in modes 0
    // to 3 while the sheet is editable (characters 0, 2, 4, 6), off when it is frozen, and off in
    // modes 4 and 5. ListaButton's "111111110011" is off in the calculation view alone, and
    // freezing makes no difference to it.
    const TModeRow rows[] = {
        // mode:                      0 1 2 3 4 5   (pairs: editable, frozen)
        {"Nuovo1", /*             */ "111111110000"},
        {"NuovoButton", /*        */ "111111110000"},
        {"aperto5", /*            */ "111111110000"},
        {"Esci1", /*              */ "111111111111"},
        {"SelectButton", /*       */ "111111111111"},
        {"InsertButton", /*       */ "101010100000"},
        {"ConnectButton", /*      */ "101010100000"},
        {"CalcoloButton", /*      */ "111111111100"},
        {"CalcoloDistribuzione1", "111111110000"},
        {"Undo1", /*              */ "101010100000"},
        {"UndoButton", /*         */ "101010100000"},
        {"Ripeti1", /*            */ "101010100000"},
        {"taglia1", /*            */ "101010100000"},
        {"TagliaButton", /*       */ "101010100000"},
        {"Portainprimopiano1", /* */ "101010100000"},
        {"DistibuisciVerticalmente1", "101010100000"},
        {"Ruota90DX1", /*         */ "101010100000"},
        {"Cercasuccessivo1", /*   */ "101010100000"},
        {"Salvaselezionecometemplate1", "101010100000"},
        {"CaricaTemplate1", /*    */ "101010100000"},
        {"VisualizzaNodi", /*     */ "111111110000"},
        {"VisualizzaGrafica", /*  */ "111111000000"},
        {"Zoom1", /*              */ "111111110000"},
        {"Ricalcololunghezzecavi1", "111111110000"},
        {"ZoompButton", /*        */ "111111111100"},
        {"AdattaPaginaButton", /* */ "111111111100"},
        {"cbZoom", /*             */ "111111111100"},
        {"PanButton", /*          */ "111111111100"},
        {"GrigliaButton", /*      */ "111111110000"},
        {"RighelloButton", /*     */ "111111110000"},
        {"SalvaImmagineSchema1", "111111111100"},
        {"LineaButton", /*        */ "101010100000"},
        {"ImageButton", /*        */ "101010100000"},
        {"InserimentoTesto1", /*  */ "111111110000"},
        {"ZoomSelButton", /*      */ "111111111100"},
        {"ListaButton", /*        */ "111111110011"},
        {"CercaArticoloinLibreria1", "101010100011"},
        // No style controls shown: the style combos are off in every mode.
        {"cbColorePen", /*        */ "000000000000"},
        {"cbFontSize", /*         */ "000000000000"},
    };
    for (const TModeRow& row : rows) {
        const TCommandDef* def = FindCommand(QLatin1String(row.Id));
        // ASSERT rather than EXPECT, because the pointer is dereferenced below. An unknown id ends
        // the whole test, so the rows after it are not checked.
        ASSERT_NE(def, nullptr) << row.Id;
        QString got;
        // Mode is the outer loop and frozen the inner one, which gives the pairs of the rows.
        // Swapping the loops would put the six editable states first and break the match with
        // Expected.
        for (TSheetWorkMode mode : Modes)
            for (bool frozen : {false, true})
                got += IsCommandEnabled(*def, State(mode, frozen)) ? u'1' : u'0';
        // Comparing the whole string shows the outcome for all twelve states in one failure
        // message, and EXPECT lets the other rows still run.
        EXPECT_EQ(got, QLatin1String(row.Expected)) << row.Id;
    }
}

// Walks the table by parent as well as checking named ids, so a command added later under one of
// these menus or toolbars is covered without a change here.
TEST(MainCommands, CalculationKeepsSelectionZoomAndPanOnly) {
    const QSet<QString> enabled = EnabledCommands(State(swmCalculation, false));
    for (const char* id : {"SelectButton", "ZoompButton", "ZoommButton", "cbZoom", "PanButton", "CalcoloButton"})
        EXPECT_TRUE(enabled.contains(QLatin1String(id))) << id;
    // Every file and print command, the bill of materials and the whole Edit menu are off; the
    // sheet's picture, which shows the calculation view as well, is saved in it.
    EXPECT_TRUE(enabled.contains(QStringLiteral("SalvaImmagineSchema1")));
    for (const TCommandDef& def : MainCommands()) {
        // A separator runs nothing, so its id may be in the set or not without affecting this
        // test.
        if (def.Kind == TCommandKind::Separator) continue;
        // Parent names the immediate holder only. Commands inside the Ordina1 and Allinea1
        // submenus do not have Edit1 as their parent and need comparisons of their own.
        if (def.Parent == QLatin1String("Edit1") || def.Parent == QLatin1String("Ordina1") ||
            def.Parent == QLatin1String("Allinea1") || def.Parent == QLatin1String("ToolBarFile") ||
            def.Parent == QLatin1String("ToolBarPrint") || def.Parent == QLatin1String("ToolBarEdit")) {
            EXPECT_FALSE(enabled.contains(def.Id)) << def.Id.toStdString();
        }
        // The two exceptions agree with the mode rows: Esci1 and SalvaImmagineSchema1 both have
        // '1' at characters 8 and 9, the calculation view. Another File command meant to work in
        // that view has to be excluded here too.
        if (def.Parent == QLatin1String("File1") && def.Id != QLatin1String("Esci1") &&
            def.Id != QLatin1String("SalvaImmagineSchema1")) {
            EXPECT_FALSE(enabled.contains(def.Id)) << def.Id.toStdString();
        }
    }
    EXPECT_FALSE(enabled.contains(QStringLiteral("ListaButton")));
}

// The style combos follow the kind of the style controls shown, in every mode.
TEST(MainCommands, StyleCombosFollowTheStyleKind) {
    // The position in Expected is the style kind. With bit n standing for kind n in StyleKinds,
    // "0110" corresponds to 2 + 4 = 6 (line and closed figure), "0010" to 4 and "0001" to 8.
    const TModeRow rows[] = {
        // kind:          0 1 2 3
        {"cbColorePen", "0110"},  {"cbSizePen", "0110"},   {"cbStylePen", "0110"}, {"cbColoreBrush", "0010"},
        {"cbStyleBrush", "0010"}, {"cbComboFont", "0001"}, {"cbFontSize", "0001"},
    };
    for (const TModeRow& row : rows) {
        const TCommandDef* def = FindCommand(QLatin1String(row.Id));
        ASSERT_NE(def, nullptr) << row.Id;
        for (TSheetWorkMode mode : Modes)
            for (bool frozen : {false, true}) {
                // Started afresh for each of the twelve mode and frozen pairs, so each row is
                // compared twelve times with the same four characters. That proves neither the
                // mode nor a frozen sheet turns a style combo off.
                QString got;
                for (int kind = 0; kind <= 3; ++kind) {
                    TCommandState state = State(mode, frozen);
                    state.StyleKind = kind;
                    got += IsCommandEnabled(*def, state) ? u'1' : u'0';
                }
                EXPECT_EQ(got, QLatin1String(row.Expected))
                    << row.Id << " mode " << mode << " frozen " << frozen;
            }
        // A kind out of range enables nothing.
        TCommandState state = State(swmSelection, false);
        // One past the last kind the rows cover.
        state.StyleKind = 4;
        EXPECT_FALSE(IsCommandEnabled(*def, state)) << row.Id;
    }
    // Nothing else depends on the style kind.
    TCommandState state = State(swmSelection, false);
    // A StyleKinds of 0 has to mean "not a style control" rather than "no kind fits". LineaButton
    // is on with kind 0 in the mode rows and must stay on with kind 3.
    state.StyleKind = 3;
    EXPECT_TRUE(IsCommandEnabled(*FindCommand(QStringLiteral("LineaButton")), state));
}

// Runs all four combinations of the two flags, so a command tied to the wrong flag, or to both,
// fails in at least one of them.
TEST(MainCommands, UndoAndRedoFollowTheUndoState) {
    struct TCase {
        bool CanUndo, CanRedo;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        TCommandState state = State(swmSelection, false);
        // State() sets both flags to true, so each case has to overwrite both.
        state.CanUndo = c.CanUndo;
        state.CanRedo = c.CanRedo;
        // Taking the whole set checks the menu item and its toolbar button against the same
        // evaluation; they are separate entries and each needs its own Enabled predicate.
        const QSet<QString> enabled = EnabledCommands(state);
        EXPECT_EQ(enabled.contains(QStringLiteral("Undo1")), c.CanUndo);
        EXPECT_EQ(enabled.contains(QStringLiteral("UndoButton")), c.CanUndo);
        EXPECT_EQ(enabled.contains(QStringLiteral("Ripeti1")), c.CanRedo);
        EXPECT_EQ(enabled.contains(QStringLiteral("RedoButton")), c.CanRedo);
        // Nothing else depends on it.
        EXPECT_TRUE(enabled.contains(QStringLiteral("taglia1")));
    }
}

// A command that asks for a form first is usable only if FormAvailable accepts that form's name.
// The first half refuses a single form, the second half refuses all of them.
TEST(MainCommands, ACommandWhoseFormHasNoDialogIsDisabled) {
    TCommandState state = State(swmSelection, false);
    // Refuses ParamsFoglio and accepts any other name, so the sheet properties go off while the
    // project properties, which ask for a different form, stay on.
    state.FormAvailable = [](const QString& form) { return form != QLatin1String(FormNames::ParamsFoglio); };
    QSet<QString> enabled = EnabledCommands(state);
    EXPECT_FALSE(enabled.contains(QStringLiteral("Proprietschemacorrente1")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("Proprietprogetto1")));
    state.FormAvailable = [](const QString&) { return false; };
    // The set is a snapshot of the state it was computed from, so it must be computed again after
    // FormAvailable changes.
    enabled = EnabledCommands(state);
    for (const char* id : {"Proprietprogetto1", "Cercanelprogetto1", "Schema1", "StampaSchemaButton",
                           "SostituzioneArticolo1", "Parametrifinanziari1"})
        EXPECT_FALSE(enabled.contains(QLatin1String(id))) << id;
    // The predicate now returns false for any name, an empty one included. Nuovo1 stays on, so a
    // command without a form must not be made to depend on the predicate's answer.
    EXPECT_TRUE(enabled.contains(QStringLiteral("Nuovo1")));
}

// Checks the rules that code building menus and toolbars from the table in one pass relies on:
// unique ids, existing parents and menus placed before their contents.
TEST(MainCommands, TheTableIsConsistent) {
    QSet<QString> ids;
    for (const TCommandDef& def : MainCommands()) {
        // Ids are the lookup key of FindCommand and the members of the enabled set, so two entries
        // with one id could not be told apart in either.
        EXPECT_FALSE(ids.contains(def.Id)) << "twice: " << def.Id.toStdString();
        ids.insert(def.Id);
        if (def.Kind == TCommandKind::Button || def.Kind == TCommandKind::Combo) {
            // Buttons and combos hang on toolbars, which have no entry checked here; their parent
            // is looked up among the toolbar names instead. An empty parent is accepted for the
            // other kinds, as for the menus of the menu bar.
            EXPECT_TRUE(MainToolbarNames().contains(def.Parent)) << def.Id.toStdString();
        } else if (!def.Parent.isEmpty()) {
            // A menu comes before what it holds.
            const TCommandDef* parent = FindCommand(def.Parent);
            // Must stop the test on null, since the parent's Kind is read next.
            ASSERT_NE(parent, nullptr) << def.Id.toStdString();
            EXPECT_EQ(parent->Kind, TCommandKind::Menu) << def.Id.toStdString();
            // Comparing addresses gives table order because both pointers refer to elements of the
            // one vector MainCommands() returns. It depends on FindCommand returning a pointer
            // into that vector, not to a copy.
            EXPECT_LT(parent, &def) << def.Id.toStdString();
        }
        // Checkable items and those still to come are exempt from needing a command name.
        if (def.Kind == TCommandKind::Item && def.Available && !def.Checkable) {
            EXPECT_FALSE(def.Command.isEmpty()) << def.Id.toStdString();
        }
    }
    // The printing items take "..." after their texts; buttons take caption texts.
    EXPECT_EQ(FindCommand(QStringLiteral("Schema1"))->Text(), MenuText(46) + QStringLiteral("..."));
    // Expected texts come from the same numbered lookup the table uses, so rewording a caption
    // needs no change here. The fixed text below is the exception and is spelled out.
    EXPECT_EQ(FindCommand(QStringLiteral("NuovoButton"))->Text(), CaptionText(0));
    EXPECT_EQ(FindCommand(QStringLiteral("OndaschemaHelp1"))->Text(), QStringLiteral("Ondaschema Help"));
}

// A target of every part that records each call it gets by operation and argument.
class TRecordingTarget : public TCommandTarget,
                         public TFileCommands,
                         public TEditCommands,
                         public TViewCommands,
                         public TPrintCommands,
                         public THelpCommands {
public:
    // One string per call, in the order received. Its size shows how often a handler called, and
    // the strings show with what.
    QStringList Calls;

    void NewProject() override { Record("NewProject"); }
    void OpenProject() override { Record("OpenProject"); }
    // The number is kept because it is all that distinguishes one recent-file entry's call from
    // another's.
    void OpenRecent(int n) override { Record("OpenRecent", n); }
    void Save() override { Record("Save"); }
    void SaveAs() override { Record("SaveAs"); }
    void SaveImage() override { Record("SaveImage"); }
    void SaveTemplate() override { Record("SaveTemplate"); }
    void InsertTemplate() override { Record("InsertTemplate"); }
    void PrinterSetup() override { Record("PrinterSetup"); }
    void PrintQuote() override { Record("PrintQuote"); }
    void PrintSchema() override { Record("PrintSchema"); }
    void PrintTestPoints() override { Record("PrintTestPoints"); }
    void Exit() override { Record("Exit"); }
    void Undo() override { Record("Undo"); }
    void Redo() override { Record("Redo"); }
    void Cut() override { Record("Cut"); }
    void Copy() override { Record("Copy"); }
    void Paste() override { Record("Paste"); }
    void Delete() override { Record("Delete"); }
    void SelectAll() override { Record("SelectAll"); }
    void Order(TSheetOrder order) override { Record("Order", order); }
    void Align(TSheetAlignment alignment) override { Record("Align", alignment); }
    void Transform(TSheetTransform transform) override { Record("Transform", transform); }
    void SubstituteDevices() override { Record("SubstituteDevices"); }
    void SubstituteCables() override { Record("SubstituteCables"); }
    void SearchLibrary() override { Record("SearchLibrary"); }
    void Find() override { Record("Find"); }
    void FindNext() override { Record("FindNext"); }
    void SetViewChoice(TViewChoice choice, bool checked) override {
        Record("SetViewChoice", int(choice), checked ? QStringLiteral("on") : QStringLiteral("off"));
    }
    void ShowToolbar(const QString& toolbar, bool shown) override {
        // The toolbar is identified by name, so the number stays at -1 and the text carries name
        // and state: "ShowToolbar(-1 ToolBarFile on)".
        Record("ShowToolbar", -1, toolbar + (shown ? QStringLiteral(" on") : QStringLiteral(" off")));
    }
    void ZoomIn() override { Record("ZoomIn"); }
    void ZoomOut() override { Record("ZoomOut"); }
    void ZoomSelection() override { Record("ZoomSelection"); }
    void FitPage() override { Record("FitPage"); }
    void ActualSize() override { Record("ActualSize"); }
    void ZoomText(const QString& text) override { Record("ZoomText", -1, text); }
    void Pan(bool down) override { Record("Pan", down); }
    void SelectionTool() override { Record("SelectionTool"); }
    void InsertionTool() override { Record("InsertionTool"); }
    void ConnectionTool() override { Record("ConnectionTool"); }
    void DrawingTool(TDrawingTool tool) override { Record("DrawingTool", int(tool)); }
    void CalculationTool() override { Record("CalculationTool"); }
    void RecalculateCableLengths() override { Record("RecalculateCableLengths"); }
    void ObsoleteProducts() override { Record("ObsoleteProducts"); }
    void SheetProperties() override { Record("SheetProperties"); }
    void ProjectProperties() override { Record("ProjectProperties"); }
    void Options() override { Record("Options"); }
    void ProjectFinancialParameters() override { Record("ProjectFinancialParameters"); }
    void GeneralFinancialParameters() override { Record("GeneralFinancialParameters"); }
    // Recording the scope keeps commands that share this operation but differ in scope from
    // looking like the same call.
    void CustomProducts(TProductsScope scope) override { Record("CustomProducts", static_cast<int>(scope)); }
    void PriceList(TProductsScope scope) override { Record("PriceList", static_cast<int>(scope)); }
    void ListTool() override { Record("ListTool"); }
    void StyleChosen(TStyleComboKind combo, int itemOrColour) override {
        // The combo's kind takes the number's place, so the chosen item or colour goes into the
        // text.
        Record("StyleChosen", int(combo), QString::number(itemOrColour));
    }
    void FontChosen(const QString& name, const QString& sizeText) override {
        Record("FontChosen", -1, name + u'/' + sizeText);
    }
    void Help() override { Record("Help"); }
    void OnlineUpdate() override { Record("OnlineUpdate"); }
    void About() override { Record("About"); }

private:
    // Formats a call as "operation(number text)". Without arguments the default -1 and an empty
    // text remain, so Delete gives "Delete(-1 )" with the space before the bracket. The text is
    // substituted last, so a percent sign in it, as in "75%", is not taken for a place marker by a
    // later arg(). An override must call this exactly once, or the count of one call per handler
    // fails.
    void Record(const char* operation, int argument = -1, const QString& text = QString()) {
        Calls << QStringLiteral("%1(%2 %3)").arg(QLatin1String(operation)).arg(argument).arg(text);
    }
};

// Every available item, button and combo has its handler, each makes exactly one call on its
// target, and the handlers tell the commands apart: entries of one command (an item and its
// button) make the same call, entries of different commands different ones. Menus, separators
// and commands still to come have none.
TEST(MainCommands, EveryAvailableCommandHasItsOwnHandler) {
    // Two maps are needed to prove a one-to-one match: this one catches a command whose entries
    // make different calls, the other catches different commands making the same call.
    QMap<QString, QString> callOfCommand;
    QMap<QString, QString> commandOfCall;
    TCommandInput input;
    // All handlers get this same input, so a difference between two recorded calls comes from the
    // handlers and not from what they were given.
    input.Checked = true;
    input.Item = 3;
    input.Text = QStringLiteral("75%");
    input.SizeText = QStringLiteral("12");
    int handlers = 0;
    for (const TCommandDef& def : MainCommands()) {
        const std::string id = def.Id.toStdString();
        // The handler must be null here, which lets code tell an entry that can run from one that
        // cannot by testing Handler.
        if (def.Kind == TCommandKind::Menu || def.Kind == TCommandKind::Separator || !def.Available) {
            EXPECT_FALSE(def.Handler) << id;
            continue;
        }
        // Calling an empty std::function throws std::bad_function_call, so the test stops before
        // the call.
        ASSERT_TRUE(def.Handler) << id;
        ++handlers;
        // A new target for each entry makes the size check below count this handler's calls alone.
        TRecordingTarget target;
        def.Handler(target, input);
        // Also guarantees that front() has an element to return.
        ASSERT_EQ(target.Calls.size(), 1) << id;
        // The recent files differ by their numbers.
        const QString command = def.Command == QLatin1String("OpenRecent") ? def.Id : def.Command;
        const QString call = target.Calls.front();
        // The first entry of a command sets the call that later entries of it must repeat. Entries
        // with an empty Command share one key, so two of them making different calls would fail
        // here.
        if (callOfCommand.contains(command)) {
            EXPECT_EQ(callOfCommand.value(command), call) << id;
        }
        if (commandOfCall.contains(call)) {
            EXPECT_EQ(commandOfCall.value(call), command)
                << id << " calls as " << commandOfCall.value(call).toStdString();
        }
        callOfCommand.insert(command, call);
        commandOfCall.insert(call, command);
    }
    // Keeps the loop from passing with little to check, for instance if many entries were marked
    // unavailable. At least 81 handlers must have run.
    EXPECT_GT(handlers, 80);
    // Edit > Delete and its button delete.
    TRecordingTarget target;
    // A default input is enough, as Delete takes no argument.
    FindCommand(QStringLiteral("elimina1"))->Handler(target, {});
    FindCommand(QStringLiteral("EliminaButton"))->Handler(target, {});
    EXPECT_EQ(target.Calls, QStringList({QStringLiteral("Delete(-1 )"), QStringLiteral("Delete(-1 )")}));
}

// A target of the parts that act on one sheet, as the developer tool's sheet window is.
class TSheetPartsTarget : public TCommandTarget,
                          public TSaveCommands,
                          public TSheetEditCommands,
                          public TSheetViewCommands {
public:
    // Simpler than the other target's record: the bare operation name, with a number added just
    // where the operation takes one, so a plain call reads "Save".
    QStringList Calls;

    void Save() override { Calls << QStringLiteral("Save"); }
    void SaveImage() override { Calls << QStringLiteral("SaveImage"); }
    void Undo() override { Calls << QStringLiteral("Undo"); }
    void Redo() override { Calls << QStringLiteral("Redo"); }
    void Cut() override { Calls << QStringLiteral("Cut"); }
    void Copy() override { Calls << QStringLiteral("Copy"); }
    void Paste() override { Calls << QStringLiteral("Paste"); }
    void Delete() override { Calls << QStringLiteral("Delete"); }
    void SelectAll() override { Calls << QStringLiteral("SelectAll"); }
    void Transform(TSheetTransform transform) override {
        Calls << QStringLiteral("Transform %1").arg(transform);
    }
    void ZoomIn() override { Calls << QStringLiteral("ZoomIn"); }
    void ZoomOut() override { Calls << QStringLiteral("ZoomOut"); }
    void ZoomSelection() override { Calls << QStringLiteral("ZoomSelection"); }
    void FitPage() override { Calls << QStringLiteral("FitPage"); }
    void ActualSize() override { Calls << QStringLiteral("ActualSize"); }
    // A pressed button gives "Pan 1", a released one "Pan 0".
    void Pan(bool down) override { Calls << QStringLiteral("Pan %1").arg(int(down)); }
    void SelectionTool() override { Calls << QStringLiteral("SelectionTool"); }
    void InsertionTool() override { Calls << QStringLiteral("InsertionTool"); }
    void ConnectionTool() override { Calls << QStringLiteral("ConnectionTool"); }
    void DrawingTool(TDrawingTool tool) override { Calls << QStringLiteral("DrawingTool %1").arg(int(tool)); }
    void CalculationTool() override { Calls << QStringLiteral("CalculationTool"); }
};

// A command reaches the part of its operation where the target offers it; on a target without
// that part its handler does nothing.
TEST(MainCommands, ACommandReachesItsPartAndNothingOnATargetWithoutIt) {
    // The rows mix both outcomes, sometimes within one menu area. Ruota90DX1 arrives as "Transform
    // 3" because this target offers Transform, while Portainprimopiano1 leaves no call, since
    // ordering is not among the operations this target has.
    const struct {
        const char* Id;
        const char* Call; // "": none
    } cases[] = {
        {"Salva1", "Save"},
        {"SalvaButton", "Save"},
        {"SalvaImmagineSchema1", "SaveImage"},
        {"Nuovo1", ""},
        {"SalvaconNome1", ""},
        {"Undo1", "Undo"},
        {"EliminaButton", "Delete"},
        {"Ruota90DX1", "Transform 3"},
        {"Portainprimopiano1", ""},
        {"Cercanelprogetto1", ""},
        {"ZoompButton", "ZoomIn"},
        {"PanButton", "Pan 1"},
        {"cbZoom", ""},
        {"VisualizzaNodi", ""},
        {"Zoom1", ""},
        {"LineaButton", "DrawingTool 0"},
        {"CalcoloButton", "CalculationTool"},
        {"ListaButton", ""},
        {"cbComboFont", ""},
        {"Schema1", ""},
        {"Impostastampante1", ""},
        {"About1", ""},
    };
    TCommandInput input;
    // Makes PanButton's expected call "Pan 1"; the input's other fields keep their defaults.
    input.Checked = true;
    for (const auto& c : cases) {
        const TCommandDef* def = FindCommand(QLatin1String(c.Id));
        ASSERT_NE(def, nullptr) << c.Id;
        // Rules out a missing handler as the reason for an empty record, so silence can come only
        // from running the handler on a target without its part.
        ASSERT_TRUE(def->Handler) << c.Id;
        TSheetPartsTarget target;
        def->Handler(target, input);
        // Tests the first character: it is the terminating zero for "", which gives an empty list,
        // and 'S' for "Save", which gives a list of one. An empty list is not the same as a list
        // holding an empty string.
        const QStringList expected = *c.Call ? QStringList{QLatin1String(c.Call)} : QStringList{};
        // Comparing complete lists also fails when a handler makes the right call twice or adds
        // another.
        EXPECT_EQ(target.Calls, expected) << c.Id;
    }
}

TEST(MainCommands, NewOpenAndSaveTakeTheStandardKeysAndNoKeyServesTwoCommands) {
    EXPECT_EQ(FindCommand(QStringLiteral("Nuovo1"))->Shortcut, QStringLiteral("Ctrl+N"));
    EXPECT_EQ(FindCommand(QStringLiteral("Apri1"))->Shortcut, QStringLiteral("Ctrl+O"));
    EXPECT_EQ(FindCommand(QStringLiteral("Salva1"))->Shortcut, QStringLiteral("Ctrl+S"));
    // Redo by either key, the menu showing the first.
    EXPECT_EQ(FindCommand(QStringLiteral("Ripeti1"))->Shortcuts(),
              (QStringList{QStringLiteral("Shift+Ctrl+Z"), QStringLiteral("Ctrl+Y")}));
    // With no second key the list has one element, so an empty OtherShortcut must not appear in
    // it.
    EXPECT_EQ(FindCommand(QStringLiteral("Undo1"))->Shortcuts(), QStringList{QStringLiteral("Ctrl+Z")});
    // Gathers first and second keys of the whole table. They are compared as text, so a
    // combination has to be spelled the same way wherever it is used: "Shift+Ctrl+Z" and
    // "Ctrl+Shift+Z" count as two keys.
    QSet<QString> keys;
    for (const TCommandDef& def : MainCommands())
        for (const QString& key : def.Shortcuts()) {
            // Holds between a menu item and its toolbar button as well. Although both run the same
            // command, the key may stand in just one of the two entries.
            EXPECT_FALSE(keys.contains(key)) << key.toStdString();
            keys.insert(key);
        }
}

} // namespace
