/*
 * Gives every device its common behaviour: port checks before a calculation, the label, the saved
 * record, parameter snapshots and turning on the sheet. The channel routines further down carry
 * channel lists through a loss table and a set of bands, and merge several inputs into one output.
 * The device list at the end owns the devices and writes and reads their records. Loading happens
 * in two stages: LoadBaseFields parks connectors and UIDs on the device, and ApplyLoadedConnectors
 * and RestoreUIDs hand them over once the ports exist. The checks stop at the first port that
 * fails and return its result.
 */
#include "Dispositivi.h"

#include "Amplificatori.h"
#include "Cavi.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "Figure.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "Ottici.h"
#include "Sorgenti.h"
#include "UIServices.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The UID of a schematic figure, empty without one.
QString FigureUID(TSchematicItem* item) {
    return item ? GetUID(item->Figure()) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDispositivo

TDispositivo::TDispositivo(TListDispositivi* owner) : Points(std::make_unique<TListPC>()), Owner(owner) {
    AssignUID(NewUID());
    Points->Owner = this;
    // A number is drawn only when the owner already belongs to a sheet. A device built without an
    // owner, as when loading, gets its number from the record instead.
    if (TSheetLink* sheet = Sheet()) DeviceNumber = sheet->Project().NextDeviceNumber();
}

TDispositivo::~TDispositivo() {
    // The symbol points back at its device, so the pointer is cleared before the device goes.
    if (SymbolFigure) SymbolFigure->SetDevice(nullptr);
}

// The new ports must not be null. Their Owner is set again here because a list built elsewhere
// does not yet point at this device.
void TDispositivo::SetPoints(std::unique_ptr<TListPC> points) {
    Points = std::move(points);
    Points->Owner = this;
}

TSheetLink* TDispositivo::Sheet() const {
    return Owner ? Owner->Sheet : nullptr;
}

QString TDispositivo::GetArticle() const {
    TSheetLink* sheet = Sheet();
    return sheet ? sheet->Project().FindDeviceArticle(Code, LibraryId) : QString();
}

// One flag per thread, so a calculation on one thread does not change what another sees. constinit
// fixes its value before any dynamic initialisation runs.
constinit thread_local bool CalculatingAwayFromWalk = false;

// The silent case returns first, so a non-interactive check neither reaches StopIfAwayFromWalk nor
// looks up the article for the text.
void TDispositivo::ShowWarning(int messageNumber, bool interactive) const {
    if (!interactive) return;
    StopIfAwayFromWalk();
    const QString text =
        FillPlaceholders(MessageText(messageNumber), {{QStringLiteral("<ARTICOLO>"), GetArticle()}});
    UIServices().MessageBox(TMsgKind::Warning, QString(), text, TMsgButtons::Ok);
}

// A port without a figure, or a figure without a cable, counts the same as an invalid cable:
// false.
bool TDispositivo::PortHasValidCable(const TPuntoContatto& port) {
    const TCavo* cable = port.Figure ? port.Figure->Cable() : nullptr;
    return cable && cable->Valid;
}

// Ports are tested in list order and only the first failure is reported. A missing cable is an
// error just for the kinds that IsOutputNeedingCable names; any other port passes with a figure
// alone.
int TDispositivo::CheckConnections(bool interactive) {
    for (const auto& port : *Points) {
        if (port->Kind == cpInOut) {
            const int direction = static_cast<const TPuntoContattoInOut&>(*port).ResolveDirection();
            if (direction == ioConflict) {
                ShowWarning(12, interactive);
                return crError;
            }
            if (direction == ioUndetermined) {
                ShowWarning(13, interactive);
                return crError;
            }
        }
        if (!port->Figure) {
            ShowWarning(14, interactive);
            return crError;
        }
        if (PortHasValidCable(*port)) {
            const TCavo& cable = *port->Figure->Cable();
            // Unless the port takes any connector, both the cable's class and its conductor count
            // must match. The right class with the wrong number of conductors still gives message
            // 15.
            if (port->ConnectorType != ConnectorAny &&
                (cable.ClassName() != port->ConnectorType ||
                 cable.GetConductorCount() != port->GetDeviceLinkKind())) {
                ShowWarning(15, interactive);
                return crError;
            }
            // The path ends are compared with the port's circle by address. The cable has to start
            // or finish at this very circle; an empty path fails both tests and gives message 14.
            const TFigure* circle = &port->Figure->Figure();
            const bool first = !cable.Path.empty() && cable.Path.front() == circle;
            const bool last = !cable.Path.empty() && cable.Path.back() == circle;
            if (!first && !last) {
                ShowWarning(14, interactive);
                return crError;
            }
            if (IsOutputNeedingCable(port->Kind)) {
                // The far end must be the circle of another port. When both ends of the path are
                // this circle, or the path holds one figure only, otherEnd equals circle and the
                // cable counts as leading nowhere.
                const TFigure* otherEnd = first ? cable.Path.back() : cable.Path.front();
                if (otherEnd == circle || !PortFigureOf(otherEnd)) {
                    ShowWarning(13, interactive);
                    return crError;
                }
            }
        } else if (IsOutputNeedingCable(port->Kind)) {
            ShowWarning(13, interactive);
            return crError;
        }
    }
    return crDone;
}

// Looks at input ports only, so a device without inputs gives crDone. The order matters: with a
// first input cabled but not yet flagged and a second without a cable, the result is crNotReady
// without a message, because the loop never reaches the second.
int TDispositivo::CheckInputs(bool mustConnect, bool interactive, bool calculated) {
    for (const auto& port : *Points) {
        if (!port->IsInputRole()) continue;
        if (mustConnect && !PortHasValidCable(*port)) {
            ShowWarning(11, interactive);
            return crError;
        }
        if (!(calculated ? port->Calculated : port->Connected)) return crNotReady;
    }
    return crDone;
}

int TDispositivo::CheckInputsConnected(bool mustConnect, bool interactive) {
    return CheckInputs(mustConnect, interactive, false);
}

int TDispositivo::CheckInputsCalculated(bool mustConnect, bool interactive) {
    return CheckInputs(mustConnect, interactive, true);
}

void TDispositivo::MarkAllConnected() {
    for (const auto& port : *Points)
        port->Connected = true;
}

// For a label the device already holds, such as one read from a record or taken from a snapshot:
// it only needs its owner and a text figure on the drawing. CreateLabel is the way to make a new
// one.
TLabelFigure* TDispositivo::AttachLabelFigure(int layer, TSchematicDrawing& drawing) {
    if (!DeviceLabel) return nullptr;
    DeviceLabel->SetOwner(this);
    DeviceLabel->AttachFigure(layer, drawing);
    return DeviceLabel->TextFigure;
}

// The label is placed from the symbol's extent, so without a symbol nothing is made and an
// existing label stays. Otherwise the new label replaces the old one.
TLabelFigure* TDispositivo::CreateLabel(const TFontSpec& font, int layer, TSchematicDrawing& drawing) {
    if (!SymbolFigure) return nullptr;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    // GetExtent fills the maximum corner before the minimum one, while the rectangle below takes
    // the minimum first.
    SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
    DeviceLabel =
        TEtichetta::CreateForDevice(this, drawing, layer, TRect{minX, minY, maxX, maxY}, font, GetArticle());
    if (DeviceLabel->TextFigure) drawing.KeepFigureInWorkArea(DeviceLabel->TextFigure->Figure(), true);
    return DeviceLabel->TextFigure;
}

void TDispositivo::RefreshLabel() {
    if (DeviceLabel) DeviceLabel->SetText(GetArticle());
}

void TDispositivo::RealignLabel() {
    if (DeviceLabel) DeviceLabel->Realign();
}

// ---- record

void TDispositivo::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    // A placed device saves the top-left corner of its symbol as it stands now. X and Y are
    // written only while there is no symbol.
    int32_t left = X;
    int32_t top = Y;
    if (SymbolFigure) {
        int32_t maxX = 0, maxY = 0;
        SymbolFigure->Figure().GetExtent(maxX, maxY, left, top);
    }
    StreamUtil::WriteTaggedString(1, stream, Code);
    StreamUtil::WriteTaggedString(2, stream, LibraryId);
    StreamUtil::WriteTaggedInt(3, stream, left);
    StreamUtil::WriteTaggedInt(4, stream, top);
    StreamUtil::WriteTaggedInt(5, stream, QuarterTurns);
    StreamUtil::WriteTaggedInt(6, stream, Mirror);
    // The port count and the connectors share tag 6 with the mirror value, so only their order
    // tells them apart. LoadBaseFields must read them in exactly this sequence.
    StreamUtil::WriteTaggedInt(6, stream, Points->Count());
    for (const auto& port : *Points) {
        StreamUtil::WriteTaggedString(6, stream, port->ConnectorCode());
        StreamUtil::WriteTaggedString(6, stream, port->ConnectorLibrary());
    }
    // Without forceLabel the label goes into the record only when its text figure is selected, so
    // saving a selection leaves out a label that was not selected with its device.
    const bool writeLabel =
        DeviceLabel &&
        (forceLabel || (DeviceLabel->TextFigure && DeviceLabel->TextFigure->Figure().Selected));
    StreamUtil::WriteOptionalMarker(7, stream, writeLabel);
    if (writeLabel) DeviceLabel->SaveToStream(stream);
    StreamUtil::WriteOptionalMarker(8, stream, withUIDs);
    if (withUIDs) {
        // Writing the UIDs registers each object under its UID, so that undo finds it again.
        auto* self = const_cast<TDispositivo*>(this);
        const QString uid = GetUID(*this);
        StreamUtil::WriteTaggedString(9, stream, uid);
        RegisterUID(uid, self);
        const QString symbolUid = FigureUID(SymbolFigure);
        StreamUtil::WriteTaggedString(10, stream, symbolUid);
        RegisterUID(symbolUid, SymbolFigure ? &SymbolFigure->Figure() : nullptr);
        // The count is written again for the UID block; the reader rejects the record when it
        // differs from the connector count.
        StreamUtil::WriteTaggedInt(11, stream, Points->Count());
        for (const auto& port : *Points) {
            const QString portUid = GetUID(*port);
            StreamUtil::WriteTaggedString(12, stream, portUid);
            RegisterUID(portUid, port.get());
            const QString circleUid = FigureUID(port->Figure);
            StreamUtil::WriteTaggedString(13, stream, circleUid);
            RegisterUID(circleUid, port->Figure ? &port->Figure->Figure() : nullptr);
        }
        // This marker depends on the label existing, not on writeLabel. The label's UIDs are
        // therefore written even when the label itself was left out above.
        StreamUtil::WriteOptionalMarker(14, stream, DeviceLabel != nullptr);
        if (DeviceLabel) {
            const QString labelUid = GetUID(*DeviceLabel);
            StreamUtil::WriteTaggedString(15, stream, labelUid);
            RegisterUID(labelUid, DeviceLabel.get());
            const QString textUid = FigureUID(DeviceLabel->TextFigure);
            StreamUtil::WriteTaggedString(16, stream, textUid);
            RegisterUID(textUid, DeviceLabel->TextFigure ? &DeviceLabel->TextFigure->Figure() : nullptr);
        }
    }
    StreamUtil::WriteTaggedInt(17, stream, DeviceNumber);
}

void TDispositivo::SaveClassHeader(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
}

// ClassName is virtual, so the header is compared with the real class of the device. A record of
// another class stops here before its fields are misread.
void TDispositivo::LoadClassHeader(TStream& stream) const {
    if (StreamUtil::ReadHeaderName(stream) != ClassName()) throw EStreamError();
}

// Reads the fields in the order SaveToStream writes them, and derived loaders continue from where
// it stops. It creates no ports and touches no figures. An exception leaves target partly filled,
// so the caller should discard it.
void TDispositivo::LoadBaseFields(TDispositivo& target, TStream& stream) {
    target.Code = StreamUtil::ReadTaggedString(1, stream);
    target.LibraryId = StreamUtil::ReadTaggedString(2, stream);
    target.X = CheckedCoordinate(StreamUtil::ReadTaggedInt(3, stream));
    target.Y = CheckedCoordinate(StreamUtil::ReadTaggedInt(4, stream));
    target.QuarterTurns = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(5, stream));
    target.Mirror = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(6, stream));
    // The lists grow with the entries actually read: a count beyond the record ends with the
    // stream.
    const int32_t portCount = StreamUtil::ReadTaggedInt(6, stream);
    // A negative count would simply skip the loops below and pass for a device without ports, so
    // it is rejected.
    if (portCount < 0) throw EStreamError();
    QStringList connectors;
    // Most ports name no connector: their keys share one text, and the devices whose ports name
    // none share one list of them per port count.
    static const QString noConnector = JoinPairKey(QString(), QString());
    static std::vector<QStringList> noConnectors;
    bool named = false;
    for (int32_t i = 0; i < portCount; ++i) {
        const QString code = StreamUtil::ReadTaggedString(6, stream);
        const QString library = StreamUtil::ReadTaggedString(6, stream);
        named = named || !code.isEmpty() || !library.isEmpty();
        connectors.append(code.isEmpty() && library.isEmpty() ? noConnector : JoinPairKey(code, library));
    }
    // The slot number is the port count. The first four-port device without connector names grows
    // the table to five slots and fills slot 4; later ones take that list, and Qt's implicit
    // sharing keeps a single copy of the texts. Devices with 64 ports or more keep a list of their
    // own.
    if (!named && connectors.size() < 64) {
        const auto count = size_t(connectors.size());
        if (noConnectors.size() <= count) noConnectors.resize(count + 1);
        // A fresh slot is empty, so its size differs from the count until it is filled. For zero
        // ports the empty list is already the right one.
        if (noConnectors[count].size() != connectors.size()) noConnectors[count] = connectors;
        connectors = noConnectors[count];
    }
    target.LoadedConnectors = connectors;
    if (StreamUtil::ReadOptionalMarker(7, stream)) {
        target.DeviceLabel = TEtichetta::LoadFromStream(stream);
        target.DeviceLabel->SetOwner(&target);
    } else {
        target.DeviceLabel.reset();
    }
    if (StreamUtil::ReadOptionalMarker(8, stream)) {
        // The order is fixed: device, symbol, then port and circle for each port, then label and
        // label text. RestoreUIDs finds the entries by position.
        QStringList uids;
        uids.append(StreamUtil::ReadTaggedString(9, stream));
        uids.append(StreamUtil::ReadTaggedString(10, stream));
        // The UIDs describe the same ports as the connectors.
        if (StreamUtil::ReadTaggedInt(11, stream) != portCount) throw EStreamError();
        for (int32_t i = 0; i < portCount; ++i) {
            uids.append(StreamUtil::ReadTaggedString(12, stream));
            uids.append(StreamUtil::ReadTaggedString(13, stream));
        }
        if (StreamUtil::ReadOptionalMarker(14, stream)) {
            uids.append(StreamUtil::ReadTaggedString(15, stream));
            uids.append(StreamUtil::ReadTaggedString(16, stream));
        } else {
            // Two empty entries stand in for a missing label, so the list has 2 * portCount + 4
            // entries either way.
            uids.append(QString());
            uids.append(QString());
        }
        target.LoadedUIDs = uids;
    } else {
        target.LoadedUIDs.reset();
    }
    target.DeviceNumber = StreamUtil::ReadTaggedInt(17, stream);
}

// ---- snapshots

void TDispositivo::FillParams(TParamDispositivo& snapshot) const {
    snapshot.LoadedConnectors = LoadedConnectors;
    snapshot.QuarterTurns = QuarterTurns;
    snapshot.Mirror = Mirror;
    // The device keeps its own label; the snapshot owns a clone, so later changes to one do not
    // reach the other.
    snapshot.DeviceLabel = DeviceLabel ? DeviceLabel->CloneDetached() : nullptr;
}

// The label is moved out, so a snapshot can hand it over only once. A snapshot without a label
// removes the one the device had.
void TDispositivo::SetParams(TParamDispositivo& snapshot) {
    LoadedConnectors = snapshot.LoadedConnectors;
    QuarterTurns = snapshot.QuarterTurns;
    Mirror = snapshot.Mirror;
    DeviceLabel = std::move(snapshot.DeviceLabel);
    if (DeviceLabel) DeviceLabel->SetOwner(this);
}

// Connectors are matched to ports by position, so the ports must be built first. No parked list
// counts as success. A list of another length gives false and changes nothing, and the list stays
// parked.
bool TDispositivo::ApplyLoadedConnectors() {
    if (!LoadedConnectors) return true;
    if (LoadedConnectors->size() != Points->Count()) return false;
    for (int i = 0; i < Points->Count(); ++i) {
        QString code, library;
        SplitPairKey(LoadedConnectors->at(i), code, library);
        Points->Item(i).SetConnector(std::move(code), std::move(library));
    }
    // Applied: the ports hold the connectors now (every loaded device would keep the list).
    LoadedConnectors.reset();
    return true;
}

// The UIDs may come from another device, the one that was read from the record, while the objects
// that receive them are this device's own. Objects that do not exist here are skipped.
void TDispositivo::RestoreUIDs(const TDispositivo& holder) {
    if (!holder.LoadedUIDs) return;
    const QStringList& uids = *holder.LoadedUIDs;
    const int n = Points->Count();
    // With three ports the list must have 10 entries: 0 and 1 for device and symbol, 4 and 5 for
    // the second port and its circle, 8 and 9 for the label and its text. Any other length leaves
    // all UIDs as they are.
    if (uids.size() != 2 * n + 4) return;
    RebindUID(*this, uids.at(0));
    if (SymbolFigure) RebindUID(SymbolFigure->Figure(), uids.at(1));
    for (int i = 0; i < n; ++i) {
        TPuntoContatto& port = Points->Item(i);
        RebindUID(port, uids.at(2 * i + 2));
        if (port.Figure) RebindUID(port.Figure->Figure(), uids.at(2 * i + 3));
    }
    if (DeviceLabel) {
        RebindUID(*DeviceLabel, uids.at(2 * n + 2));
        if (DeviceLabel->TextFigure) RebindUID(DeviceLabel->TextFigure->Figure(), uids.at(2 * n + 3));
    }
}

// ---- turning and mirroring

void TDispositivo::TransformGeometry(TSheetTransform transform) {
    // The symbol must exist; Transform checks that before calling.
    TFigure& symbol = SymbolFigure->Figure();
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    symbol.GetExtent(maxX, maxY, minX, minY);
    TransformAboutCorner(symbol, transform);
    int32_t newMaxX = 0, newMaxY = 0, newMinX = 0, newMinY = 0;
    symbol.GetExtent(newMaxX, newMaxY, newMinX, newMinY);
    // Width and height are measured after the turn, so a quarter turn has already swapped them.
    // The 64-bit type keeps the differences from overflowing.
    const int64_t w = int64_t(newMaxX) - newMinX;
    const int64_t h = int64_t(newMaxY) - newMinY;
    for (const auto& port : *Points) {
        const int64_t x = port->X;
        const int64_t y = port->Y;
        int64_t nx = x;
        int64_t ny = y;
        switch (transform) {
        case stTurnLeft:
            // Port positions are relative to the symbol's top-left corner. On a symbol 40 wide and
            // 20 high, the port at (40, 10) in the middle of the right side gets x = 10 and y = 40
            // - 40 = 0, the middle of the new top side.
            nx = y;
            ny = h - x;
            break;
        case stTurnHalf:
            nx = w - x;
            ny = h - y;
            break;
        case stTurnRight:
            nx = w - y;
            ny = x;
            break;
        case stMirrorHorizontal:
            nx = w - x;
            break;
        case stMirrorVertical:
            ny = h - y;
            break;
        }
        port->X = static_cast<int32_t>(nx);
        port->Y = static_cast<int32_t>(ny);
        // The circle moves by the difference between its new and old sheet positions, each being
        // the corner plus the relative position. In the left turn above, with the corner unmoved,
        // that is (10 - 40, 0 - 10) = (-30, -10).
        if (port->Figure)
            port->Figure->Figure().MoveBy(static_cast<int32_t>(newMinX + nx - minX - x),
                                          static_cast<int32_t>(newMinY + ny - minY - y));
    }
}

// With updateState false only the drawing changes, which ApplyOrientation needs when it replays an
// orientation already stored. With true the stored orientation advances even if there is no symbol
// yet.
void TDispositivo::Transform(TSheetTransform transform, bool updateState) {
    if (!IsSheetTransform(transform)) return;
    if (SymbolFigure) {
        SymbolFigure->Redraw();
        TransformGeometry(transform);
        SymbolFigure->Redraw();
    }
    if (!updateState) return;
    StepOrientation(QuarterTurns, Mirror, transform);
}

// Brings a symbol still in its unturned form to the stored orientation. The steps are applied to
// the geometry as it stands, so a second call on the same symbol would turn it again.
void TDispositivo::ApplyOrientation() {
    if (!SymbolFigure) return;
    TFigure& symbol = SymbolFigure->Figure();
    SymbolFigure->Redraw();
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    symbol.GetExtent(maxX, maxY, minX, minY);
    const std::optional<TOrientationSteps> steps = OrientationSteps(QuarterTurns, Mirror);
    // A pair of values with no matching steps leaves the symbol unturned.
    if (!steps) {
        UIServices().ShowMessage(QStringLiteral("accifenti"));
        return;
    }
    for (int i = 0; i < steps->Count; ++i)
        Transform(steps->Operations[size_t(i)], false);
    int32_t newMaxX = 0, newMaxY = 0, newMinX = 0, newMinY = 0;
    symbol.GetExtent(newMaxX, newMaxY, newMinX, newMinY);
    const bool follows = LabelFollows;
    LabelFollows = false; // the label keeps its place
    // The turns may shift the top-left corner; this move puts it back where it was at the start.
    symbol.MoveBy(minX - newMinX, minY - newMinY);
    LabelFollows = follows;
}

// ---------------------------------------------------------------------------------------------
// Channel routines

void CopyThroughPath(TPuntoContatto& output, const TListCanaliTV& source, const TListFrequenze& pathTable,
                     const TListBande& bands) {
    TListCanaliTV& target = output.Channels.Write();
    // A path leading back into its own list would read what it appends.
    if (&target == &source) return;
    source.CopyIntermodulationTo(target);
    // Must be asked before the clones are added. The presence returned below covers only the added
    // channels, so it describes the whole list only if the list was empty; otherwise the list is
    // counted afresh.
    const bool appending = !target.IsEmpty();
    const TFrequencyLookup path(pathTable);
    const TBandEdges passes(bands);
    // As AddThroughPath adds each channel.
    const TListCanaliTV::TPresence presence =
        target.AddClonesThrough(source, [&](const TCanaleTV& channel, double frequency, double& loss) {
            // The loss is set only when the channel passes. An inactive channel, or one outside
            // the bands, never reaches the table look-up.
            if (!channel.Active || !passes.Contains(frequency)) return false;
            loss = path.ValueAt(frequency);
            return true;
        });
    if (appending)
        target.UpdatePresence();
    else
        target.SetPresence(presence);
    output.Calculated = true;
}

namespace {

// The loss of the path for channel, or nothing when the path switches it off.
std::optional<double> PathLoss(const TCanaleTV& channel, const TFrequencyLookup& path,
                               const TListBande& bands) {
    if (channel.Active && bands.ContainsFrequency(channel.CalcFrequency()))
        return path.ValueAt(channel.CalcFrequency());
    return std::nullopt;
}

} // namespace

// The loss is applied to the level of the source channel, not to whatever level the copy holds. A
// blocked channel stays in the list, switched off.
void PassThroughPath(TCanaleTV& copy, const TCanaleTV& channel, const TFrequencyLookup& path,
                     const TListBande& bands) {
    if (const std::optional<double> loss = PathLoss(channel, path, bands))
        copy.ApplyLoss(channel.Level, *loss);
    else
        copy.Active = false;
}

// Adds exactly one channel in either case; the result tells whether it was added switched on.
bool AddThroughPath(TListCanaliTV& target, const TCanaleTV& channel, const TFrequencyLookup& path,
                    const TListBande& bands) {
    if (const std::optional<double> loss = PathLoss(channel, path, bands)) {
        target.AddCloneWithLoss(channel, *loss);
        return true;
    }
    target.AddCloneSwitchedOff(channel);
    return false;
}

// The loss table belongs to the input and the bands to the target, and both must be present. The
// input's channels stay untouched because each one is cloned. The flag duplicate is only ever
// raised here, so the caller must clear it beforehand.
void MergeThroughPath(const TPuntoContatto& input, TPuntoContatto& target, bool& duplicate) {
    const TFrequencyLookup path(*input.GetPathTable());
    TListCanaliTV& channels = target.Channels.Write();
    TChannelMerger merger(channels, input.Channels->Count());
    for (const TCanaleTV& channel : *input.Channels) {
        TCanaleTV copy = TListCanaliTV::CloneChannel(channel);
        PassThroughPath(copy, channel, path, *target.Bands);
        merger.Merge(std::move(copy), duplicate);
    }
}

namespace {

// The merge rule once the first channel of target at the channel's frequency is known (found;
// -1 when there is none).
void MergeAt(TListCanaliTV& target, int found, TCanaleTV channel, bool& duplicate) {
    if (found < 0) {
        target.Add(std::move(channel));
        return;
    }
    TCanaleTV& old = target.Item(found);
    bool replace = false;
    // Of two active channels the lower level wins: 55 arriving on 60 replaces it, 60 arriving on
    // 55 does not, and equal levels keep the old one. All three cases raise duplicate. An active
    // channel replaces a switched-off one without raising it, and a switched-off one never
    // replaces anything.
    if (channel.Active && old.Active) {
        duplicate = true;
        replace = old.Level > channel.Level;
    } else if (channel.Active) {
        replace = true;
    }
    if (replace) old = std::move(channel);
}

} // namespace

// Searches the list from the start on each call, which suits single channels. For a whole list
// TChannelMerger applies the same rule with a sorted index.
void MergeChannel(TListCanaliTV& target, TCanaleTV channel, bool& duplicate) {
    int found = -1;
    for (int i = 0; i < target.Count(); ++i)
        if (target.Item(i).CalcFrequency() == channel.CalcFrequency()) {
            found = i;
            break;
        }
    MergeAt(target, found, std::move(channel), duplicate);
}

// Builds an index of frequency and position, sorted by frequency. The positions hold only while
// nobody else inserts into or removes from the target, so the list must be left alone as long as
// the merger is in use.
TChannelMerger::TChannelMerger(TListCanaliTV& target, int incoming) : FTarget(target) {
    const int room = target.Count() + std::max(incoming, 0);
    target.Reserve(room);
    FFirstAt.reserve(static_cast<size_t>(room));
    for (int i = 0; i < target.Count(); ++i) {
        const double f = target.Item(i).CalcFrequency();
        const auto at = Find(f);
        // Only the first channel at a frequency is indexed, matching the search in MergeChannel:
        // frequencies 100, 200, 100 give the entries (100, 0) and (200, 1).
        if (!std::isnan(f) && (at == FFirstAt.end() || at->first != f)) FFirstAt.insert(at, {f, i});
    }
}

std::vector<std::pair<double, int>>::iterator TChannelMerger::Find(double frequency) {
    // Channels mostly come in ascending order: each lands after the last.
    if (FFirstAt.empty() || FFirstAt.back().first < frequency) return FFirstAt.end();
    return std::lower_bound(FFirstAt.begin(), FFirstAt.end(), frequency,
                            [](const std::pair<double, int>& entry, double f) { return entry.first < f; });
}

void TChannelMerger::Merge(TCanaleTV channel, bool& duplicate) {
    const double f = channel.CalcFrequency();
    const auto at = Find(f);
    // A NaN frequency equals none: such a channel is always appended and never indexed.
    if (at != FFirstAt.end() && at->first == f) {
        // A replacement goes into the same position and has the same frequency, so the index needs
        // no change.
        MergeAt(FTarget, at->second, std::move(channel), duplicate);
        return;
    }
    // Taken before the append, this is the position the new channel will get. The iterator at
    // stays valid because only the target changes until the insertion.
    const int index = FTarget.Count();
    MergeAt(FTarget, -1, std::move(channel), duplicate);
    if (!std::isnan(f)) FFirstAt.insert(at, {f, index});
}

// ---------------------------------------------------------------------------------------------
// TListDispositivi

TListDispositivi::TListDispositivi() {
    AssignUID(NewUID());
}

TListDispositivi::~TListDispositivi() {
    // Frees the devices one by one from the end. A link being freed looks for its partner through
    // the sheets' lists, so the list has to stay usable between one device and the next.
    while (!FItems.empty())
        FItems.pop_back();
}

// Takes ownership; the device must not be null. Only Owner is set: a device built without an owner
// does not draw a project number by being added.
TDispositivo& TListDispositivi::Add(std::unique_ptr<TDispositivo> device) {
    device->Owner = this;
    FItems.push_back(std::move(device));
    return *FItems.back();
}

int TListDispositivi::IndexOf(const TDispositivo* device) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == device) return static_cast<int>(i);
    return -1;
}

// The index must lie within the list; it is not checked. The device leaves without an owner and so
// without a sheet, which is why freeing an extracted link does not unpair its partner.
std::unique_ptr<TDispositivo> TListDispositivi::Extract(int index) {
    auto it = FItems.begin() + index;
    std::unique_ptr<TDispositivo> device = std::move(*it);
    FItems.erase(it);
    device->Owner = nullptr;
    return device;
}

// Hands over all devices in list order and leaves the list empty but usable. Each loses its owner,
// as with Extract.
std::vector<std::unique_ptr<TDispositivo>> TListDispositivi::ReleaseAll() {
    std::vector<std::unique_ptr<TDispositivo>> devices = std::move(FItems);
    FItems.clear();
    for (auto& device : devices)
        device->Owner = nullptr;
    return devices;
}

void TListDispositivi::SaveToStream(TStream& stream, bool forceLabels, bool withUIDs) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& device : FItems) {
        // The class name goes before each record so that the reader knows which class to create
        // before it reads the fields.
        StreamUtil::WriteTaggedString(4, stream, device->ClassName());
        device->SaveToStream(stream, forceLabels, withUIDs);
    }
}

std::unique_ptr<TListDispositivi> TListDispositivi::LoadFromStream(TStream& stream) {
    // If reading fails midway, the list and the devices added so far are freed with it.
    auto list = std::make_unique<TListDispositivi>();
    ReadPolymorphicList(stream, QStringLiteral("TListDispositivi"), DeviceClasses(),
                        [&list](std::unique_ptr<TDispositivo> device) { list->Add(std::move(device)); });
    return list;
}

const TClassRegistry<TDispositivo>& DeviceClasses() {
    // Built once, on the first call, and constant afterwards; the language makes that first call
    // safe between threads. A new device class has to be registered through one of these functions
    // before its records can be read.
    static const TClassRegistry<TDispositivo> registry = [] {
        TClassRegistry<TDispositivo> r;
        RegisterPassiveDeviceClasses(r);
        RegisterSourceDeviceClasses(r);
        RegisterLinkDeviceClasses(r);
        RegisterAmplifierDeviceClasses(r);
        RegisterOpticalDeviceClasses(r);
        return r;
    }();
    return registry;
}

// The link's default, where a device may be freed (the links stand below the elements).
std::unique_ptr<TDispositivo> TProjectLink::CreateInsertDevice() {
    return nullptr;
}
