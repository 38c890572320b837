// Converting a generated older schema of 1,000 devices and 2,000 cables (each through one node,
// so 2,000 nodes and 4,000 segments) into a project on the schematic's own sheet drawing, as
// the program converts one: reading, devices with their symbols and port circles, nodes,
// segments, the cable walks, labels. The target is under 1 s.

#include "QmcKit.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Devices = 1000;
constexpr int Cables = 2000;

// A splitter of four outputs, so that every device takes four cable ends.
void AddFourWaySplitter(TLibreria& library) {
    auto& group = static_cast<TGruppoDispositivi&>(library.DeviceGroups->Item(0));
    auto item = qmckit::Item<TPartitoreLibreria>(
        QStringLiteral("SPL4"), 60, 100,
        {{cpIngresso, 0, 50}, {cpUscita, 60, 20}, {cpUscita, 60, 40}, {cpUscita, 60, 60}, {cpUscita, 60, 80}});
    item->LibraryId = library.Guid;
    group.Items->Add(std::move(item));
}

// Devices on a grid of 40 columns; cable j joins an output of device j % 1000 to an output of
// the next device through a node between them.
QByteArray GeneratedSchema() {
    qmcw::TQmcWriter w;
    w.Tag(QStringLiteral("QMCad1"));
    w.Description(QStringLiteral("Generato"));
    w.Int(1);
    w.DeviceType(QStringLiteral("S4"), QStringLiteral("SPL4"), false);
    w.Int(1);
    w.CableType(QStringLiteral("C"), QStringLiteral("RG6"));
    w.Int(Devices + Cables);
    const auto x = [](int d) { return (d % 40) * 20; };
    const auto y = [](int d) { return (d / 40) * 20; };
    for (int d = 0; d < Devices; ++d) w.Device(QStringLiteral("SPL4"), x(d), y(d), 0, QStringLiteral("fa"), QString());
    for (int j = 0; j < Cables; ++j) {
        const int a = j % Devices, b = (j + 1) % Devices;
        w.Node((x(a) + x(b)) / 2 + 5, (y(a) + y(b)) / 2 + 5);
    }
    w.Int(2 * Cables);
    for (int j = 0; j < Cables; ++j) {
        const int a = j % Devices, b = (j + 1) % Devices, node = Devices + j;
        const int first = j < Devices ? 1 : 3;
        w.Link(QStringLiteral("RG6"), QStringLiteral("0"), a, first, node, 0);
        w.Link(QStringLiteral("RG6"), QStringLiteral("0"), node, 0, b, first + 1);
    }
    w.Int(Cables);
    for (int j = 0; j < Cables; ++j) {
        const int a = j % Devices, b = (j + 1) % Devices;
        const int first = j < Devices ? 1 : 3;
        w.Link(QStringLiteral("RG6"), QStringLiteral("10"), a, first, b, first + 1);
    }
    return w.Bytes;
}

void BM_ConvertGeneratedSchema(benchmark::State& state) {
    qmckit::TQmcFixture f;
    AddFourWaySplitter(*f.Conversion);
    const QByteArray bytes = GeneratedSchema();
    for (auto _ : state) {
        std::unique_ptr<TProgettoFile> project = f.NewProject();
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        TQmcad1 converter(*project, *f.Conversion, stream);
        const bool converted = converter.Convert();
        if (!converted || project->GetAllSheets().front()->Cables().Count() != Cables) {
            state.SkipWithError("the generated schema was not converted whole");
            break;
        }
        state.PauseTiming();
        project.reset();
        f.UI().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConvertGeneratedSchema)->Unit(benchmark::kMillisecond);

} // namespace
