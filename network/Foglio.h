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
#include "Stream.h"
#include "UID.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TCavo;
class TCavoLibreria;
class TDispositivoLibreria;
class TLibreria;
class TListFogli;
class TStatusPanel;
class TTestPoint;

// The work modes of a sheet.
enum TSheetWorkMode : int {
    swmSelection = 0,
    swmCable = 1,
    swmDevice = 2,
    swmFreeLine = 3,
    swmCalculation = 4,
    swmList = 5
};

// Page layouts of Paper.
enum TSheetPaper : int32_t { spA0 = 0, spA4 = 4, spCustom = 11 };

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
    bool IsFrozen() const { return FFrozen; }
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
    int GetWorkMode() const { return FWorkMode; }
    // 0-4 also set the drawing's tool; a frozen sheet takes only 5, else 0. Switches panning
    // off and tells the project.
    void SetWorkMode(int mode) override;
    // On only in modes 0 and 4; otherwise off, and the project is told it is off.
    void SetPanMode(bool on);
    bool GetPanMode() const { return FPanMode; }
    void SetColourConnectedNodes(bool on) { FColourConnectedNodes = on; }
    bool GetColourConnectedNodes() const { return FColourConnectedNodes; }
    // When it changes: deselects every layer and shows or hides layer 4 "ProgressiveID".
    void SetShowProgressiveIDs(bool show);
    bool GetShowProgressiveIDs() const { return FShowProgressiveIDs; }

    // ---- commands
    // The sheet form "Tfm_params_foglio" (read-only on a frozen sheet); nothing in mode 4.
    // true when the sheet took the form's values.
    bool EditProperties();
    // 1 to the front, 2 to the back, with its undo action; nothing for another code, on a
    // frozen sheet or in mode 4.
    void OrderSelection(int code);
    // The alignment of code 1-8 (AlignmentValues), with its undo action; nothing on a frozen
    // sheet or in mode 4.
    void AlignSelection(int code);
    // The drawing's alignment values (first vertical, second horizontal) of an align code.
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
    bool ReplaceMissingFonts();

    // ---- cable lengths
    // The sum of the lengths of the path's segments, drawing units.
    double GetDrawnCableLength(const TCavo& cable) const;
    // The drawn length at the sheet's scale, metres.
    double ComputeCableLengthFromScale(const TCavo& cable) const;
    // Every cable with an entered length other than 0 takes its length at the sheet's scale
    // (undo group message 275); its length label follows when it showed the old length.
    void RecalculateCableLengths();

    // Undo is recorded (the settings' switch).
    static bool UndoOn();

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
    int FWorkMode = swmSelection;
    bool FPanMode = false;
    bool FColourConnectedNodes = true;
    bool FShowProgressiveIDs = false;
};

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
