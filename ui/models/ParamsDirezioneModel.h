#pragma once
// The mixer and the splitter forms, at insertion: the device is used in the direction its
// article is sold for (item 0: mixer, splitter) or reversed (item 1: demixer, coupler), with a
// preview of the article's symbol turned by half a turn when reversed.

#include "ElementForms.h"
#include "FormModel.h"

#include <QByteArray>
#include <QImage>

// The preview of a symbol record: the symbol at one and a half times its size, turned by half a
// turn when reversed; a null image for a record that holds no symbol.
QImage DirectionPreview(const QByteArray& symbolRecord, bool turned);

class TParamsDirezioneModel : public TFormModel {
public:
    // The form of the contract: the mixer's (Tfm_params_miscelatore) or the splitter's.
    explicit TParamsDirezioneModel(const TDirectionForm& form);
    QString FormClass() const override { return FClass; }

    // The two items of ComboTipo: captions 182, 183 (mixer) or 184, 185 (splitter).
    QStringList ComboItems() const;
    // Item 0 for the normal direction, 1 for the reversed one.
    void SetUsedNormally(bool normal) { FIndex = normal ? 0 : 1; }
    void ComboSelected(int index);
    int ComboIndex() const { return FIndex; }
    bool GetUsedNormally() const { return FIndex == 0; }
    // The symbol: the article's picture record; drawn turned by half a turn when reversed.
    void SetSymbolStream(const QByteArray& symbol) { FSymbol = symbol; }
    const QByteArray& SymbolStream() const { return FSymbol; }
    bool PreviewTurned() const { return FIndex == 1; }
    QImage Preview() const { return DirectionPreview(FSymbol, PreviewTurned()); }

    void Answer(TDirectionForm& form) const { form.NormalDirection = GetUsedNormally(); }

private:
    QString FClass;
    QByteArray FSymbol;
    int FIndex = 0;
};
