// The text editor form and the font picker over a fake font source.

#include "EditTextModel.h"
#include "FontDialogModel.h"

#include <gtest/gtest.h>

namespace {

// Arial and Arimo scalable with Latin, Greek and a Macintosh set; "Fixed" a bitmap font in three
// sizes (one twice) with Cyrillic only.
class TFakeFonts : public IFontSource {
public:
    QStringList Families() const override {
        return {QStringLiteral("Fixed"), QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("Courier")};
    }
    bool IsScalable(const QString& family) const override { return family != QLatin1String("Fixed"); }
    QList<int> PointSizes(const QString& family) const override {
        return family == QLatin1String("Fixed") ? QList<int>{13, 9, 10, 9} : QList<int>{};
    }
    std::vector<TFontScript> Scripts(const QString& family) const override {
        if (family == QLatin1String("Fixed")) return {{204, QStringLiteral("Cyrillic")}};
        return {{161, QStringLiteral("Greek")}, {77, QStringLiteral("Mac")}, {0, QStringLiteral("Latin")},
                {0, QStringLiteral("Latin again")}};
    }
};

TFontDialogModel Picker(const QString& name, int size, int charset) {
    TFontDialogForm form;
    form.Name = name;
    form.Size = size;
    form.Charset = charset;
    return TFontDialogModel(form, std::make_shared<TFakeFonts>());
}

TEST(FontPicker, ListsNamesSizesAndScriptsOfTheChosenFont) {
    TFontDialogModel model = Picker(QStringLiteral("arial"), 12, 161);
    EXPECT_EQ(model.Names(), (QStringList{QStringLiteral("Arial"), QStringLiteral("Arimo"), QStringLiteral("Courier"),
                                          QStringLiteral("Default"), QStringLiteral("Fixed")}));
    EXPECT_EQ(model.SelectedName(), 0);
    EXPECT_EQ(model.Sizes().size(), 18);
    EXPECT_EQ(model.Sizes(), TFontDialogModel::StandardSizes());
    EXPECT_EQ(model.Sizes()[model.SelectedSize()], QStringLiteral("12"));
    // 77 never listed, a set once, in the order of the names.
    EXPECT_EQ(model.Scripts(), (std::vector<TFontScript>{{161, QStringLiteral("Greek")}, {0, QStringLiteral("Latin")}}));
    EXPECT_EQ(model.SelectedScript(), 0);

    // A bitmap font: its own sizes, ascending, once; a character set it lacks: its first script.
    model.NameClicked(model.Names().indexOf(QStringLiteral("Fixed")));
    EXPECT_EQ(model.Sizes(), (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("13")}));
    EXPECT_EQ(model.SelectedScript(), 0);
    const TFontDialogModel cyrillic = Picker(QStringLiteral("Fixed"), 10, 0);
    EXPECT_EQ(cyrillic.Scripts()[cyrillic.SelectedScript()].Charset, 204);
}

TEST(FontPicker, TypingSelectsByBeginningAndTheAnswerNeedsAKnownNameAndANumber) {
    const struct {
        const char* Name;
        const char* Size;
        bool Valid;
        const char* Chosen;
        int Points;
    } cases[] = {
        {"ar", "12", true, "Arial", 12},      // the first name beginning with "Ar"
        {"ARIM", "1", true, "Arimo", 10},     // the first size beginning with 1
        {"Gone Sans", "12", false, "", 0},    // no such name: no font
        {"Courier", "x", false, "", 0},       // no number: no font
        {"courier", "15", true, "Courier", 15}, // a size not listed, typed
    };
    for (const auto& c : cases) {
        TFontDialogModel model = Picker(QStringLiteral("Fixed"), 9, 204);
        model.NameEdited(QLatin1String(c.Name));
        if (model.SelectedName() >= 0) model.NameClicked(model.SelectedName());
        model.SizeEdited(QLatin1String(c.Size));
        TFontDialogForm answer;
        model.Answer(answer);
        EXPECT_EQ(answer.Valid, c.Valid) << c.Name;
        if (!c.Valid) continue;
        EXPECT_EQ(answer.Name, QLatin1String(c.Chosen)) << c.Name;
        EXPECT_EQ(answer.Size, c.Points) << c.Name;
        EXPECT_EQ(answer.Charset, 161) << c.Name; // Greek comes first for these fonts
    }
    // Typing "ar" selects Arial and shows it in the sample.
    TFontDialogModel model = Picker(QStringLiteral("Courier"), 10, 0);
    model.NameEdited(QStringLiteral("ar"));
    EXPECT_EQ(model.Names()[model.SelectedName()], QStringLiteral("Arial"));
    ASSERT_TRUE(model.Sample());
    EXPECT_EQ(model.Sample()->Name, QStringLiteral("ar"));
    model.NameClicked(model.SelectedName());
    EXPECT_EQ(model.Sample()->Name, QStringLiteral("Arial"));
    EXPECT_EQ(model.Sample()->Size, 10);
}

TEST(FontPicker, TheDefaultEntryComesLastWithCharacterSetOneOnlyWhenAsked) {
    // Off at creation: the font's own scripts only, and a set it lacks picks its first.
    TFontDialogModel model = Picker(QStringLiteral("Fixed"), 9, 1);
    EXPECT_FALSE(model.AddDefaultCharset());
    EXPECT_EQ(model.DefaultCharsetCaption(), QStringLiteral("(Default)"));
    EXPECT_EQ(model.Scripts(), (std::vector<TFontScript>{{204, QStringLiteral("Cyrillic")}}));
    // Switched on: "(Default)" after the sorted scripts; character set 1 then finds it.
    model.SetAddDefaultCharset(true);
    EXPECT_EQ(model.Scripts(), (std::vector<TFontScript>{{204, QStringLiteral("Cyrillic")},
                                                         {1, QStringLiteral("(Default)")}}));
    EXPECT_EQ(model.SelectedSize(), model.Sizes().indexOf(QStringLiteral("9")));
    model.SetFont(QStringLiteral("Arial"), 12, 1);
    ASSERT_EQ(model.Scripts().size(), 3u);
    EXPECT_EQ(model.Scripts().back(), (TFontScript{1, QStringLiteral("(Default)")}));
    EXPECT_EQ(model.SelectedScript(), 2);
    TFontDialogForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Charset, 1);
    // Through the contract, with a caption of its own; switching off keeps a listed choice.
    TFontDialogForm form;
    form.Name = QStringLiteral("Arial");
    form.Charset = 0;
    form.AddDefaultCharset = true;
    form.DefaultCharsetCaption = QStringLiteral("Predefinito");
    TFontDialogModel asked(form, std::make_shared<TFakeFonts>());
    EXPECT_EQ(asked.Scripts().back(), (TFontScript{1, QStringLiteral("Predefinito")}));
    // A new caption shows at once, the choice kept.
    asked.SetDefaultCharsetCaption(QStringLiteral("Tutti"));
    EXPECT_EQ(asked.DefaultCharsetCaption(), QStringLiteral("Tutti"));
    EXPECT_EQ(asked.Scripts().back(), (TFontScript{1, QStringLiteral("Tutti")}));
    EXPECT_EQ(asked.Scripts()[size_t(asked.SelectedScript())].Charset, 0);
    asked.SetAddDefaultCharset(false);
    EXPECT_EQ(asked.Scripts().size(), 2u);
    EXPECT_EQ(asked.Scripts()[size_t(asked.SelectedScript())].Charset, 0);
    // Without the entry the caption is only kept, for when it is asked for.
    asked.SetDefaultCharsetCaption(QStringLiteral("Sistema"));
    EXPECT_EQ(asked.Scripts().size(), 2u);
    asked.SetAddDefaultCharset(true);
    EXPECT_EQ(asked.Scripts().back(), (TFontScript{1, QStringLiteral("Sistema")}));
}

TEST(EditTextForm, BlanksAreRefusedAndAFontChangeKeepsColourAndStyle) {
    for (const bool multiLine : {false, true}) {
        TEditTextForm form;
        form.MultiLine = multiLine;
        form.Text = QStringLiteral("Piano");
        form.Lines = {QStringLiteral("Piano"), QStringLiteral("terra")};
        form.Font = TFontSpec{QStringLiteral("Arial"), 0, 0x0000FF, 10, TFontSpec::Bold};
        TEditTextModel model(form);
        model.TextEdited(QStringLiteral("  \n "));
        EXPECT_EQ(model.OKButtonClick(), Refuse(32, multiLine ? QStringLiteral("Memo1") : QStringLiteral("Edit1"),
                                                TMsgKind::Error));
        EXPECT_TRUE(model.Cancelled());
        model.TextEdited(multiLine ? QStringLiteral("Primo\npiano") : QStringLiteral("Primo piano"));

        const TFontDialogForm request = model.FontRequest();
        EXPECT_EQ(request.Name, QStringLiteral("Arial"));
        EXPECT_EQ(request.Size, 10);
        TFontDialogForm picked = request;
        picked.Name = QStringLiteral("Courier");
        picked.Size = 14;
        picked.Charset = 161;
        picked.Valid = true;
        model.FontChosen(picked);
        picked.Valid = false; // a picker that chose no font changes nothing
        picked.Name = QStringLiteral("Gone");
        model.FontChosen(picked);

        EXPECT_FALSE(model.OKButtonClick());
        model.Answer(form);
        EXPECT_EQ(form.Font, (TFontSpec{QStringLiteral("Courier"), 161, 0x0000FF, 14, TFontSpec::Bold}));
        if (multiLine) {
            EXPECT_EQ(form.Lines, (QStringList{QStringLiteral("Primo"), QStringLiteral("piano")}));
        } else {
            EXPECT_EQ(form.Text, QStringLiteral("Primo piano"));
        }
    }
    // Not cancellable: only OK closes it.
    TEditTextForm fixed;
    fixed.CancelAllowed = false;
    TEditTextModel model(fixed);
    EXPECT_FALSE(model.FormClose());
}

} // namespace
