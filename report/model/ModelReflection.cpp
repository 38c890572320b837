/*
 * Enters the names of the report model's enumeration types in the reflection registry, after those
 * of the report output, and does so only once however often it is called.
 */
#include "ModelReflection.h"

#include "ObjectStream.h"
#include "Reflection.h"

void RegisterReportModelEnums() {
    // TrpVarEventType is the last type registered below, so finding it means the others are in as
    // well. A new type belongs above it to keep that true.
    if (!EnumTypeValues(QStringLiteral("TrpVarEventType")).isEmpty()) return; // registered before
    RegisterReportOutputReflection();
    RegisterEnumTypeInfo(QStringLiteral("TrpBreakType"), {"btDataField", "btCustomField"});
    RegisterEnumTypeInfo(QStringLiteral("TrpDBCalcType"),
                         {"dcCount", "dcSum", "dcMinimum", "dcMaximum", "dcAverage"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPrintBehaviorType"), {"pbChild", "pbSection", "pbFixed"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPrintHeightType"), {"phStatic", "phDynamic"});
    RegisterEnumTypeInfo(QStringLiteral("TrpVarEventType"),
                         {"veTraversal", "veDataPipelineTraversal", "vePageStart", "vePageEnd",
                          "veColumnStart", "veColumnEnd", "veReportStart", "veReportEnd", "veGroupStart",
                          "veGroupEnd", "veGroupBeforeHeader", "veGroupBeforeFooter"});
}
