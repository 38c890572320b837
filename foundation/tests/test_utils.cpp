/*
 * Checks the helpers for texts, sizes, distances, font sizes, face names, paths, the temporary
 * folder and opening files, and the TCopyOf holder. The table tests run rows of inputs and
 * expected results through one helper in a loop and stream the input into the failure message, so
 * a failing row can be told from the others. The ShellOpenFile tests start real processes: a
 * fixture writes a script that records how it was called, the test points PATH at its folders, and
 * the recorded lines are read back after a wait. Tests that change an environment variable hold a
 * guard that puts it back.
 */
#include "Utils.h"

#include "CopyOf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Texts

struct TReplaceCase {
    const char* Text;
    const char* Pattern;
    const char* Replacement;
    const char* Expected;
};

// The search is case-sensitive, so "B" is not found in "abc", and an empty pattern leaves the text
// as it is. Tracing "<<X>X>": the first "<" is copied, "<X>" becomes "<" and the rest "X>" is
// copied, which gives "<<X>"; a second pass would find the new "<X>" and shorten it further.
TEST(ReplaceAllText, ReplacesEveryOriginalOccurrenceOnce) {
    const TReplaceCase cases[] = {
        {"A<X>B<X>", "<X>", "-", "A-B-"},
        // The replacement holds the pattern: inserted once and the scan goes on after it.
        {"<X>", "<X>", "[<X>]", "[<X>]"},
        {"<X><X>", "<X>", "<X><X>", "<X><X><X><X>"},
        // Inserted text joined with the text after it forms a new occurrence: not searched.
        {"<<X>X>", "<X>", "<", "<<X>"},
        // Occurrences do not overlap; the scan runs left to right.
        {"aaa", "aa", "b", "ba"},
        {"xAAy", "A", "", "xy"},
        {"a<NEWLINE>b<NEWLINE>", "<NEWLINE>", "\r\n", "a\r\nb\r\n"},
        {"abc", "B", "x", "abc"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"same", "same", "other", "other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAllText(QString::fromUtf8(c.Text), QString::fromUtf8(c.Pattern),
                                 QString::fromUtf8(c.Replacement)),
                  QString::fromUtf8(c.Expected))
            << "text '" << c.Text << "' pattern '" << c.Pattern << "'";
}

// The key splits at the first "|||" only, so a later separator stays in the second part. In
// "a||||b" the first match starts at the first bar, which leaves "|b". Without a separator the
// whole key is the first part and the second is empty, so "abc" and "abc|||" split alike.
TEST(PairKey, JoinAndSplit) {
    EXPECT_EQ(JoinPairKey("Lib", "123"), "Lib|||123");
    EXPECT_EQ(JoinPairKey("", ""), "|||");

    struct TCase {
        const char* Key;
        const char* First;
        const char* Second;
    };
    const TCase cases[] = {
        {"Lib|||123", "Lib", "123"}, {"abc", "abc", ""},   {"a|||b|||c", "a", "b|||c"}, {"|||abc", "", "abc"},
        {"abc|||", "abc", ""},       {"a||b", "a||b", ""}, {"a||||b", "a", "|b"},       {"", "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start with a wrong text, so a split that left one of them unwritten, for
        // example when no separator is found, would fail.
        QString first = "stale", second = "stale";
        SplitPairKey(c.Key, first, second);
        EXPECT_EQ(first, c.First) << c.Key;
        EXPECT_EQ(second, c.Second) << c.Key;
    }
}

// The aliased calls try the key first as the left output and then as the right one. A split that
// wrote an output before it had finished with the text would lose the other half in one of the two
// orders.
TEST(SplitAtSeparator, AnySeparatorAndAliasedOutputs) {
    QString left, right;
    SplitAtSeparator("=", "name=value=x", left, right);
    EXPECT_EQ(left, "name");
    EXPECT_EQ(right, "value=x");
    // An empty separator never occurs.
    SplitAtSeparator("", "abc", left, right);
    EXPECT_EQ(left, "abc");
    EXPECT_EQ(right, "");
    // The text may be one of the outputs.
    QString key = "Lib|||123";
    QString rest;
    SplitPairKey(key, key, rest);
    EXPECT_EQ(key, "Lib");
    EXPECT_EQ(rest, "123");
    key = "Lib|||123";
    SplitPairKey(key, rest, key);
    EXPECT_EQ(rest, "Lib");
    EXPECT_EQ(key, "123");
}

// A missing name and a name with nothing after its "=" both give an empty text, so a caller cannot
// tell them apart. The value ends before CR LF, before a bare LF or at the end of the text, where
// one last CR is dropped as well.
TEST(ExtractKeyValue, ValueUpToTheEndOfItsLine) {
    const QString answer = "NewLibVersion=12\r\nkey=7\r\n";
    struct TCase {
        QString Text;
        QString Name;
        QString Expected;
    };
    const TCase cases[] = {
        {answer, "NewLibVersion", "12"},
        {answer, "key", "7"},
        {answer, "missing", ""},
        {answer, "Key", ""}, // case-sensitive
        {"X=5", "X", "5"},   // the end of the text ends the last line
        {"X=5\n", "X", "5"}, // so does a bare LF
        {"a=1\nb=2\r\n", "a", "1"},
        {"a=1\nb=2\r\n", "b", "2"},
        {"a=1\r", "a", "1"},
        {"a=1\rb=2\r\n", "a", "1\rb=2"}, // a CR alone ends nothing
        {"a=\r\n", "a", ""},
        {"a=1\r\na=2\r\n", "a", "1"},
        // The first occurrence of name + "=" counts, even inside a longer name.
        {"NewLibVersion=12\r\nVersion=3\r\n", "Version", "12"},
        {"x=a=b\r\n", "x", "a=b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractKeyValue(c.Text, c.Name), c.Expected)
            << c.Text.toStdString() << " / " << c.Name.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Sizes, distances, font sizes

struct TFitCase {
    // The size before the call and the box it has to fit into; the size is passed by reference and
    // changed in place.
    float Width, Height, MaxWidth, MaxHeight;
    float ExpectedWidth, ExpectedHeight;
};

// One factor, the smaller of the two limit ratios, scales both sides. For 300 x 300 into 100 x 50
// the ratios are 1/3 and 1/6, so 1/6 wins and gives 50 x 50; 120 x 99 into 100 x 100 takes
// 100/120, which makes the height 82.5.
TEST(ScaleSizeToFit, ShrinksProportionallyNeverEnlarges) {
    const TFitCase cases[] = {
        {200, 100, 100, 100, 100, 50},   {50, 40, 100, 100, 50, 40}, // smaller: unchanged
        {100, 50, 100, 100, 100, 50},                                // width equal to the maximum
        {100, 200, 100, 100, 50, 100},   {300, 300, 100, 50, 50, 50},
        {200, 200, 100, 100, 100, 100},                                // equal ratios
        {150, 60, 100, 100, 100, 40},    {40, 100, 100, 100, 40, 100}, // height equal to the maximum
        {120, 99, 100, 100, 100, 82.5f},
    };
    for (const auto& c : cases) {
        float w = c.Width, h = c.Height;
        ScaleSizeToFit(w, h, c.MaxWidth, c.MaxHeight);
        EXPECT_FLOAT_EQ(w, c.ExpectedWidth)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
        EXPECT_FLOAT_EQ(h, c.ExpectedHeight)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
    }
}

// One side or limit that is zero or negative is enough to leave both sides alone, as in 200 x 100
// into 100 x -3. The comparison is exact here, unlike in the test above, because no scaling may
// touch the values.
TEST(ScaleSizeToFit, EmptyOrNegativeSidesLeaveTheSizeUnchanged) {
    const TFitCase cases[] = {
        {0, 0, 0, 0, 0, 0},       {0, 50, 10, 10, 0, 50},        {50, 0, 10, 10, 50, 0},
        {-5, 50, 10, 10, -5, 50}, {50, 50, 0, 100, 50, 50},      {50, 50, 100, 0, 50, 50},
        {50, 50, -1, -1, 50, 50}, {200, 100, 100, -3, 200, 100},
    };
    for (const auto& c : cases) {
        float w = c.Width, h = c.Height;
        ScaleSizeToFit(w, h, c.MaxWidth, c.MaxHeight);
        EXPECT_FALSE(std::isnan(w) || std::isnan(h));
        EXPECT_EQ(w, c.ExpectedWidth)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
        EXPECT_EQ(h, c.ExpectedHeight)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
    }
    // Only the height is checked after a NaN width: NaN is not equal even to itself, so an
    // equality check on the width could not pass.
    float w = NAN, h = 10;
    ScaleSizeToFit(w, h, 5, 5);
    EXPECT_EQ(h, 10);
}

struct TFitIntCase {
    int Width, Height, MaxWidth, MaxHeight;
    int ExpectedWidth, ExpectedHeight;
};

// Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Other fractions go to the
// nearest integer: 300 x 199 into 100 x 100 has a height of 66.33, which gives 66, while 300 x 200
// has 66.67, which gives 67.
TEST(ScaleSizeToFitInt, RoundsHalvesToEven) {
    const TFitIntCase cases[] = {
        {200, 100, 100, 100, 100, 50},
        {50, 40, 100, 100, 50, 40},
        {2, 5, 1, 100, 1, 2}, // 2.5 -> 2
        {2, 7, 1, 100, 1, 4}, // 3.5 -> 4
        {5, 2, 100, 1, 2, 1}, // 2.5 -> 2
        {300, 199, 100, 100, 100, 66},
        {300, 200, 100, 100, 100, 67},
        {0, 50, 10, 10, 0, 50},
        {50, 50, 0, 0, 50, 50},
        {-10, 5, 3, 3, -10, 5},
        // Unchanged sizes keep integers a float cannot hold.
        {16777217, 3, INT_MAX, INT_MAX, 16777217, 3},
        // A result at the top of the range stays inside int.
        {INT_MAX, 1, INT_MAX, 1, INT_MAX, 1},
    };
    for (const auto& c : cases) {
        int w = c.Width, h = c.Height;
        ScaleSizeToFitInt(w, h, c.MaxWidth, c.MaxHeight);
        EXPECT_EQ(w, c.ExpectedWidth)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
        EXPECT_EQ(h, c.ExpectedHeight)
            << c.Width << "x" << c.Height << " into " << c.MaxWidth << "x" << c.MaxHeight;
    }
}

// The differences themselves can leave the range of int: INT_MAX - INT_MIN is 4294967295. They
// have to be taken in a wider type before they are squared, or the far rows fail.
TEST(PointDistance, NoOverflowForFarApartPoints) {
    struct TCase {
        int X1, Y1, X2, Y2;
        double Expected;
    };
    const TCase cases[] = {
        {0, 0, 3, 4, 5.0},
        {3, 4, 0, 0, 5.0},
        {-1, -1, 2, 3, 5.0},
        {7, 7, 7, 7, 0.0},
        {0, 0, 46341, 0, 46341.0}, // the square needs more than 31 bits
        {INT_MIN, 0, INT_MAX, 0, 4294967295.0},
        {0, INT_MIN, 0, INT_MAX, 4294967295.0},
        {-2000000000, -2000000000, 2000000000, 2000000000, 4000000000.0 * std::sqrt(2.0)},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 4294967295.0 * std::sqrt(2.0)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PointDistance(c.X1, c.Y1, c.X2, c.Y2), c.Expected)
            << "(" << c.X1 << "," << c.Y1 << ")-(" << c.X2 << "," << c.Y2 << ")";
}

// The expected values follow a height of 13/3 of the size, rounded to the nearest integer: 8 gives
// 34.67 and so 35, and 1 gives 4.33 and so 4. Results beyond the range of int stop at INT_MAX or
// INT_MIN.
TEST(FontSize, TextHeightConversionsBothWays) {
    struct TCase {
        int Value;
        int Expected;
    };
    const TCase toHeight[] = {
        {8, 35},
        {3, 13},
        {0, 0},
        {1, 4},
        {2, 9},
        {12, 52},
        {-8, -35},
        // The product does not fit in 32 bits; the result is held at the top of the range.
        {1000000000, INT_MAX},
        {-1000000000, INT_MIN},
    };
    for (const auto& c : toHeight)
        EXPECT_EQ(FontSizeToTextHeight(c.Value), c.Expected) << c.Value;

    // The way back is 3/13, rounded again: 2 gives 0.46 and so 0, 3 gives 0.69 and so 1. Rounding
    // the height is off by at most 0.5, which is about 0.12 of a size, too little to reach the
    // next integer; the round trip below relies on that.
    const TCase toSize[] = {
        {35, 8},
        {13, 3},
        {0, 0},
        {52, 12},
        {2, 0},
        {3, 1},
        {-35, -8},
        // 3 * INT_MAX overflows 32 bits; the quotient itself fits.
        {INT_MAX, 495573149},
    };
    for (const auto& c : toSize)
        EXPECT_EQ(TextHeightToFontSize(c.Value), c.Expected) << c.Value;

    // A point size survives the round trip.
    for (int size = 1; size <= 200; ++size)
        EXPECT_EQ(TextHeightToFontSize(FontSizeToTextHeight(size)), size) << size;
}

// ---------------------------------------------------------------------------------------------
// Font names

TEST(AppendFontFaceName, DropsConsecutiveDuplicatesIgnoringCase) {
    struct TCase {
        // The names in the order they are appended; the outcome depends on it, since a name is
        // compared with the last one in the list.
        std::vector<const char*> Faces;
        QStringList Expected;
    };
    // The spelling that came first stays in the list. A name returns when another one stands
    // between, as "Arial" does after "Courier". Case is ignored beyond ASCII too, and a name that
    // merely starts like the last one is new.
    const TCase cases[] = {
        {{"Arial", "ARIAL", "arial", "Courier", "Arial"}, {"Arial", "Courier", "Arial"}},
        {{"Times", "Arial", "Times"}, {"Times", "Arial", "Times"}},
        {{"Ärial", "äRIAL", "Arial"}, {"Ärial", "Arial"}},
        {{"", "", "Sans"}, {"", "Sans"}},
        {{"Sans", "Sans Serif"}, {"Sans", "Sans Serif"}},
    };
    for (const auto& c : cases) {
        QStringList list;
        for (const char* face : c.Faces)
            AppendFontFaceName(list, QString::fromUtf8(face));
        EXPECT_EQ(list, c.Expected) << list.join(',').toStdString();
    }
    // A name ends at its first NUL.
    QStringList list{"Times"};
    // The length is given because a plain C string would stop at the NUL: 5 letters, the NUL and 4
    // more make 10. Cut at the NUL the name is "TIMES", a duplicate of "Times", so the list stays
    // as it was.
    AppendFontFaceName(list, QString::fromLatin1("TIMES\0junk", 10));
    EXPECT_EQ(list, QStringList{"Times"});
    AppendFontFaceName(list, QString::fromLatin1("Mono\0x", 6));
    EXPECT_EQ(list, (QStringList{"Times", "Mono"}));
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST(ShortenPathForDisplay, KeepsTheFirstFoldersAndTheFileName) {
    struct TCase {
        QString Path;
        QString Expected;
    };
    const QString name40 = QString(40, 'n');
    // A folder is kept while the result stays below 40 characters. With "ffff" kept as well, the
    // row of four-letter folders would come to exactly 40, so the result stops at "eeee" with 35.
    // In the row with name40 the start "C:\...\" takes 7 of the 37 characters, which leaves room
    // for 30 letters of the name.
    const TCase cases[] = {
        {R"(C:\Programmi\Ondaschema\Progetti\Cliente\schema.qmx)",
         R"(C:\Programmi\Ondaschema\...\schema.qmx)"},
        {"/home/progettista/Ondaschema/Progetti/Cliente/schema.qmx", "/home/progettista/.../schema.qmx"},
        // Two parts, 45 characters: unchanged.
        {"C:\\" + QString(42, 'x'), "C:\\" + QString(42, 'x')},
        {"/" + QString(44, 'x'), "/" + QString(44, 'x')},
        // First and last part alone are too long: cut to 37 characters and "...".
        {"C:\\a\\" + name40, QString("C:\\...\\" + name40).left(37) + "..."},
        // 40 characters: unchanged; 41: shortened.
        {"/" + QString(19, 'a') + "/" + QString(19, 'b'), "/" + QString(19, 'a') + "/" + QString(19, 'b')},
        {"/aaaa/bbbb/cccc/dddd/eeee/ffff/gggg/x.qmx", "/aaaa/bbbb/cccc/dddd/eeee/.../x.qmx"},
        // Mixed separators: each keeps its place; "..." takes the one before the file name.
        {R"(C:\Programmi/Ondaschema\Progetti/Cliente\schema.qmx)",
         R"(C:\Programmi/Ondaschema\...\schema.qmx)"},
        {R"(C:\Programmi\Ondaschema\Progetti\Cliente/schema.qmx)",
         R"(C:\Programmi\Ondaschema\.../schema.qmx)"},
        // A trailing separator gives no empty last part.
        {R"(C:\Programmi\Ondaschema\Progetti\Cliente\)", R"(C:\Programmi\Ondaschema\...\Cliente)"},
        // Adjacent separators give an empty part, which counts like any other.
        {"//server/condivisa/Ondaschema/Progetti/schema.qmx", "//server/condivisa/.../schema.qmx"},
    };
    for (const auto& c : cases) {
        const QString shortened = ShortenPathForDisplay(c.Path);
        EXPECT_EQ(shortened, c.Expected) << c.Path.toStdString();
    }
}

TEST(ShortenPathForDisplay, CountsCharactersNotBytesOrCodeUnits) {
    // 40 accented characters (80 bytes in UTF-8): unchanged.
    const QString accented = "/" + QString(19, QChar(0xE8)) + "/" + QString(19, QChar(0xF9));
    // Guards the test itself: the path has to sit exactly at the limit, or the check below would
    // say nothing about it.
    ASSERT_EQ(accented.size(), 40);
    EXPECT_EQ(ShortenPathForDisplay(accented), accented);

    // Characters outside the basic plane are one character each (two UTF-16 code units).
    const QString clef = QString::fromUcs4(U"\U0001D11E", 1);
    QString wide = "/a/";
    for (int i = 0; i < 30; ++i)
        wide += clef;
    // The path has 33 characters but 63 code units, so a count of code units would shorten it.
    // This check makes sure that the two counts fall on different sides of the limit.
    ASSERT_GT(wide.size(), 40);
    EXPECT_EQ(ShortenPathForDisplay(wide), wide);

    // Cutting at 37 characters never splits a character in two.
    QString longName;
    for (int i = 0; i < 50; ++i)
        longName += clef;
    const QString shortened = ShortenPathForDisplay("/a/" + longName);
    // UTF-32 has one element for each character, so the size is the number of characters shown: 5
    // for "/.../", 32 clefs and 3 dots make 40. QString::left counts code units, hence the 2 * 32
    // below.
    const std::u32string chars = shortened.toStdU32String();
    ASSERT_EQ(chars.size(), 40u);
    EXPECT_EQ(shortened, "/.../" + longName.left(2 * 32) + "...");
}

// ---------------------------------------------------------------------------------------------
// Temporary folder and opening files

// Restores one environment variable when it goes out of scope.
class TEnvGuard {
public:
    explicit TEnvGuard(const char* name)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FValue(qgetenv(name)) {}
    ~TEnvGuard() {
        // qgetenv gives an empty value both for an unset variable and for an empty one. The
        // separate flag keeps them apart, so a variable that was not set is removed again and not
        // left empty.
        if (FHad)
            qputenv(FName, FValue);
        else
            qunsetenv(FName);
    }

private:
    // The pointer alone is kept, so the name has to outlive the guard; the guards here are given
    // string literals.
    const char* FName;
    bool FHad;
    QByteArray FValue;
};

// The path from TMPDIR is tried without and with its own trailing separator. Both must give
// exactly one at the end, so that a file name can be appended directly.
TEST(GetTempFolder, TheSystemFolderWithATrailingSeparator) {
    TEnvGuard guard("TMPDIR");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(GetTempFolder(), dir.path() + "/");
    qputenv("TMPDIR", QFile::encodeName(dir.path() + "/"));
    EXPECT_EQ(GetTempFolder(), dir.path() + "/");
}

// Googletest makes a new fixture object for each test, so the tests share neither folders nor the
// output file, and the output of one cannot be taken for that of another.
class ShellOpenFileTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on both
    // folders. FOutput has to be set before WriteRecorder, which puts its path into the script.
    void SetUp() override {
        ASSERT_TRUE(FBin.isValid());
        ASSERT_TRUE(FWork.isValid());
        FOutput = FWork.filePath("opened.txt");
    }

    // A script that records its working folder and its arguments, one a line.
    void WriteRecorder(const QString& path) {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The existence of FOutput is the sign that Recorded waits for. The script therefore
        // writes to a second file and renames it at the end, so that a half-written output is not
        // read.
        const QString tmp = FOutput + ".part";
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + tmp + "' && mv '" + tmp +
                             "' '" + FOutput + "'\n")
                         .toUtf8());
        // The script has to be closed before it is started: its text must be on disk, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The recorder's lines, waiting up to ten seconds for the detached process.
    QStringList Recorded() {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(FOutput) && timer.elapsed() < 10000)
            QThread::msleep(20);
        QFile file(FOutput);
        // After a timeout the file is missing and the list comes back empty, so the test fails in
        // its comparison and does not hang.
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // The newline after the last record leaves one empty piece at the end of the split. Just
        // that one is removed, so an empty last argument still shows.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    QString MakeDocument(const QString& name) {
        const QString path = FWork.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("text");
        return path;
    }

    // Declared first, so PATH is saved before a test changes it and restored after the folders are
    // gone, also when an assertion ends the test early.
    TEnvGuard FPathGuard{"PATH"};
    QTemporaryDir FBin;
    QTemporaryDir FWork;
    QString FOutput;
};

TEST_F(ShellOpenFileTest, DocumentGoesToTheDesktopOpener) {
    WriteRecorder(FBin.filePath("xdg-open"));
    // FBin comes first, so the recorder is found before an installed xdg-open. The system folders
    // stay in PATH because the script needs mv.
    qputenv("PATH", QFile::encodeName(FBin.path()) + ":/usr/bin:/bin");
    const QString document = MakeDocument("my document.pdf");
    EXPECT_TRUE(ShellOpenFile(document, "", FWork.path(), 1));
    // The shell may report the real path of its working folder, so symbolic links in the temporary
    // path are resolved before the comparison. The document, with the space in its name, has to
    // arrive as one argument.
    EXPECT_EQ(Recorded(), (QStringList{QDir(FWork.path()).canonicalPath(), document}));
}

// An executable file is started directly with its parameter string split into arguments: double
// quotes hold a part with spaces together and are themselves dropped. The script lies in FWork but
// is given FBin as working folder, so the first line shows that the folder passed in is the one
// used.
TEST_F(ShellOpenFileTest, ProgramRunsWithItsParameters) {
    const QString installer = FWork.filePath("setup installer.sh");
    WriteRecorder(installer);
    qputenv("PATH", QFile::encodeName(FBin.path()) + ":/usr/bin:/bin"); // no xdg-open there
    EXPECT_TRUE(ShellOpenFile(installer, "/S /a /lib \"/tmp/lib setup.sh\"", FBin.path(), 1));
    EXPECT_EQ(Recorded(),
              (QStringList{QDir(FBin.path()).canonicalPath(), "/S", "/a", "/lib", "/tmp/lib setup.sh"}));
}

TEST_F(ShellOpenFileTest, MissingOpenerNeitherBlocksNorThrows) {
    qputenv("PATH", QFile::encodeName(FBin.path())); // an empty folder
    const QString document = MakeDocument("help.html");
    QElapsedTimer timer;
    timer.start();
    // Starts as true, so that the check below proves the call returned false and did not just
    // leave the variable alone.
    bool started = true;
    EXPECT_NO_THROW(started = ShellOpenFile(document, "", "", 1));
    EXPECT_FALSE(started);
    EXPECT_FALSE(ShellOpenFile("", "", "", 1));
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace

// ---- copies of objects that copy through Clone

namespace {

// An object copied only through Clone, which counts the clones made.
class TCloneable {
public:
    // The counter belongs to the caller and is handed on to each clone, so it counts over the
    // whole chain of copies and has to outlive them.
    explicit TCloneable(int value, int* clones) : Value(value), FClones(clones) {}
    std::unique_ptr<TCloneable> Clone() const {
        ++*FClones;
        return std::make_unique<TCloneable>(Value, FClones);
    }
    int Value;

private:
    int* FClones;
};

} // namespace

// The counter shows when an object is cloned: once from the original, once for b and once when b
// is filled again, which makes 3. Emptying, assigning to itself, releasing and copying an empty
// holder must add nothing.
TEST(CopyOf, EachCopyHoldsAnObjectOfItsOwn) {
    int clones = 0;
    const TCloneable original(7, &clones);
    TCopyOf<TCloneable> a(original);
    EXPECT_EQ(clones, 1);
    TCopyOf<TCloneable> b = a;
    ASSERT_TRUE(b);
    EXPECT_NE(b.Get(), a.Get());
    b->Value = 8;
    EXPECT_EQ(a->Value, 7);

    TCopyOf<TCloneable> empty;
    b = empty; // an empty copy empties
    EXPECT_FALSE(b);
    b = a;
    EXPECT_EQ(b->Value, 7);
    EXPECT_NE(b.Get(), a.Get());
    const TCloneable* held = a.Get();
    // The reference leads to the same holder, so the next line is a copy assignment whose source
    // is its own target. One that dropped its object before cloning would lose it here.
    const TCopyOf<TCloneable>& self = a;
    a = self; // assigned to itself it keeps its object
    EXPECT_EQ(a.Get(), held);
    EXPECT_EQ(clones, 3);

    // Release hands over the very object that was held, without a clone, and leaves the holder
    // empty.
    std::unique_ptr<TCloneable> released = a.Release();
    EXPECT_EQ(released.get(), held);
    EXPECT_FALSE(a);
    const TCopyOf<TCloneable> copyOfEmpty = a;
    EXPECT_FALSE(copyOfEmpty);
    EXPECT_EQ(clones, 3);
}
