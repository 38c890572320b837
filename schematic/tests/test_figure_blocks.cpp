// Figure blocks and symbol images in memory streams: what is stored, the block's bytes (a
// golden file), UIDs kept or renewed on loading, the tagged-field forms, damaged blocks, and
// placing symbols.

#include "SheetTestSupport.h"
#include "StreamUtil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace {

// Gives back an empty array when the file can't be opened, so a caller has to check for emptiness
// first. Otherwise a missing golden file would show up as a byte mismatch.
QByteArray ReadGolden(const char* name) {
    QFile file(QStringLiteral(ONDA_TEST_DATA "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// GoogleTest builds a new fixture for each test, so figures, selections and UIDs left in Source or
// Target never reach the next test. Within one test both drawings are shared by all table cases,
// which is why the loops reset the selection or re-read the figure count.
class FigureBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        RegisterMarkedClasses();
        Source = std::make_unique<TJCad>(nullptr, nullptr, nullptr, nullptr);
        Target = std::make_unique<TJCad>(nullptr, nullptr, nullptr, nullptr);
    }

    // The two figures of the golden block, on layer 8 of the source, both selected.
    void MakeGoldenFigures() {
        // The coordinates, names and UIDs set here are part of the bytes compared with the golden
        // file, and other tests repeat them as expected values. Changing one means regenerating
        // that file and adjusting those tests.
        Line = AddLine(*Source, slDraw, 10, 20, 110, 70);
        Line->SetName(QStringLiteral("L1"));
        SetUID(*Line, QStringLiteral("7"));
        Box = AddBox(*Source, slDraw, 200, 100, 260, 140);
        Box->SetName(QStringLiteral("R1"));
        // The two UIDs differ in length, so their stored fields do too: tag, "7" and the end byte
        // take 3 bytes, tag, "12" and the end byte take 4. A reader that assumed a fixed width
        // would fail on the second.
        SetUID(*Box, QStringLiteral("12"));
        Source->SelectFigures({Line, Box});
        // ASSERT_TRUE returns from the enclosing function on failure, so this helper has to return
        // void. StoreSelection depends on these flags, hence the check before any test goes on.
        ASSERT_TRUE(Line->Selected);
        ASSERT_TRUE(Box->Selected);
    }

    std::unique_ptr<TJCad> Source;
    std::unique_ptr<TJCad> Target;
    // Borrowed pointers into Source, null until MakeGoldenFigures has run. Nothing in the tests
    // deletes them.
    TMarkedLine* Line = nullptr;
    TMarkedRectangle* Box = nullptr;
};

TEST_F(FigureBlocksTest, NothingToStoreLeavesAnEmptyStreamThatLoadsNothing) {
    TMarkedLine* onDraw = AddLine(*Source, slDraw, 0, 0, 50, 50);
    AddLine(*Source, slSfondo, 0, 0, 50, 50);
    struct TCase {
        const char* Name;
        bool Select;
        int Layer;
        bool ByLayer;
    };
    // ByLayer picks the store method: StoreLayer ignores the selection, StoreSelection needs
    // selected figures on the layer given. Layers 42 and -1 check that a number outside the
    // drawing counts as nothing to store and is no error.
    const TCase cases[] = {
        {"no selection at all", false, slDraw, false},
        {"selection only on another layer", true, slTextDraw, false},
        {"layer without figures", false, slTextDraw, true},
        {"layer number outside the drawing", false, 42, true},
        {"negative layer number", true, -1, false},
    };
    for (const TCase& c : cases) {
        // Source is shared by the cases, so the selection made by an earlier one has to be cleared
        // here.
        Source->DeselectAllLayers();
        if (c.Select) Source->SelectFigure(onDraw);
        TMSBlock block;
        // Old content shows that a store with nothing to write still empties the stream. If
        // "stale" survived, the load below would try to read it as a block.
        block.Bytes() = "stale";
        const int stored = c.ByLayer ? block.StoreLayer(false, c.Layer, *Source)
                                     : block.StoreSelection(false, c.Layer, *Source);
        EXPECT_EQ(stored, 0) << c.Name;
        EXPECT_EQ(block.Size(), 0) << c.Name;
        const int before = Target->FigureCount();
        // A wholly empty stream is a valid input that yields no figures, unlike a damaged one,
        // which throws.
        EXPECT_TRUE(block.LoadIntoDrawing(slDraw, *Target).empty()) << c.Name;
        EXPECT_EQ(Target->FigureCount(), before) << c.Name;
    }
}

TEST_F(FigureBlocksTest, GoldenBlockWithUIDs) {
    MakeGoldenFigures();
    TMSBlock block;
    // The result is 1 although two figures are selected, so it tells that a block was written and
    // is not a figure count.
    ASSERT_EQ(block.StoreSelection(true, slDraw, *Source), 1);
    // Storing rewinds the stream, so a load can follow without a seek.
    EXPECT_EQ(block.Position(), 0);
    const QByteArray golden = ReadGolden("block_two_figures_uids.bin");
    // Stops here when the golden file is missing or unreadable, before the comparison can report a
    // misleading difference.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(block.Bytes(), golden);

    // The head in the application's tagged fields, then the block record of the CAD encoding.
    const QByteArray head = Tag(1, I32(2)) + Tag(2, QByteArray(1, '\1')) + Tag(3, ZText("7")) +
                            Tag(3, ZText("12")) + ZText("TBlock") + ZText("");
    // The head is 22 bytes long: 5 for the count, 2 for the flag, 3 and 4 for the UIDs, 7 for the
    // class name with its end byte and 1 for the empty block name.
    EXPECT_EQ(golden.left(head.size()), head);
    // Each member's record has its class name directly followed by the figure's own name, both
    // ended by a zero byte.
    EXPECT_TRUE(golden.contains(ZText("TMarkedLine") + ZText("L1")));
    EXPECT_TRUE(golden.contains(ZText("TMarkedRectangle") + ZText("R1")));
    EXPECT_LT(golden.indexOf("TMarkedLine"), golden.indexOf("TMarkedRectangle")); // drawing order
}

TEST_F(FigureBlocksTest, TheBlockBeginsWithCountAndFlag) {
    struct TCase {
        int Figures;
        bool UIDs;
    };
    const TCase cases[] = {{1, false}, {1, true}, {3, false}, {3, true}};
    for (const TCase& c : cases) {
        // A fresh drawing for each case keeps the layer at exactly c.Figures lines. With a shared
        // one the counts would add up from case to case.
        TJCad drawing(nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < c.Figures; ++i)
            AddLine(drawing, slTextDraw, i, 0, i + 10, 10);
        TMSBlock block;
        ASSERT_EQ(block.StoreLayer(c.UIDs, slTextDraw, drawing), 1);
        const QByteArray expected = Tag(1, I32(c.Figures)) + Tag(2, QByteArray(1, c.UIDs ? '\1' : '\0'));
        // Seven bytes cover the tagged count (1 + 4) and the tagged flag (1 + 1). The UID list,
        // when there is one, starts at offset 7.
        EXPECT_EQ(block.Bytes().left(7), expected) << c.Figures << " " << c.UIDs;
        // A figure whose UID was never set is stored as "0".
        if (c.UIDs) {
            // Tag, '0' and the end byte make the 3 bytes at offsets 7 to 9. This looks at the
            // first figure's field, whatever the count.
            EXPECT_EQ(block.Bytes().mid(7, 3), Tag(3, ZText("0")));
        }
    }
}

TEST_F(FigureBlocksTest, StoredWithUIDsTheFiguresComeBackWithThem) {
    MakeGoldenFigures();
    TMSBlock block;
    ASSERT_EQ(block.StoreSelection(true, slDraw, *Source), 1);
    EXPECT_EQ(Source->FigureCount(), 2); // the source keeps its figures
    // Storing must not leave the source figure attached to some other layer, so its layer pointer
    // is compared with the one it was created on.
    EXPECT_EQ(Line->Layer, Source->LayerAt(slDraw));

    const std::vector<TFigure*> loaded = block.LoadIntoDrawing(slDraw, *Target);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(Target->FigureCount(), 2); // the temporary block is gone
    // The returned vector has the same pointers, in the same order, as the drawing. They point to
    // figures held by Target, so the caller must not delete them.
    EXPECT_EQ(Target->FigureAt(0), loaded[0]);
    EXPECT_EQ(Target->FigureAt(1), loaded[1]);
    EXPECT_EQ(GetUID(*loaded[0]), QStringLiteral("7"));
    EXPECT_EQ(GetUID(*loaded[1]), QStringLiteral("12"));
    EXPECT_EQ(loaded[0]->ClassName(), QStringLiteral("TMarkedLine"));
    EXPECT_EQ(loaded[1]->ClassName(), QStringLiteral("TMarkedRectangle"));
    EXPECT_EQ(loaded[0]->Name(), QStringLiteral("L1"));
    EXPECT_EQ(ExtentOf(*loaded[0]), (TRect{10, 20, 110, 70}));
    EXPECT_EQ(ExtentOf(*loaded[1]), (TRect{200, 100, 260, 140}));
    // The source figures were selected when stored, yet selection and grips must not travel with
    // the block. Layer and Drawing have to point into Target, since pointers left over from Source
    // would dangle once that drawing is gone.
    for (TFigure* figure : loaded) {
        EXPECT_FALSE(figure->Selected);
        EXPECT_TRUE(figure->Grips().empty());
        EXPECT_EQ(figure->Layer, Target->LayerAt(slDraw));
        EXPECT_EQ(figure->Drawing, Target.get());
        EXPECT_EQ(figure->InspectorObject, nullptr); // made when first shown
    }
    EXPECT_EQ(Target->GripCount(), 0);
}

TEST_F(FigureBlocksTest, StoredWithoutUIDsTheFiguresGetNewDistinctOnes) {
    MakeGoldenFigures();
    TMSBlock block;
    ASSERT_EQ(block.StoreSelection(false, slDraw, *Source), 1);
    const std::vector<TFigure*> first = block.LoadIntoDrawing(slDraw, *Target);
    // The same block is loaded again without a seek, which works because a load leaves the stream
    // rewound.
    const std::vector<TFigure*> second = block.LoadIntoDrawing(slDraw, *Target);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // The set starts with the source's UIDs, and insert reports false for a value already present.
    // The four loaded figures therefore have to differ from the originals as well as from each
    // other, giving six distinct values at the end.
    std::set<QString> uids{QStringLiteral("7"), QStringLiteral("12")};
    for (TFigure* figure : first)
        EXPECT_TRUE(uids.insert(GetUID(*figure)).second);
    for (TFigure* figure : second)
        EXPECT_TRUE(uids.insert(GetUID(*figure)).second);
    EXPECT_EQ(Target->FigureCount(), 4);
}

TEST_F(FigureBlocksTest, StoreFigureAndStoreLayerKeepDrawingOrder) {
    TMarkedLine* a = AddLine(*Source, slTextDraw, 0, 0, 10, 10);
    // This line sits between the other two in the drawing but on another layer. StoreLayer has to
    // skip it and still keep A before C.
    AddLine(*Source, slDraw, 0, 0, 20, 20);
    TMarkedLine* c = AddLine(*Source, slTextDraw, 0, 0, 30, 30);
    SetUID(*a, QStringLiteral("A"));
    SetUID(*c, QStringLiteral("C"));

    TMSBlock layer;
    ASSERT_EQ(layer.StoreLayer(true, slTextDraw, *Source), 1);
    std::vector<TFigure*> loaded = layer.LoadIntoDrawing(slTextDraw, *Target);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(GetUID(*loaded[0]), QStringLiteral("A"));
    EXPECT_EQ(GetUID(*loaded[1]), QStringLiteral("C"));
    EXPECT_EQ(ExtentOf(*loaded[1]), (TRect{0, 0, 30, 30}));

    TMSBlock one;
    ASSERT_EQ(one.StoreFigure(true, *c, *Source), 1);
    // StoreFigure writes the same block form with a count of 1, so LoadIntoDrawing reads it back
    // like any other block.
    EXPECT_EQ(one.Bytes().left(5), Tag(1, I32(1)));
    loaded = one.LoadIntoDrawing(slTextDraw, *Target);
    ASSERT_EQ(loaded.size(), 1u);
    // Target already has a figure with UID "C" from the layer load above. Loading with UIDs keeps
    // the stored value even then, so a drawing can end up with two figures of the same UID.
    EXPECT_EQ(GetUID(*loaded[0]), QStringLiteral("C"));
}

TEST_F(FigureBlocksTest, FiguresWithoutUIDsAreStoredAsZeroAndLoadWithoutOne) {
    // A plain TLine rather than a marked one. Its UID field is still written, as "0", so the list
    // keeps one entry per member and later UIDs stay matched with their figures.
    Source->AddFigure(std::make_unique<TLine>(0, 0, 10, 10, 1, psSolid, 0, rsNone, Source->LayerAt(slDraw),
                                              true, Source.get()));
    TMSBlock block;
    ASSERT_EQ(block.StoreLayer(true, slDraw, *Source), 1);
    EXPECT_EQ(block.Bytes().mid(7, 3), Tag(3, ZText("0")));
    const std::vector<TFigure*> loaded = block.LoadIntoDrawing(slDraw, *Target);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->ClassName(), QStringLiteral("TLine"));
}

TEST_F(FigureBlocksTest, TheTaggedFieldFormRoundTrips) {
    MakeGoldenFigures();
    TMSBlock block;
    ASSERT_EQ(block.StoreSelection(true, slDraw, *Source), 1);
    TMemoryStream record;
    // A 5-byte field in front (tag 6 and a 32-bit value) makes the block start at offset 5, which
    // shows that saving appends at the current position. It also serves as the wrong tag further
    // down.
    StreamUtil::WriteTaggedInt(6, record, 99);
    block.SaveToStream(record);
    // Tag 7 carries the block's length in bytes, and the raw block follows at offset 10 (5 for the
    // leading field, 5 for tag and length).
    EXPECT_EQ(record.Bytes().mid(5, 5), Tag(7, I32(int32_t(block.Size()))));
    EXPECT_EQ(record.Bytes().mid(10), block.Bytes());

    // Reading starts at the current position, so the stream has to be set to the tag 7 field
    // first.
    record.SetPosition(5);
    const std::unique_ptr<TMSBlock> back = TMSBlock::LoadFromTaggedStream(record);
    EXPECT_EQ(back->Bytes(), block.Bytes());
    // The block read back is rewound, ready for LoadIntoDrawing.
    EXPECT_EQ(back->Position(), 0);
    EXPECT_EQ(back->LoadIntoDrawing(slDraw, *Target).size(), 2u);

    record.SetPosition(0); // tag 6 where 7 is expected
    EXPECT_THROW(TMSBlock::LoadFromTaggedStream(record), EStreamError);
    TMemoryStream cut(Tag(7, I32(1000)) + QByteArray(10, 'x')); // a length past the bytes present
    EXPECT_THROW(TMSBlock::LoadFromTaggedStream(cut), EStreamError);
}

// Damaged blocks raise the stream error and leave the drawing as it was.
TEST_F(FigureBlocksTest, DamagedBlocksAreRefusedWithoutTouchingTheDrawing) {
    MakeGoldenFigures();
    TMSBlock good;
    ASSERT_EQ(good.StoreSelection(true, slDraw, *Source), 1);
    const QByteArray bytes = good.Bytes();
    // Marks where the UID list ends and the block record begins. For the golden figures that is
    // offset 14: 7 for count and flag, then 3 and 4 for the UIDs.
    const int record = bytes.indexOf(ZText("TBlock"));
    ASSERT_GT(record, 0);
    // The pieces can now be recombined: offsets 0 to 4 are the count, 5 and 6 the flag, uidPart
    // the UID fields, and blockRecord everything from "TBlock" on.
    const QByteArray uidPart = bytes.mid(7, record - 7);
    const QByteArray blockRecord = bytes.mid(record);

    // A valid record of a known class that is not a block. It must raise the error, whereas an
    // unknown class name in the same place just loads nothing.
    TMemoryStream lineRecord;
    Line->SaveToStream(lineRecord);

    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    // Each case spoils one thing and keeps the rest valid. The huge count is tried with and
    // without UIDs, because with flag 0 there is no UID list that could run out. With three UIDs
    // announced, the reader meets the 'T' of "TBlock" where a third tag 3 should be. The cut at
    // record + 12 leaves the class name (7 bytes), the empty name (1) and 4 bytes more.
    const TCase cases[] = {
        {"negative count", Tag(1, I32(-1)) + bytes.mid(5)},
        {"count beyond the bytes present", Tag(1, I32(0x7FFFFFFF)) + bytes.mid(5)},
        {"count beyond the bytes present, no UIDs",
         Tag(1, I32(0x7FFFFFFF)) + Tag(2, QByteArray(1, '\0')) + blockRecord},
        {"wrong first tag", Tag(4, I32(2)) + bytes.mid(5)},
        {"wrong flag tag", bytes.left(5) + Tag(9, QByteArray(1, '\1')) + bytes.mid(7)},
        {"UID without its end", bytes.left(7) + Tag(3, QByteArray("7"))},
        {"more UIDs announced than stored", Tag(1, I32(3)) + bytes.mid(5, 2) + uidPart + blockRecord},
        {"a figure in place of the block", bytes.left(record) + lineRecord.Bytes()},
        {"block record cut inside its base", bytes.left(record + 12)},
        {"more members than announced", Tag(1, I32(1)) + Tag(2, QByteArray(1, '\0')) + blockRecord},
    };
    for (const TCase& c : cases) {
        TMSBlock block;
        block.Bytes() = c.Bytes;
        // Read anew for each case, so that a figure wrongly added by one case is not reported
        // again by the following ones.
        const int before = Target->FigureCount();
        EXPECT_THROW(block.LoadIntoDrawing(slDraw, *Target), EStreamError) << c.Name;
        EXPECT_EQ(Target->FigureCount(), before) << c.Name;
        // The stream is rewound on the error path too, so a refused block is left in the same
        // state as one that loaded.
        EXPECT_EQ(block.Position(), 0) << c.Name;
    }
}

// Every cut of a good block either loads at most its figures or is refused whole.
TEST_F(FigureBlocksTest, EveryTruncationLoadsWholeFiguresOrNothing) {
    MakeGoldenFigures();
    TMSBlock good;
    ASSERT_EQ(good.StoreSelection(true, slDraw, *Source), 1);
    // Starts at 1 because an empty stream is a valid input with its own test, and stops one byte
    // short of the full block.
    for (int n = 1; n < good.Size(); ++n) {
        TMSBlock block;
        block.Bytes() = good.Bytes().left(n);
        const int before = Target->FigureCount();
        try {
            const std::vector<TFigure*> loaded = block.LoadIntoDrawing(slDraw, *Target);
            // Some cuts may be accepted, so the test does not fix which ones throw. It requires
            // that the drawing grows by exactly the figures returned, and not at all after an
            // error.
            EXPECT_LE(loaded.size(), 2u) << n;
            EXPECT_EQ(Target->FigureCount(), before + int(loaded.size())) << n;
        } catch (const EStreamError&) {
            EXPECT_EQ(Target->FigureCount(), before) << n;
        }
    }
}

TEST_F(FigureBlocksTest, AnUnknownBlockClassLoadsNothing) {
    TMSBlock block;
    // The head is valid and only the class name is unknown. That counts as nothing to load rather
    // than damage, so the result is empty and no error is raised.
    block.Bytes() =
        Tag(1, I32(1)) + Tag(2, QByteArray(1, '\0')) + ZText("TNoSuchFigure") + QByteArray(20, 'x');
    EXPECT_TRUE(block.LoadIntoDrawing(slDraw, *Target).empty());
    EXPECT_EQ(Target->FigureCount(), 0);
}

// ---- symbol images ------------------------------------------------------------------------

TEST_F(FigureBlocksTest, SymbolImageRecordRoundTrips) {
    std::unique_ptr<TMSImmagine> image = MakeSymbol(*Source, QStringLiteral("Amp"), 0, 0);
    // Four different values, so swapped fields would show. One is negative to check the sign, and
    // 70000 does not fit in 16 bits: a narrower field would bring it back as 4464.
    image->Left = -5;
    image->Top = 10;
    image->Right = 300;
    image->Bottom = 70000;
    TMemoryStream record;
    image->SaveToStream(record);
    // The record is class name, version, the four bounds as tags 3 to 6, then the image length as
    // tag 7 followed by the raw bytes.
    const QByteArray expectedHead = Tag(1, ZText("TMSImmagine")) + Tag(2, ZText("1.0")) + Tag(3, I32(-5)) +
                                    Tag(4, I32(10)) + Tag(5, I32(300)) + Tag(6, I32(70000)) +
                                    Tag(7, I32(int32_t(image->Size())));
    EXPECT_EQ(record.Bytes(), expectedHead + image->Bytes());

    record.SetPosition(0);
    const std::unique_ptr<TMSImmagine> back = TMSImmagine::LoadFromStream(record);
    EXPECT_EQ(back->Bytes(), image->Bytes());
    EXPECT_EQ((TRect{back->Left, back->Top, back->Right, back->Bottom}), (TRect{-5, 10, 300, 70000}));
    // Width is Right - Left, 300 - (-5) = 305, and height is Bottom - Top, 70000 - 10 = 69990.
    // Neither adds one for the edge.
    EXPECT_EQ(back->Width(), 305);
    EXPECT_EQ(back->Height(), 69990);
    // Loading consumes exactly its own record, so whatever follows in the same stream can be read
    // next.
    EXPECT_EQ(record.Position(), record.Size());

    const std::unique_ptr<TMSImmagine> copy = back->Clone();
    EXPECT_EQ(copy->Bytes(), image->Bytes());
    EXPECT_EQ((TRect{copy->Left, copy->Top, copy->Right, copy->Bottom}), (TRect{-5, 10, 300, 70000}));
    copy->Bytes()[0] = 'Z';
    EXPECT_NE(copy->Bytes(), back->Bytes()); // a copy, not shared

    EXPECT_EQ(TMSImmagine::GetVersion(), QStringLiteral("1.0"));
    TMSImmagine fresh;
    EXPECT_EQ(fresh.Size(), 0);
    EXPECT_EQ((TRect{fresh.Left, fresh.Top, fresh.Right, fresh.Bottom}), (TRect{0, 0, 0, 0}));
}

TEST_F(FigureBlocksTest, SymbolImageRecordChecksItsClassNameOnly) {
    // A valid remainder of 27 bytes: four bounds fields of 5 bytes each, the length field with 2,
    // and the two bytes "ab".
    const QByteArray tail =
        Tag(3, I32(1)) + Tag(4, I32(2)) + Tag(5, I32(3)) + Tag(6, I32(4)) + Tag(7, I32(2)) + "ab";
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Accepted;
    };
    // tail.mid(5) drops the first bounds field, so tag 4 arrives where tag 3 is due. tail.left(20)
    // keeps the four bounds and gets a new length field that promises far more than the two bytes
    // present.
    const TCase cases[] = {
        {"version 1.0", Tag(1, ZText("TMSImmagine")) + Tag(2, ZText("1.0")) + tail, true},
        {"another version", Tag(1, ZText("TMSImmagine")) + Tag(2, ZText("2.0")) + tail, true},
        {"another class", Tag(1, ZText("TMSBlock")) + Tag(2, ZText("1.0")) + tail, false},
        {"a tag out of order", Tag(1, ZText("TMSImmagine")) + Tag(2, ZText("1.0")) + tail.mid(5), false},
        {"stream length past the end",
         Tag(1, ZText("TMSImmagine")) + Tag(2, ZText("1.0")) + tail.left(20) + Tag(7, I32(0x7FFFFFF0)) + "ab",
         false},
        {"cut in the class name", Tag(1, QByteArray("TMSImm")), false},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream(c.Bytes);
        if (c.Accepted) {
            const std::unique_ptr<TMSImmagine> image = TMSImmagine::LoadFromStream(stream);
            EXPECT_EQ(image->Bytes(), QByteArray("ab")) << c.Name;
            // Bottom comes from tag 6, the last of the bounds, so the value 4 shows that the
            // fields before the image were read in step.
            EXPECT_EQ(image->Bottom, 4) << c.Name;
        } else {
            EXPECT_THROW(TMSImmagine::LoadFromStream(stream), EStreamError) << c.Name;
        }
    }
}

TEST_F(FigureBlocksTest, PlacedSymbolsTakeTheirTopLeftFromThePoint) {
    struct TCase {
        int32_t StoredX, StoredY;
        int Layer;
        int ExpectedLayer;
    };
    // StoredX and StoredY shift the symbol before it is saved, and the placed extent must not
    // depend on them. A symbol stored at (500, -300) and placed at left 40, top 120 moves by
    // (-460, 420).
    const TCase cases[] = {
        {0, 0, slBase, slBase},       {500, -300, slBase, slBase},
        {-7, 13, slSfondo, slSfondo}, {40, 120, 99, slBase}, // not a layer of the drawing: layer 0
        {40, 120, -1, slBase},
    };
    for (const TCase& c : cases) {
        TJCad drawing(nullptr, nullptr, nullptr, nullptr);
        // The symbol's record names no layer of its own, so the layer given decides.
        TBlock block(nullptr, nullptr);
        block.BlockName = QStringLiteral("Amp");
        // One horizontal line of 60 and one vertical line of 40 from the same corner give the
        // block an extent of 60 by 40.
        block.AddFigure(std::make_unique<TLine>(0, 0, 60, 0, 1, psSolid, 0, rsNone, nullptr, true, nullptr));
        block.AddFigure(std::make_unique<TLine>(0, 0, 0, 40, 1, psSolid, 0, rsNone, nullptr, true, nullptr));
        block.MoveBy(c.StoredX, c.StoredY);
        TMSImmagine image;
        block.SaveToStream(image);

        // A selected figure on the layer where the symbol will land, so the test can see that
        // placing clears that layer's selection.
        TMarkedLine* other = AddLine(drawing, c.ExpectedLayer, 0, 0, 5, 5);
        drawing.SelectFigure(other);
        ASSERT_TRUE(other->Selected);

        // The point is passed as top, then left. Top 120 and left 40 with the 60 by 40 symbol give
        // the rectangle 40, 120, 100, 160.
        TFigure* placed = PlaceSymbolBlock(image, c.Layer, drawing, 120, 40);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(ExtentOf(*placed), (TRect{40, 120, 100, 160})) << c.StoredX << "," << c.StoredY;
        EXPECT_EQ(placed->Layer, drawing.LayerAt(c.ExpectedLayer)) << c.Layer;
        EXPECT_EQ(drawing.FigureAt(drawing.FigureCount() - 1), placed);
        // The handle is appended to the block name, so a symbol with handle 12 would be called
        // "Amp12". Placing the same symbol again then gives another name.
        EXPECT_EQ(placed->Name(), QStringLiteral("Amp") + QString::number(placed->Handle()));
        EXPECT_EQ(placed->InspectorObject, nullptr); // made when first shown
        // This call has to come before the next check, because InspectorObject is null until the
        // inspector is asked for.
        ASSERT_NE(placed->EnsureInspector(), nullptr);
        EXPECT_EQ(placed->InspectorObject->Find(QStringLiteral("Name"))->Value->StrValue, placed->Name());
        EXPECT_FALSE(placed->Selected);
        EXPECT_FALSE(other->Selected) << c.Layer; // the layer's selection was cleared
        EXPECT_EQ(image.Position(), 0);
    }
}

TEST_F(FigureBlocksTest, SymbolsAtTheStoredOriginAndOutsideTheDrawing) {
    std::unique_ptr<TMSImmagine> image = MakeSymbol(*Source, QStringLiteral("Tap"), 300, 200);
    // The image's own Left and Top give the target corner here: 25 + 60 = 85 and 35 + 40 = 75 for
    // the far edges.
    image->Left = 25;
    image->Top = 35;
    TFigure* placed = PlaceSymbolAtStoredOrigin(*image, slBase, *Target);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(ExtentOf(*placed), (TRect{25, 35, 85, 75}));

    // A figure for the ghost: not in the drawing, moved, and given a new UID when it has one.
    const int before = Target->FigureCount();
    // Here the point is passed as left, then top, the reverse of PlaceSymbolBlock. The caller owns
    // the returned figure, and the drawing's count stays as it was.
    std::unique_ptr<TFigure> loose = LoadSymbolFigureAt(*image, 10, 20, *Target, slBase);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(Target->FigureCount(), before);
    EXPECT_EQ(ExtentOf(*loose), (TRect{10, 20, 70, 60}));

    TMarkedLine* marked = AddLine(*Source, slBase, 100, 100, 150, 130);
    SetUID(*marked, QStringLiteral("5"));
    TMSImmagine lineImage;
    // A bare figure record can serve as a symbol image; it does not have to be a block.
    marked->SaveToStream(lineImage);
    std::unique_ptr<TFigure> first = LoadSymbolFigureAt(lineImage, 0, 0, *Target, slBase);
    std::unique_ptr<TFigure> second = LoadSymbolFigureAt(lineImage, 0, 0, *Target, slBase);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The line spans 50 by 30, from (100, 100) to (150, 130), so moving its corner to the origin
    // gives 0, 0, 50, 30.
    EXPECT_EQ(ExtentOf(*first), (TRect{0, 0, 50, 30}));
    EXPECT_NE(GetUID(*first), QStringLiteral("5"));
    EXPECT_NE(GetUID(*first), GetUID(*second));
    // A symbol that is no block is named after its handle alone.
    TFigure* plain = PlaceSymbolBlock(lineImage, slBase, *Target, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Name(), QString::number(plain->Handle()));
}

TEST_F(FigureBlocksTest, EmptyUnknownAndDamagedSymbolsPlaceNothing) {
    TMSImmagine empty;
    // An empty image and an unknown class both give a null result without an error, so callers
    // have to check the pointer as well as catch EStreamError.
    EXPECT_EQ(PlaceSymbolBlock(empty, slBase, *Target, 0, 0), nullptr);
    EXPECT_EQ(LoadSymbolFigureAt(empty, 0, 0, *Target, slBase), nullptr);

    TMSImmagine unknown;
    unknown.Bytes() = ZText("TNoSuchFigure") + QByteArray(30, '\0');
    EXPECT_EQ(PlaceSymbolBlock(unknown, slBase, *Target, 0, 0), nullptr);

    std::unique_ptr<TMSImmagine> good = MakeSymbol(*Source, QStringLiteral("Amp"), 0, 0);
    TMSImmagine cut;
    // Half of a valid record keeps a known class name but lacks the data after it, which is damage
    // and must throw.
    cut.Bytes() = good->Bytes().left(good->Size() / 2);
    EXPECT_THROW(PlaceSymbolBlock(cut, slBase, *Target, 0, 0), EStreamError);
    EXPECT_EQ(cut.Position(), 0);
    // Checked once at the end, so it covers all the calls above: none of them may leave a figure
    // behind, not even the one that threw.
    EXPECT_EQ(Target->FigureCount(), 0);
}

} // namespace
