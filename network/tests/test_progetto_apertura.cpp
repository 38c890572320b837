// New and opened projects: a new project's state, opening a file normally or read-only when
// another instance holds it, files that cannot be read, older schemas, and the notice of the
// project's own versions of changed articles.

#include "ProjectFileKit.h"

#include "DialoghiProgetto.h"
#include "GruppoFogli.h"
#include "Localizzazione.h"
#include "Sorgenti.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace projfilekit;

namespace {

// A converter that records its calls and converts into one group with one sheet, or fails.
class TFakeConverter : public ISchemaConverter {
public:
    // The call is counted and the library recorded before anything can throw, so both are known
    // even for a stream that is refused.
    bool Convert(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream) override {
        ++Calls;
        Library = &conversionLibrary;
        // Refusing by exception and failing by returning false are separate outcomes for OpenFile:
        // the first ends in message 8, the second opens nothing without a message of its own.
        if (Raise) throw EStreamError();
        // The sheet is added even when Succeed is false, so a failed conversion leaves a partly
        // filled project that OpenFile still has to discard.
        project.AddSheet(project.AddSheetGroup(project.Groups()));
        return Succeed;
    }
    int Calls = 0;
    bool Raise = false;
    bool Succeed = true;
    // Only the address is kept, for comparison with the library given to OpenFile; the fake does
    // not own it.
    TLibreria* Library = nullptr;
};

// Each test gets its own schema.qmx, written from the kit's filled project, and opens it through
// Open, which supplies the fixture's host, progress and libraries.
class OpenFileTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on Path
    // being a readable project.
    void SetUp() override {
        Path = F.Path(QStringLiteral("schema.qmx"));
        ASSERT_TRUE(WriteFile(Path, RecordOf(*F.FilledProject())));
    }
    // A null libraries argument is replaced by the fixture's list, whereas a null converter or
    // conversion library is passed on as null. The older schema test depends on that difference.
    std::unique_ptr<TProgettoFile> Open(const QString& path, ISchemaConverter* converter = nullptr,
                                        TLibreria* conversionLibrary = nullptr,
                                        TListLibrerie* libraries = nullptr) {
        return TProgettoFile::OpenFile({.Libraries = libraries ? libraries : &F.Libraries(),
                                        .ConversionLibrary = conversionLibrary,
                                        .Host = &F.Host,
                                        .Progress = &Progress,
                                        .Converter = converter},
                                       path);
    }
    // The file opens normally: with its file name, held, and without a message.
    void ExpectOpensNormally() {
        // Earlier messages are dropped so that the check for no message covers this opening alone.
        // The project is local, so it is destroyed when the helper returns.
        F.UI().Clear();
        const std::unique_ptr<TProgettoFile> opened = Open(Path);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->FileName, Path);
        EXPECT_TRUE(opened->HoldsProjectFile());
        EXPECT_TRUE(MessagesShown(F.UI()).isEmpty());
    }
    TFileFixture F;
    projectkit::TKitProgress Progress;
    QString Path;
};

} // namespace

TEST(NewProjectTest, ANewProjectHasOneGroupWithOneSheetAndTheSettingsDefaults) {
    // The settings are filled before NewProject is called, because the expectations below look for
    // these values in the project it returns.
    TFileFixture f;
    auto price = std::make_unique<TPrezziProdotto>();
    price->Code = QStringLiteral("TAP");
    price->Library = sheetkit::LibraryGuid;
    price->NetPurchasePrice = QStringLiteral("7");
    f.Env.Settings.PriceList().AddPrice(std::move(price));
    f.Env.Settings.CustomProducts().Labour.Add(std::make_unique<TManodopera>());
    f.Env.Settings.ConnectorCalculation = false;
    f.Env.Settings.Financial.ProfitMargin = 25;
    f.Env.Settings.Financial.ExtraCostLabour = 4;

    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    ASSERT_EQ(p->Groups().Count(), 1);
    const TGruppoFogli& group = p->Groups().Item(0);
    EXPECT_EQ(group.SubGroups().Count(), 0);
    ASSERT_EQ(group.Sheets().Count(), 1);
    // Only the trailing number is compared, which leaves the wording in front of it open.
    EXPECT_TRUE(group.Name.endsWith(QLatin1Char('1')));
    EXPECT_TRUE(group.Sheets().Item(0).Name.endsWith(QLatin1Char('1')));
    // Unmodified and invalid results are independent states: there is nothing to save yet, but the
    // results still have to be calculated.
    EXPECT_FALSE(p->IsModified());
    EXPECT_TRUE(p->ResultsInvalid());
    EXPECT_TRUE(p->FileName.isEmpty());
    EXPECT_FALSE(p->HoldsProjectFile());
    EXPECT_FALSE(p->HoldProjectFile()) << "no file to hold";
    EXPECT_GT(p->CreationDate, 0);
    // Until the first save the save date equals the creation date, while ThirdDate stays 0.
    EXPECT_EQ(p->SaveDate, p->CreationDate);
    EXPECT_EQ(p->ThirdDate, 0);
    // Copies of the settings' lists, not the lists themselves.
    ASSERT_EQ(p->PriceList().Count(), 1);
    EXPECT_NE(&p->PriceList().Item(0), &f.Env.Settings.PriceList().Item(0));
    EXPECT_EQ(p->PriceList().Item(0).NetPurchasePrice, QStringLiteral("7"));
    EXPECT_EQ(p->CustomProducts().Labour.Count(), 1);
    EXPECT_FALSE(p->ConnectorCalculation);
    // Financial is compared as a whole, so the margin of 25 and the labour extra of 4 are both
    // covered.
    EXPECT_EQ(p->Financial, f.Env.Settings.Financial);
    EXPECT_EQ(p->FinancialExtra, 0);
    EXPECT_EQ(p->ProjectLibrary(), nullptr);
}

TEST_F(OpenFileTest, AFileOpenedNormallyIsHeldAndAnotherInstanceOpensItReadOnly) {
    // This project has to stay alive through the test, since its hold on the file is what makes
    // the later openings ask.
    const std::unique_ptr<TProgettoFile> first = Open(Path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FileName, Path);
    EXPECT_TRUE(first->HoldsProjectFile());
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(MessagesShown(F.UI()).isEmpty());
    // The exact count ties the test to the steps reported while this project opens, so adding or
    // dropping a reported step changes it.
    EXPECT_EQ(Progress.Log.size(), 15);

    // A second instance: the test open fails and message 192 asks; No opens nothing.
    F.UI().AnswerMessage(TMsgResult::No);
    // The answer is set beforehand because the question is asked and answered inside this call.
    EXPECT_EQ(Open(Path), nullptr);
    EXPECT_EQ(MessagesShown(F.UI()), QStringList({MessageText(192)}));
    EXPECT_EQ(F.UI().Requests().back().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(F.UI().Requests().back().MsgKind, TMsgKind::Warning);

    // Yes opens it without a file name (saving asks for one) and holds nothing.
    F.UI().Clear();
    F.UI().AnswerMessage(TMsgResult::Yes);
    const std::unique_ptr<TProgettoFile> readOnly = Open(Path);
    ASSERT_TRUE(readOnly);
    EXPECT_TRUE(readOnly->FileName.isEmpty());
    EXPECT_FALSE(readOnly->HoldsProjectFile());
    // The equal name shows that the contents were loaded although the file name was left empty.
    EXPECT_EQ(readOnly->Name, first->Name);
    EXPECT_TRUE(first->HoldsProjectFile()) << "the first instance keeps its file";

    // Saved by the first under another name, the old file opens normally again.
    ASSERT_TRUE(first->SaveToFile(F.Path(QStringLiteral("renamed.qmx"))));
    // The read-only project is still alive here and does not get in the way, as it holds nothing.
    // What frees Path is that the first project now holds renamed.qmx.
    ExpectOpensNormally();
}

TEST_F(OpenFileTest, AFileHeldByAnotherProcessOpensReadOnly) {
    // A real second process is used, so the hold is tested across processes and not just between
    // two objects in one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other instance opens the project and keeps it open until it is ended.
        const std::unique_ptr<TProgettoFile> held = Open(Path);
        // _exit skips destructors and the rest of the test run, which belong to the parent. An
        // exit status of 1 makes WIFSTOPPED false there, so the test fails instead of waiting.
        if (!held || !held->HoldsProjectFile()) _exit(1);
        // Stopping itself tells the parent that the file is now held, without any timed wait. The
        // process still exists while stopped, so its hold remains.
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child; without it the parent would wait for an
    // exit that does not come.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the other instance opened the file";
    F.UI().AnswerMessage(TMsgResult::Yes);
    const std::unique_ptr<TProgettoFile> readOnly = Open(Path);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(MessagesShown(F.UI()), QStringList({MessageText(192)}));
    EXPECT_TRUE(readOnly->FileName.isEmpty());
    // SIGKILL also ends a stopped process. The second waitpid makes sure the child is really gone,
    // and its hold with it, before the file is opened again.
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // The other instance ended: the file opens normally.
    ExpectOpensNormally();
}

TEST_F(OpenFileTest, AMissingOrDamagedFileOpensNothingAndHoldsNothing) {
    EXPECT_EQ(Open(F.Path(QStringLiteral("missing.qmx"))), nullptr);
    // The message names the file that is missing.
    EXPECT_EQ(MessagesShown(F.UI()), QStringList({MessageText(271) + LineBreak + F.Path(QStringLiteral("missing.qmx"))}));
    EXPECT_EQ(F.UI().Requests().back().MsgKind, TMsgKind::Warning);

    const QString damaged = F.Path(QStringLiteral("damaged.qmx"));
    // Both names are nine characters after the same leading byte, so the replacement moves nothing
    // else in the file: only the class name is wrong.
    QByteArray bytes = ReadFile(Path);
    bytes.replace(QByteArray("\x01TProgetto"), QByteArray("\x01TFoglioXX"));
    ASSERT_TRUE(WriteFile(damaged, bytes));
    F.UI().Clear();
    EXPECT_EQ(Open(damaged), nullptr);
    EXPECT_EQ(MessagesShown(F.UI()), QStringList({MessageText(8)}));
    EXPECT_TRUE(TFileLock::CanLockExclusively(damaged)) << "nothing is left open";
}

// A source's channel level that is no finite number is damage: the message names the channel.
TEST_F(OpenFileTest, ASourceLevelThatIsNoFiniteNumberIsDamageNamingTheChannel) {
    // The finite 97.5 is the control: the same steps must then give a file that opens, so the
    // refusals come from the level and not from the added channel.
    for (const double level : {std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 97.5}) {
        // A fresh project in each round keeps the channels of earlier rounds out of the file.
        std::unique_ptr<TProgettoFile> project = F.FilledProject();
        // The cast to a reference throws if the first device is not a signal source, so a change
        // to the filled project shows up here.
        auto& source = dynamic_cast<TSorgenteSegnale&>(project->Groups().Item(0).Sheets().Item(0).Devices().Item(0));
        TCanaleTV channel;
        channel.SetName(QStringLiteral("C21"));
        channel.Level = level;
        source.SourceChannels->Add(std::move(channel));
        const QString path = F.Path(QStringLiteral("level.qmx"));
        ASSERT_TRUE(WriteFile(path, RecordOf(*project)));
        project.reset();
        F.UI().Clear();
        const std::unique_ptr<TProgettoFile> opened = Open(path);
        if (std::isfinite(level)) {
            EXPECT_TRUE(opened);
            continue;
        }
        EXPECT_EQ(opened, nullptr) << level;
        EXPECT_EQ(MessagesShown(F.UI()),
                  QStringList{MessageText(8) + LineBreak +
                              QStringLiteral("The level of channel \"C21\" is not a finite number")})
            << level;
    }
}

TEST_F(OpenFileTest, TheDrawingAreaIsHiddenWhileAProjectOpensAndShownAgainAsItWas) {
    projectkit::TViewFactory& area = F.Host.Factory;
    const QString damaged = F.Path(QStringLiteral("damaged.qmx"));
    // Only the first 200 bytes are kept: the beginning is intact and the rest is lacking.
    ASSERT_TRUE(WriteFile(damaged, ReadFile(Path).left(200)));
    struct TCase {
        const char* What;
        QString File;
        bool VisibleBefore;
        bool Opens;
    };
    const TCase cases[] = {
        {"opened", Path, true, true},
        {"opened while the area was hidden", Path, false, true},
        {"missing", F.Path(QStringLiteral("missing.qmx")), true, false},
        {"damaged", damaged, true, false},
    };
    for (const TCase& c : cases) {
        area.AreaVisible = c.VisibleBefore;
        area.AreaVisibleAtCreation.clear();
        const std::unique_ptr<TProgettoFile> opened = Open(c.File);
        EXPECT_EQ(opened != nullptr, c.Opens) << c.What;
        EXPECT_EQ(area.AreaVisible, c.VisibleBefore) << c.What;
        // Without this check the loop below would pass for an opened project even if no drawing
        // had been recorded.
        if (c.Opens) {
            EXPECT_FALSE(area.AreaVisibleAtCreation.empty()) << c.What;
        }
        for (const bool visible : area.AreaVisibleAtCreation)
            EXPECT_FALSE(visible) << c.What << ": a sheet's drawing was made on the shown area";
    }
    // Refused at message 192: shown again too.
    const std::unique_ptr<TProgettoFile> first = Open(Path);
    ASSERT_TRUE(first);
    area.AreaVisible = true;
    F.UI().AnswerMessage(TMsgResult::No);
    EXPECT_EQ(Open(Path), nullptr);
    EXPECT_TRUE(area.AreaVisible);
}

TEST_F(OpenFileTest, AnOlderSchemaGoesToTheConverterAndKeepsNoFileName) {
    const QString older = F.Path(QStringLiteral("vecchio.qmc"));
    // The fake converter does not read the stream, so the text need not be a real schema.
    ASSERT_TRUE(WriteFile(older, "older schema"));
    TFakeConverter converter;
    // Without the conversion library: message 123.
    EXPECT_EQ(Open(older, &converter), nullptr);
    EXPECT_EQ(MessagesShown(F.UI()), QStringList({MessageText(123)}));
    // The missing library is noticed before the converter is called.
    EXPECT_EQ(converter.Calls, 0);

    TLibreria conversion;
    F.UI().Clear();
    const std::unique_ptr<TProgettoFile> converted = Open(older, &converter, &conversion);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converter.Library, &conversion);
    EXPECT_TRUE(converted->FileName.isEmpty()) << "saved under a new name";
    EXPECT_FALSE(converted->HoldsProjectFile());
    EXPECT_TRUE(MessagesShown(F.UI()).isEmpty());

    // Read-only, answered Yes: converted all the same.
    ASSERT_TRUE(QFile::setPermissions(older, QFile::ReadOwner | QFile::ReadGroup));
    // A file without write permission leads to message 192 just as a held one does. This needs a
    // user bound by the permission bits, which root is not.
    F.UI().AnswerMessage(TMsgResult::Yes);
    EXPECT_TRUE(Open(older, &converter, &conversion));
    // One call for the normal opening and one for this; the attempt without a library added none.
    EXPECT_EQ(converter.Calls, 2);

    // A stream the converter refuses, or no converter at all: message 8. A failed conversion:
    // nothing, silently.
    const struct {
        const char* Name;
        bool Raise;
        bool Succeed;
        bool WithConverter;
        QStringList Shown;
    } cases[] = {
        {"refused", true, true, true, {MessageText(192), MessageText(8)}},
        {"failed", false, false, true, {MessageText(192)}},
        {"no converter", false, true, false, {MessageText(192), MessageText(8)}},
    };
    // The file is still read-only, so each case starts with message 192 and needs its own Yes
    // before the converter is reached.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        F.UI().Clear();
        F.UI().AnswerMessage(TMsgResult::Yes);
        converter.Raise = c.Raise;
        converter.Succeed = c.Succeed;
        EXPECT_EQ(Open(older, c.WithConverter ? &converter : nullptr, &conversion), nullptr);
        EXPECT_EQ(MessagesShown(F.UI()), c.Shown);
    }
}

TEST_F(OpenFileTest, TheProjectsOwnVersionsOfChangedArticlesAreListedAfterOpening) {
    TListLibrerie installed;
    TLibreria& library = installed.Add(sheetkit::MakeLibrary());
    projectkit::AddLinkItems(library);
    AddConnectorItem(library);
    // The file was written with the original articles, so changing just these two in the installed
    // library makes exactly two differ.
    library.FindDevice(QStringLiteral("TAP"))->Article = QStringLiteral("NEW");
    library.FindCable(QStringLiteral("RG6"))->Article = QStringLiteral("NEW");
    std::unique_ptr<TProgettoFile> p = Open(Path, nullptr, nullptr, &installed);
    ASSERT_TRUE(p);
    EXPECT_EQ(FormsShown(F.UI()), QStringList({"Tfm_prodotti_extra"}));
    const std::vector<TModifiedArticleRow>& rows = F.UI().FormRequest<TModifiedArticlesForm>().Articles;
    ASSERT_EQ(rows.size(), 2u);
    const TModifiedArticleRow& tap = rows[0];
    EXPECT_EQ(tap.Code, QStringLiteral("TAP"));
    // The row carries the project's own article, not the library's NEW.
    EXPECT_EQ(tap.Article, QStringLiteral("ART TAP"));
    EXPECT_EQ(tap.Library, QStringLiteral("Kit"));
    EXPECT_EQ(rows[1].Code, QStringLiteral("RG6"));
    ASSERT_NE(p->GetSupersededItems(), nullptr);
    EXPECT_EQ(p->GetSupersededItems()->size(), 2u);

    // Only missing articles: nothing superseded, no notice.
    p.reset();
    // With p destroyed, Path is free again; otherwise the next opening would ask message 192.
    F.UI().Clear();
    TListLibrerie without;
    TLibreria& lacking = without.Add(sheetkit::MakeLibrary());
    projectkit::AddLinkItems(lacking);
    AddConnectorItem(lacking);
    TDispositivoLibreria* splitter = lacking.FindDevice(QStringLiteral("SPL"));
    // Only SPL is taken out, through the list that owns it, so the other articles still match the
    // project's.
    splitter->Owner->Extract(splitter->Owner->IndexOf(splitter));
    const std::unique_ptr<TProgettoFile> q = Open(Path, nullptr, nullptr, &without);
    ASSERT_TRUE(q);
    // The missing article still gives the project a library of its own, unlike a new project,
    // where it is null.
    EXPECT_NE(q->ProjectLibrary(), nullptr);
    EXPECT_TRUE(FormsShown(F.UI()).isEmpty());
}
