#pragma once
// The find form: a library, an article code, an article text and a device number to look
// for, in the whole project or the current sheet. Each list starts with an empty entry (no
// condition); a text not in its list selects nothing and reads back empty. The device number
// reads -1 when its edit is empty or holds no whole number.

#include "CriteriRicerca.h"
#include "FormModel.h"

class TFindModel : public TFormModel {
public:
    explicit TFindModel(const TFindForm& form);
    QString FormClass() const override { return FormNames::Find; }

    enum TList { flLibrary, flCode, flArticle };
    // The entries of a list: the empty one, then the project's texts.
    const QStringList& Items(TList list) const { return FItems[list]; }
    // The selected entry; -1 for none.
    int Selected(TList list) const { return FSelected[list]; }
    void Select(TList list, int index);

    // Select the first entry equal to the text (letter case counts), or none.
    void SetLibrary(const QString& text) { SelectText(flLibrary, text); }
    void SetCode(const QString& text) { SelectText(flCode, text); }
    void SetArticle(const QString& text) { SelectText(flArticle, text); }
    // edID: empty for a negative number.
    void SetDeviceID(int id);
    const QString& DeviceIDText() const { return FDeviceID; }
    void DeviceIDEdited(const QString& text) { FDeviceID = text; }
    void SetScope(int scope) { FScope = scope; }

    QString GetLibrary() const { return TextOf(flLibrary); }
    QString GetCode() const { return TextOf(flCode); }
    QString GetArticle() const { return TextOf(flArticle); }
    int GetDeviceID() const;
    int GetScope() const { return FScope; }

    void Answer(TFindForm& form) const;

private:
    void SelectText(TList list, const QString& text);
    QString TextOf(TList list) const;

    QStringList FItems[3];
    int FSelected[3] = {-1, -1, -1};
    QString FDeviceID;
    int FScope = 0;
};
