// Report components on a page: where a component prints in its band (shifting with the band's
// growth, stretching with it, out of space at the page bottom), stretchables and their
// ShiftRelativeTo chains, memos wrapped over pages, labels and database texts (auto size,
// blank when zero, repeated values), and the component utilities. Text is measured on a
// canvas of fixed metrics (every character 10 pixels wide, 20 high) unless a test says
// otherwise.

#include "ComponentUtils.h"
#include "CustomComponent.h"
#include "Graphics.h"
#include "Memo.h"
#include "PlainText.h"
#include "ReportErrors.h"
#include "ReportModelKit.h"
#include "ReportTestKit.h"
#include "Stretchable.h"
#include "TextComponents.h"

#include "FixedMetricsCanvas.h"
#include "EngineTexts.h"
#include "Formatting.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <array>

namespace {

// A detail band ready to generate: its band engine holds the layout values the tests set.
std::unique_ptr<TrpDetailBand> NewBand(TrpOwner* owner) {
    // The caller owns the band although it also gets an owner, so a test that hands the band to a
    // report has to release the pointer first.
    auto band = std::make_unique<TrpDetailBand>(owner);
    band->StartRun();
    return band;
}

// The band's state on a new page (or cycle): its area from top down to the page bottom,
// nothing used yet.
void SetBandPage(TrpCustomBand& band, int top, int pageBottom) {
    // Built from two corner points, so QRect's bottom() is exactly pageBottom. The rest clears
    // what an earlier pass left in the band, so values such as SpaceUsed or MaxStretchable must be
    // set after this call, not before it.
    band.SetPrintPosRect(QRect(QPoint(6350, top), QPoint(203650, pageBottom)));
    band.SetCurrentPosition(top);
    band.SetPageBottom(pageBottom);
    band.SetSpaceUsed(0);
    band.SetOverFlow(false);
    band.SetPartialGeneration(false);
    band.SetPartialAdjustment(0);
    band.SetMaxStretchable(nullptr);
}

// Thousandths of so many characters across / lines down (screen pixels, no printer).
int Chars(int n) {
    // The second argument picks the axis: 0 across here, 1 down in Lines.
    return UnitsToMMThousandths(utScreenPixels, 0, nullptr, 10 * n);
}
// The result is rounded to whole thousandths once for all n lines, so Lines(4) can differ slightly
// from 4 * Lines(1), which adds four rounded values. Pages meant to hold n lines therefore get a
// few thousandths more, as in Lines(4) + 10.
int Lines(int n) {
    return UnitsToMMThousandths(utScreenPixels, 1, nullptr, 20 * n);
}

// NumberedFromZero("line", 3) gives line0, line1, line2. As each line carries its index, mid(4) of
// the full list is exactly what must follow after four printed lines.
QStringList NumberedFromZero(const QString& prefix, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << prefix + QString::number(i);
    return lines;
}

// Fixture for one band on one page. Tests place components in Band, set the page with SetPage and
// drive each component by hand through Pass and EndPass instead of running an engine.
class Components : public TBandTest {
protected:
    // Not zero, so a position relative to the band cannot be mistaken for one on the page: a
    // component at 3000 prints at 29350.
    static constexpr int AreaTop = 26350;
    TFixedMetricsMeasuring Measuring;

    // SetPage dereferences Band, so the base class has to set up first.
    void SetUp() override {
        TBandTest::SetUp();
        SetPage(AreaTop, 280000);
    }

    void SetPage(int top, int pageBottom) { SetBandPage(*Band, top, pageBottom); }

    // One band pass over the component, as the band engine makes it.
    static void Pass(TrpComponent* component) {
        // Init comes before Generate. A component that still carries OverFlow from the page before
        // keeps its DrawComponent as it is, because a continuation decides for itself whether it
        // draws again: a target whose own text is finished must not print twice.
        component->Init();
        if (!component->OverFlow) component->DrawComponent = true;
        component->Generate();
    }
    // Closes a page for the component. Tests that go on to a further page or record call it
    // between two passes, so that the next Init starts from the updated state.
    static void EndPass(TrpComponent* component) { component->UpdateDrawState(); }

    // A label of that size: without auto size the caption does not resize it.
    TrpLabel* FixedLabel(int left = 0, int top = 0, int width = 10000, int height = 5000) {
        // Auto size goes off before the bounds are set; otherwise the caption could decide the
        // size instead of the arguments.
        auto* label = Place<TrpLabel>(Band.get());
        label->SetAutoSize(false);
        label->SetBounds(left, top, width, height);
        return label;
    }

    // The memo is designed one line high and grows with its text. The page is set afresh at the
    // end with its bottom kept but its top back at AreaTop, so a test that needs another page
    // calls SetPage after this.
    TrpMemo* StretchingMemo(const QStringList& lines, int widthChars = 10) {
        auto* memo = Place<TrpMemo>(Band.get(), 0, 0, Chars(widthChars), Lines(1));
        memo->SetStretch(true);
        memo->SetLines(lines);
        SetPage(AreaTop, Band->PageBottom());
        return memo;
    }
};

// ---- Where a component prints

TEST_F(Components, CustomComponentTakesItsPlaceInTheBand) {
    // Left is 6350 + 2000 = 8350 and top 26350 + 3000 = 29350. Right and bottom are left + width
    // and top + height, without the 1 that Qt subtracts, so QRect::width() would give 10001 here.
    auto* label = FixedLabel(2000, 3000, 10000, 5000);
    Pass(label);
    EXPECT_TRUE(label->GenerationComplete);
    EXPECT_EQ(label->PrintPosRect, QRect(QPoint(8350, AreaTop + 3000), QPoint(18350, AreaTop + 8000)));
    EXPECT_EQ(label->SpaceUsed(), 5000);

    // On a continuation page the band's partial adjustment moves it up.
    Band->SetPartialGeneration(true);
    // The adjustment equals the label's own top, so 26350 + 3000 - 3000 lands on the top of the
    // area.
    Band->SetPartialAdjustment(3000);
    Pass(label);
    EXPECT_EQ(label->PrintPosRect.top(), AreaTop);
}

TEST_F(Components, OutOfSpaceOnlyBelowThePageBottomOfADynamicBand) {
    struct TCase {
        int Beyond; // how far the component's bottom lies below the page bottom
        bool Dynamic;
        bool OutOfSpace;
    };
    // One thousandth beyond the page bottom is still tolerated, two are not. A static band does
    // not report lack of space even with the label 5000 too low.
    const TCase cases[] = {{0, true, false}, {1, true, false}, {2, true, true}, {5000, false, false}};
    for (const TCase& c : cases) {
        Band->SetPrintHeight(c.Dynamic ? phDynamic : phStatic);
        const int pageBottom = 100000;
        // With Beyond = 2 the top is 100000 - 26350 - 5000 + 2 = 68652 in the band, so the label
        // ends at 26350 + 68652 + 5000 = 100002 on the page.
        auto* label = FixedLabel(0, pageBottom - AreaTop - 5000 + c.Beyond, 10000, 5000);
        SetPage(AreaTop, pageBottom);
        Pass(label);
        EXPECT_EQ(label->OutOfSpace, c.OutOfSpace) << c.Beyond;
        EXPECT_EQ(label->GenerationComplete, !c.OutOfSpace) << c.Beyond;
        // Removed at once, so the next case finds the band without this label.
        delete label;
    }
}

// The distance is the designed one: tall ends at 0 + 10000 and the others start at 13000, which
// leaves 3000 to keep.
TEST_F(Components, ShiftWithParentKeepsItsDistanceBelowTheStretchingComponent) {
    Band->SetPrintHeight(phDynamic);
    Band->SetmmHeight(15000);
    auto* tall = StretchingMemo(NumberedFromZero("t", 2));
    tall->SetmmTop(0);
    tall->SetmmHeight(10000);
    // Position and used space are set by hand, as if tall had already printed from 30000 down to
    // 70000; it gets no pass of its own here.
    tall->PrintPosRect = QRect(QPoint(6350, 30000), QPoint(56350, 70000));
    tall->SetSpaceUsed(40000);
    auto* label = FixedLabel(0, 13000, 10000, 5000);
    label->SetShiftWithParent(true);
    auto* memo = Place<TrpMemo>(Band.get(), 0, 13000, 10000, 5000);
    memo->SetShiftWithParent(true);

    // With tall as reference the top is 30000 + 40000 + 3000 = 73000. Without one it is the
    // designed place 26350 + 13000 plus the growth 40000 - 15000, so 64350.
    struct TCase {
        TrpStretchable* Reference;
        int Top;
    };
    // Without a stretching reference the band's growth (40000 used of 15000) moves it.
    const TCase cases[] = {{tall, 30000 + 40000 + 3000}, {nullptr, AreaTop + 13000 + 25000}};
    for (const TCase& c : cases) {
        // A plain component and a stretchable one are both checked, since the two kinds must come
        // to the same place.
        for (TrpComponent* component : {static_cast<TrpComponent*>(label), static_cast<TrpComponent*>(memo)}) {
            // SetPage clears the used space and the reference, so both are set after it, for each
            // component again.
            SetPage(AreaTop, 280000);
            Band->SetSpaceUsed(40000);
            Band->SetMaxStretchable(c.Reference);
            Pass(component);
            EXPECT_EQ(component->PrintPosRect.top(), c.Top) << component->ClassName().toStdString();
        }
    }
}

TEST_F(Components, StretchWithParentReachesTheBandsBottomButNotBeyondThePage) {
    // The designed height of 2000 plays no part in the result: the label reaches from its top at
    // 1000 down to the band's current position at 9000, which makes 8000.
    auto* label = FixedLabel(0, 1000, 10000, 2000);
    label->SetStretchWithParent(true);
    Band->SetCurrentPosition(AreaTop + 9000);
    Pass(label);
    EXPECT_EQ(label->SpaceUsed(), 8000);
    Band->SetCurrentPosition(AreaTop + 90000);
    // The band's position now lies far below the page bottom, so the page bottom is the limit:
    // 21000 - 1000 = 20000.
    Band->SetPageBottom(AreaTop + 21000);
    Pass(label);
    EXPECT_EQ(label->SpaceUsed(), 20000);
}

TEST_F(Components, OnPrintMayShowAComponentAndReprintOnOverFlowMarksIt) {
    auto* label = FixedLabel();
    label->SetVisible(false);
    label->OnPrint = [](TrpPrintable* printable) { printable->SetVisible(true); };
    label->Init();
    // Pass is not used because it would set the draw mark itself. Here the mark starts false, and
    // the handler run by Generate has to turn it on in time for the label to take its space too.
    label->DrawComponent = false;
    label->Generate();
    EXPECT_TRUE(label->DrawComponent);
    EXPECT_EQ(label->SpaceUsed(), 5000);

    auto* again = FixedLabel();
    again->SetReprintOnOverFlow(true);
    // The band is already overflowing before Init, so the label counts as one to reprint on a
    // continuation page, and Generate sets the mark that was cleared.
    Band->SetOverFlow(true);
    again->Init();
    again->DrawComponent = false;
    again->Generate();
    EXPECT_TRUE(again->DrawComponent);
}

// ---- Stretchables

TEST_F(Components, ShiftRelativeToChainsNeverClose) {
    // The links are followed from component to component, so a closed chain would have no end.
    // Each attempt to close one must throw and leave the old link as it was.
    auto* a = Place<TrpMemo>(Band.get());
    auto* b = Place<TrpMemo>(Band.get());
    auto* c = Place<TrpMemo>(Band.get());
    a->SetShiftRelativeTo(b);
    // Being a target makes a memo stretch and counts the component that follows it.
    EXPECT_TRUE(b->Stretch());
    EXPECT_EQ(b->ShifterCount(), 1);
    // Caught by hand instead of with EXPECT_THROW, because the message has to be checked as well.
    try {
        b->SetShiftRelativeTo(a);
        FAIL() << "a closing link was accepted";
    } catch (const EInvalidPropertyError& error) {
        EXPECT_EQ(error.Message(), GetEngineMessage(342));
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_EQ(b->ShiftRelativeTo(), nullptr);
    // The chain is now a to b to c. A link from c to a would close it over two steps, and one from
    // c to itself over none.
    b->SetShiftRelativeTo(c);
    EXPECT_THROW(c->SetShiftRelativeTo(a), EInvalidPropertyError);
    EXPECT_THROW(c->SetShiftRelativeTo(c), EInvalidPropertyError);
    EXPECT_EQ(c->ShiftRelativeTo(), nullptr);

    // The list offers what could be linked without closing a chain. For c nothing is left, since a
    // and b both lead to it; a may choose b or c; the label, to which no chain leads, may choose
    // all three memos.
    QStringList targets;
    ListShiftTargets(c, targets);
    EXPECT_TRUE(targets.isEmpty()) << targets.join(',').toStdString();
    targets.clear();
    ListShiftTargets(a, targets);
    EXPECT_EQ(targets, QStringList({b->UserName(), c->UserName()}));
    auto* label = Place<TrpLabel>(Band.get());
    targets.clear();
    ListShiftTargets(label, targets);
    EXPECT_EQ(targets, QStringList({a->UserName(), b->UserName(), c->UserName()}));

    // Freeing the target clears the link; a target that left the band is dropped.
    delete b;
    EXPECT_EQ(a->ShiftRelativeTo(), nullptr);
    a->SetShiftRelativeTo(c);
    // Leaving the band has to release the link on both sides: a loses its target and c its count
    // of shifters.
    c->SetBand(nullptr);
    EXPECT_EQ(a->ShiftRelativeTo(), nullptr);
    EXPECT_EQ(c->ShifterCount(), 0);
    delete c;
}

// Stretch, ShiftWithParent, StretchWithParent and ShiftRelativeTo influence each other, so setting
// one of them may change another, or the band, without an error.
TEST_F(Components, StretchSwitchesTheBandAndTheOtherLayoutFlags) {
    auto* memo = Place<TrpMemo>(Band.get());
    memo->SetShiftWithParent(true);
    ASSERT_EQ(Band->PrintHeight(), phStatic);
    memo->SetStretch(true);
    EXPECT_EQ(Band->PrintHeight(), phDynamic);
    EXPECT_FALSE(memo->ShiftWithParent());

    auto* shifter = Place<TrpMemo>(Band.get());
    shifter->SetShiftRelativeTo(memo);
    // The request is ignored while a shifter depends on the memo. It has to be made again once the
    // shifter is gone, as below.
    memo->SetStretch(false);
    EXPECT_TRUE(memo->Stretch()) << "a component with shifters keeps stretching";

    // Stretching with the parent excludes following another component, so this drops the link and
    // frees memo from its last shifter.
    shifter->SetStretchWithParent(true);
    EXPECT_EQ(shifter->ShiftRelativeTo(), nullptr);
    EXPECT_EQ(memo->ShifterCount(), 0);
    memo->SetStretch(false);
    EXPECT_FALSE(memo->Stretch());
}

TEST_F(Components, StopPositionInUnitsDecidesStretching) {
    auto* memo = Place<TrpMemo>(Band.get());
    // One thousandth of a millimetre is about 0.00004 inch, which counts as no stop position; read
    // in millimetres it is 0.001 and counts. The same stored value thus gives different answers in
    // different units.
    memo->SetmmStopPosition(1);
    memo->SetUnits(utInches);
    EXPECT_FALSE(memo->IsStretchingNow());
    memo->SetUnits(utMillimeters);
    EXPECT_FLOAT_EQ(memo->StopPosition(), 0.001f);
    EXPECT_TRUE(memo->IsStretchingNow());
}

// A memo that records the page bottom it lays out against.
class TBottomMemo : public TrpMemo {
public:
    using TrpMemo::TrpMemo;
    void LayoutContent() override {
        // Taken before the base class lays out the text, so it is the value the layout starts
        // from.
        SeenPageBottom = PageBottom;
        TrpMemo::LayoutContent();
    }
    int SeenPageBottom = 0;
};

// The offset counts twice: 10000 + 2000 = 12000 of used space, and the text is laid out against
// 280000 - 2000 = 278000, so the offset still has room below the last line.
TEST_F(Components, BottomOffsetAddsBelowAndLowersThePageBottom) {
    auto* memo = Place<TBottomMemo>(Band.get(), 0, 0, Chars(10), 10000);
    memo->SetmmBottomOffset(2000);
    memo->SetLines({"x"});
    Pass(memo);
    EXPECT_EQ(memo->SpaceUsed(), 12000);
    EXPECT_EQ(memo->SeenPageBottom, 280000 - 2000);
}

// A continuation ignores the place from the top of the band. On its own it starts at the band's
// current position plus the overflow offset, 50000 + 5000 = 55000.
TEST_F(Components, ContinuationStartsBelowTheBandOrItsTarget) {
    auto* first = StretchingMemo(NumberedFromZero("a", 2));
    auto* memo = Place<TrpMemo>(Band.get(), 0, 0, Chars(10), Lines(1));
    memo->SetStretch(true);
    memo->SetLines(NumberedFromZero("b", 2));
    memo->SetmmOverFlowOffset(5000);
    SetPage(AreaTop, 280000);
    Band->SetCurrentPosition(50000);
    memo->OverFlow = true;
    Pass(memo);
    EXPECT_EQ(memo->PrintPosRect.top(), 55000);

    // Relative to a target the continuation starts right below it, the offset not added.
    memo->SetShiftRelativeTo(first);
    // Set again because the pass before printed the whole text and so ended the overflow.
    memo->OverFlow = true;
    // Passing the target is enough: it generates its shifters after itself. The target's two lines
    // start at AreaTop, so memo starts two lines below, whatever the band's current position.
    Pass(first);
    EXPECT_EQ(memo->PrintPosRect.top(), AreaTop + 2 * Lines(1));
}

// ---- Memos

TEST_F(Components, StretchingMemoContinuesOnTheNextPageWhereItStopped) {
    auto* memo = StretchingMemo(NumberedFromZero("line", 10));
    // Room for four of the ten lines. The memo must stop after line3, keep the place in CharPos
    // and report OverFlow, which is what makes the next pass a continuation.
    SetPage(AreaTop, AreaTop + Lines(4) + 10);
    Pass(memo);
    EXPECT_EQ(memo->GetPrintLines(), NumberedFromZero("line", 4));
    EXPECT_TRUE(memo->OverFlow);
    EXPECT_FALSE(memo->GenerationComplete);
    EXPECT_EQ(memo->SpaceUsed(), 4 * Lines(1));
    EndPass(memo);

    // Another top than on the first page, so the expected position can come from this page alone.
    // When the text is finished CharPos goes back to 0, so the next record starts at its
    // beginning.
    SetPage(20000, 280000);
    Pass(memo);
    EXPECT_EQ(memo->GetPrintLines(), NumberedFromZero("line", 10).mid(4));
    EXPECT_EQ(memo->PrintPosRect.top(), 20000);
    EXPECT_FALSE(memo->OverFlow);
    EXPECT_TRUE(memo->GenerationComplete);
    EXPECT_EQ(memo->CharPos, 0);
}

TEST_F(Components, KeepTogetherMovesTheMemoWholeOnce) {
    auto* memo = StretchingMemo(NumberedFromZero("line", 10));
    memo->SetKeepTogether(true);
    // The used space is set after SetPage, which would clear it. The ten lines do not fit into
    // four, so the memo takes no space here and KeptTogether records that it has been moved.
    SetPage(AreaTop, AreaTop + Lines(4) + 10);
    Band->SetSpaceUsed(5000); // something printed above it on this page
    Pass(memo);
    EXPECT_TRUE(memo->GetPrintLines().isEmpty());
    EXPECT_EQ(memo->SpaceUsed(), 0);
    EXPECT_TRUE(memo->KeptTogether);
    EndPass(memo);

    SetPage(AreaTop, 280000);
    Pass(memo);
    EXPECT_EQ(memo->GetPrintLines(), NumberedFromZero("line", 10));
    EXPECT_TRUE(memo->GenerationComplete);
}

TEST_F(Components, LeftOverTextWithNoLinePlacedKeepsItsPosition) {
    auto* memo = StretchingMemo(NumberedFromZero("line", 10));
    SetPage(AreaTop, AreaTop + Lines(4) + 10);
    Pass(memo);
    const int resume = memo->CharPos;
    // Without this check a start at 0 would make the comparisons below pass even if the position
    // had been reset.
    ASSERT_GT(resume, 0);
    EndPass(memo);
    // A page with room for less than one line (a rectangle one line high gets none either).
    for (int room : {Lines(1) / 2, Lines(1)}) {
        SetPage(AreaTop, AreaTop + room);
        Pass(memo);
        EXPECT_TRUE(memo->GetPrintLines().isEmpty()) << room;
        EXPECT_TRUE(memo->OverFlow);
        EXPECT_EQ(memo->CharPos, resume) << "the beginning would print twice";
        EndPass(memo);
    }
    SetPage(AreaTop, 280000);
    Pass(memo);
    // The first page printed line0 to line3 and the two short pages nothing, so line4 is next.
    EXPECT_EQ(memo->GetPrintLines().first(), QStringLiteral("line4"));
}

TEST_F(Components, MemoWrapsWordsAndParagraphs) {
    struct TCase {
        QString Text;
        int WidthChars;
        QStringList Lines;
    };
    // At a width of four characters "one two" breaks at its space, which belongs to neither line.
    // A dollar sign followed by a pilcrow ends a paragraph just as CR LF does.
    const TCase cases[] = {
        {QStringLiteral("one two"), 4, {"one", "two"}},
        {QStringLiteral("a$\u00b6b"), 10, {"a", "b"}},
        {QStringLiteral("a\r\nb"), 10, {"a", "b"}},
    };
    for (const TCase& c : cases) {
        auto* memo = StretchingMemo({}, c.WidthChars);
        memo->SetText(c.Text);
        Pass(memo);
        EXPECT_EQ(memo->GetPrintLines(), c.Lines) << c.Text.toStdString();
        EXPECT_EQ(memo->SpaceUsed(), int(c.Lines.size()) * Lines(1));
        delete memo;
    }
    // Lines end with CR LF in the memo's text.
    auto* memo = Place<TrpMemo>(Band.get());
    memo->SetLines({"a", "b"});
    // The text ends its last line with CR LF too, while the stream has the breaks between the
    // lines and none at the end.
    EXPECT_EQ(memo->GetText(), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(memo->GetMemoStream(), QByteArray("a\r\nb"));
    memo->SetLines({QStringLiteral("a$\u00b6b")});
    // The pilcrow becomes the single byte B6. The literal is split because a hex escape takes
    // every hex digit that follows, so "\xb6b" would be read as one character.
    EXPECT_EQ(memo->GetMemoStream(), QByteArray("a$\xb6" "b"));
    // QByteArray reads the buffer up to its first zero byte, so this also requires the buffer to
    // be terminated.
    EXPECT_EQ(QByteArray(memo->GetMemoBuffer().get()), QByteArray("a$\xb6" "b"));
    struct TSplit {
        QString Text;
        QStringList Lines;
    };
    // CR LF, LF and CR each end a line. A break at the very end adds no further line, an empty
    // line in the middle is kept, a lone CR LF is one empty line, and no text is no line at all.
    const TSplit splits[] = {
        {QStringLiteral("x\r\ny\r\n"), {"x", "y"}},
        {QStringLiteral("x\ny\rz"), {"x", "y", "z"}},
        {QStringLiteral("x\r\n\r\ny"), {"x", "", "y"}},
        {QStringLiteral("\r\n"), {""}},
        {QString(), {}},
    };
    for (const TSplit& split : splits) {
        memo->SetText(split.Text);
        EXPECT_EQ(memo->Lines(), split.Lines) << split.Text.toStdString();
        // The text follows every change of the lines (it is joined once for the same lines).
        EXPECT_EQ(memo->GetText(), split.Lines.isEmpty() ? QString() : split.Lines.join("\r\n") + "\r\n");
    }
    memo->SetLines({"c"});
    EXPECT_EQ(memo->GetText(), QStringLiteral("c\r\n"));
}

TEST_F(Components, FixedHeightMemoPrintsWhatFitsAndTakesItsHeight) {
    // Without stretching the height is the limit: three of the ten lines print, and the other
    // seven are dropped, not carried to the next page, so the memo is complete without overflow.
    auto* memo = Place<TrpMemo>(Band.get(), 0, 0, Chars(10), 3 * Lines(1));
    memo->SetLines(NumberedFromZero("line", 10));
    Pass(memo);
    EXPECT_EQ(memo->GetPrintLines(), NumberedFromZero("line", 3));
    EXPECT_EQ(memo->SpaceUsed(), 3 * Lines(1));
    EXPECT_FALSE(memo->OverFlow);
    EXPECT_TRUE(memo->GenerationComplete);
}

TEST_F(Components, ShiftersFollowTheirTargetOverPages) {
    auto* first = StretchingMemo(NumberedFromZero("a", 2));
    auto* second = Place<TrpMemo>(Band.get(), 0, Lines(1), Chars(10), Lines(1));
    second->SetLines(NumberedFromZero("b", 10));
    second->SetShiftRelativeTo(first);
    second->SetStretch(true);
    // Room for six lines: two for the target and four for the shifter, which leaves six of its ten
    // lines for the next page.
    SetPage(AreaTop, AreaTop + Lines(6) + 10);
    // Both need Init before the target generates, because its Generate runs the shifter as well.
    first->Init();
    second->Init();
    first->DrawComponent = true;
    first->Generate();
    EXPECT_EQ(first->GetPrintLines(), NumberedFromZero("a", 2));
    EXPECT_EQ(second->PrintPosRect.top(), AreaTop + 2 * Lines(1));
    EXPECT_EQ(second->GetPrintLines(), NumberedFromZero("b", 4));
    // The target's used space includes that of its shifters, 2 + 4 lines. It also reports their
    // overflow as its own although its text is finished; without that it would not be generated on
    // the next page and the shifter could not continue.
    EXPECT_EQ(first->SpaceUsed(), 6 * Lines(1));
    EXPECT_TRUE(first->OverFlow);
    EXPECT_FALSE(first->GenerationComplete);
    first->UpdateDrawState();
    second->UpdateDrawState();

    SetPage(AreaTop, 280000);
    first->Init();
    second->Init();
    // The draw mark is left alone, as Pass does for a continuation. The target takes no space this
    // time, so the shifter moves up to the top of the area.
    first->Generate();
    EXPECT_FALSE(first->DrawComponent) << "the target does not print again";
    EXPECT_EQ(second->GetPrintLines(), NumberedFromZero("b", 10).mid(4));
    EXPECT_EQ(second->PrintPosRect.top(), AreaTop);
    EXPECT_TRUE(first->GenerationComplete);
}

TEST_F(Components, ATargetDrawsItselfThenItsShiftersByZOrder) {
    auto* target = StretchingMemo({"target"});
    // Slightly more than one line high, since a rectangle of exactly one line gets no text.
    auto* late = Place<TrpMemo>(Band.get(), 0, 0, Chars(10), Lines(1) + 10);
    auto* early = Place<TrpMemo>(Band.get(), 0, 0, Chars(10), Lines(1) + 10);
    late->SetLines({"late"});
    early->SetLines({"early"});
    late->SetShiftRelativeTo(target);
    early->SetShiftRelativeTo(target);
    // The order runs against the order in which the shifters were linked, so the result shows that
    // ZOrder decides.
    late->ZOrder = 5;
    early->ZOrder = 2;
    for (TrpComponent* component : {static_cast<TrpComponent*>(target), static_cast<TrpComponent*>(late),
                                    static_cast<TrpComponent*>(early)})
        component->Init();
    target->DrawComponent = true;
    target->Generate();
    TrpPage page;
    // Drawing the target alone has to bring all three texts onto the page.
    target->DrawToPage(page);
    QStringList drawn;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i)
        if (auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(i))) drawn << text->WrappedText.join('|');
    EXPECT_EQ(drawn, QStringList({"target", "early", "late"}));
}

TEST_F(Components, TabStopsReadInTheMemosUnits) {
    auto* memo = Place<TrpMemo>(Band.get());
    memo->SetUnits(utMillimeters);
    // Stops are stored as thousandths of a millimetre and converted when read, so a change of
    // units leaves the stored values alone: 12700 reads as 12.7 millimetres or 0.5 inch.
    memo->SetTabStopPositions({"12.7", "25.4"});
    EXPECT_EQ(memo->StoredTabStopPositions(), QStringList({"12700", "25400"}));
    EXPECT_EQ(memo->TabStopPositions(), QStringList({"12.7", "25.4"}));
    memo->SetUnits(utInches);
    EXPECT_EQ(memo->TabStopPositions(), QStringList({"0.5", "1"}));

    // Entered with the locale's separator; a stop that reads as no number counts as 0.
    const TFormatSettings saved = CurrentFormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = u',';
    SetCurrentFormatSettings(comma);
    memo->SetUnits(utMillimeters);
    memo->SetTabStopPositions({"12,7", "abc"});
    SetCurrentFormatSettings(saved);
    EXPECT_EQ(memo->StoredTabStopPositions(), QStringList({"12700", "0"}));
}

TEST_F(Components, MemoTabStopsAreLocalisedForTheWholeReport) {
    UseReport();
    auto* memo = Place<TrpMemo>(Band.get());
    // While reading, the entries are kept as they stand; otherwise "12.5" would be converted to
    // thousandths at once and there would be no separator left to localise.
    memo->SetReading(true);
    memo->SetTabStopPositions({"12.5", "7", "1.2.3"});
    memo->SetReading(false);
    // Just the first point of an entry is replaced, so "1.2.3" becomes "1,2.3".
    LocalizeMemoTabStops(*Report, u',');
    EXPECT_EQ(memo->StoredTabStopPositions(), QStringList({"12,5", "7", "1,2.3"}));
}

TEST_F(Components, DatabaseMemoCacheRecordHoldsAllItsFields) {
    TrpOwner owner;
    auto* memo = Place<TrpDBMemo>(Band.get());
    // Each field gets a value that differs from the one it is cleared to before the restore, so a
    // field missing from the record shows. 123456 does not fit into two bytes, so a shortened
    // CharPos would show too.
    memo->DrawComponent = true;
    memo->ShiftersStarted = true;
    memo->KeptTogether = true;
    memo->FirstIncompleteShifter = 7;
    memo->OverFlow = true;
    memo->PartialGeneration = true;
    memo->AlreadyPrinted = true;
    memo->CharPos = 123456;
    memo->PriorValueSame = true;
    memo->SetResetOnCompute(true);
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({memo});
    manager.SavePage(1);

    memo->DrawComponent = memo->ShiftersStarted = memo->KeptTogether = false;
    memo->FirstIncompleteShifter = 0;
    memo->OverFlow = memo->PartialGeneration = memo->AlreadyPrinted = memo->PriorValueSame = false;
    memo->CharPos = 0;
    memo->SetResetOnCompute(false);
    manager.RestorePage(1);
    EXPECT_TRUE(memo->DrawComponent);
    EXPECT_TRUE(memo->ShiftersStarted);
    EXPECT_TRUE(memo->KeptTogether);
    EXPECT_EQ(memo->FirstIncompleteShifter, 7);
    EXPECT_TRUE(memo->OverFlow);
    EXPECT_TRUE(memo->PartialGeneration);
    EXPECT_TRUE(memo->AlreadyPrinted);
    EXPECT_EQ(memo->CharPos, 123456);
    EXPECT_TRUE(memo->PriorValueSame);
    EXPECT_TRUE(memo->ResetOnCompute());
}

// A plain component's record is its draw mark, one byte; a longer record is padded with zeros.
// Each page restores the mark saved under it, also after a page was saved over.
TEST_F(Components, PlainComponentCacheRecordIsItsDrawMark) {
    auto* label = Place<TrpLabel>(Band.get());
    auto* line = Place<TrpLine>(Band.get());
    line->CacheRecordSize = 3;
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({label, line});
    // Saves label and line as on and off for page 0, off and on for page 1, on and off for page 2.
    for (int page = 0; page < 3; ++page) {
        label->DrawComponent = page != 1;
        line->DrawComponent = page == 1;
        manager.SavePage(page);
    }
    // Page 2 is saved a second time, now with both marks off, and must replace its first record
    // without touching pages 0 and 1.
    label->DrawComponent = false;
    manager.SavePage(2);
    // Filled with 7F so that a byte the record does not write would be seen, above all in the
    // padding.
    QByteArray record(1, '\x7F');
    ASSERT_TRUE(label->ReadRecord(0, record));
    EXPECT_EQ(record.toHex(), QByteArray("01"));
    QByteArray padded(3, '\x7F');
    ASSERT_TRUE(line->ReadRecord(1, padded));
    EXPECT_EQ(padded.toHex(), QByteArray("010000"));
    // The pages are restored out of order, and before each restore both marks are set to the
    // opposite of what is expected, so a restore that does nothing fails.
    for (int page : {1, 0, 2}) {
        label->DrawComponent = page != 0;
        line->DrawComponent = page != 1;
        manager.RestorePage(page);
        EXPECT_EQ(label->DrawComponent, page == 0) << page;
        EXPECT_EQ(line->DrawComponent, page == 1) << page;
    }
}

// ---- Labels and database texts

TEST_F(Components, AutoSizeKeepsTheAnchoredEdge) {
    struct TCase {
        TAlignment Alignment;
        int Left; // after the caption shrank from 10 to 4 characters
    };
    // The label loses six characters of width. Left alignment keeps the left edge, right alignment
    // moves it by the whole difference, and centring by half of it.
    const int wide = Chars(10), narrow = Chars(4);
    const TCase cases[] = {
        {taLeftJustify, 5000},
        {taRightJustify, 5000 + wide - narrow},
        {taCenter, 5000 + (wide - narrow) / 2},
    };
    for (const TCase& c : cases) {
        auto* label = Place<TrpLabel>(Band.get());
        label->SetCaption(QStringLiteral("0123456789"));
        label->SetBounds(5000, 0, wide, Lines(1));
        // Set after the bounds, so that the second caption is the one change whose effect on the
        // left edge is measured.
        label->SetAlignment(c.Alignment);
        label->SetCaption(QStringLiteral("0123"));
        EXPECT_EQ(label->mmLeft(), c.Left) << int(c.Alignment);
        EXPECT_EQ(label->mmWidth(), narrow);
        EXPECT_EQ(label->mmHeight(), Lines(1));
        delete label;
    }
}

TEST_F(Components, WithoutAutoSizeOnlyTheHeightFollowsTheFont) {
    auto* label = FixedLabel(0, 0, 30000, 1000);
    label->SetCaption(QStringLiteral("x"));
    // The height of 1000 is less than a line, so it grows to one line while the width stays at
    // 30000.
    label->AdjustBounds();
    EXPECT_EQ(label->mmWidth(), 30000);
    EXPECT_EQ(label->mmHeight(), Lines(1));
    label->SetWordWrap(true);
    label->SetmmHeight(1000);
    label->SetCaption(QStringLiteral("a longer caption than the width holds"));
    label->AdjustBounds();
    EXPECT_EQ(label->mmHeight(), 1000) << "word-wrapped without auto size keeps its size";

    // A label does not take full justification and reads as left justified.
    label->SetTextAlignment(taFullJustified);
    EXPECT_EQ(label->TextAlignment(), taLeftJustified);
}

// The caption is compared with the old user name: equal means that it follows the new one,
// different means that it was written on purpose and stays.
TEST_F(Components, LabelCaptionFollowsTheUserNameOnlyWhileItShowsIt) {
    auto* shown = Place<TrpLabel>(Band.get());
    shown->SetUserName(QStringLiteral("Title"));
    shown->SetCaption(QStringLiteral("Title"));
    shown->SetUserName(QStringLiteral("Heading"));
    EXPECT_EQ(shown->Caption(), QStringLiteral("Heading"));
    auto* own = Place<TrpLabel>(Band.get());
    own->SetCaption(QStringLiteral("Pagina"));
    own->SetUserName(QStringLiteral("PageCaption"));
    EXPECT_EQ(own->Caption(), QStringLiteral("Pagina"));
}

TEST_F(Components, WordWrappedTextFillsTheDrawCommandsLines) {
    // "one two" is exactly seven characters and fits; adding "three" would need thirteen, so the
    // line breaks there.
    auto* label = FixedLabel(0, 0, Chars(7), Lines(3) + 10);
    label->SetWordWrap(true);
    label->SetCaption(QStringLiteral("one two three"));
    // The command takes its place from the generated position, so the pass has to come first.
    Pass(label);
    TrpDrawText command;
    label->PropertiesToDrawCommand(command);
    EXPECT_EQ(command.Text, QStringLiteral("one two three"));
    EXPECT_EQ(command.WrappedText, QStringList({"one two", "three"}));
    EXPECT_EQ(command.Top, AreaTop);
    EXPECT_EQ(command.Height, Lines(3) + 10);
}

TEST_F(Components, SavedTextsKeepTheirExportOrder) {
    TrpLabel* labels[] = {FixedLabel(), FixedLabel(), FixedLabel()};
    for (TrpLabel* label : labels) label->SetSave(true);
    EXPECT_EQ(labels[2]->SaveOrder(), 2);
    struct TStep {
        int Label;
        int Order;
        std::array<int, 3> Orders; // of the three labels afterwards
    };
    // Each step starts from the result of the one before. Before the last step the order is label
    // 2, 0, 1; moving label 1 to the front gives 1, 2, 0, so label 0 has place 2, label 1 place 0
    // and label 2 place 1.
    const TStep steps[] = {
        {2, 0, {1, 2, 0}},
        {2, 99, {0, 1, 2}},          // beyond the end: the last place
        {2, -1, {1, 2, 0}},          // negative: the first place
        {1, 0x10000 - 2, {2, 0, 1}}, // negative in the low 16 bits: the first place too
    };
    for (const TStep& step : steps) {
        labels[step.Label]->SetSaveOrder(step.Order);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(labels[i]->SaveOrder(), step.Orders[size_t(i)]) << step.Order << " " << i;
    }
    // A label that is no longer saved has the order -1, and the band counts two.
    labels[0]->SetSave(false);
    EXPECT_EQ(labels[0]->SaveOrder(), -1);
    EXPECT_EQ(Band->SaveCount(), 2);
    TrpDrawText command;
    labels[2]->PropertiesToDrawCommand(command);
    EXPECT_TRUE(command.ComponentSave);
    EXPECT_EQ(command.ComponentSaveNo, labels[2]->SaveOrder());
}

// Adds a text bound to the one field "V" of a test pipeline.
class DatabaseTexts : public Components {
protected:
    TrpDBText* Bound(TrpTestPipeline& pipeline) {
        pipeline.Open();
        auto* text = Place<TrpDBText>(Band.get());
        text->SetDataPipeline(&pipeline);
        text->SetDataField(QStringLiteral("V"));
        return text;
    }
};

// Zero is blanked by type: the number 0 and the date 0 disappear, while the string "0" is text and
// stays.
TEST_F(DatabaseTexts, BlankWhenZeroBlanksNumbersAndDatesButNotTexts) {
    struct TCase {
        TrpVariant Value;
        TrpDataType Type;
        QString Blank;  // with BlankWhenZero
        // A null QString means that the plain text is not checked, as it is for the currency and
        // the date; an empty but non-null one is compared.
        QString Plain;  // without
    };
    const TCase cases[] = {
        {TrpVariant(0), dtInteger, "", "0"},
        {TrpVariant(0.0), dtDouble, "", "0"},
        {TrpVariant::OfCurrency(0), dtCurrency, "", QString()},
        {TrpVariant::OfDate(0), dtDate, "", QString()},
        {TrpVariant("0"), dtString, "0", "0"},
        {TrpVariant(5), dtInteger, "5", "5"},
        {TrpVariant(""), dtString, "", ""},
        {TrpVariant::Null(), dtDate, "", ""},
    };
    for (const TCase& c : cases) {
        TrpTestPipeline pipeline(&Form, {"V"}, {{c.Value}});
        pipeline.FieldTypes = {c.Type};
        auto* text = Bound(pipeline);
        bool formatted = false;
        text->SetBlankWhenZero(true);
        EXPECT_EQ(text->GetText(), c.Blank) << c.Value.AsString().toStdString() << " " << int(c.Type);
        text->SetBlankWhenZero(false);
        if (!c.Plain.isNull()) {
            EXPECT_EQ(text->GetText(), c.Plain) << int(c.Type);
        }
        // A date that is Null never reaches the formatting hook.
        text->OnFormat = [&](TrpCustomText*, const QString&, TrpDataType, const TrpVariant&, QString&) {
            formatted = true;
        };
        text->GetText();
        // An empty string does not reach the hook either; the other values do, zeros included, as
        // blanking is off by now.
        EXPECT_EQ(formatted, !(c.Type == dtDate && c.Value.IsNull()) && !(c.Type == dtString && c.Plain.isEmpty()))
            << int(c.Type);
        // The text goes before the pipeline it is bound to, which ends with this round of the
        // loop.
        delete text;
    }
}

TEST_F(DatabaseTexts, DisplayFormatAndOnFormatShapeTheText) {
    TrpTestPipeline pipeline(&Form, {"V"}, {{TrpVariant(1234.5)}});
    pipeline.FieldTypes = {dtDouble};
    auto* text = Bound(pipeline);
    text->SetDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(text->GetText(), QStringLiteral("1234.50"));
    // The hook replaces the result of the display format, and receives that format and the value
    // as read, 1234.5 and not 1234.50.
    text->OnFormat = [](TrpCustomText*, const QString& format, TrpDataType, const TrpVariant& value, QString& out) {
        out = format + QLatin1Char('|') + value.AsString();
    };
    EXPECT_EQ(text->GetText(), QStringLiteral("0.00|1234.5")) << "the hook formats the raw value";
    // Runs last, on the text that the formatting hook has made.
    text->OnGetText = [](TrpCustomText*, QString& out) { out += QLatin1Char('!'); };
    EXPECT_EQ(text->GetText(), QStringLiteral("0.00|1234.5!"));
}

// The same failing field has three outcomes: GetText gives an empty text, GetFieldValue gives 0
// outside a run, and during a run it throws and asks the engine to stop.
TEST_F(DatabaseTexts, AnUnreadableFieldPrintsEmptyAndStopsTheRunOnlyWhereItIsRead) {
    TFakeEngine* engine = UseReport();
    TFailingPipeline pipeline(&Form, {"V"}, {{TrpVariant(1)}});
    auto* text = Bound(pipeline);
    EXPECT_EQ(text->GetText(), QString()) << "the text prints empty";
    EXPECT_EQ(text->GetFieldValue(), TrpVariant(0)) << "outside a run the error is swallowed";
    engine->Printing = true;
    try {
        text->GetFieldValue();
        FAIL() << "no error while printing";
    } catch (const EPrintError& error) {
        // The engine's own message comes first, then a blank line, then the pipeline's error.
        EXPECT_EQ(error.Message(), GetEngineMessage(1023) + QStringLiteral("\r\n\r\nfield unreadable"));
    }
    EXPECT_TRUE(engine->StopPrinting());
    engine->Printing = false;
}

TEST_F(DatabaseTexts, RepeatedValuesAreBlankUntilTheResetGroupBreaks) {
    TFakeEngine* engine = UseReport();
    TrpGroup* group = AddGroup(*Report);
    TrpTestPipeline pipeline(&Form, {"V"}, {{"A"}, {"A"}, {"B"}, {"B"}, {"B"}, {"B"}});
    auto* text = Bound(pipeline);
    text->SetSuppressRepeatedValues(true);
    text->SetResetGroup(group);
    text->Reset();

    // Row 5 comes after a break of the reset group.
    const bool drawn[] = {true, false, true, false, true, false};
    pipeline.First();
    for (int row = 0; row < 6; ++row) {
        if (row > 0) pipeline.Next();
        if (row == 4) group->DoAfterGroupBreak();
        // The order matters: move the pipeline, break the group, then report the records as
        // traversed, so that the text compares the new value before its pass.
        engine->SendEventNotify(engine, evRecordsTraversed, nullptr);
        Pass(text);
        EXPECT_EQ(text->DrawComponent, drawn[row]) << "row " << row;
        EXPECT_EQ(text->SpaceUsed() > 0, drawn[row]) << "row " << row;
        text->UpdateDrawState();
    }
    // Takes the link away while text and group both still exist.
    text->SetResetGroup(nullptr);
}

TEST_F(DatabaseTexts, RepeatedValueReprintsOnceOnEachFollowingPage) {
    TFakeEngine* engine = UseReport();
    TrpTestPipeline pipeline(&Form, {"V"}, {{"A"}, {"A"}, {"A"}, {"A"}, {"A"}});
    auto* text = Bound(pipeline);
    text->SetSuppressRepeatedValues(true);
    text->SetReprintOnSubsequent(true);
    text->Reset();

    struct TRow {
        int Page;
        bool Drawn;
    };
    // The value is the same in all five rows, so each drawn row is either the first of all or the
    // first on its page.
    const TRow rows[] = {{1, true}, {1, false}, {2, true}, {2, false}, {3, true}};
    pipeline.First();
    int page = 0;
    for (int row = 0; row < 5; ++row) {
        if (row > 0) pipeline.Next();
        if (rows[row].Page != page) {
            page = rows[row].Page;
            // The page number is set before the text is told of the new page, so both agree when
            // it is called.
            engine->AbsolutePageNo = page;
            text->NewPageStarted();
        }
        engine->SendEventNotify(engine, evRecordsTraversed, nullptr);
        Pass(text);
        EXPECT_EQ(text->DrawComponent, rows[row].Drawn) << "row " << row;
        text->UpdateDrawState();
    }
}

TEST_F(DatabaseTexts, CacheRecordLayoutAndTheRestoredRepeat) {
    UseReport();
    TrpGroup* group = AddGroup(*Report);
    TrpTestPipeline pipeline(&Form, {"V"}, {{"A"}});
    auto* text = Bound(pipeline);
    text->SetSuppressRepeatedValues(true);
    text->SetResetGroup(group);
    text->DrawComponent = true;
    text->AlreadyPrinted = true;
    // Four different bytes, so the record shows their order: 04 03 02 01.
    text->FirstPage = 0x01020304;
    text->PriorValueSame = true;
    text->SetResetOnCompute(true);
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({text});
    manager.SavePage(0);
    // Twelve bytes: two marks, two of padding, four for FirstPage, two more marks and two of
    // padding.
    QByteArray record(TrpDBText::CacheSize, '\0');
    ASSERT_TRUE(text->ReadRecord(0, record));
    // DrawComponent, AlreadyPrinted, padding, FirstPage (little-endian), PriorValueSame,
    // ResetOnCompute, padding.
    EXPECT_EQ(record.toHex(), QByteArray("010100000403020101010000"));

    text->PriorValue = QStringLiteral("A");
    text->DrawComponent = text->AlreadyPrinted = text->PriorValueSame = false;
    text->FirstPage = -1;
    manager.RestorePage(0);
    EXPECT_TRUE(text->AlreadyPrinted);
    EXPECT_EQ(text->FirstPage, 0x01020304);
    EXPECT_TRUE(text->ResetOnCompute());
    // The first value after a restored page counts as repeated, whatever it is.
    EXPECT_EQ(text->PriorValue, QStringLiteral("Ignore"));
    // The restored reset mark is cleared, so Compute is judged on the replaced prior value alone.
    // The field holds "A", which is not equal to it and yet counts as repeated.
    text->SetResetOnCompute(false);
    text->Compute();
    EXPECT_TRUE(text->PriorValueSame);
    text->SetResetGroup(nullptr);
}

TEST_F(DatabaseTexts, DatabaseMemoLeavesARepeatedTextBlankButPrintsOnTheFirstRecord) {
    TFakeEngine* engine = UseReport();
    TrpTestPipeline pipeline(&Form, {"V"}, {{"same"}, {"same"}, {"other"}});
    pipeline.Open();
    auto* memo = Place<TrpDBMemo>(Band.get(), 0, 0, Chars(10), Lines(1) + 10);
    memo->SetDataPipeline(&pipeline);
    memo->SetDataField(QStringLiteral("V"));
    memo->SetSuppressRepeatedValues(true);
    memo->Reset();
    const bool drawn[] = {true, false, true};
    pipeline.First();
    for (int row = 0; row < 3; ++row) {
        if (row > 0) pipeline.Next();
        engine->SendEventNotify(engine, evRecordsTraversed, nullptr);
        Pass(memo);
        EXPECT_EQ(memo->DrawComponent, drawn[row]) << "row " << row;
        EXPECT_EQ(memo->SpaceUsed() > 0, drawn[row]) << "row " << row;
        memo->UpdateDrawState();
    }
    // Back on the first record the text prints again although it repeats.
    memo->AlreadyPrinted = false;
    pipeline.First();
    // Set by hand to a plain repeat, which would be left blank on another record; with
    // AlreadyPrinted cleared, the first record still prints.
    memo->PriorValue = QStringLiteral("same");
    memo->PriorValueSame = true;
    Pass(memo);
    EXPECT_TRUE(memo->DrawComponent);
}

TEST_F(DatabaseTexts, DatabaseMemoTakesItsLinesFromTheFieldOrItsHandlerWhilePrinting) {
    UseReport();
    TrpTestPipeline pipeline(&Form, {"V"}, {{"first line\r\nsecond line"}});
    pipeline.Open();
    auto* memo = Place<TrpDBMemo>(Band.get());
    memo->SetDataPipeline(&pipeline);
    memo->SetDataField(QStringLiteral("V"));
    EXPECT_EQ(memo->Lines(), QStringList({"first line", "second line"}));

    // A handler or a subscriber of event 86 fills the lines, and only while printing.
    memo->OnGetMemo = [](TrpDBMemo*, QStringList& lines) { lines << QStringLiteral("handler"); };
    TrpCommunicator subscriber(&Form);
    subscriber.AcceptEvent(evGetMemo);
    subscriber.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        if (auto* lines = params->Object<QStringList>(QStringLiteral("Lines"))) *lines << QStringLiteral("event");
    };
    memo->AddEventNotify(&subscriber);
    EXPECT_TRUE(memo->Lines().isEmpty());
    Report->Printing = true;
    EXPECT_EQ(memo->Lines(), QStringList({"handler", "event"}));
    Report->Printing = false;
    // The subscriber is a local object that ends before the memo, so it has to be removed from the
    // memo here.
    memo->RemoveEventNotify(&subscriber);
}

// The group stores the name, and the text knows the groups breaking on it. Through this link a
// rename reaches the group, and deleting the text empties the group's break name.
TEST_F(Components, GroupsBreakingOnATextFollowItsRenameAndLoseItWhenItGoes) {
    UseReport();
    auto* label = FixedLabel();
    ASSERT_TRUE(label->SetName(QStringLiteral("rpCustomerName")));
    TrpGroup* group = AddGroup(*Report);
    group->SetBreakType(btCustomField);
    group->SetBreakName(QStringLiteral("rpCustomerName"));
    ASSERT_EQ(group->GetBreakComponent(), label);
    ASSERT_EQ(label->BreakGroups(), std::vector<TrpGroup*>({group}));

    ASSERT_TRUE(label->SetName(QStringLiteral("rpCustomer")));
    EXPECT_EQ(group->BreakName(), QStringLiteral("rpCustomer"));
    delete label;
    EXPECT_TRUE(group->BreakName().isEmpty());

    // A report freed with a group breaking on one of its texts frees both cleanly.
    auto* other = FixedLabel();
    ASSERT_TRUE(other->SetName(QStringLiteral("rpArticle")));
    group->SetBreakName(QStringLiteral("rpArticle"));
    // Without the release both the report and the test's own pointer would free the band. The link
    // between group and text is still in place at this moment.
    Band.release(); // the report frees its bands
    Report.reset();
}

// ---- Utilities

TEST_F(Components, NumberedUserNames) {
    struct TCase {
        QString UserName;
        bool Numbered;
        int Number;
    };
    // The rest of the name after the prefix must be a whole number above zero; 0, a sign, trailing
    // letters or another prefix are refused, and the number then reads 0.
    const TCase cases[] = {
        {"Label12", true, 12}, {"Label0", false, 0}, {"Label-3", false, 0}, {"Label", false, 0},
        {"Memo1", false, 0},   {"Label1x", false, 0},
    };
    TrpLabel label(&Form);
    for (const TCase& c : cases) {
        label.SetUserName(c.UserName);
        int number = 0;
        EXPECT_EQ(GetUserNameNumber(QStringLiteral("Label"), &label, number), c.Numbered) << c.UserName.toStdString();
        EXPECT_EQ(number, c.Number);
    }
}

TEST_F(Components, ComponentsMadeForAParentGetNamesAndJoinItsNameSpace) {
    UseReport();
    std::unique_ptr<TrpLabel> first = CreateComponentForParent<TrpLabel>(Report.get());
    first->SetBand(Band.get());
    // Released once it is placed in the band, while second stays with its pointer and in no band.
    // The names must differ all the same, because both belong to the form.
    TrpLabel* placed = first.release();
    std::unique_ptr<TrpLabel> second = CreateComponentForParent<TrpLabel>(Report.get());
    EXPECT_EQ(placed->Owner(), &Form);
    EXPECT_EQ(second->Owner(), &Form);
    EXPECT_FALSE(placed->Name().isEmpty());
    EXPECT_NE(placed->Name(), second->Name());
    EXPECT_NE(placed->UserName(), second->UserName());
    EXPECT_EQ(Form.FindComponent(second->Name()), second.get());

    QStringList candidates;
    auto* memo = Place<TrpMemo>(Band.get());
    // Neither the memo itself nor second, which is in no band, is offered, so the placed label
    // remains.
    ListDrillDownCandidates(memo, candidates, false);
    EXPECT_EQ(candidates, QStringList({placed->Name()}));
}

// ---- Real fonts

TEST(ComponentFonts, LabelsAndMemosMeasureWithRealFonts) {
    // QGuiApplication keeps references to argc and argv, so both must outlive it; hence static.
    static int argc = 1;
    static char name[] = "printing_tests";
    static char* argv[] = {name, nullptr};
    // Declared before the form and the band, so it is destroyed after them.
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    // Without a factory the texts are measured with real fonts instead of the fixed metrics.
    TrpPlainText::MeasuringCanvasFactory() = nullptr;
    TrpOwner form;
    std::unique_ptr<TrpDetailBand> owned = NewBand(&form);
    TrpDetailBand& band = *owned;
    TrpFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 10;
    auto* label = Place<TrpLabel>(&band);
    label->SetFont(font);
    label->SetCaption(QStringLiteral("Ondaschema"));
    const int width = label->mmWidth();
    label->SetCaption(QStringLiteral("Ondaschema Ondaschema"));
    // The second caption holds the word twice and a space, so it should be at least twice as wide;
    // 1000 is left for rounding.
    EXPECT_GT(label->mmWidth(), 2 * width - 1000);
    EXPECT_GT(label->mmHeight(), 3000); // a 10-point line is about 4 mm high
    EXPECT_LT(label->mmHeight(), 7000);
    // Arial and Courier New measure as their metric twins.
    for (const auto& [name, twin] : {std::pair{"Arial", "Liberation Sans"}, std::pair{"Courier New", "Liberation Mono"}}) {
        TrpFont asked = font, metric = font;
        asked.Name = QLatin1String(name);
        metric.Name = QLatin1String(twin);
        label->SetFont(asked);
        const int askedWidth = label->mmWidth();
        label->SetFont(metric);
        EXPECT_EQ(askedWidth, label->mmWidth()) << name;
    }
    label->SetFont(font);

    auto* memo = Place<TrpMemo>(&band, 0, 0, 30000, 100000);
    memo->SetFont(font);
    memo->SetStretch(true);
    memo->SetLines({QStringLiteral("The quick brown fox jumps over the lazy dog again and again.")});
    // This test has no fixture, so the page and the three steps of a pass are written out.
    SetBandPage(band, 0, 280000);
    memo->Init();
    memo->DrawComponent = true;
    memo->Generate();
    EXPECT_GT(memo->GetPrintLines().size(), 1);
    // Joined with single spaces the lines give the sentence back, so no word was lost, cut or
    // printed twice at a break.
    EXPECT_EQ(memo->GetPrintLines().join(' '), memo->Lines().first());
}

} // namespace
