// The printer device: copies, collation, the paper of each page, failures of the target, the
// progress text, and how texts, lines and pictures land on the job. Fonts need the GUI
// application of the shared test environment.

#include "CancelDialog.h"
#include "FakePrinterList.h"
#include "PictureKit.h"
#include "PrintRecorder.h"
#include "PrinterDevice.h"
#include "QtPrinters.h"
#include "ReportErrors.h"
#include "ReportEvents.h"
#include "ReportOutputKit.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <thread>

namespace {

// A publisher with a report of pageCount pages and a printer device on a recording printer.
struct TPrintRun {
    explicit TPrintRun(int pageCount) : Report(Publisher, pageCount) {
        Device = std::make_unique<TrpPrinterDevice>(std::make_unique<TRecordingPrinter>(*Printers, Log));
        Device->SetPublisher(&Publisher);
    }
    // Every page laid out with the printer's set-up as the report has it.
    void SetCopies(int copies, bool collate) {
        TrpPrinterSetup& setup = Device->Printer().GetPrinterSetup();
        setup.SetCopies(copies);
        setup.SetCollation(collate);
        Publisher.OnPageRequest = [this, &setup](TrpPublisher*, TrpPageRequest&) {
            PageSetup.Assign(setup);
            Report.Generate();
        };
    }
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4, PaperA3});
    TPrintLog Log;
    TrpPublisher Publisher;
    TPagedReport Report;
    TrpPrinterSetup PageSetup{nullptr};
    std::unique_ptr<TrpPrinterDevice> Device;
};

TEST(PrinterDevice, CopiesCollatedOrPageByPage) {
    struct Case {
        int copies;
        bool collate;
        const char* printed;
        int generated;
    };
    const Case cases[] = {
        {2, true, "P1 | P2 | P3 | P1 | P2 | P3", 2},
        {2, false, "P1 | P1 | P2 | P2 | P3 | P3", 1},
        {1, true, "P1 | P2 | P3", 1},
    };
    for (const Case& c : cases) {
        TPrintRun run(3);
        run.SetCopies(c.copies, c.collate);
        run.Report.PageSetup = &run.PageSetup;
        run.Device->RequestPages();
        EXPECT_EQ(run.Log.PageTexts(), c.printed) << c.copies << c.collate;
        EXPECT_EQ(run.Log.Jobs, 1);
        EXPECT_TRUE(run.Log.Ended);
        EXPECT_EQ(run.Report.Requests, c.generated);
        EXPECT_FALSE(run.Device->Busy());
    }
}

// A count of copies beyond the print dialog's (a set-up read from a file) makes as many copies as
// the dialog offers at most, collated pass after pass or page by page, every page counted; a
// long collated run stops where it is cancelled.
TEST(PrinterDevice, CopiesAreHeldToTheDialogsCountAndALongRunStopsWhenCancelled) {
    for (const bool collate : {true, false}) {
        SCOPED_TRACE(collate);
        TPrintRun run(2);
        run.SetCopies(1000000, collate);
        run.Report.PageSetup = &run.PageSetup;
        run.Device->RequestPages();
        EXPECT_EQ(run.Log.Pages.size(), qsizetype(2 * TrpPrinterSetup::MaxCopies));
        EXPECT_EQ(run.Device->PagesPrinted(), 2 * TrpPrinterSetup::MaxCopies);
        EXPECT_EQ(run.Report.Requests, collate ? TrpPrinterSetup::MaxCopies : 1);
        EXPECT_EQ(run.Log.Jobs, 1);
        EXPECT_TRUE(run.Log.Ended);
        EXPECT_FALSE(run.Device->Busy());
    }
    TPrintRun run(2);
    run.SetCopies(1000000, true);
    run.Report.PageSetup = &run.PageSetup;
    run.Device->OnEndPage = [&](TrpPrinterDevice* device, TrpPage&) {
        if (device->PagesPrinted() == 7) device->Cancel();
    };
    run.Device->RequestPages();
    EXPECT_EQ(run.Log.Pages.size(), 7);
    EXPECT_FALSE(run.Log.Ended);
    EXPECT_TRUE(run.Log.Aborted);
    EXPECT_EQ(run.Report.Requests, 4);
    EXPECT_FALSE(run.Device->Busy());
}

TEST(PrinterDevice, EachPageTakesItsOwnPaper) {
    TPrintRun run(3);
    TrpPrinterSetup a3(run.Printers.get());
    a3.SetPaperName("A3");
    a3.SetOrientation(TPrinterOrientation::poLandscape);
    run.Device->OnStartPage = [](TrpPrinterDevice*, TrpPage&) {};
    run.Report.PageSetup = &run.PageSetup;
    run.PageSetup.Assign(run.Device->Printer().GetPrinterSetup());
    run.Report.SetupOfPage = [&](int number) -> const TrpPrinterSetup* {
        return number == 2 ? &a3 : nullptr;
    };
    run.Device->RequestPages();
    EXPECT_EQ(run.Log.Papers, QStringList({"210x297", "297x420L", "210x297"}));
}

TEST(PrinterDevice, ATargetThatFailsRaisesAndLeavesNothing) {
    for (const bool ahead : {false, true})
        for (int failAt : {1, 2, 5}) {
            TPrintRun run(8);
            run.Device->DrawAhead = ahead;
            run.Log.FailAtPage = failAt;
            EXPECT_THROW(run.Device->RequestPages(), EPrintError) << failAt << ahead;
            run.Publisher.CancelDevices();
            EXPECT_FALSE(run.Log.Ended);
            EXPECT_EQ(run.Log.Aborted, failAt > 1) << failAt << ahead; // a document begun is withdrawn
            // Nothing is drawn after the page that failed.
            EXPECT_EQ(run.Log.Pages.size(), failAt - 1) << failAt << ahead;
            EXPECT_TRUE(run.Device->Cancelled());
        }
}

// Pages drawn on the device's drawing thread come out as those drawn where they arrive: the
// same texts, lines, pictures, clips and papers, in the same order, copies included.
TEST(PrinterDevice, PagesDrawnAheadAreThosePrintedInTurn) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: pages are drawn where they arrive";
    const auto print = [&](bool ahead) {
        // A setup of the run's printers (a setup keeps the printer list it first took).
        TrpPrinterSetup a3(nullptr);
        TPrintRun run(12);
        run.Device->DrawAhead = ahead;
        run.SetCopies(2, false);
        run.Report.PageSetup = &run.PageSetup;
        a3.Assign(run.Device->Printer().GetPrinterSetup());
        a3.SetPaperName("A3");
        run.Report.SetupOfPage = [&](int number) -> const TrpPrinterSetup* { return number % 5 == 0 ? &a3 : nullptr; };
        run.Report.ExtraCommand = [](TrpPage& page) {
            auto* line = new TrpDrawLine;
            line->Left = line->Top = 10000 + 1000 * page.AbsolutePageNo;
            line->Width = 50000;
            line->Weight = 1;
            line->SetPage(&page);
            auto* wide = new TrpDrawText;
            wide->Text = QStringLiteral("a text wider than its box on page %1").arg(page.AbsolutePageNo);
            wide->Left = wide->Top = 20000;
            wide->Width = 3000;
            wide->Height = 5000;
            wide->SetTextAlignment(taRightJustified);
            wide->SetPage(&page);
            auto* image = new TrpDrawImage;
            image->Picture = TrpPicture::FromImage(QImage(40, 20, QImage::Format_RGB32));
            image->Left = image->Top = 30000;
            image->Width = image->Height = 20000;
            image->Stretch = true;
            image->SetPage(&page);
        };
        run.Device->RequestPages();
        EXPECT_TRUE(run.Log.Ended);
        EXPECT_FALSE(run.Device->Busy());
        return run.Log;
    };
    const TPrintLog inTurn = print(false);
    const TPrintLog ahead = print(true);
    ASSERT_EQ(inTurn.Pages.size(), 24);
    EXPECT_EQ(ahead.Pages, inTurn.Pages);
    EXPECT_EQ(ahead.Papers, inTurn.Papers);
    EXPECT_EQ(ahead.LineYs, inTurn.LineYs);
    EXPECT_EQ(ahead.Images, inTurn.Images);
    EXPECT_EQ(ahead.Clips, inTurn.Clips);
    EXPECT_EQ(ahead.Jobs, 1);
    // Where each was drawn: in turn on the caller's thread, ahead on another one.
    const auto caller = std::this_thread::get_id();
    EXPECT_TRUE(std::all_of(inTurn.Threads.begin(), inTurn.Threads.end(), [&](auto id) { return id == caller; }));
    EXPECT_TRUE(std::none_of(ahead.Threads.begin(), ahead.Threads.end(), [&](auto id) { return id == caller; }));
}

// A page with a value still to come from later pages, and every page of a device with page
// handlers, is drawn where it arrives, after the pages before it.
TEST(PrinterDevice, PagesThatCannotBeDrawnAheadWaitForThoseBefore) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: pages are drawn where they arrive";
    TPrintRun run(6);
    run.Report.ExtraCommand = [&](TrpPage& page) {
        if (page.AbsolutePageNo != 4) return;
        auto* variable = new TrpDrawVariable;
        variable->Text = QStringLiteral("total");
        variable->SetLookAhead(true);
        variable->SetPage(&page);
    };
    run.Device->RequestPages();
    EXPECT_EQ(run.Log.PageTexts(), "P1 | P2 | P3 | P4 total | P5 | P6");
    const auto caller = std::this_thread::get_id();
    ASSERT_EQ(run.Log.Threads.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(run.Log.Threads[i] == caller, i == 3) << i;

    TPrintRun handled(3);
    int started = 0;
    handled.Device->OnStartPage = [&](TrpPrinterDevice*, TrpPage&) { ++started; };
    handled.Device->RequestPages();
    EXPECT_EQ(started, 3);
    EXPECT_EQ(std::count(handled.Log.Threads.begin(), handled.Log.Threads.end(), std::this_thread::get_id()), 3);
}

// A cancel drops the pages not drawn yet and withdraws the document; the generation going on
// reaches the device no more.
TEST(PrinterDevice, ACancelDropsThePagesNotDrawnYet) {
    for (const bool ahead : {false, true}) {
        TPrintRun run(40);
        run.Device->DrawAhead = ahead;
        run.Report.ExtraCommand = [&](TrpPage& page) {
            if (page.AbsolutePageNo == 10) run.Device->Cancel();
        };
        run.Device->RequestPages();
        EXPECT_TRUE(run.Log.Aborted) << ahead;
        EXPECT_FALSE(run.Log.Ended) << ahead;
        EXPECT_LE(run.Log.Pages.size(), 9) << ahead;
        EXPECT_TRUE(run.Device->Cancelled());
        EXPECT_FALSE(run.Device->Busy());
    }
}

TEST(PrinterDevice, ProgressTextPerPage) {
    TPrintRun run(2);
    TrpCancelDialog dialog;
    int pumps = 0;
    SetReportEventPump([&] { ++pumps; });
    QStringList texts;
    dialog.OnStatusTextChanged = [&] { texts << dialog.StatusText(); };
    run.Device->CancelDialog = &dialog;
    run.Report.DocumentName = "Demo";
    run.Device->RequestPages();
    SetReportEventPump({});
    EXPECT_EQ(texts, QStringList({"Accessing data...", "Printing page 1 for report Demo on the Office",
                                  "Printing page 2 for report Demo on the Office"}));
    EXPECT_EQ(pumps, 3);

    // A second pass knows the count.
    TPrintRun again(2);
    again.Device->CancelDialog = &dialog;
    again.Report.DocumentName = "Demo";
    again.Device->RequestPages();
    texts.clear();
    again.Device->RequestPages();
    EXPECT_EQ(texts.last(), "Printing page 2 of 2 for report Demo on the Office");
}

// Draws one command on a page of its own and gives back the log.
void DrawAlone(TPrintRun& run, std::unique_ptr<TrpDrawCommand> command) {
    run.Report.ExtraCommand = [&](TrpPage& page) { command->Clone().release()->SetPage(&page); };
    run.Device->RequestPages();
}

TEST(PrinterDevice, LineStrokes) {
    struct Case {
        float weight;
        TrpLineStyleType style;
        int penWidth;
        std::vector<int> ys;
    };
    // At 600 pixels an inch 1 point is 8 strokes; a double line starts 16 pixels inward. The
    // line lies on the top of a command at 10 mm: y = 236.
    std::vector<int> doubled;
    for (int k = 0; k < 8; ++k)
        doubled.push_back(236 + k);
    for (int k = 0; k < 8; ++k)
        doubled.push_back(236 + 16 + k);
    const Case cases[] = {
        {0, lsSingle, 1, {236}},
        {1, lsDouble, 1, doubled},
    };
    for (const Case& c : cases) {
        TPrintRun run(1);
        run.Log.PixelsPerInch = 600;
        auto line = std::make_unique<TrpDrawLine>();
        line->Left = 10000;
        line->Top = 10000;
        line->Width = 50000;
        line->Height = 5000;
        line->Weight = c.weight;
        line->LineStyle = c.style;
        line->Pen.Width = c.penWidth;
        DrawAlone(run, std::move(line));
        EXPECT_EQ(run.Log.LineYs, c.ys) << c.weight;
    }
}

TEST(PrinterDevice, PicturePlacement) {
    struct Case {
        bool stretch, aspect, center;
        QRect expected; // at 96 pixels an inch a 100 x 50 picture is 100 x 50 pixels
    };
    // A square of 200 x 200 pixels at (0, 0): 52917 thousandths.
    const Case cases[] = {
        {true, true, true, QRect(QPoint(0, 50), QPoint(200, 150))},
        {true, true, false, QRect(QPoint(0, 0), QPoint(200, 100))},
        {true, false, false, QRect(QPoint(0, 0), QPoint(200, 200))},
        {false, false, true, QRect(QPoint(50, 75), QPoint(150, 125))},
        {false, false, false, QRect(QPoint(0, 0), QPoint(100, 50))},
    };
    // A metafile without DirectDraw goes as a raster to the same place.
    const TrpPicture pictures[] = {TrpPicture::FromImage(QImage(100, 50, QImage::Format_RGB32)),
                                   RuledMetafile(100, 50)};
    for (const TrpPicture& picture : pictures)
        for (const Case& c : cases) {
            TPrintRun run(1);
            run.Log.PixelsPerInch = 96;
            auto image = std::make_unique<TrpDrawImage>();
            image->Width = image->Height = 52917;
            image->Picture = picture;
            image->Stretch = c.stretch;
            image->MaintainAspectRatio = c.aspect;
            image->Center = c.center;
            DrawAlone(run, std::move(image));
            ASSERT_EQ(run.Log.Images.size(), 1u);
            EXPECT_EQ(run.Log.Images[0], c.expected)
                << c.stretch << c.aspect << c.center << picture.IsMetafile();
            EXPECT_TRUE(run.Log.LineYs.empty());
        }
    // A picture twice as wide as its box (400 x 100 into 200 x 200) draws at half size.
    TPrintRun run(1);
    run.Log.PixelsPerInch = 96;
    auto image = std::make_unique<TrpDrawImage>();
    image->Width = image->Height = 52917;
    image->Picture = TrpPicture::FromImage(QImage(400, 100, QImage::Format_RGB32));
    image->Stretch = image->MaintainAspectRatio = true;
    DrawAlone(run, std::move(image));
    ASSERT_EQ(run.Log.Images.size(), 1u);
    EXPECT_EQ(run.Log.Images[0], QRect(QPoint(0, 0), QPoint(200, 50)));
}

TEST(PrinterDevice, DirectDrawPlaysAMetafileAsVectors) {
    struct Case {
        bool metafile, directDraw;
        bool vectors;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        TPrintRun run(1);
        run.Log.PixelsPerInch = 96;
        auto image = std::make_unique<TrpDrawImage>();
        image->Width = 26458; // 100 pixels
        image->Height = 13229;
        image->Picture = c.metafile ? RuledMetafile(100, 50)
                                    : TrpPicture::FromImage(QImage(100, 50, QImage::Format_RGB32));
        image->DirectDraw = c.directDraw;
        DrawAlone(run, std::move(image));
        EXPECT_EQ(run.Log.Images.empty(), c.vectors) << c.metafile << c.directDraw;
        // The rule across the middle of the picture lands across the middle of the box.
        EXPECT_EQ(run.Log.LineYs, c.vectors ? std::vector<int>{25} : std::vector<int>{})
            << c.metafile << c.directDraw;
    }
}

// A text line within its box is written as it is; only one reaching beyond the box's sides is
// clipped to it (every clip is a change of the page's state).
TEST(PrinterDevice, OnlyALineBeyondItsBoxIsClipped) {
    TPrintRun run(1);
    struct TCase {
        const char* Text;
        int Width; // thousandths of a millimetre
        TrpTextAlignment Alignment;
    };
    const TCase cases[] = {{"Short", 80000, taLeftJustified},
                           {"12,50", 80000, taRightJustified},
                           {"Centred", 80000, taCentered},
                           {"A line much too long for the box it stands in", 5000, taLeftJustified}};
    run.Report.ExtraCommand = [&](TrpPage& page) {
        int top = 10000;
        for (const TCase& c : cases) {
            auto* command = new TrpDrawText;
            command->Text = QString::fromLatin1(c.Text);
            command->SetTextAlignment(c.Alignment);
            command->Left = 10000;
            command->Top = top;
            command->Width = c.Width;
            command->Height = 8000;
            command->SetPage(&page);
            top += 10000;
        }
    };
    run.Device->RequestPages();
    ASSERT_EQ(run.Log.Pages.size(), 1);
    for (const TCase& c : cases)
        EXPECT_TRUE(run.Log.Pages[0].contains(QString::fromLatin1(c.Text))) << c.Text;
    // The long line, and the page's number in a box of no width.
    EXPECT_EQ(run.Log.Clips, 2);
}

TEST(PrinterDevice, MemoLinesWithTabsInEachAlignment) {
    // Boxes of 5 inches from 1 inch, a tab stop an inch into the line, at 72 pixels an inch: a
    // line from the left starts at the box and is not measured as a whole; one aligned right
    // ends at the box's right; a centred one halves the room left.
    TPrintRun run(1);
    const TrpTextAlignment alignments[] = {taLeftJustified, taRightJustified, taCentered};
    run.Report.ExtraCommand = [&](TrpPage& page) {
        int top = 10000;
        for (const TrpTextAlignment alignment : alignments) {
            auto* memo = new TrpDrawText;
            memo->IsMemo = memo->WordWrap = true;
            memo->WrappedText = {QStringLiteral("Presa\tPT")};
            memo->TabStopPositions = {QStringLiteral("25400")};
            memo->SetTextAlignment(alignment);
            memo->Left = 25400;
            memo->Top = top;
            memo->Width = 127000;
            memo->Height = 8000;
            memo->SetPage(&page);
            top += 10000;
        }
    };
    run.Device->RequestPages();
    std::vector<TPrintLog::TText> pieces;
    for (const TPrintLog::TText& text : run.Log.Texts)
        if (text.Text == QLatin1String("Presa") || text.Text == QLatin1String("PT")) pieces.push_back(text);
    ASSERT_EQ(pieces.size(), 6u);
    const int left = pieces[0].X;
    const int right = left + 360;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[2 * i].Text, QLatin1String("Presa"));
        EXPECT_EQ(pieces[2 * i + 1].X - pieces[2 * i].X, 72) << i; // the tab stop
    }
    const int width = 72 + pieces[1].Width;
    EXPECT_EQ(pieces[3].X + pieces[3].Width, right);
    EXPECT_EQ(pieces[2].X, right - width);
    EXPECT_NEAR(pieces[4].X, left + (360 - width) / 2, 1);
    // Only the aligned lines are measured whole; no line's last piece is measured to draw it.
    EXPECT_EQ(run.Log.Measured.count(QStringLiteral("PT")), 2); // right and centred, once each
}

TEST(PrinterDevice, AutoSizedTexts) {
    TPrintRun run(1);
    TrpPage* drawnOn = nullptr;
    run.Device->OnEndPage = [&](TrpPrinterDevice*, TrpPage& page) { drawnOn = &page; };
    std::vector<QRect> rects;
    run.Report.ExtraCommand = [&](TrpPage& page) {
        for (const QString& text : {QString(), QStringLiteral("Wide text")}) {
            auto* command = new TrpDrawText;
            command->AutoSize = true;
            command->Text = text;
            command->Left = 10000;
            command->Top = 10000;
            command->SetPage(&page);
        }
    };
    run.Device->OnEndPage = [&](TrpPrinterDevice*, TrpPage& page) {
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            rects.push_back(page.GetDrawCommand(i)->GetDrawRect());
    };
    run.Device->RequestPages();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].top(), rects[1].bottom()); // empty: no line, bottom at the top
    EXPECT_GT(rects[2].width(), 20);              // the text's own width
    EXPECT_GT(rects[2].height(), 5);              // one line high
    (void)drawnOn;
}

TEST(Printer, CustomPaperReachesQtAsCustomPageSize) {
    QPrinter printer(QPrinter::HighResolution);
    TrpDevMode mode;
    mode.PrinterName = "Office";
    mode.Paper = TrpPaper{"Custom", 1234, 567};
    mode.Orientation = TPrinterOrientation::poLandscape;
    ConfigureQPrinter(printer, mode);
    const QPageSize size = printer.pageLayout().pageSize();
    EXPECT_EQ(size.id(), QPageSize::Custom);
    EXPECT_NEAR(size.size(QPageSize::Millimeter).width(), 123.4, 0.1);
    EXPECT_NEAR(size.size(QPageSize::Millimeter).height(), 56.7, 0.1);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    mode.Paper = PaperA3;
    ConfigureQPrinter(printer, mode);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
}

TEST(Printer, NoPrinterNoJob) {
    const TFakePrinterList none;
    TrpPrinter printer(none);
    EXPECT_FALSE(printer.CanPrint());
    try {
        printer.BeginDoc();
        FAIL();
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(), "Screen printer does not support printing.");
    }
    printer.OutputFileName = "out.pdf"; // a file needs no printer
    EXPECT_TRUE(printer.CanPrint());
}

TEST(Printer, PropertiesWithoutPrinterShowTheSetupsPaper) {
    const TFakePrinterList none;
    TrpPrinter printer(none);
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    setup.SetPaperName("A3 297 x 420 mm"); // the screen's A3
    setup.SetOrientation(TPrinterOrientation::poLandscape);
    std::optional<QPageLayout> shown;
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    TrpCustomPrinter::PropertiesDialog() = [&](QPrinter& qprinter) {
        shown = qprinter.pageLayout();
        format = qprinter.outputFormat();
        qprinter.setOutputFileName("chosen.pdf");
        qprinter.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    EXPECT_TRUE(printer.ExecutePropertiesDialog());
    TrpCustomPrinter::PropertiesDialog() = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(format, QPrinter::PdfFormat); // the PDF printer stands in for the missing one
    // Qt's own A3, which its print dialog finds in its list of sizes.
    EXPECT_EQ(shown->pageSize(), QPageSize(QPageSize::A3));
    EXPECT_EQ(shown->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.OutputFileName, "chosen.pdf");
    // The choice is the printer's set-up from now on.
    EXPECT_EQ(printer.GetPrinterSetup().Orientation(), TPrinterOrientation::poPortrait);
    EXPECT_EQ(printer.GetPrinterSetup().PaperWidthTenths(), 2970);
    EXPECT_EQ(printer.GetPrinterSetup().PaperHeightTenths(), 4200);
}

// A PDF file chosen in the printer's properties stays its target when the set-up changes
// afterwards (a print form turns the printer to portrait), with a printer installed or none;
// choosing a printer again drops it.
TEST(Printer, APdfFileChosenInThePropertiesOutlivesLaterSetUpChanges) {
    const TFakePrinterList none;
    const auto office = OnePrinter({PaperA4});
    const TrpPrinterList* const lists[] = {&none, office.get()};
    for (const TrpPrinterList* printers : lists) {
        TrpPrinter printer(*printers);
        QString chosenFile = QStringLiteral("scelto.pdf");
        TrpCustomPrinter::PropertiesDialog() = [&](QPrinter& qprinter) {
            qprinter.setOutputFormat(chosenFile.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
            qprinter.setOutputFileName(chosenFile);
            if (chosenFile.isEmpty()) qprinter.setPrinterName(QStringLiteral("Office"));
            return true;
        };
        ASSERT_TRUE(printer.ExecutePropertiesDialog());
        printer.GetPrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
        printer.ApplySetupToDevMode();
        EXPECT_EQ(printer.OutputFileName, "scelto.pdf");
        EXPECT_EQ(printer.GetPrinterSetup().OutputFileName(), "scelto.pdf");
        EXPECT_TRUE(printer.CanPrint());
        if (printers == office.get()) {
            chosenFile.clear();
            ASSERT_TRUE(printer.ExecutePropertiesDialog());
            printer.GetPrinterSetup().SetOrientation(TPrinterOrientation::poPortrait);
            EXPECT_TRUE(printer.OutputFileName.isEmpty());
        }
        TrpCustomPrinter::PropertiesDialog() = nullptr;
    }
}

} // namespace
