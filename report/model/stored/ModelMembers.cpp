// What the report model's classes offer by name beside their stored properties: the events they
// send (with their numbers and the parameters sent with them), their methods and array
// properties, the engine objects they hold, and the run-time values a running report shows.
// None of it is part of a definition. Each class's members are added to its table before the
// table is registered (AddReportModelMembers).

#include "ModelReflection.h"

#include "AutoSearch.h"
#include "Band.h"
#include "DBCalc.h"
#include "DataView.h"
#include "Group.h"
#include "Image.h"
#include "Memo.h"
#include "PageCache.h"
#include "Picture.h"
#include "Reflection.h"
#include "Region.h"
#include "RichEdit.h"
#include "Report.h"
#include "RichText.h"
#include "Stretchable.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "Variables.h"

#include <cmath>
#include <map>

namespace {

// Latin-1 literals become the QStrings a TrfParamRec takes. The type name is needed where the type
// alone says too little: below, the parameters of type rtClass and rtEnum carry one. A null
// typeName is passed on as an empty string.
TrfParamRec MmParam(const char* name, TrfDataType type, const char* typeName = nullptr) {
    return TrfParam(QString::fromLatin1(name), type, typeName ? QString::fromLatin1(typeName) : QString());
}

// The counterpart of MmParam for parameters a handler may answer through, such as Accept of
// OnOutlineNodeCreate or Text of OnGetText. A value that only informs the handler belongs in
// MmParam.
TrfParamRec MmVarParam(const char* name, TrfDataType type, const char* typeName = nullptr) {
    return TrfVarParam(QString::fromLatin1(name), type, typeName ? QString::fromLatin1(typeName) : QString());
}

// An index parameter within 0..count-1; EConvertError outside.
int MmIndex(const TrpParamList& params, int count, const char* name = "Index") {
    // Taken as a double and not as an integer, so that a fraction is still there to be refused and
    // is not rounded to a neighbouring item.
    const double index = params.Value(QString::fromLatin1(name)).AsDouble();
    // With a count of 3 the values 0, 1 and 2 pass, while -1, 1.5 and 3 throw; with a count of 0
    // there is no valid index. NaN fails the first comparison, since it is unequal to itself, and
    // infinity fails the last.
    if (index != std::trunc(index) || index < 0 || index >= count)
        throw EConvertError(QStringLiteral("No item at index %1").arg(params.Value(QString::fromLatin1(name)).AsString()));
    // The cast is defined for every value that gets here: the checks above left a whole number
    // below count, which is itself an int.
    return int(index);
}

// A read-only value reached by name.
template <class T> void MmRead(TrfTable<T>& table, const char* name, TrfDataType type, std::function<TrpVariant(const T&)> get) {
    // The null setter is what makes the member read-only. The getter is kept as a function and
    // asked with the object at hand, so a running report shows its present state and not the state
    // at registration.
    table.Prop(QString::fromLatin1(name), type, std::move(get), nullptr).ByName();
}

// A value read and written by name.
template <class T>
void MmReadWrite(TrfTable<T>& table, const char* name, TrfDataType type, std::function<TrpVariant(const T&)> get,
                 std::function<void(T&, const TrpVariant&)> set, const char* typeName = nullptr) {
    // The empty variant only fills the argument that stands before the type name. A type name is
    // needed for enum values, as Units in MmGroup shows; plain numbers, strings and booleans leave
    // it out.
    table.Prop(QString::fromLatin1(name), type, std::move(get), std::move(set), TrpVariant(),
               typeName ? QString::fromLatin1(typeName) : QString())
        .ByName();
}

// An engine object reached by name.
template <class T>
void MmObject(TrfTable<T>& table, const char* name, const char* className, std::function<TrpCommunicator*(const T&)> get,
              std::function<void(T&, TrpCommunicator*)> set = {}) {
    // When set is left out an empty function is passed on, so the object can be looked up but this
    // table offers no way to replace it. Members that allow replacing pass a setter, which checks
    // the new object with MmTarget first.
    table.Object(QString::fromLatin1(name), QString::fromLatin1(className), std::move(get), std::move(set));
}

// An array property of objects: the index, then the object of that class.
template <class T>
void MmObjectArray(TrfTable<T>& table, const char* name, const char* className, std::function<int(const T&)> count,
                   std::function<TrpCommunicator*(const T&, int)> at) {
    // The count is asked at every access and not at registration, so the index is checked against
    // the list as it is then. Both functions are copied into the lambda because the table outlives
    // this call. The parameter must be called Index, the name MmIndex looks for by default, and
    // the final true is what the array properties here pass and plain methods such as GetBand
    // leave out.
    table.Method(
        QString::fromLatin1(name), {MmParam("Index", rtInteger), MmParam("Result", rtClass, className)},
        [count, at](T& o, TrpParamList& params) { params.SetResultObject(at(o, MmIndex(params, count(o)))); }, true);
}

// An object a setter takes: null, or one of the class.
template <class Target> Target* MmTarget(TrpCommunicator* object, const char* what) {
    // Null passes through without an error, so each caller settles what it means: the DataPipeline
    // setters hand it on, a region setter takes the component out of its region, and moves between
    // bands or reports refuse it.
    if (!object) return nullptr;
    // The cast accepts descendants of Target too, so a setter for TrpCustomReport also takes a
    // TrpReport. An object of an unrelated class gives null here and is refused below, before the
    // caller has changed anything.
    auto* target = dynamic_cast<Target*>(object);
    if (!target)
        throw EConvertError(QStringLiteral("%1 cannot be the %2").arg(object->ClassName(), QString::fromLatin1(what)));
    return target;
}

// A report owns its bands and groups: by name one only moves from report to report.
template <class T> void MmMoveToReport(T& object, TrpCommunicator* target) {
    // The object must already belong to a report and the target must be one, so neither taking an
    // object out (null) nor bringing in one that has no report can be done this way. Otherwise
    // ownership by name could be lost or gained outside MmHeldBy.
    auto* report = MmTarget<TrpCustomReport>(target, "Report");
    if (!report || !object.Report()) throw EConvertError(QStringLiteral("It moves from report to report by name"));
    object.SetReport(report);
    // SetReport is not relied on to report a refusal; the result is read back instead, so a setter
    // that left the object where it was becomes an error for the caller and not a silent failure.
    if (object.Report() != report) throw EConvertError(QStringLiteral("The report refused it"));
}

// By name an object is made straight into its holder (holderClass: a band for a component, a
// report for a band or a group), which frees it, and freed only while a holder has it, so that the
// holder forgets it as it goes; neither while the holder's report prints.
template <class T, class H>
void MmHeldBy(TrfClass& rtti, const char* holderClass, std::function<H*(const T&)> holder,
              std::function<void(T&, H*)> place, std::function<TrpCustomReport*(const H&)> reportOf) {
    // Converted once and copied into the lambdas below. They are stored in the class record and
    // run long after this call has returned, so they must hold copies and no references to the
    // parameters.
    const QString holderName = QString::fromLatin1(holderClass);
    // A holder that has no report counts as not printing. That lets components be made in, or
    // freed from, a band that stands outside a report.
    const auto printing = [reportOf](const H& h) {
        TrpCustomReport* report = reportOf(h);
        return report && report->IsPrinting();
    };
    // The order matters: the owner's class and the printing state are checked before place runs,
    // so a refusal for either reason leaves the holder untouched. A component made for a report
    // instead of a band, for example, stops at the class check. The object made must really be a
    // T, as the reference cast throws std::bad_cast otherwise.
    rtti.AdoptMade = [=](TrpCommunicator& made, TrpCommunicator& owner) {
        auto& object = dynamic_cast<T&>(made);
        auto* target = dynamic_cast<H*>(&owner);
        if (!target)
            throw EConvertError(QStringLiteral("A %1 is made by name only for a %2").arg(made.ClassName(), holderName));
        if (printing(*target)) throw EConvertError(QStringLiteral("Nothing is made by name while the report prints"));
        place(object, target);
        // The holder is read back because place returns nothing. Without this a made object that
        // its holder did not take would look placed while nobody owned it.
        if (holder(object) != target)
            throw EConvertError(QStringLiteral("The %1 refused the %2").arg(owner.ClassName(), made.ClassName()));
    };
    // Answers with the reason as text instead of throwing, and an empty string means the object
    // may be freed. The holder is looked up at the time of the call, so an object that has left
    // its band or report since it was made is refused.
    rtti.FreeRefusal = [=](const TrpCommunicator& c) {
        const H* h = holder(dynamic_cast<const T&>(c));
        if (!h) return QStringLiteral("A %1 outside a %2 is its maker's to free").arg(c.ClassName(), holderName);
        if (printing(*h)) return QStringLiteral("Nothing is freed by name while the report prints");
        return QString();
    };
}

// ---- the report model's classes

void MmPipeline(TrfClass& rtti) {
    using D = TrpDataPipeline;
    TrfTable<D> t(rtti);
    // These events send no parameters, so a name and a number are enough and a loop adds them. An
    // event with parameters needs its own Event call with a parameter list, as OnNoData of the
    // custom report has.
    const std::pair<const char*, int> events[] = {
        {"OnRecordPositionChange", evRecordPositionChange},
        {"OnMasterRecordPositionChange", evMasterRecordPositionChange},
        {"OnTraversal", evTraversal},
        {"OnGotoBookmark", evGotoBookmark},
        {"OnDataChange", evDataChange},
        {"OnFirst", evFirst},
        {"OnNext", evNext},
        {"OnPrior", evPrior},
        {"OnLast", evLast},
        {"OnOpen", evOpen},
        {"OnClose", evClose},
    };
    for (const auto& [name, id] : events)
        t.Event(QString::fromLatin1(name), id);
    MmRead<D>(t, "FirstRecord", rtBoolean, [](const D& d) { return TrpVariant(d.HasState(psFirstRecord)); });
    MmRead<D>(t, "LastRecord", rtBoolean, [](const D& d) { return TrpVariant(d.HasState(psLastRecord)); });
    MmRead<D>(t, "NoRecords", rtBoolean, [](const D& d) { return TrpVariant(d.HasState(psNoRecords)); });
    MmObject<D>(t, "CurrentField", "TrpField", [](const D& d) -> TrpCommunicator* {
        // CurrentField is reached through TrpCustomDataPipeline, so a pipeline of another kind
        // answers null here and raises no error.
        const auto* custom = dynamic_cast<const TrpCustomDataPipeline*>(&d);
        return custom ? custom->CurrentField() : nullptr;
    });
    MmObject<D>(t, "MasterDataPipeline", "TrpDataPipeline",
                [](const D& d) -> TrpCommunicator* { return d.MasterDataPipeline(); });
    // The parent is tested and not assumed: a pipeline with no parent, or with a parent that is no
    // TdvDataView, gives null.
    MmObject<D>(t, "DataView", "TdvDataView",
                [](const D& d) -> TrpCommunicator* { return dynamic_cast<TdvDataView*>(d.Parent()); });
    // Table getters receive a const object, while the field calls are made through a cast that
    // takes the const away. The link calls that follow need no such cast.
    MmObjectArray<D>(
        t, "Fields", "TrpField", [](const D& d) { return const_cast<D&>(d).GetFieldCount(); },
        [](const D& d, int i) -> TrpCommunicator* { return const_cast<D&>(d).GetField(i); });
    MmObjectArray<D>(
        t, "Links", "TrpMasterFieldLink", [](const D& d) { return d.GetLinkCount(); },
        [](const D& d, int i) -> TrpCommunicator* { return d.GetLink(i); });
    // The field of an alias (case ignored), or null.
    t.Method(
        QStringLiteral("FieldObjects"), {MmParam("Index", rtString), MmParam("Result", rtClass, "TrpField")},
        [](D& d, TrpParamList& params) {
            // Here Index holds the alias as text, so MmIndex has no part in it. An alias that
            // matches nothing gives null, whereas Fields throws for a number out of range.
            const QString alias = params.Value(QStringLiteral("Index")).AsString();
            TrpField* found = nullptr;
            // The search stops at the first match, so when two fields share an alias the one with
            // the lower index is returned. A null field is passed over before its alias is read.
            for (int i = 0; i < d.GetFieldCount() && !found; ++i)
                if (TrpField* f = d.GetField(i); f && f->FieldAlias().compare(alias, Qt::CaseInsensitive) == 0)
                    found = f;
            params.SetResultObject(found);
        },
        true);
}

void MmField(TrfClass& rtti) {
    using F = TrpField;
    // Copying one field to another by name goes through the field's own Assign, so what a copy
    // takes along is decided there and needs no list here.
    AssignByName<F>(rtti, [](F& f, const F& source) { f.Assign(source); });
    TrfTable<F> t(rtti);
    MmObject<F>(t, "DataPipeline", "TrpDataPipeline", [](const F& f) -> TrpCommunicator* { return f.DataPipeline(); });
    // The picture the pipeline gives for the field (empty when it gives none or bytes that are no
    // picture).
    t.Foreign<TrpPicture>(QStringLiteral("AsPicture"), QStringLiteral("TPicture"), [](const F& f) {
        // A new picture is made for every read and returned by value, so whatever the caller does
        // to it cannot reach the field or its pipeline. It is also what a field without a pipeline
        // returns.
        TrpPicture picture;
        TrpDataPipeline* pipeline = f.DataPipeline();
        if (!pipeline) return picture;
        // Fetching the bytes and decoding them share one handler, since either may fail for a
        // field that holds no picture. Only EOndaError is turned into an empty picture; an
        // exception of another family still reaches the caller.
        try {
            const QByteArray bytes = pipeline->GetFieldAsPicture(f.FieldName());
            if (!bytes.isEmpty()) picture.LoadFromBytes(bytes);
        } catch (const EOndaError&) {
            // A load that fails partway may already have changed the picture, so it is emptied
            // before it is returned.
            picture.Clear();
        }
        return picture;
    });
}

void MmCacheable(TrfClass& rtti) {
    // The stream pointer is handed on as it stands, so whoever reads through it works on the
    // object's own stream and moves the same read and write position.
    TrfTable<TrpCacheable>(rtti).Foreign<QIODevice*>(QStringLiteral("CacheStream"), QStringLiteral("TStream"),
                                                     [](const TrpCacheable& c) { return c.CacheStream; });
}

void MmCustomReport(TrfClass& rtti) {
    using R = TrpCustomReport;
    TrfTable<R> t(rtti);
    const std::pair<const char*, int> events[] = {
        {"OnEndColumn", evEndColumn},           {"OnEndFirstPass", evEndFirstPass},
        {"OnEndPage", evEndPage},               {"OnEndSecondPass", evEndSecondPass},
        {"OnStartColumn", evStartColumn},       {"OnStartFirstPass", evStartFirstPass},
        {"OnStartPage", evStartPage},           {"OnStartSecondPass", evStartSecondPass},
    };
    for (const auto& [name, id] : events)
        t.Event(QString::fromLatin1(name), id);
    // The two var parameters let a handler answer whether the dialog is shown and whether the draw
    // command is added. The dialog and the command themselves are passed as plain objects.
    t.Event(QStringLiteral("OnNoData"), evNoData,
            {MmParam("aDialog", rtClass, "TObject"), MmVarParam("aShowDialog", rtBoolean),
             MmParam("aDrawCommand", rtClass, "TObject"), MmVarParam("aAddDrawCommand", rtBoolean)});
    MmRead<R>(t, "AbsolutePage", rtInteger, [](const R& r) { return TrpVariant(r.AbsolutePageNo()); });
    MmRead<R>(t, "Page", rtInteger, [](const R& r) { return TrpVariant(r.PageNo()); });
    MmRead<R>(t, "DonePrinting", rtBoolean, [](const R& r) { return TrpVariant(r.DonePrinting()); });
    MmRead<R>(t, "PrintingAsSubReport", rtBoolean, [](const R& r) { return TrpVariant(r.PrintingAsSubReport); });
    // An invalid date-time is given as date number 0, so the value keeps its date type for the
    // caller and DateTimeToNumber is never asked to convert an invalid one.
    MmRead<R>(t, "PrintDateTime", rtDateTime, [](const R& r) {
        const QDateTime when = r.PrintDateTime();
        return when.isValid() ? TrpVariant::OfDate(DateTimeToNumber(when)) : TrpVariant::OfDate(0);
    });
    MmRead<R>(t, "spColumnWidth", rtInteger, [](const R& r) { return TrpVariant(r.spColumnWidth()); });
    MmReadWrite<R>(
        t, "Modified", rtBoolean, [](const R& r) { return TrpVariant(r.Modified()); },
        [](R& r, const TrpVariant& v) { r.SetModified(v.AsBoolean()); });
    MmObject<R>(t, "Engine", "TrpCustomEngine", [](const R& r) -> TrpCommunicator* { return r.Engine(); });
    MmObject<R>(t, "MainReport", "TrpCustomReport",
                [](const R& r) -> TrpCommunicator* { return const_cast<R&>(r).MainReport(); });
    MmObject<R>(t, "ParentReport", "TrpCustomReport", [](const R& r) -> TrpCommunicator* { return r.ParentReport(); });
    t.Foreign<TrpDesigner*>(QStringLiteral("ReportDesigner"), QStringLiteral("TForm"),
                            [](const R& r) { return r.ReportDesigner(); });
    // A null pipeline is handed on to SetDataPipeline as null. An object of another class is
    // refused by MmTarget before the report is touched.
    MmObject<R>(
        t, "DataPipeline", "TrpDataPipeline", [](const R& r) -> TrpCommunicator* { return r.DataPipeline(); },
        [](R& r, TrpCommunicator* c) { r.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
    MmObjectArray<R>(
        t, "Bands", "TrpBand", [](const R& r) { return r.BandCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Bands(i); });
    MmObjectArray<R>(
        t, "Groups", "TrpGroup", [](const R& r) { return r.GroupCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Groups(i); });
    t.Method(QStringLiteral("GetBand"),
             {MmParam("BandType", rtEnum, "TrpBandType"), MmParam("GroupIndex", rtInteger),
              MmParam("Result", rtClass, "TrpBand")},
             [](R& r, TrpParamList& params) {
                 // A temporary property description, made only to tell ConvertToPropertyType which
                 // enum the argument belongs to. The band type is thus converted by its type name
                 // and not by a bare cast of whatever the caller passed.
                 TrfProperty kind;
                 kind.Name = QStringLiteral("BandType");
                 kind.DataType = rtEnum;
                 kind.TypeName = QStringLiteral("TrpBandType");
                 const int type = int(ConvertToPropertyType(kind, params.Value(QStringLiteral("BandType"))).AsDouble());
                 // Unlike MmIndex this does not throw: a fraction, NaN or a number of a thousand
                 // million or more becomes -1 and GetBand decides what to answer. So 2 stays 2,
                 // while 1.5 becomes -1. The limit also keeps the cast to int within its range.
                 const double group = params.Value(QStringLiteral("GroupIndex")).AsDouble();
                 params.SetResultObject(r.GetBand(type, group == std::trunc(group) && std::fabs(group) < 1e9 ? int(group) : -1));
             });
    // Stop ends the data and PageLimitReached the report: they call EndOfData and EndOfReport, two
    // different calls, so the two names cannot stand in for each other.
    t.Method(QStringLiteral("Stop"), {}, [](R& r, TrpParamList&) { r.EndOfData(); });
    t.Method(QStringLiteral("PageLimitReached"), {}, [](R& r, TrpParamList&) { r.EndOfReport(); });
}

void MmBandedReport(TrfClass& rtti) {
    using B = TrpBandedReport;
    TrfTable<B> t(rtti);
    const std::pair<const char*, int> bands[] = {
        {"Title", btTitle},   {"Header", btHeader},   {"Detail", btDetail},
        {"Footer", btFooter}, {"Summary", btSummary}, {"ColumnHeader", btColumnHeader},
        {"ColumnFooter", btColumnFooter},
    };
    // Each band is offered under two names, Title and TitleBand for instance, so the seven kinds
    // give fourteen members. The getter captures its own copy of kind, as the loop variable is
    // gone when it runs, and looks the band up on each access, so a band added or removed later is
    // seen.
    for (const auto& [name, kind] : bands)
        for (const QString& n : {QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral("Band")})
            t.Object(n, QStringLiteral("TrpBand"),
                     [kind = kind](const B& r) -> TrpCommunicator* { return r.GetBand(kind); });
    // Group bands exist once per group, so these are array properties and not single objects. They
    // too come under two names, GroupHeader and GroupHeaderBand, which share the same index.
    for (const auto& [name, kind] : {std::pair{"GroupHeader", int(btGroupHeader)}, std::pair{"GroupFooter", int(btGroupFooter)}})
        for (const QString& n : {QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral("Band")})
            t.Method(
                n, {MmParam("Index", rtInteger), MmParam("Result", rtClass, "TrpBand")},
                [kind = kind](B& r, TrpParamList& params) {
                    // The index is that of the group and is checked against GroupCount, so with
                    // two groups 0 and 1 are accepted and 2 throws before GetBand is asked.
                    params.SetResultObject(r.GetBand(kind, MmIndex(params, r.GroupCount())));
                },
                true);
}

void MmReport(TrfClass& rtti) {
    using R = TrpReport;
    TrfTable<R> t(rtti);
    // Mind the numbers: the After event sends the plain evAutoSearchDialogCreate, while the Before
    // event has a constant of its own. Exchanging them would run a handler on the wrong side of
    // the dialog's creation.
    t.Event(QStringLiteral("BeforeAutoSearchDialogCreate"), R::evBeforeAutoSearchDialogCreate)
        .Event(QStringLiteral("AfterAutoSearchDialogCreate"), R::evAutoSearchDialogCreate)
        .Event(QStringLiteral("OnAutoSearchDialogClose"), R::evAutoSearchDialogClose)
        .Event(QStringLiteral("OnGetAutoSearchValues"), R::evGetAutoSearchValues)
        .Event(QStringLiteral("OnOutlineNodeCreate"), R::evOutlineNodeCreate,
               {MmParam("Node", rtClass, "TrpOutlineNode"), MmVarParam("Accept", rtBoolean)});
    // A report answers with itself here; the cast is needed only because getters receive the
    // report as const.
    MmObject<R>(t, "ActiveReport", "TrpCustomReport", [](const R& r) -> TrpCommunicator* { return const_cast<R*>(&r); });
    t.Foreign<TrpCustomAutoSearchDialog*>(QStringLiteral("AutoSearchDialog"), QStringLiteral("TrpCustomAutoSearchDialog"),
                                          [](const R& r) { return r.AutoSearchDialog(); });
    // CacheManager returns a reference, so its address is taken to fit a getter of pointers, and
    // this member is never null.
    MmObject<R>(t, "CacheManager", "TrpCacheManager",
                [](const R& r) -> TrpCommunicator* { return &const_cast<R&>(r).CacheManager(); });
    MmRead<R>(t, "AutoSearchDescription", rtString, [](const R& r) { return TrpVariant(r.GetAutoSearchDescription()); });
    MmRead<R>(t, "AutoSearchFieldCount", rtInteger, [](const R& r) { return TrpVariant(r.AutoSearchFieldCount()); });
    MmObject<R>(
        t, "Parameters", "TrpParameterList", [](const R& r) -> TrpCommunicator* { return const_cast<R&>(r).GetParameters(); },
        [](R& r, TrpCommunicator* c) {
            // Assigning null does not take the list away: it empties the list the report has. Code
            // that holds the list from an earlier read therefore goes on working with the report's
            // parameters.
            auto* source = MmTarget<TrpParameterList>(c, "Parameters");
            if (source)
                r.SetParameters(*source);
            else
                r.GetParameters()->Clear();
        });
    MmObjectArray<R>(
        t, "AutoSearchFields", "TrpAutoSearchField", [](const R& r) { return r.AutoSearchFieldCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.GetAutoSearchField(i); });
    t.Method(QStringLiteral("AutoSearchCriteriaByName"),
             {MmParam("aDataPipelineName", rtString), MmParam("aFieldName", rtString),
              MmParam("Result", rtClass, "TrpAutoSearchField")},
             [](R& r, TrpParamList& params) {
                 params.SetResultObject(r.AutoSearchCriteriaByName(params.Value(QStringLiteral("aDataPipelineName")).AsString(),
                                                                   params.Value(QStringLiteral("aFieldName")).AsString()));
             });
    t.Method(QStringLiteral("CreateAutoSearchCriteria"),
             {MmParam("aDataPipelineName", rtString), MmParam("aFieldName", rtString),
              MmParam("aOperator", rtEnum, "TrpSearchOperatorType"), MmParam("aExpression", rtString),
              MmParam("aMandatory", rtBoolean), MmParam("Result", rtClass, "TrpAutoSearchField")},
             [](R& r, TrpParamList& params) {
                 // Describes the operator's enum for ConvertToPropertyType in the same way GetBand
                 // does for its band type.
                 TrfProperty op;
                 op.Name = QStringLiteral("aOperator");
                 op.DataType = rtEnum;
                 op.TypeName = QStringLiteral("TrpSearchOperatorType");
                 const auto searchOperator = TrpSearchOperatorType(
                     int(ConvertToPropertyType(op, params.Value(QStringLiteral("aOperator"))).AsDouble()));
                 // Every argument is converted before CreateAutoSearchCriteria is entered, so a
                 // value that cannot be converted stops the call with no criterion added to the
                 // report.
                 params.SetResultObject(r.CreateAutoSearchCriteria(
                     params.Value(QStringLiteral("aDataPipelineName")).AsString(),
                     params.Value(QStringLiteral("aFieldName")).AsString(), searchOperator,
                     params.Value(QStringLiteral("aExpression")).AsString(),
                     params.Value(QStringLiteral("aMandatory")).AsBoolean()));
             });
    t.Method(QStringLiteral("GetAutoSearchDescriptionAsString"), {MmParam("Result", rtString)},
             [](R& r, TrpParamList& params) { params.SetResult(TrpVariant(r.GetAutoSearchDescription())); });
    // The lines: into the caller's string list when it gives one, else as the result's text.
    t.Method(QStringLiteral("GetAutoSearchDescriptionLines"), {MmParam("aLines", rtClass, "TStrings")},
             [](R& r, TrpParamList& params) {
                 // Gathered into a local list first because there are two ways out. A list given
                 // by the caller has its content replaced, not added to; without one the lines are
                 // joined with line feeds, so "a" and "b" come back as one text of two lines.
                 QStringList lines;
                 r.GetAutoSearchDescriptionLines(lines);
                 if (QStringList* target = params.Object<QStringList>(QStringLiteral("aLines")))
                     *target = lines;
                 else
                     params.SetResult(TrpVariant(lines.join(QLatin1Char('\n'))));
             });
}

void MmSubReport(TrfClass& rtti) {
    using S = TrpSubReport;
    TrfTable<S> t(rtti);
    MmRead<S>(t, "CurrentReportKey", rtString, [](const S& s) {
        // The key is that of the report the subreport stands in, reached through its band, and not
        // that of the report the subreport prints. Without a band, or with a band in no report,
        // the answer is an empty string.
        const TrpCustomReport* report = s.Band() ? s.Band()->Report() : nullptr;
        return TrpVariant(report ? report->GetSubReportKey() : QString());
    });
    MmRead<S>(t, "DrillDownExpanded", rtBoolean, [](const S& s) { return TrpVariant(s.IsExpanded()); });
    MmObject<S>(t, "Report", "TrpCustomReport", [](const S& s) -> TrpCommunicator* { return s.Report(); });
    t.Method(
        QStringLiteral("Expansions"), {MmParam("Index", rtInteger), MmParam("Result", rtString)},
        [](S& s, TrpParamList& params) {
            // MmIndex has already refused an index outside the list, so at() does not get to throw
            // its own std::out_of_range and the caller sees the EConvertError that the other array
            // properties give.
            params.SetResult(TrpVariant(s.Expansions().at(MmIndex(params, int(s.Expansions().size())))));
        },
        true);
    // Makes the child report the subreport prints (once; it needs the subreport in a band of a
    // report).
    t.Method(QStringLiteral("CreateReport"), {MmParam("MasterReport", rtClass, "TrpReport")},
             [](S& s, TrpParamList&) { s.PlacedInReport(); });
}

void MmPrintable(TrfClass& rtti) {
    using P = TrpPrintable;
    TrfTable<P> t(rtti);
    t.Event(QStringLiteral("OnPrint"), evComponentPrint)
        .Event(QStringLiteral("OnDrawCommandCreate"), evDrawCommandCreate, {MmParam("aDrawCommand", rtClass, "TObject")})
        .Event(QStringLiteral("OnDrawCommandClick"), evDrawCommandClick, {MmParam("aDrawCommand", rtClass, "TObject")});
    // Works as DataPipeline of the custom report does: null goes through to the setter and a
    // foreign class is refused first.
    MmObject<P>(
        t, "DataPipeline", "TrpDataPipeline", [](const P& p) -> TrpCommunicator* { return p.DataPipeline(); },
        [](P& p, TrpCommunicator* c) { p.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
}

void MmStretchable(TrfClass& rtti) {
    using S = TrpStretchable;
    TrfTable<S> t(rtti);
    // Layout state that changes while a component is generated. The members are read-only by name,
    // so an outside caller can watch the layout but cannot disturb the positions it is reckoned
    // from.
    MmRead<S>(t, "CurrentPosition", rtInteger, [](const S& s) { return TrpVariant(s.CurrentPosition); });
    MmRead<S>(t, "PageBottom", rtInteger, [](const S& s) { return TrpVariant(s.PageBottom); });
    MmRead<S>(t, "PartialAdjustment", rtInteger, [](const S& s) { return TrpVariant(s.PartialAdjustment); });
    MmRead<S>(t, "ShifterCount", rtInteger, [](const S& s) { return TrpVariant(s.ShifterCount()); });
    MmRead<S>(t, "KeptTogether", rtBoolean, [](const S& s) { return TrpVariant(s.KeptTogether); });
    MmRead<S>(t, "PartialGeneration", rtBoolean, [](const S& s) { return TrpVariant(s.PartialGeneration); });
}

void MmRegion(TrfClass& rtti) {
    using R = TrpCustomRegion;
    TrfTable<R> t(rtti);
    MmRead<R>(t, "ObjectCount", rtInteger, [](const R& r) { return TrpVariant(r.ObjectCount()); });
    MmObjectArray<R>(
        t, "Objects", "TrpComponent", [](const R& r) { return r.ObjectCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Objects(i); });
    // This may be asked of any region; the object returned is the one MaxStretchable answers at
    // that moment, so it should be read again after the region's content has changed.
    MmObject<R>(t, "MaxStretchable", "TrpStretchable", [](const R& r) -> TrpCommunicator* { return r.MaxStretchable(); });
}

void MmDBMemo(TrfClass& rtti) {
    // Lines is passed as an object and not as a var parameter: a handler fills the list it is
    // given and cannot put another list in its place. OnGetRichText, by contrast, passes its text
    // as a var string.
    TrfTable<TrpDBMemo>(rtti).Event(QStringLiteral("OnGetMemo"), evGetMemo, {MmParam("Lines", rtClass, "TStrings")});
}

void MmRichText(TrfClass& rtti) {
    using R = TrpCustomRichText;
    TrfTable<R> t(rtti);
    t.Event(QStringLiteral("OnGetRichText"), evGetRichText, {MmVarParam("Text", rtString)});
    MmRead<R>(t, "PlainText", rtString, [](const R& r) { return TrpVariant(r.PlainText()); });
    MmRead<R>(t, "StartCharPos", rtInteger, [](const R& r) { return TrpVariant(r.StartCharPos); });
    MmRead<R>(t, "EndCharPos", rtInteger, [](const R& r) { return TrpVariant(r.EndCharPos); });
    // The selection in the text model.
    MmReadWrite<R>(
        t, "SelStart", rtInteger, [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelStart()); },
        [](R& r, const TrpVariant& v) { r.RichEdit().SetSelection(int(v.AsDouble()), r.RichEdit().SelLength()); });
    // SetSelection takes the start and the length together, so each of the two setters reads the
    // other number back from the text model. With a start of 4 and a length of 3, setting
    // SelLength to 5 asks for 4 and 5.
    MmReadWrite<R>(
        t, "SelLength", rtInteger, [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelLength()); },
        [](R& r, const TrpVariant& v) { r.RichEdit().SetSelection(r.RichEdit().SelStart(), int(v.AsDouble())); });
    MmReadWrite<R>(
        t, "SelText", rtString, [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelText()); },
        [](R& r, const TrpVariant& v) {
            // The model must be changed before RefreshRichText runs, since the refresh carries the
            // model's text to the component. In the opposite order the component would keep the
            // text from before the replacement.
            r.RichEdit().SetSelText(v.AsString());
            r.RefreshRichText(); // the stored text follows the model
        });
    t.Method(QStringLiteral("FindText"),
             {MmParam("SearchStr", rtString), MmParam("StartPos", rtInteger), MmParam("Length", rtInteger),
              MmParam("WholeWord", rtBoolean), MmParam("MatchCase", rtBoolean), MmParam("Result", rtInteger)},
             [](R& r, TrpParamList& params) {
                 // A small converter for the two numeric arguments, which names the argument at
                 // fault in its message. It works on doubles so that a fraction is refused and not
                 // cut off.
                 const auto number = [&params](const char* name) {
                     const double value = params.Value(QString::fromLatin1(name)).AsDouble();
                     // The limit of 2.0e9 lies just under the largest int, 2147483647, so the cast
                     // below cannot overflow. NaN fails the first comparison. Negative whole
                     // numbers do pass and are left to FindText.
                     if (value != std::trunc(value) || std::fabs(value) > 2.0e9)
                         throw EConvertError(QStringLiteral("%1 is no position").arg(QString::fromLatin1(name)));
                     return int(value);
                 };
                 params.SetResult(TrpVariant(r.RichEdit().FindText(
                     params.Value(QStringLiteral("SearchStr")).AsString(), number("StartPos"), number("Length"),
                     params.Value(QStringLiteral("WholeWord")).AsBoolean(),
                     params.Value(QStringLiteral("MatchCase")).AsBoolean())));
             });
    // The text read from and written to a file (a failure names the file, the text unchanged).
    t.Method(QStringLiteral("LoadFromFile"), {MmParam("aFileName", rtString)}, [](R& r, TrpParamList& params) {
        // The refresh comes after the load for the same reason as in SelText. When the load
        // throws, the refresh is not reached, so the component's stored text is not rewritten from
        // a failed load.
        r.RichEdit().Lines().LoadFromFile(params.Value(QStringLiteral("aFileName")).AsString());
        r.RefreshRichText();
    });
    // Saving only reads the model's lines, so there is no refresh afterwards as there is after
    // loading.
    t.Method(QStringLiteral("SaveToFile"), {MmParam("aFileName", rtString)}, [](R& r, TrpParamList& params) {
        r.RichEdit().Lines().SaveToFile(params.Value(QStringLiteral("aFileName")).AsString());
    });
}

void MmComponent(TrfClass& rtti) {
    using C = TrpComponent;
    // For a component the holder is its band, and the report whose printing blocks making and
    // freeing is the band's report. That report may be null, which MmHeldBy takes as not printing.
    MmHeldBy<C, TrpBand>(
        rtti, "TrpBand", [](const C& c) { return c.Band(); }, [](C& c, TrpBand* b) { c.SetBand(b); },
        [](const TrpBand& b) { return b.Report(); });
    TrfTable<C> t(rtti);
    MmObject<C>(
        t, "Band", "TrpBand", [](const C& c) -> TrpCommunicator* { return c.Band(); },
        // A band owns its components: by name one only moves from band to band.
        [](C& c, TrpCommunicator* o) {
            // Both conditions are checked before SetBand: null would leave the component without
            // an owner, and a component that has no band yet must be placed through the rule set
            // by MmHeldBy. The band is read back afterwards, as in MmMoveToReport.
            TrpBand* band = MmTarget<TrpBand>(o, "Band");
            if (!band || !c.Band()) throw EConvertError(QStringLiteral("A component moves from band to band by name"));
            c.SetBand(band);
            if (c.Band() != band) throw EConvertError(QStringLiteral("The band refused the component"));
        });
    MmRead<C>(t, "Index", rtInteger, [](const C& c) { return TrpVariant(c.IndexInBand()); });
    MmRead<C>(t, "ParentIndex", rtInteger, [](const C& c) { return TrpVariant(c.GetParentIndex()); });
    MmObject<C>(t, "NextSibling", "TrpComponent", [](const C& c) -> TrpCommunicator* { return c.GetNextSibling(); });
    MmObject<C>(
        t, "Region", "TrpComponent", [](const C& c) -> TrpCommunicator* { return c.Region(); },
        [](C& c, TrpCommunicator* o) {
            // Null is allowed here, unlike for Band: it takes the component out of its region, and
            // the comparison below then expects Region to be null as well. Leaving a region does
            // not cost the component its owner, which is the band.
            auto* region = MmTarget<TrpCustomRegion>(o, "Region");
            c.SetRegion(region);
            if (c.Region() != region) throw EConvertError(QStringLiteral("The region refused the component"));
        });
    // Its region, else its band.
    MmObject<C>(t, "Parent", "TComponent", [](const C& c) -> TrpCommunicator* {
        // The region is asked first because a component inside one can have a band too; asking for
        // the band first would hide the region. A component with neither gives null.
        if (c.Region()) return c.Region();
        return c.Band();
    });
}

void MmCustomText(TrfClass& rtti) {
    TrfTable<TrpCustomText> t(rtti);
    // Text is a var string, so a handler can replace what is to be shown. OnFormat is listed with
    // -1 and no parameters where the other event gives a constant, as is OldOnCalc in MmVariable.
    t.Event(QStringLiteral("OnGetText"), evGetText, {MmVarParam("Text", rtString)})
        .Event(QStringLiteral("OnFormat"), -1);
}

void MmDBCalc(TrfClass& rtti) {
    // The same event name as in MmVariable but another event: here OnCalc is evTextComputed and
    // has no parameters, while a variable's OnCalc is evVariableCalc and passes its value.
    TrfTable<TrpDBCalc>(rtti).Event(QStringLiteral("OnCalc"), evTextComputed);
}

void MmVariable(TrfClass& rtti) {
    using V = TrpVariable;
    TrfTable<V> t(rtti);
    // Value is a var parameter of type rtVariant because a variable may hold different types: a
    // handler reads the running value and writes the new one through the same parameter.
    t.Event(QStringLiteral("OnCalc"), evVariableCalc, {MmVarParam("Value", rtVariant)})
        .Event(QStringLiteral("OnReset"), evVariableReset, {MmVarParam("Value", rtVariant)})
        .Event(QStringLiteral("OldOnCalc"), -1);
    // The typed values the table does not hold already; the date and the time read the same
    // date-time value.
    MmReadWrite<V>(
        t, "AsChar", rtChar, [](const V& v) { return TrpVariant(v.AsChar() ? QString(QChar::fromLatin1(v.AsChar())) : QString()); },
        [](V& v, const TrpVariant& value) {
            // Only the first character counts, so "AB" stores A. An empty text stores character 0,
            // and so does a character outside Latin-1, for which toLatin1 gives 0. The getter
            // turns 0 back into an empty string, so both read as empty.
            const QString text = value.AsString();
            v.SetAsChar(text.isEmpty() ? char(0) : text.at(0).toLatin1());
        });
    // The variable keeps currency as a whole number of ten-thousandths: 12.34 is stored as 123400
    // and read back as 12.34. Rounding to the nearest unit keeps a product that falls a hair short
    // of a whole number from losing one; 12.34567 becomes 123457 and reads as 12.3457.
    MmReadWrite<V>(
        t, "AsCurrency", rtCurrency, [](const V& v) { return TrpVariant::OfCurrency(double(v.AsCurrency()) / 10000.0); },
        [](V& v, const TrpVariant& value) { v.SetAsCurrency(std::llround(value.AsDouble() * 10000.0)); });
    MmReadWrite<V>(
        t, "AsDate", rtDate, [](const V& v) { return TrpVariant::OfDate(v.AsDateTime()); },
        [](V& v, const TrpVariant& value) { v.SetAsDate(value.AsDateTime()); });
    // Only the setter differs from AsDate. Since the getter gives the full date-time, a caller who
    // wants the time alone must drop the date part.
    MmReadWrite<V>(
        t, "AsTime", rtTime, [](const V& v) { return TrpVariant::OfDate(v.AsDateTime()); },
        [](V& v, const TrpVariant& value) { v.SetAsTime(value.AsDateTime()); });
    // The value passes through a double in both directions, so by name it is never more exact than
    // a double, whatever TrpExtended can hold.
    MmReadWrite<V>(
        t, "AsExtended", rtExtended, [](const V& v) { return TrpVariant(double(v.AsExtended())); },
        [](V& v, const TrpVariant& value) { v.SetAsExtended(TrpExtended(value.AsDouble())); });
    t.Method(QStringLiteral("SaveToCache"), {MmParam("aCachePageNo", rtInteger)}, [](V& v, TrpParamList& params) {
        // A page must be a whole number from 0 to a thousand million, both included; fractions,
        // NaN and negative numbers throw. The upper limit keeps the cast to int defined.
        const double page = params.Value(QStringLiteral("aCachePageNo")).AsDouble();
        if (page != std::trunc(page) || page < 0 || page > 1e9)
            throw EConvertError(QStringLiteral("No page %1").arg(params.Value(QStringLiteral("aCachePageNo")).AsString()));
        v.SaveToCache(int(page));
    });
}

void MmDBImage(TrfClass& rtti) {
    TrfTable<TrpDBImage>(rtti).Event(QStringLiteral("OnGetPicture"), evGetPicture,
                                     {MmParam("aPicture", rtClass, "TPicture")});
}

// Serves MmHeldBy for bands and groups, whose holder is itself the report to ask about printing.
// The const is dropped because MmHeldBy expects a plain TrpCustomReport pointer.
TrpCustomReport* MmItself(const TrpCustomReport& report) {
    return const_cast<TrpCustomReport*>(&report);
}

void MmBand(TrfClass& rtti) {
    using B = TrpBand;
    // A band is held directly by a report, so MmItself answers the question of which report may be
    // printing.
    MmHeldBy<B, TrpCustomReport>(
        rtti, "TrpCustomReport", [](const B& b) { return b.Report(); },
        [](B& b, TrpCustomReport* r) { b.SetReport(r); }, MmItself);
    TrfTable<B> t(rtti);
    t.Event(QStringLiteral("AfterPrint"), evBandAfterPrint)
        .Event(QStringLiteral("BeforePrint"), evBandBeforePrint)
        .Event(QStringLiteral("AfterGenerate"), evBandAfterGenerate)
        .Event(QStringLiteral("BeforeGenerate"), evBandBeforeGenerate);
    MmRead<B>(t, "CaptionIndex", rtInteger, [](const B& b) { return TrpVariant(b.CaptionIndex()); });
    MmRead<B>(t, "Index", rtInteger, [](const B& b) { return TrpVariant(b.Index()); });
    MmRead<B>(t, "SaveCount", rtInteger, [](const B& b) { return TrpVariant(b.SaveCount()); });
    MmRead<B>(t, "VariableCount", rtInteger, [](const B& b) { return TrpVariant(b.VariableCount()); });
    // DrawPage is the one value in this group that can also be written by name; it goes straight
    // to the field, with no setter in between. LastBand is a field too but is offered for reading
    // only.
    MmReadWrite<B>(
        t, "DrawPage", rtBoolean, [](const B& b) { return TrpVariant(b.DrawPage); },
        [](B& b, const TrpVariant& v) { b.DrawPage = v.AsBoolean(); });
    MmRead<B>(t, "LastBand", rtBoolean, [](const B& b) { return TrpVariant(b.LastBand); });
    MmRead<B>(t, "Rank", rtString, [](const B& b) { return TrpVariant(b.GetSortKey()); });
    MmRead<B>(t, "mmWidth", rtInteger, [](const B& b) { return TrpVariant(b.GetWidth()); });
    // Setting the report goes through MmMoveToReport, so a band can change reports but cannot be
    // left without one.
    MmObject<B>(
        t, "Report", "TrpCustomReport", [](const B& b) -> TrpCommunicator* { return b.Report(); },
        [](B& b, TrpCommunicator* c) { MmMoveToReport(b, c); });
    MmObjectArray<B>(
        t, "Objects", "TrpComponent", [](const B& b) { return b.ObjectCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Objects(i); });
    // Objects, Saves and Variables are separate lists, each checked against its own count, so an
    // index valid in one may throw in another.
    MmObjectArray<B>(
        t, "Saves", "TrpComponent", [](const B& b) { return b.SaveCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Saves(i); });
    MmObjectArray<B>(
        t, "Variables", "TrpComponent", [](const B& b) { return b.VariableCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Variables(i); });
}

// The generation state a band shows while pages are made (its band engine's; none without one).
void MmCustomBand(TrfClass& rtti) {
    using B = TrpCustomBand;
    TrfTable<B> t(rtti);
    // A name is paired with the const member function that answers it. The declared pointer type
    // fixes the result as bool, so the whole numbers need the second table below; a new flag needs
    // only an entry here.
    const std::pair<const char*, bool (B::*)() const> flags[] = {
        {"AllObjectsPrinted", &B::AllObjectsPrinted}, {"Generating", &B::Generating},
        {"GenerationComplete", &B::GenerationComplete}, {"OutOfSpace", &B::OutOfSpace},
        {"OverFlow", &B::OverFlow}, {"PartialGeneration", &B::PartialGeneration},
        {"PrintingSection", &B::PrintingSection}, {"PrintPositionBreak", &B::PrintPositionBreak},
    };
    // The function pointer is copied into the lambda, because the entry it comes from is a local
    // of this function and is gone when the getter runs. It is then called on the band at hand.
    for (const auto& [name, get] : flags)
        MmRead<B>(t, name, rtBoolean, [get = get](const B& b) { return TrpVariant((b.*get)()); });
    const std::pair<const char*, int (B::*)() const> numbers[] = {
        {"Count", &B::Count}, {"CurrentPosition", &B::CurrentPosition},
        {"CumulativeCurrentPosition", &B::CumulativeCurrentPosition}, {"PageBottom", &B::PageBottom},
        {"PartialAdjustment", &B::PartialAdjustment}, {"SpaceUsed", &B::SpaceUsed},
        {"StartingPosition", &B::StartingPosition},
    };
    for (const auto& [name, get] : numbers)
        MmRead<B>(t, name, rtInteger, [get = get](const B& b) { return TrpVariant((b.*get)()); });
    MmObject<B>(t, "CurrentObject", "TrpComponent", [](const B& b) -> TrpCommunicator* { return b.CurrentObject(); });
    MmObject<B>(t, "MaxStretchable", "TrpStretchable", [](const B& b) -> TrpCommunicator* { return b.MaxStretchable(); });
}

// The bands whose print height is fixed show it read-only.
template <class B> void MmFixedPrintHeight(TrfClass& rtti) {
    // Built directly and not through MmRead, which has no way to pass the enum's type name. The
    // value goes into the variant as a whole number, and the null setter is what refuses a change.
    TrfTable<B>(rtti)
        .Prop(
            QStringLiteral("PrintHeight"), rtEnum, [](const B& b) { return TrpVariant(int64_t(b.PrintHeight())); }, nullptr,
            TrpVariant(), QStringLiteral("TrpPrintHeightType"))
        .ByName();
}

void MmDetailBand(TrfClass& rtti) {
    using D = TrpDetailBand;
    TrfTable<D> t(rtti);
    MmRead<D>(t, "BandsPerRecordCount", rtInteger, [](const D& d) { return TrpVariant(d.BandsPerRecordCount()); });
    MmObject<D>(
        t, "DataPipeline", "TrpDataPipeline", [](const D& d) -> TrpCommunicator* { return d.DataPipeline(); },
        [](D& d, TrpCommunicator* c) { d.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
}

void MmGroupBand(TrfClass& rtti) {
    using G = TrpGroupBand;
    // Replaces making by name with a refusal for header and footer bands of groups: whatever owner
    // is given, this throws. Without it the rule for bands in MmBand could be applied to them and
    // give a band that belongs to no group.
    rtti.AdoptMade = [](TrpCommunicator& made, TrpCommunicator&) {
        throw EConvertError(QStringLiteral("A %1 is made with its group").arg(made.ClassName()));
    };
    TrfTable<G> t(rtti);
    MmRead<G>(t, "Description", rtString, [](const G& g) { return TrpVariant(g.GetBandCaption()); });
    // Generation and SaveGeneration are read straight from the band's fields, with no setter, so
    // the group's layout state can be watched from outside but not changed.
    MmRead<G>(t, "Generation", rtBoolean, [](const G& g) { return TrpVariant(g.Generation); });
    MmRead<G>(t, "SaveGeneration", rtBoolean, [](const G& g) { return TrpVariant(g.SaveGeneration); });
    MmObject<G>(t, "Group", "TrpGroup", [](const G& g) -> TrpCommunicator* { return g.Group(); });
}

void MmGroupHeaderBand(TrfClass& rtti) {
    using H = TrpGroupHeaderBand;
    TrfTable<H> t(rtti);
    MmRead<H>(t, "AlreadyPageBreak", rtBoolean, [](const H& h) { return TrpVariant(h.AlreadyPageBreak()); });
}

void MmGroup(TrfClass& rtti) {
    using G = TrpGroup;
    // A group is held by its report just as a band is, so it follows the same rule: made into a
    // report, freed only while it has one, and neither while that report prints.
    MmHeldBy<G, TrpCustomReport>(
        rtti, "TrpCustomReport", [](const G& g) { return g.Report(); },
        [](G& g, TrpCustomReport* r) { g.SetReport(r); }, MmItself);
    TrfTable<G> t(rtti);
    t.Event(QStringLiteral("AfterGroupBreak"), evGroupAfterBreak)
        .Event(QStringLiteral("BeforeGroupBreak"), evGroupBeforeBreak)
        .Event(QStringLiteral("BeforeHeader"), evGroupBeforeHeader)
        .Event(QStringLiteral("BeforeFooter"), evGroupBeforeFooter)
        .Event(QStringLiteral("OnGetBreakValue"), evGroupBreakValue, {MmVarParam("BreakValue", rtString)});
    MmObject<G>(
        t, "BreakComponent", "TrpComponent",
        [](const G& g) -> TrpCommunicator* { return const_cast<G&>(g).GetBreakComponent(); },
        [](G& g, TrpCommunicator* c) {
            // A component is required because its name is what gets stored; null has no name to
            // give and throws before the break settings change.
            auto* component = MmTarget<TrpComponent>(c, "BreakComponent");
            if (!component) throw EConvertError(QStringLiteral("A break component is named by a component"));
            // The type and the name belong together: btCustomField is set so that the name is
            // taken as that of a component. What the group receives is the user name as text and
            // not the object itself.
            g.SetBreakType(btCustomField);
            g.SetBreakName(component->UserName());
        });
    MmObject<G>(
        t, "DataPipeline", "TrpDataPipeline", [](const G& g) -> TrpCommunicator* { return g.DataPipeline(); },
        [](G& g, TrpCommunicator* c) { g.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
    MmObject<G>(t, "FooterBand", "TrpBand", [](const G& g) -> TrpCommunicator* { return g.FooterBand(); });
    MmObject<G>(t, "HeaderBand", "TrpBand", [](const G& g) -> TrpCommunicator* { return g.HeaderBand(); });
    MmObject<G>(
        t, "Report", "TrpCustomReport", [](const G& g) -> TrpCommunicator* { return g.Report(); },
        [](G& g, TrpCommunicator* c) { MmMoveToReport(g, c); });
    MmRead<G>(t, "Breaking", rtBoolean, [](const G& g) { return TrpVariant(g.Breaking()); });
    MmRead<G>(t, "FirstPage", rtBoolean, [](const G& g) { return TrpVariant(g.IsFirstPage()); });
    MmRead<G>(t, "KeptTogether", rtBoolean, [](const G& g) { return TrpVariant(g.KeptTogether()); });
    // GetCurrentBreakValue is called through a cast that drops the const, so reading this member,
    // like Description, runs code that is free to change the group.
    MmRead<G>(t, "CurrentValue", rtString, [](const G& g) { return TrpVariant(const_cast<G&>(g).GetCurrentBreakValue()); });
    MmRead<G>(t, "Description", rtString, [](const G& g) { return TrpVariant(const_cast<G&>(g).GetDescription()); });
    MmRead<G>(t, "PriorValue", rtString, [](const G& g) { return TrpVariant(g.PriorValue()); });
    MmRead<G>(t, "FirstColumn", rtInteger, [](const G& g) { return TrpVariant(g.FirstColumn); });
    MmRead<G>(t, "FirstPageNo", rtInteger, [](const G& g) { return TrpVariant(g.FirstPageNo); });
    MmRead<G>(t, "LastPageNo", rtInteger, [](const G& g) { return TrpVariant(g.LastPageNo); });
    // GroupNo and Index are two names for one number, IndexOfGroup; a change to what one of them
    // answers has to be made to both.
    MmRead<G>(t, "GroupNo", rtInteger, [](const G& g) { return TrpVariant(g.IndexOfGroup()); });
    MmRead<G>(t, "Index", rtInteger, [](const G& g) { return TrpVariant(g.IndexOfGroup()); });
    MmRead<G>(t, "PageNo", rtInteger, [](const G& g) { return TrpVariant(g.GetPageNo()); });
    MmRead<G>(t, "PageCount", rtInteger, [](const G& g) { return TrpVariant(g.GetPageCount()); });
    // Units travels as a whole number in both directions, and the type name passed at the end
    // tells the table which enum the number belongs to.
    MmReadWrite<G>(
        t, "Units", rtEnum, [](const G& g) { return TrpVariant(int64_t(g.Units())); },
        [](G& g, const TrpVariant& v) { g.SetUnits(TrpUnitType(int(v.AsDouble()))); }, "TrpUnitType");
}

} // namespace

void RegisterAutoSearchFieldReflection(const TrfClass* relative) {
    using A = TrpAutoSearchField;
    // This class builds its own table from the start and registers it here, and so has no entry in
    // the map of AddReportModelMembers. The class passed as relative is the one it is based on.
    auto field = MakeCommunicatorRTTI<A>(QStringLiteral("TrpAutoSearchField"), relative, false);
    AssignByName<A>(*field, [](A& a, const A& source) { a.Assign(source); });
    TrfTable<A> t(*field);
    MmRead<A>(t, "Value", rtVariant, [](const A& a) { return a.Value(); });
    MmRead<A>(t, "ValueCount", rtInteger, [](const A& a) { return TrpVariant(a.ValueCount()); });
    // The single values by position, checked against ValueCount. Value without an index is a
    // separate read-only member above, taken from the overload that has no argument.
    t.Method(
        QStringLiteral("Values"), {MmParam("Index", rtInteger), MmParam("Result", rtVariant)},
        [](A& a, TrpParamList& params) { params.SetResult(a.Value(MmIndex(params, a.ValueCount()))); }, true);
    t.Method(QStringLiteral("DisableCriteria"), {}, [](A& a, TrpParamList&) { a.DisableCriteria(); });
    // Ownership of the class record passes to the registry and the local pointer is empty
    // afterwards, so every member has to be added above this line.
    TrfRTTIClassRegistry::RegisterRTTIClass(std::move(field));
}

void AddReportModelMembers(TrfClass& rtti) {
    // Built once, on the first call, and kept for the later ones. The key must match the name the
    // class is registered under, letter for letter: a misspelt key is simply never found, and the
    // class goes without its members with no error. A new class needs a function above and an
    // entry here.
    static const std::map<QString, void (*)(TrfClass&)> members = {
        {QStringLiteral("TrpDataPipeline"), MmPipeline},
        {QStringLiteral("TrpField"), MmField},
        {QStringLiteral("TrpCacheable"), MmCacheable},
        {QStringLiteral("TrpCustomReport"), MmCustomReport},
        {QStringLiteral("TrpBandedReport"), MmBandedReport},
        {QStringLiteral("TrpReport"), MmReport},
        {QStringLiteral("TrpSubReport"), MmSubReport},
        {QStringLiteral("TrpPrintable"), MmPrintable},
        {QStringLiteral("TrpComponent"), MmComponent},
        {QStringLiteral("TrpStretchable"), MmStretchable},
        {QStringLiteral("TrpCustomRegion"), MmRegion},
        {QStringLiteral("TrpDBMemo"), MmDBMemo},
        {QStringLiteral("TrpCustomRichText"), MmRichText},
        {QStringLiteral("TrpCustomText"), MmCustomText},
        {QStringLiteral("TrpDBCalc"), MmDBCalc},
        {QStringLiteral("TrpVariable"), MmVariable},
        {QStringLiteral("TrpDBImage"), MmDBImage},
        {QStringLiteral("TrpBand"), MmBand},
        {QStringLiteral("TrpCustomBand"), MmCustomBand},
        {QStringLiteral("TrpPageBand"), MmFixedPrintHeight<TrpPageBand>},
        {QStringLiteral("TrpFooterBand"), MmFixedPrintHeight<TrpFooterBand>},
        {QStringLiteral("TrpColumnFooterBand"), MmFixedPrintHeight<TrpColumnFooterBand>},
        {QStringLiteral("TrpDetailBand"), MmDetailBand},
        {QStringLiteral("TrpGroupBand"), MmGroupBand},
        {QStringLiteral("TrpGroupHeaderBand"), MmGroupHeaderBand},
        {QStringLiteral("TrpGroup"), MmGroup},
    };
    // Called for one class at a time, before its table is registered. A class with nothing to add
    // has no entry and is left as it came, which is a normal outcome and no error.
    const auto it = members.find(rtti.ClassName());
    if (it != members.end()) it->second(rtti);
}
