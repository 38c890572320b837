// ondatool report save REPORT.json OUT.rtm [--text]: the described report built and saved as a
// report definition, in the binary form or (--text) in the text form; "report save FILE.rtm
// OUT.rtm --data REPORT.json [--text]" saves a definition loaded over a description again.
// ondatool report rtm-dump FILE.rtm: a definition's objects and stored properties, in the text
// form, whichever form the file has.
// A definition is printed over a description's data: "report print|dump|preview FILE.rtm --data
// REPORT.json" (LoadDefinitionOverDescription): the description's pipelines (by component name)
// and its variables' computations (by the variables' user names) are taken, since neither is
// part of a definition.

#include "ReportPrintCommand.h"

#include "Band.h"
#include "Definition.h"
#include "ComponentText.h"
#include "FileAccess.h"
#include "OndaError.h"
#include "QtPrinters.h"
#include "SubReport.h"
#include "Variables.h"

#include <map>

void VisitReportComponents(TrpCustomReport& report, const std::function<void(TrpComponent&)>& visit) {
    for (int b = 0; b < report.BandCount(); ++b) {
        TrpBand* band = report.Bands(b);
        for (int i = 0; i < band->ObjectCount(); ++i) {
            TrpComponent* component = band->Objects(i);
            visit(*component);
            if (auto* sub = dynamic_cast<TrpSubReport*>(component))
                if (sub->Report()) VisitReportComponents(*sub->Report(), visit);
        }
    }
}

namespace {

// Each variable of the report's tree with its place: the user names of the subreports that lead
// to it and its own (a child report numbers its variables afresh).
void VisitVariables(TrpCustomReport& report, const QString& prefix,
                    const std::function<void(TrpVariable&, const QString&)>& visit) {
    for (int b = 0; b < report.BandCount(); ++b)
        for (int i = 0; i < report.Bands(b)->ObjectCount(); ++i) {
            TrpComponent* component = report.Bands(b)->Objects(i);
            if (auto* variable = dynamic_cast<TrpVariable*>(component))
                visit(*variable, prefix + variable->UserName().toLower());
            if (auto* sub = dynamic_cast<TrpSubReport*>(component); sub && sub->Report())
                VisitVariables(*sub->Report(), prefix + sub->UserName().toLower() + QLatin1Char('/'), visit);
        }
}

// Loads a definition over the described report (load reads it with the pipelines), the
// variables' computations taken back by their places (the user names a description gives,
// which a definition stores; their component names are the definition's own); the pipeline
// names no pipeline answers. A variable of the definition that no variable of the description
// stands in place of would print no computation: the definition is refused, naming it.
QStringList LoadOverDescription(TrpDescribedReport& described,
                                const std::function<void(TrpReport&, const std::vector<TrpDataPipeline*>&)>& load) {
    TrpReport& report = described.Report();
    std::map<QString, std::function<void(TrpVariable*, TrpVariant&)>> computations;
    VisitVariables(report, QString(), [&](TrpVariable& variable, const QString& place) {
        computations[place] = variable.OnCalc;
    });
    std::vector<TrpDataPipeline*> pipelines;
    if (TrpOwner* form = report.Owner())
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* pipeline = dynamic_cast<TrpDataPipeline*>(form->Component(i))) pipelines.push_back(pipeline);
    load(report, pipelines);
    QStringList unresolved, unjoined;
    const auto missing = [&](const QString& name) {
        if (!name.isEmpty() && !unresolved.contains(name, Qt::CaseInsensitive)) unresolved.append(name);
    };
    if (!report.DataPipeline()) missing(report.DataPipelineName);
    VisitVariables(report, QString(), [&](TrpVariable& variable, const QString& place) {
        const auto it = computations.find(place);
        if (it == computations.end())
            unjoined << variable.UserName();
        else
            variable.OnCalc = it->second;
    });
    VisitReportComponents(report, [&](TrpComponent& c) {
        if (c.IsDataAware() && !c.DataPipeline()) missing(c.DataPipelineName);
    });
    if (!unjoined.isEmpty())
        throw EOndaError(
            QStringLiteral("the description names no variable %1: the computation of the definition's "
                           "variable cannot be joined")
                .arg(unjoined.join(QStringLiteral(", "))));
    return unresolved;
}

} // namespace

QStringList LoadDefinitionOverDescription(TrpDescribedReport& described, const QString& file) {
    return LoadOverDescription(described, [&](TrpReport& report, const std::vector<TrpDataPipeline*>& pipelines) {
        LoadReportDefinitionFile(report, file, pipelines);
    });
}

QStringList LoadDefinitionBytesOverDescription(TrpDescribedReport& described, const QByteArray& definition) {
    return LoadOverDescription(described, [&](TrpReport& report, const std::vector<TrpDataPipeline*>& pipelines) {
        LoadReportDefinition(report, definition, pipelines);
    });
}

QString TakeDataOption(QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--data"));
    if (at < 0 || at + 1 >= args.size()) return QString();
    const QString file = args[at + 1];
    args.remove(at, 2);
    return file;
}

int ReportSaveCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files = args;
    const bool text = files.removeAll(QStringLiteral("--text")) > 0;
    const QString dataFile = TakeDataOption(files);
    if (files.size() != 2 || files[0].startsWith(QLatin1String("--")) || files[1].startsWith(QLatin1String("--"))) {
        err << "usage: ondatool report save REPORT.json|FILE.rtm --data REPORT.json OUT.rtm [--text]\n";
        return 2;
    }
    const TrpNoPrinterList printers;
    std::optional<TToolReport> loaded = LoadToolReport(files[0], printers, err, dataFile);
    if (!loaded) return 1;
    if (!loaded->Described) {
        err << "ondatool: report: " << files[0] << " describes no report\n";
        return 1;
    }
    try {
        SaveReportDefinition(loaded->Described->Report(), files[1], text);
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    out << "saved the definition of " << files[0] << " to " << files[1] << '\n';
    return 0;
}

int ReportDefinitionDumpCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err << "usage: ondatool report rtm-dump FILE.rtm\n";
        return 2;
    }
    try {
        const QByteArray bytes = ReadWholeFile(args[0], MaxDefinitionFileBytes);
        out << ComponentObjectToText(ReadDefinitionTree(bytes));
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << args[0] << ": " << error.Message() << '\n';
        return 1;
    }
    return 0;
}
