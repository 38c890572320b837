#pragma once
// The main window's commands, each declared once as data: the menu items and toolbar buttons
// by their control names, with their text by number, icon, shortcut, the working modes that
// disable them and the handler they run on a TCommandTarget. Menus and toolbars are built from
// this table, and which commands are enabled is a pure function of the window's state
// (EnabledCommands).

#include "CommandTarget.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct TCommandState;

// Where a command's text comes from: TLocale's menu or caption texts by number, or a fixed
// text (the help and update items keep theirs).
enum class TCommandText { Menu, Caption, Fixed };

// The working modes that turn a command off (the L, C and F columns of the command list).
enum TDisabledIn : unsigned {
    diNone = 0,
    diList = 1,        // the bill-of-materials view (work mode 5)
    diCalculation = 2, // the calculation view (work mode 4)
    diFrozen = 4,      // a frozen sheet is current in an editing mode (0-3)
    diDrawing = 8      // the drawing tools are active (work mode 3)
};

enum class TCommandKind {
    Menu,      // a menu of the menu bar or a submenu: holds the commands whose Parent it is
    Item,      // a menu item
    Separator, // a line between menu items
    Button,    // a toolbar button; Parent names its toolbar
    Combo      // a toolbar combo box
};

struct TCommandDef {
    QString Id;     // the control's name: "Nuovo1", "NuovoButton", ...
    QString Parent; // the menu ("File1", ...), submenu or toolbar ("ToolBarFile") holding it
    TCommandKind Kind = TCommandKind::Item;
    TCommandText TextFrom = TCommandText::Menu;
    int TextNumber = -1;
    QString TextSuffix; // "..." after the printing items' texts
    QString FixedText;
    QString Icon;     // the picture of a button (an SVG resource name), empty for none
    QString Shortcut; // in QKeySequence's portable text
    // A further key that runs the command too; the menu shows Shortcut.
    QString OtherShortcut;
    unsigned DisabledIn = diNone;
    // The name of the command it runs (shared by a menu item and its toolbar button); empty:
    // none. A name only: what runs is Handler.
    QString Command;
    // What it does, on the main window's logic or another target; null for a menu, a separator
    // and a command still to come.
    std::function<void(TCommandTarget& target, const TCommandInput& input)> Handler;
    // Whether the state enables it beyond the modes and its form (undo, redo); null: always.
    std::function<bool(const TCommandState& state)> Enabled;
    // The toolbar a toolbar menu item shows and hides; empty for every other command.
    QString ShowsToolbar;
    // The modal form the command asks for first, when it needs one; a command whose form has
    // no dialog yet is disabled.
    QString Form;
    // False for commands whose operation is still to come: always disabled.
    bool Available = true;
    bool Checkable = false;
    bool InitiallyChecked = false;
    // Buttons of one radio group: exactly one is down.
    bool Radio = false;
    // A style control: the style-control kinds that enable it (bit n for kind n: 1 line,
    // 2 closed figure, 3 text); 0 for every other command.
    unsigned StyleKinds = 0;

    // The text as TLocale gives it (menu items take it as caption, buttons as hint).
    QString Text() const;
    // The keys that run it, Shortcut first; none when it has none.
    QStringList Shortcuts() const;
};

// Every menu, item and button of the main window, menus before their items, in the order they
// are shown; toolbar buttons in the order of their toolbars.
const std::vector<TCommandDef>& MainCommands();
// The entry of that id; nullptr when there is none.
const TCommandDef* FindCommand(const QString& id);
// The eight toolbars in the order the window makes them.
const QStringList& MainToolbarNames();

// The state the enabled set depends on.
struct TCommandState {
    // The current sheet's work mode: the four editing modes (swmFreeLine the drawing tools),
    // the calculation view, the bill of materials.
    TSheetWorkMode WorkMode = swmSelection;
    // The kind of the style controls shown: 0 none, 1 line, 2 closed figure, 3 text.
    int StyleKind = 0;
    // The current sheet is a frozen copy.
    bool Frozen = false;
    bool CanUndo = false;
    bool CanRedo = false;
    // The project has superseded catalogue items (the obsolete-products command).
    bool HasSupersededItems = false;
    // Whether a form has its dialog; null: every form has.
    std::function<bool(const QString& form)> FormAvailable;
};

// Whether the command is enabled in that state: not turned off by the mode (its own column or
// its menu's, a disabled menu disabling everything below it), available, its form registered,
// its own Enabled predicate true, for a style control the kind of the style controls shown.
bool IsCommandEnabled(const TCommandDef& command, const TCommandState& state);
// The ids of every enabled command.
QSet<QString> EnabledCommands(const TCommandState& state);
