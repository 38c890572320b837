/*
 * Turns five tab-separated resources into one set of tables, collecting an error text for a
 * rejected line instead of stopping. Get reads the resources and hands their bytes to Parse, which
 * sizes the numbered tables, fills them, and then reads the misc values and the form rules. The
 * form rules come last because their references are checked through Entry against the tables
 * already filled. Each parser builds its result in a local variable and stores it only after the
 * checks pass, so a rejected line leaves nothing behind but its error.
 */
#include "TextTables.h"

#include "TextLines.h"

#include <QFile>

#include <utility>

namespace {

// A resource that cannot be opened adds an error and yields an empty array, which parses as data
// without lines, so the other resources are still read.
QByteArray ReadResource(const QString& path, QStringList& errors) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: built-in text data missing").arg(path);
        return QByteArray();
    }
    return file.readAll();
}

// The data lines of a file with their line numbers (UTF-8).
std::vector<std::pair<int, QString>> DataLines(const QByteArray& data) {
    return TextDataLines(QString::fromUtf8(data));
}

// Accepts ASCII digits only: the second test drops digits of other scripts, which isDigit lets
// through. A sign or blank fails too, so an accepted number is never negative and callers check
// just the upper bound. Digits past the int range fail through ok.
bool ParseNumber(const QString& field, int& out) {
    if (field.isEmpty()) return false;
    for (QChar c : field)
        if (!c.isDigit() || c.unicode() > u'9') return false;
    bool ok = false;
    out = field.toInt(&ok);
    return ok;
}

const char* TableName(TTextTable table) {
    switch (table) {
    case TTextTable::Message:
        return "message";
    case TTextTable::Caption:
        return "caption";
    case TTextTable::Menu:
        return "menu";
    }
    return "";
}

// Pairs a target word with its enum value. TableSize also decides the syntax: 0 means the word
// stands alone, any other size means a position from 0 to TableSize - 1 must follow.
struct TMiscTargetName {
    const char* Name;
    TMiscTarget Target;
    int TableSize; // 0 for a named text
};

// ParseMisc uses this list twice, to recognise targets and to check that they are all filled, so a
// new target needs a row here for both.
constexpr TMiscTargetName kMiscTargets[] = {
    {"OkLabel", TMiscTarget::OkLabel, 0},
    {"CancelLabel", TMiscTarget::CancelLabel, 0},
    {"DefaultProjectName", TMiscTarget::DefaultProjectName, 0},
    {"DefaultSheetName", TMiscTarget::DefaultSheetName, 0},
    {"DefaultGroupName", TMiscTarget::DefaultGroupName, 0},
    {"DefaultLibraryName", TMiscTarget::DefaultLibraryName, 0},
    {"CableKindNames", TMiscTarget::CableKindNames, TBuiltInTexts::CableKindCount},
    {"LibraryCableKindNames", TMiscTarget::LibraryCableKindNames, TBuiltInTexts::LibraryCableKindCount},
    {"DeviceKindNames", TMiscTarget::DeviceKindNames, TBuiltInTexts::DeviceKindCount},
    {"ContactPointKindNames", TMiscTarget::ContactPointKindNames, TBuiltInTexts::ContactPointKindCount},
};

struct TFormKindName {
    const char* Name;
    TFormTextKind Kind;
    bool Indexed;
};

constexpr TFormKindName kFormKinds[] = {
    {"caption", TFormTextKind::Caption, false}, {"framed", TFormTextKind::Framed, false},
    {"hint", TFormTextKind::Hint, false},       {"item", TFormTextKind::Item, true},
    {"column", TFormTextKind::Column, true},    {"heading", TFormTextKind::Heading, true},
    {"title", TFormTextKind::Title, false},     {"report-language", TFormTextKind::ReportLanguage, false},
};

} // namespace

// The static local is built on the first call, and later calls return the same object; concurrent
// first calls wait until it is complete.
const TBuiltInTexts& TBuiltInTexts::Get() {
    static const TBuiltInTexts texts = [] {
        QStringList errors;
        const QByteArray messages = ReadResource(QStringLiteral(":/onda/texts/messages.tsv"), errors);
        const QByteArray captions = ReadResource(QStringLiteral(":/onda/texts/captions.tsv"), errors);
        const QByteArray menus = ReadResource(QStringLiteral(":/onda/texts/menus.tsv"), errors);
        const QByteArray misc = ReadResource(QStringLiteral(":/onda/texts/vari.tsv"), errors);
        const QByteArray forms = ReadResource(QStringLiteral(":/onda/texts/forms.tsv"), errors);
        TBuiltInTexts parsed = Parse(messages, captions, menus, misc, forms);
        // Parse starts with an empty error list of its own, so the resource errors are joined in
        // front of the parsing errors here.
        parsed.FErrors = errors + parsed.FErrors;
        return parsed;
    }();
    return texts;
}

TBuiltInTexts TBuiltInTexts::Parse(const QByteArray& messages, const QByteArray& captions,
                                   const QByteArray& menus, const QByteArray& misc, const QByteArray& forms) {
    TBuiltInTexts texts;
    texts.FTables.resize(3);
    texts.FListed.resize(3);
    // The tables get their full size before parsing because ParseTable indexes them by number and
    // never grows them. FListed starts out false, which tells an unlisted number from a listed one
    // with an empty text.
    for (TTextTable table : {TTextTable::Message, TTextTable::Caption, TTextTable::Menu}) {
        const auto t = static_cast<size_t>(table);
        texts.FTables[t].resize(static_cast<size_t>(TableSize(table)));
        texts.FListed[t].assign(static_cast<size_t>(TableSize(table)), false);
    }
    texts.ParseTable(TTextTable::Message, messages, "messages.tsv");
    texts.ParseTable(TTextTable::Caption, captions, "captions.tsv");
    texts.ParseTable(TTextTable::Menu, menus, "menus.tsv");
    texts.ParseMisc(misc);
    texts.ParseForms(forms);
    return texts;
}

// This is the fixed capacity, not the count of entries the data lists. Numbers start at 0, so 307
// is the highest message number.
int TBuiltInTexts::TableSize(TTextTable table) {
    switch (table) {
    case TTextTable::Message:
        return MessageCount;
    case TTextTable::Caption:
        return CaptionCount;
    case TTextTable::Menu:
        return MenuCount;
    }
    return 0;
}

// The range is checked before either vector is indexed. The returned pointer leads into FTables,
// so it must not outlive this object.
const TTextEntry* TBuiltInTexts::Entry(TTextTable table, int number) const {
    const auto t = static_cast<size_t>(table);
    if (t >= FTables.size() || number < 0 || number >= TableSize(table)) return nullptr;
    const auto n = static_cast<size_t>(number);
    return FListed[t][n] ? &FTables[t][n] : nullptr;
}

std::vector<const TTextEntry*> TBuiltInTexts::Entries(TTextTable table) const {
    std::vector<const TTextEntry*> entries;
    for (int n = 0; n < TableSize(table); ++n)
        if (const TTextEntry* entry = Entry(table, n)) entries.push_back(entry);
    return entries;
}

const std::vector<TFormTextRule>* TBuiltInTexts::FormRules(const QString& formClass) const {
    const auto it = FForms.constFind(formClass);
    return it == FForms.cend() ? nullptr : &*it;
}

void TBuiltInTexts::ParseTable(TTextTable table, const QByteArray& data, const char* fileName) {
    const auto t = static_cast<size_t>(table);
    for (const auto& [lineNumber, line] : DataLines(data)) {
        const QString where = QStringLiteral("%1:%2: ").arg(QLatin1String(fileName)).arg(lineNumber);
        const QStringList fields = line.split(u'\t');
        TTextEntry entry;
        // The count is checked first because the steps below index fields 1 to 3 directly.
        if (fields.size() != 4) {
            FErrors << where + QStringLiteral("expected 4 fields, found %1").arg(fields.size());
            continue;
        }
        if (fields[0] != QLatin1String(TableName(table))) {
            FErrors << where + QStringLiteral("entry of table '%1' in the %2 table")
                                   .arg(fields[0], TableName(table));
            continue;
        }
        // This bound protects the indexing of FListed and FTables below: in the menu table number
        // 149 is accepted and 150 is refused.
        if (!ParseNumber(fields[1], entry.Number) || entry.Number >= TableSize(table)) {
            FErrors << where + QStringLiteral("number '%1' out of the table").arg(fields[1]);
            continue;
        }
        if (!UnquoteField(fields[2], entry.Section) || !UnquoteField(fields[3], entry.Text)) {
            FErrors << where + QStringLiteral("section and text must stand in double quotes");
            continue;
        }
        const auto n = static_cast<size_t>(entry.Number);
        // The first line that gives a number wins; a later one is reported and dropped.
        if (FListed[t][n]) {
            FErrors << where + QStringLiteral("number %1 given twice").arg(entry.Number);
            continue;
        }
        FListed[t][n] = true;
        FTables[t][n] = std::move(entry);
    }
}

void TBuiltInTexts::ParseMisc(const QByteArray& data) {
    for (const auto& [lineNumber, line] : DataLines(data)) {
        const QString where = QStringLiteral("vari.tsv:%1: ").arg(lineNumber);
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5 || fields[0] != QLatin1String("vari")) {
            FErrors << where + QStringLiteral("expected: vari, order, key, default, target");
            continue;
        }
        int order = 0;
        // The order must be one more than the count of values accepted so far. A rejected line
        // does not raise that count, so the lines after it fail as well: if order 5 is dropped,
        // FMisc stays at 4 and order 6 is refused because 5 is still expected.
        if (!ParseNumber(fields[1], order) || order != static_cast<int>(FMisc.size()) + 1) {
            FErrors << where + QStringLiteral("order '%1' out of sequence").arg(fields[1]);
            continue;
        }
        TMiscEntry entry;
        if (!UnquoteField(fields[2], entry.Key) || !UnquoteField(fields[3], entry.Default)) {
            FErrors << where + QStringLiteral("key and default must stand in double quotes");
            continue;
        }
        const QStringList target = fields[4].split(u' ');
        const TMiscTargetName* found = nullptr;
        for (const TMiscTargetName& name : kMiscTargets)
            if (target.value(0) == QLatin1String(name.Name)) found = &name;
        bool ok = found != nullptr;
        // A named text takes the word alone, a kind-name table also a position: "CableKindNames 6"
        // passes, while "CableKindNames 7" and "OkLabel 0" are refused.
        if (ok && found->TableSize == 0)
            ok = target.size() == 1;
        else if (ok)
            ok = target.size() == 2 && ParseNumber(target[1], entry.Position) &&
                 entry.Position < found->TableSize;
        if (!ok) {
            FErrors << where + QStringLiteral("unknown target '%1'").arg(fields[4]);
            continue;
        }
        entry.Target = found->Target;
        FMisc.push_back(std::move(entry));
    }
    if (static_cast<int>(FMisc.size()) != MiscCount)
        FErrors << QStringLiteral("vari.tsv: %1 values instead of %2").arg(FMisc.size()).arg(MiscCount);
    // Every position of every kind-name table is filled exactly once.
    for (const TMiscTargetName& name : kMiscTargets) {
        if (name.TableSize == 0) {
            int count = 0;
            for (const TMiscEntry& e : FMisc)
                count += e.Target == name.Target ? 1 : 0;
            if (count != 1)
                FErrors << QStringLiteral("vari.tsv: %1 given %2 times").arg(name.Name).arg(count);
            continue;
        }
        // Counts the entries for each position, so 0 shows a gap and 2 a duplicate. Position is a
        // valid index because the target check above held it below the same TableSize.
        std::vector<int> filled(static_cast<size_t>(name.TableSize), 0);
        for (const TMiscEntry& e : FMisc)
            if (e.Target == name.Target) ++filled[static_cast<size_t>(e.Position)];
        for (int p = 0; p < name.TableSize; ++p)
            if (filled[static_cast<size_t>(p)] != 1)
                FErrors << QStringLiteral("vari.tsv: %1 position %2 given %3 times")
                               .arg(name.Name)
                               .arg(p)
                               .arg(filled[static_cast<size_t>(p)]);
    }
}

// Makes one rule of each line: form class, control, kind, index, quoted text and an optional
// placeholder list. References are kept as a kind and a number; their texts are not inserted here.
void TBuiltInTexts::ParseForms(const QByteArray& data) {
    for (const auto& [lineNumber, line] : DataLines(data)) {
        const QString where = QStringLiteral("forms.tsv:%1: ").arg(lineNumber);
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5 && fields.size() != 6) {
            FErrors << where + QStringLiteral("expected 5 or 6 fields, found %1").arg(fields.size());
            continue;
        }
        const QString& formClass = fields[0];
        TFormTextRule rule;
        rule.Control = fields[1];
        const TFormKindName* kind = nullptr;
        for (const TFormKindName& k : kFormKinds)
            if (fields[2] == QLatin1String(k.Name)) kind = &k;
        if (formClass.isEmpty() || kind == nullptr) {
            FErrors << where + QStringLiteral("unknown setting '%1'").arg(fields[2]);
            continue;
        }
        rule.Kind = kind->Kind;
        // The kind selects the test: an indexed kind needs a number, which lands in rule.Index,
        // and the others need an empty field and keep -1. So index 3 suits "item" but is refused
        // for "hint".
        if (kind->Indexed ? !ParseNumber(fields[3], rule.Index) : !fields[3].isEmpty()) {
            FErrors << where + QStringLiteral("index '%1' does not fit '%2'").arg(fields[3], fields[2]);
            continue;
        }
        // Refuses both mismatches at once: a title that names a control, and any other kind that
        // names none.
        if ((rule.Kind == TFormTextKind::Title) != rule.Control.isEmpty()) {
            FErrors << where + QStringLiteral("only the title has no control");
            continue;
        }
        QString text;
        if (!UnquoteField(fields[4], text)) {
            FErrors << where + QStringLiteral("text must stand in double quotes");
            continue;
        }
        if (rule.Kind == TFormTextKind::ReportLanguage && !text.isEmpty()) {
            FErrors << where + QStringLiteral("report-language takes no text");
            continue;
        }
        // Split the text into literal pieces and {references}.
        QString problem;
        // Each pass takes one literal or one reference and moves pos behind it. With caption 5
        // listed, A{caption 5}B gives the literal A, a Caption piece with number 5 and the literal
        // B.
        qsizetype pos = 0;
        while (pos < text.size() && problem.isEmpty()) {
            const qsizetype open = text.indexOf(u'{', pos);
            if (open < 0 || open > pos) {
                const qsizetype end = open < 0 ? text.size() : open;
                if (text.mid(pos, end - pos).contains(u'}')) problem = QStringLiteral("unmatched '}'");
                rule.Pieces.push_back({TTextPiece::Literal, text.mid(pos, end - pos), 0});
                pos = end;
                continue;
            }
            const qsizetype close = text.indexOf(u'}', open);
            if (close < 0) {
                problem = QStringLiteral("unmatched '{'");
                break;
            }
            // Splitting keeps empty parts, so words[0] exists even for {}, which then ends as an
            // unknown reference. A doubled blank adds an empty word and is refused too.
            const QStringList words = text.mid(open + 1, close - open - 1).split(u' ');
            pos = close + 1;
            TTextPiece piece;
            const QString& word = words[0];
            if (words.size() == 1 && word == QLatin1String("ok"))
                piece.Kind = TTextPiece::OkLabel;
            else if (words.size() == 1 && word == QLatin1String("cancel"))
                piece.Kind = TTextPiece::CancelLabel;
            else if (words.size() == 1 && word == QLatin1String("currency"))
                piece.Kind = TTextPiece::CurrencySymbol;
            else if (words.size() == 1 && word == QLatin1String("version"))
                piece.Kind = TTextPiece::Version;
            else if (words.size() == 2 &&
                     (word == QLatin1String("caption") || word == QLatin1String("menu") ||
                      word == QLatin1String("message"))) {
                const TTextTable table = word == QLatin1String("caption") ? TTextTable::Caption
                                         : word == QLatin1String("menu")  ? TTextTable::Menu
                                                                          : TTextTable::Message;
                piece.Kind = table == TTextTable::Caption ? TTextPiece::Caption
                             : table == TTextTable::Menu  ? TTextPiece::Menu
                                                          : TTextPiece::Message;
                // A reference to a number the table does not list would always give the
                // empty text: a slip in the data.
                if (!ParseNumber(words[1], piece.Number) || Entry(table, piece.Number) == nullptr)
                    problem = QStringLiteral("%1 %2 is not in its table").arg(word, words[1]);
            } else
                problem = QStringLiteral("unknown reference {%1}").arg(words.join(u' '));
            rule.Pieces.push_back(piece);
        }
        // Placeholders only set flags; the markers themselves stay in the literal pieces. An empty
        // sixth field splits into one empty placeholder, so a trailing tab gets the line refused.
        if (fields.size() == 6) {
            for (const QString& placeholder : fields[5].split(u',')) {
                if (placeholder == QLatin1String("<NEWLINE>"))
                    rule.ReplaceNewLine = true;
                else if (placeholder == QLatin1String("<DIVISA>"))
                    rule.ReplaceCurrencyCode = true;
                else
                    problem = QStringLiteral("unknown placeholder '%1'").arg(placeholder);
            }
        }
        // One problem drops the whole rule. A placeholder problem replaces one found in the text,
        // so a line reports a single error.
        if (!problem.isEmpty()) {
            FErrors << where + problem;
            continue;
        }
        // The class must be listed before operator[] creates its hash entry; after that, contains
        // would be true and the class would never reach FFormClasses.
        if (!FForms.contains(formClass)) FFormClasses << formClass;
        FForms[formClass].push_back(std::move(rule));
    }
}
