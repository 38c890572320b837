#pragma once
// A report built from its JSON description (ReportDescription.h): the form that owns its
// components, the just-in-time pipeline that serves the described rows, and the report with its
// groups, bands and components, set up as the print forms set theirs (millimetres, the
// described paper, passes, page limit and no-data behaviour), its subreports with their own
// reports and pipelines.

#include "ReportDescription.h"

#include <memory>
#include <utility>
#include <vector>

class TrpBand;
class TrpComponent;
class TrpJITPipeline;
class TrpOwner;
class TrpPrinterList;
class TrpReport;
class TrpStretchable;
class TrpCustomText;
class TrpSubReport;
class TrpBandedReport;

class TrpDescribedReport {
public:
    // EOndaError when the description names what the report cannot take. The components go into
    // the form given (which must outlive them), else into a form of the report's own.
    TrpDescribedReport(TrpReportDescription description, const TrpPrinterList& printers, TrpOwner* form = nullptr);
    ~TrpDescribedReport();
    TrpDescribedReport(const TrpDescribedReport&) = delete;
    TrpDescribedReport& operator=(const TrpDescribedReport&) = delete;

    TrpReport& Report() const { return *FReport; }
    // Null when the description has no data.
    TrpJITPipeline* Pipeline() const { return FScopes.front()->Pipeline.get(); }
    const TrpReportDescription& Description() const { return FDescription; }

private:
    // One report of the description (the main report or a subreport's) with the pipelines that
    // serve its rows; a subreport's report is held by the report of its band.
    struct TScope {
        const TrpReportDescription* Description = nullptr;
        TrpBandedReport* Report = nullptr;
        const TScope* Holder = nullptr;
        std::unique_ptr<TrpJITPipeline> Pipeline;
        std::unique_ptr<TrpJITPipeline> DetailPipeline; // linked to Pipeline
        std::vector<size_t> Rows; // the rows Pipeline serves, in order
    };
    // Components named by others of their band, joined once the band is built.
    struct TBandLinks {
        std::vector<std::pair<TrpStretchable*, QString>> Shifts;
        std::vector<std::pair<TrpSubReport*, QString>> DrillDowns;
        std::vector<std::pair<TrpCustomText*, int>> SaveOrders;
    };

    // The scope's pipelines: its rows (linked to its holder's when described) and details.
    void MakePipelines(TScope& scope, const QString& name);
    // A pipeline of the fields over the rows (through the index when given).
    std::unique_ptr<TrpJITPipeline> MakePipeline(const QString& name, const QStringList& fields,
                                                 const std::vector<TrpDataType>& types,
                                                 const std::vector<std::vector<TrpVariant>>& rows,
                                                 const std::vector<size_t>* index);
    // The detail's records follow the master's: those whose detail field equals its master field.
    void Link(TrpJITPipeline& detail, TrpJITPipeline& master, const QString& masterField, const QString& detailField);
    // Columns, groups and bands of the scope's report.
    void BuildBody(TScope& scope);
    void BuildBand(TScope& scope, const TrpBandDescription& band);
    // The rows that match the search criteria become the pipeline's records.
    void ApplySearch();
    // Builds the component (a region with its children) on the band.
    TrpComponent* BuildComponent(TScope& scope, TrpBand& band, const TrpComponentDescription& described,
                                 TBandLinks& links);
    TrpComponent* MakeComponent(TScope& scope, TrpBand& band, const TrpComponentDescription& described,
                                TBandLinks& links);
    TrpComponent* BuildVariable(TScope& scope, TrpBand& band, const TrpComponentDescription& described);
    TrpComponent* BuildSubReport(TScope& scope, TrpBand& band, const TrpComponentDescription& described);
    // A new component of the form on the band, placed as described.
    template <class T>
    T* Make(TrpBand& band, const TrpComponentDescription& described);
    // The field's place among the fields (without regard to case); -1 when it is none of them.
    static qsizetype FieldIndex(const QStringList& fields, const QString& field);
    // The pipeline that serves the field: the scope's details', its rows', else its holder's.
    static TrpJITPipeline* PipelineOf(const TScope& scope, const QString& field);

    TrpReportDescription FDescription;
    std::unique_ptr<TrpOwner> FOwnForm;
    TrpOwner* FForm;
    std::vector<std::unique_ptr<TScope>> FScopes; // the main report's first
    std::unique_ptr<TrpReport> FReport; // freed first: it refers to the pipelines
};
