/*
 * Finds the engine's texts by number, first in the loaded language modules and then in the
 * program's built-in table. TrpTextTable::Parse turns the bytes of either source into a map.
 * TrpResourceManager keeps the registered base names with their tables and loads them again when
 * the folder or language changes. FModulesLoaded tells whether the tables match the current
 * settings, and FLoadedCount how many modules have a table. The free functions at the end fetch a
 * text from the manager and fill its named placeholders.
 */
#include "EngineTexts.h"

#include "Cp1252.h"
#include "FileAccess.h"
#include "OndaError.h"
#include "TextLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Parsed once, on first use, and kept until the program ends. If the resource cannot be opened the
// table is empty and every number yields an empty text.
const TrpTextTable& ProgramTable() {
    static const TrpTextTable table = [] {
        QFile file(QStringLiteral(":/onda/report/engine.tsv"));
        return file.open(QIODevice::ReadOnly) ? TrpTextTable::Parse(file.readAll()) : TrpTextTable();
    }();
    return table;
}

// Numbers of the engine's texts stay below this.
constexpr int MaxTextNumber = 1 << 20;

} // namespace

TrpTextTable TrpTextTable::Parse(const QByteArray& bytes, QStringList* errors) {
    TrpTextTable table;
    for (const auto& [lineNumber, text] : TextDataLines(Cp1252::Decode(bytes))) {
        const QStringView line(text);
        // lineNumber is copied under its own name because a structured binding cannot be captured
        // by the default "&" in C++17.
        const auto fail = [&, lineNumber = lineNumber](const QString& why) {
            if (errors) *errors << QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        };
        const qsizetype tab1 = line.indexOf(u'\t');
        // Only the first two tabs divide the line; later ones stay in the text field. In engine,
        // tab, 523, tab, text they stand at 6 and 10, so the number is the three characters from
        // 7.
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(u'\t', tab1 + 1);
        if (tab2 < 0) {
            fail(QStringLiteral("expected table, number and text"));
            continue;
        }
        if (line.left(tab1) != u"engine") {
            fail(QStringLiteral("not an entry of the engine's table"));
            continue;
        }
        bool ok = false;
        const int number = line.mid(tab1 + 1, tab2 - tab1 - 1).toInt(&ok);
        // toInt also clears ok for a value too large for an int.
        if (!ok || number < 0 || number >= MaxTextNumber) {
            fail(QStringLiteral("no text number"));
            continue;
        }
        QString entry;
        if (!UnquoteField(line.mid(tab2 + 1), entry)) {
            fail(QStringLiteral("the text must stand in double quotes"));
            continue;
        }
        // When a number occurs twice, the later line wins.
        table.FTexts[number] = std::move(entry);
    }
    return table;
}

// A missing number and an empty entry give the same answer, and LoadString passes over both.
QString TrpTextTable::Text(int number) const {
    const auto it = FTexts.find(number);
    return it == FTexts.end() ? QString() : it->second;
}

// The enum value is the index, so the list must follow the order of TrpLanguageType: value 6 gives
// "ita". A value outside the list gives an empty string.
QString LanguageExtension(TrpLanguageType language) {
    static const char* const extensions[] = {"dft", "dan", "nld", "eng", "fra", "deu", "ita",
                                             "ptb", "ptg", "esp", "esm", "sve", "nor", "cst"};
    const int index = int(language);
    if (index < 0 || index >= int(std::size(extensions))) return QString();
    return QLatin1String(extensions[index]);
}

TrpResourceManager& TrpResourceManager::Get() {
    static TrpResourceManager manager;
    return manager;
}

// applicationDirPath needs the application object, so the first call of Get must come after its
// creation.
TrpResourceManager::TrpResourceManager() : FModuleFolder(QCoreApplication::applicationDirPath()) {}

TrpResourceManager::~TrpResourceManager() = default;

void TrpResourceManager::SetModuleFolder(const QString& folder) {
    FModuleFolder = folder;
    // Without this LoadModules would return at once and keep the tables of the former folder.
    FModulesLoaded = false;
    LoadModules();
}

bool TrpResourceManager::SetLanguage(TrpLanguageType language) {
    const TrpLanguageType old = FLanguage;
    if (language != FLanguage) FModulesLoaded = false;
    FLanguage = language;
    LoadModules();
    // lgDefault is accepted with no module at all, since the built-in table serves it. Another
    // language needs at least one loaded module, so it is refused while no base name is
    // registered.
    if (language == lgDefault || FLoadedCount > 0) return true;
    FLanguage = old;
    // The failed attempt marked its result as loaded; clearing the mark lets the former language's
    // files be read again.
    FModulesLoaded = false;
    LoadModules();
    return false;
}

void TrpResourceManager::AddModule(const QString& baseName) {
    for (const TModule& module : FModules)
        if (module.BaseName == baseName) return;
    FModules.push_back(TModule{baseName, nullptr});
    // Loaded at once, whether or not LoadModules has run; a later full load starts from zero, so
    // the module is not counted twice.
    LoadModule(FModules.back());
}

void TrpResourceManager::RemoveModule(const QString& baseName) {
    for (auto it = FModules.begin(); it != FModules.end(); ++it) {
        if (it->BaseName != baseName) continue;
        // Only a module with a table was counted.
        if (it->Table) --FLoadedCount;
        FModules.erase(it);
        // The erase made the iterator invalid, so the loop must end here; AddModule keeps names
        // unique.
        return;
    }
}

void TrpResourceManager::LoadModules() {
    if (FModulesLoaded) return;
    // LoadModule skips a module that has a table, so old tables must go first or they would
    // survive a change of language.
    UnloadModules();
    for (TModule& module : FModules) LoadModule(module);
    FModulesLoaded = true;
}

QStringList TrpResourceManager::Modules() const {
    QStringList names;
    for (const TModule& module : FModules) names << module.BaseName;
    return names;
}

void TrpResourceManager::LoadModule(TModule& module) {
    if (module.Table) return;
    const QString path =
        QDir(FModuleFolder).filePath(module.BaseName + u'.' + LanguageExtension(FLanguage));
    if (!QFileInfo(path).isFile()) return;
    try {
        module.Table = std::make_unique<TrpTextTable>(
            TrpTextTable::Parse(ReadWholeFile(path, MaxLanguageModuleBytes)));
        // Reached only when reading and parsing succeeded. Lines that Parse skips do not matter
        // here: a file without one valid entry still counts as loaded.
        ++FLoadedCount;
    } catch (const EOndaError&) {
        // A module that cannot be read is no module: the program's own texts serve.
    }
}

void TrpResourceManager::UnloadModules() {
    for (TModule& module : FModules) module.Table.reset();
    FLoadedCount = 0;
}

// A module may translate only some numbers: an empty or missing text moves the search on to the
// next module.
QString TrpResourceManager::LoadString(int number) const {
    for (const TModule& module : FModules) {
        if (!module.Table) continue;
        const QString text = module.Table->Text(number);
        if (!text.isEmpty()) return text;
    }
    return ProgramTable().Text(number);
}

QString GetEngineMessage(int n) {
    return TrpResourceManager::Get().LoadString(n);
}

QString ReplaceQuestion(const QString& name, int lineBreaks) {
    return FormatEngineMessage(523, {{QStringLiteral("name"), name}}) + QString(lineBreaks, u'\n') +
           GetEngineMessage(494);
}

QString FillEnginePlaceholders(QString text, std::initializer_list<std::pair<QString, QString>> values) {
    // One pass from left to right, so that a value holding "<...>" is never filled again.
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0) break;
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const std::pair<QString, QString>* match = nullptr;
        // Names must match exactly, case included. If a name is given twice, the last value is
        // taken.
        for (const auto& value : values)
            if (value.first == name) match = &value;
        result += QStringView(text).mid(at, open - at);
        if (match) {
            result += match->second;
            at = close + 1;
        } else {
            // Copies only the "<" and searches on right behind it, so a stray one hides no
            // placeholder: "a < b <page>" with page 3 first tries " b <page", then finds "page"
            // and gives "a < b 3".
            result += u'<';
            at = open + 1;
        }
    }
    // The rest after the last placeholder, or the whole text when it has none.
    result += QStringView(text).mid(at);
    return result;
}

QString FormatEngineMessage(int n, std::initializer_list<std::pair<QString, QString>> values) {
    return FillEnginePlaceholders(GetEngineMessage(n), values);
}
