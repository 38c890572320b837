#pragma once
// Report definitions: a report with its bands, groups, components and subreports as the engine
// saves and loads it (a template file ".rtm"), in the binary component stream ("TPF0", see
// ComponentStream.h) or in its text form (ComponentText.h, beginning "object "). Data pipelines are no part of a
// definition: the objects keep their pipelines' component names, resolved after loading against
// the pipelines the host supplies.
//
// Loading reads untrusted bytes into a fresh report of the same class and owner, each object
// reading while its properties are applied (every value through its setter), each class made
// only in the place it is registered for, references joined by component name once the whole
// definition is read; only then does the report take the content over, take the stored names,
// convert what an older version stored and run Loaded. Anything refused raises an
// EZovovuZadaruvError naming the item (EInvalidTemplateError for bytes with neither signature),
// and the report stays as it was.

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class TrpCustomReport;
class TrpDataPipeline;

// Components a definition may hold at most.
constexpr int MaxDefinitionObjects = 10000;

// The report's definition in the binary form, or in the text form. An object referred to by
// another (ShiftRelativeTo, a drill-down component, a group) is stored by its component name:
// EInvalidPropertyError when it has none (see NameDefinitionObjects).
QByteArray ReportDefinitionBytes(const TrpCustomReport& report, bool text = false);
// Gives every object of the report's tree that has no component name a unique one.
void NameDefinitionObjects(TrpCustomReport& report);
// The definition (its objects named first) saved as a file through the safe writer; a target
// that cannot be written (a read-only or special file, a missing folder) is refused naming the
// file, an old file unchanged. With an offset the definition starts there: the file's first
// offset bytes stay as they were (zeros where the file was shorter or missing).
void SaveReportDefinition(TrpCustomReport& report, const QString& fileName, bool text = false,
                          qsizetype offset = 0);

// Asked about an item of a definition that cannot be read (an unknown property or a value its
// setter refuses, an object of an unknown class or one that cannot stand in its place, a name
// that is no identifier or stands twice, a reference to an object the definition lacks), with
// the reader's message: true leaves the item out and reads on, false refuses the definition.
// Without a handler every such item refuses it; damaged bytes always do.
using TrpDefinitionErrorHandler = std::function<bool(const QString& message)>;

// Reads a definition (either form, told by its signature) into the report; the pipelines are the
// host's, found by component name.
void LoadReportDefinition(TrpCustomReport& report, const QByteArray& bytes,
                          const std::vector<TrpDataPipeline*>& pipelines = {},
                          const TrpDefinitionErrorHandler& onError = {});
// The file's definition, found after a leading area (FindDefinitionOffset); a file that cannot
// be read is refused naming it. The offset where it was found is put in offset when given, and
// whether it is in the text form in text.
void LoadReportDefinitionFile(TrpCustomReport& report, const QString& fileName,
                              const std::vector<TrpDataPipeline*>& pipelines = {}, qsizetype* offset = nullptr,
                              bool* text = nullptr, const TrpDefinitionErrorHandler& onError = {});
// The definition kept in a record of a pipeline of templates: the first record whose nameField
// holds name, its templateField a BLOB (the bytes) or a memo (the text form). ETemplateLoadError
// for a field of another type ("Cannot store a template to a field of this type."), for no such
// record ("Record not found: " and the name) or a field that cannot be read; a definition
// refused as LoadReportDefinition refuses it, EInvalidTemplateError naming the record. The
// record is found by its name without regard to case, or by locate when one is given (it moves
// the pipeline to the record and answers whether there is one). The report stays as it was.
using TrpRecordLocator = std::function<bool()>;
void LoadReportDefinitionFromField(TrpCustomReport& report, TrpDataPipeline& templates,
                                   const QString& nameField, const QString& templateField,
                                   const QString& name, const std::vector<TrpDataPipeline*>& pipelines = {},
                                   const TrpDefinitionErrorHandler& onError = {},
                                   const TrpRecordLocator& locate = {});
// The record of a pipeline of templates whose name field holds the name (as
// LoadReportDefinitionFromField finds it), its definition's bytes handed to load; a refusal of
// load (EInvalidTemplateError) names the record.
void LoadDefinitionFromField(TrpDataPipeline& templates, const QString& nameField,
                             const QString& templateField, const QString& name,
                             const std::function<void(const QByteArray&)>& load,
                             const TrpRecordLocator& locate = {});
// A definition stored into a pipeline of templates: the record whose nameField holds name is
// edited, or (with none) a record is added and its nameField set to name; the templateField, a
// BLOB (the bytes) or a memo (the text form, which the bytes must then be), takes the
// definition and the record is posted. ETemplateSaveError for a field of another type or a
// pipeline that cannot be written, naming the record.
void SaveDefinitionToField(TrpDataPipeline& templates, const QString& nameField, const QString& templateField,
                           const QString& name, const QByteArray& definition,
                           const TrpRecordLocator& locate = {});

// The definitions of other roots than a report (report modules, ReportModule.h): the object with
// its children, all named first (NameDefinitionChildren gives each unnamed one a unique name).
class TrpRelative;
QByteArray ObjectDefinitionBytes(const TrpRelative& root, bool text = false);
void NameDefinitionChildren(TrpRelative& root);
// A module's definition read into it as a report's is (the record's top object of the module's
// class): the objects made under the module's owner, the module taking them over only once the
// whole definition was read, and refused without a change to the module otherwise.
void LoadModuleDefinition(TrpRelative& module, const QByteArray& bytes, const TrpDefinitionErrorHandler& onError = {});
// A definition saved as SaveReportDefinition saves a report's: definition is asked for the bytes
// once the target was found writable.
void SaveDefinitionFile(const QString& fileName, const std::function<QByteArray()>& definition, qsizetype offset = 0);

// Where a definition starts in bytes that may hold a leading area of their own: at offset when a
// signature ("TPF0" or "object") stands there, else at 0 when one stands there, else at the
// position the first four bytes give (little-endian) when one stands there; -1 when none does.
qsizetype FindDefinitionOffset(const QByteArray& bytes, qsizetype offset);

// The object tree of a definition in either form, as stored (nothing made): EInvalidTemplateError
// for bytes with neither signature, EComponentStreamError for damaged bytes.
struct TStreamObject;
TStreamObject ReadDefinitionTree(const QByteArray& bytes);
// Whether the bytes begin (after blanks) with "object ", the text form's first word.
bool LooksLikeDefinitionText(const QByteArray& bytes);

// Definition files are read whole up to this size.
constexpr int64_t MaxDefinitionFileBytes = 64 * 1024 * 1024;
