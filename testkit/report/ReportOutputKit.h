#pragma once
// Test kit of the report output: a device that records what reaches it, and a report of a
// given number of pages that the publisher's page requests generate.

#include "DrawCommand.h"
#include "FakePrinterList.h"
#include "PrinterDevice.h"
#include "Publisher.h"
#include "Sanitizers.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Under ThreadSanitizer a child process that Qt starts leaves the sanitizer blind to this
// process's later locks (a queue used under its lock is then reported as a race): the checks
// that read a printed file back with another program are left out there.
#if ONDA_THREAD_SANITIZER
#define ONDA_SKIP_CHILD_PROCESSES() GTEST_SKIP() << "no child process under ThreadSanitizer"
#else
#define ONDA_SKIP_CHILD_PROCESSES() static_cast<void>(0)
#endif

// Records the pages it receives (those of its request) and the commands drawn on it; draws
// texts and shapes, knows no other family.
class TRecordingDevice : public TrpDevice {
public:
    using TrpDevice::TrpDevice;
    QString ClassName() const override { return QStringLiteral("TRecordingDevice"); }

    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        if (IsRequestedPage() && !IsMessagePage()) Pages.push_back(page.AbsolutePageNo);
    }
    bool DrawCommand(TrpDrawCommand& command) override {
        if (!dynamic_cast<TrpDrawText*>(&command) && !dynamic_cast<TrpDrawShape*>(&command)) return false;
        Drawn << command.ClassName() + QStringLiteral("@%1,%2").arg(command.Left).arg(command.Top);
        return true;
    }
    bool RedrawCommand(TrpDrawCommand& command) override {
        Redrawn << command.ClassName();
        return true;
    }
    void Cancel() override {
        TrpDevice::Cancel();
        ++Cancels;
    }
    void EndJob() override {
        if (Busy()) ++EndJobs;
        TrpDevice::EndJob();
    }

    std::vector<int> Pages;
    QStringList Drawn;
    QStringList Redrawn;
    int Cancels = 0;
    int EndJobs = 0;
};

// A report of PageCount pages: each page request of the publisher generates pages from 1 on
// until the merged request is satisfied, publishing each; each page holds one text.
class TPagedReport {
public:
    TPagedReport(TrpPublisher& publisher, int pageCount) : FPublisher(publisher), PageCount(pageCount) {
        publisher.OnPageRequest = [this](TrpPublisher*, TrpPageRequest&) { Generate(); };
    }
    void Generate() {
        ++Requests;
        for (int number = 1; number <= PageCount; ++number) {
            TrpPage page;
            page.AbsolutePageNo = number;
            page.AbsolutePageCount = LastKnown ? PageCount : number;
            page.PageNo = number;
            page.PageCount = page.AbsolutePageCount;
            page.FirstPage = number == 1;
            page.LastPage = number == PageCount;
            page.Final = true;
            page.DocumentName = DocumentName;
            const TrpPrinterSetup* setup = SetupOfPage ? SetupOfPage(number) : nullptr;
            page.SetPrinterSetup(setup ? setup : PageSetup);
            auto text = std::make_unique<TrpDrawText>();
            text->Text = QStringLiteral("P%1").arg(number);
            text->SetPage(&page);
            text.release();
            if (ExtraCommand) ExtraCommand(page);
            FPublisher.PublishPage(page);
            ++Published;
            if (FPublisher.PageRequestsGranted()) break;
        }
    }

    TrpPublisher& FPublisher;
    int PageCount;
    bool LastKnown = false; // the page count is known from the first page on
    QString DocumentName;
    const TrpPrinterSetup* PageSetup = nullptr; // the set-up every page takes (none: its own)
    std::function<const TrpPrinterSetup*(int)> SetupOfPage; // a set-up for some pages
    std::function<void(TrpPage&)> ExtraCommand;             // more commands on every page
    int Requests = 0;
    int Published = 0;
};

// Prints every page the publisher's requests generate into a PDF file, on a printer device
// with no printer of the system.
inline void PrintIntoPdf(TrpPublisher& publisher, const QString& pdf) {
    const TFakePrinterList none;
    auto device = std::make_unique<TrpPrinterDevice>(std::make_unique<TrpPrinter>(none));
    device->Printer().OutputFileName = pdf;
    device->SetPublisher(&publisher);
    device->RequestPages();
}
