#pragma once
// The bill-of-materials frame: in the list view it shows, for the node chosen in the project
// tree, the article waiting to be added (Panel4: lbNodo/lbNomeNodo, Panel1 with edArticolo,
// edCodice, edDescSint, edQuantita, SchedaButton, AddButton, DelButton), the node's own entries
// (Panel3: lbProdottiAggiuntivi/lbNomeNodo1, ListaGrid) and its total (Panel2: lbDistinta/
// lbNomeNodo2, GridTotale, lbTotale/edTotale). Every price is in the current currency.
//
// TMaterialsPanelFrame is the frame as the project holds it (TMaterialsFrame): it puts the
// widget on the main window's panel and frees it with itself.

#include "FrameListaMaterialiModel.h"
#include "Progetto.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class Tfm_framelistamateriali : public QWidget {
    Q_OBJECT
public:
    Tfm_framelistamateriali(QWidget* parent, TProgetto& project);

    TFrameListaMaterialiModel& Model() { return FModel; }
    // Shows what the model holds.
    void Refresh();

    void AddButtonClick();
    void DelButtonClick();
    void SchedaButtonClick();
    // A code typed into edCodice confirmed (Enter, or the focus leaving it): its article waits
    // to be added, or a message says no library has it and the field keeps the focus.
    void CodeEntered();

private:
    void ShowRows(QTableWidget& grid, const std::vector<TFrameListaMaterialiModel::TRow>& rows);
    // The columns as wide as their Part's widths, their titles and their texts ask, the rest to
    // the description.
    void FitColumns(QTableWidget& grid);

    TFrameListaMaterialiModel FModel;
    QLabel* FNodeNames[3] = {};
    QLabel* FCodeLabel = nullptr;
    QLabel* FArticleLabel = nullptr;
    QLabel* FQuantityLabel = nullptr;
    QLabel* FTotalLabel = nullptr;
    QLineEdit* FArticle = nullptr;
    QLineEdit* FCode = nullptr;
    QLineEdit* FShort = nullptr;
    QLineEdit* FQuantity = nullptr;
    QLineEdit* FTotal = nullptr;
    QPushButton* FButtons[3] = {};
    QTableWidget* FList = nullptr;
    QTableWidget* FTotalGrid = nullptr;
    QStringList FHeadings;
    bool FCodeEntering = false;
};

class TMaterialsPanelFrame : public TMaterialsFrame {
public:
    TMaterialsPanelFrame(QWidget* panel, TProgetto& project);
    ~TMaterialsPanelFrame() override;

    Tfm_framelistamateriali* Frame() const { return FFrame.data(); }

    void SetVisible(bool visible) override;
    void ShowNode(TGruppoFogli* group, TFoglio* sheet) override;
    void SetNodeMaterials(TListaMateriali& materials) override;
    void ShowTotal(const std::vector<TFoglio*>& sheets, const std::vector<TListaMateriali*>& lists) override;
    void SelectLibraryDevice(TDispositivoLibreria& item) override;
    void SelectLibraryCable(TCavoLibreria& item) override;
    void SelectAdditionalProduct(TProdottoAggiuntivo& product) override;
    void SelectLabour(TManodopera& labour) override;
    void Release() override;

private:
    QPointer<Tfm_framelistamateriali> FFrame;
};
