#pragma once
// The program's font picker over the installed fonts: a name list ("Default" and the families,
// sorted), the sizes of the chosen name (the 18 standard sizes of a scalable font, a bitmap
// font's own sizes in points), its scripts as character-set numbers in the order of their
// names, and a sample. Typing in the name or size edit selects the first entry beginning with
// the text (letter case aside).

#include "AppForms.h"
#include "FormModel.h"

#include <memory>
#include <vector>

// One script of a font: its character-set number and its name.
struct TFontScript {
    int Charset = 0;
    QString Name;
    friend bool operator==(const TFontScript&, const TFontScript&) = default;
};

// Where the picker reads the installed fonts.
class IFontSource {
public:
    virtual ~IFontSource() = default;
    virtual QStringList Families() const = 0;
    virtual bool IsScalable(const QString& family) const = 0;
    // The point sizes of a bitmap font.
    virtual QList<int> PointSizes(const QString& family) const = 0;
    virtual std::vector<TFontScript> Scripts(const QString& family) const = 0;
};

class TFontDialogModel : public TFormModel {
public:
    TFontDialogModel(const TFontDialogForm& form, std::shared_ptr<const IFontSource> source);
    QString FormClass() const override { return FormNames::FontDialog; }

    // The 18 sizes of a scalable font.
    static const QStringList& StandardSizes();

    void SetFont(const QString& name, int size, int charset);
    // The script list's own last entry, character set 1 (off at creation); a change rebuilds
    // the list, keeping the chosen character set where it is still listed.
    void SetAddDefaultCharset(bool add);
    bool AddDefaultCharset() const { return FAddDefaultCharset; }
    const QString& DefaultCharsetCaption() const { return FDefaultCharsetCaption; }
    // The text of that entry ("(Default)" at creation); a change shows in the list at once.
    void SetDefaultCharsetCaption(const QString& caption);

    const QStringList& Names() const { return FNames; }
    const QStringList& Sizes() const { return FSizes; }
    const std::vector<TFontScript>& Scripts() const { return FScripts; }
    int SelectedName() const { return FName; }
    int SelectedSize() const { return FSize; }
    int SelectedScript() const { return FScript; }
    const QString& NameText() const { return FNameText; }
    const QString& SizeText() const { return FSizeText; }

    // The edits: the first entry beginning with the text selected (none when there is none).
    void NameEdited(const QString& text);
    void SizeEdited(const QString& text);
    // A click on a list entry: its text into the edit; a name rebuilds the sizes and scripts.
    void NameClicked(int index);
    void SizeClicked(int index);
    void ScriptChosen(int index) { FScript = index >= 0 && index < int(FScripts.size()) ? index : -1; }

    // The sample's font: only when both edits hold something and the size is a number.
    struct TSample {
        QString Name;
        int Size = 0;
        int Charset = 1;
    };
    std::optional<TSample> Sample() const;

    // The chosen font; none when the name is not in the list or the size is no number. With no
    // script the character set is 1.
    std::optional<TSample> GetFont();

    void Answer(TFontDialogForm& form);

private:
    void RebuildFor(const QString& name);
    // The lists rebuilt for the font shown, the chosen size kept.
    void RebuildScripts();
    void SelectSize(int size);
    int CharsetOfScript() const;

    std::shared_ptr<const IFontSource> FSource;
    QStringList FNames;
    QStringList FSizes;
    std::vector<TFontScript> FScripts;
    int FName = -1;
    int FSize = -1;
    int FScript = -1;
    QString FNameText = QStringLiteral("Arial");
    QString FSizeText = QStringLiteral("8");
    bool FAddDefaultCharset = false;
    QString FDefaultCharsetCaption = QStringLiteral("(Default)");
};

// The first entry equal to the text, letter case aside; -1 for none.
int IndexIgnoringCase(const QStringList& list, const QString& text);
// The first entry beginning with the text, letter case aside; -1 for none or an empty text.
int IndexOfPrefix(const QStringList& list, const QString& text);
