/*
 * Moves a report's definition between the report and a file, a database record or a stream, and
 * describes the template classes to the reflection registry. The load methods of TrpTemplate work
 * out a key for their source and hand RunLoad a hook (LoadBytes, LoadField or LoadStreamBytes)
 * that the derived template fills in; RunLoad puts the events, the check for repeated sources and
 * the error dialog around it. The report's own hooks run the reader inside Loading and then call
 * Loaded. Items the reader cannot read come back through ErrorHandler to ReaderError, whose
 * answers are kept in two flags that RunLoad clears at each start.
 */
#include "Template.h"

#include "Band.h"
#include "CustomReport.h"
#include "DataPipeline.h"
#include "Definition.h"
#include "EngineTexts.h"
#include "Reflection.h"
#include "ReportErrors.h"
#include "ReportForms.h"

#include "ComponentStream.h"
#include "Stream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

// An engine text, or its English wording when the text table lacks it.
QString TemplateText(int number, const char* english) {
    const QString text = GetEngineMessage(number);
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

// The templates whose loads run on this thread, outermost first. A definition's child report that
// names one of them again would hold that template's content, and in it the child report again,
// without end. Each load nests a child report a level deeper: no more of them run at once than
// a definition nests its objects.
thread_local std::vector<QString> LoadsRunning;

} // namespace

// Which field holds the description depends on SaveTo at the time of the call, so changing SaveTo
// switches to the other name and leaves the first one as it was.
QString TrpCustomTemplate::GetDescription() const {
    return SaveTo == stFile ? FileName : DatabaseSettings.Name;
}

void TrpCustomTemplate::SetDescription(const QString& description) {
    if (SaveTo == stFile) FileName = description;
    else DatabaseSettings.Name = description;
}

// Name is not part of the test: with an empty record name this still answers true. LoadField and
// SaveField dereference DataPipeline without a check of their own and rely on this having been
// asked first.
bool TrpCustomTemplate::HasDatabaseSettings() const {
    return DatabaseSettings.DataPipeline && !DatabaseSettings.NameField.isEmpty() &&
           !DatabaseSettings.TemplateField.isEmpty();
}

bool TrpTemplate::FileExists() const {
    return !FileName.isEmpty() && QFileInfo::exists(FileName);
}

// A missing file counts as writable, so that a first save to a new name gets through. The same
// holds for a directory or a device, where isFile() is false.
bool TrpTemplate::IsReadOnly() const {
    if (!FileExists()) return false;
    // The file's own attribute, whoever asks: a special file is refused by the writer.
    const QFileInfo info(FileName);
    return info.isFile() && !(info.permissions() & QFileDevice::WriteOwner);
}

// The optional tells "no handler was asked" from "a handler said no". If the first handler answers
// true and the second false, the result is false and the pipeline is not searched; the search runs
// only when neither handler was called. Without a pipeline the answer is then false.
bool TrpTemplate::LocateRecord() {
    const QString& name = DatabaseSettings.Name;
    std::optional<bool> found;
    if (LocateRecordHandler) found = LocateRecordHandler(*this, name);
    if (NotifySecondHandlers && SecondLocateRecordHandler) found = SecondLocateRecordHandler(*this, name);
    if (found) return *found;
    TrpDataPipeline* templates = DatabaseSettings.DataPipeline;
    return templates && LocatePipelineRecord(*templates, DatabaseSettings.NameField, name);
}

void TrpTemplate::DoLoadEnd() {
    if (LoadEndHandler) LoadEndHandler(*this);
    if (NotifySecondHandlers && SecondLoadEndHandler) SecondLoadEndHandler(*this);
}

bool TrpTemplate::DialogAllowed() const {
    // Never from another thread (a report printing elsewhere): a window belongs to the main one.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// An empty handler means that there is nobody to ask. The one returned otherwise holds a bare
// pointer to this template, so it must not be kept beyond the template's life.
TrpDefinitionErrorHandler TrpTemplate::ErrorHandler() {
    if (!DialogAllowed()) return {};
    return [this](const QString& message) { return ReaderError(message); };
}

int TrpTemplate::ShowErrorDialog(const QString& message, bool canIgnore) {
    std::unique_ptr<TrpCustomTemplateErrorDialog> dialog =
        CreateReportForm<TrpCustomTemplateErrorDialog>(TrpFormKind::TemplateErrorDialog);
    // With no dialog registered the answer is Cancel, which ReaderError turns into a refusal, so
    // an unreadable item is not skipped unasked.
    if (!dialog) return rpModalCancel;
    dialog->SetLanguage(LanguageIndex);
    dialog->SetMessage(message);
    dialog->Model.CanIgnore = canIgnore;
    return dialog->ShowModal();
}

// Returns true to read on and false to give the definition up. After Ignore All the flag answers
// for the rest of this load without a dialog; it belongs to this template object, so a nested load
// through another template asks for itself.
bool TrpTemplate::ReaderError(const QString& message) {
    if (FIgnoreErrors) return true;
    switch (ShowErrorDialog(TrpTemplateErrorDialogModel::Question(message), true)) {
    case rpModalIgnoreAll:
        FIgnoreErrors = true;
        return true;
    case rpModalIgnore:
        return true;
    default:
        // Remembered so that RunLoad does not open a second dialog for the exception that follows
        // this refusal.
        FRefusedInDialog = true;
        return false;
    }
}

// The key in source serves only for comparison, and its prefix (file, record or stream) keeps the
// kinds of source apart. Both refusals come before the push and before the start event, so a
// refused load fires neither start nor end handlers.
void TrpTemplate::RunLoad(const QString& source, const std::function<void()>& load) {
    if (std::find(LoadsRunning.begin(), LoadsRunning.end(), source) != LoadsRunning.end())
        throw ETemplateLoadError(
            QStringLiteral("TrpTemplate.Load: A child report names a template that is being loaded: %1")
                .arg(GetDescription()));
    // The list holds the loads already running, without this one: with MaxNesting of them under
    // way, the next is refused.
    if (LoadsRunning.size() >= size_t(TComponentReader::MaxNesting))
        throw ETemplateLoadError(QStringLiteral("TrpTemplate.Load: Templates nested deeper than %1 levels: %2")
                                     .arg(TComponentReader::MaxNesting)
                                     .arg(GetDescription()));
    LoadsRunning.push_back(source);
    // Takes the entry off on each way out, an exception included; otherwise the source would stay
    // barred on this thread. Nested loads end before the one around them, so the last entry is
    // this load's own. The lambda needs no capture because the list is thread-local and not a
    // local variable.
    const auto done = qScopeGuard([] { LoadsRunning.pop_back(); });
    FIgnoreErrors = false;
    FRefusedInDialog = false;
    // Stands before the try: if this handler throws, the end handlers are not called, but the
    // guard above still removes the entry.
    if (LoadStartHandler) LoadStartHandler(*this);
    try {
        load();
    } catch (const EInvalidTemplateError& e) {
        // Nothing of it could be read: the user is told what and where, with nothing to go on with.
        if (!FRefusedInDialog && DialogAllowed()) ShowErrorDialog(e.Message(), false);
        // The end handlers run on failure too, before the exception goes on to the caller, so
        // whatever a start handler set up can be undone in them.
        DoLoadEnd();
        throw;
    } catch (...) {
        DoLoadEnd();
        throw;
    }
    // Kept outside the try, so that an exception thrown by an end handler here does not lead to a
    // second round of end events.
    DoLoadEnd();
}

void TrpTemplate::LoadFromFile() {
    if (!FileExists())
        throw ETemplateLoadError(QStringLiteral("%1 %2").arg(TemplateText(46, "File not found:"), FileName));
    // The file itself, however it is named.
    const QFileInfo file(FileName);
    // Resolves links and ".." so that "sub/../a.rtm" and "a.rtm" give the same key and a report
    // cannot get round the check by spelling its own file differently. The canonical path is empty
    // when the file cannot be resolved, for instance because it has just vanished; then the
    // absolute path has to do.
    const QString path = file.canonicalFilePath();
    RunLoad(QStringLiteral("file:") + (path.isEmpty() ? file.absoluteFilePath() : path),
            [this] { LoadBytes(FileName); });
}

void TrpTemplate::LoadFromDatabase() {
    const QString notFound = QStringLiteral("%1 %2").arg(TemplateText(45, "Record not found:"), DatabaseSettings.Name);
    if (!HasDatabaseSettings()) throw ETemplateLoadError(notFound);
    // The pipeline's address is part of the key, so records of the same name in two pipelines
    // count as different templates.
    RunLoad(QStringLiteral("record:%1:%2")
                .arg(quintptr(DatabaseSettings.DataPipeline), 0, 16)
                .arg(DatabaseSettings.Name),
            [this] { LoadField(); });
}

void TrpTemplate::LoadFromStream(TMemoryStream& stream) {
    // A seek of 0 from the current position moves nothing and returns where the stream stands; the
    // definition is taken from there to the end.
    const qint64 at = stream.Seek(0, TSeekOrigin::Current);
    // A stream is no place a definition can name: each load of one is a load of its own.
    RunLoad(QStringLiteral("stream:%1").arg(quintptr(&stream), 0, 16),
            [&] { LoadStreamBytes(stream.Bytes().mid(at)); });
}

void TrpTemplate::SaveToStream(TMemoryStream& stream) {
    if (SaveStartHandler) SaveStartHandler(*this);
    // The bytes are complete before the first one is written, so a failure while they are built
    // leaves the stream without half a definition.
    const QByteArray bytes = DefinitionBytes();
    stream.Write(bytes.constData(), bytes.size());
    if (SaveEndHandler) SaveEndHandler(*this);
    if (NotifySecondHandlers && SecondSaveEndHandler) SecondSaveEndHandler(*this);
}

void TrpTemplate::SaveToFile() {
    if (SaveStartHandler) SaveStartHandler(*this);
    if (SaveEndHandler) SaveEndHandler(*this);
    if (NotifySecondHandlers && SecondSaveEndHandler) SecondSaveEndHandler(*this);
    if (IsReadOnly())
        throw ETemplateSaveError(QStringLiteral("%1 %2").arg(TemplateText(51, "File is read-only."), FileName));
    SaveBytes();
}

void TrpTemplate::SaveToDatabase() {
    // Without the settings nothing could be saved: said, not passed over as if it were.
    if (!HasDatabaseSettings())
        throw ETemplateSaveError(QStringLiteral("No pipeline, name field and template field to save %1 into")
                                     .arg(DatabaseSettings.Name));
    if (SaveStartHandler) SaveStartHandler(*this);
    if (SaveEndHandler) SaveEndHandler(*this);
    if (NotifySecondHandlers && SecondSaveEndHandler) SecondSaveEndHandler(*this);
    SaveField();
}

void TrpTemplate::Load() {
    if (SaveTo == stFile) LoadFromFile();
    else LoadFromDatabase();
}

void TrpTemplate::Save() {
    if (SaveTo == stFile) SaveToFile();
    else SaveToDatabase();
}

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
    // The reader works on a copy, and Offset and Format are assigned only after it has returned: a
    // load that throws leaves both settings as they were.
    qsizetype offset = Offset;
    bool text = false;
    Loading(FReport,
            [&] { LoadReportDefinitionFile(FReport, fileName, Pipelines, &offset, &text, ErrorHandler()); });
    Offset = int(offset);
    // Saved again in the form it was read in.
    Format = text ? ftASCII : ftBinary;
    Loaded();
}

// Only the call that found the flag off takes it away again. A load nested in another for the same
// report leaves it on, and it stays on until the outer one ends, whether by return or by
// exception.
void TrpReportTemplate::Loading(TrpCustomReport& report, const std::function<void()>& load) {
    const bool already = report.DesignState() & dsLoadingTemplate;
    if (!already) report.AddDesignState(dsLoadingTemplate);
    try {
        load();
    } catch (...) {
        if (!already) report.RemoveDesignState(dsLoadingTemplate);
        throw;
    }
    if (!already) report.RemoveDesignState(dsLoadingTemplate);
}

// Called after Loading has returned, so the template-load flag is off again unless an outer load
// still holds it. A load that throws does not get here and leaves the modified mark alone.
void TrpReportTemplate::Loaded() {
    FReport.Reset();
    FReport.SetModified(false);
}

void TrpReportTemplate::LoadField() {
    const TrpTemplateDBSettings& s = DatabaseSettings;
    Loading(FReport, [&] {
        // The record is found through LocateRecord, not directly in the pipeline, so that the
        // locate handlers have their say here as they do in SaveField.
        LoadReportDefinitionFromField(FReport, *s.DataPipeline, s.NameField, s.TemplateField, s.Name,
                                      Pipelines, ErrorHandler(), [this] { return LocateRecord(); });
    });
    Loaded();
}

void TrpReportTemplate::LoadStreamBytes(const QByteArray& bytes) {
    // A positive result is the number of leading bytes to drop. With 0 or less the bytes go to the
    // reader whole, and it is the reader that judges whether they are a definition.
    const qsizetype at = FindDefinitionOffset(bytes, 0);
    Loading(FReport, [&] {
        LoadReportDefinition(FReport, at > 0 ? bytes.mid(at) : bytes, Pipelines, ErrorHandler());
    });
    // The form is judged by up to 64 bytes from the start of the definition: with at = 20 these
    // are bytes 20 to 83, with a negative at the first 64. Offset is left alone, since it
    // describes the file and not the stream.
    Format = LooksLikeDefinitionText(bytes.mid(std::max<qsizetype>(at, 0), 64)) ? ftASCII : ftBinary;
    Loaded();
}

// Serves both SaveToStream and SaveField, so a stream and a record get their definition in the
// same way. The naming step works on the live report, not on a copy.
QByteArray TrpReportTemplate::DefinitionBytes() {
    NameDefinitionObjects(FReport);
    return ReportDefinitionBytes(FReport, Format == ftASCII);
}

void TrpReportTemplate::SaveBytes() {
    SaveReportDefinition(FReport, FileName, Format == ftASCII, Offset);
    FReport.SetModified(false);
}

void TrpReportTemplate::SaveField() {
    const TrpTemplateDBSettings& s = DatabaseSettings;
    SaveDefinitionToField(*s.DataPipeline, s.NameField, s.TemplateField, s.Name, DefinitionBytes(),
                          [this] { return LocateRecord(); });
    // Reached only when the record was written: if saving throws, the report still counts as
    // modified.
    FReport.SetModified(false);
}

void TrpReportTemplate::New() {
    // The order matters: those notified still find the old content, and the pipeline has to be
    // read from the old detail band before FreeBandsAndGroups takes that band away.
    FReport.NotifyClearing();
    auto* detail = dynamic_cast<TrpDetailBand*>(FReport.GetDetailBand());
    TrpDataPipeline* pipeline = detail ? detail->DataPipeline() : nullptr;
    FReport.FreeBandsAndGroups();
    FReport.CreateDefaultBands();
    // The default bands are new objects, so the pipeline must be set again. Nothing is done if the
    // report had none or has no detail band of this class now.
    if (pipeline)
        if (auto* fresh = dynamic_cast<TrpDetailBand*>(FReport.GetDetailBand())) fresh->SetDataPipeline(pipeline);
    // Clears the file name or the record name, whichever SaveTo selects, so that the next save
    // does not overwrite the former template.
    SetDescription(QString());
    // Comes last so that the new handlers see the finished default bands and can change them.
    TrpTemplate::New();
}

// ---- reflection

void RegisterTemplateReflection() {
    using namespace TrfRTTIClassRegistry;
    // This class is registered last, so finding it means that the enumerations and base classes
    // before it are there as well. Keep it last if more are added.
    if (FindRTTIClassByName(QStringLiteral("TrpReportTemplate"))) return; // registered before
    // The names stand in the order of the enumeration's values, ftBinary = 0 and ftASCII = 1; the
    // same goes for TrpSaveToType below.
    RegisterEnumTypeInfo(QStringLiteral("TrpFormatType"), {"ftBinary", "ftASCII"});
    RegisterEnumTypeInfo(QStringLiteral("TrpSaveToType"), {"stDatabase", "stFile"});

    using D = TrpTemplateDBSettings;
    auto db = std::make_unique<TrfClass>(QStringLiteral("TrpTemplateDBSettings"), nullptr);
    {
        TrfTable<D> t(*db);
        // The pipeline is the host's: reached by name, never stored.
        t.Prop(QStringLiteral("DataPipeline"), rtClass, [](const D&) { return TrpVariant(); }, nullptr, {},
               QStringLiteral("TrpDataPipeline"))
            .NotStored();
        t.Field(QStringLiteral("Name"), &D::Name);
        t.Field(QStringLiteral("NameField"), &D::NameField);
        t.Field(QStringLiteral("TemplateField"), &D::TemplateField);
    }
    // Registered before TrpCustomTemplate, whose DatabaseSettings property needs the finished
    // class. For the same reason each base class comes before the one derived from it.
    const TrfClass* dbClass = RegisterRTTIClass(std::move(db));

    using C = TrpCustomTemplate;
    auto custom = std::make_unique<TrfClass>(QStringLiteral("TrpCustomTemplate"), nullptr);
    {
        TrfTable<C> t(*custom);
        t.Owned<D>(QStringLiteral("DatabaseSettings"), dbClass, [](C& o) { return &o.DatabaseSettings; });
        // Has no setter and is not stored, being derived from SaveTo and one of the two names,
        // which are properties themselves.
        t.Prop(QStringLiteral("Description"), rtString, [](const C& o) { return TrpVariant(o.GetDescription()); },
               nullptr)
            .NotStored();
        t.Field(QStringLiteral("FileName"), &C::FileName);
        // The default given here repeats the initialiser in Template.h, as do those of Offset,
        // SaveTo and ShowBusyCursor; change both together.
        t.Field(QStringLiteral("Format"), &C::Format, TrpVariant(int64_t(ftBinary)), QStringLiteral("TrpFormatType"));
        t.Field(QStringLiteral("Offset"), &C::Offset, TrpVariant(0));
        t.Prop(QStringLiteral("Owner"), rtClass, [](const C&) { return TrpVariant(); }, nullptr, {},
               QStringLiteral("TComponent"))
            .NotStored();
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
        t.Prop(QStringLiteral("Root"), rtClass, [](const T&) { return TrpVariant(); }, nullptr, {},
               QStringLiteral("TComponent"))
            .NotStored();
    }
    // New is virtual, so the call through this pointer reaches TrpReportTemplate::New for a
    // report's template.
    const std::pair<const char*, void (T::*)()> methods[] = {{"LoadFromDatabase", &T::LoadFromDatabase},
                                                            {"LoadFromFile", &T::LoadFromFile},
                                                            {"New", &T::New},
                                                            {"SaveToDatabase", &T::SaveToDatabase},
                                                            {"SaveToFile", &T::SaveToFile}};
    for (const auto& method : methods) {
        const auto call = method.second; // not a structured binding: clang 14 cannot capture one
        // The cast from void* is unchecked: the caller must pass a pointer to a TrpTemplate.
        // Methods are added before the class is moved into the registry, because base is empty
        // after that.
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

namespace {

// The object's "Template" when its reflection has one that is a report's template.
TrpReportTemplate* ReflectedReportTemplate(TrpCommunicator& producer) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(producer);
    const TrfClass* wanted = TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TrpReportTemplate"));
    // Null as well when RegisterTemplateReflection has not run; saving and loading through
    // TrpReportTemplateRTTI then do nothing.
    if (!rtti || !wanted) return nullptr;
    void* handle = ReflectionHandle(producer);
    const TrfProperty* property = rtti->FindProperty(QStringLiteral("Template"), handle);
    // The property's declared class is what justifies the cast below, since Object hands out an
    // untyped pointer. A template of another kind, such as a module's, does not descend from
    // TrpReportTemplate and gives null.
    if (!property || !property->Owned || !property->Object || !property->Owned->DescendsFrom(*wanted)) return nullptr;
    return static_cast<TrpReportTemplate*>(property->Object(handle));
}

// Runs the operation with the template's second handlers off.
void WithoutSecondHandlers(TrpCommunicator& producer, const std::function<void(TrpTemplate&)>& operation) {
    TrpReportTemplate* t = ReflectedReportTemplate(producer);
    if (!t) return;
    // Silences the second end handlers of the load or save; the first handlers are still called.
    // The catch below switches the second ones on again before the exception goes on.
    t->NotifySecondHandlers = false;
    try {
        operation(*t);
    } catch (...) {
        t->NotifySecondHandlers = true;
        throw;
    }
    t->NotifySecondHandlers = true;
}

} // namespace

void TrpReportTemplateRTTI::SaveToStream(TrpCommunicator& producer, TMemoryStream& stream) {
    WithoutSecondHandlers(producer, [&stream](TrpTemplate& t) { t.SaveToStream(stream); });
}

void TrpReportTemplateRTTI::LoadFromStream(TrpCommunicator& producer, TMemoryStream& stream) {
    WithoutSecondHandlers(producer, [&stream](TrpTemplate& t) { t.LoadFromStream(stream); });
}
