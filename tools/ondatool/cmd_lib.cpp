// ondatool lib: the shipped catalogue.
//
// lib build SRCDIR OUTDIR reads the catalogue's source data (SRCDIR/QMLib2.json, the main
// catalogue, and SRCDIR/QMTools.json, the graphic tools), builds the libraries with their
// symbols, checks every item and the role of each library (its identity, the main catalogue's
// mark, the tools' tool items), and only when both pass writes OUTDIR/QMLib2.dat and
// OUTDIR/QMTools.dat, each replaced in one piece. Each file is then read back and checked
// again. A SRCDIR/QMLib1.json is built into OUTDIR/QMLib1.dat the same way, as a conversion
// library of older schemas (its identity and the mark conversionLibrary); none is shipped, the
// tests build their own. A SRCDIR with QMLib1.json and no QMLib2.json builds that one alone.
//
// lib dump [--json] FILE.dat prints a library file: its header and its group trees in walk
// order, one line an item; with --json the whole library with every item whole.

#include "Commands.h"

#include "CatalogueSource.h"
#include "JCad.h"
#include "Libreria.h"

#include <QDir>
#include <QJsonDocument>
#include <vector>

namespace {

// The library files the program requires beside itself, with their identity and role.
struct TShippedLibrary {
    QString Name;
    QString Guid;
    bool MainCatalogue;
    bool Tools;
    bool Conversion = false;
};

// The conversion library of older schemas, built when its source data is there.
const TShippedLibrary ConversionLibraryRole{QStringLiteral("QMLib1"), LibraryIds::Conversion, false, false, true};

const std::vector<TShippedLibrary>& ShippedLibraries() {
    static const std::vector<TShippedLibrary> libraries{
        {QStringLiteral("QMLib2"), LibraryIds::MainCatalogue, true, false},
        {QStringLiteral("QMTools"), LibraryIds::Tools, false, true},
    };
    return libraries;
}

int CountGroups(const TListGruppiLibreria& groups) {
    int count = groups.Count();
    for (const auto& group : groups)
        count += CountGroups(*group->SubGroups);
    return count;
}

// The library keeps the role the program gives its file.
void CheckRole(const TLibreria& library, const TShippedLibrary& role, const QString& fileName) {
    const auto fail = [&](const QString& what) {
        throw ECatalogueSource(QStringLiteral("%1: %2").arg(fileName, what));
    };
    if (library.Guid != role.Guid) fail(QStringLiteral("the library's guid must be %1").arg(role.Guid));
    if (library.IsMainCatalogue != role.MainCatalogue)
        fail(role.MainCatalogue ? QStringLiteral("the main catalogue lacks its mark (mainCatalogue)")
                                : QStringLiteral("only the main catalogue carries the mark mainCatalogue"));
    if (library.IsConversionLibrary != role.Conversion)
        fail(role.Conversion ? QStringLiteral("the conversion library lacks its mark (conversionLibrary)")
                             : QStringLiteral("a shipped library is no conversion library"));
    if (library.HasToolItems() != role.Tools)
        fail(role.Tools ? QStringLiteral("the graphic tools have no tool items")
                        : QStringLiteral("the main catalogue holds tool items"));
}

QString Summary(const TLibreria& library) {
    return QStringLiteral("'%1', %2 device items (%3 without connectors) and %4 cable items in %5 groups")
        .arg(library.ShortDescription)
        .arg(library.CountDevices())
        .arg(library.CountDevicesWithoutConnectors())
        .arg(library.CountCables())
        .arg(CountGroups(*library.DeviceGroups) + CountGroups(*library.CableGroups));
}

int Build(const QString& sourceDir, const QString& outputDir, QTextStream& out) {
    // A hidden sheet drawing lends its figures to the symbols.
    TJCad drawing(nullptr, nullptr, nullptr, nullptr);
    std::vector<TShippedLibrary> roles;
    const QDir folder(sourceDir);
    const bool conversion = folder.exists(ConversionLibraryRole.Name + QStringLiteral(".json"));
    if (!conversion || folder.exists(ShippedLibraries()[0].Name + QStringLiteral(".json"))) roles = ShippedLibraries();
    if (conversion) roles.push_back(ConversionLibraryRole);
    std::vector<std::unique_ptr<TLibreria>> libraries;
    for (const TShippedLibrary& role : roles) {
        const QString source = role.Name + QStringLiteral(".json");
        std::unique_ptr<TLibreria> library =
            ReadCatalogueSourceFile(QDir(sourceDir).filePath(source), drawing);
        CheckRole(*library, role, source);
        libraries.push_back(std::move(library));
    }
    if (!QDir().mkpath(outputDir))
        throw EOndaError(QStringLiteral("cannot create the folder %1").arg(outputDir));
    for (size_t i = 0; i < libraries.size(); ++i) {
        const QString name = roles[i].Name + QStringLiteral(".dat");
        const QString path = QDir(outputDir).filePath(name);
        libraries[i]->SaveToFile(path);
        // What the program will read: the file whole, every item keeping the rules.
        TLibraryRead read = TLibreria::LoadFromFile(path);
        if (!read.IsComplete())
            throw EOndaError(QStringLiteral("%1 does not read back whole: %2").arg(path, read.Error));
        CheckCatalogue(*read.Library, name);
        CheckRole(*read.Library, roles[i], name);
        if (read.Library->CountDevices() != libraries[i]->CountDevices() ||
            read.Library->CountCables() != libraries[i]->CountCables())
            throw EOndaError(QStringLiteral("%1 reads back with other item counts").arg(path));
        out << "wrote " << path << ": " << Summary(*read.Library) << '\n';
    }
    return 0;
}

void PrintGroups(const TListGruppiLibreria& groups, int depth, QTextStream& out) {
    const QString indent(2 * depth, QLatin1Char(' '));
    if (groups.Count() == 0 && depth == 1) out << indent << "(none)\n";
    for (const auto& group : groups) {
        out << indent << "[" << group->Name << "]";
        if (!group->Description.isEmpty()) out << " " << group->Description;
        out << '\n';
        PrintGroups(*group->SubGroups, depth + 1, out);
        const QString itemIndent(2 * (depth + 1), QLatin1Char(' '));
        const auto line = [&](const TArticoloLibreria& item, const QString& kind, const QString& extra) {
            out << itemIndent << item.Code << " | " << kind << " | " << item.Article << " | "
                << QString::number(item.ListPrice, 'f', 2) << extra << '\n';
        };
        if (const auto* devices = dynamic_cast<const TGruppoDispositivi*>(group.get()))
            for (const auto& item : *devices->Items)
                line(*item, SourceDeviceKindNames().value(item->Kind),
                     QStringLiteral(" | %1 ports").arg(item->PointDefs->Count()));
        if (const auto* cables = dynamic_cast<const TGruppoCavi*>(group.get()))
            for (const auto& item : *cables->Items)
                line(*item, SourceCableKindNames().value(item->Kind),
                     QStringLiteral(" | %1 conductors").arg(item->GetConductorCount()));
    }
}

void PrintLibrary(const TLibreria& library, QTextStream& out) {
    out << "library: " << library.ShortDescription << '\n'
        << "guid: " << library.Guid << '\n'
        << "description: " << library.Description << '\n'
        << "author: " << library.Author << '\n'
        << "version: " << library.Version << '\n'
        << "created: " << DateTimeText(library.Created) << '\n'
        << "modified: " << DateTimeText(library.Modified) << '\n'
        << "main catalogue: " << (library.IsMainCatalogue ? "yes" : "no") << '\n'
        << "conversion library: " << (library.IsConversionLibrary ? "yes" : "no") << '\n'
        << "currency: " << library.Currency << '\n'
        << "nation: " << library.Nation << '\n'
        << "aux number: " << library.AuxNumber << ", aux flag: " << (library.AuxFlag ? "yes" : "no") << '\n'
        << "items: " << library.CountDevices() << " devices (" << library.CountDevicesWithoutConnectors()
        << " without connectors), " << library.CountCables() << " cables\n"
        << "device groups:\n";
    PrintGroups(*library.DeviceGroups, 1, out);
    out << "cable groups:\n";
    PrintGroups(*library.CableGroups, 1, out);
}

int Dump(const QString& path, bool json, QTextStream& out, QTextStream& err) {
    const TLibraryRead read = TLibreria::LoadFromFile(path);
    if (read.State == TLibraryReadState::NotOpened) {
        err << "lib dump: cannot open " << path << ": " << read.Error << '\n';
        return 1;
    }
    if (!read.IsComplete()) {
        err << "lib dump: " << path << " is damaged" << (read.Error.isEmpty() ? "" : ": ") << read.Error
            << '\n';
        return 1;
    }
    if (json)
        out << QJsonDocument(LibraryToJson(*read.Library)).toJson(QJsonDocument::Indented);
    else
        PrintLibrary(*read.Library, out);
    return 0;
}

int Lib(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString usage =
        QStringLiteral("usage: ondatool lib build SRCDIR OUTDIR | lib dump [--json] FILE.dat\n");
    if (args.size() == 3 && args[0] == QLatin1String("build")) {
        try {
            return Build(args[1], args[2], out);
        } catch (const EOndaError& e) {
            err << "lib build: " << e.Message() << '\n';
            return 1;
        }
    }
    if (args.size() == 2 && args[0] == QLatin1String("dump")) return Dump(args[1], false, out, err);
    if (args.size() == 3 && args[0] == QLatin1String("dump") && args[1] == QLatin1String("--json"))
        return Dump(args[2], true, out, err);
    err << usage;
    return 2;
}

const TCommandRegistrar LibRegistrar("lib", "build SRCDIR OUTDIR | dump [--json] FILE.dat",
                                  "builds the shipped library files from their source data; prints a library "
                                  "file's header and group tree (--json: every item whole)",
                                  Lib);

} // namespace
