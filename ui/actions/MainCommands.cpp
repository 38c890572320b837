/*
 * Builds the main window's menus and toolbar controls as one flat table of entries, and works out
 * from a state which of them are enabled. BuildTable runs once, on the first call of MainCommands;
 * entries name their menu or toolbar by its id, and FindCommand resolves menu ids through an index
 * of pointers into that table. A handler finds the part of the target that holds its operation and
 * calls it, while IsCommandEnabled climbs from an entry through its menus to apply the working
 * modes. Menu entries must be built before the toolbar buttons that copy their handlers.
 */
#include "MainCommands.h"

#include "AppForms.h"
#include "CriteriRicerca.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "Localizzazione.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "UpgradeForm.h"

#include <QHash>

// A negative number means no text and drops the suffix too. With Menu, number 45 and the suffix
// "..." the result is MenuText(45) followed by the dots; a Fixed text is returned as it is,
// without number or suffix.
QString TCommandDef::Text() const {
    switch (TextFrom) {
    case TCommandText::Menu:
        return TextNumber < 0 ? QString() : MenuText(TextNumber) + TextSuffix;
    case TCommandText::Caption:
        return TextNumber < 0 ? QString() : CaptionText(TextNumber) + TextSuffix;
    case TCommandText::Fixed:
        return FixedText;
    }
    return QString();
}

// The main shortcut comes first and the alternative second, with empty ones left out: Ripeti1
// gives Shift+Ctrl+Z, then Ctrl+Y. An entry with neither gives an empty list.
QStringList TCommandDef::Shortcuts() const {
    QStringList keys;
    for (const QString& key : {Shortcut, OtherShortcut})
        if (!key.isEmpty()) keys.append(key);
    return keys;
}

namespace {

using THandler = decltype(TCommandDef::Handler);

// A handler calling one operation of the part that holds it, with the entry's own argument; on
// a target without that part it does nothing.
template <class TPart> THandler Call(void (TPart::*operation)()) {
    // TPart is the class that declares the operation, which need not be the one named in the call:
    // &TFileCommands::Save has the type of a TSaveCommands member, and &TEditCommands::Undo that
    // of a TSheetEditCommands one. So these entries also work on a target that offers just the
    // smaller part. The member pointer is captured by value because the handler outlives this
    // call.
    return [operation](TCommandTarget& target, const TCommandInput&) {
        if (TPart* part = PartOf<TPart>(target)) (part->*operation)();
    };
}
template <class TPart, typename T> THandler Call(void (TPart::*operation)(T), T argument) {
    // The argument is copied into the handler, so one operation can serve several entries. T is
    // deduced from both the operation and the argument, so the two types must agree exactly or the
    // call does not compile.
    return [operation, argument](TCommandTarget& target, const TCommandInput&) {
        if (TPart* part = PartOf<TPart>(target)) (part->*operation)(argument);
    };
}
// A handler taking the control's input, as the operation of the view part wants it.
template <class TTake> THandler OnView(TTake take) {
    // Asks for the whole TViewCommands part, so a target that offers only TSheetViewCommands
    // ignores these entries. The callable is stored by value and must itself hold what it needs by
    // value, since it runs after the function that built it has returned.
    return [take](TCommandTarget& target, const TCommandInput& input) {
        if (TViewCommands* commands = PartOf<TViewCommands>(target)) take(*commands, input);
    };
}
// A handler taking the control's tick.
template <class TPart> THandler Ticked(void (TPart::*operation)(bool)) {
    // With Pan, the tick becomes the operation's argument: true when the button goes down, false
    // when it comes up. As in Call, the part asked for is the one that declares the operation,
    // here TSheetViewCommands.
    return [operation](TCommandTarget& target, const TCommandInput& input) {
        if (TPart* part = PartOf<TPart>(target)) (part->*operation)(input.Checked);
    };
}
THandler ViewChoice(TViewChoice choice) {
    // The choice is fixed when the entry is built and the tick is read when it runs, so a menu
    // item and a button made with the same choice set the same thing.
    return OnView([choice](TViewCommands& commands, const TCommandInput& input) {
        commands.SetViewChoice(choice, input.Checked);
    });
}

// Short names for the mode bits in the rows below. They combine with |: L | C switches an entry
// off in list mode and in calculation mode, but leaves it on for a frozen state.
constexpr unsigned L = diList;
constexpr unsigned C = diCalculation;
constexpr unsigned F = diFrozen;

// Builds the table in the order the window shows it.
class TTableBuilder {
public:
    std::vector<TCommandDef> Table;

    // The other methods all end here. The reference returned points into Table, which may move its
    // entries when it grows, so further fields must be set before the next entry is added; a
    // reference kept longer may dangle.
    TCommandDef& Add(TCommandKind kind, const QString& id, const QString& parent, TCommandText from,
                     int number, unsigned disabledIn, const QString& command, THandler handler = nullptr) {
        TCommandDef def;
        def.Id = id;
        def.Parent = parent;
        def.Kind = kind;
        def.TextFrom = from;
        def.TextNumber = number;
        def.DisabledIn = disabledIn;
        def.Command = command;
        def.Handler = std::move(handler);
        Table.push_back(def);
        return Table.back();
    }
    // A menu has neither command nor handler. Its mode bits also switch off what lies beneath it,
    // because IsCommandEnabled climbs the parents, so its entries need to state only the modes
    // they add.
    TCommandDef& Menu(const QString& id, const QString& parent, int menuText, unsigned disabledIn = diNone) {
        return Add(TCommandKind::Menu, id, parent, TCommandText::Menu, menuText, disabledIn, QString());
    }
    TCommandDef& Item(const QString& id, const QString& parent, int menuText, unsigned disabledIn,
                      const QString& command, THandler handler, const QString& shortcut = QString()) {
        TCommandDef& def = Add(TCommandKind::Item, id, parent, TCommandText::Menu, menuText, disabledIn,
                               command, std::move(handler));
        def.Shortcut = shortcut;
        return def;
    }
    TCommandDef& CaptionItem(const QString& id, const QString& parent, int caption, unsigned disabledIn,
                             const QString& command, THandler handler) {
        return Add(TCommandKind::Item, id, parent, TCommandText::Caption, caption, disabledIn, command,
                   std::move(handler));
    }
    // Takes no mode bits and starts with diNone; an entry that needs some sets DisabledIn on the
    // result, as VisualizzaGrafica does.
    TCommandDef& Check(const QString& id, const QString& parent, TCommandText from, int number, bool checked,
                       const QString& command, THandler handler) {
        TCommandDef& def =
            Add(TCommandKind::Item, id, parent, from, number, diNone, command, std::move(handler));
        def.Checkable = true;
        def.InitiallyChecked = checked;
        return def;
    }
    void Separator(const QString& parent) {
        // The counter runs on across menus and is not reset, which keeps the ids distinct: File1
        // takes File1_sep1 to File1_sep4, and the first separator of Edit1 is Edit1_sep5.
        // FindCommand's index needs distinct ids.
        Add(TCommandKind::Separator, parent + QStringLiteral("_sep") + QString::number(++FSeparators), parent,
            TCommandText::Fixed, -1, diNone, QString());
    }
    // The parent is a toolbar's name, which is no entry of the table. A button therefore inherits
    // no modes and must be given here the ones its menu item gets from its menu.
    TCommandDef& Button(const QString& id, const QString& toolbar, TCommandText from, int number,
                        unsigned disabledIn, const QString& command, const QString& icon, THandler handler) {
        TCommandDef& def =
            Add(TCommandKind::Button, id, toolbar, from, number, disabledIn, command, std::move(handler));
        def.Icon = icon;
        return def;
    }
    // A caption of -1 leaves the combo without text, as for the style and font combos.
    TCommandDef& Combo(const QString& id, const QString& toolbar, int caption, unsigned disabledIn,
                       const QString& command, THandler handler) {
        return Add(TCommandKind::Combo, id, toolbar, TCommandText::Caption, caption, disabledIn, command,
                   std::move(handler));
    }

private:
    int FSeparators = 0;
};

std::vector<TCommandDef> BuildTable() {
    TTableBuilder t;
    const QString file = QStringLiteral("File1");
    // An empty parent marks a top-level menu. It also ends the climb in IsCommandEnabled, as no
    // entry has an empty id.
    t.Menu(file, QString(), 0);
    // New, Open and Save take the desktop's standard keys.
    t.Item(QStringLiteral("Nuovo1"), file, 1, L | C, QStringLiteral("New"), Call(&TFileCommands::NewProject),
           QStringLiteral("Ctrl+N"));
    t.Item(QStringLiteral("Apri1"), file, 2, L | C, QStringLiteral("Open"), Call(&TFileCommands::OpenProject),
           QStringLiteral("Ctrl+O"));
    t.Item(QStringLiteral("Salva1"), file, 3, L | C, QStringLiteral("Save"), Call(&TFileCommands::Save),
           QStringLiteral("Ctrl+S"));
    t.Item(QStringLiteral("SalvaconNome1"), file, 4, L | C, QStringLiteral("SaveAs"),
           Call(&TFileCommands::SaveAs));
    t.Separator(file);
    // Unlike its neighbours this entry lacks C, so the picture of a sheet can still be saved in
    // calculation mode.
    t.Item(QStringLiteral("SalvaImmagineSchema1"), file, 5, L, QStringLiteral("SaveImage"),
           Call(&TFileCommands::SaveImage));
    t.Item(QStringLiteral("Salvaselezionecometemplate1"), file, 6, L | C | F, QStringLiteral("SaveTemplate"),
           Call(&TFileCommands::SaveTemplate));
    t.Item(QStringLiteral("CaricaTemplate1"), file, 7, L | C | F, QStringLiteral("InsertTemplate"),
           Call(&TFileCommands::InsertTemplate));
    t.Separator(file);
    t.Item(QStringLiteral("Impostastampante1"), file, 8, L | C, QStringLiteral("PrinterSetup"),
           Call(&TPrintCommands::PrinterSetup));
    t.Item(QStringLiteral("ListaMateriali1"), file, 45, L | C, QStringLiteral("PrintBOM"),
           Call(&TPrintCommands::PrintQuote))
        .Form = FormNames::StampaPreventivi;
    t.Item(QStringLiteral("Schema1"), file, 46, L | C, QStringLiteral("PrintSchema"),
           Call(&TPrintCommands::PrintSchema))
        .Form = FormNames::StampaSchema;
    t.Item(QStringLiteral("TestPoints1"), file, 47, L | C, QStringLiteral("PrintTestPoints"),
           Call(&TPrintCommands::PrintTestPoints))
        .Form = FormNames::StampaTestPoint;
    // Item takes no suffix, so the three print entries get theirs by a search through the table
    // built so far; this loop must follow them. The toolbar buttons for the same prints take their
    // texts from the captions and get no suffix.
    for (const QString& id :
         {QStringLiteral("ListaMateriali1"), QStringLiteral("Schema1"), QStringLiteral("TestPoints1")})
        for (TCommandDef& def : t.Table)
            if (def.Id == id) def.TextSuffix = QStringLiteral("...");
    t.Separator(file);
    // Each n goes by value into both the id and the handler: for n = 3 the entry aperto3 calls
    // OpenRecent(3).
    for (int n = 1; n <= 10; ++n) {
        TCommandDef& recent =
            t.Add(TCommandKind::Item, QStringLiteral("aperto%1").arg(n), file, TCommandText::Fixed, -1, L | C,
                  QStringLiteral("OpenRecent"), Call(&TFileCommands::OpenRecent, n));
        // The text source is Fixed, so Text() does not look this number up among the menu texts;
        // it is free to carry the file's number.
        recent.TextNumber = n; // the recent file's number
    }
    t.Separator(file);
    // Neither this entry nor its menu has mode bits, so the program can be left in every working
    // mode.
    t.Item(QStringLiteral("Esci1"), file, 9, diNone, QStringLiteral("Exit"), Call(&TFileCommands::Exit));

    const QString edit = QStringLiteral("Edit1");
    // Calculation mode and a frozen state switch off the whole menu. List mode is left to the
    // entries, because the library search further down must keep working there; the others carry L
    // themselves or get it from their submenu.
    t.Menu(edit, QString(), 10, C | F);
    t.Item(QStringLiteral("Undo1"), edit, 11, L, QStringLiteral("Undo"), Call(&TEditCommands::Undo),
           QStringLiteral("Ctrl+Z"))
        .Enabled = [](const TCommandState& state) { return state.CanUndo; };
    // The reference is used to add the second shortcut and the condition, and is finished with
    // before the separator below can make the table grow.
    TCommandDef& redo = t.Item(QStringLiteral("Ripeti1"), edit, 12, L, QStringLiteral("Redo"),
                               Call(&TEditCommands::Redo), QStringLiteral("Shift+Ctrl+Z"));
    redo.OtherShortcut = QStringLiteral("Ctrl+Y");
    redo.Enabled = [](const TCommandState& state) { return state.CanRedo; };
    t.Separator(edit);
    t.Item(QStringLiteral("taglia1"), edit, 13, L, QStringLiteral("Cut"), Call(&TEditCommands::Cut),
           QStringLiteral("Ctrl+X"));
    t.Item(QStringLiteral("copia1"), edit, 14, L, QStringLiteral("Copy"), Call(&TEditCommands::Copy),
           QStringLiteral("Ctrl+C"));
    t.Item(QStringLiteral("incolla1"), edit, 15, L, QStringLiteral("Paste"), Call(&TEditCommands::Paste),
           QStringLiteral("Ctrl+V"));
    t.Item(QStringLiteral("elimina1"), edit, 16, L, QStringLiteral("Delete"), Call(&TEditCommands::Delete),
           QStringLiteral("Del"));
    t.Item(QStringLiteral("Selezionatutto1"), edit, 17, L, QStringLiteral("SelectAll"),
           Call(&TEditCommands::SelectAll), QStringLiteral("Ctrl+A"));
    t.Separator(edit);
    const QString order = QStringLiteral("Ordina1");
    // The L here covers both entries of the submenu, which therefore have diNone of their own. In
    // list mode they pass their own test and fail on this parent.
    t.Menu(order, edit, 18, L);
    t.Item(QStringLiteral("Portainprimopiano1"), order, 19, diNone, QStringLiteral("Order1"),
           Call(&TEditCommands::Order, soToFront));
    t.Item(QStringLiteral("Portainsecondopiano1"), order, 20, diNone, QStringLiteral("Order2"),
           Call(&TEditCommands::Order, soToBack));
    const QString align = QStringLiteral("Allinea1");
    t.Menu(align, edit, 23, L);
    struct TAlignItem {
        const char* Id;
        TSheetAlignment Alignment;
    };
    // The position in this list decides the menu text and the command name as well as the order
    // shown, so an alignment moved to another place also takes that place's text and command.
    const TAlignItem alignments[] = {{"OrizzontalmenteAlto1", saTop},
                                     {"OrizzontaleBasso1", saBottom},
                                     {"OrizzontaleCentrato1", saMiddle},
                                     {"VerticaleSX1", saLeft},
                                     {"VerticaleDX1", saRight},
                                     {"VerticaleCentrato1", saCentre},
                                     {"DistribuisciOrizzontalmente1", saSpaceHorizontally},
                                     {"DistibuisciVerticalmente1", saSpaceVertically}};
    // For i = 0 the entry gets menu text 24, command Align1 and saTop; for i = 7 it gets text 31,
    // Align8 and saSpaceVertically. The bound must follow the length of the list, and the texts
    // must stay consecutive.
    for (int i = 0; i < 8; ++i)
        t.Item(QLatin1String(alignments[i].Id), align, 24 + i, diNone, QStringLiteral("Align%1").arg(i + 1),
               Call(&TEditCommands::Align, alignments[i].Alignment));
    t.Separator(edit);
    // The digits in the command names do not follow the menu order: the five entries are
    // Transform3, 1, 2, 4 and 5. What is done depends on the transform passed to Call, not on the
    // name.
    t.Item(QStringLiteral("Ruota90DX1"), edit, 33, L | F, QStringLiteral("Transform3"),
           Call(&TEditCommands::Transform, stTurnRight), QStringLiteral("F4"));
    t.Item(QStringLiteral("Ruota90Sx1"), edit, 34, L | F, QStringLiteral("Transform1"),
           Call(&TEditCommands::Transform, stTurnLeft));
    t.Item(QStringLiteral("Ruota1801"), edit, 35, L | F, QStringLiteral("Transform2"),
           Call(&TEditCommands::Transform, stTurnHalf));
    t.Item(QStringLiteral("MirrorOrizzontale1"), edit, 36, L | F, QStringLiteral("Transform4"),
           Call(&TEditCommands::Transform, stMirrorHorizontal), QStringLiteral("F6"));
    t.Item(QStringLiteral("MirrorVerticale1"), edit, 37, L | F, QStringLiteral("Transform5"),
           Call(&TEditCommands::Transform, stMirrorVertical), QStringLiteral("F5"));
    t.Separator(edit);
    // Without L, this is the one operation of the Edit menu that stays on in list mode, where it
    // searches for articles. The form name lets IsCommandEnabled switch it off where that form is
    // not available.
    t.Item(QStringLiteral("CercaArticoloinLibreria1"), edit, 38, F, QStringLiteral("SearchLibrary"),
           Call(&TEditCommands::SearchLibrary), QStringLiteral("F3"))
        .Form = FormNames::CercaDispositivoLibreria;
    t.Item(QStringLiteral("SostituzioneArticolo1"), edit, 39, L | F, QStringLiteral("SubstituteDevices"),
           Call(&TEditCommands::SubstituteDevices), QStringLiteral("F2"))
        .Form = FormNames::SostituzioneDispositivo;
    t.Item(QStringLiteral("SostituzioneCavo1"), edit, 40, L | F, QStringLiteral("SubstituteCables"),
           Call(&TEditCommands::SubstituteCables))
        .Form = FormNames::SostituzioneCavo;
    t.Separator(edit);
    t.Item(QStringLiteral("Cercanelprogetto1"), edit, 139, L, QStringLiteral("Find"),
           Call(&TEditCommands::Find), QStringLiteral("Ctrl+F"))
        .Form = FormNames::Find;
    t.Item(QStringLiteral("Cercasuccessivo1"), edit, 140, L, QStringLiteral("FindNext"),
           Call(&TEditCommands::FindNext), QStringLiteral("F11"));

    const QString view = QStringLiteral("View1");
    // The modes of all the ticks and of the toolbar submenu below come from this L | C, except for
    // the extra bit of VisualizzaGrafica.
    t.Menu(view, QString(), 48, L | C);
    t.Check(QStringLiteral("VisualizzaNodi"), view, TCommandText::Menu, 49, true, QStringLiteral("ViewNodes"),
            ViewChoice(TViewChoice::Nodes));
    t.Check(QStringLiteral("ColoraNodiCollegati"), view, TCommandText::Menu, 50, true,
            QStringLiteral("ViewColourNodes"), ViewChoice(TViewChoice::ColourConnectedNodes));
    t.Check(QStringLiteral("VisualizzaEtichette"), view, TCommandText::Menu, 122, true,
            QStringLiteral("ViewLabels"), ViewChoice(TViewChoice::Labels));
    t.Check(QStringLiteral("VisualizzaTesto"), view, TCommandText::Menu, 51, true, QStringLiteral("ViewText"),
            ViewChoice(TViewChoice::TextDraw));
    // The drawing tools show the draw layer whatever the tick.
    t.Check(QStringLiteral("VisualizzaGrafica"), view, TCommandText::Menu, 52, true,
            QStringLiteral("ViewDraw"), ViewChoice(TViewChoice::Draw))
        .DisabledIn = diDrawing;
    t.Check(QStringLiteral("VisualizzaSfondo"), view, TCommandText::Menu, 78, true,
            QStringLiteral("ViewBackground"), ViewChoice(TViewChoice::Background));
    t.Check(QStringLiteral("VisualizzaTestPoint"), view, TCommandText::Menu, 53, true,
            QStringLiteral("ViewTestPoints"), ViewChoice(TViewChoice::TestPoints));
    t.Check(QStringLiteral("VisualizzaProgressiveID"), view, TCommandText::Menu, 123, false,
            QStringLiteral("ViewDeviceNumbers"), ViewChoice(TViewChoice::DeviceNumbers));
    // The texts of the grid and ruler ticks come from the captions, with the same numbers 272 and
    // 273 as their buttons on ToolBarGrid, so the menu and the toolbar show the same words.
    t.Check(QStringLiteral("VisualizzaGriglia"), view, TCommandText::Caption, 272, false,
            QStringLiteral("ViewGrid"), ViewChoice(TViewChoice::Grid));
    t.Check(QStringLiteral("VisualizzaRighello"), view, TCommandText::Caption, 273, false,
            QStringLiteral("ViewRuler"), ViewChoice(TViewChoice::Ruler));
    t.Separator(view);
    const QString bars = QStringLiteral("Barradeglistrumenti1");
    t.Menu(bars, view, 79);
    struct TBarItem {
        const char* Id;
        int Text;
        const char* Command;
        const char* Toolbar;
    };
    for (const TBarItem& bar : {TBarItem{"Zoom1", 80, "ShowToolBarZoom", "ToolBarZoom"},
                                TBarItem{"Proprietdisegno1", 81, "ShowToolBarDraw", "ToolBarDraw"},
                                TBarItem{"Carattere1", 82, "ShowToolBarFont", "ToolBarFont"},
                                TBarItem{"Griglia1", 83, "ShowToolBarGrid", "ToolBarGrid"},
                                TBarItem{"Stampa1", 84, "ShowToolBarPrint", "ToolBarPrint"}}) {
        // A string of its own, captured by value below: the list that bar refers to ends with the
        // loop, while the handler lives on in the table. The name has to match one in
        // MainToolbarNames, since ShowToolbar and ShowsToolbar identify the toolbar by it.
        const QString toolbar = QLatin1String(bar.Toolbar);
        t.Check(QLatin1String(bar.Id), bars, TCommandText::Menu, bar.Text, true, QLatin1String(bar.Command),
                OnView([toolbar](TViewCommands& commands, const TCommandInput& input) {
                    commands.ShowToolbar(toolbar, input.Checked);
                }))
            .ShowsToolbar = toolbar;
    }

    const QString tools = QStringLiteral("Strumenti1");
    t.Menu(tools, QString(), 32, L | C);
    t.Item(QStringLiteral("Ricalcololunghezzecavi1"), tools, 137, diNone,
           QStringLiteral("RecalculateCableLengths"), Call(&TEditCommands::RecalculateCableLengths));
    // Besides the modes of its menu, this entry waits for a condition: it stays off while the
    // state reports no superseded items.
    t.Item(QStringLiteral("EliminaProdotti1"), tools, 138, diNone, QStringLiteral("ObsoleteProducts"),
           Call(&TEditCommands::ObsoleteProducts))
        .Enabled = [](const TCommandState& state) { return state.HasSupersededItems; };
    t.Separator(tools);
    // These five entries use the caption numbers of the matching tool buttons, for example 8 here
    // and on ConnectButton. They are plain items without a tick; the buttons are the ones marked
    // as checkable.
    t.CaptionItem(QStringLiteral("InserimentoCollegamenti1"), tools, 8, diNone, QStringLiteral("ToolConnect"),
                  Call(&TViewCommands::ConnectionTool));
    t.CaptionItem(QStringLiteral("InserimentoImmagine1"), tools, 19, diNone, QStringLiteral("ToolImage"),
                  Call(&TViewCommands::DrawingTool, TDrawingTool::Image));
    t.CaptionItem(QStringLiteral("InserimentoTesto1"), tools, 18, diNone, QStringLiteral("ToolText"),
                  Call(&TViewCommands::DrawingTool, TDrawingTool::Text));
    t.CaptionItem(QStringLiteral("CalcoloDistribuzione1"), tools, 9, diNone,
                  QStringLiteral("ToolCalculation"), Call(&TViewCommands::CalculationTool));
    t.CaptionItem(QStringLiteral("DistintaMateriali1"), tools, 11, diNone, QStringLiteral("ToolList"),
                  Call(&TViewCommands::ListTool));
    t.Separator(tools);
    t.Item(QStringLiteral("Proprietschemacorrente1"), tools, 41, diNone, QStringLiteral("SheetProperties"),
           Call(&TEditCommands::SheetProperties))
        .Form = FormNames::ParamsFoglio;
    t.Item(QStringLiteral("Proprietprogetto1"), tools, 42, diNone, QStringLiteral("ProjectProperties"),
           Call(&TEditCommands::ProjectProperties))
        .Form = FormNames::ParamsProgetto;
    t.Item(QStringLiteral("Proprieta1"), tools, 43, diNone, QStringLiteral("Options"),
           Call(&TPrintCommands::Options))
        .Form = FormNames::ParamsOndaschema;

    const QString other = QStringLiteral("Altro1");
    t.Menu(other, QString(), 124, L | C);
    const QString general = QStringLiteral("Proprietfinanziariegenerale1");
    // This submenu and the next have the same three texts, 127 to 129, and the same forms. Prices
    // and products differ by the scope passed to one operation, while the financial parameters
    // have an operation for each.
    t.Menu(general, other, 125);
    t.Item(QStringLiteral("prezzigenerale1"), general, 127, diNone, QStringLiteral("GeneralPrices"),
           Call(&TPrintCommands::PriceList, TProductsScope::General))
        .Form = FormNames::PrezziProdotto;
    t.Item(QStringLiteral("prodottigenerale1"), general, 128, diNone, QStringLiteral("GeneralProducts"),
           Call(&TPrintCommands::CustomProducts, TProductsScope::General))
        .Form = FormNames::ProdottiPersonalizzati;
    t.Item(QStringLiteral("Parametrifinanziari2"), general, 129, diNone, QStringLiteral("GeneralFinancial"),
           Call(&TPrintCommands::GeneralFinancialParameters))
        .Form = FormNames::ParamsFinanziari;
    const QString projectMenu = QStringLiteral("Proprietfinanziarieprogetto1");
    t.Menu(projectMenu, other, 126);
    t.Item(QStringLiteral("prezziprogetto1"), projectMenu, 127, diNone, QStringLiteral("ProjectPrices"),
           Call(&TPrintCommands::PriceList, TProductsScope::Project))
        .Form = FormNames::PrezziProdotto;
    t.Item(QStringLiteral("prodottiprogetto1"), projectMenu, 128, diNone, QStringLiteral("ProjectProducts"),
           Call(&TPrintCommands::CustomProducts, TProductsScope::Project))
        .Form = FormNames::ProdottiPersonalizzati;
    t.Item(QStringLiteral("Parametrifinanziari1"), projectMenu, 129, diNone,
           QStringLiteral("ProjectFinancial"), Call(&TPrintCommands::ProjectFinancialParameters))
        .Form = FormNames::ParamsFinanziari;

    const QString help = QStringLiteral("Help1");
    t.Menu(help, QString(), 54);
    // Item would look for a menu text, and -1 gives none, so the source is changed to Fixed
    // afterwards. This must be done before the update entry is added, which may move this one.
    TCommandDef& helpItem = t.Item(QStringLiteral("OndaschemaHelp1"), help, -1, diNone,
                                   QStringLiteral("Help"), Call(&THelpCommands::Help), QStringLiteral("F1"));
    helpItem.TextFrom = TCommandText::Fixed;
    helpItem.FixedText = QStringLiteral("Ondaschema Help");
    TCommandDef& update = t.Item(QStringLiteral("AggiornamentoOndaschema1"), help, -1, diNone,
                                 QStringLiteral("Update"), Call(&THelpCommands::OnlineUpdate));
    update.Form = FormNames::UpgradeOndaschema;
    update.TextFrom = TCommandText::Fixed;
    update.FixedText = QStringLiteral("Ondaschema Update");
    t.Item(QStringLiteral("About1"), help, 55, diNone, QStringLiteral("About"), Call(&THelpCommands::About))
        .Form = FormNames::About;

    // Toolbars: each button runs its menu item's handler.
    const auto handlerOf = [&t](const char* id) {
        for (const TCommandDef& def : t.Table)
            if (def.Id == QLatin1String(id)) return def.Handler;
        return THandler();
    };
    const TCommandText cap = TCommandText::Caption;
    const QString fileBar = QStringLiteral("ToolBarFile");
    t.Button(QStringLiteral("NuovoButton"), fileBar, cap, 0, L | C, QStringLiteral("New"),
             QStringLiteral("new"), handlerOf("Nuovo1"));
    t.Button(QStringLiteral("ApriButton"), fileBar, cap, 1, L | C, QStringLiteral("Open"),
             QStringLiteral("open"), handlerOf("Apri1"));
    t.Button(QStringLiteral("SalvaButton"), fileBar, cap, 2, L | C, QStringLiteral("Save"),
             QStringLiteral("save"), handlerOf("Salva1"));

    const QString editBar = QStringLiteral("ToolBarEdit");
    // Only the handler is taken from the menu item. Modes, form and condition must be repeated on
    // the button: Undo1 has L and gets C and F from Edit1, so the button needs L | C | F and its
    // own CanUndo test.
    t.Button(QStringLiteral("UndoButton"), editBar, cap, 3, L | C | F, QStringLiteral("Undo"),
             QStringLiteral("undo"), handlerOf("Undo1"))
        .Enabled = [](const TCommandState& state) { return state.CanUndo; };
    t.Button(QStringLiteral("RedoButton"), editBar, cap, 4, L | C | F, QStringLiteral("Redo"),
             QStringLiteral("redo"), handlerOf("Ripeti1"))
        .Enabled = [](const TCommandState& state) { return state.CanRedo; };
    const TCommandText menu = TCommandText::Menu;
    // These four buttons use the menu texts 13 to 16 of their menu items, where the other buttons
    // use captions.
    t.Button(QStringLiteral("TagliaButton"), editBar, menu, 13, L | C | F, QStringLiteral("Cut"),
             QStringLiteral("cut"), handlerOf("taglia1"));
    t.Button(QStringLiteral("CopiaButton"), editBar, menu, 14, L | C | F, QStringLiteral("Copy"),
             QStringLiteral("copy"), handlerOf("copia1"));
    t.Button(QStringLiteral("IncollaButton"), editBar, menu, 15, L | C | F, QStringLiteral("Paste"),
             QStringLiteral("paste"), handlerOf("incolla1"));
    t.Button(QStringLiteral("EliminaButton"), editBar, menu, 16, L | C | F, QStringLiteral("Delete"),
             QStringLiteral("delete"), handlerOf("elimina1"));

    const QString standard = QStringLiteral("ToolBarStandard");
    // Builds one tool button of the group. It returns a pointer because a lambda with a deduced
    // return type would return a reference as a copy, and a change such as InitiallyChecked would
    // miss the table. The pointer holds until the next entry is added.
    const auto tool = [&](const char* id, int caption, unsigned disabledIn, const char* command,
                          const char* icon, THandler handler) {
        TCommandDef& def = t.Button(QLatin1String(id), standard, cap, caption, disabledIn,
                                    QLatin1String(command), QLatin1String(icon), std::move(handler));
        def.Radio = true;
        def.Checkable = true;
        // Tests the stored handler, since the parameter has already been moved from. A tool
        // without a handler would stay in the table but be disabled in every state.
        def.Available = def.Handler != nullptr;
        return &def;
    };
    // With no mode bits and no parent entry, the selection tool can be chosen in every mode, which
    // leaves a way out of the list and the calculation. It is also the one tool ticked at the
    // start.
    tool("SelectButton", 5, diNone, "ToolSelect", "select", Call(&TViewCommands::SelectionTool))
        ->InitiallyChecked = true;
    tool("InsertButton", 7, L | C | F, "ToolInsert", "insert", Call(&TViewCommands::InsertionTool));
    tool("ConnectButton", 8, L | C | F, "ToolConnect", "connect", Call(&TViewCommands::ConnectionTool));
    tool("ImageButton", 19, L | C | F, "ToolImage", "image",
         Call(&TViewCommands::DrawingTool, TDrawingTool::Image));
    tool("TextButton", 18, L | C | F, "ToolText", "text",
         Call(&TViewCommands::DrawingTool, TDrawingTool::Text));
    tool("RectButton", 17, L | C | F, "ToolRect", "rect",
         Call(&TViewCommands::DrawingTool, TDrawingTool::Rectangle));
    tool("CerchioButton", 16, L | C | F, "ToolCircle", "circle",
         Call(&TViewCommands::DrawingTool, TDrawingTool::Circle));
    tool("LineaButton", 15, L | C | F, "ToolLine", "line",
         Call(&TViewCommands::DrawingTool, TDrawingTool::Line));
    // The calculation and list tools each stay on in their own mode and are off in the other's.
    // Neither has F, so both remain usable in a frozen state, unlike the insertion, connection and
    // drawing tools.
    tool("CalcoloButton", 9, L, "ToolCalculation", "calculation", Call(&TViewCommands::CalculationTool));
    tool("ListaButton", 11, C, "ToolList", "list", Call(&TViewCommands::ListTool));

    const QString printBar = QStringLiteral("ToolBarPrint");
    t.Button(QStringLiteral("StampaListaMaterialiButton"), printBar, cap, 12, L | C,
             QStringLiteral("PrintBOM"), QStringLiteral("printbom"), handlerOf("ListaMateriali1"))
        .Form = FormNames::StampaPreventivi;
    t.Button(QStringLiteral("StampaSchemaButton"), printBar, cap, 13, L | C, QStringLiteral("PrintSchema"),
             QStringLiteral("printsheet"), handlerOf("Schema1"))
        .Form = FormNames::StampaSchema;
    t.Button(QStringLiteral("StampaTestPointButton"), printBar, cap, 14, L | C,
             QStringLiteral("PrintTestPoints"), QStringLiteral("printtestpoints"), handlerOf("TestPoints1"))
        .Form = FormNames::StampaTestPoint;

    const QString zoomBar = QStringLiteral("ToolBarZoom");
    // The zoom operations have no menu item to copy from, so their handlers are made here. With L
    // alone they work in calculation mode and in a frozen state too.
    t.Button(QStringLiteral("ZoompButton"), zoomBar, cap, 266, L, QStringLiteral("ZoomIn"),
             QStringLiteral("zoomin"), Call(&TViewCommands::ZoomIn));
    t.Button(QStringLiteral("ZoommButton"), zoomBar, cap, 267, L, QStringLiteral("ZoomOut"),
             QStringLiteral("zoomout"), Call(&TViewCommands::ZoomOut));
    t.Button(QStringLiteral("ZoomSelButton"), zoomBar, cap, 268, L, QStringLiteral("ZoomSelection"),
             QStringLiteral("zoomsel"), Call(&TViewCommands::ZoomSelection));
    t.Button(QStringLiteral("AdattaPaginaButton"), zoomBar, cap, 269, L, QStringLiteral("FitPage"),
             QStringLiteral("fitpage"), Call(&TViewCommands::FitPage));
    t.Button(QStringLiteral("DimensioneRealeButton"), zoomBar, cap, 270, L, QStringLiteral("ActualSize"),
             QStringLiteral("actualsize"), Call(&TViewCommands::ActualSize));
    // The text is passed on unparsed, so reading a typed zoom and dealing with a bad one is up to
    // ZoomText.
    t.Combo(
        QStringLiteral("cbZoom"), zoomBar, 271, L, QStringLiteral("ZoomText"),
        OnView([](TViewCommands& commands, const TCommandInput& input) { commands.ZoomText(input.Text); }));
    // Checkable but not part of the radio group, so panning can be on beside the chosen tool.
    t.Button(QStringLiteral("PanButton"), zoomBar, cap, 6, L, QStringLiteral("Pan"), QStringLiteral("pan"),
             Ticked(&TViewCommands::Pan))
        .Checkable = true;

    const QString gridBar = QStringLiteral("ToolBarGrid");
    // Shares its command name and view choice with the menu's VisualizzaGriglia. The L | C repeats
    // what that item inherits from View1.
    TCommandDef& grid =
        t.Button(QStringLiteral("GrigliaButton"), gridBar, cap, 272, L | C, QStringLiteral("ViewGrid"),
                 QStringLiteral("grid"), ViewChoice(TViewChoice::Grid));
    grid.Checkable = true;
    TCommandDef& ruler =
        t.Button(QStringLiteral("RighelloButton"), gridBar, cap, 273, L | C, QStringLiteral("ViewRuler"),
                 QStringLiteral("ruler"), ViewChoice(TViewChoice::Ruler));
    ruler.Checkable = true;

    // The style controls: on while the style controls shown are of a kind that has them (the
    // pen for lines and closed figures, the brush for closed figures, the font for texts).
    constexpr unsigned pen = 1u << 1 | 1u << 2;
    // Bit n stands for style kind n, so pen is 2 + 4 = 6, brush 4 and font 8. For kind 2, a closed
    // figure, the tested bit is 4: pen and brush match and font does not. Kind 0 tests bit 1,
    // which none of them has, so all style controls are off.
    constexpr unsigned brush = 1u << 2;
    constexpr unsigned font = 1u << 3;
    struct TStyleItem {
        const char* Id;
        const char* Command;
        TStyleComboKind Combo;
        unsigned Kinds;
    };
    const QString drawBar = QStringLiteral("ToolBarDraw");
    for (const TStyleItem& c :
         {TStyleItem{"cbColorePen", "PenColor", TStyleComboKind::PenColor, pen},
          TStyleItem{"cbSizePen", "PenWidth", TStyleComboKind::PenWidth, pen},
          TStyleItem{"cbStylePen", "PenStyle", TStyleComboKind::PenStyle, pen},
          TStyleItem{"cbColoreBrush", "BrushColor", TStyleComboKind::BrushColor, brush},
          TStyleItem{"cbStyleBrush", "BrushStyle", TStyleComboKind::BrushStyle, brush}}) {
        // Copied out of c, which refers to a list that ends with the loop; the handler keeps this
        // copy.
        const TStyleComboKind combo = c.Combo;
        // One input field serves both sorts of combo: Item holds a list position for widths and
        // styles, and an RGB value for the two colours. StyleChosen tells them apart by the combo
        // kind.
        t.Combo(QLatin1String(c.Id), drawBar, -1, diNone, QLatin1String(c.Command),
                OnView([combo](TViewCommands& commands, const TCommandInput& input) {
                    commands.StyleChosen(combo, input.Item);
                }))
            .StyleKinds = c.Kinds;
    }
    const QString fontBar = QStringLiteral("ToolBarFont");
    // Both font combos share this handler and the command Font. Name and size travel together, so
    // whichever combo changes must fill in both texts of the input.
    const THandler fontChosen = OnView([](TViewCommands& commands, const TCommandInput& input) {
        commands.FontChosen(input.Text, input.SizeText);
    });
    t.Combo(QStringLiteral("cbComboFont"), fontBar, -1, diNone, QStringLiteral("Font"), fontChosen)
        .StyleKinds = font;
    t.Combo(QStringLiteral("cbFontSize"), fontBar, -1, diNone, QStringLiteral("Font"), fontChosen)
        .StyleKinds = font;
    return t.Table;
}

} // namespace

// Built on the first call and constant afterwards, so the entries keep their addresses to the end
// of the program. FindCommand and its callers rely on that when they hold pointers to them.
const std::vector<TCommandDef>& MainCommands() {
    static const std::vector<TCommandDef> table = BuildTable();
    return table;
}

// The index is made once from the finished table. Ids must be unique, as a second insert under the
// same id would replace the first and hide that entry. An id not in the table, such as a toolbar's
// name or an empty parent, gives nullptr.
const TCommandDef* FindCommand(const QString& id) {
    static const QHash<QString, const TCommandDef*> index = [] {
        QHash<QString, const TCommandDef*> map;
        for (const TCommandDef& def : MainCommands())
            map.insert(def.Id, &def);
        return map;
    }();
    return index.value(id, nullptr);
}

// The buttons and combos use these names as their parent, so both spellings must agree. The order
// is independent of the table, which has the zoom and grid controls before those of drawing and
// font.
const QStringList& MainToolbarNames() {
    static const QStringList names{QStringLiteral("ToolBarFile"),     QStringLiteral("ToolBarEdit"),
                                   QStringLiteral("ToolBarStandard"), QStringLiteral("ToolBarPrint"),
                                   QStringLiteral("ToolBarFont"),     QStringLiteral("ToolBarDraw"),
                                   QStringLiteral("ToolBarZoom"),     QStringLiteral("ToolBarGrid")};
    return names;
}

namespace {

// The list and calculation modes decide by their own bit alone, and Frozen is not looked at there:
// in list mode CercaArticoloinLibreria1, with F only, is not disabled even if the state is frozen.
// Free line drawing is different, as an entry without diDrawing goes on to the frozen test.
bool DisabledByMode(const TCommandDef& command, const TCommandState& state) {
    if (state.WorkMode == swmList) return (command.DisabledIn & diList) != 0;
    if (state.WorkMode == swmCalculation) return (command.DisabledIn & diCalculation) != 0;
    if (state.WorkMode == swmFreeLine && (command.DisabledIn & diDrawing) != 0) return true;
    return state.Frozen && (command.DisabledIn & diFrozen) != 0;
}

} // namespace

// The tests run from the general to the particular and the first failure decides. Form, style
// kinds and condition are those of the entry itself; only the modes are taken from its menus as
// well.
bool IsCommandEnabled(const TCommandDef& command, const TCommandState& state) {
    if (!command.Available) return false;
    // Starts with the entry itself and stops when a parent is not in the table. For
    // Portainprimopiano1 it tests the entry, then Ordina1, then Edit1, so list mode fails at the
    // second step. Parents must not form a loop, or this would not end.
    for (const TCommandDef* def = &command; def; def = FindCommand(def->Parent))
        if (DisabledByMode(*def, state)) return false;
    // A state without a FormAvailable function counts every form as available.
    if (!command.Form.isEmpty() && state.FormAvailable && !state.FormAvailable(command.Form)) return false;
    // For a style control this answer is final and its Enabled condition is not asked. The range
    // is checked before the shift, because shifting by a negative count is undefined; a kind
    // outside 0 to 3 switches the control off.
    if (command.StyleKinds != 0)
        return state.StyleKind >= 0 && state.StyleKind <= 3 &&
               (command.StyleKinds & (1u << state.StyleKind)) != 0;
    // An entry without a condition of its own is enabled once the tests above have passed.
    return !command.Enabled || command.Enabled(state);
}

// Menus and separators are tested like the other entries, so the set can contain their ids too.
QSet<QString> EnabledCommands(const TCommandState& state) {
    QSet<QString> enabled;
    for (const TCommandDef& def : MainCommands())
        if (IsCommandEnabled(def, state)) enabled.insert(def.Id);
    return enabled;
}

// The rows are indexed by the enum's value and must stay in the order Line, Circle, Rectangle,
// Text, Image; a new tool needs its row at the same position. Rectangle has value 2 and gives the
// RectButton row with style kind 2. The reference stays valid because the array is static.
const TDrawingToolInfo& DrawingToolInfo(TDrawingTool tool) {
    static constexpr TDrawingToolInfo tools[] = {
        {"LineaButton", 1, "TPCLine", slDraw},        {"CerchioButton", 2, "TPCCircle", slDraw},
        {"RectButton", 2, "TPCRectangle", slDraw},    {"TextButton", 3, "TPCMultiLineDraw", slTextDraw},
        {"ImageButton", 0, "TPCImmagineWMF", slDraw},
    };
    return tools[static_cast<size_t>(tool)];
}
