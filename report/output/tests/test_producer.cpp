// The producer's print path with scripted dialogs and a recording printer, a PDF printed
// through it, and the page description it prints from.

#include "Archive.h"
#include "FakePrinterList.h"
#include "PageDescription.h"
#include "PrintRecorder.h"
#include "PrinterDevice.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TScriptedPrintDialog : public TrpCustomPrintDialog {
public:
    int ShowModal() override {
        if (Choose) Choose(*this);
        return Result;
    }
    static inline int Result = rpModalOk;
    static inline std::function<void(TScriptedPrintDialog&)> Choose;
};

class TScriptedCancelDialog : public TrpCustomCancelDialog {
public:
    void ShowModalAndStart(std::function<void()> start) override { start(); }
    void Show() override {}
    void Close() override { ++Closes; }
    static inline int Closes = 0;
};

// The scripted dialogs registered for one test.
class ProducerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TScriptedPrintDialog::Result = rpModalOk;
        TScriptedPrintDialog::Choose = nullptr;
        TScriptedCancelDialog::Closes = 0;
        RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TScriptedPrintDialog>(); });
        RegisterFormClass(TrpFormKind::CancelDialog, [] { return std::make_unique<TScriptedCancelDialog>(); });
        SetUIServices(&FServices);
    }
    void TearDown() override {
        UnregisterFormClass(TrpFormKind::PrintDialog);
        UnregisterFormClass(TrpFormKind::CancelDialog);
        SetUIServices(nullptr);
    }
    TScriptedUIServices FServices;
};

const char* const ThreePages = R"({"name": "Demo", "pages": [
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P1"}]},
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P2"}]},
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P3"}]}]})";

// A producer of the three pages whose printer records its jobs.
class TTestProducer : public TrpPageListProducer {
public:
    TTestProducer(const TrpPrinterList& printers, TPrintLog& log) : TrpPageListProducer(printers), FLog(log) {
        SetPages(ReadPageDescription(ThreePages, QString()));
        SetDeviceType("Printer");
    }
    bool RecordJobs = true;

protected:
    std::unique_ptr<TrpPrinter> CreatePrinter() override {
        if (!RecordJobs) return TrpPageListProducer::CreatePrinter();
        return std::make_unique<TRecordingPrinter>(Printers(), FLog);
    }

private:
    TPrintLog& FLog;
};

// Records the numbered events of the objects it listens to.
struct TListener : TrpCommunicator {
    TListener() {
        for (int id = 0; id < 256; ++id) AcceptEvent(id);
        OnEventNotify = [this](TrpCommunicator*, int id, TrpParamList*) { Events.push_back(id); };
    }
    std::vector<int> Events;
};

TEST_F(ProducerTest, CopiesCollatedOrNot) {
    for (const bool collate : {true, false}) {
        const auto printers = OnePrinter({PaperA4});
        TPrintLog log;
        TTestProducer producer(*printers, log);
        TScriptedPrintDialog::Choose = [collate](TScriptedPrintDialog& dialog) {
            TrpPrinterSetup& setup = dialog.Printer->GetPrinterSetup();
            setup.SetCopies(2);
            setup.SetCollation(collate);
        };
        producer.SavePrinterSetup = false;
        producer.Print();
        EXPECT_EQ(log.Jobs, 1);
        EXPECT_TRUE(log.Ended);
        EXPECT_EQ(log.PageTexts(), collate ? "P1 | P2 | P3 | P1 | P2 | P3" : "P1 | P1 | P2 | P2 | P3 | P3");
        EXPECT_EQ(log.Title, "Demo");
        EXPECT_EQ(producer.PrinterSetup().Copies(), 1); // the dialog's choice is not kept
        EXPECT_FALSE(producer.Producing());
        EXPECT_EQ(producer.PrinterDevice(), nullptr);
    }
}

TEST_F(ProducerTest, NotificationsOfAPrint) {
    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    TListener listener;
    producer.AddEventNotify(&listener);
    producer.Publisher().AddEventNotify(&listener);
    producer.OnPrintDialogCreate = [&](TrpProducer* p) { p->PrinterDevice()->AddEventNotify(&listener); };
    int completed = 0;
    producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
    producer.Print();
    // 100: the publisher asked its report for pages.
    EXPECT_EQ(listener.Events, (std::vector<int>{7, 8, 3, 109, 98, 99, 98, 99, 98, 99, 100, 4, 89}));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TScriptedCancelDialog::Closes, 1);
}

TEST_F(ProducerTest, CancelledDialogNoPrinterAndFailures) {
    struct Case {
        const char* what;
        bool printers;
        int dialogResult;
        int failAtPage;
        int jobs;
        bool raises;
        bool warned;
    };
    const Case cases[] = {
        {"dialog cancelled", true, rpModalCancel, 0, 0, false, false},
        {"no printer", false, rpModalOk, 0, 0, false, true},
        {"first page refused", true, rpModalOk, 1, 1, true, false},
        {"third page refused", true, rpModalOk, 3, 1, true, false},
    };
    for (const Case& c : cases) {
        FServices.Clear();
        auto printers = c.printers ? OnePrinter({PaperA4}) : std::make_unique<TFakePrinterList>();
        TPrintLog log;
        log.FailAtPage = c.failAtPage;
        TTestProducer producer(*printers, log);
        TScriptedPrintDialog::Result = c.dialogResult;
        TListener listener;
        producer.AddEventNotify(&listener);
        int completed = 0;
        producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
        if (c.raises) EXPECT_THROW(producer.Print(), EPrintError) << c.what;
        else EXPECT_NO_THROW(producer.Print()) << c.what;
        EXPECT_EQ(log.Jobs, c.jobs) << c.what;
        EXPECT_FALSE(log.Ended) << c.what;
        EXPECT_EQ(completed, 0) << c.what;
        EXPECT_EQ(listener.Events.back(), 89) << c.what;
        EXPECT_FALSE(producer.Producing()) << c.what;
        const bool warned = !FServices.Requests().isEmpty() &&
                            FServices.Requests().back().Text ==
                                "Cannot print because of a problem with the current printer setup.";
        EXPECT_EQ(warned, c.warned) << c.what;
    }
}

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

TEST_F(ProducerTest, PrintsToAPdfFileOrLeavesNone) {
    QTemporaryDir dir;
    for (const bool writable : {true, false}) {
        const QString path = writable ? dir.filePath("out.pdf") : dir.filePath("missing/out.pdf");
        const TFakePrinterList none; // a file needs no printer
        TPrintLog unused;
        TTestProducer producer(none, unused);
        producer.RecordJobs = false;
        producer.ShowPrintDialog = false;
        producer.ShowCancelDialog = false;
        producer.PrinterSetup().SetOutputFileName(path);
        producer.PrinterSetup().SetCopies(2);
        if (writable) {
            producer.Print();
            EXPECT_EQ(PdfPages(path), 6);
        } else {
            EXPECT_THROW(producer.Print(), EPrintError);
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

TEST_F(ProducerTest, DeviceTypes) {
    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    producer.SetDeviceType("Plotter"); // no such device: kept
    EXPECT_EQ(producer.DeviceType(), "Printer");
    producer.SetDevice(7);
    EXPECT_EQ(producer.DeviceType(), "Printer");
    producer.SetDeviceType("screen"); // previews, whatever the case; no previewer here
    producer.Print();
    EXPECT_EQ(log.Jobs, 0);
    EXPECT_FALSE(producer.Producing());
}

TEST_F(ProducerTest, DevicesByTheirChoice) {
    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    // The kept numbers are the choices' numbers; the screen is known without a registered class.
    struct TCase {
        int Number;
        TrpDeviceChoice Choice;
        const char* Name;
    };
    const TCase cases[] = {{0, TrpDeviceChoice::Printer, "Printer"},
                           {1, TrpDeviceChoice::Screen, "Screen"},
                           {2, TrpDeviceChoice::TextFile, "TextFile"},
                           {3, TrpDeviceChoice::ArchiveFile, "ArchiveFile"}};
    for (const TCase& c : cases) {
        const TrpDeviceChoice other =
            c.Choice == TrpDeviceChoice::Screen ? TrpDeviceChoice::Printer : TrpDeviceChoice::Screen;
        producer.SetDevice(other);
        EXPECT_FALSE(producer.DeviceIs(c.Choice)) << c.Name;
        producer.SetDevice(c.Number);
        EXPECT_EQ(producer.DeviceType(), c.Name);
        EXPECT_TRUE(producer.DeviceIs(c.Choice)) << c.Name;
        EXPECT_FALSE(producer.DeviceIs(other)) << c.Name;
        producer.SetDevice(other);
        producer.SetDevice(c.Choice);
        EXPECT_EQ(producer.DeviceType(), c.Name);
    }
    // A device named in another case is the same device; an unregistered device is refused.
    producer.SetDeviceType("printer");
    EXPECT_TRUE(producer.DeviceIs(TrpDeviceChoice::Printer));
    producer.SetDeviceType("NoSuchDevice");
    EXPECT_EQ(producer.DeviceType(), "printer");
    EXPECT_EQ(DeviceChoiceName(TrpDeviceChoice::ArchiveFile), "ArchiveFile");
}

// A page description's pictures come from its folder only: a name leading out of it, directly,
// by "..", or through a link, is refused with the place and the reason; one inside is read.
TEST(PageDescription, PicturesStayInTheDescriptionsFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("desc")));
    const QString folder = root.filePath(QStringLiteral("desc"));
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("outside.png"))));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/inside.png")));
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png")));
    const auto json = [](const QString& file) {
        return QStringLiteral(R"({"pages": [{"commands": [{"type": "image", "file": "%1"}]}]})")
            .arg(file)
            .toUtf8();
    };
    EXPECT_EQ(ReadPageDescription(json(QStringLiteral("inside.png")), folder).Pages.size(), 1u);
    for (const QString& file : {QStringLiteral("../outside.png"),
                                root.filePath(QStringLiteral("outside.png")), QStringLiteral("link.png")}) {
        try {
            ReadPageDescription(json(file), folder);
            ADD_FAILURE() << file.toStdString();
        } catch (const EOndaError& error) {
            EXPECT_TRUE(
                error.Message().contains(QStringLiteral("pages[0].commands[0].file: \"%1\" ").arg(file)))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QStringLiteral("the description's folder")))
                << error.Message().toStdString();
        }
    }
}

TEST(PageDescription, RefusesWhatItCannotTake) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"[1, 2]", "the description: an object is expected"},
        {"{\"pages\": 3}", "pages: a list of pages is expected"},
        {"{\"pages\": [{\"commands\": [{\"type\": \"circle\"}]}]}", "pages[0].commands[0].type: one of text"},
        {"{\"pages\": [{\"commands\": [{\"type\": \"text\", \"left\": \"x\"}]}]}", "pages[0].commands[0].left: a number"},
        {"{\"pages\": [{\"commands\": [{\"type\": \"text\", \"top\": 1e300}]}]}", "pages[0].commands[0].top: 1e+300 lies outside"},
        {"{\"pages\": [{\"commands\": [{\"type\": \"shape\", \"pen\": {\"color\": \"red\"}}]}]}", "pen.color: a colour"},
        {"{\"pages\": [{\"commands\": [{\"type\": \"image\", \"file\": \"a.png\"}]}]}", "pictures are not read here"},
        {"{\"pages\": [", "offset"},
    };
    for (const Case& c : cases) {
        try {
            ReadPageDescription(c.json, QString());
            ADD_FAILURE() << c.json;
        } catch (const EOndaError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.error))) << error.Message().toStdString();
        }
    }
}

TEST(PageDescription, ReadsPaperAndCommands) {
    const TrpPageDescription description = ReadPageDescription(R"({"name": "N",
        "paper": {"width": 210, "height": 297, "orientation": "landscape", "margins": 5},
        "pages": [{"commands": [
            {"type": "memo", "left": 1.5, "lines": ["a", "b"], "alignment": "justify"},
            {"type": "shape", "shape": "ellipse", "brush": {"color": "#FF0000", "style": "clear"}},
            {"type": "line", "position": "left", "weight": 2, "double": true}]}, {}]})",
                                                               QString());
    EXPECT_EQ(description.Name, "N");
    ASSERT_EQ(description.Pages.size(), 2u);
    const TrpPageDef page = description.Setup->PageDef();
    EXPECT_EQ(page.mmWidth, 297000); // A4 turned
    EXPECT_EQ(page.mmHeight, 210000);
    EXPECT_EQ(page.mmMarginLeft, 5000);
    const TrpPage& first = *description.Pages[0];
    ASSERT_EQ(first.GetDrawCommandCount(), 3);
    const auto* memo = dynamic_cast<const TrpDrawText*>(first.GetDrawCommand(0));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Left, 1500);
    EXPECT_EQ(memo->WrappedText, QStringList({"a", "b"}));
    EXPECT_EQ(memo->TextAlignment(), taFullJustified);
    const auto* shape = dynamic_cast<const TrpDrawShape*>(first.GetDrawCommand(1));
    EXPECT_EQ(shape->ShapeType, stEllipse);
    EXPECT_EQ(shape->Brush.Color, 0x0000FFu);
    EXPECT_EQ(shape->Brush.Style, bsClear);
    const auto* line = dynamic_cast<const TrpDrawLine*>(first.GetDrawCommand(2));
    EXPECT_EQ(line->LineStyle, lsDouble);
    EXPECT_EQ(description.Pages[1]->GetDrawCommandCount(), 0);
}

TEST_F(ProducerTest, PrintsToTheFileTheDialogChose) {
    const auto printers = OnePrinter({PaperA4});
    const QTemporaryDir folder;
    const QString pdf = folder.filePath("chosen.pdf");
    for (const bool toFile : {true, false}) {
        TPrintLog log;
        TTestProducer producer(*printers, log);
        producer.RecordJobs = !toFile; // the file is a real PDF, the printer a recording one
        producer.AllowPrintToFile = true;
        producer.TextFileName = pdf;
        TScriptedPrintDialog::Choose = [&](TScriptedPrintDialog& dialog) {
            EXPECT_TRUE(dialog.AllowPrintToFile);
            EXPECT_EQ(dialog.TextFileName, pdf);
            dialog.PrintToFile = toFile;
            dialog.DeviceType = toFile ? PdfFileDeviceName() : QStringLiteral("Printer");
        };
        int completed = 0;
        producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
        producer.Print();
        EXPECT_EQ(completed, 1) << toFile;
        EXPECT_EQ(QFileInfo(pdf).size() > 0, toFile) << toFile;
        EXPECT_EQ(log.Jobs, toFile ? 0 : 1) << toFile;
        QFile::remove(pdf);
    }
}

// Records the operations it is told of.
struct TLinked : TrpCommunicator {
    void Notify(TrpCommunicator* sender, int operation) override {
        Operations.push_back(operation);
        TrpCommunicator::Notify(sender, operation);
    }
    std::vector<int> Operations;
};

TEST_F(ProducerTest, LanguageChangeReachesTextsAndLinkedObjects) {
    TrpResourceManager& manager = TrpResourceManager::Get();
    const QString folderBefore = manager.ModuleFolder();
    const QTemporaryDir folder;
    QFile module(QDir(folder.path()).filePath("rpPrint.ita"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("engine\t22\t\"Stampa\"\n");
    module.close();
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());

    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    TLinked linked;
    producer.AddNotifyTarget(&linked);
    producer.SetLanguage(lgFrench); // no module: refused, nobody told
    EXPECT_EQ(producer.Language(), lgDefault);
    EXPECT_TRUE(linked.Operations.empty());
    producer.SetLanguage(lgItalian);
    EXPECT_EQ(producer.Language(), lgItalian);
    EXPECT_EQ(linked.Operations, std::vector<int>{opLanguageChange});
    EXPECT_EQ(GetEngineMessage(22), "Stampa");
    producer.SetLanguage(lgItalian); // no change, nobody told
    EXPECT_EQ(linked.Operations.size(), 1u);

    producer.SetLanguage(lgDefault);
    EXPECT_EQ(GetEngineMessage(22), "Print");
    producer.RemoveNotifyTarget(&linked);
    manager.SetModuleFolder(folderBefore);
}

} // namespace

// An archive as the device type or as the dialog's choice: the archive device takes the printer
// device's place and request, the printer prints nothing, and the archive reads back.
TEST_F(ProducerTest, PrintsToAnArchive) {
    QTemporaryDir dir;
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "device type");
        const auto printers = OnePrinter({PaperA4});
        TPrintLog log;
        TTestProducer producer(*printers, log);
        const QString path =
            dir.filePath(dialog ? QStringLiteral("chosen.raf") : QStringLiteral("typed.raf"));
        producer.ShowPrintDialog = dialog;
        if (dialog) {
            TScriptedPrintDialog::Choose = [&](TScriptedPrintDialog& d) {
                d.DeviceType = TrpArchiveDevice::DeviceClassName();
                d.PrintToArchive = true;
                d.ArchiveFileName = path;
                d.PageRequest->PageSetting = psPageList;
                d.PageRequest->PageList = QStringList{QStringLiteral("1"), QStringLiteral("3")};
            };
        } else {
            producer.SetDeviceType(TrpArchiveDevice::DeviceClassName());
            producer.ArchiveFileName = path;
        }
        int completed = 0;
        producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
        producer.Print();
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(log.Jobs, 0);
        EXPECT_EQ(producer.FileDevice(), nullptr);

        TrpArchiveReader reader(*printers);
        reader.ArchiveFileName = path;
        ASSERT_TRUE(reader.OpenArchive());
        EXPECT_EQ(reader.ArchivePageCount(), dialog ? 2 : 3);
        EXPECT_EQ(reader.IndexPageNumbers(), dialog ? std::vector<int>({1, 3}) : std::vector<int>({1, 2, 3}));
        const std::unique_ptr<TrpPage> last = reader.ReadArchivePage(reader.ArchivePageCount());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(static_cast<TrpDrawText*>(last->GetDrawCommand(0))->Text, QStringLiteral("P3"));
        EXPECT_EQ(last->DocumentName, QStringLiteral("Demo"));
    }
}
