/*
 * Keeps two numberings of the same rows, by data and by sorted place, with FOrder leading from the
 * second to the first. Selection is held as a combo row, while callers get data rows from Chosen,
 * which weighs the selection against the field's text.
 */
#include "ComboChoice.h"

#include <algorithm>
#include <numeric>

void TComboChoice::SetTexts(const QStringList& texts) {
    FTexts = texts;
    FOrder.resize(static_cast<size_t>(texts.size()));
    std::iota(FOrder.begin(), FOrder.end(), 0);
    // Texts "B", "A", "B" give the order 1, 0, 2. The comparison is case-sensitive, so "Z" comes
    // before "a".
    std::stable_sort(FOrder.begin(), FOrder.end(), [this](int a, int b) { return FTexts[a] < FTexts[b]; });
    FCurrent = -1;
    // Select(-1) leaves the text alone, so an empty list needs it cleared here.
    FText.clear();
    Select(FOrder.empty() ? -1 : 0);
}

QStringList TComboChoice::Items() const {
    QStringList items;
    for (const int data : FOrder)
        items.append(FTexts[data]);
    return items;
}

int TComboChoice::ComboRow(int dataIndex) const {
    const auto found = std::find(FOrder.begin(), FOrder.end(), dataIndex);
    return found == FOrder.end() ? -1 : static_cast<int>(found - FOrder.begin());
}

int TComboChoice::DataIndex(int comboRow) const {
    return comboRow >= 0 && comboRow < Count() ? FOrder[static_cast<size_t>(comboRow)] : -1;
}

void TComboChoice::Select(int comboRow) {
    FCurrent = comboRow >= 0 && comboRow < Count() ? comboRow : -1;
    if (FCurrent >= 0) FText = FTexts[DataIndex(FCurrent)];
}

void TComboChoice::SelectData(int dataIndex) {
    if (const int row = ComboRow(dataIndex); row >= 0) Select(row);
}

int TComboChoice::Chosen() const {
    if (FCurrent < 0) return -1;
    const int current = DataIndex(FCurrent);
    // Tested first so that, among rows of equal text, the selected one wins over the last.
    if (FText == FTexts[current]) return current;
    int last = -1;
    for (int row = 0; row < Count(); ++row)
        if (FTexts[DataIndex(row)] == FText) last = DataIndex(row);
    if (last >= 0) return last;
    const QString typed = FText.trimmed();
    if (typed.isEmpty()) return -1;
    for (int row = 0; row < Count(); ++row) {
        const int data = DataIndex(row);
        // The keys may be fewer than the rows.
        if (size_t(data) >= FKeys.size()) continue;
        for (const QString& key : FKeys[size_t(data)])
            if (!key.isEmpty() && key.compare(typed, Qt::CaseInsensitive) == 0) last = data;
    }
    return last;
}
