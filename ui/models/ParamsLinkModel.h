#pragma once
// The link-to and link-from forms: the link's name and, for a link-from, its starting link.
// OK refuses an empty name (message 33) and a name that is neither the one shown at opening nor
// free in the project (message 34, links of both kinds); the focus goes to NomeCollegamento.
// The link-from's list (ComboLink) offers the empty choice, then the link-to devices no
// link-from uses, sorted, with the current starting link among them.

#include "ElementForms.h"
#include "FormModel.h"

class TParamsLinkModel : public TFormModel {
public:
    // The project's answer whether a name is free.
    void SetProject(std::function<bool(const QString&)> nameIsFree) { FNameIsFree = std::move(nameIsFree); }
    // The name shown at opening.
    void SetName(const QString& name) { FName.Open(name); }
    void NameEdited(const QString& name) { FName.Edited(name); }
    QString GetName() const { return FName.Name(); }

protected:
    TCheck CheckOK() override;
    void Load(const TLinkForm& form);

private:
    std::function<bool(const QString&)> FNameIsFree;
    TEditedName FName;
};

class TParamsLinkToModel : public TParamsLinkModel {
public:
    explicit TParamsLinkToModel(const TLinkToForm& form) { Load(form); }
    QString FormClass() const override { return FormNames::ParamsLinkTo; }
    void Answer(TLinkToForm& form) const { form.LinkName = GetName(); }
};

class TParamsLinkFromModel : public TParamsLinkModel {
public:
    explicit TParamsLinkFromModel(const TLinkFromForm& form);
    QString FormClass() const override { return FormNames::ParamsLinkFrom; }

    // The free link-to names: the list becomes the empty item and those names, sorted, with the
    // first item selected.
    void SetLinkToNames(const QStringList& names);
    // Selects the item of that name, adding it (in its sorted place) when it is not listed.
    void SetStartingLink(const QString& name);
    const QStringList& ComboItems() const { return FItems; }
    int ComboIndex() const { return FIndex; }
    void ComboSelected(int index);
    // The chosen starting link; empty for none.
    QString GetStartingLink() const { return FItems.value(FIndex); }

    void Answer(TLinkFromForm& form) const;

private:
    QStringList FItems;
    int FIndex = 0;
};
