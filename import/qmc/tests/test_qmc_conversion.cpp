// The conversion of an older schema into a project: the basic fixture converted in full, item
// matching and port mapping, cable paths through nodes (their length limit and a node that
// cannot be left), and what the user sees: the pages, the warnings and their endings.

#include "QmcKit.h"

#include "Amplificatori.h"
#include "PCFreeFigures.h"
#include "Sorgenti.h"
#include "Stadi.h"

#include <functional>
#include <gtest/gtest.h>

using namespace qmckit;
using qmcw::TQmcWriter;

namespace {

std::vector<QString> CodesOf(const TLibreria& library, int group, bool devices) {
    std::vector<QString> codes;
    TGruppoLibreria& g = (devices ? *library.DeviceGroups : *library.CableGroups).Item(group);
    if (auto* d = dynamic_cast<TGruppoDispositivi*>(&g))
        for (const auto& item : *d->Items) codes.push_back(item->Code);
    if (auto* c = dynamic_cast<TGruppoCavi*>(&g))
        for (const auto& item : *c->Items) codes.push_back(item->Code);
    return codes;
}

QStringList FormPages(const TScriptedUIServices& ui) {
    QStringList pages;
    for (const TUIRequest& r : ui.Requests())
        if (r.Kind == TUIRequest::TKind::ModalForm)
            pages.append(QStringLiteral("%1 %2").arg(r.Text).arg(r.FormAs<TConversionPageForm>().Page));
    return pages;
}

// A schema of a source, a tap and a cable between them through a chain of nodes: segments
// segments in all, the first node joined to extraAtFirstNode more segments of no cable.
QByteArray ChainSchema(int segments, bool cableStartsAtNode = false,
                       const QString& cableLength = QStringLiteral("4")) {
    TQmcWriter w;
    w.PlainHead(QStringLiteral("Catena"));
    w.Int(2);
    w.DeviceType(QStringLiteral("S"), QStringLiteral("SRC"), false);
    w.DeviceType(QStringLiteral("T"), QStringLiteral("END"), false);
    w.Int(1);
    w.CableType(QStringLiteral("C"), QStringLiteral("RG6"));
    const int nodes = segments - 1;
    w.Int(2 + nodes);
    w.Device(QStringLiteral("SRC"), 10, 10, 0, QStringLiteral("fa"), QStringLiteral("s#0#0#0#0#0#0#0#0#0#0#0#0"));
    w.Device(QStringLiteral("END"), 600, 10, 0, QStringLiteral("fa"), QString());
    for (int i = 0; i < nodes; ++i) w.Node(20 + (i % 50) * 10, 100 + (i / 50) * 40);
    w.Int(segments);
    for (int i = 0; i < segments; ++i) {
        const int from = i == 0 ? 0 : 1 + i;
        const int to = i == segments - 1 ? 1 : 2 + i;
        w.Link(QStringLiteral("RG6"), QStringLiteral("0"), from, 0, to, 0);
    }
    w.Int(1);
    if (cableStartsAtNode)
        w.Link(QStringLiteral("RG6"), cableLength, 2, 0, 1, 0);
    else
        w.Link(QStringLiteral("RG6"), cableLength, 0, 0, 1, 0);
    return w.Bytes;
}

} // namespace

TEST(QmcConversionTest, TheBasicSchemaBecomesOneSheetWithItsDevicesCablesTextsAndBill) {
    TQmcFixture f;
    f.GoOnBothPages();
    const std::unique_ptr<TProgettoFile> p = f.Load(BasicSchema());
    ASSERT_TRUE(p);
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(FormPages(f.UI()), (QStringList{QStringLiteral("Tfm_conversione_qmcad1 0"),
                                              QStringLiteral("Tfm_conversione_qmcad1 1")}));
    EXPECT_TRUE(p->IsModified());
    EXPECT_TRUE(p->FileName.isEmpty());
    EXPECT_EQ(p->Description, QStringLiteral("Condominio Verdi"));

    ASSERT_EQ(p->Groups().Count(), 1);
    ASSERT_EQ(p->Groups().Item(0).Sheets().Count(), 1);
    TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
    EXPECT_EQ(std::tuple(sheet.Paper, sheet.Orientation, sheet.CustomWidth, sheet.CustomHeight),
              std::tuple(4, 0, 2700, 1800));
    EXPECT_EQ(std::tuple(sheet.LeftMargin, sheet.RightMargin, sheet.TopMargin, sheet.BottomMargin),
              std::tuple(135, 135, 150, 150));

    // Devices: the tap from the main catalogue, the others from the conversion library; the
    // old turns 0, 1, 2, 3 as 0, 3, 2, 1.
    ASSERT_EQ(sheet.Devices().Count(), 4);
    const struct {
        const char* Code;
        const QString& Library;
        int Turns, Mirror;
    } devices[] = {{"SRC", LibraryIds::Conversion, 0, 0},
                   {"TAP", LibraryIds::MainCatalogue, 3, 4},
                   {"AMP", LibraryIds::Conversion, 2, 0},
                   {"SPL", LibraryIds::Conversion, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        const TDispositivo& device = sheet.Devices().Item(i);
        EXPECT_EQ(device.Code, QString::fromLatin1(devices[i].Code));
        EXPECT_EQ(device.LibraryId, devices[i].Library) << devices[i].Code;
        EXPECT_EQ(device.QuarterTurns, devices[i].Turns) << devices[i].Code;
        EXPECT_EQ(device.Mirror, devices[i].Mirror) << devices[i].Code;
    }
    const TRect source = ExtentOf(sheet.Devices().Item(0).SymbolFigure->Figure());
    EXPECT_EQ(std::pair(source.Left, source.Top), std::pair(300, 300));

    // The source's piece "97,5" in slot 5; the amplifier's gain and tilt.
    const auto& src = dynamic_cast<const TSorgenteSegnale&>(sheet.Devices().Item(0));
    ASSERT_EQ(src.SourceChannels->Count(), 1);
    const TCanaleTV& channel = src.SourceChannels->Item(0);
    EXPECT_EQ(channel.CalcFrequency(), 230);
    EXPECT_EQ(channel.VisionCarrier(), 230);
    EXPECT_EQ(channel.Level, 97.5);
    EXPECT_EQ(channel.Name(), QStringLiteral("230MHz"));
    EXPECT_EQ(channel.ModulationType(), 1);
    EXPECT_TRUE(channel.Active);
    const auto& amp = dynamic_cast<const TAmplificatore&>(sheet.Devices().Item(2));
    EXPECT_EQ(amp.Stages->Item(0).GainSet, 20.5);
    EXPECT_EQ(amp.Stages->Item(0).TiltSet, 3.5);

    // The device label at the text's place.
    const TDispositivo& first = sheet.Devices().Item(0);
    ASSERT_TRUE(first.DeviceLabel);
    EXPECT_EQ(first.DeviceLabel->GetText(), QStringLiteral("Sorgente"));

    // The one connected cable: port, segment, node, segment, port; the tap's input reached
    // through the main catalogue's numbering; "p0" its label.
    ASSERT_EQ(sheet.Cables().Count(), 1);
    const TCavo& cable = sheet.Cables().Item(0);
    EXPECT_TRUE(cable.Valid);
    EXPECT_EQ(cable.Length, 12.5);
    ASSERT_EQ(cable.Path.size(), 5u);
    EXPECT_TRUE(dynamic_cast<TPortFigure*>(cable.Path[0]));
    EXPECT_TRUE(dynamic_cast<TSegmentFigure*>(cable.Path[1]));
    EXPECT_TRUE(dynamic_cast<TNodeFigure*>(cable.Path[2]));
    EXPECT_TRUE(dynamic_cast<TSegmentFigure*>(cable.Path[3]));
    auto* end = dynamic_cast<TPortFigure*>(cable.Path[4]);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Port()->Kind, cpIngresso);
    EXPECT_EQ(end->Cable(), &cable);
    ASSERT_TRUE(cable.Label);
    EXPECT_EQ(cable.Label->GetText(), QStringLiteral("Linea 1"));

    // Free texts on layer 7, their height from the point size; the turned one stands upright.
    std::map<QString, TRect> texts;
    for (TFigure* figure : sheet.SheetDrawing()->FiguresOfLayer(slTextDraw)) {
        auto* text = dynamic_cast<TPCMultiLineDraw*>(figure);
        ASSERT_TRUE(text);
        const QString line = text->Lines().value(0);
        EXPECT_EQ(text->GetFont()->Size, line == QLatin1String("Nota libera") ? 52 : 43);
        texts[line] = ExtentOf(*figure);
    }
    ASSERT_EQ(texts.size(), 2u);
    const TRect turned = texts[QStringLiteral("Nota libera")];
    const TRect flat = texts[QStringLiteral("Piano terra")];
    EXPECT_GT(turned.Bottom - turned.Top, turned.Right - turned.Left);
    EXPECT_GT(flat.Right - flat.Left, flat.Bottom - flat.Top);
    EXPECT_EQ(std::pair(flat.Left, flat.Top), std::pair(90, 1500));

    // The bill: the custom product and the two articles, each with the library it maps onto.
    ASSERT_EQ(p->CustomProducts().AdditionalProducts.Count(), 1);
    const TProdottoAggiuntivo& product = p->CustomProducts().AdditionalProducts.Item(0);
    EXPECT_EQ(product.Description, QStringLiteral("Staffa"));
    EXPECT_EQ(product.ListPrice, QStringLiteral("4.25"));
    ASSERT_EQ(p->Materials().CustomProducts().size(), 1u);
    EXPECT_EQ(p->Materials().CustomProducts()[0]->Identity, product.Identity);
    EXPECT_EQ(p->Materials().CustomProducts()[0]->Quantity, 3);
    const auto& articles = p->Materials().LibraryArticles();
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(std::tuple(articles[0]->Code, articles[0]->LibraryId, int(articles[0]->Kind), articles[0]->Quantity),
              std::tuple(QStringLiteral("END"), LibraryIds::Conversion, 2, 2.0));
    EXPECT_EQ(std::tuple(articles[1]->Code, articles[1]->LibraryId, int(articles[1]->Kind), articles[1]->Quantity),
              std::tuple(QStringLiteral("RG6"), LibraryIds::MainCatalogue, 1, 25.5));

    // The conversion library's items the project uses are kept in its own library.
    ASSERT_TRUE(p->ProjectLibrary());
    EXPECT_EQ(CodesOf(*p->ProjectLibrary(), 0, true),
              (std::vector<QString>{QStringLiteral("SRC"), QStringLiteral("AMP"), QStringLiteral("END")}));
    EXPECT_EQ(CodesOf(*p->ProjectLibrary(), 1, true), std::vector<QString>{QStringLiteral("SPL")});
    EXPECT_EQ(CodesOf(*p->ProjectLibrary(), 0, false),
              std::vector<QString>{QStringLiteral("Tipo 2 (22.5dB 2150MHz)")});

    // The project saves.
    TMemoryStream out;
    EXPECT_NO_THROW(p->WriteRecord(out));
}

TEST(QmcMatchTest, CodesMapOntoTheConversionLibraryOrTheMainCatalogue) {
    TQmcFixture f;
    auto& group = static_cast<TGruppoDispositivi&>(f.Main().DeviceGroups->Item(0));
    group.Items->Add(Item<TTerminatoreLibreria>(QStringLiteral("ONLYMAIN"), 30, 30, {{cpIngresso, 0, 15}}));
    const struct {
        const char* Code;
        int Result;
        const QString* Library;
    } devices[] = {{"ZZZ", 0, nullptr},
                   {"ONLYMAIN", 0, nullptr},
                   {"SRC", 1, &LibraryIds::Conversion},
                   {"TAP", 2, &LibraryIds::MainCatalogue},
                   {"SPL", 3, &LibraryIds::Conversion}};
    for (const auto& c : devices) {
        const auto match = QmcMatchDeviceItem(QString::fromLatin1(c.Code), f.Conversion.get(), &f.Main());
        EXPECT_EQ(match.Result, c.Result) << c.Code;
        EXPECT_EQ(match.Item ? match.Item->LibraryId : QString(), c.Library ? *c.Library : QString()) << c.Code;
    }
    const struct {
        const char* Code;
        int Result;
    } cables[] = {{"RG11", 0}, {"Tipo 2 (22.5dB 2150MHz)", 1}, {"RG6", 2}};
    for (const auto& c : cables)
        EXPECT_EQ(QmcMatchCableItem(QString::fromLatin1(c.Code), f.Conversion.get(), &f.Main()).Result, c.Result)
            << c.Code;
    // A cable of another kind in the main catalogue is not used.
    auto& cableGroup = static_cast<TGruppoCavi&>(f.Main().CableGroups->Item(0));
    auto graphic = catkit::MakeCable<TCavoGraficoLibreria>(QStringLiteral("Tipo 3 (13.9dB 2150MHz)"));
    graphic->LibraryId = LibraryIds::MainCatalogue;
    cableGroup.Items->Add(std::move(graphic));
    EXPECT_EQ(QmcMatchCableItem(QStringLiteral("Tipo 3 (13.9dB 2150MHz)"), f.Conversion.get(), &f.Main()).Result, 3);
}

TEST(QmcMatchTest, PortsMapByTheirOnlyKindOrSideBySide) {
    TQmcFixture f;
    const TDispositivoLibreria& c = *f.Conversion->FindDevice(QStringLiteral("TAP"));
    const TDispositivoLibreria& m = *f.Main().FindDevice(QStringLiteral("TAP"));
    // The conversion tap lists input, output, user outlet; the main one user outlet, output, input.
    const int expected[] = {2, 1, 0, -1, -1};
    const int ports[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(QmcMapPortIndex(ports[i], c, m), expected[i]) << ports[i];
    // Splitters with outputs on the right side: the same count side by side, else none.
    const TDispositivoLibreria& split = *f.Conversion->FindDevice(QStringLiteral("SPL"));
    EXPECT_EQ(QmcMapPortIndex(2, split, split), 2);
    EXPECT_EQ(QmcMapPortIndex(2, split, *f.Main().FindDevice(QStringLiteral("SPL"))), -1);
    EXPECT_TRUE(QmcSamePortShape(c, m));
    EXPECT_FALSE(QmcSamePortShape(split, *f.Main().FindDevice(QStringLiteral("SPL"))));
}

TEST(QmcConversionTest, ACablePathRunsThroughAtMost199Segments) {
    for (const int segments : {2, 199, 200}) {
        TQmcFixture f;
        f.GoOnBothPages();
        const std::unique_ptr<TProgettoFile> p = f.Load(ChainSchema(segments));
        if (segments == 200) {
            EXPECT_FALSE(p);
            EXPECT_EQ(f.Messages(), QStringList{MessageText(129)});
            continue;
        }
        ASSERT_TRUE(p) << segments;
        const TCavo& cable = p->Groups().Item(0).Sheets().Item(0).Cables().Item(0);
        EXPECT_TRUE(cable.Valid) << segments;
        EXPECT_EQ(cable.Path.size(), size_t(2 * segments + 1));
    }
}

TEST(QmcConversionTest, ACableStartingAtANodeBetweenTwoSegmentsFails) {
    TQmcFixture f;
    f.GoOnBothPages();
    EXPECT_FALSE(f.Load(ChainSchema(3, true)));
    EXPECT_EQ(f.Messages(), QStringList{MessageText(129)});
}

TEST(QmcConversionTest, WarningsAndPagesEndTheConversionAsTheUserSeesThem) {
    // An article missing from the conversion library only warns.
    {
        TQmcFixture f;
        f.GoOnBothPages();
        TQmcWriter w;
        w.Additions({{QStringLiteral("ZZZ <CODICE>"), QStringLiteral("1")}}, {});
        w.Tag(QStringLiteral("x"));
        w.Description(QString());
        for (int i = 0; i < 5; ++i) w.Int(0);
        EXPECT_TRUE(f.Load(w.Bytes));
        EXPECT_EQ(f.Messages(), QStringList{QStringLiteral(
                                    "Articolo in Lista Materiali 'ZZZ <CODICE>' non trovato in libreria")});
    }
    // Types the conversion library lacks: 127 (or 128) with the first old code, then 129 with
    // why below it: every device and cable type without a counterpart (each refuses the schema
    // alone), then the bill's articles it does not hold either. No project.
    {
        const QString oldDevice =
            QStringLiteral("Dispositivo 'OLD <ARTICOLO>' non presente nella libreria di conversione");
        const QString otherDevice =
            QStringLiteral("Dispositivo 'SPL-OLD' non presente nella libreria di conversione");
        const QString oldCable = QStringLiteral("Cavo 'CAV-OLD' non presente nella libreria di conversione");
        const QString article = QStringLiteral("Articolo in Lista Materiali 'ZZZ' non trovato in libreria");
        const struct {
            const char* Name;
            bool Article;
            QStringList DeviceCodes; // old code, catalogue code, in pairs
            QString CableCode;       // the one cable type's catalogue code
            QStringList Messages;
        } cases[] = {
            {"one device type",
             false,
             {"OLD <ARTICOLO>", "NONE"},
             "RG6",
             {oldDevice, MessageText(129) + LineBreak + oldDevice}},
            {"two of three device types, a cable type and an article",
             true,
             {"OLD <ARTICOLO>", "NONE", "TAP-OLD", "TAP", "SPL-OLD", "GONE"},
             "NONE",
             {article, oldDevice,
              MessageText(129) + LineBreak + oldDevice + LineBreak + otherDevice + LineBreak + oldCable +
                  LineBreak + LineBreak + article}},
            {"only a cable type",
             false,
             {"TAP-OLD", "TAP"},
             "NONE",
             {oldCable, MessageText(129) + LineBreak + oldCable}},
        };
        for (const auto& c : cases) {
            TQmcFixture f;
            f.GoOnBothPages();
            TQmcWriter w;
            if (c.Article) {
                w.Additions({{QStringLiteral("ZZZ"), QStringLiteral("1")}}, {});
                w.Tag(QStringLiteral("x"));
                w.Description(QString());
            } else {
                w.PlainHead();
            }
            w.Int(int(c.DeviceCodes.size() / 2));
            for (qsizetype i = 0; i + 1 < c.DeviceCodes.size(); i += 2)
                w.DeviceType(c.DeviceCodes[i], c.DeviceCodes[i + 1], false);
            w.Int(1);
            w.CableType(QStringLiteral("CAV-OLD"), c.CableCode);
            for (int i = 0; i < 3; ++i)
                w.Int(0);
            EXPECT_FALSE(f.Load(w.Bytes)) << c.Name;
            EXPECT_EQ(f.Messages(), c.Messages) << c.Name;
        }
    }
    // Once a type is missing, a part that cannot be read after it (here the file ends before the
    // cable types) ends the reading quietly: the refusal names the type.
    {
        TQmcFixture f;
        f.GoOnBothPages();
        TQmcWriter w;
        w.PlainHead();
        w.Int(1);
        w.DeviceType(QStringLiteral("SPL-OLD"), QStringLiteral("GONE"), false);
        EXPECT_FALSE(f.Load(w.Bytes));
        const QString device =
            QStringLiteral("Dispositivo 'SPL-OLD' non presente nella libreria di conversione");
        EXPECT_EQ(f.Messages(), (QStringList{device, MessageText(129) + LineBreak + device}));
    }
    // Without the conversion library: 123 once, no page.
    {
        TQmcFixture f;
        EXPECT_FALSE(f.Load(BasicSchema(), false));
        EXPECT_EQ(f.Messages(), QStringList{MessageText(123)});
        EXPECT_TRUE(FormPages(f.UI()).isEmpty());
    }
    // Page 0 cancelled: nothing changes.
    {
        TQmcFixture f;
        f.UI().AnswerForm<TConversionPageForm>(ModalResultCancel, [](TConversionPageForm& page) { page.Cancelled = true; });
        const std::unique_ptr<TProgettoFile> project = f.NewProject();
        TMemoryStream stream;
        const QByteArray bytes = BasicSchema();
        stream.WriteBuffer(bytes.constData(), bytes.size());
        TQmcad1 converter(*project, *f.Conversion, stream);
        EXPECT_FALSE(converter.Convert());
        EXPECT_EQ(project->Groups().Count(), 0);
        EXPECT_TRUE(project->Description.isEmpty());
        EXPECT_TRUE(f.Messages().isEmpty());
    }
    // Page 1 cancelled: the converted project is discarded. A page closed by its title bar goes on.
    {
        TQmcFixture f;
        f.UI().AnswerForm<TConversionPageForm>(ModalResultCancel);
        f.UI().AnswerForm<TConversionPageForm>(ModalResultCancel, [](TConversionPageForm& page) { page.Cancelled = true; });
        EXPECT_FALSE(f.Load(BasicSchema()));
        EXPECT_EQ(FormPages(f.UI()).size(), 2);
        EXPECT_TRUE(f.Messages().isEmpty());
    }
}

// Quantities and cable lengths that no form takes (too large, negative, nearer 0 than the finest
// step shown) end the conversion with message 129 naming the item and the field; no project.
TEST(QmcConversionTest, NumbersNoFormTakesEndTheConversionNamingTheItemAndField) {
    const auto bill = [](const std::function<void(TQmcWriter&)>& head) {
        TQmcWriter w;
        head(w);
        w.Tag(QStringLiteral("x"));
        w.Description(QString());
        for (int i = 0; i < 5; ++i)
            w.Int(0);
        return w.Bytes;
    };
    const auto product = [&](const QString& quantity) {
        return bill([&](TQmcWriter& w) {
            w.OneCustomProduct(QStringLiteral("Extra"), quantity, QStringLiteral("5"));
        });
    };
    const auto products = [&](const QString& quantity) {
        return bill([&](TQmcWriter& w) {
            w.Additions({}, {{QStringLiteral("Posa"), quantity, QStringLiteral("1")}});
        });
    };
    const auto articles = [&](const QList<QStringList>& list) {
        return bill([&](TQmcWriter& w) { w.Additions(list, {}); });
    };
    const struct {
        const char* Name;
        QByteArray Schema;
        QString Says; // after message 129
    } cases[] = {
        {"a custom product of 1e308", product(QStringLiteral("1e308")),
         QStringLiteral("custom product \"Extra\": the quantity 1e+308")},
        {"a custom product of -1e308", products(QStringLiteral("-1e308")),
         QStringLiteral("custom product \"Posa\": the quantity -1e+308")},
        {"a custom product of 1e-320", products(QStringLiteral("1e-320")),
         QStringLiteral("custom product \"Posa\": the quantity 9.99989e-321")},
        {"an article of 1e308", articles({{QStringLiteral("ART"), QStringLiteral("1e308")}}),
         QStringLiteral("article \"ART\": the quantity 1e+308")},
        {"an article of 1e-320", articles({{QStringLiteral("ART"), QStringLiteral("1e-320")}}),
         QStringLiteral("article \"ART\": the quantity 9.99989e-321")},
        {"an article growing past the largest quantity",
         articles({{QStringLiteral("RG6"), QStringLiteral("60000")},
                   {QStringLiteral("RG6"), QStringLiteral("50000")}}),
         QStringLiteral("article \"RG6\": the quantity 110000")},
        {"a cable of 1e308 metres", ChainSchema(1, false, QStringLiteral("1e308")),
         QStringLiteral("cable 1 (\"RG6\"): the length 1e+308")},
        {"a cable of -1e308 metres", ChainSchema(1, false, QStringLiteral("-1e308")),
         QStringLiteral("cable 1 (\"RG6\"): the length -1e+308")},
        {"a cable of 1e-320 metres", ChainSchema(1, false, QStringLiteral("1e-320")),
         QStringLiteral("cable 1 (\"RG6\"): the length 9.99989e-321")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQmcFixture f;
        f.GoOnBothPages();
        EXPECT_FALSE(f.Load(c.Schema));
        ASSERT_EQ(f.Messages().size(), 1);
        EXPECT_EQ(f.Messages()[0], MessageText(129) + QLatin1Char(' ') + c.Says +
                                       QStringLiteral(" is not one the program takes"));
    }
    // The largest quantity and length, and the finest step, are taken.
    for (const QByteArray& schema :
         {product(QStringLiteral("100000")), products(QStringLiteral("0,01")),
          ChainSchema(1, false, QStringLiteral("100000")), ChainSchema(1, false, QStringLiteral("0"))}) {
        TQmcFixture f;
        f.GoOnBothPages();
        EXPECT_TRUE(f.Load(schema)) << f.Messages().join(u'|').toStdString();
    }
}

TEST(QmcConversionTest, DamagedFilesGiveMessage8Or129AndNoProject) {
    // A part that cannot be read is named below the message, with the byte it starts at (its
    // first field's length byte); a schema whose parts read but cannot be built has no part to
    // name.
    const QByteArray basic = BasicSchema();
    const auto at = [](const QByteArray& bytes, const char* field) {
        return QString::number(bytes.indexOf(field) - 1);
    };
    // Cut short, the file cannot hold the two cable links its count announces: the count (an
    // integer field of 5 bytes before the first link) is what is damaged.
    const QString cableCount =
        QString::number(basic.indexOf("Tipo 2 (22.5dB a 2150MHz") - 1 - QmcRead::MinLinkBytes - 5);
    const struct {
        TSpoil Spoil;
        int Cut;
        int Message;
        QString Part;
    } cases[] = {{TSpoil::None, 30, 129, "The count of cable links, at byte " + cableCount},
                 {TSpoil::BadInteger, 0, 129,
                  "The count of placements, at byte " + at(BasicSchema(TSpoil::BadInteger), "1O")},
                 {TSpoil::BackwardPicture, 0, 129,
                  "Device type 3 of 4, at byte " + at(BasicSchema(TSpoil::BackwardPicture), "AMP-OLD")},
                 {TSpoil::IndexPastEnd, 0, 129, QString()},
                 {TSpoil::MissingCoordinate, 0, 129,
                  "Placement 4 of 10, at byte " + at(BasicSchema(TSpoil::MissingCoordinate), "Nodo")},
                 {TSpoil::NanLevel, 0, 129, QString()},
                 {TSpoil::None, -40, 8, QStringLiteral("The bill of materials, at byte 0")}};
    for (const auto& c : cases) {
        TQmcFixture f;
        f.GoOnBothPages();
        QByteArray bytes = BasicSchema(c.Spoil);
        if (c.Cut > 0) bytes.chop(c.Cut);
        if (c.Cut < 0) bytes = bytes.left(-c.Cut);
        EXPECT_FALSE(f.Load(bytes)) << int(c.Spoil) << " " << c.Cut;
        const QString expected =
            MessageText(c.Message) +
            (c.Part.isEmpty() ? QString() : LineBreak + c.Part + " of the file, is damaged");
        EXPECT_EQ(f.Messages(), QStringList{expected}) << int(c.Spoil) << " " << c.Cut;
    }
}

TEST(QmcConversionTest, ASecondTextOfADeviceIsAFreeTextAndATextOfNoOwnerIsDropped) {
    TQmcFixture f;
    f.GoOnBothPages();
    TQmcWriter w;
    w.PlainHead();
    w.Int(1);
    w.DeviceType(QStringLiteral("S"), QStringLiteral("END"), false);
    w.Int(0);
    w.Int(5);
    w.Device(QStringLiteral("END"), 100, 100, 0, QStringLiteral("fa"), QString());
    w.Text(10, 10, QStringLiteral("Etichetta"), QStringLiteral("Arial"), 8, 0, QStringLiteral("o0"));
    w.Text(10, 40, QStringLiteral("Seconda"), QStringLiteral("Arial"), 8, 0, QStringLiteral("o0"));
    w.Text(10, 70, QStringLiteral("Di nessuno"), QStringLiteral("Arial"), 8, 0, QStringLiteral("o9"));
    w.Text(10, 90, QStringLiteral("Di un cavo mancante"), QStringLiteral("Arial"), 8, 0, QStringLiteral("p0"));
    w.Int(0);
    w.Int(0);
    const std::unique_ptr<TProgettoFile> p = f.Load(w.Bytes);
    ASSERT_TRUE(p);
    TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
    EXPECT_EQ(sheet.Devices().Item(0).DeviceLabel->GetText(), QStringLiteral("Etichetta"));
    QStringList free;
    for (TFigure* figure : sheet.SheetDrawing()->FiguresOfLayer(slTextDraw))
        free.append(dynamic_cast<TPCMultiLineDraw&>(*figure).Lines());
    EXPECT_EQ(free, QStringList{QStringLiteral("Seconda")});
}
