// The reflection registry as a report model's start-up leaves it: every class in registration
// order with its table (stored properties, what is reached by name, methods, events and the hooks
// the stream and the by-name routines use), the enumeration types the tables name, and the
// printable component classes in their groups. The order is part of what a definition and the
// by-name lookups see (of two unrelated reflections of an object the first registered answers),
// so the listing is compared whole against its golden file.
//
// The registry is one per process and fills as tests run, so the listing is taken in a process
// of its own: the test runs its own program again with only itself selected.

#include "ModelReflection.h"
#include "Reflection.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const char* const RegistryListingVariable = "ONDA_REGISTRY_LISTING_OUT";

QString RegistryTypeName(TrfDataType type) {
    static const char* const names[] = {"None",    "Integer", "Single",   "Double", "Extended", "Currency",
                                        "Char",    "String",  "DateTime", "Date",   "Time",     "Boolean",
                                        "Variant", "Pointer", "Class",    "Enum",   "Method"};
    return type <= rtMethod ? QString::fromLatin1(names[type]) : QStringLiteral("?%1").arg(int(type));
}

QString RegistryParams(const std::vector<TrfParamRec>& params) {
    QStringList parts;
    for (const TrfParamRec& p : params) {
        QString part = p.Name + QLatin1Char(':') + RegistryTypeName(p.DataType);
        if (!p.ClassType.isEmpty()) part += QLatin1Char('/') + p.ClassType;
        if (!p.TypeName.isEmpty()) part += QLatin1Char('/') + p.TypeName;
        if (p.IsConst) part += QStringLiteral(":const");
        if (p.IsVar) part += QStringLiteral(":var");
        parts << part;
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString RegistryProperty(const TrfProperty& p, std::set<QString>& enumTypes) {
    QStringList words{QStringLiteral("  property"), p.Name, RegistryTypeName(p.DataType)};
    if (!p.TypeName.isEmpty()) words << QStringLiteral("type=") + p.TypeName;
    if (p.DataType == rtEnum && !p.TypeName.isEmpty()) enumTypes.insert(p.TypeName);
    if (!p.Default.IsUnassigned())
        words << QStringLiteral("default=%1:%2").arg(int(p.Default.Kind())).arg(p.Default.AsString());
    words << (p.ByNameOnly ? QStringLiteral("by-name")
              : p.Stored   ? QStringLiteral("stored")
                           : QStringLiteral("not-stored"));
    const std::pair<bool, const char*> hooks[] = {
        {bool(p.Get), "get"},
        {bool(p.Set), "set"},
        {bool(p.StreamOut), "stream-out"},
        {bool(p.StreamIn), "stream-in"},
        {bool(p.Object), "object"},
        {bool(p.GetObject), "get-object"},
        {bool(p.SetObject), "set-object"},
        {bool(p.GetForeign), "foreign"},
        {bool(p.GetLines), "get-lines"},
        {bool(p.SetLines), "set-lines"},
    };
    for (const auto& [present, name] : hooks)
        if (present) words << QString::fromLatin1(name);
    if (p.Owned) words << QStringLiteral("owned=") + p.Owned->ClassName();
    return words.join(QLatin1Char(' '));
}

// The registry as text, a line an entry.
QByteArray RegistryListing() {
    QStringList lines;
    std::set<QString> enumTypes;
    for (const TrfClass* c : TrfRTTIClassRegistry::RegisteredClasses()) {
        QStringList head{QStringLiteral("class"), c->ClassName(),
                         QStringLiteral("parent=") +
                             (c->Parent() ? c->Parent()->ClassName() : QStringLiteral("-"))};
        const std::pair<bool, const char*> hooks[] = {
            {bool(c->IsInstance), "instance"},    {bool(c->Create), "create"},
            {bool(c->AdoptMade), "adopt-made"},   {bool(c->FreeRefusal), "free-refusal"},
            {bool(c->AssignFrom), "assign"},      {bool(c->StreamChildren), "stream-children"},
            {bool(c->AdoptChild), "adopt-child"},
        };
        for (const auto& [present, name] : hooks)
            if (present) head << QString::fromLatin1(name);
        if (!c->ReadOnlyMarks.isEmpty())
            head << QStringLiteral("read-only=") + c->ReadOnlyMarks.join(QLatin1Char(','));
        lines << head.join(QLatin1Char(' '));
        for (const TrfProperty& p : c->Properties)
            lines << RegistryProperty(p, enumTypes);
        for (const TrfMethod& m : c->Methods) {
            QString line = QStringLiteral("  method ") + m.Name + RegistryParams(m.Params);
            if (!m.ResultClass.isEmpty()) line += QStringLiteral(" result=") + m.ResultClass;
            if (m.IsArray) line += QStringLiteral(" array");
            if (m.Construct) line += QStringLiteral(" constructor");
            if (m.Call) line += QStringLiteral(" call");
            lines << line;
        }
        for (const TrfEvent& e : c->Events)
            lines
                << QStringLiteral("  event %1 %2%3").arg(e.Name).arg(e.EventID).arg(RegistryParams(e.Params));
    }
    for (const QString& type : enumTypes)
        lines << QStringLiteral("enum %1 %2").arg(type, EnumTypeValues(type).join(QLatin1Char(',')));
    WithRegisteredComponents([&lines](TrpRegList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            const TrpRegComponent* r = list.Object(i);
            lines << QStringLiteral("component %1 \"%2\" %3 %4 %5")
                         .arg(list.Name(i), r->GroupName)
                         .arg(r->Position)
                         .arg(r->Number)
                         .arg(r->Create ? QStringLiteral("create") : QStringLiteral("-"));
        }
    });
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

TEST(ModelRegistry, StartUpRegistersTheClassesInTheirOrder) {
    const QByteArray out = qgetenv(RegistryListingVariable);
    if (!out.isEmpty()) {
        // The program run again: the model's start-up in a fresh registry, written out.
        RegisterReportModelReflection();
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RegistryListing());
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString listing = dir.filePath(QStringLiteral("registry.txt"));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(RegistryListingVariable), listing);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QStringLiteral("/proc/self/exe"),
              {QStringLiteral("--gtest_filter=ModelRegistry.StartUpRegistersTheClassesInTheirOrder")});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0);
    QFile written(listing);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray actual = written.readAll();
    QFile golden(QStringLiteral(ONDA_TEST_DATA "/model-registry.txt"));
    if (qEnvironmentVariableIsSet("ONDA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(actual);
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "no golden listing";
    // The first line that differs, with the one before it for its class.
    const QList<QByteArray> want = golden.readAll().split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QByteArray expected = i < want.size() ? want[i] : QByteArray("(end)");
        const QByteArray listed = i < got.size() ? got[i] : QByteArray("(end)");
        ASSERT_EQ(listed.toStdString(), expected.toStdString())
            << "line " << i + 1 << " of the listing, after: " << (i > 0 ? want[i - 1].toStdString() : "");
    }
}

} // namespace
