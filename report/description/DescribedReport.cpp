/*
 * Turns a parsed report description into live report objects and feeds them the rows the
 * description carries. The constructor makes the pipelines first, then sets up the report, applies
 * the search criteria and builds groups, bands and components; a subreport runs through the same
 * MakePipelines and BuildBody steps with a scope of its own. Rows are not copied: the pipelines
 * answer field requests through callbacks that read FDescription, and those of a scope's own rows
 * go through its Rows index, which ApplySearch rewrites for the main report. The description and
 * the scopes must therefore stay in place for as long as a pipeline can be read, and the report
 * must be freed before the scopes.
 */
#include "DescribedReport.h"

#include "Band.h"
#include "BarCodeComponent.h"
#include "DBCalc.h"
#include "Graphics.h"
#include "Image.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "OndaError.h"
#include "Region.h"
#include "RichText.h"
#include "SubReport.h"
#include "Report.h"
#include "TextComponents.h"
#include "Variables.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace {

// The described alignment, font, geometry and flags every component takes, before its text: an
// auto-sized text then keeps the side of the described box its alignment anchors.
void Place(TrpComponent& component, const TrpComponentDescription& described) {
    component.SetTextAlignment(described.Alignment);
    component.SetFont(described.Font);
    component.SetWordWrap(described.WordWrap);
    // An option the description leaves out is not set at all, so the component keeps its own
    // default; the same holds for the name, color and transparency below.
    if (described.AutoSize) component.SetAutoSize(*described.AutoSize);
    component.SetBounds(described.Left, described.Top, described.Width, described.Height);
    component.SetShiftWithParent(described.ShiftWithParent);
    component.SetStretchWithParent(described.StretchWithParent);
    component.SetReprintOnOverFlow(described.ReprintOnOverFlow);
    if (!described.Name.isEmpty()) component.SetUserName(described.Name);
    if (described.Color) component.SetColor(*described.Color);
    if (described.Transparent) component.SetTransparent(*described.Transparent);
}

// A value as a number for the described sums: what cannot be read as one counts 0.
double NumberOf(const TrpVariant& value) {
    if (!value.IsNumeric()) return 0;
    return value.AsDouble();
}

} // namespace

// FForm takes its value from FOwnForm when no form is given, so FOwnForm must stay declared before
// FForm in the class: members are initialized in the order of declaration, not in the order of
// this list.
TrpDescribedReport::TrpDescribedReport(TrpReportDescription description, const TrpPrinterList& printers,
                                       TrpOwner* form)
    : FDescription(std::move(description)), FOwnForm(form ? nullptr : std::make_unique<TrpOwner>()),
      FForm(form ? form : FOwnForm.get()) {
    // Refers to the member, since the parameter has been moved from. The scopes and the pipeline
    // callbacks keep pointers and references into this same object, so its rows and field lists
    // must not be replaced later.
    const TrpReportDescription& d = FDescription;
    TScope& main = *FScopes.emplace_back(std::make_unique<TScope>());
    main.Description = &d;
    // The pipelines come before the report's own settings and body because the report, its groups
    // and its data components are handed pointers to them.
    MakePipelines(main, QStringLiteral("Rows"));
    FReport = std::make_unique<TrpReport>(printers, FForm);
    TrpReport& report = *FReport;
    main.Report = &report;
    report.SetName(QStringLiteral("rpDescribed"));
    report.SetUnits(utMillimeters);
    const TrpPageDef page = d.Setup->PageDef();
    // Page sizes are held in thousandths of a millimetre and the setter takes tenths, hence the
    // division: 210000 becomes 2100, which is 210 mm.
    report.PrinterSetup().SetPaperSizeTenths(page.mmWidth / 100, page.mmHeight / 100);
    report.PrinterSetup().SetOrientation(d.Setup->Orientation());
    report.PrinterSetup().SetMargins(page.mmMarginLeft, page.mmMarginTop, page.mmMarginRight, page.mmMarginBottom);
    report.PrinterSetup().SetDocumentName(d.Name);
    report.SetPassSetting(d.TwoPass ? psTwoPass : psOnePass);
    report.SetPageLimit(d.PageLimit);
    report.AutoStop = d.AutoStop;
    // One of the two blank behaviours is chosen as the base, and the page message and the dialog
    // are added to it independently, so both messages can be on together.
    TrpNoDataBehaviors noData = NoData(d.BlankReport ? ndBlankReport : ndBlankPage);
    if (d.MessageOnPage) noData |= NoData(ndMessageOnPage);
    if (d.MessageDialog) noData |= NoData(ndMessageDialog);
    report.SetNoDataBehaviors(noData);
    if (main.Pipeline) report.SetDataPipeline(main.Pipeline.get());
    TrpOutlineReportSettings outline;
    outline.SetEnabled(d.Outline);
    outline.SetCreatePageNodes(d.OutlinePageNodes);
    outline.SetVisible(d.OutlineVisible);
    report.SetOutlineSettings(outline);
    report.TextSearchSettings.Enabled = d.TextSearch;
    report.TextSearchSettings.SetVisible(d.FindToolbar);
    report.SetCachePages(d.CachePages);

    for (const TrpSearchDescription& criterion : d.Search) {
        TrpAutoSearchField* field = report.CreateAutoSearchCriteria(
            main.Pipeline->UserName(), criterion.Field, criterion.Operator, criterion.Value, criterion.Mandatory);
        if (!field) continue;
        // The types run parallel to the field names, so the column found by name also gives the
        // type. That type later decides whether CompareValues compares as numbers or as text.
        field->SetDataType(d.FieldTypes[size_t(FieldIndex(d.Fields, criterion.Field))]);
        // A mandatory criterion cannot be waived: its request to show all values is dropped, and
        // ApplySearch will apply it.
        field->SetShowAllValues(criterion.ShowAllValues && !criterion.Mandatory);
    }
    report.ShowAutoSearchDialog = d.ShowSearchDialog;
    if (!d.Search.empty()) {
        // The criteria as described filter the rows at once (a dump asks no dialog); the search
        // step of printing asks for them again.
        report.OnGetAutoSearchValues = [this](TrpReport*) { ApplySearch(); };
        // Runs after all the criteria exist, since it reads them back from the report, and before
        // the body is built, so the pipeline's record count is already the filtered one.
        ApplySearch();
    }
    // Comes last because bands and components need the report, its units and the pipelines set
    // above.
    BuildBody(main);
}

// A subreport's scope is appended after its holder's, so popping from the back frees the linked
// pipeline before the one it follows. Letting the vector clear itself would not promise that
// order. A form of the report's own is a member and goes only after this body has run.
TrpDescribedReport::~TrpDescribedReport() {
    // The reports go before the pipelines they read, subreports' pipelines before their masters.
    FReport.reset();
    while (!FScopes.empty()) FScopes.pop_back();
}

// The callbacks keep references to the fields and rows and the pointer to the index, so these must
// outlive the pipeline; they live in FDescription and in the scope. Each row needs a value for
// each field, in the order of the fields. With an index, the record count is the number of indexed
// rows, not of all rows.
std::unique_ptr<TrpJITPipeline> TrpDescribedReport::MakePipeline(const QString& name, const QStringList& fields,
                                                                 const std::vector<TrpDataType>& types,
                                                                 const std::vector<std::vector<TrpVariant>>& rows,
                                                                 const std::vector<size_t>* index) {
    auto pipeline = std::make_unique<TrpJITPipeline>(FForm);
    pipeline->SetName(QStringLiteral("pl") + name);
    pipeline->SetUserName(name);
    pipeline->SetRecordCount(int(index ? index->size() : rows.size()));
    TrpJITPipeline* self = pipeline.get();
    // The pipeline is captured as a raw pointer because the callback belongs to that same pipeline
    // and cannot outlast it in use. An unknown field or a position outside the records leaves the
    // value as it was passed in.
    pipeline->OnGetFieldValue = [self, &fields, &rows, index](const QString& field, TrpVariant& value) {
        const qsizetype column = FieldIndex(fields, field);
        const int row = self->CurrentIndex();
        if (column < 0 || row < 0 || size_t(row) >= (index ? index->size() : rows.size())) return;
        // With an index of {1, 3}, record 0 reads described row 1 and record 1 reads described row
        // 3; without an index the record number is the row number.
        value = rows[index ? (*index)[size_t(row)] : size_t(row)][size_t(column)];
    };
    // Pictures travel in the description as Base64 text in an ordinary field. The field is looked
    // up through the value callback above, and a value that is not a string gives no picture data.
    pipeline->OnGetFieldAsPicture = [self](const QString& field) {
        TrpVariant value;
        self->OnGetFieldValue(field, value);
        return value.IsString() ? QByteArray::fromBase64(value.AsString().toLatin1()) : QByteArray();
    };
    // The loop runs over the types and takes the name at the same place, so there must be at least
    // as many names as types. The field objects are created on the form, not held by the returned
    // pointer.
    for (size_t i = 0; i < types.size(); ++i) {
        auto* described = new TrpField(FForm);
        described->SetFieldName(fields[qsizetype(i)]);
        described->SetDataType(types[i]);
        described->SetDataPipeline(pipeline.get());
    }
    return pipeline;
}

// Only the detail pipeline is changed: it gets the master and takes ownership of the link, which
// holds field names rather than columns. Both pipelines must be linked before either is used for
// printing.
void TrpDescribedReport::Link(TrpJITPipeline& detail, TrpJITPipeline& master, const QString& masterField,
                              const QString& detailField) {
    detail.SetMasterDataPipeline(&master);
    auto link = std::make_unique<TrpMasterFieldLink>(FForm);
    link->MasterFieldName = masterField;
    link->DetailFieldName = detailField;
    detail.AddLink(std::move(link));
}

void TrpDescribedReport::MakePipelines(TScope& scope, const QString& name) {
    const TrpReportDescription& d = *scope.Description;
    if (!d.HasData) return;
    // The index starts as 0, 1, 2 and so on, so all described rows are served in their order until
    // a search narrows it. The pipeline gets the address of this vector, so the scope must not be
    // moved in memory afterwards.
    scope.Rows.resize(d.Rows.size());
    std::iota(scope.Rows.begin(), scope.Rows.end(), size_t(0));
    scope.Pipeline = MakePipeline(name, d.Fields, d.FieldTypes, d.Rows, &scope.Rows);
    // A subreport follows its holder's current row only when the holder has data and a link field
    // is described; otherwise its rows are served unlinked. Holder must therefore be set before
    // this method is called.
    if (scope.Holder && scope.Holder->Pipeline && !d.LinkField.isEmpty())
        Link(*scope.Pipeline, *scope.Holder->Pipeline, d.LinkMasterField, d.LinkField);
    // Details are served without an index, so a search never rewrites them; they follow the
    // surviving master rows through the link. The main report's pipeline is named "Details", while
    // a scope named "Orders" gets "OrdersDetails".
    if (!d.HasDetailData) return;
    // The details of the rows, linked through their key (both lists in key order).
    scope.DetailPipeline = MakePipeline(name == QLatin1String("Rows") ? QStringLiteral("Details") : name + QStringLiteral("Details"),
                                        d.DetailFields, d.DetailFieldTypes, d.DetailRows, nullptr);
    Link(*scope.DetailPipeline, *scope.Pipeline, d.MasterField, d.DetailField);
}

// Serves the main report and each subreport alike. Groups must be made before bands, because group
// bands and the variables on them refer to a group by its number.
void TrpDescribedReport::BuildBody(TScope& scope) {
    const TrpReportDescription& d = *scope.Description;
    TrpBandedReport& report = *scope.Report;
    report.SetColumns(d.Columns);
    // Widths are described in thousandths of a millimetre, so 90000 gives a column of 90 mm; zero
    // leaves the width the report has worked out or holds by default.
    if (d.ColumnWidth > 0) report.SetColumnWidth(d.ColumnWidth / 1000.0);
    if (!d.ColumnPositions.isEmpty()) report.SetColumnPositions(d.ColumnPositions);
    // The order of the description gives the groups their numbers, which the bands and components
    // use later, so reordering here would attach them to other groups.
    for (const TrpGroupDescription& described : d.Groups) {
        auto* group = new TrpGroup(FForm);
        group->SetReport(&report);
        group->SetBreakType(btDataField);
        group->SetDataPipeline(scope.Pipeline.get());
        group->SetBreakName(described.Field);
        group->SetNewPage(described.NewPage);
        group->ResetPageNo = described.ResetPageNo;
        group->SetKeepTogether(described.KeepTogether);
        group->SetReprintOnSubsequentPage(described.ReprintOnSubsequentPage);
        group->SetHeaderForOrphanedFooter(described.HeaderForOrphanedFooter);
    }
    for (const TrpBandDescription& band : d.Bands) BuildBand(scope, band);
    report.EnsureBands();
    auto* detail = dynamic_cast<TrpDetailBand*>(report.GetDetailBand());
    // When there are details, the detail band walks them while the report itself keeps walking the
    // master rows, so the band prints once per detail record rather than once per row.
    if (detail && scope.DetailPipeline) detail->SetDataPipeline(scope.DetailPipeline.get());
    if (detail && d.ColumnsLeftToRight) detail->SetColumnTraversal(ctLeftToRight);
}


namespace {

// Whether a row's value matches a criterion (see TrpSearchDescription); texts compare without
// regard to case, numbers and dates by value.
int CompareValues(const TrpVariant& value, const QString& text, TrpDataType type) {
    // By value, 9 is less than "10", whereas as text it would sort after it. An empty value counts
    // as 0. The criterion's text must read as a plain number, for dates too; if it does not, the
    // comparison falls through to text.
    if (IsNumberDataType(type) || type == dtDate || type == dtTime || type == dtDateTime) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        const double own = value.IsEmpty() ? 0 : value.AsDouble();
        if (ok) return own < number ? -1 : own > number ? 1 : 0;
    }
    return value.AsString().compare(text.trimmed(), Qt::CaseInsensitive);
}

// The pattern must cover the whole value: "A%" matches "Anna" but not "Banana", and "A_1" matches
// "AB1". Other characters are escaped, so a dot in the pattern matches only a dot.
bool Like(const QString& value, const QString& pattern) {
    QString expression;
    for (const QChar c : pattern.trimmed())
        expression += c == u'%' ? QStringLiteral(".*") : c == u'_' ? QStringLiteral(".") : QRegularExpression::escape(c);
    return QRegularExpression(QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption)
        .match(value)
        .hasMatch();
}

bool Matches(const TrpAutoSearchField& criterion, const TrpVariant& value) {
    const QString text = criterion.SearchExpression();
    const QStringList values = text.split(u',');
    const TrpDataType type = criterion.DataType();
    // The list is separated by commas and each entry is trimmed by CompareValues, so "10, 20"
    // matches 10 and 20.
    const auto inList = [&] {
        return std::any_of(values.begin(), values.end(), [&](const QString& v) { return CompareValues(value, v, type) == 0; });
    };
    // Both ends count as inside: "10,20" accepts 10 and 20. Unless there are exactly two entries
    // the test is false, which makes soNotBetween true for each value.
    const auto between = [&] {
        return values.size() == 2 && CompareValues(value, values[0], type) >= 0 && CompareValues(value, values[1], type) <= 0;
    };
    switch (criterion.SearchOperator()) {
    case soEqual: return CompareValues(value, text, type) == 0;
    case soNotEqual: return CompareValues(value, text, type) != 0;
    case soLessThan: return CompareValues(value, text, type) < 0;
    case soLessThanOrEqualTo: return CompareValues(value, text, type) <= 0;
    case soGreaterThan: return CompareValues(value, text, type) > 0;
    case soGreaterThanOrEqualTo: return CompareValues(value, text, type) >= 0;
    case soLike: return Like(value.AsString(), text);
    case soNotLike: return !Like(value.AsString(), text);
    case soBetween: return between();
    case soNotBetween: return !between();
    case soInList: return inList();
    case soNotInList: return !inList();
    case soBlank: return value.IsEmpty() || value.AsString().isEmpty();
    case soNotBlank: return !(value.IsEmpty() || value.AsString().isEmpty());
    }
    // An operator with no case above keeps the row.
    return true;
}

} // namespace

// Starts again from all the described rows each time, so criteria changed in the dialog can bring
// back rows dropped before. A row must pass all the criteria that apply. Row numbers are added in
// rising order, which keeps the key order the detail link relies on.
void TrpDescribedReport::ApplySearch() {
    TrpReport& report = *FReport;
    TScope& main = *FScopes.front();
    main.Rows.clear();
    for (size_t row = 0; row < FDescription.Rows.size(); ++row) {
        bool keep = true;
        for (int i = 0; keep && i < report.AutoSearchFieldCount(); ++i) {
            const TrpAutoSearchField& criterion = *report.GetAutoSearchField(i);
            // A criterion with no text asks nothing and is passed over, except for the blank and
            // not blank operators, which need no text.
            const bool asks = criterion.SearchOperator() == soBlank || criterion.SearchOperator() == soNotBlank ||
                              !criterion.SearchExpression().isEmpty();
            if (criterion.ShowAllValues() || !asks) continue;
            const qsizetype column = FieldIndex(FDescription.Fields, criterion.FieldName());
            if (column >= 0) keep = Matches(criterion, FDescription.Rows[row][size_t(column)]);
        }
        if (keep) main.Rows.push_back(row);
    }
    // The callback sees the new index at once, since it holds the vector's address, but the
    // pipeline keeps its own count and must be told: if rows 1 and 3 of four remain, it becomes 2.
    main.Pipeline->SetRecordCount(int(main.Rows.size()));
}

// The scope's details win over its rows, and a field in neither is sought in the holder, up to the
// main report. A field nobody has ends at the main report's row pipeline, which is null when there
// is no data.
TrpJITPipeline* TrpDescribedReport::PipelineOf(const TScope& scope, const QString& field) {
    const TrpReportDescription& d = *scope.Description;
    if (scope.DetailPipeline && d.DetailFields.contains(field, Qt::CaseInsensitive)) return scope.DetailPipeline.get();
    if (scope.Holder && !d.Fields.contains(field, Qt::CaseInsensitive)) return PipelineOf(*scope.Holder, field);
    return scope.Pipeline.get();
}

qsizetype TrpDescribedReport::FieldIndex(const QStringList& fields, const QString& field) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TrpDescribedReport::BuildBand(TScope& scope, const TrpBandDescription& described) {
    TrpBandedReport& report = *scope.Report;
    // A band the report already has is reused, so describing it changes it rather than adding a
    // second one.
    TrpBand* band = report.GetBand(described.Kind, described.Group);
    if (!band) band = report.CreateBand(described.Kind, described.Group);
    if (!band) throw EOndaError(QStringLiteral("The report description cannot be read: a band of kind %1 cannot be made")
                                    .arg(int(described.Kind)));
    band->SetmmHeight(described.Height);
    band->SetPrintHeight(described.Dynamic ? phDynamic : phStatic);
    band->SetVisible(described.Visible);
    band->SetPrintCount(described.PrintCount);
    band->SetSave(described.Save);
    // Described in thousandths of a millimetre and set in the report's millimetres: 12500 becomes
    // 12.5. The height above goes in undivided because its setter takes thousandths.
    band->SetPrintPosition(described.PrintPosition / 1000.0);
    band->SetBottomOffset(described.BottomOffset / 1000.0);
    if (auto* pageBand = dynamic_cast<TrpPageBand*>(band)) {
        pageBand->SetPrintOnFirstPage(described.PrintOnFirstPage);
        pageBand->SetPrintOnLastPage(described.PrintOnLastPage);
    }
    if (auto* detail = dynamic_cast<TrpDetailBand*>(band)) detail->SetBandsPerRecord(described.BandsPerRecord);

    TBandLinks links;
    // Components may name others that come later in the description, so BuildComponent only notes
    // the names in links, and they are resolved after this loop.
    for (const TrpComponentDescription& c : described.Components) BuildComponent(scope, *band, c, links);
    // Finds the first component with the name, without regard to case, and leaves out the asking
    // one so that it cannot be tied to itself. Gives null when there is none.
    const auto named = [band](const QString& name, const TrpComponent* besides) -> TrpComponent* {
        for (int i = 0; i < band->ObjectCount(); ++i) {
            auto* candidate = dynamic_cast<TrpComponent*>(band->Objects(i));
            if (candidate && candidate != besides && candidate->UserName().compare(name, Qt::CaseInsensitive) == 0)
                return candidate;
        }
        return nullptr;
    };
    // A name that is not found, or belongs to a component that cannot stretch, leaves the
    // component without a relative shift instead of failing.
    for (const auto& [stretchable, target] : links.Shifts)
        if (auto* candidate = dynamic_cast<TrpStretchable*>(named(target, stretchable)))
            stretchable->SetShiftRelativeTo(candidate);
    for (const auto& [sub, target] : links.DrillDowns) sub->SetDrillDownComponent(named(target, sub));
    // The places asked for, once every saved text of the band is there.
    for (const auto& [text, order] : links.SaveOrders) text->SetSaveOrder(order);
}

TrpComponent* TrpDescribedReport::BuildVariable(TScope& scope, TrpBand& band, const TrpComponentDescription& c) {
    TrpBandedReport& report = *scope.Report;
    TrpJITPipeline* pipeline = scope.Pipeline.get();
    auto* variable = Make<TrpVariable>(band, c);
    variable->SetDataType(c.DataType);
    if (!c.DisplayFormat.isEmpty()) variable->SetDisplayFormat(c.DisplayFormat);
    variable->SetCalcType(c.CalcType);
    // The comparison relies on the order of the enumeration: from veGroupStart on, the timing
    // needs a component to watch. The pipeline traversal case is set further down, so its pipeline
    // has the last word.
    if (c.CalcType >= veGroupStart) variable->SetCalcComponent(report.Groups(c.CalcGroup));
    variable->SetResetType(c.ResetType);
    if (c.ResetType >= veGroupStart) variable->SetResetComponent(report.Groups(c.ResetGroup));
    if (c.CalcType == veDataPipelineTraversal) variable->SetCalcComponent(pipeline);
    if (c.ResetType == veDataPipelineTraversal) variable->SetResetComponent(pipeline);
    // The running value goes through NumberOf, so a variable that is still empty starts from 0 and
    // counts 1, 2, 3.
    if (c.Compute == dvcCount) {
        variable->OnCalc = [](TrpVariable*, TrpVariant& value) { value = TrpVariant(NumberOf(value) + 1); };
    } else if (c.Compute == dvcSum) {
        // The field name is copied into the callback and the pipeline is kept by pointer, which
        // holds because the report is freed before the pipelines. Values of 5, "abc" and 2.5 add
        // up to 7.5, as text counts 0.
        variable->OnCalc = [pipeline, field = c.Field](TrpVariable*, TrpVariant& value) {
            value = TrpVariant(NumberOf(value) + NumberOf(pipeline->GetFieldValue(field)));
        };
    }
    variable->SetLookAhead(c.LookAhead);
    return variable;
}

// Being a private template, it can be defined here, even below its first use, because all its
// callers are in this source. The component belongs to the form, so callers must not delete it.
template <class T>
T* TrpDescribedReport::Make(TrpBand& band, const TrpComponentDescription& described) {
    auto* component = new T(FForm);
    component->SetBand(&band);
    Place(*component, described);
    return component;
}

TrpComponent* TrpDescribedReport::BuildComponent(TScope& scope, TrpBand& band, const TrpComponentDescription& c,
                                                 TBandLinks& links) {
    TrpComponent* component = MakeComponent(scope, band, c, links);
    // Variables are left out because BuildVariable has already used ResetGroup for their reset
    // component. A negative number means no group.
    if (c.ResetGroup >= 0 && c.Class != dccVariable) component->SetResetGroup(scope.Report->Groups(c.ResetGroup));
    auto* stretchable = dynamic_cast<TrpStretchable*>(component);
    if (stretchable && !c.ShiftRelativeTo.isEmpty()) links.Shifts.emplace_back(stretchable, c.ShiftRelativeTo);
    auto* sub = dynamic_cast<TrpSubReport*>(component);
    if (sub && !c.DrillDown.isEmpty()) links.DrillDowns.emplace_back(sub, c.DrillDown);
    if (auto* text = dynamic_cast<TrpCustomText*>(component)) {
        text->SetSave(c.Save);
        text->SetSaveLength(c.SaveLength);
        // Save orders wait in links until all the band's texts exist, because a place can be given
        // only among texts that are already there.
        if (c.Save && c.SaveOrder >= 0) links.SaveOrders.emplace_back(text, c.SaveOrder);
    }
    return component;
}

TrpComponent* TrpDescribedReport::BuildSubReport(TScope& scope, TrpBand& band, const TrpComponentDescription& c) {
    auto* sub = Make<TrpSubReport>(band, c);
    sub->SetPrintBehavior(TrpPrintBehaviorType(c.PrintBehavior));
    sub->SetNewPrintJob(c.NewPrintJob);
    sub->SetResetPageNo(c.ResetPageNo);
    sub->SetParentPrinterSetup(c.ParentPrinterSetup);
    sub->SetParentWidth(c.ParentWidth);
    sub->SetKeepTogether(c.KeepTogether);
    sub->SetTraverseAllData(c.TraverseAllData);
    sub->SetExpandAll(c.ExpandAll);
    sub->GetOutlineSettings().CreateNode = c.OutlineNode;
    // Without a described body the subreport stays as placed, and no scope or pipeline is made for
    // it.
    if (!sub->Report() || !c.SubReport) return sub;
    // Scopes are held by pointer, so this reference and the holder's stay valid when the vector
    // grows, as it does again for nested subreports.
    TScope& child = *FScopes.emplace_back(std::make_unique<TScope>());
    child.Description = c.SubReport.get();
    child.Holder = &scope;
    child.Report = sub->Report();
    // The new scope is already counted here, so the first unnamed subreport gets "Rows2" and its
    // name cannot clash with the main report's "Rows".
    MakePipelines(child, c.Name.isEmpty() ? QStringLiteral("Rows%1").arg(FScopes.size()) : c.Name);
    if (child.Pipeline) sub->SetDataPipeline(child.Pipeline.get());
    // Recurses through the bands into any subreports nested in this one, which then take this
    // scope as their holder.
    BuildBody(child);
    return sub;
}

TrpComponent* TrpDescribedReport::MakeComponent(TScope& scope, TrpBand& band, const TrpComponentDescription& c,
                                                TBandLinks& links) {
    switch (c.Class) {
    case dccLabel: {
        auto* label = Make<TrpLabel>(band, c);
        label->SetCaption(c.Caption);
        return label;
    }
    case dccDBText: {
        auto* text = Make<TrpDBText>(band, c);
        // The pipeline is chosen by the field's name, so one band can mix detail fields, row
        // fields and those of an outer report.
        text->SetDataPipeline(PipelineOf(scope, c.Field));
        text->SetDataField(c.Field);
        text->SetDisplayFormat(c.DisplayFormat);
        text->SetBlankWhenZero(c.BlankWhenZero);
        text->SetSuppressRepeatedValues(c.SuppressRepeatedValues);
        return text;
    }
    case dccMemo:
    case dccDBMemo: {
        TrpCustomMemo* memo = nullptr;
        if (c.Class == dccMemo) {
            auto* plain = Make<TrpMemo>(band, c);
            plain->SetLines(c.Lines);
            memo = plain;
        } else {
            auto* data = Make<TrpDBMemo>(band, c);
            data->SetDataPipeline(PipelineOf(scope, c.Field));
            data->SetDataField(c.Field);
            memo = data;
        }
        memo->SetStretch(c.Stretch);
        memo->SetTabStopPositions(c.TabStops);
        return memo;
    }
    case dccShape:
    case dccLine: {
        TrpCustomGraphic* graphic = nullptr;
        if (c.Class == dccShape) {
            auto* shape = Make<TrpShape>(band, c);
            shape->SetShape(c.Shape);
            graphic = shape;
        } else {
            auto* line = Make<TrpLine>(band, c);
            line->SetPosition(c.LinePosition);
            line->SetStyle(c.LineStyle);
            graphic = line;
        }
        graphic->SetPen(c.Pen);
        graphic->SetBrush(c.Brush);
        if (c.Weight) static_cast<TrpLine*>(graphic)->SetWeight(*c.Weight);
        return graphic;
    }
    case dccSystemVariable: {
        auto* variable = Make<TrpSystemVariable>(band, c);
        variable->SetVarType(c.VarType);
        // An empty format is not passed on, so the component keeps its default one.
        if (!c.DisplayFormat.isEmpty()) variable->SetDisplayFormat(c.DisplayFormat);
        return variable;
    }
    case dccCalc: {
        auto* calc = Make<TrpCalc>(band, c);
        calc->SetCalcType(c.CalcKind);
        if (!c.DisplayFormat.isEmpty()) calc->SetDisplayFormat(c.DisplayFormat);
        return calc;
    }
    case dccVariable:
        return BuildVariable(scope, band, c);
    case dccDBCalc: {
        auto* calc = Make<TrpDBCalc>(band, c);
        calc->SetDataPipeline(PipelineOf(scope, c.Field));
        calc->SetDataField(c.Field);
        calc->SetDisplayFormat(c.DisplayFormat);
        calc->SetBlankWhenZero(c.BlankWhenZero);
        calc->SetDBCalcType(TrpDBCalcType(c.DBCalcType));
        calc->SetLookAhead(c.LookAhead);
        return calc;
    }
    case dccRegion: {
        auto* region = Make<TrpRegion>(band, c);
        region->SetPen(c.Pen);
        region->SetBrush(c.Brush);
        if (c.Transparent) region->SetTransparent(*c.Transparent);
        region->SetKeepTogether(c.KeepTogether);
        // Children go through BuildComponent on the same band with the same links, so regions can
        // nest and a child can be named by, or name, any other component of the band.
        for (const TrpComponentDescription& child : c.Children)
            BuildComponent(scope, band, child, links)->SetRegion(region);
        region->SetStretch(c.Stretch);
        return region;
    }
    case dccRichText: {
        auto* rich = Make<TrpRichText>(band, c);
        rich->SetRichText(c.RichText);
        rich->SetMailMerge(c.MailMerge);
        rich->SetStretch(c.Stretch);
        return rich;
    }
    case dccDBRichText: {
        auto* rich = Make<TrpDBRichText>(band, c);
        rich->SetDataPipeline(PipelineOf(scope, c.Field));
        rich->SetDataField(c.Field);
        rich->SetStretch(c.Stretch);
        return rich;
    }
    case dccBarCode:
    case dccDBBarCode: {
        TrpCustomBarCode* code = nullptr;
        if (c.Class == dccBarCode) {
            code = Make<TrpBarCode>(band, c);
        } else {
            auto* data = Make<TrpDBBarCode>(band, c);
            data->SetDataPipeline(PipelineOf(scope, c.Field));
            data->SetDataField(c.Field);
            code = data;
        }
        // The settings are changed as one group, and any new one belongs before EndUpdate. The
        // data comes last, when the type and check digit it is to be read with are in place.
        code->BeginUpdate();
        code->SetBarCodeType(c.BarCodeType);
        if (c.CalcCheckDigit) code->SetCalcCheckDigit(*c.CalcCheckDigit);
        if (c.PrintHumanReadable) code->SetPrintHumanReadable(*c.PrintHumanReadable);
        if (c.BearerBars) code->SetBearerBars(*c.BearerBars);
        // The factor turns thousandths of an inch into thousandths of a millimetre: 10 becomes
        // 254.
        if (c.BarWidth) code->SetBarWidth(*c.BarWidth * 25.4); // the report counts in millimetres
        if (c.WideBarRatio) code->SetWideBarRatio(*c.WideBarRatio);
        code->SetOrientation(c.BarCodeOrientation);
        if (!c.AddOnCode.isEmpty()) code->SetAddOnCode(c.AddOnCode);
        // Only the plain bar code carries its data in the description; the other kind reads it
        // from its field.
        if (c.Class == dccBarCode) code->SetData(c.BarCodeData);
        code->EndUpdate();
        return code;
    }
    case dccSubReport:
        return BuildSubReport(scope, band, c);
    case dccImage:
    case dccDBImage: {
        TrpCustomImage* image = nullptr;
        if (c.Class == dccImage) {
            image = Make<TrpImage>(band, c);
            image->SetPicture(c.Picture);
        } else {
            auto* data = Make<TrpDBImage>(band, c);
            data->SetDataPipeline(PipelineOf(scope, c.Field));
            data->SetGraphicType(c.GraphicType);
            data->SetDataField(c.Field);
            image = data;
        }
        image->SetCenter(c.Center);
        image->SetMaintainAspectRatio(c.MaintainAspectRatio);
        image->SetStretch(c.Stretch);
        image->SetDirectDraw(c.DirectDraw);
        return image;
    }
    }
    // Reached only by a class value with no case above, since each case returns. The switch has no
    // default, so a compiler can warn when a new class is added without a case.
    throw EOndaError(QStringLiteral("The report description cannot be read: a component of class %1 cannot be made")
                         .arg(int(c.Class)));
}
