#include "Definition.h"

#include "Band.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelReflection.h"
#include "ObjectStream.h"
#include "Reflection.h"
#include "Region.h"
#include "Report.h"
#include "ReportErrors.h"
#include "SubReport.h"
#include "TextComponents.h"

#include "ComponentText.h"
#include "Cp1252.h"
#include "FileAccess.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

[[noreturn]] void DefinitionRefuse(const QString& message) {
    throw EInvalidTemplateError(message);
}

// What one reading gathers: the objects in the order they were read, with their stored names.
struct TDefinitionRead {
    TrpOwner* Owner = nullptr;
    // Asked about each item that cannot be read (null: each refuses the definition).
    const TrpDefinitionErrorHandler* OnError = nullptr;
    // The root's own properties left out: not taken when the root takes the settings.
    std::set<const TStreamProperty*> SkippedRootProperties;
    struct TRead {
        TrpCommunicator* Object;
        QString Name;
        // Its stored name was left out: it is named anew.
        bool NameLeftOut = false;
    };
    std::vector<TRead> Objects;
    // The child reports read into their subreports (each one read once).
    std::set<TrpCommunicator*> ChildReports;
    // The stored user names: given once every object is in its place (a user name is unique
    // within its report, which an object only knows once it stands in it).
    struct TUserName {
        TrpCommunicator* Object;
        const TrfClass* Class;
        const TStreamProperty* Property;
    };
    std::vector<TUserName> UserNames;
};

void ReadDefinitionChildren(TDefinitionRead& read, TrpCommunicator& object, const TrfClass& rtti,
                            const TStreamObject& tree, int depth);

// An item that cannot be read: left out when the handler answers so, else the definition refused.
void DefinitionItemError(const TDefinitionRead& read, const QString& message) {
    if (!read.OnError || !*read.OnError || !(*read.OnError)(message)) DefinitionRefuse(message);
}

// The object's own part: it reads while its properties are applied.
void ReadDefinitionProperties(TDefinitionRead& read, TrpCommunicator& object, const TrfClass& rtti,
                              const TStreamObject& tree) {
    if (int(read.Objects.size()) >= MaxDefinitionObjects + 1)
        DefinitionRefuse(QStringLiteral("More than %1 components").arg(MaxDefinitionObjects));
    object.SetReading(true);
    read.Objects.push_back({&object, Cp1252::Decode(tree.Name), false});
    const bool root = &object == read.Objects.front().Object;
    for (const TStreamProperty& p : tree.Properties) {
        if (!root && p.Name.compare("UserName", Qt::CaseInsensitive) == 0) {
            if (p.Value.IsText()) read.UserNames.push_back({&object, &rtti, &p});
            else DefinitionItemError(read, QStringLiteral("Wrong value for the property \"UserName\" of %1").arg(rtti.ClassName()));
            continue;
        }
        try {
            ApplyStreamProperty(rtti, ReflectionHandle(object), p);
        } catch (const EComponentStreamError& e) {
            DefinitionItemError(read, e.Message());
            if (root) read.SkippedRootProperties.insert(&p);
        }
    }
}

void ReadDefinitionChildren(TDefinitionRead& read, TrpCommunicator& object, const TrfClass& rtti,
                            const TStreamObject& tree, int depth) {
    if (depth >= TComponentReader::MaxNesting)
        DefinitionRefuse(QStringLiteral("Objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    const TrfClass* adopter = &rtti;
    while (adopter && !adopter->AdoptChild)
        adopter = adopter->Parent();
    for (const TStreamObject& child : tree.Children) {
        const QString className = QString::fromLatin1(child.ClassName);
        const TrfClass* childRtti = TrfRTTIClassRegistry::FindRTTIClassByName(className);
        // An object that cannot be read is left out with everything it holds.
        if (!childRtti) {
            DefinitionItemError(read, QStringLiteral("Unknown class %1").arg(className));
            continue;
        }
        if (!StreamPlaceAllowed(className, &rtti)) {
            DefinitionItemError(read, QStringLiteral("The class %1 cannot stand in a %2").arg(className, rtti.ClassName()));
            continue;
        }
        // A subreport made its child report when it joined its band: the record is read into it.
        if (className == QLatin1String("TrpChildReport")) {
            auto* sub = dynamic_cast<TrpSubReport*>(&object);
            TrpChildReport* report = sub ? sub->Report() : nullptr;
            if (!report || read.ChildReports.count(report)) {
                DefinitionItemError(read, QStringLiteral("A %1 cannot take a child report here").arg(rtti.ClassName()));
                continue;
            }
            read.ChildReports.insert(report);
            ReadDefinitionProperties(read, *report, *childRtti, child);
            ReadDefinitionChildren(read, *report, *childRtti, child, depth + 1);
            continue;
        }
        std::unique_ptr<TrpCommunicator> made =
            childRtti->Create && adopter ? childRtti->Create(read.Owner) : std::unique_ptr<TrpCommunicator>();
        auto* relative = dynamic_cast<TrpRelative*>(made.get());
        if (!relative) {
            DefinitionItemError(read, QStringLiteral("The class %1 cannot be read").arg(className));
            continue;
        }
        std::unique_ptr<TrpRelative> owned(relative);
        made.release();
        const size_t readBefore = read.Objects.size();
        ReadDefinitionProperties(read, *owned, *childRtti, child);
        try {
            adopter->AdoptChild(object, std::move(owned));
        } catch (const EConvertError& e) {
            // The object is gone: it must not stay among those read, nor its user name.
            read.Objects.resize(readBefore);
            std::erase_if(read.UserNames, [relative](const TDefinitionRead::TUserName& u) { return u.Object == relative; });
            if (TrpDefinitionReferences* references = TrpDefinitionReferences::Current())
                std::erase_if(references->References,
                              [relative](const TrpDefinitionReferences::TReference& r) { return r.Object == relative; });
            DefinitionItemError(read, QStringLiteral("A %1 refused its %2: %3").arg(rtti.ClassName(), className, e.Message()));
            continue;
        }
        ReadDefinitionChildren(read, *relative, *childRtti, child, depth + 1);
    }
}

// The names of the objects read, valid and each once, and the references joined by them.
void JoinDefinitionNames(TDefinitionRead& read, const TrpDefinitionReferences& references) {
    // The names: valid and each once (references are joined by them).
    std::map<QString, TrpCommunicator*> byName;
    // A name left out leaves its object to be named anew once it is in its place.
    for (size_t i = 1; i < read.Objects.size(); ++i) {
        QString& name = read.Objects[i].Name;
        if (name.isEmpty()) continue;
        const QString problem = !IsValidIdentifier(name) ? QStringLiteral("\"%1\" is no component name").arg(name)
                                : byName.emplace(name.toLower(), read.Objects[i].Object).second
                                    ? QString()
                                    : QStringLiteral("The name %1 stands twice").arg(name);
        if (problem.isEmpty()) continue;
        DefinitionItemError(read, problem);
        name.clear();
        read.Objects[i].NameLeftOut = true;
    }
    // The references, each to an object of the definition (one left out stays unset).
    for (const TrpDefinitionReferences::TReference& ref : references.References) {
        const auto it = byName.find(ref.Target.toLower());
        if (it == byName.end()) {
            DefinitionItemError(read, QStringLiteral("The %1 of %2 names %3, which the definition lacks")
                                          .arg(ref.Property, ref.Object->ClassName(), ref.Target));
            continue;
        }
        try {
            ref.Apply(it->second);
        } catch (const EConvertError& e) {
            DefinitionItemError(read, QStringLiteral("The %1 of %2: %3").arg(ref.Property, ref.Object->ClassName(), e.Message()));
        }
    }
}

// Once the root took the content over: each object takes its stored name (a unique one in its
// place when another component of the owner holds it; the references were joined already), then
// the stored user names, and reading ends.
void GiveDefinitionNames(TDefinitionRead& read) {
    for (size_t i = 1; i < read.Objects.size(); ++i) {
        TrpCommunicator* object = read.Objects[i].Object;
        if (read.Objects[i].NameLeftOut ||
            (!read.Objects[i].Name.isEmpty() && !object->SetName(read.Objects[i].Name)))
            object->SetName(object->MakeComponentName(object));
    }
    for (const TDefinitionRead::TUserName& u : read.UserNames)
        ApplyStreamProperty(*u.Class, ReflectionHandle(*u.Object), *u.Property);
    for (const TDefinitionRead::TRead& r : read.Objects)
        r.Object->SetReading(false);
}

// The record read and its root checked against the object it is read into: of its class, and
// registered to start a definition.
const TrfClass& ReadDefinitionRoot(const QByteArray& bytes, const TrpCommunicator& target, TStreamObject& tree) {
    RegisterReportModelReflection();
    try {
        tree = ReadDefinitionTree(bytes);
    } catch (const EComponentStreamError& e) {
        DefinitionRefuse(e.Message());
    }
    const QString className = QString::fromLatin1(tree.ClassName);
    if (className != target.ClassName())
        DefinitionRefuse(QStringLiteral("A %1 where a %2 was expected").arg(className, target.ClassName()));
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(className);
    if (!rtti || !StreamPlaceAllowed(className, nullptr))
        DefinitionRefuse(QStringLiteral("The class %1 cannot start a definition").arg(className));
    return *rtti;
}

// The whole record read into a fresh root of its class: its objects, their names and the
// references between them. A refusal leaves everything read with the fresh root.
void ReadFreshDefinition(TDefinitionRead& read, TrpCommunicator& fresh, const TrfClass& rtti,
                         const TStreamObject& tree) {
    TrpDefinitionReferences references;
    try {
        ReadDefinitionProperties(read, fresh, rtti, tree);
        ReadDefinitionChildren(read, fresh, rtti, tree, 1);
        JoinDefinitionNames(read, references);
    } catch (const EComponentStreamError& e) {
        DefinitionRefuse(e.Message());
    }
}

// Whole: the target takes the root's stored settings (those left out aside), then the content
// (takeOver), then the objects their names.
void TakeDefinition(TDefinitionRead& read, TrpCommunicator& target, const TrfClass& rtti, const TStreamObject& tree,
                    const std::function<void()>& takeOver) {
    target.SetReading(true);
    read.Objects.front().Object = &target;
    try {
        for (const TStreamProperty& p : tree.Properties)
            if (!read.SkippedRootProperties.count(&p)) ApplyStreamProperty(rtti, ReflectionHandle(target), p);
        takeOver();
    } catch (const EComponentStreamError& e) {
        target.SetReading(false);
        DefinitionRefuse(e.Message());
    }
    GiveDefinitionNames(read);
}

// The objects of the report's tree in order: the report, its bands each with its objects (a
// subreport's report after the subreport), then its groups.
void CollectReportObjects(const TrpCustomReport& report, std::vector<const TrpCommunicator*>& objects) {
    objects.push_back(&report);
    for (int b = 0; b < report.BandCount(); ++b) {
        const TrpBand* band = report.Bands(b);
        objects.push_back(band);
        for (int i = 0; i < band->ObjectCount(); ++i) {
            const TrpComponent* object = band->Objects(i);
            objects.push_back(object);
            if (const auto* sub = dynamic_cast<const TrpSubReport*>(object))
                if (sub->Report()) CollectReportObjects(*sub->Report(), objects);
        }
    }
    for (int g = 0; g < report.GroupCount(); ++g)
        objects.push_back(report.Groups(g));
}

// Every report of the tree, the main one first.
void CollectReports(TrpCustomReport& report, std::vector<TrpCustomReport*>& reports) {
    reports.push_back(&report);
    for (int b = 0; b < report.BandCount(); ++b)
        for (int i = 0; i < report.Bands(b)->ObjectCount(); ++i)
            if (auto* sub = dynamic_cast<TrpSubReport*>(report.Bands(b)->Objects(i)))
                if (sub->Report()) CollectReports(*sub->Report(), reports);
}

// The report's own pipelines, bands' and groups' found by component name among the host's.
void ResolveDefinitionPipelines(TrpCustomReport& report, const std::vector<TrpDataPipeline*>& pipelines) {
    const auto named = [&](const QString& name) -> TrpDataPipeline* {
        if (name.isEmpty()) return nullptr;
        for (TrpDataPipeline* pipeline : pipelines)
            if (pipeline && pipeline->Name().compare(name, Qt::CaseInsensitive) == 0) return pipeline;
        return nullptr;
    };
    std::vector<TrpCustomReport*> reports;
    CollectReports(report, reports);
    for (TrpCustomReport* r : reports) {
        r->ResolveDataPipelines(pipelines);
        // A pipeline the host lacks leaves the report as one without a pipeline: it stops at
        // the end of its first pass through the bands rather than printing them forever.
        if (!r->DataPipeline() && !r->DataPipelineName.isEmpty()) r->AutoStop = true;
        for (int b = 0; b < r->BandCount(); ++b) {
            if (auto* detail = dynamic_cast<TrpDetailBand*>(r->Bands(b))) {
                if (!detail->DataPipeline())
                    if (TrpDataPipeline* p = named(detail->DataPipelineName)) detail->SetDataPipeline(p);
            } else if (auto* style = dynamic_cast<TrpPageStyle*>(r->Bands(b))) {
                if (!style->DataPipeline())
                    if (TrpDataPipeline* p = named(style->DataPipelineName)) style->SetDataPipeline(p);
            }
            // A subreport's pipeline is its child report's.
            for (int i = 0; i < r->Bands(b)->ObjectCount(); ++i)
                if (auto* sub = dynamic_cast<TrpSubReport*>(r->Bands(b)->Objects(i)); sub && !sub->DataPipeline())
                    if (TrpDataPipeline* p = named(sub->DataPipelineName)) sub->SetDataPipeline(p);
        }
    }
}

// The report's content from its template read with these settings and pipelines (the report's
// own are back afterwards, also after a failure): whether the report is saved as a template.
bool TakeTemplateContent(TrpCustomReport& report, const TrpCustomTemplate& settings,
                         const std::vector<TrpDataPipeline*>& pipelines) {
    if (!report.SaveAsTemplate || (report.DesignState() & dsLoadingTemplate)) return false;
    TrpReportTemplate& own = report.Template();
    const TrpCustomTemplate kept = own;
    const std::vector<TrpDataPipeline*> keptPipelines = own.Pipelines;
    const auto restore = [&] {
        static_cast<TrpCustomTemplate&>(own) = kept;
        own.Pipelines = keptPipelines;
    };
    static_cast<TrpCustomTemplate&>(own) = settings;
    own.Pipelines = pipelines;
    try {
        report.LoadContentFromTemplate();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

// Each child report saved as a template takes its content from its own; those that are not, and
// only those, are looked into further.
void TakeChildTemplateContents(TrpCustomReport& report, const std::vector<TrpDataPipeline*>& pipelines) {
    for (int b = 0; b < report.BandCount(); ++b)
        for (int i = 0; i < report.Bands(b)->ObjectCount(); ++i)
            if (auto* sub = dynamic_cast<TrpSubReport*>(report.Bands(b)->Objects(i)); sub && sub->Report()) {
                TrpCustomReport& child = *sub->Report();
                if (!TakeTemplateContent(child, child.Template(), pipelines))
                    TakeChildTemplateContents(child, pipelines);
            }
}

} // namespace

bool LooksLikeDefinitionText(const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes[at]))
        ++at;
    return bytes.mid(at, 7).compare("object ", Qt::CaseInsensitive) == 0;
}

TStreamObject ReadDefinitionTree(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArray(ComponentSignature, 4))) {
        TComponentReader reader(bytes);
        TStreamObject tree = reader.ReadRecord();
        if (reader.BytesLeft() != 0) DefinitionRefuse(QStringLiteral("Bytes after the definition's end"));
        return tree;
    }
    if (LooksLikeDefinitionText(bytes)) return ComponentObjectFromText(QString::fromLatin1(bytes));
    QString text = GetEngineMessage(49);
    if (text.isEmpty()) text = QStringLiteral("Invalid Template Format");
    throw EInvalidTemplateError(text);
}

QByteArray ObjectDefinitionBytes(const TrpRelative& root, bool text) {
    RegisterReportModelReflection();
    TMemoryStream stream;
    WriteObjectToStream(stream, root);
    if (!text) return stream.Bytes();
    TComponentReader reader(stream.Bytes());
    return ComponentObjectToText(reader.ReadRecord()).toLatin1();
}

QByteArray ReportDefinitionBytes(const TrpCustomReport& report, bool text) {
    return ObjectDefinitionBytes(report, text);
}

void NameDefinitionChildren(TrpRelative& root) {
    for (int i = 0; i < root.ChildCount(); ++i) {
        TrpRelative* child = root.GetChild(i);
        if (child->Name().isEmpty()) child->SetName(child->MakeComponentName(child));
        NameDefinitionChildren(*child);
    }
}

void NameDefinitionObjects(TrpCustomReport& report) {
    std::vector<const TrpCommunicator*> objects;
    CollectReportObjects(report, objects);
    for (const TrpCommunicator* object : objects)
        if (object->Name().isEmpty()) {
            auto* named = const_cast<TrpCommunicator*>(object);
            named->SetName(named->MakeComponentName(named));
        }
}

void SaveReportDefinition(TrpCustomReport& report, const QString& fileName, bool text, qsizetype offset) {
    SaveDefinitionFile(
        fileName,
        [&] {
            NameDefinitionObjects(report);
            return ReportDefinitionBytes(report, text);
        },
        offset);
}

void SaveDefinitionFile(const QString& fileName, const std::function<QByteArray()>& definition, qsizetype offset) {
    // A target refused leaves the objects as they were, unnamed ones too.
    const QString problem = WriteProblem(fileName);
    if (!problem.isEmpty()) throw ETemplateSaveError(problem);
    QByteArray bytes;
    if (offset > 0) {
        // The leading area is the caller's: what the file holds there stays.
        if (offset > MaxDefinitionFileBytes) throw ETemplateSaveError(QStringLiteral("An offset beyond any file"));
        if (QFileInfo::exists(fileName)) {
            try {
                bytes = ReadWholeFile(fileName, MaxDefinitionFileBytes).left(offset);
            } catch (const EOndaError& e) {
                throw ETemplateSaveError(e.Message());
            }
        }
        bytes.append(QByteArray(offset - bytes.size(), '\0'));
    }
    bytes.append(definition());
    try {
        WriteWholeFile(fileName, bytes);
    } catch (const EOndaError& e) {
        throw ETemplateSaveError(e.Message());
    }
}

qsizetype FindDefinitionOffset(const QByteArray& bytes, qsizetype offset) {
    const auto signatureAt = [&bytes](qsizetype at) {
        if (at < 0 || at >= bytes.size()) return false;
        const QByteArray head = bytes.mid(at, 6);
        return head.startsWith(QByteArray(ComponentSignature, 4)) || head == "object";
    };
    if (signatureAt(offset)) return offset;
    if (signatureAt(0)) return 0;
    if (bytes.size() >= 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        const uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        if (n > 0 && n < uint32_t(bytes.size()) && signatureAt(qsizetype(n))) return qsizetype(n);
    }
    return -1;
}

void LoadReportDefinition(TrpCustomReport& report, const QByteArray& bytes,
                          const std::vector<TrpDataPipeline*>& pipelines, const TrpDefinitionErrorHandler& onError) {
    TStreamObject tree;
    const TrfClass& rtti = ReadDefinitionRoot(bytes, report, tree);
    // The fresh report: of the same class, its objects under the same owner.
    std::unique_ptr<TrpCustomReport> fresh = report.CreateEmptyReport();
    if (!fresh) DefinitionRefuse(QStringLiteral("A %1 cannot read a definition").arg(report.ClassName()));
    // The template-loaded event is the host's, no part of a definition: the report keeps it.
    if (auto* main = dynamic_cast<TrpReport*>(&report))
        if (auto* freshMain = dynamic_cast<TrpReport*>(fresh.get())) freshMain->OnLoadTemplate = main->OnLoadTemplate;
    TDefinitionRead read;
    read.Owner = report.Owner();
    read.OnError = &onError;
    ReadFreshDefinition(read, *fresh, rtti, tree);
    // The settings first: a page set-up read into a report with bands would refit them to each
    // size on the way. The template's settings stay the report's own: the definition holds those
    // it was saved with.
    TrpReportTemplate& own = report.Template();
    const TrpCustomTemplate keptTemplate = own;
    TrpCustomTemplate storedTemplate;
    TakeDefinition(read, report, rtti, tree, [&] {
        storedTemplate = own;
        static_cast<TrpCustomTemplate&>(own) = keptTemplate;
        report.TakeOver(fresh.get());
    });
    ResolveDefinitionPipelines(report, pipelines);
    // Loaded: the objects in the order they were read, the report last (it converts an older
    // version and replaces the older calculated texts).
    for (size_t i = 1; i < read.Objects.size(); ++i)
        read.Objects[i].Object->Loaded();
    report.Loaded();
    // An auto-sized label takes the size its caption has on this system's canvas.
    for (size_t i = 1; i < read.Objects.size(); ++i)
        if (auto* label = dynamic_cast<TrpLabel*>(read.Objects[i].Object); label && label->AutoSize())
            label->AdjustBounds();
    std::vector<TrpCustomReport*> reports;
    CollectReports(report, reports);
    // The older calculated texts replaced; the objects that take their parent's width or height
    // fitted to it (a stored width of such an object is not taken).
    for (TrpCustomReport* r : reports)
        for (int b = 0; b < r->BandCount(); ++b) {
            r->Bands(b)->ConvertCalcObjects();
            r->Bands(b)->RefreshDesignWidth();
        }
    // Last (it may replace everything read): a report saved as a template takes its content from
    // the template its definition names, else each child report saved so from its own.
    if (!TakeTemplateContent(report, storedTemplate, pipelines)) TakeChildTemplateContents(report, pipelines);
}

void LoadReportDefinitionFile(TrpCustomReport& report, const QString& fileName,
                              const std::vector<TrpDataPipeline*>& pipelines, qsizetype* offset, bool* text,
                              const TrpDefinitionErrorHandler& onError) {
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(fileName, MaxDefinitionFileBytes);
    } catch (const EOndaError& e) {
        throw ETemplateLoadError(e.Message());
    }
    const qsizetype found = FindDefinitionOffset(bytes, offset ? *offset : 0);
    try {
        // Bytes with no signature anywhere are refused as they are.
        LoadReportDefinition(report, found > 0 ? bytes.mid(found) : bytes, pipelines, onError);
    } catch (const ETemplateLoadError& e) {
        // A template its child reports name could not be loaded: still a load that failed.
        throw ETemplateLoadError(QStringLiteral("%1: %2").arg(fileName, e.Message()));
    } catch (const EOndaError& e) {
        throw EInvalidTemplateError(QStringLiteral("%1: %2").arg(fileName, e.Message()));
    }
    if (offset) *offset = std::max<qsizetype>(found, 0);
    if (text) *text = LooksLikeDefinitionText(bytes.mid(std::max<qsizetype>(found, 0), 64));
}

namespace {

// The type of a field that can hold a template (a BLOB or a memo); empty with the message for
// another.
std::optional<TrpDataType> TemplateFieldType(TrpDataPipeline& templates, const QString& templateField,
                                             QString& problem) {
    const TrpDataType type = templates.GetFieldDataType(templateField);
    if (type == dtBLOB || type == dtMemo) return type;
    problem = GetEngineMessage(53);
    if (problem.isEmpty()) problem = QStringLiteral("Cannot store a template to a field of this type.");
    return std::nullopt;
}

} // namespace

void LoadDefinitionFromField(TrpDataPipeline& templates, const QString& nameField,
                             const QString& templateField, const QString& name,
                             const std::function<void(const QByteArray&)>& load,
                             const TrpRecordLocator& locate) {
    QString problem;
    const std::optional<TrpDataType> fieldType = TemplateFieldType(templates, templateField, problem);
    if (!fieldType) throw ETemplateLoadError(problem);
    const TrpDataType type = *fieldType;
    QByteArray bytes;
    bool found = false;
    try {
        found = locate ? locate() : LocatePipelineRecord(templates, nameField, name);
        if (found)
            bytes = type == dtBLOB ? templates.GetFieldAsPicture(templateField)
                                   : templates.GetFieldValue(templateField).AsString().toUtf8();
    } catch (const EOndaError& e) {
        QString text = GetEngineMessage(47);
        if (text.isEmpty()) text = QStringLiteral("Error reading template from database.");
        throw ETemplateLoadError(QStringLiteral("%1 %2").arg(text, e.Message()));
    }
    if (!found) {
        QString text = GetEngineMessage(45);
        if (text.isEmpty()) text = QStringLiteral("Record not found:");
        throw ETemplateLoadError(QStringLiteral("%1 %2").arg(text, name));
    }
    try {
        load(bytes);
    } catch (const EInvalidTemplateError& e) {
        // The record named, as a file is.
        throw EInvalidTemplateError(QStringLiteral("%1: %2").arg(name, e.Message()));
    } catch (const ETemplateLoadError& e) {
        throw ETemplateLoadError(QStringLiteral("%1: %2").arg(name, e.Message()));
    }
}

void SaveDefinitionToField(TrpDataPipeline& templates, const QString& nameField, const QString& templateField,
                           const QString& name, const QByteArray& definition,
                           const TrpRecordLocator& locate) {
    QString problem;
    const std::optional<TrpDataType> type = TemplateFieldType(templates, templateField, problem);
    if (!type) throw ETemplateSaveError(problem);
    // A memo holds text: the binary form would not come back as it went.
    if (*type == dtMemo && !LooksLikeDefinitionText(definition.left(64)))
        throw ETemplateSaveError(QStringLiteral("%1: a memo field holds the text form of a template only").arg(name));
    try {
        if (locate ? locate() : LocatePipelineRecord(templates, nameField, name)) {
            templates.EditRecord();
        } else {
            templates.InsertRecord();
            templates.SetFieldValue(nameField, TrpVariant(name));
        }
        if (*type == dtBLOB)
            templates.SetFieldFromBytes(templateField, definition);
        else
            templates.SetFieldValue(templateField, TrpVariant(QString::fromUtf8(definition)));
        templates.PostRecord();
    } catch (const EOndaError& e) {
        throw ETemplateSaveError(QStringLiteral("%1: %2").arg(name, e.Message()));
    }
}

void LoadReportDefinitionFromField(TrpCustomReport& report, TrpDataPipeline& templates,
                                   const QString& nameField, const QString& templateField,
                                   const QString& name, const std::vector<TrpDataPipeline*>& pipelines,
                                   const TrpDefinitionErrorHandler& onError, const TrpRecordLocator& locate) {
    LoadDefinitionFromField(
        templates, nameField, templateField, name,
        [&](const QByteArray& bytes) {
            const qsizetype at = FindDefinitionOffset(bytes, 0);
            LoadReportDefinition(report, at > 0 ? bytes.mid(at) : bytes, pipelines, onError);
        },
        locate);
}

void LoadModuleDefinition(TrpRelative& module, const QByteArray& bytes, const TrpDefinitionErrorHandler& onError) {
    TStreamObject tree;
    const TrfClass& rtti = ReadDefinitionRoot(bytes, module, tree);
    // A fresh module of the class, its objects under the module's owner.
    std::unique_ptr<TrpCommunicator> made = rtti.Create ? rtti.Create(module.Owner()) : nullptr;
    auto* fresh = dynamic_cast<TrpRelative*>(made.get());
    if (!fresh) DefinitionRefuse(QStringLiteral("A %1 cannot read a definition").arg(module.ClassName()));
    TDefinitionRead read;
    read.Owner = module.Owner();
    read.OnError = &onError;
    ReadFreshDefinition(read, *fresh, rtti, tree);
    TakeDefinition(read, module, rtti, tree, [&] { module.TakeOver(fresh); });
    for (size_t i = 1; i < read.Objects.size(); ++i)
        read.Objects[i].Object->Loaded();
    module.Loaded();
}
