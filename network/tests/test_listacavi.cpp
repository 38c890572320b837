// The cable record and the cable-list record: layout, round trips with and without UIDs, the
// old class names and damaged records.

#include "NetworkKit.h"
#include "RecordBytes.h"

#include "ModelLinks.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The port's own bytes, which a path end stores behind its device index, port class name and
// device code.
QByteArray PortRecord(const TPuntoContatto& port) {
    TMemoryStream out;
    port.SaveToStream(out);
    return out.Bytes();
}

QByteArray ListBytes(const TListCavi& cables, const TListDispositivi& devices, bool withUIDs,
                     bool forceLabels = true) {
    // The devices are needed for writing because a cable's ends are stored by the position and
    // code of the device they sit on.
    TMemoryStream out;
    cables.SaveToStream(devices, out, withUIDs, forceLabels);
    return out.Bytes();
}

// The device count lets the reader refuse a port end that points past the devices read. Checking
// the position catches a record that loads but leaves bytes behind, which would throw off whatever
// follows it in a stream.
std::unique_ptr<TListCavi> ReadList(const QByteArray& bytes, bool withUIDs, int deviceCount = -1) {
    TMemoryStream in(bytes);
    std::unique_ptr<TListCavi> list = TListCavi::LoadFromStream(in, withUIDs, deviceCount);
    EXPECT_EQ(in.Position(), in.Size()) << "the record was not read to its end";
    return list;
}

// The sheet's part of loading a cable: the path figures made again from the records (port
// ends on the circles of the listed devices, new segments and nodes), the label shown.
void RebuildPath(TCavo& cable, TKitNetwork& net) {
    // The first pass makes one figure for each record, so Path[i] belongs to PathRecords[i].
    // Joining has to wait for the second pass, since a segment may name a figure that comes after
    // it: in circle, segment, circle the segment at 1 ends at 2.
    for (const auto& record : cable.PathRecords) {
        if (auto* end = dynamic_cast<const TParamPuntoContatto*>(record.get())) {
            TDispositivo& device = net.Devices.Item(end->DeviceIndex);
            TPuntoContatto* port = device.Points->FindByPositionAndKind(*end->Point());
            // ASSERT_NE only leaves this function, and the calling test goes on with an incomplete
            // path, though marked as failed.
            ASSERT_NE(port, nullptr);
            // A port end gets no new figure. It takes over the circle already on the sheet, which
            // from here on points to the loaded cable and not to the one that was saved.
            auto* circle = TKitNetwork::Circle(*port);
            circle->SetCable(&cable);
            cable.Path.push_back(circle);
        } else if (auto* segment = dynamic_cast<const TParamSegmento*>(record.get())) {
            auto* figure = net.Drawing().Make<TFakeSegment>(TPoint{segment->X1, segment->Y1},
                                                            TPoint{segment->X2, segment->Y2});
            figure->SetCable(&cable);
            cable.Path.push_back(figure);
        } else if (auto* node = dynamic_cast<const TParamNodo*>(record.get())) {
            auto* figure = net.Drawing().Make<TFakeNode>(node->X, node->Y);
            figure->SetCable(&cable);
            cable.Path.push_back(figure);
        }
    }
    for (size_t i = 0; i < cable.PathRecords.size(); ++i)
        if (auto* segment = dynamic_cast<const TParamSegmento*>(cable.PathRecords[i].get())) {
            auto* figure = dynamic_cast<TFakeSegment*>(cable.Path[i]);
            // An index below 0 means a segment end joined to nothing, so only 0 and above are
            // looked up.
            if (segment->StartIndex >= 0)
                figure->JoinStartTo(cable.Path[static_cast<size_t>(segment->StartIndex)]);
            if (segment->EndIndex >= 0) figure->JoinEndTo(cable.Path[static_cast<size_t>(segment->EndIndex)]);
        }
    if (cable.Label) cable.Label->AttachFigure(slText, net.Drawing());
}

// A sheet holding one cable of each kind; the coaxial cable runs through a bend and carries a
// length label.
class CableSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // Writing UIDs registers objects in the list this global points to, so it is set before
        // the tests ask for any UID. TearDown clears it while FRegistry still exists.
        ListaPuntatori = &FRegistry;
        // The splitter is added before the tap, so they are devices 0 and 1; the tests below rely
        // on index 1 for the tap.
        TPartitore& splitter = Net.AddSplitter(2, 4);
        TDerivatore& tap = Net.AddTap(1, 12);
        Bent = &JoinWithBend(splitter.Points->Item(1), tap.Points->Item(0));
        Bent->Code = QStringLiteral("COAX");
        Bent->LibraryId = QStringLiteral("{C3A79CD0}");
        Bent->Length = 12.5;
        Bent->PenColor = 255;
        Bent->PenWidth = 2;
        Bent->PenStyle = 0;
        Bent->SetValid();
        TFontSpec font;
        font.Name = QStringLiteral("Arial");
        font.Size = 8;
        Bent->Label =
            TEtichetta::CreateForCable(Bent, Net.Drawing(), slText,
                                       TEtichetta::GetCableAnchor(Bent->Path), font, QStringLiteral("12,5m"));
        // With the bent coaxial cable these five make six kinds. The list position is one more
        // than the index here, so the coaxial bundle at index 3 is Cables.Item(4).
        const char* kinds[] = {"TFibraOttica", "TCavoGrafico", "TFibraOtticaMultiplo",
                               "TCavoCoassialeMultiplo", "TCavoGraficoMultiplo"};
        int n = 0;
        for (const char* kind : kinds) {
            TConnettore& from = Net.AddHolder({cpUscita, cpUscitaSorgente});
            TConnettore& to = Net.AddHolder({cpIngresso, cpInOut});
            // Odd n uses the second port of both holders and an invalid cable, so the other port
            // kinds and a false valid flag are written as well. The lengths run 3.25, 6.5, 9.75,
            // 13, 16.25 and do not repeat the 12.5 of the bent cable.
            TCavo& cable = Net.Join(from.Points->Item(n % 2), to.Points->Item(n % 2), 3.25 * (n + 1), 20,
                                    n % 2 == 0, QString::fromLatin1(kind));
            cable.Code = QString::fromLatin1(kind).left(6);
            if (auto* bundle = dynamic_cast<TCavoMultiploConPerdite*>(&cable)) bundle->ConductorCount = 8;
            if (auto* bundle = dynamic_cast<TCavoGraficoMultiplo*>(&cable)) bundle->ConductorCount = 2;
            ++n;
        }
    }
    void TearDown() override { ListaPuntatori = nullptr; }

    // A cable from a to b through one node: circle, segment, node, segment, circle.
    TCavo& JoinWithBend(TPuntoContatto& a, TPuntoContatto& b) {
        auto cable = std::make_unique<TCavoCoassiale>();
        TFakePortFigure* ca = TKitNetwork::Circle(a);
        TFakePortFigure* cb = TKitNetwork::Circle(b);
        // The corner is placed at b's x and 200 below or above a's y, depending on the axis, so
        // neither segment ends directly on the other circle.
        auto* node = Net.Drawing().Make<TFakeNode>(cb->Centre().X, ca->Centre().Y + 200);
        auto* s1 = Net.Drawing().Make<TFakeSegment>(ca->Centre(), node->GetPoint(1));
        auto* s2 = Net.Drawing().Make<TFakeSegment>(node->GetPoint(1), cb->Centre());
        // The joins give the stored indices: along the path the circles are 0 and 4, the node 2,
        // so the segments are saved as 0 to 2 and 2 to 4.
        s1->JoinStartTo(ca);
        s1->JoinEndTo(node);
        s2->JoinStartTo(node);
        s2->JoinEndTo(cb);
        for (TCavo* c = cable.get();
             auto* item : std::initializer_list<TSchematicItem*>{ca, s1, node, s2, cb})
            if (auto* p = dynamic_cast<TPortFigure*>(item))
                p->SetCable(c);
            else if (auto* s = dynamic_cast<TSegmentFigure*>(item))
                s->SetCable(c);
            else if (auto* k = dynamic_cast<TNodeFigure*>(item))
                k->SetCable(c);
        // The order matters: the record stores the figures in this sequence, and the segment
        // indices count positions in it.
        cable->Path = {ca, s1, node, s2, cb};
        return Net.Cables.Add(std::move(cable));
    }

    // Declared before Net, and therefore destroyed after it.
    TListPuntatori FRegistry;
    TKitNetwork Net;
    // Points into Net.Cables, which owns the cable.
    TCavo* Bent = nullptr;
};

} // namespace

TEST(ListaCavi, EmptyListRecord) {
    TListCavi list;
    TListDispositivi devices;
    // Class name, version and a count of 0 are the whole record; nothing follows the count.
    const QByteArray expected = TRecordBytes().Text(1, "TListCavi").Text(2, "1.0").Int(3, 0).Bytes();
    EXPECT_EQ(ListBytes(list, devices, false), expected);
    EXPECT_EQ(ReadList(expected, false)->Count(), 0);
    // A count below zero ends the record as well.
    EXPECT_EQ(ReadList(TRecordBytes().Text(1, "TListCavi").Text(2, "1.0").Int(3, -4).Bytes(), false)->Count(),
              0);
}

TEST(ListaCavi, CableRecordLayout) {
    TKitNetwork net;
    TPuntoContatto& out = net.AddHolder({cpUscita}, QStringLiteral("DEV-A")).Points->Item(0);
    TPuntoContatto& in = net.AddHolder({cpIngresso}, QStringLiteral("DEV-B")).Points->Item(0);
    // Joins the ports directly, so the path has three figures: circle, segment, circle. That gives
    // the 3 under tag 8, and the segment's ends 0 and 2 under its tags 7 and 8.
    TCavo& cable = net.Join(out, in, 12.5, 20, true);
    cable.Code = QStringLiteral("C1");
    cable.LibraryId = QStringLiteral("{LIB}");
    cable.PenColor = 255;
    cable.PenWidth = 2;
    cable.PenStyle = 5;
    const TPoint a = TKitNetwork::Circle(out)->Centre();
    const TPoint b = TKitNetwork::Circle(in)->Centre();

    // The part that is the same with and without UIDs. Tags start again at 1 inside each nested
    // record, so the number alone does not tell which field is meant; only the order does. It
    // returns r so that the callers can go on with tag 11.
    auto body = [&](TRecordBytes& r) -> TRecordBytes& {
        return r.Text(1, "C1")
            .Text(2, "{LIB}")
            .Bool(3, true)
            .Real(4, 12.5)
            .Int(5, 255)
            .Int(6, 2)
            .Int(7, 5)
            .Int(8, 3)
            .Text(9, "TParamPuntoContatto")
            .Text(1, "TParamPuntoContatto")
            .Text(2, "1.0")
            .Int(3, 0)
            .Text(4, "TPuntoContattoUscita")
            .Text(5, "DEV-A")
            .Raw(PortRecord(out))
            .Text(9, "TParamSegmento")
            .Text(1, "TParamSegmento")
            .Text(2, "1.0")
            .Int(3, a.X)
            .Int(4, a.Y)
            .Int(5, b.X)
            .Int(6, b.Y)
            .Int(7, 0)
            .Int(8, 2)
            .Text(9, "TParamPuntoContatto")
            .Text(1, "TParamPuntoContatto")
            .Text(2, "1.0")
            .Int(3, 1)
            .Text(4, "TPuntoContattoIngresso")
            .Text(5, "DEV-B")
            .Raw(PortRecord(in))
            .Text(10, "no");
    };
    TRecordBytes plain;
    // Tag 11 says whether UIDs follow. The cable's own class name and version come after the
    // common fields, not in front of them.
    body(plain).Text(11, "no").Text(1, "TCavoCoassiale").Text(2, "1.0");
    TMemoryStream out1;
    cable.SaveToStream(net.Devices, out1, false, true);
    EXPECT_EQ(out1.Bytes(), plain.Bytes());

    // With UIDs: the cable's, one per path figure, and no label.
    TListPuntatori registry;
    // GetUID is called while the expected bytes are put together, so the registry must be in place
    // before that.
    ListaPuntatori = &registry;
    TRecordBytes withUIDs;
    // Tag 12 is the cable's UID, tag 13 the number of path figures and tag 14 is repeated once for
    // each. The closing 'no' under tag 15 is there because this cable has no label.
    body(withUIDs).Text(11, "si").Text(12, GetUID(cable).toLatin1()).Int(13, 3);
    for (TFigure* figure : cable.Path)
        withUIDs.Text(14, GetUID(*figure).toLatin1());
    withUIDs.Text(15, "no").Text(1, "TCavoCoassiale").Text(2, "1.0");
    TMemoryStream out2;
    cable.SaveToStream(net.Devices, out2, true, true);
    EXPECT_EQ(out2.Bytes(), withUIDs.Bytes());
    // Writing the UIDs registers the objects under them.
    EXPECT_EQ(registry.TryFind(GetUID(cable)), &cable);
    EXPECT_EQ(registry.TryFind(GetUID(*cable.Path[1])), cable.Path[1]);
    ListaPuntatori = nullptr;

    // The multiple kinds add their conductor count.
    TCavoGraficoMultiplo bundle;
    bundle.ConductorCount = 6;
    TMemoryStream out3;
    bundle.SaveToStream(net.Devices, out3, false, false);
    // Comparing the end is enough, since the common fields are checked above. The count is tag 3
    // of the kind's own header, behind its name and version.
    EXPECT_TRUE(out3.Bytes().endsWith(
        TRecordBytes().Text(11, "no").Text(1, "TCavoGraficoMultiplo").Text(2, "1.0").Int(3, 6).Bytes()));
}

TEST_F(CableSheet, PathOfABendIsStoredInOrder) {
    TMemoryStream out;
    Bent->SaveToStream(Net.Devices, out, false, false);
    out.SetPosition(0);
    TCavoCoassiale loaded;
    // Reads the common fields into a cable whose class is already known. It fills PathRecords and
    // leaves Path empty, because the figures belong to the sheet.
    TCavo::LoadBaseFields(loaded, out, false);
    ASSERT_EQ(loaded.PathRecords.size(), 5u);
    const char* expected[] = {"TParamPuntoContatto", "TParamSegmento", "TParamNodo", "TParamSegmento",
                              "TParamPuntoContatto"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.PathRecords[i]->ClassName(), QLatin1String(expected[i]));
    auto* first = dynamic_cast<TParamSegmento*>(loaded.PathRecords[1].get());
    auto* second = dynamic_cast<TParamSegmento*>(loaded.PathRecords[3].get());
    // Circle, segment, node, segment, circle are positions 0 to 4, so both segments meet at the
    // node, 2. Indices counted among segments or nodes alone would give other pairs.
    EXPECT_EQ(std::make_pair(first->StartIndex, first->EndIndex), std::make_pair(0, 2));
    EXPECT_EQ(std::make_pair(second->StartIndex, second->EndIndex), std::make_pair(2, 4));
    auto* end = dynamic_cast<TParamPuntoContatto*>(loaded.PathRecords[4].get());
    EXPECT_EQ(end->DeviceIndex, 1);
    EXPECT_EQ(end->DeviceCode, QStringLiteral("TAP"));
    EXPECT_EQ(end->PortClassName, QStringLiteral("TPuntoContattoIngresso"));
    // Not forced and not selected: the label stays out.
    EXPECT_FALSE(loaded.Label);
}

TEST_F(CableSheet, LabelIsWrittenWhenForcedOrSelected) {
    for (const bool force : {false, true})
        for (const bool selected : {false, true}) {
            // Runs through all four combinations. The label is left out only when it is neither
            // forced nor selected.
            Bent->Label->TextFigure->Figure().Selected = selected;
            TMemoryStream out;
            Bent->SaveToStream(Net.Devices, out, false, force);
            out.SetPosition(0);
            TCavoCoassiale loaded;
            TCavo::LoadBaseFields(loaded, out, false);
            ASSERT_EQ(loaded.Label != nullptr, force || selected) << force << selected;
            if (loaded.Label) {
                EXPECT_EQ(loaded.Label->GetText(), QStringLiteral("12,5m"));
                // The loaded label must belong to the loaded cable and not to Bent, which is still
                // alive here and would hide the mistake.
                EXPECT_EQ(loaded.Label->OwnerCable(), &loaded);
            }
        }
}

TEST_F(CableSheet, SixKindsRoundTripByteForByte) {
    for (const bool withUIDs : {false, true}) {
        SCOPED_TRACE(withUIDs ? "with UIDs" : "without UIDs");
        // The test goes round in three steps: write the sheet's cables, load them, then write the
        // loaded ones and compare the bytes. Comparing bytes also catches fields that are not
        // looked at one by one below.
        const QByteArray written = ListBytes(Net.Cables, Net.Devices, withUIDs);
        std::unique_ptr<TListCavi> loaded = ReadList(written, withUIDs, Net.Devices.Count());
        ASSERT_EQ(loaded->Count(), Net.Cables.Count());
        for (int i = 0; i < loaded->Count(); ++i) {
            const TCavo& original = Net.Cables.Item(i);
            TCavo& copy = loaded->Item(i);
            EXPECT_EQ(copy.ClassName(), original.ClassName());
            EXPECT_EQ(copy.Owner, loaded.get());
            EXPECT_EQ(copy.Code, original.Code);
            EXPECT_EQ(copy.Length, original.Length);
            EXPECT_EQ(copy.Valid, original.Valid);
            EXPECT_EQ(copy.GetConductorCount(), original.GetConductorCount());
            // The records are counted against the original's figures, as the copy's own Path is
            // still empty at this point.
            EXPECT_EQ(copy.PathRecords.size(), original.Path.size());
            EXPECT_EQ(copy.StoredUIDs.has_value(), withUIDs);
            if (withUIDs) {
                EXPECT_EQ(copy.StoredUIDs->at(0), GetUID(original));
                // Three entries more than there are path figures, with the cable's own UID first.
                EXPECT_EQ(copy.StoredUIDs->size(), static_cast<qsizetype>(original.Path.size() + 3));
            }
        }
        // Unbuilt, the cables write back what they read (a model without a schematic).
        if (!withUIDs) {
            EXPECT_EQ(ListBytes(*loaded, Net.Devices, false), written);
        }
        // Rebuilt on the sheet, and with their UIDs given back, they write the same bytes.
        for (const auto& cable : *loaded) {
            // The figures must exist before the next line, because the stored UIDs are handed out
            // to them as well as to the cable.
            RebuildPath(*cable, Net);
            if (withUIDs) TCavo::ApplyStoredUIDs(*cable, *cable);
        }
        EXPECT_EQ(ListBytes(*loaded, Net.Devices, withUIDs), written);
        if (withUIDs) {
            EXPECT_EQ(GetUID(loaded->Item(0)), GetUID(Net.Cables.Item(0)));
            // Original and copy now have the same UID, and the registry answers with the copy,
            // which took it last.
            EXPECT_EQ(FRegistry.TryFind(GetUID(loaded->Item(0))), &loaded->Item(0));
            EXPECT_EQ(GetUID(*loaded->Item(0).Label), GetUID(*Bent->Label));
        }
        // Give the circles back to the sheet's own cables.
        for (const auto& cable : Net.Cables)
            for (TFigure* figure : cable->Path)
                if (auto* circle = dynamic_cast<TPortFigure*>(figure)) circle->SetCable(cable.get());
    }
}

TEST_F(CableSheet, OldClassNamesReadAsTheGraphicKinds) {
    TListCavi graphics;
    // Both cables are left without a path or a label, so their bytes are short and the class names
    // are easy to replace.
    graphics.Add(std::make_unique<TCavoGrafico>());
    graphics.Add(std::make_unique<TCavoGraficoMultiplo>());
    const QByteArray written = ListBytes(graphics, Net.Devices, false);
    struct TCase {
        const char* Single;
        const char* Multiple;
        bool Reads;
    };
    const TCase cases[] = {
        {"TCavoElettrico", "TCavoElettricoMultiplo", true},
        {"tcavografico", "TCAVOGRAFICOMULTIPLO", true},
        // Only the exact old names are mapped.
        {"tcavoelettrico", "TCavoGraficoMultiplo", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Single);
        QByteArray bytes = written;
        // Strings are stored as a tag byte, the text and a closing zero. Here the tag and name are
        // matched: 1 + 20 = 21 bytes.
        bytes.replace(QByteArray("\x04TCavoGraficoMultiplo", 21), QByteArray("\x04") + c.Multiple);
        // The closing zero is part of the pattern, 1 + 12 + 1 = 14 bytes, so that it cannot match
        // the beginning of the longer multiple name. It has to be put back because joining a C
        // string leaves its zero out.
        bytes.replace(QByteArray("\x04TCavoGrafico\0", 14),
                      QByteArray("\x04") + c.Single + QByteArray(1, '\0'));
        if (QByteArray(c.Single) == "TCavoElettrico") {
            // The kind's own header names the old class as well.
            bytes.replace(QByteArray("\x01TCavoGraficoMultiplo", 21),
                          QByteArray("\x01TCavoElettricoMultiplo"));
            bytes.replace(QByteArray("\x01TCavoGrafico\0", 14), QByteArray("\x01TCavoElettrico", 15) + '\0');
        }
        // Current names are read whatever their case, while the old ones must match exactly. The
        // lower-case old name is therefore an unknown class and raises the error.
        if (!c.Reads) {
            TMemoryStream in(bytes);
            EXPECT_THROW(TListCavi::LoadFromStream(in, false), EStreamError);
            continue;
        }
        std::unique_ptr<TListCavi> list = ReadList(bytes, false);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_NE(dynamic_cast<TCavoGrafico*>(&list->Item(0)), nullptr);
        EXPECT_NE(dynamic_cast<TCavoGraficoMultiplo*>(&list->Item(1)), nullptr);
    }
}

TEST_F(CableSheet, DamagedRecordsRaiseTheStreamError) {
    // Two cables cover the optional parts between them: Bent has UIDs, a node and a label, the
    // bundle has a conductor count and no UIDs. The list record is put together by hand because
    // the two are written with different settings.
    const QByteArray valid = [&] {
        TMemoryStream out;
        StreamUtil::WriteHeader(out, QStringLiteral("TListCavi"));
        StreamUtil::WriteTaggedInt(3, out, 2);
        StreamUtil::WriteTaggedString(4, out, Bent->ClassName());
        Bent->SaveToStream(Net.Devices, out, true, true);
        TCavo& bundle = Net.Cables.Item(4); // the coaxial bundle, 8 conductors
        StreamUtil::WriteTaggedString(4, out, bundle.ClassName());
        bundle.SaveToStream(Net.Devices, out, false, false);
        return out.Bytes();
    }();
    // The undamaged record must load, or the failures below would prove nothing. It also shows
    // that one list may mix cables with and without UIDs.
    ASSERT_EQ(ReadList(valid, true, Net.Devices.Count())->Count(), 2);

    auto* firstSegment = dynamic_cast<TFakeSegment*>(Bent->Path[1]);
    const TPoint p1 = firstSegment->GetPoint(1);
    const TPoint p2 = firstSegment->GetPoint(2);
    // Rebuilds the bytes of Bent's first segment with chosen ends; (0, 2) is what the record
    // really holds. Its path has positions 0 to 4, so 5 is the first index beyond it, and 3 is the
    // other segment, which is no valid place to join.
    auto segment = [&](int32_t start, int32_t end) {
        return TRecordBytes()
            .Text(1, "TParamSegmento")
            .Text(2, "1.0")
            .Int(3, p1.X)
            .Int(4, p1.Y)
            .Int(5, p2.X)
            .Int(6, p2.Y)
            .Int(7, start)
            .Int(8, end)
            .Bytes();
    };
    // Only the start of a port end's record, up to the device index, which is enough to find the
    // tap's end by index 1.
    auto portEnd = [](int32_t index) {
        return TRecordBytes().Text(1, "TParamPuntoContatto").Text(2, "1.0").Int(3, index).Bytes();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* Name;
        // One run of bytes and what replaces it. Some patterns take in a neighbouring field to be
        // unique: the path count 5 is searched together with the pen style 0 in front of it.
        QByteArray From, To;
        int DeviceCount = -1;
    };
    const TCase cases[] = {
        {"list class", "TListCavi", "TListCavo"},
        {"unknown cable class", QByteArray("\x04TCavoCoassiale\0", 16), QByteArray("\x04TCavoIgnoto\0", 13)},
        {"unknown path element class", "\x09TParamNodo", "\x09TParamNodi"},
        {"unknown port class", QByteArray("\x04TPuntoContattoUscita\0", 22),
         QByteArray("\x04TPuntoContattoUscire\0", 22)},
        {"tag 4 names another port class", QByteArray("\x04TPuntoContattoUscita\0", 22),
         QByteArray("\x04TPuntoContattoIngresso\0", 24)},
        {"segment joined beyond the path", segment(0, 2), segment(0, 5)},
        {"segment joined to a segment", segment(0, 2), segment(3, 2)},
        {"segment index below -1", segment(0, 2), segment(-2, 2)},
        {"negative device index", portEnd(1), portEnd(-1)},
        {"device index beyond the devices read", portEnd(1), portEnd(Net.Devices.Count()),
         Net.Devices.Count()},
        {"negative path count", TRecordBytes().Int(7, 0).Int(8, 5).Bytes(),
         TRecordBytes().Int(7, 0).Int(8, -1).Bytes()},
        {"UID count differs from the path", TRecordBytes().Int(13, 5).Bytes(),
         TRecordBytes().Int(13, 4).Bytes()},
        {"conductor count 0",
         TRecordBytes().Text(1, "TCavoCoassialeMultiplo").Text(2, "1.0").Int(3, 8).Bytes(),
         TRecordBytes().Text(1, "TCavoCoassialeMultiplo").Text(2, "1.0").Int(3, 0).Bytes()},
        {"length not a number", TRecordBytes().Real(4, 12.5).Bytes(), TRecordBytes().Real(4, nan).Bytes()},
        {"label marker under a wrong tag", TRecordBytes().Text(10, "si").Bytes(),
         TRecordBytes().Text(9, "si").Bytes()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A pattern that is not found would leave the record valid, and one found twice would
        // damage a second field, so it would not be clear which check raised the error.
        ASSERT_EQ(valid.count(c.From), 1) << "the case must change exactly one place";
        QByteArray bytes = valid;
        bytes.replace(c.From, c.To);
        TMemoryStream in(bytes);
        EXPECT_THROW(TListCavi::LoadFromStream(in, true, c.DeviceCount), EStreamError);
    }
    // Here the record is cut short where above it is altered: whichever field the end falls in,
    // reading must fail with an error and not return a shorter list.
    ExpectEveryTruncationFails(valid, [](TStream& in) { TListCavi::LoadFromStream(in, true); });
}
