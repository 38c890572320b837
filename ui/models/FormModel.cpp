/*
 * Runs the checks behind OK and converts between typed texts and numbers for the forms. A check
 * reports through TCheck, where an empty value means passed, and the first refusal ends the run.
 */
#include "FormModel.h"

#include "Formatting.h"
#include "Impostazioni.h"
#include "Localizzazione.h"

TRefusal Refuse(int message, const QString& focus, TMsgKind kind) {
    return TRefusal{message, kind, focus};
}

TRefusal RefuseFocus(const QString& focus) {
    return TRefusal{-1, TMsgKind::Warning, focus};
}

QString TFormModel::TitleSuffix() const {
    return FReadOnly ? QStringLiteral(" (") + MessageText(190) + QLatin1Char(')') : QString();
}

TCheck TFormModel::OKButtonClick() {
    if (OKRunsExitChecks())
        for (const QString& control : ExitChecked())
            if (TCheck refusal = ExitCheck(control)) return refusal;
    if (TCheck refusal = CheckOK()) return refusal;
    // Reached only when no check refused, so a refused OK leaves the flag as it was.
    FCancelled = false;
    return std::nullopt;
}

TCheck TEditedName::Check(const std::function<bool(const QString&)>& isFree, int emptyMessage, int usedMessage,
                          const QString& focus) const {
    // Tested first, so an empty name is refused even when the opening name was empty too.
    if (FName.isEmpty()) return Refuse(emptyMessage, focus);
    // With no isFree function, only the opening name passes.
    if (FName == FOpening || (isFree && isFree(FName))) return std::nullopt;
    return Refuse(usedMessage, focus);
}

std::optional<double> FieldNumber(const QString& text) {
    double value = 0;
    if (!TryParseNumber(text, value)) return std::nullopt;
    return value;
}

QString ShortestText(double value) {
    return FormatUserNumberText(value);
}

QString TwoDecimals(double value) {
    return FormatFloat(QStringLiteral("0.##"), value);
}

bool IsAmountText(const QString& text) {
    const std::optional<double> value = ParseUserNumberText(text);
    return value && *value >= 0;
}

QString StoredNumberText(const QString& text) {
    if (text.trimmed().isEmpty()) return QString();
    const std::optional<double> value = ParseUserNumberText(text);
    return value ? FormatUserNumberText(*value) : text;
}
