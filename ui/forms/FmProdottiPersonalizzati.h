#pragma once
// Tfm_prodotti_personalizzati: the additional products and labour items of one list;
// Tfm_prodottoAggiuntivo and Tfm_manodopera: one item.

#include "FormDialog.h"
#include "ProdottiPersonalizzatiModel.h"

#include <map>

class QLabel;
class QTabWidget;
class QTableWidget;

// What the two item forms share: the edits (a memo for the description) with the "*" of their
// required field.
class TCustomItemDialog : public TFormDialog {
    Q_OBJECT
public:
    TCustomItemDialog(TCustomItemModel& model, QWidget* parent);

protected:
    struct TRow {
        const char* Label;
        const char* Edit;
        const char* Unit; // "%", "{currency}" as the symbol label's name, or nullptr
    };
    void Build(const std::vector<TRow>& rows);
    void Refresh() override;

private:
    TCustomItemModel& FModel;
    std::map<QString, QLabel*> FMarks;
};

class Tfm_prodottoAggiuntivo : public TCustomItemDialog {
    Q_OBJECT
public:
    Tfm_prodottoAggiuntivo(TProdottoAggiuntivoModel& model, QWidget* parent = nullptr);
};

class Tfm_manodopera : public TCustomItemDialog {
    Q_OBJECT
public:
    Tfm_manodopera(TManodoperaModel& model, QWidget* parent = nullptr);
};

class Tfm_prodotti_personalizzati : public TFormDialog {
    Q_OBJECT
public:
    Tfm_prodotti_personalizzati(TProdottiPersonalizzatiModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    TProdottiPersonalizzatiModel::TPage Page() const;
    QTableWidget* Grid(TProdottiPersonalizzatiModel::TPage page) const { return FGrids[page]; }

    TProdottiPersonalizzatiModel& FModel;
    QTabWidget* FPages = nullptr;
    QTableWidget* FGrids[2] = {};
};
