#pragma once
// The rich text editor's form, the contract a rich text (a drawing's figure, a report's component
// in a designer) hands the UI services: the content as RTF goes in, the edited content comes back
// in the same field.

#include "UIServices.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String RichEdit{"TfrmRichEdit"};
} // namespace FormNames

struct TRichEditForm : TFormContract<TRichEditForm> {
    QString FormName() const override { return FormNames::RichEdit; }
    void VisitFields(TFormFields& fields) override;
    // Shown: the content may be looked at but not changed.
    bool ReadOnly = false;
    // Edited: the content as RTF (visited as text, one character a byte).
    QByteArray Content;
};
