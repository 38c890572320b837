#pragma once
// A report built from its JSON description (ReportDescription.h): the form that owns its
// components, the just-in-time pipeline that serves the described rows, and the report with its
// groups, bands and components, set up as the print forms set theirs (millimetres, the
// described paper, passes, page limit and no-data behaviour).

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

class TrpDescribedReport {
public:
    // EOndaError when the description names what the report cannot take.
    TrpDescribedReport(TrpReportDescription description, const TrpPrinterList& printers);
    ~TrpDescribedReport();
    TrpDescribedReport(const TrpDescribedReport&) = delete;
    TrpDescribedReport& operator=(const TrpDescribedReport&) = delete;

    TrpReport& Report() const { return *FReport; }
    // Null when the description has no data.
    TrpJITPipeline* Pipeline() const { return FPipeline.get(); }
    const TrpReportDescription& Description() const { return FDescription; }

private:
    void BuildBand(const TrpBandDescription& band);
    // The rows that match the search criteria become the pipeline's records.
    void ApplySearch();
    // Builds the component (a region with its children) on the band; a stretchable to shift
    // relative to another is noted in shifts.
    TrpComponent* BuildComponent(TrpBand& band, const TrpComponentDescription& described,
                                 std::vector<std::pair<TrpStretchable*, QString>>& shifts);
    TrpComponent* MakeComponent(TrpBand& band, const TrpComponentDescription& described,
                                std::vector<std::pair<TrpStretchable*, QString>>& shifts);
    TrpComponent* BuildVariable(TrpBand& band, const TrpComponentDescription& described);
    // A new component of the form on the band, placed as described.
    template <class T>
    T* Make(TrpBand& band, const TrpComponentDescription& described);
    // The field's place among the fields (without regard to case); -1 when it is none of them.
    static qsizetype FieldIndex(const QStringList& fields, const QString& field);
    // The pipeline that serves the field: the details' for a detail field, else the rows'.
    TrpJITPipeline* PipelineOf(const QString& field) const;

    TrpReportDescription FDescription;
    std::unique_ptr<TrpOwner> FForm;
    std::unique_ptr<TrpJITPipeline> FPipeline;
    std::unique_ptr<TrpJITPipeline> FDetailPipeline; // linked to FPipeline
    std::vector<size_t> FRows; // the rows the pipeline serves, in order
    std::unique_ptr<TrpReport> FReport; // freed first: it refers to the pipeline
};
