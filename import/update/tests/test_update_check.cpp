// The update protocol, the state's decisions and the background check against the fake update
// page on 127.0.0.1.

#include "FakeUpdateServer.h"
#include "StatoUpgrade.h"
#include "UpgradeThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

namespace {

TUpdateSettings SettingsFor(const TFakeHttpServer& server, int timeoutMs = 5000) {
    TUpdateSettings settings;
    settings.Page = server.Address("/vidadovevo/update.html");
    settings.Nation = "ITA";
    settings.Http.TimeoutMs = timeoutMs;
    return settings;
}

} // namespace

TEST(UpdateProtocol, RequestAddressesCarryTheProgramsIdentity) {
    EXPECT_EQ(UpdateRequestUrl("http://127.0.0.1:8099/vidadovevo/update.html", TUpdateAction::CheckVersion, "ITA", 7)
                  .toString(),
              "http://127.0.0.1:8099/vidadovevo/update.html?azione=checkversion&type=QMDXKT&nation=ITA&version=1.0&"
              "build=060&libraryType=QMLIBXKT&libVersion=7");
    EXPECT_TRUE(UpdateRequestUrl("http://h/p", TUpdateAction::GetQmd, "FRA", -1)
                    .toString()
                    .startsWith("http://h/p?azione=getqmd&type=QMDXKT&nation=FRA&"));
    // The environment names the page in place of the settings'.
    qputenv("ONDASCHEMA_UPDATE_PAGE", "http://127.0.0.1:1/vidadovevo/update.html");
    EXPECT_EQ(EffectiveUpdatePage("https://elsewhere/vidadovevo/update.html"), "http://127.0.0.1:1/vidadovevo/update.html");
    // The variable belongs to the whole process: left set, it would still win over the settings in
    // the lookups below.
    qunsetenv("ONDASCHEMA_UPDATE_PAGE");
    EXPECT_EQ(EffectiveUpdatePage("https://elsewhere/vidadovevo/update.html"), "https://elsewhere/vidadovevo/update.html");
    EXPECT_TRUE(EffectiveUpdatePage(QString()).endsWith("/vidadovevo/update.html"));
}

TEST(UpdateProtocol, CheckversionAnswers) {
    struct TCase {
        QByteArray Answer;
        std::optional<TUpdateOffer> Expected;
    };
    // A default offer means the page answered and has nothing; std::nullopt means the answer could
    // not be read. The zeros of the first two rows must give the former.
    const TUpdateOffer nothing;
    // Lines may end in CRLF or LF, come in a different order and stand among others, as the html
    // row shows. One missing key, an empty version or a library that is no number spoils the whole
    // answer.
    const TCase cases[] = {
        {"NewLibVersion=0\r\nNewQMDVersion=0.0\r\nNewQMDBuild=000\r\n", nothing},
        {"NewLibVersion=0\nNewQMDVersion=0.0\nNewQMDBuild=000", nothing},
        {"NewLibVersion=12\r\nNewQMDVersion=1.0\r\nNewQMDBuild=061\r\n", TUpdateOffer{12, "1.0", "061"}},
        {"<html>\nNewQMDBuild=061\nNewQMDVersion=1.10\nNewLibVersion=3\n</html>", TUpdateOffer{3, "1.10", "061"}},
        {"", std::nullopt},
        {"NewLibVersion=x\r\nNewQMDVersion=1.0\r\nNewQMDBuild=061\r\n", std::nullopt},
        {"NewQMDVersion=1.0\r\nNewQMDBuild=061\r\n", std::nullopt},
        {"NewLibVersion=0\r\nNewQMDVersion=\r\nNewQMDBuild=061\r\n", std::nullopt},
        {"NewLibVersion=0\r\nNewQMDVersion=1.0\r\n", std::nullopt},
        {"<html><body>404 Not Found</body></html>", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseCheckVersion(c.Answer), c.Expected) << c.Answer.toStdString();
}

TEST(UpdateProtocol, OneRuleDecidesANewerProgram) {
    struct TCase {
        const char* Version;
        const char* Build;
        bool Newer;
    };
    // The version decides before the build: 1.10 with build 001 is newer than 1.0 060, while 0.9
    // with build 999 is not. Digits compare by value, so build 60 equals 060 and version 1.00
    // equals 1.0. The texts beta, 6x and a bare 1 count as newer.
    const TCase cases[] = {
        {"1.0", "061", true},  {"1.0", "060", false}, {"1.0", "059", false}, {"1.10", "001", true},
        {"1.1", "000", true},  {"2.0", "001", true},  {"0.9", "999", false}, {"beta", "060", true},
        {"1.0", "60", false},  {"1.00", "060", false}, {"1.0", "6x", true},  {"1", "060", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsNewerProgram("1.0", "060", c.Version, c.Build), c.Newer) << c.Version << " " << c.Build;
        TStatoUpgrade state(5);
        state.TakeOffer(TUpdateOffer{-1, c.Version, c.Build});
        EXPECT_EQ(state.UpdateAvailable(), c.Newer) << c.Version << " " << c.Build;
    }
}

TEST(UpdateProtocol, ALibraryIsAnUpdateOnlyWhenHigher) {
    // Library 5 is installed: 6 is an update, the equal 5 and the lower 4 are not, and -1 stands
    // for no library offered.
    for (const auto& [offered, available] : {std::pair{-1, false}, {4, false}, {5, false}, {6, true}}) {
        TStatoUpgrade state(5);
        // The text none is what a state without an offer holds. Unlike beta above it does not
        // count as newer, so only the library can make an update here.
        state.TakeOffer(TUpdateOffer{offered, "none", "none"});
        EXPECT_EQ(state.UpdateAvailable(), available) << offered;
    }
}

// The installers' names come from the offer only when they make one plain file name.
TEST(UpdateProtocol, InstallerNamesComeFromTheOfferOnlyWhenPlain) {
    struct TCase {
        QString Version;
        QString Build;
        QString Name;
    };
    // An offer that fails is not repaired: the whole name becomes ondaschema-program, even when
    // only the build is at fault. A space may stay, as in beta 2. The row of 90 digits holds
    // nothing but plain characters, so it is turned down for its length.
    const TCase cases[] = {
        {"1.0", "061", "ondaschema-1.0-061"},
        {"1.10", "001", "ondaschema-1.10-001"},
        {"beta 2", "060", "ondaschema-beta 2-060"},
        {"1.0/../../../../../x", "y", "ondaschema-program"},
        {"1.0", "../../x", "ondaschema-program"},
        {"..", "1", "ondaschema-program"},
        {"1.0", "/etc/passwd", "ondaschema-program"},
        {"<img src=\"file:///dev/zero\">1.1", "061", "ondaschema-program"},
        {"1.0", "061\\..\\x", "ondaschema-program"},
        {QString(90, '1'), "061", "ondaschema-program"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProgramInstallerName(c.Version, c.Build), c.Name) << c.Version.toStdString();
    EXPECT_EQ(LibraryInstallerName(8), "ondaschema-library-8");
}

// What the page sent, as it may be shown: printable, and cut with an ellipsis.
TEST(UpdateProtocol, AReceivedTextIsShownPrintableAndCut) {
    const QString replacement{QChar(QChar::ReplacementCharacter)};
    const QString ellipsis(QChar(0x2026));
    struct TCase {
        QString Received;
        QString Shown;
    };
    // The limit is 16 characters with the ellipsis counted: 16 digits pass whole, 17 become the
    // first 15 and an ellipsis. An unprintable character is replaced one for one, not dropped, so
    // a tab leaves a visible mark. Markup is not taken out, only cut like other text.
    const TCase cases[] = {
        {"1.0", "1.0"},
        {"", ""},
        {"1234567890123456", "1234567890123456"},
        {"12345678901234567", "123456789012345" + ellipsis},
        {"<img src=\"file:///dev/zero\">1.1", "<img src=\"file:" + ellipsis},
        {"\x1b[31mred", replacement + "[31mred"},
        {"1.0\t061", "1.0" + replacement + "061"},
        {QString("1.") + QChar(0x202E) + "0", "1." + replacement + "0"},
        {QString("caff") + QChar(0xE8), QString("caff") + QChar(0xE8)},
        {QString::fromLatin1("\x85\x9b"), replacement + replacement},
        // A pair of surrogates is one character; a lone one is not printable.
        {QString::fromUtf8("\xF0\x9F\x93\xA1") + "1.0", QString::fromUtf8("\xF0\x9F\x93\xA1") + "1.0"},
        {QString(QChar(0xD800)) + "1", replacement + "1"},
        {QString(100000, 'x'), QString(15, 'x') + ellipsis},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShownText(c.Received), c.Shown) << c.Received.left(40).toStdString();
}

TEST(StatoUpgrade, KeepsItsNotePrivateAndRemovesWhatItDownloaded) {
    QString folder;
    const QString installer = QDir::temp().filePath("ondaschema-test-installer");
    {
        TStatoUpgrade state(1);
        folder = state.NoteFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        QFile file(installer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // Setting the path is enough to make the state answer for the file: its destructor removes
        // it, though the test wrote it.
        state.ProgramInstaller = installer;
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(installer));
    {
        TStatoUpgrade state(1);
        QFile file(installer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        state.LibraryInstaller = installer;
        // KeepDownloads takes that duty away again; without this call the end of the block would
        // delete the file, as it did above.
        state.KeepDownloads();
    }
    EXPECT_TRUE(QFileInfo::exists(installer)) << "handed over: it stays";
    QFile::remove(installer);
}

TEST(UpdateCheck, AsksThePageAndFetchesTheNoteOnlyForAProgram) {
    struct TCase {
        const char* Name;
        QByteArray Answer;
        bool Succeeds;
        bool Available;
        int Requests; // checkversion, then getnote when a program is offered
    };
    // The offer, not its being newer, decides the second request: program 060 equals the installed
    // one and still brings its note. Library 9 is higher than the 7 installed, yet a library alone
    // brings none. A failed check stops after the first request.
    const TCase cases[] = {
        {"program 061", TUpdateScript::Offer(0, "1.0", "061"), true, true, 2},
        {"program 060", TUpdateScript::Offer(0, "1.0", "060"), true, false, 2},
        {"nothing", TUpdateScript::Offer(0, "0.0", "000"), true, false, 1},
        {"library only", TUpdateScript::Offer(9, "0.0", "000"), true, true, 1},
        {"empty answer", "", false, false, 1},
        {"huge answer", QByteArray(100000, 'x'), false, false, 1},
    };
    for (const TCase& c : cases) {
        TUpdateScript script;
        script.CheckAnswer = c.Answer;
        TFakeHttpServer server(UpdatePageHandler(script));
        ASSERT_TRUE(server.Listen());
        TStatoUpgrade state(7);
        EXPECT_EQ(RunUpdateCheck(state, SettingsFor(server)), c.Succeeds) << c.Name;
        EXPECT_EQ(state.UpdateAvailable(), c.Available) << c.Name;
        // An assert, because the lines below index the list; a wrong count must end the test
        // before they read past its end.
        ASSERT_EQ(server.Requests().size(), c.Requests) << c.Name;
        const TFakeRequest& check = server.Requests()[0];
        EXPECT_EQ(check.Target, "/vidadovevo/update.html?azione=checkversion&type=QMDXKT&nation=ITA&version=1.0&"
                                "build=060&libraryType=QMLIBXKT&libVersion=7");
        EXPECT_EQ(check.Header("Accept"), "text/html, */*");
        EXPECT_EQ(check.Header("User-Agent"), "Mozilla/3.0 (compatible; Ondaschema Updater)");
        EXPECT_EQ(state.NoteAvailable, c.Requests == 2) << c.Name;
        if (c.Requests == 2) {
            EXPECT_EQ(server.Requests()[1].QueryValue("azione"), "getnote");
            QFile note(state.NoteFile);
            ASSERT_TRUE(note.open(QIODevice::ReadOnly));
            EXPECT_EQ(note.readAll(), script.Note);
            EXPECT_TRUE(state.NoteFile.startsWith(state.NoteFolder()));
        }
        // After a failed check the state holds library -1 and version none, the values that offer
        // nothing, so a caller that ignores the result sees no update.
        if (!c.Succeeds) {
            EXPECT_EQ(state.OfferedLibraryVersion, -1);
            EXPECT_EQ(state.OfferedVersion, "none");
        }
    }
}

TEST(UpdateCheck, AServerThatNeverAnswersOffersNothingAfterTheTimeout) {
    TUpdateScript script;
    TFakeAnswer silent;
    silent.Silent = true;
    script.Overrides.emplaceBack("checkversion", silent);
    TFakeHttpServer server(UpdatePageHandler(script));
    ASSERT_TRUE(server.Listen());
    TStatoUpgrade state(7);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunUpdateCheck(state, SettingsFor(server, 300)));
    // A loose bound: 300 ms of silence should end the check, and 10 s is still far below the
    // default deadline of 60 s, so it has to be the timeout that ended it.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(state.UpdateAvailable());
}

// Two checks at once on their own threads: each ends once, queued to this thread, with its own
// identifier, after filling its own state; then the thread is gone.
TEST(UpgradeThread, EndsOnTheLaunchingThreadWithItsIdentifier) {
    TUpdateScript script;
    script.CheckAnswer = TUpdateScript::Offer(9, "1.0", "061");
    TFakeHttpServer server(UpdatePageHandler(script));
    ASSERT_TRUE(server.Listen());
    // The server answers on this thread's loop, which runs while we wait for the ends.
    auto first = std::make_shared<TStatoUpgrade>(7);
    auto second = std::make_shared<TStatoUpgrade>(9);
    QList<int> ended;
    QEventLoop loop;
    // Guarded pointers: they turn null when a thread object is deleted, which the last two lines
    // rely on.
    QPointer<TUpgradeThread> a = TUpgradeThread::Launch(first, SettingsFor(server));
    QPointer<TUpgradeThread> b = TUpgradeThread::Launch(second, SettingsFor(server));
    ASSERT_NE(a->Id(), b->Id());
    const int idA = a->Id(), idB = b->Id();
    // Connecting after the launch misses no end: the server cannot answer before loop.exec() runs
    // below, so neither check has its answer yet.
    for (TUpgradeThread* thread : {a.data(), b.data()})
        QObject::connect(thread, &TUpgradeThread::Ended, &loop, [&](int id) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ended.append(id);
            if (ended.size() == 2) loop.quit();
        });
    // Bounds the wait: should an end never come, the loop quits after 20 s and the comparison
    // fails instead of the test hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    // The checks may end in either order, so both sides are put in ascending order; the same
    // identifier reported twice would still fail.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (QList<int>{std::min(idA, idB), std::max(idA, idB)}));
    EXPECT_TRUE(first->UpdateAvailable());
    EXPECT_TRUE(first->NoteAvailable);
    EXPECT_TRUE(first->LibraryNewer());
    EXPECT_FALSE(second->LibraryNewer()) << "library 9 is installed there";
    EXPECT_TRUE(second->ProgramNewer());
    // The thread objects go by deferred deletion, which needs its event delivered. The loop has
    // stopped, so the events are sent by hand before the pointers are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

// A page that drips its answer a byte at a time keeps the timeout of silence from ever ending
// the check: its deadline does, over the versions and the note together.
TEST(UpdateCheck, ADrippingPageEndsAtTheChecksDeadline) {
    struct TCase {
        const char* Name;
        QByteArray Dripped;
        bool Succeeds;
    };
    // Without its versions the check fails; with the versions in and only the note cut off, the
    // offer stands and the note is dropped.
    const TCase cases[] = {
        {"the versions", "checkversion", false},
        {"the note", "getnote", true},
    };
    for (const TCase& c : cases) {
        TUpdateScript script;
        script.CheckAnswer = TUpdateScript::Offer(0, "1.0", "061");
        // At one byte each 20 ms the offer's 53 bytes and the 300 spaces take about 7 s, and the
        // 400 bytes of the note 8 s, both well past the deadline of 800 ms set below.
        TFakeAnswer drip = TFakeAnswer::Ok(
            c.Dripped == "checkversion" ? script.CheckAnswer + QByteArray(300, ' ') : QByteArray(400, 'n'));
        drip.DripMs = 20;
        script.Overrides.emplaceBack(c.Dripped, drip);
        TFakeHttpServer server(UpdatePageHandler(script));
        ASSERT_TRUE(server.Listen());
        TUpdateSettings settings = SettingsFor(server, 400);
        settings.CheckDeadlineMs = 800;
        TStatoUpgrade state(7);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RunUpdateCheck(state, settings), c.Succeeds) << c.Name;
        // The lower bound shows that the check outlived the 400 ms timeout; it sits 50 ms under
        // the deadline to leave room for timer rounding.
        EXPECT_GE(clock.elapsed(), 750) << c.Name;
        EXPECT_LT(clock.elapsed(), 6000) << c.Name << ": the drip would have taken 8 s";
        EXPECT_EQ(state.UpdateAvailable(), c.Succeeds) << c.Name;
        EXPECT_FALSE(state.NoteAvailable) << c.Name;
    }
    // The deadline is 60 s unless set, and a value out of range reads as that: a check never
    // goes without one.
    EXPECT_EQ(TUpdateSettings().CheckDeadlineMs, 60000);
    for (const int ms : {0, -5, std::numeric_limits<int>::min()}) {
        TUpdateSettings settings;
        settings.CheckDeadlineMs = ms;
        const QDeadlineTimer deadline = CheckDeadline(settings);
        EXPECT_FALSE(deadline.isForever()) << ms;
        // The time runs from the moment the deadline is made, so what remains is checked as a
        // range of one second, not as exactly 60000.
        EXPECT_GT(deadline.remainingTime(), 59000) << ms;
        EXPECT_LE(deadline.remainingTime(), 60000) << ms;
    }
}
