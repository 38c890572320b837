/*
 * Loads, saves and resets a report's definition, kept in a file or in a field of a data pipeline.
 * TrpTemplate chooses the place by SaveTo, sends the events and refuses what cannot be done;
 * TrpReportTemplate supplies the steps that work on the report itself. Loading a file writes the
 * offset and form it found back into Offset and Format, and the next save uses them. The last
 * function describes these classes to the reflection registry, parents before children.
 */
#include "Template.h"

#include "Band.h"
#include "CustomReport.h"
#include "Definition.h"
#include "EngineTexts.h"
#include "Reflection.h"
#include "ReportErrors.h"

#include <QFileInfo>

namespace {

// An engine text, or its English wording when the text table lacks it.
QString TemplateText(int number, const char* english) {
    // An empty answer is taken as a missing text, so an error message never loses its wording.
    const QString text = GetEngineMessage(number);
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

// The description is no value of its own but the name of the current place, so changing SaveTo
// changes what it returns.
QString TrpCustomTemplate::GetDescription() const {
    return SaveTo == stFile ? FileName : DatabaseSettings.Name;
}

// Writes only the name belonging to the current SaveTo; the other one stays as it was. New relies
// on this to clear the name.
void TrpCustomTemplate::SetDescription(const QString& description) {
    if (SaveTo == stFile) FileName = description;
    else DatabaseSettings.Name = description;
}

// Name is not part of the check: whether a record of that name exists is left to the search.
bool TrpCustomTemplate::HasDatabaseSettings() const {
    return DatabaseSettings.DataPipeline && !DatabaseSettings.NameField.isEmpty() &&
           !DatabaseSettings.TemplateField.isEmpty();
}

// This is true for a folder as well, so a folder gets past this check and fails only when it is
// read or written.
bool TrpTemplate::FileExists() const {
    return !FileName.isEmpty() && QFileInfo::exists(FileName);
}

// A file that does not exist yet is not read-only, which lets a first save create it.
bool TrpTemplate::IsReadOnly() const {
    if (!FileExists()) return false;
    // The file's own attribute, whoever asks: a special file is refused by the writer.
    const QFileInfo info(FileName);
    return info.isFile() && !(info.permissions() & QFileDevice::WriteOwner);
}

void TrpTemplate::DoLoadEnd() {
    if (LoadEndHandler) LoadEndHandler(*this);
    if (NotifySecondHandlers && SecondLoadEndHandler) SecondLoadEndHandler(*this);
}

// A missing file is refused before the start event, so the handlers hear nothing of it. Once
// loading has begun, the end event is sent on failure too, and the error then goes on to the
// caller.
void TrpTemplate::LoadFromFile() {
    if (!FileExists())
        throw ETemplateLoadError(QStringLiteral("%1 %2").arg(TemplateText(46, "File not found:"), FileName));
    if (LoadStartHandler) LoadStartHandler(*this);
    try {
        LoadBytes(FileName);
    } catch (...) {
        DoLoadEnd();
        throw;
    }
    DoLoadEnd();
}

void TrpTemplate::LoadFromDatabase() {
    // Built up front because incomplete settings are refused with the same words as a missing
    // record; with the name "Missing" it reads "Record not found: Missing".
    const QString notFound = QStringLiteral("%1 %2").arg(TemplateText(45, "Record not found:"), DatabaseSettings.Name);
    if (!HasDatabaseSettings()) throw ETemplateLoadError(notFound);
    if (LoadStartHandler) LoadStartHandler(*this);
    try {
        LoadField();
    } catch (...) {
        DoLoadEnd();
        throw;
    }
    DoLoadEnd();
}

// Both save events come before the read-only check and the write. A handler can therefore still
// change the report or FileName for this save, and save-end does not mean that the file was
// written.
void TrpTemplate::SaveToFile() {
    if (SaveStartHandler) SaveStartHandler(*this);
    if (SaveEndHandler) SaveEndHandler(*this);
    if (NotifySecondHandlers && SecondSaveEndHandler) SecondSaveEndHandler(*this);
    if (IsReadOnly())
        throw ETemplateSaveError(QStringLiteral("%1 %2").arg(TemplateText(51, "File is read-only."), FileName));
    SaveBytes();
}

// Refuses every call and sends no events, since pipelines offer no way to write.
void TrpTemplate::SaveToDatabase() {
    throw ETemplateSaveError(QStringLiteral("Templates cannot be stored in a database: data pipelines are read-only (%1)")
                                 .arg(DatabaseSettings.Name));
}

// SaveTo decides where to load from as well as where to save.
void TrpTemplate::Load() {
    if (SaveTo == stFile) LoadFromFile();
    else LoadFromDatabase();
}

void TrpTemplate::Save() {
    if (SaveTo == stFile) SaveToFile();
    else SaveToDatabase();
}

// Only tells the handlers; the report's own template does the clearing first and calls this last.
void TrpTemplate::New() {
    if (NewHandler) NewHandler(*this);
    if (NotifySecondHandlers && SecondNewHandler) SecondNewHandler(*this);
}

// ---- the report's template

TrpReportTemplate::TrpReportTemplate(TrpCustomReport& report) : FReport(report) {
    FileExtension = QStringLiteral("rtm");
    FileFilter = QStringLiteral("Report file (*.rtm)|*.rtm");
}

void TrpReportTemplate::LoadBytes(const QString& fileName) {
    // Goes in as the offset asked for and comes out as the one found: asked 5 with the data at 0
    // gives 0. Offset and Format are set only after the load returns, so a load that throws leaves
    // both alone.
    qsizetype offset = Offset;
    bool text = false;
    LoadReportDefinitionFile(FReport, fileName, Pipelines, &offset, &text);
    Offset = int(offset);
    // Saved again in the form it was read in.
    Format = text ? ftASCII : ftBinary;
    Loaded();
}

// The modified flag is cleared last, so nothing done by Reset can leave a freshly loaded report
// marked as changed.
void TrpReportTemplate::Loaded() {
    FReport.Reset();
    FReport.SetModified(false);
}

// The pipeline is dereferenced unchecked; LoadFromDatabase has made sure of it through
// HasDatabaseSettings. Offset and Format are not touched on this path.
void TrpReportTemplate::LoadField() {
    const TrpTemplateDBSettings& s = DatabaseSettings;
    LoadReportDefinitionFromField(FReport, *s.DataPipeline, s.NameField, s.TemplateField, s.Name, Pipelines);
    Loaded();
}

// The flag is cleared only after the write returns, so a failed save leaves the report marked as
// modified.
void TrpReportTemplate::SaveBytes() {
    SaveReportDefinition(FReport, FileName, Format == ftASCII, Offset);
    FReport.SetModified(false);
}

// The order matters: listeners are told while the old bands still exist, and the detail's pipeline
// is read before its band is freed. The pipeline then goes to the new detail band, if there is
// one. The handlers run last and see the finished default report.
void TrpReportTemplate::New() {
    FReport.NotifyClearing();
    auto* detail = dynamic_cast<TrpDetailBand*>(FReport.GetDetailBand());
    TrpDataPipeline* pipeline = detail ? detail->DataPipeline() : nullptr;
    FReport.FreeBandsAndGroups();
    FReport.CreateDefaultBands();
    if (pipeline)
        if (auto* fresh = dynamic_cast<TrpDetailBand*>(FReport.GetDetailBand())) fresh->SetDataPipeline(pipeline);
    SetDescription(QString());
    TrpTemplate::New();
}

// ---- reflection

void RegisterTemplateReflection() {
    using namespace TrfRTTIClassRegistry;
    // TrpReportTemplate is registered last, so its presence stands for the whole set.
    if (FindRTTIClassByName(QStringLiteral("TrpReportTemplate"))) return; // registered before
    RegisterEnumTypeInfo(QStringLiteral("TrpFormatType"), {"ftBinary", "ftASCII"});
    RegisterEnumTypeInfo(QStringLiteral("TrpSaveToType"), {"stDatabase", "stFile"});

    using D = TrpTemplateDBSettings;
    auto db = std::make_unique<TrfClass>(QStringLiteral("TrpTemplateDBSettings"), nullptr);
    {
        // The block ends the table's life before the class it fills is moved into the registry;
        // the blocks below do the same.
        TrfTable<D> t(*db);
        // The pipeline is the host's: reached by name, never stored.
        t.Prop(QStringLiteral("DataPipeline"), rtClass, [](const D&) { return TrpVariant(); }, nullptr, {},
               QStringLiteral("TrpDataPipeline"))
            .NotStored();
        t.Field(QStringLiteral("Name"), &D::Name);
        t.Field(QStringLiteral("NameField"), &D::NameField);
        t.Field(QStringLiteral("TemplateField"), &D::TemplateField);
    }
    const TrfClass* dbClass = RegisterRTTIClass(std::move(db));

    using C = TrpCustomTemplate;
    auto custom = std::make_unique<TrfClass>(QStringLiteral("TrpCustomTemplate"), nullptr);
    {
        TrfTable<C> t(*custom);
        t.Owned<D>(QStringLiteral("DatabaseSettings"), dbClass, [](C& o) { return &o.DatabaseSettings; });
        // Repeats FileName or the database name, so it is neither settable here nor stored a
        // second time.
        t.Prop(QStringLiteral("Description"), rtString, [](const C& o) { return TrpVariant(o.GetDescription()); },
               nullptr)
            .NotStored();
        t.Field(QStringLiteral("FileName"), &C::FileName);
        t.Field(QStringLiteral("Format"), &C::Format, TrpVariant(int64_t(ftBinary)), QStringLiteral("TrpFormatType"));
        t.Field(QStringLiteral("Offset"), &C::Offset, TrpVariant(0));
        t.Field(QStringLiteral("SaveTo"), &C::SaveTo, TrpVariant(int64_t(stFile)), QStringLiteral("TrpSaveToType"));
        t.Field(QStringLiteral("ShowBusyCursor"), &C::ShowBusyCursor, TrpVariant(true));
    }
    const TrfClass* customClass = RegisterRTTIClass(std::move(custom));

    using T = TrpTemplate;
    auto base = std::make_unique<TrfClass>(QStringLiteral("TrpTemplate"), customClass);
    {
        TrfTable<T> t(*base);
        t.Field(QStringLiteral("FileExtension"), &T::FileExtension).NotStored();
        t.Field(QStringLiteral("FileFilter"), &T::FileFilter).NotStored();
        t.Prop(QStringLiteral("ReadOnly"), rtBoolean, [](const T& o) { return TrpVariant(o.IsReadOnly()); }, nullptr)
            .NotStored();
    }
    const std::pair<const char*, void (T::*)()> methods[] = {{"LoadFromDatabase", &T::LoadFromDatabase},
                                                            {"LoadFromFile", &T::LoadFromFile},
                                                            {"New", &T::New},
                                                            {"SaveToDatabase", &T::SaveToDatabase},
                                                            {"SaveToFile", &T::SaveToFile}};
    for (const auto& method : methods) {
        const auto call = method.second; // not a structured binding: clang 14 cannot capture one
        // The object arrives as a bare pointer and the cast adjusts nothing, so the caller must
        // pass the address of a TrpTemplate.
        base->Methods.push_back({QString::fromLatin1(method.first), {}, QString(),
                                 [call](void* o, TrpParamList&) { (static_cast<T*>(o)->*call)(); }});
    }
    const TrfClass* baseClass = RegisterRTTIClass(std::move(base));

    auto report = std::make_unique<TrfClass>(QStringLiteral("TrpReportTemplate"), baseClass);
    TrfTable<TrpReportTemplate>(*report)
        .Prop(QStringLiteral("Report"), rtClass, [](const TrpReportTemplate&) { return TrpVariant(); }, nullptr, {},
              QStringLiteral("TComponent"))
        .NotStored();
    RegisterRTTIClass(std::move(report));
}
