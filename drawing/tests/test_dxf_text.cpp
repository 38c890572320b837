// The reader of DXF text: lines and pairs, sections, numbers, decoding, refusals.

#include "DxfBuilder.h"
#include "DxfText.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// Builds small DXF files as bytes in memory, hands them to TDxfText, whose constructor does the
// reading, and checks what comes out. Pairs count from 0 and are reached either by index or
// through a cursor that stands before the first pair until Next is called. Bytes that are no text
// DXF make the constructor throw, while a damaged pair further on only ends the reading, keeps the
// pairs before it and leaves a StopReason. The last tests turn raw values into Unicode text and
// check DiameterToCp1252, which needs no reader.
QByteArray SmallFile(const QByteArray& eol, bool pad) {
    return TDxfBuilder(eol, pad).Section("ENTITIES").Line("0", 1.5, 2, 3, 4).EndSection().Eof().Bytes();
}

struct TPairDump {
    int Code;
    QByteArray Value;
    int Line;
    bool operator==(const TPairDump&) const = default;
};

// Takes the trimmed values, so blanks around a value make no difference between two dumps, and
// copies the views into byte arrays of their own.
std::vector<TPairDump> Dump(const TDxfText& text) {
    std::vector<TPairDump> out;
    for (int i = 0; i < text.PairCount(); ++i)
        out.push_back({text.CodeAt(i), text.TrimmedAt(i).toByteArray(), text.LineAt(i)});
    return out;
}

} // namespace

TEST(DxfText, LineEndsAndPaddingGiveTheSamePairs) {
    const TDxfText reference(SmallFile("\r\n", true));
    ASSERT_EQ(reference.PairCount(), 13);
    EXPECT_EQ(reference.StopReason(), QString());
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    QByteArray trailing = SmallFile("\n", false);
    // The pattern needs a line end in front, so the very first code line stays as it is. The layer
    // value "0" under code 8 matches too, which does no harm because Dump trims values.
    trailing.replace("\n0\n", "\n0 \n"); // code lines with a trailing blank
    QByteArray noFinalEnd = SmallFile("\n", true);
    // Cuts only the closing line feed, so the value of the last pair ends with the data and must
    // still count as a line.
    noFinalEnd.chop(1);
    const TCase cases[] = {
        {"LF", SmallFile("\n", true)},
        {"CR", SmallFile("\r", true)},
        {"unpadded codes", SmallFile("\r\n", false)},
        {"codes with trailing blanks", trailing},
        {"last line without end", noFinalEnd},
    };
    for (const TCase& c : cases) {
        const TDxfText text(c.Bytes);
        std::vector<TPairDump> a = Dump(reference), b = Dump(text);
        // A fatal check, since the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(a.size(), b.size()) << c.Name;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].Code, b[i].Code) << c.Name << i;
            EXPECT_EQ(a[i].Value, b[i].Value) << c.Name << i;
            // Line numbers must agree as well: a CR LF counts as one line end, just like a lone CR
            // or LF.
            EXPECT_EQ(a[i].Line, b[i].Line) << c.Name << i;
        }
    }
}

TEST(DxfText, ValuesKeepTheirLineAndLength) {
    const QByteArray longValue(400, 'x');
    QByteArray bytes = TDxfBuilder("\n").Section("ENTITIES").Pair(0, "TEXT").Pair(1, longValue).Bytes();
    // The length is given because the text holds a NUL, at which a plain C string would end: 4 + 8
    // + 4 + 7 = 23 bytes, two more pairs after the first four.
    bytes += QByteArray("  1\nab\0cd  \n  0\nENDSEC\n", 23);
    const TDxfText text(bytes);
    ASSERT_EQ(text.PairCount(), 6);
    EXPECT_EQ(text.RawAt(3).size(), 400); // longer than 255 characters: whole
    EXPECT_EQ(text.LineAt(3), 7);
    EXPECT_EQ(text.RawAt(4), QByteArrayView("ab cd  ")); // NUL reads as a blank, trailing blanks kept
    EXPECT_EQ(text.TrimmedAt(4), QByteArrayView("ab cd"));
    EXPECT_EQ(text.TextAt(4), QStringLiteral("ab cd  "));
}

TEST(DxfText, AnInvalidCodeLineEndsThePairsWithItsReason) {
    QByteArray bytes = TDxfBuilder("\n").Section("ENTITIES").Pair(0, "POINT").Bytes();
    bytes += "\n\n 10\n1.0\n1x\n2.0\n 20\n3.0\n";
    const TDxfText text(bytes);
    EXPECT_EQ(text.PairCount(), 4); // empty code lines passed over, reading ends at "1x"
    EXPECT_EQ(text.StopReason(), QStringLiteral("line 11 is not a group code"));
    // Counts the lines of the whole data, also those after the line where the pairs ended.
    EXPECT_EQ(text.LineCount(), 14);
    EXPECT_EQ(text.Sections().size(), 1u);
    EXPECT_EQ(text.Sections()[0].End, 4); // no ENDSEC: the section reaches the end

    // A valid code with nothing after it makes no pair: the two pairs of the section header
    // remain, and the reason names the line of the code.
    const TDxfText missing(TDxfBuilder("\n").Section("ENTITIES").Raw("  0\n").Bytes());
    EXPECT_EQ(missing.PairCount(), 2);
    EXPECT_EQ(missing.StopReason(), QStringLiteral("the value of the group code at line 5 is missing"));
}

TEST(DxfText, CursorPushBackAndMarks) {
    TDxfText text(SmallFile("\n", true));
    EXPECT_EQ(text.Code(), -2);
    ASSERT_TRUE(text.Next());
    EXPECT_EQ(text.Code(), 0);
    EXPECT_TRUE(text.Is("SECTION"));
    ASSERT_TRUE(text.Next());
    // A mark is the index of the pair the following Next will deliver, here 2, the LINE pair after
    // SECTION and its name.
    const int mark = text.Mark();
    ASSERT_TRUE(text.Next());
    EXPECT_TRUE(text.IsNoCase("line"));
    text.PushBack();
    // PushBack steps back one pair, so the mark is again what it was before the last Next.
    EXPECT_EQ(text.Mark(), 2);
    ASSERT_TRUE(text.Next());
    EXPECT_TRUE(text.Is("LINE")); // the same pair again
    ASSERT_TRUE(text.Next());
    EXPECT_EQ(text.Code(), 8);
    text.ReturnToMark(mark);
    ASSERT_TRUE(text.Next());
    EXPECT_TRUE(text.Is("LINE"));
    while (text.Next()) {
    }
    // Past the end the code is -2, as before the first Next, and further calls of Next keep
    // failing.
    EXPECT_EQ(text.Code(), -2);
    EXPECT_FALSE(text.Next());
    EXPECT_EQ(text.Index(), -1);
}

TEST(DxfText, NumbersUseAPointWhateverTheLocale) {
    struct TCase {
        const char* Text;
        bool Ok;
        double Value;
    };
    // Blanks around a number are accepted, blanks inside are not. A decimal comma, "nan" and
    // 1e400, which exceeds the range of a double, are refused.
    const TCase cases[] = {
        {"1.5", true, 1.5},  {" -2.25 ", true, -2.25}, {"+3", true, 3},   {"1E+02", true, 100},
        {"1,5", false, 0},   {"", false, 0},           {"abc", false, 0}, {"nan", false, 0},
        {"1e400", false, 0}, {"12 3", false, 0},
    };
    for (const TCase& c : cases) {
        // None of the expected values is -99, so a call that reports success without storing a
        // number fails the comparison.
        double d = -99;
        EXPECT_EQ(TDxfText::ToDouble(QByteArrayView(c.Text), d), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(d, c.Value) << c.Text;
        }
    }
    int64_t n = 0;
    EXPECT_TRUE(TDxfText::ToInteger(QByteArrayView("  256 "), n));
    EXPECT_EQ(n, 256);
    EXPECT_FALSE(TDxfText::ToInteger(QByteArrayView("2.5"), n));
    // Twenty digits exceed the largest int64_t, 9223372036854775807: the call must refuse instead
    // of wrapping or clamping.
    EXPECT_FALSE(TDxfText::ToInteger(QByteArrayView("99999999999999999999"), n));
}

TEST(DxfText, SectionsAreIndexedWhereverTheyStand) {
    const QByteArray bytes = TDxfBuilder("\n")
                                 .Section("ENTITIES")
                                 .Line("0", 0, 0, 1, 1)
                                 .EndSection()
                                 .Section("CLASSES")
                                 .Pair(0, "CLASS")
                                 .Pair(1, "ACDBDICTIONARYWDFLT")
                                 .EndSection()
                                 .Header("AC1015", 0, 0, 10, 10)
                                 .Section("objects")
                                 .Pair(0, "DICTIONARY")
                                 .EndSection()
                                 .Eof()
                                 .Bytes();
    const TDxfText text(bytes);
    ASSERT_EQ(text.Sections().size(), 4u);
    EXPECT_EQ(text.Sections()[0].Name, QStringLiteral("ENTITIES"));
    // Written as "objects" in the data: section names are stored in capitals.
    EXPECT_EQ(text.Sections()[3].Name, QStringLiteral("OBJECTS"));
    const TDxfSectionSpan* entities = text.FindSection(QStringLiteral("ENTITIES"));
    ASSERT_NE(entities, nullptr);
    // Pairs 0 and 1 are SECTION and the name, so the content begins at 2. End is the index of the
    // ENDSEC pair itself, one past the last content pair.
    EXPECT_EQ(entities->Begin, 2);
    EXPECT_TRUE(text.CodeAt(entities->End) == 0 && text.TrimmedAt(entities->End) == QByteArrayView("ENDSEC"));
    EXPECT_EQ(text.FindSection(QStringLiteral("BLOCKS")), nullptr);
    // The version is found although HEADER comes third, after the entities.
    EXPECT_EQ(text.Version(), QStringLiteral("AC1015"));
    EXPECT_FALSE(text.Utf8());
}

TEST(DxfText, BinaryAndForeignFilesAreRefused) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    };
    // The binary case gives its length because of the NULs at its end: 18 + 2 + 1 + 3 = 24 bytes.
    // The last case has well-formed pairs, but without a section they are refused too.
    const TCase cases[] = {
        {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24), "binary DXF"},
        {"text", QByteArray("Hello world\nthis is no drawing\n"), "not a DXF file"},
        {"empty", QByteArray(), "not a DXF file"},
        {"pairs without sections", TDxfBuilder().Pair(0, "LINE").Pair(8, "0").Bytes(), "not a DXF file"},
    };
    for (const TCase& c : cases) {
        try {
            TDxfText text(c.Bytes);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Reason))) << c.Name << ": " << e.what();
        }
    }
    try {
        TDxfText::FromFile(QStringLiteral("/nonexistent/drawing.dxf"));
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("does not exist"))) << e.what();
    }
}

TEST(DxfText, TextsDecodeByVersionAndCodePage) {
    const QString expected = QStringLiteral("Caff\u00E8 \u20AC 5 \u00B0C \u2300");
    auto file = [](const char* version, const char* codePage, const QByteArray& value) {
        TDxfBuilder b("\n");
        b.Section("HEADER").Pair(9, "$ACADVER").Pair(1, version);
        // A null code page leaves the variable out of the header altogether.
        if (codePage) b.Pair(9, "$DWGCODEPAGE").Pair(3, codePage);
        return b.EndSection().Section("ENTITIES").Pair(0, "TEXT").Pair(1, value).EndSection().Eof().Bytes();
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Encoding;
    };
    // The first case names ANSI_1252 yet decodes as UTF-8, so the version outweighs the code page
    // there. The diameter sign has no byte in windows-1252 and is written as an escape. Literals
    // are split before "C" because a hex escape would take that letter as one more digit.
    const TCase cases[] = {
        {"2007 UTF-8", file("AC1021", "ANSI_1252", expected.toUtf8()), "UTF-8"},
        {"2000 cp1252",
         file("AC1015", "ANSI_1252",
              QByteArray("Caff\xE8 \x80 5 \xB0"
                         "C \\U+2300")),
         "windows-1252"},
        {"R12 without code page",
         file("AC1009", nullptr,
              QByteArray("Caff\xE8 \x80 5 \xB0"
                         "C \\U+2300")),
         "windows-1252"},
        {"2018 UTF-8 with escape",
         file("AC1032", nullptr,
              QByteArray("Caff\\U+00E8 \xE2\x82\xAC 5 \xC2\xB0"
                         "C \\u+2300")),
         "UTF-8"},
    };
    for (const TCase& c : cases) {
        const TDxfText text(c.Bytes);
        EXPECT_EQ(text.EncodingName(), QLatin1String(c.Encoding)) << c.Name;
        const TDxfSectionSpan* e = text.FindSection(QStringLiteral("ENTITIES"));
        ASSERT_NE(e, nullptr);
        // Begin is the TEXT pair with code 0, the next one holds the value under code 1.
        EXPECT_EQ(text.TextAt(e->Begin + 1), expected) << c.Name;
    }
    // Another code page, when the machine's Qt knows it.
    if (QStringDecoder("windows-1251").isValid()) {
        // The same byte E8 that is an accented e in windows-1252 must come out as a Cyrillic
        // letter here.
        const TDxfText text(file("AC1015", "ANSI_1251", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")));
        EXPECT_EQ(text.EncodingName(), QStringLiteral("windows-1251"));
        EXPECT_EQ(text.TextAt(text.FindSection(QStringLiteral("ENTITIES"))->Begin + 1),
                  QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"));
    }
    // An escape needs four hex digits: 00B1 becomes the plus-minus sign, while "\U+12" has only
    // two before the backslash and stays, as does "\P".
    EXPECT_EQ(TDxfText::ResolveUnicodeEscapes(QStringLiteral("a\\U+00B1b\\U+12\\P")),
              QStringLiteral("a\u00B1b\\U+12\\P"));
}

// Both diameter signs become the slashed O; a text without them is handed back shared, not
// copied (a sheet's labels keep one text with their model).
TEST(DxfText, DiameterSignsBecomeTheSlashedO) {
    EXPECT_EQ(DiameterToCp1252(QStringLiteral("\u2300 10 / \u2205 5")),
              QStringLiteral("\u00D8 10 / \u00D8 5"));
    // repeated() builds the string in a buffer of its own, so the sharing check below concerns
    // allocated data and not the static data of a literal.
    const QString plain = QStringLiteral("Derivatore 4 uscite").repeated(2);
    const QString same = DiameterToCp1252(plain);
    EXPECT_EQ(same, plain);
    EXPECT_TRUE(same.isSharedWith(plain));
    const QString signed_ = QStringLiteral("Cavo \u2300").repeated(2);
    const QString changed = DiameterToCp1252(signed_);
    EXPECT_EQ(changed, QStringLiteral("Cavo \u00D8Cavo \u00D8"));
    // The source must keep its signs: the replacement works on a separate buffer, not on one
    // shared with the caller.
    EXPECT_EQ(signed_, QStringLiteral("Cavo \u2300Cavo \u2300"));
}
