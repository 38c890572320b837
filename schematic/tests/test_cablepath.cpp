// A cable's drawn path rebuilt from its stored elements: the figures it makes, the record it
// writes back (byte for byte, with and without UIDs), and the damaged paths it refuses without
// touching the drawing.

#include "CablePath.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks that a cable's path survives being stored as elements and built again. The fixture draws
// two cables on a small sheet; the tests save the cable list, read it back, erase the drawn
// figures and let BuildCablePath make them anew, with a resolver that finds the ports on the
// sheet. A port that already ends a cable is refused, so old paths have to be erased before new
// ones are built. Where a test needs a registry of its own, the global ListaPuntatori is swapped
// for a local one and put back when the scope ends.
class TRegistryScope {
public:
    TRegistryScope() : FSaved(ListaPuntatori) { ListaPuntatori = &Registry; }
    // This body runs before the member Registry is destroyed, so the global is not left pointing
    // at a dead registry.
    ~TRegistryScope() { ListaPuntatori = FSaved; }
    TListPuntatori Registry;

private:
    TListPuntatori* FSaved;
};

// A source output, a tap with an input and an outlet; a cable from the source to the tap's
// input over one bend whose second segment was drawn from the tap towards the bend, and a
// cable from the outlet over a bend to an open end.
class CablePathTest : public ::testing::Test {
protected:
    // Port positions are relative to their device: the tap at (380, 80) with its input at (20, 20)
    // puts that port at (400, 100), the point expected later on the segment drawn from it.
    CablePathTest() {
        std::vector<std::unique_ptr<TPuntoContatto>> source;
        source.push_back(PortAt(std::make_unique<TPuntoContattoUscita>(), 20, 20));
        Sheet.AddDevice(QStringLiteral("SRC"), 80, 80, std::move(source));
        std::vector<std::unique_ptr<TPuntoContatto>> tap;
        tap.push_back(PortAt(std::make_unique<TPuntoContattoIngresso>(), 20, 20));
        tap.push_back(PortAt(std::make_unique<TPuntoContattoUscitaUtente>(), 60, 20));
        Sheet.AddDevice(QStringLiteral("TAP"), 380, 80, std::move(tap));
        // The final {1} picks the second segment, counted from 0, as the one drawn backwards: it
        // starts at the tap's circle and ends at the bend.
        TCavo& toTap = Sheet.DrawCable(SourceOut(), {{250, 200}}, &TapIn(), {1});
        // With no end port the path closes with a node at (600, 300), so it too has five figures:
        // port, segment, bend, segment, node.
        Sheet.DrawCable(TapOut(), {{500, 300}}, nullptr, {}, {600, 300});
        TFontSpec font;
        font.Name = QStringLiteral("Courier New");
        toTap.Label = TEtichetta::CreateForCable(&toTap, *Sheet.Cad, slText, {250, 120}, font,
                                                 QStringLiteral("25.5 m"));
    }
    TPuntoContatto& SourceOut() { return Sheet.Devices.Item(0).Points->Item(0); }
    TPuntoContatto& TapIn() { return Sheet.Devices.Item(1).Points->Item(0); }
    TPuntoContatto& TapOut() { return Sheet.Devices.Item(1).Points->Item(1); }
    // The lambda holds this, so it must not outlive the fixture. The first argument is ignored;
    // the element alone identifies the port.
    TPathPortResolver Resolver() {
        return [this](int, const TParamPuntoContatto& element) { return Sheet.FindPort(element); };
    }
    // Reads the sheet's cable list back, replaces the drawn cables by the ones read and draws
    // their paths again.
    void ReloadCables(const QByteArray& bytes, bool withUIDs) {
        TMemoryStream in(bytes);
        std::unique_ptr<TListCavi> loaded = TListCavi::LoadFromStream(in, withUIDs, Sheet.Devices.Count());
        // The old paths go while their cables still exist. This also releases the ports, which the
        // rebuild would otherwise refuse as ends of another cable.
        Sheet.EraseDrawnPaths();
        Sheet.Cables = std::move(loaded);
        for (const auto& cable : *Sheet.Cables) {
            BuildCablePath(cable->PathRecords, *cable, *Sheet.Cad, Resolver());
            // The cable to the open end was drawn without a label, hence the test for one.
            if (cable->Label) cable->Label->AttachFigure(slText, *Sheet.Cad);
            // Comes last, when the path and the label's text exist again. The cable is passed
            // twice because the record read and the figures rebuilt belong to the same object.
            TCavo::ApplyStoredUIDs(*cable, *cable);
        }
    }
    int FigureCount() const { return Sheet.Cad->FigureCount(); }

    TSegmentSheet Sheet;
};

TEST_F(CablePathTest, ARecordWithItsPathIsWrittenBackByteForByte) {
    for (const bool withUIDs : {false, true}) {
        SCOPED_TRACE(withUIDs ? "with UIDs" : "without UIDs");
        // Declared inside the loop, so the second pass starts with a fresh registry and sees no
        // entries of the first.
        TRegistryScope registry;
        const QByteArray written = Sheet.SaveCables(withUIDs);
        const int figures = FigureCount();
        // Makes sure the label is part of the record; without it the comparison below could
        // succeed while the label was lost on both sides.
        ASSERT_TRUE(written.contains("25.5 m"));
        ReloadCables(written, withUIDs);
        EXPECT_EQ(FigureCount(), figures);
        EXPECT_EQ(Sheet.SaveCables(withUIDs), written);
        // And once more from the rebuilt figures.
        ReloadCables(Sheet.SaveCables(withUIDs), withUIDs);
        EXPECT_EQ(Sheet.SaveCables(withUIDs), written);
    }
}

TEST_F(CablePathTest, TheElementsAreStoredInPathOrder) {
    TMemoryStream out;
    Sheet.Cables->Item(0).SaveToStream(Sheet.Devices, out, false, false);
    // Writing leaves the position at the end of the stream, so it has to go back before the fields
    // can be read.
    out.SetPosition(0);
    TCavoCoassiale read;
    TCavo::LoadBaseFields(read, out, false);
    ASSERT_EQ(read.PathRecords.size(), 5u);
    const char* classes[] = {"TParamPuntoContatto", "TParamSegmento", "TParamNodo", "TParamSegmento",
                             "TParamPuntoContatto"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(read.PathRecords[i]->ClassName(), QLatin1String(classes[i]));
    // The cast is unchecked, so this may be called only with 1 and 3, the places where the path
    // has segments.
    auto indexes = [&](size_t i) {
        auto* segment = static_cast<TParamSegmento*>(read.PathRecords[i].get());
        return std::make_pair(segment->StartIndex, segment->EndIndex);
    };
    // The numbers are positions in the element list: the first segment runs from element 0, the
    // source's port, to element 2, the bend.
    EXPECT_EQ(indexes(1), std::make_pair(0, 2));
    EXPECT_EQ(indexes(3), std::make_pair(4, 2)); // drawn from the tap towards the bend
    auto* last = static_cast<TParamPuntoContatto*>(read.PathRecords[4].get());
    EXPECT_EQ(last->DeviceIndex, 1);
    EXPECT_EQ(last->PortClassName, QStringLiteral("TPuntoContattoIngresso"));
    EXPECT_EQ(last->DeviceCode, QStringLiteral("TAP"));
}

TEST_F(CablePathTest, TheRebuiltPathJoinsItsFiguresAsDrawn) {
    ReloadCables(Sheet.SaveCables(false), false);
    TJCad& cad = *Sheet.Cad;
    // Taken after the reload, which replaces the whole cable list; a reference from before it
    // would dangle.
    TCavo& toTap = Sheet.Cables->Item(0);
    TCavo& toNode = Sheet.Cables->Item(1);
    ASSERT_EQ(toTap.Path.size(), 5u);
    ASSERT_EQ(toNode.Path.size(), 5u);

    // The ends are the circles the devices already have, not new figures, so the pointers must be
    // identical.
    EXPECT_EQ(toTap.Path[0], TSegmentSheet::Circle(SourceOut()));
    EXPECT_EQ(toTap.Path[4], TSegmentSheet::Circle(TapIn()));
    EXPECT_EQ(TSegmentSheet::Circle(SourceOut())->Cable(), &toTap);
    EXPECT_EQ(TSegmentSheet::Circle(TapIn())->Cable(), &toTap);
    auto* first = dynamic_cast<TPCSegmento*>(toTap.Path[1]);
    auto* bend = dynamic_cast<TPCNodo*>(toTap.Path[2]);
    auto* second = dynamic_cast<TPCSegmento*>(toTap.Path[3]);
    ASSERT_TRUE(first && bend && second);
    EXPECT_EQ(first->StartFigure(), toTap.Path[0]);
    EXPECT_EQ(first->EndFigure(), bend);
    EXPECT_EQ(second->StartFigure(), toTap.Path[4]); // the other way round, as drawn
    EXPECT_EQ(second->EndFigure(), bend);
    EXPECT_EQ(second->GetPoint(1), (TPoint{400, 100}));
    EXPECT_EQ(second->GetPoint(2), (TPoint{250, 200}));
    EXPECT_FALSE(bend->IsCableEnd());
    EXPECT_EQ(bend->Layer, cad.LayerAt(slNodi));
    for (TPCSegmento* segment : {first, second}) {
        EXPECT_EQ(segment->Cable(), &toTap);
        EXPECT_EQ(segment->Layer, cad.LayerAt(slBase));
        EXPECT_EQ(segment->PenColor, 0x00AA00u);
        EXPECT_EQ(segment->PenWidth, 2);
        EXPECT_EQ(segment->PenStyle, psDash);
        // Being linked from the path is not enough: the segment must also be in the drawing's own
        // list of figures.
        EXPECT_GE(cad.IndexOfFigure(segment), 0);
    }
    EXPECT_EQ(bend->Cable(), &toTap);

    auto* openEnd = dynamic_cast<TPCNodo*>(toNode.Path[4]);
    ASSERT_TRUE(openEnd);
    EXPECT_TRUE(openEnd->IsCableEnd());
    EXPECT_EQ(openEnd->GetPoint(1), (TPoint{600, 300}));
    EXPECT_EQ(toNode.FirstPort(), &TapOut());
    // An open end has no port, which the cable reports as null rather than as a failure.
    EXPECT_EQ(toNode.LastPort(), nullptr);
}

TEST_F(CablePathTest, DamagedPathsBuildNothing) {
    TRegistryScope registry;
    Sheet.EraseDrawnPaths();
    // The tap's outlet ends a cable again.
    Sheet.DrawCable(TapOut(), {}, nullptr, {}, {600, 300});

    // Element makers: a port end of the source's output, one of the taken outlet, one of a
    // device whose code differs from the sheet's, a segment and a node.
    TTestPortCircle* sourceCircle = TSegmentSheet::Circle(SourceOut());
    // A maker rather than a finished element, because elements are held by unique_ptr and each
    // case needs its own. Naming it twice in a list gives two elements for the same port.
    auto port = [&]() -> std::unique_ptr<TParamCavo> {
        return TParamPuntoContatto::MakeFromFigure(*sourceCircle, Sheet.Devices);
    };
    auto takenPort = [&]() -> std::unique_ptr<TParamCavo> {
        return TParamPuntoContatto::MakeFromFigure(*TSegmentSheet::Circle(TapOut()), Sheet.Devices);
    };
    // Uses the tap's input, which is free here, so that the changed device code is the reason for
    // the refusal and not a port in use.
    auto foreignPort = [&]() -> std::unique_ptr<TParamCavo> {
        std::unique_ptr<TParamPuntoContatto> element =
            TParamPuntoContatto::MakeFromFigure(*TSegmentSheet::Circle(TapIn()), Sheet.Devices);
        element->DeviceCode = QStringLiteral("OTHER");
        return element;
    };
    // The arguments are element positions, as in a stored record; the cases use -1 for an end that
    // is joined to nothing.
    auto segment = [](int32_t start, int32_t end) {
        return [=]() -> std::unique_ptr<TParamCavo> {
            auto element = std::make_unique<TParamSegmento>();
            element->StartIndex = start;
            element->EndIndex = end;
            return element;
        };
    };
    auto node = []() -> std::unique_ptr<TParamCavo> { return std::make_unique<TParamNodo>(); };
    // The fold over the comma operator runs the makers from left to right, so the elements stand
    // in the order written in the case.
    auto list = [](auto... makers) {
        return [=]() {
            std::vector<std::unique_ptr<TParamCavo>> elements;
            (elements.push_back(makers()), ...);
            return elements;
        };
    };

    struct TCase {
        const char* Name;
        std::function<std::vector<std::unique_ptr<TParamCavo>>()> Elements;
        bool StreamFailure; // else the sheet's "cable differs" failure
    };
    const TCase cases[] = {
        {"no element", list(), true},
        {"one port", list(port), true},
        {"a port and a segment", list(port, segment(0, -1)), true},
        {"two segments in a row", list(port, segment(0, 2), segment(1, 3), node, port), true},
        {"a node where a segment belongs", list(port, node, port), true},
        {"a segment at the start", list(segment(-1, 1), node, segment(1, 3)), true},
        {"the same port at both ends", list(port, segment(0, 2), port), true},
        {"a port that ends another cable", list(port, segment(0, 2), takenPort), true},
        {"a port the sheet does not have", list(port, segment(0, 2), node, segment(2, 4), foreignPort),
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int figures = FigureCount();
        // A new cable for each case, so no path can carry over from the one before.
        TCavoCoassiale cable;
        std::vector<std::unique_ptr<TParamCavo>> elements = c.Elements();
        try {
            BuildCablePath(elements, cable, *Sheet.Cad, Resolver());
            ADD_FAILURE() << "built a damaged path";
        } catch (const EStreamError&) {
            EXPECT_TRUE(c.StreamFailure);
        } catch (const EOndaError& e) {
            EXPECT_FALSE(c.StreamFailure);
            EXPECT_EQ(e.Message(), MessageText(112));
        }
        EXPECT_TRUE(cable.Path.empty());
        EXPECT_EQ(FigureCount(), figures);
        // The source's port must be released after a failure; the next case uses it again and
        // would otherwise fail for the wrong reason.
        EXPECT_EQ(sourceCircle->Cable(), nullptr);
        EXPECT_TRUE(sourceCircle->IsFree());
    }

    // A resolver's own failure passes through, with nothing built.
    const int figures = FigureCount();
    // The same cable and elements serve for the failing build and the good one below, which shows
    // that a failure leaves both usable.
    TCavoCoassiale cable;
    std::vector<std::unique_ptr<TParamCavo>> elements = list(port, segment(0, 2), node)();
    EXPECT_THROW(BuildCablePath(elements, cable, *Sheet.Cad,
                                [](int, const TParamPuntoContatto&) -> TPortFigure* {
                                    throw EOndaError(QStringLiteral("no item"));
                                }),
                 EOndaError);
    EXPECT_EQ(FigureCount(), figures);

    // A cable that has a drawn path keeps it.
    BuildCablePath(elements, cable, *Sheet.Cad, Resolver());
    ASSERT_EQ(cable.Path.size(), 3u);
    // The list has three elements but the drawing grows by two, the segment and the node, as the
    // port's circle was there already.
    EXPECT_EQ(FigureCount(), figures + 2);
    const TCablePath drawn = cable.Path;
    EXPECT_THROW(BuildCablePath(elements, cable, *Sheet.Cad, Resolver()), EOndaError);
    EXPECT_EQ(cable.Path, drawn);
    EXPECT_EQ(FigureCount(), figures + 2);
    // The cable is a local object while its figures stand in the sheet's drawing, so they are
    // removed by hand, and the port's link is cleared, before the cable goes out of scope.
    static_cast<TPCSegmento*>(cable.Path[1])->RemoveAndFree();
    static_cast<TPCNodo*>(cable.Path[2])->RemoveAndFree();
    sourceCircle->SetCable(nullptr);
}

} // namespace
