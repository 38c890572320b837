// The producer's print path with scripted dialogs and a recording printer, a PDF printed
// through it, and the page description it prints from.

#include "Archive.h"
#include "FakePrinterList.h"
#include "ObjectStream.h"
#include "PageDescription.h"
#include "PrintRecorder.h"
#include "PrinterDevice.h"
#include "Reflection.h"
#include "ReportErrors.h"
#include "ReportUtils.h"
#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The dialog is made by the factory registered in SetUp, so a test never holds the instance. What
// it scripts therefore sits in static members: Choose edits the dialog's fields as a user would,
// and Result is the button pressed.
class TScriptedPrintDialog : public TrpCustomPrintDialog {
public:
    int ShowModal() override {
        // Choose runs before Result is returned, so its edits are made even when the dialog ends
        // with rpModalCancel. An empty function is skipped, because calling one would throw
        // std::bad_function_call.
        if (Choose) Choose(*this);
        return Result;
    }
    static inline int Result = rpModalOk;
    static inline std::function<void(TScriptedPrintDialog&)> Choose;
};

// Calls start at once inside ShowModalAndStart, so the whole print runs synchronously within
// Print() and the test can check the outcome on the next line. Nothing here cancels a job.
class TScriptedCancelDialog : public TrpCustomCancelDialog {
public:
    void ShowModalAndStart(std::function<void()> start) override { start(); }
    void Show() override {}
    void Close() override { ++Closes; }
    // Static because the instance belongs to whoever asked the factory for it; the count can still
    // be read after that dialog is gone.
    static inline int Closes = 0;
};

// The scripted dialogs registered for one test.
class ProducerTest : public ::testing::Test {
protected:
    // The scripted members are static and outlive a test, so they are put back before each one.
    // Resetting Choose also matters for lifetime: a lambda left by an earlier test may refer to
    // locals of a body that has already returned.
    void SetUp() override {
        TScriptedPrintDialog::Result = rpModalOk;
        TScriptedPrintDialog::Choose = nullptr;
        TScriptedCancelDialog::Closes = 0;
        RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TScriptedPrintDialog>(); });
        RegisterFormClass(TrpFormKind::CancelDialog, [] { return std::make_unique<TScriptedCancelDialog>(); });
        SetUIServices(&FServices);
    }
    // The registrations and the services pointer are global. The pointer must be cleared here
    // because FServices is a member and dies with the fixture.
    void TearDown() override {
        UnregisterFormClass(TrpFormKind::PrintDialog);
        UnregisterFormClass(TrpFormKind::CancelDialog);
        SetUIServices(nullptr);
    }
    // Collects the requests for messages instead of showing them; tests read them back through
    // Requests() and drop them with Clear().
    TScriptedUIServices FServices;
};

// Each page holds a single text naming its number, so the order of pages in an output can be read
// from the texts alone. The name "Demo" comes back as the job's title and as the DocumentName of
// archived pages.
const char* const ThreePages = R"({"name": "Demo", "pages": [
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P1"}]},
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P2"}]},
    {"commands": [{"type": "text", "left": 20, "top": 20, "width": 50, "height": 8, "text": "P3"}]}]})";

// A producer of the three pages whose printer records its jobs.
class TTestProducer : public TrpPageListProducer {
public:
    // The log is kept by reference and must outlive the producer, so tests declare it first. The
    // device type is set here, and a test for another device changes it afterwards.
    TTestProducer(const TrpPrinterList& printers, TPrintLog& log) : TrpPageListProducer(printers), FLog(log) {
        SetPages(ReadPageDescription(ThreePages, QString()));
        SetDeviceType("Printer");
    }
    // Looked at when CreatePrinter is called, not in the constructor, so a test can switch it
    // between constructing the producer and calling Print().
    bool RecordJobs = true;

protected:
    // With RecordJobs off the inherited printer is used and real output is written, which the PDF
    // tests need. Otherwise pages end up in the log and no file or spooler is touched.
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
        // A listener is told only of the events it accepts, so the numbers 0 to 255 are all
        // accepted here; a notification numbered 256 or more would not be recorded.
        for (int id = 0; id < 256; ++id) AcceptEvent(id);
        // The lambda holds this, so a listener must not be copied or moved: the copy's handler
        // would still append to the first object's Events.
        OnEventNotify = [this](TrpCommunicator*, int id, TrpParamList*) { Events.push_back(id); };
    }
    std::vector<int> Events;
};

// Two copies of three pages in one job. Collated copies repeat the whole run, P1 P2 P3 twice;
// uncollated ones repeat each page in place, P1 P1 P2 P2 P3 P3. Both are six pages, so the texts
// are compared and not just their number.
TEST_F(ProducerTest, CopiesCollatedOrNot) {
    for (const bool collate : {true, false}) {
        const auto printers = OnePrinter({PaperA4});
        TPrintLog log;
        TTestProducer producer(*printers, log);
        TScriptedPrintDialog::Choose = [collate](TScriptedPrintDialog& dialog) {
            // The choice is made on the set-up of the dialog's printer, not on the producer's own.
            // That separation is what lets the producer still report one copy afterwards.
            TrpPrinterSetup& setup = dialog.Printer->GetPrinterSetup();
            setup.SetCopies(2);
            setup.SetCollation(collate);
        };
        // With this off the dialog's set-up is not carried back to the producer after the print.
        producer.SavePrinterSetup = false;
        producer.Print();
        EXPECT_EQ(log.Jobs, 1);
        EXPECT_TRUE(log.Ended);
        EXPECT_EQ(log.PageTexts(), collate ? "P1 | P2 | P3 | P1 | P2 | P3" : "P1 | P1 | P2 | P2 | P3 | P3");
        EXPECT_EQ(log.Title, "Demo");
        EXPECT_EQ(producer.PrinterSetup().Copies(), 1); // the dialog's choice is not kept
        EXPECT_FALSE(producer.Producing());
        // The device exists for the length of a print; afterwards the pointer is null again, so
        // code that needs the device must get at it during Print().
        EXPECT_EQ(producer.PrinterDevice(), nullptr);
    }
}

// One listener is attached to the producer, its publisher and the printer device, so their
// notifications land in a single list and their relative order is checked too.
TEST_F(ProducerTest, NotificationsOfAPrint) {
    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    TListener listener;
    producer.AddEventNotify(&listener);
    producer.Publisher().AddEventNotify(&listener);
    // There is no printer device before Print(), so the listener is attached from the event raised
    // when the print dialog is created, by which time the device exists.
    producer.OnPrintDialogCreate = [&](TrpProducer* p) { p->PrinterDevice()->AddEventNotify(&listener); };
    int completed = 0;
    producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
    producer.Print();
    // 1: the job starts; 100: the publisher asked its report for pages.
    EXPECT_EQ(listener.Events, (std::vector<int>{7, 8, 3, 1, 109, 98, 99, 98, 99, 98, 99, 100, 4, 89}));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TScriptedCancelDialog::Closes, 1);
}

// Four ways a print can stop short. In each of them the job is not ended, OnPrintingComplete stays
// silent, event 89 is still sent last and the producer no longer counts as producing.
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
    // A refused page leaves Jobs at 1, because the job had begun before the page was reached, and
    // it raises. A cancelled dialog and a missing printer leave Jobs at 0 and return normally; of
    // these two, the missing printer also shows a message.
    const Case cases[] = {
        {"dialog cancelled", true, rpModalCancel, 0, 0, false, false},
        {"no printer", false, rpModalOk, 0, 0, false, true},
        {"first page refused", true, rpModalOk, 1, 1, true, false},
        {"third page refused", true, rpModalOk, 3, 1, true, false},
    };
    for (const Case& c : cases) {
        // The services are shared by all cases of the loop; without clearing them a message from
        // one case would count as the warning of the next.
        FServices.Clear();
        auto printers = c.printers ? OnePrinter({PaperA4}) : std::make_unique<TFakePrinterList>();
        TPrintLog log;
        // Must be set before Print(), since the recording printer works on this log. Zero matches
        // no page, as pages count from 1.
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
        // Event 89 must come on the failing paths too, including when Print() leaves by an
        // exception, so listeners can rely on it to mark the end.
        EXPECT_EQ(listener.Events.back(), 89) << c.what;
        EXPECT_FALSE(producer.Producing()) << c.what;
        // The list is tested for emptiness first because back() needs an element; then the text of
        // the latest request is compared.
        const bool warned = !FServices.Requests().isEmpty() &&
                            FServices.Requests().back().Text ==
                                "Cannot print because of a problem with the current printer setup.";
        EXPECT_EQ(warned, c.warned) << c.what;
    }
}

// Counts page objects by searching the raw bytes. The lookahead leaves out "/Type /Pages", the
// nodes of the page tree, which would otherwise add to the count. Latin-1 gives one character per
// byte, so binary parts do no harm, but page objects inside compressed streams would not be found.
// A file that cannot be opened gives -1.
int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

// Two copies of the three pages go into one file, hence six pages. For the second path the folder
// "missing" is not created, so the file cannot be opened; Print() must then raise and leave no
// file behind.
TEST_F(ProducerTest, PrintsToAPdfFileOrLeavesNone) {
    QTemporaryDir dir;
    for (const bool writable : {true, false}) {
        const QString path = writable ? dir.filePath("out.pdf") : dir.filePath("missing/out.pdf");
        const TFakePrinterList none; // a file needs no printer
        TPrintLog unused;
        TTestProducer producer(none, unused);
        // The inherited printer must be used, since the recording one would write no PDF.
        producer.RecordJobs = false;
        // Both dialogs are off, so the output file named in the producer's own set-up is what
        // sends the print to a file.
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

// A device name or number that is not known is ignored without an error, and the device type stays
// as it was. 7 lies outside the choices' numbers, 0 to 3.
TEST_F(ProducerTest, DeviceTypes) {
    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    producer.SetDeviceType("Plotter"); // no such device: kept
    EXPECT_EQ(producer.DeviceType(), "Printer");
    producer.SetDevice(7);
    EXPECT_EQ(producer.DeviceType(), "Printer");
    producer.SetDeviceType("screen"); // previews, whatever the case; no previewer here
    // With no previewer, printing to the screen returns quietly: no job is started and the
    // producer is not left in its producing state.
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
        // Each case starts from a different device, so that setting c's device has to change
        // something; if it were already the current one, a call that did nothing would pass as
        // well.
        const TrpDeviceChoice other =
            c.Choice == TrpDeviceChoice::Screen ? TrpDeviceChoice::Printer : TrpDeviceChoice::Screen;
        producer.SetDevice(other);
        EXPECT_FALSE(producer.DeviceIs(c.Choice)) << c.Name;
        // SetDevice takes a plain number here and a TrpDeviceChoice below. The two do not convert
        // into each other implicitly, so both overloads are covered and must agree on the name.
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
    // The name is kept in the spelling it was given, "printer" and not "Printer", so devices
    // should be compared through DeviceIs and not by their text.
    EXPECT_EQ(producer.DeviceType(), "printer");
    EXPECT_EQ(DeviceChoiceName(TrpDeviceChoice::ArchiveFile), "ArchiveFile");
}

// A page description's pictures come from its folder only: a name leading out of it, directly,
// by "..", or through a link, is refused with the place and the reason; one inside is read.
TEST(PageDescription, PicturesStayInTheDescriptionsFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("desc")));
    // The description's folder is one level below the temporary root, which leaves room for a
    // picture that exists but lies outside it.
    const QString folder = root.filePath(QStringLiteral("desc"));
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The outside picture is a valid image that can be read, so a refusal can only come from where
    // it lies, not from a missing or broken file.
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("outside.png"))));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/inside.png")));
    // The link's own path is inside the folder and only its target is outside. A check of the name
    // alone would let it pass; the link has to be resolved first.
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png")));
    // Builds a description with one image command on one page, which is why the errors below name
    // the place pages[0].commands[0].file.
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
            // Reached only when the read did not throw, which means that the picture outside was
            // accepted.
            ADD_FAILURE() << file.toStdString();
        } catch (const EOndaError& error) {
            // The message must quote the name as the description gave it, not the resolved path,
            // so that its writer can find the entry.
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
    // Each case pairs a description with a part of the message it must give. The place is spelled
    // as a path with indexes from 0. 1e300 is a valid JSON number, yet it is refused for its size
    // instead of being converted to an integer measure. The last case is JSON cut off in the
    // middle, where the message gives an offset instead of a path.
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
    // Lengths are given in millimetres and kept as whole thousandths: 1.5 becomes 1500 and a
    // margin of 5 becomes 5000. Landscape swaps the sides, so 210 by 297 is stored as 297000 wide
    // and 210000 high.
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
    // An assertion and not an expectation, because the commands are fetched by index below.
    ASSERT_EQ(first.GetDrawCommandCount(), 3);
    const auto* memo = dynamic_cast<const TrpDrawText*>(first.GetDrawCommand(0));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Left, 1500);
    EXPECT_EQ(memo->WrappedText, QStringList({"a", "b"}));
    EXPECT_EQ(memo->TextAlignment(), taFullJustified);
    const auto* shape = dynamic_cast<const TrpDrawShape*>(first.GetDrawCommand(1));
    EXPECT_EQ(shape->ShapeType, stEllipse);
    // The description writes colours as red, green, blue, while the stored value has red in the
    // lowest byte, so #FF0000 becomes 0x0000FF.
    EXPECT_EQ(shape->Brush.Color, 0x0000FFu);
    EXPECT_EQ(shape->Brush.Style, bsClear);
    const auto* line = dynamic_cast<const TrpDrawLine*>(first.GetDrawCommand(2));
    EXPECT_EQ(line->LineStyle, lsDouble);
    // The second page is an empty object: it still counts as a page and has no draw commands.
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
        // First checks that the producer's settings have reached the dialog, then makes the choice
        // on the dialog alone. The producer's own device type remains "Printer", so the file
        // output comes from the dialog.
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
        // QFileInfo gives size 0 for a file that does not exist, so one comparison covers both
        // rounds: a file with content when printing to it, none when printing to the printer.
        EXPECT_EQ(QFileInfo(pdf).size() > 0, toFile) << toFile;
        EXPECT_EQ(log.Jobs, toFile ? 0 : 1) << toFile;
        // Both rounds use the same path. Without the removal the second one would find the first
        // one's file.
        QFile::remove(pdf);
    }
}

// Records the operations it is told of.
struct TLinked : TrpCommunicator {
    // Records first and then passes the call on, so the base class still does its own handling.
    void Notify(TrpCommunicator* sender, int operation) override {
        Operations.push_back(operation);
        TrpCommunicator::Notify(sender, operation);
    }
    std::vector<int> Operations;
};

TEST_F(ProducerTest, LanguageChangeReachesTextsAndLinkedObjects) {
    TrpResourceManager& manager = TrpResourceManager::Get();
    // The resource manager is shared by the whole program, so its folder is remembered here and
    // put back at the end; later tests would otherwise look in a deleted temporary folder.
    const QString folderBefore = manager.ModuleFolder();
    const QTemporaryDir folder;
    QFile module(QDir(folder.path()).filePath("rpPrint.ita"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    // One line of the module: tab-separated fields with the message number 22 second and the
    // quoted text last. GetEngineMessage(22) gives this text once Italian is set.
    module.write("engine\t22\t\"Stampa\"\n");
    // Closing writes out the buffered text; it must happen before the manager reads the module.
    module.close();
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());

    const auto printers = OnePrinter({PaperA4});
    TPrintLog log;
    TTestProducer producer(*printers, log);
    TLinked linked;
    producer.AddNotifyTarget(&linked);
    // The folder holds just an Italian module, so French cannot be loaded and the producer stays
    // at lgDefault.
    producer.SetLanguage(lgFrench); // no module: refused, nobody told
    EXPECT_EQ(producer.Language(), lgDefault);
    EXPECT_TRUE(linked.Operations.empty());
    producer.SetLanguage(lgItalian);
    EXPECT_EQ(producer.Language(), lgItalian);
    EXPECT_EQ(linked.Operations, std::vector<int>{opLanguageChange});
    EXPECT_EQ(GetEngineMessage(22), "Stampa");
    producer.SetLanguage(lgItalian); // no change, nobody told
    EXPECT_EQ(linked.Operations.size(), 1u);

    // GetEngineMessage takes no producer, so the language reaches beyond this one. Going back to
    // the default restores "Print" for whatever runs next.
    producer.SetLanguage(lgDefault);
    EXPECT_EQ(GetEngineMessage(22), "Print");
    // The target is declared after the producer and is destroyed before it, so it is unlinked
    // while both still exist.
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
        // In the device type round the dialog is off, so the producer's own DeviceType and
        // ArchiveFileName decide; in the other round the producer stays on "Printer" and the
        // dialog overrides it.
        producer.ShowPrintDialog = dialog;
        if (dialog) {
            TScriptedPrintDialog::Choose = [&](TScriptedPrintDialog& d) {
                d.DeviceType = TrpArchiveDevice::DeviceClassName();
                d.PrintToArchive = true;
                d.ArchiveFileName = path;
                d.PageRequest->PageSetting = psPageList;
                // The page request is set on the dialog and must reach the archive device: of the
                // three pages, just the first and third are to be written.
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
        // The index keeps the report's page numbers, not positions in the archive: with the page
        // list it holds 1 and 3 for two stored pages.
        EXPECT_EQ(reader.IndexPageNumbers(), dialog ? std::vector<int>({1, 3}) : std::vector<int>({1, 2, 3}));
        // Pages are read by their position in the archive, counted from 1. With the dialog the
        // last position is 2 and holds report page 3; without it the last is 3. Both rounds
        // therefore expect "P3".
        const std::unique_ptr<TrpPage> last = reader.ReadArchivePage(reader.ArchivePageCount());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(static_cast<TrpDrawText*>(last->GetDrawCommand(0))->Text, QStringLiteral("P3"));
        EXPECT_EQ(last->DocumentName, QStringLiteral("Demo"));
    }
}

// ---- The producer's stream

namespace {

// A producer's record as an older program may have written it: the properties given.
QByteArray ProducerRecord(std::vector<TStreamProperty> properties) {
    TStreamObject tree;
    tree.ClassName = "TrpProducer";
    tree.Properties = std::move(properties);
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(tree);
    return stream.Bytes();
}

void ReadProducerRecord(const QByteArray& bytes, TrpProducer& producer) {
    TComponentReader reader(bytes);
    ReadObjectFromStream(reader, producer);
}

} // namespace

TEST(ProducerStreamTest, VersionTexts) {
    struct Case {
        const char* text;
        int number; // -1: refused
    };
    // The expected numbers are the digits without the dot, filled with zeros to four places: "7.1"
    // gives 71 and then 7100, "12.5" gives 125 and then 1250. Words after a space are dropped and
    // an empty text gives 0. A second dot is refused, as is a number too large for a 32-bit int.
    const Case cases[] = {{"7.04", 7040}, {"1.0", 1000},      {"7.1", 7100},
                          {"4.21", 4210}, {"12.5 Pro", 1250}, {"", 0},
                          {"7", 7000},    {"7.0.4", -1},      {"99999999999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.number < 0)
            EXPECT_THROW(VersionTextToNumber(QString::fromLatin1(c.text)), EConvertError);
        else
            EXPECT_EQ(VersionTextToNumber(QString::fromLatin1(c.text)), c.number);
    }
}

// A producer's settings written and read back into a new producer; the stream holds the current
// version, and reading a report takes its settings whole.
TEST_F(ProducerTest, SettingsGoThroughTheStream) {
    const TFakePrinterList none;
    TrpProducer written(none);
    written.SetDevice(TrpDeviceChoice::ArchiveFile);
    written.SetArchiveFileName(QStringLiteral("C:/out/run.raf"));
    written.TextFileName = QStringLiteral("run.txt");
    written.ShowPrintDialog = false;
    written.ModalPreview = false;
    written.AllowPrintToArchive = true;
    written.SavePrinterSetup = true;
    written.PrinterSetup().SetDocumentName(QStringLiteral("Run of the week"));
    written.PrinterSetup().SetCopies(3);
    TMemoryStream stream;
    WriteObjectToStream(stream, written);
    const QByteArray bytes = stream.Bytes();
    // The record is first read as a plain tree, which shows what was really stored, including what
    // was left out; a producer read from it would fill the gaps with its defaults.
    TComponentReader raw(bytes);
    const TStreamObject tree = raw.ReadRecord();
    ASSERT_NE(tree.Property("Version"), nullptr);
    EXPECT_EQ(tree.Property("Version")->Text, QStringLiteral("7.04"));
    EXPECT_EQ(tree.Property("ShowCancelDialog"), nullptr); // at its default
    EXPECT_EQ(tree.Property("Device"), nullptr);           // never written

    TrpProducer read(none);
    ReadProducerRecord(bytes, read);
    EXPECT_EQ(read.DeviceType(), QStringLiteral("ArchiveFile"));
    EXPECT_EQ(read.ArchiveFileName, QStringLiteral("C:/out/run.raf"));
    EXPECT_EQ(read.TextFileName, QStringLiteral("run.txt"));
    EXPECT_FALSE(read.ShowPrintDialog);
    EXPECT_FALSE(read.ModalPreview);
    EXPECT_TRUE(read.AllowPrintToArchive);
    EXPECT_TRUE(read.SavePrinterSetup);
    EXPECT_EQ(read.PrinterSetup().DocumentName(), QStringLiteral("Run of the week"));
    EXPECT_EQ(read.PrinterSetup().Copies(), 3);
    EXPECT_EQ(read.Version(), QStringLiteral("7.04"));
    EXPECT_EQ(read.VersionNo(), 7040);
    // The stream carries the current version, so loading it must not set off a conversion.
    EXPECT_FALSE(read.Converted());
    EXPECT_FALSE(read.IsReading());

    // By name: the setter decides, read-only properties are refused.
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(read);
    ASSERT_NE(rtti, nullptr);
    EXPECT_TRUE(rtti->SetPropValue(ReflectionHandle(read), QStringLiteral("DeviceType"),
                                   TrpVariant(QStringLiteral("Printer"))));
    EXPECT_EQ(read.DeviceType(), QStringLiteral("Printer"));
    // The result is not compared because what counts is the setter's effect: "Nowhere" is no
    // registered device, so the type stays "Printer".
    rtti->SetPropValue(ReflectionHandle(read), QStringLiteral("DeviceType"),
                       TrpVariant(QStringLiteral("Nowhere")));
    EXPECT_EQ(read.DeviceType(), QStringLiteral("Printer"));
    EXPECT_FALSE(rtti->SetPropValue(ReflectionHandle(read), QStringLiteral("Version"),
                                    TrpVariant(QStringLiteral("1.0"))));
    EXPECT_FALSE(rtti->SetPropValue(ReflectionHandle(read), QStringLiteral("VersionNo"), TrpVariant(5)));
    EXPECT_EQ(rtti->GetPropText(ReflectionHandle(read), QStringLiteral("Version")), QStringLiteral("7.04"));
    read.Printing = true;
    // The value read from the stream was false; if the setter took true while Printing is set, the
    // check below would fail.
    rtti->SetPropValue(ReflectionHandle(read), QStringLiteral("ShowPrintDialog"), TrpVariant(true));
    EXPECT_FALSE(read.ShowPrintDialog); // ignored while printing
    read.Printing = false;
}

// Older streams: the version decides what is converted; "Device" names the device.
TEST_F(ProducerTest, OlderStreamsAreConvertedWhenLoaded) {
    struct Case {
        const char* what;
        std::vector<TStreamProperty> properties;
        bool converted, pre40, textSearch;
        const char* deviceType;
    };
    const auto version = [](const char* text) {
        return TStreamProperty{"Version", TStreamValue::OfText(QString::fromLatin1(text))};
    };
    const auto device = [](const char* ident) {
        return TStreamProperty{"Device", TStreamValue::OfIdent(ident)};
    };
    // A missing version counts as 1.0. Everything below the current version is converted, and text
    // search is turned off for 7.0 (7000) and older but kept from 7.01 (7010). An unregistered
    // DeviceType is kept while reading, although SetDeviceType refuses the same name at other
    // times.
    const Case cases[] = {
        {"current", {version("7.04")}, false, false, true, "Screen"},
        {"no version: 1.0", {}, true, true, false, "Screen"},
        {"7.0 without text search", {version("7.0")}, true, false, false, "Screen"},
        {"7.01 keeps text search", {version("7.01")}, true, false, true, "Screen"},
        {"3.5 before 4.0", {version("3.5")}, true, true, false, "Screen"},
        {"beta build 8", {version("7.04 Beta Build 8")}, true, true, false, "Screen"},
        {"beta build 5", {version("7.04 Beta Build 5")}, true, true, false, "Screen"},
        {"older device: archive", {version("7.04"), device("dvArchive")}, false, false, true, "ArchiveFile"},
        {"older device: file", {version("7.04"), device("dvFile")}, false, false, true, "TextFile"},
        {"older device: printer", {version("7.04"), device("dvPrinter")}, false, false, true, "Printer"},
        {"unknown device ignored", {version("7.04"), device("dvPlotter")}, false, false, true, "Screen"},
        {"any device type while read",
         {{"DeviceType", TStreamValue::OfText(QStringLiteral("Plotter"))}, version("7.04")},
         false,
         false,
         true,
         "Plotter"},
    };
    const TFakePrinterList none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrpProducer producer(none);
        ReadProducerRecord(ProducerRecord(c.properties), producer);
        EXPECT_EQ(producer.Converted(), c.converted);
        EXPECT_EQ(producer.ConvertedFromPre40(), c.pre40);
        EXPECT_EQ(producer.TextSearchSettings.Enabled, c.textSearch);
        EXPECT_EQ(producer.DeviceType(), QString::fromLatin1(c.deviceType));
        // Whatever version the record named, the producer carries the current one after loading;
        // what was converted can be told from the flags alone.
        EXPECT_EQ(producer.Version(), QStringLiteral("7.04"));
        EXPECT_EQ(producer.VersionNo(), 7040);
    }
    // The beta build counts as 3999 or 3998 before it is converted.
    struct TVersionSeen : TrpProducer {
        using TrpProducer::TrpProducer;
        int Seen = 0;
        // Notes the number the conversion is given and then lets the base do its work, because
        // Version() and VersionNo() already show the current version once loading is over.
        void Convert(int versionNo) override {
            Seen = versionNo;
            TrpProducer::Convert(versionNo);
        }
    };
    // Both beta numbers are below 4000, so these records are treated as older than 4.0 although
    // their text begins with 7.04. The plain "4.21" goes the usual way and gives 4210.
    for (const auto& [text, seen] : {std::pair{"7.04 Beta Build 8", 3999},
                                     std::pair{"7.04 Beta Build 5", 3998}, std::pair{"4.21", 4210}}) {
        TVersionSeen producer(none);
        ReadProducerRecord(ProducerRecord({version(text)}), producer);
        EXPECT_EQ(producer.Seen, seen) << text;
    }
    // A record that cannot be read is refused with what is wrong.
    const std::pair<std::vector<TStreamProperty>, const char*> refused[] = {
        {{version("7.0.4")}, "Version"},
        {{{"Version", TStreamValue::OfInteger(704)}}, "Version"},
        {{{"Device", TStreamValue::OfText(QStringLiteral("dvScreen"))}}, "Device"},
        {{{"Printer", TStreamValue::OfText(QStringLiteral("x"))}}, "Unknown property \"Printer\""},
    };
    // A bad version text, a version stored as an integer, a device stored as text instead of an
    // identifier and an unknown property all end in EComponentStreamError, whose message names the
    // property.
    for (const auto& [properties, message] : refused) {
        TrpProducer producer(none);
        try {
            ReadProducerRecord(ProducerRecord(properties), producer);
            ADD_FAILURE() << "read " << message;
        } catch (const EComponentStreamError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(message))) << e.what();
        }
        // The reading state has to be cleared on the failing path too, or the producer would go on
        // behaving as if a load were under way.
        EXPECT_FALSE(producer.IsReading());
    }
    TStreamObject page;
    page.ClassName = "TrpPage";
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(page);
    TrpProducer producer(none);
    // A well-formed record of another class must not be loaded into a producer either.
    EXPECT_THROW(ReadProducerRecord(stream.Bytes(), producer), EComponentStreamError);
}

// A report read from a stream before 4.0 says it will be converted and pauses before its first
// print, handling the application's events meanwhile, while it counts as printing; once.
TEST_F(ProducerTest, AReportBefore40PausesOnceBeforeItsFirstPrint) {
    const TFakePrinterList none;
    TrpProducer producer(none);
    ReadProducerRecord(ProducerRecord({{"Version", TStreamValue::OfText(QStringLiteral("3.5"))}}), producer);
    ASSERT_TRUE(producer.ConvertedFromPre40());
    const QTemporaryDir dir;
    // Writing to an archive needs no printer, so the print can run with the empty printer list.
    producer.SetDevice(TrpDeviceChoice::ArchiveFile);
    producer.SetArchiveFileName(dir.filePath(QStringLiteral("run.raf")));
    producer.ShowPrintDialog = false;
    producer.ShowCancelDialog = false;
    std::vector<bool> printingDuringPause;
    // A zero timer fires when events are next handled, not at this line. It can run before Print()
    // returns only if the pause handles events, and it then notes that Printing is already true.
    QTimer::singleShot(0, [&] { printingDuringPause.push_back(producer.Printing); });
    int beforePrint = 0;
    producer.BeforePrint = [&](TrpProducer* p) {
        ++beforePrint;
        // The mark is cleared before BeforePrint is raised, so a handler sees a report that no
        // longer waits for conversion.
        EXPECT_FALSE(p->ConvertedFromPre40());
    };
    producer.Print();
    // One entry, and true: the timer ran during the print, not before or after it.
    EXPECT_EQ(printingDuringPause, std::vector<bool>({true}));
    EXPECT_EQ(beforePrint, 1);
    EXPECT_FALSE(producer.ConvertedFromPre40());
    EXPECT_FALSE(producer.Printing);
    // Counts by kind and exact text, so other requests made during a print do not disturb the
    // number.
    const auto messages = [&] {
        int n = 0;
        for (const TUIRequest& r : FServices.Requests())
            if (r.Kind == TUIRequest::TKind::ShowMessage &&
                r.Text == QStringLiteral("This report will be converted to 4.0 format before printing."))
                ++n;
        return n;
    };
    EXPECT_EQ(messages(), 1);
    producer.Print();
    // The second print adds no message, since the mark was cleared by the first, while BeforePrint
    // is raised again and reaches 2.
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(beforePrint, 2);
}

// A producer taking another's place takes its output settings, version, set-up and print events;
// its own preview settings and search step stay.
TEST_F(ProducerTest, TakingAnothersPlace) {
    const TFakePrinterList none;
    TrpProducer source(none);
    // Loading a 3.5 record gives the source its conversion marks and turns its text search off, so
    // the taker's values below can be traced to the source.
    ReadProducerRecord(ProducerRecord({{"Version", TStreamValue::OfText(QStringLiteral("3.5"))}}), source);
    source.SetDevice(TrpDeviceChoice::ArchiveFile);
    source.SetArchiveFileName(QStringLiteral("run.raf"));
    source.TextFileName = QStringLiteral("run.txt");
    source.SetTextFileType(ftTab);
    source.AllowPrintToFile = true;
    source.ShowPrintDialog = false;
    source.ModalPreview = false;
    source.PrinterSetup().SetCopies(2);
    int completed = 0;
    source.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
    TrpProducer taker(none);
    // Set on the taker and not on the source, so it shows that TakeOver leaves this setting alone;
    // ModalPreview shows the same the other way round, changed on the source only.
    taker.SavePrinterSetup = true;
    taker.TakeOver(&source);
    EXPECT_EQ(taker.DeviceType(), QStringLiteral("ArchiveFile"));
    EXPECT_EQ(taker.ArchiveFileName, QStringLiteral("run.raf"));
    EXPECT_EQ(taker.TextFileName, QStringLiteral("run.txt"));
    EXPECT_EQ(taker.TextFileType(), ftTab);
    EXPECT_TRUE(taker.AllowPrintToFile);
    EXPECT_FALSE(taker.ShowPrintDialog);
    EXPECT_TRUE(taker.ConvertedFromPre40());
    EXPECT_TRUE(taker.Converted());
    EXPECT_FALSE(taker.TextSearchSettings.Enabled);
    EXPECT_EQ(taker.PrinterSetup().Copies(), 2);
    // Asserted because calling an empty std::function throws. The call on the next line shows that
    // the taker holds the source's handler, which raises the shared count.
    ASSERT_TRUE(taker.OnPrintingComplete);
    taker.OnPrintingComplete(&taker);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(taker.ModalPreview);     // stays
    EXPECT_TRUE(taker.SavePrinterSetup); // stays
}
