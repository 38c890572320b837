#pragma once
// One sheet of a project's schematic (TFoglio): a page with its drawing (TSheetDrawing, made by
// the factory the project hands over; none in a headless sheet), the devices and cables drawn
// on it, their labels and test points, the free figures of its drawing, its page set-up and
// its own bill of materials. A frozen sheet is a read-only copy that keeps its own price list
// and custom products. TListFogli is a list of sheets that owns them.
//
// Sheet record (tagged field stream):
//   1 "TFoglio", 2 "1.0", 3 Name, 4 Orientation, 5 Paper, 6 CustomHeight, 7 CustomWidth,
//   8 RightMargin, 9 LeftMargin, 10 TopMargin, 11 BottomMargin, 12 Scale, 13 Description,
//   14 QuantityMultiplier (int32 fields but 3 and 13, texts), 15 the frozen flag (boolean);
//   then the device list record (every label, no UIDs), the cable list record (no UIDs, every
//   label; port ends by device index), three tag-7 blocks with the figures of layers 7
//   "TextDraw", 8 "Draw" and 6 "Sfondo" (an empty layer: length 0), tag 1 the test-point count
//   and one TTestPoint record each (GetTestPoints order), the stacking order, and the records
//   of the bill of materials, the custom products and the price list.
// The stacking order is a run of int32 fields without a count, each the position of one figure
// in the drawing's figure list (-1 for a figure that is not in it): per device tag 1 its
// symbol, tag 2 each port circle in port order, tag 3 its label's text when it has a label;
// per cable tag 4 each figure of its path in path order, tag 5 its label's text when it has a
// label; tags 6, 7 and 8 the figures of layers 7, 8 and 6; tag 9 each test point's figure.
//
// Reading raises EStreamError on a damaged record (a wrong tag or class name, a record cut
// short, a test point on a device or port that does not exist) and EOndaError with the text
// of message 111, 112 or 113 when a catalogue item or a cable's port is missing (message 111
// is shown first for a missing item).

#include "Dispositivi.h"
#include "FoglioDrawing.h"
#include "ListaCavi.h"
#include "ListaMateriali.h"
#include "ModelLinks.h"
#include "Prezzi.h"
#include "SheetForms.h"
#include "Stream.h"
#include "UID.h"
#include "UIServices.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TCavo;
class TCavoLibreria;
class TDispositivoLibreria;
class TLibreria;
class TListFogli;
class TMetafile;
class TStatusPanel;
class TTestPoint;

class TFoglio : public TOndaObject, public TUIDCarrier, public TSheetLink, public TBillSheet {
public:
    // The defaults of a new sheet (A4 landscape, margins 150, scale 100, multiplier 1, not
    // frozen, work mode 0, colour connected nodes on, progressive IDs hidden), a new UID, empty
    // device, cable, bill-of-materials, custom-product and price lists. With a factory the
    // drawing is made (hidden, grid and ruler hidden) and given the page set-up; without one
    // the sheet has no drawing.
    TFoglio(TProjectLink& project, TStatusPanel* panel1, TStatusPanel* panel2,
            TSheetDrawingFactory* drawingParent);
    // Frees the drawing first (its figures let go of the model objects they show), then the
    // custom products, prices, devices, cables and the bill of materials.
    ~TFoglio() override;
    TFoglio(const TFoglio&) = delete;
    TFoglio& operator=(const TFoglio&) = delete;

    QString ClassName() const override { return QStringLiteral("TFoglio"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // ---- data
    // The list that holds the sheet; not owned.
    TListFogli* Owner = nullptr;
    QString Name;
    QString Description;
    int32_t Paper = spA4;     // 0-11, 11 the custom size
    int32_t Orientation = 0;  // 0 landscape, 1 portrait
    int32_t CustomHeight = 0; // tenths of a millimetre, used for paper 11
    int32_t CustomWidth = 0;
    int32_t RightMargin = 150;
    int32_t LeftMargin = 150;
    int32_t TopMargin = 150;
    int32_t BottomMargin = 150;
    int32_t Scale = 100; // the N of 1:N
    // The quantities of the sheet's articles are multiplied by it in the bills of materials.
    int32_t QuantityMultiplier = 1;
    // Pastes since the last copy.
    int32_t PasteCount = 0;

    TListDispositivi& Devices() const { return *FDevices; }
    TListCavi& Cables() const { return *FCables; }
    TListaMateriali& Materials() const { return *FMaterials; }
    TListProdottiPersonalizzati& CustomProducts() const { return *FCustomProducts; }
    TListPrezziProdotto& Prices() const { return *FPrices; }
    // The drawing; nullptr for a headless sheet.
    TSheetDrawing* SheetDrawing() const { return FDrawing.get(); }

    // ---- TSheetLink
    TProjectLink& Project() override { return FProject; }
    TSchematicDrawing* Drawing() override { return FDrawing.get(); }
    // ---- TBillSheet
    const TListDispositivi& GetDevices() const override { return *FDevices; }
    const TListCavi& GetCables() const override { return *FCables; }
    int32_t GetQuantityMultiplier() const override { return QuantityMultiplier; }

    // Applies the page set-up fields to the drawing; false when it refuses them (true without
    // a drawing).
    bool ApplyPageSetup();

    // ---- record
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TFoglio> LoadFromStream(TProjectLink& project, TSheetDrawingFactory* drawingParent,
                                                   TStream& stream, TStatusPanel* panel1,
                                                   TStatusPanel* panel2);
    // Reads a device list record into the sheet: each stored device is re-created from its
    // catalogue item at its stored place with its parameters, connectors, orientation and label;
    // with keepDeviceNumbers it keeps its stored number, with restoreUIDs it takes the stored
    // UIDs. Returns the new devices in record order (the sheet's list owns them). A missing
    // item shows message 111 and raises it; then no device of the record stays on the sheet.
    std::vector<TDispositivo*> LoadDevicesFromStream(TStream& stream, bool restoreUIDs,
                                                     bool keepDeviceNumbers);
    // Reads a cable list record into the sheet: each cable is re-created from its catalogue item
    // (message 111 shown and 113 raised when missing) with its parameters and its drawn path,
    // whose port ends name devices by their index in devices (or, byUID, by the stored UIDs of
    // the port circles among the sheet's devices). A port that is not found raises message 112.
    // Returns the new cables in record order; on failure no cable of the record stays.
    std::vector<TCavo*> LoadCablesFromStream(TStream& stream, const std::vector<TDispositivo*>& devices,
                                             bool byUID);
    // A new device of the item (not yet in the device list, which is its owner) with the item's
    // ports and, with a drawing, its symbol at (x, y) and the port circles; the library
    // identity follows the project's rule. nullptr on a frozen sheet.
    std::unique_ptr<TDispositivo> CreateDeviceFromItem(const TDispositivoLibreria& item,
                                                       const TLibreria* library, int32_t x, int32_t y);

    // ---- frozen state
    // With copyPrices first CopyUsedPrices and CopyUsedCustomProducts; then the flag, and the
    // drawing's read-only state with it.
    void SetFrozen(bool frozen, bool copyPrices);
    bool IsFrozen() const override { return FFrozen; }
    // Every non-empty price text of a frozen sheet's own prices and custom products becomes "0".
    void ClearFrozenPrices();
    // The project's current prices of every article the sheet uses (its devices, the connector
    // articles of their ports, its cables and the articles of its bill of materials) into the
    // sheet's price list, in key order.
    void CopyUsedPrices();
    // The additional products (with the project's current prices) and labour items of the
    // sheet's bill of materials into the sheet's custom products.
    void CopyUsedCustomProducts();

    // ---- modes and view
    TSheetWorkMode GetWorkMode() const { return FWorkMode; }
    // Every mode but the list view also sets the drawing's tool; a frozen sheet takes only the
    // list view, else the selection. Switches panning off and tells the project.
    void SetWorkMode(TSheetWorkMode mode) override;
    // On only in the selection and the calculation view; otherwise off, and the project is told
    // it is off.
    void SetPanMode(bool on);
    bool GetPanMode() const { return FPanMode; }
    // Stores the flag and colours every cable's ends and nodes for it (ColourCableNodes).
    void SetColourConnectedNodes(bool on);
    bool GetColourConnectedNodes() const { return FColourConnectedNodes; }
    // When it changes: deselects every layer and shows or hides layer 4 "ProgressiveID".
    void SetShowProgressiveIDs(bool show);
    bool GetShowProgressiveIDs() const { return FShowProgressiveIDs; }

    // ---- commands
    // The sheet form (TSheetParamsForm; read-only on a frozen sheet); nothing in mode 4. A
    // changed page set-up whose content is smaller than the figures' extent is refused with
    // message 40, a scale or multiplier below 1 or a negative margin is refused; a refused
    // answer changes nothing. true when the sheet took the form's values; a page set-up the
    // drawing refuses leaves the old one while the other values are taken.
    bool EditProperties();
    // To the front or to the back (TSheetOrder), with its undo action; nothing for another code,
    // on a frozen sheet or in mode 4.
    void OrderSelection(int code);
    // An alignment (TSheetAlignment, 1-8), with its undo action; nothing on a frozen sheet or in
    // mode 4.
    void AlignSelection(int code);
    // The drawing's alignment values (first vertical, second horizontal) of an alignment.
    static std::pair<uint8_t, uint8_t> AlignmentValues(int code);
    // F9 on the only selected figure: a device symbol, a cable segment or node, or a label text.
    void ToggleLabelOfSelection();
    // F8 on the only selected figure: a device's parameters, a valid cable's dialog, or a text.
    void EditParametersOfSelection();
    // The cable confirmation step: silent, only Valid; otherwise the cable dialog (mode 0 a
    // new cable, 1 an existing one), a replacement taking the cable's place in the list. The
    // resulting cable; nullptr on a frozen sheet.
    TCavo* ConfirmCable(TCavo& cable, bool silent, int mode);

    // ---- look-ups
    // The device or cable whose UID equals the text exactly; nullptr when none.
    TDispositivo* FindDeviceByUID(const QString& uid) const;
    TCavo* FindCableByUID(const QString& uid) const;
    // The test points on the ports of the sheet's devices, device by device and port by port;
    // none on a frozen sheet.
    std::vector<TTestPoint*> GetTestPoints() const;
    // Label texts, test points and multi-line drawing texts in a font that is not installed
    // take "Arial"; true when none had to. Nothing changes when the drawing knows no fonts.
    // Reading a sheet does not call it: fonts are kept under their own names.
    bool ReplaceMissingFonts();

    // ---- cable lengths
    // The sum of the lengths of the path's segments, drawing units.
    double GetDrawnCableLength(const TCavo& cable) const;
    // The drawn length at the sheet's scale, metres.
    double ComputeCableLengthFromScale(const TCavo& cable) const;
    // Every cable with an entered length other than 0 takes its length at the sheet's scale
    // (undo group message 275); its length label follows when it showed the old length.
    void RecalculateCableLengths();

    // ---- clipboard, paste and delete
    // The selection record (the clipboard data of "Ondaschema Devices" and the body of an
    // object template), in tagged fields: the device list (devices whose symbol is selected),
    // the cable list of the selected cable pieces (port ends by index into that device list),
    // the selected figures of layer 7 and of layer 8 as two figure blocks (length 0 when none)
    // and the selection stacking order (SaveSelectionStackingOrder).
    //
    // What a selection record put on the sheet: the new devices and cables in record order and
    // the new figures to select (each device's symbol and label, each cable's path and label,
    // the free figures of layers 7 and 8).
    struct TPastedSelection {
        std::vector<TDispositivo*> Devices;
        std::vector<TCavo*> Cables;
        std::vector<TFigure*> Figures;
        // The free figures of layer 7 and of layer 8, in record order.
        std::vector<TFigure*> TextFigures;
        std::vector<TFigure*> DrawFigures;
    };
    // The edit menu's commands, each doing nothing on a frozen sheet or in mode 4: copy (the
    // paste count becomes 1), paste with offset, cut (the paste count becomes 0), delete after
    // asking (an undo group of message 92).
    void CopyCommand();
    void PasteCommand();
    void CutCommand();
    void DeleteCommand();
    // Selects the end figures of the selected segments, then puts the selection record
    // (without UIDs) on the clipboard under "Ondaschema Devices".
    void CopyToClipboard();
    // Writes the selection record: devices and pieces with every label, the stacking order with
    // labels forced.
    void CopySelectionToStream(bool withUIDs, TStream& stream);
    // Writes the selection record. With everyLabel every label of the devices and pieces is
    // written (the clipboard); without, a device's label only when its figure is selected and
    // a piece's as SelectedCablePieces(false) gives it (an object template).
    void WriteSelectionRecord(TStream& stream, bool withUIDs, bool everyLabel);
    // A device list record (TListDispositivi) of the sheet's devices given, in that order.
    void WriteDeviceList(TStream& stream, const std::vector<TDispositivo*>& devices, bool forceLabels,
                         bool withUIDs) const;
    // The devices whose symbol is selected, in selection order.
    std::vector<TDispositivo*> SelectedDevices() const;
    // For each cable of the sheet, in list order, each maximal run of at least two consecutive
    // path figures that are selected (a port circle also when its device's symbol is): a copy
    // of the cable (TCavo::Clone, in no list) whose Path is that run; the figures stay the
    // drawing's. With everyLabel a piece of a labelled cable carries a detached copy of the
    // label (it remembers whether the label's figure was selected and its position); without,
    // only a piece that runs from port circle to port circle and whose cable's label figure is
    // selected carries one.
    std::vector<std::unique_ptr<TCavo>> SelectedCablePieces(bool everyLabel) const;
    // With a selection: copy, then delete without asking, in one undo group (message 100).
    void CutSelection();
    // In one undo group (message 101): the clipboard pasted; while the paste count is above 0
    // the pasted selection moves 10 x count units right and down (less where it would leave
    // the work area) and the count grows by 1; pasted ports and cable ends join what lies
    // under them.
    void PasteWithOffset();
    // The same, the pasted selection's top-left corner moved to (x, y) (pulled back inside the
    // work area); the paste count is neither used nor changed.
    void PasteAt(int32_t x, int32_t y);
    // Reads the clipboard's selection record into the sheet (PasteFromStream) and records its
    // undo action. Data that is not a whole selection record changes nothing and shows message
    // 8; a catalogue item that is missing has shown message 111 and changes nothing. True when
    // something was pasted.
    bool PasteFromClipboard();
    // Reads a selection record at the stream's position into the sheet, all or nothing: the
    // record is read and checked whole before the sheet is touched; a damaged record raises
    // EStreamError, a missing catalogue item EOndaError (message 111 shown), and the sheet is
    // then as it was. New devices take new device numbers (with withUIDs the stored UIDs); the
    // figures take the stored stacking order above every figure that was there before.
    // With toEnd, bytes left in the stream after the record make it damaged too.
    TPastedSelection ReadSelectionRecord(TStream& stream, bool withUIDs, bool toEnd = false);
    // ReadSelectionRecord up to the stream's end, then new link names (pairs pasted together
    // keep referring to each other), the cables' ends and nodes coloured, the new figures
    // selected, and message 5 when a pasted link lost its partner.
    TPastedSelection PasteFromStream(bool withUIDs, TStream& stream);
    // The links between sheets among the devices: each outgoing link whose partner is among
    // them (and names it back) gets a new name with its partner, both referring to each other;
    // every other link gets a new name and no partner. True when one of those had a partner.
    static bool RenewLinkNames(TProjectLink& project, const std::vector<TDispositivo*>& devices);
    // Deletes the selection: asks first (message 6) when ask is set and the settings say so;
    // the test points of the selection go with undo records of their own, cables that lose
    // figures are cut into the pieces that remain, and the deletion is recorded for undo.
    // False when nothing is selected or the user said No (nothing changed).
    bool DeleteSelection(bool ask);
    // The stacking order of a selection record for the devices and pieces (a run of int32 and
    // text fields without a count; positions in the drawing's figure list).
    void SaveSelectionStackingOrder(TStream& stream, const std::vector<TDispositivo*>& devices,
                                    bool forceLabels,
                                    const std::vector<std::unique_ptr<TCavo>>& pieces) const;
    // Reads such a stacking order against the objects just made from the record (each device
    // with as many ports, each cable with as many path figures as the record stored) and moves
    // the figures it keys to firstPosition and after, in stored order: the pasted figures come
    // above those that were there before, in the order they had in their source. A position of
    // -1 keys nothing. A damaged order raises EStreamError.
    void ApplySelectionStackingOrder(TStream& stream, const std::vector<TDispositivo*>& newDevices,
                                     int firstPosition, const std::vector<TFigure*>& drawFigures,
                                     const std::vector<TFigure*>& textFigures,
                                     const std::vector<TCavo*>& newCables);
    // Both end figures (port circle or node) of every selected segment are selected too.
    void SelectSegmentEnds();
    // The single segment of a cable without a positive length and of drawn length 0 between a
    // port of a selected device and another end is selected too.
    void SelectDegenerateCablesOfSelection();
    // Deletes (with undo) the test points whose figure is selected, then those on the ports of
    // selected devices.
    void DeleteTestPointsOfSelection();
    // Frees the port's test point (nothing without one), recording its re-creation first when
    // the project records undo.
    void DeleteTestPoint(TPuntoContatto& port);
    // The port's command "Aggiungi Test-Point": the test-point form (TTestPointForm) proposes
    // the project's next free name with the values shown; OK makes the test point at the port
    // (NewTestPointParams), records its undo (TUAggiungiTestPoint, caption 96) and marks the
    // project modified, its results as they were. Nothing (nullptr) on a frozen sheet, for a
    // port that is not on this sheet or has a test point, when the form is cancelled or its
    // name is refused (AcceptTestPointName).
    TTestPoint* AddTestPoint(TPuntoContatto& port);
    // The command "Elimina Test-Point" of a port or of its test point: the test point deleted
    // as one edit (undo caption: menu text 65) and the project marked modified. False (nothing
    // done) on a frozen sheet or for a port of another sheet or without a test point.
    bool RemoveTestPoint(TPuntoContatto& port);
    // The cables with a figure marked deleted, last first, as a cable list record with UIDs and
    // every label.
    void SaveAffectedCables(TStream& stream) const;
    // CutCable on every cable of the sheet, last first (cables added meanwhile are not visited).
    void CutDeletedCables();
    // Cuts a cable with figures marked deleted into the runs of unmarked figures that remain:
    // each run of two or more figures becomes a new cable of the same article and parameters
    // (no label) in the sheet's list; the cable gets the replaced mark and the UIDs of its kept
    // pieces.
    void CutCable(TCavo& cable);
    // Remove and free the cables with the replaced mark and the devices with the deleted mark,
    // last first.
    void FreeDeletedCables();
    void FreeDeletedDevices();
    // Called between the cutting of the cables and the removal of the figures of a deletion:
    // the record of the cables it cut as they were (SaveAffectedCables, at position 0) and the
    // UIDs of every figure of the drawing in drawing order before the cut ("" for a figure
    // without one).
    using TDeletionHook = std::function<void(TStream& affectedCables, const QStringList& drawingOrder)>;
    // The deletion of the selection after its test points: the port circles of the selected
    // devices and the selected nodes and segments are marked deleted, the cables cut
    // (CutDeletedCables), the hook called when there is one, then the cut cables freed, every
    // selected figure removed (a device symbol with its device, a label text with its label, a
    // node or segment, a test-point figure with its test point, any other figure), the
    // deleted devices freed and the drawing refreshed.
    void CutAndDeleteSelection(const TDeletionHook& afterCut);

private:
    // The port belongs to a device of this sheet.
    bool OwnsPort(const TPuntoContatto& port) const;
    // ---- clipboard, paste and delete
    struct TSelectionRecord;
    // Reads a whole selection record into detached objects; the sheet is not touched.
    TSelectionRecord ParseSelectionRecord(TStream& stream, bool withUIDs) const;
    // The same, for a record whose devices, cable paths and figure blocks held the counts of
    // stored (which the objects made from it may lack).
    void ApplySelectionStackingOrder(TStream& stream, const TPastedSelection& made, const TSelectionRecord& stored,
                                     int firstPosition);
    // Runs the edit in an undo group of that caption (when undo is on).
    void InUndoGroup(const QString& caption, const std::function<void()>& edit);
    // Steps of PasteWithOffset and PasteAt: the clipboard pasted and moved by place (given the
    // pasted selection's bounds, the move), its points joined, in an undo group (message 101).
    void PasteMoved(const std::function<TPoint(const TRect& bounds)>& place);

public:
    // ---- object templates
    // The largest template file read; a larger one is refused before it is read.
    static constexpr int64_t MaxTemplateBytes = int64_t(64) << 20;
    // A template file (".qmt") holds, in order: the picture of the selection (an enhanced
    // metafile without a length in front: its header gives its size), then the selection record
    // without UIDs, labels not forced: a device's label only when its text is selected, a
    // cable piece's label only when the piece runs from port to port and the label's text is
    // selected.
    //
    // Writes the selection as a template file (created, or replacing the file whole: a failed
    // write raises EOndaError and leaves a file that was there as it was). False, and nothing
    // written, on a frozen sheet or a sheet without a drawing.
    bool SaveTemplate(const QString& fileName);
    // Reads a template file into the sheet in one undo group (message 106): the new objects
    // with new device numbers and new link names without partners (message 7 when there were
    // links), selected, moved so that their top-left corner is at the work area's origin, and
    // their removal recorded for undo. A file that cannot be read whole as a template (its
    // picture running past its end included) changes nothing and shows message 8; a missing
    // catalogue item has shown message 111 first. False when the template was not inserted (a
    // frozen sheet or one without a drawing does nothing).
    bool InsertTemplate(const QString& fileName);
    // The picture at the start of a template file, as the open dialog previews it. A file that
    // cannot be read or holds no whole picture there raises EOndaError.
    static std::unique_ptr<TMetafile> ReadTemplatePreview(const QString& fileName);

    // Undo is recorded (the settings' switch).
    static bool UndoOn();

    // ---- cable topology
    // How a cable's path runs: port circle or node, segment, node, ..., port circle or node.
    // Every operation does nothing on a frozen sheet or a sheet without a drawing (returning
    // nullptr where it returns a figure). Those that are not silent mark the project changed
    // before they change anything and record their undo actions. A path that has not the shape
    // above raises EOndaError "Error 1" to "Error 6".
    //
    // A new cable along the line drawn with the cable tool between (x1, y1) and (x2, y2) (its
    // ends joined to the port circle or node under each click, or open): the article is the
    // default cable for its ends. The cable's segment (in the figure list), nullptr when the
    // ends cannot be joined (the drawn line is then detached at both ends).
    TSegmentFigure* CreateCableFromSegment(int32_t x1, int32_t y1, TSegmentFigure& drawn, int32_t y2,
                                           int32_t x2);
    // The same with the article given; start and end are the drawn line's two points.
    TSegmentFigure* CreateCableWithItem(const TCavoLibreria& item, const TLibreria* library,
                                        TSegmentFigure& drawn, TPoint start, TPoint end);
    // The drawn line lengthens the cable whose end node it starts on (kind 1) or ends on (2),
    // or joins the two cables whose end nodes it runs between (3; the cable at its start stays).
    // The new segment, or nullptr when refused.
    TSegmentFigure* ExtendCableWithSegment(int kind, TPoint start, TPoint end, TSegmentFigure& drawn);
    // A new cable from port circle a to port circle b when they may be joined.
    void ConnectPorts(TPortFigure& a, TPortFigure& b);
    // The cable end on the port circle leaves it for a new node at the same place; the port
    // circle turns red and the cable is no longer valid. The new node.
    TNodeFigure* DisconnectCableEnd(bool silent, TPortFigure& port);
    // The part of node's cable beyond the node (before it when backwards) becomes a new cable
    // of the same article, starting at a new node where it left the node; its figures are
    // appended in walking order (append) or each put at the front. The new node.
    TNodeFigure* SplitCableAtNode(TNodeFigure& node, bool append, bool backwards);
    // Two cable ends that meet: other's cable joins node's cable (which stays) and other goes.
    void MergeNodes(bool silent, TNodeFigure& node, TNodeFigure& other);
    // A cable end put on a free port circle: the port takes the node's place and the node goes.
    void MergeNodeIntoPort(bool silent, TPortFigure& port, TNodeFigure& node);
    // A new node in the segment (position 0 the middle, 1 at 20 %, 2 at 80 %; other values do
    // nothing), on the 5-unit grid, with the two segments on either side.
    void InsertNodeInSegment(bool silent, TSegmentFigure& segment, int position);
    // A node in the middle of the only segment of the list (undo group message 91).
    void DivideSegment(const std::vector<TFigure*>& figures);
    // Deletes the segment as a selection of its own (undo group message 99): the cable is cut.
    void DeleteSegment(TSegmentFigure& segment);
    // The selected run of a cable's path (see CanJoinSelectedSegments) becomes one segment;
    // unless silent the list must hold five figures or more and be accepted.
    void JoinSegments(bool silent, const std::vector<TFigure*>& figures);
    // The list's figures are one unbroken run of one cable's path (a figure counts when it is
    // selected or a port of a selected device), from a port or node to a port or node.
    bool CanJoinSelectedSegments(const std::vector<TFigure*>& figures) const;
    // The list holds one figure, an inner node.
    bool IsSingleInnerNode(const std::vector<TFigure*>& figures) const;
    // Joins a free port circle or a cable-end node with the port circle or cable-end node
    // found within reach (FindCoincidentPoint): two ports by a new cable, a node into a port,
    // two nodes into one cable.
    void JoinPoint(TFigure& circle);
    // JoinPoint for every port circle of each listed device symbol and each listed node.
    void JoinPointsOfList(const std::vector<TFigure*>& figures);
    void JoinPointsOfSelection();
    void JoinPointsOfFigure(TFigure& figure) override;
    // Another cable-end node (first, then last path figure of each cable) or port circle whose
    // centre lies less than 10 units from the circle's; the first found, or nullptr. A node is
    // moved onto it; a port circle's device is moved so that the port lies on a found node.
    TFigure* FindCoincidentPoint(TFigure& circle);
    // Before the selection moves: the end figures of selected segments join the selection, and
    // so does every segment between two moving figures.
    void PrepareSelectionForMove();
    // Pen and fill of the cable's end figures and inner nodes for the flag (also stored as the
    // sheet's flag): ports grey / red, inner nodes green / blue, end nodes blue.
    void ColourCableNodes(TCavo& cable, bool flag);
    // Gives every cable of the article the line style (each change recorded).
    void ApplyCableStyle(const QString& code, const QString& libraryId, int32_t penColor, int32_t penWidth,
                         int32_t penStyle);
    // The scale the sheet-scale form proposes for the cable: none (0).
    int32_t GetProposedScale(const TCavo& cable) const;

    // ---- articles and substitution
    // A device or cable is made from a catalogue item when its code and library identity equal
    // the item's exactly. Nothing here acts on a frozen sheet (the lists come back empty); the
    // substitutions do nothing in mode 4 either.
    //
    // CreateDeviceFromItem with the project's insertion item (and the library it was chosen
    // in); nullptr when none is chosen or on a frozen sheet.
    std::unique_ptr<TDispositivo> CreateDeviceFromCurrentItem(int32_t x, int32_t y);
    // The device tool's click: that device, added to the sheet's device list.
    TDispositivo* CreateDeviceAt(int32_t x, int32_t y) override;
    // The catalogue items the devices (whose symbol is selected) and the cables (the valid
    // cables of the selected segments) are made from: each once, by library identity then code,
    // the project's own library first. EOndaError with message 109 (110 for a cable) when one
    // cannot be found. The items are the catalogue's.
    std::vector<TDispositivoLibreria*> GetDeviceItems() const;
    std::vector<TDispositivoLibreria*> GetSelectedDeviceItems() const;
    std::vector<TCavoLibreria*> GetCableItems() const;
    std::vector<TCavoLibreria*> GetSelectedCableItems() const;
    // Replaces the device by a device of the new item (looked for in the loaded libraries, the
    // project's own first), recording the replacement for undo (ReplaceDevice).
    void SubstituteDevice(TDispositivo& device, const TDispositivoLibreria& newItem);
    // In one undo group (message 102): every listed device still on the sheet marks the project
    // changed, and those made from oldItem are substituted by newItem.
    void SubstituteDevicesInList(const std::vector<TDispositivo*>& devices,
                                 const TDispositivoLibreria& oldItem, const TDispositivoLibreria& newItem);
    void SubstituteAllDevices(const TDispositivoLibreria& oldItem, const TDispositivoLibreria& newItem);
    // Over the devices whose symbol is selected.
    void SubstituteSelectedDevices(const TDispositivoLibreria& oldItem, const TDispositivoLibreria& newItem);
    // In one undo group (message 103): every listed cable still on the sheet marks the project
    // changed, and each one made from oldItem is replaced by a valid cable of newItem (the
    // project's own library first) that takes its place in the cable list, its path, label,
    // length and line style (the replacement is recorded for undo).
    void SubstituteCablesInList(const std::vector<TCavo*>& cables, const TCavoLibreria& oldItem,
                                const TCavoLibreria& newItem);
    void SubstituteAllCables(const TCavoLibreria& oldItem, const TCavoLibreria& newItem);
    // Over the cables of the selected port circles, nodes and segments, each cable once.
    void SubstituteSelectedCables(const TCavoLibreria& oldItem, const TCavoLibreria& newItem);
    // Selects the symbols of the devices and the segments and nodes of the cables made from the
    // listed items (device and cable items alike; a cable's port circles would take their
    // devices along) and deletes the selection without asking.
    void DeleteObjectsOfItems(const std::vector<TArticoloLibreria*>& items);
    // Puts a new device of the item (found in library) in the device's place: at its symbol's
    // top-left corner, with its parameters, turns and mirror, label (showing the new article),
    // device number, and the connector articles, test points and cable ends of the ports that
    // match (a cable end on a port without a match is left on a new node at the same place);
    // it takes the device's position in the device list and its figures the positions
    // of the device's figures in the drawing. beforeFreeing (when given) sees the new device
    // while both stand; then the device is taken off the sheet and freed. Not recorded for
    // undo. The new device; when anything fails the sheet is left as it was and the failure
    // goes on.
    TDispositivo& ReplaceDevice(TDispositivo& device, const TDispositivoLibreria& item,
                                const TLibreria* library,
                                const std::function<void(TDispositivo& replacement)>& beforeFreeing = {});

private:
    struct TLoadedDevice;
    struct TLoadedCable;
    std::vector<TLoadedDevice> LoadDevices(TStream& stream, bool restoreUIDs, bool keepDeviceNumbers);
    std::vector<TLoadedCable> LoadCables(TStream& stream, const std::vector<TDispositivo*>& devices,
                                         bool byUID);
    // Takes a device (and its symbol and port circles) off the sheet and frees it.
    void RemoveDevice(TDispositivo& device);
    void SaveStackingOrder(TStream& stream) const;
    void LoadStackingOrder(TStream& stream, const std::vector<TLoadedDevice>& devices,
                           const std::vector<TLoadedCable>& cables,
                           const std::array<std::vector<TFigure*>, 3>& layerFigures,
                           const std::array<int64_t, 3>& layerCounts, int32_t testPointCount);
    // The only selected figure; nullptr unless exactly one is selected.
    TFigure* OnlySelectedFigure() const;
    bool EditingRefused() const;

    TProjectLink& FProject;
    std::unique_ptr<TSheetDrawing> FDrawing;
    std::unique_ptr<TListDispositivi> FDevices;
    std::unique_ptr<TListCavi> FCables;
    std::unique_ptr<TListaMateriali> FMaterials;
    std::unique_ptr<TListProdottiPersonalizzati> FCustomProducts;
    std::unique_ptr<TListPrezziProdotto> FPrices;
    // The layer blocks (7, 8, 6) read by a headless sheet, written back as they were.
    std::array<QByteArray, 3> FLayerBlocks;
    // The stacking order (tag, position) read by a headless sheet.
    std::vector<std::pair<uint8_t, int32_t>> FStoredOrder;
    bool FFrozen = false;
    TSheetWorkMode FWorkMode = swmSelection;
    bool FPanMode = false;
    bool FColourConnectedNodes = true;
    bool FShowProgressiveIDs = false;
};

// The drawing of a sheet as the project views it beyond TSheetDrawing; nullptr when the
// sheet's drawing offers no such view (or the sheet has no drawing).
TProjectDrawingView* ViewOf(const TFoglio& sheet);

// A list of sheets; owns them and frees them from the last to the first.
class TListFogli {
public:
    TListFogli() = default;
    ~TListFogli();
    TListFogli(const TListFogli&) = delete;
    TListFogli& operator=(const TListFogli&) = delete;

    static QString ClassName() { return QStringLiteral("TListFogli"); }
    static QString GetVersion() { return StreamUtil::Version; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TFoglio& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the sheet; its Owner becomes this list.
    TFoglio& Add(std::unique_ptr<TFoglio> sheet);
    // Puts the sheet at index (0..Count()); its Owner becomes this list.
    TFoglio& Insert(int index, std::unique_ptr<TFoglio> sheet);
    int IndexOf(const TFoglio* sheet) const;
    // Takes the sheet out and hands it over; it has no owner list any more.
    std::unique_ptr<TFoglio> Extract(int index);

    // tag 1 "TListFogli", 2 "1.0", 3 the count, then each sheet's record.
    void SaveToStream(TStream& stream) const;
    // A damaged record raises and returns nothing; a count of 0 or less reads no sheet.
    static std::unique_ptr<TListFogli> LoadFromStream(TProjectLink& project,
                                                      TSheetDrawingFactory* drawingParent, TStream& stream,
                                                      TStatusPanel* panel1, TStatusPanel* panel2);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TFoglio>> FItems;
};
