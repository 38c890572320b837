/*
 * Carries the tool bar's, popup menu's and combo's actions into one rich-edit model and reads the
 * font name and size back from its selection. Formatting goes to the editor's current selection,
 * so SelectionMoved must have passed on the view's selection before a command meant for it. The
 * editor's revision, noted when the form opens, later tells Answer whether the text goes back to
 * the caller.
 */
#include "RichEditModel.h"

#include "CodePages.h"
#include "OndaError.h"
#include "RichTextFormat.h"

TRichEditModel::TRichEditModel(const TRichEditForm& form, std::shared_ptr<const IFontSource> fonts) {
    FEditor.SetRtf(form.Content);
    FEditor.ReadOnly = form.ReadOnly;
    if (form.ReadOnly) ShowReadOnly();
    if (fonts) FFontNames = fonts->Families();
    for (uint32_t id : EditorLocaleIds())
        FLanguages.push_back({id, LocaleLanguageName(id)});
    FEditor.SetSelection(0, 0);
    // The list shows the font at the caret from the start, as after every move (none when the
    // text's font is not installed).
    FFontIndex = int(FFontNames.indexOf(FEditor.SelAttributes().Name()));
    FSizeText = QString::number(FEditor.SelAttributes().Size());
    // Taken last, so that loading the text and placing the caret do not count as changes in
    // Answer.
    FOpenedRevision = FEditor.Revision();
}

void TRichEditModel::SelectionMoved(int start, int length) {
    FEditor.SetSelection(start, length);
    // While this is set, FontNameChanged and FontSizeChanged return at once, so showing the
    // selection's font does not write it back as an edit.
    FSynchronising = true;
    FFontIndex = int(FFontNames.indexOf(FEditor.SelAttributes().Name()));
    FSizeText = QString::number(FEditor.SelAttributes().Size());
    FSynchronising = false;
}

void TRichEditModel::Command(TCommand command) {
    if (FEditor.ReadOnly) return;
    TTextAttributes98& a = FEditor.SelAttributes();
    TParaAttributes98& p = FEditor.Paragraph();
    // A copy is changed and written back whole, so toggling one style keeps the others: bold
    // italic text given cmBold stays italic.
    TFontStyle style = a.Style();
    switch (command) {
    case cmBold:
        style.Bold = !style.Bold;
        a.SetStyle(style);
        break;
    case cmItalic:
        style.Italic = !style.Italic;
        a.SetStyle(style);
        break;
    case cmUnderline:
        style.Underline = !style.Underline;
        a.SetStyle(style);
        break;
    case cmSuperscript:
        a.SetSubscriptStyle(2);
        break;
    case cmSubscript:
        a.SetSubscriptStyle(1);
        break;
    case cmNormal:
        a.SetSubscriptStyle(0);
        break;
    case cmAlignLeft:
        p.SetAlignment(0);
        break;
    case cmAlignCenter:
        // The alignment numbers do not follow the order of the commands: 0 left, 1 right, 2
        // centre, 3 justified.
        p.SetAlignment(2);
        break;
    case cmAlignRight:
        p.SetAlignment(1);
        break;
    case cmJustify:
        p.SetAlignment(3);
        break;
    case cmBullets:
        p.SetNumbering(nbBullets);
        break;
    case cmNumbers:
        p.SetNumbering(nbNumbers);
        break;
    case cmNoNumbering:
        p.SetNumbering(nbNone);
        break;
    case cmLowerCase:
        p.SetNumbering(nbLowerCase);
        break;
    case cmUpperCase:
        p.SetNumbering(nbUpperCase);
        break;
    }
}

void TRichEditModel::ColorChosen(TColor color) {
    if (!FEditor.ReadOnly) FEditor.SelAttributes().SetColor(color);
}

void TRichEditModel::FontNameChanged(const QString& name) {
    if (FSynchronising || FEditor.ReadOnly || name.isEmpty()) return;
    FEditor.SelAttributes().SetName(name);
    // A typed name that is not in the list still goes to the text, and the index becomes -1.
    FFontIndex = int(FFontNames.indexOf(name));
}

void TRichEditModel::FontSizeChanged(const QString& text) {
    if (FSynchronising || FEditor.ReadOnly) return;
    // Kept before the text is parsed, so the box holds a half-typed size. Only a positive whole
    // number reaches the selection: " 12 " sets 12, while "0" or "abc" changes just the box.
    FSizeText = text;
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!text.isEmpty() && ok && size > 0) FEditor.SelAttributes().SetSize(size);
}

void TRichEditModel::StartNumberAnswered(const QString& answer) {
    if (answer.isEmpty() || FEditor.ReadOnly) return;
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok);
    FEditor.Paragraph().SetNumberingStart(ok ? value : 0);
}

void TRichEditModel::LoadFromFile(const QString& path) {
    try {
        FEditor.Lines().LoadFromFile(path);
    } catch (const EOndaError& e) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"), e.Message(), TMsgButtons::Ok);
    }
}

void TRichEditModel::SaveToFile(const QString& path) {
    try {
        FEditor.Lines().SaveToFile(path);
    } catch (const EOndaError& e) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"), e.Message(), TMsgButtons::Ok);
    }
}

void TRichEditModel::LanguageChosen(uint32_t localeId) {
    FEditor.SetLanguage(uint16_t(localeId));
}

void TRichEditModel::Answer(TRichEditForm& form) const {
    // With equal revisions form.Content keeps what the caller put there.
    if (FEditor.Revision() != FOpenedRevision) form.Content = FEditor.Rtf();
}
