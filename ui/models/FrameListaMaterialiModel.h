#pragma once
// The bill-of-materials frame over the live project: the node shown (the project, a sheet group
// or a sheet), the node's own entries, its total over the sheets and bills below it, and the
// article waiting to be added.
//
// The frame owns nothing. It keeps the node's bill and the sheets of the last total until the
// next total or its release. The waiting article is kept by code and library (a custom product
// by identity) and looked up when it is added or its data sheet is asked for, so that an item
// freed meanwhile is simply not found. On a frozen sheet nothing can be added or deleted and
// the prices are the sheet's own.

#include "FormModel.h"
#include "ListaMateriali.h"

#include <QStringList>
#include <vector>

class TArticoloLibreria;
class TCavoLibreria;
class TDispositivoLibreria;
class TFoglio;
class TGruppoFogli;
class TManodopera;
class TProdottoAggiuntivo;
class TProgetto;

class TFrameListaMaterialiModel {
public:
    explicit TFrameListaMaterialiModel(TProgetto& project);

    // A row of a grid: its six cells and the entry it shows.
    struct TRow {
        QStringList Cells; // code, article, short description, quantity, price, amount
        const TListaMateriali::TArticoloLibreria* Article = nullptr;
        const TListaMateriali::TProdottoPersonalizzato* Custom = nullptr;
    };

    // ---- the node
    void ShowNode(TGruppoFogli* group, TFoglio* sheet);
    const QString& NodeName() const { return FNodeName; }
    // The add fields and buttons are enabled (not on a frozen sheet).
    bool CanEdit() const { return FFrozen == nullptr; }
    void SetNodeMaterials(TListaMateriali& materials);
    const std::vector<TRow>& NodeRows() const { return FNodeRows; }
    void ShowTotal(const std::vector<TFoglio*>& sheets, const std::vector<TListaMateriali*>& lists);
    const std::vector<TRow>& TotalRows() const { return FTotalRows; }
    const QString& TotalText() const { return FTotal; }
    // The symbol of the current currency, for the price headings and the total's caption.
    QString CurrencySymbol() const;
    // Forgets the node, its bill and the sheets.
    void Release();

    // ---- the article waiting to be added
    void SelectLibraryDevice(const TDispositivoLibreria& item);
    void SelectLibraryCable(const TCavoLibreria& item);
    void SelectAdditionalProduct(const TProdottoAggiuntivo& product);
    void SelectLabour(const TManodopera& labour);
    // A code typed into edCodice and confirmed: the first device, else cable, of the libraries the
    // project sees whose code it is (letter case and the blanks around it ignored; superseded
    // articles left out), else the first additional product of that code, becomes the article
    // waiting. False when none has it: the article waiting stays, and NotFoundText says why. An
    // empty code, or the code already waiting, changes nothing (true).
    bool CodeEntered(const QString& code);
    // Message 293: "<code> : non presente in libreria".
    static QString NotFoundText(const QString& code);
    int PendingKind() const { return FPendingKind; }
    // A labour item shows neither code nor article, and its quantity is in hours.
    bool PendingIsLabour() const { return FPendingKind == bkLabour; }
    const QString& Code() const { return FCode; }
    const QString& Article() const { return FArticle; }
    const QString& ShortDescription() const { return FShortDescription; }
    const QString& QuantityText() const { return FQuantity; }
    void QuantityEdited(const QString& text) { FQuantity = text; }

    // Aggiungi: nothing waiting adds nothing; a quantity that is no number above 0 is refused
    // (the focus to edQuantita); an article no longer found adds nothing. An equal entry grows.
    TCheck Add();
    // Elimina: the entry of the node's row goes; false for a row without one.
    bool Delete(int row);
    // Scheda: the data sheet of the waiting article; false when there is none.
    bool ShowDataSheet();

private:
    void SelectArticle(const TArticoloLibreria& item, int kind);
    void FillNodeRows();
    void RefreshTotal();
    void FillRows(const TListaMateriali& bill, std::vector<TRow>& rows) const;
    QString Money(double value) const;

    TProgetto& FProject;
    TListaMateriali* FMaterials = nullptr;
    std::vector<TFoglio*> FSheets;
    TFoglio* FFrozen = nullptr;
    QString FNodeName;
    std::vector<TRow> FNodeRows;
    std::vector<TRow> FTotalRows;
    QString FTotal;

    int FPendingKind = 0;
    QString FPendingCode;
    QString FPendingLibrary;
    QString FPendingIdentity;
    QString FCode;
    QString FArticle;
    QString FShortDescription;
    QString FQuantity;
};
