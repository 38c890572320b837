#pragma once
// Libraries: one catalogue of device and cable items organised as two trees of named groups,
// read from and written to a library file; and the loaded libraries of the running program
// with their look-ups, collections and searches.
//
// Library record (one per file, nothing else in the file):
//   tag 1 "TLibreria", 2 "1.0", 3 Guid, 4 ShortDescription, 5 Description, 6 Author,
//   7 Version, 8 Created, 9 Modified, 10 IsMainCatalogue, 11 IsConversionLibrary, 12 Currency,
//   13 Nation, 14 AuxNumber, 15 AuxFlag, 16 a boolean always false (ignored), then the group
//   list record of DeviceGroups and that of CableGroups.
// Group list: tag 1 "TListGruppiLibreria", 2 "1.0", 3 count, per group tag 4 its class name
// ("TGruppoDispositivi" or "TGruppoCavi") and the group record: tag 1 Name, 2 Description,
// tag 1 the class name, 2 "1.0", the item list record, the group list of its sub-groups.
//
// Walk order, which every collection, count and look-up follows: the top-level groups in list
// order; inside a group first its sub-groups (each walked the same way), then its own items.
// The device walk takes the items of the device groups in DeviceGroups, the cable walk those of
// the cable groups in CableGroups.

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Cavi.h"
#include "Stream.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TLibreria;
class TListGruppiLibreria;
class TListValuta;

// Where a long operation reports its progress (the main window, its splash).
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    // The operation starts with that many steps.
    virtual void BeginProgress(int stepCount, const QString& caption) = 0;
    virtual void StepProgress() = 0;
};

// What a group reader hands down: the identity of the library being read and how deep the
// group lies (the top-level groups are at depth 0).
struct TGroupReadContext {
    QString LibraryId;
    int Depth = 0;
};

class TGruppoLibreria : public TOndaObject {
public:
    // Deeper group trees are refused as damaged (no library is nested that deep).
    static constexpr int MaxDepth = 64;

    ~TGruppoLibreria() override;
    TGruppoLibreria(const TGruppoLibreria&) = delete;
    TGruppoLibreria& operator=(const TGruppoLibreria&) = delete;

    static QString GetVersion() { return StreamUtil::Version; }

    QString Name;
    QString Description;
    TListGruppiLibreria* Owner = nullptr;
    std::unique_ptr<TListGruppiLibreria> SubGroups;

    // The group record.
    void SaveToStream(TStream& stream) const;
    // Reads tags 1 and 2 (name and description) into group.
    static void LoadBaseFields(TGruppoLibreria& group, TStream& stream);

protected:
    TGruppoLibreria();
    // The class-level loader of TGroup: base fields, class header, item list, sub-group list.
    template <class TGroup>
    static std::unique_ptr<TGruppoLibreria> ReadGroup(const TGroupReadContext& context, TStream& stream) {
        auto group = std::make_unique<TGroup>();
        LoadBaseFields(*group, stream);
        group->LoadRest(context, stream);
        return group;
    }
    // After the base fields: the class header, the item list, the sub-group list.
    void LoadRest(const TGroupReadContext& context, TStream& stream);
    virtual void SaveItems(TStream& stream) const = 0;
    virtual void LoadItems(const QString& libraryId, TStream& stream) = 0;
};

// A group of items of one family (TItemList: its item list; TSelf: the group class).
template <class TItemList, class TSelf> class TItemGroup : public TGruppoLibreria {
public:
    std::unique_ptr<TItemList> Items = std::make_unique<TItemList>();
    static std::unique_ptr<TGruppoLibreria> LoadFromStream(const TGroupReadContext& context,
                                                           TStream& stream) {
        return ReadGroup<TSelf>(context, stream);
    }

protected:
    TItemGroup() = default;
    TItemGroup(const QString& name, const QString& description) {
        Name = name;
        Description = description;
    }
    void SaveItems(TStream& stream) const override { Items->SaveToStream(stream); }
    void LoadItems(const QString& libraryId, TStream& stream) override {
        Items = TItemList::LoadFromStream(libraryId, stream);
    }
};

class TGruppoDispositivi : public TItemGroup<TListDispositiviLibreria, TGruppoDispositivi> {
public:
    TGruppoDispositivi() = default;
    TGruppoDispositivi(const QString& name, const QString& description) : TItemGroup(name, description) {}
    QString ClassName() const override { return QStringLiteral("TGruppoDispositivi"); }
};

class TGruppoCavi : public TItemGroup<TListCaviLibreria, TGruppoCavi> {
public:
    TGruppoCavi() = default;
    TGruppoCavi(const QString& name, const QString& description) : TItemGroup(name, description) {}
    QString ClassName() const override { return QStringLiteral("TGruppoCavi"); }
};

// The library-group class registry: TGruppoDispositivi, TGruppoCavi.
const TCatalogueRegistry<TGruppoLibreria, TGroupReadContext>& LibraryGroupClasses();

// A list of groups; owns them.
class TListGruppiLibreria {
public:
    TListGruppiLibreria() = default;
    ~TListGruppiLibreria();
    TListGruppiLibreria(const TListGruppiLibreria&) = delete;
    TListGruppiLibreria& operator=(const TListGruppiLibreria&) = delete;

    static QString ClassName() { return QStringLiteral("TListGruppiLibreria"); }
    static QString GetVersion() { return StreamUtil::Version; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TGruppoLibreria& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the group; its Owner becomes this list.
    TGruppoLibreria& Add(std::unique_ptr<TGruppoLibreria> group);

    void SaveToStream(TStream& stream) const;
    // Groups through the class registry; a damaged record raises EStreamError and returns
    // nothing. A top-level list reports to the library's sinks: begin (count, message 285),
    // then a step before each group.
    static std::unique_ptr<TListGruppiLibreria>
    LoadFromStream(const TGroupReadContext& context, TStream& stream, TLibreria* progress = nullptr);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TGruppoLibreria>> FItems;
};

// How reading a library ended.
enum class TLibraryReadState {
    Complete,  // the whole record was read
    NotOpened, // the file could not be opened (missing, unreadable)
    Damaged,   // the record failed part way
};

// The outcome of LoadFromFile and LoadFromStream. Every failure is reported here.
struct [[nodiscard]] TLibraryRead {
    TLibraryReadState State = TLibraryReadState::NotOpened;
    // Complete: the library. Damaged: the library as far as it was read - the fields read before
    // the failure, the group list being read dropped, a list not yet read empty - which is no
    // catalogue to use. NotOpened: none.
    std::unique_ptr<TLibreria> Library;
    // The reason: the system's for a file not opened; the exception's (often empty) for damage.
    QString Error;

    bool IsComplete() const { return State == TLibraryReadState::Complete && Library != nullptr; }
};

// The result of FindItemByArticle: a device item (Kind 1), a cable item (Kind 2) or none (0).
struct TArticleMatch {
    TArticoloLibreria* Item = nullptr;
    int Kind = 0;
};

// A selection of device and cable items together (a group's articles).
using TArticleItems = std::vector<TArticoloLibreria*>;

class TLibreria {
public:
    // A new GUID, empty group trees, both flags false, "EUR" and "ITA", other texts empty,
    // numbers and dates 0.
    TLibreria();
    ~TLibreria();
    TLibreria(const TLibreria&) = delete;
    TLibreria& operator=(const TLibreria&) = delete;

    static QString ClassName() { return QStringLiteral("TLibreria"); }
    static QString GetVersion() { return StreamUtil::Version; }
    // The largest library file read; a larger one is refused before it is read.
    static constexpr int64_t MaxFileBytes = int64_t(64) << 20;

    QString Guid; // braced upper-case GUID text
    QString ShortDescription;
    QString Description;
    QString Author;
    int32_t Version = 0;
    double Created = 0;  // date-time number
    double Modified = 0; // set each time the library is written
    bool IsMainCatalogue = false;
    bool IsConversionLibrary = false;
    QString Currency = QStringLiteral("EUR");
    QString Nation = QStringLiteral("ITA");
    int32_t AuxNumber = 0; // stored, not interpreted
    bool AuxFlag = false;  // stored, not interpreted
    std::unique_ptr<TListGruppiLibreria> DeviceGroups;
    std::unique_ptr<TListGruppiLibreria> CableGroups;
    // The file the library was loaded from (set by the start-up loading); not stored.
    QString FileName;

    // A new Guid.
    void NewId();
    // Sets Guid and, when asked, the LibraryId of every device and cable item of the trees.
    void SetLibraryId(const QString& guid, bool applyToItems);

    // ---- file
    // Sets Modified to now and writes the record.
    void SaveToStream(TStream& stream);
    // Writes the record as the library stands.
    void WriteRecord(TStream& stream) const;
    // Builds the whole record in memory, then creates or replaces the file in one piece; the
    // old file stays whole when that fails (EOndaError).
    void SaveToFile(const QString& fileName);
    // Reads the file through the buffered read stream.
    static TLibraryRead LoadFromFile(const QString& fileName, IProgressSink* sink = nullptr);
    // Reads a library record, the sink registered meanwhile. Every group and item takes the
    // Guid read as its library identity. A failure part way shows message 134 in an error box
    // and is reported as Damaged.
    static TLibraryRead LoadFromStream(TStream& stream, IProgressSink* sink = nullptr);

    // ---- progress source: begin and step go to every registered sink
    void AddProgressSink(IProgressSink* sink);
    void RemoveProgressSink(IProgressSink* sink);
    bool HasProgressSinks() const { return !FSinks.empty(); }
    void BeginProgress(int stepCount, const QString& caption);
    void StepProgress();

    // ---- walks
    // Calls visit for each item in walk order until it returns false; false when stopped.
    bool ForEachDevice(const std::function<bool(TDispositivoLibreria&)>& visit) const;
    bool ForEachCable(const std::function<bool(TCavoLibreria&)>& visit) const;
    int CountDevices() const;
    int CountCables() const;
    int CountDevicesWithoutConnectors() const;
    // Device items that are not connectors in the group (its own if it is a device group) and
    // its sub-groups.
    static int CountGroupDevices(const TGruppoLibreria& group);
    TDeviceItems GetAllDeviceItems(bool withConnectors) const;
    TCableItems GetAllCableItems() const;
    TDeviceItems GetConnectorItems() const;
    // Any device or cable item with IsTool; the devices first, stopping at the first.
    bool HasToolItems() const;

    // ---- searches (codes and articles compared exactly; text filters ignore the case of A-Z)
    // The look-ups by code (FindDevice, FindCable, DeviceGroupNameOf, CableGroupNameOf) answer
    // from an index of the first item of each code in walk order once the catalogue has not
    // changed for a few look-ups (CatalogueChangeCount); the answers are those of the walk.
    TDispositivoLibreria* FindDevice(const QString& code) const;
    TCavoLibreria* FindCable(const QString& code) const;
    TArticleMatch FindItemByArticle(const QString& article) const;
    // The name of the first top-level device group whose subtree holds the code, its first
    // letter upper case and the others lower case (A-Z only); empty when none.
    QString DeviceGroupNameOf(const QString& code) const;
    // The name of the first top-level cable group whose subtree holds the code, as written.
    QString CableGroupNameOf(const QString& code) const;
    // The device items (connectors included) passing every filter: a non-empty code, article,
    // maker filter occurring in the field, a description filter in Description or
    // ShortDescription; kind equal unless AnyDeviceKind.
    TDeviceItems SearchDevices(const QString& code, const QString& article, uint8_t kind,
                               const QString& maker, const QString& description) const;
    TCableItems SearchCables(const QString& code, const QString& article, const QString& maker,
                             const QString& description) const;
    // The device items of the top-level device groups of that name, then the cable items of the
    // top-level cable groups of that name; every group for an empty name.
    TArticleItems GetGroupArticles(const QString& groupName) const;
    TArticleItems SearchInGroups(const QString& code, const QString& article, const QString& groupName,
                                 const QString& maker, const QString& description) const;
    // The cable items other than item of its kind.
    TCableItems SameKindCables(const TCavoLibreria& item) const;
    // The device items (connectors included) other than item with its layout.
    TDeviceItems SameLayoutDevices(const TDispositivoLibreria& item) const;

private:
    struct TCodeIndex;
    // Runs read on the index of the codes and returns true when the index stands for the trees
    // as they are (making it when the catalogue has not changed for IndexAfterWalks look-ups);
    // false when the look-up is to walk the trees.
    template <class TRead> bool ReadCodeIndex(TRead&& read) const;
    static constexpr int IndexAfterWalks = 8;

    std::vector<IProgressSink*> FSinks;
    mutable std::mutex FIndexLock;
    mutable std::unique_ptr<TCodeIndex> FIndex;
};

// Text filters of the searches: the filter occurs in the field, both with A-Z in lower case (an
// empty filter passes everything).
bool TextFilterMatches(const QString& filter, const QString& field);

// The fixed library identities.
namespace LibraryIds {
inline const QString MainCatalogue = QStringLiteral("{C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}");
inline const QString Tools = QStringLiteral("{99D3A052-C0A9-4C3F-A278-E68E7659EA39}");
inline const QString Conversion = QStringLiteral("{E4A2A460-0800-46E0-9473-50CEA39DD46F}");
inline const QString Obsolete = QStringLiteral("{5466BABE-6356-4311-B71A-7716BAB8F6C5}");
} // namespace LibraryIds

// The library files beside the program.
namespace LibraryFiles {
inline const QString MainCatalogue = QStringLiteral("QMLib2.dat");
inline const QString Tools = QStringLiteral("QMTools.dat");
inline const QString Conversion = QStringLiteral("QMLib1.dat");
} // namespace LibraryFiles

// The loaded libraries, which the list owns, and the open project's own library, which it
// does not. Every look-up that takes includeProject looks at the project library after the
// loaded ones, when asked and when one is set.
class TListLibrerie : public TCableCatalogue {
public:
    TListLibrerie();
    ~TListLibrerie() override;
    TListLibrerie(const TListLibrerie&) = delete;
    TListLibrerie& operator=(const TListLibrerie&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TLibreria& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    TLibreria& Add(std::unique_ptr<TLibreria> library);

    void SetProjectLibrary(TLibreria* library) { FProjectLibrary = library; }
    TLibreria* GetProjectLibrary() const { return FProjectLibrary; }
    void ClearProjectLibrary() { FProjectLibrary = nullptr; }

    // The first library with IsMainCatalogue.
    TLibreria* GetMainLibrary() const;
    // The library that holds this very item object.
    TLibreria* FindLibraryOfDevice(const TDispositivoLibreria* item, bool includeProject) const;
    TLibreria* FindLibraryOfCable(const TCavoLibreria* item, bool includeProject) const;
    // The first loaded library with that Guid; with preferProject the project library instead
    // when it holds the code.
    TLibreria* FindLibraryForDevice(const QString& guid, const QString& code, bool preferProject) const;
    TLibreria* FindLibraryForCable(const QString& guid, const QString& code, bool preferProject) const;
    // The items of every library in turn, each item once.
    TDeviceItems GetAllDevices(bool includeProject, bool withConnectors) const;
    TCableItems GetAllCables(bool includeProject) const;
    TDeviceItems GetConnectorItems(bool includeProject) const;
    // GetAllCables filtered: everything for "qualsiasi", else the items whose cable class is
    // the connector type and whose conductor count is count.
    TCableItems GetCablesOfKind(const QString& connectorType, int count, bool includeProject) const;
    TCableItems SameKindCables(const TCavoLibreria& item, bool includeProject) const;
    TDeviceItems SameLayoutDevices(const TDispositivoLibreria& item, bool includeProject) const;

    // ---- TCableCatalogue, over the loaded libraries
    std::optional<TCableArticle> FirstCable(const QString& className, int conductorCount) const override;
    std::optional<TCableArticle> FindCable(const QString& code, const QString& libraryId) const override;

private:
    // The loaded libraries, then the project library when asked and set.
    std::vector<TLibreria*> Searched(bool includeProject) const;

    std::vector<std::unique_ptr<TLibreria>> FItems;
    TLibreria* FProjectLibrary = nullptr;
};

// What the start-up loading leaves.
struct TStartupLibraries {
    // The program must end: a message (153 or 154) has been shown.
    bool Terminate = false;
    // The conversion library, kept apart from the list; none when there is no such file.
    std::unique_ptr<TLibreria> ConversionLibrary;
    // The main catalogue's currency and nation codes, which become the program's.
    QString CurrencyCode;
    QString NationCode;
};

// Loads the libraries beside the program (folder, ending in "/") into libraries: the main
// catalogue (required, with IsMainCatalogue, given its fixed identity down to its items), the
// graphic tools (required, with tool items, given its identity) and, when the file exists, the
// conversion library (with IsConversionLibrary). A required library that is missing, cannot
// be opened or cannot be read whole ends the program after message 153, as does a library
// without its mark; a tools file with the main mark after message 154. A duplicate identity
// (182) or a foreign currency (183) refuses that library. A damaged conversion library is left
// out (its reader has shown message 134). Messages are error boxes with an OK button.
TStartupLibraries LoadStartupLibraries(TListLibrerie& libraries, const QString& folder,
                                       const TListValuta& currencies, IProgressSink* sink);
