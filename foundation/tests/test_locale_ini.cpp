// The profile reader behind the message file: name matching, value clean-up, encodings and
// the bounds on what it reads.

#include "IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Reads one key from a small profile and compares the answer with an expected text or with a
// fallback that no profile here contains. Most rules sit in a table whose rows pair raw bytes with
// a query and a result, and one parameterized body runs the rows through the in-memory reader.
// Separate tests cover the length cut, the empty profile and the size limit, the last with real
// paths in a temporary folder owned by the fixture.
struct TReadCase {
    const char* Name;
    QByteArray File;
    const char* Section;
    const char* Key;
    QString Expected;
};

// Visible text rather than an empty string, so that a key with an empty value can be told from a
// missing one. It must stay above kReadCases, which copies it during static initialization in file
// order.
const QString kDefault = QStringLiteral("<default>");

class IniReadTest : public testing::TestWithParam<TReadCase> {};

TEST_P(IniReadTest, ReadsByTheProfileRules) {
    const TReadCase& c = GetParam();
    const TIniFile ini = TIniFile::FromBytes(c.File);
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), kDefault), c.Expected);
}

// Blanks go before quotes: K=  "y"  gives y, while K=" x " keeps the blanks inside the quotes.
// ValueEndsAtNul passes the length 12 because a plain literal would end at the NUL and the reader
// would never see the bytes after it. Several rows hold a decoy, such as a second K under [a], so
// that a wrong match gives a wrong value and not just the default.
const TReadCase kReadCases[] = {
    {"Plain", "[S]\nK=v\n", "S", "K", "v"},
    {"SectionAndKeyIgnoreCase", "[messaggi undo]\nmsg31=x\n", "Messaggi UNDO", "MSG31", "x"},
    {"NamesIgnoreSurroundingBlanks", "[  S  ]\n  K  =v\n", "S", "K", "v"},
    {"SectionQueriedWithTrailingBlank", "[Messaggi ]\nMSG69=x\n", "Messaggi ", "MSG69", "x"},
    {"SectionWithTrailingBlankMatchesWithout", "[Messaggi]\nMSG69=x\n", "Messaggi ", "MSG69", "x"},
    {"ValueTrimmedInnerBlanksKept", "[S]\nK=  a  b \t\n", "S", "K", "a  b"},
    {"DoubleQuotesRemoved", "[S]\nK=\" x \"\n", "S", "K", " x "},
    {"SingleQuotesRemoved", "[S]\nK='y'\n", "S", "K", "y"},
    {"QuotesOutsideBlanksRemoved", "[S]\nK=  \"y\"  \n", "S", "K", "y"},
    {"UnbalancedQuoteKept", "[S]\nK=\"z\n", "S", "K", "\"z"},
    {"MixedQuotesKept", "[S]\nK=\"z'\n", "S", "K", "\"z'"},
    {"OnlyOnePairRemoved", "[S]\nK=\"\"q\"\"\n", "S", "K", "\"q\""},
    {"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
    {"EmptyValueIsEmptyNotDefault", "[S]\nK=\n", "S", "K", ""},
    {"EmptyQuotedValue", "[S]\nK=\"\"\n", "S", "K", ""},
    {"FirstEqualsSplits", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"MissingKeyGivesDefault", "[S]\nK=v\n", "S", "J", kDefault},
    {"MissingSectionGivesDefault", "[S]\nK=v\n", "T", "K", kDefault},
    {"KeyOfAnotherSection", "[S]\nA=1\n[T]\nK=v\n", "S", "K", kDefault},
    {"KeysBeforeAnySectionIgnored", "K=v\n[S]\nA=1\n", "S", "K", kDefault},
    {"LineWithoutEqualsIgnored", "[S]\nK\n", "S", "K", kDefault},
    {"FirstOfDuplicateKeysWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
    {"RepeatedSectionIsOneSection", "[A]\nK1=1\n[B]\nX=2\n[a]\nK2=3\n", "A", "K2", "3"},
    {"RepeatedSectionKeepsFirstValue", "[A]\nK=1\n[B]\n[a]\nK=3\n", "A", "K", "1"},
    {"CrLfLineEnds", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", "w"},
    {"CrLineEnds", "[S]\rK=v\rL=w\r", "S", "L", "w"},
    {"NoFinalLineEnd", "[S]\nK=v", "S", "K", "v"},
    {"SectionWithoutClosingBracket", "[A]\nK=1\n[S\nK=v\n", "S", "K", "v"},
    {"TextAfterClosingBracketIgnored", "[S] ; note\nK=v\n", "S", "K", "v"},
    {"ValueEndsAtNul", QByteArray("[S]\nK=ab\0cd\n", 12), "S", "K", "ab"},
    {"Cp1252Bytes", "[S]\nK=Qualit\xE8 \x80\n", "S", "K", QStringLiteral(u"Qualitè €")},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF[S]\nK=Qualit\xC3\xA0 \xE2\x82\xAC\n", "S", "K",
     QStringLiteral(u"Qualità €")},
    {"Utf8WithoutMarkIsCp1252", "[S]\nK=\xC3\xA0\n", "S", "K", QStringLiteral(u"Ã\u00A0")},
    {"ByteOrderMarkOnlyAtStart", "[S]\nK=\xEF\xBB\xBF\n", "S", "K", QStringLiteral(u"ï»¿")},
};

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IniReadTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<TReadCase>& info) { return info.param.Name; });

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QByteArray longValue(3000, 'x');
    // Q holds 2049 characters with its quotes. Cutting first would leave the opening quote and
    // 2046 letters, with no closing quote to pair it.
    TIniFile ini = TIniFile::FromBytes("[S]\nK=" + longValue + "\nQ=\"" + QByteArray(2047, 'y') + "\"\n");
    EXPECT_EQ(ini.ReadString("S", "K", kDefault), QString(2047, u'x'));
    // The quotes come off before the cut: 2047 characters stay.
    EXPECT_EQ(ini.ReadString("S", "Q", kDefault), QString(2047, u'y'));

    // A character outside the basic plane that straddles the cut is dropped whole.
    const QByteArray utf8 = "\xEF\xBB\xBF[S]\nK=" + QByteArray(2046, 'z') + "\xF0\x9F\x98\x80" + "\n";
    // The mark at the start makes the reader decode UTF-8. The last character then takes two
    // UTF-16 units, at 2047 and 2048, so a plain cut would leave half a surrogate pair; 2046 units
    // remain.
    ini = TIniFile::FromBytes(utf8);
    EXPECT_EQ(ini.ReadString("S", "K", kDefault), QString(2046, u'z'));
}

TEST(IniFile, EmptyProfileGivesEveryDefault) {
    const TIniFile ini;
    EXPECT_EQ(ini.SectionCount(), 0);
    EXPECT_EQ(ini.ReadString("S", "K", kDefault), kDefault);
    EXPECT_EQ(TIniFile::FromBytes(QByteArray()).ReadString("S", "K", kDefault), kDefault);
}

class IniFileOnDisk : public testing::Test {
protected:
    // Returns the full path for FromFile. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value. The QFile is closed, and its buffer flushed, when it goes out
    // of scope on return.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    // Built anew for each test and deleted with its contents when the fixture goes.
    QTemporaryDir FDir;
};

TEST_F(IniFileOnDisk, ReadsAFileUpToTheSizeLimit) {
    QByteArray bytes = "[S]\nK=v\n";
    // The profile takes 8 bytes and blanks fill the rest, so the size is exactly MaxFileSize. The
    // blanks form a last line without an equals sign, which adds no key.
    bytes.append(QByteArray(TIniFile::MaxFileSize - bytes.size(), ' '));
    const TIniFile ini = TIniFile::FromFile(Write("limit.ini", bytes));
    EXPECT_EQ(ini.ReadString("S", "K", kDefault), "v");
}

TEST_F(IniFileOnDisk, UnusableFilesReadAsEmpty) {
    // Larger than the limit by one byte: refused whole, not read in part.
    QByteArray big = "[S]\nK=v\n";
    big.append(QByteArray(TIniFile::MaxFileSize + 1 - big.size(), ' '));
    const QString fifo = FDir.filePath("fifo");
    // ASSERT, since without the pipe this path would merely be another missing file and the
    // blocking case would go untested.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString paths[] = {
        Write("big.ini", big),
        FDir.filePath("missing.ini"),
        FDir.path(), // a folder
        fifo,        // would block a plain open
        "/dev/zero", // never ends
    };
    for (const QString& path : paths) {
        const TIniFile ini = TIniFile::FromFile(path);
        EXPECT_EQ(ini.SectionCount(), 0) << path.toStdString();
        EXPECT_EQ(ini.ReadString("S", "K", kDefault), kDefault) << path.toStdString();
    }
    // The limit also holds for bytes already in memory, not just for files.
    EXPECT_EQ(TIniFile::FromBytes(big).ReadString("S", "K", kDefault), kDefault);
}

} // namespace
