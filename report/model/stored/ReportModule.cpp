/*
 * Attaches a tree of child objects to a report and reads and writes that tree as a definition.
 * Adding, inserting or removing a child keeps the empty-module state in step and marks the module
 * modified, which marks and resets the attached report. The template holds a reference to its
 * module: file, field and stream loads meet in Load, while file and field saves both take their
 * bytes from DefinitionBytes. Load suspends change marking while content is replaced, then
 * attaches the report again and marks one change.
 */
#include "ReportModule.h"

#include "CustomReport.h"
#include "Definition.h"
#include "FileAccess.h"
#include "ModelReflection.h"
#include "ObjectStream.h"
#include "Printable.h"
#include "Report.h"
#include "Reflection.h"
#include "ReportErrors.h"

// ---- the module

TrpReportModule::TrpReportModule(TrpOwner* owner)
    : TrpRelative(owner), FTemplate(std::make_unique<TrpReportModuleTemplate>(*this)) {
    AddDesignState(dsEmptyModule);
}

// FDestroying is set first so that SetModified does nothing while the module comes apart. The
// report is left before the children are freed.
TrpReportModule::~TrpReportModule() {
    FDestroying = true;
    SetReport(nullptr);
    FreeChildren();
}

TrpReportModule* TrpReportModule::CreateForReport(TrpCustomReport& report) {
    auto* module = new TrpReportModule(report.Owner());
    module->SetReport(&report);
    module->SetName(report.MakeComponentName(module));
    return module;
}

std::unique_ptr<TrpReportModule> TrpReportModule::CreateEmptyModule() const {
    return std::make_unique<TrpReportModule>();
}

// Ignored while the module is read, loaded or destroyed. True spreads to the report and resets it;
// false clears only the module's own flag.
void TrpReportModule::SetModified(bool value) {
    if (IsReading() || (DesignState() & dsLoadingTemplate) || FDestroying) return;
    FModified = value;
    if (value && FReport) {
        FReport->SetModified(true);
        FReport->Reset();
    }
}

void TrpReportModule::SetReport(TrpCustomReport* report) {
    if (report == FReport) return;
    if (FReport) FReport->RemoveReportModule(this);
    FReport = report;
    if (FReport) FReport->AddReportModule(this);
}

// Assigned through the base type: the template object stays, still bound to this module.
void TrpReportModule::SetTemplate(const TrpCustomTemplate& source) {
    static_cast<TrpCustomTemplate&>(*FTemplate) = source;
}

void TrpReportModule::DoLanguageChanged() {
    if (OnLanguageChanged) OnLanguageChanged(*this);
}

// An unnamed module from version 5599 gets a made name; from 5600 on the name stays as read.
void TrpReportModule::Convert(int versionNo) {
    if (versionNo < 5600 && Name().isEmpty()) SetName(MakeComponentName(this));
}

TrpCommunicator* TrpReportModule::ParentComponent() const {
    return FReport;
}

// Null detaches the module; a parent that is not a report leaves the present attachment as it was.
void TrpReportModule::SetParentComponent(TrpCommunicator* parent) {
    if (!parent) SetReport(nullptr);
    else if (auto* report = dynamic_cast<TrpCustomReport*>(parent)) SetReport(report);
}

// wasEmpty has to be taken before the insertion, since afterwards the module already holds the
// child.
void TrpReportModule::ChildAdded(TrpRelative* child, bool wasEmpty) {
    if (wasEmpty) RemoveDesignState(dsEmptyModule);
    SetModified(true);
    if (OnChildAdded) OnChildAdded(child);
}

void TrpReportModule::AddChild(TrpRelative* child) {
    const bool wasEmpty = IsEmpty();
    TrpRelative::AddChild(child);
    ChildAdded(child, wasEmpty);
}

void TrpReportModule::InsertChild(int index, TrpRelative* child) {
    const bool wasEmpty = IsEmpty();
    TrpRelative::InsertChild(index, child);
    ChildAdded(child, wasEmpty);
}

int TrpReportModule::RemoveChild(TrpRelative* child) {
    const int at = IndexOfChild(child);
    if (at < 0) return -1;
    // Raised while the child is still in the list, so the index given is valid for the handler.
    if (OnChildRemoving) OnChildRemoving(child, at);
    const int index = TrpRelative::RemoveChild(child);
    if (IsEmpty()) AddDesignState(dsEmptyModule);
    SetModified(true);
    return index;
}

void TrpReportModule::TakeOver(TrpRelative* other) {
    TrpRelative::TakeOver(other);
    // The children were freed and taken without passing by RemoveChild.
    if (IsEmpty()) AddDesignState(dsEmptyModule);
    else RemoveDesignState(dsEmptyModule);
    // The report comes along with the content, so taking over a module without a report detaches
    // this one. New and Load therefore remember the report beforehand.
    if (auto* module = dynamic_cast<TrpReportModule*>(other); module && module != this) SetReport(module->Report());
}

void TrpReportModule::Notify(TrpCommunicator* sender, int operation) {
    TrpRelative::Notify(sender, operation);
    // Without the null test, a null sender would match a module that has no report.
    if (!sender || sender != FReport) return;
    if (operation == opFreeing) SetReport(nullptr);
    else if (operation == opReportClear) ReportClearing();
    else if (operation == opLanguageChange) DoLanguageChanged();
}

// ---- its template

TrpReportModuleTemplate::TrpReportModuleTemplate(TrpReportModule& module) : FModule(module) {
    FileExtension = QStringLiteral("rtm");
    FileFilter = QStringLiteral("Report file (*.rtm)|*.rtm");
}

void TrpReportModuleTemplate::New() {
    std::unique_ptr<TrpReportModule> fresh = FModule.CreateEmptyModule();
    TrpCustomReport* report = FModule.Report();
    FModule.TakeOver(fresh.get());
    FModule.SetReport(report);
    fresh.reset();
    TrpTemplate::New();
}

void TrpReportModuleTemplate::Load(const QByteArray& bytes) {
    TrpCustomReport* report = FModule.Report();
    const auto loading = [&](bool on) {
        // The report may be null. The pointer taken at the start is used for both calls, so the
        // state is cleared on the same report even if the module is detached meanwhile.
        for (TrpCommunicator* c : {static_cast<TrpCommunicator*>(&FModule), static_cast<TrpCommunicator*>(report)})
            if (c) on ? c->AddDesignState(TrpReportModule::dsLoadingTemplate)
                      : c->RemoveDesignState(TrpReportModule::dsLoadingTemplate);
    };
    loading(true);
    try {
        const qsizetype at = FindDefinitionOffset(bytes, Offset);
        // With the definition found at 120, reading starts at byte 120, Offset becomes 120 and the
        // 64 bytes from there decide the format. A negative result passes the bytes whole and
        // leaves Offset and Format alone.
        LoadModuleDefinition(FModule, at > 0 ? bytes.mid(at) : bytes, ErrorHandler());
        if (at >= 0) {
            Offset = int(at);
            Format = LooksLikeDefinitionText(bytes.mid(at, 64)) ? ftASCII : ftBinary;
        }
    } catch (...) {
        // A state left on after a failure would keep SetModified ignoring later changes.
        loading(false);
        throw;
    }
    loading(false);
    // Attached again to its report (the content came with none), and the report changed.
    FModule.SetReport(report);
    // Has to follow loading(false), or the call would be ignored.
    FModule.SetModified(true);
}

void TrpReportModuleTemplate::LoadBytes(const QString& fileName) {
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(fileName, MaxDefinitionFileBytes);
    } catch (const EOndaError& e) {
        // Only a failed read becomes ETemplateLoadError; invalid content keeps its own type and
        // gains the file name below.
        throw ETemplateLoadError(e.Message());
    }
    try {
        Load(bytes);
    } catch (const EInvalidTemplateError& e) {
        throw EInvalidTemplateError(QStringLiteral("%1: %2").arg(fileName, e.Message()));
    }
}

// DataPipeline is dereferenced here and in SaveField, so it must be set beforehand.
void TrpReportModuleTemplate::LoadField() {
    const TrpTemplateDBSettings& s = DatabaseSettings;
    LoadDefinitionFromField(
        *s.DataPipeline, s.NameField, s.TemplateField, s.Name,
        [this](const QByteArray& bytes) { Load(bytes); }, [this] { return LocateRecord(); });
}

void TrpReportModuleTemplate::LoadStreamBytes(const QByteArray& bytes) {
    Load(bytes);
}

QByteArray TrpReportModuleTemplate::DefinitionBytes() {
    // Names come first because a reference is stored as its target's component name, and writing
    // one to an unnamed object raises.
    NameDefinitionChildren(FModule);
    return ObjectDefinitionBytes(FModule, Format == ftASCII);
}

void TrpReportModuleTemplate::SaveBytes() {
    SaveDefinitionFile(FileName, [this] { return DefinitionBytes(); }, Offset);
}

void TrpReportModuleTemplate::SaveField() {
    const TrpTemplateDBSettings& s = DatabaseSettings;
    // The bytes are built before the call, so an error in building them leaves the field
    // untouched.
    SaveDefinitionToField(*s.DataPipeline, s.NameField, s.TemplateField, s.Name, DefinitionBytes(),
                          [this] { return LocateRecord(); });
}

// ---- reflection

void RegisterReportModuleReflection() {
    using namespace TrfRTTIClassRegistry;
    if (FindRTTIClassByName(QStringLiteral("TrpReportModule"))) return;
    auto module = MakeCommunicatorRTTI<TrpReportModule>(QStringLiteral("TrpReportModule"),
                                                        FindRTTIClassByName(QStringLiteral("TrpRelative")), true);
    // A refused child raises instead of being dropped silently.
    module->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        if (!AdoptChild(&static_cast<TrpReportModule&>(c), std::move(child)))
            throw EConvertError(QStringLiteral("the module refused the object"));
    };
    RegisterRTTIClass(std::move(module));
    RegisterStreamPlace(QStringLiteral("TrpReportModule"), QString());
    // A report streams its modules with its bands and groups (its reflection's children).
    RegisterStreamPlace(QStringLiteral("TrpReportModule"), QStringLiteral("TrpCustomReport"));
}
