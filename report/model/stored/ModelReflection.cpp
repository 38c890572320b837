// The machinery of the report model's reflection: the references a definition collects while it
// is read, the builders of the tables that are no templates (ModelTables.h), the model's
// enumeration types, where each class may stand in a definition, the printable component
// classes in their groups, and the order in which the start-up registers the class families.
// Each family's tables are at the end of its class's own source.

#include "ModelReflection.h"

#include "AutoSearch.h"
#include "Band.h"
#include "BarCodeComponent.h"
#include "Component.h"
#include "CustomComponent.h"
#include "CustomReport.h"
#include "DBCalc.h"
#include "DataView.h"
#include "Graphics.h"
#include "Group.h"
#include "Image.h"
#include "Memo.h"
#include "ModelTables.h"
#include "ObjectStream.h"
#include "OutputReflection.h"
#include "PageCache.h"
#include "Printable.h"
#include "Producer.h"
#include "Reflection.h"
#include "Region.h"
#include "Report.h"
#include "ReportModule.h"
#include "RichText.h"
#include "Stretchable.h"
#include "SubReport.h"
#include "Template.h"
#include "TextComponents.h"
#include "Variables.h"

#include <cmath>
#include <mutex>

// ---- the references of a definition being read

namespace {
thread_local TrpDefinitionReferences* CurrentDefinitionReferences = nullptr;
}

TrpDefinitionReferences* TrpDefinitionReferences::Current() {
    return CurrentDefinitionReferences;
}

TrpDefinitionReferences::TrpDefinitionReferences() : FPrevious(CurrentDefinitionReferences) {
    CurrentDefinitionReferences = this;
}

TrpDefinitionReferences::~TrpDefinitionReferences() {
    CurrentDefinitionReferences = FPrevious;
}

// ---- the builders that are no templates

// An integer of an older definition, read as an integer or a truncated real.
int MrStreamInt(const TStreamValue& v) {
    if (v.IsInteger()) return int(v.Integer);
    if (v.IsReal() && std::isfinite(v.Real) && std::fabs(v.Real) < 2147483647.0) return int(v.Real);
    throw EConvertError(QStringLiteral("an integer expected"));
}

const TrfClass* RegisteredModelClass(const char* className) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(QString::fromLatin1(className));
    if (!rtti)
        throw EOndaError(QStringLiteral("The reflection of %1 is registered after a class that stands on it")
                             .arg(QString::fromLatin1(className)));
    return rtti;
}

const TrfClass* MrRegister(std::unique_ptr<TrfClass> rtti, void (*members)(TrfClass&)) {
    if (members) members(*rtti);
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(rtti));
}

const TrfClass* MrRegisterComponentClass(std::unique_ptr<TrfClass> rtti, void (*members)(TrfClass&)) {
    for (TrfProperty& p : rtti->Properties)
        p.Default = TrpVariant();
    return MrRegister(std::move(rtti), members);
}

TrfParamRec MmParam(const char* name, TrfDataType type, const char* typeName) {
    return TrfParam(QString::fromLatin1(name), type, typeName ? QString::fromLatin1(typeName) : QString());
}

TrfParamRec MmVarParam(const char* name, TrfDataType type, const char* typeName) {
    return TrfVarParam(QString::fromLatin1(name), type, typeName ? QString::fromLatin1(typeName) : QString());
}

int MmIndex(const TrpParamList& params, int count, const char* name) {
    const double index = params.Value(QString::fromLatin1(name)).AsDouble();
    if (index != std::trunc(index) || index < 0 || index >= count)
        throw EConvertError(
            QStringLiteral("No item at index %1").arg(params.Value(QString::fromLatin1(name)).AsString()));
    return int(index);
}

// ---- the enumerations of printing

void RegisterReportModelEnums() {
    if (!EnumTypeValues(QStringLiteral("TrpVarEventType")).isEmpty()) return; // registered before
    RegisterReportOutputReflection();
    RegisterEnumTypeInfo(QStringLiteral("TrpBreakType"), {"btDataField", "btCustomField"});
    RegisterEnumTypeInfo(QStringLiteral("TrpBandType"),
                         {"btHeader", "btTitle", "btColumnHeader", "btGroupHeader", "btDetail", "btGroupFooter",
                          "btColumnFooter", "btSummary", "btFooter", "btPageStyle"});
    RegisterEnumTypeInfo(QStringLiteral("TrpDBCalcType"),
                         {"dcCount", "dcSum", "dcMinimum", "dcMaximum", "dcAverage"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPrintBehaviorType"), {"pbChild", "pbSection", "pbFixed"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPrintHeightType"), {"phStatic", "phDynamic"});
    RegisterEnumTypeInfo(QStringLiteral("TrpVarEventType"),
                         {"veTraversal", "veDataPipelineTraversal", "vePageStart", "vePageEnd",
                          "veColumnStart", "veColumnEnd", "veReportStart", "veReportEnd", "veGroupStart",
                          "veGroupEnd", "veGroupBeforeHeader", "veGroupBeforeFooter"});
    RegisterEnumTypeInfo(QStringLiteral("TrpColumnTraversalType"), {"ctTopToBottom", "ctLeftToRight"});
    RegisterEnumTypeInfo(QStringLiteral("TrpNoDataBehaviorType"),
                         {"ndMessageDialog", "ndMessageOnPage", "ndBlankPage", "ndBlankReport"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPageSettingType"),
                         {"psAll", "psPageList", "psSinglePage", "psFirstPage", "psLastPage", "psPageRange"});
}

namespace {

// The component classes: where each may stand in a definition, and the printable ones in the
// group and place the designer offers them at (a class without a group is stored but not
// offered). A new component class is one row here, and its family's function below when it
// brings a family of its own.
struct TComponentClassRow {
    const char* ClassName;
    const char* Group; // nullptr: not offered by the designer
    int Position;
    int Number;
};

constexpr TComponentClassRow ComponentClasses[] = {
    {"TrpLabel", "Standard Components", 0, 172},       {"TrpMemo", "Standard Components", 1, 175},
    {"TrpRichText", "Standard Components", 2, 351},    {"TrpSystemVariable", "Standard Components", 3, 491},
    {"TrpVariable", "Standard Components", 4, 492},    {"TrpImage", "Standard Components", 5, 170},
    {"TrpShape", "Standard Components", 6, 178},       {"TrpLine", "Standard Components", 7, 174},
    {"TrpBarCode", "Standard Components", 8, 460},     {"TrpDBText", "Data Components", 0, 167},
    {"TrpDBMemo", "Data Components", 1, 166},          {"TrpDBRichText", "Data Components", 2, 352},
    {"TrpDBCalc", "Data Components", 3, 164},          {"TrpDBImage", "Data Components", 4, 165},
    {"TrpDBBarCode", "Data Components", 5, 461},       {"TrpRegion", "Advanced Components", 0, 368},
    {"TrpSubReport", "Advanced Components", 1, 369},   {"TrpCalc", nullptr, 0, 0},
};

// Where each class may stand in a definition.
void RegisterDefinitionPlaces() {
    RegisterStreamPlace(QStringLiteral("TrpReport"), QString());
    RegisterStreamPlace(QStringLiteral("TrpChildReport"), QString());
    RegisterStreamPlace(QStringLiteral("TrpChildReport"), QStringLiteral("TrpSubReport"));
    for (const char* band : {"TrpHeaderBand", "TrpFooterBand", "TrpTitleBand", "TrpSummaryBand", "TrpColumnHeaderBand",
                             "TrpColumnFooterBand", "TrpDetailBand", "TrpPageStyle"})
        RegisterStreamPlace(QString::fromLatin1(band), QStringLiteral("TrpCustomReport"));
    RegisterStreamPlace(QStringLiteral("TrpGroup"), QStringLiteral("TrpCustomReport"));
    RegisterStreamPlace(QStringLiteral("TrpParameterList"), QStringLiteral("TrpReport"));
    RegisterStreamPlace(QStringLiteral("TrpParameter"), QStringLiteral("TrpParameterList"));
    RegisterStreamPlace(QStringLiteral("TrpGroupHeaderBand"), QStringLiteral("TrpGroup"));
    RegisterStreamPlace(QStringLiteral("TrpGroupFooterBand"), QStringLiteral("TrpGroup"));
    // Every component stands in a band and in a region; a region stands in a band only, and a
    // subreport prints in a region as a child or a fixed block.
    for (const TComponentClassRow& c : ComponentClasses) {
        RegisterStreamPlace(QString::fromLatin1(c.ClassName), QStringLiteral("TrpBand"));
        if (QLatin1String(c.ClassName) != QLatin1String("TrpRegion"))
            RegisterStreamPlace(QString::fromLatin1(c.ClassName), QStringLiteral("TrpCustomRegion"));
    }
}

// The printable component classes in their groups, as the designer offers them.
void RegisterPrintableComponents() {
    for (const TComponentClassRow& c : ComponentClasses) {
        if (!c.Group) continue;
        const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(QString::fromLatin1(c.ClassName));
        RegisterComponentClass(QString::fromLatin1(c.ClassName), QString::fromLatin1(c.Group), c.Position, c.Number,
                               QString(), 0, rtti ? rtti->Create : nullptr);
    }
}

} // namespace

void RegisterReportModelReflection() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterReportModelEnums();
        RegisterProducerReflection();
        // The printable components, each family after the one it stands on.
        RegisterCacheableReflection();
        RegisterPrintableReflection();
        RegisterComponentReflection();
        RegisterCustomComponentReflection();
        RegisterStretchableReflection();
        RegisterTextReflection();
        RegisterDBCalcReflection();
        RegisterVariableReflection();
        RegisterMemoReflection();
        RegisterRichTextReflection();
        RegisterImageReflection();
        RegisterGraphicReflection();
        RegisterBarCodeReflection();
        RegisterRegionReflection();
        RegisterSubReportReflection();
        // Bands and groups.
        RegisterBandReflection();
        RegisterGroupReflection();
        // The reports, after the template they store in place.
        RegisterTemplateReflection();
        RegisterCustomReportReflection();
        RegisterReportReflection();
        // What is reached by name only.
        RegisterPipelineReflection();
        RegisterAutoSearchFieldReflection();
        RegisterDefinitionPlaces();
        RegisterPrintableComponents();
        RegisterReportModuleReflection();
    });
}
