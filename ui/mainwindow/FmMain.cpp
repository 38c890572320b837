/*
 * Builds the main window's menus, tool bars, panels and status bar from the command table and
 * stands between them and FLogic. What the user does goes to the logic by Trigger or a direct
 * call, mostly under RunGuarded, and the logic answers through the view methods, which find their
 * actions by command id in FActions. Tree and list items carry the plain addresses of the logic's
 * nodes and devices, so they are valid only while those objects live. FBuilding is up while code
 * changes the trees, which keeps their change handlers quiet. BuildCommands, BuildToolbars and
 * BuildPanels must run in that order, as each uses what an earlier one made; Start then loads the
 * stored placement, and closeEvent saves it.
 */
#include "FmMain.h"

#include "DrawBox.h"
#include "DrawingView.h"
#include "FigureBlocks.h"
#include "FmFrameCalcolo.h"
#include "FmFrameListaMateriali.h"
#include "FmSplash.h"
#include "Foglio.h"
#include "DialoghiImpostazioni.h"
#include "FormPlacement.h"
#include "HelpWindow.h"
#include "FormRegistry.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "ParamsCavoModel.h"
#include "ProgettoFile.h"
#include "SchematicUndo.h"
#include "SheetDrawing.h"
#include "SheetLinks.h"
#include "StyleIcons.h"
#include "TlbDock.h"
#include "TlbDockable.h"
#include "TlbForm.h"
#include "TlbToolbar.h"
#include "WidgetTextApplier.h"

#include "CatalogoDispositivi.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// The project tree: a drop moves nothing itself; the window's logic moves model and tree.
class TProjectTreeView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Set by BuildPanels; while it is empty a drop does nothing.
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> OnDropped;

protected:
    // The base class is deliberately not called, since it would move the item itself. The dragged
    // item is taken to be the current one, and a drop on empty space finds no target and is passed
    // over.
    void dropEvent(QDropEvent* event) override {
        QTreeWidgetItem* dragged = currentItem();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        // After a drag that ends as a move, the view removes the dragged rows on its own.
        // Reporting IgnoreAction prevents that, while accept() still marks the event as handled.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (dragged && target && OnDropped) OnDropped(dragged, target);
    }
};

// A status-bar panel the drawings write into.
class Tfm_main::TLabelPanel : public TStatusPanel {
public:
    explicit TLabelPanel(QLabel* label) : FLabel(label) {}
    void SetText(const QString& text) override {
        // The base gets the text whether or not the label still exists.
        TStatusPanel::SetText(text);
        if (FLabel) FLabel->setText(text);
    }

private:
    // Becomes null by itself when the status bar deletes the label, so a drawing that writes late
    // touches no dead widget.
    QPointer<QLabel> FLabel;
};

// The window's placement as the settings store it.
class Tfm_main::TPlacement : public TMainPlacementWindow {
public:
    // Holds the window by reference. Start and SaveLayout each build one on the stack for a single
    // load or save.
    explicit TPlacement(Tfm_main& window) : FWindow(window), FForm(window) {}
    TWindowRect NormalBounds() const override { return FForm.NormalBounds(); }
    bool IsMaximized() const override { return FForm.IsMaximized(); }
    void SetNormalBounds(const TWindowRect& bounds) override { FForm.SetNormalBounds(bounds); }
    void SetMaximized(bool maximized) override { FForm.SetMaximized(maximized); }
    QList<TWindowRect> WorkAreas() const override { return FForm.WorkAreas(); }
    int LibraryWidth() const override { return FWindow.FSplitter->sizes().value(0); }
    void SetLibraryWidth(int width) override {
        QList<int> sizes = FWindow.FSplitter->sizes();
        // The second pane keeps at least one pixel however wide the first is asked to be. Sizes of
        // 177 and 440 with a width of 250 become 250 and 367; sizes of 100 and 50 give a total of
        // 251 and so become 250 and 1.
        const int total = std::max(width + 1, sizes.value(0) + sizes.value(1));
        FWindow.FSplitter->setSizes({width, total - width});
    }
    int CalcoloHeight() const override { return FWindow.FCalcoloPanel->height(); }
    // The stored height comes back as a minimum, cut off at 0 from below, so the splitter may
    // still give the panel more than was stored.
    void SetCalcoloHeight(int height) override { FWindow.FCalcoloPanel->setMinimumHeight(std::max(0, height)); }
    bool ViewNode() const override { return Checked(QStringLiteral("VisualizzaNodi")); }
    void SetViewNode(bool checked) override { Check(QStringLiteral("VisualizzaNodi"), checked); }
    bool ViewProductLabel() const override { return Checked(QStringLiteral("VisualizzaEtichette")); }
    void SetViewProductLabel(bool checked) override { Check(QStringLiteral("VisualizzaEtichette"), checked); }
    void ShowEveryView() override {
        // Only the checkable entries directly under View1 are switched on; submenus and plain
        // commands are passed over.
        for (const TCommandDef& def : MainCommands())
            if (def.Parent == QLatin1String("View1") && def.Checkable) Check(def.Id, true);
        // These two buttons are not reached by the loop above. Checking them is enough for the
        // matching View items, because the constructor links their toggled signals.
        for (const char* id : {"GrigliaButton", "RighelloButton"})
            if (QAction* action = FWindow.Action(QLatin1String(id))) action->setChecked(true);
    }
    void SaveToolBars(TSettingsKey& key) const override { SaveToolBarLayout(*FWindow.FDockForm, key); }
    bool LoadToolBars(const TSettingsKey& key) override { return LoadToolBarLayout(*FWindow.FDockForm, key); }
    // The leading :: picks the free function; without it the method would find itself by name.
    void DockToolBars(const QList<TToolBarDock>& docks) override { ::DockToolBars(*FWindow.FDockForm, docks); }

private:
    bool Checked(const QString& id) const {
        QAction* action = FWindow.Action(id);
        return action && action->isChecked();
    }
    // setChecked emits toggled but not triggered, so the handler that calls Trigger does not run.
    // The logic therefore has to be told separately through SetViewChoice, or its view state would
    // differ from the tick.
    void Check(const QString& id, bool checked) {
        if (QAction* action = FWindow.Action(id)) {
            action->setChecked(checked);
            FWindow.FLogic->SetViewChoice(id, checked);
        }
    }
    Tfm_main& FWindow;
    TQtFormPlacement FForm;
};

namespace {

// The library panel's first width grows to the group names, up to this.
constexpr int MaxFirstLibraryWidth = 400;

// The results frame of the calculation view in the calculation panel.
class TResultsPanelFrame : public TResultsFrame {
public:
    // The frame goes into the panel's layout when there is one. The panel is its Qt parent, but
    // this object normally deletes it first, when the results are dropped.
    TResultsPanelFrame(QWidget* panel, TResultsNavigator& navigator) : FFrame(new Tfm_framecalcolo(panel, &navigator)) {
        if (panel->layout()) panel->layout()->addWidget(FFrame);
        FFrame->show();
    }
    // If the panel was destroyed earlier it took the frame with it; the QPointer is then null and
    // the delete does nothing.
    ~TResultsPanelFrame() override { delete FFrame.data(); }
    void ShowPoint(const TPuntoContatto& port) override {
        if (FFrame) FFrame->ShowPoint(&port);
    }
    void SetState(int state) override {
        if (FFrame) FFrame->SetState(state);
    }
    void ReleaseChannels() override {
        if (FFrame) FFrame->ReleaseChannels();
    }
    int GridHeight() const override { return FHeight; }
    // Only remembered for the next GridHeight() call; no widget is resized here. Until it is set
    // the height reads 180.
    void SetGridHeight(int height) override { FHeight = height; }

private:
    QPointer<Tfm_framecalcolo> FFrame;
    int FHeight = 180;
};

// A toolbar button's glyph: our SVG picture of that name.
QIcon Glyph(const QString& kind) {
    return QIcon(QStringLiteral(":/mainwindow/images/%1.svg").arg(kind));
}

QString CommandToolTip(const TCommandDef& def) {
    return def.Text();
}

} // namespace

Tfm_main::Tfm_main(const TFormRegistry* forms, bool splash) : FForms(forms) {
    setObjectName(QStringLiteral("Tfm_main"));
    // As designed (what a first start shows): most of the screen, centred on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Seventeen twentieths of the work area, but no less than 617 by 499. An area of 1920 by
        // 1080 gives 1632 by 918, while one 700 wide would give 595 and so gets 617.
        const QSize size(std::max(617, area.width() * 17 / 20), std::max(499, area.height() * 17 / 20));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
    } else {
        resize(617, 499);
    }
    FLogic = std::make_unique<TMainLogic>(*this, this);
    FFactory = std::make_unique<TSheetCadFactory>();
    if (splash) {
        FSplash = new Tfm_splash;
        FSplash->show();
        // Painted at once: no events are handled while this constructor runs, so an ordinary paint
        // request would wait until the building is over.
        FSplash->repaint();
    }
    // Widgets filled during the build emit the same signals as a user's choice; the tree handlers
    // return early while this is set.
    FBuilding = true;
    BuildCommands();
    BuildToolbars();
    BuildPanels();
    // The grid bar's buttons and the View menu's grid and ruler items show one state each.
    for (const auto& [button, item] : {std::pair{"GrigliaButton", "VisualizzaGriglia"},
                                       std::pair{"RighelloButton", "VisualizzaRighello"}}) {
        QAction* a = FActions.value(QLatin1String(button));
        QAction* b = FActions.value(QLatin1String(item));
        // A table without one of the two commands simply leaves the other unlinked.
        if (!a || !b) continue;
        // Linking both ways does not run in circles: toggled is emitted only when the state really
        // changes, so the second action's answer finds the first already in that state and stops
        // there.
        connect(a, &QAction::toggled, b, &QAction::setChecked);
        connect(b, &QAction::toggled, a, &QAction::setChecked);
    }
    FBuilding = false;
    // The registry is captured as a plain pointer, so it must live as long as the logic may ask
    // for a form. Without a registry the logic keeps its own default.
    if (FForms) FLogic->SetFormAvailable([forms](const QString& name) { return forms->Has(name); });
    FTimer.setSingleShot(true);
    // Three seconds, counted from the first showEvent, which starts the timer; being single shot
    // it fires once.
    FTimer.setInterval(3000);
    connect(&FTimer, &QTimer::timeout, this, [this] { FLogic->RunGuarded([this] { FLogic->StartupTimer(); }); });
}

Tfm_main::~Tfm_main() {
    // The project (and its drawings) go before the widgets that show them.
    FSheetView->Attach(nullptr);
    // The drawing view has let go of its box by now, so releasing the project leaves it no
    // dangling pointer to paint from.
    FLogic->Release();
    // The splash has no parent widget, so the window's own destruction would not delete it; the
    // pointer is null if it has already gone.
    if (FSplash) delete FSplash.data();
}

// The order of the steps counts: the logic starts first, the stored placement goes over what it
// showed, then come the texts, the mnemonics made from them, and last the ticks that follow the
// loaded tool bars. When the logic refuses to start, the splash is removed and false returned
// before any of this.
bool Tfm_main::Start(const TMainStartup& startup) {
    if (FSplash) FSplash->ShowStatus(QStringLiteral("Loading libraries"));
    if (!FLogic->Start(startup)) {
        if (FSplash) delete FSplash.data();
        return false;
    }
    if (FSplash) FSplash->RandomStep();
    if (Impostazioni) {
        // Loaded only now because showing the library tree during the logic's start may choose a
        // first panel width, which a stored width has to override, and because restoring the view
        // ticks calls into the logic.
        TPlacement placement(*this);
        Impostazioni->LoadMainFormPlacement(placement);
    }
    ApplyFormTexts(*this, QStringLiteral("Tfm_main"));
    // The legend's page is the window's only while the calculation view shows it.
    ApplyFormTexts(*FLegend, QStringLiteral("Tfm_main"));
    // The texts just applied bring marks of their own or none at all, so the letters given while
    // the menus were built have to be worked out again.
    AssignMnemonics();
    ShowLimitsSummary();
    // The undo texts as the project announced them, over the table's.
    FLogic->Project()->NotifyUndoRedoChanged();
    // The tick of each command that shows a tool bar is read back from the bar, since the loaded
    // layout may have hidden it. isHidden() rather than isVisible() is asked, because before the
    // window is shown no child counts as visible.
    for (const TCommandDef& def : MainCommands())
        if (!def.ShowsToolbar.isEmpty())
            if (TTlbToolbar* bar = Toolbar(def.ShowsToolbar))
                FActions.value(def.Id)->setChecked(!bar->isHidden());
    return true;
}

// Stores the layout once. The flag is set only after the save has gone through, so a failed
// attempt does not stop a later call from trying again.
void Tfm_main::SaveLayout() {
    if (!Impostazioni || FLayoutSaved) return;
    try {
        TPlacement placement(*this);
        Impostazioni->SaveMainFormPlacement(placement);
        FLayoutSaved = true;
    } catch (const std::exception&) {
        // A layout that cannot be stored is not worth keeping the window for.
    }
}

TTlbToolbar* Tfm_main::Toolbar(const QString& name) const {
    // The cast turns both an unknown name and a dockable window that is not a tool bar into null,
    // so callers test the result.
    return qobject_cast<TTlbToolbar*>(FDockForm->FindDockableWindow(name));
}

QTreeWidget& Tfm_main::ProjectTree() const {
    return *FProjectTree;
}

// ---- building

namespace {

// The letter after a single '&' of a menu text, upper case; null when there is none.
QChar MnemonicOf(const QString& text) {
    // The loop stops one short of the end, so an '&' standing last, with no letter after it, marks
    // nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        // A doubled '&&' is an ampersand to be shown, so both characters are stepped over: "Save
        // && &Close" gives C.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// What the window keeps of the mnemonic it gave an action: the text with its mark and without.
const char* const MarkedTextProperty = "ondaMarkedText";
const char* const PlainTextProperty = "ondaPlainText";

// The place in the text of a letter or digit that is free, by the pass: 0 the text's first
// one, 1 the start of a later word, 2 any other; -1 when the pass finds none.
qsizetype FreeLetter(const QString& text, int pass, const QSet<QChar>& used) {
    bool first = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isLetterOrNumber()) continue;
        // Anything that is neither letter nor digit ends a word, an apostrophe or a hyphen as well
        // as a space.
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        // With S already used, "Save as" gets nothing in pass 0, since only its S is looked at.
        // Pass 1 offers the 'a' of "as" at place 5, and if A were taken too, pass 2 would go on to
        // the 'v' at place 2.
        const bool wanted = pass == 0 ? first : pass == 1 ? wordStart && !first : !wordStart;
        first = false;
        if (wanted && !used.contains(text[i].toUpper())) return i;
        // The first letter is the only candidate of pass 0, so the search ends there whether it
        // was free or not.
        if (pass == 0) return -1;
    }
    return -1;
}

// The visible entries of one menu (or the menu bar), each with a letter none of the others has:
// the text tables' own marks are kept; the others are given again every time, the first letters
// of the entries first (in their order), then the starts of their later words, then any letter;
// an entry with no free letter marks its first one (the key then goes round the entries that
// share it).
void AssignMnemonicsTo(const QList<QAction*>& actions) {
    // All kept marks are gathered here before any letter is given out, so an entry with its own
    // mark keeps it even if it stands below an unmarked one with the same first letter.
    QSet<QChar> used;
    std::vector<std::pair<QAction*, QString>> open; // the action and its plain text
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const QString text = action->text();
        // A text still equal to what was set here last time carries a mark of ours, so the entry
        // starts again from its plain text. If someone has changed the text since, the two differ
        // and the new text is judged by its own mark.
        if (action->property(MarkedTextProperty).toString() == text && !text.isEmpty()) {
            open.emplace_back(action, action->property(PlainTextProperty).toString());
        } else if (const QChar letter = MnemonicOf(text); !letter.isNull()) {
            used.insert(letter);
        } else {
            open.emplace_back(action, text);
        }
    }
    const auto mark = [](QAction* action, const QString& plain, qsizetype at) {
        // The mark goes in front of the chosen letter: "Copy" with place 1 becomes "C&opy". Both
        // forms are stored on the action so that the next run can recognise and undo it.
        const QString marked = plain.left(at) + u'&' + plain.mid(at);
        action->setProperty(PlainTextProperty, plain);
        action->setProperty(MarkedTextProperty, marked);
        action->setText(marked);
    };
    std::vector<bool> done(open.size(), false);
    // The passes form the outer loop, so every entry gets its chance at a first letter before any
    // takes a later one. "Cut", "Copy" and "Clear" become "&Cut", "C&opy" and "C&lear": C goes in
    // pass 0, pass 1 finds no second word, and pass 2 gives O and L.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < open.size(); ++i) {
            if (done[i]) continue;
            const qsizetype at = FreeLetter(open[i].second, pass, used);
            if (at < 0) continue;
            used.insert(open[i].second[at].toUpper());
            mark(open[i].first, open[i].second, at);
            done[i] = true;
        }
    for (size_t i = 0; i < open.size(); ++i) {
        if (done[i]) continue;
        const QString& plain = open[i].second;
        qsizetype at = 0;
        // Here the letter is known to be taken and is shared on purpose. A text with no letter or
        // digit at all runs to its end and is set without a mark.
        while (at < plain.size() && !plain[at].isLetterOrNumber())
            ++at;
        if (at < plain.size())
            mark(open[i].first, plain, at);
        else
            open[i].first->setText(plain);
    }
}

} // namespace

// The menu bar and each menu are separate groups, so a letter may be used once in each. Calling
// this repeatedly does no harm, because earlier marks are removed before new ones are given.
void Tfm_main::AssignMnemonics() {
    AssignMnemonicsTo(menuBar()->actions());
    for (QMenu* menu : std::as_const(FMenus))
        AssignMnemonicsTo(menu->actions());
}

void Tfm_main::BuildCommands() {
    FTools = new QActionGroup(this);
    // BuildToolbars fills the group with the radio buttons; checking one then unchecks the rest,
    // which ShowTool and ShowDrawingTool count on.
    FTools->setExclusive(true);
    // The table's order matters: a menu must come before everything that names it as parent. An
    // item or separator whose parent is not yet known is dropped, and such a menu lands on the
    // menu bar.
    for (const TCommandDef& def : MainCommands()) {
        switch (def.Kind) {
        case TCommandKind::Menu: {
            QMenu* parent = FMenus.value(def.Parent);
            QMenu* menu = parent ? parent->addMenu(def.Text()) : menuBar()->addMenu(def.Text());
            menu->setObjectName(def.Id);
            menu->menuAction()->setObjectName(def.Id + QStringLiteral("Action"));
            FMenus.insert(def.Id, menu);
            // The menu's own action is entered under its id, so that SetEnabledCommands can grey
            // out a whole menu like any other command.
            FActions.insert(def.Id, menu->menuAction());
            break;
        }
        case TCommandKind::Separator:
            if (QMenu* menu = FMenus.value(def.Parent)) menu->addSeparator();
            break;
        case TCommandKind::Item: {
            QMenu* menu = FMenus.value(def.Parent);
            if (!menu) break;
            auto* action = new QAction(def.Text(), this);
            action->setObjectName(def.Id);
            action->setCheckable(def.Checkable);
            action->setChecked(def.InitiallyChecked);
            // No key is set here: SetEnabledCommands gives an action its shortcuts when it is
            // enabled and takes them away when it is not.
            action->setShortcutContext(Qt::WindowShortcut);
            // Hidden entries are passed over when mnemonics are given, so they use up no letters
            // until they are shown.
            if (def.Command == QLatin1String("OpenRecent")) action->setVisible(false);
            if (def.Id == QLatin1String("Zoom1")) action->setVisible(false);
            menu->addAction(action);
            FActions.insert(def.Id, action);
            const QString id = def.Id;
            // triggered comes from the user's choice, not from setChecked, so the view methods can
            // set ticks without starting a command.
            connect(action, &QAction::triggered, this,
                    [this, id](bool checked) { FLogic->Trigger(id, TickInput(checked)); });
            break;
        }
        case TCommandKind::Button:
        case TCommandKind::Combo:
            break;
        }
    }
    AssignMnemonics();
    // F10 opens the first menu, as the desktop's programs do.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (menus.isEmpty()) return;
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menus.first());
    });
}

void Tfm_main::BuildToolbars() {
    // The docks and the central splitter all live inside this form, so it must exist before
    // BuildPanels runs.
    FDockForm = new TTlbForm(this);
    FDockForm->setObjectName(QStringLiteral("Panel1"));
    setCentralWidget(FDockForm);
    auto* top = new TTlbDock(FDockForm, TTlbDockPosition::dpTop, QStringLiteral("TlbDockTop"));
    auto* bottom = new TTlbDock(FDockForm, TTlbDockPosition::dpBottom, QStringLiteral("TlbDockBottom"));
    auto* left = new TTlbDock(FDockForm, TTlbDockPosition::dpLeft, QStringLiteral("TlbDockLeft"));
    auto* right = new TTlbDock(FDockForm, TTlbDockPosition::dpRight, QStringLiteral("TlbDockRight"));
    for (TTlbDock* dock : {top, bottom, left, right})
        dock->SetBoundLines(AllBoundLines);

    struct TPlace {
        TTlbDock* Dock;
        int Row;
        int Position;
    };
    // The places of a window without a stored layout; loading one in Start may move the bars
    // again.
    const QMap<QString, TPlace> places{
        {QStringLiteral("ToolBarFile"), {top, 0, 0}},    {QStringLiteral("ToolBarEdit"), {top, 0, 1}},
        {QStringLiteral("ToolBarStandard"), {top, 0, 2}}, {QStringLiteral("ToolBarPrint"), {top, 0, 3}},
        {QStringLiteral("ToolBarFont"), {top, 1, 0}},    {QStringLiteral("ToolBarDraw"), {top, 1, 1}},
        {QStringLiteral("ToolBarZoom"), {bottom, 0, 0}}, {QStringLiteral("ToolBarGrid"), {bottom, 0, 1}}};
    for (const QString& name : MainToolbarNames()) {
        auto* toolbar = new TTlbToolbar(FDockForm, name);
        toolbar->CloseButton = false;
        // Cuts off the seven letters of "ToolBar": "ToolBarFile" is titled "File".
        toolbar->setWindowTitle(name.mid(7));
        // The whole table is gone through for each bar, so buttons and combos stand on it in table
        // order, whatever lies between them in the table.
        for (const TCommandDef& def : MainCommands()) {
            if (def.Parent != name) continue;
            if (def.Kind == TCommandKind::Button) {
                auto* button = new QToolButton(toolbar->Client());
                button->setObjectName(def.Id);
                button->setAutoRaise(true);
                button->setIconSize(QSize(16, 16));
                button->setFixedSize(23, 22);
                auto* action = new QAction(Glyph(def.Icon), CommandToolTip(def), button);
                action->setCheckable(def.Checkable);
                action->setChecked(def.InitiallyChecked);
                action->setToolTip(def.Text());
                if (def.Radio) FTools->addAction(action);
                button->setDefaultAction(action);
                FActions.insert(def.Id, action);
                const QString id = def.Id;
                connect(action, &QAction::triggered, this,
                        [this, id](bool checked) { FLogic->Trigger(id, TickInput(checked)); });
            } else if (def.Kind == TCommandKind::Combo) {
                auto* combo = new QComboBox(toolbar->Client());
                combo->setObjectName(def.Id);
                combo->setToolTip(def.Text());
                if (def.Id == QLatin1String("cbZoom")) {
                    combo->setEditable(true);
                    combo->addItems({"1000%", "500%", "400%", "300%", "200%", "100%", "75%", "50%"});
                    // Item 5 is "100%".
                    combo->setCurrentIndex(5);
                    combo->setFixedSize(70, 22);
                    // What is typed is taken as it stands on Enter: no completion to a listed
                    // scale ("5" is not "500%") and no new item.
                    combo->setCompleter(nullptr);
                    combo->setInsertPolicy(QComboBox::NoInsert);
                    FZoom = combo;
                    const QString id = def.Id;
                    connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this, id] {
                        TCommandInput input;
                        // The text goes over as typed; reading it as a scale is left to the logic.
                        input.Text = FZoom->currentText();
                        FLogic->Trigger(id, input);
                    });
                    connect(combo, &QComboBox::activated, this, [this, id](int index) {
                        // These numbers must stay in step with the items added above, as the index
                        // is all that links them: item 6 sends "75", without the percent sign. An
                        // index outside the eight sends "100".
                        static const int scales[] = {1000, 500, 400, 300, 200, 100, 75, 50};
                        TCommandInput input;
                        input.Text = QString::number(index >= 0 && index < 8 ? scales[index] : 100);
                        FLogic->Trigger(id, input);
                    });
                } else {
                    BuildStyleCombo(*combo, def.Id);
                }
                // The combo's enabled state follows an action of its own.
                auto* action = new QAction(combo);
                connect(action, &QAction::changed, combo, [combo, action] { combo->setEnabled(action->isEnabled()); });
                // Entered under the combo's id like any other command, so SetEnabledCommands needs
                // no separate case for combos.
                FActions.insert(def.Id, action);
            }
        }
        // A name without an entry in places gives a TPlace of zeros, that is a null dock, so a
        // tool bar added to MainToolbarNames() needs a line there as well.
        const TPlace place = places.value(name);
        toolbar->SetDockRow(place.Row);
        toolbar->SetDockPos(place.Position);
        toolbar->SetCurrentDock(place.Dock);
    }
    // Done once all bars have been docked. The left and right docks are still empty at this point,
    // so only these two are asked.
    for (TTlbDock* dock : {top, bottom})
        dock->AdoptPackedPositions();
}

namespace {

// A colour combo shows the colour: its item, else an item of its own after the standard ones
// (replacing an earlier one); no colour, no item.
void ShowComboColour(QComboBox& combo, const std::optional<TColor>& colour) {
    if (!colour) {
        // No item is current at -1, so the combo shows no colour rather than a wrong one.
        combo.setCurrentIndex(-1);
        return;
    }
    // Only the low 24 bits are compared, so a colour with something in its top byte still finds
    // its standard item.
    const int value = int(*colour & 0xFFFFFF);
    int index = combo.findData(value);
    if (index < 0) {
        const int standard = int(StandardColours().size());
        // At most one extra item exists, always straight after the standard ones. With 16 standard
        // colours it stands at index 16; the earlier one is removed first, so the new one takes
        // the same index and the list does not grow with each colour shown.
        if (combo.count() > standard) combo.removeItem(standard);
        const QColor shown = ColorToQColor(TColor(value));
        combo.addItem(ColourSwatch(shown), shown.name(), value);
        index = standard;
    }
    combo.setCurrentIndex(index);
}

} // namespace

void Tfm_main::BuildStyleCombo(QComboBox& combo, const QString& id) {
    // Registered here so that StyleCombo can find the combo by id when values are shown or the two
    // font texts are read together.
    FStyleCombos.insert(id, &combo);
    combo.setEnabled(false);
    if (id == QLatin1String("cbColorePen") || id == QLatin1String("cbColoreBrush")) {
        combo.setFixedSize(110, 22);
        combo.setIconSize(QSize(24, 14));
        for (const TNamedColour& colour : StandardColours())
            combo.addItem(ColourSwatch(ColorToQColor(TColor(colour.Colour))), QString::fromUtf8(colour.Name),
                          colour.Colour);
        connect(&combo, &QComboBox::activated, this, [this, id, box = &combo](int index) {
            TCommandInput input;
            // The item's data is the colour value itself, the same number by which ShowComboColour
            // looks an item up.
            input.Item = box->itemData(index).toInt();
            FLogic->Trigger(id, input);
        });
    } else if (id == QLatin1String("cbSizePen") || id == QLatin1String("cbStylePen") ||
               id == QLatin1String("cbStyleBrush")) {
        // The width list by numbers, the style lists by pictures; the logic reads the item.
        struct TList {
            const char* Id;
            TFigureStyleValue Which;
            int Items;
            int Width;
            QSize IconSize;
            QIcon (*Icon)(int item);
        };
        // A row without an icon function gets numbers instead of pictures, and its icon size is
        // not used.
        static const TList lists[] = {
            {"cbSizePen", fsPenWidth, TMainLogic::PenWidthItems, 48, QSize(), nullptr},
            {"cbStylePen", fsPenStyle, TMainLogic::PenStyleItems, 90, QSize(60, 12), &PenStyleIcon},
            {"cbStyleBrush", fsBrushStyle, TMainLogic::BrushStyleItems, 56, QSize(24, 14), &BrushStyleIcon}};
        // The result is used without a test because the condition above admits exactly the three
        // ids of the table. A fourth list must be added in both places.
        const TList& list = *std::find_if(std::begin(lists), std::end(lists),
                                          [&](const TList& l) { return id == QLatin1String(l.Id); });
        combo.setFixedSize(list.Width, 22);
        if (list.Icon) combo.setIconSize(list.IconSize);
        for (int item = 0; item < list.Items; ++item)
            if (list.Icon)
                combo.addItem(list.Icon(item), QString());
            else
                combo.addItem(QString::number(item + 1));
        connect(&combo, &QComboBox::activated, this, [this, id](int index) {
            TCommandInput input;
            // What is sent is the index, not the text shown: the width item reading "1" goes over
            // as 0.
            input.Item = index;
            FLogic->Trigger(id, input);
        });
    } else if (id == QLatin1String("cbComboFont") || id == QLatin1String("cbFontSize")) {
        const bool name = id == QLatin1String("cbComboFont");
        combo.setFixedSize(name ? 140 : 48, 22);
        combo.setEditable(true);
        combo.setInsertPolicy(QComboBox::NoInsert);
        combo.addItems(name ? TMainLogic::FontComboNames(QFontDatabase::families())
                            : TMainLogic::FontComboSizes());
        combo.setCurrentIndex(-1);
        // Either font combo hands both texts over, on a choice from the list or a text confirmed
        // by Enter. One key press reaches the line edit and then its combo, and a text that
        // matches an item comes as a choice as well: the requests of one event make one change.
        const auto chosen = [this, id] {
            if (FFontChangePending) return;
            FFontChangePending = true;
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    // Cleared before the logic is called, so a choice made while Trigger runs can
                    // queue a request of its own. The texts are read only now, after the line edit
                    // and the combo have both finished with the key press.
                    FFontChangePending = false;
                    QComboBox* font = StyleCombo("cbComboFont");
                    QComboBox* size = StyleCombo("cbFontSize");
                    if (!font || !size) return;
                    TCommandInput input;
                    input.Text = font->currentText();
                    input.SizeText = size->currentText();
                    FLogic->Trigger(id, input);
                },
                Qt::QueuedConnection);
        };
        connect(&combo, &QComboBox::activated, this, chosen);
        connect(combo.lineEdit(), &QLineEdit::returnPressed, this, chosen);
    }
}

void Tfm_main::BuildPanels() {
    FSplitter = new QSplitter(Qt::Horizontal, FDockForm);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    // Neither pane can be dragged shut, so the library panel and the sheet stay reachable.
    FSplitter->setChildrenCollapsible(false);
    FDockForm->SetCentralWidget(FSplitter);

    auto* library = new QWidget(FSplitter);
    library->setObjectName(QStringLiteral("LibraryPanel"));
    auto* libraryLayout = new QVBoxLayout(library);
    libraryLayout->setContentsMargins(3, 3, 3, 3);
    FPages = new QTabWidget(library);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    libraryLayout->addWidget(FPages);

    // Libraries.
    auto* libraries = new QWidget;
    libraries->setObjectName(QStringLiteral("TabLibrerie"));
    auto* librariesLayout = new QVBoxLayout(libraries);
    librariesLayout->setContentsMargins(0, 0, 0, 0);
    auto* librarySplitter = new QSplitter(Qt::Vertical, libraries);
    librarySplitter->setObjectName(QStringLiteral("LibrerieSplitter"));
    FLibraryTree = new QTreeWidget(librarySplitter);
    FLibraryTree->setObjectName(QStringLiteral("LibrerieTreeView"));
    FLibraryTree->setHeaderHidden(true);
    FLibraryList = new QListWidget(librarySplitter);
    FLibraryList->setObjectName(QStringLiteral("LibrerieListView"));
    librariesLayout->addWidget(librarySplitter);
    // The order of the pages is relied on: ShowCalculationLayout addresses the libraries as page 0
    // and the project as page 1.
    FPages->addTab(libraries, CaptionText(20));
    // The device list follows the current item, whether a click or the arrow keys made it
    // current; a click on the item that already was current shows it again.
    connect(FLibraryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing or rebuilding the tree changes the current item too; without this test the list
        // would be filled in the middle of ShowLibraryTree.
        if (FBuilding) return;
        // A press makes its item current before the click: that click shows nothing twice.
        FLibraryChangedByPress = QApplication::mouseButtons() != Qt::NoButton;
        if (item) LibraryItemClicked(item);
    });
    connect(FLibraryTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // After a press that changed the item, the click only clears the flag, as the list is
        // already filled. After the arrow keys no button was down, the flag is false, and a click
        // on the current item fills the list again.
        if (!FLibraryChangedByPress) LibraryItemClicked(item);
        FLibraryChangedByPress = false;
    });
    FLibraryTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FLibraryTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { LibraryPopup(pos); });
    FLibraryList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FLibraryList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { LibraryListPopup(pos); });
    connect(FLibraryList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The addresses were put there by FillLibraryList: the device under UserRole, its library
        // under the role after it.
        auto* device = reinterpret_cast<TDispositivoLibreria*>(item->data(Qt::UserRole).value<quintptr>());
        auto* owner = reinterpret_cast<TLibreria*>(item->data(Qt::UserRole + 1).value<quintptr>());
        FLogic->RunGuarded([&] { FLogic->InsertButtonClick(device, owner); });
    });

    // Project.
    auto* project = new QWidget;
    project->setObjectName(QStringLiteral("TabProgetto"));
    auto* projectLayout = new QVBoxLayout(project);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    auto* projectSplitter = new QSplitter(Qt::Vertical, project);
    projectSplitter->setObjectName(QStringLiteral("CalcoloSplitter"));
    FCalcoloPanel = new QWidget(projectSplitter);
    FCalcoloPanel->setObjectName(QStringLiteral("CalcoloPanel"));
    auto* calcLayout = new QVBoxLayout(FCalcoloPanel);
    calcLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden until ShowCalculationLayout shows it; the results frames are placed inside.
    FCalcoloPanel->hide();
    FProjectTree = new TProjectTreeView(projectSplitter);
    FProjectTree->setObjectName(QStringLiteral("ProgettoTreeView"));
    FProjectTree->setHeaderHidden(true);
    // Renaming starts with the edit key or with a click on an item already selected; the new text
    // then arrives through itemChanged below.
    FProjectTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Lets the user drag within the tree only; what a drop does is decided in
    // TProjectTreeView::dropEvent.
    FProjectTree->setDragDropMode(QAbstractItemView::InternalMove);
    FProjectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    projectSplitter->setSizes({200, 300});
    projectLayout->addWidget(projectSplitter);
    FPages->addTab(project, CaptionText(21));
    connect(FProjectTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (TTreeNode* node = NodeOf(item)) FLogic->RunGuarded([&] { FLogic->ProjectTreeSelect(*node); });
    });
    connect(FProjectTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (FBuilding) return;
        TTreeNode* node = NodeOf(item);
        // itemChanged reports any change of an item, not just its text. Comparing with the node
        // lets through only a text the logic does not have yet.
        if (!node || item->text(0) == node->Text) return;
        const QString text = item->text(0);
        // Queued so that the editor and this signal are finished first: the logic may show the
        // project tree anew, and that deletes every item, including the one being changed. The
        // text is copied for the same reason, and the node must still exist when the call runs.
        QMetaObject::invokeMethod(
            this, [this, node, text] { FLogic->RunGuarded([&] { FLogic->ProjectTreeRenamed(*node, text); }); },
            Qt::QueuedConnection);
    });
    connect(FProjectTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ProjectPopup(pos); });
    FProjectTree->OnDropped = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        TTreeNode* from = NodeOf(dragged);
        TTreeNode* to = NodeOf(target);
        // After the drag has ended, since the move rebuilds the tree.
        if (from && to)
            QMetaObject::invokeMethod(
                this, [this, from, to] { FLogic->RunGuarded([&] { FLogic->ProjectTreeDropped(*from, *to); }); },
                Qt::QueuedConnection);
    };

    // Legend of the calculation view.
    FLegend = new QWidget;
    // Not added to the pages here. ShowCalculationLayout adds and removes it, and as removeTab
    // does not delete a page, the same widget serves every time.
    FLegend->setObjectName(QStringLiteral("TabRange"));
    auto* legendLayout = new QVBoxLayout(FLegend);
    struct TLegendRow {
        const char* Label;
        const char* Shape;
        QColor Colour;
    };
    const TLegendRow rows[] = {{"lbVerde", "shVerde", QColor(0, 255, 0)},    {"lbRosso", "shRosso", Qt::red},
                               {"lbBlue", "shBlue", Qt::blue},               {"lbGrigio", "shGrigio", Qt::lightGray},
                               {"lbMarrone", "shMarrone", QColor(155, 110, 5)}, {"lbViola", "shViola", Qt::magenta}};
    auto* legendBox = new QGroupBox(FLegend);
    legendBox->setObjectName(QStringLiteral("gbLegenda"));
    auto* boxLayout = new QVBoxLayout(legendBox);
    // The rows get object names but no words; Start applies the texts to FLegend, which it has to
    // do separately while the page stands outside the window.
    for (const TLegendRow& row : rows) {
        auto* line = new QWidget(legendBox);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* shape = new QLabel(line);
        shape->setObjectName(QLatin1String(row.Shape));
        shape->setFixedSize(14, 14);
        shape->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(row.Colour.name()));
        auto* label = new QLabel(line);
        label->setObjectName(QLatin1String(row.Label));
        lineLayout->addWidget(shape);
        lineLayout->addWidget(label, 1);
        boxLayout->addWidget(line);
    }
    legendLayout->addWidget(legendBox);
    // The limits the calculation checks against, and the button that edits them.
    auto* summaryBox = new QGroupBox(FLegend);
    summaryBox->setObjectName(QStringLiteral("gbVisualizzazione"));
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    for (const char* name : {"lbNormaV", "lbPreseV", "lbColoraV"}) {
        auto* label = new QLabel(summaryBox);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        summaryLayout->addWidget(label);
        // The order of the labels is that of the lines from LimitsSummary(), which
        // ShowLimitsSummary matches by index.
        FSummary.push_back(label);
    }
    auto* edit = new QPushButton(summaryBox);
    edit->setObjectName(QStringLiteral("ModificaButton"));
    // With a registry the button works only if the range form is in it; without one it is left
    // enabled.
    edit->setEnabled(FForms == nullptr || FForms->Has(QLatin1String(FormNames::RangeCalcolo)));
    connect(edit, &QPushButton::clicked, this, [this] {
        // The labels are written again only when the edit reports true, so a cancelled dialog
        // leaves them as they are.
        if (FLogic->EditCalculationRange()) ShowLimitsSummary();
    });
    summaryLayout->addWidget(edit);
    legendLayout->addWidget(summaryBox);
    legendLayout->addStretch(1);

    // The sheet panel with the one drawing view.
    FFoglioPanel = new QFrame(FSplitter);
    FFoglioPanel->setObjectName(QStringLiteral("FoglioPanel"));
    static_cast<QFrame*>(FFoglioPanel)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* sheetLayout = new QVBoxLayout(FFoglioPanel);
    sheetLayout->setContentsMargins(2, 2, 2, 2);
    FSheetView = new TDrawingView(FFoglioPanel);
    FSheetView->setObjectName(QStringLiteral("SheetView"));
    sheetLayout->addWidget(FSheetView);
    // The sheet takes the width gained when the window grows, and the library panel keeps its own.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({177, 440});

    // The status bar: five panels.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(statusBar());
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Minimum widths by panel; the last one also gets the stretch below and so fills the rest
        // of the bar.
        label->setMinimumWidth(QList<int>{50, 80, 50, 50, 50}[i]);
        if (i >= 1 && i <= 3) label->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(label, i == 4 ? 1 : 0);
        FStatus.push_back(label);
    }
    // The list starts at panel 1, so FPanels[0] writes to FStatus[1]; SheetStatusPanel subtracts
    // one for this reason.
    for (int i = 1; i <= 3; ++i)
        FPanels.push_back(std::make_unique<TLabelPanel>(FStatus[static_cast<size_t>(i)]));
}

TTreeNode* Tfm_main::NodeOf(QTreeWidgetItem* item) const {
    // Both trees keep the node's address in column 0, so this serves either. It cannot tell
    // whether the node still exists: a tree must be shown again once the logic has replaced its
    // nodes.
    return item ? reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void Tfm_main::ProjectPopup(const QPoint& pos) {
    QTreeWidgetItem* item = FProjectTree->itemAt(pos);
    TTreeNode* node = NodeOf(item);
    if (!node) return;
    // This does not emit itemClicked, so a right click marks the item without running
    // ProjectTreeSelect.
    FProjectTree->setCurrentItem(item);
    const TPopupMenu items = FLogic->ProjectTreePopup(*node);
    if (items.empty()) return;
    QMenu menu(this);
    FillPopupMenu(menu, items);
    // exec returns null when the menu is dismissed. The chosen entry's data holds the number of
    // its command.
    if (const QAction* chosen = menu.exec(FProjectTree->viewport()->mapToGlobal(pos)))
        FLogic->ProjectTreeCommand(*node, static_cast<TTreeCommand>(chosen->data().toInt()));
}

TDispositivoLibreria* Tfm_main::ChosenDevice(TLibreria** library) const {
    QListWidgetItem* item = FLibraryList->currentItem();
    // The caller may pass null if only the device matters; otherwise the library is always
    // written, as null when nothing is chosen.
    if (library)
        *library =
            item ? reinterpret_cast<TLibreria*>(item->data(Qt::UserRole + 1).value<quintptr>()) : nullptr;
    return item ? reinterpret_cast<TDispositivoLibreria*>(item->data(Qt::UserRole).value<quintptr>())
                : nullptr;
}

void Tfm_main::ShowToolbar(const QString& toolbar, bool shown) {
    if (TTlbToolbar* bar = Toolbar(toolbar)) bar->setVisible(shown);
}

void Tfm_main::CloseWindow() {
    // Goes through closeEvent, so the logic can still refuse.
    close();
}

void Tfm_main::LibraryPopup(const QPoint& pos) {
    QTreeWidgetItem* item = FLibraryTree->itemAt(pos);
    const TTreeNode* node = NodeOf(item);
    if (!node) return;
    // The node clicked stays selected; the popup acts on it.
    FBuilding = true;
    FLibraryTree->setCurrentItem(item);
    FBuilding = false;
    const TPopupMenu items = FLogic->LibraryTreePopup(*node);
    if (items.empty()) return;
    QMenu menu(this);
    FillPopupMenu(menu, items);
    if (const QAction* chosen = menu.exec(FLibraryTree->viewport()->mapToGlobal(pos)))
        FLogic->LibraryPopupCommand(*node, static_cast<TLibraryCommand>(chosen->data().toInt()));
}

void Tfm_main::LibraryListPopup(const QPoint& pos) {
    QListWidgetItem* item = FLibraryList->itemAt(pos);
    const TDispositivoLibreria* device =
        item ? reinterpret_cast<TDispositivoLibreria*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
    const TPopupMenu items = FLogic->LibraryListPopup(device);
    if (items.empty() || !device) return;
    QMenu menu(this);
    FillPopupMenu(menu, items);
    // Any entry chosen leads to the same command, so only the fact of a choice is looked at.
    if (menu.exec(FLibraryList->viewport()->mapToGlobal(pos))) FLogic->LibraryListCommand(*device);
}

void Tfm_main::LibraryItemClicked(QTreeWidgetItem* item) {
    FLibraryList->clear();
    TTreeNode* node = NodeOf(item);
    FLogic->RunGuarded([&] { FLogic->LibraryNodeClicked(node); });
    // The tool is read after the logic has handled the click, so a switch made by that click
    // already counts. In the list view the device list stays empty.
    if (!node || FLogic->CurrentTool() == mtList) return;
    FillLibraryList(*node);
}

void Tfm_main::FillLibraryList(const TTreeNode& node) {
    // The devices the logic offers, each with its symbol's icon on the list's colour.
    FLibraryList->setViewMode(QListView::IconMode);
    const int side = TMainLogic::LibraryIconSide;
    FLibraryList->setIconSize(QSize(side, side));
    FLibraryList->setResizeMode(QListView::Adjust);
    FLibraryList->setWordWrap(true);
    // The icons are drawn against the list's own background, so they match a dark palette as well
    // as a light one.
    const TColor background = QColorToColor(FLibraryList->palette().color(QPalette::Base));
    for (const TLibraryListRow& row : FLogic->LibraryListRows(node, background)) {
        // Passing the list as parent adds the entry to it and makes the list its owner.
        auto* entry = new QListWidgetItem(QIcon(QPixmap::fromImage(row.Icon)), row.Article, FLibraryList);
        entry->setToolTip(row.Description);
        entry->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(row.Device)));
        entry->setData(Qt::UserRole + 1, QVariant::fromValue(reinterpret_cast<quintptr>(row.Library)));
    }
}

// ---- TMainView

void Tfm_main::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void Tfm_main::SetEnabledCommands(const QSet<QString>& enabled) {
    // Goes by the whole table: any command not in the set is disabled, so the caller must always
    // give the full set and not just what has changed.
    for (const TCommandDef& def : MainCommands()) {
        QAction* action = FActions.value(def.Id);
        if (!action) continue;
        const bool on = enabled.contains(def.Id);
        action->setEnabled(on);
        // A disabled command takes no key.
        QList<QKeySequence> keys;
        if (on)
            for (const QString& key : def.Shortcuts())
                keys.append(QKeySequence(key));
        action->setShortcuts(keys);
    }
}

void Tfm_main::SetCommandText(const QString& id, const QString& text) {
    if (QAction* action = FActions.value(id)) {
        const TCommandDef* def = FindCommand(id);
        if (def && def->Kind == TCommandKind::Button) {
            // A button shows only its picture, so the new text goes to the tool tips of both the
            // action and the widget.
            action->setToolTip(text);
            if (QWidget* button = FDockForm->findChild<QToolButton*>(id)) button->setToolTip(text);
        } else {
            action->setText(text);
            // The new text no longer equals the marked one kept on the action, so the letters of
            // its menu are worked out afresh.
            AssignMnemonics();
        }
    }
}

void Tfm_main::SetRecentFiles(const QStringList& captions) {
    // Entry n shows caption n - 1: with three captions, aperto1 to aperto3 are shown with captions
    // 0 to 2, and aperto4 to aperto10 are hidden. Captions after the tenth are not shown.
    for (int n = 1; n <= 10; ++n) {
        QAction* action = FActions.value(QStringLiteral("aperto%1").arg(n));
        if (!action) continue;
        action->setVisible(n <= captions.size());
        if (n <= captions.size()) action->setText(captions[n - 1]);
    }
    // Entries that have appeared or gone change which letters are free in their menu.
    AssignMnemonics();
}

namespace {

// A tree node's image by its number (TTreeImage).
QIcon NodeIcon(int image) {
    return QIcon(QStringLiteral(":/mainwindow/images/node%1.svg").arg(image));
}

void AddItems(QTreeWidgetItem* parent, const TTreeNode& node, const TTreeNode* selected, QTreeWidgetItem*& found,
              bool editable) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, node.Text);
    item->setIcon(0, NodeIcon(node.Image));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    // The libraries' root cannot be renamed even in a tree that allows editing.
    if (editable && node.Kind != TNodeKind::LibrariesRoot) item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The item of the selected node comes back through the reference, which saves a second search
    // of the finished tree.
    if (&node == selected) found = item;
    for (const auto& child : node.Children())
        AddItems(item, *child, selected, found, editable);
}

// Searches depth first by address, not by text, so nodes with the same name are told apart. An
// empty tree passes null and gets null back.
QTreeWidgetItem* FindItem(QTreeWidgetItem* item, const TTreeNode* node) {
    if (!item) return nullptr;
    if (reinterpret_cast<const TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) == node) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItem(item->child(i), node)) return found;
    return nullptr;
}

// The root's item at the top of the tree.
QTreeWidgetItem* TopItem(QTreeWidget& tree, const TTreeNode& root) {
    auto* top = new QTreeWidgetItem(&tree);
    top->setText(0, root.Text);
    top->setIcon(0, NodeIcon(root.Image));
    top->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&root)));
    return top;
}

} // namespace

void Tfm_main::ShowLibraryTree(const TTreeNode& root) {
    // Clearing the tree and setting its current item both emit currentItemChanged, which would
    // otherwise reach the logic halfway through the rebuild.
    FBuilding = true;
    FLibraryTree->clear();
    FLibraryList->clear();
    QTreeWidgetItem* found = nullptr;
    QTreeWidgetItem* top = TopItem(*FLibraryTree, root);
    for (const auto& child : root.Children())
        AddItems(top, *child, nullptr, found, false);
    top->setExpanded(true);
    // Two levels are open at the start, the root's and its children's; anything deeper stays
    // closed.
    for (int i = 0; i < top->childCount(); ++i)
        top->child(i)->setExpanded(true);
    FLibraryTree->setCurrentItem(top);
    FBuilding = false;
    // The panel's first width (a stored one comes after) shows the group names that are open.
    if (FLibraryWidthChosen) return;
    // Set on the first showing only, so that rebuilding the tree later does not undo a width the
    // user or the settings have chosen.
    FLibraryWidthChosen = true;
    const QFontMetrics metrics(FLibraryTree->font());
    int names = 0;
    for (QTreeWidgetItemIterator it(FLibraryTree); *it; ++it) {
        int depth = 0;
        bool shown = true;
        // One walk up the parents counts the depth and finds out whether all of them are open; an
        // item under a closed parent is not on screen and does not count.
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent(), ++depth)
            shown = shown && up->isExpanded();
        if (!shown) continue;
        const int icon = (*it)->icon(0).isNull() ? 0 : FLibraryTree->iconSize().width() + 4;
        // An item at depth 2 with an indentation of 20, a 16 pixel icon and a text 100 wide needs
        // 3 * 20 + 20 + 100 + 8 = 188.
        names = std::max(names, (depth + 1) * FLibraryTree->indentation() + icon +
                                    metrics.horizontalAdvance((*it)->text(0)) + 8);
    }
    // The tree's frame, its scroll bar and the page control around it.
    const int wanted = std::min(names + 2 * FLibraryTree->frameWidth() +
                                    FLibraryTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16,
                                MaxFirstLibraryWidth);
    QList<int> sizes = FSplitter->sizes();
    // The panel is only ever widened here, never narrowed, and the sheet keeps at least one pixel.
    if (sizes.size() == 2 && wanted > sizes[0]) {
        const int total = std::max(sizes[0] + sizes[1], wanted + 1);
        FSplitter->setSizes({wanted, total - wanted});
    }
}

void Tfm_main::SelectLibraryNode(const TTreeNode* node) {
    QTreeWidgetItem* item = FindItem(FLibraryTree->topLevelItem(0), node);
    if (!item) return;
    // The handler is held off because the list is filled directly below, without telling the logic
    // of a click that never happened.
    FBuilding = true;
    for (QTreeWidgetItem* up = item; up; up = up->parent())
        up->setExpanded(true);
    FLibraryTree->setCurrentItem(item);
    FLibraryTree->scrollToItem(item);
    FBuilding = false;
    FLibraryList->clear();
    if (FLogic->CurrentTool() != mtList) FillLibraryList(*node);
}

bool Tfm_main::SelectLibraryDevice(const TDispositivoLibreria* device) {
    // Looks only through the devices now in the list, so the right library node has to be selected
    // first; false means the device is not among them.
    for (int i = 0; i < FLibraryList->count(); ++i) {
        QListWidgetItem* entry = FLibraryList->item(i);
        if (reinterpret_cast<const TDispositivoLibreria*>(entry->data(Qt::UserRole).value<quintptr>()) != device)
            continue;
        FLibraryList->setCurrentItem(entry);
        FLibraryList->scrollToItem(entry);
        FLibraryList->setFocus();
        return true;
    }
    return false;
}

void Tfm_main::ShowProjectTree(const TTreeNode& root, const TTreeNode* selected) {
    // Giving a new item its text emits itemChanged, which would otherwise be taken for a rename by
    // the user.
    FBuilding = true;
    FProjectTree->clear();
    QTreeWidgetItem* found = nullptr;
    QTreeWidgetItem* top = TopItem(*FProjectTree, root);
    top->setFlags(top->flags() | Qt::ItemIsEditable);
    // The root is made by TopItem and not by AddItems, so it has to be compared with the selected
    // node separately.
    if (&root == selected) found = top;
    for (const auto& child : root.Children())
        AddItems(top, *child, selected, found, true);
    FProjectTree->expandAll();
    if (found) FProjectTree->setCurrentItem(found);
    FBuilding = false;
}

void Tfm_main::SelectProjectNode(const TTreeNode* node) {
    // Moves the mark only; an address that is not in the tree leaves the selection as it was.
    FBuilding = true;
    if (QTreeWidgetItem* item = FindItem(FProjectTree->topLevelItem(0), node)) FProjectTree->setCurrentItem(item);
    FBuilding = false;
}

void Tfm_main::ShowTool(TMainTool tool) {
    // By TMainTool; the drawing tools show their own button (ShowDrawingTool).
    static const char* const buttons[] = {"SelectButton", "InsertButton", "ConnectButton",
                                          nullptr,        "CalcoloButton", "ListaButton"};
    // The range test guards the array, and the null entry stands for the drawing tools. setChecked
    // does not trigger the command, so showing a tool does not choose it again.
    if (tool >= mtSelection && tool <= mtList && buttons[tool])
        if (QAction* action = FActions.value(QLatin1String(buttons[tool]))) action->setChecked(true);
}

void Tfm_main::ShowDrawingTool(const QString& button) {
    if (QAction* action = FActions.value(button)) action->setChecked(true);
}

void Tfm_main::ShowStyleControls(const TStyleControls& controls) {
    // Shown values tell no listener: only the user's choices reach the logic.
    if (QComboBox* combo = StyleCombo("cbColorePen")) ShowComboColour(*combo, controls.PenColor);
    if (QComboBox* combo = StyleCombo("cbSizePen")) combo->setCurrentIndex(controls.PenWidthItem);
    if (QComboBox* combo = StyleCombo("cbStylePen")) combo->setCurrentIndex(controls.PenStyleItem);
    if (QComboBox* combo = StyleCombo("cbColoreBrush")) ShowComboColour(*combo, controls.BrushColor);
    if (QComboBox* combo = StyleCombo("cbStyleBrush")) combo->setCurrentIndex(controls.BrushStyleItem);
    for (const auto& [id, text] :
         {std::pair{"cbComboFont", &controls.FontName}, std::pair{"cbFontSize", &controls.FontSize}})
        if (QComboBox* combo = StyleCombo(id)) {
            // A text that is not in the list gives -1, which empties the edit field. The text must
            // therefore be written after the index, or an unlisted font or size would not be
            // shown.
            combo->setCurrentIndex(combo->findText(*text));
            combo->setEditText(*text);
        }
}

bool Tfm_main::DrawingHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // Either the view itself or a widget inside it may hold the focus.
    return focus && (focus == FSheetView || FSheetView->isAncestorOf(focus));
}

void Tfm_main::SetPanDown(bool down) {
    if (QAction* action = FActions.value(QStringLiteral("PanButton"))) action->setChecked(down);
}

void Tfm_main::SetZoomText(const QString& text) {
    // Changing the text from here emits neither returnPressed nor activated, so it does not come
    // back as a zoom request.
    if (FZoom) FZoom->setEditText(text);
}

void Tfm_main::ShowLimitsSummary() {
    const QStringList lines = TMainLogic::LimitsSummary();
    // Stops at the shorter of the two lists, so a summary with fewer lines leaves the remaining
    // labels untouched.
    for (size_t i = 0; i < FSummary.size() && i < static_cast<size_t>(lines.size()); ++i) {
        FSummary[i]->setText(lines[static_cast<int>(i)]);
        FSummary[i]->setToolTip(lines[static_cast<int>(i)]);
    }
}

void Tfm_main::ShowCalculationLayout(bool calculation) {
    // The calculation view: the legend in place of the libraries, the results above the
    // project tree, the project page active.
    const int legend = FPages->indexOf(FLegend);
    // The index test makes repeated calls harmless: the legend is added only when absent and
    // removed only when present.
    if (calculation && legend < 0) FPages->addTab(FLegend, CaptionText(22));
    if (calculation) ShowLimitsSummary();
    if (!calculation && legend >= 0) FPages->removeTab(legend);
    FPages->setTabVisible(0, !calculation);
    FCalcoloPanel->setVisible(calculation);
    // Comes after the change of visibility, since page 0 must be visible again before it can be
    // made the current one.
    FPages->setCurrentIndex(calculation ? 1 : 0);
}

void Tfm_main::ShowSheet(TFoglio* sheet) {
    // No sheet, or a sheet whose drawing is of another type, gives null and so empties the view.
    auto* box = sheet ? dynamic_cast<TPCDrawBox*>(sheet->SheetDrawing()) : nullptr;
    // Attaching the same box again is avoided, so showing the current sheet once more does not
    // disturb the view.
    if (FSheetView->Box() != box) FSheetView->Attach(box);
}

void Tfm_main::SetStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < static_cast<int>(FStatus.size())) FStatus[static_cast<size_t>(panel)]->setText(text);
}

void Tfm_main::BeginWork(const QString& caption) {
    FWork = std::make_unique<TFm_WorkInProgress>(this);
    // One step is only a start; BeginProgress sets the real number on this same window once it is
    // known.
    FWork->BeginProgress(1, caption);
    FWork->Show();
}

void Tfm_main::ShowHelpWindow(const QString& file) {
    // Made on the first request and used again after that, with the main window as its parent.
    if (!FHelp) FHelp = new THelpWindow(this);
    FHelp->ShowPage(file);
}

void Tfm_main::EndWork() {
    FWork.reset();
}

void Tfm_main::BeginProgress(int steps, const QString& caption) {
    // A running work window comes before the splash, which takes the steps but no caption. With
    // neither there is nothing to show, and the call does nothing.
    if (FWork)
        FWork->BeginProgress(steps, caption);
    else if (FSplash)
        FSplash->BeginProgress(steps);
}

void Tfm_main::StepProgress() {
    if (FWork)
        FWork->StepProgress();
    else if (FSplash)
        FSplash->Step();
}

// ---- TProjectHost

std::unique_ptr<TResultsFrame> Tfm_main::CreateResultsFrame(TResultsNavigator& navigator) {
    return std::make_unique<TResultsPanelFrame>(FCalcoloPanel, navigator);
}

namespace {

// The bill-of-materials frame in place of the sheet's drawing view while the list view shows.
class TMainMaterialsFrame : public TMaterialsPanelFrame {
public:
    TMainMaterialsFrame(QWidget* panel, QWidget* sheetView, TProgetto& project)
        : TMaterialsPanelFrame(panel, project), FSheetView(sheetView) {
        // The frame starts hidden and the drawing view visible. The call reaches SetVisible below,
        // since FSheetView has been initialised by then.
        SetVisible(false);
    }
    ~TMainMaterialsFrame() override {
        // Brings the drawing view back when the frame is dropped while shown; otherwise the sheet
        // panel would be left empty.
        if (FSheetView) FSheetView->setVisible(true);
    }
    void SetVisible(bool visible) override {
        TMaterialsPanelFrame::SetVisible(visible);
        // The two share the panel, and exactly one of them is meant to show.
        if (FSheetView) FSheetView->setVisible(!visible);
    }

private:
    QPointer<QWidget> FSheetView;
};

} // namespace

std::unique_ptr<TMaterialsFrame> Tfm_main::CreateMaterialsFrame(TProgetto& project) {
    return std::make_unique<TMainMaterialsFrame>(FFoglioPanel, FSheetView, project);
}

void Tfm_main::SetModifiedText(const QString& text) {
    // Panel 3 is written directly, as SheetStatusPanel hands out only panels 1 and 2.
    FStatus[3]->setText(text);
}

TSheetDrawingFactory* Tfm_main::SheetDrawings() {
    return FFactory.get();
}

TUndoFactory* Tfm_main::UndoFactory() {
    if (!ListaPuntatori) return nullptr;
    // The factory is bound to one registry. When ListaPuntatori points to another one a new
    // factory replaces it, and a pointer obtained earlier is then no longer valid.
    if (!FUndo || &FUndo->Registry() != ListaPuntatori)
        FUndo = std::make_unique<TSchematicUndoFactory>(*ListaPuntatori);
    return FUndo.get();
}

TStatusPanel* Tfm_main::SheetStatusPanel(int index) {
    // Any other index gives null, so callers have to test the result.
    return index >= 1 && index <= 2 ? FPanels[static_cast<size_t>(index - 1)].get() : nullptr;
}

TProgressDisplay* Tfm_main::CalculationProgress() {
    // Kept apart from FWork, so that EndWork does not destroy the display a calculation is using;
    // it is made once and then used again.
    if (!FCalculationWork) FCalculationWork = std::make_unique<TFm_WorkInProgress>(this);
    return FCalculationWork.get();
}

// ---- showing and closing

void Tfm_main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateFloatingToolbars();
    // Everything from here on belongs to the first showing; coming back after being hidden must
    // neither finish the splash nor start the timer again.
    if (FShown) return;
    FShown = true;
    if (FSplash) FSplash->Finish();
    FTimer.start();
}

void Tfm_main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        UpdateFloatingToolbars();
}

void Tfm_main::UpdateFloatingToolbars() {
    // Floating toolbars show with the window and while the program is active; their frames
    // are windows of their own, which the window's activation does not reach by itself.
    QTimer::singleShot(0, this, [this] {
        // Runs on the next pass of the event loop, when the change of activation or state that led
        // here is complete. With the window as context, the call is dropped if the window is
        // destroyed first.
        for (TTlbCustomDockableWindow* window : FDockForm->DockableWindows())
            window->UpdateVisibility();
    });
}

void Tfm_main::closeEvent(QCloseEvent* event) {
    // Starts as true: should CanClose end without returning a value, the window still closes
    // instead of staying open for good.
    bool allowed = true;
    FLogic->RunGuarded([&] { allowed = FLogic->CanClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    // Saved while the window is still on screen, so the sizes and tool bar places read are the
    // ones the user last saw. A refused close returns above and saves nothing.
    SaveLayout();
    event->accept();
    emit Closed();
}
