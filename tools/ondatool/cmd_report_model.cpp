// ondatool report model-demo: a report built in code (a header, a group on a pipeline of 20
// rows, the detail and a footer, each with its components) and described as the model holds
// it: the bands in rank order, the groups with the breaks their pipeline gives, and every
// component with its class, user name and geometry in millimetres.

#include "ReportModelCommand.h"

#include "Component.h"
#include "CustomReport.h"
#include "JITPipeline.h"
#include "Printer.h"

#include <QLocale>
#include <memory>

namespace {

// A report of the model only: it has no engine and prints nowhere.
class TDemoReport : public TrpCustomReport {
public:
    using TrpCustomReport::TrpCustomReport;
    QString ClassName() const override { return QStringLiteral("TrpDemoReport"); }
    QString GetDescription() const override { return QStringLiteral("Model demonstration"); }
    TrpCustomReport* MainReport() override { return ParentReport() ? ParentReport()->MainReport() : this; }
    void IncludeEngineState(uint16_t) override {}
    void ExcludeEngineState(uint16_t) override {}
    QString GetSubReportKey() const override { return QString(); }
    QString GetStatus() override { return FStatus; }
    void SetStatus(const QString& status) override { FStatus = status; }
    void EnsureBands() override { CreateDefaultBands(); }

private:
    QString FStatus;
};

// A fixed text and a field of the pipeline, as the demonstration's components.
class TDemoLabel : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpDemoLabel"); }
    void Generate() override { DoOnPrint(); }
};

class TDemoDBText : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpDemoDBText"); }
    void Generate() override { DoOnPrint(); }
    bool IsDataAware() const override { return true; }
};

// The rows a print form would hold: 20 ports in four cities.
struct TDemoRow {
    QString City;
    QString Port;
    int Level;
};

std::vector<TDemoRow> DemoRows() {
    static const char* const cities[] = {"Bari", "Genova", "Milano", "Torino"};
    std::vector<TDemoRow> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({QLatin1String(cities[i / 5]), QStringLiteral("P%1").arg(i + 1), 60 + (i * 7) % 23});
    return rows;
}

QString Mm(int thousandths) {
    return QLocale::c().toString(thousandths / 1000.0, 'f', 1);
}

// A component placed in the band, then given its geometry (which the band's rules keep inside
// the band) and its text.
template <class T>
T* Put(TrpBand* band, double left, double top, double width, double height, const QString& text = QString()) {
    auto* component = new T(band->Owner());
    component->SetBand(band);
    component->SetLeft(left);
    component->SetTop(top);
    component->SetWidth(width);
    component->SetHeight(height);
    if (!text.isEmpty()) component->SetText(text);
    return component;
}

// A field of the band's pipeline.
TDemoDBText* PutField(TrpBand* band, double left, double top, double width, double height,
                      const QString& field) {
    TDemoDBText* text = Put<TDemoDBText>(band, left, top, width, height);
    text->SetDataField(field);
    text->SetParentDataPipeline(true);
    return text;
}

void DescribeBand(const TrpBand& band, int index, QTextStream& out) {
    out << "  " << index << ' ' << band.ClassName() << ' ' << band.UserName() << " rank \"" << band.GetSortKey()
        << "\" height " << Mm(band.mmHeight()) << " mm "
        << (band.PrintHeight() == phStatic ? "static" : "dynamic");
    if (band.Group()) out << " of group " << band.Group()->IndexOfGroup();
    out << '\n';
    for (int i = 0; i < band.ObjectCount(); ++i) {
        const TrpComponent* c = band.Objects(i);
        out << "    " << c->ClassName() << ' ' << c->UserName() << " at " << Mm(c->mmLeft()) << ", "
            << Mm(c->mmTop()) << " size " << Mm(c->mmWidth()) << " x " << Mm(c->mmHeight()) << " mm";
        if (c->IsDataAware())
            out << " field " << c->DataField() << " of "
                << (c->DataPipeline() ? c->DataPipeline()->UserName() : "-");
        else if (!c->Text().isEmpty())
            out << " text \"" << c->Text() << '"';
        out << '\n';
    }
}

} // namespace

int ReportModelDemo(QTextStream& out) {
    // No installed printer is needed: the report's paper is set by hand.
    const TrpNoPrinterList printers;
    TrpOwner form;
    std::vector<TDemoRow> rows = DemoRows();

    TrpJITPipeline pipeline(&form);
    pipeline.SetName(QStringLiteral("plPorts"));
    pipeline.SetUserName(QStringLiteral("Ports"));
    pipeline.SetRecordCount(int(rows.size()));
    pipeline.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        const TDemoRow& row = rows.at(size_t(pipeline.CurrentIndex()));
        if (field == QLatin1String("City"))
            value = row.City;
        else if (field == QLatin1String("Port"))
            value = row.Port;
        else if (field == QLatin1String("Level"))
            value = row.Level;
    };

    TDemoReport report(printers, &form);
    report.SetName(QStringLiteral("rpPortsReport"));
    report.PrinterSetup().SetPaperSizeTenths(2100, 2970);
    report.PrinterSetup().SetMargins(10000, 10000, 10000, 10000);
    report.SetUnits(utMillimeters);
    report.CreateDefaultBands();
    report.SetDataPipeline(&pipeline);

    TrpBand* header = report.GetBand(btHeader);
    header->SetHeight(20);
    Put<TDemoLabel>(header, 0, 5, 120, 8, QStringLiteral("Signal levels by city"));
    Put<TDemoLabel>(header, 150, 5, 40, 8, QStringLiteral("Ports"));

    auto* group = new TrpGroup(&form);
    group->SetHeaderBand(std::make_unique<TrpGroupHeaderBand>(&form));
    group->SetFooterBand(std::make_unique<TrpGroupFooterBand>(&form));
    group->SetReport(&report);
    group->SetBreakName(QStringLiteral("City"));
    group->SetDataPipeline(&pipeline);
    group->SetKeepTogether(true);
    group->HeaderBand()->SetHeight(10);
    group->FooterBand()->SetHeight(8);
    PutField(group->HeaderBand(), 0, 1, 80, 8, QStringLiteral("City"));
    Put<TDemoLabel>(group->FooterBand(), 100, 1, 90, 6, QStringLiteral("End of city"));

    TrpBand* detail = report.GetBand(btDetail);
    detail->SetHeight(6);
    PutField(detail, 10, 0, 40, 5, QStringLiteral("Port"));
    PutField(detail, 60, 0, 30, 5, QStringLiteral("Level"));
    // Beyond the band's width: the band keeps it at its right edge.
    Put<TDemoLabel>(detail, 250, 0, 20, 5, QStringLiteral("dBuV"));

    TrpBand* footer = report.GetBand(btFooter);
    footer->SetHeight(10);
    // A rule across the page: it follows the band's width.
    auto* line = Put<TDemoLabel>(footer, 20, 0, 10, 1);
    line->SetParentWidth(true);
    Put<TDemoLabel>(footer, 150, 2, 40, 6, QStringLiteral("Page"));

    out << "report " << report.UserName() << " (" << report.ClassName() << "): units mm, columns "
        << report.Columns() << ", printable " << Mm(report.GetPrintableWidth()) << " x "
        << Mm(report.GetPrintableHeight()) << " mm\n";
    out << "pipeline " << pipeline.UserName() << " (" << pipeline.ClassName()
        << "): " << pipeline.RecordCount() << " records\n";
    out << "bands in rank order:\n";
    for (int i = 0; i < report.BandCount(); ++i)
        DescribeBand(*report.Bands(i), i, out);

    out << "groups:\n";
    for (int i = 0; i < report.GroupCount(); ++i) {
        TrpGroup* g = report.Groups(i);
        out << "  " << i << ' ' << g->GetDescription() << ": break on " << g->BreakName() << " of "
            << (g->DataPipeline() ? g->DataPipeline()->UserName() : "-") << ", keep together "
            << (g->KeepTogether() ? "yes" : "no") << ", new page " << (g->NewPage() ? "yes" : "no") << '\n';
        // The breaks the rows give, record by record.
        pipeline.Open();
        pipeline.First();
        g->InitBreaks();
        QString instance = g->BreakValue();
        int count = 1;
        auto flush = [&] { out << "    " << instance << ": " << count << " records\n"; };
        for (pipeline.Next(); !pipeline.AtEOF(); pipeline.Next()) {
            g->CheckForBreak();
            if (g->BreakValue() != g->PriorValue()) {
                flush();
                instance = g->BreakValue();
                count = 0;
            }
            ++count;
        }
        flush();
        pipeline.Close();
    }
    return 0;
}
