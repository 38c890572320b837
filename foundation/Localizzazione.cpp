/*
 * Keeps the program's numbered texts in memory and hands them out as messages, captions, menus and
 * form texts. Building a TLocale walks the built-in tables and takes each text from the message
 * profile where that has the key, otherwise from the table itself. The free text functions go
 * through Locale, or through an object with only the defaults while that pointer is null.
 * ApplyTexts turns the rules of a form class into finished strings with FormRuleText and passes
 * them to an applier. Currency and nation are asked of the settings object at each use, so
 * SetSettings has to come before ApplyTexts for them to count.
 */
#include "Localizzazione.h"

#include "DataFolders.h"
#include "FileAccess.h"
#include "Utils.h"
#include "ValuteNazioni.h"

#include <QObject>

// CurrentLocale tests this pointer on every call, so the same number can give a default text
// before it is set and the message file's text afterwards.
TLocale* Locale = nullptr;

namespace {

// Messages that repeat others as read: 35 takes 33, 36 takes 34.
constexpr std::pair<int, int> kMessageCopies[] = {{35, 33}, {36, 34}};

// The bounds are tested here because QStringList::at needs a valid index. With a list of 3 texts,
// the numbers -1 and 3 both give the empty text.
QString Entry(const QStringList& list, int n) {
    return n >= 0 && n < list.size() ? list.at(n) : QString();
}

// Built on first use from an empty profile, so every lookup falls back to the built-in text and no
// file is opened.
const TLocale& DefaultLocale() {
    static const TLocale defaults{TIniFile()};
    return defaults;
}

const TLocale& CurrentLocale() {
    return Locale != nullptr ? *Locale : DefaultLocale();
}

// One applier serves every TLocale that was given none; being static, it outlives the reference
// handed out.
const TPropertyTextApplier& PropertyApplier() {
    static const TPropertyTextApplier applier;
    return applier;
}

} // namespace

QString ProgramVersionText() {
    return QStringLiteral("1.0");
}

QString ProgramBuildText() {
    return QStringLiteral("060");
}

// The two parts are joined as they stand, so the folder text has to end with its own separator.
QString TLocale::MessageFilePath() {
    return ProgramDataFolder() + MessageFileName();
}

// The temporary profile lives until the delegated constructor has finished, which is long enough
// because the object keeps texts and no pointer into the profile.
TLocale::TLocale() : TLocale(TIniFile::FromFile(MessageFilePath())) {}

TLocale::TLocale(const TIniFile& messageFile) {
    ReadTables(messageFile);
    ReadMiscTexts(messageFile);
}

// Fills each list to the full size of its table, one item per number, gaps included, so that a
// text's number is also its index in the list.
void TLocale::ReadTables(const TIniFile& file) {
    const TBuiltInTexts& texts = TBuiltInTexts::Get();
    // Consecutive entries mostly share their section: look each run's section up once.
    const QString* lastName = nullptr;
    // Null has two meanings: nothing looked up yet, or a section the profile does not have.
    // lastName tells them apart, so a missing section is not searched for again at each entry of
    // its run.
    const TIniFile::TSection* section = nullptr;
    const auto read = [&](TTextTable table, QStringList& list) {
        const int size = TBuiltInTexts::TableSize(table);
        list.clear();
        list.reserve(size);
        for (int n = 0; n < size; ++n) {
            const TTextEntry* entry = texts.Entry(table, n);
            // A number the tables do not list has no text and no key.
            if (entry == nullptr) {
                list.append(QString());
                continue;
            }
            // A search is made only when the section name changes: entries in sections A, A, B, A
            // cost three searches. The state is shared by the three read calls below, so a run may
            // continue from one table into the next.
            if (lastName == nullptr || *lastName != entry->Section) {
                lastName = &entry->Section;
                section = file.FindSection(entry->Section);
            }
            // The key is the number without padding, so entry 7 is read from "MSG7". The built-in
            // text serves as the default when the section lacks the key.
            list.append(
                section == nullptr
                    ? entry->Text
                    : TIniFile::ReadString(section, QLatin1String("MSG") + QString::number(n), entry->Text));
        }
    };
    read(TTextTable::Message, FMessages);
    read(TTextTable::Caption, FCaptions);
    read(TTextTable::Menu, FMenus);
    // Has to follow the reading of the messages, since it overwrites what was read: message 35
    // ends up as message 33, whatever the file holds under "MSG35".
    for (const auto& [copy, original] : kMessageCopies)
        FMessages[copy] = FMessages[original];
}

void TLocale::ReadMiscTexts(const TIniFile& file) {
    // The lists get their full length first because the switch below stores by position and does
    // not append. A position that no entry names keeps the empty text.
    FCableKindNames = QStringList(TBuiltInTexts::CableKindCount, QString());
    FLibraryCableKindNames = QStringList(TBuiltInTexts::LibraryCableKindCount, QString());
    FDeviceKindNames = QStringList(TBuiltInTexts::DeviceKindCount, QString());
    FContactPointKindNames = QStringList(TBuiltInTexts::ContactPointKindCount, QString());
    const TIniFile::TSection* section = file.FindSection(QStringLiteral("Vari"));
    for (const TMiscEntry& entry : TBuiltInTexts::Get().Misc()) {
        const QString value = TIniFile::ReadString(section, entry.Key, entry.Default);
        // Positions were checked against the table sizes when the data was parsed.
        switch (entry.Target) {
        case TMiscTarget::OkLabel:
            FOkLabel = value;
            break;
        case TMiscTarget::CancelLabel:
            FCancelLabel = value;
            break;
        case TMiscTarget::DefaultProjectName:
            FDefaultProjectName = value;
            break;
        case TMiscTarget::DefaultSheetName:
            FDefaultSheetName = value;
            break;
        case TMiscTarget::DefaultGroupName:
            FDefaultGroupName = value;
            break;
        case TMiscTarget::DefaultLibraryName:
            FDefaultLibraryName = value;
            break;
        case TMiscTarget::CableKindNames:
            FCableKindNames[entry.Position] = value;
            break;
        case TMiscTarget::LibraryCableKindNames:
            FLibraryCableKindNames[entry.Position] = value;
            break;
        case TMiscTarget::DeviceKindNames:
            FDeviceKindNames[entry.Position] = value;
            break;
        case TMiscTarget::ContactPointKindNames:
            FContactPointKindNames[entry.Position] = value;
            break;
        }
    }
}

// The counterpart of the switch in ReadMiscTexts: a new target needs a case in both. The kind
// names are fetched with value(), which gives the empty text for a position outside the list.
QString TLocale::MiscValue(const TMiscEntry& entry) const {
    switch (entry.Target) {
    case TMiscTarget::OkLabel:
        return FOkLabel;
    case TMiscTarget::CancelLabel:
        return FCancelLabel;
    case TMiscTarget::DefaultProjectName:
        return FDefaultProjectName;
    case TMiscTarget::DefaultSheetName:
        return FDefaultSheetName;
    case TMiscTarget::DefaultGroupName:
        return FDefaultGroupName;
    case TMiscTarget::DefaultLibraryName:
        return FDefaultLibraryName;
    case TMiscTarget::CableKindNames:
        return FCableKindNames.value(entry.Position);
    case TMiscTarget::LibraryCableKindNames:
        return FLibraryCableKindNames.value(entry.Position);
    case TMiscTarget::DeviceKindNames:
        return FDeviceKindNames.value(entry.Position);
    case TMiscTarget::ContactPointKindNames:
        return FContactPointKindNames.value(entry.Position);
    }
    // Reached only when Target holds none of the listed values, as each case above returns.
    return QString();
}

QString TLocale::GetMessage(int n) const {
    return Entry(FMessages, n);
}

QString TLocale::GetCaption(int n) const {
    return Entry(FCaptions, n);
}

QString TLocale::GetMenu(int n) const {
    return Entry(FMenus, n);
}

// The result holds its own strings, so it stays usable without this object. The caption numbers of
// a group's name and description are not always neighbours (206 goes with 629), so they cannot be
// computed from each other.
TLibraryNames TLocale::PublishLibraryNames() const {
    TLibraryNames names;
    names.ProjectLibraryName = GetCaption(204);
    names.ProjectLibraryDescription = GetCaption(205);
    names.ModifiedDevicesGroupName = GetCaption(630);
    names.ModifiedDevicesGroupDescription = GetCaption(631);
    names.MissingDevicesGroupName = GetCaption(206);
    names.MissingDevicesGroupDescription = GetCaption(629);
    names.ModifiedCablesGroupName = GetCaption(633);
    names.ModifiedCablesGroupDescription = GetCaption(634);
    names.MissingCablesGroupName = GetCaption(207);
    names.MissingCablesGroupDescription = GetCaption(632);
    names.FavouritesLibraryName = GetCaption(385);
    names.FavouritesLibraryDescription = GetCaption(386);
    names.FavouritesDevicesGroupName = GetCaption(387);
    names.FavouritesDevicesGroupDescription = GetCaption(388);
    return names;
}

// The null test comes first because the code is read through the pointer. A code such as "DEU"
// falls through to English, although the enumeration also has lgGerman.
TrpLanguageType TLocale::ReportLanguageFor(const TNazione* nation) {
    if (nation == nullptr) return lgEnglish;
    if (nation->Code == QLatin1String("ITA")) return lgItalian;
    if (nation->Code == QLatin1String("FRA")) return lgFrench;
    if (nation->Code == QLatin1String("ESP")) return lgSpanish;
    return lgEnglish;
}

void TLocale::SetReportLanguage(IReportLanguageTarget& report, const TNazione* nation) const {
    report.SetLanguage(ReportLanguageFor(nation));
}

// Gives a reference in every case, so callers need no null test. It refers either to the settings'
// own object or to one of the statics below, which must be static to outlive the call.
const TValuta& TLocale::CurrentCurrency() const {
    if (FSettings != nullptr)
        if (const TValuta* currency = FSettings->CurrentCurrency()) return *currency;
    // The program's default currency: the first built-in one.
    static const TListValuta currencies;
    // Stands in when the built-in list yields no first currency.
    static const TValuta none;
    const TValuta* first = currencies.Item(0);
    return first != nullptr ? *first : none;
}

const TNazione* TLocale::CurrentNation() const {
    return FSettings != nullptr ? FSettings->CurrentNation() : nullptr;
}

// Joins the pieces in their order: the literal "Ondaschema " followed by a Version piece gives
// "Ondaschema 1.0".
QString TLocale::FormRuleText(const TFormTextRule& rule) const {
    QString text;
    for (const TTextPiece& piece : rule.Pieces) {
        QString part;
        // Two ways out of this switch: continue goes straight to the next piece, for text that is
        // added as it stands, while break leads on to the placeholder step, for texts from the
        // numbered tables.
        switch (piece.Kind) {
        case TTextPiece::Literal:
            text += piece.Text;
            continue;
        case TTextPiece::OkLabel:
            text += FOkLabel;
            continue;
        case TTextPiece::CancelLabel:
            text += FCancelLabel;
            continue;
        case TTextPiece::CurrencySymbol:
            text += CurrentCurrency().Symbol;
            continue;
        case TTextPiece::Version:
            text += ProgramVersionText();
            continue;
        case TTextPiece::Caption:
            part = GetCaption(piece.Number);
            break;
        case TTextPiece::Menu:
            part = GetMenu(piece.Number);
            break;
        case TTextPiece::Message:
            part = GetMessage(piece.Number);
            break;
        }
        // Placeholders are replaced inside each table text, so that neither a value put in
        // nor the join of two texts can form one.
        if (rule.ReplaceNewLine) part = ReplaceAllText(part, QStringLiteral("<NEWLINE>"), QString(LineBreak));
        // Comes after the line breaks, so an inserted currency code is not searched for
        // "<NEWLINE>".
        if (rule.ReplaceCurrencyCode)
            part = ReplaceAllText(part, QStringLiteral("<DIVISA>"), CurrentCurrency().Code);
        text += part;
    }
    // Framed texts get one blank on each side, added once around the joined text and not around
    // each piece: "Dati" becomes " Dati ".
    if (rule.Kind == TFormTextKind::Framed) text = u' ' + text + u' ';
    return text;
}

// The applier is chosen at each call, so a later SetTextApplier affects the next form and not
// those already done.
void TLocale::ApplyTexts(QObject* form, const QString& formClass) const {
    ApplyTexts(form, formClass, FApplier != nullptr ? *FApplier : PropertyApplier());
}

// A null form, a class without rules and a control that is not found are passed over silently; the
// remaining rules still run.
void TLocale::ApplyTexts(QObject* form, const QString& formClass, const ITextApplier& applier) const {
    if (form == nullptr) return;
    const std::vector<TFormTextRule>* rules = TBuiltInTexts::Get().FormRules(formClass);
    if (rules == nullptr) return;
    for (const TFormTextRule& rule : *rules) {
        // A rule without a control name addresses the form itself, for instance for its title.
        QObject* target = rule.Control.isEmpty() ? form : form->findChild<QObject*>(rule.Control);
        if (target == nullptr) continue;
        switch (rule.Kind) {
        case TFormTextKind::ReportLanguage:
            // A cast across from QObject to an interface that is not derived from it; it gives
            // null when the control does not implement the interface, and the rule then does
            // nothing.
            if (auto* report = dynamic_cast<IReportLanguageTarget*>(target))
                SetReportLanguage(*report, CurrentNation());
            break;
        case TFormTextKind::Caption:
        case TFormTextKind::Framed:
            // The index -1 goes with properties that exist once per control; Item, Column and
            // Heading pass the rule's own index instead.
            applier.SetText(*target, TTextProperty::Caption, -1, FormRuleText(rule));
            break;
        case TFormTextKind::Hint:
            applier.SetText(*target, TTextProperty::Hint, -1, FormRuleText(rule));
            break;
        case TFormTextKind::Item:
            applier.SetText(*target, TTextProperty::Item, rule.Index, FormRuleText(rule));
            break;
        case TFormTextKind::Column:
            applier.SetText(*target, TTextProperty::Column, rule.Index, FormRuleText(rule));
            break;
        case TFormTextKind::Heading:
            applier.SetText(*target, TTextProperty::Heading, rule.Index, FormRuleText(rule));
            break;
        case TFormTextKind::Title:
            applier.SetText(*target, TTextProperty::Title, -1, FormRuleText(rule));
            break;
        }
    }
}

QString MessageText(int n) {
    return CurrentLocale().GetMessage(n);
}

QString CaptionText(int n) {
    return CurrentLocale().GetCaption(n);
}

QString MenuText(int n) {
    return CurrentLocale().GetMenu(n);
}

// At each position the caller's placeholders are tried first, then the two line-break marks, else
// one character is copied. With "A<X>B" and {"<X>", "<NL>"} the result is "A<NL>B": the position
// jumps from 1 to 4, behind the placeholder, and the value is not read again.
QString FillPlaceholders(const QString& text, std::initializer_list<std::pair<QString, QString>> values) {
    static const QString newLine = QStringLiteral("<NEWLINE>");
    static const QString nl = QStringLiteral("<NL>");
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QStringView rest = QStringView(text).sliced(pos);
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            // An empty placeholder would match everywhere without moving the position, and the
            // loop would never end. The first match in the list wins, so a placeholder that begins
            // like a shorter one must stand before it.
            if (!placeholder.isEmpty() && rest.startsWith(placeholder)) {
                out += value;
                pos += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (rest.startsWith(newLine)) {
            out += LineBreak;
            pos += newLine.size();
        } else if (rest.startsWith(nl)) {
            out += LineBreak;
            pos += nl.size();
        } else {
            // A "<" that starts no known placeholder is copied like any other character, so
            // unknown placeholders stay visible in the text.
            out += text.at(pos);
            ++pos;
        }
    }
    return out;
}

// The file's state is looked up when the text is made, after the save has failed, so call this
// before anything changes the file.
QString SaveFailureText(const QString& path, const QString& reason) {
    return IsReadOnlyFile(path) ? MessageText(191) + LineBreak + reason : reason;
}
