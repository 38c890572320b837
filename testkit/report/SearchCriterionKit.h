/*
 * Fills one criterion from its arguments and returns it by value; members not assigned here stay
 * as default construction leaves them.
 */
#pragma once
// Search criteria for the search dialog's tests: a field "Category" compared with "is".

#include "SearchCriterion.h"

inline TrpSearchCriterion MakeSearchCriterion(TrpSearchOperatorType op, TrpDataType type = dtString,
                                              bool mandatory = false, const QString& expression = QString(),
                                              const QString& group = QString()) {
    TrpSearchCriterion criterion;
    criterion.SearchOperator = op;
    criterion.DataType = type;
    criterion.Mandatory = mandatory;
    criterion.SearchExpression = expression;
    criterion.FieldAlias = QStringLiteral("Category");
    // Fixed whatever op is: criteria made with different operators differ in SearchOperator but
    // share this text.
    criterion.OperatorText = QStringLiteral("is");
    criterion.GroupDescription = group;
    return criterion;
}
