#pragma once
// Report modules: containers of engine objects attached to a report, each with a template of its
// own, so that its content is saved and loaded apart from the report's. A change to a module's
// content marks its report modified. A module is made by its owner (the form), attached to one
// report at a time (the report keeps the list of its modules, not owning them) and detached
// when that report goes. No class of this program puts objects into a module; a host registers
// the classes its modules hold for their place under TrpReportModule in the stream.

#include "Relative.h"
#include "Template.h"

#include <functional>
#include <memory>

class TrpCustomReport;
class TrpReportModule;

// The template of a module: its definition is the module with the objects it holds. A load reads
// the whole definition before the module takes the objects over; a refused one leaves the module
// as it was. A module loaded counts as modified, and so does its report.
class TrpReportModuleTemplate : public TrpTemplate {
public:
    explicit TrpReportModuleTemplate(TrpReportModule& module);
    TrpReportModule& Module() const { return FModule; }
    // The module emptied: it takes the content of a fresh module of its class.
    void New() override;

protected:
    void LoadBytes(const QString& fileName) override;
    void LoadField() override;
    void LoadStreamBytes(const QByteArray& bytes) override;
    void SaveBytes() override;
    void SaveField() override;
    QByteArray DefinitionBytes() override;

private:
    // Reads the bytes into the module, flag 128 on meanwhile (on the report too).
    void Load(const QByteArray& bytes);
    TrpReportModule& FModule;
};

class TrpReportModule : public TrpRelative {
public:
    // Design-state flags: the module holds nothing; a template load.
    static constexpr uint16_t dsEmptyModule = 2048;
    static constexpr uint16_t dsLoadingTemplate = 128;

    explicit TrpReportModule(TrpOwner* owner = nullptr);
    ~TrpReportModule() override;

    QString ClassName() const override { return QStringLiteral("TrpReportModule"); }

    // A new module under the report's owner, attached to the report and named as the report
    // proposes. Its maker owns it (or the report, through FreeReportModules).
    static TrpReportModule* CreateForReport(TrpCustomReport& report);
    // A fresh module of the same class without owner (the template's New takes its content).
    virtual std::unique_ptr<TrpReportModule> CreateEmptyModule() const;

    bool Modified() const { return FModified; }
    // Ignored while the module is read, loaded or destroyed; when set, the report is modified
    // and reset.
    virtual void SetModified(bool value);
    TrpCustomReport* Report() const { return FReport; }
    // Detaches from the former report and attaches to the new one (null: none).
    virtual void SetReport(TrpCustomReport* report);
    TrpReportModuleTemplate& Template() const { return *FTemplate; }
    // Takes the other template's settings.
    virtual void SetTemplate(const TrpCustomTemplate& source);
    // The report is emptied for a new template: nothing here.
    virtual void ReportClearing() {}
    // Calls the language handler.
    virtual void DoLanguageChanged();
    // Below version 5600 a module without a name is given one.
    void Convert(int versionNo);
    bool IsEmpty() const { return ChildCount() == 0; }

    // A module stands under its report.
    bool HasParent() const { return true; }
    TrpCommunicator* ParentComponent() const;
    // Only a report (or none) is taken; anything else is ignored.
    void SetParentComponent(TrpCommunicator* parent);

    void AddChild(TrpRelative* child) override;
    void InsertChild(int index, TrpRelative* child) override;
    int RemoveChild(TrpRelative* child) override;
    // The other module's content, and its report.
    void TakeOver(TrpRelative* other) override;
    // From the report: freed (detach), emptied for a template, its language changed.
    void Notify(TrpCommunicator* sender, int operation) override;

    std::function<void(TrpRelative* child)> OnChildAdded;
    std::function<void(TrpRelative* child, int index)> OnChildRemoving;
    std::function<void(TrpReportModule& module)> OnLanguageChanged;

private:
    void ChildAdded(TrpRelative* child, bool wasEmpty);

    bool FModified = false;
    bool FDestroying = false;
    TrpCustomReport* FReport = nullptr;
    std::unique_ptr<TrpReportModuleTemplate> FTemplate;
};

// The reflection of report modules and their place at the top of a definition (registered with
// the model's, RegisterReportModelReflection).
void RegisterReportModuleReflection();
