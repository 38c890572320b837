#pragma once
// Test kit of the text search: a report whose pages are made in code (each page's commands
// from a function of its number), shown in a viewer at 96 pixels an inch, with or without the
// page cache; it records the pages each request of its publisher asked for.

#include "FakePrinterList.h"

#include "DrawCommand.h"
#include "DrawRichText.h"
#include "Producer.h"
#include "RichEdit.h"
#include "RTFEngine.h"
#include "SearchPreview.h"
#include "TextSearchEngine.h"
#include "Viewer.h"

#include <functional>
#include <memory>
#include <vector>

namespace text_search_kit {

// A producer of PageCount pages: a request makes pages from 1 until the request is satisfied
// (publishing each), or from the first page not yet cached when Continue is set.
class TCodeReport : public TrpProducer {
public:
    TCodeReport(const TrpPrinterList& printers, int pageCount) : TrpProducer(printers), PageCount(pageCount) {}

    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override {
        Requested.push_back(request.PageSetting == psSinglePage ? request.PageRequested : 0);
        for (int number = 1; number <= PageCount; ++number) {
            Publish(*sender, number);
            if (sender->PageRequestsGranted()) break;
        }
    }
    // Publishes pages first..last (the cache keeps them when it is on).
    void PublishRange(int first, int last) {
        for (int number = first; number <= last; ++number) Publish(Publisher(), number);
    }
    void Publish(TrpPublisher& publisher, int number) {
        TrpPage page;
        page.AbsolutePageNo = page.PageNo = number;
        page.AbsolutePageCount = page.PageCount = number;
        page.FirstPage = number == 1;
        page.LastPage = number == PageCount;
        page.Final = true;
        page.DocumentName = QStringLiteral("Demo");
        page.SetPrinterSetup(&PrinterSetup());
        if (Contents) Contents(page, number);
        ++Made;
        publisher.PublishPage(page);
    }

    int PageCount;
    std::function<void(TrpPage&, int)> Contents;
    std::vector<int> Requested; // each request's single page (0 for other requests)
    int Made = 0;
};

// A text command at (left, top), 40 x 5 mm.
inline TrpDrawText* AddText(TrpPage& page, const QString& text, int left = 20000, int top = 20000) {
    auto command = std::make_unique<TrpDrawText>();
    command->Text = text;
    command->Left = left;
    command->Top = top;
    command->Width = 40000;
    command->Height = 5000;
    command->SetPage(&page);
    return command.release();
}

// A memo of the lines at (left, top), each line 5 mm high.
inline TrpDrawText* AddMemo(TrpPage& page, const QStringList& lines, int left = 20000, int top = 20000) {
    TrpDrawText* memo = AddText(page, lines.join(' '), left, top);
    memo->IsMemo = true;
    memo->WordWrap = true;
    memo->WrappedText = lines;
    memo->Height = 5000 * int(lines.size());
    return memo;
}

// The RTF of a plain text.
inline QByteArray RtfOf(const QString& text) {
    std::unique_ptr<TRichEditEx> richEdit = CreateReportRichEdit();
    richEdit->SetText(text);
    return richEdit->Rtf();
}

// A rich text of the text at (left, top), height high, all its characters on the page.
inline TrpDrawRichText* AddRich(TrpPage& page, const QString& text, int top = 100000, int height = 3000) {
    auto command = std::make_unique<TrpDrawRichText>();
    command->RichTextStream = RtfOf(text);
    command->StartCharPos = 0;
    command->EndCharPos = int(text.size()) - 1;
    command->Left = 20000;
    command->Top = top;
    command->Width = 100000;
    command->Height = height;
    command->Color = clWhite;
    command->SetPage(&page);
    return command.release();
}

// A page of a bill for the benchmarks: 60 texts, each of its own words, in the two fonts every
// page shares; "the needle" on every tenth page.
inline void BillPage(TrpPage& page, int number) {
    for (int i = 0; i < 60; ++i) {
        TrpDrawText* text =
            AddText(page, QStringLiteral("ART-%1 Articolo numero %2 della distinta").arg(number * 60 + i).arg(i),
                    10000 + 50000 * (i % 3), 10000 + 4500 * (i / 3));
        text->Font.Bold = i % 3 == 0;
    }
    if (number % 10 == 0) AddText(page, QStringLiteral("the needle"), 20000, 280000);
}

// A report in a viewer of 800 x 600 with a search engine on it.
struct TSearchFixture {
    explicit TSearchFixture(int pageCount, bool cache = false)
        : Printers(OnePrinter({PaperA4})), Report(*Printers, pageCount) {
        rpSetScreenPixelsPerInch(96);
        RegisterTextSearch();
        Report.Publisher().SetCachePages(cache);
        Viewer.Resize(800, 600);
        Viewer.SetZoomSetting(zs100Percent);
    }
    ~TSearchFixture() {
        Engine.SetViewer(nullptr);
        Viewer.SetReport(nullptr);
        rpSetScreenPixelsPerInch(0);
    }
    // Shows the page, then links the engine.
    void Show(int pageNo = 1) {
        Viewer.SetReport(&Report);
        Viewer.ScreenDevice().GotoPage(pageNo);
        Engine.SetViewer(&Viewer);
        Engine.SetTextSearchSettings(&Settings);
    }
    std::unique_ptr<TFakePrinterList> Printers;
    TCodeReport Report;
    TrpViewer Viewer;
    TrpTextSearchSettings Settings;
    TrpTextSearchRichTextEngine Engine;
};

// Shows page 1 and starts the search preview over the viewer with its toolbar shown and a
// status bar of one panel.
inline void StartSearchPreview(TSearchFixture& f, TrpCustomSearchPreview& preview, TrpStatusBar& bar) {
    bar.Panels.resize(1);
    f.Show(1);
    preview.SetViewer(&f.Viewer);
    preview.SetStatusBar(&bar);
    TrpTextSearchSettings settings;
    settings.SetVisible(true);
    preview.AssignSettings(settings);
    preview.BeforePreview();
}

} // namespace text_search_kit
