/*
 * Checks how a search field turns its comma-separated expression into typed values and a readable
 * sentence, and how fields are gathered into groups by the description of their data view. The
 * expression stays text until a value is read, so the data type in force at that moment decides
 * the outcome. Fields, views and groups point at one another without owning, and some cases free
 * one side first to see the pointer dropped. Copied groups differ, since they create fields of
 * their own.
 */
#include "AutoSearch.h"

#include "EngineTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoSearchField, ExpressionSplitsIntoConvertedValues) {
    TrpAutoSearchField field;
    field.SetDataType(dtInteger);
    field.SetSearchExpression(QStringLiteral("1,2,"));
    // The trailing comma closes the second value and opens no third. Indexes start at 0, so
    // Value(1) is 2, and Value(2) lies past the end and gives an empty string instead of failing.
    EXPECT_EQ(field.ValueCount(), 2);
    EXPECT_EQ(field.Value(1), TrpVariant(2));
    EXPECT_EQ(field.Value(2), TrpVariant(QString()));
    EXPECT_EQ(field.Value(), TrpVariant(1));

    // Texts are not trimmed and an empty one between commas counts.
    field.SetDataType(dtString);
    field.SetSearchExpression(QStringLiteral("a,, b"));
    EXPECT_EQ(field.ValueTexts(), (QStringList{"a", "", " b"}));

    field.SetDataType(dtInteger);
    field.SetSearchExpression(QStringLiteral("x1"));
    // Setting the expression accepted "x1"; the conversion error comes when the value is read.
    EXPECT_THROW(field.Value(), EConvertError);
    field.SetDataType(dtDouble);
    field.SetSearchExpression(QStringLiteral("2.5"));
    EXPECT_EQ(field.Value(), TrpVariant(2.5));
    field.SetDataType(dtBLOB);
    // The expression is still "2.5" here; the BLOB type alone turns its value into an empty
    // string.
    EXPECT_EQ(field.Value(), TrpVariant(QString()));
}

TEST(AutoSearchField, WildCardIsAppendedOnce) {
    TrpAutoSearchField field;
    field.WildCard = QStringLiteral("%");
    field.SetSearchExpression(QStringLiteral("abc"));
    EXPECT_EQ(field.Value(), TrpVariant(QStringLiteral("abc%")));
    field.SetSearchExpression(QStringLiteral("a%c"));
    // A wildcard anywhere in the text is enough, so "a%c" does not become "a%c%".
    EXPECT_EQ(field.Value(), TrpVariant(QStringLiteral("a%c")));
    field.SetDataType(dtInteger);
    field.SetSearchExpression(QStringLiteral("12"));
    // The wildcard stays off a number; "12%" could not be converted to an integer.
    EXPECT_EQ(field.Value(), TrpVariant(12));
}

TEST(AutoSearchField, MandatoryAndShowAllExcludeEachOtherAndReportChanges) {
    TrpAutoSearchField field;
    int changes = 0;
    field.OnChange = [&](TrpAutoSearchField*) { ++changes; };
    field.SetMandatory(true);
    field.SetShowAllValues(true);
    EXPECT_TRUE(field.ShowAllValues());
    EXPECT_FALSE(field.Mandatory());
    field.SetMandatory(true);
    EXPECT_FALSE(field.ShowAllValues());
    // Three calls, three reports: a call that sets one flag and thereby clears the other still
    // counts once.
    EXPECT_EQ(changes, 3);
    field.SetReading(true);
    field.SetSearchOperator(soLike);
    EXPECT_EQ(changes, 3);
    field.SetReading(false);
    field.DisableCriteria();
    EXPECT_FALSE(field.CriteriaEnabled());
    // The fourth change is DisableCriteria; the operator set while reading is not reported
    // afterwards.
    EXPECT_EQ(changes, 4);

    TrpAutoSearchField other;
    other.SetSearchExpression(QStringLiteral("5"));
    EXPECT_TRUE(field.CopyCriteria(other));
    // The result tells whether anything changed, so copying the same criteria a second time
    // returns false.
    EXPECT_FALSE(field.CopyCriteria(other));
    EXPECT_EQ(field.SearchExpression(), QStringLiteral("5"));
    EXPECT_TRUE(field.Mandatory()); // both without show-all: nothing else changed
}

TEST(AutoSearchField, AliasFollowsTheNameOnlyWhileItIsTheName) {
    TrpAutoSearchField field;
    field.SetFieldName(QStringLiteral("Price"));
    EXPECT_EQ(field.FieldAlias, QStringLiteral("Price"));
    field.SetFieldName(QStringLiteral("Cost"));
    EXPECT_EQ(field.FieldAlias, QStringLiteral("Cost"));
    field.FieldAlias = QStringLiteral("Unit price");
    field.SetFieldName(QStringLiteral("Amount"));
    EXPECT_EQ(field.FieldAlias, QStringLiteral("Unit price"));
}

TEST(AutoSearchField, DescriptionUsesTheWordsOfTheFieldsType) {
    TrpAutoSearchField field;
    field.FieldAlias = QStringLiteral("Date");
    field.SetSearchOperator(soLessThan);
    field.SetSearchExpression(QStringLiteral("01/02/2026"));
    field.SetDataType(dtDate);
    EXPECT_EQ(field.OperatorText(), QStringLiteral("is before"));
    field.SetDataType(dtInteger);
    EXPECT_EQ(field.OperatorText(), QStringLiteral("is less than"));

    field.FirstInDescription = true;
    // The first field opens the sentence and later ones join with "and"; showing all values
    // replaces both the operator and the search text.
    EXPECT_EQ(field.Description(), QStringLiteral("Show all data where the Date is less than 01/02/2026"));
    field.FirstInDescription = false;
    field.SetShowAllValues(true);
    EXPECT_EQ(field.Description(), QStringLiteral("and the Date has any value."));

    // Every operator has words, for dates and for the rest.
    for (int op = soEqual; op <= soNotBlank; ++op)
        for (TrpDataType type : {dtDateTime, dtString}) {
            field.SetDataType(type);
            field.SetSearchOperator(TrpSearchOperatorType(op));
            EXPECT_FALSE(field.OperatorText().isEmpty()) << op;
        }
}

TEST(AutoSearchGroups, FieldsGatherByTheirDataViewsDescription) {
    // Views come before fields and fields before groups, so the groups are destroyed first, while
    // the views they write their tab order to still exist.
    TrpAutoSearchDataView viewA, viewB, viewA2;
    viewA.Description = viewA2.Description = QStringLiteral("A");
    viewB.Description = QStringLiteral("B");
    viewA2.AutoSearchTabOrder = 4;
    TrpAutoSearchField f1, f2, f3, f4;
    f1.SetDataView(&viewA);
    f2.SetDataView(&viewB);
    f3.SetDataView(&viewA2);
    f1.SetFieldName(QStringLiteral("One"));
    f1.Properties.SortOrder = 3;
    f1.WildCard = QStringLiteral("*");

    TrpAutoSearchGroups groups;
    groups.BuildFromFields({&f1, &f2, &f3, &f4});
    ASSERT_EQ(groups.GroupCount(), 3);
    EXPECT_EQ(groups.Group(0)->Description, QStringLiteral("A"));
    EXPECT_EQ(groups.Group(0)->FieldCount(), 2);
    // The 4 comes from viewA2, the second view described as "A".
    EXPECT_EQ(groups.Group(0)->TabOrder, 4);
    EXPECT_EQ(groups.Group(2)->Description, QString()); // no data view
    EXPECT_EQ(groups.Group(3), nullptr);
    // The list starts with f4 in it, yet the result begins with f1: AllFields replaces the
    // contents, then goes group by group.
    std::vector<TrpAutoSearchField*> all{&f4};
    groups.AllFields(all);
    EXPECT_EQ(all, (std::vector<TrpAutoSearchField*>{&f1, &f3, &f2, &f4}));

    // A copy holds fields of its own; the originals are not touched by its end.
    auto copy = std::make_unique<TrpAutoSearchGroups>();
    copy->Assign(groups);
    ASSERT_EQ(copy->GroupCount(), 3);
    EXPECT_NE(copy->Group(0)->Field(0), &f1);
    EXPECT_EQ(copy->Group(0)->Field(0)->FieldName(), QStringLiteral("One"));
    EXPECT_EQ(copy->Group(0)->Field(0)->Properties.SortOrder, 3);
    EXPECT_EQ(copy->Group(0)->Field(0)->WildCard, QStringLiteral("*"));
    copy.reset();

    // A freed field leaves its group; a group going away keeps its tab order in the view.
    {
        auto extra = std::make_unique<TrpAutoSearchField>();
        groups.Group(1)->AddField(extra.get());
        EXPECT_EQ(groups.Group(1)->FieldCount(), 2);
    }
    EXPECT_EQ(groups.Group(1)->FieldCount(), 1);
    groups.Group(0)->TabOrder = 9;
    // Rebuilding from no fields ends the old groups, which writes the 9 back to viewA but leaves
    // f1 alive.
    groups.BuildFromFields({});
    EXPECT_EQ(groups.GroupCount(), 0);
    EXPECT_EQ(viewA.AutoSearchTabOrder, 9);
    EXPECT_EQ(f1.FieldName(), QStringLiteral("One"));
}

TEST(AutoSearchField, FreedDataViewIsForgotten) {
    TrpAutoSearchField field;
    {
        TrpAutoSearchDataView view;
        field.SetDataView(&view);
        field.SetLinkedComponent(&view);
    }
    // Both pointers referred to the same view, and each is cleared when it is destroyed.
    EXPECT_EQ(field.DataView(), nullptr);
    EXPECT_EQ(field.LinkedComponent(), nullptr);
}

} // namespace
