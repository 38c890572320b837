#include "TestPointPrint.h"

#include "Band.h"
#include "Canali.h"
#include "Dispositivi.h"
#include "Formatting.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Image.h"
#include "JITPipeline.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "Memo.h"
#include "PrintEnvironment.h"
#include "PrintFormTexts.h"
#include "Progetto.h"
#include "PuntiContatto.h"
#include "Report.h"
#include "TestPoint.h"
#include "TextComponents.h"
#include "UIServices.h"

#include <algorithm>

namespace {

constexpr double Infinite = TCanaleTV::Infinite;

QString Number(const QString& picture, double value, const QString& unit) {
    return FormatFloat(picture, value) + unit;
}

// A CSO or CTB figure: "--" without channels of its band, "N/A" when not computed.
QString Intermodulation(bool present, bool computed, double value) {
    if (!present) return QStringLiteral("--");
    if (!computed) return QStringLiteral("N/A");
    if (value == Infinite) return QStringLiteral("Inf dB");
    return Number(QStringLiteral("#####0.00"), value, QStringLiteral(" dB"));
}

} // namespace

const QStringList& TTestPointPrint::FieldNames() {
    static const QStringList names{"NOME", "CANALE", "FREQUENZA", "SEGNALE", "SEGNALERUMORE"};
    return names;
}

QString TTestPointPrint::GetRowValue(const TValoriTestPoint& row, const QString& field) {
    const auto is = [&](const char* name) { return field == QLatin1String(name); };
    if (is("NOME")) return row.Name;
    if (is("ARTICOLO")) return row.Article;
    if (is("CANALE")) return row.Channel;
    if (is("FREQUENZA"))
        return row.Frequency == 0 ? QString() : Number(QStringLiteral("######0.##"), row.Frequency, QStringLiteral(" MHz"));
    if (is("SEGNALE"))
        return row.Frequency == 0 ? QString() : Number(QStringLiteral("######0.##"), row.Level, QStringLiteral(" dBµV"));
    if (is("SCARTO")) return row.Spread;
    if (is("SEGNALERUMORE")) {
        if (!(row.Frequency > TCanaleTV::AbsentFrequency)) return QString();
        if (row.CarrierToNoise == Infinite) return QStringLiteral("Inf dB");
        return Number(QStringLiteral("######0.##"), row.CarrierToNoise, QStringLiteral(" dB"));
    }
    if (is("CSOTV")) return Intermodulation(row.TVPresent, row.CsoComputed, row.CsoTV);
    if (is("CSOSAT")) return Intermodulation(row.SatPresent, row.CsoComputed, row.CsoSat);
    if (is("CTBTV")) return Intermodulation(row.TVPresent, row.CtbComputed, row.CtbTV);
    if (is("CTBSAT")) return Intermodulation(row.SatPresent, row.CtbComputed, row.CtbSat);
    if (is("BILANCIOOTTICO"))
        return row.OpticalPresent ? Number(QStringLiteral("#######0.00"), row.OpticalBalance, QStringLiteral(" dBm")) : QStringLiteral("--");
    return QString();
}

TTestPointPrint::TTestPointPrint(TPrintEnvironment& environment)
    : TPrintFormModel(environment, QStringLiteral("ReportTestPoint")) {
    BuildReport();
}

TTestPointPrint::~TTestPointPrint() = default;

TrpJITPipeline& TTestPointPrint::Connessione() const {
    return *FBuilder.Pipeline();
}

void TTestPointPrint::BuildReport() {
    TrpReportBuilder& b = FBuilder;
    TrpJITPipeline& pipeline = b.AddPipeline(QStringLiteral("Connessione"), FieldNames());
    pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
        if (const TValoriTestPoint* row = CurrentRow()) value = TrpVariant(GetRowValue(*row, field));
    };
    const int all = b.AddCustomGroup(QStringLiteral("rpTitolo"));
    FPointGroup = b.AddGroup(QStringLiteral("NOME"), true);

    b.Add(b.Band(btHeader, 61.648),
          {{.Name = "rpTitolo", .Text = CaptionText(395), .Left = 34.925, .Top = 44.979, .Width = 123.825, .Height = 8.467,
            .FontSize = 20, .Bold = true, .Alignment = taCentered, .AutoSize = false},
           {.Kind = rbImage, .Name = "logoReport1", .Left = 146.05, .Top = 10.583, .Width = 39.688, .Height = 7.938},
           {.Name = "RagioneSocialeReport1", .Left = 11.906, .Top = 9.26, .Width = 120, .Height = 5.6, .FontSize = 14, .Bold = true, .AutoSize = false},
           {.Kind = rbMemo, .Name = "IndirizzoReport1", .Left = 11.906, .Top = 15.875, .Width = 79.375, .Height = 11.113,
            .AutoSize = false},
           {.Name = "lbContatto1Report1", .Text = CaptionText(86), .Left = 11.906, .Top = 27.781},
           {.Name = "contatto1Report1", .Left = 26.458, .Top = 27.781, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto2Report1", .Text = CaptionText(87), .Left = 11.906, .Top = 31.485},
           {.Name = "contatto2Report1", .Left = 26.458, .Top = 31.485, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto3Report1", .Text = CaptionText(88), .Left = 11.906, .Top = 35.19},
           {.Name = "contatto3Report1", .Left = 26.458, .Top = 35.19, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto4Report1", .Text = CaptionText(89), .Left = 11.906, .Top = 39.158},
           {.Name = "contatto4Report1", .Left = 26.458, .Top = 39.158, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbNomeProgettoReport1", .Text = "Nome Progetto", .Left = 0, .Top = 55.563, .Width = 197.3, .Height = 4.498,
            .FontSize = 10, .Bold = true, .Alignment = taCentered, .AutoSize = false}});

    // The columns of a channel line: the shape, the four texts and the lines between them.
    const auto columns = [&](TrpBand& band, double top, double height, bool titles) {
        b.Add(band, {.Kind = rbShape, .Left = 76.2, .Top = top, .Width = 110.067, .Height = height,
                     .Brush = titles ? std::optional<TColor>(0xC0C0C0) : std::nullopt});
        for (const double left : {101.071, 129.646, 158.221})
            b.Add(band, {.Kind = rbLine, .Left = left, .Top = top, .Width = 0.3, .Height = height, .Vertical = true});
        const double textTop = top + 0.5, textHeight = height - 1;
        if (titles) {
            b.Add(band, {{.Name = "lbCanale", .Text = CaptionText(396), .Left = 80.963, .Top = textTop, .Bold = true},
                         {.Name = "lbFrequenza", .Text = CaptionText(397), .Left = 104.246, .Top = textTop, .Bold = true},
                         {.Name = "lbSegnale", .Text = CaptionText(398), .Left = 133.879, .Top = textTop, .Bold = true},
                         {.Name = "lbSegnaleRumore", .Text = CaptionText(399), .Left = 160.867, .Top = textTop, .Bold = true}});
        } else {
            b.Add(band, {{.Kind = rbDBText, .Name = "rpCanale", .Text = "CANALE", .Left = 80.963, .Top = textTop,
                          .Width = 20, .Height = textHeight, .AutoSize = false},
                         {.Kind = rbDBText, .Name = "rpFrequenza", .Text = "FREQUENZA", .Left = 104.246, .Top = textTop,
                          .Width = 22.225, .Height = textHeight, .Alignment = taRightJustified, .AutoSize = false},
                         {.Kind = rbDBText, .Name = "rpSegnale", .Text = "SEGNALE", .Left = 133.879, .Top = textTop,
                          .Width = 23.813, .Height = textHeight, .Alignment = taRightJustified, .AutoSize = false},
                         {.Kind = rbDBText, .Name = "rpSegnaleRumore", .Text = "SEGNALERUMORE", .Left = 160.867,
                          .Top = textTop, .Width = 23.813, .Height = textHeight, .Alignment = taRightJustified,
                          .AutoSize = false}});
        }
    };
    columns(b.Band(btDetail, 5.027), 0, 5.027, false);

    b.Add(b.Band(btFooter, 15.081),
          {{.Kind = rbLine, .Left = 0, .Top = 3.175, .Width = 197.3, .Height = 0.3},
           {.Name = "rpNodoReport1", .Left = 11.906, .Top = 4, .Width = 150, .Height = 4.2, .FontSize = 10, .AutoSize = false},
           {.Name = "lbDataReport1", .Left = 11.906, .Top = 8.467, .Width = 120, .Height = 3.5, .Bold = true, .AutoSize = false},
           {.Name = "lbPagina", .Text = CaptionText(224), .Left = 168.011, .Top = 8.467, .Bold = true},
           {.Kind = rbPageNo, .Name = "rpPagina", .Left = 178, .Top = 8.467, .Width = 7, .Height = 3.5, .Bold = true,
            .Alignment = taRightJustified, .AutoSize = false},
           {.Name = "lbBarra", .Text = "/", .Left = 185.5, .Top = 8.467, .Bold = true},
           {.Kind = rbPageCount, .Name = "rpPagine", .Left = 187.5, .Top = 8.467, .Width = 7, .Height = 3.5, .Bold = true,
            .AutoSize = false}});

    b.Add(b.Band(btGroupHeader, 2, all), {.Kind = rbLine, .Left = 0, .Top = 1, .Width = 197.3, .Height = 0.3});
    b.Add(b.Band(btGroupFooter, 12, all, true),
          {{.Kind = rbLine, .Left = 0, .Top = 1, .Width = 197.3, .Height = 0.3},
           {.Kind = rbMemo, .Name = "lbDescrizioneProgettoReport1", .Left = 11.906, .Top = 3, .Width = 174.096,
            .Height = 5, .FontSize = 10, .AutoSize = false, .WordWrap = true, .Stretch = true}});

    TrpBand& pointHeader = b.Band(btGroupHeader, 9.79, FPointGroup);
    b.Add(pointHeader, {{.Kind = rbDBText, .Name = "rpNome", .Text = "NOME", .Left = 11.906, .Top = 0.3, .Width = 120,
                         .Height = 4.2, .FontSize = 10, .Bold = true, .AutoSize = false},
                        {.Name = "rpArticolo", .Left = 11.906, .Top = 5.263, .Width = 64, .Height = 3.5, .Bold = true, .AutoSize = false}});
    columns(pointHeader, 4.763, 5.027, true);
    b.Add(b.Band(btGroupFooter, 9.525, FPointGroup),
          {{.Name = "rpScarto", .Text = CaptionText(668), .Left = 11.906, .Top = 3.44, .Bold = true},
           {.Name = "Scarto", .Left = 27, .Top = 3.44, .Width = 9, .Height = 3.5, .AutoSize = false},
           {.Name = "lbCSOTV", .Text = "CSO TV:", .Left = 37, .Top = 3.44},
           {.Name = "CSOTV", .Left = 48, .Top = 3.44, .Width = 16, .Height = 3.5, .AutoSize = false},
           {.Name = "lbCSOSAT", .Text = "CSO SAT:", .Left = 65, .Top = 3.44},
           {.Name = "CSOSAT", .Left = 78, .Top = 3.44, .Width = 16, .Height = 3.5, .AutoSize = false},
           {.Name = "lbCTBTV", .Text = "CTB TV:", .Left = 95, .Top = 3.44},
           {.Name = "CTBTV", .Left = 106, .Top = 3.44, .Width = 16, .Height = 3.5, .AutoSize = false},
           {.Name = "lbCTBSAT", .Text = "CTB SAT:", .Left = 123, .Top = 3.44},
           {.Name = "CTBSAT", .Left = 136, .Top = 3.44, .Width = 16, .Height = 3.5, .AutoSize = false},
           {.Name = "rpBilancioOttico", .Text = CaptionText(400), .Left = 153, .Top = 3.44},
           {.Name = "BILANCIOOTTICO", .Left = 175, .Top = 3.44, .Width = 22, .Height = 3.5, .AutoSize = false}});
    b.Finish();

    b.Report().GetGroupHeaderBand(FPointGroup)->BeforePrint = [this](TrpBand*) {
        if (const TValoriTestPoint* row = CurrentRow())
            FBuilder.Get<TrpLabel>(QStringLiteral("rpArticolo")).SetCaption(row->Article);
    };
    b.Report().GetGroupFooterBand(FPointGroup)->BeforePrint = [this](TrpBand*) {
        if (const TValoriTestPoint* row = CurrentRow()) FillFooter(*row);
    };
    AttachReport();
}

const TValoriTestPoint* TTestPointPrint::CurrentRow() const {
    const int index = FBuilder.Pipeline()->CurrentIndex();
    if (index < 0 || size_t(index) >= FRows.size()) return nullptr;
    return &FRows[size_t(index)];
}

void TTestPointPrint::FillFooter(const TValoriTestPoint& row) {
    for (const char* name : {"Scarto", "CSOTV", "CSOSAT", "CTBTV", "CTBSAT", "BILANCIOOTTICO"})
        FBuilder.Get<TrpLabel>(QLatin1String(name))
            .SetCaption(GetRowValue(row, name == QLatin1String("Scarto") ? QStringLiteral("SCARTO") : QLatin1String(name)));
    FBuilder.Find(QStringLiteral("rpBilancioOttico")).SetVisible(row.OpticalPresent);
    FBuilder.Find(QStringLiteral("BILANCIOOTTICO")).SetVisible(row.OpticalPresent);
}

void TTestPointPrint::SetProject(const TProgetto* project) {
    FProject = project;
    FSelected = project;
    FSelectedName = project ? project->Name : QString();
}

void TTestPointPrint::ShowObjectInfo(const TBillHolder* object, const QString& name) {
    FSelected = object;
    FSelectedName = name;
}

void TTestPointPrint::AddPortRows(const TPuntoContatto& port, const QString& name, const QString& article,
                                  std::vector<TValoriTestPoint>& rows) {
    TValoriTestPoint base;
    base.Name = name;
    base.Article = article;
    base.Spread = QStringLiteral("--");
    if (const TListCanaliTV* list = port.Channels.get()) {
        base.Spread = list->SpreadText();
        base.CsoTV = list->CsoTV;
        base.CsoSat = list->CsoSat;
        base.CtbTV = list->CtbTV;
        base.CtbSat = list->CtbSat;
        base.TVPresent = list->HasTV;
        base.SatPresent = list->HasSat;
    }
    if (port.Optical && port.Optical->IsOptical) {
        base.OpticalPresent = true;
        base.OpticalBalance = port.Optical->OpticalPower;
    }
    bool any = false;
    if (const TListCanaliTV* list = port.Channels.get()) {
        for (const TCanaleTV& channel : *list) {
            if (!channel.Active) continue;
            TValoriTestPoint row = base;
            row.Channel = channel.Name();
            row.Frequency = channel.CalcFrequency();
            row.Level = channel.Level;
            row.CarrierToNoise = channel.CN;
            row.CsoComputed = list->CsoKnown;
            row.CtbComputed = list->CtbKnown;
            rows.push_back(std::move(row));
            any = true;
        }
    }
    if (!any) {
        base.Spread = QStringLiteral("--");
        rows.push_back(std::move(base));
    }
}

namespace {

QString ArticleText(const TDispositivo* device) {
    if (!device) return QString();
    return CaptionText(407).replace(QLatin1String("<ARTICOLO>"), device->GetArticle());
}

// The test points of the chosen object, frozen copies left out, by name without regard to case.
std::vector<const TTestPoint*> ScopeTestPoints(const TProgetto& project, const TBillHolder* scope) {
    std::vector<TFoglio*> sheets;
    if (scope == static_cast<const TBillHolder*>(&project))
        sheets = project.GetAllSheets();
    else if (const auto* group = dynamic_cast<const TGruppoFogli*>(scope))
        sheets = group->CollectSheets();
    else if (const auto* sheet = dynamic_cast<const TFoglio*>(scope))
        sheets.push_back(const_cast<TFoglio*>(sheet));
    std::vector<const TTestPoint*> points;
    for (const TFoglio* sheet : sheets)
        for (const TTestPoint* point : sheet->GetTestPoints()) points.push_back(point);
    std::stable_sort(points.begin(), points.end(), [](const TTestPoint* a, const TTestPoint* b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    return points;
}

} // namespace

bool TTestPointPrint::BuildRows() {
    TrpReport& report = FBuilder.Report();
    report.Reset();
    FRows.clear();
    if (!FProject) {
        Connessione().SetRecordCount(0);
        return false;
    }
    const TProgetto& project = *FProject;
    const bool projectChosen = FSelected == static_cast<const TBillHolder*>(&project);
    FBuilder.Get<TrpLabel>(QStringLiteral("rpNodoReport1"))
        .SetCaption(ProjectNoteText(667, project, projectChosen, FSelectedName));

    if (!AllPoints) {
        for (const TTestPoint* point : ScopeTestPoints(project, FSelected)) {
            if (!point->Point) continue;
            AddPortRows(*point->Point, QStringLiteral("Test Point: ") + point->Name,
                        ArticleText(point->Point->GetDevice()), FRows);
        }
    } else {
        std::vector<TDispositivo*> devices = project.GetUnfrozenDevices();
        std::stable_sort(devices.begin(), devices.end(),
                         [](const TDispositivo* a, const TDispositivo* b) { return a->DeviceNumber < b->DeviceNumber; });
        for (const TDispositivo* device : devices) {
            if (!device->Points) continue;
            const QString article = ArticleText(device);
            const std::vector<TPuntoContatto*> ports = device->Points->GetPointsInNumberingOrder();
            for (size_t r = 0; r < ports.size(); ++r) {
                const QString name = CaptionText(401)
                                         .replace(QLatin1String("<PROGRESSIVEID>"), QString::number(device->DeviceNumber))
                                         .replace(QLatin1String("<PUNTO>"), QString(QChar(u'a' + int(r))));
                AddPortRows(*ports[r], name, article, FRows);
            }
        }
    }

    const TPrintUserData user = FEnvironment.CurrentUserData();
    SetCompanyTexts(FBuilder, user, QStringLiteral("contatto"));
    FBuilder.Get<TrpMemo>(QStringLiteral("lbDescrizioneProgettoReport1")).SetLines(project.Description.split(u'\n'));
    FBuilder.Get<TrpLabel>(QStringLiteral("lbDataReport1")).SetCaption(LastModifiedText(project));
    SetReportLogo(FBuilder.Get<TrpImage>(QStringLiteral("logoReport1")), user.LogoFile);

    Connessione().SetInitialIndex(0);
    Connessione().SetRecordCount(int(FRows.size()));
    return !FRows.empty();
}

bool TTestPointPrint::PrintReport(TrpDeviceChoice device) {
    return PrintPrepared(BuildRows(), device, 70, FProject);
}
