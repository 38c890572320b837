#pragma once
// The custom products: the list editor with a page of additional products and a page of labour
// items, and the two forms of one item.
//
// An item form keeps the item it edits (a new one has a fresh identity). Its required fields
// are marked with "*" while empty; OK is refused while one is empty, without a message, and a
// number field that is not a number of at least 0 keeps the focus (an optional one only when
// it is not empty). Numbers are stored as the program writes them; an empty optional field
// stays empty.
//
// The list editor works on copies. "Copia" gives the selected items of its page to the other
// list (after a question; message 270 at the end), leaving out those whose identity the other
// list holds: the copies are in its answer however it closes.

#include "DialoghiPrezzi.h"
#include "FormModel.h"

#include <map>
#include <vector>

// What the two item forms share: their fields by edit, the rules and the marks.
class TCustomItemModel : public TFormModel {
public:
    struct TField {
        const char* Edit;
        bool Required;
        bool Number;
    };

    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);
    // A required field left empty.
    bool Marked(const QString& edit) const;

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

protected:
    explicit TCustomItemModel(std::vector<TField> fields) : FFields(std::move(fields)) {}
    TCheck CheckOK() override;
    // The text kept: a number as the program writes it, other texts as typed.
    QString Stored(const QString& edit) const;

    std::vector<TField> FFields;
    std::map<QString, QString> FTexts;
};

class TProdottoAggiuntivoModel : public TCustomItemModel {
public:
    explicit TProdottoAggiuntivoModel(const TAdditionalProductForm& form);
    QString FormClass() const override { return FormNames::ProdottoAggiuntivo; }
    void Answer(TAdditionalProductForm& form) const;

private:
    TProdottoAggiuntivo FProduct;
};

class TManodoperaModel : public TCustomItemModel {
public:
    explicit TManodoperaModel(const TLabourForm& form);
    QString FormClass() const override { return FormNames::Manodopera; }
    void Answer(TLabourForm& form) const;

private:
    TManodopera FLabour;
};

class TProdottiPersonalizzatiModel : public TFormModel {
public:
    explicit TProdottiPersonalizzatiModel(const TCustomProductsForm& form);
    QString FormClass() const override { return FormNames::ProdottiPersonalizzati; }

    enum TPage { cpProducts = 0, cpLabour = 1 };
    int Count(TPage page) const;
    // The cells of a row as the grid shows them: the texts as stored.
    QStringList Row(TPage page, int row) const;

    // Nuovo: the page's item form, empty; confirmed, a row at the end.
    bool New(TPage page);
    // Modifica: the item form on the row; confirmed, the row takes the answer.
    bool Modify(TPage page, int row);
    // Elimina: the row goes, without a question.
    bool Delete(TPage page, int row);
    // Copia: the rows (in order) into the other list; the number copied.
    int Copy(TPage page, const std::vector<int>& rows);

    void Answer(TCustomProductsForm& form) const;

private:
    bool FServesGeneral = false;
    QStringList FOther;
    std::vector<TProdottoAggiuntivo> FProducts;
    std::vector<TManodopera> FLabour;
    std::vector<TProdottoAggiuntivo> FCopiedProducts;
    std::vector<TManodopera> FCopiedLabour;
};
