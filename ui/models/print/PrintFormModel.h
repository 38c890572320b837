#pragma once
// The base of the print forms' models: the print environment, the report built in code, and
// the print path every form shares - the form's preparation, then the report on the printer or
// the screen, or the form's message when there is nothing to print. The
// report's print dialog works on the environment's saved device mode, and the form closes
// when the report finished printing.

#include "Publisher.h"
#include "ReportBuilder.h"

#include <QString>
#include <functional>

class TPrintEnvironment;
class TProgetto;
class TrpReport;

class TPrintFormModel {
public:
    TPrintFormModel(const TPrintFormModel&) = delete;
    TPrintFormModel& operator=(const TPrintFormModel&) = delete;

    TrpReport& Report() const;
    TrpReportBuilder& Builder() { return FBuilder; }
    // The form closes when the report finished printing.
    std::function<void()> OnClose;

protected:
    // The report printer turns to portrait and its device mode is saved (the forms' creation).
    TPrintFormModel(TPrintEnvironment& environment, const QString& reportName);
    ~TPrintFormModel();
    // The report's language, its print dialog and its end, once the report is built.
    void AttachReport();
    // When prepared, the report prints on the device (true), its print dialog proposing the
    // project's PDF file; otherwise the message (by number) is shown as information and nothing
    // prints.
    bool PrintPrepared(bool prepared, TrpDeviceChoice device, int message, const TProgetto* project);

    TPrintEnvironment& FEnvironment;
    TrpReportBuilder FBuilder;
};
