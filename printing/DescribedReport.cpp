/*
 * Turns a parsed report description into a report that can print. The constructor works in
 * dependency order: the pipeline and its fields, the report with its paper and passes, the groups,
 * then the bands with their components, since each step refers to objects made before it. Row
 * values are not loaded into the pipeline; its callback reads them from the stored description
 * whenever a field is asked for, so this object must outlive any printing. Components are created
 * with the form as their owner, and data-bound ones share the one pipeline.
 */
#include "DescribedReport.h"

#include "Band.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "OndaError.h"
#include "Report.h"
#include "TextComponents.h"

namespace {

// The described alignment, font, geometry and flags every component takes, before its text: an
// auto-sized text then keeps the side of the described box its alignment anchors.
void Place(TrpComponent& component, const TrpComponentDescription& described) {
    component.SetTextAlignment(described.Alignment);
    component.SetFont(described.Font);
    component.SetWordWrap(described.WordWrap);
    // An unset AutoSize leaves the component's own default in force, which differs from a
    // described false.
    if (described.AutoSize) component.SetAutoSize(*described.AutoSize);
    component.SetBounds(described.Left, described.Top, described.Width, described.Height);
    component.SetShiftWithParent(described.ShiftWithParent);
    component.SetStretchWithParent(described.StretchWithParent);
    component.SetReprintOnOverFlow(described.ReprintOnOverFlow);
    // This user name is what BuildBand later compares to find the target of a shift, so an unnamed
    // component cannot be one.
    if (!described.Name.isEmpty()) component.SetUserName(described.Name);
}

} // namespace

TrpDescribedReport::TrpDescribedReport(TrpReportDescription description, const TrpPrinterList& printers)
    : FDescription(std::move(description)), FForm(std::make_unique<TrpOwner>()) {
    // The parameter has been moved from by now, so everything below reads the member.
    const TrpReportDescription& d = FDescription;
    if (d.HasData) {
        FPipeline = std::make_unique<TrpJITPipeline>(FForm.get());
        FPipeline->SetName(QStringLiteral("plRows"));
        FPipeline->SetUserName(QStringLiteral("Rows"));
        FPipeline->SetRecordCount(int(d.Rows.size()));
        // Capturing this is sound because the class cannot be copied, so the address stays the
        // same for the pipeline's whole life.
        FPipeline->OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const qsizetype column = FieldIndex(field);
            const int row = FPipeline->CurrentIndex();
            // An unknown field or a position outside the rows leaves value untouched: with 3 rows,
            // indexes 0 to 2 are served and 3 is not. Each row must hold a value for every field,
            // as the column is checked against the field names alone.
            if (column < 0 || row < 0 || size_t(row) >= FDescription.Rows.size()) return;
            value = FDescription.Rows[size_t(row)][size_t(column)];
        };
        // Types and names are parallel lists: entry i of FieldTypes describes entry i of Fields,
        // so Fields must be at least as long.
        for (size_t i = 0; i < d.FieldTypes.size(); ++i) {
            auto* field = new TrpField(FForm.get());
            field->SetFieldName(d.Fields[qsizetype(i)]);
            field->SetDataType(d.FieldTypes[i]);
            field->SetDataPipeline(FPipeline.get());
        }
    }
    FReport = std::make_unique<TrpReport>(printers, FForm.get());
    TrpReport& report = *FReport;
    report.SetName(QStringLiteral("rpDescribed"));
    report.SetUnits(utMillimeters);
    const TrpPageDef page = d.Setup->PageDef();
    // The page definition counts in thousandths of a millimetre and the paper size in tenths, so
    // 210000 becomes 2100. The margins below are passed on undivided.
    report.PrinterSetup().SetPaperSizeTenths(page.mmWidth / 100, page.mmHeight / 100);
    report.PrinterSetup().SetOrientation(d.Setup->Orientation());
    report.PrinterSetup().SetMargins(page.mmMarginLeft, page.mmMarginTop, page.mmMarginRight, page.mmMarginBottom);
    report.PrinterSetup().SetDocumentName(d.Name);
    report.SetPassSetting(d.TwoPass ? psTwoPass : psOnePass);
    report.SetPageLimit(d.PageLimit);
    report.AutoStop = d.AutoStop;
    // Exactly one of the two blank behaviours is the base and the message flags are added to it.
    // With BlankReport false and MessageDialog true the set is ndBlankPage plus ndMessageDialog.
    TrpNoDataBehaviors noData = NoData(d.BlankReport ? ndBlankReport : ndBlankPage);
    if (d.MessageOnPage) noData |= NoData(ndMessageOnPage);
    if (d.MessageDialog) noData |= NoData(ndMessageDialog);
    report.SetNoDataBehaviors(noData);
    if (FPipeline) report.SetDataPipeline(FPipeline.get());

    // Groups come before bands because CreateBand refuses a group header or footer whose index is
    // not below the group count.
    for (const TrpGroupDescription& described : d.Groups) {
        auto* group = new TrpGroup(FForm.get());
        group->SetReport(&report);
        group->SetBreakType(btDataField);
        group->SetDataPipeline(FPipeline.get());
        group->SetBreakName(described.Field);
        group->SetNewPage(described.NewPage);
        group->ResetPageNo = described.ResetPageNo;
        group->SetKeepTogether(described.KeepTogether);
        group->SetReprintOnSubsequentPage(described.ReprintOnSubsequentPage);
        group->SetHeaderForOrphanedFooter(described.HeaderForOrphanedFooter);
    }
    for (const TrpBandDescription& band : d.Bands) BuildBand(band);
    // Comes after the described bands, so the default set is made only for a report that has none;
    // bands that exist already are kept as they are.
    report.EnsureBands();
}

// Defined here, where the members' classes are included, because the header only forward declares
// them and unique_ptr needs the full type to delete.
TrpDescribedReport::~TrpDescribedReport() = default;

qsizetype TrpDescribedReport::FieldIndex(const QString& field) const {
    // The first match wins: with fields Id and Name, "NAME" gives 1.
    for (qsizetype i = 0; i < FDescription.Fields.size(); ++i)
        if (FDescription.Fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TrpDescribedReport::BuildBand(const TrpBandDescription& described) {
    TrpReport& report = *FReport;
    // An existing band of the kind is reused, so a second description of the same band overwrites
    // its settings and adds to its components.
    TrpBand* band = report.GetBand(described.Kind, described.Group);
    if (!band) band = report.CreateBand(described.Kind, described.Group);
    // Reached for a kind or group index out of range. The constructor is still running, so the
    // throw frees the members built so far.
    if (!band) throw EOndaError(QStringLiteral("The report description cannot be read: a band of kind %1 cannot be made")
                                    .arg(int(described.Kind)));
    band->SetmmHeight(described.Height);
    band->SetPrintHeight(described.Dynamic ? phDynamic : phStatic);
    band->SetVisible(described.Visible);
    band->SetPrintCount(described.PrintCount);
    // Thousandths become the report's millimetres, 12500 giving 12.5, while the height above stays
    // in thousandths.
    band->SetPrintPosition(described.PrintPosition / 1000.0);
    band->SetBottomOffset(described.BottomOffset / 1000.0);
    if (auto* pageBand = dynamic_cast<TrpPageBand*>(band)) {
        pageBand->SetPrintOnFirstPage(described.PrintOnFirstPage);
        pageBand->SetPrintOnLastPage(described.PrintOnLastPage);
    }
    if (auto* detail = dynamic_cast<TrpDetailBand*>(band)) detail->SetBandsPerRecord(described.BandsPerRecord);

    // Shift targets are resolved after the loop, because a memo may name a component that is
    // described after it.
    std::vector<std::pair<TrpCustomMemo*, QString>> shifts;
    for (const TrpComponentDescription& c : described.Components) {
        TrpComponent* component = nullptr;
        switch (c.Class) {
        case dccLabel: {
            auto* label = new TrpLabel(FForm.get());
            label->SetBand(band);
            Place(*label, c);
            label->SetCaption(c.Caption);
            component = label;
            break;
        }
        case dccDBText: {
            auto* text = new TrpDBText(FForm.get());
            text->SetBand(band);
            Place(*text, c);
            text->SetDataPipeline(FPipeline.get());
            text->SetDataField(c.Field);
            text->SetDisplayFormat(c.DisplayFormat);
            text->SetBlankWhenZero(c.BlankWhenZero);
            text->SetSuppressRepeatedValues(c.SuppressRepeatedValues);
            component = text;
            break;
        }
        case dccMemo:
        case dccDBMemo: {
            TrpCustomMemo* memo = nullptr;
            if (c.Class == dccMemo) {
                auto* plain = new TrpMemo(FForm.get());
                plain->SetBand(band);
                Place(*plain, c);
                plain->SetLines(c.Lines);
                memo = plain;
            } else {
                auto* data = new TrpDBMemo(FForm.get());
                data->SetBand(band);
                Place(*data, c);
                data->SetDataPipeline(FPipeline.get());
                data->SetDataField(c.Field);
                memo = data;
            }
            memo->SetStretch(c.Stretch);
            memo->SetTabStopPositions(c.TabStops);
            if (!c.ShiftRelativeTo.isEmpty()) shifts.emplace_back(memo, c.ShiftRelativeTo);
            component = memo;
            break;
        }
        }
        // A negative index means no reset group; others refer to the groups the constructor has
        // already made.
        if (c.ResetGroup >= 0) component->SetResetGroup(report.Groups(c.ResetGroup));
    }
    // Looks only among this band's stretchable objects. A name that matches none leaves the memo
    // without a target, and with duplicates the last match stays.
    for (const auto& [memo, target] : shifts) {
        for (int i = 0; i < band->ObjectCount(); ++i) {
            auto* candidate = dynamic_cast<TrpStretchable*>(band->Objects(i));
            if (candidate && candidate->UserName().compare(target, Qt::CaseInsensitive) == 0)
                memo->SetShiftRelativeTo(candidate);
        }
    }
}
