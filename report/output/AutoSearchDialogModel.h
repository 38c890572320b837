#pragma once
// The search dialog without widgets: one panel a criterion, gathered in groups (one page a
// group when there are two or more), each panel's kind following the comparison. The panels
// hold what the user typed; OK validates every panel and writes the answers back into the
// criteria, and only when all are valid may the dialog close.

#include "SearchCriterion.h"

#include <QStringList>
#include <vector>

// The input of a panel: one value, two values ("between") or a list of values.
enum TrpSearchPanelKind { spkSimple, spkBetween, spkInList };
TrpSearchPanelKind SearchPanelKind(TrpSearchOperatorType op);

// The empty text when the text is a value of the type (or empty), else the message shown.
QString ValidateSearchValue(const QString& text, TrpDataType type);

class TrpSearchPanelModel {
public:
    TrpSearchPanelModel(TrpSearchCriterion& criterion, bool first);

    TrpSearchCriterion& Criterion() const { return *FCriterion; }
    TrpSearchPanelKind Kind() const { return FKind; }
    bool First() const { return FFirst; }

    // "Show all data where the" for the first panel of its group, else "and the".
    QString LeadText() const;
    // The comparison's words, with "." for the blank comparisons and ":" for the lists.
    QString OperatorLabel() const;
    // "Show all values of the <alias> field."
    QString ShowAllText() const;
    // The check box shows for a criterion that is not mandatory.
    bool ShowAllVisible() const { return !FCriterion->Mandatory; }
    bool ShowAllChecked = false;
    // The inputs are off while every value is shown.
    bool InputsEnabled() const { return !(ShowAllVisible() && ShowAllChecked); }
    // The edit is hidden for the blank comparisons.
    bool EditVisible() const;
    // The black mark of a required value.
    bool MandatoryMarkVisible() const { return FCriterion->Mandatory; }

    // The typed values: the edit (the first value), the second value, the list.
    QString Edit;
    QString Edit2;
    QStringList List;
    int ListIndex = -1;

    // A key (other than Tab) released in the edit of a simple panel: the check box follows
    // whether the edit is empty.
    void EditChanged();
    // Validates the edit; a new value joins the list and is selected; the edit is emptied.
    // False when the edit is not valid.
    bool AddToList();
    // The selected entry leaves; the entry at its place (or the last) is selected.
    void RemoveFromList();

    // Validates the input and, when valid, writes SearchExpression and ShowAllValues.
    bool IsValid();
    // The last validation's message (empty: valid) and where it stands: 0 the edit, 1 the
    // second edit, 2 the list.
    QString ErrorText;
    int ErrorAt = 0;

private:
    bool ValidateEdit(const QString& text, int at);

    TrpSearchCriterion* FCriterion;
    TrpSearchPanelKind FKind;
    bool FFirst;
};

class TrpAutoSearchDialogModel {
public:
    // The criteria (kept by the caller, written back on OK) in groups by description, in the
    // order the descriptions first appear, then ordered by their tab order; the groups' tab
    // orders are numbered 0, 1, 2... in that order.
    void SetCriteria(std::vector<TrpSearchCriterion>& criteria);

    int GroupCount() const { return int(FGroups.size()); }
    QString GroupDescription(int group) const { return FGroups.at(size_t(group)).Description; }
    int PanelCount(int group) const { return int(FGroups.at(size_t(group)).Panels.size()); }
    TrpSearchPanelModel& Panel(int group, int index) { return FGroups.at(size_t(group)).Panels.at(size_t(index)); }
    // Two groups or more are shown on pages.
    bool UsesPages() const { return FGroups.size() >= 2; }
    // The legend of the mandatory mark shows when a criterion is mandatory.
    bool MandatoryLegendVisible() const;
    // Whether a group has an invalid panel after the last validation.
    bool GroupHasError(int group) const;

    // Every panel of every group, without stopping at the first failure: true when all are
    // valid (the dialog may close with OK).
    bool Validate();

    // The dialog's texts.
    static QString CaptionText();
    static QString LegendText();
    static QString OkText();
    static QString CancelText();

private:
    struct TGroup {
        QString Description;
        int TabOrder = 0;
        std::vector<TrpSearchPanelModel> Panels;
    };
    std::vector<TGroup> FGroups;
};
