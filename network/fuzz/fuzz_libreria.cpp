// Arbitrary bytes as a library file: the reader must report damage (never crash, hang or
// allocate beyond what the bytes hold), and whatever it reads must survive the walks, the
// searches, the item rules and the devices and cables the items create. A library read whole
// is written again, read back and written once more: the two writes must be equal.

#include "BufferedStream.h"
#include "Cavi.h"
#include "Dispositivi.h"
#include "Libreria.h"
#include "ListaCavi.h"
#include "UIServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every box with OK and keeps nothing.
class TSilentUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind, const QString&, const QString&, TMsgButtons) override {
        return TMsgResult::Ok;
    }
    void ShowMessage(const QString&) override {}
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return ModalResultCancel; }
};

class TDevNullCombo : public ICatalogueComboBox {
public:
    void Clear() override {}
    void AddItem(const QString&, const TOndaObject*) override {}
    int ItemIndex() const override { return -1; }
};

void Exercise(TLibreria& library) {
    TListLibrerie libraries;
    libraries.SetProjectLibrary(&library);
    (void)library.CountDevicesWithoutConnectors();
    (void)library.HasToolItems();
    const TDeviceItems devices = library.GetAllDeviceItems(true);
    const TCableItems cables = library.GetAllCableItems();
    TListDispositivi deviceList;
    TListCavi cableList;
    const TDispositivoLibreria* previousDevice = nullptr;
    for (TDispositivoLibreria* item : devices) {
        (void)item->IsValid();
        if (previousDevice) {
            (void)item->SameAs(*previousDevice);
            (void)item->SameLayout(*previousDevice);
            (void)TDispositivoLibreria::MatchItemPoints(*item, *previousDevice);
        }
        (void)item->Clone();
        (void)item->CreateDevice(&deviceList);
        (void)library.DeviceGroupNameOf(item->Code);
        previousDevice = item;
    }
    for (TCavoLibreria* item : cables) {
        (void)item->IsValid();
        (void)item->GetTechnicalText();
        (void)item->CreateCable(&cableList);
        (void)library.CableGroupNameOf(item->Code);
    }
    if (!devices.empty()) (void)libraries.SameLayoutDevices(*devices.front(), true);
    if (!cables.empty()) (void)libraries.GetCablesOfKind(cables.front()->GetCableClass(), 1, true);
    (void)library.SearchDevices(QStringLiteral("a"), QString(), AnyDeviceKind, QString(),
                                QStringLiteral("e"));
    (void)library.SearchInGroups(QString(), QStringLiteral("a"), QString(), QString(), QString());
    TDevNullCombo combo;
    FillDeviceItemCombo(combo, devices, libraries);
    FillCableItemCombo(combo, cables, libraries);
}

QByteArray Written(const TLibreria& library) {
    TMemoryStream out;
    library.WriteRecord(out);
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TSilentUIServices ui;
    SetUIServices(&ui);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMemoryStream raw(bytes);
    TReadBufferFilter buffered(raw);
    TLibraryRead read = TLibreria::LoadFromStream(buffered);
    if (read.Library) Exercise(*read.Library);
    if (read.IsComplete()) {
        const QByteArray once = Written(*read.Library);
        TMemoryStream again(once);
        TLibraryRead second = TLibreria::LoadFromStream(again);
        if (!second.IsComplete()) std::abort();
        const QByteArray twice = Written(*second.Library);
        TMemoryStream third(twice);
        TLibraryRead stable = TLibreria::LoadFromStream(third);
        if (!stable.IsComplete() || Written(*stable.Library) != twice) std::abort();
    }
    // The bare item lists, as a group reader meets them.
    try {
        TMemoryStream s(bytes);
        (void)TListDispositiviLibreria::LoadFromStream(QStringLiteral("{F}"), s);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream s(bytes);
        (void)TListCaviLibreria::LoadFromStream(QStringLiteral("{F}"), s);
    } catch (const EOndaError&) {
    }
    return 0;
}
