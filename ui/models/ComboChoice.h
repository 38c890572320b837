#pragma once
// A combo box with a text field over rows kept in the order of their data and shown sorted by
// their text. The rows are told by their index in the data, whatever place the sort gave them;
// what the user typed resolves to a row by the combo's rule (Chosen).

#include <QString>
#include <QStringList>
#include <vector>

class TComboChoice {
public:
    // The rows' texts in data order. The combo shows them sorted (rows of equal text keep their
    // order), its first row selected; none when there is no row.
    void SetTexts(const QStringList& texts);
    // Other names of the rows, in data order (a row's article code and article): a typed text
    // that no row shows names the row whose key it is, letter case and the blanks around it
    // ignored. Rows without keys are told by their texts alone.
    void SetKeys(const std::vector<QStringList>& keys) { FKeys = keys; }
    int Count() const { return static_cast<int>(FOrder.size()); }
    // The texts in the combo's order.
    QStringList Items() const;
    // The combo row that shows a data row, and the data row a combo row shows; -1 for none.
    int ComboRow(int dataIndex) const;
    int DataIndex(int comboRow) const;

    // A combo row selected (-1: none); the field takes its text.
    void Select(int comboRow);
    // The combo row of a data row selected; an index outside the rows changes nothing.
    void SelectData(int dataIndex);
    int CurrentRow() const { return FCurrent; }
    // A text typed into the field.
    void Typed(const QString& text) { FText = text; }
    const QString& Text() const { return FText; }

    // The data row chosen: none without a current row; the current row when the field shows its
    // text; otherwise the last row whose text is exactly the field's, else the last row with a
    // key of the field's text (SetKeys), none when no row is.
    int Chosen() const;

private:
    QStringList FTexts;        // data order
    std::vector<int> FOrder;   // combo row -> data row
    int FCurrent = -1;         // combo row
    QString FText;
    std::vector<QStringList> FKeys; // data order
};
