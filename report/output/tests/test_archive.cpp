/*
 * Checks the report archive in both directions: a device writes numbered pages into a file, and a
 * reader opens that file, rebuilds the pages and publishes them to a recording device. The fixture
 * builds the pages and writes them through StartJob, ReceivePage and EndJob, and the tests then
 * look at the raw bytes or at what the recorder received. The file starts with an offset to the
 * page data, followed by eight index bytes a page and then the page records. Other tests cover
 * cancelling, damaged files, the printer set-up and outline offered to a preview, and clicks on
 * commands read back.
 */
#include "Archive.h"

#include "OutputReflection.h"
#include "Reflection.h"
#include "ReportErrors.h"

#include "Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records the pages it receives.
class TArcRecorder : public TrpDevice {
public:
    // Reads the page while it is being delivered and keeps values and a shared pointer to the
    // outline tree, not the page itself. Command 0 is cast to a text without a check, so this
    // recorder suits only pages whose first command is a text, as Page() builds them.
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        Pages.push_back(page.AbsolutePageNo);
        const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(page.GetOutlineDrawCommand());
        Outlines.push_back(outline && outline->RootNode() ? outline->RootNode()->ChildCount() : -1);
        Trees.push_back(outline ? outline->SharedRootNode() : nullptr);
        Texts.push_back(page.GetDrawCommandCount() ? static_cast<TrpDrawText*>(page.GetDrawCommand(0))->Text
                                                   : QString());
    }
    // The four lists grow together, one entry a page, so index i means the same delivery in each
    // of them.
    std::vector<int> Pages;
    std::vector<int> Outlines; // root children of the page's outline, -1 for none
    std::vector<std::shared_ptr<const TrpOutlineNode>> Trees;
    QStringList Texts;
};

class ArchiveTest : public ::testing::Test {
protected:
    // Runs once before the first test. The records carry class names (the tests count
    // "TrpOutlineDrawCommand" in the bytes), so the classes are registered before anything is
    // written or read.
    static void SetUpTestSuite() {
        RegisterReportOutputReflection();
        RegisterArchiveDevice();
    }

    // Page n of count with a text and the outline as it stood when the page ended (one group
    // node a page so far).
    static std::unique_ptr<TrpPage> Page(int n, int count) {
        // The order of the commands matters to the tests: the text is added first and is command
        // 0, the outline follows it. Page n has n group nodes under the root, so the outline's
        // size tells which page it came from: page 1 of 3 has one child, page 3 has three.
        auto page = std::make_unique<TrpPage>();
        page->AbsolutePageNo = n;
        page->Final = true;
        // With n equal to count the page is the last one, even when it is the only page given to a
        // device; Page(12000, 12000) is a whole job of one page.
        page->LastPage = n == count;
        auto* text = new TrpDrawText;
        text->Text = QStringLiteral("Text of page %1").arg(n);
        page->AddDrawCommand(text);
        auto root = std::make_shared<TrpOutlineNode>();
        root->NodeType = ntRoot;
        for (int i = 1; i <= n; ++i) {
            auto* node = new TrpOutlineNode;
            node->Caption = QStringLiteral("Group %1").arg(i);
            node->PageReference = i;
            node->SetParent(root.get());
        }
        auto* outline = new TrpOutlineDrawCommand;
        outline->SetRootNode(root);
        page->AddDrawCommand(outline);
        return page;
    }

    // Each call in a test writes the same file and replaces the archive before it, so bytes wanted
    // from an earlier archive must be read before the next call. A count of 0 starts and ends a
    // job that received no page.
    QString WriteArchive(int count, bool outlineOnLastPageOnly = true) {
        const QString path = FDir.filePath(QStringLiteral("out.raf"));
        TrpArchiveDevice device;
        device.FileName = path;
        device.OutlineOnLastPageOnly = outlineOnLastPageOnly;
        device.StartJob();
        for (int n = 1; n <= count; ++n) {
            std::unique_ptr<TrpPage> page = Page(n, count);
            device.ReceivePage(*page);
            // The published page keeps its outline.
            EXPECT_NE(page->GetOutlineDrawCommand(), nullptr);
        }
        device.EndJob();
        return path;
    }

    // A file that cannot be opened gives an empty array, so callers check the size before they
    // index into it.
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Puts four bytes together with the lowest first: 1C 00 00 00 gives 28. The bytes pass through
    // uint8_t because a signed char of 0x80 or more would spread its sign over the higher bits,
    // and the top byte is shifted unsigned to stay clear of signed overflow. The caller makes sure
    // that at + 3 lies inside the array.
    static int32_t Int32At(const QByteArray& b, int at) {
        return int32_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8) | (uint8_t(b[at + 2]) << 16) |
                       (uint32_t(uint8_t(b[at + 3])) << 24));
    }

    // A fixture object is made for each test, so each test has its own empty directory, removed
    // with the fixture. The printer list is a member too and therefore outlives the readers that
    // the test bodies create from it.
    QTemporaryDir FDir;
    TrpNoPrinterList FPrinters;
};

} // namespace

// For three pages the data starts at 4 + 3 * 8 = 28. An index entry is the record's offset,
// counted from the start of the data, and then the page number: page 1 at bytes 4 and 8, page 2 at
// 12 and 16, page 3 at 20 and 24.
TEST_F(ArchiveTest, ThreePagesGiveTheIndexAndRecordsInOrder) {
    const QByteArray file = Bytes(WriteArchive(3));
    ASSERT_GE(file.size(), 28);
    EXPECT_EQ(Int32At(file, 0), 28);
    // The expected first record is made directly from a page without its outline, because by
    // default the device writes the outline with the last page alone. Its size must also be the
    // offset of page 2, as the records follow each other without a gap.
    const QByteArray first = PageRecordBytes(*[] {
        auto p = Page(1, 3);
        p->RemoveDrawCommand(p->GetOutlineDrawCommand());
        return p;
    }());
    EXPECT_EQ(Int32At(file, 4), 0);
    EXPECT_EQ(Int32At(file, 8), 1);
    EXPECT_EQ(Int32At(file, 12), first.size());
    EXPECT_EQ(Int32At(file, 16), 2);
    EXPECT_GT(Int32At(file, 20), Int32At(file, 12));
    EXPECT_EQ(Int32At(file, 24), 3);
    EXPECT_EQ(file.mid(28, first.size()), first);
    EXPECT_EQ(file.mid(28 + Int32At(file, 20), 4), QByteArray("TPF0"));
    // Only the last record holds an outline.
    EXPECT_EQ(file.count("TrpOutlineDrawCommand"), 1);
    // With the option off each of the three records carries its own outline, so the class name
    // occurs three times.
    EXPECT_EQ(Bytes(WriteArchive(3, false)).count("TrpOutlineDrawCommand"), 3);
}

// What a request asks for, from a three-page archive; every page shows the whole outline, the
// pages before the last (which keeps its own) all the archive's one tree.
TEST_F(ArchiveTest, RequestsArePublishedFromTheArchive) {
    const QString path = WriteArchive(3);
    struct Case {
        const char* what;
        TrpPageSettingType setting;
        int requested;
        QStringList list;
        std::vector<int> pages;
    };
    // Requests beyond the archive are cut to what it holds: page 9 of 3 becomes page 3, and in the
    // list 2 and 7 the 7 is dropped. The range case sets no range in the request and expects no
    // page.
    const Case cases[] = {
        {"all", psAll, 1, {}, {1, 2, 3}},
        {"single page 9 of 3", psSinglePage, 9, {}, {3}},
        {"list 2 and 7", psPageList, 1, {QStringLiteral("2"), QStringLiteral("7")}, {2}},
        {"first", psFirstPage, 1, {}, {1}},
        {"last", psLastPage, 1, {}, {3}},
        {"range", psPageRange, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrpArchiveReader reader(FPrinters);
        reader.ArchiveFileName = path;
        TArcRecorder recorder;
        recorder.PageRequest().PageSetting = c.setting;
        recorder.PageRequest().PageRequested = c.requested;
        recorder.PageRequest().PageList = c.list;
        recorder.SetPublisher(&reader.Publisher());
        recorder.RequestPages();
        EXPECT_EQ(recorder.Pages, c.pages);
        // The corrected number is also written back into the device's own request, where 9 has
        // become 3.
        if (c.setting == psSinglePage) {
            EXPECT_EQ(recorder.PageRequest().PageRequested, 3);
        }
        for (size_t i = 0; i < recorder.Pages.size(); ++i) {
            EXPECT_EQ(recorder.Outlines[i], 3);
            ASSERT_NE(reader.ArchiveOutline(), nullptr);
            // Pointers are compared here, so the pages before the last must share the reader's
            // tree itself; an equal copy would fail. Page 1 was written with one group but shows
            // three children, since the tree comes from the last page.
            if (recorder.Pages[i] < 3) {
                EXPECT_EQ(recorder.Trees[i].get(), reader.ArchiveOutline()->RootNode());
            }
            EXPECT_EQ(recorder.Texts[i], QStringLiteral("Text of page %1").arg(recorder.Pages[i]));
        }
    }
}

// A reader cancelled during its page walk stops before the next page; the device it publishes
// to is not cancelled (it keeps the pages it received), and the next request walks again.
TEST_F(ArchiveTest, ACancelledReaderStopsItsPageWalk) {
    const QString path = WriteArchive(3);
    TrpArchiveReader reader(FPrinters);
    reader.ArchiveFileName = path;
    // Cancels the reader from inside a delivery, which is the moment the page walk has to notice
    // it. Cancel is overridden only to record whether the reader passes the cancellation on to its
    // device.
    class TCancelling : public TArcRecorder {
    public:
        TrpArchiveReader* Reader = nullptr;
        int CancelAfter = 0;
        bool DeviceCancelled = false;
        void ReceivePage(TrpPage& page) override {
            TArcRecorder::ReceivePage(page);
            // The page has already been counted when this is tested, so the size is at least 1 and
            // a CancelAfter of 0 never cancels.
            if (int(Pages.size()) == CancelAfter) Reader->Cancel();
        }
        void Cancel() override {
            DeviceCancelled = true;
            TArcRecorder::Cancel();
        }
    } recorder;
    recorder.Reader = &reader;
    recorder.SetPublisher(&reader.Publisher());
    // The same reader serves all three rounds. The uncancelled round comes last, so it would
    // deliver too few pages if the cancelled state of the round before were still in force.
    for (const int after : {1, 2, 0}) {
        SCOPED_TRACE(after);
        recorder.Pages.clear();
        recorder.CancelAfter = after;
        recorder.RequestPages();
        std::vector<int> expected{1, 2, 3};
        if (after) expected.resize(size_t(after));
        EXPECT_EQ(recorder.Pages, expected);
        EXPECT_EQ(reader.ReadCancelled(), after != 0);
        EXPECT_FALSE(recorder.DeviceCancelled);
        EXPECT_FALSE(reader.PrintCancelled());
    }
}

TEST_F(ArchiveTest, AJobWithoutPagesAndACancelledJob) {
    const QString path = WriteArchive(0);
    // The four bytes are the data offset alone: 4 + 8 * 0 = 4, lowest byte first. Opening such a
    // file returns false and does not throw, and a request then delivers nothing.
    EXPECT_EQ(Bytes(path), QByteArray::fromHex("04000000"));
    TrpArchiveReader reader(FPrinters);
    reader.ArchiveFileName = path;
    EXPECT_FALSE(reader.OpenArchive());
    TArcRecorder recorder;
    recorder.SetPublisher(&reader.Publisher());
    recorder.RequestPages();
    EXPECT_TRUE(recorder.Pages.empty());

    // A cancelled job leaves the old archive whole; a target that cannot be written is refused.
    // The page records wait in a temporary file of the job (one without a name where the system
    // allows it), gone when the job ends either way.
    const QString temp = FDir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // A null value means the variable was not set, which differs from set but empty; the end of
    // the test uses this to unset it or put the old value back. The redirection comes before
    // StartJob so that files the job leaves behind would show up in this directory.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto tempFiles = [&] { return QDir(temp).entryList(QDir::Files); };
    TrpArchiveDevice device;
    device.FileName = path;
    device.StartJob();
    device.ReceivePage(*Page(1, 1));
    device.Cancel();
    device.EndJob();
    EXPECT_EQ(Bytes(path), QByteArray::fromHex("04000000"));
    EXPECT_TRUE(tempFiles().isEmpty());
    device.StartJob();
    device.ReceivePage(*Page(1, 1));
    device.EndJob();
    EXPECT_TRUE(tempFiles().isEmpty());
    // An archive of one page has its data at 4 + 8 = 12, so the first record's signature stands
    // there. The device that was cancelled before writes this job normally.
    EXPECT_EQ(Bytes(path).mid(12, 4), QByteArray("TPF0"));
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    TrpArchiveDevice refused;
    refused.FileName = FDir.filePath(QStringLiteral("missing/out.raf"));
    try {
        // The directory "missing" does not exist, so the job has to fail at its start, before any
        // page is handed over.
        refused.StartJob();
        ADD_FAILURE() << "started";
    } catch (const EPrintError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to open file: ") + refused.FileName))
            << e.what();
    }
}

// The reader takes what the writer writes: an outline of 12,000 groups under one node, written
// over an old archive, opens with its outline and its page.
TEST_F(ArchiveTest, AnOutlineOfManyNodesUnderOneIsReadBack) {
    const QString path = WriteArchive(2);
    TrpArchiveDevice device;
    device.FileName = path;
    device.StartJob();
    device.ReceivePage(*Page(12000, 12000));
    device.EndJob();
    TrpArchiveReader reader(FPrinters);
    reader.ArchiveFileName = path;
    EXPECT_TRUE(reader.OpenArchive());
    EXPECT_EQ(reader.ArchivePageCount(), 1);
    ASSERT_NE(reader.ArchiveOutline(), nullptr);
    EXPECT_EQ(reader.ArchiveOutline()->RootNode()->ChildCount(), 12000);
    // Pages are read by their place in the archive, not by their own number: the page numbered
    // 12000 is page 1 here. The two commands are its text and its outline.
    EXPECT_EQ(reader.ReadArchivePage(1)->GetDrawCommandCount(), 2);
}

// Damaged archives are refused with the file named; a damaged record names its page.
TEST_F(ArchiveTest, DamagedArchivesAreRefused) {
    const QByteArray good = Bytes(WriteArchive(2));
    // Changes four bytes in a copy of the good archive, lowest byte first, so each case has one
    // fault and the others stay unaffected. The archive has two pages: offsets at 4 and 12, data
    // from 20.
    const auto withInt = [&](int at, int32_t value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    // An offset of 16 leaves 12 index bytes, which is not a multiple of 8. The value at 20
    // overwrites the first record's TPF0 with TPF1. The short case gives its length explicitly
    // because the text contains a zero byte.
    const Case cases[] = {
        {"shorter than 4 bytes", QByteArray("\x04\x00", 2), "shorter than 4 bytes"},
        {"data offset below 4", withInt(0, 3), "data offset 3 is not 4 + 8 x pages"},
        {"data offset beyond the file", withInt(0, 4 + 8 * 100000), "data offset 800004"},
        {"data offset not 4 + 8N", withInt(0, 16), "data offset 16"},
        {"entry outside the data", withInt(12, 1 << 20), "index entry of page 2 lies outside the data"},
        {"negative entry", withInt(4, -1), "index entry of page 1 lies outside the data"},
        {"record without its signature", withInt(20, 0x31465054), "page 1: Damaged component stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FDir.filePath(QStringLiteral("bad.raf"));
        {
            // The inner block closes the file, so its bytes are written out before the reader
            // opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        TrpArchiveReader reader(FPrinters);
        reader.ArchiveFileName = path;
        try {
            reader.OpenArchive();
            ADD_FAILURE() << "opened";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("bad.raf"))) << e.what();
        }
        EXPECT_FALSE(reader.ArchiveOpened());
    }
}

// Before a print or a preview the reader takes the first page's printer set-up and says so (112,
// with the set-up); the preview then asks it for its outline.
TEST_F(ArchiveTest, PreparedForAPrintWithTheFirstPagesSetUpAndTheOutline) {
    const QString withOutline = WriteArchive(3);
    TrpArchiveReader reader(FPrinters);
    reader.ArchiveFileName = withOutline;
    // The property exists before the archive is read, but its value stays false until
    // PrepareArchive has found an outline.
    EXPECT_TRUE(reader.HasPreviewProperty(QStringLiteral("OutlineSettings")));
    EXPECT_FALSE(reader.PreviewBoolProperty(QStringLiteral("OutlineSettings.Enabled"))); // not read yet
    int loaded = 0;
    reader.OnPrinterSetupLoaded = [&](TrpCustomArchiveReader*) { ++loaded; };
    std::vector<TrpPrinterSetup*> told;
    TrpCommunicator listener;
    listener.AcceptEvent(evArchivePrinterSetup);
    listener.OnEventNotify = [&](TrpCommunicator*, int, TrpParamList* params) {
        told.push_back(params->Object<TrpPrinterSetup>(QStringLiteral("PrinterSetup")));
    };
    reader.AddEventNotify(&listener);
    reader.PrepareArchive();
    EXPECT_TRUE(reader.PrinterSetupLoaded());
    EXPECT_TRUE(reader.ArchiveOpened());
    EXPECT_EQ(loaded, 1);
    // The listener must be given the reader's own set-up object, once, and not a copy of it.
    EXPECT_EQ(told, std::vector<TrpPrinterSetup*>({&reader.PrinterSetup()}));
    EXPECT_TRUE(reader.PreviewBoolProperty(QStringLiteral("OutlineSettings.Enabled")));
    EXPECT_TRUE(reader.PreviewBoolProperty(QStringLiteral("OutlineSettings.Visible")));
    // Kept when the set-up is to be kept; taken again otherwise (after a reset).
    reader.PrinterSetup().SetCopies(4);
    reader.SavePrinterSetup = true;
    reader.PrepareArchive();
    EXPECT_EQ(reader.PrinterSetup().Copies(), 4);
    // Reset makes the next call take the set-up again although SavePrinterSetup was turned on, so
    // the 4 copies go back to 1. The count of 3 stands for three PrepareArchive calls, the one
    // that kept the copies included.
    reader.Reset();
    reader.PrepareArchive();
    EXPECT_EQ(reader.PrinterSetup().Copies(), 1);
    EXPECT_EQ(loaded, 3);
    // The listener is declared after the reader and so is destroyed first; it is taken off while
    // both still exist.
    reader.RemoveEventNotify(&listener);
    // An archive is not printed into an archive; an outline skipped is not offered.
    reader.SetDeviceType(QStringLiteral("ArchiveFile"));
    EXPECT_EQ(reader.DeviceType(), QStringLiteral("Screen"));
    reader.SkipOutline = true;
    EXPECT_FALSE(reader.PreviewBoolProperty(QStringLiteral("OutlineSettings.Enabled")));

    // Pages without an outline: none offered.
    const QString path = FDir.filePath(QStringLiteral("plain.raf"));
    TrpArchiveDevice device;
    device.FileName = path;
    device.StartJob();
    std::unique_ptr<TrpPage> page = Page(1, 1);
    // The page would delete its outline itself, so the pointer takes it over and the next line
    // detaches it at once. Without that line the outline would be deleted twice.
    const std::unique_ptr<TrpDrawCommand> outline(page->GetOutlineDrawCommand());
    page->RemoveDrawCommand(outline.get());
    device.ReceivePage(*page);
    device.EndJob();
    TrpArchiveReader plain(FPrinters);
    plain.ArchiveFileName = path;
    plain.PrepareArchive();
    EXPECT_TRUE(plain.ArchiveOpened());
    EXPECT_FALSE(plain.PreviewBoolProperty(QStringLiteral("OutlineSettings.Enabled")));
}

// A clickable command of an archived page answers its click through the reader.
TEST_F(ArchiveTest, ClickableCommandsAnswerThroughTheReader) {
    const QString path = FDir.filePath(QStringLiteral("click.raf"));
    {
        TrpArchiveDevice device;
        device.FileName = path;
        device.StartJob();
        std::unique_ptr<TrpPage> page = Page(1, 1);
        // The flag is set before the page is written, so the click below works only if the flag
        // survives the way into the archive and back.
        static_cast<TrpDrawText*>(page->GetDrawCommand(0))->Clickable = true;
        auto* plain = new TrpDrawText;
        page->AddDrawCommand(plain);
        device.ReceivePage(*page);
        device.EndJob();
    }
    TrpArchiveReader reader(FPrinters);
    reader.ArchiveFileName = path;
    ASSERT_TRUE(reader.OpenArchive());
    std::vector<std::pair<TrpCustomArchiveReader*, TrpDrawCommand*>> clicks;
    reader.OnClickDrawCommand = [&](TrpCustomArchiveReader* sender, TrpDrawCommand* command) {
        clicks.emplace_back(sender, command);
    };
    const std::unique_ptr<TrpPage> page = reader.ReadArchivePage(1);
    ASSERT_GE(page->GetDrawCommandCount(), 2);
    page->GetDrawCommand(0)->Click();
    page->GetDrawCommand(1)->Click(); // not clickable
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, &reader);
    // The command reported is the object on the page that was read, so the page must stay alive
    // while the recorded pointers are used.
    EXPECT_EQ(clicks[0].second, page->GetDrawCommand(0));
}
