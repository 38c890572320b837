// Pages and page requests, draw commands, the publisher and its devices.

#include "ReportOutputKit.h"

#include "Outline.h"
#include "ReportErrors.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Fills in the absolute numbers and leaves PageNo and PageCount to the caller. FirstPage follows
// from the number, but last is passed in because the count does not decide it: a test below makes
// page 1 of 1 that is not the last.
std::unique_ptr<TrpPage> MakePage(int number, int count, bool last) {
    auto page = std::make_unique<TrpPage>();
    page->AbsolutePageNo = number;
    page->AbsolutePageCount = count;
    page->FirstPage = number == 1;
    page->LastPage = last;
    page->Final = true;
    return page;
}

// Adds a new command to the page, which owns it afterwards, and returns it for further settings.
// Fields that decide which of the page's lists a command joins, such as Clickable or VarType, come
// too late when set on the returned pointer; a test that needs the list takes the command off and
// adds it again.
template <class T>
T* Put(TrpPage& page, int left = 0, int top = 0) {
    auto command = std::make_unique<T>();
    command->Left = left;
    command->Top = top;
    command->SetPage(&page);
    // Released only after SetPage has returned, so a command the page refuses, as it does a second
    // outline command, is still freed here.
    return command.release();
}

// Has the device keep a copy of every page it receives.
void KeepCopies(TrpDevice& device, std::vector<std::unique_ptr<TrpPage>>& copies) {
    // A copy has to be made, because later changes to the page would show through a mere pointer.
    // The vector is held by reference and must live as long as the device can receive pages. A
    // second call of KeepCopies replaces the handler and so sends the copies elsewhere.
    device.OnPageReceive = [&copies](TrpDevice*, TrpPage& page) {
        copies.push_back(std::make_unique<TrpPage>());
        copies.back()->Assign(page);
    };
}

// A single-page request beyond the end settles for the last page: 12 is asked for, page 8 is
// refused, and page 9 matches because it is the last. IsRequestedPage itself writes 9 into
// PageRequested, so asking changes the request.
TEST(PageRequest, SinglePageCorrectsItself) {
    TrpPageRequest request;
    request.PageSetting = psSinglePage;
    request.PageRequested = 12;
    EXPECT_FALSE(request.IsRequestedPage(*MakePage(8, 9, false)));
    const auto lastPage = MakePage(9, 9, true);
    const TrpPage& last = *lastPage;
    EXPECT_TRUE(request.IsRequestedPage(last));
    EXPECT_EQ(request.PageRequested, 9);
    EXPECT_TRUE(request.IsLastRequestedPage(last));

    // Numbers below 1 are pulled up in the same way: -2 becomes 1 when page 1 is asked about.
    request.PageRequested = -2;
    EXPECT_TRUE(request.IsRequestedPage(*MakePage(1, 1, false)));
    EXPECT_EQ(request.PageRequested, 1);
}

TEST(PageRequest, SettingsRangesAndSatisfaction) {
    struct Case {
        const char* what;
        TrpPageSettingType setting;
        TrpPageRangeType range;
        QStringList list;
        std::vector<int> requested;  // of pages 1..6, 6 the last
        std::vector<int> satisfying; // pages after which the request is satisfied
    };
    // A list is satisfied from its highest page on, whatever its order: "5", "2" is done at 5, and
    // 6 counts as well. An empty list wants nothing and is satisfied at once. Even and odd limit
    // which pages are wanted but not the end, so the odd request waits for page 6 although it does
    // not take it.
    const Case cases[] = {
        {"all", psAll, prAll, {}, {1, 2, 3, 4, 5, 6}, {6}},
        {"even", psAll, prEvenPages, {}, {2, 4, 6}, {6}},
        {"odd", psAll, prOddPages, {}, {1, 3, 5}, {6}},
        {"list", psPageList, prAll, {"3", "5"}, {3, 5}, {5, 6}},
        {"merged list", psPageList, prAll, {"5", "2"}, {2, 5}, {5, 6}},
        {"twice", psPageList, prAll, {"4", "4"}, {4}, {4, 5, 6}},
        {"empty list", psPageList, prAll, {}, {}, {1, 2, 3, 4, 5, 6}},
        {"first", psFirstPage, prAll, {}, {1}, {1}},
        {"last", psLastPage, prAll, {}, {6}, {6}},
        {"range", psPageRange, prAll, {}, {}, {}},
    };
    for (const Case& c : cases) {
        TrpPageRequest request;
        request.PageSetting = c.setting;
        request.PageRange = c.range;
        request.PageList = c.list;
        std::vector<int> requested, satisfying;
        // Pages go by in ascending order and both questions go to one request object, so a
        // correction made by the first call is seen by the second.
        for (int n = 1; n <= 6; ++n) {
            const auto made = MakePage(n, 6, n == 6);
            const TrpPage& page = *made;
            if (request.IsRequestedPage(page)) requested.push_back(n);
            if (request.IsLastRequestedPage(page)) satisfying.push_back(n);
        }
        EXPECT_EQ(requested, c.requested) << c.what;
        EXPECT_EQ(satisfying, c.satisfying) << c.what;
    }
}

TEST(PageRequest, Merge) {
    TrpPageRequest merged;
    merged.PageSetting = psSinglePage;
    merged.PageRequested = 2;
    TrpPageRequest four;
    four.PageSetting = psSinglePage;
    four.PageRequested = 4;
    // Two different single pages cannot stay a single-page request, so the merge turns 2 into the
    // list "2" and appends "4".
    merged.Merge(four);
    EXPECT_EQ(merged.PageSetting, psPageList);
    EXPECT_EQ(merged.PageList, QStringList({"2", "4"}));
    // A number already in the list is not added twice.
    merged.Merge(four);
    EXPECT_EQ(merged.PageList, QStringList({"2", "4"}));
    TrpPageRequest first;
    first.PageSetting = psFirstPage;
    // The first page has a fixed number and joins as "1", at the end, since the merge does not
    // sort the list.
    merged.Merge(first);
    EXPECT_EQ(merged.PageList, QStringList({"2", "4", "1"}));
    TrpPageRequest last;
    last.PageSetting = psLastPage;
    // A last-page request names no number that a list could hold, so the merged request widens to
    // all pages.
    merged.Merge(last);
    EXPECT_EQ(merged.PageSetting, psAll);
}

TEST(Page, OutlineClickableAndUpdateableLists) {
    TrpPage page;
    auto* outline = Put<TrpOutlineDrawCommand>(page);
    EXPECT_EQ(page.GetOutlineDrawCommand(), outline);
    auto second = std::make_unique<TrpOutlineDrawCommand>();
    // The refusal must leave both sides as they were: the page keeps its one command and second
    // still has no page, which lets it be added later.
    EXPECT_THROW(second->SetPage(&page), EOutlineError);
    EXPECT_EQ(page.GetDrawCommandCount(), 1);
    EXPECT_EQ(second->Page(), nullptr);
    // The page knows its outline command only while it holds it: taken off, freed or cleared,
    // another takes its place.
    page.RemoveDrawCommand(outline);
    // Taking a command off does not free it: outline stays usable and is put back further down.
    EXPECT_EQ(page.GetOutlineDrawCommand(), nullptr);
    second->SetPage(&page);
    EXPECT_EQ(page.GetOutlineDrawCommand(), second.get());
    second.reset();
    EXPECT_EQ(page.GetOutlineDrawCommand(), nullptr);
    outline->SetPage(&page);
    page.Clear();
    EXPECT_EQ(page.GetOutlineDrawCommand(), nullptr);
    Put<TrpOutlineDrawCommand>(page);
    EXPECT_NE(page.GetOutlineDrawCommand(), nullptr);

    auto clickable = std::make_unique<TrpDrawText>();
    // Set before SetPage, because the page sorts a command into its lists as it is added and does
    // not notice later changes.
    clickable->Clickable = true;
    clickable->SetPage(&page);
    EXPECT_EQ(page.GetClickableCount(), 1);
    EXPECT_EQ(page.GetClickable(0), clickable.get());
    auto* pageNo = Put<TrpDrawVar>(page);
    pageNo->VarType = vtPageNo;
    EXPECT_FALSE(page.HasUpdateables()); // filed when added, as a date it was not updateable
    // Taking it off and adding it again files it anew, this time as a page number, which is
    // updateable.
    page.RemoveDrawCommand(pageNo);
    pageNo->SetPage(&page);
    EXPECT_TRUE(page.HasUpdateables());

    // Moving to another page takes the command off the first page's lists.
    TrpPage other;
    clickable->SetPage(&other);
    EXPECT_EQ(page.GetClickableCount(), 0);
    // An index past the end of the list gives null.
    EXPECT_EQ(page.GetClickable(0), nullptr);
    EXPECT_EQ(other.GetClickableCount(), 1);
    clickable.release(); // the other page owns it
    delete pageNo;       // a freed command leaves its page
    EXPECT_FALSE(page.HasUpdateables());
    // What remains is the outline command put on after the page was cleared.
    EXPECT_EQ(page.GetDrawCommandCount(), 1);
}

TEST(Page, UpdatesLateValuesWithAndWithoutDevice) {
    const auto made = MakePage(2, 5, false);
    TrpPage& page = *made;
    page.PageNo = 2;
    page.PageCount = 5;
    auto* count = Put<TrpDrawVar>(page);
    count->VarType = vtPageSetDesc;
    // The variable was added with its default type, a date. Adding it again lets the page file it
    // as updateable, so that UpdateDrawCommands reaches it.
    page.RemoveDrawCommand(count);
    count->SetPage(&page);
    auto* calc = Put<TrpDrawCalc>(page);
    calc->CalcType = ctPageNo;
    calc->Text = "kept";
    // Without a device the texts are still brought up to date, just not redrawn.
    page.UpdateDrawCommands(nullptr);
    EXPECT_EQ(count->Text, "Page 2 of 5");
    EXPECT_EQ(calc->Text, "kept"); // updateable, but a page number never changes
    TRecordingDevice device;
    page.PageCount = 7;
    page.UpdateDrawCommands(&device);
    EXPECT_EQ(count->Text, "Page 2 of 7");
    // The description changed with the count from 5 to 7 and is redrawn. The calc kept its text,
    // so the device hears nothing of it.
    EXPECT_EQ(device.Redrawn, QStringList({"TrpDrawVar"}));
}

TEST(Page, AssignCopiesCommandsOfEveryFamily) {
    const auto made = MakePage(3, 4, false);
    TrpPage& source = *made;
    source.DocumentName = "Demo";
    source.PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    auto* text = Put<TrpDrawText>(source, 10, 20);
    text->Text = "Hello";
    Put<TrpDrawShape>(source, 30, 40)->ShapeType = stEllipse;
    Put<TrpDrawLine>(source)->Weight = 2;
    Put<TrpDrawImage>(source)->Picture = TrpPicture::FromImage(QImage(4, 3, QImage::Format_RGB32));

    TrpPage copy;
    // This text must go: Assign replaces the commands the page had, so four remain and not five.
    Put<TrpDrawText>(copy);
    copy.Assign(source);
    ASSERT_EQ(copy.GetDrawCommandCount(), 4);
    const QStringList classes{"TrpDrawText", "TrpDrawShape", "TrpDrawLine", "TrpDrawImage"};
    // Order and class are kept, but the objects are new ones that belong to the copy, so the two
    // pages do not free the same command.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy.GetDrawCommand(i)->ClassName(), classes[i]);
        EXPECT_NE(copy.GetDrawCommand(i), source.GetDrawCommand(i));
        EXPECT_EQ(copy.GetDrawCommand(i)->Page(), &copy);
        EXPECT_TRUE(copy.GetDrawCommand(i)->IsEqual(*source.GetDrawCommand(i))) << i;
    }
    EXPECT_EQ(copy.DocumentName, "Demo");
    EXPECT_EQ(copy.PageDef(), source.PageDef());
    // MakePage filled in the absolute number and count, and the description takes its 3 and 4 from
    // them.
    EXPECT_EQ(copy.GetPageNoDesc(), "Page 3 of 4");

    copy.Clear();
    EXPECT_EQ(copy.GetDrawCommandCount(), 0);
    // Clear drops the commands and sets the page number back to 0 but leaves the printer setup, so
    // the page can be filled again for the same paper.
    EXPECT_EQ(copy.AbsolutePageNo, 0);
    EXPECT_EQ(copy.PrinterSetup().Orientation(), TPrinterOrientation::poLandscape);
}

TEST(DrawCommands, EqualityByFamily) {
    TrpDrawText text;
    TrpDrawShape shape;
    // The qualified call skips the override and compares what all commands share, which is alike
    // here. The override also looks at the family, so a text and a shape differ.
    EXPECT_TRUE(text.TrpDrawCommand::IsEqual(shape));
    EXPECT_FALSE(text.IsEqual(shape));

    TrpDrawShape other;
    other.Pen.Color = 0x0000FF;
    EXPECT_FALSE(shape.IsEqual(other));
    TrpDrawLine thin, thick;
    thick.Weight = 3;
    // A line's Weight takes no part in the comparison, while the pen colour of a shape does.
    EXPECT_TRUE(thin.IsEqual(thick));

    TrpDrawVar date, time, pageNo;
    time.VarType = vtTime;
    time.Left = 5000;
    pageNo.VarType = vtPageNo;
    // A fresh variable is a date. Date and time compare as equal even with Left at 5000 on one
    // side, but a page number differs from a date. That is asked in both directions, as the type
    // on the left could steer the result.
    EXPECT_TRUE(date.IsEqual(time));
    EXPECT_FALSE(date.IsEqual(pageNo));
    EXPECT_FALSE(pageNo.IsEqual(date));

    TrpDrawText a, b;
    b.Font.Color = 0x00FF00; // colour and save fields are not compared
    b.ComponentSaveNo = 4;
    EXPECT_TRUE(a.IsEqual(b));
    b.Font.Bold = true;
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(DrawCommands, AssignLeavesThePage) {
    TrpPage page;
    auto* onPage = Put<TrpDrawText>(page);
    TrpDrawText loose;
    loose.Text = "x";
    loose.Left = 7;
    // Assign copies values such as Text and Left but not the page: a command on a page stays
    // there, and a loose one stays loose. Otherwise a copy would name a page that does not hold
    // it.
    onPage->Assign(loose);
    EXPECT_EQ(onPage->Page(), &page);
    EXPECT_EQ(onPage->Left, 7);
    TrpDrawText target;
    target.Assign(*onPage);
    EXPECT_EQ(target.Page(), nullptr);

    // A picture copied stays when the source goes.
    auto image = std::make_unique<TrpDrawImage>();
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    image->Picture = TrpPicture::FromImage(red);
    TrpDrawImage copy;
    copy.Assign(*image);
    EXPECT_EQ(copy.Picture.Graphic(), image->Picture.Graphic()) << "the copy shares the graphic";
    // The source goes while the copy is still in use, so the graphic they share must live on with
    // its last holder. The pixel read below would otherwise reach freed memory.
    image.reset();
    const auto* kept = dynamic_cast<const TBitmapGraphic*>(copy.Picture.Graphic());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Image.pixelColor(1, 1), QColor(Qt::red));
}

TEST(DrawCommands, TextAlignmentFollowsBothWays) {
    TrpDrawText text;
    text.SetTextAlignment(taFullJustified);
    // Alignment has no value for full justification, so it falls back to left. Centre and right
    // exist in both, and setting either property carries the other along.
    EXPECT_EQ(text.Alignment(), taLeftJustify);
    text.SetTextAlignment(taCentered);
    EXPECT_EQ(text.Alignment(), taCenter);
    text.SetAlignment(taRightJustify);
    EXPECT_EQ(text.TextAlignment(), taRightJustified);
    TrpDrawText older;
    older.ReadAlignmentName("taCenter");
    EXPECT_EQ(older.TextAlignment(), taCentered);
    // An unknown name is passed over and leaves the alignment read before.
    older.ReadAlignmentName("taSideways");
    EXPECT_EQ(older.TextAlignment(), taCentered);

    text.BandSaveNo = 2;
    text.ComponentSaveNo = 15;
    // Both numbers are padded to eight characters, 2 with seven blanks and 15 with six, so that
    // comparing keys as text gives the numeric order. Unpadded, 15 would come before 2.
    EXPECT_EQ(text.GetSaveOrderKey(), "       2      15");
}

TEST(DrawCommands, LookAheadTakesNewerValuesOfItsKey) {
    TrpCommunicator total;
    TrpDrawVariable variable;
    variable.LookAheadKey = "sum";
    variable.SetLookAhead(true);
    // The variable listens through its Receiver, so the component has to notify that object for
    // the values to arrive.
    total.AddEventNotify(variable.Receiver());
    const auto send = [&](const QString& key, int sequence, const QString& value) {
        TrpParamList params;
        params.AddValue("Key", key);
        params.AddValue("Sequence", sequence);
        params.AddValue("Value", value);
        total.SendEventNotify(&total, TrpDrawVariable::evLookAheadValue, &params);
    };
    EXPECT_TRUE(variable.IsUpdateable());
    send("sum", 3, "30");
    EXPECT_EQ(variable.Text, "30");
    // Sequence 2 is older than the 3 already taken, so its value is ignored. Values may thus
    // arrive out of order, and sequence 5 still replaces the text afterwards.
    send("sum", 2, "20");
    EXPECT_EQ(variable.Text, "30");
    send("sum", 5, "50");
    EXPECT_EQ(variable.Text, "50");
    // UpdateValue tells whether the value is final. As long as the component sends values for the
    // same key, more may follow, so it is still false.
    EXPECT_FALSE(variable.UpdateValue());

    TrpDrawVariable copy;
    // Assign also connects the copy to the component. It has to come before the next send, because
    // that notice is what makes both variables final.
    copy.Assign(variable);
    EXPECT_TRUE(copy.LookAhead());
    // A value for another key ends this one: the text stays at 50, but no newer sum is expected.
    send("other", 9, "90");
    EXPECT_EQ(variable.Text, "50");
    EXPECT_TRUE(variable.UpdateValue()); // final now
    EXPECT_TRUE(copy.UpdateValue());     // the copy heard the same component
}

TEST(Device, DrawsWhatItKnowsWithinThePaper) {
    TrpPage page;
    // The paper is given in tenths of a millimetre and the commands in thousandths, so 2100 by
    // 2970 ends at 210000 and 297000. The edge itself still counts as on the paper; one unit
    // further, at 297001, does not.
    page.PrinterSetup().SetPaperSizeTenths(2100, 2970);
    Put<TrpDrawText>(page, 1000, 1000);
    Put<TrpDrawLine>(page, 1000, 2000);                // not a family the device draws
    Put<TrpDrawShape>(page, 210000, 297000);           // on the paper's corner
    Put<TrpDrawText>(page, 1000, 297001);              // below the paper
    TRecordingDevice device;
    // Draw returns false when the device cannot draw the family, and DrawPage then goes on to the
    // next command.
    EXPECT_FALSE(page.GetDrawCommand(1)->Draw(device));
    device.DrawPage(page);
    EXPECT_EQ(device.Drawn, QStringList({"TrpDrawText@1000,1000", "TrpDrawShape@210000,297000"}));
}

// A moment of the page (a kept-together group's start) copies nothing while the commands then
// on the page stay; restored, it frees the commands added since and takes its values back. When
// one of its commands leaves the page first (taken off, the page cleared, a later restore), it
// copies them, and restoring puts the copies back.
TEST(PageMoment, RollsBackToThePageAsItStood) {
    const auto texts = [](const TrpPage& page) {
        QStringList shown;
        // The cast is used without a null check, which holds because the pages given to this
        // helper carry nothing but texts.
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            shown << dynamic_cast<const TrpDrawText*>(page.GetDrawCommand(i))->Text;
        return shown;
    };
    const auto put = [](TrpPage& page, const QString& text) { Put<TrpDrawText>(page)->Text = text; };
    {
        SCOPED_TRACE("commands added since");
        TrpPage page;
        put(page, "a");
        put(page, "b");
        page.PageNo = 3;
        TrpDrawCommand* first = page.GetDrawCommand(0);
        // The command c and the new page number come after the moment, so restoring has to free
        // the one and turn 4 back into 3.
        const auto moment = page.TakeMoment();
        put(page, "c");
        page.PageNo = 4;
        page.RestoreMoment(*moment);
        EXPECT_EQ(texts(page), QStringList({"a", "b"}));
        EXPECT_EQ(page.GetDrawCommand(0), first); // the same command, not a copy
        EXPECT_EQ(page.PageNo, 3);
    }
    {
        SCOPED_TRACE("a command of the moment taken off");
        TrpPage page;
        put(page, "a");
        put(page, "b");
        const auto moment = page.TakeMoment();
        // For the moment the page and gone both hold this command. RemoveDrawCommand ends that at
        // once, and gone must not be destroyed before it.
        std::unique_ptr<TrpDrawCommand> gone(page.GetDrawCommand(0));
        page.RemoveDrawCommand(gone.get());
        // The original is freed before the restore, so the "a" that comes back is the copy the
        // moment made when the command left.
        gone.reset();
        put(page, "c");
        page.RestoreMoment(*moment);
        EXPECT_EQ(texts(page), QStringList({"a", "b"}));
    }
    {
        SCOPED_TRACE("the page cleared");
        TrpPage page;
        put(page, "a");
        const auto moment = page.TakeMoment();
        page.Clear();
        put(page, "x");
        page.RestoreMoment(*moment);
        EXPECT_EQ(texts(page), QStringList({"a"}));
    }
    {
        // The commands leave the page anyway: the moment that holds the most takes them over,
        // the others copy theirs.
        SCOPED_TRACE("two moments, the page cleared or given another's commands");
        // Clear and Assign both empty the page of its old commands, and the moments must come
        // through either in the same way.
        for (const bool cleared : {true, false}) {
            TrpPage page;
            put(page, "a");
            // The outer moment covers a, the inner one a and b, and c belongs to neither.
            const auto outer = page.TakeMoment();
            put(page, "b");
            TrpDrawCommand* a = page.GetDrawCommand(0);
            TrpDrawCommand* b = page.GetDrawCommand(1);
            const auto inner = page.TakeMoment();
            put(page, "c");
            if (cleared) {
                page.Clear();
            } else {
                TrpPage other;
                put(other, "z");
                page.Assign(other);
                EXPECT_EQ(texts(page), QStringList({"z"}));
            }
            // The inner moment holds the most, so it takes over the original objects, which the
            // pointer checks show, and the outer one needs its own copy of a. Each can then be
            // restored without using up what the other holds.
            ASSERT_EQ(inner->Values.GetDrawCommandCount(), 2);
            EXPECT_EQ(inner->Values.GetDrawCommand(0), a);
            EXPECT_EQ(inner->Values.GetDrawCommand(1), b);
            put(page, "x");
            page.RestoreMoment(*outer);
            EXPECT_EQ(texts(page), QStringList({"a"}));
            // This works although the page went back to the outer moment in between, since the
            // inner one kept its own two commands.
            page.RestoreMoment(*inner);
            EXPECT_EQ(texts(page), QStringList({"a", "b"}));
        }
    }
    {
        SCOPED_TRACE("the page freed");
        // Declared outside the block so that it outlives the page. When the page goes, a passes to
        // the moment, while b, added later, is lost with the page. The moment can then be restored
        // on a page it was not taken from.
        std::shared_ptr<TrpPage::TMoment> moment;
        {
            TrpPage page;
            put(page, "a");
            moment = page.TakeMoment();
            put(page, "b");
        }
        TrpPage later;
        later.RestoreMoment(*moment);
        EXPECT_EQ(texts(later), QStringList({"a"}));
    }
    {
        SCOPED_TRACE("an inner moment outlives the outer's restore");
        TrpPage page;
        put(page, "a");
        const auto outer = page.TakeMoment();
        put(page, "b");
        put(page, "c");
        const auto inner = page.TakeMoment();
        put(page, "d");
        // This takes b and c off the page, and both are part of the inner moment, so that one has
        // to secure its three commands first. The text d came after both moments and does not
        // return.
        page.RestoreMoment(*outer);
        EXPECT_EQ(texts(page), QStringList({"a"}));
        page.RestoreMoment(*inner);
        EXPECT_EQ(texts(page), QStringList({"a", "b", "c"}));
    }
}

TEST(Publisher, MergesRequestsAndStopsSatisfiedDevices) {
    TrpPublisher publisher;
    TPagedReport report(publisher, 10);
    TRecordingDevice second, fifth;
    // The two devices want pages 2 and 5. The publisher merges the wishes, so one request to the
    // report serves both.
    second.PageRequest().PageSetting = psSinglePage;
    second.PageRequest().PageRequested = 2;
    fifth.PageRequest().PageSetting = psSinglePage;
    fifth.PageRequest().PageRequested = 5;
    second.SetPublisher(&publisher);
    fifth.SetPublisher(&publisher);
    int received = 0;
    // Counts the pages offered to the device, not those it takes: page 1 is offered but not
    // wanted, page 2 is taken, and then the device is satisfied.
    second.OnPageReceive = [&](TrpDevice*, TrpPage&) { ++received; };

    publisher.StartJob();
    publisher.RequestPages();
    EXPECT_EQ(report.Requests, 1);
    // The report has ten pages but stops after page 5, when no device waits for more.
    EXPECT_EQ(report.Published, 5);
    EXPECT_EQ(second.Pages, std::vector<int>({2}));
    EXPECT_EQ(fifth.Pages, std::vector<int>({5}));
    EXPECT_EQ(received, 2); // pages 3 to 5 passed it by

    // Cancelling is meant for devices that still wait. The second device has its page and is left
    // alone, but EndJob still reaches it.
    publisher.CancelDevices();
    EXPECT_EQ(second.Cancels, 0); // no longer waiting
    publisher.EndJob();
    EXPECT_EQ(second.EndJobs, 1);
    EXPECT_EQ(fifth.EndJobs, 1);
}

TEST(Publisher, ServesFromItsCache) {
    TrpPublisher publisher;
    // With the cache on, the publisher keeps the pages as they come, and once the report is
    // complete it answers later requests from them.
    publisher.SetCachePages(true);
    TPagedReport report(publisher, 4);
    TRecordingDevice device;
    device.SetPublisher(&publisher);
    device.RequestPages();
    EXPECT_EQ(device.Pages, std::vector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(publisher.ReportCompleted());
    EXPECT_EQ(publisher.AbsolutePageCount(), 4);
    ASSERT_EQ(publisher.GetCachedPageCount(), 4);
    // The count known at the end reaches the pages cached before.
    EXPECT_EQ(publisher.GetCachedPage(0)->AbsolutePageCount, 4);
    EXPECT_EQ(publisher.GetCachedPage(0)->PageCount, 4);

    // Pages adds up over requests, so it is emptied before the next one.
    device.Pages.clear();
    device.PageRequest().PageSetting = psSinglePage;
    device.PageRequest().PageRequested = 3;
    device.RequestPages();
    // Page 3 comes from the cache: the report's request count stays at 1, and serving neither
    // removes cached pages nor adds them a second time.
    EXPECT_EQ(report.Requests, 1); // no new generation
    EXPECT_EQ(device.Pages, std::vector<int>({3}));
    EXPECT_EQ(publisher.GetCachedPageCount(), 4);

    // Reset returns the request to its default, all pages; without it page 3 alone would be served
    // again.
    device.PageRequest().Reset();
    device.Pages.clear();
    device.RequestPages();
    EXPECT_EQ(report.Requests, 1);
    EXPECT_EQ(device.Pages, std::vector<int>({1, 2, 3, 4}));

    // The pages and the completed state go together: a report still marked as completed with an
    // empty cache would have nothing to serve.
    publisher.Reset();
    EXPECT_EQ(publisher.GetCachedPageCount(), 0);
    EXPECT_FALSE(publisher.ReportCompleted());
}

// The cache keeps a page's plain texts as values and its other commands as copies: a page
// served from it has every command back in its order, each equal to the one published, its
// click handler, font and alignment too; a page number text of an earlier page follows the
// count of later pages, and every page learns that count.
TEST(Publisher, ACachedPageComesBackAsItWasPublished) {
    TrpPublisher publisher;
    publisher.SetCachePages(true);
    TPagedReport report(publisher, 3);
    int clicks = 0;
    // Adds four commands behind the one text the report puts on the page itself: index 1 is the
    // shape, 2 the memo, 3 the page count and 4 the right-aligned text. The checks further down
    // rely on these indices.
    report.ExtraCommand = [&clicks](TrpPage& page) {
        Put<TrpDrawShape>(page, 500, 600);
        auto* memo = Put<TrpDrawText>(page, 700, 800);
        memo->IsMemo = memo->WordWrap = true;
        // The tab is part of the second line and has to come back inside it, not as a break
        // between two lines.
        memo->WrappedText = {"first line", "second\tline"};
        memo->TabStopPositions = {"1000", "2500"};
        memo->SetTextAlignment(taFullJustified);
        memo->Font.Name = "DejaVu Serif";
        memo->Font.Bold = true;
        // Set after the memo was added, like the VarType of the count below. The served page gets
        // its commands added afresh, so its lists do contain them, as checked at the end of the
        // loop.
        memo->Clickable = true;
        memo->OnClick = [&clicks](TrpDrawCommand*) { ++clicks; };
        memo->Leading = 120;
        memo->ExpansionKey = "key";
        auto* count = Put<TrpDrawVar>(page, 900, 1000);
        count->VarType = vtPageCount;
        auto* right = Put<TrpDrawText>(page, 1100, 1200);
        right->Text = "right";
        right->SetAlignment(taRightJustify);
        right->Font.Size = 14;
    };
    std::vector<std::unique_ptr<TrpPage>> published;
    TRecordingDevice device;
    // The pages are copied as they arrive, so later updates of the page count do not reach them
    // and the comparison has a fixed reference.
    KeepCopies(device, published);
    device.SetPublisher(&publisher);
    device.RequestPages();
    ASSERT_EQ(published.size(), 3u);
    ASSERT_EQ(publisher.GetCachedPageCount(), 3);

    std::vector<std::unique_ptr<TrpPage>> served;
    // From here on received pages go to the second vector, and the request that follows is
    // answered from the cache.
    KeepCopies(device, served);
    device.RequestPages();
    EXPECT_EQ(report.Requests, 1);
    ASSERT_EQ(served.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const TrpPage& before = *published[p];
        const TrpPage& after = *served[p];
        EXPECT_EQ(after.AbsolutePageNo, before.AbsolutePageNo);
        EXPECT_EQ(after.AbsolutePageCount, 3);
        EXPECT_EQ(after.PageCount, 3);
        ASSERT_EQ(after.GetDrawCommandCount(), before.GetDrawCommandCount());
        // Index 3 needs its exception on the first two pages only. The last page was published
        // when the total was already 3, so its count text is compared like the other commands.
        for (int i = 0; i < before.GetDrawCommandCount(); ++i) {
            const TrpDrawCommand& a = *before.GetDrawCommand(i);
            const TrpDrawCommand& b = *after.GetDrawCommand(i);
            EXPECT_EQ(b.ClassName(), a.ClassName()) << i;
            // The page count of an earlier page was updated as the later pages came.
            if (i == 3 && p < 2)
                EXPECT_EQ(dynamic_cast<const TrpDrawText&>(b).Text, "3");
            else
                EXPECT_TRUE(b.IsEqual(a)) << i;
        }
        const auto* memo = dynamic_cast<const TrpDrawText*>(after.GetDrawCommand(2));
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->TextAlignment(), taFullJustified);
        EXPECT_EQ(memo->Alignment(), taLeftJustify);
        EXPECT_EQ(memo->ExpansionKey, "key");
        EXPECT_EQ(memo->Font, dynamic_cast<const TrpDrawText*>(before.GetDrawCommand(2))->Font);
        EXPECT_EQ(after.GetClickableCount(), 1);
        // One click on each of the three served pages brings the counter to 3, which shows that
        // the handler came through the cache together with the counter it refers to.
        after.GetClickable(0)->Click();
        const auto* right = dynamic_cast<const TrpDrawText*>(after.GetDrawCommand(4));
        ASSERT_TRUE(right);
        EXPECT_EQ(right->Alignment(), taRightJustify);
        EXPECT_EQ(right->Font.Size, 14);
        EXPECT_TRUE(after.HasUpdateables());
    }
    EXPECT_EQ(clicks, 3);
    // Made whole on request too, in page order.
    EXPECT_EQ(publisher.GetCachedPage(1)->AbsolutePageNo, 2);
    // Fetched after the page behind it, so the pages need not be asked for in order.
    EXPECT_EQ(publisher.GetCachedPage(0)->AbsolutePageNo, 1);
    EXPECT_EQ(publisher.GetCachedPage(2)->GetDrawCommandCount(), 5);
    // Index 3 is one past the last of three pages and gives null.
    EXPECT_EQ(publisher.GetCachedPage(3), nullptr);
}

// The cache packs a plain text as its differences from the text before it of the same
// component: every value comes back, whatever it is and however the texts follow each other -
// extreme numbers, texts beyond Latin-1, components that come back after more than the packer
// looks through, texts with and without click handlers and extras among each other.
TEST(Publisher, EveryValueOfACachedTextComesBack) {
    // The texts keep plain pointers to these objects, so the objects are declared before the
    // publisher and freed after it and its cache.
    std::vector<std::unique_ptr<TrpCommunicator>> objects(80);
    for (auto& object : objects) object = std::make_unique<TrpCommunicator>();
    struct TCase {
        const char16_t* Text;
        int Component, Band; // among the objects; -1: none
        int Left, Top, Draw, Measured;
        TColor Color;
        bool Flags, Click, Extra;
    };
    // The second and third rows share a component and differ in few values, as successive lines of
    // a report do. The fifth returns to component 0 after another one came between. The row
    // "extremes" puts the limits of int beside ordinary numbers, where the difference between two
    // texts no longer fits an int.
    const TCase cases[] = {
        {u"", -1, -1, 0, 0, 0, 0, clWhite, false, false, false},
        {u"12,50", 0, 1, 10000, 20000, 300, 4500, clBlack, false, false, false},
        {u"13,75", 0, 1, 10000, 24000, 320, 4600, clBlack, false, false, false}, // the next row
        {u"Presa \u03a9 \u2264 5 dB\u00b5V", 2, 1, 40000, 24000, 900, 12000, 0xFFFFFFFFu, true, true, false},
        {u"\u00e8\u00e0\u00f9 Latin-1 only", 0, 3, -5000, -7, -1, 0, 0x123456u, true, false, true},
        {u"extremes", 4, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
         std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0x80000000u, false, true, true},
        {u"\U0001F4E1 wide only", 5, 5, 1, 1, 1, 1, 1, true, false, false},
    };
    // 700 letters that fit Latin-1 and one character at the end that does not, so the text cannot
    // be classed by its beginning.
    std::u16string longText(700, u'x');
    longText += u'\u20ac';

    // Fills the text of a case; number makes the values of every page and row different.
    const auto fill = [&](TrpDrawText& text, const TCase& c, int number) {
        text.Text = QString::fromStdU16String(c.Text);
        text.TextComponent = c.Component < 0 ? nullptr : objects[size_t(c.Component)].get();
        text.Band = c.Band < 0 ? nullptr : objects[size_t(c.Band)].get();
        text.Left = c.Left;
        // A Top below 0 or above 1000000 stays as it is, so nothing is added to an extreme value.
        // Others move with the number: on page 1 in row 2 the number is 12, and a Top of 20000
        // becomes 20012.
        text.Top = c.Top + (c.Top < 0 || c.Top > 1000000 ? 0 : number);
        text.Width = 3000 + number;
        text.Height = -c.Measured;
        text.DrawLeft = c.Draw;
        text.DrawRight = c.Draw + number;
        text.DrawTop = -c.Draw;
        text.DrawBottom = c.Measured;
        text.MeasuredFontHeight = c.Measured / 3;
        text.MeasuredLineHeight = c.Measured / 2;
        text.MeasuredTextWidth = c.Measured;
        text.Color = c.Color;
        text.Tag = c.Left ^ number;
        text.Leading = c.Draw;
        text.DataType = c.Flags ? dtDateTime : dtString;
        text.SetTextAlignment(c.Flags ? taFullJustified : taCentered);
        // Flags turns on these switches and turns off the ones on the next line, so over the cases
        // all of them are seen both on and off.
        text.Clickable = text.AutoSize = text.IsMemo = text.ForceJustifyLastLine = c.Flags;
        text.Transparent = text.WordWrap = text.BandSave = text.ComponentSave = !c.Flags;
        text.BandSaveNo = number;
        text.ComponentSaveNo = -number;
        text.SaveLength = c.Measured;
        // The size runs through 8, 9 and 10: number 10 gives 9, 11 gives 10 and 12 gives 8, so the
        // font changes from row to row.
        text.Font.Size = 8 + number % 3;
        text.Font.Italic = c.Flags;
        // Writes to the command it is given, which lets the end of the test see that a handler
        // from the cache acts on its own text.
        if (c.Click) text.OnClick = [](TrpDrawCommand* command) { command->Tag = -42; };
        if (c.Extra) {
            text.ExpansionKey = QStringLiteral("key %1").arg(number);
            text.WrappedText = {QStringLiteral("line"), QString::number(number)};
            text.TabStopPositions = {QStringLiteral("1500")};
        }
    };
    TrpPublisher publisher;
    publisher.SetCachePages(true);
    TPagedReport report(publisher, 2);
    int pageNumber = 0;
    report.ExtraCommand = [&](TrpPage& page) {
        // The values depend on this counter: page 1 uses the numbers 10 to 12 for its rows, page 2
        // uses 20 to 22.
        ++pageNumber;
        for (int row = 0; row < 3; ++row)
            for (const TCase& c : cases) fill(*Put<TrpDrawText>(page), c, pageNumber * 10 + row);
        Put<TrpDrawShape>(page); // among the texts
        // More components than the packer looks through, then the first of them again.
        for (size_t i = 6; i < objects.size(); ++i) {
            auto* text = Put<TrpDrawText>(page);
            text->TextComponent = objects[i].get();
            text->Text = QString::number(i);
        }
        fill(*Put<TrpDrawText>(page), cases[1], pageNumber);
        auto* last = Put<TrpDrawText>(page);
        last->Text = QString::fromStdU16String(longText);
        last->TextComponent = objects[6].get();
    };
    std::vector<std::unique_ptr<TrpPage>> published;
    TRecordingDevice device;
    KeepCopies(device, published);
    device.SetPublisher(&publisher);
    device.RequestPages();
    ASSERT_EQ(publisher.GetCachedPageCount(), 2);

    // Handlers cannot be compared with each other, so just their presence goes into the tuple;
    // what they do is checked by the clicks below.
    const auto values = [](const TrpDrawText& t) {
        return std::tuple(t.Text, t.TextComponent, t.Band, t.Left, t.Top, t.Width, t.Height, t.DrawLeft,
                          t.DrawRight, t.DrawTop, t.DrawBottom, t.MeasuredFontHeight, t.MeasuredLineHeight,
                          t.MeasuredTextWidth, t.Color, t.Tag, t.Leading, t.DataType, t.TextAlignment(),
                          t.Alignment(), t.Clickable, t.AutoSize, t.IsMemo, t.ForceJustifyLastLine,
                          t.Transparent, t.WordWrap, t.BandSave, t.ComponentSave, t.BandSaveNo,
                          t.ComponentSaveNo, t.SaveLength, t.Font, t.ExpansionKey, t.WrappedText,
                          t.TabStopPositions, bool(t.OnClick));
    };
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const TrpPage& before = *published[size_t(p)];
        // Not const, because the clicks below write to the texts.
        TrpPage& after = *publisher.GetCachedPage(p);
        ASSERT_EQ(after.GetDrawCommandCount(), before.GetDrawCommandCount());
        for (int i = 0; i < before.GetDrawCommandCount(); ++i) {
            const auto* a = dynamic_cast<const TrpDrawText*>(before.GetDrawCommand(i));
            const auto* b = dynamic_cast<const TrpDrawText*>(after.GetDrawCommand(i));
            // Either both commands are texts or neither is, which also covers the shape among
            // them. It makes b usable wherever a is not null.
            ASSERT_EQ(a == nullptr, b == nullptr) << i;
            if (a) {
                EXPECT_TRUE(values(*b) == values(*a)) << i << " " << b->Text.left(40).toStdString();
            }
        }
        // The handlers are the texts' own.
        ASSERT_EQ(after.GetClickableCount(), 3 * 3);
        // This has to follow the comparison, since the clicks overwrite Tag. Three of the seven
        // cases set Flags and with it Clickable, over three rows, which makes the nine clickable
        // texts. Handlers go by Click instead, so the loop looks at OnClick and also meets texts
        // that are not clickable.
        for (int i = 0; i < after.GetDrawCommandCount(); ++i) {
            TrpDrawCommand& command = *after.GetDrawCommand(i);
            if (command.OnClick) {
                command.Click();
                EXPECT_EQ(command.Tag, -42);
            }
        }
    }
}

TEST(Publisher, StacksAndDetaching) {
    TrpPublisher publisher;
    TRecordingDevice first, second;
    // Done before the devices are attached, because the stack name is fixed from then on.
    for (TRecordingDevice* device : {&first, &second}) {
        device->SetStackable(true);
        device->SetStackName("viewer");
    }
    first.SetPublisher(&publisher);
    second.SetPublisher(&publisher);
    // Both devices carry the name "viewer", so the second covers the first: the publisher counts
    // one device and gives the newest. When that one leaves, the first takes its place again.
    ASSERT_EQ(publisher.GetDeviceCount(), 1);
    EXPECT_EQ(publisher.GetDevice(0), &second);
    second.SetStackName("other"); // not while attached
    EXPECT_EQ(second.StackName(), "viewer");
    second.SetPublisher(nullptr);
    ASSERT_EQ(publisher.GetDeviceCount(), 1);
    EXPECT_EQ(publisher.GetDevice(0), &first);

    // A device that detaches another during a broadcast: the other is passed by.
    TPagedReport report(publisher, 1);
    TRecordingDevice third;
    third.SetPublisher(&publisher);
    // The third device was attached after the first and leaves while page 1 is being handed round.
    // The publisher must therefore notice the change before it passes the page on, and not work
    // through a list made at the start.
    first.OnPageReceive = [&](TrpDevice*, TrpPage&) { third.SetPublisher(nullptr); };
    first.RequestPages();
    EXPECT_EQ(first.Pages, std::vector<int>({1}));
    EXPECT_TRUE(third.Pages.empty());

    {
        // A publisher that goes has to clear the link of the devices still attached, or the third
        // one would point to a freed object.
        TrpPublisher shortLived;
        third.SetPublisher(&shortLived);
    }
    EXPECT_EQ(third.Publisher(), nullptr);
    EXPECT_TRUE(publisher.HasOnlyScreenDevices() == false);
}

TEST(Publisher, DeviceRegistryAndFontSubstitution) {
    // Names are matched without regard to case, so the second registration meets a taken name and
    // is dropped. Had it replaced the first, the factory called below would give null.
    rpRegisterDeviceClass("Recorder", [] { return std::make_unique<TRecordingDevice>(); });
    rpRegisterDeviceClass("recorder", [] { return std::unique_ptr<TrpDevice>(); }); // taken
    EXPECT_EQ(rpGetDeviceClassList().count("Recorder"), 1);
    ASSERT_TRUE(rpGetDeviceClass("RECORDER"));
    EXPECT_EQ(rpGetDeviceClass("RECORDER")()->ClassName(), "TRecordingDevice");
    EXPECT_FALSE(rpGetDeviceClass("Plotter"));
    // The registry is not tied to an object of this test, so the name is taken out again; one call
    // removes it whatever spelling was tried since.
    rpUnRegisterDeviceClass("Recorder");
    EXPECT_FALSE(rpGetDeviceClass("Recorder"));

    // Font names, unlike device names, are matched with their case: "Courier" is replaced and
    // "courier" is not. A name without a substitute comes back unchanged.
    const std::pair<const char*, const char*> fonts[] = {
        {"Arial", "Arial"},   {"arial", "arial"},       {"Courier", "Courier New"},
        {"courier", "courier"}, {"MS Serif", "Courier New"}, {"System", "Arial"},
    };
    for (const auto& [face, used] : fonts) EXPECT_EQ(TrpDeviceSubstitutions::SubstituteFont(face), used) << face;
}

} // namespace
