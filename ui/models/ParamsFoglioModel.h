#pragma once
// The sheet form and the sheet-scale form.
//
// The sheet form edits a sheet's name, description, scale, quantity multiplier, paper,
// orientation and margins. Sizes and margins are tenths of a millimetre in the contract and
// millimetres in the edits (the user's decimal separator), read back rounded half to even. The
// page less its margins must hold the extent of the sheet's figures (the minimum size, at least
// 500 each way): leaving a size or margin edit that breaks this restores the last accepted text
// with its message (41-46), a paper, standard size or orientation that breaks it gives message
// 40 and the previous choice returns. A text that is no number, a negative margin, a scale
// below 1 and an empty name keep the focus on their edit.

#include "SheetForms.h"
#include "FormModel.h"

#include <array>

class TParamsFoglioModel : public TFormModel {
public:
    // The paper items of ComboLayout, in order: their text, the sheet's paper code and the
    // portrait size in tenths of a millimetre.
    struct TPaperItem {
        QString Text;
        int32_t Code;
        int32_t Width;
        int32_t Height;
    };
    static const std::vector<TPaperItem>& PaperItems();
    // The item of a paper code; -1 for none (the custom size).
    static int PaperItemOf(int32_t code);

    explicit TParamsFoglioModel(const TSheetParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsFoglio; }

    // ---- filled in this order
    void SetPageSetup(int32_t paper, bool portrait, int32_t customWidth, int32_t customHeight, int32_t right,
                      int32_t left, int32_t top, int32_t bottom);
    void SetSheetName(const QString& name) { FTexts[ctNome] = name; }
    void SetDescription(const QString& text) { FDescription = text; }
    // Each raised to 500.
    void SetMinimumSize(int32_t width, int32_t height);
    void SetScale(int32_t scale);
    void SetMultiplier(int32_t multiplier) { FMultiplier = multiplier; }

    // ---- what the form shows and the user edits
    // The text of one of the edits: EditNome, EditScala, Larghezza, Altezza, EdSinistro,
    // EdDestro, EdSuperiore, EdInferiore.
    QString Text(const QString& control) const;
    void TextEdited(const QString& control, const QString& text);
    const QString& Description() const { return FDescription; }
    void DescriptionEdited(const QString& text) { FDescription = text; }
    bool Custom() const { return FCustom; }
    // The chosen item of ComboLayout; -1 on a custom page (the combo is emptied).
    int PaperItem() const { return FCustom ? -1 : FItem; }
    bool Portrait() const { return FPortrait; }
    int32_t Multiplier() const { return FMultiplier; }
    int32_t MinimumWidth() const { return FMinWidth; }
    int32_t MinimumHeight() const { return FMinHeight; }

    // ComboLayout: the item's size for the orientation; message 40 and the last accepted item
    // and sizes when it is too small.
    TCheck PaperChosen(int item);
    // RadioStandard: the chosen paper's size for the orientation; message 40 and back to the
    // custom size when it is too small.
    TCheck StandardChosen();
    // RadioCustom: the size edits open with the sizes they show.
    void CustomChosen();
    // RadioVerticale, RadioOrizzontale: width and height exchanged; message 40 and the previous
    // orientation when the page is too small.
    TCheck OrientationChosen(bool portrait);
    // udMoltiplicatore: false (nothing changes) below 1.
    bool MultiplierChanged(int32_t value);

    // ---- read back
    QString GetSheetName() const { return FTexts[ctNome]; }
    QString GetDescription() const { return FDescription; }
    // The size edits in tenths; 0 for a text that is no number.
    int32_t GetPageWidth() const;
    int32_t GetPageHeight() const;
    // 11 for the custom size.
    int32_t GetPaperCode() const;
    // The margins in tenths; 150 for a text that is no number.
    int32_t GetRightMargin() const { return MarginOf(ctDestro); }
    int32_t GetLeftMargin() const { return MarginOf(ctSinistro); }
    int32_t GetTopMargin() const { return MarginOf(ctSuperiore); }
    int32_t GetBottomMargin() const { return MarginOf(ctInferiore); }
    bool GetPortrait() const { return FPortrait; }
    // 1 when EditScala holds no whole number.
    int32_t GetScale() const;
    int32_t GetMultiplier() const { return FMultiplier; }

    void Answer(TSheetParamsForm& form) const;

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

private:
    enum TControl { ctNome, ctScala, ctLarghezza, ctAltezza, ctSinistro, ctDestro, ctSuperiore, ctInferiore, ctCount };
    static const std::array<QString, ctCount>& ControlNames();
    static int ControlIndex(const QString& control);

    // The size or margin of an edit's text in tenths, rounded half to even; none for a text
    // that is no number.
    std::optional<int32_t> TenthsOf(TControl control) const;
    int32_t MarginOf(TControl control) const;
    // The page less its margins holds the minimum each way; a text that is no number counts as
    // its last accepted value.
    bool SizeCheck() const;
    // The chosen paper's size for the orientation into the size edits.
    void ShowPaperSize();
    void Remember();
    void RestoreRemembered();

    std::array<QString, ctCount> FTexts;
    std::array<QString, ctCount> FAccepted;
    QString FDescription;
    bool FCustom = false;
    int FItem = 0;
    int FAcceptedItem = 0;
    bool FPortrait = true;
    int32_t FMinWidth = 500;
    int32_t FMinHeight = 500;
    int32_t FMultiplier = 1;
};

// The sheet-scale form: the current scale shown as "1:N", the new one edited (the current one
// proposed); a text that is no whole number of 1 or more keeps the focus on edNuovaScala.
class TImpostaScalaModel : public TFormModel {
public:
    explicit TImpostaScalaModel(const TSheetScaleForm& form);
    QString FormClass() const override { return FormNames::ImpostaScala; }

    void SetScales(int32_t current, int32_t proposed);
    // lbScala: "1:" and the current scale.
    const QString& CurrentText() const { return FCurrent; }
    const QString& ScaleText() const { return FScale; }
    void ScaleEdited(const QString& text) { FScale = text; }
    // The whole number of edNuovaScala; 0 when there is none.
    int32_t GetScale() const;

    void Answer(TSheetScaleForm& form) const;

    QStringList ExitChecked() const override { return {QStringLiteral("edNuovaScala")}; }
    TCheck ExitCheck(const QString& control) override;

private:
    QString FCurrent;
    QString FScale;
};

// A whole number of 1 or more typed in a scale edit; none otherwise.
std::optional<int32_t> ScaleOf(const QString& text);
