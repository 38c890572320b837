// The localisation object: texts from the message file or the built-in defaults, section
// "Vari", report languages, placeholders and the texts of the forms (on plain QObjects).

#include "Localizzazione.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds a locale from the bytes of a message file, without touching the data folder.
TLocale LocaleFrom(const QByteArray& file) {
    return TLocale(TIniFile::FromBytes(file));
}

// Passing an empty TIniFile matters: a TLocale made without arguments reads the message file of
// the data folder, and the results would then depend on the machine. The object is shared by the
// tests, so it stays const.
const TLocale& Defaults() {
    static const TLocale defaults{TIniFile()};
    return defaults;
}

// ---------------------------------------------------------------------------------------------
// Tables

struct TDefaultCase {
    char Table; // 'm'essage, 'c'aption, 'u' menu
    int Number;
    const char16_t* Text;
};

// Any letter other than 'm' and 'c' falls through to the menus, so a mistyped table letter in a
// case is not reported as such.
QString Lookup(const TLocale& locale, char table, int n) {
    return table == 'm' ? locale.GetMessage(n) : table == 'c' ? locale.GetCaption(n) : locale.GetMenu(n);
}

TEST(Locale, DefaultsWithoutMessageFile) {
    // The numbers around the table ends are chosen on purpose. Message 307, caption 763 and menu
    // 149 are the last entries, while 308, 764 and 150 lie one past the end. Numbers outside a
    // table, -1 included, give an empty text, and so do some inside it, such as message 175 and
    // caption 760.
    const TDefaultCase cases[] = {
        {'m', 8, u"Formato del file non valido"},
        {'m', 307, u"Aggiornamento Prezzi..."},
        {'m', 308, u""},
        {'m', 35, u"Inserire un nome al collegamento"},
        {'m', 36, u"Il nome inserito non è unico nello schema"},
        {'m', 175, u""},
        {'m', 290, u""},
        {'m', -1, u""},
        {'c', 21, u"Schema"},
        {'c', 204, u"Articoli non in libreria"},
        {'c', 577, u" Legenda Range "},
        {'c', 737, u"Indietro"},
        {'c', 760, u""},
        {'c', 763, u"Copyright (C) 2026 Veltrano. All rights reserved."},
        {'c', 764, u""},
        {'u', 149, u"Import da QMCad1..."},
        {'u', 150, u""},
        {'u', 1000000, u""},
    };
    for (const TDefaultCase& c : cases)
        EXPECT_EQ(Lookup(Defaults(), c.Table, c.Number), QString::fromUtf16(c.Text)) << c.Table << c.Number;
    // The sizes are one more than the last valid number, because numbering starts at 0.
    EXPECT_EQ(Defaults().Messages().size(), 308);
    EXPECT_EQ(Defaults().Captions().size(), 764);
    EXPECT_EQ(Defaults().Menus().size(), 150);
    EXPECT_EQ(Defaults().OkLabel(), "OK");
    EXPECT_EQ(Defaults().CancelLabel(), "Annulla");
    EXPECT_EQ(Defaults().DefaultProjectName(), "Schema Ondaschema");
    EXPECT_EQ(Defaults().DefaultSheetName(), "Foglio");
    EXPECT_EQ(Defaults().DefaultGroupName(), "Gruppo");
    EXPECT_EQ(Defaults().DefaultLibraryName(), "Libreria");
}

TEST(Locale, DefaultKindNamesByPosition) {
    // The position in the list is what the callers index by, so the order is checked along with
    // the texts.
    EXPECT_EQ(
        Defaults().DeviceKindNames(),
        QStringList({"Derivatore", "Amplificatore", "Dispositivo Grafico", "Sorgente Segnale", "Miscelatore",
                     "Partitore", "Amplificatore Larga Banda", "Modulatore", "Connettore", "Terminatore",
                     "Trasmettitore Ottico", "Ricevitore Ottico", "Splitter Ottico", "Multiswitch",
                     "Link A Foglio", "Link Da Foglio", "Pettine Cavo Multiplo"}));
    EXPECT_EQ(Defaults().CableKindNames(),
              QStringList({"Qualsiasi", "Cavo Coassiale", "Fibra Ottica mono modale", "Cavo Grafico",
                           "Fibra Ottica mono modale Multiplo", "Cavo Coassiale Multiplo",
                           "Cavo Grafico Multiplo"}));
    // The library list is the cable list without its first entry "Qualsiasi", so position n there
    // is position n + 1 in the full list.
    EXPECT_EQ(Defaults().LibraryCableKindNames(), Defaults().CableKindNames().mid(1));
    EXPECT_EQ(
        Defaults().ContactPointKindNames(),
        QStringList({"Punto di contatto grafico", "Ingresso", "Uscita", "Uscita Utente", "Uscita Sorgente",
                     "Ingresso Miscelatore", "Uscita Amplificatore", "Ingresso - Uscita"}));
}

TEST(Locale, OneEntryChangesThatEntryOnly) {
    // The quotes around the value belong to the file syntax and are not part of the text; the CR
    // LF line ends are accepted as well.
    const TLocale locale = LocaleFrom("[Messaggi Progetto]\r\nMSG8=\"Bad format\"\r\n");
    EXPECT_EQ(locale.GetMessage(8), "Bad format");
    for (int n = 0; n < TLocale::MessageCount; ++n)
        if (n != 8) {
            // The other messages are compared one by one, so an entry stored under a wrong number
            // shows up with that number.
            EXPECT_EQ(locale.GetMessage(n), Defaults().GetMessage(n)) << n;
        }
    EXPECT_EQ(locale.Captions(), Defaults().Captions());
    EXPECT_EQ(locale.Menus(), Defaults().Menus());
    EXPECT_EQ(locale.DeviceKindNames(), Defaults().DeviceKindNames());
    EXPECT_EQ(locale.OkLabel(), "OK");
}

// One small message file and the single entry to look up in it. Rows that share a file check
// different entries of it.
struct TFileCase {
    const char* Name;
    QByteArray File;
    char Table;
    int Number;
    QString Expected;
};

class LocaleFileTest : public testing::TestWithParam<TFileCase> {};

TEST_P(LocaleFileTest, ReadsTheEntryFromItsSection) {
    const TFileCase& c = GetParam();
    EXPECT_EQ(Lookup(LocaleFrom(c.File), c.Table, c.Number), c.Expected);
}

// An entry counts only under the section its number is tied to; the same key elsewhere leaves the
// default or sets another table. Messages 35 and 36 have no key of their own and take what MSG33
// and MSG34 give. A value of 5000 characters is cut to 2047. The garbage row passes its length, 7,
// because its first byte is zero and would otherwise end the text at once.
const TFileCase kFileCases[] = {
    {"Cp1252Byte", "[Messaggi Progetto]\nMSG8=Qualit\xE8\n", 'm', 8, QStringLiteral(u"Qualitè")},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF[Messaggi Progetto]\nMSG8=Qualit\xC3\xA8 \xE2\x82\xAC\n", 'm', 8,
     QStringLiteral(u"Qualitè €")},
    {"EmptyValueIsEmptyText", "[Messaggi Progetto]\nMSG8=\n", 'm', 8, ""},
    {"WrongSectionKeepsDefault", "[Messaggi FmMain]\nMSG8=x\n", 'm', 8, "Formato del file non valido"},
    {"Message33SetsMessage35", "[Messaggi params_linkfrom]\nMSG33=Name it\n", 'm', 35, "Name it"},
    {"Message34SetsMessage36", "[Messaggi params_linkfrom]\nMSG34=Not unique\n", 'm', 36, "Not unique"},
    {"Msg35NeverRead", "[Messaggi params_linkfrom]\nMSG35=x\n", 'm', 35, "Inserire un nome al collegamento"},
    {"Msg35NeverReadElsewhere", "[Messaggi Progetto]\nMSG35=x\n", 'm', 35,
     "Inserire un nome al collegamento"},
    {"UnlistedNumberNeverRead", "[Messaggi Dispositivi]\nMSG175=x\n", 'm', 175, ""},
    {"BeyondTableNeverRead", "[Messaggi Libreria]\nMSG308=x\n", 'm', 308, ""},
    {"LowerCaseSectionServesUndo", "[messaggi undo]\nMSG31=a\nMSG79=b\n", 'm', 31, "a"},
    {"LowerCaseSectionServesUNDO", "[messaggi undo]\nMSG31=a\nMSG79=b\n", 'm', 79, "b"},
    {"SectionWithTrailingBlank", "[Messaggi EditText ]\nMSG32=t\n", 'm', 32, "t"},
    {"SectionWrittenWithoutTrailingBlank", "[Messaggi]\nMSG69=t\n", 'm', 69, "t"},
    {"SameKeyIsCaptionInHintSection", "[Hint FmMain]\nMSG5=Select\n", 'c', 5, "Select"},
    {"SameKeyLeavesMessage", "[Hint FmMain]\nMSG5=Select\n", 'm', 5,
     "La Clipboard contiene dei Links. Aggiornare i nomi dei link."},
    {"SharedTabSectionCaption", "[Tab FmMain]\nMSG20=Libs\nMSG56=Add group\n", 'c', 20, "Libs"},
    {"SharedTabSectionMenu", "[Tab FmMain]\nMSG20=Libs\nMSG56=Add group\n", 'u', 56, "Add group"},
    {"SharedTabSectionLeavesMenu20", "[Tab FmMain]\nMSG20=Libs\n", 'u', 20, "Porta in Secondo Piano"},
    {"CaptionOfSecondHalf", "[FmRegistrazione_prodotto]\nMSG737=Back\n", 'c', 737, "Back"},
    {"MenuFromRepeatedSection", "[Menu CAD]\nMSG136=Reset scale\n", 'u', 136, "Reset scale"},
    {"ValueCutAt2047", "[Hint FmMain]\nMSG0=" + QByteArray(5000, 'a') + "\n", 'c', 0, QString(2047, u'a')},
    {"BinaryGarbageKeepsDefaults", QByteArray("\0\xFF[\x01=\n\xFE", 7), 'm', 8,
     "Formato del file non valido"},
};

// The suite runs one test per row, and the row's Name tells a failing one apart.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleFileTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<TFileCase>& info) { return info.param.Name; });

TEST(Locale, MiscTextsFromSectionVari) {
    // The section is written in lower case here and is still found. The last key has an empty
    // value, which replaces the default instead of falling back to it.
    const TLocale locale =
        LocaleFrom("[vari]\nOK Label=Okay\nnome progetto default=New schema\n"
                   "Tipo Cavo 5=Multi coax\nTipo Dispositivo 15=Plug\nTipo PuntoContatto 0=\n");
    EXPECT_EQ(locale.OkLabel(), "Okay");
    // The file gives no key for this label, so the default stays.
    EXPECT_EQ(locale.CancelLabel(), "Annulla");
    EXPECT_EQ(locale.DefaultProjectName(), "New schema");
    // One key, two tables.
    EXPECT_EQ(locale.CableKindNames()[5], "Multi coax");
    // The same cable kind stands one position earlier here, 5 - 1 = 4, because the library list
    // lacks "Qualsiasi".
    EXPECT_EQ(locale.LibraryCableKindNames()[4], "Multi coax");
    // The neighbour keeps its default, which shows that the key number was not shifted by one.
    EXPECT_EQ(locale.CableKindNames()[4], "Fibra Ottica mono modale Multiplo");
    // Key number 15 is position 8.
    EXPECT_EQ(locale.DeviceKindNames()[8], "Plug");
    // Position 15 stays as it was: the number in a device key is not the position in the list.
    EXPECT_EQ(locale.DeviceKindNames()[15], "Link Da Foglio");
    EXPECT_EQ(locale.ContactPointKindNames()[0], "");
    // MiscValue reports what each key gave.
    const std::vector<TMiscEntry>& misc = TBuiltInTexts::Get().Misc();
    // Indexes into the built-in list of keys, so reordering that list means changing these
    // numbers. Entries 11 and 17 both give the text of "Tipo Cavo 5", one for each cable table.
    EXPECT_EQ(locale.MiscValue(misc[0]), "Okay");
    EXPECT_EQ(locale.MiscValue(misc[11]), "Multi coax");
    EXPECT_EQ(locale.MiscValue(misc[17]), "Multi coax");
    EXPECT_EQ(locale.MiscValue(misc[27]), "Plug");
}

TEST(Locale, PublishedLibraryNames) {
    // The defaults are spelled out in full, since several names differ only in a word and a
    // swapped pair would otherwise go unnoticed.
    const TLibraryNames defaults = Defaults().PublishLibraryNames();
    EXPECT_EQ(defaults.ProjectLibraryName, "Articoli non in libreria");
    EXPECT_EQ(defaults.ProjectLibraryDescription, "Articoli non in libreria utilizzati nello schema");
    EXPECT_EQ(defaults.MissingDevicesGroupName, "Dispositivi");
    EXPECT_EQ(defaults.MissingDevicesGroupDescription, "Dispositivi non presenti nelle librerie caricate");
    EXPECT_EQ(defaults.ModifiedDevicesGroupName, "Dispositivi modificati");
    EXPECT_EQ(defaults.ModifiedDevicesGroupDescription,
              "Dispositivi diversi dai corrispondenti nelle librerie caricate");
    EXPECT_EQ(defaults.MissingCablesGroupName, "Cavi");
    EXPECT_EQ(defaults.MissingCablesGroupDescription, "Cavi non presenti nelle librerie caricate");
    EXPECT_EQ(defaults.ModifiedCablesGroupName, "Cavi modificati");
    EXPECT_EQ(defaults.ModifiedCablesGroupDescription,
              "Cavi diversi dai corrispondenti nelle librerie caricate");
    EXPECT_EQ(defaults.FavouritesLibraryName, "Preferiti");
    EXPECT_EQ(defaults.FavouritesDevicesGroupDescription, "Dispositivi");

    // Only two of the entries are replaced. The name and the description of the favourites library
    // have the same default text but come from separate entries, so the description stays
    // "Preferiti".
    const TLibraryNames names =
        LocaleFrom("[Ondaschema]\nMSG385=Favourites\nMSG388=Devices\n").PublishLibraryNames();
    EXPECT_EQ(names.FavouritesLibraryName, "Favourites");
    EXPECT_EQ(names.FavouritesLibraryDescription, "Preferiti");
    EXPECT_EQ(names.FavouritesDevicesGroupDescription, "Devices");
}

// ---------------------------------------------------------------------------------------------
// The message file in the program's data folder

class LocaleDataFolder : public testing::Test {
protected:
    void SetUp() override {
        // Both folders exist already, as they are made with the fixture object, before TMPDIR is
        // redirected below. FTemp therefore does not lie inside itself.
        ASSERT_TRUE(FData.isValid() && FTemp.isValid());
        // The old values are kept so that TearDown can put them back; the environment belongs to
        // the whole process and would otherwise leak into later tests.
        FOldData = qgetenv("ONDASCHEMA_DATA");
        FOldTemp = qgetenv("TMPDIR");
        qputenv("ONDASCHEMA_DATA", QFile::encodeName(FData.path()));
        // Points temporary files at an empty folder of the test's own, so that a file left behind
        // can be seen there.
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    }
    void TearDown() override {
        Restore("ONDASCHEMA_DATA", FOldData);
        Restore("TMPDIR", FOldTemp);
    }
    static void Restore(const char* name, const QByteArray& value) {
        // A null array means that the variable was not set at all, which is not the same as set to
        // an empty text, so it is removed again instead of being set to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Writes the bytes unchanged, so a test can choose encoding and line ends. The ASSERT macros
    // return without a value, which is why this must be a void function.
    void WriteMessageFile(const QByteArray& bytes) {
        QFile file(QDir(FData.path()).filePath("QMMS.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QStringList TempEntries() const {
        // Hidden and system entries are listed too, so that a leftover of any kind counts. The dot
        // entries are left out, or the list would never be empty.
        return QDir(FTemp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir FData;
    QTemporaryDir FTemp;
    QByteArray FOldData;
    QByteArray FOldTemp;
};

TEST_F(LocaleDataFolder, ReadsQmmsDatOfTheDataFolder) {
    // The path follows the environment variable set in SetUp.
    EXPECT_EQ(TLocale::MessageFilePath(), QDir(FData.path()).filePath("QMMS.dat"));
    WriteMessageFile("[Messaggi Progetto]\nMSG8=\"Bad format\"\n[Fmparams_cavo]\nMSG413=Bill\n");
    // The constructor without arguments is the one that reads the file, so the file has to be
    // written before this line.
    const TLocale locale;
    EXPECT_EQ(locale.GetMessage(8), "Bad format");
    EXPECT_EQ(locale.GetCaption(413), "Bill");
    // An entry the file does not name keeps its default, also when the texts come from the data
    // folder.
    EXPECT_EQ(locale.GetMessage(9), "Nessun Test-Point inserito nello schema");
    // Read straight into memory: nothing is left in the temporary folder.
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(' ').toStdString();
}

TEST_F(LocaleDataFolder, MissingOrUnusableFileGivesDefaults) {
    // The folder is new and still empty, so there is no message file to read.
    const TLocale missing;
    EXPECT_EQ(missing.Messages(), Defaults().Messages());
    EXPECT_EQ(missing.DefaultProjectName(), "Schema Ondaschema");

    // The file begins with a valid entry and only then exceeds the limit, here by the 27 bytes of
    // that beginning. Had the reader taken just the first part of it, message 8 would come out as
    // "x".
    QByteArray big = "[Messaggi Progetto]\nMSG8=x\n";
    big.append(QByteArray(TIniFile::MaxFileSize, '\xFF'));
    WriteMessageFile(big);
    const TLocale tooBig;
    EXPECT_EQ(tooBig.GetMessage(8), "Formato del file non valido");
    EXPECT_TRUE(TempEntries().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Global access

TEST(Locale, GlobalTextsWithAndWithoutTheLocaleObject) {
    // Inside the test, Locale is the global pointer. It must be null at the start, since the first
    // checks are about the fallback to the built-in texts.
    ASSERT_EQ(Locale, nullptr);
    EXPECT_EQ(MessageText(118), "Errore: <UID> non sostituito");
    EXPECT_EQ(CaptionText(21), "Schema");
    EXPECT_EQ(MenuText(0), "File");
    // The built-in texts share this entry as well: 36 gives the same text as 34.
    EXPECT_EQ(MessageText(36), MessageText(34));

    TLocale locale =
        LocaleFrom("[Messaggi Exception]\nMSG118=UID <UID> not replaced\n[Menu FmMain]\nMSG0=Fichier\n");
    // The global points at a local object from here on, so it has to be reset before the test
    // ends.
    Locale = &locale;
    EXPECT_EQ(MessageText(118), "UID <UID> not replaced");
    EXPECT_EQ(MenuText(0), "Fichier");
    EXPECT_EQ(CaptionText(764), "");
    // Without this the pointer would outlive the object it points at, and later calls would read a
    // destroyed locale. The checks above are EXPECT, not ASSERT, so a failed one does not skip
    // this line.
    Locale = nullptr;
    EXPECT_EQ(MenuText(0), "File");
}

// ---------------------------------------------------------------------------------------------
// Placeholders

struct TPlaceholderCase {
    const char* Name;
    QString Text;
    // Pairs of placeholder and value, at most two to a row, because of the switch in the test
    // below.
    std::vector<std::pair<QString, QString>> Values;
    QString Expected;
};

class PlaceholderTest : public testing::TestWithParam<TPlaceholderCase> {};

TEST_P(PlaceholderTest, Fills) {
    const TPlaceholderCase& c = GetParam();
    // FillPlaceholders takes an initializer list: pass up to two pairs.
    QString result;
    switch (c.Values.size()) {
    case 0:
        result = FillPlaceholders(c.Text);
        break;
    case 1:
        result = FillPlaceholders(c.Text, {c.Values[0]});
        break;
    // Takes the rows with two pairs. A third pair in a row would be ignored here, so longer rows
    // need a case of their own.
    default:
        result = FillPlaceholders(c.Text, {c.Values[0], c.Values[1]});
        break;
    }
    EXPECT_EQ(result, c.Expected);
}

// The text is gone through once, and an inserted value is not searched again: "<ARTICOLO>"
// replaced by "<STADIO><NEWLINE>" keeps both as plain text. <NEWLINE> and <NL> work without a
// pair. The match is exact in case, an unknown or unclosed placeholder stays, and in
// "<<ARTICOLO>>" only the inner part is replaced, which leaves "<A>".
const TPlaceholderCase kPlaceholderCases[] = {
    {"Article",
     "Dispositivo <ARTICOLO>: Link non collegato",
     {{"<ARTICOLO>", "A-12"}},
     "Dispositivo A-12: Link non collegato"},
    {"EveryOccurrence", "<NUMERO> e <NUMERO>", {{"<NUMERO>", "500"}}, "500 e 500"},
    {"NewLine", "uno<NEWLINE>due", {}, "uno\ndue"},
    {"ShortNewLine", "uno<NL>due<NL>", {}, "uno\ndue\n"},
    {"TwoPlaceholders",
     "<ARTICOLO> <STADIO>: troppo alto",
     {{"<ARTICOLO>", "AMP"}, {"<STADIO>", "2"}},
     "AMP 2: troppo alto"},
    {"InsertedValueNotSearchedAgain",
     "<ARTICOLO> <STADIO>",
     {{"<ARTICOLO>", "<STADIO><NEWLINE>"}, {"<STADIO>", "2"}},
     "<STADIO><NEWLINE> 2"},
    {"ValueContainingItsOwnPlaceholder", "<X>", {{"<X>", "[<X>]"}}, "[<X>]"},
    {"UnknownPlaceholderKept", "<ALTRO> <ARTICOLO", {{"<ARTICOLO>", "A"}}, "<ALTRO> <ARTICOLO"},
    {"NestedBrackets", "<<ARTICOLO>>", {{"<ARTICOLO>", "A"}}, "<A>"},
    {"CaseCounts", "<articolo>", {{"<ARTICOLO>", "A"}}, "<articolo>"},
    {"EmptyPlaceholderIgnored", "ab", {{"", "X"}}, "ab"},
    {"EmptyText", "", {{"<X>", "y"}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlaceholderTest, testing::ValuesIn(kPlaceholderCases),
                         [](const testing::TestParamInfo<TPlaceholderCase>& info) {
                             return info.param.Name;
                         });

// ---------------------------------------------------------------------------------------------
// Report language

class TFakeReport : public QObject, public IReportLanguageTarget {
public:
    explicit TFakeReport(const QString& name, QObject* parent = nullptr) : QObject(parent) {
        // The object name tells the reports of different printing forms apart.
        setObjectName(name);
    }
    void SetLanguage(TrpLanguageType language) override {
        Language = language;
        // Counted so that the tests can see a report that was set twice or should have been left
        // alone.
        ++Calls;
    }
    // Starts with a value that none of the tests expects, so a call that never came is noticed.
    TrpLanguageType Language = lgDefault;
    int Calls = 0;
};

TEST(Locale, ReportLanguageFromTheNationCode) {
    // The code must match exactly, in capitals and at full length. "ita", "IT" and "ITA " with a
    // blank at the end are all treated as other nations and give English.
    const std::pair<const char*, TrpLanguageType> cases[] = {
        {"ITA", lgItalian}, {"FRA", lgFrench}, {"ESP", lgSpanish}, {"ita", lgEnglish}, {"IT", lgEnglish},
        {"DE", lgEnglish},  {"GB", lgEnglish}, {"", lgEnglish},    {"ITA ", lgEnglish}};
    for (const auto& [code, language] : cases) {
        const TNazione nation(QString::fromLatin1(code), "x");
        EXPECT_EQ(TLocale::ReportLanguageFor(&nation), language) << code;
        TFakeReport report("r");
        // The same choice is checked by the second way, through a report object.
        Defaults().SetReportLanguage(report, &nation);
        EXPECT_EQ(report.Language, language) << code;
    }
    // No nation at all: English, as for any other nation.
    EXPECT_EQ(TLocale::ReportLanguageFor(nullptr), lgEnglish);
    TFakeReport report("r");
    Defaults().SetReportLanguage(report, nullptr);
    EXPECT_EQ(report.Language, lgEnglish);
    // Even without a nation the report is told its language, and just once.
    EXPECT_EQ(report.Calls, 1);
}

// ---------------------------------------------------------------------------------------------
// Texts of the forms, through the property applier

class TFakeSettings : public ILocaleSettings {
public:
    // Null until a test fills the field, so each test can leave out the part it does not need. The
    // caller gets a plain pointer; the settings object keeps ownership.
    const TValuta* CurrentCurrency() const override { return Currency.get(); }
    const TNazione* CurrentNation() const override { return Nation.get(); }
    std::unique_ptr<TValuta> Currency;
    std::unique_ptr<TNazione> Nation;
};

// A form of plain QObjects: each control a child (or grandchild) with the given name.
class TFakeForm {
public:
    QObject* Add(const QString& name, QObject* parent = nullptr) {
        // The parent owns the new object and deletes it, so the returned pointer must not be
        // deleted and is valid only as long as the form.
        auto* child = new QObject(parent != nullptr ? parent : &Form);
        child->setObjectName(name);
        return child;
    }
    QString Text(const QString& name, const char* property = "text") const {
        // The search goes through the whole tree, so a control inside a panel is found as well. A
        // missing control gives "<missing>", which keeps it apart from one whose property is empty
        // or was never set.
        const QObject* child = Form.findChild<QObject*>(name);
        return child != nullptr ? child->property(property).toString() : QStringLiteral("<missing>");
    }
    QStringList List(const QString& name, const char* property) const {
        // The named control must have been added before, since the result of the search is used
        // without a check.
        return Form.findChild<QObject*>(name)->property(property).toStringList();
    }
    QObject Form;
};

TEST(LocaleForms, CableFormTakesItsTexts) {
    TFakeForm f;
    f.Add("OKButton");
    f.Add("AnnullaButton");
    QObject* panel = f.Add("Panel1");
    f.Add("lbLunghezza", panel); // deeper in the tree
    f.Add("gbDistinta");
    f.Add("ckStyleProgetto")->setProperty("text", "designed");
    // Three headings, though the form's rule supplies only two texts, to show what happens to the
    // one left over.
    f.Add("sgDistinta")->setProperty("headings", QStringList({"a", "b", "c"}));
    // A control that no rule names, which has to keep its text.
    f.Add("lbOther")->setProperty("text", "designed");
    // lbColore and the others are missing: left out.

    const TLocale locale = LocaleFrom("[Fmparams_cavo]\nMSG413=Bill\n[Vari]\nAnnulla Label=Cancel\n");
    locale.ApplyTexts(&f.Form, "Tfm_params_cavo");
    EXPECT_EQ(f.Text("OKButton"), "OK");
    EXPECT_EQ(f.Text("AnnullaButton"), "Cancel");
    EXPECT_EQ(f.Text("lbLunghezza"), "Lunghezza");
    EXPECT_EQ(f.Text("ckStyleProgetto"), "Applica stile a cavi uguali");
    // Framed: one blank at each end of the file's text.
    EXPECT_EQ(f.Text("gbDistinta"), " Bill ");
    // The texts replace the headings from the left, and the third one stays as designed.
    EXPECT_EQ(f.List("sgDistinta", "headings"), QStringList({"Nodo", "Qtà", "c"}));
    EXPECT_EQ(f.Form.property("windowTitle").toString(), "Ondaschema 1.0");
    EXPECT_EQ(f.Text("lbOther"), "designed");
    // A rule for a missing control is skipped; the control is not created.
    EXPECT_EQ(f.Form.findChild<QObject*>("lbColore"), nullptr);

    // A form made a second time gets the same texts.
    TFakeForm again;
    // Each form gets its texts from the locale and not from an earlier form, so the frame's blanks
    // are not added twice.
    again.Add("gbDistinta");
    again.Add("sgDistinta")->setProperty("headings", QStringList({"x", "y"}));
    locale.ApplyTexts(&again.Form, "Tfm_params_cavo");
    EXPECT_EQ(again.Text("gbDistinta"), " Bill ");
    EXPECT_EQ(again.List("sgDistinta", "headings"), QStringList({"Nodo", "Qtà"}));
}

TEST(LocaleForms, MainWindowMenusHintsAndLegend) {
    TFakeForm f;
    for (const char* name : {"ListaMateriali1", "CalcoloDistribuzione1", "VisualizzaGriglia", "CopiaButton",
                             "NuovoButton", "cbZoom", "TabLibrerie", "gbLegenda", "lbViola", "shViola"})
        f.Add(name);
    f.Form.setProperty("windowTitle", "designed");
    Defaults().ApplyTexts(&f.Form, "Tfm_main");
    // The three dots come from the rule and are added to the menu text, so the same entry can
    // serve without them elsewhere.
    EXPECT_EQ(f.Text("ListaMateriali1"), "Stampa Distinta Materiali...");        // menu 45 + "..."
    EXPECT_EQ(f.Text("CalcoloDistribuzione1"), "Calcolo Distribuzione Segnale"); // caption 9
    EXPECT_EQ(f.Text("VisualizzaGriglia"), "Griglia");                           // caption 272
    EXPECT_EQ(f.Text("CopiaButton", "toolTip"), "Copia");                        // menu 14
    EXPECT_EQ(f.Text("NuovoButton", "toolTip"), "Nuovo Schema");
    EXPECT_EQ(f.Text("cbZoom", "toolTip"), "Zoom");
    EXPECT_EQ(f.Text("TabLibrerie"), "Librerie");
    // The default caption is " Legenda Range " with one blank at each end, and the frame adds one
    // more, which makes two on each side.
    EXPECT_EQ(f.Text("gbLegenda"), "  Legenda Range  ");
    EXPECT_EQ(f.Text("lbViola"), "Dislivello errato");
    // One text serves three places: the label, its hint and the hint of the coloured shape beside
    // it.
    EXPECT_EQ(f.Text("lbViola", "toolTip"), "Dislivello errato");
    EXPECT_EQ(f.Text("shViola", "toolTip"), "Dislivello errato");
    // The main window's own caption is not the localisation's.
    EXPECT_EQ(f.Form.property("windowTitle").toString(), "designed");
}

TEST(LocaleForms, CurrencyFromTheSettings) {
    TFakeForm f;
    f.Add("lbDivisa");
    // Eight empty headings, because texts are put only into headings that exist; with fewer, the
    // later ones would have no place.
    f.Add("sgPrezzi")->setProperty("headings", QStringList(8, QString()));
    TFakeForm fin;
    fin.Add("rbDivisaPredefinita");

    // The text names the currency twice, to check that each occurrence is filled. Its <NEWLINE>
    // has no meaning in this rule and must come out unchanged.
    TLocale locale(
        TIniFile::FromBytes("[Fmparams_ondaschema]\nMSG364=Default <DIVISA> <NEWLINE> <DIVISA>\n"));
    // Without settings: the program's default currency.
    locale.ApplyTexts(&f.Form, "Tfm_prezzi_prodotto");
    locale.ApplyTexts(&fin.Form, "Tfm_params_finanziari");
    // The label shows the currency's symbol, while the option below shows its code.
    EXPECT_EQ(f.Text("lbDivisa"), QStringLiteral(u"€"));
    EXPECT_EQ(fin.Text("rbDivisaPredefinita"), "Default EUR <NEWLINE> EUR");

    TFakeSettings settings;
    settings.Currency = TValuta::CreateFromFields("USD", "$", 2, "U.S. Dollar");
    // The settings are attached after the texts were applied once. The forms keep the old currency
    // until ApplyTexts runs again.
    locale.SetSettings(&settings);
    locale.ApplyTexts(&f.Form, "Tfm_prezzi_prodotto");
    locale.ApplyTexts(&fin.Form, "Tfm_params_finanziari");
    EXPECT_EQ(f.Text("lbDivisa"), "$");
    EXPECT_EQ(f.List("sgPrezzi", "headings"),
              QStringList({"Codice", "Articolo", "Descrizione", "Prezzo Listino $", "Sconto da Listino %",
                           "Prezzo Acquisto Netto $", "Margine Profitto %", "Prezzo Vendita Netto $"}));
    // The second run starts from the file's text and not from what the control shows. The control
    // no longer contains <DIVISA>, so EUR could not have been turned into USD there.
    EXPECT_EQ(fin.Text("rbDivisaPredefinita"), "Default USD <NEWLINE> USD");
}

TEST(LocaleForms, JoinedMessageWithLineBreaks) {
    TFakeForm f;
    f.Add("lbMessaggio");
    // Five columns for four texts, so the last one must stay.
    f.Add("ListProdotti")->setProperty("columns", QStringList({"1", "2", "3", "4", "5"}));
    // A file that splits a placeholder over the two captions does not make one.
    const TLocale locale =
        LocaleFrom("[FmProdottiExtra]\nMSG641=Uno<NEWLINE>due<NEW\nMSG642=LINE>tre<NEWLINE>\n");
    locale.ApplyTexts(&f.Form, "Tfm_prodotti_extra");
    // Placeholders are filled in each caption before the two are joined. The pieces "<NEW" and
    // "LINE>" form a whole placeholder only afterwards and therefore stay as text. Nothing is put
    // between the two captions.
    EXPECT_EQ(f.Text("lbMessaggio"), "Uno\ndue<NEWLINE>tre\n");
    EXPECT_EQ(f.List("ListProdotti", "columns"),
              QStringList({"Articolo", "Codice", "Libreria", "Tipo", "5"}));

    // Applied to the same form again, the defaults replace the texts from the file.
    Defaults().ApplyTexts(&f.Form, "Tfm_prodotti_extra");
    const QString text = f.Text("lbMessaggio");
    EXPECT_FALSE(text.contains("<NEWLINE>"));
    EXPECT_EQ(text.count(u'\n'), 4);
    EXPECT_TRUE(text.startsWith(
        "Gli articoli elencati nella tabella sono presenti nello schema ma hanno caratteristiche\n"));
    EXPECT_TRUE(text.endsWith("tutti quei prodotti che non sono compatibili."));
}

TEST(LocaleForms, AboutBoxAddresses) {
    TFakeForm f;
    for (const char* name :
         {"lbProdotto", "lbIndirizzoEmail", "lbSitoWeb", "lbAzienda", "lbDiritti", "lbEmail"})
        f.Add(name);
    Defaults().ApplyTexts(&f.Form, "Tfm_about");
    // The visible text carries the bare address and the hint the full link with its scheme.
    EXPECT_EQ(f.Text("lbProdotto"), "Ondaschema");
    EXPECT_EQ(f.Text("lbIndirizzoEmail"), "info@veltrano.example");
    EXPECT_EQ(f.Text("lbIndirizzoEmail", "toolTip"), "mailto:info@veltrano.example");
    EXPECT_EQ(f.Text("lbSitoWeb"), "www.veltrano.example");
    EXPECT_EQ(f.Text("lbSitoWeb", "toolTip"), "http://www.veltrano.example");
    EXPECT_EQ(f.Text("lbAzienda"), "Veltrano");
    EXPECT_EQ(f.Text("lbDiritti"), "Copyright (C) 2026 Veltrano. All rights reserved.");
    EXPECT_EQ(f.Text("lbEmail"), "E-Mail:");
}

TEST(LocaleForms, PrintingFormsSetTheirReportLanguageLast) {
    TFakeForm f;
    f.Add("lbCanale");
    // Owned by the form, like the controls, and deleted with it.
    auto* report = new TFakeReport("ReportTestPoint", &f.Form);
    // Two rules of this form set the same label, so both captions are given to show which one
    // remains.
    const TLocale locale = LocaleFrom("[Fmstampa_testpoint]\nMSG221=first\nMSG396=Channel\n");
    locale.ApplyTexts(&f.Form, "Tfm_stampa_testpoint");
    // 221 first, then 396 over it.
    EXPECT_EQ(f.Text("lbCanale"), "Channel");
    // No settings, no nation: English.
    EXPECT_EQ(report->Language, lgEnglish);

    // The braces keep this an object; with round brackets after TIniFile the line would declare a
    // function.
    TLocale withNation(TIniFile{});
    TFakeSettings settings;
    settings.Nation = std::make_unique<TNazione>("FRA", "France");
    withNation.SetSettings(&settings);
    withNation.ApplyTexts(&f.Form, "Tfm_stampa_testpoint");
    EXPECT_EQ(report->Language, lgFrench);
    // One call for each of the two runs over this form, although they came from different locales.
    EXPECT_EQ(report->Calls, 2);

    // A report of another printing form is not touched; an object of that name that is no
    // report is passed over.
    auto* other = new TFakeReport("ReportSchema", &f.Form);
    f.Add("Report");
    withNation.ApplyTexts(&f.Form, "Tfm_stampa_preventivi");
    EXPECT_EQ(other->Calls, 0);
    withNation.ApplyTexts(&f.Form, "Tfm_stampa_schema");
    EXPECT_EQ(other->Language, lgFrench);
}

TEST(LocaleForms, UnknownFormOrNoFormChangesNothing) {
    TFakeForm f;
    f.Add("OKButton")->setProperty("text", "designed");
    // An unknown form class has no rules, so even a control with a well-known name keeps its text.
    Defaults().ApplyTexts(&f.Form, "Tfm_unknown");
    // A null form is accepted and ignored, although the class name is a known one.
    Defaults().ApplyTexts(nullptr, "Tfm_params_cavo");
    EXPECT_EQ(f.Text("OKButton"), "designed");
    // A plain QObject has no windowTitle of its own, so an invalid value proves that none was set.
    EXPECT_FALSE(f.Form.property("windowTitle").isValid());
}

TEST(LocaleForms, EveryRuleOfEveryFormResolves) {
    // Every rule's text is built from listed entries: none comes out empty.
    for (const QString& form : TBuiltInTexts::Get().FormClasses())
        for (const TFormTextRule& rule : *TBuiltInTexts::Get().FormRules(form))
            if (rule.Kind != TFormTextKind::ReportLanguage) {
                // Trimmed first, because a framed text with nothing inside would still consist of
                // blanks and look filled. Report language rules are left out, as they set a
                // language and not a text.
                EXPECT_FALSE(Defaults().FormRuleText(rule).trimmed().isEmpty())
                    << form.toStdString() << ' ' << rule.Control.toStdString();
            }
}

} // namespace
