#pragma once
// The one settings object of the program: the user's options, the values kept between runs
// in the settings store, the limits sets with the active one, and the defaults every new
// project copies. Made at start-up, loaded from the store, saved at shut-down and when an
// options dialog is confirmed.
//
// Store layout, below KeyPath ("\Software\Veltrano\Ondaschema"):
//   \UserData     Imprise, Address, VATCode, Contact1-4, PathLogo (texts)
//   \General      ConfirmDelete, AutomaticaLength, InsertLabelDevice, InsertLabelCable,
//                 BeepOnConnect, PrintDirectDraw (booleans), PrintPreviewZoom,
//                 PrintPreviewStatus (integers)
//                 with the main window's placement beside them (PosizioneFinestre.h)
//   \RecentFile   File1 ... File10 (texts, File1 the most recent)
//   \Fonts        FontLabelDispositivi/FontLabelCable + Name (text), Charset, Color, Size
//   \Http         HttpUsaProxy, HttpProxy, HttpProxyPort, HttpTimeout, HttpProxyUser,
//                 HttpProxyPass, AutoUpdate, AutoUpdateNext (ISO date text), AutoUpdateEnabled
//   \DefaultCable CoassialCode, CoassialLibrary, FiberCode, FiberLibrary, GraficCode,
//                 GraficLibrary (texts; a cable not set writes neither of its two values)
//   \CustomRange  the 42 custom limits (texts in the user's number format, named group and
//                 column, e.g. "LevelMinPAL"), OnlyOutlet, ColorateQuality (booleans) and
//                 CurrentLimits (0 standard, 1 recommended, 2 custom)
// Reading a subkey assigns each value as it is read; a missing text reads as empty; a missing
// or mistyped number or boolean ends the reading of its subkey and leaves it and the later
// values as they were. Writing failures end the writing of their subkey and are not reported.

#include "Normativa.h"
#include "Prezzi.h"
#include "ValuteNazioni.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TSettingsKey;
class TSettingsStore;
// Recent files, window placement and the settings dialogs.
class TListLibrerie;
class TMainPlacementWindow;
class TPlacementWindow;
struct TFormPlacement;

// A font as the settings keep it. Style is a set of TFontStyle bits.
struct TFontSpec {
    enum TFontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString Name;
    int Charset = 1; // 8-bit character set value
    int Color = 0;   // Windows colour value
    int Size = 8;    // points
    int Style = 0;

    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// A default cable as the store names it: the catalogue item's article code and the GUID text
// of its library. Resolving it to a catalogue item needs the loaded libraries.
struct TDefaultCableRef {
    QString Code;
    QString Library;
    bool IsSet() const { return !Code.isEmpty(); }
    friend bool operator==(const TDefaultCableRef&, const TDefaultCableRef&) = default;
};

// The financial defaults copied into each new project (percentages).
struct TFinancialDefaults {
    double ProfitMargin = 0;
    double ListDiscount = 0;
    double VatRate1 = 0;
    double VatRate2 = 0;
    double ExtraCostProject = 0;
    double ExtraCostProducts = 0;
    double ExtraCostLabour = 0;
    friend bool operator==(const TFinancialDefaults&, const TFinancialDefaults&) = default;
};

enum class TPriceFileLoad; // FilePrezzi.h

enum class TLimitsChoice { Standard = 0, Recommended = 1, Custom = 2 };

// When the price list or the custom products are saved: at shut-down, or after the user
// confirmed the list's dialog.
enum class TPriceFileSave { AtExit, Confirmed };

class TImpostazioniGenerali {
public:
    static constexpr int MaxRecentFiles = 10;
    static QString DefaultKeyPath() { return QStringLiteral("\\Software\\Veltrano\\Ondaschema"); }

    // All defaults; the default currency is a copy of the first currency of the list.
    explicit TImpostazioniGenerali(const TListValuta& currencies);
    ~TImpostazioniGenerali();
    TImpostazioniGenerali(const TImpostazioniGenerali&) = delete;
    TImpostazioniGenerali& operator=(const TImpostazioniGenerali&) = delete;

    // ---- kept in the store
    QString KeyPath = DefaultKeyPath();

    QString Imprise;
    QString Address;
    QString VATCode;
    QString Contact1;
    QString Contact2;
    QString Contact3;
    QString Contact4;
    QString PathLogo;

    bool ConfirmDelete = true;
    bool AutomaticaLength = true;
    bool InsertLabelDevice = true;
    bool InsertLabelCable = true;
    bool BeepOnConnect = true;
    bool PrintDirectDraw = true;
    int PrintPreviewZoom = 100;
    int PrintPreviewStatus = 0;
    // Height of the results grid; stored with the main window's placement.
    int CalcoloFrameHeight = 180;

    TFontSpec FontLabelDispositivi;
    TFontSpec FontLabelCable;

    bool HttpUsaProxy = false;
    QString HttpProxy;
    int HttpProxyPort = 0;
    QString HttpProxyUser;
    QString HttpProxyPass;
    int HttpTimeout = 60000;
    // Period of the automatic update check: 0 one day, 1 one week, 2 two weeks, 3 one month,
    // 4 two months.
    int AutoUpdate = 2;
    QDateTime AutoUpdateNext;
    bool AutoUpdateEnabled = true;

    TDefaultCableRef DefaultCoaxialCable;
    TDefaultCableRef DefaultFiberCable;
    TDefaultCableRef DefaultGraphicCable;

    // Show and check results only at user outlets; colour ports by quality, not by level.
    bool OnlyOutlet = false;
    bool ColorateQuality = false;

    // ---- kept in memory only
    int GridStep = 50;
    // Pen width of a port's circle with the results shown, not shown, and shown for the port
    // chosen for the results list.
    int PenWidthShown = 2;
    int PenWidthNotShown = 2;
    int PenWidthResults = 0;
    TFontSpec FontTestPoint;
    TFontSpec FontTestPointDimmed;
    TFontSpec FontDeviceNumber;
    TFontSpec FontPointNumber;
    bool UndoEnabled = true;
    bool UndoUnlimited = false;
    int UndoLevels = 1;
    bool ConnectorCalculation = false;
    TFinancialDefaults Financial;
    std::unique_ptr<TValuta> DefaultCurrency;
    double ConversionFactor = 1.0;
    bool UseDefaultCurrency = true;
    int DefaultSatModulation = 7;
    QString DefaultSatModulationText = QStringLiteral("QPSK");
    int DefaultTerrModulation = 1;
    QString DefaultTerrModulationText = QStringLiteral("PAL");
    QString UpdatePage;

    // ---- limits
    const TNormativa& StandardLimits() const { return *FStandardLimits; }
    const TNormativa& RecommendedLimits() const { return *FRecommendedLimits; }
    TNormativa& CustomLimits() { return *FCustomLimits; }
    const TNormativa& CustomLimits() const { return *FCustomLimits; }
    // The set the channel checks use (one of the three, by identity).
    const TNormativa& CurrentLimits() const;
    TLimitsChoice CurrentLimitsChoice() const { return FLimitsChoice; }
    void SelectLimits(TLimitsChoice choice);

    // ---- recent files (most recent first, no duplicates, at most 10)
    const QStringList& RecentFiles() const { return FRecentFiles; }
    // Ignores an empty path; removes an equal entry (case-sensitive) and appends at the end.
    void AppendRecentFile(const QString& path);

    // The dimmed test-point font: the test-point font in silver.
    void RebuildDimmedTestPointFont();

    // ---- recent files, window placement, update check and settings dialogs
    // (FileRecenti.cpp, PosizioneFinestre.cpp and DialoghiImpostazioni.cpp)
    // Puts path at the top, removing an equal entry (case-sensitive) and the entries beyond
    // the tenth; an empty path is ignored.
    void AddRecentFile(const QString& path);
    // Removes the first entry equal to path; an empty path is ignored.
    void RemoveRecentFile(const QString& path);
    // Entry index (0 the most recent): the path itself when full, else its display form; the
    // empty text when there is no such entry.
    QString GetRecentFile(int index, bool full) const;
    // The path shortened to at most 40 characters for a menu: the first folders, "...", the
    // file name; split at "/".
    static QString ShortenPathForDisplay(const QString& path);
    // True when the automatic update check is on and its day (AutoUpdateNext) is today or
    // earlier; a next date that is not set counts as due.
    bool IsUpdateCheckDue(const QDate& today) const;
    bool IsUpdateCheckDue() const;

    // Stores the main window's tool bars under "\ToolBar" and its placement under "\General"
    // (with CalcoloFrameHeight). A failure raises EOndaError; what was written before stays.
    void SaveMainFormPlacement(const TMainPlacementWindow& window, TSettingsStore& store) const;
    // The same into the user's store, which is then written.
    void SaveMainFormPlacement(const TMainPlacementWindow& window) const;
    // Restores the tool bars (or docks them by default when none are stored or the stored
    // layout cannot be used), then the placement values; any value missing or unreadable
    // maximizes the window and applies the fall-back sizes and views.
    void LoadMainFormPlacement(TMainPlacementWindow& window, const TSettingsStore& store);
    void LoadMainFormPlacement(TMainPlacementWindow& window);
    // Another form's placement under "\" + name: restored kept inside the screens, or, when
    // not stored whole, the form's own size centred in the primary work area, not maximized.
    void LoadFormPlacement(TPlacementWindow& form, const QString& name, const TSettingsStore& store) const;
    void LoadFormPlacement(TPlacementWindow& form, const QString& name) const;
    // Writes a form's placement (its normal bounds when maximized) under "\" + name. A name
    // that is empty or holds "\" is refused; failures raise EOndaError.
    void SaveFormPlacement(const TFormPlacement& placement, const QString& name, TSettingsStore& store) const;
    void SaveFormPlacement(const TFormPlacement& placement, const QString& name) const;

    // The options form (TOptionsForm, DialoghiImpostazioni.h) with every page; on OK the values
    // are taken back, the update is rescheduled when out of range and the settings are saved.
    // True when confirmed.
    bool EditOptions(const TListLibrerie& libraries);
    // The same form showing only its update page: proxy and update settings only.
    bool EditUpdateOptions();
    // The limits form (TCalculationRangeForm): on OK the chosen set becomes current, the edited
    // custom values and the two display choices are taken and kept under "\CustomRange".
    bool EditCalculationRange();
    // The financial form over the general financial parameters and currency (the current
    // currency is that of the libraries' main catalogue); confirmed, they are taken and saved.
    bool EditFinancialParameters(const TListLibrerie* libraries);
    // The custom-products editor over the general list; what its "Copia" gives the project's
    // list (when a project is open) is appended there at once, projectChanged then called.
    // Confirmed, the general list is replaced and its file written.
    bool EditCustomProducts(TListProdottiPersonalizzati* projectList, const std::function<void()>& projectChanged);
    // The price form over the general price list, with the articles of the libraries.
    // Confirmed, the list is replaced by the answer and its file written.
    bool EditPriceList(const TListLibrerie* libraries);

    // ---- update schedule
    // Days of a period 0..4; -1 for any other value.
    static int UpdatePeriodDays(int autoUpdate);
    // Recomputes AutoUpdateNext from today; with onlyWhenOutOfRange, only when it lies more
    // than the period away from today. A period outside 0..4 changes nothing.
    void ScheduleNextUpdate(bool onlyWhenOutOfRange);
    void ScheduleNextUpdate(bool onlyWhenOutOfRange, const QDate& today);

    // ---- the general price list and custom products, kept in the user's files (FilePrezzi.h,
    // where these operations are defined)
    TListPrezziProdotto& PriceList() { return *FPriceList; }
    const TListPrezziProdotto& PriceList() const { return *FPriceList; }
    TListProdottiPersonalizzati& CustomProducts() { return *FCustomProducts; }
    const TListProdottiPersonalizzati& CustomProducts() const { return *FCustomProducts; }
    // The list a dialog hands back on OK replaces the current one; from then on the shut-down
    // save writes the file even when it could not be loaded.
    void SetPriceList(std::unique_ptr<TListPrezziProdotto> list);
    void SetCustomProducts(std::unique_ptr<TListProdottiPersonalizzati> list);
    // Read "QMPrProd.dat" and "QMPrPer.dat". Nothing changes when the file is missing; a file
    // that fails to load leaves the list as it was, without a message, and is kept. The result
    // tells how reading ended.
    TPriceFileLoad LoadPriceList();
    TPriceFileLoad LoadCustomProducts();
    // Write the files into the user's data folder. At exit silently, and not over a kept file;
    // after a confirmed dialog always, a failure being reported. True when the file was written;
    // when it could not be, the file is as it was and failure (when given) receives the reason,
    // naming the file and the cause.
    bool SavePriceList(TPriceFileSave when = TPriceFileSave::AtExit, QString* failure = nullptr);
    bool SaveCustomProducts(TPriceFileSave when = TPriceFileSave::AtExit, QString* failure = nullptr);

    // ---- the store
    QString SubKeyPath(const QString& subKey) const { return KeyPath + QLatin1Char('\\') + subKey; }
    // Reads "\UserData", "\General", "\RecentFile", "\Fonts", "\Http" and "\CustomRange", then
    // sets the default currency back to the first built-in one. Never fails.
    void LoadSettings(const TSettingsStore& store);
    void LoadSettings(const TSettingsStore& store, const QDate& today);
    // The user's store; nothing is written.
    void LoadSettings();
    // Writes "\DefaultCable", "\UserData", "\General", "\RecentFile", "\Fonts", "\Http" and
    // "\CustomRange" into the store (in memory until the store is flushed). Never fails.
    void SaveSettings(TSettingsStore& store) const;
    // Writes into the user's store and flushes it, after a confirmed dialog: a store that cannot
    // be written (a full disk) is reported with its file and cause, the file left as it was; the
    // settings stay in memory and are written again at exit.
    void SaveSettings() const;
    void SaveDefaultCables(TSettingsStore& store) const;
    void SaveCustomRange(TSettingsStore& store) const;
    void SaveCustomRange() const;
    // Reads the three default cables' codes and library identifiers from "\DefaultCable";
    // false when the subkey does not exist (nothing changes then).
    bool LoadDefaultCableRefs(const TSettingsStore& store);

    // The store value name of limit i of the 42 (e.g. "LevelMinPAL").
    static QString LimitValueName(int index);

private:
    void ReadUserData(const TSettingsKey& key);
    void ReadGeneral(const TSettingsKey& key);
    void ReadRecentFiles(const TSettingsKey& key);
    void ReadFonts(const TSettingsKey& key);
    void ReadHttp(const TSettingsKey& key, const QDate& today);
    void ReadCustomRange(const TSettingsKey& key);
    void WriteSubKey(TSettingsStore& store, const QString& name,
                     void (TImpostazioniGenerali::*write)(TSettingsKey&) const) const;
    void WriteDefaultCables(TSettingsKey& key) const;
    void WriteUserData(TSettingsKey& key) const;
    void WriteGeneral(TSettingsKey& key) const;
    void WriteRecentFiles(TSettingsKey& key) const;
    void WriteFonts(TSettingsKey& key) const;
    void WriteHttp(TSettingsKey& key) const;
    void WriteCustomRange(TSettingsKey& key) const;

    std::unique_ptr<TNormativa> FStandardLimits;
    std::unique_ptr<TNormativa> FRecommendedLimits;
    std::unique_ptr<TNormativa> FCustomLimits;
    TLimitsChoice FLimitsChoice = TLimitsChoice::Recommended;
    QStringList FRecentFiles;
    std::unique_ptr<TValuta> FFirstCurrency;
    std::unique_ptr<TListPrezziProdotto> FPriceList = std::make_unique<TListPrezziProdotto>();
    std::unique_ptr<TListProdottiPersonalizzati> FCustomProducts = std::make_unique<TListProdottiPersonalizzati>();
    // The file failed to load: the shut-down save leaves it alone.
    bool FKeepPriceFile = false;
    bool FKeepCustomProductFile = false;
};

// The program's settings object. Made and owned by the start-up routine, which sets this
// pointer; null before that (the checks then use the recommended limits).
extern TImpostazioniGenerali* Impostazioni;

// Whether edits record their undo: the settings' choice; without settings, no.
inline bool SettingsUndoEnabled() {
    return Impostazioni && Impostazioni->UndoEnabled;
}

// A number stored as text in the user's number format (money, percentages, limits): either
// decimal separator, blanks around; nothing for an empty or unparsable text (not set).
std::optional<double> ParseUserNumberText(const QString& text);
// The shortest text that reads back as exactly value, with the user's decimal separator and
// no thousands separators.
QString FormatUserNumberText(double value);
