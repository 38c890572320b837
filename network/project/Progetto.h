#pragma once
// The project document: one open schema with its tree of sheet groups and sheets, its own bill
// of materials, activities, price overrides, custom products, financial parameters, currency,
// customer and installer texts, the calculation driver, the undo and redo lists and the view
// state of the sheets. The main window owns exactly one project; every editing command reaches
// the model through it.
//
// The project never opens a window. It talks back to the main window through two listener
// lists (progress sinks and project-event sinks; with no listener nobody is told) and through
// the host the main window gives it (the results frame, the bill-of-materials frame, the
// modified panel); messages, questions and forms go through the UI services. A project made
// without a host (a test, a headless tool) shows nothing and works all the same.
//
// Devices, cables, labels and the sheet's drawing reach the project through TProjectLink; the
// calculation driver through TCalculationProject; the results frame's four buttons through
// TResultsNavigator.
//
// Record fields (tagged field stream; texts, 4-byte integers, booleans, 10-byte reals and
// date-times):
//   1 "TProgetto", 2 "1.0", 3 Name, 4 Description, 5 CreationDate, 6 SaveDate, 7 ThirdDate,
//   8 Author, 9 Release, 10 InstallationCurrency, 11 InstallationNation, 12 currency code,
//   13 currency symbol, 14 currency decimals, 15 UseDefaultCurrency, 16 ConversionFactor,
//   17 the device-number counter, 18-24 the seven percentages of Financial (margin, list
//   discount, VAT 1, VAT 2, extra costs on the project, on products, on labour), 25
//   FinancialExtra, 26-29 Quote.DiscountKind, ShowDiscount, VatRate1, ShowVat, 30
//   Quote.PriceKind, 31 OfferNumber, 32 OfferDate, 33 OrderNumber, 34 OrderDate, 35
//   Installation, 36-48 the customer texts, 49-55 the installer texts, 56
//   Quote.GroupProjectCosts.

#include "Calcolo.h"
#include "CriteriRicerca.h"
#include "FoglioDrawing.h"
#include "FrameCalcolo.h"
#include "Impostazioni.h"
#include "ListaMateriali.h"
#include "ModelLinks.h"
#include "Prezzi.h"
#include "Stream.h"
#include "Undo.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class IProgressSink;
class TArticoloLibreria;
class TAzioneUndo;
class TCavo;
class TCavoLibreria;
class TDispositivo;
class TDispositivoLibreria;
class TDxfPictureLoader;
class TFigure;
class TFoglio;
class TGruppoFogli;
class TLibreria;
class TLinkFrom;
class TLinkTo;
class TMetafile;
class TListGruppiFogli;
class TListLibrerie;
class TListaMateriali;
class TPortFigure;
class TProgetto;
class TPuntoContatto;
class TSheetDrawingFactory;
struct TSheetPicture;
struct TSheetPictureOptions;
class TStatusPanel;
class TTestPoint;
class TValuta;
enum class TMiscTarget;

// The places of the five style values of a figure style.
enum TFigureStyleValue : size_t { fsPenColor = 0, fsBrushColor = 1, fsPenWidth = 2, fsPenStyle = 3, fsBrushStyle = 4 };

// The style of a figure as the drawing reports it and as new free figures take it: the five
// style values (in the order of TFigureStyleValue), a font name and a font size.
struct TFigureStyle {
    std::array<int, 5> Values{};
    QString FontName;
    int FontSize = 0;
    friend bool operator==(const TFigureStyle&, const TFigureStyle&) = default;
};

// The style of new free figures until the main window hands over its own: a black solid pen
// 1 wide and a white solid brush, no font.
inline TFigureStyle InitialFigureStyle() {
    TFigureStyle style;
    style.Values[fsPenColor] = 0;
    style.Values[fsBrushColor] = 0xFFFFFF;
    style.Values[fsPenWidth] = 1;
    style.Values[fsPenStyle] = 0;
    style.Values[fsBrushStyle] = 0;
    return style;
}

// What the project tells the main window, in the order of the window's interface.
class IProjectEvents {
public:
    virtual ~IProjectEvents() = default;
    // Go back to the selection tool.
    virtual void SelectTool() = 0;
    // The current sheet's working mode changed.
    virtual void WorkModeChanged() = 0;
    // The pan button's state.
    virtual void PanModeChanged(bool down) = 0;
    virtual void UndoRedoChanged(bool canUndo, bool canRedo, const QString& undoCaption,
                                 const QString& redoCaption) = 0;
    // The style of the selection: kind 0 none, 1 line (pen values), 2 closed figure (pen and
    // brush values), 3 text (font values).
    virtual void SelectionStyle(int kind, const TFigureStyle& style) = 0;
    virtual void ZoomChanged(int percent) = 0;
    // Select the sheet in the project tree and show it.
    virtual void ShowSheet(TFoglio& sheet) = 0;
    // Refresh the library views.
    virtual void LibrariesChanged() = 0;
};

// The calculation results frame as the project drives it.
class TResultsFrame {
public:
    virtual ~TResultsFrame() = default;
    // Shows a copy of the port's channels.
    virtual void ShowPoint(const TPuntoContatto& port) = 0;
    // The status light: 0-5 (3: results out of date).
    virtual void SetState(int state) = 0;
    // Frees the displayed channels (before the project frees the frame).
    virtual void ReleaseChannels() = 0;
    // Height of the channel grid in pixels.
    virtual int GridHeight() const = 0;
    virtual void SetGridHeight(int height) = 0;
};

// The bill-of-materials frame, shown in place of the drawing in the list view.
class TMaterialsFrame {
public:
    virtual ~TMaterialsFrame() = default;
    virtual void SetVisible(bool visible) = 0;
    // Resets the frame for one scope: a group or a sheet (both nullptr: the project).
    virtual void ShowNode(TGruppoFogli* group, TFoglio* sheet) = 0;
    // The scope's own editable list.
    virtual void SetNodeMaterials(TListaMateriali& materials) = 0;
    // Builds and shows the scope's total over those sheets and bills of materials.
    virtual void ShowTotal(const std::vector<TFoglio*>& sheets,
                           const std::vector<TListaMateriali*>& lists) = 0;
    // Prefill the add fields with an article, so that the user can add it to the list shown; a
    // frame without add fields ignores them.
    virtual void SelectLibraryDevice(TDispositivoLibreria& item) {}
    virtual void SelectLibraryCable(TCavoLibreria& item) {}
    virtual void SelectAdditionalProduct(TProdottoAggiuntivo& product) {}
    virtual void SelectLabour(TManodopera& labour) {}
    // Called before the project frees the frame.
    virtual void Release() = 0;
};

// What the main window gives its project. The project holds it without owning it; every
// operation may answer nothing.
class TProjectHost {
public:
    virtual ~TProjectHost() = default;
    // The results frame on the results area, answering its buttons through navigator.
    virtual std::unique_ptr<TResultsFrame> CreateResultsFrame(TResultsNavigator& navigator) {
        return nullptr;
    }
    // The bill-of-materials frame on the drawing area.
    virtual std::unique_ptr<TMaterialsFrame> CreateMaterialsFrame(TProgetto& project) { return nullptr; }
    // The modified panel of the status bar.
    virtual void SetModifiedText(const QString& text) {}
    // The control that hosts the sheets' drawings and the two status panels they report the
    // mouse position in; a headless project's sheets have no drawing.
    virtual TSheetDrawingFactory* SheetDrawings() { return nullptr; }
    virtual TStatusPanel* SheetStatusPanel(int index) { return nullptr; }
    // The progress form of an interactive calculation; not owned.
    virtual TProgressDisplay* CalculationProgress() { return nullptr; }
    // The maker of the schematic's undo actions, the one way edits are recorded for undo;
    // nullptr when the schematic makes none (nothing is then recorded).
    virtual TUndoFactory* UndoFactory() { return nullptr; }
    // The loader of DXF pictures; nullptr when the host has none (LoadDXFPicture then fails).
    virtual TDxfPictureLoader* DxfPictureLoader() { return nullptr; }
};

// A company as the project records its customer and its installer.
struct TCompanyTexts {
    QString Company;
    QString Address; // may hold line breaks
    QString VATNumber;
    QString Phone1;
    QString Phone2;
    QString Fax;
    QString EMail;
    friend bool operator==(const TCompanyTexts&, const TCompanyTexts&) = default;
};

// The installer block of the project (tags 49-55).
using TInstallerTexts = TCompanyTexts;

// The customer block of the project (tags 36-48): the company and two reference persons.
struct TCustomerTexts : TCompanyTexts {
    QString Reference1;
    QString Reference1Phone;
    QString Reference1EMail;
    QString Reference2;
    QString Reference2Phone;
    QString Reference2EMail;
    friend bool operator==(const TCustomerTexts&, const TCustomerTexts&) = default;
};

// The quote-print options kept with the project; the quote print dialog reads and writes them.
struct TQuoteOptions {
    bool DiscountKind = false;
    bool ShowDiscount = false;
    bool VatRate1 = true; // false: VAT rate 2
    bool ShowVat = false;
    int PriceKind = 1; // 1-based price kind of the quote
    bool GroupProjectCosts = false;
    friend bool operator==(const TQuoteOptions&, const TQuoteOptions&) = default;
};

// The ten view choices applied to every sheet that becomes current.
struct TViewChoices {
    bool Background = true; // layer 6 "Sfondo"
    bool Draw = true;       // layer 8 "Draw"
    bool TextDraw = true;   // layer 7 "TextDraw"
    bool Labels = true;     // layer 3 "Text"
    bool Grid = false;
    bool Ruler = false;
    bool DeviceNumbers = false; // layer 4 "ProgressiveID"
    bool Nodes = true;          // layer 2 "Nodi"
    bool ColourConnectedNodes = true;
    bool TestPoints = true; // layer 5 "TestPoint"
    friend bool operator==(const TViewChoices&, const TViewChoices&) = default;
};

// The price kinds of GetItemPrice.
enum TPriceKind : int {
    pkList = 1,         // list price
    pkNetPurchase = 2,  // net purchase price
    pkTotalCost = 3,    // net purchase price with the extra costs
    pkSellingCosts = 4, // selling price with the extra costs
    pkNetSelling = 5,   // net selling price
    pkPurchase = 6      // as 2
};

class TProgetto : public TProjectLink,
                  public TCalculationProject,
                  public TResultsNavigator,
                  public TBillProject,
                  public TBillHolder {
public:
    // What the project shows: the sheet's drawing with the editing tools, the calculation
    // view, the bill of materials in place of the drawing (the list view).
    enum TViewMode : int { vmEditing = 0, vmCalculation = 1, vmList = 2 };

    // A new project in its bare state: the default project name, no groups (a project is
    // usable once a group with a sheet is added), empty lists, counter 0, not modified, results
    // invalid, the installation codes, the currency (a clone), the conversion factor and the
    // use-default-currency flag from the settings and the main library of libraries, offer and
    // order dates now, release "1", connector calculation on. None of the arguments is owned;
    // each may be null.
    TProgetto(TListLibrerie* libraries, TLibreria* conversionLibrary = nullptr, TProjectHost* host = nullptr);
    // Frees the groups with every sheet; writes the results grid height back into the settings.
    ~TProgetto() override;
    // What the project's end keeps of it in the settings: the results frame's grid height. Its
    // destructor does so, and so does the program's end, which leaves the project unfreed.
    void StoreFrameSettings() const;
    TProgetto(const TProgetto&) = delete;
    TProgetto& operator=(const TProgetto&) = delete;

    static QString ClassName() { return QStringLiteral("TProgetto"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // ---- identity and texts
    QString Name;
    QString Description;
    QString Author;
    QString Release = QStringLiteral("1");
    // The file the project was loaded from or saved to; empty for a new, converted or
    // read-only opened project.
    QString FileName;
    double CreationDate = 0; // date-time numbers
    double SaveDate = 0;
    double ThirdDate = 0; // kept as loaded
    QString OfferNumber;
    double OfferDate = 0;
    QString OrderNumber;
    double OrderDate = 0;
    QString Installation; // at most three lines in the dialog
    TCustomerTexts Customer;
    TInstallerTexts Installer;

    // ---- currency and nation
    QString InstallationCurrency; // code of the default currency when made or last accepted
    QString InstallationNation;   // code of the main library's nation, same rule
    double ConversionFactor = 1.0;
    bool UseDefaultCurrency = true;
    const TValuta& Currency() const { return *FCurrency; }
    // The factor, and a new currency with code as code and name, the decimals and the symbol.
    void SetCurrency(const QString& code, int decimals, const QString& symbol, double conversionFactor);
    void SetUseDefaultCurrency(bool flag) { UseDefaultCurrency = flag; }

    // ---- financial parameters and options
    // Margin, list discount, VAT 1 and 2, extra costs on the project, products and labour.
    TFinancialDefaults Financial;
    // The eighth financial value: stored and loaded as is, edited by no dialog.
    double FinancialExtra = 0;
    bool ConnectorCalculation = true;
    TQuoteOptions Quote;

    // ---- owned lists
    TListGruppiFogli& Groups() const { return *FGroups; }
    TListaMateriali& Materials() const { return *FMaterials; }
    TListAttivita& Activities() const { return *FActivities; }
    void SetActivities(std::unique_ptr<TListAttivita> list);
    TListPrezziProdotto& PriceList() const { return *FPriceList; }
    void SetPriceList(std::unique_ptr<TListPrezziProdotto> list);
    TListProdottiPersonalizzati& CustomProducts() const { return *FCustomProducts; }
    void SetCustomProducts(std::unique_ptr<TListProdottiPersonalizzati> list);
    TCalcoloDistribuzione& Calculation() { return *FCalculation; }

    // ---- references
    TListLibrerie* Libraries() const override { return FLibraries; }
    TLibreria* ConversionLibrary() const { return FConversionLibrary; }
    TProjectHost* Host() const { return FHost; }
    // What the sheets are made with (the host's).
    TSheetDrawingFactory* SheetDrawings() const;
    TStatusPanel* SheetStatusPanel(int index) const;
    // The project's own library of embedded items; nullptr until one is needed.
    TLibreria* ProjectLibrary() const { return FProjectLibrary.get(); }
    void SetProjectLibrary(std::unique_ptr<TLibreria> library);

    // ---- record fields (tags 1-56; the blocks that follow them are the project file's)
    // Writes the fields as the project stands.
    void SaveRecordFields(TStream& stream) const;
    // Reads tags 1-56 into the project: tags 12-16 as SetCurrency and UseDefaultCurrency, tag
    // 17 into the device-number counter. One StepProgress after tags 9, 17, 24 and 56. A wrong
    // tag or class name raises EStreamError; the fields read before it keep their new values.
    void LoadRecordFields(TStream& stream);

    // ---- listeners (not owned; a listener added twice is told twice)
    void AddProgressListener(IProgressSink& listener);
    // Drops the first entry of that listener, if any.
    void RemoveProgressListener(IProgressSink& listener);
    void AddEventListener(IProjectEvents& listener);
    void RemoveEventListener(IProjectEvents& listener);
    int ProgressListenerCount() const { return static_cast<int>(FProgressListeners.size()); }
    int EventListenerCount() const { return static_cast<int>(FEventListeners.size()); }
    void BeginProgress(int steps, const QString& caption);
    void StepProgress();
    void NotifySelectTool();
    void NotifyWorkModeChanged() override;
    void NotifyPanModeChanged(bool down) override;
    // Can undo, can redo and the captions of the top actions (empty for an empty list).
    void NotifyUndoRedoChanged();
    void NotifySelectionStyle(int kind, const TFigureStyle& style);
    void NotifyZoomChanged(int percent);
    void NotifyShowSheet(TFoglio& sheet);
    void NotifyLibrariesChanged();

    // ---- state
    // The modified panel shows message 237 "Modificato", or nothing.
    void SetModified(bool flag) override;
    bool IsModified() const { return FModified; }
    // Invalidating valid results switches the test points' values off and puts the results
    // frame in the state of nothing to check; either way the point shown in the calculation
    // view is forgotten.
    void SetResultsInvalid(bool flag);
    bool ResultsInvalid() const override { return FResultsInvalid; }
    void MarkChanged(bool modified, bool resultsInvalid) override;
    void SetResultsState(TCalcoloDistribuzione::TOutletState state);
    // The results frame takes the calculation driver's worst outlet state.
    void RefreshResultsState();
    TViewMode GetViewMode() const { return FViewMode; }

    // ---- sheets and working modes
    TFoglio* CurrentSheet() const { return FCurrentSheet; }
    // The editing tools, the calculation view or the list view; false only when the calculation
    // failed (the results frame then shows nothing to check and the sheet's mode is unchanged).
    bool SetWorkMode(TSheetWorkMode mode);
    void SetCurrentSheet(TFoglio* sheet, bool force);
    // Each applies the choice to the current sheet and remembers it.
    void SetShowBackgroundLayer(bool visible);
    void SetShowDrawLayer(bool visible);
    void SetShowTextDrawLayer(bool visible);
    void SetShowLabels(bool visible);
    void SetShowProgressiveIDs(bool visible);
    void SetShowNodes(bool visible);
    // The draw box's grid and the panel's rulers of the current sheet at once; every other
    // sheet as it becomes current.
    void SetShowGrid(bool visible);
    void SetShowRuler(bool visible);
    void SetShowTestPoints(bool visible);
    void SetColourConnectedNodes(bool flag);
    // Stores the ten choices; they take effect at the next SetCurrentSheet.
    void SetViewChoices(const TViewChoices& choices) { FView = choices; }
    const TViewChoices& ViewChoices() const { return FView; }
    void SetDefaultFigureStyle(const TFigureStyle& style) { FDefaultStyle = style; }
    const TFigureStyle& DefaultFigureStyle() const { return FDefaultStyle; }
    // Deselects every layer of every sheet's drawing.
    void ClearAllSelections();
    void HideLayerOnAllSheets(int layer);

    // ---- the group tree (each marks the project changed when it acts)
    // A new group appended to parent (the root list or a group's sub-groups), named with
    // NextGroupName.
    TGruppoFogli& AddSheetGroup(TListGruppiFogli& parent);
    // Refused (false) while the group has sheets or sub-groups, or when it is the project's
    // only group at any depth; the project is marked changed either way.
    bool DeleteSheetGroup(TGruppoFogli& group);
    // A new sheet appended to the group's sheets, named with NextSheetName.
    TFoglio& AddSheet(TGruppoFogli& group);
    // A frozen copy is always deleted; another sheet only while the project has at least two
    // unfrozen sheets; a sheet the group does not hold is not. Its undo actions are dropped;
    // when it was the current sheet, none is current until the main window makes one so.
    bool DeleteSheet(TFoglio& sheet, TGruppoFogli& group);

    // ---- collections, in tree order (new lists; the elements are not owned)
    // A group's sub-groups (recursively) before the group itself.
    std::vector<TGruppoFogli*> GetAllGroups() const;
    std::vector<TFoglio*> GetAllSheets() const;
    std::vector<TFoglio*> GetUnfrozenSheets() const;
    std::vector<TFoglio*> GetFrozenSheets() const;
    TFoglio* FirstUnfrozenSheet() const;
    int CountUnfrozenSheets() const;
    std::vector<TDispositivo*> GetAllDevices() const;
    std::vector<TCavo*> GetAllCables() const;
    std::vector<TDispositivo*> GetUnfrozenDevices() const;
    std::vector<TCavo*> GetUnfrozenCables() const;
    // Every group's bill of materials and every unfrozen sheet's, each once: per top-level
    // group its own, then the same walk in each sub-group, then its unfrozen sheets'. The
    // project's own bill of materials is not in it.
    std::vector<TListaMateriali*> GetAllBOMs() const;
    // The test points of every sheet, in sheet and device order.
    std::vector<TTestPoint*> GetAllTestPoints() const;
    // The group whose sheet list holds the sheet; nullptr when none does.
    TGruppoFogli* GroupOfSheet(const TFoglio& sheet) const;
    // Hides the drawing of every sheet but the current one.
    void HideOtherSheetDrawings();

    // ---- undo (while undo is off in the settings, groups do nothing and actions are freed)
    // Opens a group (for the sheet, when given), freeing a group left open.
    void BeginUndoGroup(const QString& caption, TFoglio* sheet);
    void BeginUndoGroup(const QString& caption, TSheetLink& sheet) override;
    // Closes the open group and records it; EOndaError with message 115 when none is open.
    void EndUndoGroup() override;
    // Closes the open group and frees it; EOndaError with message 115 when none is open.
    void CancelUndoGroup();
    bool UndoGroupOpen() const { return FUndoGroup != nullptr; }
    // Records an action: freed while replaying or with undo off; into the open group; else
    // onto the undo list within the settings' limits, emptying the redo list.
    void AddUndoAction(std::unique_ptr<TAzioneUndo> action);
    void RecordUndo(TUndoEdit edit, TSheetLink& sheet, TOndaObject& object) override;
    void Undo();
    void Redo();
    bool Replaying() const { return FReplaying; }
    const TListUndo& UndoList() const { return FUndoList; }
    const TListUndo& RedoList() const { return FRedoList; }
    // Frees the actions of the sheet in both lists (and the open group's, if it is the
    // sheet's).
    void RemoveUndoActionsOfSheet(const TFoglio* sheet);

    // ---- device numbers
    // The counter + 1, which is also stored.
    int NextDeviceNumber() override;
    int DeviceNumberCounter() const { return FDeviceNumber; }
    void SetDeviceNumberCounter(int value) { FDeviceNumber = value; }
    // The counter becomes the highest device number on any sheet (0 without devices).
    void RecountDeviceNumbers();
    // Every device of every sheet by ascending device number (zero-padded to eleven digits
    // and compared as text); equal numbers all kept.
    std::vector<TDispositivo*> DevicesByNumber() const;

    // ---- pictures
    // The DXF file as a transparent metafile whose longer side is 5 m (500000 hundredths of a
    // millimetre), through the host's DXF picture loader; the caller owns it. EOndaError when
    // the file cannot be read, holds nothing to draw, or no loader is installed.
    std::unique_ptr<TMetafile> LoadDXFPicture(const QString& fileName) const;

    // ---- default names and name checks (names compare exactly)
    QString NextSheetName() const;
    // False when a sheet (frozen copies included) has exactly the name, or a name that begins
    // with it followed by a blank.
    bool IsSheetNameFree(const QString& name) const;
    QString NextGroupName() const;
    bool IsGroupNameFree(const QString& name) const;
    bool IsTestPointNameFree(const QString& name) const override;
    QStringList TestPointNames() const override;
    QString NextLinkName();
    bool IsLinkNameFree(const QString& name);
    // The first link of the name in tree order; nullptr when none.
    TLinkTo* FindLinkTo(const QString& name);
    TLinkFrom* FindLinkFrom(const QString& name);

    // ---- catalogue look-ups
    // The device (cable) item of code: in the project library first when asked and present;
    // else in the first loaded library with that identifier, and for the maker's main
    // catalogue also in the withdrawn-articles library. false (both nullptr) when not found.
    bool FindDeviceItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                        TLibreria*& library, TDispositivoLibreria*& item) const override;
    bool FindCableItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                       TLibreria*& library, TCavoLibreria*& item) const override;
    // The same, the project library first; nullptr when not found.
    TDispositivoLibreria* FindDeviceItem(const QString& code, const QString& libraryId) override;
    TCavoLibreria* FindCableItem(const QString& code, const QString& libraryId) override;
    // The library identity a new device or cable takes from an item found in library: the
    // item's own for the project library, else the library's.
    QString LibraryIdFor(const TArticoloLibreria& item, const TLibreria* library) const override;
    QString FindDeviceArticle(const QString& code, const QString& libraryId) override;
    QByteArray FindDeviceSymbol(const QString& code, const QString& libraryId) override;
    // The item (and its library) a click inserts and the item new cables take.
    void SetInsertDeviceItem(TDispositivoLibreria* item, TLibreria* library);
    void SetInsertCableItem(TCavoLibreria* item, TLibreria* library);
    TDispositivoLibreria* GetInsertDeviceItem() const { return FInsertDevice; }
    TLibreria* GetInsertDeviceLibrary() const { return FInsertDeviceLibrary; }
    TCavoLibreria* GetInsertCableItem() const { return FInsertCable; }
    QByteArray InsertDeviceSymbol() override;
    std::unique_ptr<TDispositivo> CreateInsertDevice() override;

    // ---- prices (ProgettoPrezzi.cpp)
    // The price of a catalogue item, an additional product or a labour item of the kind
    // (TPriceKind; any other kind 0), counted on sheet (nullptr: the project's prices; a frozen
    // copy answers from its own price list and custom products, 0 for what they lack).
    double GetItemPrice(const TBillSheet* sheet, const TArticoloLibreria& item, int kind) const;
    double GetItemPrice(const TBillSheet* sheet, const TDispositivoLibreria& item, int kind) override;
    double GetItemPrice(const TBillSheet* sheet, const TCavoLibreria& item, int kind) override;
    double GetItemPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& product, int kind) override;
    double GetItemPrice(const TBillSheet* sheet, const TManodopera& labour, int kind) override;
    // What a frozen copy keeps of an item's prices today: code and library identity of the
    // item, and as kept list price, net purchase price and net selling price the project's
    // figures of kinds 1, 2 and 5 (the selling price without the extra costs, which are
    // added to it as for an unfrozen sheet), written as decimal numbers.
    std::unique_ptr<TPrezziProdotto> FrozenPrices(const TArticoloLibreria& item,
                                                  const QString& libraryId) const override;
    // A copy of an additional product whose list, purchase and selling price are the project's
    // figures of kinds 1, 2 and 5.
    std::unique_ptr<TProdottoAggiuntivo> FrozenProduct(const TProdottoAggiuntivo& product) const override;
    TBillProject* BillProject() override { return this; }
    const TListProdottiPersonalizzati& GetCustomProducts() override { return *FCustomProducts; }
    // The financial form (TFinancialParamsForm, DialoghiProgetto.h). Confirmed within the
    // form's limits (no percentage below 0; a custom currency with a symbol, 0 to 5 decimals
    // and a factor above 0): the values are taken and the project is modified; true.
    // Cancelled or out of those limits: nothing changes; false.
    bool EditFinancialParameters();
    // The custom-products editor over the project's list (TCustomProductsForm,
    // DialoghiPrezzi.h). What its "Copia" gives the general list is appended there at once and
    // the general file written, however the editor closed; confirmed, the project's list is
    // replaced and the project modified.
    bool EditCustomProducts();
    // The price form over the project's price overrides (TProductPricesForm, DialoghiPrezzi.h),
    // the project's articles in use offered apart. Confirmed, the project's list is replaced by
    // the answer (overrides without a value left out) and the project modified; true.
    bool EditPriceList();

    // ---- frozen copies and duplicates
    // A copy of the sheet in its group, with fresh device numbers, test point names (or
    // without test points) and link names; nullptr for a frozen copy.
    TFoglio* CopySheet(TFoglio& sheet, bool keepTestPoints);
    // A frozen copy named with the sheet's name, a blank and today's short date (and " (n)"
    // when taken) with its own prices; nullptr for a frozen copy.
    TFoglio* CreateFrozenCopy(TFoglio& sheet);
    TFoglio* CreateFrozenCopy(TFoglio& sheet, const QDate& today);

    // ---- article substitution (FoglioArticoli.cpp)
    // The commands "Sostituzione Articolo" and "Sostituzione Cavo": nothing on a frozen current
    // sheet. The device (cable) articles used by the selection of the current sheet, else by the
    // whole sheet, are offered with the replacements the loaded libraries and the project's own
    // hold for each (same layout; same cable kind), the excluded items (the superseded list of
    // a project file, when given) left out, in the form TSubstitutionForm (of devices or of
    // cables). Confirmed with both articles chosen, the article is replaced
    // in the selection, on the current sheet or on every sheet (frozen sheets and sheets in
    // the calculation view left alone), and the project is marked changed. An article in use
    // that no library holds is shown as an error (message 109 or 110) and nothing happens;
    // nothing either when there is none or no library is loaded.
    void SubstituteDevices(const std::vector<TArticoloLibreria*>* excluded = nullptr);
    void SubstituteCables(const std::vector<TArticoloLibreria*>* excluded = nullptr);

    // ---- calculation view
    // The port shown: the results frame shows it, the port shown before gets its plain
    // display, its sheet becomes current, and it gets the chosen display.
    void ShowPointResults(TPuntoContatto* point);
    // Every port of every unfrozen sheet gets its level display.
    void SetPointLevelDisplay(bool show);
    // Every test point's value display.
    void ShowTestPointValues(bool flag);
    // The port last shown in the calculation view; nullptr when none.
    TPuntoContatto* ShownPoint() const;
    // The driver's next point, first point of the next device, previous point, last point of
    // the previous device on the current sheet, shown; nothing when the driver has none.
    void ShowNextPoint();
    void ShowNextDevice();
    void ShowPreviousPoint();
    void ShowPreviousDevice();

    // ---- the bill of materials view
    void ShowSheetBOM(TFoglio& sheet);

    // ---- article lists (ProgettoArticoli.cpp; the rows are ArticoliStampa.h's)
    // The printable article list of a scope, priced with the price kind: the project (its bill
    // of materials, its unfrozen sheets and GetAllBOMs), a sheet group (its bill, its unfrozen
    // sheets and the bills below it), an unfrozen sheet (its bill and the sheet) or a frozen
    // sheet (the same, priced from the sheet's own prices). nullptr for any other scope.
    std::unique_ptr<class TListArticoliStampa> BuildPrintArticleList(const TBillHolder* scope, int priceKind);
    // The sheets of a scope: the project's or a group's unfrozen sheets, or the sheet itself;
    // empty for any other scope.
    std::vector<const TFoglio*> GetScopeSheets(const TBillHolder* scope) const;

    // ---- search (ProgettoViste.cpp; the criteria and the steps are CriteriRicerca.h's)
    // The project's find criteria; they live as long as the project and are not saved.
    TCriteriRicerca& SearchCriteria() const { return *FSearch; }
    // The find dialog; when confirmed, the first step shown (FindNextAndShow).
    void Find();
    // One search step shown. A hit becomes the selection on its sheet's drawing (a device its
    // symbol, a cable every figure of its path but the two ports at its ends) and comes into
    // view, its sheet made current and shown. Nothing found: message 278. The end reached:
    // question 279, and on Yes the search starts again from the first element. No criteria:
    // nothing.
    void FindNextAndShow();

    // ---- properties and views (ProgettoViste.cpp)
    // The project form (TProjectParamsForm). Confirmed: the texts, numbers, dates and the
    // activities are taken back and the project is modified; true. Cancelled: nothing changes.
    bool EditProperties();
    // The bill-of-materials frame for a group (its own list; the total over its unfrozen
    // sheets and the bills below it) and for the project (its own list; the total over the
    // unfrozen sheets and GetAllBOMs). ShowSheetBOM does the same for a sheet.
    void ShowGroupBOM(TGruppoFogli& group);
    void ShowProjectBOM();
    // The frame's add fields take the article, ready to be added to the list shown.
    void ListSelectDeviceItem(TDispositivoLibreria& item);
    void ListSelectCableItem(TCavoLibreria& item);
    void ListSelectExtraProduct(TProdottoAggiuntivo& product);
    void ListSelectLabour(TManodopera& labour);
    // The test points of a scope (the project: every one; a group: those of its sheets; a
    // sheet: its own), by name compared in lower case; empty for any other scope.
    std::vector<TTestPoint*> GetScopeTestPoints(const TBillHolder* scope) const;
    // The print dialogs: the quote (TQuotePrintForm, whose quote options a confirmed dialog
    // hands back: changed, they are taken and the project is modified), the schematic and the
    // test points (TPrintForm), each handed the project to read. The test points are printed
    // from valid results only: out-of-date results are calculated first, without messages; a
    // calculation that fails shows message 10 and no dialog.
    void PrintQuote();
    void PrintSchema();
    void PrintTestPoints();
    // The schematic print's pictures of the unfrozen sheets in tree order, each recorded by its
    // drawing (TSheetDrawing::RecordSheet) at scale times the screen's resolution with the
    // options' layers shown and the cable nodes hidden; with the calculation's values the port
    // circles too, in the pen and fill of their results. Out-of-date results are calculated
    // first, without the calculation's messages; a calculation that fails shows message 71 and
    // the pictures are made without values. The print only reads: the work mode, the current
    // sheet, the view choices, the drawings' layers, the settings and the calculation's
    // messages stay as they are, also when a picture fails.
    std::vector<TSheetPicture> SheetPictures(const TSheetPictureOptions& options, double scale);
    // Whether the calculation shows its messages and its progress.
    void SetCalculationInteractive(bool flag);
    // The port of the circle becomes the driver's navigation position and is shown
    // (ShowPointResults).
    void SelectAndShowPoint(TPortFigure* figure);
    // Every port's level display on, then the current sheet made current again (forced).
    void RefreshCalculationView();
    // After a failed calculation: remembers the figures selected on every sheet's drawing
    // (sheets in tree order, each figure once), then shows the first of them: its sheet made
    // current, the figure in view and selected (a device symbol in the highlight style), the
    // list dropped. A figure that left its drawing meanwhile is not shown.
    void CollectSelectedFigures();
    void ShowFirstSelectedFigure();
    // Every unfrozen sheet gives its cables of the article the line style (one undo action per
    // cable).
    void ApplyCableStyleEverywhere(const QString& code, const QString& libraryId, int32_t penColor,
                                   int32_t penWidth, int32_t penStyle) override;

    // ---- TCalculationProject
    std::vector<TListDispositivi*> CalculationDeviceLists() override;
    void SelectDeviceSymbol(TDispositivo& device) override;
    // ---- TResultsNavigator: the driver's step on the current sheet; the port that comes back
    // is marked on the drawing (the results frame shows it itself)
    TPuntoContatto* NextPoint() override;
    TPuntoContatto* PreviousPoint() override;
    TPuntoContatto* NextDevice() override;
    TPuntoContatto* PreviousDevice() override;
    // ---- TProjectLink: undo of replacements and arrangements
    void RecordReplacement(TSheetLink& sheet, TOndaObject& newObject, TOndaObject& oldObject) override;
    void RecordSelectionArrangement(TSheetLink& sheet, bool align, int first, int second) override;
    TUndoFactory* UndoRecorder() override;
    void AddUndo(std::unique_ptr<TAzioneUndo> action) override { AddUndoAction(std::move(action)); }
    // ---- TProjectLink: links between sheets
    std::vector<TListDispositivi*> SheetDeviceLists() override;
    void ShowSheetFigure(TSheetLink& sheet, TFigure& figure) override;

private:
    struct TUndoSettings {
        bool Enabled = true;
        bool Unlimited = false;
        int Levels = 1;
    };
    static TUndoSettings UndoSettings();
    // The program's UID registry; the project's own while the program has none (a test).
    TListPuntatori& Registry();
    // The localised default name (project, sheet or group), the built-in one without a
    // localisation.
    static QString DefaultName(TMiscTarget target);
    void Replay(TListUndo& from, TListUndo& to);
    // The sheet a sheet link stands for; nullptr for another kind of sheet.
    TFoglio* SheetOf(TSheetLink& sheet) const;
    // Out-of-date results calculated (valid: true at once). A calculation that fails puts the
    // results frame in state 3 and answers false; one that succeeds makes the results valid,
    // shows the test points' values and gives the results frame the driver's state.
    bool UpdateResults();
    // Applies the remembered view choices to the sheet. The calculation view shows the test
    // points and hides the cable nodes whatever the choices, and leaves the colours of the cable
    // ends (the port circles show their results).
    void ApplyViewChoices(TFoglio& sheet, bool calculationView);
    void ShowMaterialsFrame(bool visible);
    // The sheet whose device list holds the device; nullptr when none.
    TFoglio* SheetOfDevice(const TDispositivo& device) const;
    TPuntoContatto* Navigate(TPuntoContatto* (TCalcoloDistribuzione::*step)(const TListDispositivi*));
    TPuntoContatto* NavigateAndMark(TPuntoContatto* (TCalcoloDistribuzione::*step)(const TListDispositivi*));
    // The point's plain display goes to the point shown before; the point's sheet becomes
    // current, its symbol comes into view, and it takes the chosen display.
    void MarkShownPoint(TPuntoContatto& point);
    template <class TVisit> void ForEachSheet(TVisit&& visit) const;
    // The prices of a catalogue item, an additional product and a labour item (the frozen
    // sheet's own prices when sheet is a frozen copy).
    double ProductPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& product, int kind) const;
    double LabourItemPrice(const TBillSheet* sheet, const TManodopera& labour, int kind) const;

    TListLibrerie* FLibraries;
    TLibreria* FConversionLibrary;
    TProjectHost* FHost;

    std::unique_ptr<TValuta> FCurrency;
    std::unique_ptr<TListGruppiFogli> FGroups;
    std::unique_ptr<TListaMateriali> FMaterials;
    std::unique_ptr<TListAttivita> FActivities;
    std::unique_ptr<TListPrezziProdotto> FPriceList;
    std::unique_ptr<TListProdottiPersonalizzati> FCustomProducts;
    std::unique_ptr<TCalcoloDistribuzione> FCalculation;
    std::unique_ptr<TResultsFrame> FResultsFrame;
    std::unique_ptr<TMaterialsFrame> FMaterialsFrame;
    std::unique_ptr<TLibreria> FProjectLibrary;

    std::vector<IProgressSink*> FProgressListeners;
    std::vector<IProjectEvents*> FEventListeners;

    TListPuntatori FOwnRegistry;
    TListUndo FUndoList;
    TListUndo FRedoList;
    std::unique_ptr<TGrpAzioneUndo> FUndoGroup;
    bool FReplaying = false;

    int32_t FDeviceNumber = 0;
    TViewMode FViewMode = vmEditing;
    bool FResultsInvalid = true;
    bool FModified = false;
    TFoglio* FCurrentSheet = nullptr;
    TPuntoContatto* FShownPoint = nullptr;
    TViewChoices FView;
    TFigureStyle FDefaultStyle = InitialFigureStyle();

    TDispositivoLibreria* FInsertDevice = nullptr;
    TLibreria* FInsertDeviceLibrary = nullptr;
    TCavoLibreria* FInsertCable = nullptr;
    TLibreria* FInsertCableLibrary = nullptr;
    // ---- search, properties and views
    std::unique_ptr<TCriteriRicerca> FSearch = std::make_unique<TCriteriRicerca>();
    // The figures selected when a calculation failed, with their sheets.
    std::vector<std::pair<TFoglio*, TFigure*>> FFailedFigures;
    // Set while the destructor frees the groups and while a sheet copy is read: the links then
    // find no sheet of the project, so that a link freed meanwhile unpairs no partner of the
    // project by its name.
    bool FSheetsHidden = false;
};
