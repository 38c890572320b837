// Catalogue device items: validity by article and by the kinds of their ports, the
// interchangeability rules (SameAs, SameLayout), clones, records, the devices they create,
// the entry checks of an item editor and the combo rows.

#include "CatalogoKit.h"
#include "RecordBytes.h"

#include "Amplificatori.h"
#include "Collegamenti.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Localizzazione.h"
#include "Ottici.h"
#include "Sorgenti.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <functional>

using namespace catkit;

namespace {

// Saves the item into memory and returns the bytes. The tests compare two such arrays to check all
// saved fields at once. The library id is not in the record, so it needs its own check.
QByteArray Record(const TDispositivoLibreria& item) {
    TMemoryStream out;
    item.SaveToStream(out);
    return out.Bytes();
}

// Reads an item record through the registry, as a list reader does.
std::unique_ptr<TDispositivoLibreria> ReadItem(const QString& className, const QByteArray& bytes,
                                               const QString& libraryId = QStringLiteral("{LIB}")) {
    // The class name selects the loader, because an item's record names its class only in its last
    // section. The library id is also passed in from outside and ends up in LibraryId.
    TMemoryStream in(bytes);
    return CatalogueDeviceClasses().Load(className, libraryId, in);
}

// ---- validity ---------------------------------------------------------------------------------

struct TBaseCase {
    const char* Name;
    // Applied to a complete, valid item, so each row shows the effect of a single change.
    std::function<void(TDispositivoLibreria&)> Change;
    bool Valid;
};

// Each row starts from a complete tap with one input and one output. A price of 0 still passes
// while -0.01 fails, and the maker is the one text that may be empty. The last row adds a second
// output, giving one input against two outputs.
TEST(DeviceItemValidity, ArticleFieldsAndPrice) {
    const TBaseCase cases[] = {
        {"complete", [](TDispositivoLibreria&) {}, true},
        {"price exactly 0", [](TDispositivoLibreria& i) { i.ListPrice = 0; }, true},
        {"negative price", [](TDispositivoLibreria& i) { i.ListPrice = -0.01; }, false},
        {"empty short description", [](TDispositivoLibreria& i) { i.ShortDescription.clear(); }, false},
        {"empty code", [](TDispositivoLibreria& i) { i.Code.clear(); }, false},
        {"empty article", [](TDispositivoLibreria& i) { i.Article.clear(); }, false},
        {"empty description", [](TDispositivoLibreria& i) { i.Description.clear(); }, false},
        {"empty maker", [](TDispositivoLibreria& i) { i.Maker.clear(); }, true},
        {"an output without partner",
         [](TDispositivoLibreria& i) { i.PointDefs->Add(NewPortOfKind(cpUscita)); }, false},
    };
    for (const TBaseCase& c : cases) {
        // The item is built anew for each row, so a change made by one row cannot leak into the
        // next.
        auto item = MakeItem<TDerivatoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita});
        c.Change(*item);
        EXPECT_EQ(item->IsValid(), c.Valid) << c.Name;
    }
}

struct TPointCase {
    uint8_t Kind;
    // An initializer_list does not own its elements. Brace-initialising the table keeps the
    // backing arrays alive as long as the table itself, so rows must be used in place and not
    // copied into something that outlives it.
    std::initializer_list<uint8_t> Points;
    bool Valid;
    // Left empty in rows that need no port flags. An empty std::function throws when called, so
    // the loop tests it first.
    std::function<void(TListPC&)> Flags = {};
};

// Flags the first count input ports in list order. The cast is tested before count is decremented,
// so ports of other kinds use up nothing. With two inputs, one amplifier output and count 1, only
// the first input is flagged.
void FlagInputs(TListPC& points, int count) {
    for (const auto& p : points)
        if (auto* input = dynamic_cast<TPuntoContattoIngresso*>(p.get()); input && count-- > 0)
            input->InputFlag = true;
}

// Flags all amplifier outputs, unlike FlagInputs, which stops after a given number.
void FlagAmpOutputs(TListPC& points) {
    for (const auto& p : points)
        if (auto* output = dynamic_cast<TPuntoContattoUscitaAmpli*>(p.get())) output->OutputFlag = true;
}

TEST(DeviceItemValidity, PortKindsOfEachKind) {
    // Rows are best read in neighbouring groups that differ in one point. For an amplifier, two
    // inputs with three plain outputs fail and three with three pass. Two inputs with one
    // amplifier output pass when one input is flagged and fail when both are. The same three ports
    // with both outputs flagged fail for the amplifier and the multiswitch, while the multiswitch
    // accepts them unflagged.
    const TPointCase cases[] = {
        {dkDerivatore, {cpIngresso, cpUscita, cpUscitaUtente, cpInOut, cpPassivo}, true},
        {dkDerivatore, {cpIngresso, cpUscitaSorgente}, false},
        {dkAmplificatore, {cpIngresso, cpIngresso, cpUscita, cpUscita, cpUscita}, false},
        {dkAmplificatore, {cpIngresso, cpIngresso, cpIngresso, cpUscita, cpUscita, cpUscita}, true},
        {dkAmplificatore,
         {cpIngresso, cpIngresso, cpUscitaAmpli},
         false,
         [](TListPC& p) { FlagInputs(p, 2); }},
        {dkAmplificatore,
         {cpIngresso, cpIngresso, cpUscitaAmpli},
         true,
         [](TListPC& p) { FlagInputs(p, 1); }},
        // A flagged input does not count for the outputs.
        {dkAmplificatore, {cpIngresso, cpUscita}, false, [](TListPC& p) { FlagInputs(p, 1); }},
        {dkAmplificatore, {cpIngresso, cpUscitaAmpli, cpUscitaAmpli}, false, FlagAmpOutputs},
        {dkAmplificatore, {cpIngresso, cpUscitaSorgente}, false},
        {dkMultiswitch, {cpIngresso, cpUscitaAmpli, cpUscitaAmpli}, true},
        {dkMultiswitch, {cpIngresso, cpUscitaAmpli, cpUscitaAmpli}, false, FlagAmpOutputs},
        {dkAmplificatoreLB, {cpIngresso, cpIngresso, cpUscitaAmpli, cpPassivo}, true},
        {dkAmplificatoreLB, {cpIngresso, cpUscita}, false},
        {dkDispGrafico, {cpPassivo, cpPassivo}, true},
        {dkDispGrafico, {cpIngresso}, false},
        {dkSorgenteSegnale, {cpUscitaSorgente, cpUscitaSorgente, cpPassivo}, true},
        {dkSorgenteSegnale, {cpIngresso, cpUscitaSorgente}, false},
        {dkMiscelatore, {cpIngressoMiscelatore, cpIngressoMiscelatore, cpUscitaSorgente}, true},
        {dkMiscelatore, {cpIngressoMiscelatore, cpUscitaSorgente, cpUscitaSorgente}, false},
        {dkPartitore, {cpIngresso, cpUscita, cpUscita}, true},
        {dkPartitore, {cpIngresso, cpIngresso, cpUscita}, false},
        {dkSplitterOttico, {cpIngresso, cpUscita}, true},
        {dkSplitterOttico, {cpIngresso, cpUscitaUtente, cpUscitaUtente}, false},
        {dkModulatore, {cpIngresso, cpUscita, cpUscitaSorgente, cpIngressoMiscelatore}, true},
        {dkModulatore, {cpUscita, cpUscitaSorgente}, false},
        {dkModulatore, {cpIngresso, cpIngressoMiscelatore}, false},
        {dkModulatore, {cpIngresso, cpIngresso, cpUscitaSorgente}, false},
        {dkConnettore, {cpUscitaUtente, cpUscitaAmpli, cpInOut}, true},
        {dkTerminatore, {cpInOut, cpPassivo, cpPassivo}, true},
        {dkTerminatore, {cpInOut, cpInOut}, false},
        {dkTerminatore, {}, false},
        {dkTxOttico, {cpIngresso, cpUscitaSorgente, cpUscita}, true},
        {dkTxOttico, {cpIngresso, cpUscitaSorgente, cpUscita, cpUscita}, false},
        {dkTxOttico, {}, false},
        {dkRxOttico, {cpIngresso, cpUscitaSorgente, cpIngressoMiscelatore}, true},
        {dkRxOttico, {cpIngresso, cpUscitaSorgente, cpIngressoMiscelatore, cpIngressoMiscelatore}, false},
        {dkRxOttico, {cpUscitaSorgente}, false},
        {dkLinkTo, {}, true},
        {dkLinkTo, {cpIngresso}, true},
        {dkLinkTo, {cpIngresso, cpIngresso}, false},
        {dkLinkTo, {cpUscitaSorgente}, false},
        {dkLinkFrom, {cpUscitaSorgente}, true},
        {dkLinkFrom, {cpIngresso}, false},
        {dkPettineCavoMultiplo, {cpPassivo, cpPassivo, cpPassivo}, true},
        {dkPettineCavoMultiplo, {cpIngresso}, false},
    };
    for (const TPointCase& c : cases) {
        // The item comes with its article fields already filled, as the rows expected to be valid
        // require, so a failing row fails because of its ports or their flags.
        auto item = MakeItemOfKind(c.Kind, QStringLiteral("X"), c.Points);
        // The flags go on before IsValid is called, since they are part of what it judges.
        if (c.Flags) c.Flags(*item->PointDefs);
        EXPECT_EQ(item->IsValid(), c.Valid)
            << DeviceKindNames().value(c.Kind).toStdString() << " with " << c.Points.size() << " ports";
    }
}

TEST(DeviceItemKinds, KindToolFlagAndNames) {
    // Kind numbers run without gaps from 0, so this loop reaches each kind, including ones added
    // later.
    for (uint8_t kind = 0; kind < DeviceItemKindCount; ++kind) {
        auto item = MakeItemOfKind(kind, QStringLiteral("X"));
        EXPECT_EQ(item->Kind, kind);
        // Tools are recognised by number: dkLinkTo and the kinds after it. A new kind that is not
        // a tool must therefore be numbered before dkLinkTo. The cast to int makes the message
        // print a number, as a uint8_t would be printed as a character.
        EXPECT_EQ(item->IsTool, kind >= dkLinkTo) << int(kind);
    }
    // A number that stands for no single kind gives a null pointer, not an item of some default
    // kind. The cable factory does the same just past its last kind.
    EXPECT_EQ(NewDeviceItem(AnyDeviceKind), nullptr);
    EXPECT_EQ(NewCableItem(ckCavoGraficoMultiplo + 1), nullptr);
    TFakeCombo combo;
    // The leftover row shows that filling replaces the old content. If rows were only appended,
    // the size check below would find one too many.
    combo.Rows = {QStringLiteral("old")};
    FillKindCombo(combo);
    // This is an ASSERT because the next lines index into the rows.
    ASSERT_EQ(combo.Rows.size(), DeviceItemKindCount);
    EXPECT_EQ(combo.Rows[0], QStringLiteral("Derivatore"));
    EXPECT_EQ(combo.Rows[8], QStringLiteral("Connettore"));
    EXPECT_EQ(combo.Rows[16], QStringLiteral("Pettine Cavo Multiplo"));
    // The selected row index is the kind number itself, so row 13 gives dkMultiswitch. Sorting the
    // rows or inserting one in between would break this reading.
    combo.Selected = 13;
    EXPECT_EQ(KindFromCombo(combo), dkMultiswitch);
}

// ---- interchangeability -------------------------------------------------------------------------

TEST(DeviceItemRules, SameAsAndSameLayoutOfTheBase) {
    auto a = MakeItem<TDerivatoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita});
    // The two trailing numbers end up in the image record, as the connector record test shows.
    // Texts and ports are equal here, so the size alone makes both comparisons fail.
    auto taller = MakeItem<TDerivatoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita}, 100, 60);
    EXPECT_FALSE(a->SameAs(*taller));
    EXPECT_FALSE(a->SameLayout(*taller));

    auto otherCode = MakeItem<TDerivatoreLibreria>(QStringLiteral("T2"), {cpIngresso, cpUscita});
    // MakeItem derives the article from the code, as in "ART F" for "F", so it is copied back
    // here. The code and the descriptions still differ, which SameLayout ignores and SameAs does
    // not.
    otherCode->Article = a->Article;
    EXPECT_TRUE(a->SameLayout(*otherCode));
    EXPECT_FALSE(a->SameAs(*otherCode));

    auto otherArticleCase = MakeItem<TDerivatoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita});
    // The article is compared with regard to case: "ART T1" and "art t1" are different articles.
    otherArticleCase->Article = a->Article.toLower();
    EXPECT_FALSE(a->SameAs(*otherArticleCase));

    // Same texts, another kind.
    auto splitter = MakeItem<TPartitoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita});
    EXPECT_FALSE(a->SameAs(*splitter));
    EXPECT_FALSE(a->SameLayout(*splitter));

    // Ports that moved with their side: the same article after a resize, not the same layout.
    auto moved = MakeItem<TDerivatoreLibreria>(QStringLiteral("T1"), {cpIngresso, cpUscita});
    // Only the position of the second port changes. SameAs accepts that, while SameLayout needs
    // the ports in the same places.
    moved->PointDefs->Item(1).X = 35;
    EXPECT_TRUE(a->SameAs(*moved));
    EXPECT_FALSE(a->SameLayout(*moved));
    // The optional is tested with ASSERT before the next line dereferences it.
    ASSERT_TRUE(TDispositivoLibreria::MatchItemPoints(*a, *moved).has_value());
    const auto match = *TDispositivoLibreria::MatchItemPoints(*a, *moved);
    ASSERT_EQ(match.size(), 2u);
    // The match carries the position from the second argument: 35 is the value set on moved, not
    // the one in a.
    EXPECT_EQ(match[1].X, 35);
    EXPECT_EQ(match[1].Index, 1);
    // These two have the same layout but are not the same article, so equal port positions alone
    // give no match.
    EXPECT_FALSE(TDispositivoLibreria::MatchItemPoints(*a, *otherCode).has_value());
}

TEST(DeviceItemRules, KindConditions) {
    auto amp = MakeItem<TAmplificatoreLibreria>(QStringLiteral("A"), {cpIngresso, cpUscitaAmpli});
    amp->Stages->Add(MakeStage(skAmplifier));
    auto ampOtherGain = MakeItem<TAmplificatoreLibreria>(QStringLiteral("A"), {cpIngresso, cpUscitaAmpli});
    // The amplifiers have one stage each. A different gain leaves them the same article, whereas a
    // different stage kind, as in ampAgc below, does not. SameLayout ignores the stages.
    ampOtherGain->Stages->Add(MakeStage(skAmplifier)).Gain = 12;
    auto ampAgc = MakeItem<TAmplificatoreLibreria>(QStringLiteral("A"), {cpIngresso, cpUscitaAmpli});
    ampAgc->Stages->Add(MakeStage(skOutput));
    EXPECT_TRUE(amp->SameAs(*ampOtherGain));
    EXPECT_FALSE(amp->SameAs(*ampAgc));
    EXPECT_TRUE(amp->SameLayout(*ampAgc));

    auto dual =
        MakeItem<TMiscelatoreLibreria>(QStringLiteral("M"), {cpIngressoMiscelatore, cpUscitaSorgente});
    dual->DualUse = true;
    auto single =
        MakeItem<TMiscelatoreLibreria>(QStringLiteral("M"), {cpIngressoMiscelatore, cpUscitaSorgente});
    // SameLayout is not symmetric for mixers. Called on the dual-use item it rejects a single-use
    // one, but called on the single-use item it accepts a dual-use one. Callers must therefore
    // keep the order of the two items. SameAs fails both ways.
    EXPECT_FALSE(dual->SameLayout(*single));
    EXPECT_TRUE(single->SameLayout(*dual));
    EXPECT_FALSE(dual->SameAs(*single));
    EXPECT_FALSE(single->SameAs(*dual));

    auto connector = MakeItem<TConnettoreLibreria>(QStringLiteral("F"));
    auto connector4 = MakeItem<TConnettoreLibreria>(QStringLiteral("F"));
    // Multiplicity separates articles but has no effect on the layout.
    connector4->Multiplicity = 4;
    EXPECT_FALSE(connector->SameAs(*connector4));
    EXPECT_TRUE(connector->SameLayout(*connector4));

    auto link = MakeItem<TLinkToLibreria>(QStringLiteral("L"), {cpIngresso});
    auto sameLink = MakeItem<TLinkToLibreria>(QStringLiteral("L"), {cpIngresso});
    // A link accepts items of quite different kinds as the same, here an amplifier and a
    // connector. Its SameLayout does the opposite and refuses even a link built with identical
    // arguments.
    EXPECT_TRUE(link->SameAs(*amp));
    EXPECT_TRUE(link->SameAs(*connector));
    EXPECT_FALSE(link->SameLayout(*sameLink));
    EXPECT_FALSE(MakeItem<TPettineCavoMultiploLibreria>(QStringLiteral("P"))->SameLayout(*link));
}

struct TModulatorCase {
    const char* Name;
    uint8_t Mode;
    std::function<void(TModulatoreLibreria&)> Change;
    bool Same;
};

TEST(DeviceItemRules, ModulatorComparisonByMode) {
    // The mode decides which fields count. The input window matters in modes 0 and 1 but not in
    // mode 2, where a different input type and noise figure are ignored too. The output window is
    // compared in both modes tried, 0 and 2. The automatic-gain limit is ignored in mode 0, while
    // the automatic-gain range counts in mode 1. The output type is case-sensitive, so "pal"
    // differs from "PAL".
    const TModulatorCase cases[] = {
        {"mode 2, other input window", 2, [](TModulatoreLibreria& m) { m.InputFreqMin = 50; }, true},
        {"mode 0, other input window", 0, [](TModulatoreLibreria& m) { m.InputFreqMin = 50; }, false},
        {"mode 1, other input window", 1, [](TModulatoreLibreria& m) { m.InputFreqMax = 800; }, false},
        {"mode 0, other output window", 0, [](TModulatoreLibreria& m) { m.OutputFreqMax = 800; }, false},
        {"mode 2, other output window", 2, [](TModulatoreLibreria& m) { m.OutputFreqMax = 800; }, false},
        {"mode 2, other output type", 2, [](TModulatoreLibreria& m) { m.OutputType = QStringLiteral("pal"); },
         false},
        {"other mode", 0, [](TModulatoreLibreria& m) { m.Mode = 1; }, false},
        {"mode 0, other gain range", 0, [](TModulatoreLibreria& m) { m.GainRange = 3; }, false},
        {"mode 0, other automatic-gain limit", 0, [](TModulatoreLibreria& m) { m.AgcOutputMax = 3; }, true},
        {"mode 1, other automatic-gain range", 1, [](TModulatoreLibreria& m) { m.AgcOutputRange = 3; },
         false},
        {"mode 1, other input type", 1, [](TModulatoreLibreria& m) { m.InputType = QStringLiteral("QAM"); },
         false},
        {"mode 2, other input type", 2, [](TModulatoreLibreria& m) { m.InputType = QStringLiteral("QAM"); },
         true},
        {"mode 2, other lowest level", 2, [](TModulatoreLibreria& m) { m.OutputLevelMin = 60; }, false},
        {"mode 2, other noise figure", 2, [](TModulatoreLibreria& m) { m.NoiseFigure = 9; }, true},
    };
    for (const TModulatorCase& c : cases) {
        auto a = MakeItem<TModulatoreLibreria>(QStringLiteral("MOD"), {cpIngresso, cpUscitaSorgente});
        a->Mode = c.Mode;
        a->InputFreqMin = 47;
        a->InputFreqMax = 862;
        a->OutputFreqMin = 470;
        a->OutputFreqMax = 862;
        a->OutputType = QStringLiteral("PAL");
        // The clone is taken after the common values are set and before the change, so the two
        // items differ only in the field named by the row.
        auto b = a->Clone();
        // Clone returns the base type. The downcast holds because the copy has the same class as
        // its source.
        c.Change(static_cast<TModulatoreLibreria&>(*b));
        EXPECT_EQ(a->SameAs(*b), c.Same) << c.Name;
    }
}

// ---- clones --------------------------------------------------------------------------------------

TEST(DeviceItemClone, KeepsOwnerStaysOutOfTheListAndCopiesDeeply) {
    TListDispositiviLibreria list;
    // The list takes ownership and returns a reference to the stored item, so the changes below
    // reach the item in the list.
    auto& amp = static_cast<TAmplificatoreLibreria&>(
        list.Add(MakeItem<TAmplificatoreLibreria>(QStringLiteral("A"), {cpIngresso, cpUscitaAmpli})));
    amp.Stages->Add(MakeStage(skInterstage)).Band->Label.clear(); // band clones carry no label
    amp.LibraryId = QStringLiteral("{L}");
    amp.Symbol->Bytes() = QByteArray("symbol");

    std::unique_ptr<TDispositivoLibreria> clone = amp.Clone();
    auto& copy = static_cast<TAmplificatoreLibreria&>(*clone);
    // The copy points to the same owner without being in its list: the count stays 1 and IndexOf
    // gives -1. A non-null Owner is therefore no proof of membership, and the unique_ptr alone
    // owns the copy.
    EXPECT_EQ(copy.Owner, &list);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf(&copy), -1);
    // Equal bytes cover the saved fields. LibraryId is not saved, so the next line checks it
    // separately.
    EXPECT_EQ(Record(copy), Record(amp));
    EXPECT_EQ(copy.LibraryId, QStringLiteral("{L}"));
    // The back pointer of the copied port list must be redirected to the copy. If it were copied
    // as it is, it would still lead to the source item.
    EXPECT_EQ(copy.PointDefs->Owner, &copy);
    EXPECT_NE(copy.PointDefs.get(), amp.PointDefs.get());
    EXPECT_NE(copy.Stages.get(), amp.Stages.get());
    // Writing to the copy and reading the source shows that the stages are separate objects: the
    // source keeps its gain of 30. The symbol bytes are checked the same way below.
    copy.Stages->Item(0).Gain = 3;
    EXPECT_EQ(amp.Stages->Item(0).Gain, 30);
    copy.Symbol->Bytes() = QByteArray("other");
    EXPECT_EQ(amp.Symbol->Bytes(), QByteArray("symbol"));
}

// ---- records ------------------------------------------------------------------------------------

// An item of the kind with every own field away from its default.
std::unique_ptr<TDispositivoLibreria> FilledItem(uint8_t kind) {
    // The same three ports go to all kinds, even those whose validity rules refuse them, such as
    // dkDispGrafico with an input. Saving, loading and creating devices do not depend on IsValid.
    auto item = MakeItemOfKind(kind, QStringLiteral("K%1").arg(kind), {cpIngresso, cpUscita, cpInOut});
    item->Symbol->Left = -5;
    item->Symbol->Top = 3;
    // The length is given because the data has a zero as its third byte. Without it, the
    // constructor would stop there and keep two bytes instead of nine.
    item->Symbol->Bytes() = QByteArray("\x01\x02\0figure", 9);
    // The casts let each item take just the fields its class has, and shared bases such as
    // TStagesItem and TDualUseItem serve several kinds at once. A new saved field should get a
    // value here, or its loss in a round trip could go unnoticed.
    if (auto* tap = dynamic_cast<TDerivatoreLibreria*>(item.get())) tap->IsOutlet = true;
    if (auto* staged = dynamic_cast<TStagesItem*>(item.get())) {
        staged->Stages->Add(MakeStage(skAmplifier));
        // Two stages of different kinds make a lost or reordered stage visible. The device test
        // relies on the interstage being second.
        staged->Stages->Add(MakeStage(skInterstage));
    }
    if (auto* source = dynamic_cast<TSorgenteSegnaleLibreria*>(item.get())) source->Bands->Add(950, 2150);
    if (auto* dual = dynamic_cast<TDualUseItem*>(item.get())) dual->DualUse = true;
    if (auto* mod = dynamic_cast<TModulatoreLibreria*>(item.get())) {
        mod->Mode = 1;
        mod->InputType = QStringLiteral("QAM");
        mod->FixedOutputCN = true;
        mod->AgcInputRange = 20.5;
        mod->OutputFreqMax = 862;
    }
    if (auto* connector = dynamic_cast<TConnettoreLibreria*>(item.get())) connector->Multiplicity = 4;
    if (auto* tx = dynamic_cast<TTxOtticoLibreria*>(item.get())) tx->TxValues = {1, 2, 3, 4};
    // The last value has a fraction, so storing it as an integer would show up.
    if (auto* rx = dynamic_cast<TRxOtticoLibreria*>(item.get())) rx->RxValues = {1, 2, 3, 4, 5, 6.5};
    return item;
}

TEST(DeviceItemRecord, EveryKindRoundTripsByteForByte) {
    for (uint8_t kind = 0; kind < DeviceItemKindCount; ++kind) {
        const auto item = FilledItem(kind);
        const QByteArray bytes = Record(*item);
        const auto back = ReadItem(item->ClassName(), bytes);
        EXPECT_EQ(back->ClassName(), item->ClassName());
        EXPECT_EQ(back->LibraryId, QStringLiteral("{LIB}"));
        // An item read on its own has no owner. One read as part of a list gets that list as its
        // owner.
        EXPECT_EQ(back->Owner, nullptr);
        EXPECT_EQ(back->PointDefs->Owner, back.get());
        EXPECT_EQ(back->Symbol->Left, -5);
        // Saving the loaded item again must give the same bytes, which exposes a field the reader
        // drops. A tag swapped in both writer and reader would still pass here, so the two layout
        // tests below pin down the tags themselves.
        EXPECT_EQ(Record(*back), bytes) << item->ClassName().toStdString();
    }
}

TEST(DeviceItemRecord, ConnectorRecordLayout) {
    auto item = MakeItem<TConnettoreLibreria>(QStringLiteral("F"), {}, 20, 10);
    item->ListPrice = 2;
    item->SecondValue = 0.5;
    item->Multiplicity = 3;
    item->Symbol->Bytes() = QByteArray("ab");
    // The record is a chain of sections, each numbering its tags from 1: the article fields, the
    // image, the port list and last the item's own class section. The image section ends with the
    // byte count, 2 for "ab", followed by the raw bytes. The port list has a count of 0, and the
    // final 3 is Multiplicity. A changed tag, type or order breaks this comparison.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "F")
                                    .Text(2, "ART F")
                                    .Text(3, "Description of F")
                                    .Text(4, "Short F")
                                    .Text(5, "Veltrano")
                                    .Real(6, 2)
                                    .Real(7, 0.5)
                                    .Text(1, "TMSImmagine")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Int(4, 0)
                                    .Int(5, 20)
                                    .Int(6, 10)
                                    .Int(7, 2)
                                    .Raw("ab")
                                    .Text(1, "TListPC")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Text(1, "TConnettoreLibreria")
                                    .Text(2, "1.0")
                                    .Int(3, 3)
                                    .Bytes();
    EXPECT_EQ(Record(*item), expected);
}

TEST(DeviceItemRecord, ModulatorFieldsInTagOrder) {
    auto item = MakeItem<TModulatoreLibreria>(QStringLiteral("M"));
    // The reference names the modulator values held inside the item, so the assignments below
    // change the item itself.
    TModulatorValues& m = *item;
    m.InputFreqMin = 3;
    m.InputFreqMax = 4;
    m.Mode = 2;
    m.InputType = QStringLiteral("in");
    m.OutputType = QStringLiteral("out");
    m.FixedOutputCN = true;
    // The pointers stand in tag order and the loop gives element i the value 9 + i, so each field
    // holds its own tag number. OutputLevelMin, at index 7, gets 16 and must be written under tag
    // 16. Two swapped fields would show up as wrong values.
    double* reals[] = {&m.NoiseFigure,   &m.OutputCN,      &m.AgcOutputMax,   &m.AgcOutputRange,
                       &m.GainMax,       &m.GainRange,     &m.OutputLevelMax, &m.OutputLevelMin,
                       &m.OutputFreqMin, &m.OutputFreqMax, &m.AgcInputMax,    &m.AgcInputRange};
    for (int i = 0; i < 12; ++i)
        *reals[i] = 9 + i;
    TRecordBytes tail;
    tail.Text(1, "TModulatoreLibreria")
        .Text(2, "1.0")
        .Real(3, 3)
        .Real(4, 4)
        .Int(5, 2)
        .Text(6, "in")
        .Text(7, "out")
        .Bool(8, true);
    for (int tag = 9; tag <= 20; ++tag)
        tail.Real(tag, tag);
    // Only the end is compared, because the article, image and port sections come before the class
    // section.
    EXPECT_TRUE(Record(*item).endsWith(tail.Bytes()));
    // The class's own loader is used here, without going through the registry.
    ExpectEveryTruncationFails(Record(*item),
                               [](TStream& s) { TModulatoreLibreria::LoadFromStream(QString(), s); });
}

TEST(DeviceItemRecord, ForeignClassNamesFail) {
    const auto tap = FilledItem(dkDerivatore);
    // The item's own class-name field must name the class being read.
    EXPECT_THROW(ReadItem(QStringLiteral("TPartitoreLibreria"), Record(*tap)), EStreamError);

    TListDispositiviLibreria list;
    list.Add(FilledItem(dkDerivatore));
    list.Add(FilledItem(dkConnettore));
    TMemoryStream out;
    list.SaveToStream(out);
    {
        // The inner block lets the name in be used again for the altered bytes below.
        TMemoryStream in(out.Bytes());
        auto back = TListDispositiviLibreria::LoadFromStream(QStringLiteral("{G}"), in);
        ASSERT_EQ(back->Count(), 2);
        // Loading through the list sets the owner of each item and passes it the library id given
        // to the list.
        EXPECT_EQ(back->Item(1).Owner, back.get());
        EXPECT_EQ(back->Item(1).LibraryId, QStringLiteral("{G}"));
    }
    // A class the registry does not hold fails the whole list.
    QByteArray unknown = out.Bytes();
    // Both names have 19 characters, so the rest of the data keeps its place and the failure comes
    // from the unknown class, not from a shifted read.
    unknown.replace("TConnettoreLibreria", "TConnettoreFantasma");
    TMemoryStream in(unknown);
    EXPECT_THROW(TListDispositiviLibreria::LoadFromStream(QString(), in), EStreamError);
}

// ---- devices ------------------------------------------------------------------------------------

TEST(DeviceItemCreateDevice, EveryKindMakesItsDeviceWithTheKindData) {
    // Indexed by kind number, so the names must stay in the order of the kinds. A new kind needs
    // its entry here, because the loop below runs up to DeviceItemKindCount.
    const char* deviceClasses[] = {
        "TDerivatore", "TAmplificatore",      "TDispGrafico",    "TSorgenteSegnale", "TMiscelatore",
        "TPartitore",  "TAmplificatoreLB",    "TModulatore",     "TConnettore",      "TTerminatore",
        "TTxOttico",   "TRxOttico",           "TSplitterOttico", "TMultiswitch",     "TLinkTo",
        "TLinkFrom",   "TPettineCavoMultiplo"};
    TListDispositivi list;
    for (uint8_t kind = 0; kind < DeviceItemKindCount; ++kind) {
        const auto item = FilledItem(kind);
        // The list is passed in as the owner, but the device is not added to it. The returned
        // pointer owns the device, which is why the list is still empty after the loop.
        std::unique_ptr<TDispositivo> device = item->CreateDevice(&list);
        ASSERT_TRUE(device) << int(kind);
        EXPECT_EQ(device->ClassName(), QLatin1String(deviceClasses[kind]));
        EXPECT_EQ(device->Code, item->Code);
        EXPECT_EQ(device->Owner, &list);
    }
    EXPECT_EQ(list.Count(), 0);

    // The temporary item and device live until the end of the full expression, so reading a flag
    // directly from them is valid. A reference kept beyond the statement would dangle.
    EXPECT_TRUE(static_cast<TDerivatore&>(*FilledItem(dkDerivatore)->CreateDevice(&list)).IsOutlet);
    EXPECT_TRUE(static_cast<TPartitore&>(*FilledItem(dkPartitore)->CreateDevice(&list)).DualUse);
    EXPECT_TRUE(static_cast<TSplitterOttico&>(*FilledItem(dkSplitterOttico)->CreateDevice(&list)).DualUse);

    const auto amp = FilledItem(dkAmplificatore);
    // The device is kept in a variable because stages below refers into it.
    auto ampDevice = amp->CreateDevice(&list);
    auto& stages = *static_cast<TAmplificatore&>(*ampDevice).Stages;
    ASSERT_EQ(stages.Count(), 2);
    // The device must have its own stage list, so that later changes to the device do not reach
    // the catalogue item.
    EXPECT_NE(&stages, static_cast<TAmplificatoreLibreria&>(*amp).Stages.get());
    EXPECT_EQ(stages.Item(1).StageKind, skInterstage);

    // The bands are cloned because the device that holds them is destroyed at the end of this
    // statement.
    auto source =
        static_cast<TSorgenteSegnale&>(*FilledItem(dkSorgenteSegnale)->CreateDevice(&list)).Bands->Clone();
    ASSERT_EQ(source->Count(), 1);
    EXPECT_EQ(source->Item(0).Low.Frequency, 950);

    auto mod = FilledItem(dkModulatore)->CreateDevice(&list);
    const auto& modulator = static_cast<TModulatore&>(*mod);
    EXPECT_EQ(modulator.Mode, 1);
    EXPECT_EQ(modulator.InputType, QStringLiteral("QAM"));
    EXPECT_TRUE(modulator.FixedOutputCN);
    EXPECT_EQ(modulator.AgcInputRange, 20.5);
    EXPECT_EQ(modulator.OutputFreqMax, 862);

    auto tx = FilledItem(dkTxOttico)->CreateDevice(&list);
    // The last element of each array is checked, 4 here and 6.5 for the receiver, so a copy that
    // stops short is noticed.
    EXPECT_EQ(static_cast<TTxOttico&>(*tx).TxValues[3], 4);
    auto rx = FilledItem(dkRxOttico)->CreateDevice(&list);
    EXPECT_EQ(static_cast<TRxOttico&>(*rx).RxValues[5], 6.5);
}

// ---- entry records ------------------------------------------------------------------------------

TDeviceItemEntry Entry() {
    // A complete entry that passes the checks. The cases below each alter it in one respect.
    TDeviceItemEntry e;
    e.Code = QStringLiteral("E1");
    e.Article = QStringLiteral("Art");
    e.Description = QStringLiteral("Desc");
    e.ShortDescription = QStringLiteral("Short");
    e.Maker = QStringLiteral("Mk");
    // The decimal separator is a comma: this text becomes 10.5 when the entry is assigned to an
    // item.
    e.PriceText = QStringLiteral("10,5");
    e.SecondValueText = QStringLiteral("0");
    return e;
}

struct TEntryCase {
    const char* Name;
    uint8_t Kind;
    std::function<void(TDeviceItemEntry&)> Change;
    bool Valid;
    int Message = 0; // the warning shown, 0 for none
};

TEST(DeviceItemEntry, ChecksOfTheEntryRecord) {
    // Builds the change function for a modulator row. The inner lambda captures by value because
    // it is called long after window has returned, when references to the parameters would dangle.
    const auto window = [](double inMin, double inMax, double outMin, double outMax, uint8_t mode) {
        return [=](TDeviceItemEntry& e) {
            // Resetting the values drops the default windows set by the loop, so the row's numbers
            // are the only ones in effect.
            e.Modulator = TModulatorValues();
            e.Modulator.Mode = mode;
            e.Modulator.InputFreqMin = inMin;
            e.Modulator.InputFreqMax = inMax;
            e.Modulator.OutputFreqMin = outMin;
            e.Modulator.OutputFreqMax = outMax;
        };
    };
    // Text and number errors return false without a warning, while the frequency errors also show
    // one. A missing or reversed window gives 145, a bound below 41 gives 146 and one above 3000
    // gives 147, with 41 and 3000 themselves allowed. Mode 2 does without an input window. For the
    // receiver, the sixth value must be strictly greater than the fifth: 1 and 2 pass, 2 and 2 do
    // not.
    const TEntryCase cases[] = {
        {"complete", dkDerivatore, [](TDeviceItemEntry&) {}, true},
        {"price not a number", dkDerivatore,
         [](TDeviceItemEntry& e) { e.PriceText = QStringLiteral("dieci"); }, false},
        {"negative price", dkDerivatore, [](TDeviceItemEntry& e) { e.PriceText = QStringLiteral("-1"); },
         false},
        {"second value not a number", dkPartitore,
         [](TDeviceItemEntry& e) { e.SecondValueText = QStringLiteral("x"); }, false},
        {"empty short description", dkConnettore, [](TDeviceItemEntry& e) { e.ShortDescription.clear(); },
         false},
        {"receiver sixth above fifth", dkRxOttico, [](TDeviceItemEntry& e) { e.Values = {0, 0, 0, 0, 1, 2}; },
         true},
        {"receiver sixth equal to fifth", dkRxOttico,
         [](TDeviceItemEntry& e) { e.Values = {0, 0, 0, 0, 2, 2}; }, false},
        {"generator without input window", dkModulatore, window(0, 0, 470, 862, 2), true},
        {"gain mode without input window", dkModulatore, window(0, 0, 470, 862, 0), false, 145},
        {"input below 41", dkModulatore, window(40, 862, 470, 862, 1), false, 146},
        {"output above 3000", dkModulatore, window(47, 862, 950, 3001, 0), false, 147},
        {"bounds inclusive", dkModulatore, window(41, 3000, 41, 3000, 0), true},
        {"output pair reversed", dkModulatore, window(47, 862, 862, 470, 2), false, 145},
    };
    for (const TEntryCase& c : cases) {
        TScriptedUIServices ui;
        // The service pointer is global and ui lives for one pass of the loop. It is reset right
        // after the call under test, before the continue and before the ASSERT that may leave the
        // function, so it does not outlast ui.
        SetUIServices(&ui);
        TDeviceItemEntry e = Entry();
        e.Modulator.InputFreqMin = 47;
        e.Modulator.InputFreqMax = 862;
        e.Modulator.OutputFreqMin = 47;
        e.Modulator.OutputFreqMax = 862;
        c.Change(e);
        // The item is built with an empty code, and the complete entry still passes: the check
        // looks at the entry, not at the item's present texts.
        EXPECT_EQ(MakeItemOfKind(c.Kind, QString())->ValidateImportRecord(e), c.Valid) << c.Name;
        SetUIServices(nullptr);
        if (c.Message == 0) {
            EXPECT_TRUE(ui.Requests().isEmpty()) << c.Name;
            continue;
        }
        // Exactly one request is required before its fields are read by index.
        ASSERT_EQ(ui.Requests().size(), 1) << c.Name;
        EXPECT_EQ(ui.Requests()[0].MsgKind, TMsgKind::Warning);
        EXPECT_EQ(ui.Requests()[0].Text,
                  FillPlaceholders(MessageText(c.Message),
                                   {{QStringLiteral("<FREQUENZA_MINIMA>"), QStringLiteral("41")},
                                    {QStringLiteral("<FREQUENZA_MASSIMA>"), QStringLiteral("3000")}}))
            << c.Name;
    }
    // The loop builds its expected text with the same two functions, so it would not notice a
    // wrong message or a failed replacement. This literal pins down one complete result.
    EXPECT_EQ(
        FillPlaceholders(MessageText(146), {{QStringLiteral("<FREQUENZA_MINIMA>"), QStringLiteral("41")}}),
        QStringLiteral("La frequenza minima consentita è 41MHz"));
}

TEST(DeviceItemEntry, AssignTakesTextsNumbersAndCopies) {
    TDeviceItemEntry e = Entry();
    e.Flag = 4;
    TListStadiAmplificatore stages;
    stages.Add(MakeStage(skOutput));
    // The entry holds only a pointer to the local list, so an item that takes the stages must copy
    // them.
    e.Stages = &stages;

    TConnettoreLibreria connector;
    connector.AssignFromImportRecord(e);
    EXPECT_EQ(connector.Code, QStringLiteral("E1"));
    EXPECT_EQ(connector.Maker, QStringLiteral("Mk"));
    EXPECT_EQ(connector.ListPrice, 10.5);
    EXPECT_EQ(connector.SecondValue, 0);
    // For a connector, the entry's general Flag becomes the multiplicity.
    EXPECT_EQ(connector.Multiplicity, 4);

    TMultiswitchLibreria multiswitch;
    multiswitch.AssignFromImportRecord(e);
    ASSERT_EQ(multiswitch.Stages->Count(), 1);
    // A different address shows that the stage was copied, so the item does not depend on the
    // entry's list staying alive.
    EXPECT_NE(&multiswitch.Stages->Item(0), &stages.Item(0));
    EXPECT_EQ(multiswitch.Stages->Item(0).StageKind, skOutput);
}

// ---- combo rows ---------------------------------------------------------------------------------

TEST(DeviceItemCombo, ArticlesPaddedToOneColumnWithTheLibraryName) {
    TListLibrerie libraries;
    TLibreria& library = libraries.Add(std::make_unique<TLibreria>());
    library.ShortDescription = QStringLiteral("Principale");
    auto& group = static_cast<TGruppoDispositivi&>(
        library.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("G"), QString())));
    auto& two = group.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("1")));
    // Articles of two and four characters make the padding visible. "AB" gets two spaces to reach
    // the width of "ABCD", then " - " follows, hence the three spaces before the dash in the
    // expected row.
    two.Article = QStringLiteral("AB");
    auto& four = group.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("2")));
    four.Article = QStringLiteral("ABCD");

    TFakeCombo combo;
    group.Items->FillComboBox(combo, libraries);
    EXPECT_EQ(combo.Rows,
              QStringList({QStringLiteral("AB   - Principale"), QStringLiteral("ABCD - Principale")}));
    // Each row also carries a pointer to its item, so a selection leads back to the item without
    // parsing the text.
    EXPECT_EQ(combo.Objects[1], &four);

    // An item no library holds gets nothing after the separator; the project library counts.
    auto loose = MakeItem<TDerivatoreLibreria>(QStringLiteral("3"));
    loose->Article = QStringLiteral("X");
    TLibreria project;
    project.ShortDescription = QStringLiteral("Progetto");
    auto& projectGroup = static_cast<TGruppoDispositivi&>(
        project.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("P"), QString())));
    auto& own = projectGroup.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("4")));
    own.Article = QStringLiteral("Y");
    // The project library is registered separately from the ordinary ones, and the name lookup
    // must search it as well.
    libraries.SetProjectLibrary(&project);
    combo.Clear();
    // The items passed here come from different places, so the library name is looked up for each
    // one. Both articles have one character, so no padding is added.
    FillDeviceItemCombo(combo, {loose.get(), &own}, libraries);
    EXPECT_EQ(combo.Rows, QStringList({QStringLiteral("X - "), QStringLiteral("Y - Progetto")}));
}

} // namespace
