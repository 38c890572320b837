// ondatool project: project files (".qmx") opened as the program opens them, over the libraries
// of the program's data folder (without drawings, but for the dump and the calculation).
//
//   project dump FILE.qmx               the project: its fields, the tree of groups and sheets
//                                       with devices, cables, labels and test points, every
//                                       bill of materials, the price overrides, the embedded
//                                       catalogue items and the project's own library
//   project calc FILE.qmx [--json]      the project opened with its sheets drawn and
//                                       calculated by its calculation view; printed as
//                                       "ondatool calc" prints a network
//   project roundtrip FILE.qmx OUT.qmx  opened and saved again as OUT.qmx; tells whether the
//                                       two files are equal but for the save time
//
// Exit codes: 0 done (roundtrip: equal), 1 a file, library or calculation failure (roundtrip:
// the files differ), 2 wrong usage.

#include "Commands.h"

#include "CalcResults.h"
#include "DateTime.h"
#include "FileAccess.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Libreria.h"
#include "OpenedProject.h"
#include "PercorsoCavo.h"
#include "ProgettoFile.h"
#include "StreamUtil.h"
#include "TestPoint.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

// ---- opening ---------------------------------------------------------------------------------

// Opens the file for the subcommand (drawn: its sheets with their drawings).
bool Open(const QString& command, const QString& path, TOpenedProject& opened, QTextStream& err,
          bool drawn = false) {
    return OpenProjectFile(QStringLiteral("project ") + command, path, opened, err, drawn);
}

// ---- dump ------------------------------------------------------------------------------------

QString DateText(double number) {
    return number == 0 ? QStringLiteral("-")
                       : NumberToDateTime(number).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString QuotedOneLine(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) +
           QLatin1Char('\'');
}

// A device as "#NUMBER CODE" and a port as "#NUMBER.PORT" (ports counted from 1).
QString DeviceName(const TDispositivo& device) {
    return QLatin1Char('#') + QString::number(device.DeviceNumber) + QLatin1Char(' ') + device.Code;
}

// A port as "#device.port" (the port counted from 1); "?" for none.
QString PortName(const TPuntoContatto* port) {
    const TDispositivo* device = port ? port->GetDevice() : nullptr;
    if (!device) return QStringLiteral("?");
    return QLatin1Char('#') + QString::number(device->DeviceNumber) + QLatin1Char('.') +
           QString::number(device->Points->IndexOf(port) + 1);
}

// A cable end: the port its drawn path reaches; for a cable without drawing, the port of the
// device its path record names at the record's place (a turned device without its drawing keeps
// its ports where the library has them, so its ends are only known from the drawing).
QString EndName(const TFoglio& sheet, const TCavo& cable, bool first) {
    if (!cable.Path.empty()) return PortName(first ? cable.FirstPort() : cable.LastPort());
    const auto* end = dynamic_cast<const TParamPuntoContatto*>(
        (first ? cable.PathRecords.front() : cable.PathRecords.back()).get());
    if (!end || end->DeviceIndex < 0 || end->DeviceIndex >= sheet.Devices().Count())
        return QStringLiteral("?");
    const TDispositivo& device = sheet.Devices().Item(end->DeviceIndex);
    const TPuntoContatto* port = end->Point() ? device.Points->FindByPositionAndKind(*end->Point()) : nullptr;
    return port ? PortName(port) : QLatin1Char('#') + QString::number(device.DeviceNumber) + QStringLiteral(".?");
}

void DumpBill(const TListaMateriali& bill, const QString& indent, QTextStream& out) {
    if (bill.LibraryArticles().empty() && bill.CustomProducts().empty()) return;
    out << indent << "bill of materials:\n";
    for (const auto& entry : bill.LibraryArticles())
        out << indent << "  " << entry->Quantity << " x "
            << (entry->Kind == bkCableArticle ? "cable " : "device ") << entry->Code << ' '
            << entry->LibraryId << '\n';
    for (const auto& entry : bill.CustomProducts())
        out << indent << "  " << entry->Quantity << " x "
            << (entry->Kind == bkLabour ? "labour " : "product ") << entry->Identity << '\n';
}

void DumpSheet(const TFoglio& sheet, const QString& indent, QTextStream& out) {
    out << indent << "sheet " << QuotedOneLine(sheet.Name) << (sheet.IsFrozen() ? " (frozen)" : "") << ": "
        << sheet.Devices().Count() << " devices, " << sheet.Cables().Count()
        << " cables, scale 1:" << sheet.Scale << ", quantities x" << sheet.QuantityMultiplier << '\n';
    for (const auto& device : sheet.Devices()) {
        out << indent << "  device " << DeviceName(*device) << ' ' << QuotedOneLine(device->GetArticle()) << " ("
            << device->ClassName() << ") at " << device->X << ',' << device->Y;
        if (device->DeviceLabel) out << ", label " << QuotedOneLine(device->DeviceLabel->GetText());
        out << '\n';
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            if (!port.ConnectorCode().isEmpty())
                out << indent << "    port " << i + 1 << " connector " << port.ConnectorCode() << '\n';
        }
    }
    for (const auto& cable : sheet.Cables()) {
        out << indent << "  cable " << cable->Code << " (" << cable->ClassName() << ") ";
        if (cable->Path.empty() && cable->PathRecords.empty())
            out << "without path";
        else
            out << EndName(sheet, *cable, true) << " - " << EndName(sheet, *cable, false);
        out << ", "
            << (cable->Length == TCavo::LengthNotEntered
                    ? QStringLiteral("length not entered")
                    : QString::number(cable->Length) + QStringLiteral(" m"));
        if (!cable->Valid) out << ", not valid";
        if (cable->Label) out << ", label " << QuotedOneLine(cable->Label->GetText());
        out << '\n';
    }
    for (const TTestPoint* point : sheet.GetTestPoints()) {
        out << indent << "  test point " << QuotedOneLine(point->Name) << " on " << PortName(point->Point)
            << (point->ShowValues ? ", showing values" : "") << '\n';
    }
    DumpBill(sheet.Materials(), indent + QStringLiteral("  "), out);
}

void DumpGroup(const TGruppoFogli& group, const QString& indent, QTextStream& out) {
    out << indent << "group " << QuotedOneLine(group.Name) << '\n';
    for (const auto& sub : group.SubGroups())
        DumpGroup(*sub, indent + QStringLiteral("  "), out);
    for (const auto& sheet : group.Sheets())
        DumpSheet(*sheet, indent + QStringLiteral("  "), out);
    DumpBill(group.Materials(), indent + QStringLiteral("  "), out);
}

// Where an embedded article comes from: the project's own library (and which group) or the
// loaded library that holds it.
QString SourceOf(const TProgettoFile& project, const TArticoloLibreria& item) {
    const TLibreria* own = project.ProjectLibrary();
    if (own)
        for (const TListGruppiLibreria* groups : {own->DeviceGroups.get(), own->CableGroups.get()})
            for (int g = 0; g < groups->Count(); ++g) {
                bool held = false;
                if (const auto* devices = dynamic_cast<const TGruppoDispositivi*>(&groups->Item(g)))
                    held = devices->Items->IndexOf(dynamic_cast<const TDispositivoLibreria*>(&item)) >= 0;
                if (const auto* cables = dynamic_cast<const TGruppoCavi*>(&groups->Item(g)))
                    held = held || cables->Items->IndexOf(dynamic_cast<const TCavoLibreria*>(&item)) >= 0;
                if (held)
                    return g == plgMissing
                               ? QStringLiteral("project library, missing here")
                               : QStringLiteral("project library, differs from the installed one");
            }
    for (int i = 0; i < project.Libraries()->Count(); ++i) {
        const TLibreria& library = project.Libraries()->Item(i);
        if (library.FindDevice(item.Code) == &item || library.FindCable(item.Code) == &item)
            return QStringLiteral("installed in ") + QuotedOneLine(library.ShortDescription);
    }
    return QStringLiteral("?");
}

template <class TItems>
void DumpEmbedded(const TProgettoFile& project, const char* kind, const TItems& items, QTextStream& out) {
    for (const auto& used : items)
        out << "  " << kind << ' ' << used.Code << ' ' << used.LibraryId << ' ' << used.Item->ClassName()
            << ' ' << QuotedOneLine(used.Item->Article) << ", " << SourceOf(project, *used.Item) << '\n';
}

int Dump(const QString& path, QTextStream& out, QTextStream& err) {
    TOpenedProject opened;
    if (!Open(QStringLiteral("dump"), path, opened, err, true)) return 1;
    const TProgettoFile& p = *opened.Project;
    out << "project " << QuotedOneLine(p.Name) << ", release " << QuotedOneLine(p.Release) << ", author "
        << QuotedOneLine(p.Author) << '\n'
        << "description " << QuotedOneLine(p.Description) << '\n'
        << "created " << DateText(p.CreationDate) << ", saved " << DateText(p.SaveDate) << '\n'
        << "currency " << p.Currency().Code << " (" << p.Currency().Decimals << " decimals), factor "
        << p.ConversionFactor << (p.UseDefaultCurrency ? ", the default currency" : "") << "; installation "
        << QuotedOneLine(p.InstallationCurrency) << ' ' << QuotedOneLine(p.InstallationNation) << '\n'
        << "device numbers up to " << p.DeviceNumberCounter()
        << (p.IsModified() ? "; modified on opening" : "") << "\n\n";
    out << "groups and sheets:\n";
    for (const auto& group : p.Groups())
        DumpGroup(*group, QStringLiteral("  "), out);
    DumpBill(p.Materials(), QString(), out);
    if (p.PriceList().Count() > 0) out << "price overrides:\n";
    for (int i = 0; i < p.PriceList().Count(); ++i) {
        const TPrezziProdotto& price = p.PriceList().Item(i);
        out << "  " << price.Code << ' ' << price.Library << ": list " << QuotedOneLine(price.KeptListPrice)
            << ", purchase " << QuotedOneLine(price.NetPurchasePrice) << ", selling "
            << QuotedOneLine(price.NetSellingPrice) << ", margin " << QuotedOneLine(price.Margin) << ", discount "
            << QuotedOneLine(price.ListDiscount) << '\n';
    }
    out << "custom products: " << p.CustomProducts().AdditionalProducts.Count() << " additional products, "
        << p.CustomProducts().Labour.Count() << " labour items; activities: " << p.Activities().Count()
        << '\n';
    out << "embedded items:\n";
    try {
        DumpEmbedded(p, "device", p.CollectUsedDeviceItems(), out);
        DumpEmbedded(p, "cable", p.CollectUsedCableItems(), out);
    } catch (const EOndaError& e) {
        out << "  an article in use is in no library"
            << (e.Message().isEmpty() ? QString() : ": " + e.Message()) << '\n';
    }
    if (const auto* superseded = opened.Project->GetSupersededItems(); superseded && !superseded->empty())
        out << "installed items superseded by the project's own: " << superseded->size() << '\n';
    return 0;
}

// ---- calc ------------------------------------------------------------------------------------

int Calc(const QString& path, bool json, QTextStream& out, QTextStream& err) {
    TOpenedProject opened;
    if (!Open(QStringLiteral("calc"), path, opened, err, true)) return 1;
    // Only what the calculation shows.
    const size_t before = opened.Environment.Messages.Shown().size();
    const bool calculated = CalculateProject(*opened.Project, opened.Environment.Messages);
    const std::vector<TShownMessage> shown(opened.Environment.Messages.Shown().begin() + qsizetype(before),
                                           opened.Environment.Messages.Shown().end());
    const TCalculationResults results = ResultsOf(
        *opened.Project, opened.Project->Name, calculated,
        [](const TDispositivo& device) { return QLatin1Char('D') + QString::number(device.DeviceNumber); },
        shown);
    if (json)
        PrintCalculationJson(results, out);
    else
        PrintCalculationText(results, out);
    out.flush();
    if (!calculated) {
        err << "project calc: " << path << ": the calculation failed\n";
        return 1;
    }
    return AllNumbers(results, QStringLiteral("project calc: ") + path, err) ? 0 : 1;
}

// ---- roundtrip -------------------------------------------------------------------------------

// The position of the save time's field (tag 6) in a project record; -1 when the record does
// not get that far.
qsizetype SaveTimeOffset(const QByteArray& record) {
    TMemoryStream in(record);
    try {
        StreamUtil::ReadHeader(in, TProgetto::ClassName());
        StreamUtil::ReadTaggedString(3, in);
        StreamUtil::ReadTaggedString(4, in);
        StreamUtil::ReadTaggedDateTime(5, in);
        return qsizetype(in.Position());
    } catch (const EOndaError&) {
        return -1;
    }
}

int Roundtrip(const QString& path, const QString& target, QTextStream& out, QTextStream& err) {
    TOpenedProject opened;
    if (!Open(QStringLiteral("roundtrip"), path, opened, err)) return 1;
    // The file opened is a project file, no larger than any.
    const QByteArray before = ReadWholeFile(path, TProgettoFile::MaxFileBytes);
    if (!opened.Project->SaveToFile(target)) {
        err << "project roundtrip: " << target << " cannot be written"
            << opened.Environment.Messages.LastShown() << '\n';
        return 1;
    }
    opened.Project.reset();
    const QByteArray after = ReadWholeFile(target, TProgettoFile::MaxFileBytes);
    // The save time's field: its tag and the 10 bytes of the real.
    const qsizetype at = SaveTimeOffset(after);
    const qsizetype field = 1 + StreamUtil::RealWidth;
    const bool equal = at >= 0 && at == SaveTimeOffset(before) && before.size() == after.size() &&
                       before.left(at) == after.left(at) && before.mid(at + field) == after.mid(at + field);
    if (equal) {
        out << "wrote " << target << ": " << after.size() << " bytes, equal to " << path
            << " but for the save time\n";
        return 0;
    }
    // The first byte that differs outside the save time.
    qsizetype first = 0;
    while (first < std::min(before.size(), after.size()) &&
           (before[first] == after[first] || (at >= 0 && first >= at && first < at + field)))
        ++first;
    out << "wrote " << target << ": " << after.size() << " bytes; it differs from " << path << " ("
        << before.size() << " bytes) from byte " << first << '\n';
    return 1;
}

// ---- the command -----------------------------------------------------------------------------

int Project(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(0);
    if (sub == QLatin1String("dump") && args.size() == 2) return Dump(args[1], out, err);
    if (sub == QLatin1String("calc") &&
        (args.size() == 2 || (args.size() == 3 && args[2] == QLatin1String("--json"))))
        return Calc(args[1], args.size() == 3, out, err);
    if (sub == QLatin1String("roundtrip") && args.size() == 3) return Roundtrip(args[1], args[2], out, err);
    err << "usage: ondatool project dump FILE.qmx | calc FILE.qmx [--json] | roundtrip FILE.qmx OUT.qmx\n";
    return 2;
}

const TCommandRegistrar
    ProjectRegistrar("project", "dump FILE.qmx | calc FILE.qmx [--json] | roundtrip FILE.qmx OUT.qmx",
              "a project file opened over the libraries of the data folder: dump prints its "
              "tree, bills of materials and embedded items; calc calculates its sheets and "
              "prints them as calc does; roundtrip saves it again and compares the two files",
              Project, TCommandNeeds::Gui);

} // namespace
