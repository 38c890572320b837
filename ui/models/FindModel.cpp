/*
 * Turns the project's texts into three pick lists and holds the search conditions as selected
 * indexes, with -1 for none. The constructor builds the lists before it selects, since the
 * selections are looked up in them, and Answer reads them back as texts.
 */
#include "FindModel.h"

#include "Formatting.h"

#include <algorithm>

TFindModel::TFindModel(const TFindForm& form) {
    const QStringList* lists[] = {&form.Libraries, &form.Codes, &form.Articles};
    for (int list = flLibrary; list <= flArticle; ++list) {
        // Sorted, each text once, as the form's lists keep them.
        QStringList values = *lists[list];
        // Letter case counts here but not in the sort, so abc and ABC both stay.
        values.removeDuplicates();
        values.removeAll(QString());
        std::sort(values.begin(), values.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Added after the sort, so the empty entry stays at index 0; removing empty texts first
        // keeps it the only one.
        FItems[list] = QStringList{QString()} + values;
    }
    SetCode(form.Code);
    SetArticle(form.Article);
    SetLibrary(form.Library);
    SetDeviceID(form.DeviceNumber);
    SetScope(form.Scope);
}

void TFindModel::Select(TList list, int index) {
    FSelected[list] = index >= 0 && index < FItems[list].size() ? index : -1;
}

void TFindModel::SelectText(TList list, const QString& text) {
    FSelected[list] = static_cast<int>(FItems[list].indexOf(text));
}

QString TFindModel::TextOf(TList list) const {
    return FSelected[list] < 0 ? QString() : FItems[list][FSelected[list]];
}

void TFindModel::SetDeviceID(int id) {
    FDeviceID = id < 0 ? QString() : QString::number(id);
}

int TFindModel::GetDeviceID() const {
    int value = 0;
    return TryParseInt(FDeviceID, value) ? value : -1;
}

void TFindModel::Answer(TFindForm& form) const {
    form.Library = GetLibrary();
    form.Code = GetCode();
    form.Article = GetArticle();
    form.DeviceNumber = GetDeviceID();
    form.Scope = GetScope();
}
