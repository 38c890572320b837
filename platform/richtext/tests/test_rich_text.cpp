// Rich text: our RTF reader and writer (attributes, paragraphs, characters, skipped and opaque
// groups, bounds) and the rich-edit model over it (selection attributes, lines, streams, URL
// detection).

#include "RichEdit.h"
#include "RichTextFormat.h"
#include "Rtf.h"
#include "Stream.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Every character attribute of the subset, a centred paragraph, bullets, a list numbered
// from 5, \u characters and cp1252 bytes.
const QByteArray FullRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1\\fcharset0 "
    "Courier New;}{\\f2\\fcharset204 Times;}}\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
    "{\\*\\generator Some writer;}\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 "
    "{\\b bold}{\\i  italic}{\\ul  under}{\\uldb  double}{\\strike  strike}{\\cf1  red}{\\highlight2  back}"
    "{\\f1\\fs30  mono}{\\super  sup}{\\sub  sub}{\\up6  up}{\\expndtw40  wide}{\\kerning24  kern}"
    "{\\lang1040  it}{\\scaps  small}{\\caps  caps}{\\v  hidden}{\\outl  outl}{\\shad  shad}{\\embo  embo}"
    "{\\impr  impr}{\\animtext3  anim}\\par\n"
    "\\pard{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}bullet\\par\n"
    "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart5\\pnindent0{\\pntxta.}}five\\par six\\par\n"
    "\\pard\\qj euro \\u8364?, caff\\'e8, {\\f2 \\'c6}\\par\n"
    "}\n";

// The format of the character at a position.
QTextCharFormat FormatAt(const QTextDocument& document, const QString& word) {
    const int at = document.toPlainText().indexOf(word);
    EXPECT_GE(at, 0) << word.toStdString();
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

TEST(Rtf, ReadsEveryAttributeOfTheSubset) {
    TRichEditEx editor;
    editor.SetRtf(FullRtf);
    const QTextDocument& d = editor.Document();
    ASSERT_EQ(editor.WideLines().Strings(),
              (QStringList{"bold italic under double strike red back mono sup sub up wide kern it small caps hidden outl "
                           "shad embo impr anim",
                           "bullet", "five", "six", QStringLiteral("euro \u20ac, caff\u00e8, \u0416")}));

    auto select = [&](const QString& word) {
        const int at = int(d.toPlainText().indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))));
        editor.SetSelection(at, int(word.size()));
        return &editor.SelAttributes();
    };
    EXPECT_TRUE(select("bold")->Bold());
    EXPECT_EQ(select("bold")->Weight(), 700);
    EXPECT_EQ(select("bold")->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(select("bold")->Size(), 10);
    EXPECT_EQ(select("bold")->Color(), clWindowText);
    EXPECT_EQ(select("bold")->BackColor(), clNoColor);
    EXPECT_TRUE(select("italic")->Italic());
    EXPECT_EQ(select("under")->UnderlineType(), 1);
    EXPECT_EQ(select("under")->Style(), (TFontStyle{false, false, true, false}));
    EXPECT_EQ(select("double")->UnderlineType(), 3);
    EXPECT_TRUE(select("strike")->StrikeOut());
    EXPECT_EQ(select("red")->Color(), 0x0000FFu);
    EXPECT_EQ(select("back")->BackColor(), 0xFF0000u);
    EXPECT_EQ(select("mono")->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(select("mono")->Pitch(), fpFixed);
    EXPECT_EQ(select("mono")->Size(), 15);
    EXPECT_EQ(select("sup")->SubscriptStyle(), 2);
    EXPECT_EQ(select("sub")->SubscriptStyle(), 1);
    EXPECT_DOUBLE_EQ(select("up")->Offset(), 3.0);
    EXPECT_DOUBLE_EQ(select("wide")->Spacing(), 2.0);
    EXPECT_DOUBLE_EQ(select("kern")->Kerning(), 12.0);
    EXPECT_EQ(select("it")->Language(), 1040);
    EXPECT_TRUE(select("small")->SmallCaps());
    EXPECT_TRUE(select("caps")->AllCaps());
    EXPECT_TRUE(select("hidden")->Hidden());
    EXPECT_TRUE(select("outl")->Outline());
    EXPECT_TRUE(select("shad")->Shadow());
    EXPECT_TRUE(select("embo")->Emboss());
    EXPECT_TRUE(select("impr")->Imprint());
    EXPECT_EQ(select("anim")->Animation(), 3);
    EXPECT_FALSE(select("anim")->Bold());

    const struct {
        int Block, Alignment, Numbering, Start;
    } paragraphs[] = {{0, 2, nbNone, 1}, {1, 0, nbBullets, 1}, {2, 0, nbNumbers, 5}, {3, 0, nbNumbers, 5}, {4, 3, nbNone, 1}};
    for (const auto& p : paragraphs) {
        editor.SetSelection(d.findBlockByNumber(p.Block).position(), 0);
        EXPECT_EQ(editor.Paragraph().Alignment(), p.Alignment) << p.Block;
        EXPECT_EQ(editor.Paragraph().Numbering(), p.Numbering) << p.Block;
        EXPECT_EQ(editor.Paragraph().NumberingStart(), p.Start) << p.Block;
    }
    // "five" and "six" form one list that Qt shows, the bullet another.
    ASSERT_NE(d.findBlockByNumber(2).textList(), nullptr);
    EXPECT_EQ(d.findBlockByNumber(2).textList(), d.findBlockByNumber(3).textList());
    EXPECT_NE(d.findBlockByNumber(1).textList(), d.findBlockByNumber(2).textList());
    EXPECT_EQ(d.findBlockByNumber(4).textList(), nullptr);
}

TEST(Rtf, WrittenContentReadsBackEqual) {
    TRichEditEx editor;
    editor.SetRtf(FullRtf);
    const QByteArray written = editor.Rtf();
    TRichEditEx back;
    back.SetRtf(written);
    EXPECT_EQ(back.Text(), editor.Text());
    EXPECT_EQ(back.Rtf(), written);
    // Every fragment keeps its format, every paragraph its own.
    QTextBlock a = editor.Document().begin(), b = back.Document().begin();
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        EXPECT_EQ(a.blockFormat().alignment(), b.blockFormat().alignment());
        EXPECT_EQ(a.blockFormat().intProperty(RichProp::Numbering), b.blockFormat().intProperty(RichProp::Numbering));
        EXPECT_EQ(a.blockFormat().intProperty(RichProp::NumberingStart),
                  b.blockFormat().intProperty(RichProp::NumberingStart));
        auto fa = a.begin(), fb = b.begin();
        for (; !fa.atEnd() && !fb.atEnd(); ++fa, ++fb) {
            EXPECT_EQ(fa.fragment().text(), fb.fragment().text());
            // Equal properties (the formats' own comparison also asks for the same order).
            EXPECT_EQ(fa.fragment().charFormat().properties(), fb.fragment().charFormat().properties())
                << fa.fragment().text().toStdString();
        }
        EXPECT_TRUE(fa.atEnd() && fb.atEnd());
    }
    EXPECT_FALSE(a.isValid() || b.isValid());
    // 8-bit characters of the Western fonts as \'hh, others as \u.
    EXPECT_TRUE(written.contains("caff\\'e8")) << written.toStdString();
    EXPECT_TRUE(written.contains("\\'80"));
    EXPECT_TRUE(written.contains("\\u1046?"));
}

TEST(Rtf, NeighboursThatWriteAlikeAreOneRun) {
    // Two pieces of text apart only in what RTF does not carry: written as one run, so that
    // written, read and written again the bytes are the same.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat first;
    first.setFontPointSize(8);
    QTextCharFormat second = first;
    second.setProperty(QTextFormat::UserProperty + 7, 1);
    cursor.insertText(QStringLiteral("epar"), first);
    cursor.insertText(QStringLiteral("bullet"), second);
    const QByteArray written = WriteRtf(document);
    EXPECT_TRUE(written.contains(" eparbullet}")) << written.toStdString();
    QTextDocument back;
    ReadRtf(written, back);
    EXPECT_EQ(WriteRtf(back), written);
}

TEST(Rtf, CharactersAndSkippedContent) {
    const struct {
        const char* Rtf;
        QString Text;
    } cases[] = {
        {"{\\rtf1 a\\u8364?b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1\\uc2 a\\u-4064\\'3f\\'3fb}", QStringLiteral("a\uf020b")},
        {"{\\rtf1\\uc0 a\\u233 b}", QStringLiteral("a\u00e9b")},
        {"{\\rtf1 {\\*\\unknown skip me}a\\unknownword12 b}", QStringLiteral("ab")},
        {"{\\rtf1 {\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}x}", QStringLiteral("x")},
        {"{\\rtf1 a\\tab b\\line c\\~d\\{\\}\\\\}", QStringLiteral("a\tb\u2028c\u00a0d{}\\")},
        {"{\\rtf1\\ansicpg1251 \\'c6}", QStringLiteral("\u0416")},
        {"{\\rtf1 \\'93q\\'94}", QStringLiteral("\u201cq\u201d")},
        {"{\\rtf1 a\r\nb}", QStringLiteral("ab")},
        // An object word inside a group it does not open: the rest of that group is no text.
        {"{\\rtf1 {\\x a\\object zz}b}", QStringLiteral("ab")},
        // Nor is one after a group inside it: that group's text is read, the rest skipped.
        {"{\\rtf1 {{c}\\object zz}b}", QStringLiteral("cb")},
        // An object inside the font or colour table is not a character of the text.
        {"{\\rtf1{\\fonttbl{\\f0 Arial;{\\object zz}}}{\\colortbl;{\\pict 00}}b}", QStringLiteral("b")},
        // Missing closing braces are forgiven; what follows the last one is not read.
        {"{\\rtf1 {\\b a", QStringLiteral("a")},
        {"{\\rtf1 a} b", QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        TRichEditEx editor;
        ReadRtf(QByteArray(c.Rtf), editor.Document());
        EXPECT_EQ(editor.Text(), c.Text) << c.Rtf;
    }
}

TEST(Rtf, ObjectsAndPicturesStayOpaqueGroups) {
    const QByteArray object = "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102\\bin2 {}}{\\result x}}";
    const QByteArray picture = "{\\pict\\pngblip 89504e47}";
    QTextDocument d;
    ReadRtf("{\\rtf1 a" + object + "b{\\*\\shppict" + picture + "}{\\nonshppict{\\pict\\wmetafile8 00}}c}", d);
    EXPECT_EQ(d.toPlainText(), QStringLiteral("a\ufffcb\ufffcc"));
    const QByteArray written = WriteRtf(d);
    EXPECT_TRUE(written.contains(object)) << written.toStdString();
    EXPECT_TRUE(written.contains(picture));
    TRtfWriteOptions noObjects;
    noObjects.WithObjects = false;
    EXPECT_FALSE(WriteRtf(d, noObjects).contains("\\object"));
}

TEST(Rtf, AGroupCutShortIsWrittenBackWhole) {
    // A \bin count beyond the text takes what there is, and a group the text ends inside is
    // closed: written, read and written again, the bytes are the same, the picture's count says
    // what it holds and no brace is added.
    const struct {
        QByteArray Rtf;
        QByteArray Group;
    } cases[] = {
        {"{\\rtf1 a{\\pict\\pngblip\\bin100 xyz}}", "{\\pict\\pngblip\\bin5 xyz}}}"},
        {"{\\rtf1 a{\\pict\\pngblip\\bin100 xyz", "{\\pict\\pngblip\\bin3 xyz}"},
        {"{\\rtf1 a{\\object\\objemb{\\*\\objdata 01\\bin9 z", "{\\object\\objemb{\\*\\objdata 01\\bin1 z}}"},
        {"{\\rtf1 a{\\pict\\wmetafile8 0102", "{\\pict\\wmetafile8 0102}"},
        // Whole groups stay as they are.
        {"{\\rtf1 a{\\pict\\pngblip\\bin2 {}}b}", "{\\pict\\pngblip\\bin2 {}}"},
    };
    for (const auto& c : cases) {
        QTextDocument once;
        ReadRtf(c.Rtf, once);
        EXPECT_EQ(once.toPlainText(), QStringLiteral("a\ufffc").append(c.Rtf.endsWith("b}") ? "b" : ""))
            << c.Rtf.toStdString();
        const QByteArray written = WriteRtf(once);
        EXPECT_TRUE(written.contains(c.Group)) << written.toStdString();
        QTextDocument twice;
        ReadRtf(written, twice);
        EXPECT_EQ(twice.toPlainText(), once.toPlainText()) << c.Rtf.toStdString();
        EXPECT_EQ(WriteRtf(twice), written) << c.Rtf.toStdString();
    }
}

TEST(Rtf, TextBeforeAnyFontIsInTheDefaultFont) {
    const QByteArray fonts = "{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1 Arial;}{\\f2\\fcharset204 Times;}}";
    const struct {
        QByteArray Rtf;
        const char* Word;
        const char* Font;
    } cases[] = {
        {"{\\rtf1\\ansi\\deff0" + fonts + "\\pard Hello default\\par\\f1 Hello arial\\par}", "default",
         "Courier New"},
        {"{\\rtf1\\ansi\\deff0" + fonts + "\\pard Hello default\\par\\f1 Hello arial\\par}", "arial",
         "Arial"},
        {"{\\rtf1\\ansi\\deff1" + fonts + "\\pard Hello default\\par}", "default", "Arial"},
        {"{\\rtf1\\ansi\\deff0" + fonts + "{\\b Hello bold}\\par}", "bold", "Courier New"},
        {"{\\rtf1\\ansi\\deff1" + fonts + "\\f0 Hello courier\\plain\\par Hello plain\\par}", "plain",
         "Arial"},
        // The default font's character set reads the 8-bit characters.
        {"{\\rtf1\\ansi\\deff2" + fonts + "\\'c6 Zhe}", "Zhe", "Times"},
    };
    for (const auto& c : cases) {
        QTextDocument d;
        ReadRtf(c.Rtf, d);
        EXPECT_EQ(FormatAt(d, QString::fromLatin1(c.Word)).fontFamilies().toStringList(),
                  QStringList{QString::fromLatin1(c.Font)})
            << c.Rtf.toStdString() << " " << c.Word;
    }
    QTextDocument cyrillic;
    ReadRtf(cases[5].Rtf, cyrillic);
    EXPECT_EQ(cyrillic.toPlainText(), QStringLiteral("\u0416 Zhe"));

    // Written back (by the model a report or a figure keeps), the default font keeps its number:
    // the text that relied on it still does, and writing again changes nothing.
    TRichEditEx editor;
    editor.SetRtf(cases[0].Rtf);
    const QByteArray written = editor.Rtf();
    EXPECT_TRUE(written.contains("\\deff0")) << written.toStdString();
    EXPECT_TRUE(written.contains("{\\f0\\fnil\\fcharset0 Courier New;}")) << written.toStdString();
    TRichEditEx back;
    back.SetRtf(written);
    EXPECT_EQ(FormatAt(back.Document(), QStringLiteral("default")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(back.Rtf(), written);
    // A text that relies on \deff0 and is added to the written one is still in that font.
    QByteArray appended = written;
    appended.insert(appended.lastIndexOf('}'), "\\par\\pard\\plain Hello added");
    QTextDocument added;
    ReadRtf(appended, added);
    EXPECT_EQ(FormatAt(added, QStringLiteral("added")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
}

TEST(Rtf, AGroupKeepsTheParagraphPropertiesItChanges) {
    // A word processor writes each list item after the first with a \pard inside its number's
    // group: the item keeps the indents given before the group.
    QTextDocument d;
    ReadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
            "\\pard\\fi-360\\li720\\qc\\sb60 {\\listtext\\pard\\plain\\f0 1.\\tab}One\\par "
            "{\\listtext\\pard\\plain\\f0 2.\\tab}Two\\par "
            "{\\pntext\\pard\\plain 3.\\tab}Three\\par "
            "{\\pard\\li1440 Four}\\par "
            "\\pard Five}",
            d);
    ASSERT_EQ(d.blockCount(), 5);
    for (int i = 0; i < 4; ++i) {
        const QTextBlockFormat f = d.findBlockByNumber(i).blockFormat();
        EXPECT_EQ(f.intProperty(RichProp::LeftIndent), 720) << i;
        EXPECT_EQ(f.intProperty(RichProp::FirstIndent), -360) << i;
        EXPECT_EQ(f.intProperty(RichProp::SpaceBefore), 60) << i;
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << i;
    }
    EXPECT_EQ(d.findBlockByNumber(1).blockFormat().stringProperty(RichProp::ListText),
              QStringLiteral("2.\t"));
    EXPECT_EQ(d.findBlockByNumber(2).blockFormat().stringProperty(RichProp::ListText),
              QStringLiteral("3.\t"));
    EXPECT_EQ(d.findBlockByNumber(4).blockFormat().intProperty(RichProp::LeftIndent), 0);
    // The old numbering's group numbers the paragraph it stands in.
    QTextDocument numbered;
    ReadRtf("{\\rtf1 \\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart7{\\pntxta.}}seven\\par}", numbered);
    EXPECT_EQ(numbered.begin().blockFormat().intProperty(RichProp::Numbering), int(nbNumbers));
    EXPECT_EQ(numbered.begin().blockFormat().intProperty(RichProp::NumberingStart), 7);
}

TEST(Rtf, HyperlinkFieldsBecomeLinks) {
    TRichEditEx editor;
    editor.SetRtf("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://example.org/a\"}}{\\fldrslt{\\ul here}}} now}");
    EXPECT_EQ(editor.Text(), QStringLiteral("see here now"));
    QStringList clicked;
    editor.OnURLClick = [&](const QString& url) { clicked << url; };
    editor.ClickAt(5);
    editor.ClickAt(1);
    EXPECT_EQ(clicked, QStringList{"here"});
    const QTextCharFormat f = FormatAt(editor.Document(), QStringLiteral("here"));
    EXPECT_EQ(f.anchorHref(), QStringLiteral("http://example.org/a"));
    EXPECT_TRUE(editor.Rtf().contains("HYPERLINK \"http://example.org/a\""));
}

// The RTF of a text read and written again.
QByteArray Rewritten(const QByteArray& rtf) {
    QTextDocument document;
    ReadRtf(rtf, document);
    return WriteRtf(document);
}

TEST(Rtf, ARewriteWritesTheSameAgain) {
    // What a rewrite writes reads back as it was written, so that a figure's rich text does not
    // change on every save: font names holding what no name keeps (control bytes, a NUL),
    // fonts apart only in such bytes, rows whose edges go beyond the furthest length or that
    // hold more cells than defined in too little room for their gaps.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Ar\x01ial;}{\\f1 Arial\x1f;}{\\f2 \x02";
    const QByteArray controlNames = head + QByteArray(1, '\0') + "\x03;}{\\f3 Cour\\'01ier New;}}"
                                           "\\f0 a{\\f1 b}{\\f2 c}{\\f3 d}\\par}";
    const QByteArray cases[] = {
        controlNames,
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx-2147483648\\cellx2147483647\\cellx0 "
        "a\\cell b\\cell c\\cell d\\cell\\row}",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\trgaph100\\cellx1000\\cellx1100 "
        "a\\cell b\\cell c\\cell d\\cell\\row}",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\trgaph5000 a\\cell b\\cell\\row}",
        // A picture the text ends inside, just after a backslash (the closing braces the group
        // is given must not follow it).
        "{\\rtf1\\ansi a {\\pict\\pngblip{\\*\\x 89504e47\\",
        // A font name with characters beyond the code page, which the writer writes as \\u.
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Ari\xa7\xaa\xaa" "al;}{\\f1 Mono\\u1028?;}}\\f0 a{\\f1 b}\\par}",
        // An object in a font and colour no text has (the object is written without them).
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\f0 a{\\f1\\cf1{\\object\\objemb{\\*\\objdata 01}}}b\\par}",
        // List items that begin with an object (written without the size around it), with and
        // without text after it.
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\listtext\\fs20 1.\\tab}\\fs20{\\object\\objemb{\\*\\objdata 01}}"
        "\\par{\\listtext\\fs20 2.\\tab}{\\object\\objemb{\\*\\objdata 01}}\\fs30 b\\par}",
        // A list item's number in another font than its text, which is in a symbol font.
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
        "\\pard\\fi-360\\li720{\\pntext\\f0 \\'b7\\tab}\\f1 abc\\par}",
        // ... and in no font of its own (the font it names is not in the table).
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f1\\fnil\\fcharset2 Symbol;}}"
        "\\pard\\fi-360\\li720{\\pntext\\f0 \\'b7\\tab}\\f1 abc\\par}",
        // Font names of 8-bit characters in fonts of other character sets than the default's,
        // before and after the default font in the table.
        "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0 Caf\\'e9;}{\\f1\\fcharset161 Tahoma;}}\\pard\\f0 one\\par}",
        "{\\rtf1\\ansi{\\fonttbl{\\f1 A\\'c8;}{\\f0\\fcharset204 B;}}\\f1 x\\par}",
        // Letter spacing and offsets at and beyond what the written words hold.
        "{\\rtf1\\ansi\\expnd7000 x{\\expnd-7000 y}{\\expndtw-40000 z}{\\dn-32768 u}{\\up-32768 v}\\par}",
        // A font name of bytes after an unknown word, then the same font again in Cyrillic.
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcha\xc8\xc8\xc8rset0 Arial;}"
        "{\\f0\\fprq1\\fcharset204 Cre}{\\colortbl ;\\rp\\dl*ef{\\ldinst{HYPERLINK \"http://|\"}}{\\fldrslt x}}"
        "{\\object\\objemb{\\*\\objdata 01\\bin2 {}}}}}",
    };
    for (const QByteArray& rtf : cases) {
        const QByteArray once = Rewritten(rtf);
        EXPECT_EQ(Rewritten(once), once) << rtf.toStdString();
    }
    // A list item made in the editor, whose paragraph starts in another size than its text:
    // the number is written in the text's size, as it is shown.
    QTextDocument item;
    QTextCursor itemCursor(&item);
    QTextBlockFormat listed;
    listed.setProperty(RichProp::ListText, QStringLiteral("1.\t"));
    QTextCharFormat large, small;
    large.setFontPointSize(20);
    small.setFontPointSize(8);
    itemCursor.setBlockFormat(listed);
    itemCursor.setBlockCharFormat(large);
    itemCursor.insertText(QStringLiteral("a"), small);
    const QByteArray itemRtf = WriteRtf(item);
    EXPECT_TRUE(itemRtf.contains("{\\listtext\\f0\\fs16 1.")) << itemRtf.toStdString();
    EXPECT_EQ(Rewritten(itemRtf), itemRtf);
    // The fonts apart only in control bytes are one; a name of nothing but them names no font.
    const QByteArray names = Rewritten(controlNames);
    EXPECT_EQ(names.count(" Arial;}"), 1) << names.toStdString();
    EXPECT_TRUE(names.contains(" Courier New;}")) << names.toStdString();
    EXPECT_FALSE(names.contains(" ;}")) << names.toStdString();
    // A name's \\u characters are the name's.
    QTextDocument unicodeNames;
    ReadRtf(cases[5], unicodeNames);
    EXPECT_EQ(FormatAt(unicodeNames, QStringLiteral("b")).fontFamilies().toStringList().value(0),
              QStringLiteral("Mono") + QChar(0x0404));
    // No cell of the extreme row is left without width.
    QTextDocument extreme;
    ReadRtf(cases[1], extreme);
    for (QTextBlock block = extreme.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(RichProp::TableRow)) continue;
        EXPECT_GT(block.blockFormat().intProperty(RichProp::CellRight),
                  block.blockFormat().intProperty(RichProp::CellLeft));
    }
    // Names given in the document: one that holds ";" or is longer than a font table keeps is
    // written as it will read back.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat semicolon, longName;
    semicolon.setFontFamilies({QStringLiteral("Ari;al")});
    longName.setFontFamilies({QStringLiteral("  ") + QString(300, u'L') + QStringLiteral(" ")});
    cursor.insertText(QStringLiteral("a"), semicolon);
    cursor.insertText(QStringLiteral("b"), longName);
    const QByteArray written = WriteRtf(document);
    EXPECT_TRUE(written.contains(" Ari;}")) << written.toStdString();
    EXPECT_TRUE(written.contains(' ' + QByteArray(256, 'L') + ";}")) << written.toStdString();
    EXPECT_EQ(Rewritten(written), written);
    // Rows with room for their cells are written as before: four cells in two defined share the
    // last one evenly.
    EXPECT_TRUE(Rewritten("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\trgaph10\\cellx1000\\cellx4000 "
                          "a\\cell b\\cell c\\cell d\\cell\\row}")
                    .contains("\\cellx1000\\cellx2000\\cellx3000\\cellx4000"));
}

TEST(Rtf, SpaceAndBreakControlsKeepWordsApart) {
    // Each control between two words, and the text it reads as (paragraphs apart by U+2029, as
    // the document's raw text has them); written and read back, the same.
    const struct {
        const char* Body;
        std::u16string_view Text;
    } cases[] = {
        {"alpha\\emspace beta", u"alpha\u2003beta"},
        {"alpha\\enspace beta", u"alpha\u2002beta"},
        {"alpha\\qmspace beta", u"alpha\u2005beta"},
        {"alpha\\~beta", u"alpha\u00a0beta"},
        {"one\\line two", u"one\u2028two"},
        {"one\\softline two", u"one\u2028two"},
        {"one\\lbr0 two", u"one\u2028two"},
        {"one\\lbr3 two", u"one\u2028two"},
        {"one\\par two", u"one\u2029two"},
        {"one\\sect two", u"one\u2029two"},
        {"one\\page two", u"one\u2029two"},
        {"one\\column two", u"one\u2029two"},
        {"\\sectd\\pard\\plain\\f0\\fs20 End of section one.\\sect \\sectd\\sbknone\\pard\\plain\\f0\\fs20 Start of "
         "section two.\\par",
         u"End of section one.\u2029Start of section two.\u2029"},
        // In a cell, the paragraphs stay in the cell.
        {"\\trowd\\cellx1440 \\pard\\intbl one\\page two\\cell\\row", u"one\u2029two"},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + QByteArray(c.Body) + "}";
        QTextDocument document;
        ReadRtf(rtf, document);
        const QString expected = QString::fromUtf16(c.Text.data(), qsizetype(c.Text.size()));
        EXPECT_EQ(document.toRawText(), expected) << c.Body;
        const QByteArray once = WriteRtf(document);
        QTextDocument back;
        ReadRtf(once, back);
        EXPECT_EQ(back.toRawText(), expected) << c.Body << "\n" << once.toStdString();
        EXPECT_EQ(WriteRtf(back), once) << c.Body;
    }
    // A paragraph in a cell that a break ends is in the cell.
    QTextDocument cell;
    ReadRtf("{\\rtf1\\ansi\\trowd\\cellx1440 \\pard\\intbl one\\page two\\cell\\row}", cell);
    EXPECT_EQ(cell.begin().blockFormat().intProperty(RichProp::TableRow),
              cell.begin().next().blockFormat().intProperty(RichProp::TableRow));
    EXPECT_TRUE(cell.begin().blockFormat().hasProperty(RichProp::TableRow));
}

TEST(Rtf, AListNumberTakesTheFirstVisibleRunsFormatInItsOwnFont) {
    const QByteArray fonts = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}"
                             "{\\f2 Courier New;}}\n";
    // An item that begins with hidden text: its number is in the visible text's format, and so
    // written.
    QTextDocument hidden;
    ReadRtf(fonts + "\\pard\\fi-360\\li720{\\pntext\\f0 1.\\tab}{\\v secret }\\fs30 visible one\\par"
                    "\\pard\\fi-360\\li720{\\listtext\\f0 2.\\tab}\\fs30{\\v secret}\\par}",
            hidden);
    const QTextCharFormat first = ListNumberFormat(hidden.begin());
    EXPECT_FALSE(first.boolProperty(RichProp::Hidden));
    EXPECT_EQ(first.fontPointSize(), 15);
    // An item of nothing but hidden text: the document's default format.
    EXPECT_FALSE(ListNumberFormat(hidden.begin().next()).boolProperty(RichProp::Hidden));
    const QByteArray hiddenRtf = WriteRtf(hidden);
    EXPECT_TRUE(hiddenRtf.contains("{\\listtext\\f0\\fs30 1.\\tab }")) << hiddenRtf.toStdString();
    EXPECT_FALSE(QRegularExpression(QStringLiteral("listtext[^ ]*\\\\v"))
                     .match(QString::fromLatin1(hiddenRtf))
                     .hasMatch())
        << hiddenRtf.toStdString();
    // An item whose text is in a symbol font, its number in another: the number keeps its font
    // (and its text), in the text's size, on the page and written.
    QTextDocument symbol;
    ReadRtf(fonts + "\\pard\\fi-360\\li720{\\pntext\\f0\\fs16 \\'b7\\tab}\\f1\\fs24 abc\\par"
                    "\\pard\\fi-360\\li720{\\pntext\\f1 \\'b7\\tab}\\f2 def\\par}",
            symbol);
    const QTextCharFormat dot = ListNumberFormat(symbol.begin());
    EXPECT_EQ(dot.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(dot.intProperty(RichProp::Charset), 0);
    EXPECT_EQ(dot.fontPointSize(), 12);
    EXPECT_EQ(symbol.begin().blockFormat().stringProperty(RichProp::ListText), QStringLiteral("\u00b7\t"));
    const QTextCharFormat bullet = ListNumberFormat(symbol.begin().next());
    EXPECT_EQ(bullet.fontFamilies().toStringList(), QStringList{"Symbol"});
    EXPECT_EQ(symbol.begin().next().blockFormat().stringProperty(RichProp::ListText), QStringLiteral("\u2022\t"));
    const QByteArray symbolRtf = WriteRtf(symbol);
    EXPECT_EQ(Rewritten(symbolRtf), symbolRtf);
    QTextDocument back;
    ReadRtf(symbolRtf, back);
    EXPECT_EQ(back.begin().blockFormat().stringProperty(RichProp::ListText), QStringLiteral("\u00b7\t"));
    EXPECT_EQ(ListNumberFormat(back.begin()).fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(ListNumberFormat(back.begin().next()).fontFamilies().toStringList(), QStringList{"Symbol"});
}

TEST(Rtf, FontNamesAndSpacingReadAsTheyAreWritten) {
    // A font name's 8-bit characters are in the code page of the font's own character set,
    // whatever the default font's.
    QTextDocument names;
    ReadRtf("{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0 Caf\\'e9;}{\\f1\\fcharset161 Tahoma;}"
            "{\\f2\\fcharset161 \\'e1\\'e2;}{\\f3\\fcharset204 \\'c8;}}\\pard\\f0 one {\\f2 two} {\\f3 three}\\par}",
            names);
    EXPECT_EQ(FormatAt(names, QStringLiteral("one")).fontFamilies().toStringList(), QStringList{"Caf\u00e9"});
    EXPECT_EQ(FormatAt(names, QStringLiteral("two")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("\u03b1\u03b2")});
    EXPECT_EQ(FormatAt(names, QStringLiteral("three")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("\u0418")});
    QTextDocument namesBack;
    ReadRtf(WriteRtf(names), namesBack);
    for (const char* word : {"one", "two", "three"})
        EXPECT_EQ(FormatAt(namesBack, QString::fromLatin1(word)).fontFamilies(),
                  FormatAt(names, QString::fromLatin1(word)).fontFamilies())
            << word;
    // \expnd in quarter points, \expndtw in twips: as far as the twips that are written reach.
    const struct {
        const char* Word;
        double Points;
    } spacings[] = {
        {"\\expnd8", 2.0},       {"\\expnd-3", -0.75},      {"\\expnd6553", 1638.25},
        {"\\expnd7000", 1638.35}, {"\\expnd-7000", -1638.4}, {"\\expndtw40000", 1638.35},
    };
    for (const auto& s : spacings) {
        QTextDocument spaced;
        ReadRtf("{\\rtf1\\ansi " + QByteArray(s.Word) + " x\\par}", spaced);
        EXPECT_DOUBLE_EQ(FormatAt(spaced, QStringLiteral("x")).fontLetterSpacing(), s.Points) << s.Word;
        const QByteArray once = WriteRtf(spaced);
        EXPECT_EQ(Rewritten(once), once) << s.Word;
    }
}

TEST(Rtf, BadRtfRaisesAndLeavesTheDocument) {
    const QByteArray deep = "{\\rtf1 " + QByteArray(RtfLimits::MaxDepth, '{') + "x}";
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i <= RtfLimits::MaxFonts; ++i)
        fonts += "{\\f" + QByteArray::number(i) + " F;}";
    const QByteArray colors = "{\\rtf1{\\colortbl" + QByteArray(RtfLimits::MaxColors + 1, ';') + "}}";
    const struct {
        QByteArray Rtf;
        const char* Error;
    } cases[] = {
        {"plain text", "The text is not RTF"},
        {"{\\pard x}", "The text is not RTF"},
        {deep, "The RTF groups are nested too deeply"},
        {fonts, "The RTF font table has too many fonts"},
        {colors, "The RTF colour table has too many colours"},
        {QByteArray(RtfLimits::MaxBytes + 1, ' '), "The RTF text is too long"},
    };
    for (const auto& c : cases) {
        QTextDocument d;
        d.setPlainText(QStringLiteral("kept"));
        try {
            ReadRtf(c.Rtf, d);
            ADD_FAILURE() << c.Error;
        } catch (const ERtfError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Error));
        }
        EXPECT_EQ(d.toPlainText(), QStringLiteral("kept"));
    }
    // One group less than the limit reads.
    QTextDocument d;
    ReadRtf("{\\rtf1 " + QByteArray(RtfLimits::MaxDepth - 2, '{') + "x}", d);
    EXPECT_EQ(d.toPlainText(), QStringLiteral("x"));
}

TEST(RichEdit, StreamsInEachFormat) {
    TRichEditEx editor;
    TMemoryStream plain;
    plain.WriteBuffer("uno\r\ndue caff\xe8", 14);
    plain.SetPosition(0);
    std::vector<int64_t> progress;
    editor.OnLoadProgress = [&](int64_t position, int64_t size) {
        progress.push_back(position);
        EXPECT_EQ(size, 14);
    };
    // Text that is not RTF loads as text.
    editor.Lines().LoadFromStream(plain);
    EXPECT_EQ(editor.WideLines().Strings(), (QStringList{"uno", QStringLiteral("due caff\u00e8")}));
    EXPECT_EQ(progress, std::vector<int64_t>{14});

    const struct {
        TOutputFormat Format;
        QByteArray Bytes;
    } outputs[] = {
        {ofText, "uno\r\ndue caff\xe8"},
        {ofUnicode, QByteArray("u\0n\0o\0\r\0\n\0d\0u\0e\0 \0c\0a\0f\0f\0\xe8\0", 28)},
    };
    for (const auto& o : outputs) {
        editor.OutputFormat = o.Format;
        TMemoryStream out;
        editor.Lines().SaveToStream(out);
        EXPECT_EQ(*out.HeldBytes(), o.Bytes) << o.Format;
    }
    editor.OutputFormat = ofRTF;
    TMemoryStream rtf;
    editor.Lines().SaveToStream(rtf);
    rtf.SetPosition(0);
    TRichEditEx back;
    back.Lines().LoadFromStream(rtf);
    EXPECT_EQ(back.Text(), editor.Text());

    // Only the selection is replaced.
    back.SelectedInOut = true;
    back.SetSelection(0, 3);
    TMemoryStream part;
    part.WriteBuffer("{\\rtf1 {\\b ONE}}", 16);
    part.SetPosition(0);
    back.Lines().LoadFromStream(part);
    EXPECT_EQ(back.WideLines().Get(0), QStringLiteral("ONE"));
    EXPECT_EQ(back.WideLines().Count(), 2);
}

TEST(RichEdit, LinesAreTheParagraphs) {
    TRichEditEx editor;
    EXPECT_EQ(editor.WideLines().Count(), 0);
    editor.WideLines().Add(QStringLiteral("a"));
    editor.WideLines().Add(QStringLiteral("b"));
    EXPECT_EQ(editor.Text(), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(editor.WideLines().Count(), 2);
    editor.WideLines().Insert(1, QStringLiteral("x"));
    EXPECT_EQ(editor.WideLines().Strings(), (QStringList{"a", "x", "b"}));
    editor.WideLines().Put(1, QStringLiteral("y"));
    EXPECT_EQ(editor.WideLines().Strings(), (QStringList{"a", "y", "b"}));
    // Deleting the last line takes the text up to its end.
    editor.SetText(QStringLiteral("a\r\nb"));
    editor.WideLines().Delete(1);
    EXPECT_EQ(editor.Text(), QStringLiteral("a\r\n"));
    EXPECT_THROW(editor.WideLines().Delete(5), EOndaError);

    editor.SetText(QString(9000, QLatin1Char('w')));
    EXPECT_EQ(editor.WideLines().Get(0).size(), TWideRichEditStrings98::MaxLineUnits);

    // 8-bit lines in the code page of the language.
    editor.SetLanguage(0x419);
    editor.Lines().SetText("\xc6\r\nb");
    EXPECT_EQ(editor.WideLines().Get(0), QStringLiteral("\u0416"));
    EXPECT_EQ(editor.Lines().Get(0), QByteArray("\xc6"));
    EXPECT_EQ(editor.Lines().Count(), 2);
}

TEST(RichEdit, FormattingAnEmptySelectionTakesTheWord) {
    TRichEditEx editor;
    editor.SetText(QStringLiteral("one two three"));
    editor.SetSelection(5, 0);
    editor.SelAttributes().SetBold(true);
    editor.SetSelection(4, 3);
    EXPECT_TRUE(editor.SelAttributes().Bold());
    editor.SetSelection(0, 3);
    EXPECT_FALSE(editor.SelAttributes().Bold());
    editor.WordFormatting = false;
    editor.SetSelection(1, 0);
    editor.SelAttributes().SetItalic(true);
    editor.SetSelection(0, 3);
    EXPECT_FALSE(editor.SelAttributes().Italic());

    // Colours: the automatic colour clears the text's own.
    editor.SelAttributes().SetColor(0x00FF00);
    EXPECT_EQ(editor.SelAttributes().Color(), 0x00FF00u);
    editor.SelAttributes().SetColor(clWindowText);
    EXPECT_EQ(editor.SelAttributes().Color(), clWindowText);
    // Sizes of 0 change nothing.
    editor.SelAttributes().SetSize(14);
    editor.SelAttributes().SetSize(0);
    EXPECT_EQ(editor.SelAttributes().Size(), 14);
}

// The setters of the attributes the 2.0 window adds: each changes the selected word only, keeps
// its value as the attribute table converts it (points in whole twips, the animation a byte)
// and is written to RTF and read back.
TEST(RichEdit, AttributeSettersChangeTheSelectionAndReadBack) {
    using TAttrs = TTextAttributes98;
    const auto pitchText = [](TAttrs& a) { return QString::number(int(a.Pitch())); };
    const auto number = [](double v) { return QString::number(v); };
    const struct {
        const char* Name;
        std::function<void(TAttrs&)> Set;
        std::function<QString(TAttrs&)> Read;
        QString Expected;
        QByteArray Rtf; // the control word written for it, empty when it is no character property
    } cases[] = {
        {"pitch fixed", [](TAttrs& a) { a.SetPitch(fpFixed); }, pitchText, QString::number(int(fpFixed)), ""},
        {"pitch variable", [](TAttrs& a) { a.SetPitch(fpVariable); }, pitchText, QString::number(int(fpVariable)), ""},
        // RTF holds an offset in half points: a twip's precision stays in the document only.
        {"offset, to the twip", [](TAttrs& a) { a.SetOffset(1.234); }, [&](TAttrs& a) { return number(a.Offset()); },
         "1.25", ""},
        {"offset up", [](TAttrs& a) { a.SetOffset(1.5); }, [&](TAttrs& a) { return number(a.Offset()); }, "1.5",
         "\\up3"},
        {"offset down", [](TAttrs& a) { a.SetOffset(-3); }, [&](TAttrs& a) { return number(a.Offset()); }, "-3",
         "\\dn6"},
        {"offset no number", [](TAttrs& a) { a.SetOffset(std::nan("")); },
         [&](TAttrs& a) { return number(a.Offset()); }, "0", ""},
        {"spacing", [](TAttrs& a) { a.SetSpacing(2.26); }, [&](TAttrs& a) { return number(a.Spacing()); }, "2.25",
         "\\expndtw45"},
        {"kerning", [](TAttrs& a) { a.SetKerning(12); }, [&](TAttrs& a) { return number(a.Kerning()); }, "12",
         "\\kerning24"},
        {"kerning below 0", [](TAttrs& a) { a.SetKerning(-4); }, [&](TAttrs& a) { return number(a.Kerning()); }, "0",
         ""},
        {"animation", [](TAttrs& a) { a.SetAnimation(3); }, [](TAttrs& a) { return QString::number(a.Animation()); },
         "3", "\\animtext3"},
        {"animation a byte", [](TAttrs& a) { a.SetAnimation(0x105); },
         [](TAttrs& a) { return QString::number(a.Animation()); }, "5", "\\animtext5"},
        {"strike-out", [](TAttrs& a) { a.SetStrikeOut(true); }, [](TAttrs& a) { return QString::number(a.StrikeOut()); },
         "1", "\\strike"},
        {"small caps", [](TAttrs& a) { a.SetSmallCaps(true); }, [](TAttrs& a) { return QString::number(a.SmallCaps()); },
         "1", "\\scaps"},
        {"all caps", [](TAttrs& a) { a.SetAllCaps(true); }, [](TAttrs& a) { return QString::number(a.AllCaps()); }, "1",
         "\\caps"},
        {"all caps over small caps",
         [](TAttrs& a) {
             a.SetSmallCaps(true);
             a.SetAllCaps(true);
         },
         [](TAttrs& a) { return QStringLiteral("%1%2").arg(int(a.SmallCaps())).arg(int(a.AllCaps())); }, "01", "\\caps"},
        {"clearing all caps keeps small caps",
         [](TAttrs& a) {
             a.SetSmallCaps(true);
             a.SetAllCaps(false);
         },
         [](TAttrs& a) { return QStringLiteral("%1%2").arg(int(a.SmallCaps())).arg(int(a.AllCaps())); }, "10",
         "\\scaps"},
        {"link", [](TAttrs& a) { a.SetLink(true); }, [](TAttrs& a) { return QString::number(a.Link()); }, "1", ""},
    };
    for (const auto& c : cases) {
        TRichEditEx editor;
        editor.SetText(QStringLiteral("one two three"));
        editor.SetSelection(0, 3);
        const QString plain = c.Read(editor.SelAttributes());
        editor.SetSelection(4, 3);
        c.Set(editor.SelAttributes());
        EXPECT_EQ(c.Read(editor.SelAttributes()), c.Expected) << c.Name;
        for (const int neighbour : {0, 8}) {
            editor.SetSelection(neighbour, 3);
            EXPECT_EQ(c.Read(editor.SelAttributes()), plain) << c.Name << " at " << neighbour;
        }
        if (c.Rtf.isEmpty()) continue;
        const QByteArray written = editor.Rtf();
        EXPECT_TRUE(written.contains(c.Rtf)) << c.Name << ": " << written.toStdString();
        TRichEditEx back;
        back.SetRtf(written);
        back.SetSelection(4, 3);
        EXPECT_EQ(c.Read(back.SelAttributes()), c.Expected) << c.Name;
    }

    // Back to the plain values; a link cleared forgets its address; the default format too.
    TRichEditEx editor;
    editor.SetText(QStringLiteral("one two"));
    editor.SetSelection(4, 3);
    TAttrs& a = editor.SelAttributes();
    a.SetPitch(fpFixed);
    a.SetPitch(fpDefault);
    EXPECT_EQ(a.Pitch(), fpDefault);
    a.SetStrikeOut(true);
    a.SetStrikeOut(false);
    EXPECT_FALSE(a.StrikeOut());
    a.SetSmallCaps(true);
    a.SetSmallCaps(false);
    EXPECT_FALSE(a.SmallCaps());
    a.SetLink(true);
    a.Modify([](QTextCharFormat& f) { f.setAnchorHref(QStringLiteral("http://a.b")); });
    a.SetLink(false);
    EXPECT_FALSE(a.Link());
    EXPECT_FALSE(a.Format().hasProperty(QTextFormat::AnchorHref));
    editor.DefAttributes().SetKerning(5);
    EXPECT_DOUBLE_EQ(editor.DefAttributes().Kerning(), 5.0);
    EXPECT_DOUBLE_EQ(a.Kerning(), 0.0);
}

TEST(RichEdit, ExtendedDetectionMarksUrls) {
    const struct {
        const char* Text;
        const char* Word;
        bool Link;
    } cases[] = {
        {"go to HTTP://x.org now", "HTTP://x.org", true},
        {"go to http: now", "http:", false},
        {"mail a@b.c now", "a@b.c", true},
        {"mail @b.c now", "@b.c", false},
        {"mail a@bc now", "a@bc", false},
        {"mail a@.c now", "a@.c", false},
        {"name e-mail:x now", "mail:x", false},
        {"see ftp://a-b now", "ftp://a", true},
        {"see ftp://a-b now", "b", false},
    };
    for (const auto& c : cases) {
        TRichEditEx editor;
        editor.AutoURLDetect = adExtended;
        editor.SetText(QString::fromLatin1(c.Text));
        const QTextCharFormat f = FormatAt(editor.Document(), QString::fromLatin1(c.Word));
        EXPECT_EQ(f.isAnchor(), c.Link) << c.Text;
        if (c.Link) {
            EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255)) << c.Text;
            EXPECT_TRUE(f.fontUnderline());
        }
    }
    // A link that stops being one loses the link's look; a user's colour elsewhere stays.
    TRichEditEx editor;
    editor.AutoURLDetect = adExtended;
    editor.SetText(QStringLiteral("x http://a.b y"));
    editor.SetSelection(0, 1);
    editor.SelAttributes().SetColor(0x00FF00);
    editor.SetSelection(2, 5);
    editor.SetSelText(QStringLiteral("zz"));
    EXPECT_FALSE(FormatAt(editor.Document(), QStringLiteral("zz")).isAnchor());
    EXPECT_EQ(FormatAt(editor.Document(), QStringLiteral("x")).foreground().color(), QColor(0, 255, 0));
}

TEST(RichEdit, UrlKinds) {
    TURLCollection urls = TURLCollection::Defaults();
    EXPECT_EQ(urls.Count(), 12);
    urls.Add({QStringLiteral("http"), 0x0000FF, 5, false});
    EXPECT_EQ(urls.Count(), 12);
    EXPECT_EQ(urls[1].Color, 0x0000FFu);
    urls.Add({QStringLiteral("sip")});
    EXPECT_EQ(urls.KindOfWord(QStringLiteral("SIP:123")), 12);
    EXPECT_EQ(urls.KindOfLink(QStringLiteral("Http://x")), 1);
    EXPECT_EQ(urls.KindOfLink(QStringLiteral("a@b")), 0);
    urls.Assign({});
    EXPECT_EQ(urls.KindOfWord(QStringLiteral("a@b.c")), -1);
}

TEST(RichEdit, FormPropertyAndObjects) {
    TRichEditEx editor;
    EXPECT_TRUE(editor.RtfProperty().isEmpty());
    editor.SetRtf("{\\rtf1 {\\b x}}");
    const QByteArray property = editor.RtfProperty();
    EXPECT_TRUE(property.endsWith('\0'));
    int changes = 0;
    TRichEditEx back;
    back.OnChange = [&] { ++changes; };
    back.ReadRtfProperty(property);
    EXPECT_EQ(changes, 0);
    back.SetSelection(0, 1);
    EXPECT_TRUE(back.SelAttributes().Bold());
    EXPECT_THROW(editor.InsertObject(), EOndaError);
    EXPECT_THROW(editor.DoVerb(0), EOndaError);
}

// MaxLength leaves out what an insertion would add beyond it, as one undo step with the
// insertion; 0 is no limit; whole content loads are never cut, and text already longer stays.
TEST(RichEdit, MaxLengthLeavesOutWhatGoesBeyond) {
    TRichEditEx editor;
    editor.SetText(QStringLiteral("abc"));
    editor.MaxLength = 5;
    editor.SetSelection(3, 0);
    editor.SetSelText(QStringLiteral("defgh"));
    EXPECT_EQ(editor.Text(), QStringLiteral("abcde"));
    EXPECT_EQ(editor.SelStart(), 5);
    editor.Document().undo();
    EXPECT_EQ(editor.Text(), QStringLiteral("abc"));
    // In the middle: the end of the insertion goes, the text after it stays.
    editor.SetSelection(1, 0);
    editor.SetSelText(QStringLiteral("XYZ"));
    EXPECT_EQ(editor.Text(), QStringLiteral("aXYbc"));
    // Replacing within the limit is whole; pasted RTF is cut alike, in one undo step.
    editor.SetSelection(0, 5);
    editor.SetSelText(QStringLiteral("12345"));
    EXPECT_EQ(editor.Text(), QStringLiteral("12345"));
    editor.SetSelection(1, 2);
    editor.InsertRtf("{\\rtf1 {\\b bold}}");
    EXPECT_EQ(editor.Text(), QStringLiteral("1bo45"));
    editor.SetSelection(1, 2);
    EXPECT_TRUE(editor.SelAttributes().Bold());
    editor.Document().undo();
    EXPECT_EQ(editor.Text(), QStringLiteral("12345"));
    EXPECT_EQ(editor.Room(0), 0);
    EXPECT_EQ(editor.Room(2), 2);
    // Loading keeps everything; a later insertion is left out whole.
    editor.SetRtf("{\\rtf1 {\\b bold} and more}");
    EXPECT_EQ(editor.Text(), QStringLiteral("bold and more"));
    editor.SetSelection(0, 0);
    editor.SetSelText(QStringLiteral("+"));
    EXPECT_EQ(editor.Text(), QStringLiteral("bold and more"));
    editor.MaxLength = 0;
    editor.SetSelText(QStringLiteral("+"));
    EXPECT_EQ(editor.Text(), QStringLiteral("+bold and more"));
}

// Hidden text (\v) is kept in the content but left out where the content is shown.
TEST(RichEdit, HiddenTextIsLeftOutOfTheView) {
    TRichEditEx editor;
    editor.SetRtf("{\\rtf1 shown{\\v  hidden} text\\par {\\v all hidden}\\par last}");
    EXPECT_TRUE(editor.Text().contains(QStringLiteral("hidden")));
    std::unique_ptr<QTextDocument> view(editor.Document().clone());
    RemoveHiddenText(*view);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("shown text\n\nlast"));
    EXPECT_TRUE(editor.Rtf().contains("\\v"));
}

} // namespace

TEST(RichEdit, BackgroundOfARangeChangesOnlyThatRange) {
    TRichEditEx editor;
    editor.SetText(QStringLiteral("Twenty characters!!\r\nand a second line"));
    ASSERT_EQ(editor.TextLength(), 19 + 1 + 17);
    EXPECT_EQ(editor.CharRange(17, 5), QStringLiteral("!!\u2029an"));
    const TColor yellow = 0x00FFFF;
    editor.SetSelection(10, 5);
    EXPECT_EQ(editor.SelText(), QStringLiteral("racte"));
    const TColor former = editor.SelAttributes().BackColor();
    editor.SelAttributes().SetBackColor(yellow);
    for (int at = 0; at < editor.TextLength(); ++at) {
        editor.SetSelection(at, 1);
        EXPECT_EQ(editor.SelAttributes().BackColor(), at >= 10 && at < 15 ? yellow : former) << at;
    }
    // Erasing the highlight gives every character its former background.
    editor.SetSelection(10, 5);
    editor.SelAttributes().SetBackColor(former);
    for (int at = 0; at < editor.TextLength(); ++at) {
        editor.SetSelection(at, 1);
        EXPECT_EQ(editor.SelAttributes().BackColor(), former) << at;
    }
}

TEST(RichEdit, FindTextByWordAndCase) {
    TRichEditEx editor;
    editor.SetText(QStringLiteral("Amplifier amp AMP\r\namp_out Amp."));
    struct TCase {
        const char* search;
        int start, length;
        bool wholeWord, matchCase;
        int expected;
    };
    const TCase cases[] = {
        {"amp", 0, -1, false, false, 0},   // inside "Amplifier", either case
        {"amp", 0, -1, false, true, 10},   // the first lower-case "amp"
        {"amp", 0, -1, true, false, 10},   // "Amplifier" is no whole word
        {"AMP", 0, -1, true, true, 14},
        {"amp", 11, -1, true, false, 14},  // from inside the first word on
        {"amp", 15, -1, true, true, -1},   // "amp_out": "_" belongs to the word; "Amp." differs in case
        {"amp", 15, -1, true, false, 26},  // "Amp." ends at a full stop; the line end counts one
        {"amp", 0, 12, false, true, -1},   // the match would reach beyond the range
        {"amp", 0, 13, false, true, 10},
        {"out", 0, -1, true, false, -1},
        {"", 0, -1, false, false, -1},
        {"r amp", 0, -1, false, true, 8},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(editor.FindText(QString::fromLatin1(c.search), c.start, c.length, c.wholeWord, c.matchCase), c.expected)
            << c.search << " from " << c.start << " length " << c.length << (c.wholeWord ? " word" : "")
            << (c.matchCase ? " case" : "");
}
