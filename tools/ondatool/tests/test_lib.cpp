// The shipped catalogue: its source data read in this process (content, rules, refusals,
// symbols placed on a sheet) and "ondatool lib" run as a process (build, dump).

#include "CatalogueSource.h"
#include "Dispositivi.h"
#include "FigureBlocks.h"
#include "JCad.h"
#include "Libreria.h"
#include "PCDispositivo.h"
#include "PCText.h"
#include "Stadi.h"
#include "SymbolMaker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

// Holds the shipped catalogue to account along two routes. The fixture tests read the JSON sources
// in this process into libraries that the suite shares, then walk them, write and reread them,
// place them on a sheet, or check what the reader refuses. The OndatoolLib tests start the tool
// and judge it by exit code, output streams and the files it leaves. Broken input is made by
// loading a source as a JSON tree and passing a copy through small editing closures, so the
// shipped files stay untouched. Item codes, list positions and message texts are tied to the
// shipped data, so an edit to the catalogue can call for one here.
const QString SourceDir = QStringLiteral(ONDA_CATALOGUE_DIR);

// Creates the one QGuiApplication on first need and does nothing when an application already
// exists. Qt keeps referring to argc and argv for as long as the application lives, so they are
// static rather than locals that would be gone after this call.
void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ondatool_lib_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A file that cannot be opened reads the same as an empty one. Callers notice only through what
// they check next, such as an item code that is then not found.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT here returns from this function alone; the calling test goes on with a recorded
// failure. The file closes as the function returns, so its bytes are on disk before a tool started
// afterwards reads them.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The name may carry a subfolder, as in conversion/QMLib1.json. Text that does not parse gives an
// empty object rather than an error, which the lookups of the tests then report.
QJsonObject SourceObject(const QString& name) {
    return QJsonDocument::fromJson(ReadFile(QDir(SourceDir).filePath(name))).object();
}

// The item of that code anywhere in the source's group trees, changed by change.
bool ChangeItem(QJsonValue& value, const QString& code, const std::function<void(QJsonObject&)>& change) {
    // Qt's JSON values are handed out as copies, so editing a found item changes nothing above it
    // by itself. Each level of the recursion therefore puts its changed child back into its own
    // container and then replaces value, from the item up to the root.
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue element = array[i];
            // The search ends at the first match. If two items had the same code, only the one met
            // first would be changed.
            if (ChangeItem(element, code, change)) {
                array[i] = element;
                value = array;
                return true;
            }
        }
        return false;
    }
    if (!value.isObject()) return false;
    QJsonObject object = value.toObject();
    // An object without a code field reads as an empty string here, so the code looked for must
    // not be empty: it would match the first such object, which could be the root itself.
    if (object.value(QStringLiteral("code")).toString() == code) {
        change(object);
        value = object;
        return true;
    }
    // Only these four keys are followed, so ports, stages and the library header are not searched
    // for a code. The order matters just for duplicates: device groups come before cable groups,
    // and sub-groups before a group's own items.
    for (const QString& key : {QStringLiteral("deviceGroups"), QStringLiteral("cableGroups"),
                               QStringLiteral("groups"), QStringLiteral("items")}) {
        if (!object.contains(key)) continue;
        QJsonValue child = object.value(key);
        if (ChangeItem(child, code, change)) {
            object.insert(key, child);
            value = object;
            return true;
        }
    }
    return false;
}

// The root comes in by value, so the caller's source can serve for the next case. A code that is
// not found is reported here and the root returned unchanged; the refusal expected later then
// fails as well, since nothing was broken.
QJsonObject WithItemChanged(QJsonObject root, const QString& code,
                            const std::function<void(QJsonObject&)>& change) {
    QJsonValue value = root;
    EXPECT_TRUE(ChangeItem(value, code, change)) << "no item " << code.toStdString();
    return value.toObject();
}

// Changes element i of one of an item's lists.
std::function<void(QJsonObject&)> ChangeElement(const QString& list, int index,
                                                const std::function<void(QJsonObject&)>& change) {
    // Everything is captured by copy because these closures are stored in case tables and run long
    // after the arguments they were built from are gone. The index must name an existing element,
    // and the edited element and list are both put back, being copies.
    return [=](QJsonObject& item) {
        QJsonArray elements = item.value(list).toArray();
        QJsonObject element = elements[index].toObject();
        change(element);
        elements[index] = element;
        item.insert(list, elements);
    };
}
// The index counts from 0 while the reader's messages count ports from 1: ChangePort(2, ...) on
// DER-210 is answered with "port 3 (Uscita)".
std::function<void(QJsonObject&)> ChangePort(int index, const std::function<void(QJsonObject&)>& change) {
    return ChangeElement(QStringLiteral("ports"), index, change);
}
// Counts from 0 like ChangePort, so ChangeStage(0, ...) on AMP-L35 is answered with "stage 1".
std::function<void(QJsonObject&)> ChangeStage(int index, const std::function<void(QJsonObject&)>& change) {
    return ChangeElement(QStringLiteral("stages"), index, change);
}

// Replaces a field that is there and adds one that is not, so the same closure makes both a wrong
// value (a price of -1) and a field the reader does not know ('prize').
std::function<void(QJsonObject&)> Set(const QString& key, const QJsonValue& value) {
    return [=](QJsonObject& o) { o.insert(key, value); };
}
// Removing a key the object does not have does nothing, so a misspelt key would leave the source
// intact and show up as an unexpected acceptance.
std::function<void(QJsonObject&)> Remove(const QString& key) {
    return [=](QJsonObject& o) { o.remove(key); };
}

// Builds a list of two-number lists, the form shared by bands (low, high) and by tables
// (frequency, value): Pairs({{5, 10}, {862, 10.5}}) gives [[5, 10], [862, 10.5]].
QJsonArray Pairs(std::initializer_list<std::pair<double, double>> pairs) {
    QJsonArray list;
    for (const auto& [a, b] : pairs)
        list.append(QJsonArray{a, b});
    return list;
}

// Both libraries of the shipped source, read once.
class ShippedCatalogue : public testing::Test {
protected:
    // Runs once before the first test of the suite. The drawing has to exist before either
    // library, since the reader is given it, and release() passes ownership from the smart
    // pointers to the static members that TearDownTestSuite deletes.
    static void SetUpTestSuite() {
        EnsureApp();
        FDrawing = new TJCad(nullptr, nullptr, nullptr, nullptr);
        FMain = ReadCatalogueSourceFile(QDir(SourceDir).filePath(QStringLiteral("QMLib2.json")), *FDrawing)
                    .release();
        FTools = ReadCatalogueSourceFile(QDir(SourceDir).filePath(QStringLiteral("QMTools.json")), *FDrawing)
                     .release();
    }
    // The drawing goes last, because both libraries were read with a reference to it.
    static void TearDownTestSuite() {
        delete FMain;
        delete FTools;
        delete FDrawing;
    }

    // Reads a changed main catalogue source; the message of the refusal, empty when accepted.
    static QString Refusal(const QJsonObject& root) { return Refusal(QJsonDocument(root).toJson()); }
    // Each text is presented under the name QMLib2.json, which is why the expected messages begin
    // with it although no such file is opened here. Only ECatalogueSource counts as a refusal;
    // another exception would escape and fail the test.
    static QString Refusal(const QByteArray& text) {
        try {
            // The library that is read is dropped at once. Only whether the call throws is of
            // interest, and the shared FMain is not replaced.
            ReadCatalogueSource(text, QStringLiteral("QMLib2.json"), *FDrawing);
        } catch (const ECatalogueSource& e) {
            return e.Message();
        }
        return QString();
    }

    // Static because gtest makes a new fixture object for each test while the libraries are read
    // once. A test that altered them would alter what the following tests see.
    static TJCad* FDrawing;
    static TLibreria* FMain;
    static TLibreria* FTools;
};

TJCad* ShippedCatalogue::FDrawing = nullptr;
TLibreria* ShippedCatalogue::FMain = nullptr;
TLibreria* ShippedCatalogue::FTools = nullptr;

// Every item read back from the written record keeps the rules, independently checked here:
// valid, every port but a passive one with its bands, every path and loss table covering its
// bands exactly; and the record read back writes the same bytes.
TEST_F(ShippedCatalogue, ReadsBackWholeWithEveryItemValidAndCoveringItsBands) {
    for (TLibreria* library : {FMain, FTools}) {
        SCOPED_TRACE(library->ShortDescription.toStdString());
        TMemoryStream written;
        library->SaveToStream(written);
        // Reading goes on from the stream's current position, so it is taken back to the beginning
        // of the record just written.
        written.SetPosition(0);
        TLibraryRead read = TLibreria::LoadFromStream(written);
        // Fatal rather than an EXPECT, since the library of the result is dereferenced on the next
        // line. The result owns that library and has to stay alive for as long as back is used.
        ASSERT_TRUE(read.IsComplete());
        const TLibreria& back = *read.Library;
        EXPECT_EQ(back.Guid, library->Guid);
        EXPECT_EQ(back.CountDevices(), library->CountDevices());
        EXPECT_EQ(back.CountCables(), library->CountCables());

        int devices = 0;
        // The callback returns true to go on to the next item. Its own count is compared
        // afterwards with the library's, so a walk that stopped early or skipped a group would not
        // pass unnoticed.
        back.ForEachDevice([&](TDispositivoLibreria& item) {
            ++devices;
            EXPECT_TRUE(item.IsValid()) << item.Code.toStdString();
            EXPECT_EQ(item.LibraryId, library->Guid);
            for (const auto& port : *item.PointDefs) {
                if (port->Kind != cpPassivo) {
                    EXPECT_GT(port->Bands->Count(), 0) << item.Code.toStdString();
                }
                // A port may have no path table or an empty one, and is then passed over. A table
                // with entries has to match the bands of its own port.
                if (const TListFrequenze* path = port->GetPathTable(); path && path->Count() > 0) {
                    EXPECT_TRUE(port->Bands->CoversTable(*path)) << item.Code.toStdString();
                }
            }
            return true;
        });
        int cables = 0;
        back.ForEachCable([&](TCavoLibreria& item) {
            ++cables;
            EXPECT_TRUE(item.IsValid()) << item.Code.toStdString();
            // Cables of other classes carry no loss table, so the cast picks out those with
            // something to check and the rest need only be valid.
            if (const auto* loss = dynamic_cast<const TLossCableItem*>(&item)) {
                EXPECT_GT(loss->Bands->Count(), 0) << item.Code.toStdString();
                EXPECT_TRUE(loss->Bands->CoversTable(*loss->LossTable)) << item.Code.toStdString();
            }
            return true;
        });
        EXPECT_EQ(devices, library->CountDevices());
        EXPECT_EQ(cables, library->CountCables());
        // Runs the catalogue's own rules over the reread library as well, beside the checks
        // written out above, so that the two can disagree and be noticed.
        EXPECT_NO_THROW(CheckCatalogue(back, QStringLiteral("read back")));

        TMemoryStream again;
        // The first record came from SaveToStream and this one comes from WriteRecord on the
        // reread library. Equal bytes therefore show both that reading lost nothing and that the
        // two ways of writing agree.
        back.WriteRecord(again);
        EXPECT_EQ(again.Bytes(), written.Bytes());
    }
}

// What the catalogue must offer, counted by kind and feature.
TEST_F(ShippedCatalogue, OffersEveryKindOfArticleTheTradeNeeds) {
    // One walk gathers everything into these sets and flags, and the expectations follow after it.
    // The flags are only ever raised, so a single article with the feature is enough.
    std::map<int, int> kinds;
    QSet<int> tapOutlets, tapLosses, splitterWays, modulatorModes, stageKinds, stageCounts;
    bool terrestrialSource = false, satelliteSource = false, dualSplitter = false, dualMixer = false;
    bool mixIn = false, passThrough = false, namedInputs = false, outletTap = false;
    FMain->ForEachDevice([&](TDispositivoLibreria& item) {
        ++kinds[item.Kind];
        int outputs = 0, outlets = 0; // outlets: outputs off the right edge, where the through output stands
        for (const auto& port : *item.PointDefs) {
            if (port->Kind == cpUscita || port->Kind == cpUscitaUtente) {
                ++outputs;
                // A port counts as an outlet when it is an output standing anywhere but at the
                // symbol's full width. On a symbol 120 wide, outputs at X 60 and X 120 make two
                // outputs but one outlet.
                if (port->X != item.Symbol->Width()) ++outlets;
            }
            if (const auto* in = dynamic_cast<const TPuntoContattoIngresso*>(port.get())) {
                mixIn |= in->InputFlag;
                // A named input counts only on this kind of amplifier; a text on the input of
                // another kind does not raise the flag.
                namedInputs |= item.Kind == dkAmplificatoreLB && !in->InputText.isEmpty();
            }
            if (const auto* out = dynamic_cast<const TPuntoContattoUscitaAmpli*>(port.get()))
                passThrough |= out->OutputFlag;
        }
        switch (item.Kind) {
        case dkSorgenteSegnale: {
            // The static casts in this switch take the item's Kind as proof of its class and are
            // not checked at run time. A kind paired with another class would be read as the wrong
            // type.
            const TListBande& bands = *static_cast<TSorgenteSegnaleLibreria&>(item).Bands;
            terrestrialSource |= bands.ContainsRange(47, 862);
            satelliteSource |= bands.ContainsRange(950, 2150);
            break;
        }
        case dkDerivatore:
            tapOutlets.insert(outlets);
            if (static_cast<TDerivatoreLibreria&>(item).IsOutlet) {
                outletTap = true;
                // Leaves the whole switch, not just the if, so the outlet's losses stay out of
                // tapLosses. Its number of outlets has already been counted in tapOutlets above.
                break;
            }
            // Collects the loss at 470 MHz cut to a whole number, so values such as 10.2 and 10.4
            // both count as 10 and taps fall into their nominal classes. The path table is used
            // without a null check because the reader refuses an output that has none.
            for (const auto& port : *item.PointDefs)
                if (port->Kind == cpUscita && port->X != item.Symbol->Width())
                    tapLosses.insert(static_cast<int>(port->GetPathTable()->GetValueAt(470)));
            break;
        case dkPartitore:
            // Counts all outputs, wherever they stand, unlike the taps above, where one on the
            // right edge is the through output.
            splitterWays.insert(outputs);
            dualSplitter |= static_cast<TDualUseItem&>(item).DualUse;
            break;
        case dkMiscelatore:
            dualMixer |= static_cast<TDualUseItem&>(item).DualUse;
            break;
        case dkModulatore:
            modulatorModes.insert(static_cast<TModulatoreLibreria&>(item).Mode);
            break;
        case dkAmplificatore:
            stageCounts.insert(static_cast<TStagesItem&>(item).Stages->Count());
            for (const auto& stage : *static_cast<TStagesItem&>(item).Stages)
                stageKinds.insert(stage->StageKind);
            break;
        default:
            break;
        }
        return true;
    });
    // Link and comb kinds are left out, since they belong to the tools library and are checked
    // further down. Looking up a kind that was not met creates a count of 0 in the map, so a
    // missing kind fails the comparison.
    for (int kind :
         {dkDerivatore, dkAmplificatore, dkSorgenteSegnale, dkMiscelatore, dkPartitore, dkAmplificatoreLB,
          dkModulatore, dkConnettore, dkTerminatore, dkTxOttico, dkRxOttico, dkSplitterOttico, dkMultiswitch})
        EXPECT_GT(kinds[kind], 0) << SourceDeviceKindNames()[kind].toStdString();
    EXPECT_TRUE(terrestrialSource && satelliteSource);
    // The sets are compared whole, so an additional value fails just as a missing one does. A new
    // tap of 12 dB in the catalogue would need a 12 here.
    EXPECT_EQ(tapOutlets, (QSet<int>{1, 2, 4}));
    EXPECT_EQ(tapLosses, (QSet<int>{10, 14, 18, 22, 26}));
    EXPECT_TRUE(outletTap);
    EXPECT_EQ(splitterWays, (QSet<int>{2, 3, 4}));
    EXPECT_TRUE(dualSplitter && dualMixer);
    EXPECT_EQ(modulatorModes, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(stageCounts, (QSet<int>{1, 2}));
    EXPECT_EQ(stageKinds, (QSet<int>{skAmplifier, skOutput, skInterstage}));
    EXPECT_TRUE(mixIn && passThrough && namedInputs);

    // Cables: single coax, fibre and graphic; each multiple kind for every count of a comb.
    std::map<int, QSet<int>> conductors;
    FMain->ForEachCable([&](TCavoLibreria& item) {
        conductors[item.Kind].insert(item.GetConductorCount());
        return true;
    });
    // Builds the full range of counts a comb can take, which the reader's messages give as 2 to
    // 20. Each multiple kind must then offer precisely these 19 counts, with no gap and none
    // beyond.
    QSet<int> combCounts;
    for (int n = MinimumConductors; n <= MaximumConductors; ++n)
        combCounts.insert(n);
    EXPECT_EQ(conductors[ckCavoCoassiale], QSet<int>{1});
    EXPECT_EQ(conductors[ckFibraOttica], QSet<int>{1});
    EXPECT_EQ(conductors[ckCavoGrafico], QSet<int>{1});
    for (int kind : {ckCavoCoassialeMultiplo, ckFibraOtticaMultiplo, ckCavoGraficoMultiplo})
        EXPECT_EQ(conductors[kind], combCounts) << SourceCableKindNames()[kind].toStdString();

    // Tools: link to, link from and comb for each medium.
    std::map<int, QSet<QString>> media;
    FTools->ForEachDevice([&](TDispositivoLibreria& item) {
        EXPECT_TRUE(item.IsTool) << item.Code.toStdString();
        for (const auto& port : *item.PointDefs)
            media[item.Kind].insert(port->ConnectorType);
        return true;
    });
    const QSet<QString> singles{QStringLiteral("TCavoCoassiale"), QStringLiteral("TFibraOttica"),
                                QStringLiteral("TCavoGrafico")};
    // A set drops repeats, so several links of one medium do no harm. What fails is a medium
    // without a link, or a link of a connector type outside the three single ones.
    EXPECT_EQ(media[dkLinkTo], singles);
    EXPECT_EQ(media[dkLinkFrom], singles);
    const QSet<QString> multiples{QStringLiteral("TCavoCoassialeMultiplo"),
                                  QStringLiteral("TFibraOtticaMultiplo"),
                                  QStringLiteral("TCavoGraficoMultiplo")};
    // The sum of two sets is their union: the combs together must offer all six connector types,
    // the single ones and the multiple ones.
    EXPECT_EQ(media[dkPettineCavoMultiplo], singles + multiples);
    EXPECT_TRUE(FMain->IsMainCatalogue);
    EXPECT_EQ(FMain->Currency, QStringLiteral("EUR"));
    EXPECT_EQ(FMain->Nation, QStringLiteral("ITA"));
    EXPECT_FALSE(FMain->HasToolItems());
    EXPECT_TRUE(FTools->HasToolItems());
}

// Every item placed on a sheet as the sheet places it: the item creates its device, whose ports
// are clones of the item's, and its symbol stands where it was put with its frame's size, each
// port circle on the frame's edge. The sheet is rendered for a look (catalogue-symbols.png
// beside the test).
TEST_F(ShippedCatalogue, ItemsPlaceOnASheetWithTheirPortsOnTheFrame) {
    TListDispositivi devices; // outlives the figures that show its devices
    TJCad sheet(nullptr, nullptr, nullptr, nullptr);
    sheet.SetVerticalZero(vzTop);
    sheet.ApplyPageSetup(plA3, poLandscape, 0, 0, 0, 0, 0, 0);
    sheet.SetGridShown(false);
    sheet.SetRulerShown(false);
    sheet.SetTextDrawLayerVisible(true);
    int placed = 0;
    for (TLibreria* library : {FMain, FTools})
        library->ForEachDevice([&](TDispositivoLibreria& item) {
            SCOPED_TRACE(item.Code.toStdString());
            // Checked before anything is placed. When no device comes back, the walk goes on with
            // the next item and placed is not raised, so the total at the end is short too.
            std::unique_ptr<TDispositivo> created = item.CreateDevice(&devices);
            if (!created) {
                ADD_FAILURE() << "no device";
                return true;
            }
            // The two class names are bound by a suffix: an item of class TDerivatoreLibreria has
            // to create a TDerivatore.
            EXPECT_EQ(created->ClassName() + QStringLiteral("Libreria"), item.ClassName());
            EXPECT_EQ(created->Code, item.Code);
            // The list takes over the device and created is empty from here on, so the code below
            // works through the returned reference.
            TDispositivo& device = devices.Add(std::move(created));
            // The device gets its own copy of the ports, leaving the shared library item as it
            // was. The copy's owner is set by hand to the device that now holds it.
            device.Points = item.PointDefs->Clone();
            device.Points->Owner = &device;

            // Lays the symbols out in rows of 12, with a pitch of 340 across and 380 down. The
            // first stands at (60, 120); the thirteenth, with placed at 12, starts the second row
            // at (60, 500).
            const int32_t x = 60 + (placed % 12) * 340, y = 120 + (placed / 12) * 380;
            ++placed;
            // The vertical position goes in before the horizontal one. The cast gives null when
            // the placed block is not a device symbol, and the item is then reported and left.
            auto* symbol = dynamic_cast<TPCDispositivo*>(PlaceSymbolBlock(*item.Symbol, slBase, sheet, y, x));
            if (!symbol) {
                ADD_FAILURE() << "not a device symbol";
                return true;
            }
            // Symbol and device are linked in both directions before the port circles are made;
            // setting one side is not relied on to set the other.
            symbol->SetDevice(&device);
            device.SymbolFigure = symbol;
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            // The maxima come before the minima in this call, while the rectangle below is built
            // as left, top, right, bottom. Swapping either order would compare the wrong corners.
            symbol->GetExtent(maxX, maxY, minX, minY);
            EXPECT_EQ(TRect({minX, minY, maxX, maxY}),
                      TRect({x, y, x + item.Symbol->Width(), y + item.Symbol->Height()}));
            // The circles are made from the device's cloned ports, not the item's, and the loop
            // below holds each one against the clone of the same index. That is why the order of
            // the circles matters as well as their number.
            symbol->CreateContactPointFigures(*device.Points);
            EXPECT_EQ(static_cast<int>(symbol->ContactPoints().size()), item.PointDefs->Count());
            for (size_t i = 0; i < symbol->ContactPoints().size(); ++i) {
                TPCPuntoContatto* circle = symbol->ContactPoints()[i];
                EXPECT_EQ(circle->Port(), &device.Points->Item(static_cast<int>(i)));
                const TPoint c = circle->GetPoint(1);
                // The strict comparisons along each side leave the corners out of both conditions,
                // and exactly one must hold. In a frame from (60, 120) to (180, 220), a circle at
                // (60, 160) is on a vertical side and passes, while one at (60, 120) is on neither
                // and fails.
                const bool onVertical = (c.X == minX || c.X == maxX) && c.Y > minY && c.Y < maxY;
                const bool onHorizontal = (c.Y == minY || c.Y == maxY) && c.X > minX && c.X < maxX;
                EXPECT_TRUE(onVertical != onHorizontal) << c.X << "," << c.Y;
            }
            sheet.AddFigure(std::make_unique<TJText>(x, y - 60, 36, item.Code, QStringLiteral("DejaVu Sans"),
                                                     0, clBlack, sheet.LayerAt(slTextDraw), true, &sheet));
            return true;
        });
    // An item without a device is not counted, and a walk cut short would miss items, so the total
    // has to agree with both libraries together.
    EXPECT_EQ(placed, FMain->CountDevices() + FTools->CountDevices());

    sheet.SetWorkMode(swmCable); // port circles shown
    // The picture goes to the working directory of the test run. Only the writing of it is checked
    // here; what it shows is left to the eye.
    EXPECT_TRUE(RenderSheetPage(sheet, 120).save(QStringLiteral("catalogue-symbols.png")));
}

// One case of the refusal table. Case labels the failure output, Change is applied to the item
// with the code Code in a fresh copy of the source, and Message is what the reader must answer.
struct TRefusal {
    const char* Case;
    QString Code;
    std::function<void(QJsonObject&)> Change;
    QString Message; // the whole message, or its start when it ends in "..."
};

// A broken item is refused with a message naming the file and the item.
TEST_F(ShippedCatalogue, RefusesABrokenItemNamingIt) {
    const QJsonObject source = SourceObject(QStringLiteral("QMLib2.json"));
    // The untouched source has to be accepted first. Otherwise a fault already in it could answer
    // in place of the one a case puts in, so the test stops here.
    ASSERT_EQ(Refusal(source), QString());
    // Port index 2 of DER-210 is its third port, an output, which has the path table that the
    // first cases change.
    const auto tapOut = [](std::function<void(QJsonObject&)> change) {
        return ChangePort(2, std::move(change));
    };
    // Each case starts from the accepted source and breaks one rule, so the message can be matched
    // in full. DER-210 is tried with a table ending at 2150 and with one running on to 3000, and
    // both get the same answer because the cover must be exact. Port positions are an edge letter
    // and an offset: L45 becomes (0, 45) and is off the grid of 10, while L100 on PAR-2 falls
    // outside the edge and is refused before the grid matters.
    const TRefusal cases[] = {
        {"path table short of a band edge", QStringLiteral("DER-210"),
         tapOut(Set(QStringLiteral("path"), Pairs({{5, 10}, {862, 10.5}, {2150, 11.5}}))),
         QStringLiteral("QMLib2.json: item DER-210: port 3 (Uscita): the path table does not cover the port's bands "
                        "exactly")},
        {"path table beyond the bands", QStringLiteral("DER-210"),
         tapOut(Set(QStringLiteral("path"), Pairs({{5, 10}, {2400, 12}, {3000, 13}}))),
         QStringLiteral("QMLib2.json: item DER-210: port 3 (Uscita): the path table does not cover the port's bands "
                        "exactly")},
        {"output without path table", QStringLiteral("DER-210"), tapOut(Remove(QStringLiteral("path"))),
         QStringLiteral("QMLib2.json: item DER-210: port 3 (Uscita) has no path table")},
        {"input without bands", QStringLiteral("DER-210"), ChangePort(0, Remove(QStringLiteral("bands"))),
         QStringLiteral("QMLib2.json: item DER-210: port 1 (Ingresso) has no bands")},
        {"mixer input without bands", QStringLiteral("MIX-TS"), ChangePort(1, Remove(QStringLiteral("bands"))),
         QStringLiteral("QMLib2.json: item MIX-TS: port 2 (Ingresso Miscelatore) has no bands")},
        {"band upside down", QStringLiteral("PAR-2"), ChangePort(0, Set(QStringLiteral("bands"), Pairs({{2400, 5}}))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1: the band 2400-5 MHz does not run from a lower to a higher "
                        "frequency")},
        {"output without partner", QStringLiteral("PAR-2"), ChangePort(1, Remove(QStringLiteral("partner"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 2 (Uscita) has no partner")},
        {"partner of no port", QStringLiteral("PAR-2"), ChangePort(1, Set(QStringLiteral("partner"), QStringLiteral("x"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 2: the partner 'x' is no other port of the item")},
        {"output fed by an output", QStringLiteral("PAR-3"),
         [](QJsonObject& item) {
             // Port 2 first gets an id so that port 3 can name it. The partner then does exist,
             // which sets this case apart from the one with the partner 'x', and it is refused for
             // being an output itself.
             ChangePort(1, Set(QStringLiteral("id"), QStringLiteral("o1")))(item);
             ChangePort(2, Set(QStringLiteral("partner"), QStringLiteral("o1")))(item);
         },
         QStringLiteral("QMLib2.json: item PAR-3: port 3 (Uscita) cannot have port 2 (Uscita) as its partner")},
        {"port off the edge", QStringLiteral("PAR-2"), ChangePort(0, Set(QStringLiteral("at"), QStringLiteral("L100"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1: the position 'L100' is not inside the symbol's edge")},
        {"port off the grid", QStringLiteral("PAR-2"), ChangePort(0, Set(QStringLiteral("at"), QStringLiteral("L45"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1 (Ingresso) at (0, 45) is off the symbol grid of 10")},
        {"ports on one spot", QStringLiteral("PAR-2"), ChangePort(2, Set(QStringLiteral("at"), QStringLiteral("R50"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 3 (Uscita) stands closer than 30 to port 2 (Uscita)")},
        {"position without edge", QStringLiteral("PAR-2"), ChangePort(0, Set(QStringLiteral("at"), QStringLiteral("X40"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1: the position 'X40' is not an edge letter (L, T, R, B) and an "
                        "offset")},
        {"unknown port kind", QStringLiteral("PAR-2"), ChangePort(0, Set(QStringLiteral("kind"), QStringLiteral("Input"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1: unknown port kind 'Input'")},
        {"unknown connector", QStringLiteral("PAR-2"),
         ChangePort(0, Set(QStringLiteral("connector"), QStringLiteral("TCavo"))),
         QStringLiteral("QMLib2.json: item PAR-2: port 1 (Ingresso): unknown connector type 'TCavo'")},
        {"unknown kind", QStringLiteral("PAR-2"), Set(QStringLiteral("kind"), QStringLiteral("Splitter")),
         QStringLiteral("QMLib2.json: item PAR-2: unknown kind 'Splitter'")},
        {"cable kind among devices", QStringLiteral("PAR-2"), Set(QStringLiteral("kind"), QStringLiteral("Cavo Coassiale")),
         QStringLiteral("QMLib2.json: item PAR-2: a cable item in a device group")},
        {"misspelt field", QStringLiteral("PAR-2"), Set(QStringLiteral("prize"), 3),
         QStringLiteral("QMLib2.json: item PAR-2: unknown field 'prize'")},
        {"field of another kind", QStringLiteral("PAR-2"), Set(QStringLiteral("isOutlet"), true),
         QStringLiteral("QMLib2.json: item PAR-2: unknown field 'isOutlet'")},
        {"negative price", QStringLiteral("PAR-2"), Set(QStringLiteral("price"), -1),
         QStringLiteral("QMLib2.json: item PAR-2: a negative price")},
        {"empty short description", QStringLiteral("PAR-2"), Set(QStringLiteral("short"), QString()),
         QStringLiteral("QMLib2.json: item PAR-2: no short description")},
        {"price as text", QStringLiteral("PAR-2"), Set(QStringLiteral("price"), QStringLiteral("5,90")),
         QStringLiteral("QMLib2.json: item PAR-2: the field 'price' is not a number")},
        {"second item of a code", QStringLiteral("PAR-3"), Set(QStringLiteral("code"), QStringLiteral("PAR-2")),
         QStringLiteral("QMLib2.json: item PAR-2: a second item with this code")},
        {"unknown glyph", QStringLiteral("PAR-2"),
         Set(QStringLiteral("symbol"), QJsonObject{{QStringLiteral("size"), QJsonArray{120, 100}},
                                                   {QStringLiteral("glyph"), QStringLiteral("box")}}),
         QStringLiteral("QMLib2.json: item PAR-2: symbol: unknown glyph 'box' (known: ...")},
        {"symbol off the grid", QStringLiteral("PAR-2"),
         Set(QStringLiteral("symbol"), QJsonObject{{QStringLiteral("size"), QJsonArray{125, 100}},
                                                   {QStringLiteral("glyph"), QStringLiteral("splitter")}}),
         QStringLiteral("QMLib2.json: item PAR-2: symbol: a side of 125: each side a multiple of 10 from 40 to 10000")},
        {"terminator with two in/out ports", QStringLiteral("TER-75"),
         [](QJsonObject& item) {
             QJsonArray ports = item.value(QStringLiteral("ports")).toArray();
             // The second port is a copy of the first and so valid by itself. It is moved to R30
             // because two ports on one spot break the spacing rule, which could answer before the
             // rule of the kind does.
             QJsonObject second = ports[0].toObject();
             second.insert(QStringLiteral("at"), QStringLiteral("R30"));
             ports.append(second);
             item.insert(QStringLiteral("ports"), ports);
         },
         QStringLiteral("QMLib2.json: item TER-75: the ports do not fit the rule of the kind Terminatore")},
        {"amplifier without its stages field", QStringLiteral("PAR-2"),
         Set(QStringLiteral("kind"), QStringLiteral("Amplificatore")),
         QStringLiteral("QMLib2.json: item PAR-2: the field 'stages' is missing")},
        {"stage of an unknown kind", QStringLiteral("AMP-L35"), ChangeStage(0, Set(QStringLiteral("StageKind"), 3)),
         QStringLiteral("QMLib2.json: item AMP-L35: stage 1: unknown stage kind 3")},
        {"step switched in without the step", QStringLiteral("AMP-L35"),
         ChangeStage(0, Set(QStringLiteral("GainStep2In"), true)),
         QStringLiteral("QMLib2.json: item AMP-L35: stage 1: 'GainStep2In' without the step")},
        {"stage without its named input", QStringLiteral("CEN-3"),
         ChangeStage(1, Set(QStringLiteral("StageName"), QStringLiteral("BIII"))),
         QStringLiteral("QMLib2.json: item CEN-3: no input is named after the stage 'BIII'")},
        {"amplifier without stages", QStringLiteral("AMP-L35"), Set(QStringLiteral("stages"), QJsonArray()),
         QStringLiteral("QMLib2.json: item AMP-L35: no stages")},
        {"unknown modulation", QStringLiteral("MOD-TM"),
         [](QJsonObject& item) {
             // The modulator block is a nested object and comes out as a copy, so it has to be
             // inserted again after the edit.
             QJsonObject m = item.value(QStringLiteral("modulator")).toObject();
             m.insert(QStringLiteral("OutputType"), QStringLiteral("DVB-T"));
             item.insert(QStringLiteral("modulator"), m);
         },
         QStringLiteral("QMLib2.json: item MOD-TM: unknown modulation type 'DVB-T'")},
        {"modulator window below 41 MHz", QStringLiteral("MOD-CV"),
         [](QJsonObject& item) {
             QJsonObject m = item.value(QStringLiteral("modulator")).toObject();
             // One below the lower bound of 41. The upper end keeps its shipped value, so the
             // message gives the window as 40-862.
             m.insert(QStringLiteral("InputFreqMin"), 40);
             item.insert(QStringLiteral("modulator"), m);
         },
         QStringLiteral("QMLib2.json: item MOD-CV: the input window 40-862 MHz is not a window within 41-3000 MHz")},
        {"receiver range upside down", QStringLiteral("ORX-1"),
         Set(QStringLiteral("rxValues"), QJsonArray{20, 108, 48, 1310, 2, -8}),
         QStringLiteral("QMLib2.json: item ORX-1: the sixth receiver value is not above the fifth")},
        {"transmitter values short", QStringLiteral("OTX-1310"), Set(QStringLiteral("txValues"), QJsonArray{10, 10}),
         QStringLiteral("QMLib2.json: item OTX-1310: txValues is not a list of 4 numbers")},
        {"source output beyond the source's bands", QStringLiteral("SRC-T01"),
         ChangePort(0, Set(QStringLiteral("bands"), QStringLiteral("TVSAT"))),
         QStringLiteral("QMLib2.json: item SRC-T01: a source output passes more than the source's bands")},
        {"unknown band set", QStringLiteral("SRC-T01"), Set(QStringLiteral("bands"), QStringLiteral("UHF2")),
         QStringLiteral("QMLib2.json: item SRC-T01: unknown band set 'UHF2'")},
        {"cable loss table short of its bands", QStringLiteral("CAV-68"),
         Set(QStringLiteral("loss"), Pairs({{5, 1.5}, {862, 19.3}, {2150, 31}})),
         QStringLiteral("QMLib2.json: item CAV-68: the loss table does not cover the cable's bands exactly")},
        {"cable table not rising", QStringLiteral("CAV-68"), Set(QStringLiteral("loss"), Pairs({{2400, 33}, {5, 1.5}})),
         QStringLiteral("QMLib2.json: item CAV-68: the table's frequencies do not rise from above 0 MHz (at 5 MHz)")},
        {"multiple cable of one conductor", QStringLiteral("CAVM-{n}"),
         Set(QStringLiteral("conductorRange"), QJsonArray{1, 20}),
         QStringLiteral("QMLib2.json: item CAVM-{n}: 1 to 20 conductors: a multiple cable has 2 to 20")},
        {"multiple cable beyond a comb", QStringLiteral("FIBM-{n}"),
         Set(QStringLiteral("conductorRange"), QJsonArray{2, 24}),
         QStringLiteral("QMLib2.json: item FIBM-{n}: 2 to 24 conductors: a multiple cable has 2 to 20")},
        {"conductor range beyond any count", QStringLiteral("CAVM-{n}"),
         Set(QStringLiteral("conductorRange"), QJsonArray{2, 1e300}),
         QStringLiteral("QMLib2.json: item CAVM-{n}: the conductor range is not two whole numbers in order")},
        {"conductor range backwards", QStringLiteral("CAVM-{n}"), Set(QStringLiteral("conductorRange"), QJsonArray{20, 2}),
         QStringLiteral("QMLib2.json: item CAVM-{n}: the conductor range is not two whole numbers in order")},
        {"device kind among cables", QStringLiteral("CAV-5"), Set(QStringLiteral("kind"), QStringLiteral("Partitore")),
         QStringLiteral("QMLib2.json: item CAV-5: a device item in a cable group")},
    };
    // Codes here are those of the source, not of the finished library: CAVM-{n} is a single source
    // item that stands for a cable of each count in its conductor range, such as CAVM-2 or CAVM-4.
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString message = Refusal(WithItemChanged(source, c.Code, c.Change));
        // Taking three characters off the end removes the dots that mark a message given only by
        // its start. This serves the unknown glyph, whose message goes on with the list of known
        // ones.
        if (c.Message.endsWith(QStringLiteral("...")))
            EXPECT_TRUE(message.startsWith(c.Message.chopped(3))) << message.toStdString();
        else
            EXPECT_EQ(message, c.Message);
    }
}

// Faults outside the items name the file and the place.
TEST_F(ShippedCatalogue, RefusesBrokenLibraryDataNamingThePlace) {
    const QJsonObject source = SourceObject(QStringLiteral("QMLib2.json"));
    QJsonObject library = source.value(QStringLiteral("library")).toObject();
    // Starts from the shipped header on each call, so the changes of one expectation do not carry
    // over to the next. Both the header and the root are edited as copies.
    const auto withLibrary = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = library;
        changed.insert(key, value);
        QJsonObject root = source;
        root.insert(QStringLiteral("library"), changed);
        return Refusal(root);
    };
    EXPECT_EQ(withLibrary(QStringLiteral("currency"), QStringLiteral("ITL")),
              QStringLiteral("QMLib2.json: library: unknown currency 'ITL'"));
    // The library's real guid with its letters in lower case, so the way it is written is the only
    // thing wrong with it.
    EXPECT_EQ(withLibrary(QStringLiteral("guid"), QStringLiteral("{c3a79cd0-38bd-4cfd-9a26-a2d143d0e3a4}")),
              QStringLiteral(
                  "QMLib2.json: library: the guid '{c3a79cd0-38bd-4cfd-9a26-a2d143d0e3a4}' is not a braced "
                  "upper-case GUID"));
    EXPECT_EQ(withLibrary(QStringLiteral("created"), QStringLiteral("15/01/2025")),
              QStringLiteral("QMLib2.json: library: the creation date is not written yyyy-MM-dd"));

    // The change is made to the first top-level group. With its name empty the message has no name
    // to give, and so says just "group".
    QJsonObject root = source;
    QJsonArray groups = root.value(QStringLiteral("deviceGroups")).toArray();
    QJsonObject first = groups[0].toObject();
    first.insert(QStringLiteral("name"), QString());
    groups[0] = first;
    root.insert(QStringLiteral("deviceGroups"), groups);
    EXPECT_EQ(Refusal(root), QStringLiteral("QMLib2.json: group: the group has no name"));

    // A syntax error names its line and column.
    QByteArray text = ReadFile(QDir(SourceDir).filePath(QStringLiteral("QMLib2.json")));
    // A JSON tree cannot hold a syntax error, so this one is made in the bytes of the file. The
    // search text includes the comma that is taken out, and the test stops if the text is not
    // found, since the removal needs its position.
    const int at = static_cast<int>(text.indexOf("\"maker\": \"Veltrano\","));
    ASSERT_GT(at, 0);
    text.remove(at + static_cast<int>(qstrlen("\"maker\": \"Veltrano\"")), 1);
    const QString message = Refusal(text);
    const int line = static_cast<int>(text.left(at).count('\n')) + 2;
    EXPECT_TRUE(message.startsWith(QStringLiteral("QMLib2.json: line %1, column ").arg(line)))
        << message.toStdString();
}

// ---- the command as a process ---------------------------------------------------------------

struct TRun {
    // Stays at -1 for a run that did not end by itself, which agrees with none of the exit codes
    // the tests expect: 0, 1 and 2.
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Waits up to 120000 ms, two minutes, for the tool to end. A timeout is recorded but does not stop
// the test, so the caller's check of the exit code follows with whatever was gathered.
TRun RunTool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ONDATOOL_PATH), args);
    EXPECT_TRUE(process.waitForFinished(120000));
    // An exit code means something only after a normal exit, so a crash is turned into -1. The two
    // output channels are kept apart, because the tests compare error text on its own.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(OndatoolLib, BuildsBothFilesAndDumpsTheTreeInWalkOrder) {
    QTemporaryDir out;
    const TRun build = RunTool({QStringLiteral("lib"), QStringLiteral("build"), SourceDir, out.path()});
    // Fatal because the dumps below read the files this build has to write. The tool's error text
    // is printed with the failure, as the process has its own output.
    ASSERT_EQ(build.ExitCode, 0) << build.Err.toStdString();
    EXPECT_TRUE(build.Out.contains("QMLib2.dat: 'Catalogo Veltrano', "));
    EXPECT_TRUE(build.Out.contains("QMTools.dat: 'Strumenti grafici', 9 device items"));

    const TRun dump =
        RunTool({QStringLiteral("lib"), QStringLiteral("dump"), QDir(out.path()).filePath("QMLib2.dat")});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    const QString text = QString::fromUtf8(dump.Out);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("library: Catalogo Veltrano\nguid: {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nmain catalogue: yes\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\ncurrency: EUR\nnation: ITA\n")));
    // Walk order: a group, its sub-groups (each walked the same way), then its own items.
    const QStringList walk{
        QStringLiteral("\ndevice groups:\n  [Sorgenti di segnale]"),
        QStringLiteral("\n    SRC-T01 | Sorgente Segnale | Antenna terrestre AT 47-862 | 38.90 | 1 ports\n"),
        QStringLiteral("\n  [Distribuzione passiva]"),
        QStringLiteral("\n    [Derivatori]"),
        QStringLiteral("\n      [Derivatori 1 uscita]"),
        QStringLiteral("\n        DER-110 | Derivatore | Derivatore DR 110 | 4.90 | 3 ports\n"),
        QStringLiteral("\n    [Prese d'utente]"),
        QStringLiteral("\ncable groups:\n  [Cavi coassiali]"),
        QStringLiteral("\n    [Cavi coassiali multipli]"),
        QStringLiteral("\n      CAVM-2 | Cavo Coassiale Multiplo | Cavo coassiale multiplo CXM 2 | 0.84 | 2 "
                       "conductors\n"),
        QStringLiteral("\n      CAVM-20 |"),
        QStringLiteral("\n    CAV-5 | Cavo Coassiale | Cavo coassiale CX 5 | 0.38 | 1 conductors\n"),
        QStringLiteral("\n  [Fibre ottiche]"),
    };
    // Each step is searched for from the start of the one before, so the list proves order and not
    // that the lines are neighbours. A missing step leaves the position where it was, and the
    // steps after it are still tested. Finding CAVM-20 before CAV-5 shows that a sub-group
    // precedes its parent's own items.
    qsizetype at = 0;
    for (const QString& step : walk) {
        const qsizetype next = text.indexOf(step, at);
        EXPECT_GE(next, at) << step.toStdString();
        if (next >= 0) at = next;
    }

    const TRun json = RunTool({QStringLiteral("lib"), QStringLiteral("dump"), QStringLiteral("--json"),
                               QDir(out.path()).filePath("QMTools.dat")});
    ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
    const QJsonObject tools = QJsonDocument::fromJson(json.Out).object();
    EXPECT_EQ(tools.value(QStringLiteral("guid")).toString(),
              QStringLiteral("{99D3A052-C0A9-4C3F-A278-E68E7659EA39}"));
    // Takes the first item of the first group by position. Its code is compared next, so a
    // reordered source shows up there and not as a puzzling port value.
    const QJsonObject link =
        tools.value("deviceGroups").toArray()[0].toObject().value("items").toArray()[0].toObject();
    EXPECT_EQ(link.value("code").toString(), QStringLiteral("LNK-TC"));
    EXPECT_EQ(link.value("kindName").toString(), QStringLiteral("Link A Foglio"));
    const QJsonObject port = link.value("ports").toArray()[0].toObject();
    EXPECT_EQ(port.value("class").toString(), QStringLiteral("TPuntoContattoIngresso"));
    EXPECT_EQ(port.value("connector").toString(), QStringLiteral("TCavoCoassiale"));
    EXPECT_EQ(port.value("bands").toArray()[0].toObject().value("high").toDouble(), 3000);
}

TEST(OndatoolLib, DumpsEveryValueOfAnItem) {
    QTemporaryDir out;
    // Builds into a folder of its own, so the test does not depend on another having run before.
    // The folder is removed when the test ends.
    ASSERT_EQ(RunTool({QStringLiteral("lib"), QStringLiteral("build"), SourceDir, out.path()}).ExitCode, 0);
    const TRun json = RunTool({QStringLiteral("lib"), QStringLiteral("dump"), QStringLiteral("--json"),
                               QDir(out.path()).filePath("QMLib2.dat")});
    ASSERT_EQ(json.ExitCode, 0);
    const QJsonObject main = QJsonDocument::fromJson(json.Out).object();
    // Amplificatori > Amplificatori di linea > AMP-TS2.
    const QJsonObject amplifier = main.value("deviceGroups")
                                      .toArray()[2]
                                      .toObject()
                                      .value("groups")
                                      .toArray()[0]
                                      .toObject()
                                      .value("items")
                                      .toArray()[1]
                                      .toObject();
    // The item was reached by counting: third group, first sub-group, second item. This comparison
    // confirms that the values below belong to the intended amplifier; inserting a group or an
    // item ahead of it fails here first.
    EXPECT_EQ(amplifier.value("code").toString(), QStringLiteral("AMP-TS2"));
    const QJsonObject tv = amplifier.value("stages").toArray()[0].toObject();
    EXPECT_EQ(tv.value("StageName").toString(), QStringLiteral("TV"));
    EXPECT_EQ(tv.value("Gain").toDouble(), 30);
    EXPECT_EQ(tv.value("GainSet").toDouble(), 30); // the article's default working gain
    EXPECT_EQ(tv.value("TiltSet").toDouble(), 0);  // tilt 9 with a range of 9
    EXPECT_TRUE(tv.value("GainStep1Present").toBool());
    EXPECT_EQ(tv.value("GainStep1").toDouble(), -10);
    EXPECT_EQ(tv.value("Band").toArray(), (QJsonArray{47, 862}));
    const QJsonObject out0 = amplifier.value("ports").toArray()[1].toObject();
    EXPECT_EQ(out0.value("kindName").toString(), QStringLiteral("Uscita Amplificatore"));
    EXPECT_FALSE(out0.value("outputFlag").toBool());
    EXPECT_EQ(out0.value("path").toArray().size(), 4);
    // A cable of the conductor range: its price, its count and its loss table.
    const QJsonObject multiple = main.value("cableGroups")
                                     .toArray()[0]
                                     .toObject()
                                     .value("groups")
                                     .toArray()[0]
                                     .toObject()
                                     .value("items")
                                     .toArray()[2]
                                     .toObject();
    // The conductor range is written out in rising order from 2, so index 2 of the list is the
    // cable with 4 conductors.
    EXPECT_EQ(multiple.value("code").toString(), QStringLiteral("CAVM-4"));
    EXPECT_EQ(multiple.value("conductors").toInt(), 4);
    // The list price grows with the number of conductors: CAVM-2 is listed at 0.84, which is 0.42
    // for each, and 4 times 0.42 is 1.68.
    EXPECT_DOUBLE_EQ(multiple.value("listPrice").toDouble(), 1.68);
    EXPECT_EQ(multiple.value("pen").toObject().value("width").toInt(), 3);
    EXPECT_EQ(multiple.value("bands").toArray()[0].toObject().value("label").toString(),
              QStringLiteral("5 - 2400MHz"));
    EXPECT_EQ(multiple.value("loss").toArray().size(), 10);
}

// A broken source writes nothing: the files in place stay as they were.
TEST(OndatoolLib, RefusesBrokenSourceAndLeavesTheFilesInPlace) {
    // File names the one of the two sources that Change is applied to; the other is written as
    // shipped. Message is the whole error output, including the command's own prefix and the line
    // break.
    struct TCase {
        const char* Case;
        QString File;
        std::function<QJsonObject(QJsonObject)> Change;
        QString Message;
    };
    const TCase cases[] = {
        {"broken item", QStringLiteral("QMLib2.json"),
         [](QJsonObject root) {
             return WithItemChanged(root, QStringLiteral("DER-214"),
                                    ChangePort(0, Remove(QStringLiteral("bands"))));
         },
         QStringLiteral("lib build: QMLib2.json: item DER-214: port 1 (Ingresso) has no bands\n")},
        {"tools marked as the main catalogue", QStringLiteral("QMTools.json"),
         [](QJsonObject root) {
             // The header is fetched as a copy, changed and inserted again. The mark is not wrong
             // in itself, only in the tools file.
             QJsonObject library = root.value("library").toObject();
             library.insert("mainCatalogue", true);
             root.insert("library", library);
             return root;
         },
         QStringLiteral("lib build: QMTools.json: only the main catalogue carries the mark mainCatalogue\n")},
        {"main catalogue under another identity", QStringLiteral("QMLib2.json"),
         [](QJsonObject root) {
             // This guid is well formed, being the one of the tools library, so the rule on how a
             // guid is written has nothing to object to and the rule on identity has to answer.
             QJsonObject library = root.value("library").toObject();
             library.insert("guid", QStringLiteral("{99D3A052-C0A9-4C3F-A278-E68E7659EA39}"));
             root.insert("library", library);
             return root;
         },
         QStringLiteral(
             "lib build: QMLib2.json: the library's guid must be {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        QTemporaryDir source, out;
        // Both sources are written in each case, so the folder is complete and the one changed
        // file is the only reason for a refusal.
        for (const QString& name : {QStringLiteral("QMLib2.json"), QStringLiteral("QMTools.json")}) {
            QJsonObject root = SourceObject(name);
            if (name == c.File) root = c.Change(root);
            WriteFile(QDir(source.path()).filePath(name), QJsonDocument(root).toJson());
        }
        // Plants a known content where the main library would go. Without it, a build that
        // truncated or replaced the file could not be told from one that left it alone.
        WriteFile(QDir(out.path()).filePath("QMLib2.dat"), "old");
        const TRun run = RunTool({QStringLiteral("lib"), QStringLiteral("build"), source.path(), out.path()});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(QString::fromUtf8(run.Err), c.Message);
        // In the case with the faulty tools file, the main catalogue is itself in order and still
        // must not be written. This requires the tool to check all its sources before it puts the
        // first file in place.
        EXPECT_EQ(ReadFile(QDir(out.path()).filePath("QMLib2.dat")), QByteArray("old"));
        EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("QMTools.dat")));
    }
}

// The conversion library the program ships: the catalogue's articles under its own header,
// built alone from its folder; the dump lists them as the conversion library's.
TEST(OndatoolLib, BuildsTheConversionLibraryFromTheCataloguesArticles) {
    QTemporaryDir out;
    const TRun build = RunTool({QStringLiteral("lib"), QStringLiteral("build"),
                                QDir(SourceDir).filePath(QStringLiteral("conversion")), out.path()});
    ASSERT_EQ(build.ExitCode, 0) << build.Err.toStdString();
    EXPECT_TRUE(build.Out.contains("QMLib1.dat: 'Libreria di conversione', ")) << build.Out.toStdString();
    // Has to be checked before the main catalogue is built below, since that build writes
    // QMLib2.dat into the same folder.
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("QMLib2.dat")));
    const TRun main = RunTool({QStringLiteral("lib"), QStringLiteral("build"), SourceDir, out.path()});
    ASSERT_EQ(main.ExitCode, 0) << main.Err.toStdString();
    // As many articles as the catalogue, whose summary follows the name.
    const auto counts = [](const QByteArray& out, const char* file) {
        const QByteArray line = out.mid(out.indexOf(file));
        // Cuts out what follows the quoted name up to the line end. In a line such as
        // "QMTools.dat: 'Strumenti grafici', 9 device items" the 3 skips the quote, the comma and
        // the space, so the rest starts at "9 device items"; the same 3 comes off the length.
        return line.mid(line.indexOf("', ") + 3, line.indexOf('\n') - line.indexOf("', ") - 3);
    };
    // The names differ, but the summaries after them must not. The expected numbers come from the
    // main build itself, so a growing catalogue needs no change here.
    EXPECT_EQ(counts(build.Out, "QMLib1.dat"), counts(main.Out, "QMLib2.dat"));

    const TRun dump =
        RunTool({QStringLiteral("lib"), QStringLiteral("dump"), QDir(out.path()).filePath("QMLib1.dat")});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    const QString text = QString::fromUtf8(dump.Out);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("library: Libreria di conversione\nguid: {E4A2A460-0800-46E0-9473-50CEA39DD46F}\n")))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nmain catalogue: no\nconversion library: yes\n")))
        << text.left(600).toStdString();
    // Single articles are compared as well, since equal counts alone would not show that code,
    // price and ports came across. Both lines read as they do in the dump of the main catalogue.
    for (const char* item : {"DER-110 | Derivatore | Derivatore DR 110 | 4.90 | 3 ports",
                             "CAV-5 | Cavo Coassiale | Cavo coassiale CX 5 | 0.38 | 1 conductors"})
        EXPECT_TRUE(text.contains(QLatin1String(item))) << item;
}

// A source that takes another's articles gives its header alone, and the other gives its own.
TEST(OndatoolLib, RefusesAnArticlesSourceThatIsNotOne) {
    const QJsonObject header = SourceObject(QStringLiteral("conversion/QMLib1.json"));
    // Change edits the conversion header. ChainedArticles leaves that header alone and spoils the
    // catalogue it refers to, in which case Message is not used.
    const struct {
        const char* Case;
        std::function<void(QJsonObject&)> Change;
        bool ChainedArticles;
        QString Message;
    } cases[] = {
        {"no header", [](QJsonObject& o) { o.remove(QStringLiteral("library")); }, false,
         QStringLiteral("lib build: QMLib1.json: the library's header (library) is missing\n")},
        {"groups of its own", [](QJsonObject& o) { o.insert(QStringLiteral("deviceGroups"), QJsonArray()); },
         false,
         QStringLiteral(
             "lib build: QMLib1.json: a file with articlesOf gives its header alone, not 'deviceGroups'\n")},
        {"no file named", [](QJsonObject& o) { o.insert(QStringLiteral("articlesOf"), 3); }, false,
         QStringLiteral("lib build: QMLib1.json: articlesOf names no source file\n")},
        {"articles of articles", [](QJsonObject&) {}, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QTemporaryDir root, out;
        // Repeats the shipped layout, with the conversion header in a subfolder and the catalogue
        // beside that subfolder, because the header has to find its articles from there.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("conversion")));
        QJsonObject main = SourceObject(QStringLiteral("QMLib2.json"));
        // Gives the catalogue the field that marks a source as taking its articles from elsewhere.
        // The header then refers to a source that is itself a borrower, and such a chain is
        // refused.
        if (c.ChainedArticles) main.insert(QStringLiteral("articlesOf"), QStringLiteral("QMLib2.json"));
        WriteFile(QDir(root.path()).filePath(QStringLiteral("QMLib2.json")), QJsonDocument(main).toJson());
        QJsonObject own = header;
        c.Change(own);
        WriteFile(QDir(root.path()).filePath(QStringLiteral("conversion/QMLib1.json")),
                  QJsonDocument(own).toJson());
        const TRun run = RunTool({QStringLiteral("lib"), QStringLiteral("build"),
                                  QDir(root.path()).filePath(QStringLiteral("conversion")), out.path()});
        EXPECT_EQ(run.ExitCode, 1);
        // The chained case is matched by a part of its message only, while the faults in the
        // header itself are compared word for word.
        if (c.ChainedArticles)
            EXPECT_TRUE(run.Err.contains("takes its articles from another")) << run.Err.toStdString();
        else
            EXPECT_EQ(QString::fromUtf8(run.Err), c.Message);
        EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("QMLib1.dat")));
    }
}

TEST(OndatoolLib, DumpRefusesWhatIsNoLibrary) {
    QTemporaryDir dir;
    const QString damaged = QDir(dir.path()).filePath("cut.dat");
    {
        // The build folder is needed only to obtain a whole file. It is removed at the end of this
        // block, while the shortened copy stays in dir for the runs below.
        QTemporaryDir out;
        ASSERT_EQ(RunTool({QStringLiteral("lib"), QStringLiteral("build"), SourceDir, out.path()}).ExitCode,
                  0);
        const QByteArray whole = ReadFile(QDir(out.path()).filePath("QMTools.dat"));
        // Half of a real library starts as a proper one and ends too early, so the fault appears
        // only once reading is under way.
        WriteFile(damaged, whole.left(whole.size() / 2));
    }
    const TRun cut = RunTool({QStringLiteral("lib"), QStringLiteral("dump"), damaged});
    EXPECT_EQ(cut.ExitCode, 1);
    EXPECT_TRUE(cut.Err.contains("lib dump: " + damaged.toUtf8() + " is damaged")) << cut.Err.toStdString();
    // Nothing may reach the standard output before the damage is found, so a caller never takes
    // half a tree for a whole one.
    EXPECT_TRUE(cut.Out.isEmpty());

    const TRun missing =
        RunTool({QStringLiteral("lib"), QStringLiteral("dump"), QDir(dir.path()).filePath("none.dat")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.startsWith("lib dump: cannot open ")) << missing.Err.toStdString();

    // Wrong command lines end with 2, while data that is refused ends with 1. The unknown option
    // is given with the damaged file on purpose: if the option were ignored, the damage would give
    // 1, so a 2 shows that the arguments are judged first.
    for (const QStringList& args :
         {QStringList{QStringLiteral("lib")}, QStringList{QStringLiteral("lib"), QStringLiteral("dump")},
          QStringList{QStringLiteral("lib"), QStringLiteral("dump"), QStringLiteral("--xml"), damaged},
          QStringList{QStringLiteral("lib"), QStringLiteral("build"), SourceDir}})
        EXPECT_EQ(RunTool(args).ExitCode, 2) << args.join(' ').toStdString();
}

} // namespace
