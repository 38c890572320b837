#pragma once
// Test kit of the preview: a report of a given number of A4 pages that makes its pages when
// the publisher asks (each with a text and, when asked, the outline built so far), answers
// the preview's outline questions, and lets a test act while a page is being made.

#include "FakePrinterList.h"
#include "Outline.h"
#include "PreviewProperties.h"
#include "Producer.h"
#include "ScreenDevice.h"

#include <functional>
#include <memory>

class TPreviewReport : public TrpProducer, public IrpPreviewReportProperties {
public:
    TPreviewReport(const TrpPrinterList& printers, int pageCount) : TrpProducer(printers), PageCount(pageCount) {
        SetDeviceType(QStringLiteral("Screen"));
    }
    QString ClassName() const override { return QStringLiteral("TPreviewReport"); }

    int PageCount;
    // Which outline properties the report's class has (none: it says nothing of outlines).
    bool HasOutlineSettings = true;
    bool OutlineEnabled = true;
    bool OutlineVisible = true;
    // Pages carry the outline draw command.
    bool MakeOutline = true;
    // Runs while page n is being made (the report is Printing), before it is published.
    std::function<void(int)> WhileMaking;
    int PagesMade = 0;

    bool HasPreviewProperty(const QString& name) const override {
        return HasOutlineSettings && name == QStringLiteral("OutlineSettings");
    }
    bool PreviewBoolProperty(const QString& name) const override {
        if (name == QStringLiteral("OutlineSettings.Enabled")) return OutlineEnabled;
        if (name == QStringLiteral("OutlineSettings.Visible")) return OutlineVisible;
        return false;
    }

protected:
    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override {
        Printing = true;
        struct TEnd {
            TrpProducer& Self;
            ~TEnd() { Self.Printing = false; }
        } end{*this};
        for (int number = 1; number <= PageCount && !PrintCancelled(); ++number) {
            TrpPage page;
            page.AbsolutePageNo = number;
            page.AbsolutePageCount = number;
            page.PageNo = number;
            page.PageCount = number;
            page.FirstPage = number == 1;
            page.LastPage = number == PageCount;
            page.Final = true;
            page.DocumentName = QStringLiteral("Demo");
            page.SetPrinterSetup(&PrinterSetup());
            auto text = std::make_unique<TrpDrawText>();
            text->Text = QStringLiteral("P%1").arg(number);
            text->Left = 20000;
            text->Top = 20000;
            text->Width = 50000;
            text->Height = 8000;
            text->SetPage(&page);
            text.release();
            if (MakeOutline) AddOutline(page, number);
            ++PagesMade;
            if (WhileMaking) WhileMaking(number);
            if (Publisher().GetDeviceCount() == 0) break;
            Publisher().PublishPage(page);
            if (Publisher().PageRequestsGranted()) break;
        }
    }

private:
    // The outline as it stands after page n: the report, and a node for each page.
    void AddOutline(TrpPage& page, int number) {
        auto root = std::make_shared<TrpOutlineNode>();
        root->NodeType = ntRoot;
        auto* report = static_cast<TrpOutlineNode*>(root->Add());
        report->Caption = QStringLiteral("Demo");
        report->NodeType = ntReport;
        report->PageReference = 1;
        for (int p = 1; p <= number; ++p) {
            auto* node = static_cast<TrpOutlineNode*>(report->Add());
            node->Caption = QStringLiteral("Page %1").arg(p);
            node->NodeType = ntPage;
            node->PageReference = p;
        }
        auto command = std::make_unique<TrpOutlineDrawCommand>();
        command->SetRootNode(root);
        command->Completed = number == PageCount;
        command->SetPage(&page);
        command.release();
    }
};
