/*
 * Keeps a data view linked to one report and one event source, and publishes pipelines and their
 * fields to the reflection tables. The view subscribes to the objects it points at and clears a
 * pointer when its object announces opFreeing, so the pointers lean on those subscriptions.
 * Attaching a report outside reading can also hand it the view's first pipeline. The registration
 * builds the pipeline's class entry and then the field's, both on top of TrpRelative, which has to
 * be registered before. MmPipeline and MmField travel with these entries and add events, object
 * links and lists.
 */
#include "DataView.h"

#include "CustomReport.h"
#include "ModelTables.h"

TdvDataView::TdvDataView(TrpOwner* owner) : TrpRelative(owner) {}

TdvDataView::~TdvDataView() = default;

QString TdvDataView::GetDescription() const {
    // GetPipeline is left to the descendants and can answer null even with a count of 1; that case
    // takes the view's own text, as counts of 0 or 2 do.
    if (GetPipelineCount() == 1 && GetPipeline(0)) return GetPipeline(0)->UserName();
    return GetOwnText();
}

void TdvDataView::AssignReportPipeline() {
    // The count is tested first, so a descendant is not asked for index 0 of an empty list.
    if (FReport && GetPipelineCount() > 0) FReport->SetDataPipeline(GetPipeline(0));
}

void TdvDataView::SetReport(TrpCustomReport* report) {
    // The old report is left before the pointer is overwritten; afterwards it could no longer be
    // reached and would go on notifying this view. Setting the same report again skips this step.
    if (FReport && FReport != report) FReport->RemoveEventNotify(this);
    FReport = report;
    if (report) report->AddEventNotify(this);
    // The subscription above stands even when one of these tests ends the method; what is skipped
    // is the handing over of a pipeline. A report that already has a pipeline keeps it.
    if (IsReading() || !report || (report->DesignState() & dsLoadingTemplate) || report->IsReading() ||
        report->DataPipeline())
        return;
    AssignReportPipeline();
}

void TdvDataView::SetEventSource(TrpCommunicator* source) {
    // Same order as in SetReport: leave the old source, store the new one, then subscribe to it,
    // so that Notify can clear the pointer when the source is freed.
    if (FEventSource && FEventSource != source) FEventSource->RemoveEventNotify(this);
    FEventSource = source;
    if (source) source->AddEventNotify(this);
}

void TdvDataView::SetFirstOptionSet(uint16_t options) {
    FFirstOptionSet = options;
    // While reading, the value is stored without a call, so a handler hears of later changes and
    // not of the loaded state.
    if (!IsReading()) DoOptionSetChanged(options);
}

void TdvDataView::DoOptionSetChanged(uint16_t options) {
    if (OnOptionSetChanged) OnOptionSetChanged(this, options);
}

void TdvDataView::Notify(TrpCommunicator* sender, int operation) {
    TrpRelative::Notify(sender, operation);
    if (operation != opFreeing || !sender) return;
    // One object may be both report and event source, so both pointers are compared and the second
    // test is no else branch.
    if (sender == FReport) FReport = nullptr;
    if (sender == FEventSource) FEventSource = nullptr;
}

// ---- stored form

namespace {

// Adds the members that go beyond plain properties: event names tied to their numbers, the record
// state flags, the related objects and the two lists.
void MmPipeline(TrfClass& rtti) {
    using D = TrpDataPipeline;
    TrfTable<D> t(rtti);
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
        // The current field belongs to TrpCustomDataPipeline; a pipeline of another class answers
        // null here.
        const auto* custom = dynamic_cast<const TrpCustomDataPipeline*>(&d);
        return custom ? custom->CurrentField() : nullptr;
    });
    MmObject<D>(t, "MasterDataPipeline", "TrpDataPipeline",
                [](const D& d) -> TrpCommunicator* { return d.MasterDataPipeline(); });
    // The parent may be a relative of another class, so the cast yields null for a pipeline that
    // does not sit directly in a data view.
    MmObject<D>(t, "DataView", "TdvDataView",
                [](const D& d) -> TrpCommunicator* { return dynamic_cast<TdvDataView*>(d.Parent()); });
    // GetFieldCount and GetField are not const members, hence the casts; the link getters below do
    // without them.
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
            // The loop ends at the first match, so of two aliases that differ in case alone the
            // one with the lower index is returned.
            const QString alias = params.Value(QStringLiteral("Index")).AsString();
            TrpField* found = nullptr;
            for (int i = 0; i < d.GetFieldCount() && !found; ++i)
                if (TrpField* f = d.GetField(i);
                    f && f->FieldAlias().compare(alias, Qt::CaseInsensitive) == 0)
                    found = f;
            params.SetResultObject(found);
        },
        true);
}

void MmField(TrfClass& rtti) {
    using F = TrpField;
    AssignByName<F>(rtti, [](F& f, const F& source) { f.Assign(source); });
    TrfTable<F> t(rtti);
    MmObject<F>(t, "DataPipeline", "TrpDataPipeline",
                [](const F& f) -> TrpCommunicator* { return f.DataPipeline(); });
    // The picture the pipeline gives for the field (empty when it gives none or bytes that are no
    // picture).
    t.Foreign<TrpPicture>(QStringLiteral("AsPicture"), QStringLiteral("TPicture"), [](const F& f) {
        // This empty picture is also the answer for a field without a pipeline.
        TrpPicture picture;
        TrpDataPipeline* pipeline = f.DataPipeline();
        if (!pipeline) return picture;
        try {
            const QByteArray bytes = pipeline->GetFieldAsPicture(f.FieldName());
            if (!bytes.isEmpty()) picture.LoadFromBytes(bytes);
        } catch (const EOndaError&) {
            // A load that throws may leave the picture partly filled, so it is emptied before it
            // is returned. Exceptions of other classes than EOndaError pass on to the caller.
            picture.Clear();
        }
        return picture;
    });
}

} // namespace

// The pipelines (those of a data view among them) and their fields, reached by name only: no part of a
// definition.
void RegisterPipelineReflection() {
    using D = TrpDataPipeline;
    // Looked up once and used as the parent of both class entries below.
    const TrfClass* relative = RegisteredModelClass("TrpRelative");
    auto pipeline = MakeCommunicatorRTTI<D>(QStringLiteral("TrpDataPipeline"), relative, false);
    {
        TrfTable<D> t(*pipeline);
        MrRead(t, "Active", &D::Active);
        // AtBOF, AtEOF and GetFieldCount are not const, so the getters cast the const away from
        // the object they are given.
        MrValue<D>(t, "BOF", rtBoolean, [](const D& d) { return TrpVariant(const_cast<D&>(d).AtBOF()); });
        MrRead(t, "DataTraversed", &D::DataTraversed);
        MrValue<D>(t, "EOF", rtBoolean, [](const D& d) { return TrpVariant(const_cast<D&>(d).AtEOF()); });
        MrValue<D>(t, "FieldCount", rtInteger,
                   [](const D& d) { return TrpVariant(const_cast<D&>(d).GetFieldCount()); });
        MrValue<D>(t, "LinkCount", rtInteger, [](const D& d) { return TrpVariant(d.GetLinkCount()); });
        MrProp(t, "SkipWhenNoRecords", &D::SkipWhenNoRecords, &D::SetSkipWhenNoRecords);
        // NotStored marks the property added just before it; a row put between the two would take
        // the mark instead.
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
             // The cast is unchecked: the caller must pass an object that really is a
             // TrpDataPipeline, by a pointer to that class.
             auto& d = *static_cast<D*>(o);
             // The text is first taken as an alias and replaced by the field name of the first
             // match. With the alias Customer on the field CUST_NAME, asking for customer reads
             // CUST_NAME; a text that matches no alias is used as a field name as it stands.
             QString name = params.Value(QStringLiteral("Index")).AsString();
             for (int i = 0; i < d.GetFieldCount(); ++i)
                 if (TrpField* f = d.GetField(i);
                     f && f->FieldAlias().compare(name, Qt::CaseInsensitive) == 0) {
                     name = f->FieldName();
                     break;
                 }
             TrpVariant value = d.GetFieldValue(name);
             if (value.IsEmpty()) {
                 // The type is asked for by field name, so this has to follow the translation
                 // above. Types not listed, such as pictures, leave the value empty.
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
    pipeline->Methods.push_back(
        {QStringLiteral("GetFieldValue"),
         {TrfParam(QStringLiteral("aFieldName"), rtString), TrfParam(QStringLiteral("Result"), rtVariant)},
         QString(),
         [](void* o, TrpParamList& params) {
             // Unlike FieldValues this takes a field name and no alias, and hands an empty value
             // on unchanged.
             params.SetResult(
                 static_cast<D*>(o)->GetFieldValue(params.Value(QStringLiteral("aFieldName")).AsString()));
         }});
    // The entry is moved away here, so the table that refers to it is closed in its own block
    // first.
    MrRegister(std::move(pipeline), MmPipeline);

    using F = TrpField;
    auto field = MakeCommunicatorRTTI<F>(QStringLiteral("TrpField"), relative, false);
    {
        TrfTable<F> t(*field);
        MrRead(t, "AsDouble", &F::AsDouble);
        MrRead(t, "AsString", &F::AsString);
        MrRead(t, "IsNull", &F::IsNull);
        MrValue<F>(t, "Value", rtVariant, [](const F& f) { return f.Value(); });
    }
    MrRegister(std::move(field), MmField);
}
