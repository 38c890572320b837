/*
 * Sets a text by choosing a property name for the kind of text, then writing either one entry of a
 * string list or the whole property. A list is read, changed as a copy and written back as a
 * whole.
 */
#include "FormTexts.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

bool TPropertyTextApplier::SetText(QObject& target, TTextProperty property, int index,
                                   const QString& text) const {
    const char* name = nullptr;
    switch (property) {
    case TTextProperty::Caption:
        name = "text";
        break;
    case TTextProperty::Hint:
        name = "toolTip";
        break;
    case TTextProperty::Title:
        name = "windowTitle";
        break;
    case TTextProperty::Item:
        name = "items";
        break;
    case TTextProperty::Column:
        name = "columns";
        break;
    case TTextProperty::Heading:
        name = "headings";
        break;
    }
    if (property == TTextProperty::Item || property == TTextProperty::Column ||
        property == TTextProperty::Heading) {
        const QVariant value = target.property(name);
        // An absent property gives an invalid QVariant, which fails this test too, so no list is
        // ever created here.
        if (value.metaType().id() != QMetaType::QStringList) return false;
        QStringList list = value.toStringList();
        // With three entries, indexes 0 to 2 pass; -1 or 3 leaves the list untouched.
        if (index < 0 || index >= list.size()) return false;
        list[index] = text;
        target.setProperty(name, list);
        return true;
    }
    // setProperty returns false for a dynamic property; a declared one that refuses the
    // value (read-only) is reported as not set.
    const bool declared = target.metaObject()->indexOfProperty(name) >= 0;
    const bool set = target.setProperty(name, text);
    return declared ? set : true;
}
