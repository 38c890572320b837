#pragma once
// The report engine's own texts (captions, progress and error messages), each by its number.
// The program's table (data/texts/engine.tsv) holds the English texts; language modules put
// other texts in front of it. A module is a file of the same format named after its base name
// and the language's extension ("rpPrint.ita" for Italian), looked for in the module folder
// (the program's folder unless told otherwise). None ships with the program.
//
// Main thread only: one manager per process.

#include "ReportLanguage.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A table of numbered texts, read from the format of data/texts/engine.tsv: one entry a line,
// "engine", the number and the text in double quotes, tab-separated; "#" lines are comments.
class TrpTextTable {
public:
    // Reads the cp1252 bytes of a table; a line that is no entry is skipped and described in
    // errors (when given).
    static TrpTextTable Parse(const QByteArray& bytes, QStringList* errors = nullptr);
    // The text of the number; empty when the table has none.
    QString Text(int number) const;
    int Count() const { return int(FTexts.size()); }

private:
    std::map<int, QString> FTexts;
};

// A module file above this size is no module.
constexpr qint64 MaxLanguageModuleBytes = 1 << 20;

// The file extension of a language's modules ("ita" for lgItalian).
QString LanguageExtension(TrpLanguageType language);

class TrpResourceManager {
public:
    // The process-wide manager, made on first use.
    static TrpResourceManager& Get();

    TrpResourceManager();
    ~TrpResourceManager();
    TrpResourceManager(const TrpResourceManager&) = delete;
    TrpResourceManager& operator=(const TrpResourceManager&) = delete;

    // Where module files are looked for.
    const QString& ModuleFolder() const { return FModuleFolder; }
    void SetModuleFolder(const QString& folder);

    TrpLanguageType Language() const { return FLanguage; }
    // Takes the language and loads its modules. Refused (false, the former language and its
    // modules back) when the language is not lgDefault and none of its modules is found.
    bool SetLanguage(TrpLanguageType language);
    // Adds a base name (once) and loads its module for the current language.
    void AddModule(const QString& baseName);
    void RemoveModule(const QString& baseName);
    // Loads every module for the current language unless that was done already.
    void LoadModules();
    int LoadedCount() const { return FLoadedCount; }
    QStringList Modules() const;

    // The first non-empty text among the loaded modules, in the order they were added, else
    // the program's own; empty for a number no table has.
    QString LoadString(int number) const;

private:
    struct TModule {
        QString BaseName;
        std::unique_ptr<TrpTextTable> Table; // null while not loaded
    };
    void LoadModule(TModule& module);
    void UnloadModules();

    TrpLanguageType FLanguage = lgDefault;
    std::vector<TModule> FModules;
    int FLoadedCount = 0;
    bool FModulesLoaded = false;
    QString FModuleFolder;
};

// The base name of the engine's module.
inline QString EngineModuleName() { return QStringLiteral("rpPrint"); }

// The engine text n.
QString GetEngineMessage(int n);
// The engine text n with its placeholders ("<page>", "<documentname>", ...) filled by name:
// {"page", "3"} fills every "<page>". A value is taken as it is ("%" included); a placeholder
// without a value stays.
QString FormatEngineMessage(int n, std::initializer_list<std::pair<QString, QString>> values);
QString FillEnginePlaceholders(QString text, std::initializer_list<std::pair<QString, QString>> values);
// Whether to replace what exists: engine text 523 naming it, the line breaks, then text 494.
QString ReplaceQuestion(const QString& name, int lineBreaks);
