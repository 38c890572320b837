// Script forms' files: a form with its components and values read whole, and every damaged or
// foreign file refused, named.

#include "ScriptFormFile.h"

#include "FormFileKit.h"

#include "ComponentStream.h"
#include "OndaError.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// Builds form files in memory from component trees, reads them back and compares the result, so
// writer and reader are held to one format. This function is the usual way in: TComponentWriter
// puts the tree into a memory stream and FormFileBytes sets a resource header with the name TFORM1
// before it. One test checks what such a tree turns into. The next spoils the bytes, or puts
// something into the tree that the reader must not take, and looks for a part of the EOndaError's
// message. The last goes through ReadFormFile, where a file name is involved.
QByteArray FormBytes(const TStreamObject& root) {
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(root);
    return FormFileBytes(stream.Bytes(), "TFORM1");
}

// Holds texts, integers, identifiers, booleans, a list and event names in one tree. Check1 stands
// inside Panel1, so reading must go two levels below the root.
TStreamObject DemoForm() {
    TStreamValue lines;
    lines.Type = TValueType::List;
    lines.Items = {TStreamValue::OfText("one"), TStreamValue::OfText("two")};
    return FormObject(
        "TForm", "Form1",
        {{"Caption", TStreamValue::OfText("Demo")},
         {"ClientWidth", TStreamValue::OfInteger(300)},
         {"Position", TStreamValue::OfIdent("poScreenCenter")},
         {"OnClose", TStreamValue::OfIdent("FormClose")}},
        {FormObject("TButton", "Button1",
                    {{"Left", TStreamValue::OfInteger(8)},
                     {"Caption", TStreamValue::OfText("Press")},
                     {"Default", TStreamValue::OfBoolean(true)},
                     {"OnClick", TStreamValue::OfIdent("Button1Click")}}),
         FormObject("TMemo", "Memo1", {{"Lines.Strings", lines}}),
         FormObject("TPanel", "Panel1", {},
                    {FormObject("TCheckBox", "Check1", {{"Checked", TStreamValue::OfBoolean(true)}})})});
}

TEST(ScriptFormFile, ReadsTheFormWithItsComponentsAndValues) {
    // Texts and lists at their limits are read whole.
    const QString longest(MaxFormTextChars, QLatin1Char('x'));
    // The highest count of lines that is still read, as the caption above has the highest length.
    // The refusing test goes one past both: 100,001 lines and 1,048,577 characters.
    TStreamValue most;
    most.Type = TValueType::List;
    most.Items.assign(size_t(MaxFormListLines), TStreamValue::OfText("i"));
    const TFormComponent full =
        ReadFormBytes(FormBytes(FormObject("TForm", "Form1", {{"Caption", TStreamValue::OfText(longest)}},
                                           {FormObject("TListBox", "List1", {{"Items.Strings", most}})})));
    EXPECT_EQ(full.Texts.value("Caption"), longest);
    EXPECT_EQ(full.Children.at(0).Lists.value("Items.Strings").size(), MaxFormListLines);

    const TFormComponent form = ReadFormBytes(FormBytes(DemoForm()));
    EXPECT_EQ(form.ClassName, "TForm");
    EXPECT_EQ(form.Name, "Form1");
    EXPECT_EQ(form.Texts.value("Caption"), "Demo");
    // An identifier is filed by its property: that of Position goes among the texts, that of
    // OnClose among the events.
    EXPECT_EQ(form.Texts.value("Position"), "poScreenCenter");
    EXPECT_EQ(form.Integers.value("ClientWidth"), 300);
    EXPECT_EQ(form.Events.value("OnClose"), "FormClose");
    // The root counts too: Form1, Button1, Memo1, Panel1 and Check1 make 5.
    EXPECT_EQ(form.Count(), 5);
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(form.Children.size(), 3u);
    const TFormComponent& button = form.Children[0];
    EXPECT_EQ(button.Events.value("OnClick"), "Button1Click");
    EXPECT_TRUE(button.Booleans.value("Default"));
    EXPECT_EQ(form.Children[1].Lists.value("Lines.Strings"), (QStringList{"one", "two"}));
    EXPECT_TRUE(form.Children[2].Children[0].Booleans.value("Checked"));
    EXPECT_EQ(FormEventType("TForm", "OnClose"), "TCloseEvent");
    EXPECT_EQ(FormEventType("TEdit", "OnKeyPress"), "TKeyPressEvent");
    // Text is a property of an edit but no event, so the name of its type comes back empty.
    EXPECT_EQ(FormEventType("TEdit", "Text"), "");
}

TEST(ScriptFormFile, RefusesDamagedAndForeignFilesNamingTheFault) {
    const QByteArray good = FormBytes(DemoForm());
    // A plain form with one child X1 that has a single property, so the refusal can only come from
    // that child's class or from that property.
    const auto withProperty = [](const char* className, TStreamProperty property) {
        return FormBytes(
            FormObject("TForm", "Form1", {}, {FormObject(className, "X1", {std::move(property)})}));
    };
    // Panels nested 40 deep, made by hand: the writer refuses to make them.
    QByteArray deep("TPF0");
    // Ten bytes for each panel: the length 6 and TPanel, the length 1 and P, then the zero that
    // ends its empty property list. The size must be passed, as otherwise the text would stop
    // before that zero.
    for (int i = 0; i < 40; ++i)
        deep += QByteArray("\x06TPanel\x01P\x00", 10);
    // One zero for each panel ends its list of children, from the innermost outwards, so only the
    // depth is wrong: 40 against 32.
    deep += QByteArray(40, '\0');
    // The form itself counts as a component, so 1000 labels make 1001, one over the limit.
    TStreamObject crowded = FormObject("TForm", "Form1");
    crowded.Children.assign(1000, FormObject("TLabel", "L"));
    // A list of the given texts.
    const auto list = [](qsizetype count, const QString& text) {
        TStreamValue value;
        value.Type = TValueType::List;
        value.Items.assign(size_t(count), TStreamValue::OfText(text));
        return value;
    };
    const QString longest(MaxFormTextChars, QLatin1Char('x'));
    struct TCase {
        const char* What;
        QByteArray Bytes;
        const char* Says;
    };
    // The header cases rest on the layout of the good bytes: 0xff, the resource type in two bytes
    // from index 1, the name with a closing zero, then TPF0. The name without its end is 3 + 6 = 9
    // bytes and stops before that zero.
    const TCase cases[] = {
        {"empty", QByteArray(), "Invalid stream format"},
        {"no resource header", good.mid(good.indexOf("TPF0")), "Invalid stream format"},
        {"a resource of another type", QByteArray(good).replace(1, 1, "\x0b"), "Invalid stream format"},
        {"a name without its end", QByteArray("\xff\x0a\x00TFORM1", 9), "Invalid stream format"},
        {"no signature", QByteArray(good).replace(good.indexOf("TPF0"), 4, "TPF1"), "Invalid stream format"},
        {"cut short", good.left(good.size() - 6), "left"},
        {"an unknown class", withProperty("TTimer", {"Left", TStreamValue::OfInteger(1)}),
         "Unknown class TTimer"},
        {"an unknown property", withProperty("TButton", {"Glyph", TStreamValue::OfInteger(1)}),
         "Unknown property TButton.Glyph"},
        {"a value of the wrong type", withProperty("TButton", {"Caption", TStreamValue::OfInteger(1)}),
         "TButton.Caption holds"},
        {"an event that is no name", withProperty("TButton", {"OnClick", TStreamValue::OfText("x")}),
         "TButton.OnClick holds"},
        {"nested beyond 32", FormFileBytes(deep, "TFORM1"), "nested deeper"},
        {"more than 1,000 components", FormBytes(crowded), "more than 1000 components"},
        {"the common base of the controls", withProperty("TControl", {"Left", TStreamValue::OfInteger(1)}),
         "Unknown class TControl"},
        {"a form inside the form", withProperty("TForm", {"Caption", TStreamValue::OfText("inner")}),
         "X1 is a TForm, which cannot stand inside a form"},
        {"a caption beyond its limit",
         withProperty("TLabel", {"Caption", TStreamValue::OfText(longest + "x")}),
         "The text of TLabel.Caption holds 1048577 characters, more than the 1048576"},
        {"a memo line beyond its limit", withProperty("TMemo", {"Lines.Strings", list(2, longest + "x")}),
         "The text of TMemo.Lines.Strings holds 1048577 characters"},
        {"a list beyond its lines", withProperty("TListBox", {"Items.Strings", list(100001, "i")}),
         "The list TListBox.Items.Strings holds 100001 lines, more than the 100000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            ReadFormBytes(c.Bytes);
            // Reached only when the bytes were read without an exception.
            ADD_FAILURE() << "read";
        } catch (const EOndaError& e) {
            // Says is just a part of the message, compared without regard to case. An exception of
            // another type is not caught here and fails the test.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Says), Qt::CaseInsensitive))
                << e.Message().toStdString();
        }
    }
}

TEST(ScriptFormFile, AMissingFileGivesTheOpenError) {
    // The directory is new and empty, so opening fails; the message must name the file that was
    // asked for.
    QTemporaryDir dir;
    try {
        ReadFormFile(dir.filePath("absent.form"));
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains("absent.form")) << e.Message().toStdString();
    }
}

} // namespace
