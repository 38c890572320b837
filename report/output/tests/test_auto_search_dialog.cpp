// The search dialog's model: panel kinds, the values written back, validation and the legend.

#include "AutoSearchDialogModel.h"
#include "SearchCriterionKit.h"

#include <gtest/gtest.h>

namespace {

// The label ends the sentence for the blank operators ("is.") and leads into a list for the list
// operators ("is:"). The blank operators share the simple panel but need no value, so their edit
// is hidden.
TEST(AutoSearchDialog, PanelKindPerOperator) {
    const struct {
        TrpSearchOperatorType op;
        TrpSearchPanelKind kind;
        bool editVisible;
        const char* label;
    } cases[] = {
        {soEqual, spkSimple, true, "is"},        {soNotEqual, spkSimple, true, "is"},
        {soLessThan, spkSimple, true, "is"},     {soGreaterThanOrEqualTo, spkSimple, true, "is"},
        {soLike, spkSimple, true, "is"},         {soNotLike, spkSimple, true, "is"},
        {soBlank, spkSimple, false, "is."},      {soNotBlank, spkSimple, false, "is."},
        {soBetween, spkBetween, true, "is"},     {soNotBetween, spkBetween, true, "is"},
        {soInList, spkInList, true, "is:"},      {soNotInList, spkInList, true, "is:"},
    };
    for (const auto& c : cases) {
        TrpSearchCriterion criterion = MakeSearchCriterion(c.op);
        TrpSearchPanelModel panel(criterion, true);
        EXPECT_EQ(panel.Kind(), c.kind) << int(c.op);
        // The free function and the panel must agree on the kind for every operator in the table.
        EXPECT_EQ(SearchPanelKind(c.op), c.kind) << int(c.op);
        EXPECT_EQ(panel.EditVisible(), c.editVisible) << int(c.op);
        EXPECT_EQ(panel.OperatorLabel(), QString::fromUtf8(c.label)) << int(c.op);
    }
}

TEST(AutoSearchDialog, ValuesWrittenBack) {
    struct Case {
        const char* what;
        TrpSearchOperatorType op;
        QString edit, edit2;
        QStringList list;
        bool showAll;
        bool valid;
        QString expression;
        bool showAllWritten;
    };
    // A between search needs both bounds: 10 and 20 give "10,20", while one bound alone gives an
    // empty expression and still counts as valid, since these criteria are not mandatory. A simple
    // value keeps its blanks, and "show all" is written beside the typed value without erasing it.
    const Case cases[] = {
        {"simple as typed", soEqual, " B ", {}, {}, false, true, " B ", false},
        {"between, both", soBetween, "10", "20", {}, false, true, "10,20", false},
        {"between, first only", soBetween, "10", "", {}, false, true, "", false},
        {"between, second only", soBetween, "", "20", {}, false, true, "", false},
        {"in list, no blanks", soInList, "", "", {"A", "B", "C"}, false, true, "A,B,C", false},
        {"in list, empty", soNotInList, "", "", {}, false, true, "", false},
        {"show all", soEqual, "x", "", {}, true, true, "x", true},
    };
    for (const Case& c : cases) {
        // The criterion starts with "old", so an empty expected expression proves that it was
        // overwritten and not merely left alone.
        TrpSearchCriterion criterion = MakeSearchCriterion(c.op, dtString, false, QStringLiteral("old"));
        TrpSearchPanelModel panel(criterion, true);
        panel.Edit = c.edit;
        panel.Edit2 = c.edit2;
        panel.List = c.list;
        panel.ShowAllChecked = c.showAll;
        // IsValid also writes the panel's values into the criterion, so the checks of the
        // criterion have to come after it.
        EXPECT_EQ(panel.IsValid(), c.valid) << c.what;
        EXPECT_EQ(criterion.SearchExpression, c.expression) << c.what;
        EXPECT_EQ(criterion.ShowAllValues, c.showAllWritten) << c.what;
    }
    // Panels start from the criterion's expression.
    TrpSearchCriterion between = MakeSearchCriterion(soBetween, dtInteger, false, QStringLiteral("3,7"));
    // The second argument says whether the panel is the first one, which decides how its sentence
    // begins: "Show all data where the" or "and the".
    TrpSearchPanelModel betweenPanel(between, false);
    EXPECT_EQ(betweenPanel.Edit, QStringLiteral("3"));
    EXPECT_EQ(betweenPanel.Edit2, QStringLiteral("7"));
    EXPECT_EQ(betweenPanel.LeadText(), QStringLiteral("and the"));
    TrpSearchCriterion list = MakeSearchCriterion(soInList, dtString, false, QStringLiteral("A,B"));
    EXPECT_EQ(TrpSearchPanelModel(list, true).List, QStringList({"A", "B"}));
    EXPECT_EQ(TrpSearchPanelModel(list, true).LeadText(), QStringLiteral("Show all data where the"));
}

TEST(AutoSearchDialog, ValueValidation) {
    // An empty message means the value is accepted. An empty text passes here even as a date,
    // because missing values are a matter for the mandatory check. The 30th of February is well
    // formed but does not exist, and numbers may have a thousands separator.
    const struct {
        const char* text;
        TrpDataType type;
        const char* message;
    } cases[] = {
        {"", dtDate, ""},
        {"yes", dtBoolean, ""},
        {"f", dtBoolean, ""},
        {"0", dtBoolean, ""},
        {"maybe", dtBoolean, "Value must be either True or False."},
        {"2026-02-30", dtDate, "2026-02-30 is not a valid date."},
        {"2026-02-28", dtDate, ""},
        {"25:00", dtTime, "25:00 is not a valid time."},
        {"12:30", dtTime, ""},
        {"2026-01-05 12:30", dtDateTime, ""},
        {"2026-01-05 noon", dtDateTime, "2026-01-05 noon is not a valid datetime."},
        {"1,234", dtInteger, ""},
        {"12a", dtLongint, "12a is not a valid number."},
        {"1,234.5", dtDouble, ""},
        {"abc", dtCurrency, "abc is not a valid number."},
        {"anything", dtString, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateSearchValue(QString::fromUtf8(c.text), c.type), QString::fromUtf8(c.message)) << c.text;
}

TEST(AutoSearchDialog, MandatoryValuesAndTheLegend) {
    std::vector<TrpSearchCriterion> criteria{MakeSearchCriterion(soEqual), MakeSearchCriterion(soInList)};
    TrpAutoSearchDialogModel model;
    model.SetCriteria(criteria);
    EXPECT_FALSE(model.MandatoryLegendVisible());
    EXPECT_TRUE(model.Panel(0, 0).ShowAllVisible());
    EXPECT_TRUE(model.Validate());

    // The model works on the elements of this vector, so after the vector is assigned anew
    // SetCriteria must run again before any panel is used.
    criteria = {MakeSearchCriterion(soEqual, dtDate, true), MakeSearchCriterion(soInList, dtString, true), MakeSearchCriterion(soLike)};
    model.SetCriteria(criteria);
    EXPECT_TRUE(model.MandatoryLegendVisible());
    // These references are used up to the last Validate below, with no SetCriteria in between that
    // would replace the panels.
    TrpSearchPanelModel& date = model.Panel(0, 0);
    TrpSearchPanelModel& list = model.Panel(0, 1);
    EXPECT_FALSE(date.ShowAllVisible());
    EXPECT_TRUE(date.MandatoryMarkVisible());
    // Every panel is validated: both required values are missing.
    EXPECT_FALSE(model.Validate());
    EXPECT_EQ(date.ErrorText, QStringLiteral("Search value must be entered."));
    EXPECT_EQ(list.ErrorText, QStringLiteral("Search value must be entered."));
    EXPECT_EQ(list.ErrorAt, 2);
    // The date now has a value, but not a valid one, so the model still fails while the list's old
    // error is cleared. Text typed for the list counts once AddToList has moved it from the edit
    // into the list.
    date.Edit = QStringLiteral("31.31.2026");
    list.Edit = QStringLiteral("B");
    EXPECT_TRUE(list.AddToList());
    EXPECT_FALSE(model.Validate());
    EXPECT_TRUE(list.ErrorText.isEmpty());
    date.Edit = QStringLiteral("2026-03-01");
    EXPECT_TRUE(model.Validate());
    // Validate has written the values into the caller's own criteria, not into copies.
    EXPECT_EQ(criteria[0].SearchExpression, QStringLiteral("2026-03-01"));
    EXPECT_EQ(criteria[1].SearchExpression, QStringLiteral("B"));
}

TEST(AutoSearchDialog, ListEditingAndShowAll) {
    TrpSearchCriterion criterion = MakeSearchCriterion(soInList, dtInteger);
    TrpSearchPanelModel panel(criterion, true);
    // Each call succeeds and empties the edit, but the second 2 and the empty text add nothing, so
    // five calls leave 1, 2, 3.
    for (const char* value : {"1", "2", "2", "3", ""}) {
        panel.Edit = QString::fromUtf8(value);
        EXPECT_TRUE(panel.AddToList());
        EXPECT_TRUE(panel.Edit.isEmpty());
    }
    // A value that is not an integer is refused and stays in the edit, where the user can correct
    // it.
    panel.Edit = QStringLiteral("x");
    EXPECT_FALSE(panel.AddToList());
    EXPECT_EQ(panel.Edit, QStringLiteral("x"));
    EXPECT_EQ(panel.List, QStringList({"1", "2", "3"}));
    EXPECT_EQ(panel.ListIndex, 2);
    // Removing the last item moves the selection up to the new last one, from 2 to 1. Removing the
    // first of the remaining 1, 2 keeps index 0, which now points at 2.
    panel.RemoveFromList();
    EXPECT_EQ(panel.ListIndex, 1);
    panel.ListIndex = 0;
    panel.RemoveFromList();
    EXPECT_EQ(panel.List, QStringList({"2"}));
    EXPECT_EQ(panel.ListIndex, 0);

    // Typing into an empty edit clears "show all"; emptying it checks it again.
    TrpSearchCriterion simple = MakeSearchCriterion(soEqual);
    simple.ShowAllValues = true;
    TrpSearchPanelModel simplePanel(simple, true);
    EXPECT_TRUE(simplePanel.ShowAllChecked);
    EXPECT_FALSE(simplePanel.InputsEnabled());
    simplePanel.Edit = QStringLiteral("B");
    // Edit is a plain field, so setting it has no effect on "show all" until EditChanged is
    // called.
    simplePanel.EditChanged();
    EXPECT_FALSE(simplePanel.ShowAllChecked);
    EXPECT_TRUE(simplePanel.InputsEnabled());
    simplePanel.Edit.clear();
    simplePanel.EditChanged();
    EXPECT_TRUE(simplePanel.ShowAllChecked);
    EXPECT_EQ(simplePanel.ShowAllText(), QStringLiteral("Show all values of the Category field."));
}

TEST(AutoSearchDialog, GroupsOrderedByTabOrder) {
    // Group names are compared without regard to case: "orders" joins "Orders", so three criteria
    // make two groups.
    std::vector<TrpSearchCriterion> criteria{MakeSearchCriterion(soEqual, dtString, false, {}, QStringLiteral("Orders")),
                                             MakeSearchCriterion(soEqual, dtString, false, {}, QStringLiteral("Customers")),
                                             MakeSearchCriterion(soLike, dtString, false, {}, QStringLiteral("orders"))};
    // The orders 5 and 2 only rank the groups. SetCriteria puts Customers first and writes the
    // ranks back as 0 and 1, so the caller's criteria are changed.
    criteria[0].GroupTabOrder = 5;
    criteria[1].GroupTabOrder = 2;
    TrpAutoSearchDialogModel model;
    model.SetCriteria(criteria);
    ASSERT_EQ(model.GroupCount(), 2);
    EXPECT_TRUE(model.UsesPages());
    EXPECT_EQ(model.GroupDescription(0), QStringLiteral("Customers"));
    EXPECT_EQ(model.GroupDescription(1), QStringLiteral("Orders"));
    EXPECT_EQ(model.PanelCount(1), 2);
    // Comparing addresses shows that the panel refers to the caller's third criterion itself.
    EXPECT_EQ(&model.Panel(1, 1).Criterion(), &criteria[2]);
    EXPECT_FALSE(model.Panel(1, 1).First());
    EXPECT_EQ(criteria[0].GroupTabOrder, 1);
    EXPECT_EQ(criteria[1].GroupTabOrder, 0);
    // A single group needs no pages, and the same model takes a new set of criteria in place of
    // the old one.
    std::vector<TrpSearchCriterion> one{MakeSearchCriterion(soEqual)};
    model.SetCriteria(one);
    EXPECT_FALSE(model.UsesPages());
}

} // namespace
