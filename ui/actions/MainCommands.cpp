#include "MainCommands.h"

#include "FormNames.h"
#include "Localizzazione.h"

#include <QHash>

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

namespace {

constexpr unsigned L = diList;
constexpr unsigned C = diCalculation;
constexpr unsigned F = diFrozen;

// Builds the table in the order the window shows it.
class TTableBuilder {
public:
    std::vector<TCommandDef> Table;

    TCommandDef& Add(TCommandKind kind, const QString& id, const QString& parent, TCommandText from, int number,
                     unsigned disabledIn, const QString& command) {
        TCommandDef def;
        def.Id = id;
        def.Parent = parent;
        def.Kind = kind;
        def.TextFrom = from;
        def.TextNumber = number;
        def.DisabledIn = disabledIn;
        def.Command = command;
        Table.push_back(def);
        return Table.back();
    }
    TCommandDef& Menu(const QString& id, const QString& parent, int menuText, unsigned disabledIn = diNone) {
        return Add(TCommandKind::Menu, id, parent, TCommandText::Menu, menuText, disabledIn, QString());
    }
    TCommandDef& Item(const QString& id, const QString& parent, int menuText, unsigned disabledIn,
                      const QString& command, const QString& shortcut = QString()) {
        TCommandDef& def = Add(TCommandKind::Item, id, parent, TCommandText::Menu, menuText, disabledIn, command);
        def.Shortcut = shortcut;
        return def;
    }
    TCommandDef& CaptionItem(const QString& id, const QString& parent, int caption, unsigned disabledIn,
                             const QString& command) {
        return Add(TCommandKind::Item, id, parent, TCommandText::Caption, caption, disabledIn, command);
    }
    TCommandDef& Check(const QString& id, const QString& parent, TCommandText from, int number, bool checked,
                       const QString& command) {
        TCommandDef& def = Add(TCommandKind::Item, id, parent, from, number, diNone, command);
        def.Checkable = true;
        def.InitiallyChecked = checked;
        return def;
    }
    void Separator(const QString& parent) {
        Add(TCommandKind::Separator, parent + QStringLiteral("_sep") + QString::number(++FSeparators), parent,
            TCommandText::Fixed, -1, diNone, QString());
    }
    TCommandDef& Button(const QString& id, const QString& toolbar, TCommandText from, int number,
                        unsigned disabledIn, const QString& command, const QString& icon) {
        TCommandDef& def = Add(TCommandKind::Button, id, toolbar, from, number, disabledIn, command);
        def.Icon = icon;
        return def;
    }
    TCommandDef& Combo(const QString& id, const QString& toolbar, int caption, unsigned disabledIn,
                       const QString& command) {
        return Add(TCommandKind::Combo, id, toolbar, TCommandText::Caption, caption, disabledIn, command);
    }

private:
    int FSeparators = 0;
};

std::vector<TCommandDef> BuildTable() {
    TTableBuilder t;
    const QString file = QStringLiteral("File1");
    t.Menu(file, QString(), 0);
    t.Item(QStringLiteral("Nuovo1"), file, 1, L | C, QStringLiteral("New"));
    t.Item(QStringLiteral("Apri1"), file, 2, L | C, QStringLiteral("Open"));
    t.Item(QStringLiteral("Salva1"), file, 3, L | C, QStringLiteral("Save"));
    t.Item(QStringLiteral("SalvaconNome1"), file, 4, L | C, QStringLiteral("SaveAs"));
    t.Separator(file);
    t.Item(QStringLiteral("SalvaImmagineSchema1"), file, 5, L, QStringLiteral("SaveImage"));
    t.Item(QStringLiteral("Salvaselezionecometemplate1"), file, 6, L | C | F, QStringLiteral("SaveTemplate"));
    t.Item(QStringLiteral("CaricaTemplate1"), file, 7, L | C | F, QStringLiteral("InsertTemplate"));
    t.Separator(file);
    // The printer set-up belongs to the report output, still to come.
    t.Item(QStringLiteral("Impostastampante1"), file, 8, L | C, QStringLiteral("PrinterSetup")).Available = false;
    t.Item(QStringLiteral("ListaMateriali1"), file, 45, L | C, QStringLiteral("PrintBOM")).Form = FormNames::StampaPreventivi;
    t.Item(QStringLiteral("Schema1"), file, 46, L | C, QStringLiteral("PrintSchema")).Form = FormNames::StampaSchema;
    t.Item(QStringLiteral("TestPoints1"), file, 47, L | C, QStringLiteral("PrintTestPoints")).Form =
        FormNames::StampaTestPoint;
    for (const QString& id : {QStringLiteral("ListaMateriali1"), QStringLiteral("Schema1"), QStringLiteral("TestPoints1")})
        for (TCommandDef& def : t.Table)
            if (def.Id == id) def.TextSuffix = QStringLiteral("...");
    t.Separator(file);
    for (int n = 1; n <= 10; ++n) {
        TCommandDef& recent = t.Add(TCommandKind::Item, QStringLiteral("aperto%1").arg(n), file, TCommandText::Fixed,
                                    -1, L | C, QStringLiteral("OpenRecent"));
        recent.TextNumber = n; // the recent file's number
    }
    t.Separator(file);
    t.Item(QStringLiteral("Esci1"), file, 9, diNone, QStringLiteral("Exit"));

    const QString edit = QStringLiteral("Edit1");
    t.Menu(edit, QString(), 10, C | F);
    t.Item(QStringLiteral("Undo1"), edit, 11, L, QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"));
    t.Item(QStringLiteral("Ripeti1"), edit, 12, L, QStringLiteral("Redo"), QStringLiteral("Shift+Ctrl+Z"));
    t.Separator(edit);
    t.Item(QStringLiteral("taglia1"), edit, 13, L, QStringLiteral("Cut"), QStringLiteral("Ctrl+X"));
    t.Item(QStringLiteral("copia1"), edit, 14, L, QStringLiteral("Copy"), QStringLiteral("Ctrl+C"));
    t.Item(QStringLiteral("incolla1"), edit, 15, L, QStringLiteral("Paste"), QStringLiteral("Ctrl+V"));
    t.Item(QStringLiteral("elimina1"), edit, 16, L, QStringLiteral("Delete"), QStringLiteral("Del"));
    t.Item(QStringLiteral("Selezionatutto1"), edit, 17, L, QStringLiteral("SelectAll"), QStringLiteral("Ctrl+A"));
    t.Separator(edit);
    const QString order = QStringLiteral("Ordina1");
    t.Menu(order, edit, 18, L);
    t.Item(QStringLiteral("Portainprimopiano1"), order, 19, diNone, QStringLiteral("Order1"));
    t.Item(QStringLiteral("Portainsecondopiano1"), order, 20, diNone, QStringLiteral("Order2"));
    const QString align = QStringLiteral("Allinea1");
    t.Menu(align, edit, 23, L);
    const QStringList alignIds{QStringLiteral("OrizzontalmenteAlto1"), QStringLiteral("OrizzontaleBasso1"),
                               QStringLiteral("OrizzontaleCentrato1"), QStringLiteral("VerticaleSX1"),
                               QStringLiteral("VerticaleDX1"),         QStringLiteral("VerticaleCentrato1"),
                               QStringLiteral("DistribuisciOrizzontalmente1"),
                               QStringLiteral("DistibuisciVerticalmente1")};
    for (int i = 0; i < alignIds.size(); ++i)
        t.Item(alignIds[i], align, 24 + i, diNone, QStringLiteral("Align%1").arg(i + 1));
    t.Separator(edit);
    t.Item(QStringLiteral("Ruota90DX1"), edit, 33, L | F, QStringLiteral("Transform3"), QStringLiteral("F4"));
    t.Item(QStringLiteral("Ruota90Sx1"), edit, 34, L | F, QStringLiteral("Transform1"));
    t.Item(QStringLiteral("Ruota1801"), edit, 35, L | F, QStringLiteral("Transform2"));
    t.Item(QStringLiteral("MirrorOrizzontale1"), edit, 36, L | F, QStringLiteral("Transform4"), QStringLiteral("F6"));
    t.Item(QStringLiteral("MirrorVerticale1"), edit, 37, L | F, QStringLiteral("Transform5"), QStringLiteral("F5"));
    t.Separator(edit);
    // The library searches' forms are still to come.
    t.Item(QStringLiteral("CercaArticoloinLibreria1"), edit, 38, F, QStringLiteral("SearchLibrary"),
           QStringLiteral("F3"))
        .Available = false;
    t.Item(QStringLiteral("SostituzioneArticolo1"), edit, 39, L | F, QStringLiteral("SubstituteDevices"),
           QStringLiteral("F2"))
        .Form = FormNames::SostituzioneDispositivo;
    t.Item(QStringLiteral("SostituzioneCavo1"), edit, 40, L | F, QStringLiteral("SubstituteCables")).Form =
        FormNames::SostituzioneCavo;
    t.Separator(edit);
    t.Item(QStringLiteral("Cercanelprogetto1"), edit, 139, L, QStringLiteral("Find"), QStringLiteral("Ctrl+F")).Form =
        FormNames::Find;
    t.Item(QStringLiteral("Cercasuccessivo1"), edit, 140, L, QStringLiteral("FindNext"), QStringLiteral("F11"));

    const QString view = QStringLiteral("View1");
    t.Menu(view, QString(), 48, L | C);
    t.Check(QStringLiteral("VisualizzaNodi"), view, TCommandText::Menu, 49, true, QStringLiteral("ViewNodes"));
    t.Check(QStringLiteral("ColoraNodiCollegati"), view, TCommandText::Menu, 50, true,
            QStringLiteral("ViewColourNodes"));
    t.Check(QStringLiteral("VisualizzaEtichette"), view, TCommandText::Menu, 122, true, QStringLiteral("ViewLabels"));
    t.Check(QStringLiteral("VisualizzaTesto"), view, TCommandText::Menu, 51, true, QStringLiteral("ViewText"));
    // The drawing tools show the draw layer whatever the tick.
    t.Check(QStringLiteral("VisualizzaGrafica"), view, TCommandText::Menu, 52, true,
            QStringLiteral("ViewDraw"))
        .DisabledIn = diDrawing;
    t.Check(QStringLiteral("VisualizzaSfondo"), view, TCommandText::Menu, 78, true, QStringLiteral("ViewBackground"));
    t.Check(QStringLiteral("VisualizzaTestPoint"), view, TCommandText::Menu, 53, true,
            QStringLiteral("ViewTestPoints"));
    t.Check(QStringLiteral("VisualizzaProgressiveID"), view, TCommandText::Menu, 123, false,
            QStringLiteral("ViewDeviceNumbers"));
    t.Check(QStringLiteral("VisualizzaGriglia"), view, TCommandText::Caption, 272, false, QString());
    t.Check(QStringLiteral("VisualizzaRighello"), view, TCommandText::Caption, 273, false, QString());
    t.Separator(view);
    const QString bars = QStringLiteral("Barradeglistrumenti1");
    t.Menu(bars, view, 79);
    t.Check(QStringLiteral("Zoom1"), bars, TCommandText::Menu, 80, true, QStringLiteral("ShowToolBarZoom"));
    t.Check(QStringLiteral("Proprietdisegno1"), bars, TCommandText::Menu, 81, true, QStringLiteral("ShowToolBarDraw"));
    t.Check(QStringLiteral("Carattere1"), bars, TCommandText::Menu, 82, true, QStringLiteral("ShowToolBarFont"));
    t.Check(QStringLiteral("Griglia1"), bars, TCommandText::Menu, 83, true, QStringLiteral("ShowToolBarGrid"));
    t.Check(QStringLiteral("Stampa1"), bars, TCommandText::Menu, 84, true, QStringLiteral("ShowToolBarPrint"));

    const QString tools = QStringLiteral("Strumenti1");
    t.Menu(tools, QString(), 32, L | C);
    t.Item(QStringLiteral("Ricalcololunghezzecavi1"), tools, 137, diNone, QStringLiteral("RecalculateCableLengths"));
    // The obsolete-products wizard is still to come.
    t.Item(QStringLiteral("EliminaProdotti1"), tools, 138, diNone, QStringLiteral("ObsoleteProducts")).Available =
        false;
    t.Separator(tools);
    t.CaptionItem(QStringLiteral("InserimentoCollegamenti1"), tools, 8, diNone, QStringLiteral("ToolConnect"));
    t.CaptionItem(QStringLiteral("InserimentoImmagine1"), tools, 19, diNone, QStringLiteral("ToolImage"));
    t.CaptionItem(QStringLiteral("InserimentoTesto1"), tools, 18, diNone, QStringLiteral("ToolText"));
    t.CaptionItem(QStringLiteral("CalcoloDistribuzione1"), tools, 9, diNone, QStringLiteral("ToolCalculation"));
    t.CaptionItem(QStringLiteral("DistintaMateriali1"), tools, 11, diNone, QStringLiteral("ToolList"));
    t.Separator(tools);
    t.Item(QStringLiteral("Proprietschemacorrente1"), tools, 41, diNone, QStringLiteral("SheetProperties")).Form =
        FormNames::ParamsFoglio;
    t.Item(QStringLiteral("Proprietprogetto1"), tools, 42, diNone, QStringLiteral("ProjectProperties")).Form =
        FormNames::ParamsProgetto;
    t.Item(QStringLiteral("Proprieta1"), tools, 43, diNone, QStringLiteral("Options")).Form =
        FormNames::ParamsOndaschema;

    const QString other = QStringLiteral("Altro1");
    t.Menu(other, QString(), 124, L | C);
    const QString general = QStringLiteral("Proprietfinanziariegenerale1");
    t.Menu(general, other, 125);
    // The price form is still to come.
    t.Item(QStringLiteral("prezzigenerale1"), general, 127, diNone, QStringLiteral("GeneralPrices")).Available = false;
    t.Item(QStringLiteral("prodottigenerale1"), general, 128, diNone, QStringLiteral("GeneralProducts")).Form =
        FormNames::ProdottiPersonalizzati;
    t.Item(QStringLiteral("Parametrifinanziari2"), general, 129, diNone, QStringLiteral("GeneralFinancial")).Form =
        FormNames::ParamsFinanziari;
    const QString projectMenu = QStringLiteral("Proprietfinanziarieprogetto1");
    t.Menu(projectMenu, other, 126);
    t.Item(QStringLiteral("prezziprogetto1"), projectMenu, 127, diNone, QStringLiteral("ProjectPrices")).Available =
        false;
    t.Item(QStringLiteral("prodottiprogetto1"), projectMenu, 128, diNone, QStringLiteral("ProjectProducts")).Form =
        FormNames::ProdottiPersonalizzati;
    t.Item(QStringLiteral("Parametrifinanziari1"), projectMenu, 129, diNone, QStringLiteral("ProjectFinancial")).Form =
        FormNames::ParamsFinanziari;

    const QString help = QStringLiteral("Help1");
    t.Menu(help, QString(), 54);
    TCommandDef& helpItem = t.Item(QStringLiteral("OndaschemaHelp1"), help, -1, diNone, QStringLiteral("Help"),
                                   QStringLiteral("F1"));
    helpItem.TextFrom = TCommandText::Fixed;
    helpItem.FixedText = QStringLiteral("Ondaschema Help");
    // The online update and the about box come with their own forms.
    TCommandDef& update =
        t.Item(QStringLiteral("AggiornamentoOndaschema1"), help, -1, diNone, QStringLiteral("Update"));
    update.TextFrom = TCommandText::Fixed;
    update.FixedText = QStringLiteral("Ondaschema Update");
    update.Available = false;
    t.Item(QStringLiteral("About1"), help, 55, diNone, QStringLiteral("About")).Form = FormNames::About;

    // Toolbars.
    const TCommandText cap = TCommandText::Caption;
    const QString fileBar = QStringLiteral("ToolBarFile");
    t.Button(QStringLiteral("NuovoButton"), fileBar, cap, 0, L | C, QStringLiteral("New"), QStringLiteral("new"));
    t.Button(QStringLiteral("ApriButton"), fileBar, cap, 1, L | C, QStringLiteral("Open"), QStringLiteral("open"));
    t.Button(QStringLiteral("SalvaButton"), fileBar, cap, 2, L | C, QStringLiteral("Save"), QStringLiteral("save"));

    const QString editBar = QStringLiteral("ToolBarEdit");
    t.Button(QStringLiteral("UndoButton"), editBar, cap, 3, L | C | F, QStringLiteral("Undo"), QStringLiteral("undo"));
    t.Button(QStringLiteral("RedoButton"), editBar, cap, 4, L | C | F, QStringLiteral("Redo"), QStringLiteral("redo"));
    const TCommandText menu = TCommandText::Menu;
    t.Button(QStringLiteral("TagliaButton"), editBar, menu, 13, L | C | F, QStringLiteral("Cut"), QStringLiteral("cut"));
    t.Button(QStringLiteral("CopiaButton"), editBar, menu, 14, L | C | F, QStringLiteral("Copy"),
             QStringLiteral("copy"));
    t.Button(QStringLiteral("IncollaButton"), editBar, menu, 15, L | C | F, QStringLiteral("Paste"),
             QStringLiteral("paste"));
    t.Button(QStringLiteral("EliminaButton"), editBar, menu, 16, L | C | F, QStringLiteral("Delete"),
             QStringLiteral("delete"));

    const QString standard = QStringLiteral("ToolBarStandard");
    const auto tool = [&](const char* id, int caption, unsigned disabledIn, const char* command, const char* icon,
                          bool available) {
        TCommandDef& def =
            t.Button(QLatin1String(id), standard, cap, caption, disabledIn, QLatin1String(command), QLatin1String(icon));
        def.Radio = true;
        def.Checkable = true;
        def.Available = available;
        return &def;
    };
    tool("SelectButton", 5, diNone, "ToolSelect", "select", true)->InitiallyChecked = true;
    tool("InsertButton", 7, L | C | F, "ToolInsert", "insert", true);
    tool("ConnectButton", 8, L | C | F, "ToolConnect", "connect", true);
    tool("ImageButton", 19, L | C | F, "ToolImage", "image", true);
    tool("TextButton", 18, L | C | F, "ToolText", "text", true);
    tool("RectButton", 17, L | C | F, "ToolRect", "rect", true);
    tool("CerchioButton", 16, L | C | F, "ToolCircle", "circle", true);
    tool("LineaButton", 15, L | C | F, "ToolLine", "line", true);
    tool("CalcoloButton", 9, L, "ToolCalculation", "calculation", true);
    tool("ListaButton", 11, C, "ToolList", "list", true);

    const QString printBar = QStringLiteral("ToolBarPrint");
    t.Button(QStringLiteral("StampaListaMaterialiButton"), printBar, cap, 12, L | C, QStringLiteral("PrintBOM"),
             QStringLiteral("printbom"))
        .Form = FormNames::StampaPreventivi;
    t.Button(QStringLiteral("StampaSchemaButton"), printBar, cap, 13, L | C, QStringLiteral("PrintSchema"),
             QStringLiteral("printsheet"))
        .Form = FormNames::StampaSchema;
    t.Button(QStringLiteral("StampaTestPointButton"), printBar, cap, 14, L | C, QStringLiteral("PrintTestPoints"),
             QStringLiteral("printtestpoints"))
        .Form = FormNames::StampaTestPoint;

    const QString zoomBar = QStringLiteral("ToolBarZoom");
    t.Button(QStringLiteral("ZoompButton"), zoomBar, cap, 266, L, QStringLiteral("ZoomIn"), QStringLiteral("zoomin"));
    t.Button(QStringLiteral("ZoommButton"), zoomBar, cap, 267, L, QStringLiteral("ZoomOut"),
             QStringLiteral("zoomout"));
    t.Button(QStringLiteral("ZoomSelButton"), zoomBar, cap, 268, L, QStringLiteral("ZoomSelection"),
             QStringLiteral("zoomsel"));
    t.Button(QStringLiteral("AdattaPaginaButton"), zoomBar, cap, 269, L, QStringLiteral("FitPage"),
             QStringLiteral("fitpage"));
    t.Button(QStringLiteral("DimensioneRealeButton"), zoomBar, cap, 270, L, QStringLiteral("ActualSize"),
             QStringLiteral("actualsize"));
    t.Combo(QStringLiteral("cbZoom"), zoomBar, 271, L, QStringLiteral("ZoomText"));
    TCommandDef& pan =
        t.Button(QStringLiteral("PanButton"), zoomBar, cap, 6, L, QStringLiteral("Pan"), QStringLiteral("pan"));
    pan.Checkable = true;

    const QString gridBar = QStringLiteral("ToolBarGrid");
    TCommandDef& grid =
        t.Button(QStringLiteral("GrigliaButton"), gridBar, cap, 272, L | C, QString(), QStringLiteral("grid"));
    grid.Checkable = true;
    TCommandDef& ruler =
        t.Button(QStringLiteral("RighelloButton"), gridBar, cap, 273, L | C, QString(), QStringLiteral("ruler"));
    ruler.Checkable = true;

    // The style controls: on while the style controls shown are of a kind that has them (the
    // pen for lines and closed figures, the brush for closed figures, the font for texts).
    constexpr unsigned pen = 1u << 1 | 1u << 2;
    constexpr unsigned brush = 1u << 2;
    constexpr unsigned font = 1u << 3;
    struct TStyleCombo {
        const char* Id;
        const char* Toolbar;
        const char* Command;
        unsigned Kinds;
    };
    for (const TStyleCombo& c : {TStyleCombo{"cbColorePen", "ToolBarDraw", "PenColor", pen},
                                 TStyleCombo{"cbSizePen", "ToolBarDraw", "PenWidth", pen},
                                 TStyleCombo{"cbStylePen", "ToolBarDraw", "PenStyle", pen},
                                 TStyleCombo{"cbColoreBrush", "ToolBarDraw", "BrushColor", brush},
                                 TStyleCombo{"cbStyleBrush", "ToolBarDraw", "BrushStyle", brush},
                                 TStyleCombo{"cbComboFont", "ToolBarFont", "FontName", font},
                                 TStyleCombo{"cbFontSize", "ToolBarFont", "FontSize", font}})
        t.Combo(QLatin1String(c.Id), QLatin1String(c.Toolbar), -1, diNone, QLatin1String(c.Command))
            .StyleKinds = c.Kinds;
    return t.Table;
}

} // namespace

const std::vector<TCommandDef>& MainCommands() {
    static const std::vector<TCommandDef> table = BuildTable();
    return table;
}

const TCommandDef* FindCommand(const QString& id) {
    static const QHash<QString, const TCommandDef*> index = [] {
        QHash<QString, const TCommandDef*> map;
        for (const TCommandDef& def : MainCommands())
            map.insert(def.Id, &def);
        return map;
    }();
    return index.value(id, nullptr);
}

const QStringList& MainToolbarNames() {
    static const QStringList names{QStringLiteral("ToolBarFile"),     QStringLiteral("ToolBarEdit"),
                                   QStringLiteral("ToolBarStandard"), QStringLiteral("ToolBarPrint"),
                                   QStringLiteral("ToolBarFont"),     QStringLiteral("ToolBarDraw"),
                                   QStringLiteral("ToolBarZoom"),     QStringLiteral("ToolBarGrid")};
    return names;
}

namespace {

bool DisabledByMode(const TCommandDef& command, const TCommandState& state) {
    if (state.WorkMode == 5) return (command.DisabledIn & diList) != 0;
    if (state.WorkMode == 4) return (command.DisabledIn & diCalculation) != 0;
    if (state.WorkMode == 3 && (command.DisabledIn & diDrawing) != 0) return true;
    return state.Frozen && (command.DisabledIn & diFrozen) != 0;
}

} // namespace

bool IsCommandEnabled(const TCommandDef& command, const TCommandState& state) {
    if (!command.Available) return false;
    for (const TCommandDef* def = &command; def; def = FindCommand(def->Parent))
        if (DisabledByMode(*def, state)) return false;
    if (!command.Form.isEmpty() && state.FormAvailable && !state.FormAvailable(command.Form)) return false;
    if (command.StyleKinds != 0)
        return state.StyleKind >= 0 && state.StyleKind <= 3 &&
               (command.StyleKinds & (1u << state.StyleKind)) != 0;
    if (command.Command == QLatin1String("Undo")) return state.CanUndo;
    if (command.Command == QLatin1String("Redo")) return state.CanRedo;
    if (command.Command == QLatin1String("ObsoleteProducts")) return state.HasSupersededItems;
    return true;
}

QSet<QString> EnabledCommands(const TCommandState& state) {
    QSet<QString> enabled;
    for (const TCommandDef& def : MainCommands())
        if (IsCommandEnabled(def, state)) enabled.insert(def.Id);
    return enabled;
}
