/*
 * Keeps a library as two trees of groups, one for devices and one for cables, stores them as
 * tagged records and searches them. Searches walk a tree depth first and hand each item to a
 * visitor, whose false ends the walk. Look-ups by code first ask an index of raw item pointers,
 * which counts only for the catalogue change count it was made at; until it exists they walk too.
 * Loading reads the fields in the order they were written and passes the library id and the
 * nesting depth down to the groups. The item pointers that searches return stay owned by the
 * groups.
 */
#include "Libreria.h"

#include "BufferedStream.h"
#include "DateTime.h"
#include "Guid.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "UIServices.h"
#include "Utils.h"

#include <QHash>

#include <algorithm>

namespace {

// The items of the groups of class TGroup in the list and below it, in walk order; false when
// visit stopped the walk.
template <class TGroup, class TItem>
bool WalkGroup(const TGruppoLibreria& group, const std::function<bool(TItem&)>& visit);

// WalkGroups and WalkGroup call each other, which is why one is declared ahead. A false from any
// subtree is passed straight up, so no later group is entered.
template <class TGroup, class TItem>
bool WalkGroups(const TListGruppiLibreria& groups, const std::function<bool(TItem&)>& visit) {
    for (const auto& group : groups)
        if (!WalkGroup<TGroup>(*group, visit)) return false;
    return true;
}

template <class TGroup, class TItem>
bool WalkGroup(const TGruppoLibreria& group, const std::function<bool(TItem&)>& visit) {
    // Subgroups come before the group's own items: if A holds item x and a subgroup B with item y,
    // the visitor sees y, then x. SubGroups must not be null; the constructor gives every group an
    // empty list.
    if (!WalkGroups<TGroup>(*group.SubGroups, visit)) return false;
    // A group of another class adds no items of its own, but its subgroups have already been
    // walked, so a TGroup nested below it is still found.
    if (const auto* own = dynamic_cast<const TGroup*>(&group))
        for (const auto& item : *own->Items)
            if (!visit(*item)) return false;
    return true;
}

// The items the walk finds that pass keep.
template <class TItem>
std::vector<TItem*> Collect(const std::function<bool(const std::function<bool(TItem&)>&)>& walk,
                            const std::function<bool(const TItem&)>& keep) {
    std::vector<TItem*> items;
    walk([&](TItem& item) {
        // An empty keep accepts every item. The visitor returns true in both cases, so the walk
        // goes through to the end.
        if (!keep || keep(item)) items.push_back(&item);
        return true;
    });
    return items;
}

// The first item the walk finds that passes match, or nullptr.
template <class TItem>
TItem* FindFirst(const std::function<bool(const std::function<bool(TItem&)>&)>& walk,
                 const std::function<bool(const TItem&)>& match) {
    TItem* found = nullptr;
    walk([&](TItem& item) {
        // Here true means go on and false means stop, so a match ends the walk and the first item
        // in walk order wins.
        if (!match(item)) return true;
        found = &item;
        return false;
    });
    return found;
}

QChar UpperAZ(QChar c) {
    // In the character codes a lower-case letter lies 32 above its capital: 'a' is 97 and becomes
    // 65, 'A'. Accented letters fall outside the range and come back unchanged.
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

bool SameNameAZ(const QString& a, const QString& b) {
    return LowerAZ(a) == LowerAZ(b);
}

// The first letter in upper case, every other in lower case (A-Z only).
QString CapitalisedAZ(const QString& text) {
    QString result = LowerAZ(text);
    // Empty text has no first character to replace, so it is returned as it is.
    if (!result.isEmpty()) result[0] = UpperAZ(result[0]);
    return result;
}

bool ArticleFiltersMatch(const TArticoloLibreria& item, const QString& code, const QString& article,
                         const QString& maker, const QString& description) {
    // All filters must match, and an empty one matches everything. The description filter is met
    // by either the long or the short description.
    return TextFilterMatches(code, item.Code) && TextFilterMatches(article, item.Article) &&
           TextFilterMatches(maker, item.Maker) &&
           (description.isEmpty() || TextFilterMatches(description, item.Description) ||
            TextFilterMatches(description, item.ShortDescription));
}

// The name of the first top-level group of groups whose subtree holds an item of class TGroup
// with that code.
template <class TGroup, class TItem>
const QString* GroupNameOf(const TListGruppiLibreria& groups, const QString& code) {
    for (const auto& group : groups) {
        // The visitor goes on while the codes differ, so a walk that was cut short means the code
        // was found; hence the negation.
        const bool holds = !WalkGroup<TGroup>(
            *group, std::function<bool(TItem&)>([&code](TItem& item) { return item.Code != code; }));
        // The result points into the group itself and is usable only while that group exists and
        // keeps its name.
        if (holds) return &group->Name;
    }
    return nullptr;
}

} // namespace

bool TextFilterMatches(const QString& filter, const QString& field) {
    // The filter may stand anywhere in the field and A-Z case is ignored: "amp" matches "PREAMP
    // 20".
    return filter.isEmpty() || LowerAZ(field).contains(LowerAZ(filter));
}

// ---- groups ---------------------------------------------------------------------------------

TGruppoLibreria::TGruppoLibreria() : SubGroups(std::make_unique<TListGruppiLibreria>()) {}

TGruppoLibreria::~TGruppoLibreria() = default;

// Name and description go ahead of the class header because LoadBaseFields reads them first and
// LoadRest then starts at the header. The group's items precede its subgroups in the record.
void TGruppoLibreria::SaveToStream(TStream& stream) const {
    StreamUtil::WriteTaggedString(1, stream, Name);
    StreamUtil::WriteTaggedString(2, stream, Description);
    StreamUtil::WriteHeader(stream, ClassName());
    SaveItems(stream);
    SubGroups->SaveToStream(stream);
}

void TGruppoLibreria::LoadBaseFields(TGruppoLibreria& group, TStream& stream) {
    group.Name = StreamUtil::ReadTaggedString(1, stream);
    group.Description = StreamUtil::ReadTaggedString(2, stream);
}

// Continues where LoadBaseFields stopped. ClassName and LoadItems belong to the concrete group, so
// the header is checked against that class and the items are read as its kind.
void TGruppoLibreria::LoadRest(const TGroupReadContext& context, TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    LoadItems(context.LibraryId, stream);
    // The nested list is one level deeper, and the new list replaces the empty one from the
    // constructor only when it has been read completely.
    SubGroups = TListGruppiLibreria::LoadFromStream({context.LibraryId, context.Depth + 1}, stream);
}

const TCatalogueRegistry<TGruppoLibreria, TGroupReadContext>& LibraryGroupClasses() {
    // Built on the first call and shared afterwards. The list reader is given this registry, so a
    // further group class needs its own entry here before its records can be loaded.
    static const TCatalogueRegistry<TGruppoLibreria, TGroupReadContext> registry = [] {
        TCatalogueRegistry<TGruppoLibreria, TGroupReadContext> r;
        r.Register(QStringLiteral("TGruppoDispositivi"), &TGruppoDispositivi::LoadFromStream);
        r.Register(QStringLiteral("TGruppoCavi"), &TGruppoCavi::LoadFromStream);
        return r;
    }();
    return registry;
}

TListGruppiLibreria::~TListGruppiLibreria() {
    // The items below this list die with it, while a code index may still hold pointers to them;
    // the new change count keeps such an index from being used again.
    NoteCatalogueChange();
}

// Takes ownership and makes this list the group's Owner. The returned reference stays good when
// the list grows, since the list stores pointers and the group itself does not move.
TGruppoLibreria& TListGruppiLibreria::Add(std::unique_ptr<TGruppoLibreria> group) {
    // A null group is refused here, as the walks dereference every entry without a test.
    if (!group) throw EOndaError(QStringLiteral("No library group to add"));
    group->Owner = this;
    FItems.push_back(std::move(group));
    NoteCatalogueChange();
    return *FItems.back();
}

void TListGruppiLibreria::SaveToStream(TStream& stream) const {
    WriteCatalogueList(stream, ClassName(), FItems);
}

std::unique_ptr<TListGruppiLibreria>
TListGruppiLibreria::LoadFromStream(const TGroupReadContext& context, TStream& stream, TLibreria* progress) {
    // The top list has depth 0 and each nested list one more, so depths 0 to MaxDepth are
    // accepted. Without the limit, the nesting in the stream alone would decide how deep the
    // recursion goes.
    if (context.Depth > TGruppoLibreria::MaxDepth) throw EStreamError();
    auto list = std::make_unique<TListGruppiLibreria>();
    // With no library or no sinks the reader gets empty functions instead of callbacks, so nothing
    // is reported.
    const bool reports = progress && progress->HasProgressSinks();
    ReadCatalogueList(
        stream, ClassName(), LibraryGroupClasses(), context,
        [&list](std::unique_ptr<TGruppoLibreria> group) { list->Add(std::move(group)); },
        reports ? std::function<void(int)>(
                      [progress](int count) { progress->BeginProgress(count, MessageText(285)); })
                : std::function<void(int)>(),
        reports ? std::function<void()>([progress] { progress->StepProgress(); }) : std::function<void()>());
    return list;
}

// ---- the library ----------------------------------------------------------------------------

TLibreria::TLibreria()
    : Guid(NewGuidText()), DeviceGroups(std::make_unique<TListGruppiLibreria>()),
      CableGroups(std::make_unique<TListGruppiLibreria>()) {}

TLibreria::~TLibreria() = default;

// Changes only the library's own Guid; the items keep the LibraryId they had. SetLibraryId with
// applyToItems brings both into line.
void TLibreria::NewId() {
    Guid = NewGuidText();
}

void TLibreria::SetLibraryId(const QString& guid, bool applyToItems) {
    Guid = guid;
    if (!applyToItems) return;
    // The visitor returns true throughout so that no item is skipped; a false would leave the rest
    // of the tree with the old id.
    ForEachDevice([&guid](TDispositivoLibreria& item) {
        item.LibraryId = guid;
        return true;
    });
    ForEachCable([&guid](TCavoLibreria& item) {
        item.LibraryId = guid;
        return true;
    });
}

// Stamps Modified before writing, so the stored time is that of this save and the library in
// memory carries it too. WriteRecord writes the same record without touching the library.
void TLibreria::SaveToStream(TStream& stream) {
    Modified = NowAsNumber();
    WriteRecord(stream);
}

void TLibreria::WriteRecord(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Guid);
    StreamUtil::WriteTaggedString(4, stream, ShortDescription);
    StreamUtil::WriteTaggedString(5, stream, Description);
    StreamUtil::WriteTaggedString(6, stream, Author);
    StreamUtil::WriteTaggedInt(7, stream, Version);
    StreamUtil::WriteTaggedDateTime(8, stream, Created);
    StreamUtil::WriteTaggedDateTime(9, stream, Modified);
    StreamUtil::WriteTaggedBool(10, stream, IsMainCatalogue);
    StreamUtil::WriteTaggedBool(11, stream, IsConversionLibrary);
    StreamUtil::WriteTaggedString(12, stream, Currency);
    StreamUtil::WriteTaggedString(13, stream, Nation);
    StreamUtil::WriteTaggedInt(14, stream, AuxNumber);
    StreamUtil::WriteTaggedBool(15, stream, AuxFlag);
    // Tag 16 is written as false every time, and the reader drops its value; it must stay in the
    // record because the reader expects it before the group lists.
    StreamUtil::WriteTaggedBool(16, stream, false);
    // The two lists follow each other without a tag of their own at this level, so only their
    // order tells devices from cables when they are read back.
    DeviceGroups->SaveToStream(stream);
    CableGroups->SaveToStream(stream);
}

void TLibreria::SaveToFile(const QString& fileName) {
    // The whole record is built in memory first, so an error while it is being made is raised
    // before the file is created.
    TMemoryStream record;
    SaveToStream(record);
    TFileStream file(fileName, TFileStream::TMode::Create);
    file.WriteBuffer(record.Memory(), record.Size());
    file.Commit();
}

TLibraryRead TLibreria::LoadFromFile(const QString& fileName, IProgressSink* sink) {
    std::unique_ptr<TFileStream> file;
    // A file that cannot be opened is reported through the result, not raised: the state is
    // NotOpened, Library is left unset and no message box is shown here.
    try {
        file = std::make_unique<TFileStream>(fileName, TFileStream::TMode::Read, MaxFileBytes);
    } catch (const EOndaError& error) {
        TLibraryRead result;
        result.State = TLibraryReadState::NotOpened;
        result.Error = error.Message();
        return result;
    }
    // The buffer reads through file, so it is declared after it and is destroyed first.
    TReadBufferFilter buffered(*file);
    return LoadFromStream(buffered, sink);
}

TLibraryRead TLibreria::LoadFromStream(TStream& stream, IProgressSink* sink) {
    TLibraryRead result;
    // The library exists before anything is read, so a damaged stream still returns one, filled as
    // far as the reading got.
    result.Library = std::make_unique<TLibreria>();
    TLibreria& library = *result.Library;
    if (sink) library.AddProgressSink(sink);
    try {
        StreamUtil::ReadHeader(stream, ClassName());
        library.Guid = StreamUtil::ReadTaggedString(3, stream);
        library.ShortDescription = StreamUtil::ReadTaggedString(4, stream);
        library.Description = StreamUtil::ReadTaggedString(5, stream);
        library.Author = StreamUtil::ReadTaggedString(6, stream);
        library.Version = StreamUtil::ReadTaggedInt(7, stream);
        library.Created = StreamUtil::ReadTaggedDateTime(8, stream);
        library.Modified = StreamUtil::ReadTaggedDateTime(9, stream);
        library.IsMainCatalogue = StreamUtil::ReadTaggedBool(10, stream);
        library.IsConversionLibrary = StreamUtil::ReadTaggedBool(11, stream);
        library.Currency = StreamUtil::ReadTaggedString(12, stream);
        library.Nation = StreamUtil::ReadTaggedString(13, stream);
        library.AuxNumber = StreamUtil::ReadTaggedInt(14, stream);
        library.AuxFlag = StreamUtil::ReadTaggedBool(15, stream);
        StreamUtil::ReadTaggedBool(16, stream);
        // The items get the Guid just read from this record, not the one the constructor made, so
        // the Guid has to be read before the groups.
        const TGroupReadContext top{library.Guid, 0};
        // The assignment happens only after the full list has been read. If the cable list then
        // fails, the devices are kept and CableGroups remains the constructor's empty list.
        library.DeviceGroups = TListGruppiLibreria::LoadFromStream(top, stream, &library);
        library.CableGroups = TListGruppiLibreria::LoadFromStream(top, stream, &library);
        result.State = TLibraryReadState::Complete;
    } catch (const EOndaError& error) {
        // The error goes no further than this: the user is told by the message box and the caller
        // by the state and the error text.
        result.State = TLibraryReadState::Damaged;
        result.Error = error.Message();
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(134), TMsgButtons::Ok);
    }
    // The sink is not kept past the read: the library must not outlive it with a reference.
    if (sink) library.RemoveProgressSink(sink);
    return result;
}

void TLibreria::AddProgressSink(IProgressSink* sink) {
    // Null is ignored, and a sink added twice is kept once, so it does not get each step twice.
    if (sink && std::find(FSinks.begin(), FSinks.end(), sink) == FSinks.end()) FSinks.push_back(sink);
}

void TLibreria::RemoveProgressSink(IProgressSink* sink) {
    // Removing a sink that was never added changes nothing.
    FSinks.erase(std::remove(FSinks.begin(), FSinks.end(), sink), FSinks.end());
}

void TLibreria::BeginProgress(int stepCount, const QString& caption) {
    for (IProgressSink* sink : FSinks)
        sink->BeginProgress(stepCount, caption);
}

void TLibreria::StepProgress() {
    for (IProgressSink* sink : FSinks)
        sink->StepProgress();
}

// ---- walks ----------------------------------------------------------------------------------

bool TLibreria::ForEachDevice(const std::function<bool(TDispositivoLibreria&)>& visit) const {
    // The library is const here, yet the visitor gets items it may modify; SetLibraryId relies on
    // this.
    return WalkGroups<TGruppoDispositivi>(*DeviceGroups, visit);
}

bool TLibreria::ForEachCable(const std::function<bool(TCavoLibreria&)>& visit) const {
    return WalkGroups<TGruppoCavi>(*CableGroups, visit);
}

namespace {

bool IsConnector(const TDispositivoLibreria& item) {
    return item.Kind == dkConnettore;
}

// Counts the items the walk finds that pass keep.
template <class TItem>
int CountItems(const std::function<bool(const std::function<bool(TItem&)>&)>& walk,
               const std::function<bool(const TItem&)>& keep) {
    int count = 0;
    walk([&](TItem& item) {
        // As in Collect, an empty keep counts every item.
        if (!keep || keep(item)) ++count;
        return true;
    });
    return count;
}

} // namespace

int TLibreria::CountDevices() const {
    return CountItems<TDispositivoLibreria>([this](const auto& visit) { return ForEachDevice(visit); }, {});
}

int TLibreria::CountCables() const {
    return CountItems<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); }, {});
}

int TLibreria::CountDevicesWithoutConnectors() const {
    return CountItems<TDispositivoLibreria>(
        [this](const auto& visit) { return ForEachDevice(visit); },
        [](const TDispositivoLibreria& item) { return !IsConnector(item); });
}

int TLibreria::CountGroupDevices(const TGruppoLibreria& group) {
    // Counts the group together with all its subgroups, leaving out connectors, and needs no
    // library for it.
    return CountItems<TDispositivoLibreria>(
        [&group](const auto& visit) { return WalkGroup<TGruppoDispositivi>(group, visit); },
        [](const TDispositivoLibreria& item) { return !IsConnector(item); });
}

TDeviceItems TLibreria::GetAllDeviceItems(bool withConnectors) const {
    // With connectors wanted, the first test is already true and nothing is filtered out.
    return Collect<TDispositivoLibreria>(
        [this](const auto& visit) { return ForEachDevice(visit); },
        [withConnectors](const TDispositivoLibreria& item) { return withConnectors || !IsConnector(item); });
}

TCableItems TLibreria::GetAllCableItems() const {
    return Collect<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); }, {});
}

TDeviceItems TLibreria::GetConnectorItems() const {
    return Collect<TDispositivoLibreria>([this](const auto& visit) { return ForEachDevice(visit); },
                                         IsConnector);
}

bool TLibreria::HasToolItems() const {
    const auto isTool = [](const TArticoloLibreria& item) { return item.IsTool; };
    // The cables are walked only when no device is a tool, and each walk ends at its first hit.
    return FindFirst<TDispositivoLibreria>([this](const auto& visit) { return ForEachDevice(visit); },
                                           isTool) ||
           FindFirst<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); }, isTool);
}

// ---- searches -------------------------------------------------------------------------------

// The first item of each code in walk order with the top-level group that holds it (the first
// top-level group whose subtree holds the code, since the walk takes the top-level groups in
// turn), for the change count it was made at.
struct TLibreria::TCodeIndex {
    // The null defaults matter: QHash::value returns such an entry for an unknown code, so a
    // missing code reads as no item and no group.
    template <class TItem> struct TEntry {
        TItem* Item = nullptr;
        const TGruppoLibreria* TopGroup = nullptr;
    };
    template <class TGroup, class TItem>
    static void Fill(const TListGruppiLibreria& groups, QHash<QString, TEntry<TItem>>& entries) {
        for (const auto& top : groups) {
            const TGruppoLibreria* group = top.get();
            WalkGroup<TGroup>(*group, std::function<bool(TItem&)>([&entries, group](TItem& item) {
                // Only the first item with a code is entered, which gives the same answer as
                // FindFirst when a code occurs twice.
                if (!entries.contains(item.Code)) entries.insert(item.Code, {&item, group});
                return true;
            }));
        }
    }
    void Make(const TLibreria& library) {
        Devices.clear();
        Cables.clear();
        Fill<TGruppoDispositivi>(*library.DeviceGroups, Devices);
        Fill<TGruppoCavi>(*library.CableGroups, Cables);
        // Set last, so an index whose making was interrupted by an exception does not pass for a
        // finished one.
        Made = true;
    }

    uint64_t Change = 0; // the change count the state below belongs to
    int Walks = 0;       // look-ups that walked the trees at that count
    bool Made = false;
    QHash<QString, TEntry<TDispositivoLibreria>> Devices;
    QHash<QString, TEntry<TCavoLibreria>> Cables;
};

// Runs read on the index and returns true, or returns false when the caller has to walk the tree
// itself.
template <class TRead> bool TLibreria::ReadCodeIndex(TRead&& read) const {
    // The lock is held while the index is made and while read runs. The mutex is not recursive, so
    // read must not start another look-up by code on the same library.
    const std::lock_guard<std::mutex> lock(FIndexLock);
    if (!FIndex) FIndex = std::make_unique<TCodeIndex>();
    TCodeIndex& index = *FIndex;
    const uint64_t change = CatalogueChangeCount();
    if (index.Change != change || !index.Made) {
        // A new change count makes the stored pointers unusable and restarts the count of walks.
        // At an unchanged count only the missing index is dealt with below.
        if (index.Change != change) {
            index.Change = change;
            index.Walks = 0;
            index.Made = false;
        }
        // A catalogue that changes between look-ups is walked, as an index would be made anew
        // for each.
        if (++index.Walks <= IndexAfterWalks) return false;
        index.Make(*this);
    }
    read(std::as_const(index));
    return true;
}

TDispositivoLibreria* TLibreria::FindDevice(const QString& code) const {
    TDispositivoLibreria* found = nullptr;
    // When the index was read its answer is final, even a null one: the code is not in the library
    // and no walk follows.
    if (ReadCodeIndex([&](const TCodeIndex& index) { found = index.Devices.value(code).Item; })) return found;
    return FindFirst<TDispositivoLibreria>(
        [this](const auto& visit) { return ForEachDevice(visit); },
        [&code](const TDispositivoLibreria& item) { return item.Code == code; });
}

TCavoLibreria* TLibreria::FindCable(const QString& code) const {
    TCavoLibreria* found = nullptr;
    // Cables have their own table, so a device with the same code does not hide a cable.
    if (ReadCodeIndex([&](const TCodeIndex& index) { found = index.Cables.value(code).Item; })) return found;
    return FindFirst<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); },
                                    [&code](const TCavoLibreria& item) { return item.Code == code; });
}

TArticleMatch TLibreria::FindItemByArticle(const QString& article) const {
    // Articles are not indexed, so this search walks every time. The comparison is exact,
    // including case.
    const auto sameArticle = [&article](const TArticoloLibreria& item) { return item.Article == article; };
    // Devices take precedence: a cable with the same article is found only when no device has it.
    // The number beside the pointer tells the two apart, 1 for a device and 2 for a cable.
    if (TDispositivoLibreria* device = FindFirst<TDispositivoLibreria>(
            [this](const auto& visit) { return ForEachDevice(visit); }, sameArticle))
        return {device, 1};
    if (TCavoLibreria* cable =
            FindFirst<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); }, sameArticle))
        return {cable, 2};
    return {};
}

QString TLibreria::DeviceGroupNameOf(const QString& code) const {
    const TGruppoLibreria* group = nullptr;
    const QString* name = nullptr;
    // Both branches name the top-level group, not the subgroup that directly holds the item, so
    // the answer does not depend on whether the index exists yet.
    if (ReadCodeIndex([&](const TCodeIndex& index) { group = index.Devices.value(code).TopGroup; }))
        name = group ? &group->Name : nullptr;
    else
        name = GroupNameOf<TGruppoDispositivi, TDispositivoLibreria>(*DeviceGroups, code);
    // Device group names are returned with only the first letter in upper case, so "AMPLIFICATORI"
    // gives "Amplificatori"; an unknown code gives an empty string.
    return name ? CapitalisedAZ(*name) : QString();
}

QString TLibreria::CableGroupNameOf(const QString& code) const {
    const TGruppoLibreria* group = nullptr;
    // Unlike a device group's name, a cable group's name is returned exactly as stored.
    if (ReadCodeIndex([&](const TCodeIndex& index) { group = index.Cables.value(code).TopGroup; }))
        return group ? group->Name : QString();
    const QString* name = GroupNameOf<TGruppoCavi, TCavoLibreria>(*CableGroups, code);
    return name ? *name : QString();
}

TDeviceItems TLibreria::SearchDevices(const QString& code, const QString& article, uint8_t kind,
                                      const QString& maker, const QString& description) const {
    return Collect<TDispositivoLibreria>([this](const auto& visit) { return ForEachDevice(visit); },
                                         [&](const TDispositivoLibreria& item) {
                                             // AnyDeviceKind lies one above the last real kind and
                                             // switches the kind test off.
                                             return (kind == AnyDeviceKind || item.Kind == kind) &&
                                                    ArticleFiltersMatch(item, code, article, maker,
                                                                        description);
                                         });
}

TCableItems TLibreria::SearchCables(const QString& code, const QString& article, const QString& maker,
                                    const QString& description) const {
    return Collect<TCavoLibreria>([this](const auto& visit) { return ForEachCable(visit); },
                                  [&](const TCavoLibreria& item) {
                                      return ArticleFiltersMatch(item, code, article, maker, description);
                                  });
}

TArticleItems TLibreria::GetGroupArticles(const QString& groupName) const {
    TArticleItems items;
    // Takes the common base class, so the same lambda serves both the device and the cable visitor
    // below.
    const auto add = [&items](TArticoloLibreria& item) {
        items.push_back(&item);
        return true;
    };
    // Only top-level names are compared, ignoring A-Z case. A matching group brings its whole
    // subtree whatever the subgroups are called, and several groups of the same name all
    // contribute. An empty name takes every group.
    for (const auto& group : *DeviceGroups)
        if (groupName.isEmpty() || SameNameAZ(group->Name, groupName))
            WalkGroup<TGruppoDispositivi>(*group, std::function<bool(TDispositivoLibreria&)>(add));
    for (const auto& group : *CableGroups)
        if (groupName.isEmpty() || SameNameAZ(group->Name, groupName))
            WalkGroup<TGruppoCavi>(*group, std::function<bool(TCavoLibreria&)>(add));
    return items;
}

TArticleItems TLibreria::SearchInGroups(const QString& code, const QString& article, const QString& groupName,
                                        const QString& maker, const QString& description) const {
    TArticleItems items = GetGroupArticles(groupName);
    // Filtering in place keeps the order of GetGroupArticles, devices before cables.
    std::erase_if(items, [&](const TArticoloLibreria* item) {
        return !ArticleFiltersMatch(*item, code, article, maker, description);
    });
    return items;
}

TCableItems TLibreria::SameKindCables(const TCavoLibreria& item) const {
    return Collect<TCavoLibreria>(
        [this](const auto& visit) { return ForEachCable(visit); },
        [&item](const TCavoLibreria& other) { return &other != &item && item.SameKind(other); });
}

TDeviceItems TLibreria::SameLayoutDevices(const TDispositivoLibreria& item) const {
    return Collect<TDispositivoLibreria>(
        [this](const auto& visit) { return ForEachDevice(visit); },
        [&item](const TDispositivoLibreria& other) { return &other != &item && item.SameLayout(other); });
}

// The link's default, beside the libraries it reads (the links stand below the catalogue).
QString TProjectLink::LibraryIdFor(const TArticoloLibreria& item, const TLibreria* library) const {
    // A given library's Guid wins over the id stored in the item, which may be out of date after
    // NewId; the item's own id serves only when library is null.
    return library ? library->Guid : item.LibraryId;
}
