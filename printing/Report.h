#pragma once
// The concrete reports. TrpBandedReport files its bands by kind and creates missing ones on
// demand. TrpReport is the top-level report: it owns its page engine (created with it) and its
// page cache, serves the devices' page requests by letting the engine generate pages, and hands
// every finished page to its publisher.
//
// A print: Reset, units, printer set-up and device set, then Print. Pages reach the devices
// through the publisher: each device's request comes to HandlePageRequest, which generates
// them (two passes when PassSetting says so: the first counts the pages, the second draws the
// requested ones, made again from the page cache).

#include "CustomReport.h"

#include <memory>

class TrpEngine;

// Band kinds as CreateBand and GetBand take them (TrpBandType): 0 header, 1 title, 2 column
// header, 3 group header, 4 detail, 5 group footer, 6 column footer, 7 summary, 8 footer, 9 page
// style.
class TrpBandedReport : public TrpCustomReport {
public:
    explicit TrpBandedReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpBandedReport() override;

    QString ClassName() const override { return QStringLiteral("TrpBandedReport"); }
    // The printers the report was made with (a subreport's report is made with them too).
    using TrpCustomReport::Printers;

    // Null when a band of the kind (for group kinds: of that group) exists, or the kind or the
    // group index is out of range; otherwise a new band of the kind, a component of the report's
    // owner with a unique name, attached to the group (group kinds) or to the report.
    TrpBand* CreateBand(int kind, int groupIndex = 0);
    TrpBand* GetHeaderBand() const { return GetBand(btHeader); }
    TrpBand* GetTitleBand() const { return GetBand(btTitle); }
    TrpBand* GetColumnHeaderBand() const { return GetBand(btColumnHeader); }
    TrpBand* GetColumnFooterBand() const { return GetBand(btColumnFooter); }
    TrpBand* GetSummaryBand() const { return GetBand(btSummary); }
    TrpBand* GetFooterBand() const { return GetBand(btFooter); }
    // Created when missing.
    TrpBand* GetDetailBand();
    TrpBand* GetGroupHeaderBand(int groupIndex) const { return GetBand(btGroupHeader, groupIndex); }
    TrpBand* GetGroupFooterBand(int groupIndex) const { return GetBand(btGroupFooter, groupIndex); }
    // Without bands the default set; then the detail band, and a header and footer band for
    // every group, when missing.
    void EnsureBands() override;

protected:
    // The bands first, then the producer's start.
    void StartPrintJob() override;
};

class TrpReport : public TrpBandedReport {
public:
    explicit TrpReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpReport() override;

    QString ClassName() const override { return QStringLiteral("TrpReport"); }

    TrpEngine* GetEngine() const;
    TrpCacheManager& CacheManager() { return *FCacheManager; }

    // ---- Concrete answers ----
    // Engine text 374, ": ", and the user name of DataPipeline or "No Data Pipeline Assigned".
    QString GetDescription() const override;
    // The parent report's main report, or this report.
    TrpCustomReport* MainReport() override;
    void IncludeEngineState(uint16_t flags) override;
    void ExcludeEngineState(uint16_t flags) override;
    QString GetSubReportKey() const override { return QString(); }
    // The publisher's status text.
    QString GetStatus() override;
    void SetStatus(const QString& status) override;

    // ---- Printing ----
    // The producer's cancel; the engine is told to stop.
    void Cancel() override;
    // The producer's and the report's reset.
    void Reset() override;
    // The engine's current page goes to the publisher.
    void EngineSendPage() override;
    // Every pipeline the report uses is prepared for traversal; the bands and groups start;
    // an open DataPipeline moves to its first record.
    void InitializeData() override;
    bool CachePages() const { return FCachePages; }
    // Ignored while printing or when unchanged; otherwise stored, the report modified and reset.
    void SetCachePages(bool value);
    // The page cache forgets the pages from this one on; the engine's page count becomes page.
    void DiscardPagesFrom(int page);
    // The report base's take-over; from another TrpReport the page cache is cleared and
    // CachePages taken.
    void TakeOver(TrpRelative* other) override;

protected:
    void PrintToDevices() override;
    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override;

private:
    std::unique_ptr<TrpCacheManager> FCacheManager;
    bool FCachePages = false;
};

class TrpSubReport;

// The report a subreport prints: it owns its own engine and bands; most questions (status,
// reset, the main report) go to the report that holds the subreport.
class TrpChildReport : public TrpBandedReport {
public:
    explicit TrpChildReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpChildReport() override;

    QString ClassName() const override { return QStringLiteral("TrpChildReport"); }

    TrpEngine* GetEngine() const;
    TrpSubReport* SubReport() const { return FSubReport; }
    // Called by the subreport that takes (or drops) this report.
    void SetSubReport(TrpSubReport* subReport) { FSubReport = subReport; }

    // The subreport's caption; empty outside a subreport.
    QString GetDescription() const override;
    // The main report of the report that holds the subreport; null outside a subreport.
    TrpCustomReport* MainReport() override;
    // Its own engine, then the parent report.
    void IncludeEngineState(uint16_t flags) override;
    void ExcludeEngineState(uint16_t flags) override;
    // The completed-run counts of the subreports from this one outwards, each "%8d" and "|".
    QString GetSubReportKey() const override;
    QString GetStatus() override;
    void SetStatus(const QString& status) override;
    // A child report never resets on its own: the main report resets.
    void Reset() override;
    // Its own engine stops; a parent that is a child report too is cancelled.
    void Cancel() override;

private:
    TrpSubReport* FSubReport = nullptr;
};
