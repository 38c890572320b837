// Catalogue cable items: the defaults of each kind, records (with the former graphic class
// names), the cables they create, the technical text, validity and the entry checks.

#include "CatalogoKit.h"
#include "RecordBytes.h"

#include "Cavi.h"
#include "Formatting.h"
#include "ListaCavi.h"
#include "Localizzazione.h"

#include <gtest/gtest.h>

#include <functional>

using namespace catkit;

namespace {

// The saved bytes serve as a full comparison of two items: whatever the record holds is compared,
// without listing the fields.
QByteArray Record(const TCavoLibreria& item) {
    TMemoryStream out;
    item.SaveToStream(out);
    return out.Bytes();
}

// The class name picks the loader, as it does for a list holding mixed kinds. The library id is
// handed in by the caller and is not read from the record.
std::unique_ptr<TCavoLibreria> ReadCableItem(const QString& className, const QByteArray& bytes) {
    TMemoryStream in(bytes);
    return CatalogueCableClasses().Load(className, QStringLiteral("{LIB}"), in);
}

std::unique_ptr<TCavoLibreria> MakeCableOfKind(uint8_t kind) {
    std::unique_ptr<TCavoLibreria> item = NewCableItem(kind);
    FillCable(*item, QStringLiteral("CAVO%1").arg(kind));
    return item;
}

// Bands 47-862, a loss table at both edges, 4 conductors, a graphic value, a style.
std::unique_ptr<TCavoLibreria> FilledCable(uint8_t kind) {
    auto item = MakeCableOfKind(kind);
    item->PenColor = 255;
    item->PenWidth = 2;
    item->PenStyle = 1;
    // The casts select by class, so a kind gets only the values it has. The table has a point at
    // each band edge, 47 and 862, which is what the entry check below asks for.
    if (auto* loss = dynamic_cast<TLossCableItem*>(item.get())) {
        loss->Bands->Add(47, 862);
        loss->LossTable->Add(47, 4, QStringLiteral("47MHz"));
        loss->LossTable->Add(862, 17, QStringLiteral("862MHz"));
    }
    // The conductor count sits in two separate classes, one for multiple cables with losses and
    // one for the multiple graphic cable, so it is set through two casts.
    if (auto* multiple = dynamic_cast<TMultipleLossCableItem*>(item.get())) multiple->ConductorCount = 4;
    if (auto* graphic = dynamic_cast<TGraphicCableItem*>(item.get())) graphic->GraphicValue = 1.5;
    if (auto* lines = dynamic_cast<TCavoGraficoMultiploLibreria*>(item.get())) lines->ConductorCount = 4;
    return item;
}

// What is expected of one kind. Multiple decides the conductor count: a single cable reports 1 in
// any state, a multiple one reports 0 when new and 4 once filled.
struct TKindCase {
    uint8_t Kind;
    const char* CableClass;
    int PenWidth;
    bool Multiple;
};

// Both the defaults test and the round trip walk this table, so a kind missing from it is covered
// by neither.
const TKindCase Kinds[] = {
    {ckCavoCoassiale, "TCavoCoassiale", 1, false},
    {ckFibraOttica, "TFibraOttica", 1, false},
    {ckCavoGrafico, "TCavoGrafico", 1, false},
    {ckFibraOtticaMultiplo, "TFibraOtticaMultiplo", 3, true},
    {ckCavoCoassialeMultiplo, "TCavoCoassialeMultiplo", 3, true},
    {ckCavoGraficoMultiplo, "TCavoGraficoMultiplo", 3, true},
};

TEST(CableItemKinds, DefaultsOfANewItem) {
    for (const TKindCase& c : Kinds) {
        const auto item = MakeCableOfKind(c.Kind);
        EXPECT_EQ(item->Kind, c.Kind);
        EXPECT_FALSE(item->IsTool);
        EXPECT_EQ(item->PenColor, 0);
        EXPECT_EQ(item->PenWidth, c.PenWidth) << c.CableClass;
        EXPECT_EQ(item->PenStyle, 0);
        EXPECT_EQ(item->GetCableClass(), QLatin1String(c.CableClass));
        // A new multiple item reports 0 conductors, a count that still has to be filled in: the
        // entry check turns down anything under 2.
        EXPECT_EQ(item->GetConductorCount(), c.Multiple ? 0 : 1) << c.CableClass;
        EXPECT_EQ(FilledCable(c.Kind)->GetConductorCount(), c.Multiple ? 4 : 1);
    }
    EXPECT_EQ(LibraryCableKindNames().value(ckFibraOttica), QStringLiteral("Fibra Ottica mono modale"));
}

TEST(CableItemRecord, EveryKindRoundTripsAndCreatesItsCable) {
    // Declared outside the loop so that it outlives the cables, which keep a pointer to it as
    // their Owner.
    TListCavi cables;
    for (const TKindCase& c : Kinds) {
        const auto item = FilledCable(c.Kind);
        const QByteArray bytes = Record(*item);
        const auto back = ReadCableItem(item->ClassName(), bytes);
        // Saving the loaded item again must give the same bytes, which also covers fields that
        // have no check of their own here.
        EXPECT_EQ(Record(*back), bytes) << c.CableClass;
        EXPECT_EQ(back->LibraryId, QStringLiteral("{LIB}"));
        EXPECT_EQ(back->PenColor, 255);
        EXPECT_EQ(back->PenWidth, 2);
        EXPECT_EQ(back->PenStyle, 1);

        const std::unique_ptr<TCavo> cable = back->CreateCable(&cables);
        ASSERT_TRUE(cable);
        EXPECT_EQ(cable->ClassName(), QLatin1String(c.CableClass));
        EXPECT_EQ(cable->Owner, &cables);
        EXPECT_EQ(cable->Code, item->Code);
        EXPECT_EQ(cable->PenColor, 255);
        EXPECT_EQ(cable->PenWidth, 2);
        EXPECT_EQ(cable->PenStyle, 1);
        EXPECT_EQ(cable->GetConductorCount(), c.Multiple ? 4 : 1) << c.CableClass;
        // The graphic kinds have no losses and skip this block. For the others the reference cast
        // below throws if the item is not a loss item, so a mismatch of item and cable cannot pass
        // unseen.
        if (const auto* lossy = dynamic_cast<const TCavoConPerdite*>(cable.get())) {
            const auto& source = dynamic_cast<const TLossCableItem&>(*back);
            ASSERT_EQ(lossy->LossTable->Count(), 2);
            EXPECT_EQ(lossy->LossTable->Item(1).Value, 17);
            // The cable needs its own table with equal values. If it shared the item's table,
            // editing a cable in a project would alter the catalogue.
            EXPECT_NE(lossy->LossTable.get(), source.LossTable.get());
            EXPECT_EQ(lossy->Bands->Count(), 1);
        }
    }
    // CreateCable sets the owner but does not add the cable to the list; the caller holds it and
    // decides where it goes.
    EXPECT_EQ(cables.Count(), 0);
}

// The record is the base part with tags 1 to 10, followed by the part of the class, which starts
// again at tag 1 with its name and version. Fields must be written in just this order.
TEST(CableItemRecord, LayoutOfTheBasePartAndTheGraphicKind) {
    auto item = MakeCable<TCavoGraficoLibreria>(QStringLiteral("G"));
    item->ListPrice = 1;
    item->PenColor = 255;
    item->PenWidth = 2;
    item->PenStyle = 1;
    item->GraphicValue = 0.25;
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "G")
                                    .Text(2, "CAVO G")
                                    .Text(3, "Cable G")
                                    .Text(4, "Short G")
                                    .Text(5, "Veltrano")
                                    .Real(6, 1)
                                    .Real(7, 0)
                                    .Int(8, 255)
                                    .Int(9, 2)
                                    .Int(10, 1)
                                    .Text(1, "TCavoGraficoLibreria")
                                    .Text(2, "1.0")
                                    .Real(3, 0.25)
                                    .Bytes();
    EXPECT_EQ(Record(*item), expected);
    // A multiple coaxial item has bands, a loss table and a conductor count, so the cuts also fall
    // inside its nested parts.
    ExpectEveryTruncationFails(Record(*FilledCable(ckCavoCoassialeMultiplo)), [](TStream& s) {
        TCavoCoassialeMultiploLibreria::LoadFromStream(QString(), s);
    });
}

TEST(CableItemRecord, FormerGraphicClassNamesReadAsGraphicItems) {
    for (const uint8_t kind : {ckCavoGrafico, ckCavoGraficoMultiplo}) {
        TListCaviLibreria list;
        list.Add(FilledCable(kind));
        TMemoryStream out;
        list.SaveToStream(out);
        QByteArray old = out.Bytes();
        // The former name is two bytes longer, which shifts all that follows it, so the loader has
        // to read the fields in sequence and cannot rely on fixed positions.
        old.replace("TCavoGrafico", "TCavoElettrico");
        // Makes sure the replacement took place; otherwise the list would load under its present
        // names and the test would prove nothing.
        ASSERT_TRUE(old.contains("TCavoElettricoLibreria") || old.contains("TCavoElettricoMultiploLibreria"));
        TMemoryStream in(old);
        const auto back = TListCaviLibreria::LoadFromStream(QStringLiteral("{OLD}"), in);
        ASSERT_EQ(back->Count(), 1);
        // The single and the multiple former name must each lead to its own kind, and the value of
        // 1.5 shows that the fields behind the name were read too.
        EXPECT_EQ(back->Item(0).Kind, kind);
        EXPECT_EQ(static_cast<TGraphicCableItem&>(back->Item(0)).GraphicValue, 1.5);
    }
    // A name of another kind is no graphic item.
    QByteArray coax = Record(*FilledCable(ckCavoCoassiale));
    // The caller asks for a graphic item while the record names the coaxial class, so the load
    // must fail instead of reading loss data as a graphic value.
    EXPECT_THROW(ReadCableItem(QStringLiteral("TCavoGraficoLibreria"), coax), EStreamError);
}

TEST(CableItemText, TechnicalTextOfEachKind) {
    // The format settings are global, so they are saved here and put back in the last line. The
    // checks between are EXPECT, which carry on after a failure; an ASSERT would return early and
    // leave the comma set for later tests.
    const TFormatSettings saved = CurrentFormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    SetCurrentFormatSettings(comma);

    auto fibre = MakeCable<TFibraOtticaMultiploLibreria>(QStringLiteral("F"));
    fibre->ConductorCount = 8;
    fibre->Bands->Add(1200, 1600);
    // The optical text shows half of each table value: 4 becomes "2 dB" and 0.5 becomes "0,25 dB".
    // The coaxial text further down prints its value undivided, 4.5 as "4,5 dB".
    fibre->LossTable->Add(1310, 4, QStringLiteral("1310nm"));
    fibre->LossTable->Add(1550, 0.5, QStringLiteral("1550nm"));
    // Add was given only the two frequencies, so the labels expected in the text are filled in by
    // hand.
    fibre->Bands->Item(0).Low.Label = QStringLiteral("1200");
    fibre->Bands->Item(0).High.Label = QStringLiteral("1600");
    EXPECT_EQ(fibre->GetTechnicalText(), QStringLiteral("Numero collegamenti: 8\r\n\r\n"
                                                        "Banda del segnale: \r\n1200 <> 1600\r\n\r\n"
                                                        "Attenuazioni ottiche del segnale: \r\n"
                                                        "1310nm = 2 dB\r\n1550nm = 0,25 dB\r\n"));

    auto coax = FilledCable(ckCavoCoassiale);
    static_cast<TLossCableItem&>(*coax).LossTable->Item(0).Value = 4.5;
    EXPECT_TRUE(coax->GetTechnicalText().contains(
        QStringLiteral("Attenuazioni del segnale: \r\n47MHz = 4,5 dB\r\n")));
    EXPECT_FALSE(coax->GetTechnicalText().startsWith(MessageText(252)));
    // The graphic kinds give no technical text, even with a graphic value and four conductors set.
    EXPECT_TRUE(FilledCable(ckCavoGrafico)->GetTechnicalText().isEmpty());
    EXPECT_TRUE(FilledCable(ckCavoGraficoMultiplo)->GetTechnicalText().isEmpty());
    SetCurrentFormatSettings(saved);
}

// A price of 0 is valid, a negative one is not, and the description may not be empty. SameAs looks
// at the article but not at the loss table or the pen colour, so two items can be the same and
// still save different records.
TEST(CableItemRules, ValiditySameAsAndSameKind) {
    auto coax = FilledCable(ckCavoCoassiale);
    coax->ListPrice = 0;
    EXPECT_TRUE(coax->IsValid());
    coax->ListPrice = -1;
    EXPECT_FALSE(coax->IsValid());
    // The price is made good again first, so the empty description is the only thing left that can
    // make the item invalid.
    coax->ListPrice = 1;
    coax->Description.clear();
    EXPECT_FALSE(coax->IsValid());

    auto a = FilledCable(ckCavoCoassiale);
    auto b = FilledCable(ckCavoCoassiale);
    static_cast<TLossCableItem&>(*b).LossTable->Clear();
    b->PenColor = 7;
    EXPECT_TRUE(a->SameAs(*b));
    b->Article += QLatin1Char('x');
    EXPECT_FALSE(a->SameAs(*b));
    // The kinds still match although the articles now differ: SameKind does not depend on the
    // texts.
    EXPECT_TRUE(a->SameKind(*b));
    const auto fibre = FilledCable(ckFibraOttica);
    EXPECT_FALSE(a->SameKind(*fibre));

    static_cast<TLossCableItem&>(*a).Bands->Item(0).Label.clear(); // band clones carry no label
    auto clone = a->Clone();
    EXPECT_EQ(Record(*clone), Record(*a));
    // Equal bytes would also come from a shared list, so the addresses are compared as well: each
    // item must own its bands.
    EXPECT_NE(static_cast<TLossCableItem&>(*clone).Bands.get(),
              static_cast<const TLossCableItem&>(*a).Bands.get());
}

// Change spoils or varies one field of an entry that is otherwise good, and Valid is the verdict
// expected afterwards, so a wrong result points to that one field.
struct TCableEntryCase {
    const char* Name;
    uint8_t Kind;
    std::function<void(TCableItemEntry&)> Change;
    bool Valid;
};

TEST(CableItemEntry, ChecksOfTheEntryRecord) {
    TListBande bands;
    bands.Add(47, 862);
    TListFrequenze table;
    table.Add(47, 4);
    table.Add(862, 17);
    // This table covers the lower edge at 47 but ends at 500, so the band edge at 862 has no
    // point. The cases keep a pointer to it, so it must live as long as they do.
    TListFrequenze inside;
    inside.Add(47, 4);
    inside.Add(500, 9);
    const TCableEntryCase cases[] = {
        {"coax", ckCavoCoassiale, [](TCableItemEntry&) {}, true},
        {"price 0", ckCavoCoassiale, [](TCableItemEntry& e) { e.PriceText = QStringLiteral("0"); }, true},
        {"second value is not checked", ckCavoCoassiale,
         [](TCableItemEntry& e) { e.SecondValueText = QStringLiteral("?"); }, true},
        {"price not a number", ckCavoCoassiale, [](TCableItemEntry& e) { e.PriceText = QStringLiteral("?"); },
         false},
        {"band edge without a table point", ckFibraOttica, [&](TCableItemEntry& e) { e.LossTable = &inside; },
         false},
        {"no bands", ckCavoCoassiale, [](TCableItemEntry& e) { e.Bands = nullptr; }, false},
        {"multiple with 2 conductors", ckCavoCoassialeMultiplo,
         [](TCableItemEntry& e) { e.ConductorCountText = QStringLiteral("2"); }, true},
        {"multiple with 1 conductor", ckFibraOtticaMultiplo,
         [](TCableItemEntry& e) { e.ConductorCountText = QStringLiteral("1"); }, false},
        {"multiple with no number", ckCavoCoassialeMultiplo,
         [](TCableItemEntry& e) { e.ConductorCountText = QStringLiteral("due"); }, false},
        {"graphic value a number", ckCavoGrafico,
         [](TCableItemEntry& e) { e.GraphicValueText = QStringLiteral("-2,5"); }, true},
        {"graphic value not a number", ckCavoGrafico,
         [](TCableItemEntry& e) { e.GraphicValueText = QStringLiteral("x"); }, false},
        {"graphic multiple with 1 conductor", ckCavoGraficoMultiplo,
         [](TCableItemEntry& e) { e.ConductorCountText = QStringLiteral("1"); }, false},
    };
    for (const TCableEntryCase& c : cases) {
        // One entry serves all kinds, as it carries bands, a table, a graphic value and a
        // conductor count together. Each kind judges only its own fields, and a count of 4 does no
        // harm to a single cable.
        TCableItemEntry e;
        e.Code = QStringLiteral("C");
        e.Article = QStringLiteral("A");
        e.Description = QStringLiteral("D");
        e.ShortDescription = QStringLiteral("S");
        // The point is accepted as decimal sign here and the comma in "2,5" below, which is read
        // as 2.5.
        e.PriceText = QStringLiteral("1.5");
        e.SecondValueText = QStringLiteral("0");
        e.Bands = &bands;
        e.LossTable = &table;
        e.GraphicValueText = QStringLiteral("1");
        e.ConductorCountText = QStringLiteral("4");
        c.Change(e);
        // The item is there only for its kind, which decides the rules; the values judged are
        // those of the entry.
        EXPECT_EQ(MakeCableOfKind(c.Kind)->ValidateImportRecord(e), c.Valid) << c.Name;
    }

    TCableItemEntry e;
    e.Code = QStringLiteral("C");
    e.PriceText = QStringLiteral("2,5");
    e.PenWidth = 5;
    e.Bands = &bands;
    e.LossTable = &table;
    e.ConductorCountText = QStringLiteral("6");
    TCavoCoassialeMultiploLibreria item;
    // The assignment is called here without ValidateImportRecord before it. It turns the texts
    // into numbers: "2,5" gives 2.5 and "6" gives 6.
    item.AssignFromImportRecord(e);
    EXPECT_EQ(item.ListPrice, 2.5);
    EXPECT_EQ(item.PenWidth, 5);
    EXPECT_EQ(item.ConductorCount, 6);
    EXPECT_EQ(item.LossTable->Count(), 2);
    // The entry only points to the caller's lists, so the item has to copy them; keeping the
    // pointer would leave it dangling once the caller's list is gone.
    EXPECT_NE(item.Bands.get(), &bands);
}

} // namespace
