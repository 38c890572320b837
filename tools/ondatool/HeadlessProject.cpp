/*
 * Builds a project of sheets, devices and cables without windows, from a JSON description, runs
 * the distribution calculation on it and prints the outcome as text or JSON. BuildNetwork hands
 * the description to a TNetworkBuilder, which checks the entries and places devices, then cables
 * and test points, on real drawings through THeadlessSheet. THeadlessProject keeps the state of
 * the results: MarkChanged voids them and Calculate renews them, and the print functions read them
 * from the ports. While a THeadlessEnvironment lives, it stands in for the global settings, locale
 * and UI services, and questions and messages are recorded and answered without a user. A bad
 * description ends in ENetworkDescription, and an article that cannot be placed in EOndaError.
 */
#include "HeadlessProject.h"

#include "Amplificatori.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "FigureBlocks.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Ottici.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "Sorgenti.h"
#include "StandardTV.h"
#include "SymbolMaker.h"
#include "TestPoint.h"
#include "Utils.h"
#include "ValuteNazioni.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <initializer_list>

// ---- recording UI services -------------------------------------------------------------------

TMsgResult TRecordingUIServices::MessageBox(TMsgKind kind, const QString&, const QString& text,
                                            TMsgButtons buttons) {
    // The message is recorded before it is answered, so a caller can look up afterwards why an
    // operation stopped.
    FShown.push_back(TShownMessage{kind, MessageNumberOf(text), text});
    // Questions get the answer that declines: Cancel where there is one, even beside a No, and No
    // otherwise. Code that asks before a change therefore takes its refusing branch.
    switch (buttons) {
    case TMsgButtons::OkCancel:
    case TMsgButtons::YesNoCancel:
        return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return TMsgResult::No;
    default:
        return TMsgResult::Ok;
    }
}

void TRecordingUIServices::ShowMessage(const QString& text) {
    FShown.push_back(TShownMessage{TMsgKind::Information, MessageNumberOf(text), text});
}

bool TRecordingUIServices::InputBox(const QString&, const QString&, QString&) {
    // False stands for a dismissed box; the text passed in is left as it was.
    return false;
}

int TRecordingUIServices::ShowForm(TFormData&) {
    // The form counts as cancelled and its contract stays untouched.
    return ModalResultCancel;
}

namespace {

// A message text as a pattern: its placeholders stand for any text, its line-break
// placeholders for a line break; and the length of what stays fixed.
struct TMessagePattern {
    int Number = 0;
    QRegularExpression Pattern;
    // The number of characters that are not placeholders. MessageNumberOf ranks the matching
    // patterns by it.
    qsizetype FixedLength = 0;
};

std::vector<TMessagePattern> MakeMessagePatterns() {
    // Just capital letters between angle brackets make a placeholder, so something like <5> in a
    // message stays plain text.
    static const QRegularExpression placeholder(QStringLiteral("<[A-Z]+>"));
    std::vector<TMessagePattern> patterns;
    for (int n = 0; n < TLocale::MessageCount; ++n) {
        const QString text = MessageText(n);
        // An empty text would become a pattern that matches an empty message, and give it a
        // number.
        if (text.isEmpty()) continue;
        QString pattern = QStringLiteral("^");
        qsizetype fixed = 0;
        qsizetype from = 0;
        // Each round adds the plain text before a placeholder and then the placeholder itself. For
        // "Port <N> of <NAME><NL>" the pattern amounts to "Port .* of .*" and a line break, and
        // the fixed length is 5 + 4 + 1 = 10.
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString literal = text.mid(from, match.capturedStart() - from);
            // The plain text is escaped, as full stops, brackets and question marks in a message
            // would otherwise act as pattern signs.
            pattern += QRegularExpression::escape(literal);
            fixed += literal.size();
            const QString name = match.captured();
            if (name == QLatin1String("<NEWLINE>") || name == QLatin1String("<NL>")) {
                pattern += QStringLiteral("\\n");
                // A line break is a definite character, so it counts as fixed text although it
                // comes from a placeholder.
                ++fixed;
            } else {
                pattern += QStringLiteral(".*");
            }
            from = match.capturedEnd();
        }
        // The rest after the last placeholder. A message without placeholders arrives here with
        // from at 0 and is fixed text as a whole.
        pattern += QRegularExpression::escape(text.mid(from)) + QLatin1Char('$');
        fixed += text.size() - from;
        // The option lets a placeholder's .* run over line breaks, since the text put in its place
        // may have several lines.
        patterns.push_back(TMessagePattern{
            n, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), fixed});
    }
    return patterns;
}

} // namespace

int MessageNumberOf(const QString& text) {
    // The patterns are compiled on the first call from what MessageText gives then, and kept for
    // the later ones.
    static const std::vector<TMessagePattern> patterns = MakeMessagePatterns();
    int number = -1;
    qsizetype best = -1;
    // The pattern with the most fixed text wins, so a specific message beats one that is little
    // more than a placeholder. On a tie the lower number stays, because the comparison is strict.
    // The length is compared first, which spares matches that could not win.
    for (const TMessagePattern& p : patterns)
        if (p.FixedLength > best && p.Pattern.match(text).hasMatch()) {
            number = p.Number;
            best = p.FixedLength;
        }
    return number;
}

// ---- environment -----------------------------------------------------------------------------

THeadlessEnvironment::THeadlessEnvironment()
    : FCurrencies(std::make_unique<TListValuta>()),
      FSettings(std::make_unique<TImpostazioniGenerali>(*FCurrencies)), FLocale(std::make_unique<TLocale>()),
      FSavedSettings(Impostazioni), FSavedLocale(Locale), FSavedServices(&UIServices()) {
    // The previous globals were saved in the initialiser list, before they are replaced here. The
    // new ones point into this object, so it has to outlive whatever uses them.
    Impostazioni = FSettings.get();
    Locale = FLocale.get();
    SetUIServices(&Messages);
}

THeadlessEnvironment::~THeadlessEnvironment() {
    // The old globals come back before the members they pointed to are destroyed, so none is left
    // dangling. Environments that are nested must end in the reverse order of their making.
    SetUIServices(FSavedServices);
    Locale = FSavedLocale;
    Impostazioni = FSavedSettings;
}

// ---- sheet -----------------------------------------------------------------------------------

THeadlessSheet::THeadlessSheet(THeadlessProject& project, const QString& name)
    : Name(name), FProject(project) {
    // The lists learn their sheet before anything is added to them.
    Devices.Sheet = this;
    Cables.Sheet = this;
    Cad = std::make_unique<TJCad>(nullptr, nullptr, nullptr, this);
    Cad->SetVerticalZero(vzTop);
    Cad->ApplyPageSetup(plA4, poLandscape, 0, 0, 0, 0, 0, 0); // 2970 x 2100
    // The visibility set here is what Render draws later, since it works on this same drawing.
    Cad->SetGridShown(false);
    Cad->SetRulerShown(false);
    Cad->SetTextLayerVisible(true);
    Cad->SetNodeLayerVisible(true);
    Cad->SetTestPointLayerVisible(true);
    Cad->SetTextDrawLayerVisible(true);
    Cad->SetDrawLayerVisible(true);
    // Without settings the label font keeps its default; PlaceDevice makes the same test before it
    // reads them.
    if (Impostazioni) LabelFont = Impostazioni->FontLabelDispositivi;
}

THeadlessSheet::~THeadlessSheet() {
    // The drawing is destroyed here, while the device and cable lists still live, because its
    // figures point to devices and cables.
    Cad.reset();
}

TProjectLink& THeadlessSheet::Project() {
    return FProject;
}

TSchematicDrawing* THeadlessSheet::Drawing() {
    return Cad.get();
}

TDeviceSymbol* THeadlessSheet::NewDeviceSymbol(TDeviceSymbol& like,
                                               std::vector<std::unique_ptr<TFigure>> members) {
    // The new symbol goes on the layer of the one it is modelled on, and its members are moved to
    // that layer and to this sheet's drawing before the block takes them over.
    TLayer* layer = like.Figure().Layer;
    auto symbol = std::make_unique<TPCDispositivo>(layer, Cad.get());
    symbol->BlockName = QStringLiteral("Symbol");
    for (auto& member : members) {
        member->Layer = layer;
        member->Drawing = Cad.get();
        symbol->AddFigure(std::move(member));
    }
    // The drawing owns the symbol from here; the returned pointer is just for use.
    return Cad->AddFigure(std::move(symbol));
}

TDispositivo& THeadlessSheet::PlaceDevice(const TDispositivoLibreria& item, const TLibreria& library,
                                          int32_t x, int32_t y, TParamDispositivo* settings) {
    // Marked first, so older results are void even if the placement fails further down.
    FProject.MarkChanged(true, true);
    std::unique_ptr<TDispositivo> created = item.CreateDevice(&Devices);
    if (!created) throw EOndaError(QStringLiteral("the article %1 makes no device").arg(item.Code));
    created->LibraryId = FProject.LibraryIdFor(item, &library);
    // A copy of the article's symbol is placed, and the library's own stays as it is.
    const std::unique_ptr<TMSImmagine> image = item.Symbol->Clone();
    // Here y is passed before x, unlike in this method's own parameters.
    TFigure* figure = PlaceSymbolBlock(*image, slBase, *Cad, y, x);
    auto* symbol = dynamic_cast<TPCDispositivo*>(figure);
    // The figure is already in the drawing at this point and is taken out again before the throw.
    // The device has not joined the list yet and goes away with its pointer, so a failed placement
    // leaves neither behind.
    if (!symbol) {
        if (figure) Cad->ExtractFigure(figure);
        throw EOndaError(QStringLiteral("the symbol of %1 is not a device symbol").arg(item.Code));
    }
    // The list takes ownership and the local pointer is empty afterwards, so the code below works
    // through the reference.
    TDispositivo& device = Devices.Add(std::move(created));
    symbol->SetDevice(&device);
    device.SymbolFigure = symbol;
    // The device gets its own copy of the article's contact points. They must be there before the
    // next line, which draws a figure for each.
    device.SetPoints(item.PointDefs->Clone());
    symbol->CreateContactPointFigures(*device.Points);

    // The settings come before the orientation, as the snapshot carries the quarter turns and the
    // mirroring. Turned round, the symbol would be laid out by the device's earlier values.
    if (settings) device.SetParams(*settings);
    device.ApplyOrientation();
    if (Impostazioni && Impostazioni->InsertLabelDevice) device.CreateLabel(LabelFont, slText, *Cad);
    return device;
}

TCavo& THeadlessSheet::JoinPorts(const TCavoLibreria& item, const TLibreria& library, TPuntoContatto& from,
                                 TPuntoContatto& to, double length, const std::vector<TPoint>& bends) {
    // The cable is drawn from circle to circle, so a port without a figure gives it nothing to
    // start from or end at.
    if (!from.Figure || !to.Figure) throw EOndaError(QStringLiteral("a port to join has no circle"));
    FProject.MarkChanged(true, true);
    std::unique_ptr<TCavo> created = item.CreateCable(&Cables);
    if (!created) throw EOndaError(QStringLiteral("the article %1 makes no cable").arg(item.Code));
    created->LibraryId = FProject.LibraryIdFor(item, &library);
    // The length is the one given; it is not measured along the drawn path and does not change
    // with the bends.
    created->Length = length;
    TCavo& cable = Cables.Add(std::move(created));

    // The fixed points of the route in order: the first port's circle, a node for each bend, the
    // second port's circle.
    std::vector<TFigure*> junctions{&from.Figure->Figure()};
    for (const TPoint& bend : bends) {
        TPCNodo* node =
            Cad->AddFigure(std::make_unique<TPCNodo>(bend.X, bend.Y, Cad->LayerAt(slNodi), Cad.get()));
        node->SetCable(&cable);
        junctions.push_back(node);
    }
    junctions.push_back(&to.Figure->Figure());
    // Path alternates junctions and segments, and starts and ends with a junction. One bend gives
    // port, segment, node, segment, port: 3 junctions and 2 segments, 5 entries. Without bends
    // there are 3.
    cable.Path.push_back(junctions.front());
    for (size_t i = 0; i + 1 < junctions.size(); ++i) {
        const TPoint a = junctions[i]->GetPoint(1);
        const TPoint b = junctions[i + 1]->GetPoint(1);
        // The start is passed as x, y but the end as y, x; swapping either would draw the segment
        // to another place.
        TPCSegmento* segment = Cad->AddFigure(TPCSegmento::CreateOnBaseLayer(a.X, a.Y, *Cad, b.Y, b.X));
        segment->PenColor = TColor(cable.PenColor);
        segment->PenWidth = cable.PenWidth;
        segment->PenStyle = cable.PenStyle;
        // The ends are tied to the junction figures themselves, beyond merely sharing their
        // coordinates.
        segment->JoinStartTo(junctions[i]);
        segment->JoinEndTo(junctions[i + 1]);
        segment->SetCable(&cable);
        cable.Path.push_back(segment);
        cable.Path.push_back(junctions[i + 1]);
    }
    // The port figures now know their cable. The network builder reads this to refuse a second
    // cable on the same port.
    from.Figure->SetCable(&cable);
    to.Figure->SetCable(&cable);
    // Called last, when the path is complete and both ends are tied to the cable.
    cable.SetValid();
    return cable;
}

TTestPoint& THeadlessSheet::AddTestPoint(TPuntoContatto& port, const QString& name, TPoint at,
                                         bool showValues) {
    TParamTestPoint params;
    params.Name = name;
    params.Left = at.X;
    params.Top = at.Y;
    if (Impostazioni) {
        // The font is copied whole and then its size is replaced by the matching text height, so
        // the order of these two lines matters. Without settings the font keeps its default.
        params.Font = Impostazioni->FontTestPoint;
        params.Font.Size = FontSizeToTextHeight(Impostazioni->FontTestPoint.Size);
    }
    params.ShowValues = showValues;
    // The port owns the new test point, which is why TestPoints finds it by walking the ports.
    return TTestPoint::Create(port, params);
}

void THeadlessSheet::ShowResults() {
    // The drawing enters calculation mode before the ports update what they show.
    Cad->SetWorkMode(wmCalculation);
    for (const auto& device : Devices)
        for (const auto& port : *device->Points)
            port->UpdateLevelDisplay(true, false);
}

QImage THeadlessSheet::Render(int32_t scale) {
    return RenderSheetPage(*Cad, scale);
}

int THeadlessSheet::PortsDrawnInStatusColour(const QImage& image, int& ports) {
    int drawn = 0;
    // The count is reset here, so the caller's earlier value does not matter. On return it holds
    // the ports looked at, and the result is how many of them show their colour.
    ports = 0;
    for (const auto& device : Devices)
        for (const auto& port : *device->Points) {
            // A port without results is not drawn; an optical one is drawn black.
            const bool optical = port->Optical && port->Optical->IsOptical;
            // Ports that are not expected on the page are left out of both counts, so equal counts
            // mean that each expected port was found.
            if (!port->Figure || (!optical && !port->Calculated)) continue;
            ++ports;
            // The colour keeps red in its lowest byte, while QRgb has it higher up, so the bytes
            // are taken apart: 0x0000FF becomes red 255, green 0, blue 0.
            const auto status = optical ? TColor(0) : static_cast<TColor>(port->Channels->StatusColor());
            const QRgb wanted =
                qRgb(int(status & 0xFF), int((status >> 8) & 0xFF), int((status >> 16) & 0xFF));
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            port->Figure->Figure().GetExtent(maxX, maxY, minX, minY);
            // The corners are converted in place by the drawing's present mapping to the screen,
            // so the image has to be one rendered with that mapping.
            Cad->DrawingToScreen(minX, minY);
            Cad->DrawingToScreen(maxX, maxY);
            // The conversion may swap top and bottom or left and right, hence normalized. The
            // intersection keeps the pixel reads below inside the image, and a port wholly outside
            // it gives an empty box and is not found.
            const QRect box =
                QRect(QPoint(minX, minY), QPoint(maxX, maxY)).normalized().intersected(image.rect());
            bool found = false;
            // A single pixel of the wanted colour is enough and ends both loops. The alpha byte is
            // masked off on both sides.
            for (int py = box.top(); py <= box.bottom() && !found; ++py)
                for (int px = box.left(); px <= box.right() && !found; ++px)
                    found = (image.pixel(px, py) & 0xFFFFFF) == (wanted & 0xFFFFFF);
            if (found) ++drawn;
        }
    return drawn;
}

std::vector<TTestPoint*> THeadlessSheet::TestPoints() const {
    // The order is that of the devices and, within a device, of its ports. The pointers stay owned
    // by the ports.
    std::vector<TTestPoint*> points;
    for (const auto& device : Devices)
        for (const auto& port : *device->Points)
            if (port->TestPoint) points.push_back(port->TestPoint.get());
    return points;
}

// ---- project ---------------------------------------------------------------------------------

THeadlessProject::THeadlessProject(TListLibrerie& libraries) : FLibraries(libraries) {}

THeadlessProject::~THeadlessProject() {
    // The flag goes up before the sheets are destroyed, so that SheetDeviceLists hands out no list
    // of a sheet that is on its way out.
    FClosing = true;
    FSheets.clear();
}

THeadlessSheet& THeadlessProject::AddSheet(const QString& name) {
    // Sheets are held by pointer, so a returned reference stays good while further sheets are
    // added; the network builder relies on this.
    FSheets.push_back(std::make_unique<THeadlessSheet>(*this, name));
    return *FSheets.back();
}

int THeadlessProject::DeviceCount() const {
    int count = 0;
    for (const auto& sheet : FSheets)
        count += sheet->Devices.Count();
    return count;
}

int THeadlessProject::CableCount() const {
    int count = 0;
    for (const auto& sheet : FSheets)
        count += sheet->Cables.Count();
    return count;
}

namespace {

// The item of the code in the library of that identity, or in the first library that holds the
// code for an empty identity.
template <class TItem>
bool FindItem(const TListLibrerie& libraries, const QString& code, const QString& libraryId,
              TItem* (TLibreria::*find)(const QString&) const, TLibreria*& library, TItem*& item) {
    // The libraries are asked in list order. The lookup comes as a pointer to a member function,
    // so the same loop serves devices and cables.
    for (int i = 0; i < libraries.Count(); ++i) {
        TLibreria& candidate = libraries.Item(i);
        if (!libraryId.isEmpty() && candidate.Guid != libraryId) continue;
        if (TItem* found = (candidate.*find)(code)) {
            library = &candidate;
            item = found;
            return true;
        }
        // The named library was asked and lacks the code. The search ends there; it does not fall
        // back on another library that happens to have the same code.
        if (!libraryId.isEmpty()) break;
    }
    // After a miss both results are null, whatever the caller had in them.
    library = nullptr;
    item = nullptr;
    return false;
}

} // namespace

bool THeadlessProject::FindDeviceItem(const QString& code, const QString& libraryId, bool,
                                      TLibreria*& library, TDispositivoLibreria*& item) const {
    // The unnamed flag of the interface plays no part in this lookup.
    return FindItem<TDispositivoLibreria>(FLibraries, code, libraryId, &TLibreria::FindDevice, library, item);
}

bool THeadlessProject::FindCableItem(const QString& code, const QString& libraryId, bool, TLibreria*& library,
                                     TCavoLibreria*& item) const {
    return FindItem<TCavoLibreria>(FLibraries, code, libraryId, &TLibreria::FindCable, library, item);
}

bool THeadlessProject::Calculate() {
    FDriver.SetInteractive(true);
    const bool calculated = FDriver.Calculate();
    // Both flags follow the outcome, so a failed run leaves the project without valid results even
    // if an earlier one had succeeded.
    FCalculated = calculated;
    FResultsInvalid = !calculated;
    // The test points are told after the run whether the values they show are current, on failure
    // as well as on success.
    for (const auto& sheet : FSheets)
        for (TTestPoint* testPoint : sheet->TestPoints())
            testPoint->SetValuesCurrent(calculated);
    return calculated;
}

int THeadlessProject::WorstOutletState() const {
    // After a change or a failed run this reports that there is nothing to check, not the state
    // the driver last found.
    return FCalculated ? FDriver.WorstOutletState() : TCalcoloDistribuzione::osNothing;
}

QString THeadlessProject::DeviceId(const TDispositivo& device) const {
    // The ids are kept by the device's address. A device that was given none yields an empty text,
    // which the printing code allows for.
    const auto it = FIds.find(&device);
    return it == FIds.end() ? QString() : it->second;
}

void THeadlessProject::MarkChanged(bool, bool resultsInvalid) {
    // A change that does not touch the results, by the second flag, leaves the last calculation
    // standing. The first flag is not used.
    if (!resultsInvalid) return;
    FResultsInvalid = true;
    FCalculated = false;
}

QString THeadlessProject::FindDeviceArticle(const QString& code, const QString& libraryId) {
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    return FindDeviceItem(code, libraryId, true, library, item) ? item->Article : QString();
}

QByteArray THeadlessProject::FindDeviceSymbol(const QString& code, const QString& libraryId) {
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    // An unknown article gives empty bytes, not an error.
    if (!FindDeviceItem(code, libraryId, true, library, item)) return {};
    TMemoryStream record;
    // A copy of the symbol is written out, so the library's own is not involved in the saving.
    item->Symbol->Clone()->SaveToStream(record);
    return record.Bytes();
}

std::vector<TListDispositivi*> THeadlessProject::SheetDeviceLists() {
    std::vector<TListDispositivi*> lists;
    if (FClosing) return lists;
    for (const auto& sheet : FSheets)
        lists.push_back(&sheet->Devices);
    return lists;
}

void THeadlessProject::SelectDeviceSymbol(TDispositivo& device) {
    // The sheet is recognised by the address of its device list, which is the device's owner. A
    // device without a symbol figure is passed over.
    for (const auto& sheet : FSheets)
        if (device.Owner == &sheet->Devices && device.SymbolFigure)
            sheet->Cad->SelectFigure(&device.SymbolFigure->Figure());
}

// ---- network descriptions --------------------------------------------------------------------

namespace {

// Declared as not returning, so the checks that end here need no return statement after them.
[[noreturn]] void FailAt(const QString& where, const QString& what) {
    throw ENetworkDescription(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

QString Quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// One object of the description with the place where it stands, for the messages.
class TEntry {
public:
    TEntry(const QJsonValue& value, const QString& where) : FWhere(where) {
        // A missing key arrives as an undefined value and is refused here as well, so Object needs
        // no check of its own.
        if (!value.isObject()) FailAt(where, QStringLiteral("not an object"));
        FObject = value.toObject();
    }

    const QString& Where() const { return FWhere; }
    [[noreturn]] void Fail(const QString& what) const { FailAt(FWhere, what); }
    // The same object at another place.
    TEntry Renamed(const QString& where) const { return TEntry(FObject, where); }
    bool Has(const char* key) const { return FObject.contains(QLatin1String(key)); }
    QStringList Keys() const { return FObject.keys(); }

    // A field not among the keys is refused, so that a misspelt name never passes unnoticed.
    void AllowOnly(std::initializer_list<const char*> keys) const {
        for (const QString& key : FObject.keys()) {
            bool known = false;
            for (const char* k : keys)
                known = known || key == QLatin1String(k);
            if (!known) Fail(QStringLiteral("unknown field %1").arg(Quoted(key)));
        }
    }

    QString Text(const char* key, bool required) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        // An absent optional text gives an empty one, and so does an empty optional text. A
        // required one must be there and hold something. A wrong type is refused in both cases.
        if (value.isUndefined()) {
            if (required) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
            return {};
        }
        if (!value.isString()) Fail(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
        if (required && value.toString().isEmpty())
            Fail(QStringLiteral("%1 is empty").arg(QLatin1String(key)));
        return value.toString();
    }

    double Number(const char* key) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        if (!value.isDouble()) Fail(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
        return value.toDouble();
    }
    // The default stands in for an absent key alone; a value of the wrong type still fails.
    double Number(const char* key, double otherwise) const { return Has(key) ? Number(key) : otherwise; }

    // A whole number within [low, high].
    int32_t Integer(const char* key, int32_t otherwise, int32_t low, int32_t high) const {
        if (!Has(key)) return otherwise;
        const double value = Number(key);
        // The tests are made on the double, before the cast could lose anything. With a range of 0
        // to 3, 1.5 fails because its floor is 1, and 4 fails on the upper limit.
        if (value != std::floor(value) || value < low || value > high)
            Fail(QStringLiteral("%1 is not a whole number from %2 to %3")
                     .arg(QLatin1String(key))
                     .arg(low)
                     .arg(high));
        return static_cast<int32_t>(value);
    }

    bool Flag(const char* key, bool otherwise) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) return otherwise;
        if (!value.isBool()) Fail(QStringLiteral("%1 is not true or false").arg(QLatin1String(key)));
        return value.toBool();
    }

    QJsonArray Array(const char* key) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        // A missing list and an empty one are the same to the callers; those that need an element
        // check for themselves.
        if (value.isUndefined()) return {};
        if (!value.isArray()) Fail(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
        return value.toArray();
    }

    TEntry Object(const char* key) const {
        return TEntry(FObject.value(QLatin1String(key)), FWhere + QStringLiteral(": ") + QLatin1String(key));
    }

    // A point [x, y] in drawing units.
    TPoint Point(const QJsonValue& value, const QString& what) const {
        const QJsonArray pair = value.toArray();
        // Runs at the return below, after the shape has been checked. The first coordinate is
        // examined first, as the elements of a braced list are evaluated from left to right.
        const auto coordinate = [&](int i) {
            const double v = pair.at(i).toDouble(-1);
            if (!pair.at(i).isDouble() || v != std::floor(v) || v < 0 || v > 100000)
                Fail(QStringLiteral("%1 is not a point [x, y] of whole drawing units from 0").arg(what));
            return static_cast<int32_t>(v);
        };
        // toArray gives an empty array for a value that is none, so both the type and the size are
        // tested here.
        if (!value.isArray() || pair.size() != 2)
            Fail(QStringLiteral("%1 is not a point [x, y] of whole drawing units from 0").arg(what));
        return TPoint{coordinate(0), coordinate(1)};
    }
    TPoint Point(const char* key) const {
        if (!Has(key)) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        return Point(FObject.value(QLatin1String(key)), QLatin1String(key));
    }

private:
    QJsonObject FObject;
    QString FWhere;
};

// The elements of a list as entries named "what n" (from 1); a device or a test point is
// renamed after its id or name once that is read.
std::vector<TEntry> Entries(const QJsonArray& array, const QString& where, const QString& what) {
    std::vector<TEntry> entries;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Places are counted from 1 for the reader: the element at index 0 of a sheet's list
        // becomes "sheet 'A': device 1".
        QString name = QStringLiteral("%1 %2").arg(what).arg(i + 1);
        entries.emplace_back(array.at(i),
                             (where.isEmpty() ? QString() : where + QStringLiteral(": ")) + name);
    }
    return entries;
}

// ---- settings

// A working value of a stage kind, with the article's value and range that make its window.
struct TWorkingValue {
    // The name is the key in the description. ReadStage finds the row by it and reaches the
    // stage's fields through the member pointers, so a further working value needs a row here and
    // no new code.
    const char* Name;
    double TStadioAmplificatore::*Field;
    // The kind of stage the value belongs to; on a stage of another kind the key is refused.
    uint8_t Kind;
    bool Slope; // a tilt or an equalisation: its window follows the value's sign
    double TStadioAmplificatore::*Value;
    double TStadioAmplificatore::*Range;
};

using TStage = TStadioAmplificatore;
const TWorkingValue WorkingValues[] = {
    {"GainSet", &TStage::GainSet, skAmplifier, false, &TStage::Gain, &TStage::GainRange},
    {"TiltSet", &TStage::TiltSet, skAmplifier, true, &TStage::Tilt, &TStage::TiltRange},
    {"OutputSet", &TStage::OutputSet, skOutput, false, &TStage::MaxOutput, &TStage::OutputRange},
    {"Attenuation1Set", &TStage::Attenuation1Set, skInterstage, false, &TStage::Attenuation1,
     &TStage::Attenuation1Range},
    {"Attenuation2Set", &TStage::Attenuation2Set, skInterstage, false, &TStage::Attenuation2,
     &TStage::Attenuation2Range},
    {"Equalisation1Set", &TStage::Equalisation1Set, skInterstage, true, &TStage::Equalisation1,
     &TStage::Equalisation1Range},
    {"Equalisation2Set", &TStage::Equalisation2Set, skInterstage, true, &TStage::Equalisation2,
     &TStage::Equalisation2Range},
};

// A switchable step of an amplifier stage.
struct TStepSwitch {
    // In is the switch that is set, Present tells whether the article has the step at all.
    const char* Name;
    bool TStadioAmplificatore::*In;
    bool TStadioAmplificatore::*Present;
};

const TStepSwitch StepSwitches[] = {
    {"GainStep1In", &TStage::GainStep1In, &TStage::GainStep1Present},
    {"GainStep2In", &TStage::GainStep2In, &TStage::GainStep2Present},
    {"TiltStep1In", &TStage::TiltStep1In, &TStage::TiltStep1Present},
    {"TiltStep2In", &TStage::TiltStep2In, &TStage::TiltStep2Present},
};

QString Number(double value) {
    // Ten significant digits without trailing zeros: 47.25 prints as 47.25 and 862 as 862.
    return QString::number(value, 'g', 10);
}

// The working values of one stage, each inside the window the article gives it.
void ReadStage(const TEntry& entry, TStadioAmplificatore& stage) {
    // The loop runs over the keys given, so values that are not mentioned keep what the article's
    // device starts with, and an unknown key ends in the last branch.
    for (const QString& key : entry.Keys()) {
        if (key == QLatin1String("StageName")) {
            // The name sets nothing. It lets a description state which stage it means, and a
            // mismatch shows that the list is out of step with the article.
            if (entry.Text("StageName", true) != stage.StageName)
                entry.Fail(QStringLiteral("the article's stage here is %1").arg(Quoted(stage.StageName)));
            continue;
        }
        const std::string name = key.toStdString();
        // The two tables share no name, so at most one of these searches succeeds.
        const auto value = std::find_if(std::begin(WorkingValues), std::end(WorkingValues),
                                        [&](const TWorkingValue& v) { return name == v.Name; });
        const auto step = std::find_if(std::begin(StepSwitches), std::end(StepSwitches),
                                       [&](const TStepSwitch& s) { return name == s.Name; });
        if (value != std::end(WorkingValues)) {
            if (value->Kind != stage.StageKind)
                entry.Fail(QStringLiteral("%1 is no working value of a stage of kind %2")
                               .arg(key)
                               .arg(stage.StageKind));
            const double v = entry.Number(value->Name);
            const double articleValue = stage.*(value->Value);
            const double range = stage.*(value->Range);
            // The article's value and range are turned into limits in one of two ways, as the
            // table row tells. The stage is written to after the limits have been checked.
            const TAdjustWindow window = value->Slope
                                             ? TStadioAmplificatore::SlopeWindow(articleValue, range)
                                             : TStadioAmplificatore::LevelWindow(articleValue, range);
            if (!window.Contains(v))
                entry.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4")
                               .arg(key, Number(v), Number(window.Low), Number(window.High)));
            stage.*(value->Field) = v;
        } else if (step != std::end(StepSwitches)) {
            // A step can be set on an amplifier stage that has it. The message drops the last two
            // letters of the key, so GainStep1In is reported as the step GainStep1.
            if (stage.StageKind != skAmplifier || !(stage.*(step->Present)))
                entry.Fail(QStringLiteral("the stage has no step %1").arg(key.chopped(2)));
            stage.*(step->In) = entry.Flag(step->Name, false);
        } else {
            entry.Fail(QStringLiteral("unknown field %1").arg(Quoted(key)));
        }
    }
}

void ReadStages(const TEntry& settings, TListStadiAmplificatore& stages) {
    const QJsonArray list = settings.Array("Stages");
    // Stages are matched by position, so the list must have exactly as many entries as the
    // article. A stage that stays as it is takes an empty object. The equal counts also make the
    // indexing below valid.
    if (list.size() != stages.Count())
        settings.Fail(QStringLiteral("Stages lists %1 stages; the article has %2")
                          .arg(list.size())
                          .arg(stages.Count()));
    const std::vector<TEntry> entries = Entries(list, settings.Where(), QStringLiteral("stage"));
    for (int i = 0; i < stages.Count(); ++i)
        ReadStage(entries[static_cast<size_t>(i)], stages.Item(i));
}

// A channel: from a built-in plan's row (PlanName and Name) or from its edges and carriers; its
// modulation; and, when required, its level with its noise or C/N.
std::unique_ptr<TCanaleTV> ReadChannel(const TEntry& entry, const TListStandardTV& plans,
                                       bool levelRequired) {
    entry.AllowOnly({"Name", "Label", "Band", "PlanName", "LowerEdge", "UpperEdge", "VisionCarrier",
                     "SoundCarrier", "CalcFrequency", "ModulationType", "Level", "Noise", "CN"});
    const QString name = entry.Text("Name", true);
    std::unique_ptr<TCanaleTV> channel;
    // A channel starts from a plan's row or from its own two edges. The fields read further down
    // are then laid over either start, so a plan's channel can be adjusted as well.
    if (entry.Has("PlanName")) {
        const QString planName = entry.Text("PlanName", true);
        const TListCanaliTV* plan = plans.FindByName(planName);
        if (!plan) entry.Fail(QStringLiteral("no built-in channel plan %1").arg(Quoted(planName)));
        // The row is copied, so later changes do not reach the plan. The loop runs to the end, so
        // of two rows with the same name the later one is taken.
        for (const auto& row : *plan)
            if (row->Name == name) channel = row->Clone();
        if (!channel)
            entry.Fail(QStringLiteral("the plan %1 has no channel %2").arg(Quoted(planName), Quoted(name)));
        channel->PlanName = planName;
    } else {
        channel = std::make_unique<TCanaleTV>();
        channel->Name = name;
        channel->Label = name;
        channel->LowerEdge = entry.Number("LowerEdge");
        channel->UpperEdge = entry.Number("UpperEdge");
        // The middle of the channel is the carrier unless one is given: edges of 470 and 478 MHz
        // give 474.
        channel->VisionCarrier = (channel->LowerEdge + channel->UpperEdge) / 2;
    }
    channel->Label = entry.Has("Label") ? entry.Text("Label", false) : channel->Label;
    channel->Band = entry.Has("Band") ? entry.Text("Band", false) : channel->Band;
    channel->LowerEdge = entry.Number("LowerEdge", channel->LowerEdge);
    channel->UpperEdge = entry.Number("UpperEdge", channel->UpperEdge);
    channel->VisionCarrier = entry.Number("VisionCarrier", channel->VisionCarrier);
    // A plan's channel falls back on the sound carrier of its row. A free one falls back on its
    // vision carrier, which has its final value by this line.
    channel->SoundCarrier =
        entry.Number("SoundCarrier", entry.Has("PlanName") ? channel->SoundCarrier : channel->VisionCarrier);
    // Checked after the overrides, so a plan's channel with one edge replaced is tested as well.
    // Edges that are equal or reversed are refused.
    if (!(channel->LowerEdge > TCanaleTV::AbsentFrequency && channel->LowerEdge < channel->UpperEdge))
        entry.Fail(QStringLiteral("the channel's edges %1 and %2 MHz are not a band above %3 MHz")
                       .arg(Number(channel->LowerEdge), Number(channel->UpperEdge))
                       .arg(TCanaleTV::AbsentFrequency));
    const QString type = entry.Text("ModulationType", true);
    if (TCanaleTV::ModulationFromText(type) == TCanaleTV::ModNone) {
        // The names of the known modulations are gathered for the message, so the user sees what
        // may be written.
        QStringList known;
        for (int code = 1; code <= TCanaleTV::ModLast; ++code)
            known << TCanaleTV::ModulationText(code);
        entry.Fail(
            QStringLiteral("unknown modulation %1 (%2)").arg(Quoted(type), known.join(QStringLiteral(", "))));
    }
    channel->SetModulationText(type, true);
    // A given calculation frequency is applied after the modulation has been set, so it wins over
    // whatever that left in the field. Without one, that value stays and has to pass the next
    // check.
    channel->CalcFrequency = entry.Number("CalcFrequency", channel->CalcFrequency);
    if (channel->CalcFrequency < channel->LowerEdge || channel->CalcFrequency > channel->UpperEdge)
        entry.Fail(QStringLiteral("the calculation frequency %1 MHz lies outside the channel")
                       .arg(Number(channel->CalcFrequency)));
    // A source's channels must bring a level and either noise or C/N; a modulator's channels may
    // leave them out.
    if (levelRequired && !entry.Has("Level")) entry.Fail(QStringLiteral("Level is missing"));
    channel->Level = entry.Number("Level", 0);
    if (entry.Has("Noise") && entry.Has("CN"))
        entry.Fail(QStringLiteral("give either Noise or CN, not both"));
    if (levelRequired && !entry.Has("Noise") && !entry.Has("CN"))
        entry.Fail(QStringLiteral("CN or Noise is missing"));
    if (entry.Has("Noise")) channel->Noise = entry.Number("Noise");
    // Noise is what is stored, and the C/N is worked back from the level: 80 with a C/N of 45
    // gives a noise of 35. The level therefore has to be read before this line.
    if (entry.Has("CN")) channel->Noise = channel->Level - entry.Number("CN");
    // Brings the stored C/N in line with the level and noise just set. With neither given it is
    // left alone.
    if (entry.Has("Noise") || entry.Has("CN")) channel->UpdateCN();
    channel->Active = true;
    return channel;
}

QString ChannelName(const TCanaleTV& channel) {
    return QStringLiteral("%1 (%2 MHz)").arg(Quoted(channel.Name), Number(channel.CalcFrequency));
}

void ReadSourceSettings(const TEntry& settings, TParamSorgenteSegnale& snapshot,
                        const TSorgenteSegnale& device, const TListStandardTV& plans) {
    settings.AllowOnly({"SourceChannels", "SourceFlag"});
    snapshot.SourceFlag = settings.Flag("SourceFlag", snapshot.SourceFlag);
    // Without a list the snapshot keeps the channels it came with. A list that is given replaces
    // them all.
    if (!settings.Has("SourceChannels")) return;
    const TEntry list = settings.Object("SourceChannels");
    list.AllowOnly({"CsoTV", "CtbTV", "CsoSat", "CtbSat", "Channels"});
    auto channels = std::make_unique<TListCanaliTV>();
    // A distortion ratio that is not given counts as infinite, which RatioText later prints as a
    // dash.
    channels->CsoTV = list.Number("CsoTV", TCanaleTV::Infinite);
    channels->CtbTV = list.Number("CtbTV", TCanaleTV::Infinite);
    channels->CsoSat = list.Number("CsoSat", TCanaleTV::Infinite);
    channels->CtbSat = list.Number("CtbSat", TCanaleTV::Infinite);
    for (const TEntry& entry : Entries(list.Array("Channels"), list.Where(), QStringLiteral("channel"))) {
        std::unique_ptr<TCanaleTV> channel = ReadChannel(entry, plans, true);
        if (!device.Bands->ContainsChannel(*channel))
            entry.Fail(
                QStringLiteral("the channel %1 lies outside the source's bands").arg(ChannelName(*channel)));
        // Two channels collide when their calculation frequencies are exactly equal, whatever
        // their names are.
        for (const auto& other : *channels)
            if (other->CalcFrequency == channel->CalcFrequency)
                entry.Fail(QStringLiteral("the channel %1 is there twice").arg(ChannelName(*channel)));
        channels->Add(std::move(channel));
    }
    // Done once, after the last channel has joined. The snapshot gets the list at the very end, so
    // a refused channel leaves its old one in place.
    channels->SortByFrequency();
    channels->UpdatePresence();
    snapshot.SourceChannels = std::move(channels);
}

void ReadModulatorSettings(const TEntry& settings, TParamModulatore& snapshot, const TModulatore& device,
                           const TListStandardTV& plans) {
    settings.AllowOnly({"GainSet", "OutputSet", "InputChannel", "OutputChannel"});
    // Both limits belong to the window, so a value equal to one of them passes.
    const auto inWindow = [&](const char* key, double value, double low, double high) {
        if (value < low || value > high)
            settings.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4")
                              .arg(QLatin1String(key), Number(value), Number(low), Number(high)));
    };
    double low = 0;
    double high = 0;
    // One window serves whichever value the modulator's mode allows. The two mode checks below are
    // opposites, so GainSet and OutputSet cannot both be accepted.
    device.WorkingWindow(low, high);
    if (settings.Has("GainSet")) {
        if (device.Mode != TModulatore::mdGain)
            settings.Fail(QStringLiteral("GainSet belongs to a modulator with adjustable gain (mode 0)"));
        snapshot.GainSet = settings.Number("GainSet");
        inWindow("GainSet", snapshot.GainSet, low, high);
    }
    if (settings.Has("OutputSet")) {
        if (device.Mode == TModulatore::mdGain)
            settings.Fail(
                QStringLiteral("OutputSet belongs to a modulator with automatic gain or a generator"));
        snapshot.OutputSet = settings.Number("OutputSet");
        inWindow("OutputSet", snapshot.OutputSet, low, high);
    }
    const auto readChannel = [&](const char* key, double min, double max) {
        // The level is optional for a modulator's channels. The whole channel must fit the
        // article's range, edge to edge, not just its calculation frequency.
        std::unique_ptr<TCanaleTV> channel = ReadChannel(settings.Object(key), plans, false);
        if (channel->LowerEdge < min || channel->UpperEdge > max)
            settings.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4 MHz")
                              .arg(QLatin1String(key), ChannelName(*channel), Number(min), Number(max)));
        return channel;
    };
    if (settings.Has("InputChannel")) {
        if (device.Mode == TModulatore::mdGenerator)
            settings.Fail(QStringLiteral("a generator (mode 2) takes no InputChannel"));
        snapshot.InputChannel = readChannel("InputChannel", device.InputFreqMin, device.InputFreqMax);
    }
    if (settings.Has("OutputChannel"))
        snapshot.OutputChannel = readChannel("OutputChannel", device.OutputFreqMin, device.OutputFreqMax);
}

void ReadLinkSettings(const TEntry& settings, TParamLink& snapshot, THeadlessProject& project) {
    settings.AllowOnly({"LinkName", "PartnerName"});
    // A link without a name takes the next one from NextLinkName. That name goes through the same
    // test for being free as a written one.
    snapshot.LinkName = settings.Has("LinkName") ? settings.Text("LinkName", true) : NextLinkName(project);
    if (!IsLinkNameFree(project, snapshot.LinkName))
        settings.Fail(QStringLiteral("another link is named %1").arg(Quoted(snapshot.LinkName)));
    // The partner's name is stored without a check, as the device it belongs to may come later in
    // the description.
    snapshot.PartnerName = settings.Text("PartnerName", false);
}

// The device's settings from the description into its snapshot, each checked against what the
// article allows.
void ReadSettings(const TEntry& settings, TParamDispositivo& snapshot, const TDispositivo& device,
                  THeadlessProject& project, const TListStandardTV& plans) {
    // The class of the snapshot decides which keys are allowed. The static casts of the device
    // further down rely on the snapshot having been taken from this very device.
    if (auto* stages = dynamic_cast<TParamStadi*>(&snapshot)) {
        settings.AllowOnly({"Stages"});
        if (settings.Has("Stages")) ReadStages(settings, *stages->Stages);
    } else if (auto* source = dynamic_cast<TParamSorgenteSegnale*>(&snapshot)) {
        ReadSourceSettings(settings, *source, static_cast<const TSorgenteSegnale&>(device), plans);
    } else if (auto* modulator = dynamic_cast<TParamModulatore*>(&snapshot)) {
        ReadModulatorSettings(settings, *modulator, static_cast<const TModulatore&>(device), plans);
    } else if (auto* link = dynamic_cast<TParamLink*>(&snapshot)) {
        ReadLinkSettings(settings, *link, project);
    } else if (auto* direction = dynamic_cast<TParamDirezione*>(&snapshot)) {
        settings.AllowOnly({"NormalDirection"});
        // An absent flag means the normal direction, whatever the snapshot held. Reversing is
        // accepted for an article marked for use both ways.
        direction->NormalDirection = settings.Flag("NormalDirection", true);
        if (!direction->NormalDirection && !static_cast<const TDispositivoReversibile&>(device).DualUse)
            settings.Fail(QStringLiteral("the article may not be used reversed"));
    } else if (auto* comb = dynamic_cast<TParamPettineCavoMultiplo*>(&snapshot)) {
        settings.AllowOnly({"ConductorCount", "SinglesToMulti"});
        comb->ConductorCount =
            settings.Integer("ConductorCount", comb->ConductorCount, TPettineCavoMultiplo::CountMin,
                             TPettineCavoMultiplo::CountMax);
        comb->SinglesToMulti = settings.Flag("SinglesToMulti", comb->SinglesToMulti);
    } else if (auto* receiver = dynamic_cast<TParamRxOttico*>(&snapshot)) {
        settings.AllowOnly({"RxCN", "RxCso", "RxCtb"});
        receiver->RxCN = settings.Number("RxCN", receiver->RxCN);
        receiver->RxCso = settings.Number("RxCso", receiver->RxCso);
        receiver->RxCtb = settings.Number("RxCtb", receiver->RxCtb);
    } else {
        // A device of another class has nothing to set here, so an empty settings object passes
        // and a key in it is refused.
        settings.AllowOnly({});
    }
}

// ---- the network

class TNetworkBuilder {
public:
    explicit TNetworkBuilder(THeadlessProject& project) : FProject(project) {}

    // Objects are added to the project as they are read and nothing is taken back: after a failure
    // the project holds the part built up to then.
    void Build(const TEntry& root) {
        root.AllowOnly({"name", "description", "sheets"});
        // The results are dropped. The calls are there to refuse a name or a description that is
        // not a text.
        root.Text("name", false);
        root.Text("description", false);
        const QJsonArray sheets = root.Array("sheets");
        if (sheets.isEmpty()) root.Fail(QStringLiteral("the network has no sheet"));
        // Devices first on every sheet, so that links find their partners on any sheet.
        std::vector<std::pair<TEntry, THeadlessSheet*>> placed;
        QSet<QString> sheetNames;
        for (const TEntry& given : Entries(sheets, QString(), QStringLiteral("sheet"))) {
            // The name is read under the numbered place "sheet 1"; from the next line on messages
            // use the name itself.
            const QString name = given.Text("name", true);
            const TEntry entry = given.Renamed(QStringLiteral("sheet %1").arg(Quoted(name)));
            entry.AllowOnly({"name", "devices", "cables", "testPoints"});
            if (sheetNames.contains(name)) entry.Fail(QStringLiteral("another sheet has this name"));
            sheetNames.insert(name);
            THeadlessSheet& sheet = FProject.AddSheet(name);
            for (const TEntry& device :
                 Entries(entry.Array("devices"), entry.Where(), QStringLiteral("device")))
                PlaceDevice(device, entry.Where(), sheet);
            // The entry is copied beside its sheet, so the second pass can read the cables and
            // test points from it without looking the sheet up again.
            placed.emplace_back(entry, &sheet);
        }
        // The second pass starts when FDevices is complete. Within a sheet the cables come before
        // the test points.
        for (const auto& [entry, sheet] : placed) {
            for (const TEntry& cable : Entries(entry.Array("cables"), entry.Where(), QStringLiteral("cable")))
                JoinPorts(cable, *sheet);
            for (const TEntry& point :
                 Entries(entry.Array("testPoints"), entry.Where(), QStringLiteral("test point")))
                AddTestPoint(point, entry.Where(), *sheet);
        }
    }

private:
    void PlaceDevice(const TEntry& given, const QString& sheetWhere, THeadlessSheet& sheet) {
        const QString id = given.Text("id", true);
        const TEntry entry = given.Renamed(sheetWhere + QStringLiteral(": device ") + Quoted(id));
        entry.AllowOnly({"id", "code", "library", "at", "turns", "mirror", "settings"});
        // The full stop separates device and port in names such as D1.2, so an id may not contain
        // one.
        if (id.contains(QLatin1Char('.'))) entry.Fail(QStringLiteral("a device id may not hold a '.'"));
        // The ids are unique over the whole network, not per sheet, because the map is shared by
        // all sheets.
        if (FDevices.count(id)) entry.Fail(QStringLiteral("another device has this id"));
        const QString code = entry.Text("code", true);
        const QString libraryId = entry.Text("library", false);
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        if (!FProject.FindDeviceItem(code, libraryId, true, library, item))
            entry.Fail(libraryId.isEmpty()
                           ? QStringLiteral("no article %1 in the libraries").arg(Quoted(code))
                           : QStringLiteral("no article %1 in the library %2").arg(Quoted(code), libraryId));
        const TPoint at = entry.Point("at");
        const int32_t turns = entry.Integer("turns", 0, 0, 3);
        const bool mirror = entry.Flag("mirror", false);

        // As the insertion does: the settings are taken on a scratch device of the article and
        // handed to the placed device as a snapshot.
        std::unique_ptr<TDispositivo> scratch = item->CreateDevice(nullptr);
        if (!scratch) entry.Fail(QStringLiteral("the article %1 makes no device").arg(Quoted(code)));
        std::unique_ptr<TParamDispositivo> snapshot = scratch->GetParams();
        if (!snapshot)
            entry.Fail(QStringLiteral("the article %1 makes a device without settings").arg(Quoted(code)));
        // The settings are read into the snapshot before the device exists on the sheet, so a
        // refused value places nothing.
        if (entry.Has("settings"))
            ReadSettings(entry.Object("settings"), *snapshot, *scratch, FProject, FPlans);
        // Turns and mirroring are laid into the snapshot after the settings, and PlaceDevice
        // applies them together. Integer has limited the turns to 0 to 3, so the narrowing loses
        // nothing.
        snapshot->QuarterTurns = static_cast<uint8_t>(turns);
        snapshot->Mirror = mirror ? 4 : 0;
        scratch.reset();

        TDispositivo& device = sheet.PlaceDevice(*item, *library, at.X, at.Y, snapshot.get());
        // The project keeps the id for printing, while FDevices keeps it for the ports that cables
        // and test points name.
        FProject.SetDeviceId(device, id);
        FDevices[id] = TPlaced{&device, &sheet};
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        device.SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
        // The page is checked after the placement, since the real extent is known once the symbol
        // has been turned and mirrored. A symbol that just touches the edge is accepted.
        if (minX < 0 || minY < 0 || maxX > sheet.Cad->WorkWidth() || maxY > sheet.Cad->WorkHeight())
            entry.Fail(
                QStringLiteral("the symbol (%1, %2)-(%3, %4) does not lie on the sheet's page (%5 x %6)")
                    .arg(minX)
                    .arg(minY)
                    .arg(maxX)
                    .arg(maxY)
                    .arg(sheet.Cad->WorkWidth())
                    .arg(sheet.Cad->WorkHeight()));
    }

    // The port "DEVICE.PORT" of a device on the sheet.
    TPuntoContatto& Port(const TEntry& entry, const char* key, THeadlessSheet& sheet) const {
        const QString text = entry.Text(key, true);
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        // This refuses a text without a full stop, where the index is -1, and one that starts with
        // it, where it is 0 and the id would be empty.
        if (dot <= 0)
            entry.Fail(QStringLiteral("%1 %2 is not DEVICE.PORT").arg(QLatin1String(key), Quoted(text)));
        const QString id = text.left(dot);
        const auto it = FDevices.find(id);
        if (it == FDevices.end()) entry.Fail(QStringLiteral("no device %1").arg(Quoted(id)));
        // A cable or test point names devices of its own sheet; a device found on another one is
        // refused with its own message.
        if (it->second.Sheet != &sheet)
            entry.Fail(QStringLiteral("the device %1 is on another sheet").arg(Quoted(id)));
        bool ok = false;
        const int number = text.mid(dot + 1).toInt(&ok);
        const TListPC& ports = *it->second.Device->Points;
        // Ports are numbered from 1 in the description and from 0 in the list: D1.2 is Item(1) of
        // D1. "D1." leaves nothing to convert, so ok is false and it is refused here too.
        if (!ok || number < 1 || number > ports.Count())
            entry.Fail(QStringLiteral("%1: the device %2 has ports 1 to %3")
                           .arg(Quoted(text), Quoted(id))
                           .arg(ports.Count()));
        return ports.Item(number - 1);
    }

    void JoinPorts(const TEntry& entry, THeadlessSheet& sheet) {
        entry.AllowOnly({"from", "to", "code", "library", "length", "bends"});
        TPuntoContatto& from = Port(entry, "from", sheet);
        TPuntoContatto& to = Port(entry, "to", sheet);
        const QString ends = entry.Text("from", true) + QStringLiteral(" - ") + entry.Text("to", true);
        // From here on messages also name the two ends, as a cable has no id of its own.
        const TEntry where = entry.Renamed(entry.Where() + QStringLiteral(" (") + ends + QLatin1Char(')'));
        // Cables joined earlier in the description have set this on their ports, so a port used
        // twice is found at the second cable.
        for (TPuntoContatto* port : {&from, &to})
            if (port->Figure->Cable())
                where.Fail(QStringLiteral("port %1 of %2 already has a cable")
                               .arg(port->Owner->IndexOf(port) + 1)
                               .arg(Quoted(FProject.DeviceId(*port->GetDevice()))));
        const QString code = entry.Text("code", true);
        const QString libraryId = entry.Text("library", false);
        TLibreria* library = nullptr;
        TCavoLibreria* found = nullptr;
        if (!FProject.FindCableItem(code, libraryId, true, library, found))
            where.Fail(QStringLiteral("no cable article %1 in the libraries").arg(Quoted(code)));
        const double length = entry.Number("length");
        if (length < 0 || length > 100000)
            where.Fail(QStringLiteral("the length %1 m is not from 0 to 100000").arg(Number(length)));
        std::vector<TPoint> bends;
        for (const QJsonValue& bend : entry.Array("bends"))
            bends.push_back(entry.Point(bend, QStringLiteral("a bend")));

        // The program's rules for joining two ports, then the article against what they take.
        auto* recording = dynamic_cast<TRecordingUIServices*>(&UIServices());
        // The number of messages before the check. A longer list afterwards means that the last
        // message came from this check and gives the reason.
        const size_t shown = recording ? recording->Shown().size() : 0;
        if (!TCavo::CanConnectTo(&from.Figure->Figure(), &to.Figure->Figure(), *FProject.Libraries())) {
            // If no message was recorded, or other UI services are in place, the reason is just
            // "refused".
            const QString reason = recording && recording->Shown().size() > shown
                                       ? recording->Shown().back().Text
                                       : QStringLiteral("refused");
            where.Fail(QStringLiteral("the ports cannot be joined: %1").arg(reason));
        }
        // A port of the type ConnectorAny sets no condition, so the other port decides. With such
        // a port at the start, the cable class and the number of conductors are taken from the
        // end. If neither port has a type, the class is free and a cable of one conductor is
        // expected.
        const bool anyFrom = from.ConnectorType == ConnectorAny;
        const bool anyTo = to.ConnectorType == ConnectorAny;
        const TPuntoContatto& typed = anyFrom ? to : from;
        const QString className = anyFrom && anyTo ? QString() : typed.ConnectorType;
        const int conductors = anyFrom && anyTo ? 1 : typed.GetDeviceLinkKind();
        const TCavoLibreria& item = *found;
        // The class is compared when one is required; the number of conductors must agree in both
        // cases.
        if ((!className.isEmpty() && item.GetCableClass() != className) ||
            item.GetConductorCount() != conductors)
            where.Fail(QStringLiteral(
                           "the article %1 (%2, %3 conductors) does not fit the ports, which take %4 with %5")
                           .arg(Quoted(code), item.GetCableClass())
                           .arg(item.GetConductorCount())
                           .arg(className.isEmpty() ? QStringLiteral("any cable") : className)
                           .arg(conductors == 1 ? QStringLiteral("1 conductor")
                                                : QStringLiteral("%1 conductors").arg(conductors)));
        sheet.JoinPorts(item, *library, from, to, length, bends);
    }

    void AddTestPoint(const TEntry& given, const QString& sheetWhere, THeadlessSheet& sheet) {
        const QString name = given.Text("name", true);
        const TEntry entry = given.Renamed(sheetWhere + QStringLiteral(": test point ") + Quoted(name));
        entry.AllowOnly({"port", "name", "at", "showValues"});
        TPuntoContatto& port = Port(entry, "port", sheet);
        // A port holds one test point, so a second one is refused.
        if (port.TestPoint)
            entry.Fail(QStringLiteral("the port %1 already has a test point").arg(entry.Text("port", true)));
        const TPoint centre = port.Figure->Figure().GetPoint(1);
        // Without a position the label goes 40 units further in both coordinates: a port at (500,
        // 300) gives (540, 340).
        const TPoint at = entry.Has("at") ? entry.Point("at") : TPoint{centre.X + 40, centre.Y + 40};
        sheet.AddTestPoint(port, name, at, entry.Flag("showValues", true));
    }

    // Where a placed device is to be found. Both pointers are borrowed from the project, which
    // outlives the builder.
    struct TPlaced {
        TDispositivo* Device = nullptr;
        THeadlessSheet* Sheet = nullptr;
    };

    THeadlessProject& FProject;
    // Made once for the builder and used for the channels of all its devices.
    const TListStandardTV FPlans;
    std::map<QString, TPlaced> FDevices;
};

} // namespace

QJsonObject ParseNetworkDescription(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // The offset counts bytes in the given text, which helps to find the damaged place in a long
    // description.
    if (error.error != QJsonParseError::NoError)
        throw ENetworkDescription(
            QStringLiteral("damaged JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // JSON that is sound but has a list at the top is refused as well.
    if (!document.isObject())
        throw ENetworkDescription(QStringLiteral("the description is not a JSON object"));
    return document.object();
}

void BuildNetwork(THeadlessProject& project, const QJsonObject& description) {
    // The builder and its map of ids last for this one call; what is needed later has been stored
    // in the project.
    TNetworkBuilder(project).Build(TEntry(description, QString()));
}

// ---- printed results -------------------------------------------------------------------------

QString PortRole(const TPuntoContatto& port) {
    switch (port.Kind) {
    case cpIngresso:
        return QStringLiteral("input");
    case cpUscita:
        return QStringLiteral("output");
    case cpUscitaUtente:
        return QStringLiteral("outlet");
    case cpUscitaSorgente:
        return QStringLiteral("source output");
    case cpIngressoMiscelatore:
        return QStringLiteral("mixer input");
    case cpUscitaAmpli:
        return QStringLiteral("amplifier output");
    case cpInOut:
        return QStringLiteral("in/out");
    // A kind without a case of its own is printed as passive.
    default:
        return QStringLiteral("passive");
    }
}

QString StatusName(int colour) {
    switch (colour) {
    case ChannelColors::Green:
        return QStringLiteral("correct (green)");
    case ChannelColors::Red:
        return QStringLiteral("failing (red)");
    case ChannelColors::Blue:
        return QStringLiteral("too high (blue)");
    case ChannelColors::Silver:
        return QStringLiteral("nothing to check (silver)");
    case ChannelColors::Incomplete:
        return QStringLiteral("incomplete");
    default:
        // A colour without a name is printed by its number, so an unexpected value stays visible
        // in the output.
        return QStringLiteral("colour %1").arg(colour);
    }
}

QString OutletStateName(int state) {
    // The position in this list is the number of the state, so its order has to follow the states
    // of the calculation. A number outside the list is printed as it is.
    static const char* const names[] = {"correct", "failing", "too high", "nothing to check", "incomplete"};
    return state >= 0 && state < 5 ? QString::fromLatin1(names[state])
                                   : QStringLiteral("state %1").arg(state);
}

QString RatioText(double value) {
    // A ratio at the infinite mark means that there is no distortion figure, and a dash says so.
    return value >= TCanaleTV::Infinite ? QStringLiteral("-") : QString::number(value, 'f', 1);
}

QString PortName(const THeadlessProject& project, const TPuntoContatto& port) {
    const TDispositivo* device = port.GetDevice();
    // Numbers ports from 1, the form the description uses, so a printed name can be copied into
    // one. A device without an id leaves the part before the full stop empty, and a port without
    // an owner gets the number 0.
    return (device ? project.DeviceId(*device) : QString()) + QLatin1Char('.') +
           QString::number(port.Owner ? port.Owner->IndexOf(&port) + 1 : 0);
}

bool PrintTestPoints(const THeadlessProject& project, QTextStream& out) {
    bool header = false;
    for (int s = 0; s < project.SheetCount(); ++s)
        for (const TTestPoint* point : project.Sheet(s).TestPoints()) {
            // The heading waits for the first test point, so a network without one prints nothing.
            // The result tells the caller whether a blank line should follow.
            if (!header) out << "Test points:\n";
            header = true;
            out << "  " << PortName(project, *point->Point) << ": "
                << point->BuildText().join(QStringLiteral(" | ")) << '\n';
        }
    return header;
}

void PrintDevicePorts(const THeadlessProject& project, const TListDispositivi& devices, QTextStream& out) {
    for (const auto& device : devices) {
        const QString id = project.DeviceId(*device);
        out << "#" << device->DeviceNumber << ' ' << (id.isEmpty() ? QString() : id + QLatin1Char(' '))
            << device->GetArticle() << " (" << device->ClassName() << ")\n";
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            out << "  port " << i + 1 << ' ' << PortRole(port);
            // Without results the port gets its one line and its channel list is skipped.
            if (!port.Calculated) {
                out << ": not calculated\n";
                continue;
            }
            const TListCanaliTV& list = *port.Channels;
            out << ": " << StatusName(list.StatusColor()) << "; CSO TV " << RatioText(list.CsoTV)
                << ", CTB TV " << RatioText(list.CtbTV) << ", CSO Sat " << RatioText(list.CsoSat)
                << ", CTB Sat " << RatioText(list.CtbSat) << " dB";
            if (port.Optical && port.Optical->IsOptical)
                out << "; optical " << QString::number(port.Optical->OpticalPower, 'f', 2) << " dBm";
            out << '\n';
            for (const auto& c : list) {
                out << "    " << c->Name.leftJustified(6)
                    << QStringLiteral("%1 MHz ").arg(c->CalcFrequency, 8, 'f', 2)
                    << c->GetModulationText().leftJustified(6);
                // A channel that is switched off keeps its line, but its level, noise and C/N are
                // not printed.
                if (!c->Active) {
                    out << " off\n";
                    continue;
                }
                out << QStringLiteral(" level %1  noise %2  C/N %3 dB")
                           .arg(c->Level, 6, 'f', 2)
                           .arg(c->Noise, 6, 'f', 2)
                           .arg(c->CN, 5, 'f', 2)
                    << '\n';
            }
        }
    }
}

namespace {

// A level range "min-max" (one value when both agree), "-" when there is none.
QString RangeText(double low, double high) {
    // A negative limit stands for no level at all, as with a port that has no channel in the band.
    if (low < 0 || high < 0) return QStringLiteral("-");
    if (low == high) return QString::number(low, 'f', 2);
    return QString::number(low, 'f', 2) + QLatin1Char('-') + QString::number(high, 'f', 2);
}

// The lowest C/N of the active channels in 41-3000 MHz; "-" when there is none.
QString LowestCNText(const TListCanaliTV& list) {
    // Tells "no channel in range" apart from a lowest value that is still the infinite starting
    // one.
    bool any = false;
    double lowest = TCanaleTV::Infinite;
    for (const auto& c : list)
        if (c->Active && c->CalcFrequency >= TListCanaliTV::TVLow &&
            c->CalcFrequency <= TListCanaliTV::SatHigh) {
            lowest = std::min(lowest, c->CN);
            any = true;
        }
    return any ? QString::number(lowest, 'f', 2) : QStringLiteral("-");
}

// Rows printed as columns, each as wide as its widest cell.
void PrintTable(const std::vector<QStringList>& rows, QTextStream& out) {
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            // The list of widths grows with the longest row. Rows may be of different length: an
            // outlet without results has 4 cells, the heading 7.
            if (widths.size() <= size_t(i)) widths.push_back(0);
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
        }
    for (const QStringList& row : rows) {
        QString line = QStringLiteral("  ");
        // Two spaces separate the columns. A row's last cell is not padded, so lines have no
        // trailing spaces.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[size_t(i)] + 2) : row[i];
        out << line << '\n';
    }
}

void PrintOutlets(const THeadlessProject& project, QTextStream& out) {
    std::vector<QStringList> rows{{QStringLiteral("sheet"), QStringLiteral("outlet"),
                                   QStringLiteral("article"), QStringLiteral("state"),
                                   QStringLiteral("TV dBµV"), QStringLiteral("Sat dBµV"),
                                   QStringLiteral("C/N min dB")}};
    for (int s = 0; s < project.SheetCount(); ++s) {
        const THeadlessSheet& sheet = project.Sheet(s);
        for (const auto& device : sheet.Devices)
            for (const auto& port : *device->Points) {
                // Just the user outlets are listed; the other ports appear in the section of
                // ports.
                if (port->Kind != cpUscitaUtente) continue;
                const TListCanaliTV& list = *port->Channels;
                QStringList row{sheet.Name, PortName(project, *port), device->GetArticle()};
                // A row without results ends after its state, as there are no levels to fill the
                // other columns.
                if (!port->Calculated) {
                    row << QStringLiteral("not calculated");
                } else {
                    row << StatusName(list.StatusColor())
                        << RangeText(list.GetMinLevelTV(), list.GetMaxLevelTV())
                        << RangeText(list.GetMinLevelSat(), list.GetMaxLevelSat()) << LowestCNText(list);
                }
                rows.push_back(row);
            }
    }
    out << "Outlets:\n";
    // The heading is always in the list, so a size of 1 means that no outlet was found.
    if (rows.size() == 1)
        out << "  none\n";
    else
        PrintTable(rows, out);
}

QString KindName(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Warning:
        return QStringLiteral("warning");
    case TMsgKind::Error:
        return QStringLiteral("error");
    case TMsgKind::Confirmation:
        return QStringLiteral("confirmation");
    default:
        return QStringLiteral("information");
    }
}

QJsonObject ChannelJson(const TCanaleTV& c) {
    return QJsonObject{{QStringLiteral("name"), c.Name},
                       {QStringLiteral("calcFrequency"), c.CalcFrequency},
                       {QStringLiteral("modulation"), c.GetModulationText()},
                       {QStringLiteral("level"), c.Level},
                       {QStringLiteral("noise"), c.Noise},
                       {QStringLiteral("cn"), c.CN},
                       {QStringLiteral("active"), c.Active}};
}

QJsonObject PortJson(const TPuntoContatto& port, int number) {
    const TListCanaliTV& list = *port.Channels;
    QJsonArray channels;
    for (const auto& c : list)
        channels.append(ChannelJson(*c));
    // The channels are written even for a port that was not calculated; a reader has to look at
    // "calculated" before using the numbers.
    QJsonObject object{{QStringLiteral("number"), number},
                       {QStringLiteral("kind"), port.ClassName()},
                       {QStringLiteral("role"), PortRole(port)},
                       {QStringLiteral("connected"), port.Connected},
                       {QStringLiteral("calculated"), port.Calculated},
                       {QStringLiteral("statusColor"), list.StatusColor()},
                       {QStringLiteral("status"), StatusName(list.StatusColor())},
                       {QStringLiteral("csoTV"), list.CsoTV},
                       {QStringLiteral("ctbTV"), list.CtbTV},
                       {QStringLiteral("csoSat"), list.CsoSat},
                       {QStringLiteral("ctbSat"), list.CtbSat},
                       {QStringLiteral("channels"), channels}};
    // The key is left out for a port without optical data, which differs from a port that has such
    // data with isOptical false.
    if (port.Optical)
        object.insert(QStringLiteral("optical"),
                      QJsonObject{{QStringLiteral("isOptical"), port.Optical->IsOptical},
                                  {QStringLiteral("opticalPower"), port.Optical->OpticalPower}});
    return object;
}

QJsonObject DeviceJson(const THeadlessProject& project, const TDispositivo& device) {
    QJsonArray ports;
    for (int i = 0; i < device.Points->Count(); ++i)
        ports.append(PortJson(device.Points->Item(i), i + 1));
    return QJsonObject{{QStringLiteral("id"), project.DeviceId(device)},
                       {QStringLiteral("number"), device.DeviceNumber},
                       {QStringLiteral("code"), device.Code},
                       {QStringLiteral("library"), device.LibraryId},
                       {QStringLiteral("article"), device.GetArticle()},
                       {QStringLiteral("kind"), device.ClassName()},
                       {QStringLiteral("hasResults"), device.HasResults},
                       {QStringLiteral("ports"), ports}};
}

} // namespace

void PrintCalculationText(const THeadlessProject& project, const QString& name, bool calculated,
                          const std::vector<TShownMessage>& messages, QTextStream& out) {
    out << "Network '" << name << "': " << project.SheetCount()
        << (project.SheetCount() == 1 ? " sheet, " : " sheets, ") << project.DeviceCount() << " devices, "
        << project.CableCount() << " cables; " << (calculated ? "calculated" : "the calculation failed")
        << "; worst outlet state: " << OutletStateName(project.WorstOutletState()) << "\n\n";
    PrintOutlets(project, out);
    out << '\n';
    // The blank line follows just when test points were printed, so an empty section leaves no
    // gap.
    if (PrintTestPoints(project, out)) out << '\n';
    if (!messages.empty()) {
        out << "Messages:\n";
        for (const TShownMessage& m : messages)
            out << "  " << (m.Number < 0 ? QStringLiteral("-") : QString::number(m.Number)) << ": " << m.Text
                << '\n';
        out << '\n';
    }
    out << "Ports:\n";
    for (int s = 0; s < project.SheetCount(); ++s) {
        const THeadlessSheet& sheet = project.Sheet(s);
        out << "Sheet '" << sheet.Name << "'\n";
        PrintDevicePorts(project, sheet.Devices, out);
    }
}

void PrintCalculationJson(const THeadlessProject& project, const QString& name, bool calculated,
                          const std::vector<TShownMessage>& messages, QTextStream& out) {
    QJsonArray sheets;
    QJsonArray testPoints;
    for (int s = 0; s < project.SheetCount(); ++s) {
        const THeadlessSheet& sheet = project.Sheet(s);
        QJsonArray devices;
        for (const auto& device : sheet.Devices)
            devices.append(DeviceJson(project, *device));
        sheets.append(
            QJsonObject{{QStringLiteral("name"), sheet.Name}, {QStringLiteral("devices"), devices}});
        // Test points and messages are gathered in lists of their own beside the sheets. Each test
        // point carries its sheet's name, so it can be traced back.
        for (const TTestPoint* point : sheet.TestPoints())
            testPoints.append(
                QJsonObject{{QStringLiteral("sheet"), sheet.Name},
                            {QStringLiteral("port"), PortName(project, *point->Point)},
                            {QStringLiteral("name"), point->Name},
                            {QStringLiteral("lines"), QJsonArray::fromStringList(point->BuildText())}});
    }
    QJsonArray shown;
    for (const TShownMessage& m : messages)
        shown.append(QJsonObject{{QStringLiteral("number"), m.Number},
                                 {QStringLiteral("kind"), KindName(m.Kind)},
                                 {QStringLiteral("text"), m.Text}});
    // Written both as a number and as a name, so a program can compare it and a person can read
    // it.
    const int worst = project.WorstOutletState();
    const QJsonObject root{{QStringLiteral("name"), name},
                           {QStringLiteral("calculated"), calculated},
                           {QStringLiteral("worstOutletState"), worst},
                           {QStringLiteral("worstOutletStateName"), OutletStateName(worst)},
                           {QStringLiteral("sheets"), sheets},
                           {QStringLiteral("testPoints"), testPoints},
                           {QStringLiteral("messages"), shown}};
    // toJson gives UTF-8 bytes; they are turned back into text so that the stream applies its own
    // encoding.
    out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
