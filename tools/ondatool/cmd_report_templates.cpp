// ondatool report-templates FILE.rtm... [--save NAME]: the report engine's template dialogs over
// a pipeline of templates kept in memory, a record a file (named by the file's base name,
// holding its bytes in a BLOB field). Without --save the template dialog picks a template to
// open, which is loaded into a report from the pipeline: each item of its definition that cannot
// be read is put to the template error dialog (Ignore, Cancel, Ignore All), a record that holds
// no definition is named there; the tool prints "opened NAME: N bands, M components", "cancelled"
// or the load's error. With --save the dialog asks for a name to save under (NAME to start with)
// and prints "save as NAME" or "cancelled"; nothing is written (a pipeline has no write
// operation).

#include "Commands.h"
#include "ReportPrintCommand.h"

#include "Band.h"
#include "FileAccess.h"
#include "JITPipeline.h"
#include "OndaError.h"
#include "QtPrinters.h"
#include "ReportForms.h"

#include <QFileInfo>

namespace {

int TemplatesUsage(QTextStream& err) {
    err << "usage: ondatool report-templates FILE.rtm... [--save NAME]\n";
    return 2;
}

int ReportTemplates(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files = args;
    QString saveName;
    bool save = false;
    const qsizetype at = files.indexOf(QStringLiteral("--save"));
    if (at >= 0) {
        if (at + 1 >= files.size()) return TemplatesUsage(err);
        save = true;
        saveName = files[at + 1];
        files.remove(at, 2);
    }
    if (files.isEmpty()) return TemplatesUsage(err);
    QStringList names;
    QList<QByteArray> bodies;
    for (const QString& file : files) {
        if (file.startsWith(QLatin1String("--"))) return TemplatesUsage(err);
        try {
            bodies << ReadWholeFile(file, MaxDefinitionFileBytes);
        } catch (const EOndaError& e) {
            err << "ondatool: report-templates: " << e.Message() << '\n';
            return 1;
        }
        names << QFileInfo(file).completeBaseName();
    }
    TrpOwner form;
    TrpJITPipeline templates(&form);
    templates.SetName(QStringLiteral("plTemplates"));
    templates.DefineField(QStringLiteral("NAME"), dtString, 60);
    templates.DefineField(QStringLiteral("TEMPLATE"), dtBLOB, 0);
    templates.SetRecordCount(int(names.size()));
    templates.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        if (field == QLatin1String("NAME")) value = TrpVariant(names.value(templates.CurrentIndex()));
    };
    templates.OnGetFieldAsPicture = [&](const QString&) { return bodies.value(templates.CurrentIndex()); };

    RegisterToolReportForms();
    std::unique_ptr<TrpCustomTemplateDialog> dialog = CreateReportForm<TrpCustomTemplateDialog>(TrpFormKind::TemplateDialog);
    if (!dialog) {
        err << "ondatool: report-templates: no template dialog is registered\n";
        return 1;
    }
    dialog->SetDataPipeline(&templates);
    dialog->Model.NameField = QStringLiteral("NAME");
    dialog->Model.Mode = save ? tdmSave : tdmOpen;
    dialog->SetTemplateName(saveName);
    if (dialog->ShowModal() != rpModalOk) {
        out << "cancelled\n";
        return 0;
    }
    const QString chosen = dialog->GetTemplateName();
    if (save) {
        out << "save as " << chosen << '\n';
        return 0;
    }
    const TrpSystemPrinterList printers;
    TrpReport report(printers, &form);
    report.SetName(QStringLiteral("rpTemplate"));
    TrpReportTemplate& t = report.Template();
    t.SaveTo = stDatabase;
    t.DatabaseSettings = {&templates, chosen, QStringLiteral("NAME"), QStringLiteral("TEMPLATE")};
    try {
        t.Load();
    } catch (const EOndaError& e) {
        err << "ondatool: report-templates: " << e.Message() << '\n';
        return 1;
    }
    int components = 0;
    for (int b = 0; b < report.BandCount(); ++b)
        components += report.Bands(b)->ObjectCount();
    out << "opened " << chosen << ": " << report.BandCount() << " bands, " << components << " components\n";
    return 0;
}

const TCommandRegistrar ReportTemplatesRegistrar(
    "report-templates", "FILE.rtm... [--save NAME]",
    "the report engine's template dialog over a list of definitions in memory (one template a file, named "
    "by the file): a template chosen is opened into a report, each item it cannot read put to the template "
    "error dialog; or (--save) a name to save under chosen",
    &ReportTemplates, TCommandNeeds::ShownWidgets);

} // namespace
