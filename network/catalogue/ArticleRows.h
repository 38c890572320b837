#pragma once
// Catalogue articles as the forms that list them show and search them: the cable form and the
// advanced searches, the substitution forms and the options' default cables. A row carries what
// such a form shows (texts, the library's name, the combo text) and what it filters by (kind,
// connector, cable class and conductors, the library, superseded), never the item itself: a
// form hands back the code and library identity of the row it chose.

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"

#include <QString>
#include <cstdint>
#include <vector>

class TFormFields;
class TLibreria;
class TListLibrerie;
class TListProdottiPersonalizzati;

struct TArticleRow {
    enum TRowKind : int { rkDevice = 0, rkCable = 1, rkAdditionalProduct = 2, rkLabour = 3 };
    int RowKind = rkDevice;
    // The article: the code and the library identity a device or cable of it takes (the
    // identity of the loaded library that holds it; an item of the project's own library keeps
    // its own). Custom products: their identity.
    QString Code;
    QString LibraryId;
    QString Identity;
    QString Article;
    QString Description;
    QString ShortDescription;
    QString Maker;
    // The library that holds the item (its GUID and name); empty for custom products.
    QString Library;
    QString LibraryName;
    // As the catalogue's combo shows the row: the article padded with blanks to the longest
    // article of the rows made together, " - ", the library's name.
    QString Text;
    int DeviceKind = -1; // devices: the kind 0-16
    bool Connector = false;
    QString CableClass; // cables: the schematic class the article makes
    int ConductorCount = 1;
    int32_t DefaultWidth = 1; // cables: the line width of a new cable
    // The project's own library holds a modified version of this installed item.
    bool Superseded = false;
    friend bool operator==(const TArticleRow&, const TArticleRow&) = default;
};

// A library a search may be restricted to.
struct TLibraryRow {
    QString Guid;
    QString Name;
    friend bool operator==(const TLibraryRow&, const TLibraryRow&) = default;
};

// The rows of the items, in order; the library of each is found in libraries (the project's
// own library included). superseded, when given, marks the items it holds.
std::vector<TArticleRow> DeviceArticleRows(const TDeviceItems& items, const TListLibrerie& libraries,
                                           const std::vector<TArticoloLibreria*>* superseded = nullptr);
std::vector<TArticleRow> CableArticleRows(const TCableItems& items, const TListLibrerie& libraries,
                                          const std::vector<TArticoloLibreria*>* superseded = nullptr);
// The additional products, then the labour items; the texts as the article search shows them
// (caption 475 "Prodotto Aggiuntivo", 476 "Manodopera" in place of the library's name).
std::vector<TArticleRow> CustomProductRows(const TListProdottiPersonalizzati& products);

// The libraries a search offers: those of the list that are neither the conversion library nor
// a library with tool items, then the project's own library when there is one.
std::vector<TLibraryRow> SearchLibraryRows(const TListLibrerie& libraries);

// What one end of a cable needs of its article: the schematic cable class its port accepts
// (ConnectorAny: any) and the number of conductors there (0: no port).
struct TCableNeed {
    QString CableClass;
    int ConductorCount = 0;
    friend bool operator==(const TCableNeed&, const TCableNeed&) = default;
};

// The need of both ends together: the start's when it wants a class, else the end's when it
// does, else any class with 0 conductors. false when both want a class and the classes or the
// conductor counts differ (no article fits).
bool JoinCableNeeds(const TCableNeed& start, const TCableNeed& end, TCableNeed& joined);
// The cable row fits the need: any class, or the row's class and conductor count.
bool CableRowFits(const TArticleRow& row, const TCableNeed& need);

// The fields of a row, a library row and a cable need, as the forms that carry them offer them.
void VisitArticleRowFields(TFormFields& fields, TArticleRow& row);
void VisitLibraryRowFields(TFormFields& fields, TLibraryRow& row);
void VisitCableNeedFields(TFormFields& fields, TCableNeed& need);
