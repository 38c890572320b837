#pragma once
// The contracts of the catalogue's searches: the three advanced searches (the article, device
// and cable searches) and the two quick searches the main window opens on F3, with the
// commands that run the quick searches over the loaded libraries.

#include "ArticleRows.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <vector>

class TArticoloLibreria;
class TCavoLibreria;
class TDispositivoLibreria;
class TFormFields;
class TLibreria;
class TListLibrerie;
class TListProdottiPersonalizzati;
class TManodopera;
class TProdottoAggiuntivo;

namespace FormNames {
inline constexpr QLatin1String RicercaAvanzataArticolo{"Tfm_ricercaavanzata_articolo"};
inline constexpr QLatin1String RicercaAvanzataDispositivo{"Tfm_ricercaavanzata_dispositivo"};
inline constexpr QLatin1String RicercaAvanzataCavo{"Tfm_ricercaavanzata_cavo"};
inline constexpr QLatin1String CercaArticoloLibreria{"Tfm_CercaArticoloLibreria"};
inline constexpr QLatin1String CercaDispositivoLibreria{"Tfm_CercaDispositivoLibreria"};
} // namespace FormNames

// The search form a caller shows (the cable form, the article and device search forms).
struct TAdvancedSearchForm : TFormContract<TAdvancedSearchForm> {
    enum TKind : int { skArticle = 0, skDevice = 1, skCable = 2 };
    int Kind = skArticle;
    QString FormName() const override;
    void VisitFields(TFormFields& fields) override;
    // Shown: what may be found and the libraries offered (an empty row first stands for all).
    std::vector<TArticleRow> Articles;
    std::vector<TLibraryRow> Libraries;
    // The cable search: the class and conductor count allowed (ConnectorAny: any cable).
    TCableNeed Cable;
    // Edited: the row of Articles chosen; -1 for none.
    int Chosen = -1;
};

// A quick search: one combo of every article it offers, typed into or dropped down, and the
// matching advanced search behind its "..." button. The article search (bill-of-materials view)
// offers catalogue devices and cables and the project's custom products, the device search
// every catalogue device but the connectors.
struct TQuickSearchForm : TFormContract<TQuickSearchForm> {
    enum TKind : int { qsArticle = 0, qsDevice = 1 };
    int Kind = qsDevice;
    QString FormName() const override;
    void VisitFields(TFormFields& fields) override;
    // Shown: the rows in the order of the data (the combo shows them sorted by text), and the
    // libraries the advanced search offers.
    std::vector<TArticleRow> Articles;
    std::vector<TLibraryRow> Libraries;
    // In: the row to select first (the one chosen last time; outside the rows: the first row
    // of the combo). Out: the row chosen, -1 for none.
    int Index = -1;
};

// The rows of the device search: the device items of the loaded libraries and of the project's
// own library, connectors and the excluded items left out; texts padded over these rows.
std::vector<TArticleRow> QuickSearchDeviceRows(const TListLibrerie& libraries,
                                               const std::vector<TArticoloLibreria*>* excluded,
                                               TDeviceItems* items = nullptr);

// What a quick search found: the article (one of the four, or none) with the library that
// holds a catalogue item, and the row index the caller hands in next time (-1 after a cancel
// or no choice).
struct TQuickSearchResult {
    TDispositivoLibreria* Device = nullptr;
    TCavoLibreria* Cable = nullptr;
    TProdottoAggiuntivo* Product = nullptr;
    TManodopera* Labour = nullptr;
    TLibreria* Library = nullptr;
    int Index = -1;
    bool Found() const { return Device || Cable || Product || Labour; }
};

// The device search (Tfm_CercaDispositivoLibreria) over the libraries, the excluded items (the
// project's superseded items; may be nullptr) never offered, the remembered row selected first.
TQuickSearchResult SearchLibraryDevice(const TListLibrerie& libraries,
                                       const std::vector<TArticoloLibreria*>* excluded, int remembered);
// The article search (Tfm_CercaArticoloLibreria): the device items (connectors included) and
// the cable items of the libraries that are neither the conversion library nor a library with
// tool items, the project's own library included, then the custom products (may be nullptr);
// the excluded items left out. The first part of every text is padded over all the rows.
TQuickSearchResult SearchLibraryArticle(TListProdottiPersonalizzati* custom, const TListLibrerie& libraries,
                                        const std::vector<TArticoloLibreria*>* excluded, int remembered);
