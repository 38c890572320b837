// The page engine and the report: real reports (header, detail, footer, groups) over a
// just-in-time pipeline become pages that a recording device receives; the tests read the
// pages' texts, places and numbers.

#include "Engine.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "JITPipeline.h"
#include "PlainText.h"
#include "Report.h"
#include "TextComponents.h"

#include "DrawCommand.h"
#include "EngineTexts.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// A text as a page carries it.
struct TText {
    QString Text;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A page as the device received it.
struct TPageCopy {
    int AbsolutePageNo = 0, AbsolutePageCount = 0, PageNo = 0, PageCount = 0;
    std::vector<TText> Texts;

    // The texts beginning with the prefix, in page order.
    std::vector<TText> Starting(const QString& prefix) const {
        std::vector<TText> found;
        for (const TText& text : Texts)
            if (text.Text.startsWith(prefix)) found.push_back(text);
        return found;
    }
    QStringList Lines() const {
        QStringList lines;
        for (const TText& text : Texts) lines << text.Text;
        return lines;
    }
};

// Keeps a copy of every page it receives that it asked for (drawn, final pages).
class TPageRecorder : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TPageRecorder"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        ++Received;
        if (!IsRequestedPage() || IsMessagePage()) return;
        TPageCopy copy{page.AbsolutePageNo, page.AbsolutePageCount, page.PageNo, page.PageCount, {}};
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(i)))
                copy.Texts.push_back({text->Text, text->Left, text->Top, text->Width, text->Height});
        Pages.push_back(copy);
    }
    std::vector<TPageCopy> Pages;
    int Received = 0;
};

// Rows of a name and a group key ("A1" of group "A").
struct TRows {
    explicit TRows(QStringList names, QStringList groups = {}, QStringList subgroups = {})
        : Names(std::move(names)), Groups(std::move(groups)), Subgroups(std::move(subgroups)) {
        Pipeline.SetName(QStringLiteral("Rows"));
        Pipeline.SetRecordCount(int(Names.size()));
        for (const char* field : {"NAME", "GROUP", "SUB"})
            Pipeline.DefineField(QLatin1String(field), dtString, 20);
        Pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const int row = Pipeline.CurrentIndex();
            if (field == QLatin1String("NAME")) value = Names.value(row);
            else if (field == QLatin1String("GROUP")) value = Groups.value(row);
            else if (field == QLatin1String("SUB")) value = Subgroups.value(row);
        };
    }
    QStringList Names, Groups, Subgroups;
    TrpJITPipeline Pipeline;
};

QStringList Numbered(const QString& prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << prefix + QString::number(i);
    return names;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        SetUIServices(&Services);
        TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFixedMetricsCanvas>(); };
    }
    void TearDown() override {
        TrpPlainText::MeasuringCanvasFactory() = nullptr;
        SetUIServices(nullptr);
    }

    // A report over the rows: header 20 mm ("Header"), detail 10 mm (the row's name), footer
    // 10 mm ("Footer" and the page number), A4 with margins of 6.35 mm.
    std::unique_ptr<TrpReport> NewReport(TRows& rows) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&rows.Pipeline);
        Header = report->CreateBand(btHeader);
        Header->SetmmHeight(20000);
        Label(Header, QStringLiteral("Header"));
        Detail = report->GetDetailBand();
        Detail->SetmmHeight(10000);
        Field(Detail, rows, QStringLiteral("NAME"));
        Footer = report->CreateBand(btFooter);
        Footer->SetmmHeight(10000);
        Label(Footer, QStringLiteral("Footer"));
        return report;
    }
    static TrpLabel* Label(TrpBand* band, const QString& caption, int top = 0) {
        auto* label = new TrpLabel(band->Owner());
        label->SetAutoSize(false);
        label->SetBounds(0, top, 50000, 5000);
        label->SetCaption(caption);
        label->SetBand(band);
        return label;
    }
    static TrpDBText* Field(TrpBand* band, TRows& rows, const QString& field, int top = 0) {
        auto* text = new TrpDBText(band->Owner());
        text->SetAutoSize(false);
        text->SetBounds(0, top, 50000, 5000);
        text->SetBand(band);
        text->SetDataPipeline(&rows.Pipeline);
        text->SetDataField(field);
        return text;
    }
    // A group on the field with a header ("Head" and the key) and a footer ("Foot" and the
    // key), each 10 mm.
    TrpGroup* AddGroup(TrpReport& report, TRows& rows, const QString& field) {
        auto* group = new TrpGroup(&Form);
        group->SetReport(&report);
        group->SetDataPipeline(&rows.Pipeline);
        group->SetBreakName(field);
        const int index = report.IndexOfGroup(group);
        TrpBand* header = report.CreateBand(btGroupHeader, index);
        header->SetmmHeight(10000);
        Label(header, QStringLiteral("Head"));
        Field(header, rows, field, 5000)->SetCaption(QString());
        TrpBand* footer = report.CreateBand(btGroupFooter, index);
        footer->SetmmHeight(10000);
        Label(footer, QStringLiteral("Foot"));
        Field(footer, rows, field, 5000);
        return group;
    }

    // The pages a device asking for the request receives.
    static std::vector<TPageCopy> Run(TrpReport& report, const TrpPageRequest& request = TrpPageRequest()) {
        TPageRecorder device;
        device.SetPageRequest(request);
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
        device.SetPublisher(nullptr);
        return device.Pages;
    }

    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4, PaperA3});
    TrpOwner Form;
    TScriptedUIServices Services;
    TrpBand* Header = nullptr;
    TrpBand* Detail = nullptr;
    TrpBand* Footer = nullptr;
};

// ---- Pages of a plain list

TEST_F(Engine, SixtyRowsFillTwoPagesAndAThird) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 3u);
        const int perPage[] = {25, 25, 10};
        int row = 1;
        for (size_t p = 0; p < 3; ++p) {
            const std::vector<TText> details = pages[p].Starting("Row");
            ASSERT_EQ(int(details.size()), perPage[p]);
            EXPECT_EQ(details.front().Text, QStringLiteral("Row%1").arg(row));
            EXPECT_EQ(details.front().Top, 26350);
            EXPECT_EQ(details.front().Left, 6350);
            if (perPage[p] == 25) {
                EXPECT_EQ(details.back().Top, 266350);
            }
            row += perPage[p];
            ASSERT_EQ(pages[p].Starting("Header").size(), 1u);
            EXPECT_EQ(pages[p].Starting("Header").front().Top, 6350);
            ASSERT_EQ(pages[p].Starting("Footer").size(), 1u);
            EXPECT_EQ(pages[p].Starting("Footer").front().Top, 280650);
            EXPECT_EQ(pages[p].AbsolutePageNo, int(p) + 1);
        }
    }
}

} // namespace
