// ondatool report get|set REPORT.json OBJECT.PROPERTY [VALUE]: a property of a report read, or
// written and read back, by name through the reflection registry, as report code reaches it.
// OBJECT is "Report" (the report itself) or the component name of an object of the report's
// form; PROPERTY may lead through owned objects ("Report.PrinterSetup.PaperName"). A write goes
// through the property's setter, which may keep the former value (the value read back says);
// the file is never written. A name the class does not know, a read-only property ("Printer")
// or a value that does not convert is refused: exit 1, the report unchanged. Wrong arguments:
// exit 2.

#include "ReportPrintCommand.h"

#include "OndaError.h"
#include "QtPrinters.h"
#include "Reflection.h"

namespace {

int ReportPropertyUsage(QTextStream& err) {
    err << "usage: ondatool report get REPORT.json OBJECT.PROPERTY | set REPORT.json OBJECT.PROPERTY VALUE\n";
    return 2;
}

// The value as the tool shows it: an object property by its class.
QString ShownValue(const TrfClass& rtti, void* handle, const QString& property) {
    TrfPropRec rec;
    if (rtti.GetPropRec(property, rec) && rec.DataType == rtClass)
        return QStringLiteral("(%1)").arg(rec.ClassType.isEmpty() ? QStringLiteral("object") : rec.ClassType);
    return rtti.GetPropText(handle, property);
}

} // namespace

int ReportPropertyCommand(const QString& mode, const QStringList& args, QTextStream& out, QTextStream& err) {
    const bool set = mode == QLatin1String("set");
    if (args.size() != (set ? 3 : 2) || args[0].startsWith(QLatin1String("--"))) return ReportPropertyUsage(err);
    const QString& path = args[1];
    const qsizetype dot = path.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= path.size()) return ReportPropertyUsage(err);
    const QString objectName = path.left(dot);
    const QString property = path.mid(dot + 1);

    const TrpSystemPrinterList printers;
    std::optional<TToolReport> loaded = LoadToolReport(args[0], printers, err);
    if (!loaded) return 1;
    TrpProducer& producer = loaded->Producer();
    TrpCommunicator* object = nullptr;
    if (objectName.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0) object = &producer;
    else if (producer.Owner()) object = producer.Owner()->FindComponent(objectName);
    if (!object) {
        err << "ondatool: report: " << args[0] << " has no object " << objectName << '\n';
        return 1;
    }
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*object);
    void* handle = ReflectionHandle(*object);
    void* owned = handle;
    if (!rtti || !rtti->FindProperty(property, owned)) {
        err << "ondatool: report: " << objectName << " (" << object->ClassName() << ") has no property " << property
            << '\n';
        return 1;
    }
    if (set) {
        bool taken = false;
        try {
            taken = rtti->SetPropValue(handle, property, TrpVariant(args[2]));
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << path << ": " << error.Message() << '\n';
            return 1;
        }
        if (!taken) {
            TrfPropRec rec;
            const bool readOnly = rtti->GetPropRec(property, rec) && rec.ReadOnly;
            err << "ondatool: report: " << path << (readOnly ? " is read-only" : " does not take '" + args[2] + "'")
                << '\n';
            return 1;
        }
    }
    out << ShownValue(*rtti, handle, property) << '\n';
    return 0;
}
