#pragma once
// The catalogue items a project carries in its file, and their reconciliation with the
// installed libraries (the operations themselves are members of TProgettoFile, ProgettoFile.h,
// defined in ElementiIncorporati.cpp).
//
// A project file holds a copy of every catalogue item the project uses: device articles,
// cable articles and the connectors fitted to ports. When the file is read, an article that
// the loaded libraries hold in the same form is taken from there (the copy is dropped); one
// that is missing, or whose installed version differs, stays as the project's own copy in the
// project library, so that the schema opens and calculates as it was drawn:
//
//   project library          name caption 204, description caption 205
//     device group [0]       caption 206 / 629: devices no loaded library has
//     device group [1]       caption 630 / 631: devices whose installed version differs
//     cable group [0]        caption 207 / 632: cables no loaded library has
//     cable group [1]        caption 633 / 634: cables whose installed version differs
//
// An installed device whose ports lie elsewhere than in the copy (a resized symbol) is used
// all the same: a correspondence record, alive while the file is read, maps the stored place
// of each port to the installed item's port, and the cables are joined through it.

#include "PuntiContatto.h"

#include <QString>
#include <vector>

class TCavoLibreria;
class TProgetto;
class TDispositivoLibreria;

// The ports of one installed device item as the project's copy placed them.
struct TDispositivoCorrispondente {
    QString Code;
    QString LibraryId;
    // The place of each port in the copy's symbol and the index of the installed item's port.
    std::vector<TPuntoCorrispondente> Points;
};

// One article the project uses, with the catalogue item that the project resolves it to (the
// project library searched first).
template <class TItem> struct TUsedItem {
    QString Code;
    QString LibraryId;
    TItem* Item = nullptr;
};
using TUsedDeviceItems = std::vector<TUsedItem<TDispositivoLibreria>>;
using TUsedCableItems = std::vector<TUsedItem<TCavoLibreria>>;

// The articles the project uses (code and library identity), each once, in key order: the
// devices' (the connectors of their ports included) or the cables', on its sheets and in its
// bills of materials.
struct TArticleKey {
    QString Code;
    QString LibraryId;
};
std::vector<TArticleKey> UsedArticleKeys(const TProgetto& project, bool cables);

// The groups of the project library, by index in its device and cable group lists.
enum TProjectLibraryGroup : int {
    plgMissing = 0,  // articles no loaded library has
    plgModified = 1, // articles whose installed version differs
};
