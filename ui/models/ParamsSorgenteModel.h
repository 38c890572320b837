#pragma once
// The source form: the channels a signal source feeds in, picked from the built-in plans or
// entered as free channels by frequency and bandwidth; every channel inside one of the source's
// bands, no two overlapping (edges may touch).
//
// The picker's marks are the form's own: a plan channel is marked while the list holds it; the
// plans themselves are never written. Every channel the form makes is active. The list handed
// back is sorted by frequency and keeps the CSO and CTB figures the source had.
//
// Plan mode (some plan channel lies inside the source's bands): the plan group is shown, and
// "Opzioni >>" adds the free-channel group; otherwise the free-channel group alone. A new
// source without channels opens with two: the first and the last plan channel inside its bands
// (one when they are the same), or "C1" and "C2" 4 MHz inside the first band's edges, 8 MHz
// wide, at 80 dBµV.

#include "ChannelPicker.h"
#include "FormModel.h"
#include "ElementForms.h"

#include <set>
#include <vector>

class TParamsSorgenteModel : public TFormModel {
public:
    // One row of GridCanali: a copy of a channel and the plan it was picked from (empty for a
    // free channel).
    struct TRow {
        std::unique_ptr<TCanaleTV> Channel;
        QString Plan;
    };
    static constexpr int Columns = 7;

    TParamsSorgenteModel(const TSourceParamsForm& form, const TListStandardTV& plans);
    QString FormClass() const override { return FormNames::ParamsSorgente; }

    void SetBands(const TListBande& bands);
    void SetChannels(const TListCanaliTV& channels, bool isNew);
    // A new list of copies of the rows' channels, sorted by frequency, with the source's CSO
    // and CTB figures.
    std::unique_ptr<TListCanaliTV> GetChannels() const;

    // ---- what the form shows
    bool PlanMode() const { return FPlanMode; }
    bool Extended() const { return FExtended; }
    // The captions of GroupBoxTV and GroupBoxSat, with the bands.
    QString PlanGroupCaption() const;
    QString FreeGroupCaption() const;
    QString AvanzateCaption() const;
    TPlanPicker& Picker() { return FPicker; }
    const TPlanPicker& Picker() const { return FPicker; }
    TCellState CellState(int row, int column) const;

    int RowCount() const { return static_cast<int>(FRows.size()); }
    const TRow& Row(int row) const { return FRows.at(static_cast<size_t>(row)); }
    QStringList RowCells(int row) const;

    // ---- the fields
    QString LevelTV = QStringLiteral("80");   // EditSegnaleTV
    QString PlanType;                         // ComboTipo
    QString Name = QStringLiteral("C1");      // EditNome
    QString Frequency;                        // EditFR
    QString Bandwidth = QStringLiteral("36"); // EditLarghezza
    QString Level = QStringLiteral("80");     // EditSegnale
    QString FreeType;                         // ComboTipoSat

    // ---- the commands
    void ComboStandardChange(int plan) { FPicker.ShowPlan(plan); }
    // A click on a cell: a marked channel is taken out, an unmarked one added.
    TCheck GridCanaliTVSelectCell(int row, int column);
    TCheck AddButtonClick();
    // The bandwidth of the free channel's type (leaving EditFR, a change of ComboTipoSat).
    void ProposeBandwidth() { Bandwidth = QString::number(WholeBandwidth(FreeType)); }
    // Delete in the grid: the row goes and its plan channel loses its mark.
    void DeleteRow(int row);
    // Editing in the grid: the name (column 0), the level (4) and the noise (5). A name that is
    // empty (message 48) or another row's (49) is refused and the old name stays; a level or
    // noise that is no number leaves the value.
    bool CellEditable(int column) const { return column == 0 || column == 4 || column == 5; }
    TCheck SetCellText(int row, int column, const QString& text);
    void AvanzateButtonClick() { FExtended = FPlanMode && !FExtended; }

    void Answer(TSourceParamsForm& form) const;

private:
    bool Marked(int plan, int index) const { return FMarks.count({plan, index}) != 0; }
    void MarkRow(const TRow& row, bool marked);
    void AddDefaultChannels();
    bool NameInRows(const QString& name, int except = -1) const;
    bool Overlaps(double lower, double upper) const;
    QString BandText() const;

    TPlanPicker FPicker;
    std::unique_ptr<TListBande> FBands = std::make_unique<TListBande>();
    std::vector<TRow> FRows;
    std::set<std::pair<int, int>> FMarks;
    bool FPlanMode = false;
    bool FExtended = false;
    bool FReset = false;
    // The source's intermodulation figures, handed back as they came.
    double FCsoTV = TCanaleTV::Infinite;
    double FCsoSat = TCanaleTV::Infinite;
    double FCtbTV = TCanaleTV::Infinite;
    double FCtbSat = TCanaleTV::Infinite;
};
