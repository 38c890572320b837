#pragma once
// A report's template: where its definition lives (a file ".rtm" or a record of a pipeline of
// templates), in which form (binary or text) and after how many leading bytes; loading and saving
// the report through Definition.h with the events before and after. A report owns one
// (TrpCustomReport::Template()) and stores its settings with its definition; loading a definition
// leaves the template's settings as they were (but for the form and offset found in a file).

#include "Definition.h"

#include <QString>
#include <functional>
#include <vector>

class TMemoryStream;
class TrpCommunicator;
class TrpCustomReport;
class TrpDataPipeline;

enum TrpFormatType { ftBinary = 0, ftASCII = 1 };
enum TrpSaveToType { stDatabase = 0, stFile = 1 };

// Where a template is kept in a database: the pipeline of templates, the record's name and the
// fields holding names and definitions.
struct TrpTemplateDBSettings {
    TrpDataPipeline* DataPipeline = nullptr;
    QString Name;
    QString NameField;
    QString TemplateField;
};

// Where a template lives and in which form: the settings a template keeps as its own.
class TrpCustomTemplate {
public:
    virtual ~TrpCustomTemplate() = default;

    TrpTemplateDBSettings DatabaseSettings;
    QString FileName;
    TrpFormatType Format = ftBinary;
    // Where the definition starts in the file: the bytes before it are the caller's.
    int Offset = 0;
    TrpSaveToType SaveTo = stFile;
    bool ShowBusyCursor = true;

    // The file name for stFile, else the database name.
    QString GetDescription() const;
    void SetDescription(const QString& description);
    // The pipeline and both field names are set.
    bool HasDatabaseSettings() const;
};

class TrpTemplate : public TrpCustomTemplate {
public:
    QString FileExtension;
    QString FileFilter;

    // Events; the second handlers follow the first when NotifySecondHandlers is set.
    std::function<void(TrpTemplate&)> LoadStartHandler, NewHandler, SecondNewHandler;
    std::function<void(TrpTemplate&)> LoadEndHandler, SecondLoadEndHandler;
    std::function<void(TrpTemplate&)> SaveStartHandler, SaveEndHandler, SecondSaveEndHandler;
    // Finding the record of DatabaseSettings.Name (template, name): the second handler's answer
    // wins; with neither set the pipeline is searched for the name.
    std::function<bool(TrpTemplate&, const QString&)> LocateRecordHandler, SecondLocateRecordHandler;
    bool NotifySecondHandlers = true;
    // The language the error dialog speaks (the report's).
    int LanguageIndex = 0;

    // The file exists and carries the read-only attribute.
    bool IsReadOnly() const;
    bool FileExists() const;
    // Moves the pipeline of templates to the record of DatabaseSettings.Name: whether there is one.
    bool LocateRecord();

    void LoadFromFile();
    void SaveToFile();
    void LoadFromDatabase();
    // Into the record of DatabaseSettings.Name (added when there is none): ETemplateSaveError
    // without the settings, for a field that cannot hold a template or a pipeline that cannot be
    // written.
    void SaveToDatabase();
    void Load();
    void Save();
    virtual void New();
    // The definition from the stream's position on (found after a leading area as in a file),
    // and the definition written at the stream's position in Format, with the events.
    void LoadFromStream(TMemoryStream& stream);
    void SaveToStream(TMemoryStream& stream);

protected:
    // A load reads the definition through the reader's error handler (ErrorHandler).
    virtual void LoadBytes(const QString& fileName) = 0;
    virtual void LoadField() = 0;
    virtual void LoadStreamBytes(const QByteArray& bytes) = 0;
    virtual void SaveBytes() = 0;
    virtual void SaveField() = 0;
    virtual QByteArray DefinitionBytes() = 0;
    void DoLoadEnd();
    // The handler the reader asks about an item it cannot read: the registered error dialog,
    // shown on the main thread only (elsewhere, or without a dialog, every such item refuses the
    // definition): Ignore reads on, Ignore All reads on without asking again in this load,
    // Cancel refuses the definition.
    TrpDefinitionErrorHandler ErrorHandler();
    virtual bool ReaderError(const QString& message);

private:
    // Runs a load of the template kept at source (a file, a record or a stream) between the load
    // events; a definition that cannot be read at all is shown in the error dialog (Cancel only)
    // unless the user refused it there already. A source whose load runs already on this thread,
    // or a load nested in as many as a definition nests its objects (TComponentReader::MaxNesting),
    // is refused with ETemplateLoadError before anything is read.
    void RunLoad(const QString& source, const std::function<void()>& load);
    // The registered error dialog's answer (rpModalCancel without one).
    int ShowErrorDialog(const QString& message, bool canIgnore);
    bool DialogAllowed() const;
    bool FIgnoreErrors = false;
    bool FRefusedInDialog = false;
};

class TrpReportTemplate : public TrpTemplate {
public:
    explicit TrpReportTemplate(TrpCustomReport& report);
    TrpCustomReport& Report() const { return FReport; }
    // The pipelines a loaded definition's names are resolved against.
    std::vector<TrpDataPipeline*> Pipelines;
    // The report emptied to its default bands, its detail band keeping its pipeline.
    void New() override;
    // Runs a load of the report with its template-load flag on (a report read by a template load
    // takes its content from no template again).
    static void Loading(TrpCustomReport& report, const std::function<void()>& load);

protected:
    void LoadBytes(const QString& fileName) override;
    void LoadField() override;
    void LoadStreamBytes(const QByteArray& bytes) override;
    void SaveBytes() override;
    void SaveField() override;
    QByteArray DefinitionBytes() override;

private:
    // A definition taken: the report starts anew, unmodified.
    void Loaded();

    TrpCustomReport& FReport;
};

// The reflection classes of the templates and the enumerations TrpFormatType and TrpSaveToType.
void RegisterTemplateReflection();

// A report's definition carried in a stream (to a copy of the report that prints elsewhere):
// the object's "Template" found by reflection, saved to or loaded from the stream without its
// second handlers (they are on again afterwards, also after a failure). Nothing happens for an
// object without such a template.
namespace TrpReportTemplateRTTI {
void SaveToStream(TrpCommunicator& producer, TMemoryStream& stream);
void LoadFromStream(TrpCommunicator& producer, TMemoryStream& stream);
} // namespace TrpReportTemplateRTTI
