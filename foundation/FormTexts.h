#pragma once
// How a localised text reaches a control of a form. The localisation finds the control by its
// object name and hands the text to an applier, which knows the control's type: the widget
// applier of the user interface (platform/widgets) sets the text of labels, buttons, group
// boxes, tab pages, menus, radio groups, list views and grids; the property applier below
// works on any QObject through properties, for code and tests without widgets.

#include <QString>

class QObject;

// Which text of a control is set.
enum class TTextProperty {
    Caption, // the visible text of a label, button, check box, group box, tab page, menu item...
    Hint,    // the tool tip
    Item,    // item `index` of a radio group, combo box or list
    Column,  // heading of column `index` of a list view
    Heading, // cell (column `index`, row 0) of a grid
    Title    // the title of a window
};

class ITextApplier {
public:
    virtual ~ITextApplier() = default;
    // Sets one text of target. Returns false when target has no place for it (a control of
    // another type, an index beyond its items): the text is then left out.
    virtual bool SetText(QObject& target, TTextProperty property, int index, const QString& text) const = 0;
};

// The applier over QObject properties:
//   Caption -> property "text", Hint -> "toolTip", Title -> "windowTitle";
//   Item, Column, Heading -> entry `index` of the string-list property "items", "columns" or
//   "headings", which must already hold that entry (the designed entries stay otherwise).
// A declared property of that name is used when the object has one, else a dynamic property.
class TPropertyTextApplier : public ITextApplier {
public:
    bool SetText(QObject& target, TTextProperty property, int index, const QString& text) const override;
};
