/*
 * Turns the channels at test points or device ports into report rows and prints them. BuildRows
 * picks the ports from the selected object or, with AllPoints, from the project's unfrozen
 * devices, and AddPortRows appends their rows to FRows. The pipeline's index then selects a row,
 * and GetRowValue makes its text for the detail fields and for the group footer. The rows hold
 * values copied from the project, so a change there shows only after the next BuildRows, which
 * PrintReport runs each time.
 */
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
    // Zeros in the picture keep a decimal and # signs drop it: 60 reads 60.00 with "0.00" and 60
    // with "0.##".
    return FormatFloat(picture, value) + unit;
}

// A CSO or CTB figure: "--" without channels of its band, "N/A" when not computed.
QString Intermodulation(bool present, bool computed, double value) {
    // The order counts: a missing band shows "--" even when nothing was computed, and the value is
    // looked at only after both tests.
    if (!present) return QStringLiteral("--");
    if (!computed) return QStringLiteral("N/A");
    if (value == Infinite) return QStringLiteral("Inf dB");
    return Number(QStringLiteral("#####0.00"), value, QStringLiteral(" dB"));
}

} // namespace

const QStringList& TTestPointPrint::FieldNames() {
    // Only the detail fields belong to the pipeline; GetRowValue knows more names, which the
    // footer asks for directly.
    static const QStringList names{"NOME", "CANALE", "FREQUENZA", "SEGNALE", "SEGNALERUMORE"};
    return names;
}

QString TTestPointPrint::GetRowValue(const TValoriTestPoint& row, const QString& field) {
    // Names are compared exactly, case included; an unknown one gives an empty string at the end.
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
        // Written as a negated comparison, so a frequency that is not a number counts as absent
        // too.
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
    using R = TrpReportBuilder;
    b.Load(PrintLayoutFile(QStringLiteral("testpoints.rtm"), FEnvironment.LayoutFolder),
           {R::Required<TrpLabel>("rpArticolo"), R::Required<TrpLabel>("rpNodoReport1"),
            R::Required<TrpLabel>("lbDataReport1"), R::Required<TrpMemo>("lbDescrizioneProgettoReport1"),
            R::Required<TrpImage>("logoReport1"), R::Required<TrpLabel>("RagioneSocialeReport1"),
            R::Required<TrpMemo>("IndirizzoReport1"), R::Required<TrpLabel>("contatto1Report1"),
            R::Required<TrpLabel>("contatto2Report1"), R::Required<TrpLabel>("contatto3Report1"),
            R::Required<TrpLabel>("contatto4Report1"), R::Required<TrpLabel>("Scarto"),
            R::Required<TrpLabel>("CSOTV"), R::Required<TrpLabel>("CSOSAT"), R::Required<TrpLabel>("CTBTV"),
            R::Required<TrpLabel>("CTBSAT"), R::Required<TrpLabel>("BILANCIOOTTICO"),
            R::Required<TrpLabel>("rpBilancioOttico")},
           {{"rpTitolo", 395},
            {"lbContatto1Report1", 86},
            {"lbContatto2Report1", 87},
            {"lbContatto3Report1", 88},
            {"lbContatto4Report1", 89},
            {"lbCanale", 396},
            {"lbFrequenza", 397},
            {"lbSegnale", 398},
            {"lbSegnaleRumore", 399},
            {"lbPagina", 224},
            {"rpScarto", 668},
            {"rpBilancioOttico", 400}});
    // The group of a point breaks on its name: its header shows the point's article, its footer
    // the point's figures.
    b.GroupHeader(QStringLiteral("rpGroup2")).BeforePrint = [this](TrpBand*) {
        if (const TValoriTestPoint* row = CurrentRow())
            FBuilder.Get<TrpLabel>(QStringLiteral("rpArticolo")).SetCaption(row->Article);
    };
    b.GroupFooter(QStringLiteral("rpGroup2")).BeforePrint = [this](TrpBand*) {
        if (const TValoriTestPoint* row = CurrentRow()) FillFooter(*row);
    };
    AttachReport();
}

const TValoriTestPoint* TTestPointPrint::CurrentRow() const {
    const int index = FBuilder.Pipeline()->CurrentIndex();
    // The pointer returned refers into FRows and is good only until BuildRows clears it, so
    // callers use it at once. An index outside the rows, as with an empty list, gives null.
    if (index < 0 || size_t(index) >= FRows.size()) return nullptr;
    return &FRows[size_t(index)];
}

void TTestPointPrint::FillFooter(const TValoriTestPoint& row) {
    // The label Scarto differs in case from the field SCARTO, and GetRowValue compares exactly, so
    // that name is translated; the other labels carry the field's name.
    for (const char* name : {"Scarto", "CSOTV", "CSOSAT", "CTBTV", "CTBSAT", "BILANCIOOTTICO"})
        FBuilder.Get<TrpLabel>(QLatin1String(name))
            .SetCaption(GetRowValue(row, name == QLatin1String("Scarto") ? QStringLiteral("SCARTO") : QLatin1String(name)));
    // Caption and figure are hidden together, and shown again for a later point that has an
    // optical value.
    FBuilder.Find(QStringLiteral("rpBilancioOttico")).SetVisible(row.OpticalPresent);
    FBuilder.Find(QStringLiteral("BILANCIOOTTICO")).SetVisible(row.OpticalPresent);
}

void TTestPointPrint::SetProject(const TProgetto* project) {
    FProject = project;
    // A new project drops the earlier selection, which could point into the old project.
    FSelected = project;
    FSelectedName = project ? project->Name : QString();
}

void TTestPointPrint::ShowObjectInfo(const TBillHolder* object, const QString& name) {
    FSelected = object;
    FSelectedName = name;
}

void TTestPointPrint::AddPortRows(const TPuntoContatto& port, const QString& name, const QString& article,
                                  std::vector<TValoriTestPoint>& rows) {
    // The values common to the port are gathered once and copied into each channel's row. A port
    // with three channels, one of them inactive, gives two rows with the same name, which the
    // report keeps in one group.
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
        // A port without active channels still gets one row, so that it appears in the report. Its
        // spread goes back to "--" because a list of inactive channels may have set a text.
        // Nothing uses base afterwards, so it can be moved.
        base.Spread = QStringLiteral("--");
        rows.push_back(std::move(base));
    }
}

namespace {

QString ArticleText(const TDispositivo* device) {
    // No device gives no text at all, rather than a caption with an empty article.
    if (!device) return QString();
    return CaptionText(407).replace(QLatin1String("<ARTICOLO>"), device->GetArticle());
}

// The test points of the chosen object, frozen copies left out, by name without regard to case.
std::vector<const TTestPoint*> ScopeTestPoints(const TProgetto& project, const TBillHolder* scope) {
    std::vector<const TFoglio*> sheets;
    // The project is recognised by address, the others by type. A null scope matches none of them
    // and gives no points.
    if (scope == static_cast<const TBillHolder*>(&project)) {
        for (const TFoglio* sheet : project.GetAllSheets()) sheets.push_back(sheet);
    } else if (const auto* group = dynamic_cast<const TGruppoFogli*>(scope)) {
        for (const TFoglio* sheet : group->CollectSheets()) sheets.push_back(sheet);
    } else if (const auto* sheet = dynamic_cast<const TFoglio*>(scope)) {
        sheets.push_back(sheet);
    }
    std::vector<const TTestPoint*> points;
    for (const TFoglio* sheet : sheets)
        for (const TTestPoint* point : sheet->GetTestPoints()) points.push_back(point);
    // Stable, so points whose names differ only in case, such as tp1 and TP1, stay in the order
    // the sheets gave them.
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
        // The old record count must go with the old rows, or the pipeline would run over records
        // that no longer exist.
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
        // Here the selected object does not narrow the rows. Devices with equal numbers keep the
        // project's order.
        std::vector<TDispositivo*> devices = project.GetUnfrozenDevices();
        std::stable_sort(devices.begin(), devices.end(),
                         [](const TDispositivo* a, const TDispositivo* b) { return a->DeviceNumber < b->DeviceNumber; });
        for (const TDispositivo* device : devices) {
            if (!device->Points) continue;
            const QString article = ArticleText(device);
            const std::vector<TPuntoContatto*> ports = device->Points->GetPointsInNumberingOrder();
            for (size_t r = 0; r < ports.size(); ++r) {
                // The letter follows the port's position in numbering order: for device 12 the
                // third port has r = 2 and gives 12 and c.
                const QString name = CaptionText(401)
                                         .replace(QLatin1String("<PROGRESSIVEID>"), QString::number(device->DeviceNumber))
                                         .replace(QLatin1String("<PUNTO>"), QString(QChar(u'a' + int(r))));
                AddPortRows(*ports[r], name, article, FRows);
            }
        }
    }

    // These texts are set at each build, so changes to the user data or the project since the last
    // print are taken in.
    const TPrintUserData user = FEnvironment.CurrentUserData();
    SetCompanyTexts(FBuilder, user, QStringLiteral("contatto"));
    FBuilder.Get<TrpMemo>(QStringLiteral("lbDescrizioneProgettoReport1")).SetLines(project.Description.split(u'\n'));
    FBuilder.Get<TrpLabel>(QStringLiteral("lbDataReport1")).SetCaption(LastModifiedText(project));
    SetReportLogo(FBuilder.Get<TrpImage>(QStringLiteral("logoReport1")), user.LogoFile);

    Connessione().SetInitialIndex(0);
    // Set last, when the rows are complete; the result tells whether there are records to print.
    Connessione().SetRecordCount(int(FRows.size()));
    return !FRows.empty();
}

bool TTestPointPrint::PrintReport(TrpDeviceChoice device) {
    // BuildRows runs before PrintPrepared is entered, as its result is an argument; without rows
    // that argument is false, and 70 is the number of the message for this case.
    return PrintPrepared(BuildRows(), device, 70, FProject);
}
