// Layers (names, view state, inspector, record) and grips.

#include "FigureStream.h"
#include "FigureTestHost.h"
#include "Layers.h"

#include <gtest/gtest.h>

namespace {

// Checks a layer by three routes to its name and view state: the constructor, its tagged record
// and its inspector object. The inspector object exists only after BuildInspector on a layer that
// was given an inspector, so tests build it first and Prop returns null when there is none.
// Changes go in through ApplyInspectorChange by property name, and the recording inspector lists
// the notifications that come out. Records are written field by field to a memory stream, which
// has to be rewound before loading. The last test covers the hit area of a single grip.
TProperty* Prop(TLayer& layer, const char* name) {
    return layer.InspectorObject() ? layer.InspectorObject()->Find(QString::fromLatin1(name)) : nullptr;
}

TEST(Layers, NamesAreCutToTwentyCharactersWhereverTheyAreSet) {
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    TRecordingInspector inspector;
    TLayer layer(longName, &inspector);
    EXPECT_EQ(layer.Name(), longName.left(20));

    TMemoryStream record;
    layer.SaveToStream(record);
    record.SetPosition(0);
    EXPECT_EQ(TLayer::LoadFromStream(record, nullptr, nullptr)->Name(), longName.left(20));

    layer.BuildInspector();
    TPropertyValue value;
    // 26 letters, of which t is the twentieth and the last to be kept.
    value.StrValue = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    layer.ApplyInspectorChange(QStringLiteral("Name"), value);
    EXPECT_EQ(layer.Name(), QStringLiteral("abcdefghijklmnopqrst"));
}

TEST(Layers, TheBaseLayerNameIsReadOnlyAlsoWhenAUserLayerTakesIt) {
    TRecordingInspector inspector;
    TLayer base(QStringLiteral("Base Layer"), &inspector);
    base.BuildInspector();
    ASSERT_NE(Prop(base, "Name"), nullptr);
    EXPECT_TRUE(Prop(base, "Name")->ReadOnly);

    TLayer user(QStringLiteral("Draw"), &inspector);
    user.BuildInspector();
    EXPECT_FALSE(Prop(user, "Name")->ReadOnly);
    TPropertyValue value;
    value.StrValue = QStringLiteral("Base Layer");
    user.ApplyInspectorChange(QStringLiteral("Name"), value);
    // The inspector object is built again after the rename, and the flag checked next belongs to
    // this new object.
    user.BuildInspector();
    EXPECT_TRUE(Prop(user, "Name")->ReadOnly);
    // Properties in their order, with the view-state choices.
    ASSERT_EQ(user.InspectorObject()->Count(), 2);
    EXPECT_EQ(user.InspectorObject()->Property(1)->Name, QStringLiteral("ViewState"));
    // Items belongs to the enum property only, hence the cast. The order of the texts matters,
    // since the state is stored as a number: UnVisible is 1 and Flue is 2.
    EXPECT_EQ(static_cast<TEnumProperty*>(user.InspectorObject()->Property(1))->Items,
              (QStringList{"Visible", "UnVisible", "Flue"}));
}

TEST(Layers, OnlyRealChangesNotifyTheDrawing) {
    TRecordingInspector inspector;
    TLayer layer(QStringLiteral("Text"), &inspector);
    layer.BuildInspector();
    TPropertyValue value;
    value.ByteValue = vsVisible;
    // A new layer is already visible, so this sets what is there and must stay silent.
    layer.ApplyInspectorChange(QStringLiteral("ViewState"), value); // same value
    EXPECT_TRUE(inspector.Changes.empty());
    value.ByteValue = vsFlue;
    layer.ApplyInspectorChange(QStringLiteral("ViewState"), value);
    ASSERT_EQ(inspector.Changes.size(), 1u);
    EXPECT_EQ(inspector.Changes[0].second, QStringLiteral("Text")); // the layer's name
    EXPECT_EQ(layer.ViewState, vsFlue);

    value.StrValue = QStringLiteral("Text"); // a rename to the same name still notifies
    layer.ApplyInspectorChange(QStringLiteral("Name"), value);
    EXPECT_EQ(inspector.Changes.size(), 2u);
    // A name that is no property of a layer is ignored: the count stays at 2.
    layer.ApplyInspectorChange(QStringLiteral("Colour"), value);
    EXPECT_EQ(inspector.Changes.size(), 2u);

    // Copies the layer's present state back into the inspector's property.
    layer.RefreshInspector();
    EXPECT_EQ(Prop(layer, "ViewState")->Value->ByteValue, vsFlue);
}

TEST(Layers, WithoutInspectorNoObjectIsBuilt) {
    TLayer layer(QStringLiteral("Draw"), nullptr);
    // With a null inspector both calls must do nothing and leave the object null.
    layer.BuildInspector();
    layer.RefreshInspector();
    EXPECT_EQ(layer.InspectorObject(), nullptr);
}

TEST(Layers, RecordReadsNameAndStateAndSkipsFieldsItDoesNotKnow) {
    TMemoryStream record;
    WriteTagText(180, record, QStringLiteral("Draw"));
    WriteTagByte(90, record, 2);
    // Fields of other widths in between: each is read past by its tag's width.
    WriteTagInt(20, record, 77);
    WriteTagWord(130, record, 0x5A5A);
    // If the block were not skipped by its length, its first byte 180 would be read as the name
    // tag and the layer would be called x. The cast is needed because 180 may not fit a plain
    // char.
    const char block[3] = {char(180), 'x', 0}; // bytes that would look like a name
    WriteTagBlock(160, record, block, 3);
    WriteTagDouble(225, record, 1.5);
    // Also a byte field, but not the state's tag 90: the 1 must not replace the state 2 read
    // before.
    WriteTagByte(91, record, 1);
    record.SetPosition(0);
    TPCDrawEngine engine;
    const auto layer = TLayer::LoadFromStream(record, &engine, nullptr);
    EXPECT_EQ(layer->Name(), QStringLiteral("Draw"));
    EXPECT_EQ(layer->ViewState, vsFlue);
    EXPECT_EQ(layer->Engine, &engine);
    // Reaching the exact end shows that no skipped field was read too short or too long.
    EXPECT_EQ(record.Position(), record.Size());
}

TEST(Layers, RecordWrittenIsTextThenState) {
    TLayer layer(QStringLiteral("Sfondo"), nullptr);
    layer.ViewState = vsUnVisible;
    TMemoryStream record;
    layer.SaveToStream(record);
    // Tag 180, six letters and a NUL, then tag 90 with state 1: 1 + 6 + 1 + 1 + 1 = 10 bytes.
    EXPECT_EQ(record.Bytes(), QByteArray("\xB4Sfondo\0\x5A\x01", 10));
}

TEST(Layers, CutRecordIsAnError) {
    // The literal is split because D is a hex digit and would be drawn into the escape.
    TMemoryStream record(QByteArray("\xB4"
                                    "Dra",
                                    4)); // a name without its NUL
    EXPECT_THROW(TLayer::LoadFromStream(record, nullptr, nullptr), EStreamError);
    // Tag 21 with only two bytes behind it, fewer than its value needs.
    TMemoryStream shortInt(QByteArray("\x15\x01\x02", 3));
    EXPECT_THROW(TLayer::LoadFromStream(shortInt, nullptr, nullptr), EStreamError);
}

TEST(Grips, ContainIsInclusiveWithinTheTolerance) {
    const TModPoint grip(nullptr, gkBox, gsSquare, 0xFF0000, 5, 100, 100, 1);
    struct TCase {
        int32_t X, Y;
        bool Inside;
    };
    // The area is a square, not a circle: (105, 95) is about 7 away from the centre and still
    // inside, since each axis is off by just 5. One step more on a single axis is outside.
    const TCase cases[] = {{105, 95, true},   {95, 105, true},  {100, 100, true},
                           {106, 100, false}, {100, 94, false}, {94, 106, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(grip.Contains(c.X, c.Y, 5), c.Inside) << c.X << "," << c.Y;
    // The device position starts at 0 and testing a hit does not fill it in.
    EXPECT_EQ(grip.DeviceX, 0);
    EXPECT_EQ(grip.DeviceY, 0);
}

} // namespace
