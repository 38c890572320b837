#include "ReportBuilder.h"

#include "Band.h"
#include "DBCalc.h"
#include "Graphics.h"
#include "Group.h"
#include "Image.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "OndaError.h"
#include "Region.h"
#include "Report.h"
#include "TextComponents.h"
#include "Variables.h"

TrpReportBuilder::TrpReportBuilder(const TrpPrinterList& printers, const QString& name)
    : FOwner(std::make_unique<TrpOwner>()) {
    FReport = std::make_unique<TrpReport>(printers, FOwner.get());
    TrpReport& report = *FReport;
    report.SetName(name);
    report.SetUnits(utMillimeters);
    TrpPrinterSetup& setup = report.PrinterSetup();
    setup.SetPaperSizeTenths(2100, 2970);
    setup.SetOrientation(TPrinterOrientation::poPortrait);
    setup.SetMargins(6350, 6350, 6350, 6350);
    setup.SetDocumentName(QStringLiteral("Report"));
    report.SetPassSetting(psTwoPass);
    report.AutoStop = false;
    // The print dialog offers a PDF file (a desktop without a printer prints that way), and no
    // text file: these forms print pages, not records.
    report.AllowPrintToPdf = true;
    TrpOutlineReportSettings outline;
    outline.SetEnabled(false);
    report.SetOutlineSettings(outline);
}

TrpReportBuilder::~TrpReportBuilder() = default;

TrpJITPipeline& TrpReportBuilder::AddPipeline(const QString& name, const QStringList& fields,
                                              const std::vector<TrpDataType>& types) {
    auto& pipeline = *FPipelines.emplace_back(std::make_unique<TrpJITPipeline>(FOwner.get()));
    pipeline.SetName(name);
    pipeline.SetUserName(name);
    pipeline.SetInitialIndex(0);
    pipeline.SetRecordCount(0);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        auto* field = new TrpField(FOwner.get());
        field->SetFieldName(fields[i]);
        field->SetDataType(size_t(i) < types.size() ? types[size_t(i)] : dtString);
        field->SetDataPipeline(&pipeline);
    }
    if (!FPipeline) {
        FPipeline = &pipeline;
        FReport->SetDataPipeline(&pipeline);
    }
    return pipeline;
}

int TrpReportBuilder::AddGroup(const QString& field, bool keepTogether, bool reprintOnSubsequentPage) {
    auto* group = new TrpGroup(FOwner.get());
    group->SetReport(FReport.get());
    group->SetBreakType(btDataField);
    group->SetDataPipeline(FPipeline);
    group->SetBreakName(field);
    group->SetKeepTogether(keepTogether);
    group->SetReprintOnSubsequentPage(reprintOnSubsequentPage);
    return FReport->GroupCount() - 1;
}

int TrpReportBuilder::AddCustomGroup(const QString& componentName, bool reprintOnSubsequentPage) {
    auto* group = new TrpGroup(FOwner.get());
    group->SetReport(FReport.get());
    group->SetBreakType(btCustomField);
    group->SetReprintOnSubsequentPage(reprintOnSubsequentPage);
    const int index = FReport->GroupCount() - 1;
    FCustomBreaks.emplace_back(index, componentName);
    return index;
}

TrpGroup& TrpReportBuilder::Group(int index) const {
    TrpGroup* group = FReport->Groups(index);
    if (!group) throw EOndaError(QStringLiteral("TrpReportBuilder.Group: no group %1").arg(index));
    return *group;
}

TrpBand& TrpReportBuilder::Band(int kind, double height, int group, bool dynamic) {
    TrpBand* band = FReport->GetBand(kind, group);
    if (!band) band = FReport->CreateBand(kind, group);
    if (!band) throw EOndaError(QStringLiteral("TrpReportBuilder.Band: no band of kind %1 for group %2").arg(kind).arg(group));
    band->SetmmHeight(rbMM(height));
    band->SetPrintHeight(dynamic ? phDynamic : phStatic);
    return *band;
}

TrpComponent* TrpReportBuilder::Add(TrpBand& band, std::initializer_list<TrbItem> items) {
    TrpComponent* last = nullptr;
    for (const TrbItem& item : items) last = Add(band, item);
    return last;
}

namespace {

TCanvasPen PenOf(const TrbItem& item) {
    TCanvasPen pen;
    pen.Color = item.PenColor;
    pen.Style = item.Pen ? psSolid : psClear;
    return pen;
}

TCanvasBrush BrushOf(const TrbItem& item) {
    TCanvasBrush brush;
    brush.Color = item.Brush.value_or(clWhite);
    brush.Style = item.Brush ? bsSolid : bsClear;
    return brush;
}

template <class T>
T* Make(TrpOwner& owner, TrpBand& band) {
    auto* component = new T(&owner);
    component->SetBand(&band);
    return component;
}

} // namespace

TrpComponent* TrpReportBuilder::Add(TrpBand& band, const TrbItem& item) {
    TrpOwner& owner = *FOwner;
    TrpComponent* component = nullptr;
    switch (item.Kind) {
    case rbLabel: {
        auto* label = Make<TrpLabel>(owner, band);
        component = label;
        break;
    }
    case rbDBText:
    case rbDBSum: {
        TrpDBText* text = nullptr;
        if (item.Kind == rbDBSum) {
            auto* sum = Make<TrpDBCalc>(owner, band);
            sum->SetDBCalcType(dcSum);
            if (item.ResetGroup >= 0) sum->SetResetGroup(&Group(item.ResetGroup));
            text = sum;
        } else {
            text = Make<TrpDBText>(owner, band);
        }
        text->SetDataPipeline(FPipeline);
        text->SetDataField(item.Text);
        if (!item.DisplayFormat.isEmpty()) text->SetDisplayFormat(item.DisplayFormat);
        component = text;
        break;
    }
    case rbMemo: {
        auto* memo = Make<TrpMemo>(owner, band);
        memo->SetLines(item.Text.split(u'\n'));
        memo->SetStretch(item.Stretch);
        component = memo;
        break;
    }
    case rbDBMemo: {
        auto* memo = Make<TrpDBMemo>(owner, band);
        memo->SetDataPipeline(FPipeline);
        memo->SetDataField(item.Text);
        memo->SetStretch(item.Stretch);
        component = memo;
        break;
    }
    case rbShape: {
        auto* shape = Make<TrpShape>(owner, band);
        shape->SetShape(stRectangle);
        shape->SetPen(PenOf(item));
        shape->SetBrush(BrushOf(item));
        component = shape;
        break;
    }
    case rbLine: {
        auto* line = Make<TrpLine>(owner, band);
        line->SetPosition(item.Vertical ? lpLeft : lpTop);
        line->SetPen(PenOf(item));
        component = line;
        break;
    }
    case rbRegion: {
        auto* region = Make<TrpRegion>(owner, band);
        region->SetPen(PenOf(item));
        region->SetBrush(BrushOf(item));
        region->SetTransparent(!item.Brush);
        region->SetStretch(item.Stretch);
        component = region;
        break;
    }
    case rbImage: {
        auto* image = Make<TrpImage>(owner, band);
        image->SetAutoSize(item.AutoSize);
        component = image;
        break;
    }
    case rbPageNo:
    case rbPageCount: {
        auto* variable = Make<TrpSystemVariable>(owner, band);
        variable->SetVarType(item.Kind == rbPageNo ? vtPageNo : vtPageCount);
        component = variable;
        break;
    }
    }
    if (item.Kind != rbShape && item.Kind != rbLine && item.Kind != rbRegion && item.Kind != rbImage) {
        TrpFont font;
        font.Name = item.FontName;
        font.Size = item.FontSize;
        font.Bold = item.Bold;
        component->SetFont(font);
        component->SetTextAlignment(item.Alignment);
        component->SetWordWrap(item.WordWrap);
        component->SetAutoSize(item.AutoSize);
        component->SetTransparent(item.Transparent);
    }
    const QString name = item.Name.isEmpty() ? QStringLiteral("rbItem%1").arg(++FAnonymous) : item.Name;
    if (!component->SetName(name))
        throw EOndaError(QStringLiteral("TrpReportBuilder.Add: the name %1 is taken").arg(name));
    component->SetUserName(name);
    component->SetBounds(rbMM(item.Left), rbMM(item.Top), rbMM(item.Width), rbMM(item.Height));
    if (item.Kind == rbLabel) component->SetCaption(item.Text);
    component->SetStretchWithParent(item.StretchWithParent);
    if (!item.Region.isEmpty()) component->SetRegion(&Get<TrpRegion>(item.Region));
    component->SetVisible(item.Visible);
    return component;
}

bool TrpReportBuilder::Has(const QString& name) const {
    return dynamic_cast<TrpComponent*>(FOwner->FindComponent(name)) != nullptr;
}

TrpComponent& TrpReportBuilder::Find(const QString& name) const {
    if (auto* component = dynamic_cast<TrpComponent*>(FOwner->FindComponent(name))) return *component;
    throw EOndaError(QStringLiteral("TrpReportBuilder.Find: no component %1").arg(name));
}

void TrpReportBuilder::WrongClass(const QString& name) {
    throw EOndaError(QStringLiteral("TrpReportBuilder.Get: %1 is of another class").arg(name));
}

void TrpReportBuilder::Finish() {
    for (const auto& [index, name] : FCustomBreaks) Group(index).SetBreakName(name);
    FReport->EnsureBands();
}
