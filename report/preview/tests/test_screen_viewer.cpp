// The screen device and the viewer without widgets: zoom sizes at 96 pixels an inch, drawing
// on the image, status texts, paging, clicks and printing from the preview.

#include "FakePrinterList.h"
#include "PrintRecorder.h"
#include "ReportOutputKit.h"
#include "ScreenDevice.h"
#include "Viewer.h"

#include "EngineTexts.h"
#include "Producer.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <gtest/gtest.h>

namespace {

// A report whose pages TPagedReport makes, printed on a recording printer.
class TPreviewedReport : public TrpProducer {
public:
    TPreviewedReport(const TrpPrinterList& printers, int pageCount)
        : TrpProducer(printers), Pages(Publisher(), pageCount) {
        Pages.PageSetup = &PrinterSetup();
        Pages.DocumentName = QStringLiteral("Demo");
        ShowCancelDialog = false;
    }
    TPagedReport Pages;
    TPrintLog Log;
    // The search step: its dialog's answer, and how often it was shown.
    bool ShowSearch = false;
    bool SearchConfirmed = false;
    int Searches = 0;
    bool ShowsAutoSearchDialog() const override { return ShowSearch; }
    void SetShowsAutoSearchDialog(bool value) override { ShowSearch = value; }
    bool ExecuteAutoSearchDialog() override {
        ++Searches;
        return SearchConfirmed;
    }

protected:
    std::unique_ptr<TrpPrinter> CreatePrinter() override { return std::make_unique<TRecordingPrinter>(Printers(), Log); }
};

class TViewerPrintDialog : public TrpCustomPrintDialog {
public:
    int ShowModal() override {
        if (Choose) Choose(*this);
        return rpModalOk;
    }
    static inline std::function<void(TViewerPrintDialog&)> Choose;
};

class ScreenViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rpSetScreenPixelsPerInch(96);
        FPrinters = OnePrinter({PaperA4, PaperA3});
    }
    void TearDown() override { rpSetScreenPixelsPerInch(0); }

    // A viewer of 800 x 600 showing the first page of a report of pageCount A4 pages.
    std::unique_ptr<TPreviewedReport> Open(TrpViewer& viewer, int pageCount) {
        auto report = std::make_unique<TPreviewedReport>(*FPrinters, pageCount);
        report->PrinterSetup().SetPaperName(PaperA4.Name);
        viewer.Resize(800, 600);
        viewer.SetReport(report.get());
        viewer.ScreenDevice().RequestPages();
        return report;
    }

    std::unique_ptr<TFakePrinterList> FPrinters;
};

// The dark pixels of a column (x) or a row (y) of the image.
int DarkPixelsInColumn(const QImage& image, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) count += qGray(image.pixel(x, y)) < 128;
    return count;
}

TEST_F(ScreenViewerTest, ZoomSizesOfAnA4PageInAScrollBoxOf800By600) {
    TrpViewer viewer;
    auto report = Open(viewer, 1);
    ASSERT_EQ(viewer.AbsolutePageNo(), 1);
    struct TCase {
        TrpZoomSettingType Setting;
        int Percent; // for zsPercentage: what is asked
        int Width, Height, Zoom, ImageWidth, ImageHeight;
    };
    const TCase cases[] = {
        {zsWholePage, 0, 407, 576, 51, 800, 600},
        {zsPageWidth, 0, 762, 1078, 96, 786, 1102},
        {zs100Percent, 0, 794, 1123, 100, 842, 1171},
        {zsPercentage, 10, 198, 281, 25, 800, 600},
        {zsPercentage, 300, 1985, 2808, 250, 2033, 2856},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting * 1000 + c.Percent);
        if (c.Setting == zsPercentage) viewer.SetZoomPercentage(c.Percent);
        else viewer.SetZoomSetting(c.Setting);
        const TrpScreenDevice& device = viewer.ScreenDevice();
        EXPECT_EQ(device.PageWidth(), c.Width);
        EXPECT_EQ(device.PageHeight(), c.Height);
        EXPECT_EQ(viewer.CalculatedZoom(), c.Zoom);
        EXPECT_EQ(device.Image().width(), c.ImageWidth);
        EXPECT_EQ(device.Image().height(), c.ImageHeight);
        // The page sits in the middle of its image.
        EXPECT_EQ(device.PageLeft(), (c.ImageWidth - c.Width) / 2);
        EXPECT_EQ(device.PageTop(), (c.ImageHeight - c.Height) / 2);
    }
    EXPECT_EQ(viewer.ZoomSetting(), zsPercentage);
    EXPECT_EQ(viewer.ZoomPercentage(), 250);
    // Page width mode leaves 2 x 12 pixels of margin and 14 for the scroll bar.
    viewer.SetZoomSetting(zsPageWidth);
    EXPECT_EQ(800 - viewer.ScreenDevice().PageWidth(), 38);
    // The scroll box scrolls what the image holds beyond it.
    EXPECT_TRUE(viewer.ScrollBox().VertVisible);
    EXPECT_FALSE(viewer.ScrollBox().HorzVisible);
    EXPECT_EQ(viewer.ScrollBox().VertRange, 1102);
    viewer.ScrollBy(scDown);
    EXPECT_EQ(viewer.ScrollBox().VertPosition, 502); // clamped to range - height
    viewer.ScrollBy(scUp);
    EXPECT_EQ(viewer.ScrollBox().VertPosition, 0);
}

TEST_F(ScreenViewerTest, APaperTooLargeForAnImageIsShownSmaller) {
    TrpViewer viewer;
    auto report = Open(viewer, 1);
    viewer.ScreenDevice().Page().PrinterSetup().SetPaperSizeTenths(8410, 11890); // A0
    viewer.SetZoomPercentage(250);
    const QImage& image = viewer.ScreenDevice().Image();
    EXPECT_LE(image.height(), MaxRenderSide);
    EXPECT_LE(int64_t(image.width()) * image.height(), MaxRenderPixels);
    EXPECT_LT(viewer.CalculatedZoom(), 250);
    EXPECT_GT(viewer.CalculatedZoom(), 150);
}

TEST_F(ScreenViewerTest, WholePageInATinyScrollBoxKeepsItsFirstHeight) {
    TrpViewer viewer;
    auto report = Open(viewer, 1);
    viewer.Resize(40, 40); // no higher than half an inch: the page is not shrunk in the loop
    EXPECT_EQ(viewer.ScreenDevice().PageHeight(), 40 - 24);
    // A box with no room for a page keeps one pixel of it in every mode.
    viewer.Resize(10, 10);
    for (const TrpZoomSettingType setting : {zsWholePage, zsPageWidth}) {
        viewer.SetZoomSetting(setting);
        EXPECT_EQ(viewer.ScreenDevice().PageHeight(), 1);
        EXPECT_GE(viewer.ScreenDevice().PageWidth(), 1);
    }
}

TEST_F(ScreenViewerTest, APageOfZeroWidthLeavesTheOldImage) {
    TrpViewer viewer;
    auto report = Open(viewer, 1);
    const QImage before = viewer.ScreenDevice().Image().copy();
    // A printer's device mode may tell of a paper without width.
    TrpPrinter printer(*FPrinters);
    std::optional<TrpDevMode> mode = printer.GetDevModeCopy();
    ASSERT_TRUE(mode);
    mode->Paper.WidthTenths = 0;
    printer.SetDevMode(mode);
    viewer.ScreenDevice().Page().SetPrinterSetup(&printer.GetPrinterSetup());
    ASSERT_EQ(viewer.ScreenDevice().Page().PageDef().mmWidth, 0);
    viewer.ScreenDevice().RenderPage();
    EXPECT_EQ(viewer.ScreenDevice().Image(), before);
}

// One command on an A4 page drawn by a device without a viewer (100 %).
class TOneCommandPage {
public:
    explicit TOneCommandPage(std::unique_ptr<TrpDrawCommand> command) : Command(command.get()) {
        Device.Page().PrinterSetup().SetPaperSizeTenths(2100, 2970);
        command->SetPage(&Device.Page());
        command.release();
        Device.RenderPage();
    }
    TrpScreenDevice Device;
    TrpDrawCommand* Command;
};

TEST_F(ScreenViewerTest, LineWeightsInPixels) {
    struct TCase {
        float Weight;
        TrpLineStyleType Style;
        TrpLinePositionType Position;
        int Pixels;
    };
    // 96 / 72 pixels a point, at least one pixel; a double line draws two groups.
    const TCase cases[] = {{0, lsSingle, lpTop, 1},    {1, lsSingle, lpTop, 1},   {2, lsSingle, lpTop, 3},
                           {3, lsSingle, lpBottom, 4}, {2, lsDouble, lpTop, 6},   {0, lsDouble, lpBottom, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Weight);
        auto line = std::make_unique<TrpDrawLine>();
        line->Left = 20000;
        line->Top = 50000;
        line->Width = 100000;
        line->Height = 10000;
        line->Weight = c.Weight;
        line->LineStyle = c.Style;
        line->LinePosition = c.Position;
        TOneCommandPage page(std::move(line));
        const TrpDrawCommand& drawn = *page.Command;
        const int x = (drawn.DrawLeft + drawn.DrawRight) / 2;
        EXPECT_EQ(DarkPixelsInColumn(page.Device.Image(), x, drawn.DrawTop, drawn.DrawBottom + 1), c.Pixels);
    }
}

TEST_F(ScreenViewerTest, ShapesThatTheScreenDoesNotDraw) {
    for (const TShapeType type : {stRectangle, stSquare, stRoundSquare, stCircle, stEllipse}) {
        SCOPED_TRACE(int(type));
        auto shape = std::make_unique<TrpDrawShape>();
        shape->Left = shape->Top = 20000;
        shape->Width = shape->Height = 30000;
        shape->ShapeType = type;
        shape->Brush = TCanvasBrush{0x0000FF, bsSolid};
        TOneCommandPage page(std::move(shape));
        const QRect rect = page.Command->GetDrawRect();
        const bool red = page.Device.Image().pixel(rect.center()) == qRgb(255, 0, 0);
        EXPECT_EQ(red, type == stRectangle || type == stEllipse);
    }
}

TEST_F(ScreenViewerTest, MemoLinesShrinkToFitTheirBox) {
    auto memo = std::make_unique<TrpDrawText>();
    memo->IsMemo = true;
    memo->WordWrap = true;
    memo->Transparent = true;
    memo->Font.Size = 12; // 16 pixels
    memo->WrappedText = QStringList{"one line", "two lines", "three lines", "four lines", "five lines"};
    memo->Left = memo->Top = 20000;
    memo->Width = 60000;
    memo->Height = 12000; // 45 pixels for five lines of 12 points
    TOneCommandPage page(std::move(memo));
    const auto& drawn = static_cast<const TrpDrawText&>(*page.Command);
    EXPECT_LT(drawn.MeasuredFontHeight, 16);
    EXPECT_LE(drawn.MeasuredLineHeight * 5, drawn.Height + 300);
    // Nothing is drawn below the box.
    const QImage& image = page.Device.Image();
    int lowestInk = 0;
    for (int y = drawn.DrawTop; y < drawn.DrawBottom + 30; ++y)
        for (int x = drawn.DrawLeft; x < drawn.DrawRight; ++x)
            if (qGray(image.pixel(x, y)) < 128) lowestInk = y;
    EXPECT_GT(lowestInk, drawn.DrawTop + 30); // the fifth line is there
    EXPECT_LE(lowestInk, drawn.DrawBottom);
}

TEST_F(ScreenViewerTest, StatusTextsWhilePagesAreMade) {
    TrpViewer viewer;
    QStringList statuses;
    viewer.OnStatusChange = [&](TrpViewer* v) { statuses << v->Status(); };
    auto report = Open(viewer, 5);
    report->Pages.LastKnown = true;
    EXPECT_EQ(statuses, QStringList({"Accessing data...", "Page 1", "Page 1"}));
    statuses.clear();
    viewer.GotoPage(3); // made on the way: pages 1 and 2
    EXPECT_EQ(statuses, QStringList({"Accessing data...", "Calculating page 1 for report Demo",
                                     "Calculating page 2 for report Demo", "Page 3", "Page 3"}));
    viewer.LastPage();
    EXPECT_EQ(viewer.Status(), "Page 5 of 5");
    viewer.GotoPage(2);
    EXPECT_EQ(viewer.Status(), "Page 2 of 5");
    // A page still being calculated when asked for: text 4, or text 10 once the report is
    // complete.
    TrpPage message;
    message.Calculation = true;
    message.AbsolutePageNo = 4;
    message.AbsolutePageCount = 5;
    message.DocumentName = "Demo";
    viewer.ScreenDevice().PageRequest().PageSetting = psSinglePage;
    viewer.ScreenDevice().PageRequest().PageRequested = 4;
    viewer.ScreenDevice().ReceivePage(message);
    EXPECT_EQ(viewer.Status(), "Drawing page 4 of 5 for report Demo");
    report->Publisher().ClearPages();
    viewer.ScreenDevice().ReceivePage(message);
    EXPECT_EQ(viewer.Status(), "Calculating page 4 for report Demo");
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
}

TEST_F(ScreenViewerTest, TheShownPageLearnsTheCountOfPagesMadeLater) {
    TrpViewer viewer;
    auto report = Open(viewer, 3);
    // The page shown holds its page count ("1" while only the first page is known).
    TrpPage& shown = *viewer.CurrentPage();
    auto count = std::make_unique<TrpDrawVar>();
    count->VarType = vtPageCount;
    count->Left = count->Top = 20000;
    count->Width = 20000;
    count->Height = 8000;
    count->Text = "1";
    count->SetPage(&shown);
    TrpDrawVar* var = count.release();
    shown.AbsolutePageCount = shown.PageCount = 1;
    std::vector<QRect> repainted;
    viewer.OnInvalidate = [&](const QRect& rect) { repainted.push_back(rect); };
    // Page 2 made on the way to page 3: the count grows, the number is drawn again in place.
    viewer.ScreenDevice().PageRequest().PageSetting = psSinglePage;
    viewer.ScreenDevice().PageRequest().PageRequested = 3;
    TrpPage second;
    second.AbsolutePageNo = second.PageNo = 2;
    second.AbsolutePageCount = second.PageCount = 2;
    second.Final = true;
    viewer.ScreenDevice().ReceivePage(second);
    EXPECT_EQ(shown.AbsolutePageCount, 2);
    EXPECT_EQ(shown.PageCount, 2);
    EXPECT_EQ(var->Text, "2");
    ASSERT_EQ(repainted.size(), 1u);
    EXPECT_EQ(repainted[0], var->GetDrawRect());
    EXPECT_EQ(viewer.Status(), "Calculating page 2 for report ");
    viewer.OnInvalidate = nullptr;
}

// A report that stops with a print error while the preview pages (the engine's text for a
// report that could never end): the text is shown as the application shows errors and the
// preview goes on; nothing escapes into the window's event handling.
TEST_F(ScreenViewerTest, APrintErrorWhilePagingIsShownAndThePreviewGoesOn) {
    TScriptedUIServices services;
    SetUIServices(&services);
    TrpViewer viewer;
    auto report = Open(viewer, 3);
    const QString text = QStringLiteral(
        "Cannot generate report.\r\n\r\nTrpEngine.GeneratePage: Two pages running moved nothing "
        "on; the report would make pages without end.");
    // As the report's print-error handling does: the waiting devices are cancelled, the error
    // goes to whoever asked for the page.
    report->Pages.ExtraCommand = [&](TrpPage& page) {
        if (page.AbsolutePageNo < 2) return;
        report->Publisher().CancelDevices();
        throw EPrintError(text);
    };
    const std::function<void()> steps[] = {[&] { viewer.NextPage(); }, [&] { viewer.GotoPage(3); }};
    for (const auto& step : steps) {
        const int before = int(services.Requests().size());
        ASSERT_NO_THROW(step());
        ASSERT_EQ(services.Requests().size(), before + 1);
        const TUIRequest& shown = services.Requests().back();
        EXPECT_EQ(shown.Kind, TUIRequest::TKind::MessageBox);
        EXPECT_EQ(shown.MsgKind, TMsgKind::Error);
        EXPECT_EQ(shown.Text, text);
        EXPECT_FALSE(viewer.Busy());
    }
    // A report that prints again is previewed again.
    report->Pages.ExtraCommand = nullptr;
    viewer.GotoPage(3);
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    SetUIServices(nullptr);
}

TEST_F(ScreenViewerTest, PagingAtTheEndsDoesNothing) {
    TrpViewer viewer;
    auto report = Open(viewer, 3);
    std::vector<int> notices;
    TrpCommunicator listener;
    for (int id : {94, 95, 96, 97, 113}) listener.AcceptEvent(id);
    listener.OnEventNotify = [&](TrpCommunicator*, int id, TrpParamList*) { notices.push_back(id); };
    viewer.AddEventNotify(&listener);
    const int requests = report->Pages.Requests;
    viewer.PriorPage();
    viewer.FirstPage();
    viewer.GotoPage(1);
    EXPECT_EQ(report->Pages.Requests, requests);
    EXPECT_TRUE(notices.empty());
    viewer.NextPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    // Busy (95), the status texts (96) of the start, of page 1 made on the way and of page 2,
    // the page change (94), the end's status, idle again (95).
    EXPECT_EQ(notices, std::vector<int>({95, 96, 96, 96, 94, 96, 95}));
    notices.clear();
    viewer.PaintBoxMouseDown();
    EXPECT_EQ(notices, std::vector<int>({113}));
    viewer.LastPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    const int atLast = report->Pages.Requests;
    viewer.NextPage();
    viewer.LastPage();
    EXPECT_EQ(report->Pages.Requests, atLast);
    viewer.PriorPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    viewer.FirstPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    viewer.RemoveEventNotify(&listener);
}

TEST_F(ScreenViewerTest, AClickRunsTheClickableCommandAndAsksForThePageAgain) {
    TrpViewer viewer;
    int clicks = 0;
    auto report = std::make_unique<TPreviewedReport>(*FPrinters, 2);
    // Each page has a clickable text that "expands" the report when clicked.
    report->Pages.ExtraCommand = [&](TrpPage& page) {
        auto button = std::make_unique<TrpDrawText>();
        button->Left = button->Top = 50000;
        button->Width = 40000;
        button->Height = 10000;
        button->Text = clicks ? "expanded" : "collapsed";
        button->Clickable = true;
        button->OnClick = [&](TrpDrawCommand* command) {
            ++clicks;
            command->RedrawPage = true;
        };
        button->SetPage(&page);
        button.release();
    };
    report->PrinterSetup().SetPaperName(PaperA4.Name);
    viewer.Resize(800, 600);
    viewer.SetReport(report.get());
    viewer.ScreenDevice().RequestPages();
    int boxClicks = 0;
    int nudges = 0;
    viewer.OnPaintBoxClick = [&](TrpViewer*) { ++boxClicks; };
    viewer.OnNudgeCursor = [&] { ++nudges; };
    const TrpDrawCommand* button = viewer.CurrentPage()->GetClickable(0);
    ASSERT_NE(button, nullptr);
    const QRect rect = button->GetDrawRect();
    EXPECT_FALSE(viewer.IsClickableAt(rect.left() - 1, rect.top()));
    EXPECT_TRUE(viewer.IsClickableAt(rect.right(), rect.bottom())); // the edges count

    // Outside: only the page area's own click.
    const int requests = report->Pages.Requests;
    viewer.PaintBoxClick(rect.left() - 2, rect.top());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(report->Pages.Requests, requests);

    viewer.PaintBoxClick(rect.center().x(), rect.center().y());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(boxClicks, 2);
    EXPECT_EQ(nudges, 1);
    EXPECT_EQ(report->Pages.Requests, requests + 1);
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    EXPECT_EQ(static_cast<TrpDrawText*>(viewer.CurrentPage()->GetClickable(0))->Text, "expanded");
}

TEST_F(ScreenViewerTest, PrintingFromThePreviewRebuildsThePageOnlyForAnotherPaper) {
    RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TViewerPrintDialog>(); });
    for (const bool otherPaper : {false, true}) {
        SCOPED_TRACE(otherPaper);
        TViewerPrintDialog::Choose = [otherPaper](TViewerPrintDialog& dialog) {
            if (otherPaper) dialog.Printer->GetPrinterSetup().SetPaperName(PaperA3.Name);
        };
        TrpViewer viewer;
        auto report = Open(viewer, 3);
        report->SavePrinterSetup = true;
        viewer.NextPage();
        const int requests = report->Pages.Requests;
        const int pageHeight = viewer.ScreenDevice().Page().PageDef().mmHeight;
        viewer.Print();
        EXPECT_EQ(report->Log.Jobs, 1);
        EXPECT_EQ(report->Log.PageTexts(), "P1 | P2 | P3");
        EXPECT_EQ(report->DeviceType(), "Screen");
        EXPECT_EQ(viewer.ScreenDevice().Publisher(), &report->Publisher());
        EXPECT_EQ(report->CurrentPage, 2);
        // The print made the pages once more; another paper makes the page shown again.
        EXPECT_EQ(report->Pages.Requests, requests + (otherPaper ? 2 : 1));
        EXPECT_EQ(viewer.ScreenDevice().Page().PageDef().mmHeight > pageHeight, otherPaper);
        EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    }
    TViewerPrintDialog::Choose = nullptr;
    UnregisterFormClass(TrpFormKind::PrintDialog);
}

TEST_F(ScreenViewerTest, TheSearchStepAndRegenerationMakeThePagesAnew) {
    TrpViewer viewer;
    auto report = Open(viewer, 3);
    std::vector<int> notices;
    TrpCommunicator listener;
    listener.AcceptEvent(evViewerReset);
    listener.AcceptEvent(evViewerPageChange);
    listener.OnEventNotify = [&](TrpCommunicator*, int id, TrpParamList*) { notices.push_back(id); };
    viewer.AddEventNotify(&listener);
    viewer.LastPage();
    ASSERT_TRUE(report->Publisher().ReportCompleted());
    struct TCase {
        bool Confirmed;
        bool Regenerated;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        SCOPED_TRACE(c.Confirmed);
        viewer.LastPage();
        notices.clear();
        const int requests = report->Pages.Requests;
        report->SearchConfirmed = c.Confirmed;
        viewer.RunAutoSearch();
        EXPECT_EQ(report->Pages.Requests, requests + (c.Regenerated ? 1 : 0));
        // Made anew from the first page, the report is no longer known to be complete.
        EXPECT_EQ(viewer.AbsolutePageNo(), c.Regenerated ? 1 : 3);
        EXPECT_EQ(report->Publisher().ReportCompleted(), !c.Regenerated);
        EXPECT_EQ(notices, c.Regenerated ? std::vector<int>({evViewerReset, evViewerPageChange}) : std::vector<int>());
    }
    EXPECT_EQ(report->Searches, 2);
    // Printing from the preview runs without the search step, which comes back afterwards.
    RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TViewerPrintDialog>(); });
    report->ShowSearch = true;
    bool searchDuringPrint = true;
    report->BeforePrint = [&](TrpProducer* p) { searchDuringPrint = p->ShowsAutoSearchDialog(); };
    viewer.Print();
    UnregisterFormClass(TrpFormKind::PrintDialog);
    EXPECT_FALSE(searchDuringPrint);
    EXPECT_TRUE(report->ShowSearch);
    EXPECT_EQ(report->Log.Jobs, 1);
    viewer.RemoveEventNotify(&listener);
}

TEST_F(ScreenViewerTest, TheViewerLetsGoOfAReportThatIsFreed) {
    TrpViewer viewer;
    auto report = Open(viewer, 2);
    int resets = 0;
    viewer.OnReset = [&](TrpViewer*) { ++resets; };
    report.reset();
    EXPECT_EQ(viewer.Report(), nullptr);
    EXPECT_EQ(viewer.ScreenDevice().Publisher(), nullptr);
    EXPECT_EQ(resets, 1);
}

} // namespace
