#pragma once
// The least the devices, cables and the sheet's drawing ask of the sheet they stand on and of
// the project that sheet belongs to. The sheet (TFoglio) and the project (TProgetto) implement
// these; a device or cable whose list has no sheet (a reading buffer, a test, a headless tool)
// asks nothing, and a drawing made without a sheet (the off-screen symbol renderer) never
// calls them.
//
// The operations of the editing road (work modes, device insertion, undo recording) have
// defaults that do nothing and find nothing: they are what a sheet that is never edited (a
// headless tool's sheet, a test's) answers. The program's sheet and project override them all.
// A default that reads or frees what a higher subject declares is defined beside it (with the
// libraries, the ports, the devices, the prices), so that this folder includes none of them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TArticoloLibreria;
class TAzioneUndo;
class TBillProject;
class TCavoLibreria;
class TDeviceSymbol;
class TDispositivo;
class TDispositivoLibreria;
class TFigure;
class TLibreria;
class TListDispositivi;
class TListLibrerie;
class TListPuntatori;
class TOndaObject;
class TPrezziProdotto;
class TProdottoAggiuntivo;
class TPuntoContatto;
class TSchematicDrawing;
class TSheetLink;
class TUndoFactory;
enum TSheetWorkMode : int; // SchematicLinks.h

// The edits of the sheet that are recorded for undo; the project turns each into its undo
// action. Edits that change an object are recorded before the change (the action keeps the
// old state), insertions after it.
enum class TUndoEdit {
    DeviceInserted,    // a device was placed on the sheet (object: the device)
    LabelInserted,     // a label was made for a device or a cable (object: the label's owner)
    LabelMoved,        // a label is about to be realigned (object: the label)
    LabelChanged,      // a label's text and font are about to change (object: the label)
    CableStyleChanged, // a cable's three line-style values are about to change (object: the cable)
    CableLengthChanged // a cable's length is about to change (object: the cable)
};

class TProjectLink {
public:
    virtual ~TProjectLink() = default;
    // The next device number of the project.
    virtual int NextDeviceNumber() = 0;
    // A change of the network: the project becomes modified and, with resultsInvalid, its
    // calculation results invalid.
    virtual void MarkChanged(bool modified, bool resultsInvalid) = 0;
    // The article text of the catalogue device item (code, library identifier), the project's
    // own library first; empty when there is none.
    virtual QString FindDeviceArticle(const QString& code, const QString& libraryId) = 0;
    // The symbol picture of that item (its stored picture record), empty when there is none.
    virtual QByteArray FindDeviceSymbol(const QString& code, const QString& libraryId) = 0;
    // The network changed since the last successful calculation (or none was made): results
    // shown now, such as a test point's values, are out of date.
    virtual bool ResultsInvalid() const { return true; }
    // No test point of the project carries the name (letter case counts); true by default.
    virtual bool IsTestPointNameFree(const QString& name) const { return true; }
    // The names of every test point of the project; none by default.
    virtual QStringList TestPointNames() const { return {}; }
    // The name a new test point is proposed: "TP1" when free, else "TP2", "TP3" ...
    QString NextTestPointName() const;

    // ---- the editing road ---------------------------------------------------------------
    // The listeners (the main window) learn that a sheet's work mode changed.
    virtual void NotifyWorkModeChanged() {}
    // The symbol picture record of the catalogue device item that a click in work mode 2
    // inserts (as FindDeviceSymbol gives it); empty when no item is chosen.
    virtual QByteArray InsertDeviceSymbol() { return {}; }
    // A new device of that item, in no list, with the item's library reference: the scratch
    // device whose parameters are asked before the insertion. nullptr when no item is chosen.
    virtual std::unique_ptr<TDispositivo> CreateInsertDevice();
    // Opens an undo group with the caption for the sheet (freeing a group left open), and
    // closes it, passing it to the undo list. Nothing happens while undo is off.
    virtual void BeginUndoGroup(const QString& caption, TSheetLink& sheet) {}
    virtual void EndUndoGroup() {}
    // Records one edit of an object of the sheet in the open group (or on the undo list when
    // none is open). Nothing happens while undo is off or during an undo or redo.
    virtual void RecordUndo(TUndoEdit edit, TSheetLink& sheet, TOndaObject& object) {}
    // Records the replacement of an object of the sheet by another of the same role (a cable
    // by one of another article), after the new one was made and before the old one goes.
    virtual void RecordReplacement(TSheetLink& sheet, TOndaObject& newObject, TOndaObject& oldObject) {}
    // Records the selection of the sheet's drawing before it is brought to the front or sent to
    // the back (align false, both values 0) or aligned (align true: the vertical value first,
    // the horizontal second, as the drawing's alignment takes them).
    virtual void RecordSelectionArrangement(TSheetLink& sheet, bool align, int first, int second) {}
    // The maker of undo actions while edits are recorded (undo on, no undo or redo running, a
    // schematic that makes actions); nullptr otherwise: the caller then records nothing.
    virtual TUndoFactory* UndoRecorder() { return nullptr; }
    // Records an action made by UndoRecorder in the open group (or on the undo list when none
    // is open); nothing for no action.
    virtual void AddUndo(std::unique_ptr<TAzioneUndo> action) {}
    // Only the modified flag (the results keep their state).
    virtual void SetModified(bool flag) {}
    // The listeners learn the pan button's state.
    virtual void NotifyPanModeChanged(bool down) {}

    // ---- the catalogue ---------------------------------------------------------------------
    // The loaded libraries (the project's own library set in them); nullptr by default.
    virtual TListLibrerie* Libraries() const { return nullptr; }
    // The installed items that the modified articles of the project's own library supersede;
    // nullptr when there is none (as by default).
    virtual const std::vector<TArticoloLibreria*>* GetSupersededItems() const { return nullptr; }
    // The device (cable) item of the code: in the project's own library first when asked and
    // present, else in the loaded library with that identifier. false (both nullptr) when there
    // is none, as by default.
    virtual bool FindDeviceItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                                TLibreria*& library, TDispositivoLibreria*& item) const;
    virtual bool FindCableItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                               TLibreria*& library, TCavoLibreria*& item) const;
    // The library identity a new device or cable takes from an item found in library: the
    // item's own for the project's own library, else the library's identifier (by default the
    // library's, the item's without a library).
    virtual QString LibraryIdFor(const TArticoloLibreria& item, const TLibreria* library) const;
    // The port of device that a stored cable end names (the stored port's place and kind),
    // following catalogue items whose ports moved; by default the port at the stored place with
    // the stored kind (TListPC::FindByPositionAndKind). nullptr when there is none.
    virtual TPuntoContatto* FindCorrespondingPoint(TDispositivo& device, const TPuntoContatto& stored);
    // Gives every cable of the article on the unfrozen sheets the line style. Nothing by default.
    virtual void ApplyCableStyleEverywhere(const QString& code, const QString& libraryId, int32_t penColor,
                                           int32_t penWidth, int32_t penStyle) {}

    // ---- prices and bills of materials --------------------------------------------------
    // What the bills of materials ask of the project; nullptr by default (no bill can be read).
    virtual TBillProject* BillProject() { return nullptr; }
    // What a frozen sheet keeps of the item's prices today (code, library identity and its
    // three price figures); nullptr by default.
    virtual std::unique_ptr<TPrezziProdotto> FrozenPrices(const TArticoloLibreria& item,
                                                          const QString& libraryId) const;
    // A copy of the additional product with today's price figures; nullptr by default.
    virtual std::unique_ptr<TProdottoAggiuntivo> FrozenProduct(const TProdottoAggiuntivo& product) const;

    // ---- the links between sheets -------------------------------------------------------
    // The device lists of every sheet of the project, frozen copies included, in the sheets'
    // tree order; none by default and while the project is being freed.
    virtual std::vector<TListDispositivi*> SheetDeviceLists() { return {}; }
    // Makes the sheet current (its listeners are told to show it) and scrolls its drawing so
    // that the figure comes into view. Nothing by default.
    virtual void ShowSheetFigure(TSheetLink& sheet, TFigure& figure) {}
};

class TSheetLink {
public:
    virtual ~TSheetLink() = default;
    // The project of the sheet; never nullptr.
    virtual TProjectLink& Project() = 0;
    // The sheet's drawing; nullptr when the sheet is not shown by one.
    virtual TSchematicDrawing* Drawing() = 0;
    // A frozen copy of a sheet (read-only, with its own prices); false by default.
    virtual bool IsFrozen() const { return false; }

    // ---- the editing road ---------------------------------------------------------------
    // The sheet goes to the work mode (the sheet sets its drawing's mode through it).
    virtual void SetWorkMode(TSheetWorkMode mode) {}
    // Creates a device of the project's insertion item in the sheet's device list with its
    // symbol placed with its top-left corner at (x, y) and its port circles; nullptr when no
    // item is chosen or the sheet is a frozen copy.
    virtual TDispositivo* CreateDeviceAt(int32_t x, int32_t y) { return nullptr; }
    // Joins each port circle of a device symbol (or a node) with a free port circle or node
    // lying exactly at the same place.
    virtual void JoinPointsOfFigure(TFigure& figure) {}
    // A new device symbol made of the member figures (in drawing units, relative to the
    // symbol's top-left corner at (0, 0)) on the drawing and layer of like, appended to the
    // drawing's figures and showing no device yet; the comb rebuilds its symbol with it.
    // nullptr when the sheet makes none (the default).
    virtual TDeviceSymbol* NewDeviceSymbol(TDeviceSymbol& like,
                                           std::vector<std::unique_ptr<TFigure>> members);
};

// Whether the parameter forms only show what stands on the sheet: the sheet is a frozen copy or
// its drawing is read-only. false for no sheet.
bool SheetReadOnly(TSheetLink* sheet);

// A device that carries the signal from one sheet to another (the outgoing and the incoming
// sheet link): its link name and the partner of that name, shown on its own sheet.
class TSheetLinkDevice {
public:
    virtual ~TSheetLinkDevice() = default;
    virtual QString LinkName() const = 0;
    // Makes the partner's sheet current and scrolls its drawing to the partner's symbol.
    virtual void ShowPartner() = 0;
};

// The program's UID registry. Made and owned by the start-up routine, which sets this pointer;
// null before that (UIDs are then written without being registered).
extern TListPuntatori* ListaPuntatori;
// Records object under uid in that registry, as a writer of UIDs does so that undo finds the
// object again; nothing without a registry, an object or a UID.
void RegisterUID(const QString& uid, TOndaObject* object);
// Gives object the UID and points the registry's entry at it (TListPuntatori::Rebind, which
// raises for a UID it does not hold); an empty UID is left alone.
void RebindUID(TOndaObject& object, const QString& uid);
