// The built-in text data: complete, consistent, and checked by its parser.

#include "TextTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the built-in text tables twice over: the real data against known counts, gaps and sample
// entries, and the parser against small hand-made inputs. The real data comes from one shared
// object reached through Get, while the parser tests call Parse with five byte arrays and look at
// the errors and at what survived. This helper collects the numbers inside a table's size that
// have no entry, and its result is compared with the gaps spelled out through Range.
std::set<int> Unlisted(TTextTable table) {
    std::set<int> missing;
    for (int n = 0; n < TBuiltInTexts::TableSize(table); ++n)
        if (TBuiltInTexts::Get().Entry(table, n) == nullptr) missing.insert(n);
    return missing;
}

// Both ends of a run are included: {35, 36} gives 35 and 36, and {175, 175} gives the single
// number 175. A run whose first number is above its last adds nothing.
std::set<int> Range(std::initializer_list<std::pair<int, int>> runs) {
    std::set<int> numbers;
    for (const auto& [first, last] : runs)
        for (int n = first; n <= last; ++n)
            numbers.insert(n);
    return numbers;
}

// The parser reports problems instead of stopping, so the messages are joined into the failure
// text to show which lines to mend.
TEST(BuiltInTexts, DataParsesWithoutErrors) {
    EXPECT_TRUE(TBuiltInTexts::Get().Errors().isEmpty())
        << TBuiltInTexts::Get().Errors().join('\n').toStdString();
}

// TableSize is the span of numbers, gaps included, and not the count of entries. A text added in a
// gap or at the end of a table means changing the figures here as well.
TEST(BuiltInTexts, TablesListExactlyTheNumberedEntries) {
    EXPECT_EQ(TBuiltInTexts::TableSize(TTextTable::Message), 308);
    EXPECT_EQ(TBuiltInTexts::TableSize(TTextTable::Caption), 764);
    EXPECT_EQ(TBuiltInTexts::TableSize(TTextTable::Menu), 150);
    // 35 and 36 repeat 33 and 34 and have no entry of their own.
    EXPECT_EQ(Unlisted(TTextTable::Message), Range({{35, 36}, {175, 175}, {289, 291}}));
    // These runs cover 3 + 1 + 2 + 2 + 8 + 3 + 23 = 42 numbers, which leaves 764 - 42 = 722
    // entries, the figure checked below.
    EXPECT_EQ(Unlisted(TTextTable::Caption),
              Range({{263, 265}, {672, 672}, {696, 697}, {702, 703}, {717, 724}, {734, 736}, {738, 760}}));
    EXPECT_TRUE(Unlisted(TTextTable::Menu).empty());
    EXPECT_EQ(TBuiltInTexts::Get().Entries(TTextTable::Caption).size(), 722u);
}

// The texts are UTF-16 literals, so accented letters, the degree sign and the micro sign compare
// unit by unit, whatever the narrow character set is.
struct TEntryCase {
    TTextTable Table;
    int Number;
    const char16_t* Section;
    const char16_t* Text;
};

// Sections and texts must come through untouched. Blanks at the ends count, as in the section
// "Messaggi EditText " and the text " Legenda Range ", and marks such as <NEWLINE> and <LINK> are
// still plain text at this stage. The rows include the first and last number of each table.
TEST(BuiltInTexts, EntriesKeepSectionsAndTextsExactly) {
    const TEntryCase cases[] = {
        {TTextTable::Message, 0, u"Messaggi FmMain", u"Impossibile eliminare: Ultimo gruppo"},
        {TTextTable::Message, 8, u"Messaggi Progetto", u"Formato del file non valido"},
        {TTextTable::Message, 31, u"Messaggi Undo",
         u"La Clipboard contiene dei Links. Aggiornare i nomi dei link."},
        {TTextTable::Message, 32, u"Messaggi EditText ",
         u"Attenzione, non è stato inserito nessun testo. Inserire un testo per continuare."},
        {TTextTable::Message, 67, u"Messaggi parmas_testpoint", u"Inserire un nome al collegamento"},
        {TTextTable::Message, 69, u"Messaggi ", u"Nessun articolo nella lista materiali"},
        {TTextTable::Message, 79, u"Messaggi UNDO", u"Inserimento Dispositivo"},
        {TTextTable::Message, 111, u"Messaggi Exception",
         u"Si stà cercando di inserire un articolo non presente in libreria: Impossibile eseguire "
         u"l'operazione"},
        {TTextTable::Message, 193, u"Messaggi Progetto",
         u"Lo schema è stato chiuso in modo anomalo nell'ultimo utilizzo.<NEWLINE>Ondaschema può tentare di "
         u"recuperare lo schema dal file di backup.<NEWLINE>Recuperare lo schema (non sarà possibile "
         u"eseguire "
         u"questa operazione in seguito) ?"},
        {TTextTable::Message, 307, u"Messaggi Libreria", u"Aggiornamento Prezzi..."},
        {TTextTable::Caption, 0, u"Hint FmMain", u"Nuovo Schema"},
        {TTextTable::Caption, 20, u"Tab FmMain", u"Librerie"},
        {TTextTable::Caption, 229, u"Fmupgrade_ondaschema", u"Nuova Versione Ondaschema disponibile: "},
        {TTextTable::Caption, 557, u"Fmframecalcolo", u"Calcolo non effettutato"},
        {TTextTable::Caption, 563, u"FmRangeCalcolo", u"Livello minimo (dBµV)"},
        {TTextTable::Caption, 577, u"FmMain", u" Legenda Range "},
        {TTextTable::Caption, 693, u"FmDemo", u"info@veltrano.example"},
        {TTextTable::Caption, 694, u"FmDemo", u"www.veltrano.example"},
        {TTextTable::Caption, 695, u"FmDemo", u"Veltrano"},
        {TTextTable::Caption, 737, u"FmRegistrazione_prodotto", u"Indietro"},
        {TTextTable::Caption, 763, u"FmAbout", u"Copyright (C) 2026 Veltrano. All rights reserved."},
        {TTextTable::Menu, 0, u"Menu FmMain", u"File"},
        {TTextTable::Menu, 33, u"Menu FmMain", u"Ruota 90° DX"},
        {TTextTable::Menu, 56, u"Tab FmMain", u"Aggiungi Gruppo"},
        {TTextTable::Menu, 130, u"Menu CAD", u"Visualizza dispositivo <LINK>"},
        {TTextTable::Menu, 149, u"Menu FmMainEdit", u"Import da QMCad1..."},
    };
    for (const TEntryCase& c : cases) {
        const TTextEntry* entry = TBuiltInTexts::Get().Entry(c.Table, c.Number);
        // ASSERT, because the lines below dereference the entry; a missing one ends the test here.
        ASSERT_NE(entry, nullptr) << c.Number;
        EXPECT_EQ(entry->Number, c.Number);
        EXPECT_EQ(entry->Section, QString::fromUtf16(c.Section)) << c.Number;
        EXPECT_EQ(entry->Text, QString::fromUtf16(c.Text)) << c.Number;
    }
    // Numbers outside the table give null, just like gaps. The menu table has 150 numbers, so 149
    // is the last valid one and 150 the first beyond it.
    EXPECT_EQ(TBuiltInTexts::Get().Entry(TTextTable::Message, -1), nullptr);
    EXPECT_EQ(TBuiltInTexts::Get().Entry(TTextTable::Menu, 150), nullptr);
}

// The position in this list is itself part of the contract, so a value inserted in the middle
// shifts the indexes checked below.
TEST(BuiltInTexts, MiscValuesInReadingOrder) {
    const std::vector<TMiscEntry>& misc = TBuiltInTexts::Get().Misc();
    // Must stop the test on a mismatch, since the indexes below go up to 43.
    ASSERT_EQ(misc.size(), 44u);
    EXPECT_EQ(misc[0].Key, "OK Label");
    EXPECT_EQ(misc[2].Default, "Schema Ondaschema");
    // "Tipo Cavo 1".."6" are read for both cable-kind tables.
    EXPECT_EQ(misc[7].Key, "Tipo Cavo 1");
    EXPECT_EQ(misc[7].Target, TMiscTarget::CableKindNames);
    EXPECT_EQ(misc[13].Key, "Tipo Cavo 1");
    EXPECT_EQ(misc[13].Target, TMiscTarget::LibraryCableKindNames);
    // The same key appears at index 7 and index 13, so a key alone does not identify a value; the
    // target and position do.
    EXPECT_EQ(misc[13].Position, 0);
    // Device kinds: key number and position differ.
    EXPECT_EQ(misc[27].Key, "Tipo Dispositivo 15");
    EXPECT_EQ(misc[27].Target, TMiscTarget::DeviceKindNames);
    // With the table sizes used in GoodMisc, 6 single values, 7 cable kinds and 6 library cable
    // kinds come first. Index 27 is then position 27 - 19 = 8, although its key ends in 15.
    EXPECT_EQ(misc[27].Position, 8);
    EXPECT_EQ(misc[43].Key, "Tipo PuntoContatto 7");
    EXPECT_EQ(misc[43].Default, "Ingresso - Uscita");
}

TEST(BuiltInTexts, EveryFormHasItsList) {
    // The comparison covers order and letter case too, so the mixed spellings Tfm_ and TFm_ must
    // stay as they are.
    const QStringList expected = {"Tfm_main",
                                  "Tfm_framecalcolo",
                                  "Tfm_framelistamateriali",
                                  "TFm_EditText",
                                  "Tfm_find",
                                  "Tfm_CercaArticoloLibreria",
                                  "Tfm_CercaDispositivoLibreria",
                                  "Tfm_imposta_scala",
                                  "Tfm_about",
                                  "Tfm_params_ondaschema",
                                  "Tfm_params_foglio",
                                  "Tfm_params_progetto",
                                  "Tfm_attivita",
                                  "Tfm_params_cavo",
                                  "Tfm_params_linkfrom",
                                  "Tfm_params_linkto",
                                  "Tfm_params_miscelatore",
                                  "Tfm_params_partitore",
                                  "Tfm_params_pettine",
                                  "Tfm_params_amplificatore",
                                  "Tfm_params_modulatore",
                                  "Tfm_params_sorgente",
                                  "Tfm_params_rxottico",
                                  "Tfm_params_testpoint",
                                  "Tfm_rangecalcolo",
                                  "Tfm_params_finanziari",
                                  "Tfm_prezzi_prodotto",
                                  "Tfm_prodotti_personalizzati",
                                  "Tfm_prodottoAggiuntivo",
                                  "Tfm_manodopera",
                                  "Tfm_cerca_prodotti",
                                  "Tfm_scheda_libreria",
                                  "Tfm_scheda_dispositivo",
                                  "Tfm_sostituzionecavo",
                                  "Tfm_SostituzioneDispositivo",
                                  "Tfm_ricercaavanzata_cavo",
                                  "Tfm_ricercaavanzata_articolo",
                                  "Tfm_ricercaavanzata_dispositivo",
                                  "Tfm_stampa",
                                  "Tfm_stampa_preventivi",
                                  "Tfm_stampa_schema",
                                  "Tfm_stampa_testpoint",
                                  "Tfm_upgrade_ondaschema",
                                  "Tfm_upgrade_nazione",
                                  "Tfm_upgrade_prodotti_extra",
                                  "Tfm_prodotti_extra",
                                  "Tfm_conversione_qmcad1"};
    EXPECT_EQ(TBuiltInTexts::Get().FormClasses(), expected);
    // A listed form must have a rule list, and an unlisted one gives null rather than an empty
    // list, so callers can tell the two apart.
    for (const QString& form : expected)
        EXPECT_NE(TBuiltInTexts::Get().FormRules(form), nullptr);
    EXPECT_EQ(TBuiltInTexts::Get().FormRules("Tfm_unknown"), nullptr);

    // The main window's own caption is set elsewhere; the printing forms end with the report.
    for (const TFormTextRule& rule : *TBuiltInTexts::Get().FormRules("Tfm_main"))
        EXPECT_NE(rule.Kind, TFormTextKind::Title);
    for (const char* form : {"Tfm_stampa_preventivi", "Tfm_stampa_schema", "Tfm_stampa_testpoint"}) {
        // back() needs a non-empty list. The report language must be the last rule, so a rule
        // appended to one of these forms has to go before it.
        const TFormTextRule& last = TBuiltInTexts::Get().FormRules(form)->back();
        EXPECT_EQ(last.Kind, TFormTextKind::ReportLanguage) << form;
    }
}

// Sound data for Parse, with one line of one file replaced.
struct TBadData {
    // Used as the test name, so it must be unique and free of blanks and punctuation.
    const char* Name;
    const char* File; // messages, captions, menus, vari, forms
    // Written without a line end. The test adds one and appends the line after the sound lines, so
    // a duplicate always comes second.
    QByteArray Line;
};

// Builds 6 single values and 7 + 6 + 17 + 8 = 38 table values, 44 lines in all. Keys and defaults
// are dummies, because only the order numbers, targets and positions matter to these tests. If a
// table changes size in the parser, the counts here must follow.
QByteArray GoodMisc() {
    // The real values keep the counts right; the bad line is appended.
    QByteArray misc;
    const char* targets[] = {"OkLabel",          "CancelLabel",      "DefaultProjectName",
                             "DefaultSheetName", "DefaultGroupName", "DefaultLibraryName"};
    // Shared by both loops, so the numbering runs on without a gap: the single values take 1 to 6
    // and the tables start at 7.
    int order = 0;
    // The first line comes out as vari, 1, "k", "d" and OkLabel, separated by tabs.
    for (const char* t : targets)
        misc += QByteArray("vari\t") + QByteArray::number(++order) + "\t\"k\"\t\"d\"\t" + t + '\n';
    const std::pair<const char*, int> tables[] = {{"CableKindNames", 7},
                                                  {"LibraryCableKindNames", 6},
                                                  {"DeviceKindNames", 17},
                                                  {"ContactPointKindNames", 8}};
    // Here the target field holds a name, a blank and a position counted from 0. Order number 7
    // gets CableKindNames 0, and 44 gets ContactPointKindNames 7.
    for (const auto& [name, count] : tables)
        for (int p = 0; p < count; ++p)
            misc += QByteArray("vari\t") + QByteArray::number(++order) + "\t\"k\"\t\"d\"\t" + name + ' ' +
                    QByteArray::number(p) + '\n';
    return misc;
}

class BadDataTest : public testing::TestWithParam<TBadData> {};

// Parses the sound data once alone and once with the bad line added. Exactly one error must
// appear, and the sound entries must be unchanged.
TEST_P(BadDataTest, IsReportedAndLeftOut) {
    const TBadData& c = GetParam();
    // The sound data also carries a comment line here and a CR LF line end in the captions, so the
    // clean parse shows that both are accepted.
    QByteArray messages = "# comment\nmessage\t8\t\"S\"\t\"Formato\"\n";
    QByteArray captions = "caption\t1\t\"S\"\t\"Uno\"\r\n";
    QByteArray menus = "menu\t0\t\"M\"\t\"File\"\n";
    QByteArray misc = GoodMisc();
    // The fields are form, control, setting, index and text. Control is empty for a title, and
    // index is empty for both settings used here.
    QByteArray forms = "Tfm_x\tOKButton\tcaption\t\t\"{ok}\"\nTfm_x\t\ttitle\t\t\"Ondaschema {version}\"\n";
    const TBuiltInTexts clean = TBuiltInTexts::Parse(messages, captions, menus, misc, forms);
    // Proves the baseline first. Without it, an error in the sound data could be taken for the one
    // the bad line should cause.
    ASSERT_TRUE(clean.Errors().isEmpty()) << clean.Errors().join('\n').toStdString();

    // Held as a QByteArray so that the comparisons below look at the characters and not at pointer
    // values. A name that matches none of the four falls through to the forms.
    const QByteArray file = c.File;
    (file == "messages"   ? messages
     : file == "captions" ? captions
     : file == "menus"    ? menus
     : file == "vari"     ? misc
                          : forms) += c.Line + '\n';
    const TBuiltInTexts texts = TBuiltInTexts::Parse(messages, captions, menus, misc, forms);
    // One and not more: a rejected line must not set off follow-up errors, for example about a
    // reference or a table position.
    ASSERT_EQ(texts.Errors().size(), 1) << texts.Errors().join('\n').toStdString();
    // The sound lines are still there.
    ASSERT_NE(texts.Entry(TTextTable::Message, 8), nullptr);
    // For the NumberTwice row this shows that the first entry stays and "again" is dropped.
    EXPECT_EQ(texts.Entry(TTextTable::Message, 8)->Text, "Formato");
    EXPECT_EQ(texts.Entry(TTextTable::Caption, 1)->Text, "Uno");
    // Two rules as before, so a rejected form line leaves no partial rule behind.
    EXPECT_EQ(texts.FormRules("Tfm_x")->size(), 2u);
}

// Each line should break one rule, since the test accepts a single error. Message 308 is the first
// number beyond 0 to 307. TabInsideText splits into five fields where a message has four. The form
// rows mostly refer to caption 1, which exists in the sound data; caption 2 is a possible number
// with no entry, which is the point of FormUnlistedCaption. In MiscOutOfOrder, 46 comes straight
// after 44 and skips 45.
const TBadData kBadData[] = {
    {"TooFewFields", "messages", "message\t9\t\"S\""},
    {"TabInsideText", "messages", "message\t9\t\"S\"\t\"a\tb\""},
    {"WrongTable", "messages", "caption\t9\t\"S\"\t\"x\""},
    {"NumberBeyondTable", "messages", "message\t308\t\"S\"\t\"x\""},
    {"NegativeNumber", "captions", "caption\t-1\t\"S\"\t\"x\""},
    {"NumberNotDecimal", "captions", "caption\t0x1\t\"S\"\t\"x\""},
    {"NumberTwice", "messages", "message\t8\t\"S\"\t\"again\""},
    {"UnquotedText", "menus", "menu\t1\t\"M\"\tNuovo"},
    {"UnquotedSection", "menus", "menu\t1\tM\t\"Nuovo\""},
    {"MiscOutOfOrder", "vari", "vari\t46\t\"k\"\t\"d\"\tOkLabel"},
    {"FormUnknownSetting", "forms", "Tfm_x\tlbA\tcolour\t\t\"{caption 1}\""},
    {"FormUnknownReference", "forms", "Tfm_x\tlbA\tcaption\t\t\"{colour}\""},
    {"FormUnlistedCaption", "forms", "Tfm_x\tlbA\tcaption\t\t\"{caption 2}\""},
    {"FormUnmatchedBrace", "forms", "Tfm_x\tlbA\tcaption\t\t\"{caption 1\""},
    {"FormStrayBrace", "forms", "Tfm_x\tlbA\tcaption\t\t\"x}\""},
    {"FormItemWithoutIndex", "forms", "Tfm_x\trgA\titem\t\t\"{caption 1}\""},
    {"FormCaptionWithIndex", "forms", "Tfm_x\tlbA\tcaption\t2\t\"{caption 1}\""},
    {"FormTitleOnControl", "forms", "Tfm_x\tlbA\ttitle\t\t\"x\""},
    {"FormCaptionWithoutControl", "forms", "Tfm_x\t\tcaption\t\t\"x\""},
    {"FormUnknownPlaceholder", "forms", "Tfm_x\tlbA\tcaption\t\t\"{caption 1}\"\t<ALTRO>"},
    {"FormReportLanguageWithText", "forms", "Tfm_x\tReport\treport-language\t\t\"x\""},
};

// The failing row shows up by name, so the broken rule can be read from the test list.
INSTANTIATE_TEST_SUITE_P(Cases, BadDataTest, testing::ValuesIn(kBadData),
                         [](const testing::TestParamInfo<TBadData>& info) { return info.param.Name; });

TEST(BuiltInTexts, MiscTablesMustBeFilledOnce) {
    QByteArray misc = GoodMisc();
    // Position 3 of the device kinds twice, no position 16.
    misc.replace("DeviceKindNames 16", "DeviceKindNames 3");
    const TBuiltInTexts texts = TBuiltInTexts::Parse("", "", "", misc, "");
    // One error for the position filled twice and one for the position left empty. The four empty
    // inputs must add none.
    EXPECT_EQ(texts.Errors().size(), 2) << texts.Errors().join('\n').toStdString();
}

} // namespace
