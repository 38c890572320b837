/*
 * Turns search criteria into editable panels and the typed answers back into criteria. SetCriteria
 * comes first: it groups the panels, and each panel splits its criterion's SearchExpression at
 * commas as its kind needs. The user's input then changes the panels' fields, and Validate runs
 * IsValid on each panel, which checks the text and writes the answer into the criterion. Panels
 * point into the caller's vector, so it must outlive them and must not reallocate while the model
 * is in use.
 */
#include "AutoSearchDialogModel.h"

#include "DateTime.h"
#include "EngineTexts.h"
#include "Formatting.h"

#include <QTime>
#include <algorithm>

TrpSearchPanelKind SearchPanelKind(TrpSearchOperatorType op) {
    switch (op) {
    case soBetween:
    case soNotBetween: return spkBetween;
    case soInList:
    case soNotInList: return spkInList;
    // The blank comparisons land here too: simple panels whose edit EditVisible hides.
    default: return spkSimple;
    }
}

namespace {

bool TryParseTime(const QString& text, QTime& time) {
    // The first pattern that fits the whole text wins: "14:05" fails "h:mm:ss" and matches "h:mm",
    // while "2:05 PM" gets as far as the last one and gives 14:05. After a failure time is left
    // invalid.
    for (const char* pattern : {"h:mm:ss", "h:mm", "hh:mm:ss", "hh:mm", "h:mm:ss AP", "h:mm AP"}) {
        time = QTime::fromString(text.trimmed(), QLatin1String(pattern));
        if (time.isValid()) return true;
    }
    return false;
}

bool TryParseDateOrIso(const QString& text, QDate& date) {
    return TryParseShortDate(text.trimmed(), date) || TryParseIsoDate(text.trimmed(), date);
}

} // namespace

QString ValidateSearchValue(const QString& text, TrpDataType type) {
    // Empty passes for each type; whether a value is required is decided by the panel.
    if (text.isEmpty()) return QString();
    switch (type) {
    case dtBoolean:
        // The first character decides, in either case: "yes" passes by its Y.
        return QStringLiteral("01FNTY").contains(text.at(0).toUpper()) ? QString() : GetEngineMessage(60);
    case dtDate: {
        QDate date;
        return TryParseDateOrIso(text, date) ? QString() : text + QLatin1Char(' ') + GetEngineMessage(56);
    }
    case dtTime: {
        QTime time;
        return TryParseTime(text, time) ? QString() : text + QLatin1Char(' ') + GetEngineMessage(57);
    }
    case dtDateTime: {
        QDate date;
        QTime time;
        const QString trimmed = text.trimmed();
        // The split is at the first blank, so "2024-03-05 2:05 PM" leaves "2:05 PM" whole for the
        // time. Without a blank, a date alone is enough.
        const int blank = trimmed.indexOf(QLatin1Char(' '));
        const bool valid = blank < 0 ? TryParseDateOrIso(trimmed, date)
                                     : TryParseDateOrIso(trimmed.left(blank), date) &&
                                           TryParseTime(trimmed.mid(blank + 1), time);
        return valid ? QString() : text + QLatin1Char(' ') + GetEngineMessage(58);
    }
    case dtInteger:
    case dtLongint:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency: {
        QString plain = text;
        // With a comma as separator, "1,234" is parsed as 1234; the message still quotes the text
        // as typed.
        plain.remove(CurrentFormatSettings().ThousandSeparator);
        bool valid = false;
        if (type == dtInteger || type == dtLongint) {
            int value = 0;
            valid = TryParseInt(plain, value);
        } else {
            double value = 0;
            valid = TryParseNumber(plain, value);
        }
        return valid ? QString() : text + QLatin1Char(' ') + GetEngineMessage(59);
    }
    default: return QString();
    }
}

// ---- Panels

TrpSearchPanelModel::TrpSearchPanelModel(TrpSearchCriterion& criterion, bool first)
    : ShowAllChecked(!criterion.Mandatory && criterion.ShowAllValues), FCriterion(&criterion),
      FKind(SearchPanelKind(criterion.SearchOperator)), FFirst(first) {
    // Reverses what IsValid writes: for "between", "10,20" gives Edit "10" and Edit2 "20".
    const QString& expression = criterion.SearchExpression;
    if (FKind == spkSimple) {
        Edit = expression;
    } else if (FKind == spkBetween) {
        const QStringList parts = expression.split(QLatin1Char(','));
        // value() gives an empty text for a missing part, so an expression without a comma leaves
        // Edit2 empty.
        Edit = parts.value(0);
        Edit2 = parts.value(1);
    } else if (!expression.isEmpty()) {
        // Reached for non-empty text only, as splitting an empty one would put one empty entry in
        // the list.
        List = expression.split(QLatin1Char(','));
    }
}

QString TrpSearchPanelModel::LeadText() const {
    return GetEngineMessage(FFirst ? 54 : 55);
}

QString TrpSearchPanelModel::OperatorLabel() const {
    if (!EditVisible()) return FCriterion->OperatorText + QLatin1Char('.');
    if (FKind == spkInList) return FCriterion->OperatorText + QLatin1Char(':');
    return FCriterion->OperatorText;
}

QString TrpSearchPanelModel::ShowAllText() const {
    return FormatEngineMessage(1033, {{QStringLiteral("name"), FCriterion->FieldAlias}});
}

bool TrpSearchPanelModel::EditVisible() const {
    return FCriterion->SearchOperator != soBlank && FCriterion->SearchOperator != soNotBlank;
}

void TrpSearchPanelModel::EditChanged() {
    if (FKind == spkSimple && ShowAllVisible()) ShowAllChecked = Edit.isEmpty();
}

bool TrpSearchPanelModel::ValidateEdit(const QString& text, int at) {
    // A missing required value must be caught here, because ValidateSearchValue accepts empty
    // text.
    ErrorText = FCriterion->Mandatory && text.isEmpty() ? GetEngineMessage(61)
                                                        : ValidateSearchValue(text, FCriterion->DataType);
    ErrorAt = at;
    return ErrorText.isEmpty();
}

bool TrpSearchPanelModel::AddToList() {
    // Adding an empty edit is no failure, even for a required value.
    ErrorText = ValidateSearchValue(Edit, FCriterion->DataType);
    ErrorAt = 0;
    if (!ErrorText.isEmpty()) return false;
    // A duplicate (compared with case) is not added and the selection stays, yet the edit is still
    // emptied.
    if (!Edit.isEmpty() && !List.contains(Edit)) {
        List << Edit;
        ListIndex = int(List.size()) - 1;
    }
    Edit.clear();
    return true;
}

void TrpSearchPanelModel::RemoveFromList() {
    if (ListIndex < 0 || ListIndex >= List.size()) return;
    List.removeAt(ListIndex);
    // Removing entry 2 of three leaves two, so index 1 is selected; removing the sole entry gives
    // -1, no selection.
    ListIndex = std::min(ListIndex, int(List.size()) - 1);
}

bool TrpSearchPanelModel::IsValid() {
    // Some paths below return without validating, and an old message would keep GroupHasError
    // true.
    ErrorText.clear();
    const bool showAll = ShowAllVisible() && ShowAllChecked;
    switch (FKind) {
    case spkSimple:
        if (!showAll && EditVisible() && !ValidateEdit(Edit, 0)) return false;
        FCriterion->SearchExpression = Edit;
        FCriterion->ShowAllValues = showAll;
        return true;
    case spkBetween:
        FCriterion->ShowAllValues = showAll;
        // The criterion keeps its earlier SearchExpression while all values are shown.
        if (showAll) return true;
        // The second edit is checked only once the first is valid, so ErrorAt names the first bad
        // one.
        if (!ValidateEdit(Edit, 0) || !ValidateEdit(Edit2, 1)) return false;
        FCriterion->SearchExpression =
            !Edit.isEmpty() && !Edit2.isEmpty() ? Edit + QLatin1Char(',') + Edit2 : QString();
        return true;
    case spkInList:
        if (FCriterion->Mandatory && List.isEmpty()) {
            ErrorText = GetEngineMessage(61);
            ErrorAt = 2;
            return false;
        }
        // Entries were validated by AddToList; text still waiting in Edit is not included.
        FCriterion->SearchExpression = List.join(QLatin1Char(','));
        FCriterion->ShowAllValues = showAll;
        return !(FCriterion->Mandatory && FCriterion->SearchExpression.isEmpty() && !showAll);
    }
    return true;
}

// ---- The dialog

void TrpAutoSearchDialogModel::SetCriteria(std::vector<TrpSearchCriterion>& criteria) {
    FGroups.clear();
    for (TrpSearchCriterion& criterion : criteria) {
        // Descriptions match regardless of case; the group keeps the spelling and tab order of its
        // first criterion.
        auto group = std::find_if(FGroups.begin(), FGroups.end(), [&criterion](const TGroup& g) {
            return g.Description.compare(criterion.GroupDescription, Qt::CaseInsensitive) == 0;
        });
        if (group == FGroups.end()) {
            FGroups.push_back({criterion.GroupDescription, criterion.GroupTabOrder, {}});
            // push_back may move the groups, so the iterator is fetched again.
            group = FGroups.end() - 1;
        }
        group->Panels.emplace_back(criterion, group->Panels.empty());
    }
    // Stable, so equal tab orders keep their order of appearance: groups with 5, 2, 5 become 1, 0,
    // 2.
    std::stable_sort(FGroups.begin(), FGroups.end(),
                     [](const TGroup& a, const TGroup& b) { return a.TabOrder < b.TabOrder; });
    for (size_t i = 0; i < FGroups.size(); ++i) {
        FGroups[i].TabOrder = int(i);
        for (TrpSearchPanelModel& panel : FGroups[i].Panels)
            panel.Criterion().GroupTabOrder = int(i);
    }
}

bool TrpAutoSearchDialogModel::MandatoryLegendVisible() const {
    for (const TGroup& group : FGroups)
        for (const TrpSearchPanelModel& panel : group.Panels)
            if (panel.Criterion().Mandatory) return true;
    return false;
}

bool TrpAutoSearchDialogModel::GroupHasError(int group) const {
    // A message left by a failed AddToList counts as well, even before Validate has run.
    for (const TrpSearchPanelModel& panel : FGroups.at(size_t(group)).Panels)
        if (!panel.ErrorText.isEmpty()) return true;
    return false;
}

bool TrpAutoSearchDialogModel::Validate() {
    bool valid = true;
    for (TGroup& group : FGroups)
        for (TrpSearchPanelModel& panel : group.Panels)
            if (!panel.IsValid()) valid = false;
    return valid;
}

QString TrpAutoSearchDialogModel::CaptionText() {
    return GetEngineMessage(65);
}

QString TrpAutoSearchDialogModel::LegendText() {
    return GetEngineMessage(66);
}

QString TrpAutoSearchDialogModel::OkText() {
    return GetEngineMessage(17);
}

QString TrpAutoSearchDialogModel::CancelText() {
    return GetEngineMessage(5);
}
