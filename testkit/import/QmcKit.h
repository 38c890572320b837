#pragma once
// What the tests of the older schemas share: a conversion library and a main catalogue of a
// few items with drawn symbols, a project over them whose sheets have the schematic's drawings,
// and the fixture files written by the test writer.

#include "EditingKit.h"
#include "QmcWriter.h"

#include "CatalogoCavi.h"
#include "Libreria.h"
#include "ProgettoFile.h"
#include "Qmcad1.h"

#include <QFile>

namespace qmckit {

using namespace sheetkit;

// A catalogue item with a drawn symbol of its size.
template <class TItem>
std::unique_ptr<TItem> Item(const QString& code, int32_t width, int32_t height,
                            std::initializer_list<std::tuple<uint8_t, int32_t, int32_t>> ports) {
    auto item = catkit::MakeItem<TItem>(code, {}, width, height);
    TPuntoContatto* input = nullptr;
    for (const auto& [kind, x, y] : ports) {
        if (kind == cpIngresso) input = &AddPort(*item->PointDefs, kind, x, y);
    }
    for (const auto& [kind, x, y] : ports) {
        if (kind == cpIngresso) continue;
        if ((kind == cpUscita || kind == cpUscitaUtente) && input)
            AddPathOutput(*item->PointDefs, kind, x, y, *input, 4);
        else
            AddPort(*item->PointDefs, kind, x, y);
    }
    TJCad renderer(nullptr, nullptr, nullptr, nullptr);
    item->Symbol = editkit::DeviceSymbol(renderer, width, height, 0x80C0FF);
    return item;
}

template <class TItem> std::unique_ptr<TItem> Cable(const QString& code) {
    auto cable = catkit::MakeCable<TItem>(code);
    cable->Bands->Add(40, 2400);
    cable->LossTable->Add(40, 10);
    cable->LossTable->Add(2400, 20);
    return cable;
}

// The conversion library: SRC, AMP, TAP, SPL and END, the cable RG6 and the three "Tipo n".
inline std::unique_ptr<TLibreria> ConversionLibrary() {
    auto library = std::make_unique<TLibreria>();
    library->IsConversionLibrary = true;
    auto& devices = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Conv"), QString())));
    auto source = Item<TSorgenteSegnaleLibreria>(QStringLiteral("SRC"), 100, 50, {{cpUscitaSorgente, 100, 25}});
    source->Bands->Add(40, 2400);
    devices.Items->Add(std::move(source));
    auto amplifier = Item<TAmplificatoreLibreria>(QStringLiteral("AMP"), 100, 50,
                                                  {{cpIngresso, 0, 25}, {cpUscitaAmpli, 100, 25}});
    amplifier->Stages->Add(catkit::MakeStage(skAmplifier));
    devices.Items->Add(std::move(amplifier));
    devices.Items->Add(Item<TDerivatoreLibreria>(QStringLiteral("TAP"), 80, 60,
                                                 {{cpIngresso, 0, 30}, {cpUscita, 80, 30}, {cpUscitaUtente, 40, 60}}));
    devices.Items->Add(Item<TPartitoreLibreria>(QStringLiteral("SPL"), 60, 60,
                                                {{cpIngresso, 0, 30}, {cpUscita, 60, 10}, {cpUscita, 60, 50}}));
    devices.Items->Add(Item<TTerminatoreLibreria>(QStringLiteral("END"), 30, 30, {{cpIngresso, 0, 15}}));
    auto& cables = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Cavi"), QString())));
    for (const char* code : {"RG6", "Tipo 2 (22.5dB 2150MHz)", "Tipo 3 (13.9dB 2150MHz)", "Tipo 4 (10dB 2150MHz)"})
        cables.Items->Add(Cable<TCavoCoassialeLibreria>(QString::fromLatin1(code)));
    library->SetLibraryId(LibraryIds::Conversion, true);
    return library;
}

// The main catalogue: a tap TAP of the conversion library's shape with its ports listed in
// another order (user outlet, output, input), a splitter SPL with three outputs, the cable RG6
// of the same kind and RG11.
inline std::unique_ptr<TLibreria> MainCatalogue() {
    auto library = std::make_unique<TLibreria>();
    library->IsMainCatalogue = true;
    auto& devices = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Main"), QString())));
    auto tap = catkit::MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP"), {}, 80, 60);
    tap->IsOutlet = true;
    TPuntoContatto& input = AddPort(*tap->PointDefs, cpIngresso, 0, 30);
    AddPathOutput(*tap->PointDefs, cpUscitaUtente, 40, 60, input, 15);
    AddPathOutput(*tap->PointDefs, cpUscita, 80, 30, input, 1);
    // The input last.
    tap->PointDefs->Add(tap->PointDefs->Extract(0));
    TJCad renderer(nullptr, nullptr, nullptr, nullptr);
    tap->Symbol = editkit::DeviceSymbol(renderer, 80, 60, 0xFFC000);
    devices.Items->Add(std::move(tap));
    devices.Items->Add(Item<TPartitoreLibreria>(
        QStringLiteral("SPL"), 60, 60, {{cpIngresso, 0, 30}, {cpUscita, 60, 10}, {cpUscita, 60, 30}, {cpUscita, 60, 50}}));
    auto& cables = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Cavi"), QString())));
    cables.Items->Add(Cable<TCavoCoassialeLibreria>(QStringLiteral("RG6")));
    cables.Items->Add(Cable<TCavoCoassialeLibreria>(QStringLiteral("RG11")));
    library->SetLibraryId(LibraryIds::MainCatalogue, true);
    return library;
}

// The libraries, a host whose sheets have the schematic's drawings, the scripted UI.
class TQmcFixture {
public:
    TQmcFixture() : Host(Registry), FSavedRegistry(ListaPuntatori) {
        editkit::EnsureApp();
        ListaPuntatori = &Registry;
        Conversion = ConversionLibrary();
        Libraries.Add(MainCatalogue());
    }
    ~TQmcFixture() { ListaPuntatori = FSavedRegistry; }
    TQmcFixture(const TQmcFixture&) = delete;
    TQmcFixture& operator=(const TQmcFixture&) = delete;

    TLibreria& Main() { return *Libraries.GetMainLibrary(); }
    TScriptedUIServices& UI() { return Env.UI.UI; }
    QStringList Messages() const { return Env.UI.Messages(); }

    // A new project as the loader makes one for a conversion.
    std::unique_ptr<TProgettoFile> NewProject() {
        return std::make_unique<TProgettoFile>(&Libraries, Conversion.get(), &Host);
    }
    // The loader's reading of the bytes as an older schema.
    std::unique_ptr<TProgettoFile> Load(const QByteArray& bytes, bool withConversionLibrary = true) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        return TProgettoFile::LoadFromStream({.Libraries = &Libraries,
                                              .ConversionLibrary = withConversionLibrary ? Conversion.get() : nullptr,
                                              .Host = &Host,
                                              .Converter = &Converter},
                                             QStringLiteral("qmc"), stream);
    }
    // Both pages answered "Avanti".
    void GoOnBothPages() {
        UI().AnswerForm<TConversionPageForm>(ModalResultOk);
        UI().AnswerForm<TConversionPageForm>(ModalResultOk);
    }

    TSheetEnvironment Env;
    TListPuntatori Registry;
    editkit::TEditHost Host;
    TListLibrerie Libraries;
    std::unique_ptr<TLibreria> Conversion;
    TQmcConverter Converter;

private:
    TListPuntatori* FSavedRegistry;
};

// ---- the fixtures

// The basic schema: a bill with an article of the conversion library and a custom product, a
// source with a channel piece "97,5" in slot 5, a tap of the main catalogue turned and mirrored,
// a node, an amplifier, a splitter kept from the conversion library, a placement of an unknown
// kind, labels of a device and of a cable, free texts with and without orientation, a cable from
// the source through the node to the tap's input, unconnected links.
// How a damaged fixture spoils the basic schema.
enum class TSpoil { None, BadInteger, BackwardPicture, IndexPastEnd, MissingCoordinate, NanLevel };

inline QByteArray BasicSchema(TSpoil spoil = TSpoil::None) {
    qmcw::TQmcWriter w;
    w.Additions({{QStringLiteral("END"), QStringLiteral("2")}, {QStringLiteral("RG6"), QStringLiteral("25,5")}},
                {{QStringLiteral("Staffa"), QStringLiteral("3"), QStringLiteral("4.25")}});
    w.Tag(QStringLiteral("note"), QStringLiteral("Una nota"));
    w.Description(QStringLiteral("Condominio Verdi"));
    w.Int(4);
    w.DeviceType(QStringLiteral("SRC-OLD"), QStringLiteral("SRC"), true);
    w.DeviceType(QStringLiteral("TAP-OLD"), QStringLiteral("TAP"), false);
    w.DeviceType(QStringLiteral("AMP-OLD"), QStringLiteral("AMP"), true,
                 spoil == TSpoil::BackwardPicture ? -(11 + int(qmcw::TQmcWriter::Bitmap().size()) + 20) : 0);
    w.DeviceType(QStringLiteral("SPL-OLD"), QStringLiteral("SPL"), false);
    w.Int(2);
    w.CableType(QStringLiteral("RG6-OLD"), QStringLiteral("RG6"));
    w.CableType(QStringLiteral("T2-OLD"), QStringLiteral("Tipo 2 (22.5dB 2150MHz)"));
    if (spoil == TSpoil::BadInteger)
        w.Short(QStringLiteral("1O"), 4);
    else
        w.Int(10);
    w.Device(QStringLiteral("SRC"), 100, 100, 0, QStringLiteral("fa"),
             spoil == TSpoil::NanLevel ? QStringLiteral("s#0#0#0#0#nan#0#0#0#0#0#0#0")
                                       : QStringLiteral("s#0#0#0#0#97,5#0#0#0#0#0#0#0"));
    w.Device(QStringLiteral("TAP"), 300, 100, 1, QStringLiteral("tr"), QString());
    w.Other(QStringLiteral("Linea"));
    if (spoil == TSpoil::MissingCoordinate) {
        w.Short(QStringLiteral("Nodo"), 10);
        w.Long(QStringLiteral("200"));
    } else {
        w.Node(200, 200);
    }
    w.Device(QStringLiteral("AMP"), 100, 300, 2, QStringLiteral("fa"), QStringLiteral("a#20.5#x#y#3,5"));
    w.Device(QStringLiteral("SPL"), 500, 300, 3, QStringLiteral("fa"), QString());
    w.Text(90, 80, QStringLiteral("Sorgente"), QStringLiteral("Arial"), 9, 4, QStringLiteral("o0"));
    w.Text(150, 150, QStringLiteral("Linea 1"), QStringLiteral("Arial"), 8, 0, QStringLiteral("p0"));
    w.Text(400, 400, QStringLiteral("Nota libera"), QStringLiteral("Arial"), 12, 6, QStringLiteral("no"),
           QStringLiteral("tr"), 1);
    w.Text(20, 500, QStringLiteral("Piano terra"), QStringLiteral("Arial"), 10, 1, QStringLiteral("no"));
    w.Int(3);
    w.Link(QStringLiteral("RG6"), QStringLiteral("0"), 0, 0, 2, 0);
    w.Link(QStringLiteral("RG6"), QStringLiteral("0"), 2, 0, 1, 0);
    w.Link(QString(), QStringLiteral("5"), -1, 3, 4, 1);
    w.Int(2);
    w.Link(QStringLiteral("RG6"), QStringLiteral("12,5"), 0, 0, spoil == TSpoil::IndexPastEnd ? 9 : 1, 0);
    w.Link(QStringLiteral("Tipo 2 (22.5dB a 2150MHz"), QStringLiteral("3"), -1, 0, 0, 0);
    return w.Bytes;
}

// A schema of codes the shipped catalogue knows too: a tap DER-110 of the catalogue's port shape
// (taken from the catalogue), a splitter PAR-2 of another (kept from the conversion library), and
// 10 m of CAV-5, a coaxial cable in both, from the tap's through output to the splitter's input.
inline QByteArray CatalogueCodesSchema() {
    qmcw::TQmcWriter w;
    w.PlainHead(QStringLiteral("Codici del catalogo"));
    w.Int(2);
    w.DeviceType(QStringLiteral("DER-OLD"), QStringLiteral("DER-110"), false);
    w.DeviceType(QStringLiteral("PAR-OLD"), QStringLiteral("PAR-2"), false);
    w.Int(1);
    w.CableType(QStringLiteral("CAV-OLD"), QStringLiteral("CAV-5"));
    w.Int(2);
    w.Device(QStringLiteral("DER-110"), 100, 100, 0, QStringLiteral("fa"), QString());
    w.Device(QStringLiteral("PAR-2"), 400, 100, 0, QStringLiteral("fa"), QString());
    // The segment, then the cable over it.
    w.Int(1);
    w.Link(QStringLiteral("CAV-5"), QStringLiteral("0"), 0, 1, 1, 0);
    w.Int(1);
    w.Link(QStringLiteral("CAV-5"), QStringLiteral("10"), 0, 1, 1, 0);
    return w.Bytes;
}

// The committed fixtures: file name and the bytes the writer makes for it. The damaged ones are
// the basic schema cut short or with one field spoiled.
inline QList<std::pair<QString, QByteArray>> Fixtures() {
    const QByteArray basic = BasicSchema();
    return {{QStringLiteral("basic.qmc"), basic},
            {QStringLiteral("cut-short.qmc"), basic.left(basic.size() - 30)},
            {QStringLiteral("bad-integer.qmc"), BasicSchema(TSpoil::BadInteger)},
            {QStringLiteral("backward-picture.qmc"), BasicSchema(TSpoil::BackwardPicture)},
            {QStringLiteral("index-past-end.qmc"), BasicSchema(TSpoil::IndexPastEnd)},
            {QStringLiteral("missing-coordinate.qmc"), BasicSchema(TSpoil::MissingCoordinate)},
            {QStringLiteral("nan-level.qmc"), BasicSchema(TSpoil::NanLevel)},
            {QStringLiteral("catalogue-codes.qmc"), CatalogueCodesSchema()}};
}

} // namespace qmckit
