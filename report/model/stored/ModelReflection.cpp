// The reflection tables of the report model: one table per class, in the order the class
// publishes its properties, each entry read through the class's getter and written through its
// setter (so the setters' rules hold while a definition is read too); read-only entries are
// never stored. Geometry is stored in thousandths of a millimetre ("mmLeft"...), the sizes in
// the object's Units are reached by name only.

#include "ModelReflection.h"

#include "Band.h"
#include "BarCodeComponent.h"
#include "DBCalc.h"
#include "Graphics.h"
#include "Group.h"
#include "Image.h"
#include "Memo.h"
#include "ObjectStream.h"
#include "OutputReflection.h"
#include "Reflection.h"
#include "Region.h"
#include "Report.h"
#include "ReportModule.h"
#include "RichText.h"
#include "SubReport.h"
#include "Template.h"
#include "TextComponents.h"
#include "Variables.h"

#include "Cp1252.h"

#include <cmath>
#include <mutex>
#include <type_traits>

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

namespace {

// ---- typed entries over getters and setters

template <class V> constexpr TrfDataType MrTypeOf() {
    if constexpr (std::is_same_v<V, bool>)
        return rtBoolean;
    else if constexpr (std::is_enum_v<V>)
        return rtEnum;
    else if constexpr (std::is_integral_v<V>)
        return rtInteger;
    else if constexpr (std::is_same_v<V, float>)
        return rtSingle;
    else if constexpr (std::is_floating_point_v<V>)
        return rtDouble;
    else
        return rtString;
}

// A property read through the getter and written through the setter (its result, when it has
// one, is whether the value was taken: a refusal raises EConvertError).
template <class T, class R, class G, class A, class SR, class S>
void MrProp(TrfTable<T>& table, const char* name, R (G::*get)() const, SR (S::*set)(A), TrpVariant def = {},
            const char* typeName = nullptr) {
    using V = std::decay_t<R>;
    using In = std::decay_t<A>;
    table.Prop(
        QString::fromLatin1(name), MrTypeOf<V>(), [get](const T& o) { return VariantOfPlain<V>((o.*get)()); },
        [set, name](T& o, const TrpVariant& v) {
            try {
                if constexpr (std::is_same_v<SR, bool>) {
                    if (!(o.*set)(PlainOfVariant<In>(v)))
                        throw EConvertError(
                            QStringLiteral("%1 refuses %2").arg(QString::fromLatin1(name), v.AsString()));
                } else {
                    (o.*set)(PlainOfVariant<In>(v));
                }
            } catch (const EConvertError&) {
                throw;
            } catch (const EOndaError& e) {
                throw EConvertError(e.Message());
            }
        },
        std::move(def), typeName ? QString::fromLatin1(typeName) : QString());
}

template <class T, class... Args> void MrProp(TrfTable<T>&& table, Args&&... args) {
    MrProp(table, std::forward<Args>(args)...);
}

// Read-only: reached by name, never stored.
template <class T, class R, class G>
void MrRead(TrfTable<T>& table, const char* name, R (G::*get)() const, const char* typeName = nullptr) {
    using V = std::decay_t<R>;
    table
        .Prop(
            QString::fromLatin1(name), MrTypeOf<V>(), [get](const T& o) { return VariantOfPlain<V>((o.*get)()); }, nullptr,
            TrpVariant(), typeName ? QString::fromLatin1(typeName) : QString())
        .NotStored();
}

// A read-only value computed from the object.
template <class T>
void MrValue(TrfTable<T>& table, const char* name, TrfDataType type, std::function<TrpVariant(const T&)> get) {
    table.Prop(QString::fromLatin1(name), type, std::move(get), nullptr).NotStored();
}

// A size in the object's Units: reached by name through its getter and setter, never stored
// (the mm value is).
template <class T, class G, class S, class SR>
void MrUnits(TrfTable<T>& table, const char* name, float (G::*get)() const, SR (S::*set)(double)) {
    MrProp(table, name, get, set);
    table.NotStored();
}

// A reference to another object of the definition: stored as its component name and joined
// when the definition is whole (see TrpDefinitionReferences); reached by name as its class.
template <class T, class Target>
void MrReference(TrfClass& rtti, const char* name, const char* className,
                 std::function<TrpCommunicator*(const T&)> get, std::function<void(T&, Target*)> set) {
    TrfProperty p;
    p.Name = QString::fromLatin1(name);
    p.DataType = rtClass;
    p.TypeName = QString::fromLatin1(className);
    p.Get = [](const void*) { return TrpVariant(); };
    // By name: the object itself; one of another class is refused.
    p.GetObject = [get](const void* o) { return get(*static_cast<const T*>(o)); };
    p.SetObject = [set, name](void* o, TrpCommunicator* target) {
        auto* typed = dynamic_cast<Target*>(target);
        if (target && !typed)
            throw EConvertError(QStringLiteral("%1 cannot be the %2").arg(target->ClassName(), QString::fromLatin1(name)));
        set(*static_cast<T*>(o), typed);
    };
    p.StreamOut = [get, name](const void* o) {
        const TrpCommunicator* target = get(*static_cast<const T*>(o));
        if (!target) {
            TStreamValue none;
            none.Type = TValueType::Null;
            return none;
        }
        if (target->Name().isEmpty())
            throw EComponentStreamError(
                QStringLiteral("The %1 refers to an object without a component name").arg(QString::fromLatin1(name)));
        return TStreamValue::OfIdent(Cp1252::Encode(target->Name()));
    };
    p.StreamIn = [set, name](void* o, const TStreamValue& v) {
        if (v.Type == TValueType::Nil) {
            set(*static_cast<T*>(o), nullptr);
            return;
        }
        if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("a component name expected"));
        TrpDefinitionReferences* references = TrpDefinitionReferences::Current();
        if (!references) throw EConvertError(QStringLiteral("a reference outside a definition"));
        T* object = static_cast<T*>(o);
        references->References.push_back(
            {object, QString::fromLatin1(name), Cp1252::Decode(v.Bytes), [object, set, name](TrpCommunicator* target) {
                 auto* typed = dynamic_cast<Target*>(target);
                 if (!typed)
                     throw EConvertError(QStringLiteral("%1 cannot be the %2").arg(target->Name(), QString::fromLatin1(name)));
                 set(*object, typed);
             }});
    };
    rtti.Properties.push_back(std::move(p));
}

// A pipeline stored by its component name: resolved against the host's pipelines after loading.
template <class T>
void MrPipelineName(TrfTable<T>& table, const char* name, std::function<TrpDataPipeline*(const T&)> pipeline,
                    QString T::*storedName) {
    table.Prop(
        QString::fromLatin1(name), rtString,
        [pipeline, storedName](const T& o) {
            const TrpDataPipeline* p = pipeline(o);
            return TrpVariant(p ? p->Name() : o.*storedName);
        },
        [storedName](T& o, const TrpVariant& v) { o.*storedName = v.AsString(); }, TrpVariant(QString()));
}

// An integer of an older definition, read as an integer or a truncated real.
int MrStreamInt(const TStreamValue& v) {
    if (v.IsInteger()) return int(v.Integer);
    if (v.IsReal() && std::isfinite(v.Real) && std::fabs(v.Real) < 2147483647.0) return int(v.Real);
    throw EConvertError(QStringLiteral("an integer expected"));
}

// An mm value: read by name as an integer (read-only), stored always; reading takes an integer
// or a truncated real.
template <class T, class G, class S, class SR>
void MrMM(TrfClass& rtti, const char* name, int (G::*get)() const, SR (S::*set)(int)) {
    TrfProperty p;
    p.Name = QString::fromLatin1(name);
    p.DataType = rtInteger;
    p.Get = [get](const void* o) { return TrpVariant(int64_t((static_cast<const T*>(o)->*get)())); };
    p.StreamOut = [get](const void* o) { return TStreamValue::OfInteger((static_cast<const T*>(o)->*get)()); };
    p.StreamIn = [set](void* o, const TStreamValue& v) { (static_cast<T*>(o)->*set)(MrStreamInt(v)); };
    rtti.Properties.push_back(std::move(p));
}

// A component class registered with every entry stored whatever its value: the classes of one
// table start from different values (a rich text wraps its words, a label does not), so no value
// is left out as the default.
const TrfClass* MrRegisterComponentClass(std::unique_ptr<TrfClass> rtti) {
    for (TrfProperty& p : rtti->Properties)
        p.Default = TrpVariant();
    AddReportModelMembers(*rtti);
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(rtti));
}

// A class registered with what it offers by name beside its table.
const TrfClass* MrRegister(std::unique_ptr<TrfClass> rtti) {
    AddReportModelMembers(*rtti);
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(rtti));
}

// An entry of older definitions that is read and dropped.
template <class T> void MrDropped(TrfTable<T>& table, const char* name) {
    table.Custom(QString::fromLatin1(name), nullptr, [](T&, const TStreamValue&) {});
}

} // namespace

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

// A set of no-data behaviours as the stream holds it: the names of its members.
TStreamValue MrNoDataToStream(TrpNoDataBehaviors set) {
    QList<QByteArray> names;
    const QStringList values = EnumTypeValues(QStringLiteral("TrpNoDataBehaviorType"));
    for (int i = 0; i < values.size(); ++i)
        if (set & (1u << i)) names.append(values[i].toLatin1());
    return TStreamValue::OfSet(names);
}

TrpNoDataBehaviors MrNoDataFromStream(const TStreamValue& v) {
    if (v.Type != TValueType::Set) throw EConvertError(QStringLiteral("a set expected"));
    TrpNoDataBehaviors set = 0;
    for (const QByteArray& name : v.Names) {
        const int ordinal = GetEnumValue(QStringLiteral("TrpNoDataBehaviorType"), QString::fromLatin1(name));
        if (ordinal < 0)
            throw EConvertError(QStringLiteral("\"%1\" is no no-data behaviour").arg(QString::fromLatin1(name)));
        set |= TrpNoDataBehaviors(1u << ordinal);
    }
    return set;
}

// ---- the printable components

void RegisterPrintableReflection(const TrfClass* relative, const TrfClass* font, const TrfClass* pen,
                                 const TrfClass* brush) {
    using namespace TrfRTTIClassRegistry;
    auto cacheable = MakeCommunicatorRTTI<TrpCacheable>(QStringLiteral("TrpCacheable"), relative, false);
    {
        TrfTable<TrpCacheable> t(*cacheable);
        MrValue<TrpCacheable>(t, "CacheCount", rtInteger, [](const TrpCacheable& c) { return TrpVariant(c.CacheCount); });
        MrValue<TrpCacheable>(t, "CachePageCount", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CachePageCount); });
        MrValue<TrpCacheable>(t, "CachePosition", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CachePosition); });
        MrValue<TrpCacheable>(t, "CacheRecordSize", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CacheRecordSize); });
    }
    const TrfClass* cacheableClass = MrRegisterComponentClass(std::move(cacheable));

    using P = TrpPrintable;
    auto printable = MakeCommunicatorRTTI<P>(QStringLiteral("TrpPrintable"), cacheableClass, false);
    {
        TrfTable<P> t(*printable);
        t.Prop(
            QStringLiteral("UserName"), rtString, [](const P& p) { return TrpVariant(p.UserName()); },
            [](P& p, const TrpVariant& v) { p.SetUserName(v.AsString()); });
        MrPipelineName<P>(t, "DataPipelineName", [](const P& p) { return p.DataPipeline(); }, &P::DataPipelineName);
        MrMM<P>(*printable, "mmHeight", &P::mmHeight, &P::SetmmHeight);
        MrMM<P>(*printable, "mmLeft", &P::mmLeft, &P::SetmmLeft);
        MrMM<P>(*printable, "mmTop", &P::mmTop, &P::SetmmTop);
        MrMM<P>(*printable, "mmWidth", &P::mmWidth, &P::SetmmWidth);
        MrProp(t, "Alignment", &P::Alignment, &P::SetAlignment, TrpVariant(int64_t(taLeftJustify)), "TAlignment");
        MrProp(t, "AutoSize", &P::AutoSize, &P::SetAutoSize);
        t.Prop(
            QStringLiteral("Caption"), rtString, [](const P& p) { return TrpVariant(const_cast<P&>(p).Caption()); },
            [](P& p, const TrpVariant& v) { p.SetCaption(v.AsString()); });
        MrProp(t, "Color", &P::Color, &P::SetColor);
        MrProp(t, "DataField", &P::DataField, &P::SetDataField, TrpVariant(QString()));
        t.Owned<TrpFont>(QStringLiteral("Font"), font, [](P& p) { return const_cast<TrpFont*>(&p.Font()); });
        MrProp(t, "ForceJustifyLastLine", &P::ForceJustifyLastLine, &P::SetForceJustifyLastLine, TrpVariant(false));
        MrProp(t, "ParentHeight", &P::ParentHeight, &P::SetParentHeight, TrpVariant(false));
        MrProp(t, "ParentWidth", &P::ParentWidth, &P::SetParentWidth);
        MrProp(t, "ReprintOnOverFlow", &P::ReprintOnOverFlow, &P::SetReprintOnOverFlow, TrpVariant(false));
        MrProp(t, "ShiftWithParent", &P::ShiftWithParent, &P::SetShiftWithParent, TrpVariant(false));
        MrProp(t, "StretchWithParent", &P::StretchWithParent, &P::SetStretchWithParent, TrpVariant(false));
        t.Field(QStringLiteral("Tag"), &P::Tag, TrpVariant(0));
        MrProp(t, "TextAlignment", &P::TextAlignment, &P::SetTextAlignment, TrpVariant(), "TrpTextAlignment");
        MrProp(t, "Transparent", &P::Transparent, &P::SetTransparent);
        MrProp(t, "Visible", &P::Visible, &P::SetVisible, TrpVariant(true));
        MrProp(t, "WordWrap", &P::WordWrap, &P::SetWordWrap, TrpVariant(false));
        // Reached by name only.
        MrUnits(t, "Height", &P::Height, &P::SetHeight);
        MrUnits(t, "Left", &P::Left, &P::SetLeft);
        MrUnits(t, "Top", &P::Top, &P::SetTop);
        MrUnits(t, "Width", &P::Width, &P::SetWidth);
        MrRead(t, "spHeight", &P::spHeight);
        MrRead(t, "spLeft", &P::spLeft);
        MrRead(t, "spTop", &P::spTop);
        MrRead(t, "spWidth", &P::spWidth);
        t.Prop(
             QStringLiteral("Text"), rtString, [](const P& p) { return TrpVariant(p.GetText()); },
             [](P& p, const TrpVariant& v) { p.SetText(v.AsString()); })
            .NotStored();
        MrProp(t, "Units", &P::Units, &P::SetUnits, TrpVariant(), "TrpUnitType");
        t.NotStored();
        MrRead(t, "Description", &P::GetDescription);
        MrValue<P>(t, "DefaultPropName", rtString, [](const P& p) { return TrpVariant(p.DefaultPropName); });
        MrValue<P>(t, "DrawComponent", rtBoolean, [](const P& p) { return TrpVariant(p.DrawComponent); });
        MrValue<P>(t, "GenerationComplete", rtBoolean, [](const P& p) { return TrpVariant(p.GenerationComplete); });
        MrValue<P>(t, "LookupPipeline", rtBoolean, [](const P& p) { return TrpVariant(p.LookupPipeline); });
        MrValue<P>(t, "OutOfSpace", rtBoolean, [](const P& p) { return TrpVariant(p.OutOfSpace); });
        MrValue<P>(t, "OverFlow", rtBoolean, [](const P& p) { return TrpVariant(p.OverFlow); });
        MrRead(t, "ResetOnCompute", &P::ResetOnCompute);
        MrRead(t, "SpaceUsed", &P::SpaceUsed);
        MrValue<P>(t, "ZOrder", rtInteger, [](const P& p) { return TrpVariant(p.ZOrder); });
        // Entries of older definitions.
        t.Custom(QStringLiteral("DataSource"), nullptr, [](P& p, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            p.DataSource = QString::fromLatin1(v.Bytes);
        });
        t.Custom(QStringLiteral("ReportField"), nullptr, [](P& p, const TStreamValue& v) {
            if (!v.IsText()) throw EConvertError(QStringLiteral("a text expected"));
            p.ReportField = v.Text;
        });
        MrDropped(t, "OnFormatText");
        MrDropped(t, "Region");
        MrDropped(t, "ParentDataSource");
    }
    const TrfClass* printableClass = MrRegisterComponentClass(std::move(printable));

    using C = TrpComponent;
    auto component = MakeCommunicatorRTTI<C>(QStringLiteral("TrpComponent"), printableClass, false);
    {
        TrfTable<C> t(*component);
        MrProp(t, "ParentDataPipeline", &C::ParentDataPipeline, &C::SetParentDataPipeline, TrpVariant(true));
        MrReference<C, TrpGroup>(
            *component, "ResetGroup", "TrpGroup", [](const C& c) -> TrpCommunicator* { return c.ResetGroup(); },
            [](C& c, TrpGroup* g) { c.SetResetGroup(g); });
        MrRead(t, "BandType", &C::BandType, "TrpBandType");
        MrValue<C>(t, "GroupNo", rtInteger, [](const C& c) { return TrpVariant(c.GroupNo()); });
    }
    const TrfClass* componentClass = MrRegisterComponentClass(std::move(component));

    auto custom = MakeCommunicatorRTTI<TrpCustomComponent>(QStringLiteral("TrpCustomComponent"), componentClass, false);
    {
        TrfTable<TrpCustomComponent> t(*custom);
        // Older definitions: the band's shift and stretch.
        t.Custom(QStringLiteral("ShiftWithBand"), nullptr, [](TrpCustomComponent& c, const TStreamValue& v) {
            if (v.Type != TValueType::True && v.Type != TValueType::False)
                throw EConvertError(QStringLiteral("a Boolean expected"));
            c.SetShiftWithParent(v.Type == TValueType::True);
        });
        t.Custom(QStringLiteral("StretchWithBand"), nullptr, [](TrpCustomComponent& c, const TStreamValue& v) {
            if (v.Type != TValueType::True && v.Type != TValueType::False)
                throw EConvertError(QStringLiteral("a Boolean expected"));
            c.SetStretchWithParent(v.Type == TValueType::True);
        });
    }
    const TrfClass* customClass = MrRegisterComponentClass(std::move(custom));

    using St = TrpStretchable;
    auto stretchable = MakeCommunicatorRTTI<St>(QStringLiteral("TrpStretchable"), componentClass, false);
    {
        TrfTable<St> t(*stretchable);
        MrProp(t, "KeepTogether", &St::KeepTogether, &St::SetKeepTogether, TrpVariant(false));
        MrProp(t, "Stretch", &St::Stretch, &St::SetStretch);
        MrReference<St, St>(
            *stretchable, "ShiftRelativeTo", "TrpStretchable",
            [](const St& s) -> TrpCommunicator* { return s.ShiftTarget(); },
            [](St& s, St* target) { s.SetShiftRelativeTo(target); });
        MrMM<St>(*stretchable, "mmBottomOffset", &St::mmBottomOffset, &St::SetmmBottomOffset);
        MrMM<St>(*stretchable, "mmOverFlowOffset", &St::mmOverFlowOffset, &St::SetmmOverFlowOffset);
        MrMM<St>(*stretchable, "mmStopPosition", &St::mmStopPosition, &St::SetmmStopPosition);
        MrUnits(t, "BottomOffset", &St::BottomOffset, &St::SetBottomOffset);
        MrUnits(t, "OverFlowOffset", &St::OverFlowOffset, &St::SetOverFlowOffset);
        MrUnits(t, "StopPosition", &St::StopPosition, &St::SetStopPosition);
    }
    const TrfClass* stretchableClass = MrRegisterComponentClass(std::move(stretchable));

    // Texts.
    using Tx = TrpCustomText;
    auto text = MakeCommunicatorRTTI<Tx>(QStringLiteral("TrpCustomText"), customClass, false);
    {
        TrfTable<Tx> t(*text);
        MrProp(t, "CharWrap", &Tx::CharWrap, &Tx::SetCharWrap, TrpVariant(false));
        MrProp(t, "DisplayFormat", &Tx::DisplayFormat, &Tx::SetDisplayFormat, TrpVariant(QString()));
        MrProp(t, "Save", &Tx::Save, &Tx::SetSave, TrpVariant(false));
        MrProp(t, "SaveLength", &Tx::SaveLength, &Tx::SetSaveLength, TrpVariant(0));
        // Written from 16 bits and read sign-extended.
        t.Prop(
            QStringLiteral("SaveOrder"), rtInteger, [](const Tx& x) { return TrpVariant(int64_t(int16_t(x.SaveOrder()))); },
            [](Tx& x, const TrpVariant& v) { x.SetSaveOrder(int16_t(int64_t(v.AsDouble()))); }, TrpVariant(-1));
        t.Custom(QStringLiteral("OnSave"), nullptr, [](Tx& x, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            x.OnSaveName = QString::fromLatin1(v.Bytes);
        });
    }
    text->ReadOnlyMarks = {QStringLiteral("AutoSize")};
    const TrfClass* textClass = MrRegisterComponentClass(std::move(text));
    MrRegisterComponentClass(MakeCommunicatorRTTI<TrpLabel>(QStringLiteral("TrpLabel"), textClass, true));

    using Db = TrpDBText;
    auto dbText = MakeCommunicatorRTTI<Db>(QStringLiteral("TrpDBText"), textClass, true);
    {
        TrfTable<Db> t(*dbText);
        MrProp(t, "BlankWhenZero", &Db::BlankWhenZero, &Db::SetBlankWhenZero, TrpVariant(false));
        MrProp(t, "ReprintOnSubsequent", &Db::ReprintOnSubsequent, &Db::SetReprintOnSubsequent, TrpVariant(false));
        MrProp(t, "SuppressRepeatedValues", &Db::SuppressRepeatedValues, &Db::SetSuppressRepeatedValues,
               TrpVariant(false));
        MrValue<Db>(t, "AlreadyPrinted", rtBoolean, [](const Db& d) { return TrpVariant(d.AlreadyPrinted); });
        MrValue<Db>(t, "FieldValue", rtVariant, [](const Db& d) { return TrpVariant(d.FieldValue); });
        MrValue<Db>(t, "FirstPage", rtInteger, [](const Db& d) { return TrpVariant(d.FirstPage); });
        MrValue<Db>(t, "PriorValue", rtString, [](const Db& d) { return TrpVariant(d.PriorValue); });
        MrValue<Db>(t, "PriorValueSame", rtBoolean, [](const Db& d) { return TrpVariant(d.PriorValueSame); });
    }
    const TrfClass* dbTextClass = MrRegisterComponentClass(std::move(dbText));

    using Dc = TrpDBCalc;
    auto dbCalc = MakeCommunicatorRTTI<Dc>(QStringLiteral("TrpDBCalc"), dbTextClass, true);
    {
        TrfTable<Dc> t(*dbCalc);
        MrProp(t, "DBCalcType", &Dc::DBCalcType, &Dc::SetDBCalcType, TrpVariant(int64_t(dcSum)), "TrpDBCalcType");
        MrProp(t, "LookAhead", &Dc::LookAhead, &Dc::SetLookAhead, TrpVariant(false));
        t.Prop(
             QStringLiteral("Divisor"), rtDouble, [](const Dc& d) { return TrpVariant(d.Divisor); },
             [](Dc& d, const TrpVariant& v) { d.Divisor = v.AsDouble(); })
            .NotStored();
        t.Prop(
             QStringLiteral("Value"), rtVariant, [](const Dc& d) { return TrpVariant(d.Value); },
             [](Dc& d, const TrpVariant& v) { d.Value = v.AsDouble(); })
            .NotStored();
        dbCalc->ReadOnlyMarks = {QStringLiteral("Value")};
    }
    dbCalc->Methods.push_back({QStringLiteral("Clear"), {}, QString(), [](void* o, TrpParamList&) {
                                   static_cast<Dc*>(o)->ResetValue();
                               }});
    dbCalc->Methods.push_back({QStringLiteral("GetLookAheadKey"), {TrfParam(QStringLiteral("Result"), rtString)}, QString(),
                               [](void* o, TrpParamList& params) {
                                   params.SetResult(TrpVariant(static_cast<Dc*>(o)->GetLookAheadKey()));
                               }});
    // The text recorded under the key, "0" when none (or without look-ahead).
    dbCalc->Methods.push_back(
        {QStringLiteral("GetLookAheadValue"),
         {TrfParam(QStringLiteral("aLookAheadKey"), rtString), TrfParam(QStringLiteral("Result"), rtString)},
         QString(),
         [](void* o, TrpParamList& params) {
             TrpLookAheadList* list = static_cast<Dc*>(o)->LookAheadList();
             const QString key = params.Value(QStringLiteral("aLookAheadKey")).AsString();
             params.SetResult(TrpVariant(list ? list->Value(key, QStringLiteral("0")) : QStringLiteral("0")));
         }});
    MrRegisterComponentClass(std::move(dbCalc));

    using Sv = TrpSystemVariable;
    auto customVariable =
        MakeCommunicatorRTTI<TrpCustomVariable>(QStringLiteral("TrpCustomVariable"), textClass, false);
    const TrfClass* customVariableClass = MrRegisterComponentClass(std::move(customVariable));
    auto systemVariable = MakeCommunicatorRTTI<Sv>(QStringLiteral("TrpSystemVariable"), customVariableClass, true);
    {
        TrfTable<Sv> t(*systemVariable);
        MrProp(t, "VarType", &Sv::VarType, &Sv::SetVarType, TrpVariant(), "TrpVarType");
        systemVariable->ReadOnlyMarks = {QStringLiteral("VarType")};
    }
    MrRegisterComponentClass(std::move(systemVariable));

    using Va = TrpVariable;
    auto variable = MakeCommunicatorRTTI<Va>(QStringLiteral("TrpVariable"), customVariableClass, true);
    {
        TrfTable<Va> t(*variable);
        MrProp(t, "DataType", &Va::DataType, &Va::SetDataType, TrpVariant(int64_t(dtString)), "TrpDataType");
        MrProp(t, "CalcOrder", &Va::CalcOrder, &Va::SetCalcOrder);
        MrProp(t, "CalcType", &Va::CalcType, &Va::SetCalcType, TrpVariant(int64_t(veTraversal)), "TrpVarEventType");
        MrProp(t, "ResetType", &Va::ResetType, &Va::SetResetType, TrpVariant(int64_t(veReportEnd)),
               "TrpVarEventType");
        MrProp(t, "LookAhead", &Va::LookAhead, &Va::SetLookAhead, TrpVariant(false));
        // A group is stored as a reference; a pipeline by its name.
        const auto component = [](const char* name, TrpCommunicator* (Va::*get)() const,
                                  void (Va::*set)(TrpCommunicator*), QString Va::*pipelineName, TrfClass& rtti) {
            MrReference<Va, TrpGroup>(
                rtti, name, "TrpCommunicator",
                [get](const Va& v) -> TrpCommunicator* { return dynamic_cast<TrpGroup*>((v.*get)()); },
                [set](Va& v, TrpGroup* g) { (v.*set)(g); });
            // By name: whatever component it follows, a group or a pipeline.
            rtti.Properties.back().GetObject = [get](const void* o) { return (static_cast<const Va*>(o)->*get)(); };
            rtti.Properties.back().SetObject = [set](void* o, TrpCommunicator* c) { (static_cast<Va*>(o)->*set)(c); };
            TrfProperty p;
            p.Name = QString::fromLatin1(name) + QStringLiteral("PipelineName");
            p.DataType = rtString;
            p.Default = TrpVariant(QString());
            p.Get = [get, pipelineName](const void* o) {
                const Va& v = *static_cast<const Va*>(o);
                const auto* pipeline = dynamic_cast<const TrpDataPipeline*>((v.*get)());
                return TrpVariant(pipeline ? pipeline->Name() : v.*pipelineName);
            };
            p.Set = [pipelineName](void* o, const TrpVariant& value) {
                static_cast<Va*>(o)->*pipelineName = value.AsString();
            };
            rtti.Properties.push_back(std::move(p));
        };
        component("CalcComponent", &Va::CalcComponent, &Va::SetCalcComponent, &Va::CalcDataPipelineName, *variable);
        component("ResetComponent", &Va::ResetComponent, &Va::SetResetComponent, &Va::ResetDataPipelineName,
                  *variable);
        MrProp(t, "AsBoolean", &Va::AsBoolean, &Va::SetAsBoolean);
        t.NotStored();
        MrProp(t, "AsDateTime", &Va::AsDateTime, &Va::SetAsDateTime);
        t.NotStored();
        MrProp(t, "AsDouble", &Va::AsDouble, &Va::SetAsDouble);
        t.NotStored();
        MrProp(t, "AsInteger", &Va::AsInteger, &Va::SetAsInteger);
        t.NotStored();
        MrProp(t, "AsSingle", &Va::AsSingle, &Va::SetAsSingle);
        t.NotStored();
        MrProp(t, "AsString", &Va::AsString, &Va::SetAsString);
        t.NotStored();
        t.Prop(
             QStringLiteral("Value"), rtVariant, [](const Va& v) { return v.Value(); },
             [](Va& v, const TrpVariant& value) { v.SetValue(value); })
            .NotStored();
    }
    MrRegisterComponentClass(std::move(variable));

    // The calculated text of older definitions: replaced by a variable when loading ends.
    using Ca = TrpCalc;
    auto calc = MakeCommunicatorRTTI<Ca>(QStringLiteral("TrpCalc"), textClass, true);
    {
        TrfTable<Ca> t(*calc);
        MrProp(t, "CalcType", &Ca::CalcType, &Ca::SetCalcType, TrpVariant(int64_t(ctDate)), "TrpCalcType");
        MrProp(t, "CustomType", &Ca::CustomType, &Ca::SetCustomType, TrpVariant(int64_t(dtDateTime)), "TrpDataType");
    }
    MrRegisterComponentClass(std::move(calc));

    // Memos.
    using Me = TrpCustomMemo;
    auto memo = MakeCommunicatorRTTI<Me>(QStringLiteral("TrpCustomMemo"), stretchableClass, false);
    {
        TrfTable<Me> t(*memo);
        MrProp(t, "CharWrap", &Me::CharWrap, &Me::SetCharWrap, TrpVariant(false));
        MrMM<Me>(*memo, "mmLeading", &Me::mmLeading, &Me::SetmmLeading);
        MrUnits(t, "Leading", &Me::Leading, &Me::SetLeading);
        t.Custom(
            QStringLiteral("TabStopPositions"), [](const Me& m) { return LinesToStream(m.StoredTabStopPositions()); },
            [](Me& m, const TStreamValue& v) { m.SetTabStopPositions(LinesFromStream(v)); })
            .AsLines([](const Me& m) { return m.TabStopPositions(); },
                     [](Me& m, const QStringList& stops) { m.SetTabStopPositions(stops); });
        MrDropped(t, "Position");
    }
    const TrfClass* memoClass = MrRegisterComponentClass(std::move(memo));
    auto plainMemo = MakeCommunicatorRTTI<TrpMemo>(QStringLiteral("TrpMemo"), memoClass, true);
    TrfTable<TrpMemo>(*plainMemo).Custom(
        QStringLiteral("Lines"), [](const TrpMemo& m) { return LinesToStream(const_cast<TrpMemo&>(m).Lines()); },
        [](TrpMemo& m, const TStreamValue& v) { m.SetLines(LinesFromStream(v)); })
        .AsLines([](const TrpMemo& m) { return const_cast<TrpMemo&>(m).Lines(); },
                 [](TrpMemo& m, const QStringList& lines) { m.SetLines(lines); });
    MrRegisterComponentClass(std::move(plainMemo));
    auto dbMemo = MakeCommunicatorRTTI<TrpDBMemo>(QStringLiteral("TrpDBMemo"), memoClass, true);
    {
        TrfTable<TrpDBMemo> t(*dbMemo);
        MrProp(t, "AutoDisplay", &TrpDBMemo::AutoDisplay, &TrpDBMemo::SetAutoDisplay, TrpVariant(true));
        MrProp(t, "SuppressRepeatedValues", &TrpDBMemo::SuppressRepeatedValues, &TrpDBMemo::SetSuppressRepeatedValues,
               TrpVariant(false));
    }
    MrRegisterComponentClass(std::move(dbMemo));

    // Rich texts.
    using Rt = TrpCustomRichText;
    auto rich = MakeCommunicatorRTTI<Rt>(QStringLiteral("TrpCustomRichText"), stretchableClass, false);
    MrProp(TrfTable<Rt>(*rich), "MailMerge", &Rt::MailMerge, &Rt::SetMailMerge, TrpVariant(false));
    const TrfClass* richClass = MrRegisterComponentClass(std::move(rich));
    auto plainRich = MakeCommunicatorRTTI<TrpRichText>(QStringLiteral("TrpRichText"), richClass, true);
    TrfTable<TrpRichText>(*plainRich)
        .Prop(
            QStringLiteral("RichText"), rtString,
            [](const TrpRichText& r) { return TrpVariant(const_cast<TrpRichText&>(r).RichText()); },
            [](TrpRichText& r, const TrpVariant& v) { r.SetRichText(v.AsString()); }, TrpVariant(QString()));
    MrRegisterComponentClass(std::move(plainRich));
    auto dbRich = MakeCommunicatorRTTI<TrpDBRichText>(QStringLiteral("TrpDBRichText"), richClass, true);
    MrProp(TrfTable<TrpDBRichText>(*dbRich), "AutoDisplay", &TrpDBRichText::AutoDisplay,
           &TrpDBRichText::SetAutoDisplay, TrpVariant(true));
    MrRegisterComponentClass(std::move(dbRich));

    // Images.
    using Im = TrpCustomImage;
    auto image = MakeCommunicatorRTTI<Im>(QStringLiteral("TrpCustomImage"), customClass, false);
    {
        TrfTable<Im> t(*image);
        MrProp(t, "Center", &Im::Center, &Im::SetCenter);
        MrProp(t, "DirectDraw", &Im::DirectDraw, &Im::SetDirectDraw, TrpVariant(false));
        MrProp(t, "MaintainAspectRatio", &Im::MaintainAspectRatio, &Im::SetMaintainAspectRatio, TrpVariant(false));
        MrProp(t, "Stretch", &Im::Stretch, &Im::SetStretch, TrpVariant(false));
    }
    const TrfClass* imageClass = MrRegisterComponentClass(std::move(image));
    auto plainImage = MakeCommunicatorRTTI<TrpImage>(QStringLiteral("TrpImage"), imageClass, true);
    TrfTable<TrpImage>(*plainImage)
        .Custom(
            QStringLiteral("Picture"),
            [](const TrpImage& i) { return PictureToStream(const_cast<TrpImage&>(i).Picture()); },
            [](TrpImage& i, const TStreamValue& v) {
                TrpPicture picture;
                PictureFromStream(picture, v);
                i.SetPicture(picture);
            });
    MrRegisterComponentClass(std::move(plainImage));
    auto dbImage = MakeCommunicatorRTTI<TrpDBImage>(QStringLiteral("TrpDBImage"), imageClass, true);
    {
        TrfTable<TrpDBImage> t(*dbImage);
        MrProp(t, "AutoDisplay", &TrpDBImage::AutoDisplay, &TrpDBImage::SetAutoDisplay, TrpVariant(true));
        MrProp(t, "GraphicType", &TrpDBImage::GraphicType, &TrpDBImage::SetGraphicType,
               TrpVariant(QStringLiteral("Bitmap")));
    }
    MrRegisterComponentClass(std::move(dbImage));

    // Shapes and lines.
    using Gr = TrpCustomGraphic;
    auto graphic = MakeCommunicatorRTTI<Gr>(QStringLiteral("TrpCustomGraphic"), customClass, false);
    TrfTable<Gr>(*graphic)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush,
                             [](Gr& g) { return const_cast<TCanvasBrush*>(&g.Brush()); })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](Gr& g) { return const_cast<TCanvasPen*>(&g.Pen()); });
    const TrfClass* graphicClass = MrRegisterComponentClass(std::move(graphic));
    auto shape = MakeCommunicatorRTTI<TrpShape>(QStringLiteral("TrpShape"), graphicClass, true);
    MrProp(TrfTable<TrpShape>(*shape), "Shape", &TrpShape::Shape, &TrpShape::SetShape, TrpVariant(), "TShapeType");
    MrRegisterComponentClass(std::move(shape));
    auto line = MakeCommunicatorRTTI<TrpLine>(QStringLiteral("TrpLine"), graphicClass, true);
    {
        TrfTable<TrpLine> t(*line);
        MrProp(t, "Position", &TrpLine::Position, &TrpLine::SetPosition, TrpVariant(), "TrpLinePositionType");
        MrProp(t, "Style", &TrpLine::Style, &TrpLine::SetStyle, TrpVariant(), "TrpLineStyleType");
        MrProp(t, "Weight", &TrpLine::Weight, &TrpLine::SetWeight);
    }
    MrRegisterComponentClass(std::move(line));

    // Bar codes.
    using Bc = TrpCustomBarCode;
    auto barCode = MakeCommunicatorRTTI<Bc>(QStringLiteral("TrpCustomBarCode"), customClass, false);
    {
        TrfTable<Bc> t(*barCode);
        MrProp(t, "AddOnCode", &Bc::AddOnCode, &Bc::SetAddOnCode, TrpVariant(QString()));
        MrProp(t, "AutoEncode", &Bc::AutoEncode, &Bc::SetAutoEncode, TrpVariant(false));
        MrProp(t, "AutoSizeFont", &Bc::AutoSizeFont, &Bc::SetAutoSizeFont, TrpVariant(true));
        MrProp(t, "BarCodeType", &Bc::BarCodeType, &Bc::SetBarCodeType, TrpVariant(), "TrpBarCodeType");
        MrProp(t, "BarColor", &Bc::BarColor, &Bc::SetBarColor);
        MrProp(t, "BearerBars", &Bc::BearerBars, &Bc::SetBearerBars, TrpVariant(false));
        MrProp(t, "CalcCheckDigit", &Bc::CalcCheckDigit, &Bc::SetCalcCheckDigit, TrpVariant(true));
        MrProp(t, "Orientation", &Bc::Orientation, &Bc::SetOrientation, TrpVariant(), "TrpBarCodeOrientation");
        MrProp(t, "PrintHumanReadable", &Bc::PrintHumanReadable, &Bc::SetPrintHumanReadable, TrpVariant(true));
        MrMM<Bc>(*barCode, "mmBarWidth", &Bc::mmBarWidth, &Bc::SetmmBarWidth);
        MrMM<Bc>(*barCode, "mmWideBarRatio", &Bc::mmWideBarRatio, &Bc::SetmmWideBarRatio);
        MrUnits(t, "BarWidth", &Bc::BarWidth, &Bc::SetBarWidth);
        MrProp(t, "WideBarRatio", &Bc::WideBarRatio, &Bc::SetWideBarRatio);
        t.NotStored();
    }
    const TrfClass* barCodeClass = MrRegisterComponentClass(std::move(barCode));
    auto plainBarCode = MakeCommunicatorRTTI<TrpBarCode>(QStringLiteral("TrpBarCode"), barCodeClass, true);
    MrProp(TrfTable<TrpBarCode>(*plainBarCode), "Data", &TrpBarCode::Data, &TrpBarCode::SetData);
    MrRegisterComponentClass(std::move(plainBarCode));
    MrRegisterComponentClass(MakeCommunicatorRTTI<TrpDBBarCode>(QStringLiteral("TrpDBBarCode"), barCodeClass, true));

    // Regions: their children stand inside them.
    using Rg = TrpCustomRegion;
    auto region = MakeCommunicatorRTTI<Rg>(QStringLiteral("TrpCustomRegion"), stretchableClass, false);
    TrfTable<Rg>(*region)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush,
                             [](Rg& r) { return const_cast<TCanvasBrush*>(&r.Brush()); })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](Rg& r) { return const_cast<TCanvasPen*>(&r.Pen()); });
    region->StreamChildren = [](const TrpCommunicator& c) {
        const auto& r = static_cast<const Rg&>(c);
        std::vector<const TrpRelative*> children;
        for (int i = 0; i < r.ObjectCount(); ++i)
            children.push_back(r.Objects(i));
        return children;
    };
    region->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto* component = dynamic_cast<TrpComponent*>(child.get());
        if (!component) throw EConvertError(QStringLiteral("a region holds components only"));
        auto& r = static_cast<Rg&>(c);
        if (!r.Band()) throw EConvertError(QStringLiteral("a region outside a band"));
        component->SetBand(r.Band());
        component->SetRegion(&r);
        if (component->Region() != &r) throw EConvertError(QStringLiteral("the region refused it"));
        child.release();
    };
    const TrfClass* regionClass = MrRegisterComponentClass(std::move(region));
    MrRegisterComponentClass(MakeCommunicatorRTTI<TrpRegion>(QStringLiteral("TrpRegion"), regionClass, true));

    // Subreports: their child report stands inside them.
    using Sr = TrpSubReport;
    auto sub = MakeCommunicatorRTTI<Sr>(QStringLiteral("TrpSubReport"), stretchableClass, true);
    {
        TrfTable<Sr> t(*sub);
        MrProp(t, "ExpandAll", &Sr::ExpandAll, &Sr::SetExpandAll, TrpVariant(false));
        MrProp(t, "NewPrintJob", &Sr::NewPrintJob, &Sr::SetNewPrintJob, TrpVariant(false));
        MrProp(t, "ParentPrinterSetup", &Sr::ParentPrinterSetup, &Sr::SetParentPrinterSetup, TrpVariant(true));
        MrProp(t, "PrintBehavior", &Sr::PrintBehavior, &Sr::SetPrintBehavior, TrpVariant(int64_t(pbChild)),
               "TrpPrintBehaviorType");
        MrProp(t, "ResetPageNo", &Sr::ResetPageNo, &Sr::SetResetPageNo, TrpVariant(true));
        MrProp(t, "TraverseAllData", &Sr::TraverseAllData, &Sr::SetTraverseAllData, TrpVariant(false));
        MrReference<Sr, TrpComponent>(
            *sub, "DrillDownComponent", "TrpComponent",
            [](const Sr& s) -> TrpCommunicator* { return const_cast<Sr&>(s).DrillDownComponent(); },
            [](Sr& s, TrpComponent* c) { s.SetDrillDownComponent(c); });
        MrValue<Sr>(t, "Count", rtInteger, [](const Sr& s) { return TrpVariant(s.CompletedRuns()); });
        MrValue<Sr>(t, "CurrentExpansionKey", rtString, [](const Sr& s) { return TrpVariant(s.ExpansionKey()); });
        MrValue<Sr>(t, "ExpansionCount", rtInteger,
                    [](const Sr& s) { return TrpVariant(int64_t(s.Expansions().size())); });
        t.Custom(QStringLiteral("Caption"), nullptr, [](Sr&, const TStreamValue&) {});
    }
    sub->StreamChildren = [](const TrpCommunicator& c) {
        std::vector<const TrpRelative*> children;
        if (const TrpChildReport* report = static_cast<const Sr&>(c).Report()) children.push_back(report);
        return children;
    };
    MrRegisterComponentClass(std::move(sub));
    (void)relative;
}

} // namespace

namespace {

// ---- bands, groups and reports

// The objects a band stores: those outside regions (a region stores its own).
std::vector<const TrpRelative*> BandStreamChildren(const TrpCommunicator& c) {
    const auto& band = static_cast<const TrpBand&>(c);
    std::vector<const TrpRelative*> children;
    for (int i = 0; i < band.ObjectCount(); ++i)
        if (!band.Objects(i)->Region()) children.push_back(band.Objects(i));
    return children;
}

void BandAdoptChild(TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
    auto* component = dynamic_cast<TrpComponent*>(child.get());
    if (!component) throw EConvertError(QStringLiteral("a band holds components only"));
    auto& band = static_cast<TrpBand&>(c);
    component->SetBand(&band);
    if (component->Band() != &band) throw EConvertError(QStringLiteral("the band refused it"));
    child.release();
}

void RegisterBandReflection(const TrfClass* cacheable) {
    using namespace TrfRTTIClassRegistry;
    using B = TrpBand;
    auto band = MakeCommunicatorRTTI<B>(QStringLiteral("TrpBand"), cacheable, false);
    {
        TrfTable<B> t(*band);
        MrMM<B>(*band, "mmBottomOffset", &B::mmBottomOffset, &B::SetmmBottomOffset);
        MrMM<B>(*band, "mmHeight", &B::mmHeight, &B::SetmmHeight);
        MrMM<B>(*band, "mmPrintPosition", &B::mmPrintPosition, &B::SetmmPrintPosition);
        MrProp(t, "PrintHeight", &B::PrintHeight, &B::SetPrintHeight, TrpVariant(int64_t(phStatic)),
               "TrpPrintHeightType");
        MrProp(t, "Save", &B::Save, &B::SetSave, TrpVariant(false));
        MrProp(t, "Visible", &B::Visible, &B::SetVisible, TrpVariant(true));
        MrUnits(t, "BottomOffset", &B::BottomOffset, &B::SetBottomOffset);
        MrUnits(t, "Height", &B::Height, &B::SetHeight);
        MrUnits(t, "PrintPosition", &B::PrintPosition, &B::SetPrintPosition);
        t.Prop(
             QStringLiteral("Caption"), rtString, [](const B& b) { return TrpVariant(b.Caption()); },
             [](B& b, const TrpVariant& v) { b.SetCaption(v.AsString()); })
            .ByName();
        MrRead(t, "ObjectCount", &B::ObjectCount);
        MrRead(t, "spHeight", &B::spHeight);
        MrProp(t, "Units", &B::Units, &B::SetUnits, TrpVariant(), "TrpUnitType");
        t.NotStored();
        // Older definitions.
        MrDropped(t, "OnPrint");
        MrDropped(t, "OnSaveLineEnd");
        MrDropped(t, "OnSaveLineStart");
        MrDropped(t, "Left");
        MrDropped(t, "Top");
    }
    band->StreamChildren = BandStreamChildren;
    band->AdoptChild = BandAdoptChild;
    const TrfClass* bandClass = MrRegister(std::move(band));
    const TrfClass* customBand =
        MrRegister(MakeCommunicatorRTTI<TrpCustomBand>(QStringLiteral("TrpCustomBand"), bandClass, false));
    const TrfClass* basicBand =
        MrRegister(MakeCommunicatorRTTI<TrpBasicBand>(QStringLiteral("TrpBasicBand"), customBand, false));

    using Pb = TrpPageBand;
    auto pageBand = MakeCommunicatorRTTI<Pb>(QStringLiteral("TrpPageBand"), basicBand, false);
    {
        TrfTable<Pb> t(*pageBand);
        MrProp(t, "PrintOnFirstPage", &Pb::PrintOnFirstPage, &Pb::SetPrintOnFirstPage, TrpVariant(true));
        MrProp(t, "PrintOnLastPage", &Pb::PrintOnLastPage, &Pb::SetPrintOnLastPage, TrpVariant(true));
    }
    const TrfClass* pageBandClass = MrRegister(std::move(pageBand));
    MrRegister(MakeCommunicatorRTTI<TrpHeaderBand>(QStringLiteral("TrpHeaderBand"), pageBandClass, true));
    MrRegister(MakeCommunicatorRTTI<TrpFooterBand>(QStringLiteral("TrpFooterBand"), pageBandClass, true));

    using Rb = TrpReportBand;
    auto reportBand = MakeCommunicatorRTTI<Rb>(QStringLiteral("TrpReportBand"), basicBand, false);
    MrProp(TrfTable<Rb>(*reportBand), "NewPage", &Rb::NewPage, &Rb::SetNewPage, TrpVariant(false));
    const TrfClass* reportBandClass = MrRegister(std::move(reportBand));
    MrRegister(MakeCommunicatorRTTI<TrpTitleBand>(QStringLiteral("TrpTitleBand"), reportBandClass, true));
    MrRegister(MakeCommunicatorRTTI<TrpSummaryBand>(QStringLiteral("TrpSummaryBand"), reportBandClass, true));
    MrRegister(
        MakeCommunicatorRTTI<TrpColumnHeaderBand>(QStringLiteral("TrpColumnHeaderBand"), basicBand, true));
    MrRegister(
        MakeCommunicatorRTTI<TrpColumnFooterBand>(QStringLiteral("TrpColumnFooterBand"), basicBand, true));

    using Db = TrpDetailBand;
    auto detail = MakeCommunicatorRTTI<Db>(QStringLiteral("TrpDetailBand"), basicBand, true);
    {
        TrfTable<Db> t(*detail);
        MrPipelineName<Db>(t, "DataPipelineName", [](const Db& d) { return d.DataPipeline(); }, &Db::DataPipelineName);
        MrProp(t, "BandsPerRecord", &Db::BandsPerRecord, &Db::SetBandsPerRecord, TrpVariant(1));
        MrProp(t, "ColumnTraversal", &Db::ColumnTraversal, &Db::SetColumnTraversal, TrpVariant(int64_t(ctTopToBottom)),
               "TrpColumnTraversalType");
        MrProp(t, "PrintCount", &Db::PrintCount, &Db::SetPrintCount, TrpVariant(0));
        MrDropped(t, "DataSource");
        MrDropped(t, "NoRecordsAction");
        MrDropped(t, "SkipWhenNoRecords");
    }
    MrRegister(std::move(detail));

    using Ps = TrpPageStyle;
    auto style = MakeCommunicatorRTTI<Ps>(QStringLiteral("TrpPageStyle"), basicBand, true);
    {
        TrfTable<Ps> t(*style);
        MrPipelineName<Ps>(t, "DataPipelineName", [](const Ps& p) { return p.DataPipeline(); },
                           &Ps::DataPipelineName);
        MrProp(t, "EndPage", &Ps::EndPage, &Ps::SetEndPage, TrpVariant(0));
        t.Custom(
            QStringLiteral("PageList"), [](const Ps& p) { return LinesToStream(p.PageList()); },
            [](Ps& p, const TStreamValue& v) { p.SetPageList(LinesFromStream(v)); });
        MrProp(t, "PageSetting", &Ps::PageSetting, &Ps::SetPageSetting, TrpVariant(int64_t(psAll)),
               "TrpPageSettingType");
        MrProp(t, "SinglePage", &Ps::SinglePage, &Ps::SetSinglePage, TrpVariant(0));
        MrProp(t, "StartPage", &Ps::StartPage, &Ps::SetStartPage, TrpVariant(0));
        MrProp(t, "ValidPages", &Ps::ValidPages, &Ps::SetValidPages, TrpVariant(QString()));
    }
    MrRegister(std::move(style));

    const TrfClass* groupBand =
        MrRegister(MakeCommunicatorRTTI<TrpGroupBand>(QStringLiteral("TrpGroupBand"), customBand, false));
    MrRegister(
        MakeCommunicatorRTTI<TrpGroupHeaderBand>(QStringLiteral("TrpGroupHeaderBand"), groupBand, true));
    MrRegister(
        MakeCommunicatorRTTI<TrpGroupFooterBand>(QStringLiteral("TrpGroupFooterBand"), groupBand, true));

    using G = TrpGroup;
    auto group = MakeCommunicatorRTTI<G>(QStringLiteral("TrpGroup"), cacheable, true);
    {
        TrfTable<G> t(*group);
        t.Prop(
            QStringLiteral("UserName"), rtString, [](const G& g) { return TrpVariant(g.UserName()); },
            [](G& g, const TrpVariant& v) { g.SetUserName(v.AsString()); });
        MrPipelineName<G>(t, "DataPipelineName", [](const G& g) { return g.DataPipeline(); }, &G::DataPipelineName);
        MrProp(t, "BreakType", &G::BreakType, &G::SetBreakType, TrpVariant(int64_t(btDataField)), "TrpBreakType");
        MrProp(t, "BreakName", &G::BreakName, &G::SetBreakName, TrpVariant(QString()));
        MrProp(t, "HeaderForOrphanedFooter", &G::HeaderForOrphanedFooter, &G::SetHeaderForOrphanedFooter,
               TrpVariant(true));
        MrProp(t, "KeepTogether", &G::KeepTogether, &G::SetKeepTogether, TrpVariant(false));
        MrProp(t, "NewColumn", &G::NewColumn, &G::SetNewColumn, TrpVariant(false));
        MrProp(t, "NewPage", &G::NewPage, &G::SetNewPage, TrpVariant(false));
        t.Field(QStringLiteral("ResetPageNo"), &G::ResetPageNo, TrpVariant(false));
        MrProp(t, "ReprintOnSubsequentColumn", &G::ReprintOnSubsequentColumn, &G::SetReprintOnSubsequentColumn,
               TrpVariant(true));
        MrProp(t, "ReprintOnSubsequentPage", &G::ReprintOnSubsequentPage, &G::SetReprintOnSubsequentPage,
               TrpVariant(true));
        t.Field(QStringLiteral("Tag"), &G::Tag, TrpVariant(0));
        MrMM<G>(*group, "mmNewColumnThreshold", &G::mmNewColumnThreshold, &G::SetmmNewColumnThreshold);
        MrMM<G>(*group, "mmNewPageThreshold", &G::mmNewPageThreshold, &G::SetmmNewPageThreshold);
        MrUnits(t, "NewColumnThreshold", &G::NewColumnThreshold, &G::SetNewColumnThreshold);
        MrUnits(t, "NewPageThreshold", &G::NewPageThreshold, &G::SetNewPageThreshold);
        // Left open by the engine: a group's place reads 0.
        MrValue<G>(t, "Position", rtInteger, [](const G&) { return TrpVariant(0); });
        MrValue<G>(t, "BreakNo", rtInteger, [](const G& g) { return TrpVariant(g.BreakNo()); });
        MrValue<G>(t, "BreakValue", rtString, [](const G& g) { return TrpVariant(g.BreakValue()); });
        MrDropped(t, "Left");
        MrDropped(t, "Top");
        t.Custom(QStringLiteral("FieldName"), nullptr, [](G& g, const TStreamValue& v) {
            if (!v.IsText()) throw EConvertError(QStringLiteral("a text expected"));
            g.OldFieldName = v.Text;
        });
        t.Custom(QStringLiteral("ReprintOnSubsequent"), nullptr, [](G& g, const TStreamValue& v) {
            if (v.Type != TValueType::True && v.Type != TValueType::False)
                throw EConvertError(QStringLiteral("a Boolean expected"));
            g.OldReprint = v.Type == TValueType::True;
        });
    }
    group->StreamChildren = [](const TrpCommunicator& c) {
        const auto& g = static_cast<const G&>(c);
        std::vector<const TrpRelative*> children;
        if (g.HeaderBand()) children.push_back(g.HeaderBand());
        if (g.FooterBand()) children.push_back(g.FooterBand());
        return children;
    };
    group->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto& g = static_cast<G&>(c);
        if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(child.get())) {
            if (g.HeaderBand()) throw EConvertError(QStringLiteral("a second group header band"));
            child.release();
            g.SetHeaderBand(std::unique_ptr<TrpGroupBand>(header));
        } else if (auto* footer = dynamic_cast<TrpGroupFooterBand*>(child.get())) {
            if (g.FooterBand()) throw EConvertError(QStringLiteral("a second group footer band"));
            child.release();
            g.SetFooterBand(std::unique_ptr<TrpGroupBand>(footer));
        } else {
            throw EConvertError(QStringLiteral("a group holds its header and footer bands only"));
        }
    };
    MrRegister(std::move(group));
}

// The bands other than the groups', then the groups with theirs, then the report's modules (a
// main report outside a designer leaves out those that hold nothing).
std::vector<const TrpRelative*> ReportStreamChildren(const TrpCommunicator& c) {
    const auto& r = static_cast<const TrpCustomReport&>(c);
    std::vector<const TrpRelative*> children;
    for (int i = 0; i < r.BandCount(); ++i)
        if (!r.Bands(i)->Group()) children.push_back(r.Bands(i));
    for (int i = 0; i < r.GroupCount(); ++i)
        children.push_back(r.Groups(i));
    const bool leaveEmpty = dynamic_cast<const TrpReport*>(&r) && !(r.DesignState() & dsDesigning);
    for (int i = 0; i < r.ReportModuleCount(); ++i) {
        const TrpReportModule* module = r.ReportModules(i);
        if (!(leaveEmpty && (module->DesignState() & TrpReportModule::dsEmptyModule))) children.push_back(module);
    }
    return children;
}

void RegisterReportClassesReflection(const TrfClass* producer) {
    using namespace TrfRTTIClassRegistry;
    using R = TrpCustomReport;
    RegisterTemplateReflection();
    auto report = MakeCommunicatorRTTI<R>(QStringLiteral("TrpCustomReport"), producer, false);
    {
        TrfTable<R> t(*report);
        t.Field(QStringLiteral("AutoStop"), &R::AutoStop, TrpVariant(true));
        MrProp(t, "Columns", &R::Columns, &R::SetColumns, TrpVariant(1));
        t.Custom(
            QStringLiteral("ColumnPositions"), [](const R& r) { return LinesToStream(r.mmColumnPositions()); },
            [](R& r, const TStreamValue& v) { r.SetmmColumnPositions(LinesFromStream(v)); })
            .AsLines([](const R& r) { return r.ColumnPositions(); },
                     [](R& r, const QStringList& lines) { r.SetColumnPositions(lines); });
        MrPipelineName<R>(t, "DataPipelineName", [](const R& r) { return r.DataPipeline(); }, &R::DataPipelineName);
        MrMM<R>(*report, "mmColumnWidth", &R::mmColumnWidth, &R::SetmmColumnWidth);
        t.Custom(
            QStringLiteral("NoDataBehaviors"), [](const R& r) { return MrNoDataToStream(r.NoDataBehaviors()); },
            [](R& r, const TStreamValue& v) { r.SetNoDataBehaviors(MrNoDataFromStream(v)); });
        MrProp(t, "PageLimit", &R::PageLimit, &R::SetPageLimit, TrpVariant(0));
        MrProp(t, "PassSetting", &R::PassSetting, &R::SetPassSetting, TrpVariant(int64_t(psOnePass)),
               "TrpPassSettingType");
        t.Field(QStringLiteral("SaveAsTemplate"), &R::SaveAsTemplate, TrpVariant(false));
        t.Owned<TrpReportTemplate>(QStringLiteral("Template"), FindRTTIClassByName(QStringLiteral("TrpReportTemplate")),
                                   [](R& r) { return &r.Template(); });
        MrProp(t, "Units", &R::Units, &R::SetUnits, TrpVariant(int64_t(utInches)), "TrpUnitType");
        MrUnits(t, "ColumnWidth", &R::ColumnWidth, &R::SetColumnWidth);
        // Older definitions hold it in the report's units: converted once they are known.
        report->Properties.back().StreamIn = [](void* o, const TStreamValue& v) {
            static_cast<R*>(o)->OldColumnWidth = LegacyStreamNumber(v);
        };
        MrRead(t, "AbsolutePageNo", &R::AbsolutePageNo);
        MrRead(t, "AbsolutePageCount", &R::AbsolutePageCount);
        MrRead(t, "BandCount", &R::BandCount);
        MrRead(t, "CurrentColumn", &R::CurrentColumn);
        MrRead(t, "FirstPass", &R::FirstPass);
        MrRead(t, "GroupCount", &R::GroupCount);
        MrRead(t, "PageNo", &R::PageNo);
        MrRead(t, "PageBandCount", &R::PageBandCount);
        MrRead(t, "PageCount", &R::PageCount);
        MrRead(t, "ReportBandCount", &R::ReportBandCount);
        MrRead(t, "SecondPass", &R::SecondPass);
        // Older definitions: the units of the ruler and the user name.
        t.Custom(QStringLiteral("RulerUnits"), nullptr, [](R& r, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            if (v.Bytes == "utPixels") r.SetUnits(utScreenPixels);
            else if (v.Bytes == "utInches") r.SetUnits(utInches);
            else if (v.Bytes == "utMillimeters") r.SetUnits(utMillimeters);
        });
        MrDropped(t, "UserName");
    }
    report->StreamChildren = ReportStreamChildren;
    report->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto& r = static_cast<R&>(c);
        if (auto* band = dynamic_cast<TrpBand*>(child.get())) {
            if (band->Group()) throw EConvertError(QStringLiteral("a group band outside its group"));
            band->SetReport(&r);
            if (band->Report() != &r) throw EConvertError(QStringLiteral("the report refused the band"));
        } else if (auto* group = dynamic_cast<TrpGroup*>(child.get())) {
            group->SetReport(&r);
            if (group->Report() != &r) throw EConvertError(QStringLiteral("the report refused the group"));
        } else if (auto* module = dynamic_cast<TrpReportModule*>(child.get())) {
            // A module read with the report is attached to it and owned by it.
            child.release();
            r.AdoptReportModule(std::unique_ptr<TrpReportModule>(module));
            return;
        } else {
            throw EConvertError(QStringLiteral("a report holds bands, groups and modules only"));
        }
        child.release();
    };
    const TrfClass* reportClass = MrRegister(std::move(report));
    const TrfClass* banded =
        MrRegister(MakeCommunicatorRTTI<TrpBandedReport>(QStringLiteral("TrpBandedReport"), reportClass, false));

    // The outline settings of a report, stored in place.
    using O = TrpOutlineReportSettings;
    auto settings = std::make_unique<TrfClass>(QStringLiteral("TrpOutlineReportSettings"), nullptr);
    {
        TrfTable<O> t(*settings);
        t.Prop(
            QStringLiteral("CreateNode"), rtBoolean, [](const O& o) { return TrpVariant(o.CreateNode); },
            [](O& o, const TrpVariant& v) { o.SetCreateNode(v.AsBoolean()); }, TrpVariant(true));
        MrProp(t, "CreatePageNodes", &O::CreatePageNodes, &O::SetCreatePageNodes, TrpVariant(true));
        MrProp(t, "Enabled", &O::Enabled, &O::SetEnabled, TrpVariant(true));
        MrProp(t, "Visible", &O::Visible, &O::SetVisible, TrpVariant(true));
    }
    const TrfClass* outline = MrRegister(std::move(settings));

    auto main = MakeCommunicatorRTTI<TrpReport>(QStringLiteral("TrpReport"), banded, false);
    {
        TrfTable<TrpReport> t(*main);
        MrProp(t, "CachePages", &TrpReport::CachePages, &TrpReport::SetCachePages, TrpVariant(false));
        t.Field(QStringLiteral("ShowAutoSearchDialog"), &TrpReport::ShowAutoSearchDialog, TrpVariant(false));
        t.Owned<TrpOutlineReportSettings>(QStringLiteral("OutlineSettings"), outline,
                                          [](TrpReport& r) { return &r.OutlineSettings(); });
        // Older definitions.
        t.Custom(QStringLiteral("Orientation"), nullptr, [](TrpReport& r, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            r.OldOrientation = v.Bytes == "poLandscape" ? TPrinterOrientation::poLandscape
                                                        : TPrinterOrientation::poPortrait;
        });
        t.Custom(QStringLiteral("NoDataPages"), nullptr,
                 [](TrpReport& r, const TStreamValue& v) { r.SetPageLimit(MrStreamInt(v)); });
        MrDropped(t, "AllowPrintCancel");
        MrDropped(t, "DataSource");
        MrDropped(t, "OnPrintingComplete");
        MrDropped(t, "RowSpacing");
        MrDropped(t, "PreviewPages");
        MrDropped(t, "SuppressFormFeed");
        MrDropped(t, "Viewer");
    }
    // A report stores its parameter list, when it holds parameters, after its bands and groups.
    main->StreamChildren = [](const TrpCommunicator& c) {
        std::vector<const TrpRelative*> children = ReportStreamChildren(c);
        const TrpParameterList* list = static_cast<const TrpReport&>(c).ParametersIfAny();
        if (list && list->Count() > 0) children.push_back(list);
        return children;
    };
    main->AdoptChild = [adopt = reportClass->AdoptChild](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto* list = dynamic_cast<TrpParameterList*>(child.get());
        if (!list) {
            adopt(c, std::move(child));
            return;
        }
        auto& r = static_cast<TrpReport&>(c);
        if (r.ParametersIfAny()) throw EConvertError(QStringLiteral("a second parameter list"));
        child.release();
        list->SetParent(&r);
    };
    MrRegister(std::move(main));
    MrRegister(MakeCommunicatorRTTI<TrpChildReport>(QStringLiteral("TrpChildReport"), banded, false));
}

// Pipelines and fields reached by name (no part of a definition).
void RegisterPipelineReflection(const TrfClass* relative) {
    using namespace TrfRTTIClassRegistry;
    using D = TrpDataPipeline;
    auto pipeline = MakeCommunicatorRTTI<D>(QStringLiteral("TrpDataPipeline"), relative, false);
    {
        TrfTable<D> t(*pipeline);
        MrRead(t, "Active", &D::Active);
        MrValue<D>(t, "BOF", rtBoolean, [](const D& d) { return TrpVariant(const_cast<D&>(d).AtBOF()); });
        MrRead(t, "DataTraversed", &D::DataTraversed);
        MrValue<D>(t, "EOF", rtBoolean, [](const D& d) { return TrpVariant(const_cast<D&>(d).AtEOF()); });
        MrValue<D>(t, "FieldCount", rtInteger, [](const D& d) { return TrpVariant(const_cast<D&>(d).GetFieldCount()); });
        MrValue<D>(t, "LinkCount", rtInteger, [](const D& d) { return TrpVariant(d.GetLinkCount()); });
        MrProp(t, "SkipWhenNoRecords", &D::SkipWhenNoRecords, &D::SetSkipWhenNoRecords);
        t.NotStored();
        MrRead(t, "TraversalCount", &D::TraversalCount);
        MrProp(t, "Visible", &D::Visible, &D::SetVisible);
        t.NotStored();
    }
    // A field's value by alias (the default property): an unassigned or null value reads as the
    // empty value of the field's type (False, 0, an empty text).
    pipeline->Methods.push_back(
        {QStringLiteral("FieldValues"),
         {TrfParam(QStringLiteral("Index"), rtString), TrfParam(QStringLiteral("Result"), rtVariant)},
         QString(),
         [](void* o, TrpParamList& params) {
             auto& d = *static_cast<D*>(o);
             QString name = params.Value(QStringLiteral("Index")).AsString();
             for (int i = 0; i < d.GetFieldCount(); ++i)
                 if (TrpField* f = d.GetField(i); f && f->FieldAlias().compare(name, Qt::CaseInsensitive) == 0) {
                     name = f->FieldName();
                     break;
                 }
             TrpVariant value = d.GetFieldValue(name);
             if (value.IsEmpty()) {
                 const TrpDataType type = d.GetFieldDataType(name);
                 if (type == dtBoolean)
                     value = TrpVariant(false);
                 else if (type == dtChar || type == dtString || type == dtMemo)
                     value = TrpVariant(QString());
                 else if (IsNumberDataType(type) || type == dtDate || type == dtTime || type == dtDateTime ||
                          type == dtLongint)
                     value = TrpVariant(int64_t(0));
             }
             params.SetResult(value);
         },
         true});
    pipeline->Methods.push_back({QStringLiteral("GetFieldValue"),
                                 {TrfParam(QStringLiteral("aFieldName"), rtString),
                                  TrfParam(QStringLiteral("Result"), rtVariant)},
                                 QString(), [](void* o, TrpParamList& params) {
                                     params.SetResult(static_cast<D*>(o)->GetFieldValue(
                                                         params.Value(QStringLiteral("aFieldName")).AsString()));
                                 }});
    MrRegister(std::move(pipeline));

    using F = TrpField;
    auto field = MakeCommunicatorRTTI<F>(QStringLiteral("TrpField"), relative, false);
    {
        TrfTable<F> t(*field);
        MrRead(t, "AsDouble", &F::AsDouble);
        MrRead(t, "AsString", &F::AsString);
        MrRead(t, "IsNull", &F::IsNull);
        MrValue<F>(t, "Value", rtVariant, [](const F& f) { return f.Value(); });
    }
    MrRegister(std::move(field));
}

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
    for (const char* component :
         {"TrpLabel", "TrpMemo", "TrpRichText", "TrpSystemVariable", "TrpVariable", "TrpImage", "TrpShape", "TrpLine",
          "TrpBarCode", "TrpDBText", "TrpDBMemo", "TrpDBRichText", "TrpDBCalc", "TrpDBImage", "TrpDBBarCode",
          "TrpRegion", "TrpSubReport", "TrpCalc"}) {
        RegisterStreamPlace(QString::fromLatin1(component), QStringLiteral("TrpBand"));
        if (QLatin1String(component) != QLatin1String("TrpSubReport") &&
            QLatin1String(component) != QLatin1String("TrpRegion"))
            RegisterStreamPlace(QString::fromLatin1(component), QStringLiteral("TrpCustomRegion"));
    }
    // A subreport prints in a region as a child or a fixed block.
    RegisterStreamPlace(QStringLiteral("TrpSubReport"), QStringLiteral("TrpCustomRegion"));
}

// The printable component classes in their groups, as the designer offers them.
void RegisterPrintableComponents() {
    struct TRegistration {
        const char* Group;
        int Position;
        const char* ClassName;
        int Number;
    };
    static const TRegistration registrations[] = {
        {"Standard Components", 0, "TrpLabel", 172},     {"Standard Components", 1, "TrpMemo", 175},
        {"Standard Components", 2, "TrpRichText", 351},  {"Standard Components", 3, "TrpSystemVariable", 491},
        {"Standard Components", 4, "TrpVariable", 492},  {"Standard Components", 5, "TrpImage", 170},
        {"Standard Components", 6, "TrpShape", 178},     {"Standard Components", 7, "TrpLine", 174},
        {"Standard Components", 8, "TrpBarCode", 460},   {"Data Components", 0, "TrpDBText", 167},
        {"Data Components", 1, "TrpDBMemo", 166},        {"Data Components", 2, "TrpDBRichText", 352},
        {"Data Components", 3, "TrpDBCalc", 164},        {"Data Components", 4, "TrpDBImage", 165},
        {"Data Components", 5, "TrpDBBarCode", 461},     {"Advanced Components", 0, "TrpRegion", 368},
        {"Advanced Components", 1, "TrpSubReport", 369},
    };
    for (const TRegistration& r : registrations) {
        const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(QString::fromLatin1(r.ClassName));
        RegisterComponentClass(QString::fromLatin1(r.ClassName), QString::fromLatin1(r.Group), r.Position, r.Number,
                               QString(), 0, rtti ? rtti->Create : nullptr);
    }
}

} // namespace

void RegisterReportModelReflection() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace TrfRTTIClassRegistry;
        RegisterReportModelEnums();
        RegisterProducerReflection();
        const TrfClass* relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
        RegisterPrintableReflection(relative, FindRTTIClassByName(QStringLiteral("TrpFont")),
                                    FindRTTIClassByName(QStringLiteral("TPen")),
                                    FindRTTIClassByName(QStringLiteral("TBrush")));
        RegisterBandReflection(FindRTTIClassByName(QStringLiteral("TrpCacheable")));
        RegisterReportClassesReflection(FindRTTIClassByName(QStringLiteral("TrpProducer")));
        RegisterPipelineReflection(relative);
        RegisterAutoSearchFieldReflection(relative);
        RegisterDefinitionPlaces();
        RegisterPrintableComponents();
        RegisterReportModuleReflection();
    });
}
