// ondatool demo-sheet OUT.png: a small distribution network built in code on a sheet's
// drawing: an antenna source, a cable to a 2-way splitter, a cable from each splitter output
// (with two bends) to an outlet tap, each tap's through output closed by a terminator. The
// devices stand as real device symbols placed from symbol blocks made here; the cables run as
// real segments and nodes between the port circles. The network is calculated with the
// calculation driver, every port's channels (level, noise, C/N) and its list's CSO and CTB are
// printed, and the sheet is rendered in the calculation view, the ports in their status
// colours (by level against the EN 50083-7 limits).
//
// The sheet and the project of the program do not exist here: two small adapters stand for
// them, with the article names and symbols of the demonstration's catalogue.

#include "Commands.h"

#include "Calcolo.h"
#include "Cavi.h"
#include "DispositiviPassivi.h"
#include "FigureBlocks.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "ListaCavi.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "PCText.h"
#include "Rectangles.h"
#include "Sorgenti.h"
#include "ValuteNazioni.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Colours of the symbols ($00BBGGRR).
constexpr TColor SourceFill = 0xC8F0FF;   // pale yellow
constexpr TColor SplitterFill = 0xFFE6C8; // pale blue
constexpr TColor TapFill = 0xD2F5D2;      // pale green
constexpr TColor LoadFill = 0xDCDCDC;     // grey
constexpr TColor CableColor = 0x404040;   // dark grey

const QString FontName = QStringLiteral("DejaVu Sans");

// The project as the devices ask it: device numbers, article names and symbols by code.
class TDemoProject : public TProjectLink {
public:
    int NextDeviceNumber() override { return ++FDeviceNumbers; }
    void MarkChanged(bool, bool) override {}
    QString FindDeviceArticle(const QString& code, const QString&) override { return Articles.value(code); }
    QByteArray FindDeviceSymbol(const QString& code, const QString&) override { return Symbols.value(code); }

    QHash<QString, QString> Articles;
    // The symbol picture record (TMSImmagine) of each article.
    QHash<QString, QByteArray> Symbols;

private:
    int FDeviceNumbers = 0;
};

// One sheet: its devices and cables and the drawing that shows them. The drawing goes first,
// so that its figures let go of the model objects before those are freed.
class TDemoSheet : public TSheetLink, public TCalculationProject {
public:
    TDemoSheet() {
        Devices.Sheet = this;
        Cables.Sheet = this;
        Cad = std::make_unique<TJCad>(nullptr, nullptr, nullptr, this);
        Cad->SetVerticalZero(vzTop);
        Cad->ApplyPageSetup(plA4, poLandscape, 0, 0, 0, 0, 0, 0); // 2970 x 2100
        Cad->SetGridShown(false);
        Cad->SetRulerShown(false);
        Cad->SetTextLayerVisible(true);
        Cad->SetNodeLayerVisible(true);
        Cad->SetTextDrawLayerVisible(true);
        Cad->SetDrawLayerVisible(true);
    }
    ~TDemoSheet() override { Cad.reset(); }

    TProjectLink& Project() override { return ProjectObject; }
    TSchematicDrawing* Drawing() override { return Cad.get(); }

    std::vector<TListDispositivi*> CalculationDeviceLists() override { return {&Devices}; }
    void SelectDeviceSymbol(TDispositivo& device) override {
        if (device.SymbolFigure) Cad->SelectFigure(&device.SymbolFigure->Figure());
    }

    TDemoProject ProjectObject;
    TListDispositivi Devices;
    TListCavi Cables;
    std::unique_ptr<TJCad> Cad;
};

// ---- the catalogue of the demonstration: symbols and ports --------------------------------

// The symbol record of an article: a device symbol whose members are made by draw on a
// scratch symbol of the drawing, the whole at (0, 0) with its size.
QByteArray MakeSymbolRecord(TJCad& cad, int32_t width, int32_t height,
                            const std::function<void(TPCDispositivo&, TLayer*)>& draw) {
    TPCDispositivo symbol(cad.LayerAt(slBase), &cad);
    symbol.BlockName = QStringLiteral("Symbol");
    draw(symbol, cad.LayerAt(slBase));
    TMSImmagine image;
    symbol.SaveToStream(image);
    image.Right = width;
    image.Bottom = height;
    TMemoryStream record;
    image.SaveToStream(record);
    return record.Bytes();
}

void AddBox(TPCDispositivo& s, TLayer* layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor fill) {
    s.AddFigure(std::make_unique<TRectangle>(x1, y1, x2, y2, 2, psSolid, clBlack, bsSolid, fill, layer, true,
                                             s.Drawing));
}

void AddLine(TPCDispositivo& s, TLayer* layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t width = 2) {
    s.AddFigure(
        std::make_unique<TLine>(x1, y1, x2, y2, width, psSolid, clBlack, rsNone, layer, true, s.Drawing));
}

// An antenna on a mast over a head-end box, 160 x 220; the output on the right of the box.
void DrawSource(TPCDispositivo& s, TLayer* layer) {
    AddBox(s, layer, 0, 120, 160, 220, SourceFill);
    AddLine(s, layer, 80, 120, 80, 20);
    for (int32_t y : {20, 50, 80}) {
        AddLine(s, layer, 30, y, 80, y + 25);
        AddLine(s, layer, 130, y, 80, y + 25);
    }
    s.AddFigure(std::make_unique<TCircle>(80, 170, 25, 2, psSolid, clBlack, bsClear, clWhite, layer, true,
                                          s.Drawing));
}

// A 2-way splitter, 160 x 120: input on the left, outputs on the right at 30 and 90.
void DrawSplitter(TPCDispositivo& s, TLayer* layer) {
    AddBox(s, layer, 0, 0, 160, 120, SplitterFill);
    AddLine(s, layer, 0, 60, 70, 60);
    AddLine(s, layer, 70, 60, 160, 30);
    AddLine(s, layer, 70, 60, 160, 90);
}

// An outlet tap, 180 x 140: input on the left, through output on the right, the outlet below.
void DrawTap(TPCDispositivo& s, TLayer* layer) {
    AddBox(s, layer, 0, 0, 180, 140, TapFill);
    AddLine(s, layer, 0, 50, 180, 50);
    AddLine(s, layer, 90, 50, 90, 140);
    s.AddFigure(std::make_unique<TCircle>(90, 100, 18, 2, psSolid, clBlack, bsSolid, clWhite, layer, true,
                                          s.Drawing));
}

// A 75-ohm load, 100 x 60: its port on the left.
void DrawLoad(TPCDispositivo& s, TLayer* layer) {
    AddBox(s, layer, 0, 0, 100, 60, LoadFill);
    const int32_t zig[] = {15, 25, 35, 45, 55, 65, 75, 85};
    int32_t y = 30;
    for (size_t i = 0; i + 1 < std::size(zig); ++i) {
        const int32_t next = (i % 2 == 0) ? 15 : 45;
        AddLine(s, layer, zig[i], y, zig[i + 1], next, 1);
        y = next;
    }
    AddLine(s, layer, 0, 30, 15, 30, 1);
}

template <class T>
T& AddPort(TDispositivo& device, int32_t x, int32_t y, double low = 47, double high = 2150) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.X = x;
    port.Y = y;
    port.Bands->Add(low, high);
    return port;
}

// A path table from (frequency, loss) pairs.
void Table(TListFrequenze& table, std::initializer_list<std::pair<double, double>> points) {
    for (const auto& [f, value] : points)
        table.Add(f, value);
}

// A channel delivered by the source.
void AddSourceChannel(TListCanaliTV& list, const char* name, double lower, double upper, double vision,
                      const char* type, double level, double cn) {
    auto c = std::make_unique<TCanaleTV>();
    c->Name = QString::fromLatin1(name);
    c->Label = c->Name;
    c->LowerEdge = lower;
    c->UpperEdge = upper;
    c->VisionCarrier = vision;
    c->SoundCarrier = vision + 5.5;
    c->SetModulationText(QString::fromLatin1(type), true);
    c->Level = level;
    c->Noise = level - cn;
    c->Active = true;
    list.Add(std::move(c));
}

// ---- the network ----------------------------------------------------------------------------

class TDemoNetwork {
public:
    TDemoSheet Sheet;
    TSorgenteSegnale* Source = nullptr;
    TPartitore* Splitter = nullptr;
    TDerivatore* Taps[2] = {nullptr, nullptr};
    TTerminatore* Loads[2] = {nullptr, nullptr};

    void Build() {
        TJCad& cad = *Sheet.Cad;
        TDemoProject& project = Sheet.ProjectObject;
        project.Articles = {{"ANT", QStringLiteral("Antenna head end AH-3")},
                            {"SPL2", QStringLiteral("Splitter 2 ways PS-2")},
                            {"TAP14", QStringLiteral("Outlet tap DU-14")},
                            {"TAP20", QStringLiteral("Outlet tap DU-20")},
                            {"R75", QStringLiteral("Load 75 ohm")}};
        project.Symbols = {{"ANT", MakeSymbolRecord(cad, 160, 220, DrawSource)},
                           {"SPL2", MakeSymbolRecord(cad, 160, 120, DrawSplitter)},
                           {"TAP14", MakeSymbolRecord(cad, 180, 140, DrawTap)},
                           {"TAP20", MakeSymbolRecord(cad, 180, 140, DrawTap)},
                           {"R75", MakeSymbolRecord(cad, 100, 60, DrawLoad)}};

        // The antenna head end: three channels with their intermodulation figures.
        auto source = std::make_unique<TSorgenteSegnale>(&Sheet.Devices);
        AddPort<TPuntoContattoUscitaSorgente>(*source, 160, 170);
        source->Bands->Add(47, 862);
        source->Bands->Add(950, 2150);
        TListCanaliTV& channels = *source->SourceChannels;
        AddSourceChannel(channels, "E21", 470, 478, 471.25, "PAL", 95, 52);
        AddSourceChannel(channels, "E40", 622, 630, 626, "COFDM", 82, 34);
        AddSourceChannel(channels, "S1550", 1532, 1568, 1550, "QPSK", 78, 16);
        channels.CsoTV = 62;
        channels.CtbTV = 60;
        channels.CsoSat = 45;
        channels.CtbSat = 43;
        Source = &Place(std::move(source), QStringLiteral("ANT"), 250, 820);

        // The splitter: 4 dB in the terrestrial band, 6.5 dB at the top of the satellite band.
        auto splitter = std::make_unique<TPartitore>(&Sheet.Devices);
        TPuntoContatto& in = AddPort<TPuntoContattoIngresso>(*splitter, 0, 60);
        for (int32_t y : {30, 90}) {
            auto& out = AddPort<TPuntoContattoUscita>(*splitter, 160, y);
            out.Partner = &in;
            Table(*out.PathTable, {{47, 3.8}, {862, 4.2}, {950, 5.5}, {2150, 6.5}});
        }
        Splitter = &Place(std::move(splitter), QStringLiteral("SPL2"), 800, 930);

        // Two outlet taps: 14 dB and 20 dB to the outlet, 1.5-2.5 dB through.
        const QString tapCodes[2] = {QStringLiteral("TAP14"), QStringLiteral("TAP20")};
        const double outletLoss[2] = {14, 20};
        const int32_t tapTop[2] = {380, 1420};
        for (int i = 0; i < 2; ++i) {
            auto tap = std::make_unique<TDerivatore>(&Sheet.Devices);
            tap->IsOutlet = true;
            TPuntoContatto& input = AddPort<TPuntoContattoIngresso>(*tap, 0, 50);
            auto& through = AddPort<TPuntoContattoUscita>(*tap, 180, 50);
            through.Partner = &input;
            Table(*through.PathTable, {{47, 1.5}, {862, 1.8}, {2150, 2.5}});
            auto& outlet = AddPort<TPuntoContattoUscitaUtente>(*tap, 90, 140);
            outlet.Partner = &input;
            Table(*outlet.PathTable,
                  {{47, outletLoss[i]}, {862, outletLoss[i] + 1}, {2150, outletLoss[i] + 3}});
            Taps[i] = &Place(std::move(tap), tapCodes[i], 1600, tapTop[i]);

            auto load = std::make_unique<TTerminatore>(&Sheet.Devices);
            AddPort<TPuntoContattoInOut>(*load, 0, 30);
            Loads[i] = &Place(std::move(load), QStringLiteral("R75"), 2150, tapTop[i] + 20);
        }

        // The cables: 10 m to the splitter, 15 m and 60 m to the taps, 2 m to each load.
        Join(Source->Points->Item(0), Splitter->Points->Item(0), 10, {});
        const TPoint out1 = Centre(Splitter->Points->Item(1));
        const TPoint out2 = Centre(Splitter->Points->Item(2));
        const TPoint in1 = Centre(Taps[0]->Points->Item(0));
        const TPoint in2 = Centre(Taps[1]->Points->Item(0));
        Join(Splitter->Points->Item(1), Taps[0]->Points->Item(0), 15, {{1250, out1.Y}, {1250, in1.Y}});
        Join(Splitter->Points->Item(2), Taps[1]->Points->Item(0), 60, {{1250, out2.Y}, {1250, in2.Y}});
        for (int i = 0; i < 2; ++i)
            Join(Taps[i]->Points->Item(1), Loads[i]->Points->Item(0), 2, {});

        // The title.
        auto title = std::make_unique<TJText>(
            250, 150, 60, QStringLiteral("Demo sheet: antenna, splitter, two outlet taps"), FontName, 0,
            clBlack, cad.LayerAt(slTextDraw), true, &cad);
        cad.AddFigure(std::move(title));
        AddLegend(cad);
    }

    // The calculation view: every port in its status colour.
    void ShowResults() {
        Sheet.Cad->SetWorkMode(wmCalculation);
        for (const auto& device : Sheet.Devices)
            for (const auto& port : *device->Points)
                port->UpdateLevelDisplay(true, false);
    }

private:
    static TPoint Centre(const TPuntoContatto& port) { return port.Figure->Figure().GetPoint(1); }

    // What the port colours mean, in the lower left corner.
    static void AddLegend(TJCad& cad) {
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
                                               QStringLiteral("Ports by level (EN 50083-7):"), FontName, 0,
                                               clBlack, layer, true, &cad));
        for (const TEntry& e : entries) {
            cad.AddFigure(std::make_unique<TRectangle>(260, y - 15, 290, y + 15, 1, psSolid, clBlack, bsSolid,
                                                       e.Colour, cad.LayerAt(slDraw), true, &cad));
            cad.AddFigure(std::make_unique<TJText>(320, y - 22, 40, QString::fromLatin1(e.Text), FontName, 0,
                                                   clBlack, layer, true, &cad));
            y += 60;
        }
    }

    // The device on the sheet with its symbol placed at (x, y), its port circles and its label.
    template <class T> T& Place(std::unique_ptr<T> device, const QString& code, int32_t x, int32_t y) {
        T& placed = *device;
        placed.Code = code;
        placed.LibraryId = QStringLiteral("{DEMO}");
        Sheet.Devices.Add(std::move(device));
        TMemoryStream record(Sheet.ProjectObject.Symbols.value(code));
        std::unique_ptr<TMSImmagine> image = TMSImmagine::LoadFromStream(record);
        auto* symbol = dynamic_cast<TPCDispositivo*>(PlaceSymbolBlock(*image, slBase, *Sheet.Cad, y, x));
        if (!symbol) throw EOndaError(QStringLiteral("the symbol of %1 is not a device symbol").arg(code));
        symbol->SetDevice(&placed);
        placed.SymbolFigure = symbol;
        symbol->CreateContactPointFigures(*placed.Points);
        TFontSpec font;
        font.Name = FontName;
        font.Size = 9;
        placed.CreateLabel(font, slText, *Sheet.Cad);
        return placed;
    }

    // A coaxial cable from one port to another through the bends: segments on the base layer,
    // nodes at the bends, every figure knowing the cable.
    void Join(TPuntoContatto& from, TPuntoContatto& to, double length, std::vector<TPoint> bends) {
        TJCad& cad = *Sheet.Cad;
        auto cable = std::make_unique<TCavoCoassiale>(&Sheet.Cables);
        cable->Code = QStringLiteral("CX-17");
        cable->LibraryId = QStringLiteral("{DEMO}");
        cable->Length = length;
        cable->PenColor = int32_t(CableColor);
        cable->PenWidth = 2;
        cable->Bands->Add(5, 2400);
        Table(*cable->LossTable, {{50, 4.5}, {470, 10.5}, {862, 14.5}, {1750, 21.0}, {2150, 24.0}});
        TCavo& placed = Sheet.Cables.Add(std::move(cable));

        std::vector<TFigure*> junctions{&from.Figure->Figure()};
        for (const TPoint& bend : bends) {
            TPCNodo* node =
                cad.AddFigure(std::make_unique<TPCNodo>(bend.X, bend.Y, cad.LayerAt(slNodi), &cad));
            node->SetCable(&placed);
            junctions.push_back(node);
        }
        junctions.push_back(&to.Figure->Figure());
        placed.Path.push_back(junctions.front());
        for (size_t i = 0; i + 1 < junctions.size(); ++i) {
            const TPoint a = junctions[i]->GetPoint(1);
            const TPoint b = junctions[i + 1]->GetPoint(1);
            TPCSegmento* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(a.X, a.Y, cad, b.Y, b.X));
            segment->PenColor = CableColor;
            segment->PenWidth = 2;
            segment->JoinStartTo(junctions[i]);
            segment->JoinEndTo(junctions[i + 1]);
            segment->SetCable(&placed);
            placed.Path.push_back(segment);
            placed.Path.push_back(junctions[i + 1]);
        }
        from.Figure->SetCable(&placed);
        to.Figure->SetCable(&placed);
        placed.SetValid();
    }
};

// ---- the printed results --------------------------------------------------------------------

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
        return QStringLiteral("colour %1").arg(colour);
    }
}

// A ratio in dB, "-" for infinite (nothing added).
QString Ratio(double value) {
    return value >= TCanaleTV::Infinite ? QStringLiteral("-") : QString::number(value, 'f', 1);
}

void PrintPorts(TDemoSheet& sheet, QTextStream& out) {
    for (const auto& device : sheet.Devices) {
        out << "#" << device->DeviceNumber << ' ' << device->GetArticle() << " (" << device->ClassName()
            << ")\n";
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            out << "  port " << i + 1 << ' ' << PortRole(port);
            if (!port.Calculated) {
                out << ": not calculated\n";
                continue;
            }
            const TListCanaliTV& list = *port.Channels;
            out << ": " << StatusName(list.StatusColor()) << "; CSO TV " << Ratio(list.CsoTV) << ", CTB TV "
                << Ratio(list.CtbTV) << ", CSO Sat " << Ratio(list.CsoSat) << ", CTB Sat "
                << Ratio(list.CtbSat) << " dB\n";
            for (const auto& c : list) {
                out << "    " << c->Name.leftJustified(6)
                    << QStringLiteral("%1 MHz ").arg(c->CalcFrequency, 8, 'f', 2)
                    << c->GetModulationText().leftJustified(6);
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

// ---- rendering ------------------------------------------------------------------------------

// The calculation view of the whole page at the scale, as the sheet's drawing paints it.
QImage RenderSheet(TJCad& cad, int32_t scale) {
    cad.SetScale(scale);
    int32_t width = cad.WorkWidth();
    int32_t height = cad.WorkHeight();
    cad.DrawingToPixels(width);
    cad.DrawingToPixels(height);
    cad.SetClientSize(QSize(width + 80, height + 80));
    cad.HorizontalBar().SetPosition(0);
    cad.VerticalBar().SetPosition(0);
    cad.PaintEnabled = true;
    cad.Refresh();
    return cad.Bitmap().copy();
}

// The port circles whose box on the rendered image holds pixels of their port's status colour.
int PortsDrawnInStatusColour(TDemoSheet& sheet, const QImage& image, int& ports) {
    int drawn = 0;
    ports = 0;
    for (const auto& device : sheet.Devices)
        for (const auto& port : *device->Points) {
            if (!port->Figure) continue;
            ++ports;
            const auto status = static_cast<TColor>(port->Channels->StatusColor());
            const QRgb wanted =
                qRgb(int(status & 0xFF), int((status >> 8) & 0xFF), int((status >> 16) & 0xFF));
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            port->Figure->Figure().GetExtent(maxX, maxY, minX, minY);
            sheet.Cad->DrawingToScreen(minX, minY);
            sheet.Cad->DrawingToScreen(maxX, maxY);
            const QRect box =
                QRect(QPoint(minX, minY), QPoint(maxX, maxY)).normalized().intersected(image.rect());
            bool found = false;
            for (int y = box.top(); y <= box.bottom() && !found; ++y)
                for (int x = box.left(); x <= box.right() && !found; ++x)
                    found = (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
            if (found) ++drawn;
        }
    return drawn;
}

int DemoSheet(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool demo-sheet OUT.png\n";
        return 2;
    }
    // The settings of a first start: limits EN 50083-7, ports coloured by level.
    const TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    TImpostazioniGenerali* const savedSettings = Impostazioni;
    Impostazioni = &settings;
    struct TRestore {
        TImpostazioniGenerali* Saved;
        ~TRestore() { Impostazioni = Saved; }
    } restore{savedSettings};

    TDemoNetwork network;
    network.Build();
    TCalcoloDistribuzione driver(network.Sheet);
    driver.SetInteractive(true); // a failure's messages go to the UI services (stderr here)
    if (!driver.Calculate()) {
        err << "demo-sheet: the calculation failed\n";
        return 1;
    }
    static const char* const states[] = {"correct", "failing", "too high", "nothing to check", "incomplete"};
    const int worst = driver.WorstOutletState();
    out << "Demo sheet: " << network.Sheet.Devices.Count() << " devices, " << network.Sheet.Cables.Count()
        << " cables; calculated; worst port state: " << (worst >= 0 && worst < 5 ? states[worst] : "?")
        << "\n";
    PrintPorts(network.Sheet, out);

    network.ShowResults();
    const QImage image = RenderSheet(*network.Sheet.Cad, 150);
    QSaveFile file(args[0]);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        err << "demo-sheet: cannot write " << args[0] << '\n';
        return 1;
    }
    int ports = 0;
    const int drawn = PortsDrawnInStatusColour(network.Sheet, image, ports);
    out << "port circles drawn in their status colour: " << drawn << " of " << ports << '\n';
    out << "wrote " << args[0] << " (" << image.width() << 'x' << image.height() << ", "
        << network.Sheet.Cad->FigureCount() << " figures)\n";
    if (drawn != ports) {
        err << "demo-sheet: a port circle does not show its status colour\n";
        return 1;
    }
    return 0;
}

const TCommandRegistrar
    Registrar("demo-sheet", "OUT.png",
              "a source, a splitter and two outlet taps on a sheet: calculated, printed port by port and "
              "rendered with the ports in their status colours",
              DemoSheet, TCommandNeeds::Gui);

} // namespace
