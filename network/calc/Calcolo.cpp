#include "Calcolo.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "UIServices.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace {

const QString SourceClass = QStringLiteral("TSorgenteSegnale");
const QString ModulatorClass = QStringLiteral("TModulatore");

// The output kinds the walk follows; all but the user outlet must carry a cable.
bool IsWalkOutput(const TPuntoContatto& port) {
    switch (port.Kind) {
    case cpUscita:
    case cpUscitaAmpli:
    case cpUscitaSorgente:
    case cpUscitaUtente:
        return true;
    case cpInOut:
        return static_cast<const TPuntoContattoInOut&>(port).ResolveDirection() == ioActsAsOutput;
    default:
        return false;
    }
}

bool OnlyOutlets() {
    return Impostazioni && Impostazioni->OnlyOutlet;
}

bool IsOutletTap(const TDispositivo& device) {
    const auto* tap = dynamic_cast<const TDerivatore*>(&device);
    return tap && tap->IsOutlet;
}

// The port at the other end of the cable's path from port.
TPuntoContatto* FarEnd(const TCavo& cable, const TPuntoContatto& port) {
    if (cable.Path.empty()) return nullptr;
    const TFigure* own = port.Figure ? &port.Figure->Figure() : nullptr;
    return cable.Path.front() == own ? cable.LastPort() : cable.FirstPort();
}

// The device at work is device until the guard goes, then the one before again.
auto AtWork(const TDispositivo*& slot, const TDispositivo* device) {
    return qScopeGuard([&slot, before = std::exchange(slot, device)] { slot = before; });
}

} // namespace

// The next-sweep list: in order, with a membership set beside it.
struct TCalcoloDistribuzione::TPending {
    std::vector<TDispositivo*> Items;
    std::unordered_set<const TDispositivo*> Members;

    void Add(TDispositivo* device) {
        if (Members.insert(device).second) Items.push_back(device);
    }
    void Remove(const TDispositivo* device) {
        if (Members.erase(device) == 0) return;
        Items.erase(std::find(Items.begin(), Items.end(), device));
    }
    bool Contains(const TDispositivo* device) const { return Members.count(device) != 0; }
};

// ---- the set of devices done

void TCalcoloDistribuzione::TDeviceSet::Clear(size_t expected) {
    size_t size = 16;
    while (size < 2 * expected)
        size *= 2;
    FSlots.assign(size, nullptr);
    FCount = 0;
}

size_t TCalcoloDistribuzione::TDeviceSet::Home(const TDispositivo* device) const {
    // Fibonacci hashing of the address; its low bits are alignment and carry nothing.
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(device) >> 4);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
}

bool TCalcoloDistribuzione::TDeviceSet::Contains(const TDispositivo* device) const {
    if (FSlots.empty()) return false;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Home(device); FSlots[i]; i = (i + 1) & mask)
        if (FSlots[i] == device) return true;
    return false;
}

void TCalcoloDistribuzione::TDeviceSet::Insert(const TDispositivo* device) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(device);
    for (; FSlots[i]; i = (i + 1) & mask)
        if (FSlots[i] == device) return;
    FSlots[i] = device;
    ++FCount;
}

void TCalcoloDistribuzione::TDeviceSet::Grow() {
    std::vector<const TDispositivo*> held;
    held.reserve(FCount);
    for (const TDispositivo* device : FSlots)
        if (device) held.push_back(device);
    Clear(std::max<size_t>(2 * held.size() + 2, FSlots.size()));
    for (const TDispositivo* device : held)
        Insert(device);
}

TCalcoloDistribuzione::TCalcoloDistribuzione(TCalculationProject& project) : FProject(project) {}

bool TCalcoloDistribuzione::Calculate() {
    FFailure.reset();
    FDevices.clear();
    for (TListDispositivi* list : FProject.CalculationDeviceLists()) {
        if (!list) continue;
        for (const auto& device : *list)
            FDevices.push_back(device.get());
    }
    const bool showProgress = FInteractive && FProgress;
    if (showProgress) FProgress->Show();
    bool ok = false;
    try {
        ResetPoints();
        ok = RunPass(true) && RunPass(false);
        if (ok) ResetNavigation();
    } catch (...) {
        FinishCalculation(showProgress, false);
        throw;
    }
    FinishCalculation(showProgress, ok);
    return ok;
}

void TCalcoloDistribuzione::FinishCalculation(bool showProgress, bool markResults) {
    FDone.Clear(0);
    // One walk over the ports for both: a large network's ports lie far out of the cache. The
    // ports are those ResetPoints found, device after device (fewer when it did not finish).
    const size_t count = FPorts.size();
    size_t next = 0;
    for (TDispositivo* device : FDevices) {
        bool hasResults = false;
        const size_t end = std::min(count, next + static_cast<size_t>(device->Points->Count()));
        for (; next < end; ++next) {
            FetchPortsAhead(next, count);
            TPuntoContatto& port = *FPorts[next];
            if (port.Channels) port.Channels->FreeSpareChannels();
            hasResults = hasResults || port.Calculated;
        }
        if (markResults) device->HasResults = hasResults;
    }
    // The array stays for the next calculation; the ports it named may go before then.
    FPorts.clear();
    if (showProgress) FProgress->Hide();
}

// The ports lie scattered over the heap, and their channel lists and optical records apart
// from them: met one after the other, each would make the walk wait for memory. The walks over
// every port therefore ask for the memory of the ports a few places ahead first: the port's
// own first, its lists once the port has come.
void TCalcoloDistribuzione::FetchPortsAhead(size_t index, size_t count) const {
    // Where an object may reach into a second cache line, both are asked for.
    const auto fetch = [](const auto* first, const auto* last) {
        __builtin_prefetch(first, 1);
        __builtin_prefetch(last, 1);
    };
    if (index + 2 * PortsAhead < count) {
        const TPuntoContatto* port = FPorts[index + 2 * PortsAhead];
        fetch(&port->Connected, &port->Optical);
    }
    if (index + PortsAhead < count) {
        const TPuntoContatto& port = *FPorts[index + PortsAhead];
        if (const TListCanaliTV* channels = port.Channels.get()) fetch(channels, channels + 1);
        __builtin_prefetch(port.Optical.get(), 1);
    }
}

void TCalcoloDistribuzione::ResetPoints() {
    FPorts.clear();
    for (TDispositivo* device : FDevices)
        for (const auto& port : *device->Points)
            FPorts.push_back(port.get());
    const size_t count = FPorts.size();
    for (size_t i = 0; i < count; ++i) {
        FetchPortsAhead(i, count);
        TPuntoContatto& port = *FPorts[i];
        port.Connected = false;
        port.Calculated = false;
        // Emptied in place: the list reuses its channel objects for the results it receives.
        if (port.Channels)
            port.Channels->ResetKeepingSpares();
        else
            port.Channels = std::make_unique<TListCanaliTV>();
        if (port.Optical)
            *port.Optical = TCalcoloOttico();
        else
            port.Optical = std::make_unique<TCalcoloOttico>();
    }
}

std::vector<TDispositivo*> TCalcoloDistribuzione::GetStartDevices() const {
    std::vector<TDispositivo*> start;
    for (TDispositivo* device : FDevices) {
        const TListPC& ports = *device->Points;
        if (device->ClassName() == SourceClass) {
            start.push_back(device);
        } else if (dynamic_cast<const TTerminatore*>(device)) {
            if (ports.Count() == 1 && ports.Item(0).Kind == cpInOut &&
                static_cast<const TPuntoContattoInOut&>(ports.Item(0)).ResolveDirection() == ioActsAsOutput)
                start.push_back(device);
        } else if (device->ClassName() == ModulatorClass) {
            int sourceOutputs = 0;
            bool blocked = false;
            for (const auto& port : ports) {
                switch (port->Kind) {
                case cpUscitaSorgente:
                    ++sourceOutputs;
                    break;
                case cpUscita:
                case cpIngresso:
                    blocked = true;
                    break;
                case cpIngressoMiscelatore:
                    if (TDispositivo::PortHasValidCable(*port)) blocked = true;
                    break;
                default:
                    break;
                }
            }
            if (sourceOutputs == 1 && !blocked) start.push_back(device);
        }
    }
    return start;
}

bool TCalcoloDistribuzione::RunPass(bool checkPass) {
    FDone.Clear(FDevices.size());
    if (FInteractive && FProgress)
        FProgress->BeginProgress(static_cast<int>(FDevices.size()), MessageText(checkPass ? 61 : 60));
    const int pass = checkPass ? 1 : 2;
    int sweep = 0;
    TPending pending;
    for (TDispositivo* device : GetStartDevices())
        pending.Add(device);
    if (pending.Items.empty()) {
        FFailure = TFailure{nullptr, pass, sweep};
        if (checkPass && FInteractive)
            UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(64), TMsgButtons::Ok);
        return false;
    }
    while (!pending.Items.empty()) {
        ++sweep;
        TPending next;
        for (TDispositivo* device : pending.Items) {
            TDispositivo* failing = Visit(device, next, checkPass);
            if (failing) {
                FFailure = TFailure{failing, pass, sweep};
                const auto atWork = AtWork(FAtWork, failing);
                if (checkPass) ShowError(65, failing);
                FProject.SelectDeviceSymbol(*failing);
                return false;
            }
        }
        // A sweep that leaves exactly the devices it started with pending made no progress;
        // the compute pass stops there as the check pass does.
        const bool noProgress =
            next.Items.size() == pending.Items.size() &&
            std::all_of(pending.Items.begin(), pending.Items.end(),
                        [&next](const TDispositivo* device) { return next.Contains(device); });
        if (noProgress) {
            FFailure = TFailure{nullptr, pass, sweep};
            if (FInteractive)
                UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(66), TMsgButtons::Ok);
            return false;
        }
        pending = std::move(next);
    }
    return true;
}

TDispositivo* TCalcoloDistribuzione::Enter(TDispositivo* device, TPending& next, bool checkPass,
                                           std::vector<TFrame>& stack) {
    const auto atWork = AtWork(FAtWork, device);
    if (auto* link = dynamic_cast<TLinkToPartner*>(device)) {
        TDispositivo* partner = link->FindLinkFrom();
        if (!partner) {
            if (!checkPass) return nullptr;
            ShowWarning(180, device);
            return device;
        }
        device = partner;
        FAtWork = partner;
    }
    // A device is done once per pass: a later visit (a pending entry of this sweep reached by
    // another branch first) would append its channels twice.
    if (FDone.Contains(device)) {
        next.Remove(device);
        return nullptr;
    }
    const int result = checkPass ? device->CheckConnections(FInteractive) : device->Calculate(FInteractive);
    if (result == crError) return device;
    if (result == crNotReady) {
        next.Add(device);
        return nullptr;
    }
    if (result != crDone) return nullptr;
    if (FInteractive && FProgress) FProgress->StepProgress();
    next.Remove(device);
    FDone.Insert(device);
    stack.push_back({device, 0});
    return nullptr;
}

TDispositivo* TCalcoloDistribuzione::Visit(TDispositivo* device, TPending& next, bool checkPass) {
    // Depth first with a stack of its own: a long chain of devices does not deepen the call
    // stack.
    std::vector<TFrame> stack;
    if (TDispositivo* failing = Enter(device, next, checkPass, stack)) return failing;
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        TDispositivo* current = frame.Device;
        if (frame.NextPort >= current->Points->Count()) {
            stack.pop_back();
            continue;
        }
        TPuntoContatto& port = current->Points->Item(frame.NextPort++);
        if (!IsWalkOutput(port)) continue;
        // The output's cable, and the messages about it, are the device's.
        const auto atWork = AtWork(FAtWork, current);
        TCavo* cable = port.Figure ? port.Figure->Cable() : nullptr;
        if (cable && cable->Valid) {
            const int result = checkPass ? cable->CheckConnections() : cable->Calculate();
            if (result == crError) {
                if (FInteractive)
                    UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(63), TMsgButtons::Ok);
                return current;
            }
            if (result == crNotReady) return current;
            if (result != crDone) continue;
            TPuntoContatto* far = FarEnd(*cable, port);
            TDispositivo* farDevice = far ? far->GetDevice() : nullptr;
            // A far end that belongs to no device leads nowhere; the other outputs still lead on.
            if (!farDevice) continue;
            if (TDispositivo* failing = Enter(farDevice, next, checkPass, stack)) return failing;
            continue;
        }
        if (port.Kind != cpUscitaUtente) {
            ShowError(62, current);
            return current;
        }
    }
    return nullptr;
}

void TCalcoloDistribuzione::ShowError(int messageNumber, const TDispositivo* device) const {
    if (!FInteractive) return;
    QString text = MessageText(messageNumber);
    if (device) text = FillPlaceholders(text, {{QStringLiteral("<ARTICOLO>"), device->GetArticle()}});
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

void TCalcoloDistribuzione::ShowWarning(int messageNumber, const TDispositivo* device) const {
    if (!FInteractive) return;
    QString text = MessageText(messageNumber);
    if (device) text = FillPlaceholders(text, {{QStringLiteral("<ARTICOLO>"), device->GetArticle()}});
    UIServices().MessageBox(TMsgKind::Warning, QString(), text, TMsgButtons::Ok);
}

// ---- worst state

int TCalcoloDistribuzione::WorstOutletState() const {
    const bool onlyOutlets = OnlyOutlets();
    const bool byQuality = Impostazioni && Impostazioni->ColorateQuality;
    int state = osCorrect;
    for (const TDispositivo* device : FDevices) {
        if (!device->HasResults) continue;
        if (onlyOutlets && !IsOutletTap(*device)) continue;
        for (const auto& port : *device->Points) {
            if (port->Optical->IsOptical || !port->Calculated) continue;
            if (onlyOutlets && port->Kind != cpUscitaUtente) continue;
            const int portState = byQuality ? port->Channels->CheckQuality() : port->Channels->CheckLevels();
            switch (portState) {
            case osFailing:
                state = osFailing;
                break;
            case osTooHigh:
                if (state == osCorrect || state == osNothing || state == osIncomplete) state = osTooHigh;
                break;
            case osNothing:
                if (state == osCorrect || state == osIncomplete) state = osNothing;
                break;
            case osIncomplete:
                if (state == osCorrect) state = osIncomplete;
                break;
            default:
                break;
            }
        }
    }
    return state;
}

void TCalcoloDistribuzione::InvalidateResults() {
    FDevices.clear();
    ResetNavigation();
}

// ---- navigation

void TCalcoloDistribuzione::ResetNavigation() {
    FCurrentDevice = -1;
    FCurrentPoint = -1;
    FFirstPoint = -1;
}

void TCalcoloDistribuzione::SelectPoint(const TPuntoContatto* port) {
    ResetNavigation();
    if (!port) return;
    for (size_t i = 0; i < FDevices.size(); ++i) {
        const int index = FDevices[i]->Points->IndexOf(port);
        if (index < 0) continue;
        FCurrentDevice = static_cast<int>(i);
        FCurrentPoint = index;
        FFirstPoint = index;
        return;
    }
}

bool TCalcoloDistribuzione::DeviceQualifies(const TDispositivo& device) const {
    return device.HasResults && (!OnlyOutlets() || IsOutletTap(device));
}

bool TCalcoloDistribuzione::DeviceEligible(int index, const TListDispositivi* sheet) const {
    const TDispositivo& device = *FDevices[static_cast<size_t>(index)];
    return device.Owner == sheet && DeviceQualifies(device);
}

bool TCalcoloDistribuzione::PortEligible(const TPuntoContatto& port) const {
    return port.Calculated && (!OnlyOutlets() || port.Kind == cpUscitaUtente);
}

TPuntoContatto* TCalcoloDistribuzione::NextPoint(const TListDispositivi* sheet) {
    return Navigate(sheet, true, false);
}

TPuntoContatto* TCalcoloDistribuzione::PreviousPoint(const TListDispositivi* sheet) {
    return Navigate(sheet, false, false);
}

TPuntoContatto* TCalcoloDistribuzione::NextDevice(const TListDispositivi* sheet) {
    return Navigate(sheet, true, true);
}

TPuntoContatto* TCalcoloDistribuzione::PreviousDevice(const TListDispositivi* sheet) {
    return Navigate(sheet, false, true);
}

// The point step and the device step fall back on each other: a device offering no eligible
// port (or whose ports have all been shown) sends the walk to the next device, and entering a
// device shows its first eligible port. Entering at most one device per list entry ends the
// exchange after one turn over the list.
TPuntoContatto* TCalcoloDistribuzione::Navigate(const TListDispositivi* sheet, bool forward,
                                                bool deviceStep) {
    const int deviceCount = static_cast<int>(FDevices.size());
    auto advance = [forward](int index, int count) {
        if (forward) return index < 0 ? 0 : (index + 1) % count;
        return index <= 0 ? count - 1 : index - 1;
    };
    int entries = 0;
    for (;;) {
        if (deviceStep) {
            if (deviceCount == 0 || entries >= deviceCount) return nullptr;
            bool found = false;
            for (int step = 0; step < deviceCount; ++step) {
                FCurrentDevice = advance(FCurrentDevice, deviceCount);
                if (DeviceEligible(FCurrentDevice, sheet)) {
                    found = true;
                    break;
                }
            }
            if (!found) return nullptr;
            ++entries;
            FCurrentPoint = -1;
            FFirstPoint = -1;
        }
        deviceStep = true;
        if (FCurrentDevice < 0 || FCurrentDevice >= deviceCount) continue;
        const TDispositivo& device = *FDevices[static_cast<size_t>(FCurrentDevice)];
        if (!DeviceQualifies(device)) continue;
        const int portCount = device.Points->Count();
        int found = -1;
        for (int step = 0; step < portCount; ++step) {
            FCurrentPoint = advance(FCurrentPoint, portCount);
            if (PortEligible(device.Points->Item(FCurrentPoint))) {
                found = FCurrentPoint;
                break;
            }
        }
        if (found < 0) continue;
        if (FFirstPoint == -1) {
            FFirstPoint = found;
            return &device.Points->Item(found);
        }
        if (FFirstPoint == found) continue; // a full turn through the device's ports
        return &device.Points->Item(found);
    }
}
