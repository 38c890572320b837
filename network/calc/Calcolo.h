#pragma once
// The calculation driver of a project: resets every port of the devices that take part,
// walks the network from its signal sources through devices and cables (and across sheet
// links) twice, first checking connections and then computing the channels at every port,
// and afterwards lets the user step through the ports that have results. It also condenses
// the results of all ports into one worst state for the results frame's status light.
//
// The walk is depth first: from each start device along its outputs in port order, through
// each valid cable to the device at the far end. A device that is not ready yet (result 1)
// waits for the next sweep; one that is done (2) is not taken again in the same pass.
//
// In a large network the compute pass hands whole branches to worker threads: a branch whose
// devices are plain passive ones (taps, terminators, splitting splitters and mixers), each fed
// by a coaxial cable into its one input and feeding only further devices of the branch, reads
// nothing but the port it hangs from and is read by nothing outside it, so that it gives the
// same results to the bit whenever and wherever it is calculated. The check pass measures
// those branches as it walks; the next calculation's check pass hands them to the workers too,
// each checked there and found a branch still, and runs again on one thread when one is not, or
// when anything is to be shown.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

class TCavo;
class TDispositivo;
class TListDispositivi;
class TPuntoContatto;

// What the driver asks of its project.
class TCalculationProject {
public:
    virtual ~TCalculationProject() = default;
    // The device lists of the sheets that take part (every sheet that is not a frozen copy),
    // in the project's sheet order.
    virtual std::vector<TListDispositivi*> CalculationDeviceLists() = 0;
    // Selects the device's symbol on the drawing of the sheet that holds it; the shown sheet
    // does not change.
    virtual void SelectDeviceSymbol(TDispositivo& device) = 0;
};

// The progress form of an interactive calculation.
class TProgressDisplay {
public:
    virtual ~TProgressDisplay() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void BeginProgress(int count, const QString& caption) = 0;
    virtual void StepProgress() = 0;
};

class TCalcoloDistribuzione {
public:
    // States of WorstOutletState, the most severe first: 1 failing, 2 too high, 3 nothing to
    // check, 4 incomplete; 0 correct.
    enum TOutletState : int { osCorrect = 0, osFailing = 1, osTooHigh = 2, osNothing = 3, osIncomplete = 4 };

    explicit TCalcoloDistribuzione(TCalculationProject& project);
    TCalcoloDistribuzione(const TCalcoloDistribuzione&) = delete;
    TCalcoloDistribuzione& operator=(const TCalcoloDistribuzione&) = delete;

    // The progress form, not owned; none by default (nothing is shown).
    void SetProgressDisplay(TProgressDisplay* progress) { FProgress = progress; }

    // Runs both passes; true when both succeeded. Exceptions of device or cable operations
    // pass through after the progress form has been hidden.
    bool Calculate();
    void SetInteractive(bool interactive) { FInteractive = interactive; }
    bool GetInteractive() const { return FInteractive; }
    // The threads the compute pass may use: 0 (the default) as many as the process may run
    // on, at most 8; 1 keeps the calculation on the calling thread. A network of fewer than
    // ParallelFrom devices is always calculated on the calling thread.
    void SetThreads(int threads) { FThreads = threads; }
    static constexpr size_t ParallelFrom = 2000;
    // How many devices the last compute pass handed out in branches to the workers (the
    // calling thread takes its share of them once it has walked the rest); 0 when it ran on the
    // calling thread alone, also when it ran again there.
    int DevicesOnWorkers() const { return FDevicesOnWorkers; }

    // The worst state over the ports of the last calculation.
    TOutletState WorstOutletState() const;

    // Where a calculation failed: the device the walk stopped at (nullptr when the failure names
    // none: no device to start from, or a sweep that made no progress), the pass (1 the
    // connection check, 2 the computation) and the sweep of that pass, counted from 1 (0 when
    // the pass failed before its first sweep).
    struct TFailure {
        const TDispositivo* Device = nullptr;
        int Pass = 0;
        int Sweep = 0;
    };
    // The failure of the last calculation; nothing after a success, before any calculation and
    // after one that threw.
    const std::optional<TFailure>& LastFailure() const { return FFailure; }
    // While a calculation runs, the device the walk is working on: the one whose check or
    // computation runs, the one whose output cable is being checked or computed, or the one a
    // message of the driver names; nullptr when none (and between calculations). Whoever shows
    // a message meanwhile learns here which device it is about.
    const TDispositivo* DeviceAtWork() const { return FAtWork; }

    // Results navigation over the devices of the last calculation on one sheet (given by its
    // device list). Each answers the port to show, or nullptr (display unchanged).
    void SelectPoint(const TPuntoContatto* port);
    void ResetNavigation();
    TPuntoContatto* NextPoint(const TListDispositivi* sheet);
    TPuntoContatto* PreviousPoint(const TListDispositivi* sheet);
    TPuntoContatto* NextDevice(const TListDispositivi* sheet);
    TPuntoContatto* PreviousDevice(const TListDispositivi* sheet);

    // Forgets the devices of the last calculation (the project's results became invalid, a
    // device may be gone): the status light and the navigation then find nothing.
    void InvalidateResults();

    // The devices of the last calculation, not owned.
    const std::vector<TDispositivo*>& Devices() const { return FDevices; }
    int CurrentDeviceIndex() const { return FCurrentDevice; }
    int CurrentPointIndex() const { return FCurrentPoint; }

    // The devices the walk starts from, in device-list order: every signal source, every
    // terminator whose only port is an in/out port acting as output, every modulator with
    // exactly one source output, no plain output, no input and no mixer input with a valid
    // cable.
    std::vector<TDispositivo*> GetStartDevices() const;

private:
    struct TPending;
    class TBranchWorkers;
    // A set of devices held in one array (open addressing): adding a device allocates nothing
    // once the set has its size, and a look-up reads one or two slots.
    class TDeviceSet {
    public:
        // Empties the set and sizes it for about expected devices.
        void Clear(size_t expected);
        bool Contains(const TDispositivo* device) const;
        void Insert(const TDispositivo* device);

    private:
        size_t Home(const TDispositivo* device) const;
        void Grow();
        // nullptr marks a free slot; the size is a power of two, at least twice the count.
        std::vector<const TDispositivo*> FSlots;
        size_t FCount = 0;
    };
    struct TBranchEntry {
        const TDispositivo* Device;
        int Devices;
    };
    struct TFrame {
        TDispositivo* Device;
        int NextPort;
        // While the check pass measures branches: the devices of the branch under Device so
        // far, whether it can still be handed to a worker, and where the branches measured
        // under it begin in FBranches.
        int Devices;
        bool Detachable;
        size_t FirstBranch;
    };

    // Resets every port of the devices and finds the devices the walk starts from.
    void ResetPoints();
    // The start devices among FDevices[begin, end), appended to start.
    void AddStartDevices(size_t begin, size_t end, std::vector<TDispositivo*>& start) const;
    // Asks for the memory of the ports after FPorts[index] (before end) that the walk will meet.
    void FetchPortsAhead(size_t index, size_t end) const;
    // work(begin, end) over [0, count) in pieces on the workers, or at once without them.
    void ForPieces(size_t count, const std::function<void(size_t, size_t)>& work);
    // The end of every calculation, also of one that failed or threw: the pass's done set is
    // cleared, the channel objects the ports kept for reuse and did not use are freed, and the
    // progress form is hidden. With markResults (a calculation that succeeded) every device
    // learns whether a port of it has results.
    void FinishCalculation(bool showProgress, bool markResults);
    bool RunPass(bool checkPass);
    bool RunPassOnce(bool checkPass);
    // The check pass with the branches the last calculation measured checked on the workers;
    // false when it must run again on one thread (a branch is none any more, or anything is to
    // be shown), else true with ok its result.
    bool CheckOnThreads(bool& ok);
    // FBranches in address order, as FindBranch looks in them.
    void SortBranches();
    // The threads the calculation of the current network may use.
    int ThreadsToUse() const;
    // One depth-first visit from device; returns the failing device or nullptr.
    TDispositivo* Visit(TDispositivo* device, TPending& next, bool checkPass);
    // Runs the pass's operation on device, reached through cable at its port arrival (both
    // nullptr for a start device); a device that is done is pushed on the stack.
    TDispositivo* Enter(TDispositivo* device, const TCavo* cable, const TPuntoContatto* arrival,
                        TPending& next, bool checkPass, std::vector<TFrame>& stack);
    // The check pass's measure of the branch that ends with frame, popped off the stack.
    void BranchMeasured(const TFrame& frame, std::vector<TFrame>& stack);
    // The branch of branches (in address order) measured from head; nullptr when none.
    static const TBranchEntry* FindBranch(const std::vector<TBranchEntry>& branches,
                                          const TDispositivo* head);
    // Empties the results of the compute pass for it to run again.
    void ClearResults();
    void ShowError(int messageNumber, const TDispositivo* device) const;
    void ShowWarning(int messageNumber, const TDispositivo* device) const;

    bool DeviceEligible(int index, const TListDispositivi* sheet) const;
    bool DeviceQualifies(const TDispositivo& device) const;
    bool PortEligible(const TPuntoContatto& port) const;
    TPuntoContatto* Navigate(const TListDispositivi* sheet, bool forward, bool deviceStep);

    TCalculationProject& FProject;
    int FCurrentDevice = -1;
    int FCurrentPoint = -1;
    int FFirstPoint = -1;
    bool FInteractive = true;
    std::vector<TDispositivo*> FDevices;
    TProgressDisplay* FProgress = nullptr;
    // The ports of the devices in device order, as ResetPoints found them (a calculation changes
    // no device's ports; only editing does); emptied at the end of every calculation.
    std::vector<TPuntoContatto*> FPorts;
    // Where each device's ports begin in FPorts, and after the last device its end.
    std::vector<size_t> FFirstPorts;
    // How many ports ahead the walks over all ports ask for memory.
    static constexpr size_t PortsAhead = 8;
    // The devices done in the current pass.
    TDeviceSet FDone;
    int FThreads = 0;
    // The branches the compute pass hands to the workers (of MinBranch devices or more, none
    // inside another), by their first device, in address order; measured by the check pass when
    // the calculation uses threads, and kept for the next calculation's check pass, which hands
    // them out as the walk meets them (a device's address may name another device by then: a
    // branch stands only as the worker finds it).
    std::vector<TBranchEntry> FBranches;
    bool FMeasureBranches = false;
    static constexpr int MinBranch = 8;
    // While the check pass hands out the last calculation's branches: those, in address order.
    const std::vector<TBranchEntry>* FKnownBranches = nullptr;
    // The devices the walk starts from in this calculation.
    std::vector<TDispositivo*> FStartDevices;
    // The calculation's workers, while it runs on threads.
    TBranchWorkers* FWorkers = nullptr;
    int FDevicesOnWorkers = 0;
    std::optional<TFailure> FFailure;
    const TDispositivo* FAtWork = nullptr;
};
