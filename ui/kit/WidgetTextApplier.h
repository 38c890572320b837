#pragma once
// Puts a localised text on a Qt control by its type:
//   Caption: QAction and QAbstractButton text, QLabel text, QGroupBox and QMenu title, the tab
//            text of a QTabWidget page, the title of a QDockWidget; else a declared "text" or
//            "title" property;
//   Hint:    tool tip of a widget or an action;
//   Item:    item of a QComboBox or QListWidget, button of a QButtonGroup (in the order the
//            buttons were added), or the radio buttons inside a widget (a radio group: a group
//            box holding radio buttons, in child order);
//   Column:  header of a QTreeWidget, QTableWidget or any item view's model;
//   Heading: the cell of row 0 of a QTableWidget or any item view's model;
//   Title:   the window title.
// An index beyond the control's items, columns or cells sets nothing.

#include "FormTexts.h"

class TWidgetTextApplier : public ITextApplier {
public:
    bool SetText(QObject& target, TTextProperty property, int index, const QString& text) const override;
};

// Sets the texts of a form or frame of the class on its widgets through the widget applier:
// the program's localisation when it is made, the built-in texts before (tools, tests).
void ApplyFormTexts(QObject& form, const QString& formClass);
