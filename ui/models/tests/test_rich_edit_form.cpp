// The rich text editor form's model: the tool bar on the selection, the font list and size box
// following the selection, the popup's numbering and start number, the languages, the answer.

#include "RichEditModel.h"
#include "RichTextFormat.h"

#include <gtest/gtest.h>

namespace {

// A fixed list of two fonts makes the indexes independent of the fonts installed on the machine:
// Arial is 0 and Courier New is 1.
class TTwoFonts : public IFontSource {
public:
    QStringList Families() const override { return {QStringLiteral("Arial"), QStringLiteral("Courier New")}; }
    bool IsScalable(const QString&) const override { return true; }
    QList<int> PointSizes(const QString&) const override { return {}; }
    std::vector<TFontScript> Scripts(const QString&) const override { return {}; }
};

// The form is local and gone when the function returns, so the model has to live on its own copy
// of the content.
TRichEditModel Model(const QByteArray& rtf, bool readOnly = false) {
    TRichEditForm form;
    form.Content = rtf;
    form.ReadOnly = readOnly;
    return TRichEditModel(form, std::make_shared<TTwoFonts>());
}

// Positions count visible characters: "uno " starts at 0, "due " at 4 and "tre" at 8, so a
// selection of 4 and 3 covers "due". RTF gives sizes in half points, so 20, 28 and 16 are 10, 14
// and 8 points. The third font is missing from the font source.
const QByteArray Sample = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}{\\f2 Nowhere Sans;}}"
                          "\\pard{\\f0\\fs20 uno }{\\f1\\fs28 due }{\\f2\\fs16 tre}\\par\\pard{\\f0 quattro}}";

// The commands run on one model and their effects add up, so the order of the table counts.
// Subscript comes before normal, the other alignments before left and the numberings before none,
// so each resetting command has something to undo.
TEST(RichEditForm, ToolBarActsOnTheSelection) {
    TRichEditModel model = Model(Sample);
    model.SelectionMoved(4, 3);
    const struct {
        TRichEditModel::TCommand Command;
        std::function<bool(TRichEditEx&)> Holds;
    } cases[] = {
        {TRichEditModel::cmBold, [](TRichEditEx& e) { return e.SelAttributes().Bold(); }},
        {TRichEditModel::cmItalic, [](TRichEditEx& e) { return e.SelAttributes().Italic(); }},
        {TRichEditModel::cmUnderline, [](TRichEditEx& e) { return e.SelAttributes().UnderlineType() == 1; }},
        {TRichEditModel::cmSuperscript, [](TRichEditEx& e) { return e.SelAttributes().SubscriptStyle() == 2; }},
        {TRichEditModel::cmSubscript, [](TRichEditEx& e) { return e.SelAttributes().SubscriptStyle() == 1; }},
        {TRichEditModel::cmNormal, [](TRichEditEx& e) { return e.SelAttributes().SubscriptStyle() == 0; }},
        {TRichEditModel::cmAlignCenter, [](TRichEditEx& e) { return e.Paragraph().Alignment() == 2; }},
        {TRichEditModel::cmAlignRight, [](TRichEditEx& e) { return e.Paragraph().Alignment() == 1; }},
        {TRichEditModel::cmJustify, [](TRichEditEx& e) { return e.Paragraph().Alignment() == 3; }},
        {TRichEditModel::cmAlignLeft, [](TRichEditEx& e) { return e.Paragraph().Alignment() == 0; }},
        {TRichEditModel::cmBullets, [](TRichEditEx& e) { return e.Paragraph().Numbering() == nbBullets; }},
        {TRichEditModel::cmNumbers, [](TRichEditEx& e) { return e.Paragraph().Numbering() == nbNumbers; }},
        {TRichEditModel::cmUpperCase, [](TRichEditEx& e) { return e.Paragraph().Numbering() == nbUpperCase; }},
        {TRichEditModel::cmNoNumbering, [](TRichEditEx& e) { return e.Paragraph().Numbering() == nbNone; }},
    };
    for (const auto& c : cases) {
        model.Command(c.Command);
        EXPECT_TRUE(c.Holds(model.Editor())) << c.Command;
    }
    // A second press of a style button takes the style away again.
    model.Command(TRichEditModel::cmBold);
    EXPECT_FALSE(model.Editor().SelAttributes().Bold());
    // Only the selected word changed.
    model.SelectionMoved(0, 3);
    EXPECT_FALSE(model.Editor().SelAttributes().Italic());
    model.ColorChosen(0x0000FF);
    EXPECT_EQ(model.Editor().SelAttributes().Color(), 0x0000FFu);
}

TEST(RichEditForm, FontListAndSizeFollowTheSelection) {
    TRichEditModel model = Model(Sample);
    EXPECT_EQ(model.FontNames(), (QStringList{"Arial", "Courier New"}));
    // On opening the list shows the font at the caret, not the first it holds.
    EXPECT_EQ(Model("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0 due}").FontIndex(), 1);
    EXPECT_EQ(Model("{\\rtf1{\\fonttbl{\\f0 Nowhere Sans;}}\\f0 tre}").FontIndex(), -1);
    const struct {
        int Start;
        int Index;
        QString Size;
    } cases[] = {{1, 0, "10"}, {5, 1, "14"}, {9, -1, "8"}};
    for (const auto& c : cases) {
        // A caret without a selection is enough to update both boxes. Position 9 lies in "tre",
        // whose font is not offered: the index is -1, but the size still shows 8.
        model.SelectionMoved(c.Start, 0);
        EXPECT_EQ(model.FontIndex(), c.Index) << c.Start;
        EXPECT_EQ(model.SizeText(), c.Size) << c.Start;
        EXPECT_FALSE(model.Synchronising());
    }
    // 0, an empty box or letters leave the size; a number sets it.
    model.SelectionMoved(4, 3);
    // Each rejected text must leave the 14 points of "due" as they were, so a value that slipped
    // through would show at once.
    for (const char* text : {"0", "", "x", "-4"}) {
        model.FontSizeChanged(QString::fromLatin1(text));
        EXPECT_EQ(model.Editor().SelAttributes().Size(), 14) << text;
    }
    model.FontSizeChanged(QStringLiteral("20"));
    EXPECT_EQ(model.Editor().SelAttributes().Size(), 20);
    model.FontNameChanged(QStringLiteral("Arial"));
    EXPECT_EQ(model.Editor().SelAttributes().Name(), QStringLiteral("Arial"));
}

// The start number is first set to 3, which separates the two kinds of bad answer: an empty one
// keeps 3, while letters set 0. Blanks around a number are ignored.
TEST(RichEditForm, StartNumberAnswers) {
    const struct {
        const char* Answer;
        int Start;
    } cases[] = {{"7", 7}, {"letters", 0}, {"", 3}, {" 12 ", 12}};
    for (const auto& c : cases) {
        TRichEditModel model = Model(Sample);
        model.SelectionMoved(0, 0);
        model.StartNumberAnswered(QStringLiteral("3"));
        model.StartNumberAnswered(QString::fromLatin1(c.Answer));
        EXPECT_EQ(model.Editor().Paragraph().NumberingStart(), c.Start) << c.Answer;
    }
}

TEST(RichEditForm, LanguagesAndObjects) {
    TRichEditModel model = Model(Sample);
    // The size is fatal to the test when wrong, because the checks below read the first, the last
    // and the 32nd entry.
    ASSERT_EQ(model.Languages().size(), 69u);
    EXPECT_EQ(model.Languages().front().LocaleId, 0x436u);
    EXPECT_EQ(model.Languages().back().LocaleId, 0x435u);
    EXPECT_FALSE(model.Languages()[31].Caption.isEmpty());
    // Choosing a language also switches the editor's code page, here to 1251.
    model.LanguageChosen(0x419);
    EXPECT_EQ(model.Editor().CodePage(), 1251);
    EXPECT_FALSE(model.InsertObjectEnabled());
}

TEST(RichEditForm, TheAnswerCarriesOnlyChangedContent) {
    TRichEditForm form;
    form.Content = Sample;
    {
        TRichEditModel model(form, std::make_shared<TTwoFonts>());
        model.SelectionMoved(4, 3);
        // Moving the selection is not a change, so the content must stay equal to the sample byte
        // for byte. The same model then answers again after a real change.
        model.Answer(form);
        EXPECT_EQ(form.Content, Sample);
        model.Command(TRichEditModel::cmBold);
        model.Answer(form);
    }
    EXPECT_NE(form.Content, Sample);
    // The new content is loaded into a second editor and asked for the attribute, so the test does
    // not depend on how the RTF is written.
    TRichEditEx back;
    back.SetRtf(form.Content);
    back.SetSelection(4, 3);
    EXPECT_TRUE(back.SelAttributes().Bold());

    // Read-only: the commands change nothing.
    TRichEditModel readOnly = Model(Sample, true);
    EXPECT_TRUE(readOnly.ReadOnly());
    readOnly.SelectionMoved(4, 3);
    readOnly.Command(TRichEditModel::cmBold);
    readOnly.FontSizeChanged(QStringLiteral("30"));
    TRichEditForm unchanged;
    // A marker that differs from the sample: had Answer written anything at all, even the
    // unchanged text, it would be overwritten.
    unchanged.Content = "x";
    readOnly.Answer(unchanged);
    EXPECT_EQ(unchanged.Content, QByteArray("x"));
}

} // namespace
