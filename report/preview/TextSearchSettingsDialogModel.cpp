/*
 * Copies a report's text search settings into plain control values and back, so edits stay out of
 * the report until Apply runs. AssignSettings must come first, since Apply writes to the pointer
 * it keeps; that object has to outlive the model's use of it.
 */
#include "TextSearchSettingsDialogModel.h"

#include "EngineTexts.h"
#include "IniStorage.h"

namespace {

const QString Section = QStringLiteral("TextSearchSettingsDialog");

} // namespace

void TrpTextSearchSettingsDialogModel::AssignSettings(TrpTextSearchSettings* settings) {
    FSettings = settings;
    Accepted = false;
    // With null settings the controls keep their former values and Apply does nothing.
    if (!settings) return;
    Enabled = settings->Enabled;
    SearchString = settings->DefaultString;
    CaseSensitive = settings->CaseSensitive;
    ShowAll = settings->ShowAll;
    WholeWord = settings->WholeWord;
    ShowSearchToolbar = settings->Visible();
    StartingPage = settings->SearchFromCurrentPage ? 1 : 0;
}

void TrpTextSearchSettingsDialogModel::Apply() {
    if (!FSettings) return;
    FSettings->DefaultString = SearchString;
    FSettings->CaseSensitive = CaseSensitive;
    FSettings->Enabled = Enabled;
    FSettings->SetSearchOnPreview(false);
    FSettings->ShowAll = ShowAll;
    FSettings->WholeWord = WholeWord;
    FSettings->SetVisible(ShowSearchToolbar);
    // Any value other than 1 counts as starting from the first page.
    FSettings->SearchFromCurrentPage = StartingPage == 1;
}

QRect TrpTextSearchSettingsDialogModel::RestorePosition(TrpIniStorage& storage, const QRect& current) {
    return ReadFormPlace(storage, Section, current);
}

void TrpTextSearchSettingsDialogModel::SavePosition(TrpIniStorage& storage, const QRect& geometry) {
    WriteFormPlace(storage, Section, geometry);
}

// Names are compared exactly, including case: "btnOK" yields engine message 17, and a name outside
// the table yields a null string.
QString TextSearchSettingsCaption(const QString& controlName) {
    static const std::pair<const char*, int> numbers[] = {
        {"Form", 1150},           {"btnOK", 17},           {"btnCancel", 5},          {"cbxShowSearchToolbar", 1067},
        {"rdgStartingPage", 1065}, {"lblSearchString", 1068}, {"cbxCaseSensitive", 1063}, {"cbxShowAll", 1062},
        {"cbxEnabled", 1066},      {"cbxWholeWord", 1064},   {"rdbFirstPage", 1057},    {"rdbCurrentPage", 1056},
        {"edtSearchString", 1069},
    };
    for (const auto& [name, number] : numbers)
        if (controlName == QLatin1String(name)) return GetEngineMessage(number);
    return QString();
}
