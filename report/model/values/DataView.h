#pragma once
// The base of a data view: a named container of data pipelines attached to a report. Pipelines
// read inside a data view become its children; a data view attached to a report that has no
// pipeline yet gives it its first one. Pipeline access is the descendants'.

#include "Relative.h"

#include <functional>

class TrpCustomReport;
class TrpDataPipeline;

class TdvDataView : public TrpRelative {
public:
    explicit TdvDataView(TrpOwner* owner = nullptr);
    ~TdvDataView() override;

    QString ClassName() const override { return QStringLiteral("TdvDataView"); }

    virtual int GetPipelineCount() const = 0;
    virtual TrpDataPipeline* GetPipeline(int index) const = 0;
    // The only pipeline's user name; with none or several, the view's own text.
    virtual QString GetDescription() const;
    virtual QString GetOwnText() const { return QString(); }
    // With a report and a pipeline: the report's pipeline becomes the first one.
    virtual void AssignReportPipeline();

    TrpCustomReport* Report() const { return FReport; }
    // Subscribes to the report; outside reading, a report that is not loading a template and
    // has no pipeline gets the view's first.
    virtual void SetReport(TrpCustomReport* report);
    TrpCommunicator* EventSource() const { return FEventSource; }
    virtual void SetEventSource(TrpCommunicator* source);

    // Settings whose meaning the descendants give.
    int IntegerSetting() const { return FIntegerSetting; }
    virtual void SetIntegerSetting(int value) { FIntegerSetting = value; }
    int SecondIntegerSetting() const { return FSecondIntegerSetting; }
    virtual void SetSecondIntegerSetting(int value) { FSecondIntegerSetting = value; }
    uint8_t ByteSetting() const { return FByteSetting; }
    virtual void SetByteSetting(uint8_t value) { FByteSetting = value; }
    static constexpr uint16_t DefaultOptions = 766; // {1, 2, 3, 4, 5, 6, 7, 9}
    uint16_t FirstOptionSet() const { return FFirstOptionSet; }
    // Outside reading the change handler is told.
    virtual void SetFirstOptionSet(uint16_t options);
    uint16_t SecondOptionSet() const { return FSecondOptionSet; }
    virtual void SetSecondOptionSet(uint16_t options) { FSecondOptionSet = options; }
    std::function<void(TdvDataView*, uint16_t options)> OnOptionSetChanged;

    void Notify(TrpCommunicator* sender, int operation) override;

protected:
    void DoOptionSetChanged(uint16_t options);

private:
    TrpCustomReport* FReport = nullptr;
    TrpCommunicator* FEventSource = nullptr;
    int FIntegerSetting = 0;
    int FSecondIntegerSetting = 0;
    uint8_t FByteSetting = 0;
    uint16_t FFirstOptionSet = DefaultOptions;
    uint16_t FSecondOptionSet = DefaultOptions;
};

// Registers the reflection of the pipelines and their fields: called once, in the order of the report model's
// start-up (RegisterReportModelReflection).
void RegisterPipelineReflection();
