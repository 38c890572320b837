#include "ReportBuilder.h"

#include "Band.h"
#include "DataFolders.h"
#include "Definition.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Report.h"
#include "TextComponents.h"

TrpReportBuilder::TrpReportBuilder(const TrpPrinterList& printers, const QString& name)
    : FOwner(std::make_unique<TrpOwner>()) {
    // The page, units, passes and the rest come with the layout (Load).
    FReport = std::make_unique<TrpReport>(printers, FOwner.get());
    FReport->SetName(name);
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

void TrpReportBuilder::Load(const QString& fileName, const std::vector<TRequired>& required,
                            std::initializer_list<std::pair<const char*, int>> captions) {
    FLayoutFile = fileName;
    std::vector<TrpDataPipeline*> pipelines;
    for (const auto& pipeline : FPipelines)
        pipelines.push_back(pipeline.get());
    try {
        LoadReportDefinitionFile(*FReport, fileName, pipelines);
    } catch (const EOndaError& error) {
        // The loader's message may name the file already.
        QString why = error.Message();
        if (why.startsWith(fileName + QStringLiteral(": "))) why.remove(0, fileName.size() + 2);
        // The program's own words (message 129, "cannot load the file"), then the engine's.
        throw EOndaError(MessageText(129) + QLatin1Char(' ') + fileName + LineBreak + why);
    }
    // The print dialog offers a PDF file (a desktop without a printer prints that way), and no
    // text file: these forms print pages, not records. Set after the layout, whose loading starts
    // from a report's defaults.
    FReport->AllowPrintToPdf = true;
    // The copies are the application printer's, which each print copies into the report: a
    // count the layout stores is never printed.
    FReport->PrinterSetup().SetCopies(1);
    for (const TRequired& item : required) {
        const auto* component = dynamic_cast<TrpComponent*>(FOwner->FindComponent(QLatin1String(item.Name)));
        if (!component || !item.IsOfClass(component))
            throw EOndaError(QStringLiteral("The print layout %1 lacks the component %2 of its kind")
                                 .arg(fileName, QLatin1String(item.Name)));
    }
    for (const auto& [name, caption] : captions)
        Get<TrpLabel>(QLatin1String(name)).SetCaption(CaptionText(caption));
}

bool TrpReportBuilder::Has(const QString& name) const {
    return dynamic_cast<TrpComponent*>(FOwner->FindComponent(name)) != nullptr;
}

TrpComponent& TrpReportBuilder::Find(const QString& name) const {
    if (auto* component = dynamic_cast<TrpComponent*>(FOwner->FindComponent(name))) return *component;
    throw EOndaError(QStringLiteral("The print layout %1 has no component %2").arg(FLayoutFile, name));
}

TrpGroup& TrpReportBuilder::Group(const QString& name) const {
    if (auto* group = dynamic_cast<TrpGroup*>(FOwner->FindComponent(name))) return *group;
    throw EOndaError(QStringLiteral("The print layout %1 has no group %2").arg(FLayoutFile, name));
}

TrpBand& TrpReportBuilder::GroupHeader(const QString& name) const {
    if (TrpBand* band = Group(name).HeaderBand()) return *band;
    throw EOndaError(
        QStringLiteral("The print layout %1 has no header of the group %2").arg(FLayoutFile, name));
}

TrpBand& TrpReportBuilder::GroupFooter(const QString& name) const {
    if (TrpBand* band = Group(name).FooterBand()) return *band;
    throw EOndaError(
        QStringLiteral("The print layout %1 has no footer of the group %2").arg(FLayoutFile, name));
}

void TrpReportBuilder::WrongClass(const QString& name) const {
    throw EOndaError(
        QStringLiteral("The print layout %1 has the component %2 of another class").arg(FLayoutFile, name));
}

QString PrintLayoutFile(const QString& name, const QString& folder) {
    return (folder.isEmpty() ? ProgramDataFolder() + QStringLiteral("print/") : folder) + name;
}
