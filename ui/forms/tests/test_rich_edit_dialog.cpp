// The rich text editor on real widgets: a word double-clicked and made bold comes back in the
// RTF; closing unchanged hands back the content as it was; the clipboard carries RTF.

#include "FormDriver.h"
#include "WidgetEnvironment.h"

#include "FmRichEdit.h"
#include "RichDocumentLayout.h"
#include "RichEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

using namespace formtests;

namespace {

const QByteArray Content = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard{\\f0\\fs24 uno due tre}}";

// The centre of the character at a position of the editor, in viewport coordinates.
QPoint PointOf(QTextEdit* editor, int position) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor).center() + QPoint(3, 0);
}

TEST(RichEditDialog, DoubleClickBoldAndOK) {
    TScriptedScope ui;
    TRichEditForm form;
    form.Content = Content;
    TDrivenForm driven(form);
    ASSERT_TRUE(driven.Opened());
    EXPECT_EQ(driven.Dialog().windowTitle(), QStringLiteral("Rich Text Editor"));
    EXPECT_EQ(driven.Control<QPushButton>(QStringLiteral("OKButton"))->text(), QStringLiteral("OK"));
    // Every control of the tool bar fits the window.
    for (const char* name : {"BoldButton", "NoNumberingButton", "FontCombo", "SizeSpin"})
        EXPECT_TRUE(driven.Control(QLatin1String(name))->isVisible()) << name;
    auto* editor = driven.Control<QTextEdit>(QStringLiteral("RichEdit1"));
    ASSERT_NE(editor, nullptr);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, PointOf(editor, 5));
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("due"));
    driven.Click(QStringLiteral("BoldButton"));
    ASSERT_TRUE(driven.Confirm());

    TRichEditEx back;
    back.SetRtf(form.Content);
    EXPECT_EQ(back.Text(), QStringLiteral("uno due tre"));
    back.SetSelection(4, 3);
    EXPECT_TRUE(back.SelAttributes().Bold());
    back.SetSelection(0, 3);
    EXPECT_FALSE(back.SelAttributes().Bold());
}

TEST(RichEditDialog, ClosingUnchangedGivesTheContentBack) {
    TScriptedScope ui;
    TRichEditForm form;
    form.Content = Content;
    TDrivenForm driven(form);
    ASSERT_TRUE(driven.Opened());
    // The close box closes with OK.
    driven.Dialog().reject();
    EXPECT_FALSE(driven.Dialog().isVisible());
    EXPECT_EQ(driven.Dialog().result(), QDialog::Accepted);
    driven.WriteAnswer();
    EXPECT_EQ(form.Content, Content);
}

TEST(RichEditDialog, ClipboardCarriesRtf) {
    TScriptedScope ui;
    TRichEditForm form;
    form.Content = "{\\rtf1 {\\i uno} due}";
    TDrivenForm driven(form);
    ASSERT_TRUE(driven.Opened());
    auto* editor = driven.Control<QTextEdit>(QStringLiteral("RichEdit1"));
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(data->text(), QStringLiteral("uno"));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).contains("\\i"));
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    editor->paste();
    driven.Click(QStringLiteral("OKButton"));
    driven.WriteAnswer();
    TRichEditEx back;
    back.SetRtf(form.Content);
    EXPECT_EQ(back.Text(), QStringLiteral("uno dueuno"));
    back.SetSelection(7, 3);
    EXPECT_TRUE(back.SelAttributes().Italic());
}

TEST(RichEditDialog, TheEditorShowsTheTextAsItPrints) {
    TScriptedScope ui;
    TRichEditForm form;
    form.Content = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\trowd\\trgaph108\\cellx1440\\cellx2880 "
                   "\\pard\\intbl A\\cell B\\cell\\row\\pard AA\\tab T\\par}";
    TDrivenForm driven(form);
    ASSERT_TRUE(driven.Opened());
    auto* editor = driven.Control<QTextEdit>(QStringLiteral("RichEdit1"));
    auto* layout = dynamic_cast<TRichDocumentLayout*>(editor->document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    const QString text = editor->document()->toPlainText();
    const int a = int(text.indexOf(QLatin1Char('A'))), b = int(text.indexOf(QLatin1Char('B')));
    const int t = int(text.indexOf(QLatin1Char('T')));
    const double dpi = editor->viewport()->logicalDpiX();
    // The cells stand side by side, an inch apart.
    const QRectF caretA = layout->CaretRect(a), caretB = layout->CaretRect(b);
    EXPECT_EQ(caretB.top(), caretA.top());
    EXPECT_NEAR(caretB.left() - caretA.left(), dpi, 1.0);
    // The first default tab stop half an inch in, not Qt's own.
    EXPECT_NEAR(layout->CaretRect(t).left() - editor->document()->documentMargin(), dpi / 2, 1.0);
    // A click into the second cell puts the cursor there; the widget's cursor stands where the
    // layout puts it.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, (caretB.center() + QPointF(1, 0)).toPoint());
    EXPECT_EQ(editor->textCursor().position(), b);
    EXPECT_NEAR(editor->cursorRect().top(), caretB.top(), 1.0);
    // Typing there goes into the cell and lays the text out again.
    QTest::keyClicks(editor, QStringLiteral("x"));
    EXPECT_EQ(editor->document()->findBlock(b).text(), QStringLiteral("xB"));
    EXPECT_GT(layout->CaretRect(b + 1).left(), caretB.left());
    EXPECT_EQ(layout->CaretRect(b + 1).top(), caretB.top());
    // The tool bar's bullets show at once: the paragraph's text moves past its bullet, to the
    // first tab stop.
    QTextCursor last(editor->document());
    last.setPosition(t);
    editor->setTextCursor(last);
    const int lineStart = editor->document()->findBlock(t).position();
    const double before = layout->CaretRect(lineStart).left();
    driven.Click(QStringLiteral("BulletsButton"));
    EXPECT_NEAR(layout->CaretRect(lineStart).left() - before, dpi / 2, 1.0);
}

} // namespace

// Typing and pasting text stop where the content reaches MaxLength.
TEST(RichEditDialog, TypingStopsAtMaxLength) {
    TRichEditEx model;
    model.MaxLength = 4;
    TRichTextView view(model, nullptr);
    view.show();
    QTest::keyClicks(&view, QStringLiteral("abcdef"));
    EXPECT_EQ(model.Text(), QStringLiteral("abcd"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(model.Text(), QStringLiteral("abc\r\n"));
    model.SetText(QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    view.moveCursor(QTextCursor::End);
    view.paste();
    EXPECT_EQ(model.Text(), QStringLiteral("abxy"));
}
