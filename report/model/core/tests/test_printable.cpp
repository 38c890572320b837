/*
 * Exercises the base class of printable report components through small test subclasses, from
 * plain settings to the picture painted at design time. Settings made on a component flow through
 * its draw command onto a page, and the tests read them back there, at a listener, in a recorded
 * designer message or in a canvas pixel. The draw command test needs a factory on the component,
 * since without one nothing is created. Several tests reuse one component from step to step, so a
 * step often depends on what the steps before it left behind. The last test checks text keys for
 * the drawing order.
 */
#include "Printable.h"

#include "ComponentUtils.h"

#include "Canvas.h"
#include "Page.h"
#include "ReportTestKit.h"

#include <gtest/gtest.h>

namespace {

// A label-like component: its draw command is a text with the component's place, font,
// colour and caption.
class TTestComponent : public TrpPrintable {
public:
    using TrpPrintable::TrpPrintable;
    QString ClassName() const override { return QStringLiteral("TrpTestComponent"); }
    void Generate() override { DoOnPrint(); }
    bool IsDataAware() const override { return DataAware; }
    bool CanFullJustify() const override { return Justifies; }
    void NotifyBandOfChange() override { ++BandNotices; }
    // The base class fills its part first, then place and size go to a command of any kind. Font,
    // colour and caption are written only when the cast finds a text command, so other kinds pass
    // through unharmed.
    void PropertiesToDrawCommand(TrpDrawCommand& command) override {
        TrpPrintable::PropertiesToDrawCommand(command);
        command.Left = mmLeft();
        command.Top = mmTop();
        command.Width = mmWidth();
        command.Height = mmHeight();
        if (auto* text = dynamic_cast<TrpDrawText*>(&command)) {
            text->Font = Font();
            text->Color = Color();
            text->Transparent = Transparent();
            text->Text = Caption();
        }
    }
    bool DataAware = false;
    bool Justifies = false;
    // Counts calls rather than keeping a flag, so a test can demand exactly one notice and catch a
    // doubled one.
    int BandNotices = 0;
};

// Keeps the message numbers in the order of arrival, so one comparison checks which messages came,
// how often and in what order.
class TMessageListDesigner : public TrpDesigner {
public:
    void DesignerMessage(int message, TrpCommunicator*, bool) override { Messages.push_back(message); }
    std::vector<int> Messages;
};

// Starts without a designer and lets a test attach one later, which covers both the silent and the
// reporting state with the same component.
class TDesignedComponent : public TTestComponent {
public:
    using TTestComponent::TTestComponent;
    TrpDesigner* GetDesigner() const override { return Designer; }
    TrpDesigner* Designer = nullptr;
};

TEST(Printable, GeometryReadsAndWritesInItsUnits) {
    TTestComponent c;
    // A new component is 65 x 17 pixels of a 96 ppi screen.
    EXPECT_EQ(c.mmWidth(), 17198);
    // 65 pixels are 65 x 25400 / 96 = 17197.9 and 17 pixels are 4497.9; both are rounded to the
    // nearest thousandth of a millimetre, not cut.
    EXPECT_EQ(c.mmHeight(), 4498);
    EXPECT_EQ(c.Units(), utInches);

    struct TCase {
        int Thousandths;
        TrpUnitType Unit;
        float Expected;
    };
    // Stored values are thousandths of a millimetre, 25400 to the inch. Inches are read rounded to
    // four decimals: 1000 / 25400 = 0.03937 reads as 0.0394, and the unrounded quotient would fail
    // the comparison.
    for (const TCase& k : {TCase{12700, utInches, 0.5f}, TCase{25400, utInches, 1.0f}, TCase{1000, utInches, 0.0394f},
                           TCase{1500, utMillimeters, 1.5f}, TCase{25400, utScreenPixels, 96.0f},
                           TCase{1234, utMMThousandths, 1234.0f}}) {
        c.SetUnits(k.Unit);
        c.SetmmLeft(k.Thousandths);
        EXPECT_FLOAT_EQ(c.Left(), k.Expected) << k.Thousandths << " in unit " << k.Unit;
    }
    c.SetUnits(utInches);
    c.SetLeft(1.0);
    EXPECT_EQ(c.mmLeft(), 25400);
    c.SetTop(0.5);
    EXPECT_EQ(c.mmTop(), 12700);
    // Pins the exact stored value: 11 inches give 279401, one more than 11 x 25400 = 279400, while
    // 1 and 0.5 inch above come out even.
    c.SetHeight(11);
    EXPECT_EQ(c.mmHeight(), 279401);
    // A unit outside the enumeration converts to zero both ways: reading gives 0 and writing 3
    // stores 0.
    c.SetUnits(TrpUnitType(9));
    EXPECT_EQ(c.Width(), 0.0f);
    c.SetWidth(3);
    EXPECT_EQ(c.mmWidth(), 0);

    // Read from a stream, values are taken as they stand, cut to whole thousandths.
    c.SetUnits(utInches);
    c.SetReading(true);
    c.SetHeight(3704.9);
    c.SetReading(false);
    EXPECT_EQ(c.mmHeight(), 3704);

    c.SetBounds(25400, 12700, 50800, 25400);
    // QRect built from two points takes them as its corners. Right is 25400 + 50800 = 76200, or
    // 288 pixels; bottom is 12700 + 25400 = 38100, or 144 pixels. The client rectangle is the same
    // size moved to the origin.
    EXPECT_EQ(c.GetScreenRect(), QRect(QPoint(96, 48), QPoint(288, 144)));
    EXPECT_EQ(c.GetDesignClientRect(), QRect(QPoint(0, 0), QPoint(192, 96)));
}

TEST(Printable, LinkedSettingsStayConsistent) {
    TTestComponent c;
    c.SetAlignment(taCenter);
    EXPECT_EQ(c.TextAlignment(), taCentered);
    c.SetTextAlignment(taRightJustified);
    EXPECT_EQ(c.Alignment(), taRightJustify);
    c.SetTextAlignment(taFullJustified); // refused where text cannot be justified
    EXPECT_EQ(c.TextAlignment(), taRightJustified);
    c.Justifies = true;
    c.SetTextAlignment(taFullJustified);
    EXPECT_EQ(c.TextAlignment(), taFullJustified);
    // The plain alignment has no full justification, so it falls back to left.
    EXPECT_EQ(c.Alignment(), taLeftJustify);

    // Switching one of the two on switches the other off, whichever came first; switching one off,
    // as in the last step, leaves the other alone.
    c.SetShiftWithParent(true);
    c.SetStretchWithParent(true);
    EXPECT_FALSE(c.ShiftWithParent());
    c.SetShiftWithParent(true);
    EXPECT_FALSE(c.StretchWithParent());
    c.SetStretchWithParent(false);
    EXPECT_TRUE(c.ShiftWithParent());

    c.SetCaption(QStringLiteral("Total"));
    EXPECT_EQ(c.Text(), QStringLiteral("Total"));

    // MarkForDrawing takes the flag from the visibility. UpdateDrawState then clears it once
    // generation is complete, so a finished component is not drawn again.
    c.SetVisible(false);
    c.MarkForDrawing();
    EXPECT_FALSE(c.DrawComponent);
    c.SetVisible(true);
    c.MarkForDrawing();
    c.GenerationComplete = true;
    c.UpdateDrawState();
    EXPECT_FALSE(c.DrawComponent);
    // Init must bring back the state before a run: completion, lack of space and used space are
    // all reset.
    c.OutOfSpace = true;
    c.SetSpaceUsed(40);
    c.Init();
    EXPECT_FALSE(c.GenerationComplete);
    EXPECT_FALSE(c.OutOfSpace);
    EXPECT_EQ(c.SpaceUsed(), 0);
}

TEST(Printable, DrawCommandCarriesTheComponentAndGoesOnThePage) {
    TrpPage page;
    TTestComponent c;
    c.Tag = 7;
    c.SetBounds(10000, 20000, 30000, 5000);
    TrpFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 14;
    font.Bold = true;
    c.SetFont(font);
    c.SetColor(0x00FF00);
    c.SetCaption(QStringLiteral("Hello"));

    // No class: nothing printed, nothing raised.
    EXPECT_EQ(c.CreateDrawCommand(page), nullptr);
    EXPECT_EQ(page.GetDrawCommandCount(), 0);

    c.DrawCommandClass = [] { return std::make_unique<TrpDrawText>(); };
    // Starts as true so that the test also fails if the handler is not called at all. The handler
    // has to see the command before it belongs to a page.
    bool onPageWhenCreated = true;
    c.OnDrawCommandCreate = [&](TrpPrintable*, TrpDrawCommand* command) { onPageWhenCreated = command->Page() != nullptr; };
    TrpCommunicator listener;
    listener.AcceptEvent(evDrawCommandCreate);
    TrpDrawCommand* announced = nullptr;
    listener.OnEventNotify = [&](TrpCommunicator*, int, TrpParamList* params) {
        announced = params->Object<TrpDrawCommand>(QStringLiteral("aDrawCommand"));
    };
    c.AddEventNotify(&listener);

    // DrawToPage obeys the DrawComponent flag: with false the page stays empty, with true it gains
    // one command.
    c.DrawComponent = false;
    c.DrawToPage(page);
    EXPECT_EQ(page.GetDrawCommandCount(), 0);
    c.DrawComponent = true;
    c.DrawToPage(page);
    ASSERT_EQ(page.GetDrawCommandCount(), 1);
    auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(0));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(onPageWhenCreated);
    EXPECT_EQ(announced, text);
    EXPECT_EQ(text->Font, font);
    EXPECT_EQ(text->Color, TColor(0x00FF00));
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
    EXPECT_EQ(QRect(text->Left, text->Top, text->Width, text->Height), QRect(10000, 20000, 30000, 5000));
    EXPECT_EQ(text->Tag, 7);
    EXPECT_EQ(text->ClipRect, page.PageDef().GetPrintableRect());
    EXPECT_FALSE(text->Clickable);

    // Clickable once someone listens for clicks; a click reaches handler and event alike.
    int clicks = 0;
    // The comparison adds 1 only when the clicked command is the second one on the page, which
    // also shows that CreateDrawCommand itself puts its command there.
    c.OnDrawCommandClick = [&](TrpPrintable*, TrpDrawCommand* command) { clicks += command == page.GetDrawCommand(1); };
    listener.AcceptEvent(evDrawCommandClick);
    TrpDrawCommand* second = c.CreateDrawCommand(page);
    ASSERT_TRUE(second->Clickable);
    announced = nullptr;
    second->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(announced, second);
}

TEST(Printable, PipelineBindingFollowsThePipelinesLife) {
    TTestComponent c;
    c.DataAware = true;
    c.SetName(QStringLiteral("rpTestComponent1"));
    // Both pipelines are held by pointer because the test frees them while the component is still
    // alive.
    auto pipeline = std::make_unique<TrpTestPipeline>(nullptr, QStringList{"Price", "Name"},
                                                      std::vector<std::vector<TrpVariant>>{{1.5, "a"}});
    pipeline->FieldTypes = {dtDouble, dtString};
    auto other = std::make_unique<TrpTestPipeline>(nullptr, QStringList{"Price"}, std::vector<std::vector<TrpVariant>>{});

    c.SetDataField(QStringLiteral("Price"));
    EXPECT_EQ(c.Caption(), QStringLiteral("Price")); // no pipeline: the field name
    c.SetDataField(QString());
    EXPECT_EQ(c.Caption(), QStringLiteral("rpTestComponent1"));
    c.SetDataField(QStringLiteral("Price"));

    c.SetDataPipeline(pipeline.get());
    EXPECT_FALSE(c.IsDataAvailable()); // closed
    pipeline->Open();
    EXPECT_TRUE(c.IsDataAvailable());
    TrpDrawText command;
    c.PropertiesToDrawCommand(command);
    // The command's data type comes from the pipeline's field, here the first type in the list for
    // "Price".
    EXPECT_EQ(command.DataType, dtDouble);

    // The old field name is matched without regard to case: "PRICE" finds "Price".
    c.FollowFieldRename(pipeline.get(), QStringLiteral("PRICE"), QStringLiteral("Cost"));
    EXPECT_EQ(c.DataField(), QStringLiteral("Cost"));
    // The list already holds the component's pipeline, so adding must not enter it twice.
    std::vector<TrpDataPipeline*> pipelines{pipeline.get()};
    c.AddDataPipelines(pipelines);
    EXPECT_EQ(pipelines.size(), 1u);

    // Moving to another pipeline unlinks the first: freeing it later is no news.
    pipeline->SetUserName(QStringLiteral("Items"));
    c.ReplaceDataPipeline(other.get(), QStringLiteral("Items"));
    EXPECT_EQ(c.DataPipeline(), other.get());
    // The count is taken after the move, so the two frees below are judged alone: the unlinked
    // pipeline adds nothing, the linked one adds exactly one.
    const int notices = c.BandNotices;
    pipeline.reset();
    EXPECT_EQ(c.BandNotices, notices);

    other.reset();
    EXPECT_EQ(c.DataPipeline(), nullptr);
    // The field name outlives the pipeline, so another pipeline can be set later without naming
    // the field again.
    EXPECT_EQ(c.DataField(), QStringLiteral("Cost"));
    EXPECT_EQ(c.BandNotices, notices + 1);
    EXPECT_EQ(c.GetNotifyTargetCount(), 0);
}

TEST(Printable, DesignerHearsOfChangesOnlyWhenThereIsOne) {
    TMessageListDesigner designer;
    TDesignedComponent c;
    c.SetColor(0x123456); // no designer yet: nothing to tell
    c.Designer = &designer;
    c.SetColor(0x654321);
    TrpTestPipeline pipeline(nullptr, {"A"}, {});
    c.SetDataPipeline(&pipeline);
    c.SetUserName(QStringLiteral("Amount"));
    // Three messages for four changes: the first colour was set before a designer was there.
    EXPECT_EQ(designer.Messages, (std::vector<int>{dmComponentChanged, dmPipelineChanged, dmNameChanged}));
}

TEST(Printable, OlderStreamsAreConverted) {
    TTestComponent older, newer;
    // Both components start with the same numbers. The first call reads them as pixels, so 96
    // becomes 25400 and 17 becomes 4498, and moves ReportField into DataField; the second leaves
    // them as they are.
    for (TTestComponent* c : {&older, &newer})
        c->SetBounds(96, 48, 192, 17);
    older.ReportField = QStringLiteral("Qty");
    older.ConvertLegacyValues(1269);
    newer.ConvertLegacyValues(2097);
    EXPECT_EQ(older.mmLeft(), 25400);
    EXPECT_EQ(older.mmTop(), 12700);
    EXPECT_EQ(older.mmWidth(), 50800);
    EXPECT_EQ(older.mmHeight(), 4498);
    EXPECT_EQ(older.DataField(), QStringLiteral("Qty"));
    EXPECT_EQ(newer.mmLeft(), 96);
    EXPECT_EQ(newer.mmHeight(), 17);
}

TEST(Printable, DesignPictureShowsBackgroundCaptionAndFrame) {
    TTestComponent c;
    c.SetBounds(0, 0, 50800, 12700); // 192 x 48 screen pixels
    c.SetColor(0x0000FF);
    TImageCanvas canvas(200, 60, clWhite);
    c.PaintDesignControl(canvas);
    // The corner shows the frame, (100, 40) the background inside, and (195, 30) lies right of the
    // 192 pixel width, where the canvas must stay untouched.
    EXPECT_EQ(canvas.Pixel(0, 0), clBlack);
    EXPECT_EQ(canvas.Pixel(100, 40), TColor(0x0000FF));
    EXPECT_EQ(canvas.Pixel(195, 30), clWhite);
    c.SetTransparent(true);
    // A new canvas is needed, as the first one already carries the colour at the tested point.
    TImageCanvas clear(200, 60, clWhite);
    c.PaintDesignControl(clear);
    EXPECT_EQ(clear.Pixel(100, 40), clWhite);
}

} // namespace

// A component's place in the drawing order as a key: the number right-aligned in eight places,
// so that keys of orders from 0 up sort as the orders do; longer numbers are not cut.
TEST(ComponentUtils, ZOrderKeys) {
    // The lowest int is written as a difference because the literal 2147483648 does not fit an int
    // before the minus is applied.
    const struct {
        int Order;
        const char* Key;
    } cases[] = {{0, "       0"},        {7, "       7"},          {42, "      42"},
                 {-5, "      -5"},       {12345678, "12345678"}, {123456789, "123456789"},
                 {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZOrderKey(c.Order), QString::fromLatin1(c.Key)) << c.Order;
    // The keys are sorted as text. Without the padding "10" and "100" would come before "9".
    QStringList keys;
    for (int order : {10, 9, 100, 0, 1000, 99})
        keys << ZOrderKey(order);
    keys.sort();
    EXPECT_EQ(keys, QStringList({ZOrderKey(0), ZOrderKey(9), ZOrderKey(10), ZOrderKey(99), ZOrderKey(100), ZOrderKey(1000)}));
}
