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
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    } else if (kind != typeid(TDerivatore) && kind != typeid(TTerminatore) &&
               kind != typeid(TAmplificatore) && kind != typeid(TMultiswitch)) {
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

// The processors the process may run on.
int AvailableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// ---- the workers of the calculation

// Helper threads that check or calculate the branches the walk hands out; the walk's thread
// takes its share once it has walked everything else. A branch is done device after device,
// depth first: where a device has more than one output leading on, the branches behind all but
// the first are set aside on the thread's own list, and a thread that has nothing left takes the
// oldest set aside by another. So no thread holds more than the device it is at: one that the
// system stops for a while leaves the rest of its branch to the others, and at the end the walk's
// thread waits for a device, not for a whole branch. The helpers keep their use counts of the
// channels' shared parts apart; the counts are brought up to date when a pass's branches are all
// done. The helpers live as long as the calculation and sleep between its passes.
class TCalcoloDistribuzione::TBranchWorkers {
public:
    enum class TWork { Check, Compute, Pieces };

    TBranchWorkers(int helpers, bool interactive) : FInteractive(interactive) {
        FHelpers.reserve(static_cast<size_t>(helpers));
        for (int i = 0; i <= helpers; ++i)
            FSlots.push_back(std::make_unique<TSlot>());
        for (int i = 0; i < helpers; ++i) {
            try {
                FHelpers.emplace_back([this, i] { Help(static_cast<size_t>(i)); });
            } catch (const std::system_error&) {
                break; // fewer helpers; the others and the walk's thread take what they leave
            }
        }
    }
    ~TBranchWorkers() {
        Stop();
        Join();
        {
            const std::lock_guard lock(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        for (std::thread& helper : FHelpers)
            helper.join();
    }
    TBranchWorkers(const TBranchWorkers&) = delete;
    TBranchWorkers& operator=(const TBranchWorkers&) = delete;

    // Opens a pass: the branches handed from now on are checked or calculated.
    void Begin(TWork work) {
        FPieceWork = nullptr;
        FWork.store(work, std::memory_order_relaxed);
        FStop.store(false, std::memory_order_relaxed);
        FIncomplete.store(false, std::memory_order_relaxed);
        FError = nullptr;
        FDevicesDone = 0;
        FClosed.store(false);
        FOpen = true;
    }
    // Whether branches are still taken: not once the pass's branches have been joined.
    bool Open() const { return FOpen; }
    // The branch behind the cable that leaves port, an output of the walk.
    void Hand(TCavo& cable, const TPuntoContatto& port) {
        FPending.fetch_add(1);
        {
            const std::lock_guard lock(FLock);
            FHanded.push_back({&cable, &port, 0, 0});
        }
        Offer();
    }
    // Known once joined: whether a branch stopped short, how many devices the branches held.
    bool Incomplete() const { return FIncomplete.load(std::memory_order_relaxed); }
    int DevicesDone() const { return FDevicesDone; }
    // The branches not yet begun are only taken off, and those at work stop at their next device.
    void Stop() { FStop.store(true, std::memory_order_relaxed); }

    // Runs work(begin, end) over [0, count) in pieces of at most piece, on every thread; returns
    // when all are done, raising again what a piece raised.
    void ForEach(size_t count, size_t piece, const std::function<void(size_t, size_t)>& work) {
        Begin(TWork::Pieces);
        FPieceWork = &work;
        for (size_t begin = 0; begin < count; begin += piece) {
            FPending.fetch_add(1);
            {
                const std::lock_guard lock(FLock);
                FHanded.push_back({nullptr, nullptr, begin, std::min(count, begin + piece)});
            }
            Offer();
        }
        End();
    }

    // Join, then the exception a branch raised is raised again; false when a branch stopped short.
    bool End() {
        Join();
        if (FError) std::rethrow_exception(FError);
        return !Incomplete();
    }

    // Does on the calling thread (the walk's) the branches no helper has taken and waits for the
    // rest; the pass takes no branch afterwards, and the use counts are up to date.
    void Join() {
        if (!FOpen) return;
        {
            const std::lock_guard lock(FLock);
            FClosed.store(true);
        }
        FWake.notify_all();
        TakeUntilIdle(FSlots.size() - 1);
        FOpen = false;
        {
            // A helper may still look at the list, finding nothing to take.
            const std::lock_guard lock(FLock);
            FHanded.clear();
            FNextHanded = 0;
        }
        for (const std::unique_ptr<TSlot>& slot : FSlots) {
            FDevicesDone += slot->Devices;
            slot->Devices = 0;
            slot->Uses.Apply();
        }
    }

private:
    // A branch, or a piece of a ForEach.
    struct TBranch {
        TCavo* Cable;
        // The output the cable leaves.
        const TPuntoContatto* From;
        size_t Begin;
        size_t End;
    };
    // What one thread sets aside, the devices it did in the pass and its use count changes; the
    // walk's thread has the last slot (its counts are never deferred).
    struct alignas(64) TSlot {
        std::mutex Lock;
        std::deque<TBranch> SetAside;
        int Devices = 0;
        ChannelInfoStore::TDeferredUses Uses;
    };
    // Rounds an idle thread looks for a branch, giving way to other threads between them, before
    // it sleeps.
    static constexpr int IdleRounds = 64;

    void Help(size_t self) {
        const ChannelInfoStore::TDeferScope deferred(FSlots[self]->Uses);
        TakeUntilIdle(self);
    }

    // Takes branches and does them until Idle tells the thread to stop.
    void TakeUntilIdle(size_t self) {
        TBranch branch;
        for (;;) {
            if (Take(self, branch))
                Run(self, branch);
            else if (!Idle(self))
                return;
        }
    }

    // A branch has been set aside or handed: one sleeping thread wakes for it.
    void Offer() {
        FAvailable.fetch_add(1);
        if (FSleeping.load() == 0) return;
        const std::lock_guard lock(FLock);
        FWake.notify_one();
    }

    // The newest branch the thread set aside itself, else the oldest one handed, else the oldest
    // another thread set aside (one whose list is in use just then is passed over).
    bool Take(size_t self, TBranch& branch) {
        if (FAvailable.load() == 0) return false;
        const auto took = [this] {
            FAvailable.fetch_sub(1);
            return true;
        };
        {
            TSlot& own = *FSlots[self];
            const std::lock_guard lock(own.Lock);
            if (!own.SetAside.empty()) {
                branch = own.SetAside.back();
                own.SetAside.pop_back();
                return took();
            }
        }
        {
            const std::lock_guard lock(FLock);
            if (FNextHanded < FHanded.size()) {
                branch = FHanded[FNextHanded++];
                return took();
            }
        }
        for (size_t step = 1; step < FSlots.size(); ++step) {
            TSlot& other = *FSlots[(self + step) % FSlots.size()];
            const std::unique_lock lock(other.Lock, std::try_to_lock);
            if (!lock || other.SetAside.empty()) continue;
            branch = other.SetAside.front();
            other.SetAside.pop_front();
            return took();
        }
        return false;
    }

    // Waits for a branch to take: true when there may be one. False when the thread is to stop
    // taking: a helper once the workers quit, the walk's thread once the pass's branches are done.
    bool Idle(size_t self) {
        const bool walk = self == FSlots.size() - 1;
        const auto finished = [this, walk] {
            return walk ? FClosed.load() && FPending.load() == 0 : FQuit.load(std::memory_order_relaxed);
        };
        for (int round = 0; round < IdleRounds; ++round) {
            if (FAvailable.load() > 0) return true;
            if (finished()) return false;
            std::this_thread::yield();
        }
        std::unique_lock lock(FLock);
        FSleeping.fetch_add(1);
        FWake.wait(lock, [&] { return FAvailable.load() > 0 || finished(); });
        FSleeping.fetch_sub(1);
        return !finished();
    }

    // Checks or calculates the branch; after a failure the branches left are only taken off.
    void Run(size_t self, TBranch branch) {
        if (!FStop.load(std::memory_order_relaxed)) {
            CalculatingAwayFromWalk = true;
            bool done = false;
            std::exception_ptr error;
            try {
                if (FWork.load(std::memory_order_relaxed) == TWork::Pieces) {
                    (*FPieceWork)(branch.Begin, branch.End);
                    done = true;
                } else {
                    done = Branch(*FSlots[self], branch);
                }
            } catch (const EAwayFromWalk&) {
                done = false;
            } catch (...) {
                error = std::current_exception();
            }
            CalculatingAwayFromWalk = false;
            if (error) {
                const std::lock_guard lock(FLock);
                if (!FError) FError = error;
            }
            if (!done || error) {
                FIncomplete.store(true, std::memory_order_relaxed);
                Stop();
            }
        }
        // The last branch of a closed pass wakes the walk's thread.
        if (FPending.fetch_sub(1) == 1 && FClosed.load()) {
            const std::lock_guard lock(FLock);
            FWake.notify_all();
        }
    }

    // The cable of branch and the device at its far end, then each branch behind the device's
    // outputs, depth first; false when a step did not end done (or the workers were stopped). A
    // check also finds every device still one a branch may hold: the branches checked are those
    // the last calculation measured.
    bool Branch(TSlot& slot, TBranch branch) {
        const bool check = FWork.load(std::memory_order_relaxed) == TWork::Check;
        for (;;) {
            TCavo& cable = *branch.Cable;
            if ((check ? cable.CheckConnections() : cable.Calculate()) != crDone) return false;
            const TPuntoContatto* far = FarEnd(cable, *branch.From);
            TDispositivo* device = far ? far->GetDevice() : nullptr;
            if (!device) return false;
            if (check) {
                if (!DetachableDevice(*device, &cable, far) ||
                    device->CheckConnections(FInteractive) != crDone)
                    return false;
            } else if (device->Calculate(FInteractive) != crDone) {
                return false;
            }
            ++slot.Devices;
            // The first output leads on here; the others are set aside.
            bool leads = false;
            for (const auto& port : *device->Points) {
                if (!IsWalkOutput(*port)) continue;
                TCavo* next = port->Figure ? port->Figure->Cable() : nullptr;
                if (!next || !next->Valid) {
                    if (port->Kind != cpUscitaUtente) return false;
                    continue;
                }
                if (!leads) {
                    branch = {next, port.get(), 0, 0};
                    leads = true;
                } else {
                    SetAside(slot, {next, port.get(), 0, 0});
                }
            }
            if (!leads) return true;
            if (FStop.load(std::memory_order_relaxed)) return false;
        }
    }

    void SetAside(TSlot& slot, TBranch branch) {
        FPending.fetch_add(1);
        {
            const std::lock_guard lock(slot.Lock);
            slot.SetAside.push_back(branch);
        }
        Offer();
    }

    const bool FInteractive;
    std::vector<std::unique_ptr<TSlot>> FSlots;
    std::vector<std::thread> FHelpers;
    // The branches handed, taken in order from FNextHanded; under FLock, as the wake-ups.
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<TBranch> FHanded;
    size_t FNextHanded = 0;
    // Branches handed or set aside and not yet done; those of them not yet taken; threads asleep.
    std::atomic<int> FPending{0};
    std::atomic<int> FAvailable{0};
    std::atomic<int> FSleeping{0};
    std::atomic<TWork> FWork{TWork::Compute};
    const std::function<void(size_t, size_t)>* FPieceWork = nullptr;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FIncomplete{false};
    // The walk has handed its last branch of the pass; the helpers are to end.
    std::atomic<bool> FClosed{false};
    std::atomic<bool> FQuit{false};
    std::exception_ptr FError;
    bool FOpen = false;
    int FDevicesDone = 0;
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
    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override {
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
    bool ok = false;
    try {
        // Gone before the ports are finished, also when something was raised.
        std::optional<TBranchWorkers> workers;
        if (threads > 1) workers.emplace(threads - 1, FInteractive);
        FWorkers = workers ? &*workers : nullptr;
        const auto noWorkers = qScopeGuard([this] { FWorkers = nullptr; });
        ResetPoints();
        ok = RunPass(true) && RunPass(false);
        if (ok) ResetNavigation();
        // Finished while the workers are there to share it.
        FinishCalculation(showProgress, ok);
    } catch (...) {
        FinishCalculation(showProgress, false);
        throw;
    }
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
    // ports are those ResetPoints found, device after device (none for the devices it did not
    // reach).
    const size_t reached = FFirstPorts.empty() ? 0 : FFirstPorts.size() - 1;
    ForPieces(FDevices.size(), [this, markResults, reached](size_t begin, size_t end) {
        const size_t portsEnd = std::min(end, reached) > begin ? FFirstPorts[std::min(end, reached)] : 0;
        for (size_t d = begin; d < end; ++d) {
            bool hasResults = false;
            if (d < reached)
                for (size_t i = FFirstPorts[d]; i < FFirstPorts[d + 1]; ++i) {
                    FetchPortsAhead(i, portsEnd);
                    TPuntoContatto& port = *FPorts[i];
                    if (port.Channels) port.Channels.Write().FreeSpareChannels();
                    hasResults = hasResults || port.Calculated;
                }
            if (markResults) FDevices[d]->HasResults = hasResults;
        }
    });
    // The arrays stay for the next calculation; the ports they name may go before then.
    FPorts.clear();
    FFirstPorts.clear();
    if (showProgress) FProgress->Hide();
}

void TCalcoloDistribuzione::ForPieces(size_t count, const std::function<void(size_t, size_t)>& work) {
    // Pieces of a few hundred devices: long enough that taking one costs little beside it, short
    // enough that the walk's thread waits for little when a helper is stopped by the system.
    constexpr size_t Piece = 256;
    if (count == 0) return;
    if (FWorkers && count > Piece)
        FWorkers->ForEach(count, Piece, work);
    else
        work(0, count);
}

// The ports lie scattered over the heap, and their channel lists and optical records apart
// from them: met one after the other, each would make the walk wait for memory. The walks over
// every port therefore ask for the memory of the ports a few places ahead first (before end):
// the port's own first, its lists once the port has come.
void TCalcoloDistribuzione::FetchPortsAhead(size_t index, size_t end) const {
    // Where an object may reach into a second cache line, both are asked for.
    const auto fetch = [](const auto* first, const auto* last) {
        __builtin_prefetch(first, 1);
        __builtin_prefetch(last, 1);
    };
    if (index + 2 * PortsAhead < end) {
        const TPuntoContatto* port = FPorts[index + 2 * PortsAhead];
        fetch(&port->Connected, &port->Optical);
    }
    if (index + PortsAhead < end) {
        const TPuntoContatto& port = *FPorts[index + PortsAhead];
        if (const TListCanaliTV* channels = port.Channels.get()) fetch(channels, channels + 1);
        __builtin_prefetch(port.Optical.get(), 1);
    }
}

void TCalcoloDistribuzione::ResetPoints() {
    FPorts.clear();
    FFirstPorts.clear();
    FStartDevices.clear();
    for (TDispositivo* device : FDevices) {
        FFirstPorts.push_back(FPorts.size());
        for (const auto& port : *device->Points)
            FPorts.push_back(port.get());
    }
    FFirstPorts.push_back(FPorts.size());
    // The pieces' start devices, joined in device order.
    std::vector<std::vector<TDispositivo*>> starts(FDevices.size());
    ForPieces(FDevices.size(), [this, &starts](size_t begin, size_t end) {
        const size_t portsEnd = FFirstPorts[end];
        for (size_t i = FFirstPorts[begin]; i < portsEnd; ++i) {
            FetchPortsAhead(i, portsEnd);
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
        AddStartDevices(begin, end, starts[begin]);
    });
    for (const std::vector<TDispositivo*>& piece : starts)
        FStartDevices.insert(FStartDevices.end(), piece.begin(), piece.end());
}

std::vector<TDispositivo*> TCalcoloDistribuzione::GetStartDevices() const {
    std::vector<TDispositivo*> start;
    AddStartDevices(0, FDevices.size(), start);
    return start;
}

void TCalcoloDistribuzione::AddStartDevices(size_t begin, size_t end,
                                            std::vector<TDispositivo*>& start) const {
    for (size_t d = begin; d < end; ++d) {
        TDispositivo* device = FDevices[d];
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
}

bool TCalcoloDistribuzione::RunPass(bool checkPass) {
    if (checkPass) {
        bool ok = false;
        if (FWorkers && !FBranches.empty() && CheckOnThreads(ok)) return ok;
        FBranches.clear();
        ok = RunPassOnce(true);
        SortBranches();
        return ok;
    }
    FDevicesOnWorkers = 0;
    if (!FWorkers || FBranches.empty()) return RunPassOnce(false);
    bool ok = false;
    bool complete = false;
    try {
        FWorkers->Begin(TBranchWorkers::TWork::Compute);
        TUIServices& services = UIServices();
        TJoiningUIServices joining(services, [this] {
            FWorkers->Join();
            return !FWorkers->Incomplete();
        });
        SetUIServices(&joining);
        const auto restore = qScopeGuard([&services] { SetUIServices(&services); });
        ok = RunPassOnce(false);
        complete = FWorkers->End();
        if (complete) FDevicesOnWorkers = FWorkers->DevicesDone();
        if (complete && FInteractive && FProgress)
            for (int i = 0; i < FDevicesOnWorkers; ++i)
                FProgress->StepProgress();
    } catch (const TWalkAgain&) {
        FWorkers->Stop();
        FWorkers->Join();
        complete = false;
    }
    if (complete) return ok;
    // The pass runs again on this thread alone, from empty results, and ends as the walk on one
    // thread ends.
    ClearResults();
    FFailure.reset();
    return RunPassOnce(false);
}

bool TCalcoloDistribuzione::CheckOnThreads(bool& ok) {
    // The last calculation's branches are handed as the walk meets them, and noted again as
    // measured: a worker finds whether each still is one.
    std::vector<TBranchEntry> known = std::move(FBranches);
    FBranches.clear();
    FKnownBranches = &known;
    const auto forget = qScopeGuard([this] { FKnownBranches = nullptr; });
    bool stands = false;
    try {
        FWorkers->Begin(TBranchWorkers::TWork::Check);
        // Whatever the walk would show (a failure among them) is shown by the pass on one thread.
        TUIServices& services = UIServices();
        TJoiningUIServices speculative(services, [] { return false; });
        SetUIServices(&speculative);
        const auto restore = qScopeGuard([&services] { SetUIServices(&services); });
        ok = RunPassOnce(true);
        FWorkers->Join();
        stands = ok && !FWorkers->Incomplete();
    } catch (...) {
        // Raised by the walk or by a branch: the pass on one thread meets it where it comes.
        FWorkers->Stop();
        FWorkers->Join();
    }
    if (!stands) {
        // Back to the ports as the check found them; the pass runs again on this thread.
        for (TPuntoContatto* port : FPorts)
            port->Connected = false;
        FFailure.reset();
        return false;
    }
    SortBranches();
    if (FInteractive && FProgress)
        for (int i = 0; i < FWorkers->DevicesDone(); ++i)
            FProgress->StepProgress();
    return true;
}

void TCalcoloDistribuzione::SortBranches() {
    std::sort(FBranches.begin(), FBranches.end(), [](const TBranchEntry& a, const TBranchEntry& b) {
        return std::less<const TDispositivo*>()(a.Device, b.Device);
    });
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
    for (TDispositivo* device : FStartDevices)
        pending.Add(device);
    // A check that the workers share fails on one thread, where the failure shows as it does.
    const bool speculative = FKnownBranches != nullptr;
    if (pending.Items.empty()) {
        if (speculative) return false;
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
                if (speculative) return false;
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
            if (speculative) return false;
            FFailure = TFailure{nullptr, pass, sweep};
            if (FInteractive)
                UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(66), TMsgButtons::Ok);
            return false;
        }
        pending = std::move(next);
    }
    return true;
}

TDispositivo* TCalcoloDistribuzione::Enter(TDispositivo* device, const TCavo* cable,
                                           const TPuntoContatto* arrival, TPending& next, bool checkPass,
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

const TCalcoloDistribuzione::TBranchEntry*
TCalcoloDistribuzione::FindBranch(const std::vector<TBranchEntry>& branches, const TDispositivo* head) {
    const auto at = std::lower_bound(branches.begin(), branches.end(), head,
                                     [](const TBranchEntry& entry, const TDispositivo* device) {
                                         return std::less<const TDispositivo*>()(entry.Device, device);
                                     });
    return at != branches.end() && at->Device == head ? &*at : nullptr;
}

void TCalcoloDistribuzione::BranchMeasured(const TFrame& frame, std::vector<TFrame>& stack) {
    // Only a branch of a size the compute pass hands out is noted, and it takes the place of the
    // branches noted under it, which the compute pass does not reach.
    if (frame.Detachable && frame.Devices >= MinBranch) {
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
            // A branch measured by the check pass goes to the workers whole; so does, to be
            // checked, one that the last calculation measured.
            const std::vector<TBranchEntry>* branches = checkPass ? FKnownBranches : &FBranches;
            if (branches && FWorkers && FWorkers->Open()) {
                const TPuntoContatto* far = FarEnd(*cable, port);
                TDispositivo* head = far ? far->GetDevice() : nullptr;
                if (const TBranchEntry* branch = head ? FindBranch(*branches, head) : nullptr) {
                    FWorkers->Hand(*cable, port);
                    // Measured as before; the pass stands only when the worker finds it so.
                    if (measure) {
                        FBranches.push_back(*branch);
                        frame.Devices += branch->Devices;
                    }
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
                if (TDispositivo* failing = Enter(farDevice, cable, far, next, checkPass, stack))
                    return failing;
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

TCalcoloDistribuzione::TOutletState TCalcoloDistribuzione::WorstOutletState() const {
    const bool onlyOutlets = OnlyOutlets();
    const bool byQuality = Impostazioni && Impostazioni->ColorateQuality;
    TOutletState state = osCorrect;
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
