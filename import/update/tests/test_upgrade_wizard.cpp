// The update wizard's model against the fake update page: its walks, the versions it shows,
// the progress line, and what becomes of the downloads.

#include "FakeUpdateServer.h"
#include "Localizzazione.h"
#include "UpgradeForm.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class UpgradeWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUIServices(&UI);
        ASSERT_TRUE(Downloads.isValid());
    }
    void TearDown() override { SetUIServices(nullptr); }

    // The fake page, listening.
    void Serve(const TUpdateScript& script) {
        Server = std::make_unique<TFakeHttpServer>(UpdatePageHandler(script));
        ASSERT_TRUE(Server->Listen());
    }

    TUpgradeForm Form(int timeoutMs = 5000) const {
        TUpgradeForm form;
        form.LibraryVersion = 7;
        form.Settings.Page = Server->Address("/vidadovevo/update.html");
        form.Settings.Nation = "ITA";
        form.Settings.Http.TimeoutMs = timeoutMs;
        form.DownloadFolder = Downloads.path();
        return form;
    }

    std::unique_ptr<TUpgradeWizard> Open(const TUpgradeForm& form) {
        return MakeUpgradeWizard(form, [this](const QString& file) {
            Launched.append(file);
            return UI.ShellOpen(file);
        });
    }

    // Runs the event loop until the wizard's request has ended.
    static void Settle(TUpgradeWizard& wizard) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!wizard.Working()) loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(wizard.Working());
    }

    // Presses "Avanti >" and waits for what it started.
    static void Next(TUpgradeWizard& wizard) {
        wizard.AvantiButtonClick();
        Settle(wizard);
    }

    QStringList DownloadedFiles() const {
        return QDir(Downloads.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& request : UI.Requests())
            if (request.Kind == TUIRequest::TKind::MessageBox) texts.append(request.Text);
        return texts;
    }

    TScriptedUIServices UI;
    QTemporaryDir Downloads;
    std::unique_ptr<TFakeHttpServer> Server;
    QStringList Launched;
};

TUpdateScript BothOffered() {
    TUpdateScript script;
    script.CheckAnswer = TUpdateScript::Offer(8, "1.0", "061");
    return script;
}

} // namespace

// The walk from the menu: 0 start, 1 check (the versions), 2 downloads, 3 confirm, 4 install:
// both files to the desktop, the library first, then the wizard closes and asks to quit.
TEST_F(UpgradeWizardTest, TheWalkFromTheMenuInstallsBothLibraryFirst) {
    const TUpdateScript script = BothOffered();
    Serve(script);
    auto wizard = Open(Form());
    EXPECT_EQ(TUpgradeWizard::Caption(), "Ondaschema 1.0");
    struct TStep {
        int Page;
        int Title;
        bool Indietro;
        bool Versions;
        QString Avanti;
    };
    const QString avanti = CaptionText(179) + " >";
    const TStep steps[] = {
        {0, 246, false, false, avanti},
        {1, 247, true, true, avanti},
        {3, 249, false, false, CaptionText(251)},
    };
    for (const TStep& step : steps) {
        if (step.Page != 0) Next(*wizard);
        EXPECT_EQ(wizard->Page(), step.Page);
        const TUpgradeView& view = wizard->View();
        EXPECT_EQ(view.Title, CaptionText(step.Title)) << step.Page;
        EXPECT_EQ(view.IndietroEnabled, step.Indietro) << step.Page;
        EXPECT_EQ(view.VersioniPanelVisible, step.Versions) << step.Page;
        EXPECT_EQ(view.DownloadPanelVisible, !step.Versions) << step.Page;
        EXPECT_EQ(view.AvantiText, step.Avanti) << step.Page;
        EXPECT_TRUE(view.AvantiEnabled && view.AnnullaEnabled && view.OpzioniEnabled) << step.Page;
        EXPECT_FALSE(view.StatusVisible || view.ProgressVisible) << step.Page;
        if (step.Page == 1) {
            EXPECT_TRUE(view.LibreriaTicked && view.OndaschemaTicked);
            EXPECT_TRUE(view.ReleaseVisible);
            wizard->ReleaseButtonClick();
            ASSERT_EQ(Launched.size(), 1);
            EXPECT_TRUE(Launched[0].endsWith("note.txt"));
            Launched.clear();
        }
        if (step.Page == 3) {
            EXPECT_EQ(view.Text, FillPlaceholders(CaptionText(250)));
        }
    }
    // Page 2 went by: the installers are in the download folder under the default names.
    EXPECT_EQ(DownloadedFiles(), (QStringList{"ondaschema-1.0-061", "ondaschema-library-8"}));
    QStringList actions;
    for (const TFakeRequest& request : Server->Requests())
        actions.append(QString::fromLatin1(request.QueryValue("azione")));
    EXPECT_EQ(actions, (QStringList{"checkversion", "getnote", "getlib", "getqmd"}));

    wizard->AvantiButtonClick();
    EXPECT_EQ(Launched, (QStringList{Downloads.filePath("ondaschema-library-8"), Downloads.filePath("ondaschema-1.0-061")}));
    EXPECT_TRUE(wizard->Closed());
    EXPECT_TRUE(wizard->QuitRequested());
    EXPECT_FALSE(wizard->Cancelled());
    wizard.reset();
    EXPECT_EQ(DownloadedFiles().size(), 2) << "files handed to the desktop stay";
}

// The walk of the background check's offer: 5, 6 (its versions, no new request), 2, 3, 4.
TEST_F(UpgradeWizardTest, TheWalkOfTheBackgroundOfferAsksNothingAgain) {
    TUpdateScript script;
    script.CheckAnswer = TUpdateScript::Offer(0, "1.0", "061");
    Serve(script);
    TUpgradeForm form = Form();
    form.State = std::make_shared<TStatoUpgrade>(7);
    ASSERT_TRUE(RunUpdateCheck(*form.State, form.Settings));
    const qsizetype asked = Server->Requests().size();
    auto wizard = Open(form);
    EXPECT_EQ(wizard->Page(), 5);
    EXPECT_EQ(wizard->View().Title, CaptionText(732));
    EXPECT_EQ(wizard->View().Text, CaptionText(733));
    Next(*wizard);
    EXPECT_EQ(wizard->Page(), 6);
    EXPECT_EQ(Server->Requests().size(), asked);
    EXPECT_TRUE(wizard->View().VersioniPanelVisible);
    EXPECT_FALSE(wizard->View().LibreriaEnabled);
    EXPECT_TRUE(wizard->View().OndaschemaTicked);
    Next(*wizard);
    EXPECT_EQ(wizard->Page(), 3);
    EXPECT_EQ(DownloadedFiles(), QStringList{"ondaschema-1.0-061"});
    wizard->AvantiButtonClick();
    EXPECT_EQ(Launched, QStringList{Downloads.filePath("ondaschema-1.0-061")});
    EXPECT_TRUE(wizard->QuitRequested());
}

TEST_F(UpgradeWizardTest, NothingTickedLeadsToFineWhichClosesWithoutStartingAnything) {
    TUpdateScript script;
    script.CheckAnswer = TUpdateScript::Offer(0, "1.0", "059");
    Serve(script);
    auto wizard = Open(Form());
    Next(*wizard);
    ASSERT_EQ(wizard->Page(), 1);
    EXPECT_FALSE(wizard->View().OndaschemaTicked);
    Next(*wizard);
    EXPECT_EQ(wizard->Page(), 3);
    EXPECT_EQ(wizard->View().Title, CaptionText(252));
    EXPECT_EQ(wizard->View().AvantiText, CaptionText(254));
    wizard->AvantiButtonClick();
    EXPECT_TRUE(wizard->Closed());
    EXPECT_FALSE(wizard->QuitRequested());
    EXPECT_TRUE(Launched.isEmpty());
    EXPECT_TRUE(DownloadedFiles().isEmpty());
    // Back from the versions goes to the start without asking again.
    auto again = Open(Form());
    Next(*again);
    const qsizetype asked = Server->Requests().size();
    again->IndietroButtonClick();
    EXPECT_EQ(again->Page(), 0);
    EXPECT_FALSE(again->View().VersioniPanelVisible);
    EXPECT_EQ(Server->Requests().size(), asked);
}

TEST_F(UpgradeWizardTest, TheVersionsPageShowsEachOfferAndTicksOnlyWhatIsNewer) {
    struct TCase {
        QByteArray Answer;
        QString LibraryNew;
        int LibraryStatus;
        bool LibraryTicked;
        bool LibraryEnabled;
        QString ProgramNew;
        int ProgramStatus;
        bool ProgramTicked;
        bool ProgramEnabled;
    };
    const TCase cases[] = {
        {TUpdateScript::Offer(0, "1.10", "001"), "--", 728, false, false, "1.10 001", 234, true, true},
        {TUpdateScript::Offer(8, "1.0", "059"), "8", 232, true, true, "1.0 059", 235, false, true},
        {TUpdateScript::Offer(7, "0.0", "000"), "7", 233, false, true, "--", 729, false, false},
        {TUpdateScript::Offer(3, "beta", "060"), "3", 233, false, true, "beta 060", 234, true, true},
    };
    for (const TCase& c : cases) {
        TUpdateScript script;
        script.CheckAnswer = c.Answer;
        Serve(script);
        auto wizard = Open(Form());
        Next(*wizard);
        ASSERT_EQ(wizard->Page(), 1);
        const TUpgradeView& view = wizard->View();
        EXPECT_EQ(view.LibreriaAttuale, "7");
        EXPECT_EQ(view.LibreriaNuova, c.LibraryNew) << c.Answer.toStdString();
        EXPECT_EQ(view.StatoLibreria, CaptionText(c.LibraryStatus)) << c.Answer.toStdString();
        EXPECT_EQ(view.LibreriaTicked, c.LibraryTicked) << c.Answer.toStdString();
        EXPECT_EQ(view.LibreriaEnabled, c.LibraryEnabled) << c.Answer.toStdString();
        EXPECT_EQ(view.OndaschemaAttuale, "1.0 060");
        EXPECT_EQ(view.OndaschemaNuovo, c.ProgramNew) << c.Answer.toStdString();
        EXPECT_EQ(view.StatoOndaschema, CaptionText(c.ProgramStatus)) << c.Answer.toStdString();
        EXPECT_EQ(view.OndaschemaTicked, c.ProgramTicked) << c.Answer.toStdString();
        EXPECT_EQ(view.OndaschemaEnabled, c.ProgramEnabled) << c.Answer.toStdString();
        EXPECT_EQ(view.ReleaseVisible, c.ProgramNew != "--");
        // A disabled box cannot be ticked.
        wizard->SetLibraryTicked(true);
        EXPECT_EQ(wizard->View().LibreriaTicked, c.LibraryEnabled);
    }
}

TEST_F(UpgradeWizardTest, TheProgressLineInKilobytes) {
    EXPECT_EQ(TUpgradeWizard::ProgressText(51200, 204800), "Ricevuti 51.2 di 204.8 Kb");
    EXPECT_EQ(TUpgradeWizard::ProgressText(0, 1), "Ricevuti 0.0 di 0.0 Kb");
    EXPECT_EQ(TUpgradeWizard::ProgressText(1234567, -1), "Ricevuti 1234.6 di ? Kb");
}

// A failed check says so and why (message 78, its cause below it) as a message and as the text
// of the first page, where the wizard stays with "Fine" greyed: only "Annulla" goes on.
TEST_F(UpgradeWizardTest, AFailedCheckSaysWhyAndStaysOnTheFirstPage) {
    TFakeAnswer silent;
    silent.Silent = true;
    TFakeAnswer drip = TFakeAnswer::Ok(BothOffered().CheckAnswer + QByteArray(300, ' '));
    drip.DripMs = 20;
    struct TCase {
        const char* Name;
        QString Page; // empty: the fake page
        TFakeAnswer Answer;
        int Cause;
    };
    const TCase cases[] = {
        {"no network, or no such host", "http://update.ondaschema.invalid/vidadovevo/update.html", {}, 75},
        {"no HTTP address", "file:///etc/passwd", {}, 75},
        {"a silent page", {}, silent, 73},
        {"a dripping page", {}, drip, 73},
        {"credentials asked", {}, TFakeAnswer::Challenge(false), 72},
        {"an error page", {}, TFakeAnswer::Error(500, "Internal Server Error"), 74},
        {"an answer without the versions", {}, TFakeAnswer::Ok("<html><body>maintenance</body></html>"), 74},
    };
    for (const TCase& c : cases) {
        UI.Clear();
        TUpdateScript script;
        script.Overrides.emplaceBack("checkversion", c.Answer);
        Serve(script);
        TUpgradeForm form = Form(400);
        form.Settings.CheckDeadlineMs = 800;
        if (!c.Page.isEmpty()) form.Settings.Page = c.Page;
        form.Settings.Http.TimeoutMs = c.Page.isEmpty() ? 400 : 5000;
        auto wizard = Open(form);
        Next(*wizard);
        const QString text = MessageText(78) + "\n" + MessageText(c.Cause);
        EXPECT_EQ(Messages(), QStringList{text}) << c.Name;
        EXPECT_EQ(TUpgradeWizard::CheckFailureText(THttpFailure::Address),
                  MessageText(78) + "\nIndirizzo non valido o Connessione non attiva.");
        EXPECT_EQ(wizard->Page(), 0) << c.Name;
        const TUpgradeView& view = wizard->View();
        EXPECT_EQ(view.Title, CaptionText(246)) << c.Name;
        EXPECT_EQ(view.Text, text) << c.Name;
        EXPECT_EQ(view.AvantiText, CaptionText(254)) << c.Name;
        EXPECT_FALSE(view.AvantiEnabled) << c.Name;
        EXPECT_FALSE(view.OpzioniEnabled) << c.Name;
        EXPECT_FALSE(view.IndietroEnabled) << c.Name;
        EXPECT_TRUE(view.AnnullaEnabled) << c.Name;
        EXPECT_TRUE(view.DownloadPanelVisible && !view.VersioniPanelVisible) << c.Name;
        EXPECT_FALSE(view.StatusVisible || view.ProgressVisible) << c.Name;
        // Greyed buttons do nothing.
        wizard->AvantiButtonClick();
        wizard->IndietroButtonClick();
        EXPECT_EQ(wizard->Page(), 0) << c.Name;
        EXPECT_FALSE(wizard->Working()) << c.Name;
        wizard->AnnullaButtonClick();
        EXPECT_TRUE(wizard->Closed()) << c.Name;
        EXPECT_FALSE(wizard->QuitRequested()) << c.Name;
    }
}

// What the page sends is never a path: a version or build that does not make a plain file name
// gives the installer its fixed name in the download folder (a folder named after the first
// part of the version is there, as the path would need), and the versions page shows the text
// cut, as it stands.
TEST_F(UpgradeWizardTest, AHostileVersionNamesNoPathAndShowsAsText) {
    struct TCase {
        QByteArray Version;
        QByteArray Build;
        QString Shown;
        QString Installer;
    };
    const QString ellipsis(QChar(0x2026));
    const TCase cases[] = {
        {"1.0/../../escaped", "y", "1.0/../../escap" + ellipsis + " y", "ondaschema-program"},
        {"1.0/x", "061", "1.0/x 061", "ondaschema-program"},
        {"<img src=file:///dev/zero>1.1", "061", "<img src=file:/" + ellipsis + " 061", "ondaschema-program"},
        {"1.1", "..", "1.1 ..", "ondaschema-program"},
        {"1.1", "061", "1.1 061", "ondaschema-1.1-061"},
    };
    const QString downloads = Downloads.filePath("downloads");
    for (const TCase& c : cases) {
        ASSERT_TRUE(QDir().mkpath(downloads + "/ondaschema-1.0"));
        TUpdateScript script;
        script.CheckAnswer = TUpdateScript::Offer(8, c.Version, c.Build);
        Serve(script);
        TUpgradeForm form = Form();
        form.DownloadFolder = downloads;
        auto wizard = Open(form);
        Next(*wizard);
        ASSERT_EQ(wizard->Page(), 1) << c.Version.toStdString();
        EXPECT_EQ(wizard->View().OndaschemaNuovo, c.Shown);
        EXPECT_EQ(wizard->State().OfferedVersion, QString::fromLatin1(c.Version)) << "kept as received";
        Next(*wizard);
        ASSERT_EQ(wizard->Page(), 3) << c.Version.toStdString();
        QStringList expected{c.Installer, "ondaschema-library-8"};
        expected.sort();
        EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), expected) << c.Version.toStdString();
        EXPECT_EQ(wizard->State().ProgramInstaller, QDir(downloads).filePath(c.Installer));
        EXPECT_EQ(QDir(Downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList{})
            << "nothing beside";
        EXPECT_EQ(QDir(downloads + "/ondaschema-1.0").entryList(QDir::Files | QDir::Hidden), QStringList{});
        wizard->AnnullaButtonClick();
        EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

// The release note is a text shown, never run: the wizard and the background check take it with
// a length or without one (an HTTP 1.0 body ends when the connection closes), up to its bound, as
// plain text (UTF-8 or cp1252 in, UTF-8 out, nothing unprintable but tabs and line ends) under the
// program's own name, whatever the page calls it. A note beyond its bound is refused, saying so,
// and no note file is written.
TEST_F(UpgradeWizardTest, TheNoteIsTakenAsPlainTextWithOrWithoutALengthUpToItsBound) {
    const auto note = [](const QByteArray& body, bool length) {
        TFakeAnswer answer = TFakeAnswer::Ok(body);
        answer.NoLength = !length;
        answer.Headers.emplaceBack("Content-Disposition", "attachment; filename=\"run-me.desktop\"");
        return answer;
    };
    // A note of the bound's size and one byte more, without a length: sent as they are taken.
    const auto endless = [](qint64 bytes) {
        TFakeAnswer answer = TFakeAnswer::Ok(QByteArray());
        answer.NoLength = true;
        answer.StreamBytes = bytes;
        answer.Fill = 'n';
        return answer;
    };
    const QByteArray tooLong = "the answer is longer than the 1048576 bytes allowed";
    const struct {
        const char* Name;
        TFakeAnswer Answer;
        QByteArray Text; // the note file's bytes; empty: no note
        QByteArray Refusal;
    } cases[] = {
        {"with a length", note("Build 061\r\n- faster\r\n", true), "Build 061\r\n- faster\r\n", {}},
        {"without a length", note("Build 061\r\n- faster\r\n", false), "Build 061\r\n- faster\r\n", {}},
        {"cp1252 and controls", note(QByteArrayLiteral("Caff\xe8 \x1b[2J\r\n\tok\x07\x00"), false),
         "Caff\xc3\xa8 \xef\xbf\xbd[2J\r\n\tok\xef\xbf\xbd\xef\xbf\xbd", {}},
        {"UTF-8 behind a byte-order mark, a direction override", note("\xef\xbb\xbf" "Caff\xc3\xa8\xe2\x80\xae!", false),
         "Caff\xc3\xa8\xef\xbf\xbd!", {}},
        {"as long as the bound", endless(MaxNoteBytes), QByteArray(MaxNoteBytes, 'n'), {}},
        {"beyond the bound", endless(MaxNoteBytes + 1), {}, tooLong},
        {"a length beyond the bound", note(QByteArray(MaxNoteBytes + 1, 'n'), true), {},
         "the answer announces 1048577 bytes, more than the 1048576 allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UI.Clear();
        TUpdateScript script = BothOffered();
        script.Overrides.emplaceBack("getnote", c.Answer);
        Serve(script);
        auto wizard = Open(Form());
        Next(*wizard);
        TStatoUpgrade checked(7);
        ASSERT_TRUE(RunUpdateCheck(checked, Form().Settings));
        for (const TStatoUpgrade* state : {&wizard->State(), static_cast<const TStatoUpgrade*>(&checked)}) {
            EXPECT_EQ(state->NoteAvailable, !c.Text.isEmpty());
            EXPECT_EQ(state->NoteError, QString::fromLatin1(c.Refusal));
            const QStringList written = QDir(state->NoteFolder()).entryList(QDir::Files | QDir::Hidden);
            if (c.Text.isEmpty()) {
                EXPECT_EQ(written, QStringList{}) << "nothing half-written";
                continue;
            }
            EXPECT_EQ(written, QStringList{"note.txt"});
            EXPECT_EQ(QFileInfo(state->NoteFile).fileName(), "note.txt");
            QFile file(state->NoteFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.Text);
        }
        // The versions page offers the note that came, and the desktop gets it.
        ASSERT_EQ(wizard->Page(), 1);
        EXPECT_EQ(wizard->View().ReleaseVisible, !c.Text.isEmpty());
        Launched.clear();
        wizard->ReleaseButtonClick();
        EXPECT_EQ(Launched, c.Text.isEmpty() ? QStringList{} : QStringList{wizard->State().NoteFile});
        EXPECT_EQ(Messages(), QStringList{}) << "a note that did not come shows nothing";
    }
}

// A failed download: message 77 as a message and as the page text; nothing stays. An installer
// cut short is a failed one, also where its length cannot tell its end (not a number, empty, two
// lengths, none, chunks): five bytes and a closed connection are never taken for a whole
// installer; nor are no bytes at all.
TEST_F(UpgradeWizardTest, AFailedDownloadEndsOnMessage77AndLeavesNoFile) {
    // A five-byte installer under the given Content-Length fields.
    const auto cut = [](QList<QByteArray> lengths) {
        TFakeAnswer answer = TFakeAnswer::Ok("short", "application/octet-stream");
        answer.NoLength = true;
        for (const QByteArray& length : lengths)
            answer.Headers.emplaceBack("Content-Length", length);
        return answer;
    };
    // An installer in chunks, with a length beside them when given.
    const auto chunked = [](const QByteArray& coding, const QByteArray& chunks, const QByteArray& length = {}) {
        TFakeAnswer answer = TFakeAnswer::Ok(chunks, "application/octet-stream");
        answer.NoLength = true;
        answer.Headers.emplaceBack("Transfer-Encoding", coding);
        if (!length.isEmpty()) answer.Headers.emplaceBack("Content-Length", length);
        return answer;
    };
    const struct {
        const char* Name;
        TFakeAnswer Answer;
    } cases[] = {
        {"an error page", TFakeAnswer::Error(404, "Not Found")},
        {"shorter than its length", cut({"1000000"})},
        {"a length beyond 64 bits", cut({"99999999999999999999"})},
        {"a negative length", cut({"-5"})},
        {"a length that is no number", cut({"abc"})},
        {"two lengths", cut({"5", "1000000"})},
        {"an empty length", cut({""})},
        {"no length", cut({})},
        {"no bytes", TFakeAnswer::Ok("", "application/octet-stream")},
        {"chunks cut before the last", chunked("chunked", "5\r\nshort\r\n")},
        {"a chunk size of letters", chunked("chunked", "zz\r\nshort\r\n0\r\n\r\n")},
        {"chunks and a length", chunked("chunked", "5\r\nshort\r\n0\r\n\r\n", "5")},
    };
    for (const auto& [name, failure] : cases) {
        SCOPED_TRACE(name);
        UI.Clear();
        TUpdateScript script = BothOffered();
        script.Overrides.emplaceBack("getqmd", failure);
        Serve(script);
        auto wizard = Open(Form());
        Next(*wizard);
        Next(*wizard);
        EXPECT_EQ(wizard->Page(), 2);
        EXPECT_EQ(Messages(), QStringList{MessageText(77)});
        EXPECT_EQ(wizard->View().Text, MessageText(77));
        EXPECT_FALSE(wizard->View().AvantiEnabled);
        EXPECT_TRUE(wizard->View().AnnullaEnabled);
        EXPECT_EQ(DownloadedFiles(), QStringList{"ondaschema-library-8"});
        wizard->AnnullaButtonClick();
        EXPECT_TRUE(wizard->Cancelled());
        EXPECT_TRUE(DownloadedFiles().isEmpty()) << "a cancelled wizard removes its downloads";
    }
}

TEST_F(UpgradeWizardTest, AnnullaDuringADownloadLeavesNoFile) {
    TUpdateScript script = BothOffered();
    TFakeAnswer slow = TFakeAnswer::Ok(QByteArray(4096, 'P'));
    slow.DelayMs = 10000;
    script.Overrides.emplaceBack("getqmd", slow);
    Serve(script);
    auto wizard = Open(Form());
    Next(*wizard);
    wizard->AvantiButtonClick();
    // Wait for the library, then cancel while the program is on its way.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!wizard->State().LibraryInstaller.isEmpty()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(wizard->Working());
    EXPECT_TRUE(wizard->View().AnnullaEnabled);
    EXPECT_FALSE(wizard->View().AvantiEnabled);
    wizard->AnnullaButtonClick();
    EXPECT_TRUE(wizard->Closed());
    EXPECT_FALSE(wizard->Working());
    EXPECT_TRUE(DownloadedFiles().isEmpty());
}

// The desktop refusing a file: a message, the wizard stays on its confirm page and keeps the
// files; "Installa" again hands over only what is left.
TEST_F(UpgradeWizardTest, AFileTheDesktopRefusesKeepsTheWizardOpen) {
    Serve(BothOffered());
    auto wizard = Open(Form());
    Next(*wizard);
    Next(*wizard);
    ASSERT_EQ(wizard->Page(), 3);
    UI.AnswerShellOpen(true);
    UI.AnswerShellOpen(false);
    wizard->AvantiButtonClick();
    EXPECT_FALSE(wizard->Closed());
    EXPECT_EQ(wizard->Page(), 3);
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].endsWith(Downloads.filePath("ondaschema-1.0-061")));
    EXPECT_EQ(DownloadedFiles().size(), 2);
    Launched.clear();
    wizard->AvantiButtonClick();
    EXPECT_EQ(Launched, QStringList{Downloads.filePath("ondaschema-1.0-061")});
    EXPECT_TRUE(wizard->QuitRequested());
}

// "Opzioni ..." takes the options' proxy for the next requests: a page on a made-up host is
// reached through the fake server as proxy only after the options named it.
TEST_F(UpgradeWizardTest, TheOptionsProxyServesTheNextRequests) {
    Serve(BothOffered());
    TUpgradeForm form = Form(2000);
    form.Settings.Page = "http://update.ondaschema.invalid/vidadovevo/update.html";
    int asked = 0;
    const quint16 port = Server->Port();
    form.EditOptions = [&]() -> std::optional<THttpSettings> {
        ++asked;
        return THttpSettings{true, "127.0.0.1", port, {}, {}, 2000};
    };
    auto wizard = Open(form);
    wizard->OpzioniButtonClick();
    EXPECT_EQ(asked, 1);
    Next(*wizard);
    EXPECT_EQ(wizard->Page(), 1);
    EXPECT_TRUE(wizard->View().VersioniPanelVisible);
    ASSERT_FALSE(Server->Requests().isEmpty());
    EXPECT_TRUE(Server->Requests()[0].IsProxyForm());
    EXPECT_TRUE(Messages().isEmpty());
    // Options cancelled keep what is in force (here the proxy the wizard began with).
    form.Settings.Http = THttpSettings{true, "127.0.0.1", port, {}, {}, 2000};
    form.EditOptions = [&]() -> std::optional<THttpSettings> {
        ++asked;
        return std::nullopt;
    };
    auto again = Open(form);
    again->OpzioniButtonClick();
    EXPECT_EQ(asked, 2);
    Next(*again);
    EXPECT_TRUE(again->View().VersioniPanelVisible);
    EXPECT_TRUE(Server->Requests().last().IsProxyForm());
    EXPECT_TRUE(Messages().isEmpty());
}
