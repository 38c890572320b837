#pragma once
// The contract of the three advanced searches of the catalogue (the article, device and cable
// searches): the rows searched and the row chosen.

#include "ArticleRows.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String RicercaAvanzataArticolo{"Tfm_ricercaavanzata_articolo"};
inline constexpr QLatin1String RicercaAvanzataDispositivo{"Tfm_ricercaavanzata_dispositivo"};
inline constexpr QLatin1String RicercaAvanzataCavo{"Tfm_ricercaavanzata_cavo"};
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
