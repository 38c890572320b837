/*
 * Reads and writes the settings' two commercial lists and turns failures into results instead of
 * letting EOndaError out. Loading and saving are templates over the list type, and the members of
 * TImpostazioniGenerali pass them a file name, the list and its keep flag. That flag links the
 * steps: a failed load sets it, a save at exit then leaves the file alone, and a new list or a
 * successful load or save clears it.
 */
#include "FilePrezzi.h"

#include "BufferedStream.h"
#include "DataFolders.h"
#include "FileAccess.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "UIServices.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Leaves list untouched unless the whole record was read, because the assignment happens after
// LoadFromStream has returned.
template <class L> TPriceFileLoad LoadListFile(const QString& path, std::unique_ptr<L>& list) {
    if (!QFileInfo(path).isFile()) return TPriceFileLoad::Missing;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, TFileStream::TMode::Read, MaxPriceFileBytes);
    } catch (const EOndaError&) {
        return TPriceFileLoad::Unreadable;
    }
    // A second try block, so that a failure to open gives Unreadable and a failure while reading
    // gives Damaged; LoadSettingsFile copies the file aside in the second case alone.
    try {
        TReadBufferFilter buffered(*file);
        list = L::LoadFromStream(buffered);
        return TPriceFileLoad::Loaded;
    } catch (const EOndaError&) {
        return TPriceFileLoad::Damaged;
    }
}

template <class L> void SaveListFile(const QString& path, const L& list) {
    TFileStream file(path, TFileStream::TMode::Create);
    list.SaveToStream(file);
    // Commit comes last: if SaveToStream throws, it is not reached and the old file stays in
    // place.
    file.Commit();
}

bool IsInUserDataFolder(const QString& path) {
    // The slash is added because UserDataFolder ends with one; without it the two texts would
    // never be equal.
    return QFileInfo(path).absolutePath() + QLatin1Char('/') == UserDataFolder();
}

// Start-up: the user's file, or the program's until the user has one. A file that fails to load
// is kept (keep := true); a damaged one of the user's own is first copied beside itself.
template <class L>
TPriceFileLoad LoadSettingsFile(const QString& name, std::unique_ptr<L>& list, bool& keep) {
    const QString path = UserDataFileForReading(name);
    std::unique_ptr<L> loaded;
    const TPriceFileLoad result = LoadListFile(path, loaded);
    switch (result) {
    case TPriceFileLoad::Missing:
        // Neither the list nor the flag changes, so a first run keeps its present list and may
        // save it at exit.
        break;
    case TPriceFileLoad::Loaded:
        list = std::move(loaded);
        keep = false;
        break;
    case TPriceFileLoad::Damaged:
        // A damaged file read from the program's folder gets no copy, though the flag is still set
        // for it.
        if (IsInUserDataFolder(path)) {
            // Through the one write path, as every file; the copy is a courtesy: the damaged file
            // itself is kept whatever becomes of it.
            try {
                WriteWholeFile(path + DamagedFileSuffix, ReadWholeFile(path, MaxPriceFileBytes));
            } catch (const EOndaError&) {
            }
        }
        [[fallthrough]];
    case TPriceFileLoad::Unreadable:
        keep = true;
        break;
    }
    return result;
}

template <class L>
bool SaveSettingsFile(const QString& name, const L& list, bool& keep, TPriceFileSave when, QString* failure) {
    // Returns before any write and leaves failure unset. A confirmed save ignores the flag.
    if (when == TPriceFileSave::AtExit && keep) return false;
    const QString path = UserDataFolder() + name;
    try {
        EnsureUserDataFolder();
        SaveListFile(path, list);
        // Cleared after the write has succeeded; when it throws, the flag keeps its former value.
        keep = false;
        return true;
    } catch (const EOndaError& error) {
        const QString text = SaveFailureText(path, error.Message());
        if (failure) *failure = text;
        if (when == TPriceFileSave::Confirmed)
            UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
        return false;
    }
}

} // namespace

// ---- the files

TPriceFileLoad LoadPriceListFile(const QString& path, std::unique_ptr<TListPrezziProdotto>& list) {
    return LoadListFile(path, list);
}

TPriceFileLoad LoadCustomProductFile(const QString& path,
                                     std::unique_ptr<TListProdottiPersonalizzati>& list) {
    return LoadListFile(path, list);
}

// ---- the settings' lists

void TImpostazioniGenerali::SetPriceList(std::unique_ptr<TListPrezziProdotto> list) {
    // Null becomes an empty list, since saving and editing dereference the pointer without a test.
    FPriceList = list ? std::move(list) : std::make_unique<TListPrezziProdotto>();
    FKeepPriceFile = false;
}

void TImpostazioniGenerali::SetCustomProducts(std::unique_ptr<TListProdottiPersonalizzati> list) {
    FCustomProducts = list ? std::move(list) : std::make_unique<TListProdottiPersonalizzati>();
    FKeepCustomProductFile = false;
}

TPriceFileLoad TImpostazioniGenerali::LoadPriceList() {
    return LoadSettingsFile(PriceFileName, FPriceList, FKeepPriceFile);
}

TPriceFileLoad TImpostazioniGenerali::LoadCustomProducts() {
    return LoadSettingsFile(CustomProductFileName, FCustomProducts, FKeepCustomProductFile);
}

bool TImpostazioniGenerali::SavePriceList(TPriceFileSave when, QString* failure) {
    return SaveSettingsFile(PriceFileName, *FPriceList, FKeepPriceFile, when, failure);
}

bool TImpostazioniGenerali::SaveCustomProducts(TPriceFileSave when, QString* failure) {
    return SaveSettingsFile(CustomProductFileName, *FCustomProducts, FKeepCustomProductFile, when, failure);
}
