// The project's tree of sheet groups: adding and deleting groups and sheets, the walks over the
// tree, the default names and the name checks, the device numbers, and duplicated and frozen
// copies of sheets.

#include "Progetto.h"

#include "Collegamenti.h"
#include "DateTime.h"
#include "Foglio.h"
#include "Formatting.h"
#include "GruppoFogli.h"
#include "TestPoint.h"
#include "TextTables.h"

#include <algorithm>

namespace {

// Every group of the list at any depth, a group's sub-groups before the group itself.
void CollectGroups(const TListGruppiFogli& list, std::vector<TGruppoFogli*>& groups) {
    for (const auto& group : list) {
        CollectGroups(group->SubGroups(), groups);
        groups.push_back(group.get());
    }
}

// stem + 1, stem + 2, ... : the first that isFree accepts.
template <class TIsFree> QString NumberedName(const QString& stem, TIsFree&& isFree) {
    // Finitely many names are taken: a free number comes.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (isFree(name)) return name;
    }
}

template <class T> std::vector<T*> Filtered(std::vector<T*> items, bool (*keep)(const T*)) {
    std::erase_if(items, [keep](const T* item) { return !keep(item); });
    return items;
}

bool IsFrozenSheet(const TFoglio* sheet) {
    return sheet->IsFrozen();
}

bool IsUnfrozenSheet(const TFoglio* sheet) {
    return !sheet->IsFrozen();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The group tree

TGruppoFogli& TProgetto::AddSheetGroup(TListGruppiFogli& parent) {
    auto group = std::make_unique<TGruppoFogli>();
    group->Name = NextGroupName();
    TGruppoFogli& added = parent.Add(std::move(group));
    MarkChanged(true, true);
    return added;
}

bool TProgetto::DeleteSheetGroup(TGruppoFogli& group) {
    MarkChanged(true, true);
    if (group.Sheets().Count() > 0 || group.SubGroups().Count() > 0) return false;
    const std::vector<TGruppoFogli*> groups = GetAllGroups();
    // The top-level groups and every group's direct sub-groups: every group of the tree once.
    if (groups.size() <= 1) return false;
    if (std::find(groups.begin(), groups.end(), &group) == groups.end() || !group.Parent) return false;
    TListGruppiFogli& parent = *group.Parent;
    parent.Extract(parent.IndexOf(&group));
    return true;
}

TFoglio& TProgetto::AddSheet(TGruppoFogli& group) {
    auto sheet = std::make_unique<TFoglio>(*this, SheetStatusPanel(1), SheetStatusPanel(2), SheetDrawings());
    sheet->Name = NextSheetName();
    TFoglio& added = group.Sheets().Add(std::move(sheet));
    MarkChanged(true, true);
    return added;
}

bool TProgetto::DeleteSheet(TFoglio& sheet, TGruppoFogli& group) {
    if (!sheet.IsFrozen() && CountUnfrozenSheets() < 2) return false;
    const int index = group.Sheets().IndexOf(&sheet);
    if (index < 0) return false;
    MarkChanged(true, true);
    std::unique_ptr<TFoglio> taken = group.Sheets().Extract(index);
    RemoveUndoActionsOfSheet(&sheet);
    // The main window makes another sheet current.
    if (FCurrentSheet == &sheet) FCurrentSheet = nullptr;
    taken.reset();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Collections

std::vector<TGruppoFogli*> TProgetto::GetAllGroups() const {
    std::vector<TGruppoFogli*> groups;
    // None while the destructor frees the tree.
    if (FGroups) CollectGroups(*FGroups, groups);
    return groups;
}

std::vector<TFoglio*> TProgetto::GetAllSheets() const {
    std::vector<TFoglio*> sheets;
    if (!FGroups) return sheets;
    for (const auto& group : *FGroups) {
        std::vector<TFoglio*> own = group->CollectSheets();
        sheets.insert(sheets.end(), own.begin(), own.end());
    }
    return sheets;
}

std::vector<TFoglio*> TProgetto::GetUnfrozenSheets() const {
    return Filtered(GetAllSheets(), IsUnfrozenSheet);
}

std::vector<TFoglio*> TProgetto::GetFrozenSheets() const {
    return Filtered(GetAllSheets(), IsFrozenSheet);
}

TFoglio* TProgetto::FirstUnfrozenSheet() const {
    const std::vector<TFoglio*> sheets = GetUnfrozenSheets();
    return sheets.empty() ? nullptr : sheets.front();
}

int TProgetto::CountUnfrozenSheets() const {
    return static_cast<int>(GetUnfrozenSheets().size());
}

namespace {

std::vector<TDispositivo*> DevicesOf(const std::vector<TFoglio*>& sheets) {
    std::vector<TDispositivo*> devices;
    for (const TFoglio* sheet : sheets)
        for (const auto& device : sheet->Devices())
            devices.push_back(device.get());
    return devices;
}

std::vector<TCavo*> CablesOf(const std::vector<TFoglio*>& sheets) {
    std::vector<TCavo*> cables;
    for (const TFoglio* sheet : sheets)
        for (const auto& cable : sheet->Cables())
            cables.push_back(cable.get());
    return cables;
}

} // namespace

std::vector<TDispositivo*> TProgetto::GetAllDevices() const {
    return DevicesOf(GetAllSheets());
}

std::vector<TCavo*> TProgetto::GetAllCables() const {
    return CablesOf(GetAllSheets());
}

std::vector<TDispositivo*> TProgetto::GetUnfrozenDevices() const {
    return DevicesOf(GetUnfrozenSheets());
}

std::vector<TCavo*> TProgetto::GetUnfrozenCables() const {
    return CablesOf(GetUnfrozenSheets());
}

std::vector<TListaMateriali*> TProgetto::GetAllBOMs() const {
    std::vector<TListaMateriali*> lists;
    if (!FGroups) return lists;
    for (const auto& group : *FGroups) {
        lists.push_back(&group->Materials());
        std::vector<TListaMateriali*> inner = group->CollectMaterialLists();
        lists.insert(lists.end(), inner.begin(), inner.end());
    }
    return lists;
}

TGruppoFogli* TProgetto::GroupOfSheet(const TFoglio& sheet) const {
    if (!sheet.Owner) return nullptr;
    for (TGruppoFogli* group : GetAllGroups())
        if (&group->Sheets() == sheet.Owner) return group;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Device numbers

int TProgetto::NextDeviceNumber() {
    return ++FDeviceNumber;
}

void TProgetto::RecountDeviceNumbers() {
    int32_t highest = 0;
    for (const TDispositivo* device : GetAllDevices())
        highest = std::max(highest, device->DeviceNumber);
    FDeviceNumber = highest;
}

std::vector<TDispositivo*> TProgetto::DevicesByNumber() const {
    std::vector<std::pair<QString, TDispositivo*>> keyed;
    for (TDispositivo* device : GetAllDevices())
        keyed.emplace_back(FormatFloat(QStringLiteral("00000000000"), device->DeviceNumber), device);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TDispositivo*> devices;
    devices.reserve(keyed.size());
    for (const auto& [key, device] : keyed)
        devices.push_back(device);
    return devices;
}

// ---------------------------------------------------------------------------------------------
// Default names and name checks

QString TProgetto::NextSheetName() const {
    return NumberedName(DefaultName(TMiscTarget::DefaultSheetName),
                        [this](const QString& name) { return IsSheetNameFree(name); });
}

bool TProgetto::IsSheetNameFree(const QString& name) const {
    const QString prefix = name + QLatin1Char(' ');
    for (const TFoglio* sheet : GetAllSheets())
        if (sheet->Name == name || sheet->Name.startsWith(prefix)) return false;
    return true;
}

QString TProgetto::NextGroupName() const {
    return NumberedName(DefaultName(TMiscTarget::DefaultGroupName),
                        [this](const QString& name) { return IsGroupNameFree(name); });
}

bool TProgetto::IsGroupNameFree(const QString& name) const {
    for (const TGruppoFogli* group : GetAllGroups())
        if (group->Name == name) return false;
    return true;
}

bool TProgetto::IsTestPointNameFree(const QString& name) const {
    for (const TTestPoint* point : GetAllTestPoints())
        if (point->Name == name) return false;
    return true;
}

QStringList TProgetto::TestPointNames() const {
    QStringList names;
    for (const TTestPoint* point : GetAllTestPoints())
        names.append(point->Name);
    return names;
}

QString TProgetto::NextLinkName() {
    return ::NextLinkName(*this);
}

bool TProgetto::IsLinkNameFree(const QString& name) {
    return ::IsLinkNameFree(*this, name);
}

TLinkTo* TProgetto::FindLinkTo(const QString& name) {
    return ::FindLinkTo(*this, name);
}

TLinkFrom* TProgetto::FindLinkFrom(const QString& name) {
    return ::FindLinkFrom(*this, name);
}

// ---------------------------------------------------------------------------------------------
// Duplicated and frozen copies

TFoglio* TProgetto::CopySheet(TFoglio& sheet, bool keepTestPoints) {
    if (sheet.IsFrozen()) return nullptr;
    TGruppoFogli* group = GroupOfSheet(sheet);
    if (!group) return nullptr;
    MarkChanged(true, true);

    // The copy is read back from the sheet's record, as a file is read. Its links carry the
    // names of the sheet's own until they are renamed below: while it is read they see no sheet
    // of the project, so that a copy that fails part way, freeing its links, unpairs none of the
    // sheet's.
    TMemoryStream record;
    sheet.SaveToStream(record);
    record.SetPosition(0);
    std::unique_ptr<TFoglio> read;
    {
        FSheetsHidden = true;
        struct TShowSheets {
            bool& Hidden;
            ~TShowSheets() { Hidden = false; }
        } showAgain{FSheetsHidden};
        read =
            TFoglio::LoadFromStream(*this, SheetDrawings(), record, SheetStatusPanel(1), SheetStatusPanel(2));
    }
    TFoglio& copy = group->Sheets().Add(std::move(read));
    copy.Name = NextSheetName();

    RecountDeviceNumbers();
    for (const auto& device : copy.Devices())
        device->DeviceNumber = NextDeviceNumber();

    if (keepTestPoints) {
        for (TTestPoint* point : copy.GetTestPoints()) {
            point->Name = NextTestPointName();
            point->RefreshText();
        }
    } else {
        for (const auto& device : copy.Devices())
            for (const auto& port : *device->Points)
                port->TestPoint.reset();
    }

    // A pair of links of the sheet gets a pair of new names; every other link a new name and no
    // partner, so that no link name of the copy is used on another sheet.
    std::vector<TDispositivo*> devices;
    for (const auto& device : copy.Devices())
        devices.push_back(device.get());
    TFoglio::RenewLinkNames(*this, devices);
    return &copy;
}

TFoglio* TProgetto::CreateFrozenCopy(TFoglio& sheet) {
    return CreateFrozenCopy(sheet, QDate::currentDate());
}

TFoglio* TProgetto::CreateFrozenCopy(TFoglio& sheet, const QDate& today) {
    TFoglio* copy = CopySheet(sheet, false);
    if (!copy) return nullptr;
    // The copy's own provisional name takes no part in the search for its name.
    copy->Name.clear();
    const QString base = sheet.Name + QLatin1Char(' ') + FormatShortDate(today);
    QString name = base;
    for (int n = 1; !IsSheetNameFree(name); ++n)
        name = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    copy->Name = name;
    copy->SetFrozen(true, true);
    return copy;
}
