// The program's preview window without widgets: its zoom kept between previews, the zoom
// buttons and fields, paging by keys and wheel, and closing while pages are made.

#include "FmPrintPreviewModel.h"

#include "FakePrinterList.h"
#include "Impostazioni.h"
#include "Page.h"
#include "PageDescription.h"
#include "ReportModelKit.h"
#include "Viewer.h"

#include <gtest/gtest.h>

namespace {

// A report of count A4 pages, each with its number.
QByteArray PagesJson(int count) {
    QByteArray json = R"({"pages": [)";
    for (int i = 1; i <= count; ++i) {
        // The comma goes before each page but the first, because JSON allows none after the last
        // element: a count of 3 gives two commas, a count of 0 an empty array.
        if (i > 1) json += ',';
        json += QStringLiteral(R"({"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P%1"}]})")
                    .arg(i)
                    .toUtf8();
    }
    return json + "]}";
}

// The fixture plays the program across previews: Open can be called several times in one test and
// makes a new producer, viewer and model each time, while FSettings stays. That is how a zoom
// saved by one preview reaches the next.
class PrintPreview : public ::testing::Test {
protected:
    // A static local makes the application once, before the first test, and keeps it until the
    // process ends.
    static void SetUpTestSuite() { static TTestGuiApplication app; }
    // Values a test wants the preview to start from must be in FSettings before this call. The
    // width and height size the viewer, and so the zoom calculated for the whole-page and
    // page-width settings.
    void Open(int pages, int width = 800, int height = 600) {
        FProducer = std::make_unique<TrpPageListProducer>(FPrinters);
        FProducer->SetPages(ReadPageDescription(PagesJson(pages), QString()));
        FViewer = std::make_unique<TrpViewer>();
        FViewer->SetVisible(true);
        FViewer->Resize(width, height);
        FViewer->SetReport(FProducer.get());
        FModel = std::make_unique<TFmPrintPreviewModel>(*FViewer, &FSettings);
        // Both handlers use FModel, so they are set once it exists, and before FirstPage so that
        // the model hears of the first page.
        FViewer->OnPageChange = [this](TrpViewer*) { FModel->ViewerPageChange(); };
        FViewer->OnPrintStateChange = [this](TrpViewer*) { FModel->ViewerPrintStateChange(); };
        FViewer->FirstPage();
        FModel->Show(false);
    }
    int Shown() const { return FViewer->AbsolutePageNo(); }

    // Members are destroyed in reverse order, so the model goes before the viewer and settings it
    // uses, the viewer before its producer, and the settings before the currencies they were built
    // with.
    TFakePrinterList FPrinters;
    TListValuta FCurrencies;
    TImpostazioniGenerali FSettings{FCurrencies};
    std::unique_ptr<TrpPageListProducer> FProducer;
    std::unique_ptr<TrpViewer> FViewer;
    std::unique_ptr<TFmPrintPreviewModel> FModel;
};

TEST_F(PrintPreview, TheZoomOfTheLastPreviewComesBack) {
    struct Case {
        int status, zoom;
        TrpZoomSettingType setting;
        bool whole, width, percent;
        int percentage;
    };
    // Status 0 is page width, 1 whole page, 2 the fixed 100 %, and 3 the percentage in
    // PrintPreviewZoom. A stored 900 is cut to 250, and the unknown status 7 falls back to whole
    // page.
    const Case cases[] = {
        {0, 100, zsPageWidth, false, true, false, 100},
        {1, 100, zsWholePage, true, false, false, 100},
        {2, 100, zs100Percent, false, false, true, 100},
        {3, 180, zsPercentage, false, false, false, 180},
        {3, 900, zsPercentage, false, false, false, 250},
        {7, 100, zsWholePage, true, false, false, 100},
    };
    for (const Case& c : cases) {
        FSettings.PrintPreviewStatus = c.status;
        FSettings.PrintPreviewZoom = c.zoom;
        Open(3);
        const std::string what = "status " + std::to_string(c.status);
        EXPECT_EQ(FViewer->ZoomSetting(), c.setting) << what;
        EXPECT_EQ(FModel->WholeDown(), c.whole) << what;
        EXPECT_EQ(FModel->WidthDown(), c.width) << what;
        EXPECT_EQ(FModel->PercentDown(), c.percent) << what;
        EXPECT_EQ(FModel->PercentText(), QString::number(FViewer->CalculatedZoom())) << what;
        // The other settings do not take the stored zoom, so their percentage column is not
        // compared.
        if (c.setting == zsPercentage) {
            EXPECT_EQ(FViewer->ZoomPercentage(), c.percentage) << what;
        }
    }
}

TEST_F(PrintPreview, ClosingKeepsTheZoomForTheNextPreview) {
    struct Case {
        TrpZoomSettingType setting;
        int status;
    };
    for (const Case c : {Case{zsWholePage, 1}, Case{zsPageWidth, 0}, Case{zs100Percent, 2}}) {
        Open(2);
        FModel->ZoomButtonClick(c.setting);
        // Closed writes the zoom into FSettings; without it the second Open would start from the
        // old status.
        FModel->Closed();
        EXPECT_EQ(FSettings.PrintPreviewStatus, c.status);
        Open(2);
        EXPECT_EQ(FViewer->ZoomSetting(), c.setting);
    }
    Open(2);
    FModel->PercentEnter(QStringLiteral("140"));
    FModel->Closed();
    // A typed percentage has no status of its own, so status 3 goes together with the number.
    EXPECT_EQ(FSettings.PrintPreviewStatus, 3);
    EXPECT_EQ(FSettings.PrintPreviewZoom, 140);
}

TEST_F(PrintPreview, ZoomFieldAndButtons) {
    Open(2);
    // Zoom in enlarges, zoom out shrinks, both within 25..250; the buttons go up.
    FModel->PercentEnter(QStringLiteral("100"));
    FModel->ZoomInClick();
    EXPECT_EQ(FViewer->ZoomPercentage(), 115);
    EXPECT_EQ(FModel->PercentText(), QStringLiteral("115"));
    EXPECT_FALSE(FModel->WholeDown() || FModel->WidthDown() || FModel->PercentDown());
    // Zooming out does not undo zooming in: 100 becomes 115, then 97.75, which rounds to 98.
    FModel->ZoomOutClick();
    EXPECT_EQ(FViewer->ZoomPercentage(), 98); // round(115 x 0.85)
    FModel->PercentEnter(QStringLiteral("25"));
    FModel->ZoomOutClick(); // round(21.25) = 21, raised to 25
    EXPECT_EQ(FViewer->ZoomPercentage(), 25);
    FModel->PercentEnter(QStringLiteral("250"));
    // A step of 15 % would give 287.5, so the upper limit holds the zoom at 250.
    FModel->ZoomInClick();
    EXPECT_EQ(FViewer->ZoomPercentage(), 250);
    // A text that is no number means 100 %; the field shows the zoom in use.
    FModel->PercentEnter(QStringLiteral("abc"));
    // The fallback is a percentage that happens to be 100, not the setting zs100Percent of the
    // button.
    EXPECT_EQ(FViewer->ZoomSetting(), zsPercentage);
    EXPECT_EQ(FViewer->ZoomPercentage(), 100);
    FModel->PercentEnter(QStringLiteral("60 %"));
    EXPECT_EQ(FViewer->ZoomPercentage(), 60);
    FModel->ZoomButtonClick(zsWholePage);
    EXPECT_TRUE(FModel->WholeDown());
    EXPECT_EQ(FModel->PercentText(), QString::number(FViewer->CalculatedZoom()));
}

TEST_F(PrintPreview, PagingByFieldKeysAndButtons) {
    Open(5);
    ASSERT_EQ(Shown(), 1);
    EXPECT_FALSE(FModel->FirstEnabled());
    EXPECT_TRUE(FModel->LastEnabled());
    FModel->PageEnter(QStringLiteral("3"));
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(FModel->PageText(), QStringLiteral("3"));
    // Unlike the zoom field, which falls back to 100 %, the page field ignores a text without a
    // number and stays on its page.
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("x")}) {
        FModel->PageEnter(text);
        EXPECT_EQ(Shown(), 3) << text.toStdString();
    }
    EXPECT_TRUE(FModel->KeyDown(Qt::Key_End, true));
    EXPECT_EQ(Shown(), 5);
    EXPECT_TRUE(FModel->FirstEnabled());
    EXPECT_FALSE(FModel->NextEnabled());
    EXPECT_FALSE(FModel->LastEnabled());
    // With false as the second argument End is not taken, whereas Page Up and Page Down have a
    // meaning in both forms: true turns the page, false scrolls.
    EXPECT_FALSE(FModel->KeyDown(Qt::Key_End, false));
    FModel->KeyDown(Qt::Key_PageUp, true);
    EXPECT_EQ(Shown(), 4);
    FModel->KeyDown(Qt::Key_Home, true);
    EXPECT_EQ(Shown(), 1);
    FModel->NextClick();
    FModel->NextClick();
    EXPECT_EQ(Shown(), 3);
    FModel->PriorClick();
    EXPECT_EQ(Shown(), 2);
    FModel->LastClick();
    EXPECT_EQ(Shown(), 5);
    FModel->FirstClick();
    EXPECT_EQ(Shown(), 1);
}

TEST_F(PrintPreview, WheelAndArrowsScrollWithinAPageThenTurnIt) {
    Open(3);
    FModel->ZoomButtonClick(zs100Percent); // a page taller than the box
    TrpScrollBoxState& box = FViewer->ScrollBox();
    ASSERT_TRUE(box.VertVisible);
    // The lowest scroll position is the range less the visible height: a range of 1000 in a box of
    // 600 would give 400.
    const int bottom = box.VertRange - box.Height;
    // Two steps of 30 follow from the top; on a shorter scroll way the second could reach the
    // bottom or turn the page.
    ASSERT_GT(bottom, 60);

    // The first page: a wheel step up only scrolls (and stays at the top).
    FModel->WheelUp();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(box.VertPosition, 0);
    FModel->WheelDown();
    EXPECT_EQ(box.VertPosition, 30);
    FModel->KeyDown(Qt::Key_Down, false);
    EXPECT_EQ(box.VertPosition, 60);
    // At the bottom the next step turns to the next page's top.
    box.SetVertPosition(bottom);
    FModel->WheelDown();
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(box.VertPosition, 0);
    // At the top the step up turns to the prior page's bottom.
    FModel->WheelUp();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(box.VertPosition, bottom);
    // Page Down scrolls by the box's height within the page.
    FModel->KeyDown(Qt::Key_Home, true);
    // Page 1 was left at its bottom, so the position is set to the top explicitly before Page Down
    // is measured.
    box.SetVertPosition(0);
    FModel->KeyDown(Qt::Key_PageDown, false);
    // The scroll stops at the bottom when less than one box height is left.
    EXPECT_EQ(box.VertPosition, std::min(bottom, box.Height));
    // The last page: a wheel step down at its bottom only scrolls.
    FModel->KeyDown(Qt::Key_End, true);
    box.SetVertPosition(bottom);
    FModel->WheelDown();
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(box.VertPosition, bottom);
}

TEST_F(PrintPreview, CloseAsksOnlyWhenIdle) {
    Open(2);
    int closes = 0;
    FModel->OnClose = [&] { ++closes; };
    EXPECT_FALSE(FModel->Busy());
    EXPECT_EQ(FModel->CloseCaption(), QStringLiteral("Chiudi"));
    EXPECT_TRUE(FModel->CloseQuery());
    FModel->CloseButtonClick();
    EXPECT_EQ(closes, 1);
}

TEST_F(PrintPreview, ACloseWhilePagesAreMadeCancelsThemAndClosesAfterwards) {
    Open(40);
    int closes = 0, cancels = 0;
    // busyAtClose starts true so that the last check fails too if OnClose never runs.
    bool busyAtClose = true, pressed = false;
    QString captionWhileBusy;
    FModel->OnClose = [&] {
        ++closes;
        busyAtClose = FViewer->Busy();
    };
    FModel->OnCancel = [&] { ++cancels; };
    // The close button is pressed while the last page is being made.
    FViewer->OnStatusChange = [&](TrpViewer*) {
        // The status changes many times while pages are made; the flag, set before the click, lets
        // only the first busy one press the button.
        if (!FViewer->Busy() || pressed) return;
        pressed = true;
        captionWhileBusy = FModel->CloseCaption();
        EXPECT_TRUE(FModel->Busy());
        EXPECT_FALSE(FModel->FieldsEnabled());
        FModel->CloseButtonClick();
    };
    // The pages are made inside this call, so the press happens during it and the close has
    // already followed when it returns.
    FModel->LastClick();
    EXPECT_EQ(captionWhileBusy, QStringLiteral("Annulla"));
    // Cancelling may be signalled more than once, but the form must close exactly once, and only
    // after the viewer is idle.
    EXPECT_GE(cancels, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(busyAtClose);
    EXPECT_EQ(FModel->CloseCaption(), QStringLiteral("Chiudi"));
}

} // namespace
