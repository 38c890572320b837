#pragma once
// The source data of the shipped catalogue: one JSON file a library (data/catalogue/, its
// README describes the format field by field), read into a library with its group trees,
// device items (article, symbol drawn by the symbol maker, ports, kind data) and cable items,
// and the rules every shipped item keeps beyond its own IsValid:
//   - every port but a passive one has its bands, each band from a lower to a higher
//     frequency;
//   - every path table covers the bands of its port exactly (TListBande::CoversTable), and
//     every port of a kind with a path has one; outputs and user outlets are fed by an input,
//     mixer inputs feed a source output;
//   - ports lie on the symbol's edges (not at a corner), on the symbol grid, at least 30
//     units apart; connector types are "qualsiasi" or a cable class;
//   - stages, source bands, modulator windows and types, optical values as the kinds need
//     them (an LB amplifier has one input named after each stage and no other);
//   - coax and fibre cables cover their bands with their loss table; multiple cables have 2
//     to 20 conductors (what a comb can be given);
//   - codes and articles are unique in the library.
// The source data is refused at its first fault with a message naming the file and, for a
// fault inside an item, the item's code.

#include "OndaError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TCavoLibreria;
class TDispositivoLibreria;
class TLibreria;
class TPCDrawing;

// Source data that breaks the format or a rule. The message reads "FILE: item CODE: what"
// (or "FILE: what" outside the items).
class ECatalogueSource : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// The names the source data gives the kinds, in kind order: device items (the kinds' display
// names), ports and cable items. They belong to the format and do not follow the localisation.
const QStringList& SourceDeviceKindNames();
const QStringList& SourcePortKindNames();
const QStringList& SourceCableKindNames();

// The conductor counts a comb can be given, which the multiple cables cover.
constexpr int MinimumConductors = 2;
constexpr int MaximumConductors = 20;

// Reads the source text of one library; fileName names it in messages. Symbols are drawn with
// the figures of drawing (which keeps none of them). Point and band labels are written with
// the decimal comma of the catalogue's Italian texts. Raises ECatalogueSource.
std::unique_ptr<TLibreria> ReadCatalogueSource(const QByteArray& text, const QString& fileName,
                                               TPCDrawing& drawing);
// The largest source file read.
constexpr int64_t MaxCatalogueSourceBytes = int64_t(16) << 20;
// The same from a file; a file that cannot be read (or is larger than the above) raises
// ECatalogueSource. A file whose top level holds "articlesOf" (a source file's path, from the
// file's own folder) and otherwise only its "library" header is read as that source with this
// header: the conversion library is the shipped catalogue's articles under its own identity.
std::unique_ptr<TLibreria> ReadCatalogueSourceFile(const QString& path, TPCDrawing& drawing);

// What an item breaks of the rules above (its own IsValid included); empty when it keeps them.
QString DeviceItemFault(const TDispositivoLibreria& item);
QString CableItemFault(const TCavoLibreria& item);
// Every item of the library keeps the rules and codes and articles are unique; raises
// ECatalogueSource naming fileName and the first item at fault.
void CheckCatalogue(const TLibreria& library, const QString& fileName);

// The whole library as JSON: the header (dates as yyyy-MM-dd HH:mm:ss), then both group trees
// with every group's sub-groups and every item whole (article, symbol rectangle, ports with
// their bands, partner index, path table and flags, the kind's data, stages with every value;
// cables with their pen, bands, loss table and conductor count).
QJsonObject LibraryToJson(const TLibreria& library);
// A date-time number as yyyy-MM-dd HH:mm:ss.
QString DateTimeText(double number);
