#pragma once
// The rich text editor form (TfrmRichEdit): the content of a rich-text figure in a rich-edit
// model, the tool bar's and the popup menu's commands on its selection, the font-name list and
// size box that follow the selection, and the languages. The form always closes with OK; the
// content goes back only when it changed.

#include "FontDialogModel.h"
#include "FormModel.h"
#include "RichEdit.h"
#include "RichTextForms.h"

#include <memory>
#include <vector>

class TRichEditModel : public TFormModel {
public:
    // The tool bar's buttons and the numbering items of the popup menu.
    enum TCommand {
        cmBold, cmItalic, cmUnderline, cmSuperscript, cmSubscript, cmNormal,
        cmAlignLeft, cmAlignCenter, cmAlignRight, cmJustify,
        cmBullets, cmNumbers, cmNoNumbering, cmLowerCase, cmUpperCase
    };
    struct TLanguageItem {
        uint32_t LocaleId = 0;
        QString Caption;
    };

    TRichEditModel(const TRichEditForm& form, std::shared_ptr<const IFontSource> fonts);
    QString FormClass() const override { return FormNames::RichEdit; }

    TRichEditEx& Editor() { return FEditor; }
    const TRichEditEx& Editor() const { return FEditor; }

    // The font names of the combo box, in the platform's order.
    const QStringList& FontNames() const { return FFontNames; }
    // The combo's selected entry (-1: none) and the size box's text, as the selection shows them.
    int FontIndex() const { return FFontIndex; }
    const QString& SizeText() const { return FSizeText; }
    // True while the combo and the size box are being set from the selection.
    bool Synchronising() const { return FSynchronising; }

    // The selection moved (start, length as the view has it): the combo and size box follow.
    void SelectionMoved(int start, int length);
    // A tool-bar button or a numbering item.
    void Command(TCommand command);
    // The colour dialog confirmed a colour.
    void ColorChosen(TColor color);
    // The combo's text changed / the size box's text changed (ignored while synchronising).
    void FontNameChanged(const QString& name);
    void FontSizeChanged(const QString& text);
    // "Set Start Number" answered: a non-empty answer sets the start (0 when it is no number).
    void StartNumberAnswered(const QString& answer);
    // "Load From File" / "Save To File" with the chosen file; an error is shown through the UI
    // services and the form stays as it was.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);
    // "Insert Object": this system cannot create embedded objects.
    bool InsertObjectEnabled() const { return false; }
    // "Set Language": one item per locale the editor offers.
    const std::vector<TLanguageItem>& Languages() const { return FLanguages; }
    void LanguageChosen(uint32_t localeId);

    // The content, when it changed since the form opened.
    void Answer(TRichEditForm& form) const;

private:
    TRichEditEx FEditor;
    QStringList FFontNames;
    int FFontIndex = 0;
    QString FSizeText;
    bool FSynchronising = false;
    std::vector<TLanguageItem> FLanguages;
    quint64 FOpenedRevision = 0;
};
