// The profile writer: what it writes the reader reads back, and every line it was not asked
// to change stays.

#include "IniFileWriter.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Before and After are whole files as bytes, so a case also pins the lines that the write must
// leave alone.
struct TWriteCase {
    const char* Name;
    QByteArray Before;
    const char* Section;
    const char* Key;
    QString Value;
    QByteArray After;
};

// Each carriage return and each line feed becomes a blank of its own, so a CR LF pair between "a"
// and "b" gives two blanks.
QString OneLineOf(QString value) {
    return value.replace(u'\r', u' ').replace(u'\n', u' ');
}

class IniWriteTest : public testing::TestWithParam<TWriteCase> {};

TEST_P(IniWriteTest, WritesWhereTheReaderLooks) {
    const TWriteCase& c = GetParam();
    TIniFileWriter writer = TIniFileWriter::FromBytes(c.Before);
    writer.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), c.Value);
    EXPECT_EQ(writer.ToBytes(), c.After);
    // A second reader parses the written bytes. The default differs from the expected values, so a
    // missing key cannot pass for a key with an empty value.
    EXPECT_EQ(TIniFile::FromBytes(writer.ToBytes()).ReadString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key),
                                                               QStringLiteral("<default>")),
              OneLineOf(c.Value));
}

// The rows pin these rules: names match without regard to case, a replaced line takes the caller's
// spelling of the key while the section line keeps its own, and line ends come out as plain line
// feeds. Values with outer blanks or quotes get a further pair of quotes. Text follows the file's
// encoding: "à" is the single byte E0 in a Windows-1252 file, but C3 A0 after a UTF-8 byte order
// mark.
const TWriteCase kWriteCases[] = {
    {"NewFile", "", "TextSearchSettingsDialog", "FormLeft", "120", "[TextSearchSettingsDialog]\nFormLeft=120\n"},
    {"NewSectionAfterABlankLine", "[A]\nK=1", "B", "K", "2", "[A]\nK=1\n\n[B]\nK=2\n"},
    {"ReplacesMatchingKeyIgnoringCase", "; note\n[s]\n  form =1\nX=2\n", "S", "Form", "9",
     "; note\n[s]\nForm=9\nX=2\n"},
    {"NewKeyAfterTheSectionsLastValue", "[S]\nA=1\n\n[T]\nB=2\n", "S", "C", "3", "[S]\nA=1\nC=3\n\n[T]\nB=2\n"},
    {"KeyOfARepeatedSectionReplacedWhereItStands", "[S]\nA=1\n[T]\n[s]\nB=2\n", "S", "B", "5",
     "[S]\nA=1\n[T]\n[s]\nB=5\n"},
    {"FirstOfDuplicateKeysReplaced", "[S]\nK=1\nK=2\n", "S", "K", "3", "[S]\nK=3\nK=2\n"},
    {"CrLfLinesKeptAsLines", "[S]\r\nA=1\r\n", "S", "A", "2", "[S]\nA=2\n"},
    {"BlanksKeptByQuotes", "", "S", "K", " x ", "[S]\nK=\" x \"\n"},
    {"QuotedValueKeepsItsQuotes", "", "S", "K", "\"q\"", "[S]\nK=\"\"q\"\"\n"},
    {"LineEndsBecomeBlanks", "", "S", "K", "a\r\nb", "[S]\nK=a  b\n"},
    {"EmptyValue", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"},
    {"Cp1252", "", "S", "K", QStringLiteral(u"Qualità €"), "[S]\nK=Qualit\xE0 \x80\n"},
    {"Utf8FileStaysUtf8", "\xEF\xBB\xBF[S]\n", "S", "K", QStringLiteral(u"à"), "\xEF\xBB\xBF[S]\nK=\xC3\xA0\n"},
};

// The row's Name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IniWriteTest, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<TWriteCase>& info) { return info.param.Name; });

TEST(IniFileWriter, EraseSectionRemovesEveryOccurrenceAndNothingElse) {
    // Both [A] and [ a ] match "a": neither case nor the blanks inside the brackets count.
    TIniFileWriter writer = TIniFileWriter::FromBytes("; top\n[A]\nK=1\n[B]\nX=2\n[ a ]\nL=3\n");
    writer.EraseSection("a");
    EXPECT_EQ(writer.ToBytes(), QByteArray("; top\n[B]\nX=2\n"));
    EXPECT_EQ(writer.Reader().ReadString("A", "K", "-"), "-");
}

TEST(IniFileWriter, NamesTheReaderWouldSplitAreRefused) {
    TIniFileWriter writer;
    EXPECT_THROW(writer.WriteString("A]B", "K", "v"), EOndaError);
    EXPECT_THROW(writer.WriteString("S", "K=1", "v"), EOndaError);
    EXPECT_THROW(writer.WriteString("S", "[K", "v"), EOndaError);
    EXPECT_THROW(writer.WriteString("S", "K\n[T]", "v"), EOndaError);
    // A refused call must not leave a section or key behind.
    EXPECT_TRUE(writer.ToBytes().isEmpty());
}

TEST(IniFileWriter, SavesAtomicallyAndNeverOverAFileItCouldNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ZIreduvo.ini");
    TIniFileWriter writer = TIniFileWriter::FromFile(path); // missing: empty
    writer.WriteString("S", "K", "v");
    writer.SaveToFile(path);
    EXPECT_EQ(TIniFile::FromFile(path).ReadString("S", "K", "-"), "v");

    // Too large to be read: left as it is.
    QByteArray big(TIniFile::MaxFileSize + 1, ' ');
    {
        // The enclosing block closes the file, so its content is written out before the path is
        // read again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    // Neither loading the oversized file nor changing the writer in memory throws; the refusal
    // comes only when saving.
    TIniFileWriter refused = TIniFileWriter::FromFile(path);
    refused.WriteString("S", "K", "w");
    EXPECT_THROW(refused.SaveToFile(path), EOndaError);
    EXPECT_EQ(QFileInfo(path).size(), big.size());
}

} // namespace
