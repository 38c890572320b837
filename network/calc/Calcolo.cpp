#include "Calcolo.h"

#include "Amplificatori.h"
#include "Cavi.h"
#include "Collegamenti.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "UIServices.h"

#include <QScopeGuard>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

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

// Whether device, reached through cable at its port arrival, may head a branch calculated on a
// worker thread as far as the device itself goes: a tap, a terminator, a splitter or mixer that
// splits, or an amplifier, whose calculation reads its one input and writes its own outputs;
// fed through a coaxial cable into that input; every other port an output, so that the walk
// leaves it only along cables of its own outputs.
bool DetachableDevice(const TDispositivo& device, const TCavo* cable, const TPuntoContatto* arrival) {
    if (!cable || !arrival || typeid(*cable) != typeid(TCavoCoassiale)) return false;
    const std::type_info& kind = typeid(device);
    if (kind == typeid(TPartitore) || kind == typeid(TMiscelatore)) {
        if (static_cast<const TDispositivoReversibile&>(device).Combines()) return false;
    } else if (kind != typeid(TDerivatore) && kind != typeid(TTerminatore) && kind != typeid(TAmplificatore) &&
               kind != typeid(TMultiswitch)) {
        return false;
    }
    bool arrived = false;
    for (const auto& port : *device.Points) {
        if (port.get() == arrival) {
            if (port->Kind != cpIngresso && port->Kind != cpIngressoMiscelatore) return false;
            arrived = true;
        } else if (port->Kind != cpUscita && port->Kind != cpUscitaUtente && port->Kind != cpUscitaAmpli) {
            return false;
        }
    }
    return arrived;
}

// Raised on the walk's thread where a message is due after a branch stopped short: the
// compute pass then runs again on one thread, as it does when a branch's device has something
// to show (EAwayFromWalk).
struct TWalkAgain {};

// Calculates cable and the branch it feeds, head and every device under it, depth first as the
// walk goes; false when a step did not end done.
bool CalculateBranch(TCavo& cable, TDispositivo& head, bool interactive) {
    CalculatingAwayFromWalk = true;
    const auto done = qScopeGuard([] { CalculatingAwayFromWalk = false; });
    if (cable.Calculate() != crDone || head.Calculate(interactive) != crDone) return false;
    struct TStep {
        TDispositivo* Device;
        int NextPort;
    };
    std::vector<TStep> stack{{&head, 0}};
    while (!stack.empty()) {
        TStep& step = stack.back();
        if (step.NextPort >= step.Device->Points->Count()) {
            stack.pop_back();
            continue;
        }
        TPuntoContatto& port = step.Device->Points->Item(step.NextPort++);
        if (!IsWalkOutput(port)) continue;
        TCavo* next = port.Figure ? port.Figure->Cable() : nullptr;
        if (!next || !next->Valid) {
            if (port.Kind != cpUscitaUtente) return false;
            continue;
        }
        if (next->Calculate() != crDone) return false;
        const TPuntoContatto* far = FarEnd(*next, port);
        TDispositivo* device = far ? far->GetDevice() : nullptr;
        if (!device || device->Calculate(interactive) != crDone) return false;
        stack.push_back({device, 0});
    }
    return true;
}

// The processors the process may run on.
int AvailableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// ---- the workers of the compute pass

// Helper threads that take the branches the walk hands out, in the order handed; the thread
// of the walk takes the branches left when it has walked everything else. The helpers keep
// their use counts of the channels' shared parts apart and the counts are brought up to date
// once all of them are done.
class TCalcoloDistribuzione::TBranchWorkers {
public:
    TBranchWorkers(int helpers, bool interactive) : FInteractive(interactive) {
        FUses.resize(static_cast<size_t>(helpers));
        FHelpers.reserve(static_cast<size_t>(helpers));
        for (int i = 0; i < helpers; ++i) {
            try {
                FHelpers.emplace_back([this, i] { Help(FUses[static_cast<size_t>(i)]); });
            } catch (const std::system_error&) {
                break; // fewer helpers; the walk's thread takes what they leave
            }
        }
    }
    ~TBranchWorkers() { Join(); }
    TBranchWorkers(const TBranchWorkers&) = delete;
    TBranchWorkers& operator=(const TBranchWorkers&) = delete;

    // Whether branches are still taken: not once the helpers have been joined.
    bool Open() const { return !FJoined; }
    // Whether a branch stopped short (known once joined).
    bool Incomplete() const { return FIncomplete; }
    void Hand(TCavo& cable, TDispositivo& head, int devices) {
        {
            const std::lock_guard lock(FLock);
            FBranches.push_back({&cable, &head});
        }
        FWake.notify_one();
        FHandedDevices += devices;
    }
    int HandedDevices() const { return FHandedDevices; }

    // Calculates on the calling thread the branches no helper has taken, waits for the helpers
    // and brings the use counts up to date. Rethrows the exception a branch raised; false when
    // a branch did not end done.
    bool Finish() {
        Join();
        if (FError) std::rethrow_exception(FError);
        return !FIncomplete;
    }

    // Finish without the rethrow: the branches handed out so far are complete (or stopped)
    // when it returns.
    void Join() {
        if (FJoined) return;
        {
            std::unique_lock lock(FLock);
            FClosed = true;
            FWake.notify_all();
            while (FNext < FBranches.size())
                RunNext(lock);
        }
        for (std::thread& helper : FHelpers)
            helper.join();
        FJoined = true;
        for (ChannelInfoStore::TDeferredUses& uses : FUses)
            uses.Apply();
    }

private:
    struct TBranch {
        TCavo* Cable;
        TDispositivo* Head;
    };

    void Help(ChannelInfoStore::TDeferredUses& uses) {
        const ChannelInfoStore::TDeferScope deferred(uses);
        std::unique_lock lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FNext < FBranches.size() || FClosed; });
            if (FNext >= FBranches.size()) break;
            RunNext(lock);
        }
    }

    // Takes the next branch and calculates it with the lock released; after a failure the
    // branches left are only taken off.
    void RunNext(std::unique_lock<std::mutex>& lock) {
        const TBranch branch = FBranches[FNext++];
        const bool stopped = FIncomplete || FError;
        lock.unlock();
        bool done = false;
        std::exception_ptr error;
        if (!stopped) {
            try {
                done = CalculateBranch(*branch.Cable, *branch.Head, FInteractive);
            } catch (const EAwayFromWalk&) {
                done = false;
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error && !FError) FError = error;
        if (!stopped && !done && !error) FIncomplete = true;
    }

    const bool FInteractive;
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<TBranch> FBranches;
    size_t FNext = 0;
    bool FClosed = false;
    bool FIncomplete = false;
    std::exception_ptr FError;
    std::vector<ChannelInfoStore::TDeferredUses> FUses;
    std::vector<std::thread> FHelpers;
    int FHandedDevices = 0;
    bool FJoined = false;
};

namespace {

// The UI services while workers calculate. What the walk's thread shows (a message, and the
// event loop of its window, which may draw results) first waits for the branches handed out so
// far, and the walk calculates the rest on its own; a worker's device that asks for a message,
// or a message due after a branch stopped short, makes the pass run again on one thread, where
// every message comes as the walk on one thread shows it.
class TJoiningUIServices : public TUIServices {
public:
    // join waits for the workers and tells whether every branch ended done.
    TJoiningUIServices(TUIServices& inner, std::function<bool()> join)
        : FInner(inner), FJoin(std::move(join)), FWalk(std::this_thread::get_id()) {
        SetDocumentsFolder(inner.DocumentsFolder());
    }
    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text, TMsgButtons buttons) override {
        Join();
        return FInner.MessageBox(kind, caption, text, buttons);
    }
    void ShowMessage(const QString& text) override {
        Join();
        FInner.ShowMessage(text);
    }
    int MessageDialog(const TMessageDialog& dialog) override {
        Join();
        return FInner.MessageDialog(dialog);
    }
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override {
        Join();
        return FInner.InputBox(caption, prompt, value);
    }
    int ShowForm(TFormData& form) override {
        Join();
        return FInner.ShowForm(form);
    }
    bool OpenFileDialog(TFileRequest& request) override {
        Join();
        return FInner.OpenFileDialog(request);
    }
    bool SaveFileDialog(TFileRequest& request) override {
        Join();
        return FInner.SaveFileDialog(request);
    }
    bool ShellOpen(const QString& document) override {
        Join();
        return FInner.ShellOpen(document);
    }

private:
    // A thread that neither walks nor calculates a branch (one of the program's other threads)
    // is served as before.
    void Join() const {
        StopIfAwayFromWalk();
        if (std::this_thread::get_id() == FWalk && !FJoin()) throw TWalkAgain();
    }

    TUIServices& FInner;
    std::function<bool()> FJoin;
    const std::thread::id FWalk;
};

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
    const int threads = ThreadsToUse();
    FMeasureBranches = threads > 1;
    // Eight branches or more a thread, so that one thread's last branch leaves little to wait.
    FBranchLimit = std::max(MinBranch, static_cast<int>(FDevices.size()) / (8 * threads));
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

int TCalcoloDistribuzione::ThreadsToUse() const {
    if (FDevices.size() < ParallelFrom) return 1;
    if (FThreads > 0) return FThreads;
    // More threads than this wait for memory rather than calculate.
    return std::min(AvailableProcessors(), 8);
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
            if (port.Channels) port.Channels.Write().FreeSpareChannels();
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
            port.Channels.Write().ResetKeepingSpares();
        else
            port.Channels = std::make_unique<TListCanaliTV>();
        if (port.Optical)
            port.Optical.Write() = TCalcoloOttico();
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
    if (checkPass) {
        FBranches.clear();
        const bool ok = RunPassOnce(true);
        std::sort(FBranches.begin(), FBranches.end(), [](const TBranchEntry& a, const TBranchEntry& b) {
            return std::less<const TDispositivo*>()(a.Device, b.Device);
        });
        return ok;
    }
    FDevicesOnWorkers = 0;
    if (!FMeasureBranches) return RunPassOnce(false);
    // The measures are the check pass's just before; none is kept for later.
    const auto forget = qScopeGuard([this] { FBranches = {}; });
    bool ok = false;
    bool complete = false;
    try {
        TBranchWorkers workers(ThreadsToUse() - 1, FInteractive);
        FWorkers = &workers;
        const auto noWorkers = qScopeGuard([this] { FWorkers = nullptr; });
        TUIServices& services = UIServices();
        TJoiningUIServices joining(services, [&workers] {
            workers.Join();
            return !workers.Incomplete();
        });
        SetUIServices(&joining);
        const auto restore = qScopeGuard([&services] { SetUIServices(&services); });
        ok = RunPassOnce(false);
        complete = workers.Finish();
        if (complete) FDevicesOnWorkers = workers.HandedDevices();
        if (complete && FInteractive && FProgress)
            for (int i = 0; i < workers.HandedDevices(); ++i)
                FProgress->StepProgress();
    } catch (const TWalkAgain&) {
        complete = false;
    }
    if (complete) return ok;
    // The pass runs again on this thread alone, from empty results, and ends as the walk on one
    // thread ends.
    ClearResults();
    FFailure.reset();
    return RunPassOnce(false);
}

void TCalcoloDistribuzione::ClearResults() {
    for (TDispositivo* device : FDevices)
        for (const auto& port : *device->Points) {
            port->Calculated = false;
            port->Channels.Write().ResetKeepingSpares();
            port->Optical.Write() = TCalcoloOttico();
        }
}

bool TCalcoloDistribuzione::RunPassOnce(bool checkPass) {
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

TDispositivo* TCalcoloDistribuzione::Enter(TDispositivo* device, const TCavo* cable, const TPuntoContatto* arrival,
                                           TPending& next, bool checkPass, std::vector<TFrame>& stack) {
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
        arrival = nullptr;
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
    const bool detachable = checkPass && FMeasureBranches && DetachableDevice(*device, cable, arrival);
    stack.push_back({device, 0, 1, detachable, FBranches.size()});
    return nullptr;
}

const TCalcoloDistribuzione::TBranchEntry* TCalcoloDistribuzione::FindBranch(const TDispositivo* head) const {
    const auto at = std::lower_bound(FBranches.begin(), FBranches.end(), head,
                                     [](const TBranchEntry& entry, const TDispositivo* device) {
                                         return std::less<const TDispositivo*>()(entry.Device, device);
                                     });
    return at != FBranches.end() && at->Device == head ? &*at : nullptr;
}

void TCalcoloDistribuzione::BranchMeasured(const TFrame& frame, std::vector<TFrame>& stack) {
    // Only a branch of a size the compute pass hands out is noted, and it takes the place of the
    // branches noted under it, which the compute pass does not reach.
    if (frame.Detachable && frame.Devices >= MinBranch && frame.Devices <= FBranchLimit) {
        FBranches.resize(frame.FirstBranch);
        FBranches.push_back({frame.Device, frame.Devices});
    }
    // The frame below is the device whose output led here.
    if (stack.empty()) return;
    TFrame& parent = stack.back();
    if (frame.Detachable)
        parent.Devices += frame.Devices;
    else
        parent.Detachable = false;
}

TDispositivo* TCalcoloDistribuzione::Visit(TDispositivo* device, TPending& next, bool checkPass) {
    // Depth first with a stack of its own: a long chain of devices does not deepen the call
    // stack.
    std::vector<TFrame> stack;
    const bool measure = checkPass && FMeasureBranches;
    if (TDispositivo* failing = Enter(device, nullptr, nullptr, next, checkPass, stack)) return failing;
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        TDispositivo* current = frame.Device;
        if (frame.NextPort >= current->Points->Count()) {
            const TFrame done = frame;
            stack.pop_back();
            if (measure) BranchMeasured(done, stack);
            continue;
        }
        TPuntoContatto& port = current->Points->Item(frame.NextPort++);
        if (!IsWalkOutput(port)) continue;
        // The output's cable, and the messages about it, are the device's.
        const auto atWork = AtWork(FAtWork, current);
        TCavo* cable = port.Figure ? port.Figure->Cable() : nullptr;
        if (cable && cable->Valid) {
            if (!checkPass && FWorkers && FWorkers->Open()) {
                // A branch measured by the check pass goes to the workers whole.
                const TPuntoContatto* far = FarEnd(*cable, port);
                TDispositivo* head = far ? far->GetDevice() : nullptr;
                if (const TBranchEntry* branch = head ? FindBranch(head) : nullptr) {
                    FWorkers->Hand(*cable, *head, branch->Devices);
                    continue;
                }
            }
            const int result = checkPass ? cable->CheckConnections() : cable->Calculate();
            if (result == crError) {
                if (FInteractive)
                    UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(63), TMsgButtons::Ok);
                return current;
            }
            if (result == crNotReady) return current;
            TPuntoContatto* far = result == crDone ? FarEnd(*cable, port) : nullptr;
            TDispositivo* farDevice = far ? far->GetDevice() : nullptr;
            // A far end that belongs to no device leads nowhere; the other outputs still lead on.
            const size_t depth = stack.size();
            if (farDevice)
                if (TDispositivo* failing = Enter(farDevice, cable, far, next, checkPass, stack)) return failing;
            // An output whose device was not entered and pushed here leaves no branch behind it.
            if (measure && stack.size() == depth) stack.back().Detachable = false;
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
