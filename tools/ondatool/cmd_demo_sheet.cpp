// ondatool demo-sheet [--kind amplified|optical] OUT.png: demonstration networks built on
// sheets, calculated with the calculation driver, printed port by port and rendered in the
// calculation view, the ports in their status colours (by level against the maker's recommended
// limits, which the settings of a first start choose).
//
// Without --kind: a small network on one sheet, from a catalogue of five articles and one cable
// built here: an antenna source, a cable to a 2-way splitter, a cable from each splitter output
// (with two bends) to an outlet tap, each tap's through output closed by a terminator.
// With --kind: an example network of data/networks (compiled in) over the shipped catalogue of
// the program's data folder. "amplified" (two-sheets.json): an antenna with a modulator and an
// LNB into a TV/SAT mixer, a two-stage amplifier and a splitter; a link pair carries one way to
// a second sheet, a comb pair and a 2-conductor cable two others to their outlets. "optical"
// (optical.json): a transmitter, fibres, an optical splitter and two receivers with their
// outlets. Their test points show the level ranges and the optical power. A network of several
// sheets renders each: OUT.png, OUT-2.png, ...

#include "Commands.h"
#include "ToolFiles.h"

#include "CalcResults.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DataFolders.h"
#include "DispositiviPassivi.h"
#include "Foglio.h"
#include "HeadlessRun.h"
#include "JCad.h"
#include "Libreria.h"
#include "NetworkDescription.h"
#include "PCText.h"
#include "ProgettoFile.h"
#include "Rectangles.h"
#include "SheetEdits.h"
#include "Sorgenti.h"
#include "SymbolMaker.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace {

constexpr TColor CableColor = 0x404040; // dark grey

const QString SheetFontName = QStringLiteral("DejaVu Sans");

// ---- the catalogue of the plain demonstration -------------------------------------------------

template <class T> T& AddPort(TListPC& ports, int32_t x, int32_t y, double low = 47, double high = 2150) {
    auto& port = static_cast<T&>(ports.Add(std::make_unique<T>()));
    port.X = x;
    port.Y = y;
    port.Bands->Add(low, high);
    return port;
}

// A path or loss table from (frequency, dB) pairs.
void Table(TListFrequenze& table, std::initializer_list<std::pair<double, double>> points) {
    for (const auto& [f, value] : points)
        table.Add(f, value);
}

// A device article with its symbol, drawn by the catalogue's symbol maker on the drawing; its
// ports are added by the caller.
template <class T>
T& AddArticle(TListDispositiviLibreria& items, TJCad& drawing, const char* code, const char* article,
              int32_t width, int32_t height, const char* glyph, const std::vector<TSymbolPort>& symbolPorts) {
    auto item = std::make_unique<T>();
    item->Code = QString::fromLatin1(code);
    item->Article = QString::fromLatin1(article);
    item->Symbol = MakeSymbolImage(drawing, width, height, QString::fromLatin1(glyph), symbolPorts);
    item->PointDefs = std::make_unique<TListPC>();
    item->PointDefs->Owner = item.get();
    return static_cast<T&>(items.Add(std::move(item)));
}

// The demonstration's own catalogue: the antenna head end, the splitter, two outlet taps, the
// load and the coaxial cable.
std::unique_ptr<TLibreria> DemoLibrary(TJCad& drawing) {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Demo");
    auto& devices = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Demo"), QString())));
    TListDispositiviLibreria& items = *devices.Items;

    auto& source = AddArticle<TSorgenteSegnaleLibreria>(items, drawing, "ANT", "Antenna head end AH-3", 160,
                                                        220, "antenna", {{160, 170, cpUscitaSorgente}});
    AddPort<TPuntoContattoUscitaSorgente>(*source.PointDefs, 160, 170);
    source.Bands->Add(47, 862);
    source.Bands->Add(950, 2150);

    // The splitter: 4 dB in the terrestrial band, 6.5 dB at the top of the satellite band.
    auto& splitter =
        AddArticle<TPartitoreLibreria>(items, drawing, "SPL2", "Splitter 2 ways PS-2", 160, 120, "splitter",
                                       {{0, 60, cpIngresso}, {160, 30, cpUscita}, {160, 90, cpUscita}});
    TPuntoContatto& in = AddPort<TPuntoContattoIngresso>(*splitter.PointDefs, 0, 60);
    for (int32_t y : {30, 90}) {
        auto& out = AddPort<TPuntoContattoUscita>(*splitter.PointDefs, 160, y);
        out.Partner = &in;
        Table(*out.PathTable, {{47, 3.8}, {862, 4.2}, {950, 5.5}, {2150, 6.5}});
    }

    // Two outlet taps: 14 dB and 20 dB to the outlet, 1.5-2.5 dB through.
    const std::vector<TSymbolPort> tapPorts{
        {0, 50, cpIngresso}, {180, 50, cpUscita}, {90, 140, cpUscitaUtente}};
    const struct {
        const char* Code;
        const char* Article;
        double OutletLoss;
    } taps[] = {{"TAP14", "Outlet tap DU-14", 14}, {"TAP20", "Outlet tap DU-20", 20}};
    for (const auto& t : taps) {
        auto& tap =
            AddArticle<TDerivatoreLibreria>(items, drawing, t.Code, t.Article, 180, 140, "outlet", tapPorts);
        tap.IsOutlet = true;
        TPuntoContatto& input = AddPort<TPuntoContattoIngresso>(*tap.PointDefs, 0, 50);
        auto& through = AddPort<TPuntoContattoUscita>(*tap.PointDefs, 180, 50);
        through.Partner = &input;
        Table(*through.PathTable, {{47, 1.5}, {862, 1.8}, {2150, 2.5}});
        auto& outlet = AddPort<TPuntoContattoUscitaUtente>(*tap.PointDefs, 90, 140);
        outlet.Partner = &input;
        Table(*outlet.PathTable, {{47, t.OutletLoss}, {862, t.OutletLoss + 1}, {2150, t.OutletLoss + 3}});
    }

    auto& load = AddArticle<TTerminatoreLibreria>(items, drawing, "R75", "Load 75 ohm", 100, 60, "terminator",
                                                  {{0, 30, cpInOut}});
    AddPort<TPuntoContattoInOut>(*load.PointDefs, 0, 30);

    auto& cables = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Demo"), QString())));
    auto cable = std::make_unique<TCavoCoassialeLibreria>();
    cable->Code = QStringLiteral("CX-17");
    cable->Article = QStringLiteral("Coaxial cable CX-17");
    cable->PenColor = int32_t(CableColor);
    cable->PenWidth = 2;
    cable->Bands = std::make_unique<TListBande>();
    cable->Bands->Add(5, 2400);
    cable->LossTable = std::make_unique<TListFrequenze>();
    Table(*cable->LossTable, {{50, 4.5}, {470, 10.5}, {862, 14.5}, {1750, 21.0}, {2150, 24.0}});
    cables.Items->Add(std::move(cable));

    library->SetLibraryId(library->Guid, true);
    return library;
}

// A channel delivered by the source.
void AddSourceChannel(TListCanaliTV& list, const char* name, double lower, double upper, double vision,
                      const char* type, double level, double cn) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QString::fromLatin1(name));
    c->SetLabel(c->Name());
    c->SetLowerEdge(lower);
    c->SetUpperEdge(upper);
    c->SetVisionCarrier(vision);
    c->SetSoundCarrier(vision + 5.5);
    c->SetModulationText(QString::fromLatin1(type), true);
    c->Level = level;
    c->Noise = level - cn;
    c->Active = true;
    list.Add(std::move(c));
}

// What the port colours mean, in the lower left corner.
void AddLegend(TJCad& cad) {
    struct TEntry {
        TColor Colour;
        const char* Text;
    };
    const TEntry entries[] = {{TColor(ChannelColors::Green), "level correct"},
                              {TColor(ChannelColors::Red), "a level too low"},
                              {TColor(ChannelColors::Blue), "a level too high"},
                              {TColor(ChannelColors::Silver), "nothing to check"}};
    int32_t y = 1750;
    TLayer* layer = cad.LayerAt(slTextDraw);
    cad.AddFigure(std::make_unique<TJText>(250, y - 90, 45,
                                           QStringLiteral("Ports by level (recommended limits):"), SheetFontName,
                                           0, clBlack, layer, true, &cad));
    for (const TEntry& e : entries) {
        cad.AddFigure(std::make_unique<TRectangle>(260, y - 15, 290, y + 15, 1, psSolid, clBlack, bsSolid,
                                                   e.Colour, cad.LayerAt(slDraw), true, &cad));
        cad.AddFigure(std::make_unique<TJText>(320, y - 22, 40, QString::fromLatin1(e.Text), SheetFontName, 0,
                                               clBlack, layer, true, &cad));
        y += 60;
    }
}

TJCad& CadOf(const TFoglio& sheet) {
    return dynamic_cast<TJCad&>(*sheet.SheetDrawing());
}

// The plain network on the project's one sheet, from the demonstration's catalogue (the
// first library), its labels in the demonstration's font.
void BuildPlainNetwork(TProgetto& project, const TLibreria& library, TImpostazioniGenerali& settings) {
    TFoglio& sheet = *project.GetAllSheets().front();
    sheet.Name = QStringLiteral("Demo");
    settings.FontLabelDispositivi.Name = SheetFontName;
    settings.FontLabelDispositivi.Size = 9;
    const auto place = [&](const char* code, int32_t x, int32_t y,
                           TParamDispositivo* snapshot = nullptr) -> auto& {
        return InsertDevice(sheet, *library.FindDevice(QString::fromLatin1(code)), library, x, y, snapshot);
    };

    // The antenna head end: three channels with their intermodulation figures.
    TParamSorgenteSegnale channels;
    TListCanaliTV& list = *channels.SourceChannels;
    AddSourceChannel(list, "E21", 470, 478, 471.25, "PAL", 95, 52);
    AddSourceChannel(list, "E40", 622, 630, 626, "COFDM", 82, 34);
    AddSourceChannel(list, "S1550", 1532, 1568, 1550, "QPSK", 78, 16);
    list.CsoTV = 62;
    list.CtbTV = 60;
    list.CsoSat = 45;
    list.CtbSat = 43;
    TDispositivo& source = place("ANT", 250, 820, &channels);
    TDispositivo& splitter = place("SPL2", 800, 930);
    TDispositivo* taps[2] = {nullptr, nullptr};
    TDispositivo* loads[2] = {nullptr, nullptr};
    const int32_t tapTop[2] = {380, 1420};
    for (int i = 0; i < 2; ++i) {
        taps[i] = &place(i == 0 ? "TAP14" : "TAP20", 1600, tapTop[i]);
        loads[i] = &place("R75", 2150, tapTop[i] + 20);
    }

    // The cables: 10 m to the splitter, 15 m and 60 m to the taps, 2 m to each load.
    const TCavoLibreria& cable = *library.FindCable(QStringLiteral("CX-17"));
    const auto centre = [](const TDispositivo& device, int port) {
        return device.Points->Item(port).Figure->Figure().GetPoint(1);
    };
    const auto join = [&](TDispositivo& a, int portA, TDispositivo& b, int portB, double length,
                          std::vector<TPoint> bends) {
        DrawCable(sheet, cable, library, a.Points->Item(portA), b.Points->Item(portB), length, bends);
    };
    join(source, 0, splitter, 0, 10, {});
    join(splitter, 1, *taps[0], 0, 15, {{1250, centre(splitter, 1).Y}, {1250, centre(*taps[0], 0).Y}});
    join(splitter, 2, *taps[1], 0, 60, {{1250, centre(splitter, 2).Y}, {1250, centre(*taps[1], 0).Y}});
    for (int i = 0; i < 2; ++i)
        join(*taps[i], 1, *loads[i], 0, 2, {});

    TJCad& cad = CadOf(sheet);
    cad.AddFigure(std::make_unique<TJText>(250, 150, 60,
                                           QStringLiteral("Demo sheet: antenna, splitter, two outlet taps"),
                                           SheetFontName, 0, clBlack, cad.LayerAt(slTextDraw), true, &cad));
    AddLegend(cad);
}

// The output file of sheet i: OUT.png for the first, OUT-2.png, OUT-3.png, ... for the others.
QString SheetImagePath(const QString& path, int index) {
    if (index == 0) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return path.left(path.size() - suffix.size()) + QStringLiteral("-%1").arg(index + 1) + suffix;
}

// The port circles of the sheet whose box on the image of its drawing holds pixels of the
// colour the calculation view gives them (the status colour; black for an optical port); ports
// counts the circles shown (those of ports with results).
int PortsDrawnInStatusColour(const TFoglio& sheet, TJCad& cad, const QImage& image, int& ports) {
    int drawn = 0;
    ports = 0;
    for (const auto& device : sheet.Devices())
        for (const auto& port : *device->Points) {
            // A port without results is not drawn; an optical one is drawn black.
            const bool optical = port->Optical && port->Optical->IsOptical;
            if (!port->Figure || (!optical && !port->Calculated)) continue;
            ++ports;
            const auto status = optical ? TColor(0) : static_cast<TColor>(port->Channels->StatusColor());
            const QRgb wanted =
                qRgb(int(status & 0xFF), int((status >> 8) & 0xFF), int((status >> 16) & 0xFF));
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            port->Figure->Figure().GetExtent(maxX, maxY, minX, minY);
            cad.DrawingToScreen(minX, minY);
            cad.DrawingToScreen(maxX, maxY);
            const QRect box =
                QRect(QPoint(minX, minY), QPoint(maxX, maxY)).normalized().intersected(image.rect());
            bool found = false;
            for (int py = box.top(); py <= box.bottom() && !found; ++py)
                for (int px = box.left(); px <= box.right() && !found; ++px)
                    found = (image.pixel(px, py) & 0xFFFFFF) == (wanted & 0xFFFFFF);
            if (found) ++drawn;
        }
    return drawn;
}

// Calculates the project as its calculation view does, prints its ports and test points,
// renders every sheet in that view and checks the port colours on the images.
int CalculateAndRender(TProgetto& project, THeadlessEnvironment& environment, const TDeviceNamer& deviceId,
                       const QString& title, const QString& path, QTextStream& out, QTextStream& err) {
    const bool calculated = CalculateProject(project, environment.Messages);
    for (const TShownMessage& m : environment.Messages.Shown())
        err << "demo-sheet: message " << m.Number << ": " << m.Text << '\n';
    if (!calculated) {
        err << "demo-sheet: the calculation failed\n";
        return 1;
    }
    const TCalculationResults results = ResultsOf(project, title, calculated, deviceId, {});
    const int sheetCount = int(results.Sheets.size());
    const auto [devices, cables] = DeviceAndCableCounts(results.Sheets);
    out << title << ": ";
    if (sheetCount > 1) out << sheetCount << " sheets, ";
    out << devices << " devices, " << cables
        << " cables; calculated; worst port state: " << OutletStateName(results.WorstOutletState) << "\n";
    for (const TFoglio* sheet : results.Sheets) {
        if (sheetCount > 1) out << "Sheet '" << sheet->Name << "'\n";
        PrintDevicePorts(sheet->Devices(), deviceId, out);
    }
    PrintTestPoints(results.Sheets, deviceId, out);

    int drawn = 0;
    int ports = 0;
    QStringList written;
    const std::vector<TFoglio*> sheets = project.GetUnfrozenSheets();
    for (int s = 0; s < int(sheets.size()); ++s) {
        TFoglio& sheet = *sheets[size_t(s)];
        // The sheet shown in the calculation view, the whole page: its margins set to 0.
        sheet.LeftMargin = sheet.RightMargin = sheet.TopMargin = sheet.BottomMargin = 0;
        sheet.ApplyPageSetup();
        project.SetCurrentSheet(&sheet, true);
        TJCad& cad = CadOf(sheet);
        const QImage image = RenderSheetPage(cad, 150);
        const QString file = SheetImagePath(path, s);
        if (!WritePngFile(QStringLiteral("demo-sheet"), file, image, err)) return 1;
        int sheetPorts = 0;
        drawn += PortsDrawnInStatusColour(sheet, cad, image, sheetPorts);
        ports += sheetPorts;
        written << QStringLiteral("wrote %1 (%2x%3, %4 figures)")
                       .arg(file)
                       .arg(image.width())
                       .arg(image.height())
                       .arg(cad.FigureCount());
    }
    out << "port circles drawn in their status colour: " << drawn << " of " << ports << '\n';
    for (const QString& line : written)
        out << line << '\n';
    if (drawn != ports) {
        err << "demo-sheet: a port circle does not show its status colour\n";
        return 1;
    }
    return 0;
}

int DemoSheet(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString kind;
    QString path;
    if (args.size() == 1) {
        path = args[0];
    } else if (args.size() == 3 && args[0] == QLatin1String("--kind")) {
        kind = args[1];
        path = args[2];
    }
    const QString networks[][2] = {
        {QStringLiteral("amplified"), QStringLiteral(":/networks/two-sheets.json")},
        {QStringLiteral("optical"), QStringLiteral(":/networks/optical.json")}};
    QString resource;
    for (const auto& [name, file] : networks)
        if (kind == name) resource = file;
    if (path.isEmpty() || (!kind.isEmpty() && resource.isEmpty())) {
        err << "usage: ondatool demo-sheet [--kind amplified|optical] OUT.png\n";
        return 2;
    }

    THeadlessEnvironment environment;
    TListLibrerie libraries;
    TDrawnSheetsHost host;
    if (kind.isEmpty()) {
        TJCad drawing(nullptr, nullptr, nullptr, nullptr); // lends its figures to the symbols
        libraries.Add(DemoLibrary(drawing));
        const std::unique_ptr<TProgettoFile> project = NewDrawnProject(libraries, host);
        BuildPlainNetwork(*project, libraries.Item(0), environment.Settings());
        return CalculateAndRender(
            *project, environment, [](const TDispositivo&) { return QString(); },
            QStringLiteral("Demo sheet"), path, out, err);
    }

    const QString folder = ProgramDataFolder();
    if (LoadStartupLibraries(libraries, folder, environment.Currencies(), nullptr).Terminate) {
        err << "demo-sheet: the libraries of " << folder << " cannot be loaded\n";
        return 1;
    }
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "demo-sheet: no network " << resource << '\n';
        return 1;
    }
    const std::unique_ptr<TProgettoFile> project = NewDrawnProject(libraries, host);
    const TDeviceIds ids =
        BuildNetwork(*project, environment.Settings(), ParseNetworkDescription(file.readAll()));
    return CalculateAndRender(
        *project, environment, [&ids](const TDispositivo& device) { return DeviceIdOf(ids, device); },
        QStringLiteral("Demo sheet (%1)").arg(kind), path, out, err);
}

const TCommandRegistrar DemoSheetRegistrar(
    "demo-sheet", "[--kind amplified|optical] OUT.png",
    "a demonstration network calculated, printed port by port and rendered with the ports in their status "
    "colours: a source, a splitter and two outlet taps; with --kind amplified an amplifier, a modulator, "
    "a link pair over two sheets and a comb pair (sheet 2 in OUT-2.png); with --kind optical a "
    "transmitter, fibres, an optical splitter and receivers",
    DemoSheet, TCommandNeeds::Gui);

} // namespace
