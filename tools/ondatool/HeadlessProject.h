#pragma once
// A project without a window, for the developer tool: sheets with their drawings, devices placed
// from the items of the loaded catalogue libraries, cables between their ports, test points,
// links between sheets, and the calculation driver over every sheet. The program's sheet
// (TFoglio) and project (TProgetto) are not here yet; these adapters place and join the way
// they do and answer what the devices, cables, test points and the driver ask of them.
//
// A network can also be built from its description, a JSON file (the format is described in
// tools/README.md): sheets, devices by id with their catalogue article, place, turns, mirror
// and settings, cables from port to port, test points.

#include "Calcolo.h"
#include "Dispositivi.h"
#include "Impostazioni.h"
#include "ListaCavi.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "UIServices.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TCavoLibreria;
class TDispositivoLibreria;
class TJCad;
class TLibreria;
class TListLibrerie;
class TListValuta;
class TLocale;
class TTestPoint;

// ---- the program's surroundings ------------------------------------------------------------

// One message the model showed.
struct TShownMessage {
    TMsgKind Kind = TMsgKind::Information;
    // The number of the message text it was made from; -1 when no text matches.
    int Number = -1;
    QString Text;
};

// UI services that keep every message shown and answer as a cautious user would: Cancel when
// offered, else No, else OK; input boxes and forms are cancelled.
class TRecordingUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    int ShowForm(TFormData& form) override;

    const std::vector<TShownMessage>& Shown() const { return FShown; }

private:
    std::vector<TShownMessage> FShown;
};

// The number of the message whose text, with every placeholder ("<ARTICOLO>", ...) standing for
// any text, gives text; the longest such text when several do; -1 when none does.
int MessageNumberOf(const QString& text);

// What the start-up routine would have made, for the lifetime of the object: the settings of a
// first start (ports coloured by level against the maker's recommended limits), the
// localisation read from the program's data folder, and the recording UI services. The objects that were
// installed before come back afterwards.
class THeadlessEnvironment {
public:
    THeadlessEnvironment();
    ~THeadlessEnvironment();
    THeadlessEnvironment(const THeadlessEnvironment&) = delete;
    THeadlessEnvironment& operator=(const THeadlessEnvironment&) = delete;

    TImpostazioniGenerali& Settings() { return *FSettings; }
    const TListValuta& Currencies() const { return *FCurrencies; }
    TRecordingUIServices Messages;

private:
    std::unique_ptr<TListValuta> FCurrencies;
    std::unique_ptr<TImpostazioniGenerali> FSettings;
    std::unique_ptr<TLocale> FLocale;
    TImpostazioniGenerali* FSavedSettings = nullptr;
    TLocale* FSavedLocale = nullptr;
    TUIServices* FSavedServices = nullptr;
};

// ---- sheets and project ----------------------------------------------------------------------

class THeadlessProject;

// One sheet: its devices and cables and the drawing (A4 landscape) that shows them. The drawing
// goes first when the sheet is freed, so that its figures let go of the model objects.
class THeadlessSheet : public TSheetLink {
public:
    THeadlessSheet(THeadlessProject& project, const QString& name);
    ~THeadlessSheet() override;
    THeadlessSheet(const THeadlessSheet&) = delete;
    THeadlessSheet& operator=(const THeadlessSheet&) = delete;

    TProjectLink& Project() override;
    TSchematicDrawing* Drawing() override;
    // A device symbol of the members on the layer of like, appended to the drawing.
    TDeviceSymbol* NewDeviceSymbol(TDeviceSymbol& like,
                                   std::vector<std::unique_ptr<TFigure>> members) override;

    // Places a device of the catalogue item found in library, as the sheet places one: the item
    // creates the device (with this sheet's device list as owner), whose library identity the
    // project gives (TProjectLink::LibraryIdFor); the item's symbol goes onto layer 0 with its top-left
    // corner at (x, y); the device gets a clone of the item's port definitions and their circles. The device
    // is added to the device list; then the settings (a snapshot of the device's class, or none) are given to
    // it, its turns and mirror applied and, when the settings ask for labels on new devices, its label made
    // in LabelFont. Raises EOndaError when the item makes no device or its symbol is no device symbol.
    TDispositivo& PlaceDevice(const TDispositivoLibreria& item, const TLibreria& library, int32_t x,
                              int32_t y, TParamDispositivo* settings);
    // A cable of the catalogue item found in library from one port to another through the bends:
    // segments on layer 0, nodes at the bends, both port circles and every figure knowing the
    // cable, which is added to the cable list and made valid. Raises EOndaError when the item
    // makes no cable.
    TCavo& JoinPorts(const TCavoLibreria& item, const TLibreria& library, TPuntoContatto& from,
                     TPuntoContatto& to, double length, const std::vector<TPoint>& bends);
    // A test point on the port, its text block's top-left corner at at, in the settings'
    // test-point font.
    TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name, TPoint at, bool showValues);

    // The calculation view: every port circle in its status colour.
    void ShowResults();
    // The whole page as the drawing paints it at the scale (percent).
    QImage Render(int32_t scale);
    // The port circles whose box on an image made by Render holds pixels of the colour the
    // calculation view gives them (the status colour; black for an optical port); ports counts
    // the circles shown (those of ports with results).
    int PortsDrawnInStatusColour(const QImage& image, int& ports);
    // The test points of the ports of the devices, in device order and then port order.
    std::vector<TTestPoint*> TestPoints() const;

    const QString Name;
    TListDispositivi Devices;
    TListCavi Cables;
    std::unique_ptr<TJCad> Cad;
    // The font of the labels of new devices; the settings' device-label font at first.
    TFontSpec LabelFont;

private:
    THeadlessProject& FProject;
};

// The project of the sheets: device numbers, article names and symbols from the libraries,
// link look-ups over every sheet, and the calculation of every sheet.
class THeadlessProject : public TProjectLink, public TCalculationProject {
public:
    // The libraries are not owned and must outlive the project.
    explicit THeadlessProject(TListLibrerie& libraries);
    ~THeadlessProject() override;
    THeadlessProject(const THeadlessProject&) = delete;
    THeadlessProject& operator=(const THeadlessProject&) = delete;

    // A new empty sheet after the others.
    THeadlessSheet& AddSheet(const QString& name);
    int SheetCount() const { return static_cast<int>(FSheets.size()); }
    THeadlessSheet& Sheet(int index) const { return *FSheets.at(static_cast<size_t>(index)); }
    int DeviceCount() const;
    int CableCount() const;

    // Runs the calculation driver over every sheet (its messages go to the UI services); after
    // a success the results count as current and every test point shows them. True when it
    // succeeded.
    bool Calculate();
    const TCalcoloDistribuzione& Driver() const { return FDriver; }
    // The worst outlet state of the last calculation (TCalcoloDistribuzione::WorstOutletState),
    // or 3 (nothing to check) after a failed one.
    int WorstOutletState() const;

    // The names the description gave the devices, for the printouts.
    void SetDeviceId(const TDispositivo& device, const QString& id) { FIds[&device] = id; }
    QString DeviceId(const TDispositivo& device) const;

    // ---- TProjectLink
    int NextDeviceNumber() override { return ++FDeviceNumbers; }
    void MarkChanged(bool modified, bool resultsInvalid) override;
    QString FindDeviceArticle(const QString& code, const QString& libraryId) override;
    QByteArray FindDeviceSymbol(const QString& code, const QString& libraryId) override;
    bool ResultsInvalid() const override { return FResultsInvalid; }
    std::vector<TListDispositivi*> SheetDeviceLists() override;
    TListLibrerie* Libraries() const override { return &FLibraries; }
    // The device (cable) item of the code in the loaded library of that identity or, for an
    // empty identity, in the first library that holds the code. There is no project library.
    bool FindDeviceItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                        TLibreria*& library, TDispositivoLibreria*& item) const override;
    bool FindCableItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                       TLibreria*& library, TCavoLibreria*& item) const override;

    // ---- TCalculationProject
    std::vector<TListDispositivi*> CalculationDeviceLists() override { return SheetDeviceLists(); }
    void SelectDeviceSymbol(TDispositivo& device) override;

private:
    TListLibrerie& FLibraries;
    std::vector<std::unique_ptr<THeadlessSheet>> FSheets;
    TCalcoloDistribuzione FDriver{*this};
    std::map<const TDispositivo*, QString> FIds;
    int FDeviceNumbers = 0;
    bool FResultsInvalid = true;
    bool FCalculated = false;
    // Set while the sheets are freed: the links then find no partner to unpair.
    bool FClosing = false;
};

// ---- network descriptions ------------------------------------------------------------------

// A network description that is not valid; the message names what is wrong and where.
class ENetworkDescription : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// The description in the JSON text; damaged JSON, or a document that is not an object, raises
// ENetworkDescription.
QJsonObject ParseNetworkDescription(const QByteArray& text);
// Builds the described network into the project (which should have no sheet yet), checking
// every entry; the first fault raises ENetworkDescription.
void BuildNetwork(THeadlessProject& project, const QJsonObject& description);

// ---- printed results -----------------------------------------------------------------------

// The role of a port ("input", "outlet", ...), a status colour by name ("correct (green)", ...),
// a worst outlet state by name ("correct", "failing", ...), and a ratio in dB ("-" for
// infinite).
QString PortRole(const TPuntoContatto& port);
QString StatusName(int colour);
QString OutletStateName(int state);
QString RatioText(double value);
// A port as "DEVICE.N": the device's id and the port's number in its list.
QString PortName(const THeadlessProject& project, const TPuntoContatto& port);
// The test points of every sheet after a "Test points:" line, one line each: the port, then the
// lines of the test point's text; nothing when there is none. True when it printed any.
bool PrintTestPoints(const THeadlessProject& project, QTextStream& out);
// Every device of the list with its ports: the port's status and intermodulation figures and
// every channel (calculation frequency, modulation, level, noise, C/N), one line each.
void PrintDevicePorts(const THeadlessProject& project, const TListDispositivi& devices, QTextStream& out);
// The results of a calculation as "ondatool calc" prints them. Text: the network's line (its
// name, counts, whether it was calculated, the worst outlet state), the table of the user
// outlets, the test points, the messages shown and every port of every sheet. JSON: one object
// with every device and port whole, the test points and the messages.
void PrintCalculationText(const THeadlessProject& project, const QString& name, bool calculated,
                          const std::vector<TShownMessage>& messages, QTextStream& out);
void PrintCalculationJson(const THeadlessProject& project, const QString& name, bool calculated,
                          const std::vector<TShownMessage>& messages, QTextStream& out);
