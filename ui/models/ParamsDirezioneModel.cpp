/*
 * Holds the choice between normal and reversed use of a mixer or splitter as index 0 or 1, which
 * decides both the preview's turn and the answer.
 */
#include "ParamsDirezioneModel.h"

#include "Localizzazione.h"
#include "SymbolImage.h"

TParamsDirezioneModel::TParamsDirezioneModel(const TDirectionForm& form) : FClass(form.FormName()) {
    SetUsedNormally(form.NormalDirection);
    SetSymbolStream(form.Symbol);
    SetCancelAllowed(form.CancelAllowed);
    if (form.ReadOnly) ShowReadOnly();
}

QStringList TParamsDirezioneModel::ComboItems() const {
    const bool mixer = FClass == FormNames::ParamsMiscelatore;
    return {CaptionText(mixer ? 182 : 184), CaptionText(mixer ? 183 : 185)};
}

void TParamsDirezioneModel::ComboSelected(int index) {
    // Other indexes, such as a combo's -1 for no selection, leave the direction unchanged.
    if (index == 0 || index == 1) FIndex = index;
}

QImage DirectionPreview(const QByteArray& symbolRecord, bool turned) {
    TSymbolImageSize size;
    size.Scale = 1.5;
    return DeviceSymbolImage(symbolRecord, turned ? 2 : 0, size);
}
