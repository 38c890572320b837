#pragma once
// Small real reports for tests over the engine tests' rows (EngineTestKit.h): a report of
// header, detail (the name) and footer with 25 rows a page, groups on the key, and a run that
// hands the pages to a device.

#include "DumpDevice.h"
#include "EngineTestKit.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "JITPipeline.h"
#include "OutlineKit.h"
#include "Report.h"
#include "TextComponents.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <memory>

// n rows of group key k: "k1".."kn".
inline void AddRows(QStringList& names, QStringList& groups, const QString& key, int count) {
    for (int i = 1; i <= count; ++i) {
        names << key + QString::number(i);
        groups << key;
    }
}

// The dump device's text of the report's pages: all, or the one page asked for.
inline QString DumpReport(TrpReport& report, int singlePage = 0) {
    TrpDumpDevice device;
    RunReport(report, device, PagesRequested(singlePage));
    return device.Text();
}

// The outline of each drawn page: the tree and whether it was complete; none: "(none)".
struct TOutlineCopy {
    int Page = 0;
    QString Tree;
    bool Completed = false;
    int Commands = 0; // outline commands on the page
};

class TOutlineRecorder : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TOutlineRecorder"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        if (!IsRequestedPage() || IsMessagePage()) return;
        TOutlineCopy copy{page.AbsolutePageNo, QStringLiteral("(none)"), false, 0};
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (auto* outline = dynamic_cast<TrpOutlineDrawCommand*>(page.GetDrawCommand(i))) {
                ++copy.Commands;
                copy.Tree = outline_kit::Text(outline->RootNode());
                copy.Completed = outline->Completed;
            }
        Pages.push_back(copy);
    }
    std::vector<TOutlineCopy> Pages;
};

class TReportRun : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }
    TFixedMetricsMeasuring Measuring;

    // Header 20 mm, detail 10 mm (the name), footer 10 mm: 25 rows a page.
    std::unique_ptr<TrpReport> NewReport(TRows& rows) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&rows.Pipeline);
        report->CreateBand(btHeader)->SetmmHeight(20000);
        TrpBand* detail = report->GetDetailBand();
        detail->SetmmHeight(10000);
        AddField(*detail, rows, QStringLiteral("NAME"));
        report->CreateBand(btFooter)->SetmmHeight(10000);
        return report;
    }
    // A field of the rows printed in the band, 50 mm wide, left thousandths of a millimetre in.
    TrpDBText* AddField(TrpBand& band, TRows& rows, const QString& field, int left = 0) {
        auto* text = new TrpDBText(&Form);
        text->SetBounds(left, 0, 50000, 5000);
        text->SetBand(&band);
        text->SetDataPipeline(&rows.Pipeline);
        text->SetDataField(field);
        return text;
    }
    TrpGroup* AddGroup(TrpReport& report, TRows& rows, int headerHeight) {
        auto* group = new TrpGroup(&Form);
        group->SetReport(&report);
        group->SetDataPipeline(&rows.Pipeline);
        group->SetBreakName(QStringLiteral("GROUP"));
        const int index = report.IndexOfGroup(group);
        report.CreateBand(btGroupHeader, index)->SetmmHeight(headerHeight);
        report.CreateBand(btGroupFooter, index)->SetmmHeight(10000);
        return group;
    }
    // The device asks for the request's pages of the report.
    static void Run(TrpReport& report, TrpDevice& device, const TrpPageRequest& request = TrpPageRequest()) {
        RunReport(report, device, request);
    }

    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
};
