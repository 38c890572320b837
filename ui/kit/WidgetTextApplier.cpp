/*
 * Routes a localised text to the Qt call that fits the target's type. SetText picks a helper by
 * property, and the helper tries casts in a fixed order until one matches; the result tells
 * whether the text found a place. ApplyFormTexts hands a whole form to the locale, which gets an
 * applier to write through.
 */
#include "WidgetTextApplier.h"

#include "Localizzazione.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// The tab widget that shows page as one of its tabs, with the tab's index.
QTabWidget* TabWidgetOf(QWidget* page, int& tabIndex) {
    // A page lives in the tab widget's own stacked widget.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    // Also taken when the page has no parent, as qobject_cast passes a null pointer through.
    if (stack == nullptr) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr) return nullptr;
    tabIndex = tabs->indexOf(page);
    // indexOf gives -1 for a widget that is no tab of this one.
    return tabIndex >= 0 ? tabs : nullptr;
}

// The property must be declared: setProperty with an unknown name would add a dynamic property to
// the object, which shows nowhere. A read-only property gives false.
bool SetDeclaredProperty(QObject& target, const char* name, const QString& text) {
    return target.metaObject()->indexOfProperty(name) >= 0 && target.setProperty(name, text);
}

// The order of the casts decides. A group box or label that is itself a tab page gets its own
// title or text, not the tab's; the tab is tried only for widgets no earlier branch took.
bool SetCaption(QObject& target, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(&target)) {
        action->setText(text);
        return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(&target)) {
        menu->setTitle(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&target)) {
        button->setText(text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(&target)) {
        label->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(&target)) {
        group->setTitle(text);
        return true;
    }
    if (auto* dock = qobject_cast<QDockWidget*>(&target)) {
        dock->setWindowTitle(text);
        return true;
    }
    if (auto* widget = qobject_cast<QWidget*>(&target)) {
        int tabIndex = -1;
        if (QTabWidget* tabs = TabWidgetOf(widget, tabIndex)) {
            tabs->setTabText(tabIndex, text);
            return true;
        }
    }
    // "title" is tried only when "text" is not declared or refuses the value.
    return SetDeclaredProperty(target, "text", text) || SetDeclaredProperty(target, "title", text);
}

bool SetItem(QObject& target, int index, const QString& text) {
    if (index < 0) return false;
    if (auto* combo = qobject_cast<QComboBox*>(&target)) {
        // setItemText passes over an index out of range silently, so the check is what lets the
        // caller know.
        if (index >= combo->count()) return false;
        combo->setItemText(index, text);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(&target)) {
        QListWidgetItem* item = list->item(index);
        if (item == nullptr) return false;
        item->setText(text);
        return true;
    }
    // Stays empty for a target that is neither a button group nor a widget, so that every index is
    // refused below. For a widget, findChildren also goes into nested containers, and radio
    // buttons found there count in the index.
    QList<QAbstractButton*> buttons;
    if (auto* group = qobject_cast<QButtonGroup*>(&target))
        buttons = group->buttons();
    else if (qobject_cast<QWidget*>(&target) != nullptr)
        for (QRadioButton* radio : target.findChildren<QRadioButton*>())
            buttons.append(radio);
    if (index >= buttons.size()) return false;
    buttons[index]->setText(text);
    return true;
}

bool SetColumn(QObject& target, int index, const QString& text) {
    if (index < 0) return false;
    if (auto* tree = qobject_cast<QTreeWidget*>(&target)) {
        if (index >= tree->columnCount()) return false;
        tree->headerItem()->setText(index, text);
        return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(&target)) {
        if (index >= table->columnCount()) return false;
        // A column has no header item until one is set, although the view shows a number there;
        // the table takes ownership of the new item.
        if (QTableWidgetItem* item = table->horizontalHeaderItem(index))
            item->setText(text);
        else
            table->setHorizontalHeaderItem(index, new QTableWidgetItem(text));
        return true;
    }
    // Comes after the tree and table widgets, which are item views too and would otherwise end
    // here.
    if (auto* view = qobject_cast<QAbstractItemView*>(&target)) {
        QAbstractItemModel* model = view->model();
        if (model == nullptr || index >= model->columnCount()) return false;
        // The model has the last word: one that does not support setting headers returns false.
        return model->setHeaderData(index, Qt::Horizontal, text);
    }
    return false;
}

bool SetHeading(QObject& target, int index, const QString& text) {
    if (index < 0) return false;
    if (auto* table = qobject_cast<QTableWidget*>(&target)) {
        // Row 0 must exist already; no row is added for a heading. A table of 0 rows and 3 columns
        // refuses even index 0.
        if (table->rowCount() < 1 || index >= table->columnCount()) return false;
        // An existing cell item keeps its font, alignment and flags, as only its text changes.
        if (QTableWidgetItem* item = table->item(0, index))
            item->setText(text);
        else
            table->setItem(0, index, new QTableWidgetItem(text));
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(&target)) {
        QAbstractItemModel* model = view->model();
        if (model == nullptr || model->rowCount() < 1 || index >= model->columnCount()) return false;
        return model->setData(model->index(0, index), text);
    }
    return false;
}

} // namespace

// The index counts only for Item, Column and Heading; Caption, Hint and Title ignore it, so
// callers may pass -1.
bool TWidgetTextApplier::SetText(QObject& target, TTextProperty property, int index,
                                 const QString& text) const {
    switch (property) {
    case TTextProperty::Caption:
        return SetCaption(target, text);
    case TTextProperty::Hint:
        if (auto* action = qobject_cast<QAction*>(&target)) {
            action->setToolTip(text);
            return true;
        }
        if (auto* widget = qobject_cast<QWidget*>(&target)) {
            widget->setToolTip(text);
            return true;
        }
        return false;
    case TTextProperty::Item:
        return SetItem(target, index, text);
    case TTextProperty::Column:
        return SetColumn(target, index, text);
    case TTextProperty::Heading:
        return SetHeading(target, index, text);
    case TTextProperty::Title:
        if (auto* widget = qobject_cast<QWidget*>(&target)) {
            widget->setWindowTitle(text);
            return true;
        }
        return false;
    }
    return false;
}

void ApplyFormTexts(QObject& form, const QString& formClass) {
    const TWidgetTextApplier applier;
    // Locale is read at each call, so forms made after it is set take their texts from it.
    if (Locale != nullptr) {
        Locale->ApplyTexts(&form, formClass, applier);
        return;
    }
    // Made over an empty ini file and dropped on return. The braces matter: with round ones this
    // would declare a function.
    const TLocale defaults{TIniFile()};
    defaults.ApplyTexts(&form, formClass, applier);
}
