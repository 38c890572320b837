/*
 * Selects a cable's article, length and line style, working on copies taken from the form's
 * contract. The constructor narrows the articles to those that fit both ends and settles the
 * selected row, or sets an opening refusal. Combo, search and style events then just move indexes,
 * the typed length becomes a number in CheckOK, and Answer writes the results back.
 */
#include "ParamsCavoModel.h"

#include "QuantityLimits.h"

#include <algorithm>

TParamsCavoModel::TParamsCavoModel(const TCableParamsForm& form) {
    SetCancelAllowed(form.Mode != 0);
    SetCable(form);
    SetLength(form.Length);
    if (form.ReadOnly) ShowReadOnly();
}

void TParamsCavoModel::SetCable(const TCableParamsForm& form) {
    FAll = form.CableArticles;
    FLibraries = form.Libraries;
    FCode = form.Code;
    FLibraryId = form.LibraryId;
    FColour = form.PenColor;
    FStyle = std::clamp(form.PenStyle, 0, LineStyleCount - 1);
    if (!JoinCableNeeds(form.Start, form.End, FWanted)) {
        // Leaving here keeps FRows empty and FIndex at -1, so Answer leaves the form's article as
        // it was.
        SetOpeningRefusal(Refuse(37));
        return;
    }
    for (const TArticleRow& row : FAll)
        if (CableRowFits(row, FWanted)) FRows.push_back(row);
    // Tested before superseded rows are removed: if every fitting article is superseded the form
    // still opens, with the cable's own article put in below.
    if (FRows.empty()) {
        SetOpeningRefusal(Refuse(37));
        return;
    }
    std::erase_if(FRows, [](const TArticleRow& row) { return row.Superseded; });
    std::stable_sort(FRows.begin(), FRows.end(),
                     [](const TArticleRow& a, const TArticleRow& b) { return a.Text < b.Text; });
    const auto own = [&form](const TArticleRow& row) {
        return row.Code == form.Code && row.LibraryId == form.LibraryId;
    };
    auto found = std::find_if(FRows.begin(), FRows.end(), own);
    if (found == FRows.end()) {
        // No candidate: the cable's own article still stands first.
        const auto known = std::find_if(FAll.begin(), FAll.end(), own);
        TArticleRow row;
        if (known != FAll.end()) {
            row = *known;
        } else {
            // Not among the catalogue rows at all: the code stands in for the name, and the
            // present width serves as the default, so the width does not change.
            row.RowKind = TArticleRow::rkCable;
            row.Code = form.Code;
            row.LibraryId = form.LibraryId;
            row.Article = form.Code;
            row.Text = form.Code;
            row.DefaultWidth = form.PenWidth;
        }
        FRows.insert(FRows.begin(), row);
        // The insertion invalidates found, so it must be set again.
        found = FRows.begin();
    }
    FIndex = static_cast<int>(found - FRows.begin());
    // A new cable of width 1 on an article with default 3 opens at width 3, index 2; in any other
    // mode a width of 1 stays 1.
    const int32_t width = form.Mode == 0 && form.PenWidth == 1 ? found->DefaultWidth : form.PenWidth;
    FWidthIndex = std::clamp(width, 1, 8) - 1;
}

QStringList TParamsCavoModel::ComboItems() const {
    QStringList items;
    for (const TArticleRow& row : FRows)
        items.append(row.Text);
    return items;
}

void TParamsCavoModel::ComboSelected(int index) {
    if (index >= 0 && index < static_cast<int>(FRows.size())) FIndex = index;
}

void TParamsCavoModel::WidthSelected(int index) {
    if (index >= 0 && index < 8) FWidthIndex = index;
}

void TParamsCavoModel::StyleSelected(int index) {
    if (index >= 0 && index < LineStyleCount) FStyle = index;
}

TAdvancedSearchForm TParamsCavoModel::SearchButtonClick() const {
    TAdvancedSearchForm search;
    search.Kind = TAdvancedSearchForm::skCable;
    search.Articles = FAll;
    search.Libraries = FLibraries;
    search.Cable = FWanted;
    return search;
}

void TParamsCavoModel::SearchAnswered(const TAdvancedSearchForm& search) {
    if (search.Chosen < 0 || search.Chosen >= static_cast<int>(search.Articles.size())) return;
    // Chosen indexes the search's own list, while FRows is filtered and sorted, so the row is
    // matched by code and library. An article the combo lacks changes nothing.
    const TArticleRow& chosen = search.Articles[static_cast<size_t>(search.Chosen)];
    for (int i = 0; i < static_cast<int>(FRows.size()); ++i)
        if (FRows[static_cast<size_t>(i)].Code == chosen.Code &&
            FRows[static_cast<size_t>(i)].LibraryId == chosen.LibraryId)
            FIndex = i;
}

TCheck TParamsCavoModel::CheckOK() {
    const std::optional<double> length = FieldNumber(FLengthText);
    if (!length) return Refuse(38, QStringLiteral("Lunghezza"));
    if (*length < 0) return Refuse(39, QStringLiteral("Lunghezza"));
    // A length the model cannot hold (too long, or nearer 0 than a hundredth) is a wrong length.
    if (!IsCableLength(*length)) return Refuse(38, QStringLiteral("Lunghezza"));
    // Set only after all three checks, so a refused text leaves the last accepted length.
    FLength = *length;
    return std::nullopt;
}

void TParamsCavoModel::Answer(TCableParamsForm& form) const {
    if (FIndex >= 0 && FIndex < static_cast<int>(FRows.size())) {
        form.Code = FRows[static_cast<size_t>(FIndex)].Code;
        form.LibraryId = FRows[static_cast<size_t>(FIndex)].LibraryId;
    }
    // A cancelled form may never have had a length accepted; GetLength would then put 0 over the
    // cable's length.
    if (!Cancelled()) form.Length = GetLength();
    form.PenColor = GetColour();
    form.PenWidth = GetLineWidth();
    form.PenStyle = GetLineStyle();
    form.ApplyStyleToEqual = FApplyToEqual;
}

const std::vector<TNamedColour>& StandardColours() {
    static const std::vector<TNamedColour> colours = {
        {"Nero", 0x000000},      {"Marrone", 0x000080}, {"Verde", 0x008000},       {"Oliva", 0x008080},
        {"Blu scuro", 0x800000}, {"Porpora", 0x800080}, {"Verde acqua", 0x808000}, {"Grigio", 0x808080},
        {"Argento", 0xC0C0C0},   {"Rosso", 0x0000FF},   {"Lime", 0x00FF00},        {"Giallo", 0x00FFFF},
        {"Blu", 0xFF0000},       {"Fucsia", 0xFF00FF},  {"Azzurro", 0xFFFF00},     {"Bianco", 0xFFFFFF}};
    return colours;
}
