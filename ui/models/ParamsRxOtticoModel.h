#pragma once
// The optical receiver form: CSO, CTB and C/N, each a number above 0 or infinite ("Infinito"
// ticked, the field and its unit disabled). Leaving a field that holds no number above 0 gives
// the figure's message (169, 170, 244) and the focus goes back to it.

#include "FormModel.h"
#include "ElementForms.h"

#include <array>

class TParamsRxOtticoModel : public TFormModel {
public:
    enum TFigure { fgCSO = 0, fgCTB = 1, fgCN = 2 };
    // The controls of a figure: the field, the box.
    static QString FieldName(int figure);
    static QString BoxName(int figure);

    explicit TParamsRxOtticoModel(const TRxOpticalParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsRxOttico; }

    void SetCSO(double value) { Set(fgCSO, value); }
    void SetCTB(double value) { Set(fgCTB, value); }
    void SetCN(double value) { Set(fgCN, value); }
    double GetCSO() const { return Get(fgCSO); }
    double GetCTB() const { return Get(fgCTB); }
    double GetCN() const { return Get(fgCN); }

    QString FieldText(int figure) const { return FFigures.at(figure).Text; }
    bool Infinite(int figure) const { return FFigures.at(figure).Infinite; }
    // The field (and its unit label) can be edited: the box is not ticked.
    bool FieldEnabled(int figure) const { return !Infinite(figure); }
    void FieldEdited(int figure, const QString& text) { FFigures.at(figure).Text = text; }
    // The box clicked to the state; unticking it gives the field the focus (its name).
    QString InfinitoClick(int figure, bool ticked);

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    void Answer(TRxOpticalParamsForm& form) const;

private:
    struct TFigureState {
        QString Text = QStringLiteral("1");
        bool Infinite = false;
    };
    void Set(int figure, double value);
    double Get(int figure) const;

    std::array<TFigureState, 3> FFigures;
};
