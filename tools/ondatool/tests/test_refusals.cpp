// The tool run as a process against what a careless user or an attacker gives it: targets that
// are no regular file or may not be written, sources that never end or are larger than any file
// of their kind, names that the file system cannot hold, files that others hold or that may
// not be written. Each is refused with one line naming the cause and leaves the disk as it
// was, or (a file that is only read) is read all the same.

#include "ToolRun.h"
#include "ToolSampleInputs.h"

#include "Drawing.h"
#include "DxfText.h"
#include "FileLock.h"
#include "Libreria.h"
#include "Metafile.h"
#include "ProgettoFile.h"
#include "ToolFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

TToolRun Tool(const QStringList& args) {
    return RunOndatool(args, DataDir);
}

std::string Text(const QString& text) {
    return text.toStdString();
}

class RefusalTest : public ::testing::Test {
protected:
    // The house as calc saves it, made once for the program's tests: each test works on a copy.
    static void SetUpTestSuite() {
        Saved = new QTemporaryDir;
        SavedRun = Tool({"calc", House, "--save", Saved->filePath(QStringLiteral("house.qmx"))});
    }
    static void TearDownTestSuite() {
        delete Saved;
        Saved = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(Saved && Saved->isValid());
        ASSERT_EQ(SavedRun.ExitCode, 0) << Text(SavedRun.Err);
        Project = Path("house.qmx");
        ASSERT_TRUE(QFile::copy(Saved->filePath(QStringLiteral("house.qmx")), Project));
        // The schema is opened as a project is, locked: the convert tests, run at the same time,
        // read the shared sample, so this test converts its own copy.
        OwnSchema = Path("basic.qmc");
        ASSERT_TRUE(QFile::copy(Schema, OwnSchema));
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    // Every name in the folder.
    QStringList Entries() const {
        return QDir(Dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static mode_t ModeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir Dir;
    QString Project;
    QString OwnSchema;
    static inline QTemporaryDir* Saved = nullptr;
    static inline TToolRun SavedRun;
};

// What a writer reads besides the fixed sample inputs: the test's own copies.
struct TWriterInputs {
    QString Project;
    QString Schema;
    QString FormData;
};

// Every command that writes a file the user names, with its arguments for a target.
struct TWriter {
    const char* What;
    std::function<QStringList(const TWriterInputs&, const QString& target)> Args;
};

const std::vector<TWriter>& Writers() {
    using TIn = TWriterInputs;
    static const std::vector<TWriter> writers = {
        {"calc --save",
         [](const TIn&, const QString& t) {
             return QStringList{"calc", House, "--save", t};
         }},
        {"csv",
         [](const TIn& in, const QString& t) {
             return QStringList{"csv", in.Project, t};
         }},
        {"project roundtrip",
         [](const TIn& in, const QString& t) {
             return QStringList{"project", "roundtrip", in.Project, t};
         }},
        {"emf-render",
         [](const TIn&, const QString& t) {
             return QStringList{"emf-render", SampleEmf, t};
         }},
        {"render-figures",
         [](const TIn&, const QString& t) {
             return QStringList{"render-figures", t};
         }},
        {"render-rich-text",
         [](const TIn&, const QString& t) {
             return QStringList{"render-rich-text", SampleRtf, t};
         }},
        {"rtf-rewrite",
         [](const TIn&, const QString& t) {
             return QStringList{"rtf-rewrite", SampleRtf, t};
         }},
        {"view-shot",
         [](const TIn&, const QString& t) {
             return QStringList{"view-shot", t};
         }},
        {"toolbar-shot",
         [](const TIn&, const QString& t) {
             return QStringList{"toolbar-shot", t};
         }},
        {"demo-sheet",
         [](const TIn&, const QString& t) {
             return QStringList{"demo-sheet", t};
         }},
        {"drawing new",
         [](const TIn&, const QString& t) {
             return QStringList{"drawing", "new", t};
         }},
        {"drawing print",
         [](const TIn&, const QString& t) {
             return QStringList{"drawing", "print", GoldenDrawing, t};
         }},
        {"drawing export-bmp",
         [](const TIn&, const QString& t) {
             return QStringList{"drawing", "export-bmp", GoldenDrawing, t};
         }},
        {"drawing export-wmf",
         [](const TIn&, const QString& t) {
             return QStringList{"drawing", "export-wmf", GoldenDrawing, t};
         }},
        {"dxf import",
         [](const TIn&, const QString& t) {
             return QStringList{"dxf", "import", SampleDxf, t};
         }},
        {"dxf picture",
         [](const TIn&, const QString& t) {
             return QStringList{"dxf", "picture", SampleDxf, t};
         }},
        {"dxf render",
         [](const TIn&, const QString& t) {
             return QStringList{"dxf", "render", SampleDxf, t};
         }},
        {"form --shot",
         [](const TIn& in, const QString& t) {
             return QStringList{"form", "Tfm_params_rxottico", "--data", in.FormData, "--shot", t};
         }},
        {"barcode",
         [](const TIn&, const QString& t) {
             return QStringList{"barcode", "EAN_13", "400638133393", t};
         }},
        {"barcode --pdf",
         [](const TIn&, const QString& t) {
             return QStringList{"barcode", "Code128", "Onda", t, "--pdf"};
         }},
        {"convert",
         [](const TIn& in, const QString& t) {
             return QStringList{"convert", in.Schema, t, "--conversion-library", ConversionLibrary};
         }},
        {"drawing cmd",
         [](const TIn&, const QString& t) {
             return QStringList{"drawing", "cmd", t, "LINE 0,0,10,10"};
         }},
        {"print testpoints",
         [](const TIn& in, const QString& t) {
             return QStringList{"print", "testpoints", in.Project, t};
         }},
        {"report print --pdf",
         [](const TIn&, const QString& t) {
             return QStringList{"report", "print", Report, "--pdf", t};
         }},
        {"report print --text",
         [](const TIn&, const QString& t) {
             return QStringList{"report", "print", TextReport, "--text", t};
         }},
        {"report print --report-text",
         [](const TIn&, const QString& t) {
             return QStringList{"report", "print", TextReport, "--report-text", t};
         }},
        {"script compile",
         [](const TIn&, const QString& t) {
             return QStringList{"script", "compile", Script, "-o", t};
         }},
        {"report design --save",
         [](const TIn&, const QString& t) {
             return QStringList{"report", "design", Definition, "--save", t};
         }},
        {"report design --shot",
         [](const TIn&, const QString& t) {
             return QStringList{"report", "design", Definition, "--shot", t};
         }},
    };
    return writers;
}

// Every command that reads a file the user names, with its arguments for a source and the
// largest file of its kind.
struct TReader {
    const char* What;
    QStringList Before; // the arguments before the source
    bool WritesOut;     // a target (out.file) follows the source
    int64_t Limit;
};

const std::vector<TReader>& Readers() {
    static const std::vector<TReader> readers = {
        {"calc", {"calc"}, false, MaxNetworkDescriptionBytes},
        {"stream-dump", {"stream-dump"}, false, MaxDumpedBytes},
        {"project dump", {"project", "dump"}, false, TProgettoFile::MaxFileBytes},
        {"project calc", {"project", "calc"}, false, TProgettoFile::MaxFileBytes},
        {"lib dump", {"lib", "dump"}, false, TLibreria::MaxFileBytes},
        {"emf-dump", {"emf-dump"}, false, TMetafile::MaxBytes},
        {"dxf dump", {"dxf", "dump"}, false, TDxfText::MaxFileBytes},
        {"dxf import", {"dxf", "import"}, true, TDxfText::MaxFileBytes},
        {"dxf picture", {"dxf", "picture"}, true, TDxfText::MaxFileBytes},
        {"dxf render", {"dxf", "render"}, true, TDxfText::MaxFileBytes},
        {"drawing dump", {"drawing", "dump"}, false, TPCDrawing::MaxFileBytes},
        {"form --data", {"form", "Tfm_params_rxottico", "--data"}, false, MaxFormDataBytes},
    };
    return readers;
}

// One writer (the parameter: its place in Writers()) against every target that must be refused.
class WriterRefusalTest : public RefusalTest, public ::testing::WithParamInterface<size_t> {};

// One reader (its place in Readers()) against every source that must be refused.
class ReaderRefusalTest : public RefusalTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_P(WriterRefusalTest, RefusesATargetThatIsNoRegularFileOrIsReadOnlyAndLeavesItAlone) {
    const TWriter& writer = Writers().at(GetParam());
    const QString fifo = Path("fifo.out");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = Path("folder.out");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString readOnly = Path("read-only.out");
    Write(readOnly, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    struct TTarget {
        QString Path;
        QString Reason;
    };
    std::vector<TTarget> targets = {
        {fifo, "is a FIFO (named pipe), not a regular file"},
        {folder, "is a folder, not a regular file"},
        {readOnly, "is read-only"},
    };
    // A device node of our own (the null device's numbers), where the system lets us make one.
    const QString device = Path("device.out");
    const bool ownDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (ownDevice) targets.push_back({device, "is a device, not a regular file"});
    // The system's own devices: one that swallows everything, one that is always full. Nothing
    // may be written beside them either.
    const QStringList systemDevices = {QStringLiteral("/dev/null"), QStringLiteral("/dev/full")};
    for (const QString& d : systemDevices)
        targets.push_back({d, "is a device, not a regular file"});
    // A link that leads to the device that swallows everything is the device.
    const QString nullLink = Path("null-link.out");
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(nullLink).constData()), 0);
    targets.push_back({nullLink, "is a device, not a regular file"});
    const auto devEntries = [] {
        return QDir(QStringLiteral("/dev")).entryList({"null*", "full*"}, QDir::AllEntries | QDir::System);
    };
    const QStringList devBefore = devEntries();
    const TWriterInputs inputs{Project, OwnSchema, Path("rx.json")};
    Write(inputs.FormData, R"({"Cso": 60})");
    const QStringList before = Entries();
    const QByteArray projectBytes = Bytes(Project);

    for (const TTarget& target : targets) {
        SCOPED_TRACE(Text(target.Path));
        const TToolRun run = Tool(writer.Args(inputs, target.Path));
        EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
        EXPECT_TRUE(run.Err.contains("'" + target.Path + "' " + target.Reason)) << Text(run.Err);
        // (The offscreen platform's notices of what it cannot do are not ours.)
        QStringList lines = run.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith("This plugin does not support"); });
        EXPECT_EQ(lines.size(), 1) << "one line naming the cause: " << Text(run.Err);
    }
    // Nothing replaced, nothing left beside them.
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    EXPECT_EQ(ModeOf(readOnly) & 07777, mode_t(0444));
    EXPECT_EQ(Bytes(readOnly), QByteArray("kept"));
    if (ownDevice) {
        EXPECT_TRUE(S_ISCHR(ModeOf(device)));
    }
    EXPECT_EQ(QFileInfo(nullLink).symLinkTarget(), QStringLiteral("/dev/null")) << "the link stays a link";
    for (const QString& d : systemDevices)
        EXPECT_TRUE(S_ISCHR(ModeOf(d))) << Text(d);
    EXPECT_EQ(devEntries(), devBefore) << "nothing left beside the devices";
    EXPECT_EQ(Bytes(Project), projectBytes);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterRefusalTest, ::testing::Range<size_t>(0, Writers().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return CaseName(info.param, Writers().at(info.param).What);
                         });

// A name without an extension, to which csv would add ".csv", that stands for a FIFO or a folder
// is refused as it stands, not written beside it under another name.
TEST_F(RefusalTest, ANameWithoutExtensionThatIsAFifoOrAFolderIsRefusedAsItStands) {
    const QString bareFifo = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(bareFifo).constData(), 0644), 0);
    const QString bareFolder = Path("exports");
    ASSERT_TRUE(QDir().mkdir(bareFolder));
    const QStringList before = Entries();
    for (const auto& [bare, kind] :
         {std::pair{bareFifo, "a FIFO (named pipe)"}, std::pair{bareFolder, "a folder"}}) {
        SCOPED_TRACE(Text(bare));
        const TToolRun run = Tool({"csv", Project, bare});
        EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
        EXPECT_TRUE(run.Err.contains("'" + bare + "' is " + kind + ", not a regular file")) << Text(run.Err);
    }
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(S_ISFIFO(ModeOf(bareFifo)));
    EXPECT_TRUE(S_ISDIR(ModeOf(bareFolder)));
}

TEST_F(RefusalTest, AFileThatMayBeWrittenKeepsItsPermissionBitsWhenReplaced) {
    const QString shared = Path("shared.csv");
    Write(shared, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0604), 0);
    EXPECT_EQ(Tool({"csv", Project, shared}).ExitCode, 0);
    EXPECT_EQ(ModeOf(shared) & 07777, mode_t(0604));
    EXPECT_TRUE(Bytes(shared).startsWith("\"")) << "the export took its place";
}

TEST_F(RefusalTest, AFolderThatDoesNotExistIsSaidToBeMissingNotReadOnly) {
    const TToolRun nowhere = Tool({"calc", House, "--save", Path("none/house.qmx")});
    EXPECT_EQ(nowhere.ExitCode, 1);
    EXPECT_TRUE(nowhere.Err.contains("there is no folder '" + Path("none") + "'")) << Text(nowhere.Err);
}

// The library builder writes a folder of files: each of them, standing as something that is
// no regular file or is read-only, is refused by name and left as it was, with nothing written
// beside it.
TEST_F(RefusalTest, LibraryBuildRefusesALibraryFileThatIsNoRegularFileOrIsReadOnly) {
    const struct {
        const char* Kind;
        std::function<bool(const QString&)> Make;
        const char* Reason;
    } cases[] = {
        {"FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
         "is a FIFO (named pipe), not a regular file"},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, "is a folder, not a regular file"},
        {"read-only file",
         [](const QString& p) {
             Write(p, "kept");
             return ::chmod(QFile::encodeName(p).constData(), 0444) == 0;
         },
         "is read-only"},
    };
    int made = 0;
    for (const QString& name : {QStringLiteral("QMLib2.dat"), QStringLiteral("QMTools.dat")})
        for (const auto& c : cases) {
            SCOPED_TRACE(Text(name) + " as a " + c.Kind);
            const QString folder = Path(QStringLiteral("lib%1").arg(++made));
            ASSERT_TRUE(QDir().mkdir(folder));
            const QString target = QDir(folder).filePath(name);
            ASSERT_TRUE(c.Make(target));
            const mode_t mode = ModeOf(target);
            const TToolRun run = Tool({"lib", "build", QStringLiteral(ONDA_CATALOGUE_DIR), folder});
            EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
            EXPECT_TRUE(run.Err.contains("'" + target + "' " + c.Reason)) << Text(run.Err);
            EXPECT_EQ(ModeOf(target), mode);
            // The other library may be written; nothing else is left in the folder.
            QStringList expected = {name};
            if (name == QLatin1String("QMTools.dat")) expected.prepend(QStringLiteral("QMLib2.dat"));
            EXPECT_EQ(
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                expected);
        }
}

TEST_P(ReaderRefusalTest, RefusesAFifoADeviceOrAFileLargerThanAnyOfItsKindBeforeReadingIt) {
    const TReader& reader = Readers().at(GetParam());
    const QString fifo = Path("fifo.in");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString out = Path("out.file");
    // A sparse file one byte larger than the limit: nothing of it is on the disk.
    const QString large = Path(QStringLiteral("large-%1").arg(reader.Limit));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(reader.Limit + 1));
    file.close();
    // The limit in words, as the refusal names it.
    const QString limit = reader.Limit % (1 << 20) == 0 ? QStringLiteral("%1 MiB").arg(reader.Limit >> 20)
                                                        : QStringLiteral("%1 bytes").arg(reader.Limit);
    const struct {
        QString Source;
        QString Reason;
    } sources[] = {
        {fifo, "'" + fifo + "' is a FIFO (named pipe), not a regular file (only a regular file of at most " +
                   limit + " is read"},
        // Endless: read without a limit it would fill the memory.
        {QStringLiteral("/dev/zero"),
         "'/dev/zero' is a device, not a regular file (only a regular file of at most " + limit + " is read"},
        {large, QStringLiteral("'%1' has %2 bytes, more than the %3 a file of its kind may have")
                    .arg(large)
                    .arg(reader.Limit + 1)
                    .arg(reader.Limit)},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(Text(source.Source));
        QStringList args = reader.Before + QStringList{source.Source};
        if (reader.WritesOut) args.append(out);
        const TToolRun run = Tool(args);
        EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
        EXPECT_TRUE(run.Err.contains(source.Reason)) << Text(run.Err);
    }
    EXPECT_FALSE(QFile::exists(out)) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderRefusalTest, ::testing::Range<size_t>(0, Readers().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return CaseName(info.param, Readers().at(info.param).What);
                         });

TEST_F(RefusalTest, ANameThatIsNoValidUtf8IsRefusedForReadingAndWriting) {
    // The raw bytes can only be given through a shell: Qt would encode them.
    const auto runRaw = [&](const QString& script) {
        return RunOndatool({"-c", script, QStringLiteral(ONDATOOL_PATH), House, Project}, DataDir, {},
                           QStringLiteral("/bin/sh"));
    };
    const QStringList before = Entries();
    const struct {
        const char* What;
        QString Script;
    } cases[] = {
        {"calc --save",
         QString::fromLatin1(
             R"sh(cd "$(dirname "$2")" && "$0" calc "$1" --save "$(printf 'p\377\376.qmx')")sh")},
        {"csv", QString::fromLatin1(R"sh(cd "$(dirname "$2")" && "$0" csv "$2" "$(printf 'q\377.csv')")sh")},
        {"project dump", QString::fromLatin1(R"sh("$0" project dump "$(printf '%s\377' "$2")")sh")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TToolRun run = runRaw(c.Script);
        EXPECT_EQ(run.ExitCode, 2) << Text(run.Out);
        EXPECT_TRUE(run.Err.contains("is not valid UTF-8, the file system's encoding")) << Text(run.Err);
        EXPECT_TRUE(run.Err.contains("\\xff")) << Text(run.Err);
    }
    EXPECT_EQ(Entries(), before) << "nothing written under another name";
}

TEST_F(RefusalTest, ReadersShareAFileAndReadOneThatMayNotBeWritten) {
    // Another program holds the file as an open project does.
    {
        TFileLock other;
        ASSERT_TRUE(other.Acquire(Project, TFileLock::TMode::Shared));
        for (const QStringList& args :
             {QStringList{"project", "dump", Project}, QStringList{"project", "calc", Project}}) {
            const TToolRun run = Tool(args);
            EXPECT_EQ(run.ExitCode, 0) << Text(run.Err);
            EXPECT_TRUE(
                run.Err.contains("is held by another program or may not be written: opened read-only"))
                << Text(run.Err);
        }
    }
    // Two readers at the same time.
    QProcess first, second;
    for (QProcess* process : {&first, &second}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ONDASCHEMA_DATA", DataDir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(ONDATOOL_PATH), {"project", "dump", Project});
    }
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    // A file that may not be written is dumped, calculated and exported all the same.
    ASSERT_EQ(::chmod(QFile::encodeName(Project).constData(), 0444), 0);
    const QString csv = Path("read-only-project.csv");
    for (const QStringList& args :
         {QStringList{"project", "dump", Project}, QStringList{"project", "calc", Project},
          QStringList{"csv", Project, csv}}) {
        const TToolRun run = Tool(args);
        EXPECT_EQ(run.ExitCode, 0) << Text(run.Err);
        EXPECT_TRUE(run.Err.contains("opened read-only")) << Text(run.Err);
    }
    EXPECT_TRUE(QFile::exists(csv));
}

TEST_F(RefusalTest, APictureWhoseHeaderClaimsAHugeFrameRendersAtTheLargestSize) {
    // 272 bytes: a header whose frame is 4.3 m square (16362 pixels a side at 96 dpi), nine
    // lines and the end record.
    QByteArray emf;
    const auto u32 = [&emf](std::initializer_list<int64_t> values) {
        for (const int64_t v : values)
            for (int i = 0; i < 4; ++i)
                emf.append(char((uint64_t(v) >> (8 * i)) & 0xFF));
    };
    u32({1, 108, 0, 0, 16000, 16000, 0, 0, 432900, 432900, 0x464D4520, 0x10000, 272, 11});
    u32({1 /* handles, reserved */, 0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 320000, 240000});
    for (int i = 0; i < 9; ++i)
        u32({i % 2 ? 54 : 27, 16, i * 100, i % 2 ? 16000 : 0});
    u32({14, 20, 0, 16, 20});
    ASSERT_EQ(emf.size(), 272);
    const QString picture = Path("huge-frame.emf");
    Write(picture, emf);

    const TToolRun own = Tool({"emf-render", picture, Path("own.png")});
    EXPECT_EQ(own.ExitCode, 0) << Text(own.Err);
    EXPECT_EQ(Text(own.Out), "wrote " + Text(Path("own.png")) +
                                 " (8192x8192, 11 records; its own size, 16362 x 16362, is larger than a "
                                 "rendering may be)\n");
    // A size asked beyond the limit is refused before anything is read or drawn.
    const TToolRun asked = Tool({"emf-render", picture, Path("asked.png"), "16362", "16362"});
    EXPECT_EQ(asked.ExitCode, 2);
    EXPECT_TRUE(asked.Err.contains("together at most 67108864 pixels")) << Text(asked.Err);
    EXPECT_FALSE(QFile::exists(Path("asked.png")));
}

TEST_F(RefusalTest, AProjectHoldingAPositionBeyondTheDrawingIsDamaged) {
    // The head end's record: its code, its library, then tag 3 and its X, tag 4 and its Y.
    const QByteArray bytes = Bytes(Project);
    const QByteArray head = QByteArray("\x01SRC-TS1", 8) + '\0' + QByteArray("\x02{", 2);
    const qsizetype code = bytes.indexOf(head);
    ASSERT_GE(code, 0);
    const qsizetype x = bytes.indexOf(QByteArray("}\0\x03", 3), code) + 3;
    ASSERT_GT(x, 3);
    for (const auto& [field, value] :
         {std::pair{0, int64_t(2147483647)}, std::pair{5, int64_t(-2147483648LL)}}) {
        QByteArray changed = bytes;
        for (int i = 0; i < 4; ++i)
            changed[x + field + i] = char((uint64_t(value) >> (8 * i)) & 0xFF);
        const QString path = Path(QStringLiteral("far-%1.qmx").arg(field));
        Write(path, changed);
        for (const char* sub : {"dump", "calc"}) {
            SCOPED_TRACE(std::string(sub) + (field == 0 ? " X" : " Y"));
            const TToolRun run = Tool({"project", sub, path});
            EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
            EXPECT_TRUE(run.Err.contains("cannot be opened: Formato del file non valido")) << Text(run.Err);
            EXPECT_TRUE(run.Out.isEmpty()) << Text(run.Out);
        }
    }
}

TEST_F(RefusalTest, ASourceLevelThatIsNoFiniteNumberIsADamagedFileNamingTheChannel) {
    // The level of the head end's first channel as the project holds it: field 12, a real of
    // 82 dBuV right after its tag.
    const QByteArray bytes = Bytes(Project);
    const qsizetype channel = bytes.indexOf(QByteArray("\x01TCanaleTV", 11));
    ASSERT_GE(channel, 0);
    const double headLevel = 82;
    const qsizetype at =
        bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&headLevel), sizeof headLevel), channel);
    ASSERT_GT(at, channel);
    ASSERT_EQ(bytes[at - 1], '\x0c') << "field 12";
    const auto withLevel = [&](const QString& name, double value) {
        QByteArray changed = bytes;
        changed.replace(at, sizeof value, reinterpret_cast<const char*>(&value), sizeof value);
        const QString path = Path(name);
        Write(path, changed);
        return path;
    };

    // Not a number, or infinite: the file is not valid, and the reason names the channel.
    for (const double level :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const QString path = withLevel(QStringLiteral("level.qmx"), level);
        for (const QStringList& args :
             {QStringList{"project", "dump", path}, QStringList{"project", "calc", path},
              QStringList{"project", "calc", path, "--json"}}) {
            SCOPED_TRACE(args.join(u' ').toStdString());
            const TToolRun run = Tool(args);
            EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
            EXPECT_TRUE(
                run.Err.contains(path + QStringLiteral(" cannot be opened: Formato del file non valido The "
                                                       "level of channel \"E5\" is not a finite number")))
                << Text(run.Err);
            EXPECT_TRUE(run.Out.isEmpty()) << Text(run.Out);
        }
    }
}

// Bar code data the symbology cannot hold is refused by the symbology's own check, with what it
// accepts, and no picture is written.
TEST(BarCodeTool, DataTheSymbologyCannotHoldIsRefusedWithWhatItAccepts) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("code.png"));
    struct TCase {
        const char* Type;
        QString Data;
        const char* Says;
    };
    const TCase cases[] = {
        {"FIM", QStringLiteral("ABCxyz"), "A FIM bar code is one of the letters A, B or C."},
        {"Postnet", QStringLiteral("-123"), "A POSTNET bar code holds 5, 9 or 11 digits"},
        {"EAN_13", QString(), "A bar code needs its data."},
        {"Code39", QStringLiteral("  "), "A bar code needs its data."},
        {"MSI", QStringLiteral("12a"), "MSI Barcodes must be numeric"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        const TToolRun run = Tool({"barcode", QString::fromLatin1(c.Type), c.Data, out});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Says))) << Text(run.Err);
        EXPECT_FALSE(QFile::exists(out));
    }
    const TToolRun made = Tool({"barcode", "FIM", "c", out});
    EXPECT_EQ(made.ExitCode, 0) << Text(made.Err);
    EXPECT_TRUE(QFile::exists(out));
}

TEST_F(RefusalTest, ReportPropertiesAreSetThroughTheirSettersAndTheFileStaysAsItWas) {
    const QString report = TextReport;
    const QByteArray before = Bytes(report);
    const struct {
        QStringList Args;
        int ExitCode;
        QString Out; // the whole standard output, or a part of the error
    } cases[] = {
        {{"get", report, "Report.DeviceType"}, 0, "Screen\n"},
        {{"set", report, "Report.DeviceType", "Printer"}, 0, "Printer\n"},
        // The setter keeps the device when no device class has the name.
        {{"set", report, "Report.DeviceType", "Plotter"}, 0, "Screen\n"},
        {{"set", report, "report.textfiletype", "ftFixedLength"}, 0, "ftFixedLength\n"},
        {{"get", report, "Report.PrinterSetup.mmPaperWidth"}, 0, "148000\n"},
        {{"get", report, "Report.Printer"}, 0, "(TrpPrinter)\n"},
        {{"set", report, "Report.Printer", "Other"}, 1, "Report.Printer is read-only"},
        {{"set", report, "Report.TextFileType", "ftWide"}, 1, "does not take 'ftWide'"},
        {{"get", report, "Report.NoSuchProperty"}, 1, "has no property NoSuchProperty"},
        {{"get", report, "Nobody.Name"}, 1, "has no object Nobody"},
        {{"get", Path("missing.json"), "Report.DeviceType"}, 1, "missing.json"},
        {{"get", report}, 2, "usage:"},
        {{"set", report, "Report.DeviceType"}, 2, "usage:"},
        {{"get", report, "Report."}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.Args.join(u' ')));
        const TToolRun run = Tool(QStringList{"report"} + c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << Text(run.Err);
        if (c.ExitCode == 0) EXPECT_EQ(run.Out, c.Out);
        else EXPECT_TRUE(run.Err.contains(c.Out)) << Text(run.Err);
    }
    EXPECT_EQ(Bytes(report), before);
}
