#include "MainFixture.h"

#include "WidgetEnvironment.h"

#include "DrawBox.h"
#include "Foglio.h"
#include "FormNames.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "ProgettoFile.h"

#include <QFileInfo>

namespace {

// ---- start-up

TEST_F(MainLogicTest, StartupWithoutTheToolsLibraryShows153AndMakesNoProject) {
    ASSERT_TRUE(QFile::remove(Folders.ProgramData() + QStringLiteral("QMTools.dat")));
    EXPECT_FALSE(Start());
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
    // The built-in text, then the file and what is wrong with it.
    const QString text = UI.Requests()[0].Text;
    EXPECT_TRUE(text.startsWith(MessageText(153))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("QMTools.dat")) && text.contains(QStringLiteral("does not exist")))
        << text.toStdString();
    EXPECT_EQ(Logic->Project(), nullptr);
}

TEST_F(MainLogicTest, StartupRefusesACatalogueCurrencyTheBuiltInListLacks) {
    Logic = std::make_unique<TMainLogic>(View, nullptr);
    TMainStartup startup = Startup();
    const auto load = startup.LoadLibraries;
    startup.LoadLibraries = [load](TListLibrerie& libraries, IProgressSink* sink) {
        TStartupLibraries loaded = load(libraries, sink);
        loaded.CurrencyCode = QStringLiteral("XXX");
        return loaded;
    };
    EXPECT_FALSE(Logic->Start(startup));
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Text, MessageText(153));
    EXPECT_EQ(Logic->Project(), nullptr);
}

TEST_F(MainLogicTest, StartupMakesTheFirstProjectAndTheLibraryTree) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Logic->Project(), nullptr);
    EXPECT_TRUE(UI.Requests().isEmpty());
    EXPECT_GT(View.Steps, 0); // the libraries reported their progress
    ASSERT_NE(View.LibraryRoot, nullptr);
    EXPECT_EQ(View.LibraryRoot->Text, CaptionText(344));
    ASSERT_GE(View.LibraryRoot->ChildCount(), 1);
    EXPECT_EQ(View.LibraryRoot->Child(0).Image, tiMainCatalogue);
    EXPECT_GT(View.LibraryRoot->Child(0).ChildCount(), 0);
    // One group with one sheet, the sheet current and selected.
    ASSERT_NE(View.ProjectRoot, nullptr);
    ASSERT_NE(View.Selected, nullptr);
    EXPECT_EQ(View.Selected->Kind, TNodeKind::Sheet);
    EXPECT_EQ(View.Selected->Sheet, Logic->Project()->CurrentSheet());
    EXPECT_EQ(View.Tool, 0);
}

TEST_F(MainLogicTest, ALibraryOfConnectorsOnlyHasNoNode) {
    ASSERT_TRUE(Start());
    auto connectors = std::make_unique<TLibreria>();
    connectors->ShortDescription = QStringLiteral("Connettori");
    auto& group = static_cast<TGruppoDispositivi&>(
        connectors->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("F"), QString())));
    auto item = std::make_unique<TConnettoreLibreria>();
    item->Code = QStringLiteral("CF");
    group.Items->Add(std::move(item));
    const int before = View.LibraryRoot->ChildCount();
    Logic->Libraries().Add(std::move(connectors));
    Logic->LibrariesChanged();
    EXPECT_EQ(View.LibraryRoot->ChildCount(), before);
    for (const auto& node : View.LibraryRoot->Children())
        EXPECT_NE(node->Text, QStringLiteral("Connettori"));
}

// ---- caption

TEST_F(MainLogicTest, CaptionShowsProjectSheetAndFileOnlyWhenThere) {
    ASSERT_TRUE(Start());
    TProgettoFile& project = *Logic->Project();
    const QString base = QStringLiteral("Ondaschema ") + ProgramVersionText();
    EXPECT_EQ(View.Caption, base + " - " + project.Name + ": " + project.CurrentSheet()->Name);
    UI.AnswerFile(true, Path("a.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    EXPECT_EQ(View.Caption, base + " - " + project.Name + ": " + project.CurrentSheet()->Name + " - " + Path("a.qmx"));
    project.SetCurrentSheet(nullptr, true);
    Logic->ProjectTreeRenamed(*Logic->ProjectRoot(), QStringLiteral("Impianto"));
    EXPECT_EQ(View.Caption, base + " - Impianto - " + Path("a.qmx"));
}

// ---- file commands

TEST_F(MainLogicTest, SaveAsOpenAndRecentFiles) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("one.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    EXPECT_TRUE(QFileInfo::exists(Path("one.qmx")));
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::SaveFile);
    EXPECT_EQ(UI.Requests().last().File.DefaultExt, "qmx");
    EXPECT_TRUE(UI.Requests().last().File.OverwritePrompt);
    EXPECT_EQ(UI.Requests().last().Caption, CaptionText(2));
    EXPECT_EQ(Impostazioni->GetRecentFile(0, true), Path("one.qmx"));
    ASSERT_EQ(View.Recent.size(), 1);
    EXPECT_EQ(View.Recent[0], "&1 " + Impostazioni->GetRecentFile(0, false));

    Logic->NewProject();
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    UI.AnswerFile(true, Path("one.qmx"));
    Logic->OpenProjectDialog();
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::OpenFile);
    EXPECT_EQ(UI.Requests().last().Caption, CaptionText(1));
    EXPECT_EQ(Logic->Project()->FileName, Path("one.qmx"));
    EXPECT_EQ(View.Works, 1);

    // Eleven files opened keep the ten most recent.
    for (int i = 2; i <= 11; ++i) {
        UI.AnswerFile(true, Path(QStringLiteral("f%1.qmx").arg(i)));
        ASSERT_TRUE(Logic->SaveProjectAs());
    }
    for (int i = 2; i <= 11; ++i)
        Logic->OpenProjectFile(Path(QStringLiteral("f%1.qmx").arg(i)));
    EXPECT_EQ(View.Recent.size(), 10);
    EXPECT_EQ(Impostazioni->GetRecentFile(0, true), Path("f11.qmx"));
    EXPECT_FALSE(Impostazioni->RecentFiles().contains(Path("one.qmx")));
    EXPECT_TRUE(View.Recent[9].startsWith("&10 "));

    // A recent file that went away drops out and leaves a new project.
    ASSERT_TRUE(QFile::remove(Path("f5.qmx")));
    const int n = Impostazioni->RecentFiles().indexOf(Path("f5.qmx")) + 1;
    Logic->OpenRecentFile(n);
    EXPECT_EQ(View.Recent.size(), 9);
    EXPECT_FALSE(Impostazioni->RecentFiles().contains(Path("f5.qmx")));
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
}

TEST_F(MainLogicTest, AFailedSaveKeepsTheProjectModifiedAndTheWindowOpen) {
    ASSERT_TRUE(Start());
    Logic->Project()->SetModified(true);
    const QStringList recent = Impostazioni->RecentFiles();
    UI.AnswerMessage(TMsgResult::Yes);
    UI.AnswerFile(true, Path("no/such/folder/x.qmx"));
    EXPECT_FALSE(Logic->CanClose());
    EXPECT_TRUE(Logic->Project()->IsModified());
    EXPECT_EQ(Impostazioni->RecentFiles(), recent);
    // New and open stop too.
    TProgettoFile* before = Logic->Project();
    UI.AnswerMessage(TMsgResult::Yes);
    UI.AnswerFile(true, Path("no/such/folder/x.qmx"));
    Logic->NewProject();
    EXPECT_EQ(Logic->Project(), before);
}

TEST_F(MainLogicTest, SaveChangesQuestionYesNoCancel) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("q.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    // Unmodified: nothing asked.
    const int asked = UI.Requests().size();
    EXPECT_TRUE(Logic->CanClose());
    EXPECT_EQ(UI.Requests().size(), asked);

    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Cancel);
    EXPECT_FALSE(Logic->CanClose());
    EXPECT_EQ(UI.Requests().last().Text, MessageText(2));
    EXPECT_EQ(UI.Requests().last().Buttons, TMsgButtons::YesNoCancel);
    UI.AnswerMessage(TMsgResult::No);
    EXPECT_TRUE(Logic->CanClose());
    EXPECT_TRUE(Logic->Project()->IsModified());
    UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_TRUE(Logic->CanClose());
    EXPECT_FALSE(Logic->Project()->IsModified());
    // A new project whose save-as dialog is cancelled counts as Cancel.
    Logic->NewProject();
    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Yes);
    UI.AnswerFile(false);
    EXPECT_FALSE(Logic->CanClose());
}

TEST_F(MainLogicTest, TheCommandLineFileOpensAtTheTimerAfterTheSaveQuestion) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("arg.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    Logic.reset();
    ASSERT_TRUE(Start(Path("arg.qmx")));
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Cancel);
    Logic->StartupTimer();
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    EXPECT_EQ(UI.Requests().last().Text, MessageText(2));
    // It is opened once only.
    Logic->StartupTimer();
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());

    Logic.reset();
    ASSERT_TRUE(Start(Path("arg.qmx")));
    Logic->StartupTimer();
    EXPECT_EQ(Logic->Project()->FileName, Path("arg.qmx"));
}

// An update check that records its starts; the test ends it.
class TFakeUpdateCheck : public IUpdateCheck {
public:
    int Start(int libraryVersion, std::function<void(int, bool)> done) override {
        Versions.append(libraryVersion);
        Done = std::move(done);
        return 77;
    }
    QList<int> Versions;
    std::function<void(int, bool)> Done;
};

TEST_F(MainLogicTest, TheUpdateCheckStartsOnceWhenDueAndEndsByItsId) {
    TFakeUpdateCheck check;
    // None given: nothing starts.
    ASSERT_TRUE(Start());
    Logic->StartupTimer();
    EXPECT_TRUE(View.Status.isEmpty());
    // Switched off, or not due yet: nothing starts.
    Impostazioni->AutoUpdateEnabled = false;
    Logic.reset();
    ASSERT_TRUE(Start(QString(), false, &check));
    Logic->StartupTimer();
    EXPECT_TRUE(check.Versions.isEmpty());
    Impostazioni->AutoUpdateEnabled = true;
    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));
    Logic->StartUpdateCheck();
    EXPECT_TRUE(check.Versions.isEmpty());
    EXPECT_TRUE(View.Status.value(4).isEmpty());

    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    Logic->StartUpdateCheck();
    ASSERT_EQ(check.Versions.size(), 1);
    EXPECT_EQ(check.Versions[0], Logic->Libraries().GetMainLibrary()->Version);
    EXPECT_EQ(View.Status.value(4), "  " + MessageText(288) + " ...");
    EXPECT_GT(Impostazioni->AutoUpdateNext.date(), QDate::currentDate());
    // Once a run.
    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    Logic->StartUpdateCheck();
    EXPECT_EQ(check.Versions.size(), 1);
    // Another id changes nothing; its own clears the panel.
    check.Done(5, false);
    EXPECT_FALSE(View.Status.value(4).isEmpty());
    check.Done(77, false);
    EXPECT_TRUE(View.Status.value(4).isEmpty());
}

TEST_F(MainLogicTest, ACommandThatRaisesShowsOneErrorMessage) {
    ASSERT_TRUE(Start());
    Logic->RunGuarded([] { throw EOndaError(QStringLiteral("Cavo non trovato")); });
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
    EXPECT_EQ(UI.Requests()[0].Text, "Cavo non trovato");
}

TEST_F(MainLogicTest, HelpOpensThroughTheDesktopOrNamesTheMissingFile) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("OndaschemaHelp1")));
    ASSERT_FALSE(UI.Requests().isEmpty());
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::MessageBox);
    EXPECT_TRUE(UI.Requests().last().Text.contains(Folders.ProgramData() + "help/index.html"));
    EXPECT_TRUE(UI.Requests().last().Text.startsWith(MessageText(271)));

    ASSERT_TRUE(QDir().mkpath(Folders.ProgramData() + "help"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_HELP_DIR "/index.html"), Folders.ProgramData() + "help/index.html"));
    Logic->Trigger(QStringLiteral("OndaschemaHelp1"));
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::ShellOpen);
    EXPECT_EQ(UI.Requests().last().Text, Folders.ProgramData() + "help/index.html");
    // The desktop refusing it: the message again.
    UI.AnswerShellOpen(false);
    Logic->Trigger(QStringLiteral("OndaschemaHelp1"));
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::MessageBox);
}

// ---- modes, commands and the project's events

TEST_F(MainLogicTest, CalculationModeDisablesEditingAndUndoDoesNothing) {
    ASSERT_TRUE(Start(QString(), true));
    const QString file = TwoSheetsCopy();
    Logic->OpenProjectFile(file);
    ASSERT_EQ(Logic->Project()->FileName, file);
    TProgettoFile& project = *Logic->Project();
    // The undo state as the project would announce it after an edit.
    Logic->UndoRedoChanged(true, false, QStringLiteral("X"), QString());
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("Undo1")));
    Logic->SetWorkMode(4);
    EXPECT_EQ(View.Tool, 4);
    EXPECT_TRUE(View.Calculation);
    for (const char* id : {"Undo1", "UndoButton", "Nuovo1", "Apri1", "Salva1", "InsertButton", "taglia1"})
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
    for (const char* id : {"SelectButton", "ZoompButton", "PanButton", "cbZoom"})
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    EXPECT_FALSE(Logic->Trigger(QStringLiteral("Undo1")));
    EXPECT_EQ(project.UndoList().Count(), 0);
    Logic->SelectButtonClick();
    EXPECT_FALSE(View.Calculation);
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("Undo1")));
}

TEST_F(MainLogicTest, UndoCaptionsFollowTheUndoState) {
    ASSERT_TRUE(Start());
    Logic->UndoRedoChanged(false, false, QString(), QString());
    EXPECT_EQ(View.Texts["Undo1"], CaptionText(25));
    EXPECT_EQ(View.Texts["UndoButton"], CaptionText(25));
    EXPECT_EQ(View.Texts["Ripeti1"], CaptionText(26));
    EXPECT_EQ(View.Texts["RedoButton"], CaptionText(26));
    for (const char* id : {"Undo1", "UndoButton", "Ripeti1", "RedoButton"})
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
    Logic->UndoRedoChanged(true, true, QStringLiteral("Sposta"), QStringLiteral("Ruota"));
    EXPECT_EQ(View.Texts["Undo1"], CaptionText(23) + " Sposta");
    EXPECT_EQ(View.Texts["RedoButton"], CaptionText(24) + " Ruota");
    for (const char* id : {"Undo1", "UndoButton", "Ripeti1", "RedoButton"})
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
}

TEST_F(MainLogicTest, ZoomTextIsClampedAndANumberOnly) {
    ASSERT_TRUE(Start(QString(), true));
    auto* box = dynamic_cast<TPCDrawBox*>(Logic->Project()->CurrentSheet()->SheetDrawing());
    ASSERT_NE(box, nullptr);
    struct TCase {
        const char* Text;
        int Scale;
    };
    for (const TCase c : {TCase{"5%", 10}, TCase{"3000", 2000}, TCase{"250 %", 250}, TCase{"abc", 250},
                          TCase{"%", 250}, TCase{"75%", 75}}) {
        Logic->ZoomTextEntered(QLatin1String(c.Text));
        EXPECT_EQ(box->Scale(), c.Scale) << c.Text;
        EXPECT_EQ(View.Zoom, QString::number(c.Scale) + "%") << c.Text;
    }
    Logic->ZoomChanged(250);
    EXPECT_EQ(View.Zoom, "250%");
}

TEST_F(MainLogicTest, PanStaysUpOutsideSelectionAndCalculation) {
    ASSERT_TRUE(Start());
    Logic->ConnectButtonClick();
    EXPECT_EQ(View.Tool, 2);
    View.PanDown = true;
    Logic->PanButtonClick(true);
    EXPECT_FALSE(View.PanDown);
    // Without a current sheet a command needing one does nothing.
    Logic->Project()->SetCurrentSheet(nullptr, true);
    Logic->SelectButtonClick();
    Logic->PanButtonClick(true);
    Logic->ZoomTextEntered(QStringLiteral("50"));
    Logic->Run(QStringLiteral("Cut"));
    Logic->Run(QStringLiteral("RecalculateCableLengths"));
    EXPECT_TRUE(UI.Requests().isEmpty());
}

TEST_F(MainLogicTest, TheLimitsSummaryFollowsTheSettings) {
    struct TCase {
        TLimitsChoice Limits;
        bool OnlyOutlet, Quality;
        int Messages[3];
    };
    for (const TCase c : {TCase{TLimitsChoice::Standard, false, false, {255, 259, 261}},
                          TCase{TLimitsChoice::Recommended, true, false, {256, 258, 261}},
                          TCase{TLimitsChoice::Custom, false, true, {257, 259, 260}}}) {
        Impostazioni->SelectLimits(c.Limits);
        Impostazioni->OnlyOutlet = c.OnlyOutlet;
        Impostazioni->ColorateQuality = c.Quality;
        EXPECT_EQ(TMainLogic::LimitsSummary(),
                  (QStringList{MessageText(c.Messages[0]), MessageText(c.Messages[1]), MessageText(c.Messages[2])}));
    }
}

// ---- trees

class MainTreeTest : public MainLogicTest {
protected:
    // Root -> G1 (S1, S2), G2 (S3) after start-up.
    void SetUp() override {
        MainLogicTest::SetUp();
        ASSERT_TRUE(Start());
        TTreeNode& g1 = Logic->ProjectRoot()->Child(0);
        UI.AnswerMessage(TMsgResult::Yes);
        Logic->ProjectTreeCommand(g1, 2);
        UI.AnswerMessage(TMsgResult::Yes);
        Logic->ProjectTreeCommand(*Logic->ProjectRoot(), 0);
        UI.AnswerMessage(TMsgResult::Yes);
        Logic->ProjectTreeCommand(Logic->ProjectRoot()->Child(1), 2);
        Logic->Project()->SetModified(false);
        UI.Clear();
    }
    TTreeNode& Node(int group, int child = -1, int grandChild = -1) {
        TTreeNode& g = Logic->ProjectRoot()->Child(group);
        if (child < 0) return g;
        return grandChild < 0 ? g.Child(child) : g.Child(child).Child(grandChild);
    }
    // The model's tree as text: groups with their sub-groups and sheets.
    static QString Shape(const TTreeNode& node) {
        QString text = node.Text;
        if (node.ChildCount() == 0) return text;
        text += u'(';
        for (int i = 0; i < node.ChildCount(); ++i)
            text += (i ? QStringLiteral(" ") : QString()) + Shape(node.Child(i));
        return text + u')';
    }
    QString ModelShape() const {
        QString text;
        const std::function<void(const TGruppoFogli&)> group = [&](const TGruppoFogli& g) {
            text += g.Name + u'(';
            for (int i = 0; i < g.SubGroups().Count(); ++i) {
                group(g.SubGroups().Item(i));
                text += u' ';
            }
            for (int i = 0; i < g.Sheets().Count(); ++i)
                text += g.Sheets().Item(i).Name + u' ';
            text += u')';
        };
        for (int i = 0; i < Logic->Project()->Groups().Count(); ++i)
            group(Logic->Project()->Groups().Item(i));
        return text;
    }
    QString TreeShape() const { return Shape(*Logic->ProjectRoot()); }
};

TEST_F(MainTreeTest, GroupsAndSheetsAreAddedInModelAndTree) {
    ASSERT_EQ(Logic->ProjectRoot()->ChildCount(), 2);
    EXPECT_EQ(Node(0).ChildCount(), 2);
    EXPECT_EQ(Node(1).ChildCount(), 1);
    EXPECT_EQ(Node(1, 0).Image, tiSheet);
    EXPECT_EQ(Node(1).Image, tiGroup);
    // The last sheet added is current.
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(1, 0).Sheet);
    // A No changes nothing.
    const QString before = TreeShape();
    UI.AnswerMessage(TMsgResult::No);
    Logic->ProjectTreeCommand(Node(0), 2);
    EXPECT_EQ(TreeShape(), before);
}

TEST_F(MainTreeTest, RenameTakesTheTextAnEmptyTextKeepsTheName) {
    TTreeNode& sheet = Node(0, 1);
    const QString old = sheet.Sheet->Name;
    Logic->ProjectTreeRenamed(sheet, QString());
    EXPECT_EQ(sheet.Sheet->Name, old);
    EXPECT_EQ(sheet.Text, old);
    EXPECT_FALSE(Logic->Project()->IsModified());
    Logic->ProjectTreeRenamed(sheet, QStringLiteral("Scala B"));
    EXPECT_EQ(sheet.Sheet->Name, "Scala B");
    EXPECT_EQ(sheet.Text, "Scala B");
    EXPECT_TRUE(Logic->Project()->IsModified());
    Logic->ProjectTreeRenamed(Node(1), QStringLiteral("Palazzo"));
    EXPECT_EQ(Node(1).Group->Name, "Palazzo");
}

TEST_F(MainTreeTest, TheFourDropsMoveModelAndTreeAlike) {
    const QString g1 = Node(0).Text, g2 = Node(1).Text;
    const QString s1 = Node(0, 0).Text, s2 = Node(0, 1).Text, s3 = Node(1, 0).Text;
    // Sheet onto sheet: before the target.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1, 0), Node(0, 0));
    EXPECT_EQ(Shape(Node(0)), g1 + "(" + s3 + " " + s1 + " " + s2 + ")");
    EXPECT_EQ(UI.Requests().last().Text, MessageText(4));
    EXPECT_TRUE(Logic->Project()->IsModified());
    // Sheet onto group: last in it.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(0, 0), Node(1));
    EXPECT_EQ(Shape(Node(1)), g2 + "(" + s3 + ")");
    // Group onto sheet: a sub-group of the sheet's group, before its sheets.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1), Node(0, 0));
    ASSERT_EQ(Logic->ProjectRoot()->ChildCount(), 1);
    EXPECT_EQ(TreeShape(), Logic->ProjectRoot()->Text + "(" + g1 + "(" + g2 + "(" + s3 + ") " + s1 + " " + s2 + "))");
    // Group onto group: before the target, in the target's list.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(*Logic->ProjectRoot(), 0);
    TTreeNode& g3 = Logic->ProjectRoot()->Child(1);
    const QString g3Name = g3.Text;
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(g3, Node(0, 0));
    EXPECT_EQ(Shape(Node(0)), g1 + "(" + g3Name + " " + g2 + "(" + s3 + ") " + s1 + " " + s2 + ")");
    EXPECT_EQ(ModelShape(), g1 + "(" + g3Name + "() " + g2 + "(" + s3 + " ) " + s1 + " " + s2 + " )");
}

TEST_F(MainTreeTest, AGroupDroppedIntoItsOwnSubtreeIsRefusedBeforeTheQuestion) {
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1), Node(0, 0)); // G2 becomes a sub-group of G1
    const QString tree = TreeShape(), model = ModelShape();
    UI.Clear();
    Logic->ProjectTreeDropped(Node(0), Node(0, 0));    // G1 onto its sub-group
    Logic->ProjectTreeDropped(Node(0), Node(0, 0, 0)); // onto a sheet below it
    Logic->ProjectTreeDropped(Node(0), Node(0, 1));    // onto its own sheet
    EXPECT_TRUE(UI.Requests().isEmpty());
    EXPECT_EQ(TreeShape(), tree);
    EXPECT_EQ(ModelShape(), model);
}

TEST_F(MainTreeTest, TheLastUnfrozenSheetCannotBeDeleted) {
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(0, 0), 3);
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(0, 0), 3);
    ASSERT_EQ(Node(0).ChildCount(), 0);
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(1, 0).Sheet);
    EXPECT_EQ(View.Shown, Node(1, 0).Sheet);
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(1, 0), 3);
    EXPECT_EQ(UI.Requests().last().Text, MessageText(1));
    EXPECT_EQ(UI.Requests().last().MsgKind, TMsgKind::Error);
    EXPECT_EQ(Node(1).ChildCount(), 1);
    // A group that still holds sheets is refused with message 0.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(1), 1);
    EXPECT_EQ(UI.Requests().last().Text, MessageText(0));
}

TEST_F(MainTreeTest, DuplicateAndFrozenCopyNodes) {
    TTreeNode& s1 = Node(0, 0);
    UI.AnswerMessage(TMsgResult::No);
    Logic->DuplicateSheetCommand(s1);
    EXPECT_EQ(Node(0).ChildCount(), 2);
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->DuplicateSheetCommand(Node(0, 0));
    ASSERT_EQ(Node(0).ChildCount(), 3);
    EXPECT_EQ(Node(0, 2).Image, tiSheet);
    EXPECT_EQ(View.Selected, &Node(0, 2));
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(0, 2).Sheet);
    EXPECT_EQ(UI.Requests().last().Text,
              FillPlaceholders(MessageText(246), {{QStringLiteral("<SCHEMA>"), Node(0, 0).Text}}));

    TTreeNode* selected = Logic->SelectedProjectNode();
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->CreateFrozenCopyCommand(Node(0, 0));
    ASSERT_EQ(Node(0).ChildCount(), 4);
    EXPECT_EQ(Node(0, 3).Image, tiFrozenSheet);
    EXPECT_TRUE(Node(0, 3).Sheet->IsFrozen());
    EXPECT_EQ(Logic->SelectedProjectNode(), selected);
    // A frozen sheet made current disables the editing commands; an editable one enables them.
    Logic->ProjectTreeSelect(Node(0, 3));
    EXPECT_FALSE(View.Enabled.contains(QStringLiteral("InsertButton")));
    EXPECT_FALSE(View.Enabled.contains(QStringLiteral("Edit1")));
    Logic->ProjectTreeSelect(Node(0, 0));
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("InsertButton")));
}

TEST_F(MainTreeTest, ASheetClickShowsItsDrawingAndCaption) {
    Logic->ProjectTreeSelect(Node(0, 1));
    EXPECT_EQ(View.Shown, Node(0, 1).Sheet);
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(0, 1).Sheet);
    EXPECT_TRUE(View.Caption.endsWith(": " + Node(0, 1).Text));
    // A group click changes nothing in the editing view.
    Logic->ProjectTreeSelect(Node(1));
    EXPECT_EQ(View.Shown, Node(0, 1).Sheet);
    // The project asking to show a sheet selects its node.
    Logic->ShowSheet(*Node(1, 0).Sheet);
    EXPECT_EQ(View.Selected, &Node(1, 0));
    EXPECT_EQ(View.Shown, Node(1, 0).Sheet);
}

} // namespace
