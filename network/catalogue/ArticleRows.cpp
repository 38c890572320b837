/*
 * Turns catalogue items and custom products into plain rows that forms can list, filter and hand
 * back. Each builder fills its rows one by one and only then calls SetTexts, because the padding
 * of the combo text depends on the longest first part among all of them. Device and cable rows
 * share ItemRow for the common article data, while custom products have no library and are filled
 * directly. The remaining functions list the searchable libraries, match cable rows against the
 * needs of a cable's two ends, and expose the structures' members by name to form fields.
 */
#include "ArticleRows.h"

#include "FormFields.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Prezzi.h"
#include "PuntiContatto.h"

#include <QStringList>
#include <algorithm>

namespace {

// Compares addresses, not contents: an equal copy of an item does not count as being in the list.
// A null list holds nothing.
bool IsIn(const TArticoloLibreria* item, const std::vector<TArticoloLibreria*>* list) {
    return list && std::find(list->begin(), list->end(), item) != list->end();
}

TArticleRow ItemRow(const TArticoloLibreria& item, const TLibreria* library, const TListLibrerie& libraries) {
    TArticleRow row;
    row.Code = item.Code;
    // LibraryId and Library can differ. For an item in the project's own library, Library is that
    // library's GUID while LibraryId stays the one stored in the item. When no library is found,
    // the item's own LibraryId is kept too.
    row.LibraryId = library && library != libraries.GetProjectLibrary() ? library->Guid : item.LibraryId;
    row.Article = item.Article;
    row.Description = item.Description;
    row.ShortDescription = item.ShortDescription;
    row.Maker = item.Maker;
    row.Library = library ? library->Guid : QString();
    row.LibraryName = library ? library->ShortDescription : QString();
    return row;
}

// The combo texts: each row's first part padded to the longest of them, " - ", the second.
void SetTexts(std::vector<TArticleRow>& rows, QString (*first)(const TArticleRow&),
              QString (*second)(const TArticleRow&)) {
    // The two lists and the texts made from them run parallel to rows, so rows must not be
    // reordered or extended between here and the loop that writes Text back.
    QStringList firsts;
    QStringList seconds;
    for (const TArticleRow& row : rows) {
        firsts.append(first(row));
        seconds.append(second(row));
    }
    const QStringList texts = ArticleComboTexts(firsts, seconds);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Text = texts[static_cast<qsizetype>(i)];
}

QString ArticleOf(const TArticleRow& row) {
    return row.Article;
}
QString LibraryNameOf(const TArticleRow& row) {
    return row.LibraryName;
}

} // namespace

std::vector<TArticleRow> DeviceArticleRows(const TDeviceItems& items, const TListLibrerie& libraries,
                                           const std::vector<TArticoloLibreria*>* superseded) {
    std::vector<TArticleRow> rows;
    rows.reserve(items.size());
    for (const TDispositivoLibreria* item : items) {
        TArticleRow row = ItemRow(*item, libraries.FindLibraryOfDevice(item, true), libraries);
        row.RowKind = TArticleRow::rkDevice;
        row.DeviceKind = item->Kind;
        row.Connector = item->Kind == dkConnettore;
        // Superseded must hold the same item objects as items, since IsIn matches by pointer.
        row.Superseded = IsIn(item, superseded);
        rows.push_back(std::move(row));
    }
    SetTexts(rows, &ArticleOf, &LibraryNameOf);
    return rows;
}

std::vector<TArticleRow> CableArticleRows(const TCableItems& items, const TListLibrerie& libraries,
                                          const std::vector<TArticoloLibreria*>* superseded) {
    std::vector<TArticleRow> rows;
    rows.reserve(items.size());
    for (const TCavoLibreria* item : items) {
        TArticleRow row = ItemRow(*item, libraries.FindLibraryOfCable(item, true), libraries);
        row.RowKind = TArticleRow::rkCable;
        // Class and conductor count are what CableRowFits later compares, so they are copied into
        // the row and the item is not needed again.
        row.CableClass = item->GetCableClass();
        row.ConductorCount = item->GetConductorCount();
        row.DefaultWidth = item->PenWidth;
        row.Superseded = IsIn(item, superseded);
        rows.push_back(std::move(row));
    }
    SetTexts(rows, &ArticleOf, &LibraryNameOf);
    return rows;
}

std::vector<TArticleRow> CustomProductRows(const TListProdottiPersonalizzati& products) {
    std::vector<TArticleRow> rows;
    for (const auto& product : products.AdditionalProducts) {
        TArticleRow row;
        row.RowKind = TArticleRow::rkAdditionalProduct;
        row.Identity = product->Identity;
        row.Code = product->Code;
        row.Article = product->Article;
        row.Description = product->Description;
        row.ShortDescription = product->ShortDescription;
        row.Maker = product->Maker;
        row.LibraryName = CaptionText(475);
        rows.push_back(std::move(row));
    }
    // Labour has no code, article or maker here, so those members stay empty and Identity is what
    // tells the rows apart.
    for (const auto& labour : products.Labour) {
        TArticleRow row;
        row.RowKind = TArticleRow::rkLabour;
        row.Identity = labour->Identity;
        row.Description = labour->Description;
        row.ShortDescription = labour->ShortDescription;
        row.LibraryName = CaptionText(476);
        rows.push_back(std::move(row));
    }
    SetTexts(
        rows,
        [](const TArticleRow& row) {
            // Labour rows have an empty Article, so their short description leads the text. Both
            // kinds are padded to one common width because SetTexts sees them together.
            return row.RowKind == TArticleRow::rkLabour ? row.ShortDescription : row.Article;
        },
        &LibraryNameOf);
    return rows;
}

std::vector<TLibraryRow> SearchLibraryRows(const TListLibrerie& libraries) {
    std::vector<TLibraryRow> rows;
    for (int i = 0; i < libraries.Count(); ++i) {
        const TLibreria& library = libraries.Item(i);
        // Either condition alone is enough to leave a library out.
        if (library.IsConversionLibrary || library.HasToolItems()) continue;
        rows.push_back({library.Guid, library.ShortDescription});
    }
    if (const TLibreria* own = libraries.GetProjectLibrary())
        rows.push_back({own->Guid, own->ShortDescription});
    return rows;
}

bool JoinCableNeeds(const TCableNeed& start, const TCableNeed& end, TCableNeed& joined) {
    const bool startWants = start.CableClass != ConnectorAny;
    const bool endWants = end.CableClass != ConnectorAny;
    // Equal classes are not enough: two ends of the same class with 2 and 4 conductors return
    // false, and joined is then left untouched.
    if (startWants && endWants &&
        (start.CableClass != end.CableClass || start.ConductorCount != end.ConductorCount))
        return false;
    // An end that accepts any class has no say in the conductor count either. If the start is
    // ConnectorAny with 2 conductors and the end wants a class with 4, joined becomes the end's
    // need with 4.
    joined = startWants ? start : endWants ? end : TCableNeed{ConnectorAny, 0};
    return true;
}

bool CableRowFits(const TArticleRow& row, const TCableNeed& need) {
    // With ConnectorAny the conductor count is ignored, so the 0 that JoinCableNeeds gives for two
    // undemanding ends rejects no row. The row's kind is not tested; the caller passes cable rows.
    return need.CableClass == ConnectorAny ||
           (row.CableClass == need.CableClass && row.ConductorCount == need.ConductorCount);
}

// Lists every member of TArticleRow, so a member added there needs a line here to reach the form
// fields. The row is passed by non-const reference, which lets the visitor write as well as read.
void VisitArticleRowFields(TFormFields& f, TArticleRow& r) {
    f.Field("RowKind", r.RowKind);
    f.Field("Code", r.Code);
    f.Field("LibraryId", r.LibraryId);
    f.Field("Identity", r.Identity);
    f.Field("Article", r.Article);
    f.Field("Description", r.Description);
    f.Field("ShortDescription", r.ShortDescription);
    f.Field("Maker", r.Maker);
    f.Field("Library", r.Library);
    f.Field("LibraryName", r.LibraryName);
    f.Field("Text", r.Text);
    f.Field("DeviceKind", r.DeviceKind);
    f.Field("Connector", r.Connector);
    f.Field("CableClass", r.CableClass);
    f.Field("ConductorCount", r.ConductorCount);
    f.Field("DefaultWidth", r.DefaultWidth);
    f.Field("Superseded", r.Superseded);
}

void VisitLibraryRowFields(TFormFields& f, TLibraryRow& l) {
    f.Field("Guid", l.Guid);
    f.Field("Name", l.Name);
}

void VisitCableNeedFields(TFormFields& f, TCableNeed& n) {
    f.Field("CableClass", n.CableClass);
    f.Field("ConductorCount", n.ConductorCount);
}
