#pragma once
// The project as the main window gets it: new, or opened from its file (".qmx"), saved back,
// and carrying in its file the catalogue items it uses.
//
// TProgettoFile is the project document (TProgetto) with its file: it holds the file open with
// a shared advisory lock while it is open (so that another instance of the program offers the
// file read-only), writes and reads the project record, reconciles the catalogue items stored
// in it with the loaded libraries, and keeps the list of installed items its own copies
// supersede. The file operations are in ProgettoFile.cpp, the embedded items in
// ElementiIncorporati.cpp, new and opened projects in ProgettoApertura.cpp.
//
// Project file: the project record (tags 1-56, TProgetto::SaveRecordFields), then without tags
// of their own: the price overrides (TListPrezziProdotto), the used device items, the used
// cable items, the custom products (TListProdottiPersonalizzati), the group tree with every
// sheet (TListGruppiFogli), the project's bill of materials (TListaMateriali) and the
// activities (TListAttivita).
// Used-item block: tag 1 the count; per item tag 2 its code, tag 3 its library identifier,
// tag 4 its class name and the item's record. Items are written once per article, ordered by
// library identifier + "|||" + code without regard to letter case.
//
// A file that cannot be read gives message 8 "Formato del file non valido" and no project.

#include "ElementiIncorporati.h"
#include "FileLock.h"
#include "Progetto.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class IProgressSink;
struct TModifiedArticleRow;
class TArticoloLibreria;
class TLibreria;
class TListLibrerie;
class TProgettoFile;
class TStream;

// The converter of the older product's schemas (".qmc"), which the import subsystem provides.
class ISchemaConverter {
public:
    virtual ~ISchemaConverter() = default;
    // Converts the schema the stream holds into the project (a new one, without groups), with
    // the items of the conversion library. Raises when the stream holds no such schema; false
    // when the conversion fails.
    virtual bool Convert(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream) = 0;
};

// How the obsolete products wizard ended: whether it ran, whether it ended with "Fine" (the
// caller then shows the project library anew) and whether any article left the project.
struct TObsoleteProductsOutcome {
    bool Shown = false;
    bool Finished = false;
    bool Removed = false;
};

// What opening and new projects take from the program, not owned: the loaded libraries, the
// conversion library of older schemas, the main window as the project's host, the listener of
// the progress of a reading and the converter of older schemas. Any of them may be missing (a
// test, a headless tool).
struct TProjectEnvironment {
    TListLibrerie* Libraries = nullptr;
    TLibreria* ConversionLibrary = nullptr;
    TProjectHost* Host = nullptr;
    IProgressSink* Progress = nullptr;
    ISchemaConverter* Converter = nullptr;
    // Opening for reading only, by a program without a window: the file is never locked
    // exclusively, and a file that another instance holds or that may not be written is opened
    // read-only without asking message 192.
    bool ReadingOnly = false;
};

class TProgettoFile : public TProgetto {
public:
    // The largest project file read; a larger one is refused before it is read.
    static constexpr int64_t MaxFileBytes = int64_t(256) << 20;
    // How long an opening or a save waits for a writer or a reader of the file to let go.
    static constexpr int LockWaitMilliseconds = 3000;

    // The project in its bare state (TProgetto's constructor); no file held.
    explicit TProgettoFile(TListLibrerie* libraries, TLibreria* conversionLibrary = nullptr,
                           TProjectHost* host = nullptr);
    // Releases the held file.
    ~TProgettoFile() override;

    // ---- new and opened projects (ProgettoApertura.cpp)
    // A new project ready for drawing: dates now, one group with one sheet, not modified,
    // results invalid, the settings' price list and custom products (copies), connector
    // calculation flag and seven financial defaults.
    static std::unique_ptr<TProgettoFile> NewOrRecover(const TProjectEnvironment& environment);
    // The project of the file, or nothing. A missing file shows message 271; a file that cannot
    // be read (not a regular file, larger than MaxFileBytes, a name that cannot be represented)
    // shows the reason. A file another instance holds (or a read-only one) asks message 192
    // and, answered Yes (or without asking when the environment is ReadingOnly), is opened
    // read-only: without a file name, so that saving asks for one. The file is read under a
    // shared lock. A project opened normally holds its file; a converted older schema (".qmc")
    // has no file name. Then connectors that no longer fit are dropped and, when the project
    // keeps modified articles of its own, the form TModifiedArticlesForm lists them.
    static std::unique_ptr<TProgettoFile> OpenFile(const TProjectEnvironment& environment,
                                                   const QString& fileName);
    // The file is opened as an older product's schema, through the converter and the conversion
    // library (its extension begins with "qmc").
    static bool IsOlderSchemaFile(const QString& fileName);
    // Holds the project's file (a shared lock); false when one is held already, the file name
    // names no existing file, or the file cannot be held.
    bool HoldProjectFile();
    // True when a held file was released.
    bool ReleaseProjectFile();
    bool HoldsProjectFile() const { return FHeldFile.IsHeld(); }
    // Opened read-only by OpenFile: another instance held the file, or it may not be written.
    bool IsOpenedReadOnly() const { return FOpenedReadOnly; }
    // Creation and last-save date-time now, the third date 0.
    void ResetDates();

    // ---- the project file (ProgettoFile.cpp)
    // The date of this save becomes now; then WriteRecord.
    void SaveToStream(TStream& stream);
    // The record and the seven blocks as the project stands. An article in use that neither
    // the project library nor a loaded library holds raises (EOndaError: empty for a device
    // item, "Cavo non trovato !!! " + code + " " + library identifier for a cable item).
    void WriteRecord(TStream& stream) const;
    // The used-item blocks. A device or cable article whose list price the project keeps from
    // an earlier installation (a kept list price in its override) is written with that price,
    // so that it is kept again when the file is read.
    void SaveUsedDeviceItems(TStream& stream) const;
    void SaveUsedCableItems(TStream& stream) const;
    // Builds the record in memory and writes it through a temporary file that replaces the
    // file in one piece. A figure on a sheet's drawing whose record the reader would refuse (a
    // position beyond the drawing's coordinate range) is named, with its sheet, and nothing is
    // written. A file that another instance holds, or one that may not be written,
    // shows message 191; a record that cannot be built shows "Internal Error"; a file that
    // cannot be written (a full disk) shows the reason naming the file and the system's cause.
    // Either way the file on disk is left as it was, the project keeps its file name, stays
    // modified and holds its old file again. On success the project takes the file name, is
    // not modified and holds the file. True on success.
    bool SaveToFile(const QString& fileName);
    // Reads a project (fileType "qmx") or converts an older schema (fileType "qmc", with the
    // conversion library and the converter) from the stream. The sink, when given, learns the
    // progress (14 steps, message 284) while the project is read. A damaged record shows
    // message 8; an older schema without conversion library message 123; a project made under
    // another currency or nation runs the nation wizard, whose refusal shows message 242. No
    // project then.
    static std::unique_ptr<TProgettoFile> LoadFromStream(const TProjectEnvironment& environment,
                                                         const QString& fileType, TStream& stream);
    // ---- the wizards of opening and updating a project (ProgettoAggiornamenti.cpp)
    // The nation wizard (TNationUpgradeForm) with the rows of its pages. Ended with "Fine", the
    // project drops the list prices kept from the old nation, its own articles' list prices
    // become 0, its additional products' list prices and labour rates "0", its price list is
    // emptied and the prices kept by its frozen sheets become "0"; it is marked modified and
    // true returned. A cancel at any page changes nothing and returns false.
    bool RunNationWizard();
    // The rows of the modified articles of the project library: its devices, then its cables,
    // in group order; items (when given) receives each row's article.
    std::vector<TModifiedArticleRow> ModifiedArticleRows(std::vector<TArticoloLibreria*>* items = nullptr) const;
    // The obsolete products wizard (TObsoleteProductsForm), run only while the project library
    // supersedes installed items. Ended with "Fine", the articles of the rows ticked and
    // confirmed leave the project: every unfrozen sheet deletes the devices and cables made
    // from them, then they leave the project library (DeleteProjectArticles).
    TObsoleteProductsOutcome RemoveObsoleteProducts();

    // ---- embedded items (ElementiIncorporati.cpp)
    // The project library with its four groups, made when there is none.
    TLibreria& CreateProjectLibrary();
    // Reads one used-item block and reconciles each item with the loaded libraries: an
    // installed item that is the same article replaces the copy (a device whose ports moved
    // leaves a correspondence record; a different list price is kept in the price override of
    // the article); another goes to the project library's group of modified articles, and one
    // that no loaded library has to its group of missing articles. An empty code or library
    // identifier, or an unknown class, raises EStreamError.
    void ReadUsedDeviceItems(TStream& stream);
    void ReadUsedCableItems(TStream& stream);
    // The articles the project uses - those of every bill of materials, and on every sheet,
    // frozen copies included, the devices, the connectors fitted to their ports and the cables
    // - once each, in the order they are written; each resolved with the project library
    // searched first. An article that cannot be resolved raises as WriteRecord says.
    TUsedDeviceItems CollectUsedDeviceItems() const;
    TUsedCableItems CollectUsedCableItems() const;
    // The port of the device a stored cable end names: while a file is read, through the
    // correspondence record of the device's article when there is one (nullptr when no pair
    // has the stored place); otherwise as a sheet finds it.
    TPuntoContatto* FindCorrespondingPoint(TDispositivo& device, const TPuntoContatto& stored) override;
    // The installed items that the modified articles of the project library supersede.
    void BuildSupersededList();
    // nullptr when there is none.
    const std::vector<TArticoloLibreria*>* GetSupersededItems() const override;
    bool IsSupersededItem(const TArticoloLibreria* item) const;
    // As TProgetto's, refusing a superseded item (item and library become nullptr).
    void SetInsertDeviceItem(TDispositivoLibreria* item, TLibreria* library);
    void SetInsertCableItem(TCavoLibreria* item, TLibreria* library);
    // Removes articles of the project library from the project. An article still in use (on
    // any sheet, frozen copies included, or in a bill of materials) stays in the library, so
    // that the project can still be saved. A library left empty is freed. Then the superseded
    // list is rebuilt and the project marked changed. Nothing for an empty list.
    void DeleteProjectArticles(const std::vector<TArticoloLibreria*>& items);
    // Clears every connector assignment at the two ends of the valid cables of the unfrozen
    // sheets whose connector item takes another multiplicity than the port's.
    void DropMismatchedConnectors();

    // The correspondence records of the file being read; nullptr otherwise.
    const std::vector<TDispositivoCorrispondente>* Correspondences() const { return FCorrespondences.get(); }

    // The item into the project library's group (the library made when there is none).
    void KeepInProjectLibrary(std::unique_ptr<TDispositivoLibreria> item, TProjectLibraryGroup group);
    void KeepInProjectLibrary(std::unique_ptr<TCavoLibreria> item, TProjectLibraryGroup group);

private:
    // Reads the project after the class header check; the steps of LoadFromStream.
    bool ReadProject(TStream& stream);

    TFileLock FHeldFile;
    bool FOpenedReadOnly = false;
    std::unique_ptr<std::vector<TDispositivoCorrispondente>> FCorrespondences;
    std::optional<std::vector<TArticoloLibreria*>> FSuperseded;
};
