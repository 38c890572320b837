#pragma once
// The comb form, at insertion: the number of single connections (from the allowed minimum to
// maximum: the arrows stop there) and the side of the multi-conductor port.

#include "ElementForms.h"
#include "FormModel.h"

class TParamsPettineModel : public TFormModel {
public:
    explicit TParamsPettineModel(const TCombParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsPettine; }

    // Input side: RadioIngresso and its picture ImmagineIngresso, else RadioUscita and
    // ImmagineUscita.
    void SetSide(bool input) { FInput = input; }
    void SetCount(int count, int min, int max);
    // A new position of the arrows; refused (false, nothing changes) outside the bounds.
    bool UpDown1ChangingEx(int position);
    bool GetIsInput() const { return FInput; }
    int GetCount() const { return FCount; }
    int Min() const { return FMin; }
    int Max() const { return FMax; }

    void Answer(TCombParamsForm& form) const;

private:
    bool FInput = true;
    int FCount = 0;
    int FMin = 0;
    int FMax = 0;
};
