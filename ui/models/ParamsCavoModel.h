#pragma once
// The cable form: the length of a cable, the catalogue article it is made of and its line style
// (colour, width 1 to 8, one of five styles), with the style asked for on every cable of the
// article (ckStyleProgetto).
//
// Only the articles that fit both ends are offered (ComboCavi, sorted by text): those of the
// cable class and conductor count the ends need, when an end needs one; superseded articles
// never. Ends that need different classes or counts, or no fitting article, refuse the form
// with message 37 before it shows. The cable's own article is always offered: when it is no
// candidate (superseded, of another class, its library not loaded) it stands first, selected.
// A new cable (mode 0, which cannot be cancelled) of width 1 takes the default width of its
// article. OK refuses a length that is no number (message 38) or negative (message 39).
// "..." opens the cable search for the articles that fit.

#include "SheetForms.h"
#include "FormModel.h"
#include "RicercaAvanzataModel.h"

#include <vector>

class TParamsCavoModel : public TFormModel {
public:
    explicit TParamsCavoModel(const TCableParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsCavo; }

    // The rows of ComboCavi and the selected one.
    const std::vector<TArticleRow>& Rows() const { return FRows; }
    QStringList ComboItems() const;
    int ComboIndex() const { return FIndex; }
    void ComboSelected(int index);

    void SetLength(double length) { FLengthText = ShortestText(length); }
    void LengthEdited(const QString& text) { FLengthText = text; }
    const QString& LengthText() const { return FLengthText; }
    // The length OK accepted (0 until then).
    double GetLength() const { return FLength; }

    // cbColore, cbSpessore (width index 0-7), cbStile (style index 0-4), ckStyleProgetto.
    int32_t GetColour() const { return FColour; }
    void SetColour(int32_t colour) { FColour = colour; }
    int WidthIndex() const { return FWidthIndex; }
    void WidthSelected(int index);
    int32_t GetLineWidth() const { return FWidthIndex + 1; }
    int32_t GetLineStyle() const { return FStyle; }
    void StyleSelected(int index);
    bool ApplyStyleToEqual() const { return FApplyToEqual; }
    void SetApplyStyleToEqual(bool on) { FApplyToEqual = on; }

    // The search "..." asks for, and the article it found selected when the combo offers it.
    TAdvancedSearchForm SearchButtonClick() const;
    void SearchAnswered(const TAdvancedSearchForm& search);

    void Answer(TCableParamsForm& form) const;

protected:
    TCheck CheckOK() override;

private:
    void SetCable(const TCableParamsForm& form);

    std::vector<TArticleRow> FAll;
    std::vector<TLibraryRow> FLibraries;
    std::vector<TArticleRow> FRows;
    TCableNeed FWanted{ConnectorAny, 0};
    int FIndex = -1;
    QString FCode;
    QString FLibraryId;
    QString FLengthText;
    double FLength = 0;
    int32_t FColour = 0;
    int FWidthIndex = 0;
    int32_t FStyle = 0;
    bool FApplyToEqual = false;
};

// The five line styles of cbStile and the sixteen colours cbColore offers first.
inline constexpr int LineStyleCount = 5;
struct TNamedColour {
    const char* Name;
    int32_t Colour; // a drawing colour value: red in the low byte, blue in the high byte
};
const std::vector<TNamedColour>& StandardColours();
