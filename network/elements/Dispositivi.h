#pragma once
// The schematic device: one catalogue article placed on a sheet, with its symbol, its ports
// and, per class, what the level calculation needs. TDispositivo is the abstract base of the
// device classes; each class decides how the channels at its inputs become the channels at
// its outputs. TListDispositivi holds the devices of one sheet and stores them as one section
// of the sheet's record.
//
// Calculation protocol: CheckConnections and Calculate answer 0 error (the calculation stops),
// 1 not ready (an input has not been reached yet; the driver tries again later) or 2 done.
// interactive is true when warnings may be shown.

#include "ClassRegistry.h"
#include "Etichette.h"
#include "ElementForms.h"
#include "MadeOnDemand.h"
#include "ModelLinks.h"
#include "PuntiContatto.h"
#include "SchematicLinks.h"
#include "Stream.h"
#include "UID.h"
#include "UIServices.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TListDispositivi;

// Result codes of CheckConnections and Calculate.
enum TCalcResult : int { crError = 0, crNotReady = 1, crDone = 2 };

// The user's settings of one device, carried to another device of the same class (a loaded
// holder to the real device, a replaced article, the temporary device of an insertion).
class TParamDispositivo {
public:
    virtual ~TParamDispositivo() = default;
    std::optional<QStringList> LoadedConnectors;
    uint8_t QuarterTurns = 0;
    uint8_t Mirror = 0;
    // A detached copy of the label; passes to the device that takes the snapshot.
    std::unique_ptr<TEtichetta> DeviceLabel;
};

class TDispositivo : public TOndaObject, public TUIDCarrier {
public:
    ~TDispositivo() override;
    TDispositivo(const TDispositivo&) = delete;
    TDispositivo& operator=(const TDispositivo&) = delete;

    static QString GetVersion() { return StreamUtil::Version; }

    // ---- fields (in an order that leaves no gaps: a project holds tens of thousands of devices)
    int32_t X = 0; // left and top of the symbol as read from a record
    int32_t Y = 0;
    int32_t DeviceNumber = 0;
    uint8_t QuarterTurns = 0; // 0-3
    uint8_t Mirror = 0;       // 0 or 4 (mirrored)
    bool HasParameters = false;
    bool LabelFollows = true;
    bool HasResults = false;
    bool NotInBillOfMaterials = false;
    // Set by a deletion whose figures are gone: the sheet frees the device.
    bool Deleted = false;
    QString LibraryId;
    QString Code;
    TDeviceSymbol* SymbolFigure = nullptr;
    std::unique_ptr<TListPC> Points;
    TListDispositivi* Owner = nullptr;
    std::unique_ptr<TEtichetta> DeviceLabel;
    // UIDs read from a record (device, symbol, per port its own and its circle's, label and its
    // figure); used once by RestoreUIDs.
    TBoxedOptional<QStringList> LoadedUIDs;
    // Per port its connector code and library joined with "|||", read from a record; applied
    // once by ApplyLoadedConnectors, which drops it.
    TBoxedOptional<QStringList> LoadedConnectors;

    // ---- virtual operations
    // Conductors a cable at the port must have.
    virtual int GetConductorCount(const TPuntoContatto* port) const { return 1; }
    // The article's data sheet, modal (TDataSheetForm, DataSheet::OfDevice).
    virtual void ShowDataSheet(TSheetLink* sheet);
    // The base connection check.
    virtual int CheckConnections(bool interactive);
    // The base answers 2 and computes nothing; every class calls it first.
    virtual int Calculate(bool interactive) { return crDone; }
    // For a label read from a record: shows it on the layer and returns its text figure.
    virtual TLabelFigure* AttachLabelFigure(int layer, TSchematicDrawing& drawing);
    // A new label with the article text above the symbol; its text figure, nullptr without a
    // symbol.
    virtual TLabelFigure* CreateLabel(const TFontSpec& font, int layer, TSchematicDrawing& drawing);
    virtual void RefreshLabel();
    // The class's parameter dialog; true when the parameters were taken or nothing was asked.
    virtual bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) { return true; }
    // The device record: the base fields, then (in each class) tag 1 its class name, tag 2
    // "1.0" and its own fields.
    virtual void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const;
    virtual bool CanInsert() { return true; }
    // The base part: connectors, turns, mirror and the label (taken over) of the snapshot.
    virtual void SetParams(TParamDispositivo& snapshot);
    virtual std::unique_ptr<TParamDispositivo> GetParams() const { return nullptr; }

    // ---- operations
    // The device's ports become points; their list's Owner is this device.
    void SetPoints(std::unique_ptr<TListPC> points);
    // The sheet of the owner list; nullptr when the device is not on a sheet.
    TSheetLink* Sheet() const;
    // The article text of the catalogue item; empty when the device is not on a sheet.
    QString GetArticle() const;
    int CheckInputsConnected(bool mustConnect, bool interactive);
    int CheckInputsCalculated(bool mustConnect, bool interactive);
    // Reads the base fields of a device record into target. Counts must agree with what
    // follows; a damaged record raises EStreamError.
    static void LoadBaseFields(TDispositivo& target, TStream& stream);
    void FillParams(TParamDispositivo& snapshot) const;
    // The loaded connectors given to the ports, then dropped; false (nothing changed, the list
    // kept) when the list names another number of ports.
    bool ApplyLoadedConnectors();
    // Takes the UIDs a loaded holder carried (2n + 4 entries for n ports).
    void RestoreUIDs(const TDispositivo& holder);
    // Turns or mirrors the symbol and its ports; with updateState the stored state follows.
    void Transform(TSheetTransform transform, bool updateState);
    // Gives a newly built symbol the stored turns and mirror.
    void ApplyOrientation();
    void RealignLabel();
    // Frees the label (and its text figure).
    void FreeLabel() { DeviceLabel.reset(); }
    // Sets the Connected flag of every port.
    void MarkAllConnected();
    // A device warning (message n with "<ARTICOLO>" replaced), shown only when interactive.
    void ShowWarning(int messageNumber, bool interactive) const;

    // Whether the port is connected: its circle has a cable whose valid flag is set.
    static bool PortHasValidCable(const TPuntoContatto& port);

protected:
    // Create: no label, a new UID; a device on a sheet takes the project's next device number.
    explicit TDispositivo(TListDispositivi* owner);
    // Writes tag 1 the class name and tag 2 "1.0" after the base fields.
    void SaveClassHeader(TStream& stream) const;
    // Reads them; another class name raises EStreamError.
    void LoadClassHeader(TStream& stream) const;

private:
    int CheckInputs(bool mustConnect, bool interactive, bool calculated);
    // Turns or mirrors the symbol and moves the ports to match (no state change).
    void TransformGeometry(TSheetTransform transform);
};

// The compute pass calculates branches of a large network on worker threads. A device
// calculated there shows no message: where it would show one it raises EAwayFromWalk instead,
// before making the text (which reads the project's catalogue), and the pass runs again on
// the thread of the walk.
struct EAwayFromWalk {};
// Set while the thread calculates such a branch.
extern constinit thread_local bool CalculatingAwayFromWalk;
inline void StopIfAwayFromWalk() {
    if (CalculatingAwayFromWalk) throw EAwayFromWalk();
}

// Routines shared by the device classes.
// The passive path copy from a source list to an output port through a path table.
void CopyThroughPath(TPuntoContatto& output, const TListCanaliTV& source, const TListFrequenze& pathTable,
                     const TListBande& bands);
// What a path does to the clone copy of channel: an active channel that bands contain loses
// the path table's value at its calculation frequency, level and noise alike; any other is
// switched off.
void PassThroughPath(TCanaleTV& copy, const TCanaleTV& channel, const TFrequencyLookup& path,
                     const TListBande& bands);
// Appends to target the clone of channel as PassThroughPath makes it; true when the clone is
// active.
bool AddThroughPath(TListCanaliTV& target, const TCanaleTV& channel, const TFrequencyLookup& path,
                    const TListBande& bands);
// Merges the channels of a mixing input into the target port's list through the input's path
// table and the target's bands (PassThroughPath); duplicate is set when two active channels
// meet.
void MergeThroughPath(const TPuntoContatto& input, TPuntoContatto& target, bool& duplicate);
// Merges a channel into a list fed by several inputs; sets duplicate when two active channels
// met at the same calculation frequency.
void MergeChannel(TListCanaliTV& target, TCanaleTV channel, bool& duplicate);

// MergeChannel for many channels into one list: an index of the list's calculation
// frequencies lets each merge find its match without walking the list. While a merger is in
// use its list changes only through it.
class TChannelMerger {
public:
    // incoming: how many channels are about to be merged; room is made for them.
    explicit TChannelMerger(TListCanaliTV& target, int incoming = 0);
    TChannelMerger(const TChannelMerger&) = delete;
    TChannelMerger& operator=(const TChannelMerger&) = delete;

    void Merge(TCanaleTV channel, bool& duplicate);

private:
    // The first entry at or above frequency.
    std::vector<std::pair<double, int>>::iterator Find(double frequency);

    TListCanaliTV& FTarget;
    // Per calculation frequency the index of the first channel at it, by frequency.
    std::vector<std::pair<double, int>> FFirstAt;
};

class TListDispositivi : public TOndaObject, public TUIDCarrier {
public:
    // Empty, with a new UID.
    TListDispositivi();
    // Frees every device, last first.
    ~TListDispositivi() override;
    TListDispositivi(const TListDispositivi&) = delete;
    TListDispositivi& operator=(const TListDispositivi&) = delete;

    QString ClassName() const override { return QStringLiteral("TListDispositivi"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // The owning sheet; nullptr while the list is only a reading buffer.
    TSheetLink* Sheet = nullptr;

    int Count() const { return static_cast<int>(FItems.size()); }
    TDispositivo& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the device; its Owner becomes this list.
    TDispositivo& Add(std::unique_ptr<TDispositivo> device);
    int IndexOf(const TDispositivo* device) const;
    std::unique_ptr<TDispositivo> Extract(int index);
    // Hands every device over (the list keeps none): the devices have gone to another owner.
    std::vector<std::unique_ptr<TDispositivo>> ReleaseAll();

    // tag 1 "TListDispositivi", 2 "1.0", 3 count, then per device tag 4 its class name and
    // its record.
    void SaveToStream(TStream& stream, bool forceLabels, bool withUIDs) const;
    // Devices through the class registry; a damaged record raises EStreamError and returns
    // nothing.
    static std::unique_ptr<TListDispositivi> LoadFromStream(TStream& stream);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TDispositivo>> FItems;
};

// The schematic-device class registry, filled on first use by each family of device classes
// (RegisterPassiveDeviceClasses, ...).
const TClassRegistry<TDispositivo>& DeviceClasses();
