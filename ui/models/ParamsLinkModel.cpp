/*
 * Loads and checks the name shared by both link forms and, for a link-from, keeps the sorted list
 * of starting links. FIndex points into FItems, so rebuilding the list resets it, and
 * SetStartingLink must follow SetLinkToNames.
 */
#include "ParamsLinkModel.h"

void TParamsLinkModel::Load(const TLinkForm& form) {
    SetCancelAllowed(form.CancelAllowed);
    if (form.ReadOnly) ShowReadOnly();
    SetProject(form.NameIsFree);
    SetName(form.LinkName);
}

TCheck TParamsLinkModel::CheckOK() {
    return FName.Check(FNameIsFree, 33, 34, QStringLiteral("NomeCollegamento"));
}

TParamsLinkFromModel::TParamsLinkFromModel(const TLinkFromForm& form) {
    Load(form);
    SetLinkToNames(form.LinkToNames);
    SetStartingLink(form.PartnerName);
}

void TParamsLinkFromModel::SetLinkToNames(const QStringList& names) {
    QStringList sorted = names;
    // Dropping empty names first leaves item 0 as the only empty choice.
    sorted.removeAll(QString());
    sorted.sort();
    FItems = QStringList{QString()} + sorted;
    FIndex = 0;
}

void TParamsLinkFromModel::SetStartingLink(const QString& name) {
    int index = static_cast<int>(FItems.indexOf(name));
    if (index < 0) {
        // Leaves out the leading empty item, which SetLinkToNames puts back; sorting decides the
        // new name's place, so its index is looked up again.
        QStringList names = FItems.mid(1);
        names.append(name);
        SetLinkToNames(names);
        index = static_cast<int>(FItems.indexOf(name));
    }
    FIndex = index;
}

void TParamsLinkFromModel::ComboSelected(int index) {
    if (index >= 0 && index < FItems.size()) FIndex = index;
}

void TParamsLinkFromModel::Answer(TLinkFromForm& form) const {
    form.LinkName = GetName();
    form.PartnerName = GetStartingLink();
}
