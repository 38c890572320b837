// "ondatool convert" run as a process over the shipped catalogue and the tests' conversion
// library, on the older schemas the converter's tests committed: the basic schema converted,
// saved and opened again; codes the shipped catalogue knows too, taken from it or kept; damaged
// ones refused with their messages, wrong arguments.

#include "ToolRun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);
const QString Schemas = QStringLiteral(ONDA_QMC_DATA "/");
const QString Library = QStringLiteral(ONDA_QMC_LIBRARY);

TToolRun Convert(const QStringList& args) {
    return RunOndatool(QStringList{QStringLiteral("convert")} + args, DataDir);
}

} // namespace

TEST(ConvertToolTest, TheBasicSchemaIsConvertedSavedAndOpensAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("b.qmx"));
    const TToolRun run =
        Convert({Schemas + QStringLiteral("basic.qmc"), target, QStringLiteral("--conversion-library"), Library});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("1 sheets, 4 devices, 1 nodes, 2 segments, 1 of 1 cables valid, 2 texts, "
                                      "3 bill entries, 1 custom products\n"));
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), target}, DataDir);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("description 'Condominio Verdi'"))) << dump.Out.toStdString();
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("device #1 SRC 'Sorgente QMCad1' (TSorgenteSegnale) at 300,300, "
                                                 "label 'Sorgente'")))
        << dump.Out.toStdString();
    // The cable's far end on the turned tap's input, as the reopened drawing joins it.
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("cable RG6 (TCavoCoassiale) #1.1 - #2.1, 12.5 m, label 'Linea 1'")))
        << dump.Out.toStdString();
}

// DER-110 has the catalogue's port shape and is taken from it (match 2), as is the coaxial CAV-5;
// the catalogue's PAR-2 has other ports, so the conversion library's is kept in the project
// library (match 3).
TEST(ConvertToolTest, CodesTheCatalogueKnowsAreTakenFromItUnlessTheirPortsDiffer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("c.qmx"));
    const TToolRun run = Convert(
        {Schemas + QStringLiteral("catalogue-codes.qmc"), target, QStringLiteral("--conversion-library"), Library});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("2 devices, 0 nodes, 1 segments, 1 of 1 cables valid")))
        << run.Out.toStdString();
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), target}, DataDir);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    for (const char* line :
         {"cable CAV-5 (TCavoCoassiale) #1.2 - #2.1, 10 m",
          "device DER-110 {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TDerivatoreLibreria 'Derivatore DR 110', installed in "
          "'Catalogo Veltrano'",
          "device PAR-2 {E4A2A460-0800-46E0-9473-50CEA39DD46F} TPartitoreLibreria 'Partitore PT 2 (QMCad1)', project "
          "library",
          "cable CAV-5 {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TCavoCoassialeLibreria"})
        EXPECT_TRUE(dump.Out.contains(QLatin1String(line))) << line << "\n" << dump.Out.toStdString();
}

// With the conversion library the program ships (the catalogue's articles), a schema that uses
// the catalogue's codes converts, every article taken from the catalogue.
TEST(ConvertToolTest, TheShippedConversionLibraryConvertsASchemaOfTheCataloguesCodes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("c.qmx"));
    const TToolRun run =
        Convert({Schemas + QStringLiteral("catalogue-codes.qmc"), target,
                 QStringLiteral("--conversion-library"), QStringLiteral(ONDA_SHIPPED_CONVERSION_LIBRARY)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("2 devices, 0 nodes, 1 segments, 1 of 1 cables valid")))
        << run.Out.toStdString();
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), target}, DataDir);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    for (const char* line : {"device DER-110 {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TDerivatoreLibreria "
                             "'Derivatore DR 110', installed in "
                             "'Catalogo Veltrano'",
                             "cable CAV-5 {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TCavoCoassialeLibreria"})
        EXPECT_TRUE(dump.Out.contains(QLatin1String(line))) << line << "\n" << dump.Out.toStdString();
    EXPECT_FALSE(dump.Out.contains(QLatin1String("{E4A2A460-0800-46E0-9473-50CEA39DD46F}")))
        << dump.Out.toStdString();
}

TEST(ConvertToolTest, RefusalsPrintTheirMessagesWithNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("x.qmx"));
    const struct {
        const char* Schema;
        bool WithLibrary;
        const char* Message;
        // The damaged part named below the message, where the file's parts do not read.
        const char* Part = "";
    } cases[] = {
        {"basic.qmc", false, "convert: message 123: "},
        {"index-past-end.qmc", true, "convert: message 129: "},
        {"nan-level.qmc", true, "convert: message 129: "},
        {"cut-short.qmc", true, "convert: message 129: ",
         "Impossibile caricare il file The count of cable links, at byte 3271 of the file, is damaged"}};
    for (const auto& c : cases) {
        QStringList args{Schemas + QString::fromLatin1(c.Schema), target};
        if (c.WithLibrary) args << QStringLiteral("--conversion-library") << Library;
        const TToolRun run = Convert(args);
        EXPECT_EQ(run.ExitCode, 1) << c.Schema;
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Message) + QString::fromLatin1(c.Part)))
            << c.Schema << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << c.Schema;
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(Convert({Schemas + QStringLiteral("basic.qmc")}).ExitCode, 2);
    EXPECT_EQ(Convert({Schemas + QStringLiteral("basic.qmc"), target, QStringLiteral("--conversion-library")}).ExitCode,
              2);
}
