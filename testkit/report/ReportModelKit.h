#pragma once
// What the report model's tests build reports from: a fake engine that makes numbered pages and
// records what it was told, a concrete report over it, test components and a designer that
// records its messages.

#include "Component.h"
#include "CustomReport.h"
#include "FakePrinterList.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An engine that "generates" PagesToMake pages: each page starts, ends (the report's end-of-page
// callback) and is sent, until the page limit or a stop ends the data.
// The application that real fonts need, for the life of a test (none when one exists).
class TTestGuiApplication {
public:
    TTestGuiApplication() {
        if (!QGuiApplication::instance()) FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
    }

private:
    int FArgc = 1;
    char FName[15] = "printing_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QGuiApplication> FApp;
};

class TFakeEngine : public TrpCustomEngine {
public:
    using TrpCustomEngine::TrpCustomEngine;
    QString ClassName() const override { return QStringLiteral("TFakeEngine"); }

    bool IsNextUncachedPage() override { return LastPageCached + 1 == AbsolutePageNo; }
    bool GetColumnFinished(int column) override {
        return column < int(Finished.size()) && Finished[size_t(column)];
    }
    bool GetColumnStarted(int column) override {
        return column < int(Started.size()) && Started[size_t(column)];
    }
    void SetColumnFinished(int column, bool flag) override { Flag(Finished, column) = flag; }
    void SetColumnStarted(int column, bool flag) override { Flag(Started, column) = flag; }
    TrpBand* GetCurrentBand() override { return nullptr; }
    int GetBandListIndex() override { return -1; }
    int GetPageBottom() override { return Page().PageDef().mmHeight - Page().PageDef().mmMarginBottom; }
    bool PageNeedsGeneration() override {
        DoGetCachedPageCount();
        return AbsolutePageNo == 0 || AbsolutePageNo > LastPageCached;
    }
    void ClosePipelines() override {}
    void RestorePipelinePositions() override { ++PipelineRestores; }
    void StartRun() override {}
    void GeneratePages(const TrpPageRequest&) override {
        Printing = true;
        for (int page = 1; page <= PagesToMake && !AllDataTraversed && !StopPrinting(); ++page) {
            AbsolutePageNo = page;
            AbsolutePageCount = std::max(AbsolutePageCount, page);
            Report()->DoStartPage();
            DoEndPage();
            DoSendPage();
            NotifyPageSent();
        }
        Printing = false;
    }
    void Reset() override {
        ++Resets;
        ResetState();
    }
    void ResetPages(int count) override { AbsolutePageCount = count; }
    void SyncData() override {}
    void NextRecord() override {}
    void EndOfData() override {
        ++Stops;
        AllDataTraversed = true;
    }
    void EndOfReport() override {
        LimitReachedOnPage = AbsolutePageNo;
        AllDataTraversed = true;
    }

    int PagesToMake = 10;
    int Resets = 0;
    int Stops = 0;
    int PipelineRestores = 0;
    int LimitReachedOnPage = 0;

private:
    static std::vector<bool>::reference Flag(std::vector<bool>& flags, int column) {
        if (int(flags.size()) <= column) flags.resize(size_t(column) + 1);
        return flags[size_t(column)];
    }
    std::vector<bool> Started, Finished;
};

// A report as the concrete reports are: main report through its parent reports, engine state
// on the engine, default bands when it has none.
class TTestReport : public TrpCustomReport {
public:
    TTestReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr)
        : TrpCustomReport(printers, owner) {}
    ~TTestReport() override { FreeEngine(); }
    QString ClassName() const override { return QStringLiteral("TTestReport"); }

    QString GetDescription() const override { return QStringLiteral("Test report"); }
    TrpCustomReport* MainReport() override { return ParentReport() ? ParentReport()->MainReport() : this; }
    void IncludeEngineState(uint16_t flags) override {
        if (Engine()) Engine()->IncludeGenerationState(flags);
    }
    void ExcludeEngineState(uint16_t flags) override {
        if (Engine()) Engine()->ExcludeGenerationState(flags);
    }
    QString GetSubReportKey() const override { return QString(); }
    QString GetStatus() override { return Status; }
    void SetStatus(const QString& status) override { Status = status; }
    void EnsureBands() override { CreateDefaultBands(); }

    TFakeEngine* FakeEngine() { return static_cast<TFakeEngine*>(Engine()); }
    // Gives the report a fake engine.
    TFakeEngine* UseFakeEngine() {
        SetEngine(std::make_unique<TFakeEngine>(this));
        return FakeEngine();
    }
    QString Status;
};

// A text component ("TrpLabel", user names "Label1", ...).
class TTestLabel : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpLabel"); }
    void Generate() override { DoOnPrint(); }
};

// A data-aware text that may stretch.
class TTestDBText : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpDBText"); }
    void Generate() override { DoOnPrint(); }
    bool IsDataAware() const override { return true; }
    bool IsStretching() const override { return Stretch; }
    bool Stretch = false;
};

// The variable an older calculated text becomes.
class TTestVariable : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpVariable"); }
    void Generate() override { DoOnPrint(); }
    bool IsVariable() const override { return true; }
};

// An older calculated text: replaced by a variable when loading ends.
class TTestOldCalc : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpCalc"); }
    void Generate() override { DoOnPrint(); }
    std::unique_ptr<TrpComponent> CreateReplacement(TrpOwner* owner) const override {
        return std::make_unique<TTestVariable>(owner);
    }
};

// Records what the report, its bands and components tell their designer.
class TRecordingDesigner : public TrpDesigner {
public:
    struct TMessage {
        int Message;
        TrpCommunicator* Object;
        bool Posted;
    };
    void DesignerMessage(int message, TrpCommunicator* object, bool posted) override {
        Messages.push_back({message, object, posted});
    }
    // The messages of that number, in order.
    std::vector<TMessage> Find(int message) const {
        std::vector<TMessage> found;
        for (const TMessage& m : Messages)
            if (m.Message == message) found.push_back(m);
        return found;
    }
    std::vector<TMessage> Messages;
};

// A new test report with a fake engine, holding the band (which leaves it, SetReport(nullptr),
// before the report is freed).
inline std::unique_ptr<TTestReport> ReportWithFakeEngine(const TrpPrinterList& printers, TrpOwner* owner,
                                                         TrpBand& band) {
    auto report = std::make_unique<TTestReport>(printers, owner);
    report->UseFakeEngine();
    band.SetReport(report.get());
    return report;
}

// Tests over a detail band at the start of a run, which a test may put into a report with a
// fake engine (UseReport); the band leaves the report before either is freed.
class TBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Band = std::make_unique<TrpDetailBand>(&Form);
        Band->StartRun();
    }
    void TearDown() override {
        if (Report) Band->SetReport(nullptr);
        Band.reset();
        Report.reset();
    }

    // Puts the band into a report with a fake engine (the engine its texts follow).
    TFakeEngine* UseReport() {
        Report = ReportWithFakeEngine(*Printers, &Form, *Band);
        return Report->FakeEngine();
    }

    TrpOwner Form;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    std::unique_ptr<TTestReport> Report;
    std::unique_ptr<TrpDetailBand> Band;
};

// A component placed in a band (the band owns it).
template <class T = TTestLabel>
T* Place(TrpBand* band, int left = 0, int top = 0, int width = 10000, int height = 5000) {
    auto* component = new T(band->Owner());
    component->SetBounds(left, top, width, height);
    component->SetBand(band);
    return component;
}

// A group handed to the report, with its header and footer bands.
inline TrpGroup* AddGroup(TrpCustomReport& report, const QString& breakName = QString()) {
    auto* group = new TrpGroup(report.Owner());
    group->SetHeaderBand(std::make_unique<TrpGroupHeaderBand>(report.Owner()));
    group->SetFooterBand(std::make_unique<TrpGroupFooterBand>(report.Owner()));
    group->SetBreakName(breakName);
    group->SetReport(&report);
    return group;
}

// A band of the kind handed to the report.
template <class T> T* AddBand(TrpCustomReport& report) {
    auto* band = new T(report.Owner());
    band->SetReport(&report);
    return band;
}
