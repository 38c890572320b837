#pragma once
// A search criterion as the search dialog asks the user for it: the comparison, the type of the
// values, whether a value is required or every value accepted, and the values written as one
// text (values separated by ","). The report's criteria are copied into these and the answers
// copied back.

#include "DataPipeline.h"

#include <QString>

enum TrpSearchOperatorType : uint8_t {
    soEqual,
    soNotEqual,
    soLessThan,
    soLessThanOrEqualTo,
    soGreaterThan,
    soGreaterThanOrEqualTo,
    soLike,
    soNotLike,
    soBetween,
    soNotBetween,
    soInList,
    soNotInList,
    soBlank,
    soNotBlank,
};

struct TrpSearchCriterion {
    TrpSearchOperatorType SearchOperator = soEqual;
    TrpDataType DataType = dtString;
    bool Mandatory = false;
    bool ShowAllValues = false;
    QString FieldAlias;
    // The words of the comparison ("is less than").
    QString OperatorText;
    QString SearchExpression;
    // The group the criterion is shown in and the group's place among the groups.
    QString GroupDescription;
    int GroupTabOrder = 0;
};
