// The HTTP client against the scripted server on 127.0.0.1: what it sends, which answers it
// takes, and that a failed download leaves no file.

#include "FakeHttpServer.h"
#include "HttpClient.h"
#include "Sanitizers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// Runs the event loop until the client finishes (at most 20 s).
THttpResult Wait(THttpClient& client) {
    std::optional<THttpResult> result;
    QEventLoop loop;
    QObject::connect(&client, &THttpClient::Finished, &loop, [&](const THttpResult& done) {
        result = done;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!result) ADD_FAILURE() << "the request never ended";
    return result.value_or(THttpResult{});
}

// The names of the files in folder, hidden ones too, sorted and joined by blanks.
std::string FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name).join(' ').toStdString();
}

// What the process holds while the object lives, sampled every two milliseconds on a thread of
// its own: the highest seen above what it was at the start, of the heap's blocks in use and of
// resident memory. The heap's blocks are what the client and the network stack hold; resident
// memory also counts what the C library's heap keeps of blocks already freed (how much depends on
// how the threads happened to take turns) and pages of code first run meanwhile, so it is only
// reported.
class TPeakHeld {
public:
    TPeakHeld() : FBaseHeap(HeapInUse()), FBaseRss(Rss()), FPeakHeap(FBaseHeap), FPeakRss(FBaseRss) {
        FThread = std::thread([this] {
            while (!FStop) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~TPeakHeld() { Stop(); }
    // Stops sampling, after a last sample.
    void Stop() {
        if (!FThread.joinable()) return;
        FStop = true;
        FThread.join();
        Sample();
    }
    qint64 HeapRise() const { return FPeakHeap - FBaseHeap; }
    qint64 RssRise() const { return FPeakRss - FBaseRss; }

private:
    static qint64 HeapInUse() {
#if defined(__GLIBC__)
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
#else
        return Rss();
#endif
    }
    static qint64 Rss() {
        std::ifstream statm("/proc/self/statm");
        qint64 size = 0, resident = 0;
        statm >> size >> resident;
        return resident * sysconf(_SC_PAGESIZE);
    }
    void Sample() {
        const qint64 heap = HeapInUse();
        if (heap > FPeakHeap) FPeakHeap = heap;
        const qint64 rss = Rss();
        if (rss > FPeakRss) FPeakRss = rss;
    }

    const qint64 FBaseHeap;
    const qint64 FBaseRss;
    std::atomic<qint64> FPeakHeap;
    std::atomic<qint64> FPeakRss;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A sanitizer's heap answers no question of the C library's about its blocks, and AddressSanitizer
// keeps freed memory quarantined (256 MB by default): neither figure says what the client holds.
#if ONDA_ADDRESS_SANITIZER || ONDA_THREAD_SANITIZER
constexpr bool MemoryIsMeasurable = false;
#else
constexpr bool MemoryIsMeasurable = true;
#endif

// The fake server on a thread of its own: it sends as fast as the connection takes its bytes,
// whatever the client's thread is doing, as a server elsewhere would.
class TServerThread {
public:
    explicit TServerThread(TFakeHandler handler) {
        FThread.start();
        FContext.moveToThread(&FThread);
        QMetaObject::invokeMethod(
            &FContext,
            [&] {
                FServer = new TFakeHttpServer(std::move(handler));
                if (FServer->Listen()) FPort = FServer->Port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~TServerThread() {
        QMetaObject::invokeMethod(
            &FContext, [&] { delete FServer; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    quint16 Port() const { return FPort; }
    QString Address(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
    }

private:
    QThread FThread;
    QObject FContext;
    TFakeHttpServer* FServer = nullptr;
    quint16 FPort = 0;
};

// The server side of a redirect chain: /hop/N sends on to /hop/N-1 by a status that turns with N,
// with a page of its own as servers do (and so a Content-Length of its own); /hop/0 answers.
TFakeAnswer Hops(const TFakeRequest& request) {
    if (!request.Path.startsWith("/hop/")) return TFakeAnswer::Error(404, "Not Found");
    const int left = request.Path.mid(5).toInt();
    if (left == 0) return TFakeAnswer::Ok("arrived");
    static const int statuses[] = {301, 302, 303, 307, 308};
    TFakeAnswer answer = TFakeAnswer::Redirect("/hop/" + QByteArray::number(left - 1), statuses[left % 5]);
    answer.Body = "<html><body>moved on to hop " + QByteArray::number(left - 1) + "</body></html>";
    return answer;
}

} // namespace

TEST(HttpClient, SendsItsHeadersAndTakesOnlyAWhole200Answer) {
    struct TCase {
        const char* Name;
        TFakeAnswer Answer;
        qint64 Cap;
        bool Ok;
    };
    TFakeAnswer lfOnly = TFakeAnswer::Ok("NewLibVersion=3\n");
    lfOnly.LfOnly = true;
    TFakeAnswer cut = TFakeAnswer::Ok("only part");
    cut.AnnouncedLength = 5000;
    TFakeAnswer unannounced = TFakeAnswer::Ok(QByteArray(70000, 'x'));
    unannounced.NoLength = true;
    TFakeAnswer redirectPage = TFakeAnswer::Error(301, "Moved");
    const TCase cases[] = {
        {"plain answer", TFakeAnswer::Ok("NewLibVersion=3\r\n"), 65536, true},
        {"LF-only header lines", lfOnly, 65536, true},
        {"empty body", TFakeAnswer::Ok(""), 65536, true},
        {"exactly the cap", TFakeAnswer::Ok(QByteArray(100, 'a')), 100, true},
        {"404 page", TFakeAnswer::Error(404, "Not Found"), 65536, false},
        {"500 page", TFakeAnswer::Error(500, "Internal Server Error"), 65536, false},
        {"301 without a Location", redirectPage, 65536, false},
        {"announced beyond the cap", TFakeAnswer::Ok(QByteArray(101, 'a')), 100, false},
        {"beyond the cap without a length", unannounced, 65536, false},
        {"cut short of its length", cut, 65536, false},
    };
    for (const TCase& c : cases) {
        TFakeHttpServer server([&](const TFakeRequest&) { return c.Answer; });
        ASSERT_TRUE(server.Listen());
        THttpClient client;
        client.Get(QUrl(server.Address("/vidadovevo/update.html?azione=checkversion")), c.Cap);
        const THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, c.Ok) << c.Name << ": " << result.Error.toStdString();
        EXPECT_EQ(result.Error.isEmpty(), c.Ok) << c.Name;
        EXPECT_EQ(result.Body, c.Ok ? c.Answer.Body : QByteArray()) << c.Name << ": an error page is no answer";
        ASSERT_EQ(server.Requests().size(), 1) << c.Name;
        const TFakeRequest& request = server.Requests()[0];
        EXPECT_EQ(request.Method, "GET");
        EXPECT_EQ(request.Target, "/vidadovevo/update.html?azione=checkversion");
        EXPECT_EQ(request.Header("Accept"), "text/html, */*");
        EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible; Ondaschema Updater)");
        EXPECT_EQ(request.Header("Accept-Encoding"), "identity");
        EXPECT_FALSE(request.HasHeader("Authorization"));
        EXPECT_FALSE(client.Busy());
    }
}

// Each hop is an answer of its own: the headers of the hops before (each page's own length)
// never join the final answer's, however the hops and their headers follow each other.
TEST(HttpClient, FollowsAtMostTenRedirects) {
    TFakeHttpServer server(Hops);
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    for (int round = 0; round < 5; ++round)
        for (const auto& [hops, ok] : {std::pair{0, true}, {3, true}, {10, true}, {11, false}}) {
            client.Get(QUrl(server.Address("/hop/" + QString::number(hops))), 1000);
            const THttpResult result = Wait(client);
            EXPECT_EQ(result.Ok, ok) << hops << " redirects: " << result.Error.toStdString();
            EXPECT_EQ(result.Body, ok ? QByteArray("arrived") : QByteArray());
            EXPECT_EQ(result.Error.contains("redirects"), !ok) << result.Error.toStdString();
        }
    // The eleventh redirect is not followed.
    EXPECT_EQ(server.Requests().size(), 5 * (1 + 4 + 11 + 11));
}

// A redirect goes on to a whole address as well; one to another kind of address fails and says
// where it led, as plain text.
TEST(HttpClient, ARedirectLeadsOnlyToAnotherHttpAddress) {
    QByteArray self;
    TFakeHttpServer server([&self](const TFakeRequest& request) {
        if (request.Path == "/whole") return TFakeAnswer::Redirect(self + "/hop/0", 301);
        if (request.Path == "/ftp") return TFakeAnswer::Redirect("ftp://example.invalid/<b>lib</b>", 302);
        return Hops(request);
    });
    ASSERT_TRUE(server.Listen());
    self = server.Address("").toLatin1();
    THttpClient client;
    client.Get(QUrl(server.Address("/whole")), 1000);
    const THttpResult whole = Wait(client);
    EXPECT_TRUE(whole.Ok) << whole.Error.toStdString();
    EXPECT_EQ(whole.Body, "arrived");
    client.Get(QUrl(server.Address("/ftp")), 1000);
    const THttpResult other = Wait(client);
    EXPECT_FALSE(other.Ok);
    EXPECT_EQ(other.Failure, THttpFailure::Unsupported);
    EXPECT_EQ(other.Error, "a redirect to 'ftp://example.invalid/<b>lib</b>', which is not an HTTP address");
    EXPECT_EQ(server.Requests().size(), 3);
}

TEST(HttpClient, AServerThatNeverAnswersEndsAfterTheTimeout) {
    TFakeAnswer silent;
    silent.Silent = true;
    TFakeHttpServer server([&](const TFakeRequest&) { return silent; });
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    client.SetSettings(THttpSettings{false, {}, 0, {}, {}, 300});
    QElapsedTimer clock;
    clock.start();
    client.Get(QUrl(server.Address("/x")), 1000);
    const THttpResult result = Wait(client);
    EXPECT_FALSE(result.Ok);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(result.Error, "no answer within 300 ms");
}

// The server as a proxy for a made-up host (Qt would not send loopback through a proxy): the
// requests come in proxy form, and the user and password answer the proxy's challenge and the
// server's, once each and never unasked.
TEST(HttpClient, ProxyChallengesAreAnsweredOnceAndNeverUnasked) {
    const QByteArray good = BasicCredentials("mario", "s3greta");
    struct TCase {
        const char* Name;
        QString User;
        bool Ok;
        int Requests;
    };
    const TCase cases[] = {
        {"the right credentials", "mario", true, 3},
        {"wrong credentials: one answer, then failure", "luigi", false, 2},
        {"no user: the challenge fails", "", false, 1},
    };
    for (const TCase& c : cases) {
        TFakeHttpServer proxy([&](const TFakeRequest& request) {
            if (request.Header("Proxy-Authorization") != good) return TFakeAnswer::Challenge(true);
            if (request.Header("Authorization") != good) return TFakeAnswer::Challenge(false);
            return TFakeAnswer::Ok("through");
        });
        ASSERT_TRUE(proxy.Listen());
        THttpClient client;
        client.SetSettings(THttpSettings{true, "127.0.0.1", proxy.Port(), c.User, "s3greta", 5000});
        client.Get(QUrl("http://update.ondaschema.invalid/vidadovevo/update.html?azione=getnote"), 1000);
        const THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, c.Ok) << c.Name << ": " << result.Error.toStdString();
        EXPECT_EQ(result.Body, c.Ok ? QByteArray("through") : QByteArray());
        ASSERT_EQ(proxy.Requests().size(), c.Requests) << c.Name;
        const TFakeRequest& first = proxy.Requests()[0];
        EXPECT_EQ(first.Target, "http://update.ondaschema.invalid/vidadovevo/update.html?azione=getnote");
        EXPECT_EQ(first.Path, "/vidadovevo/update.html");
        EXPECT_FALSE(first.HasHeader("Proxy-Authorization")) << c.Name;
        EXPECT_FALSE(first.HasHeader("Authorization")) << c.Name;
        if (c.Ok) {
            EXPECT_EQ(proxy.Requests()[2].Header("Authorization"), good);
        }
    }
}

TEST(HttpClient, DownloadsIntoAFreshFileAndLeavesNothingOnFailure) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray installer(300000, 'I');
    TFakeHttpServer server([&](const TFakeRequest& request) {
        if (request.Path == "/named") {
            TFakeAnswer answer = TFakeAnswer::Ok(installer, "application/octet-stream");
            answer.Headers.emplaceBack("Content-Disposition", "attachment; filename=\"setup-1.0-061.exe\"");
            return answer;
        }
        if (request.Path == "/unsafe") {
            TFakeAnswer answer = TFakeAnswer::Ok(installer, "application/octet-stream");
            answer.Headers.emplaceBack("Content-Disposition", "attachment; filename=\"../../.bashrc\"");
            return answer;
        }
        if (request.Path == "/dots") {
            TFakeAnswer answer = TFakeAnswer::Ok(installer, "application/octet-stream");
            answer.Headers.emplaceBack("Content-Disposition", "attachment; filename=\"setup..exe\"");
            return answer;
        }
        if (request.Path == "/plain") return TFakeAnswer::Ok(installer, "application/octet-stream");
        if (request.Path == "/cut") {
            TFakeAnswer answer = TFakeAnswer::Ok(installer.left(1000));
            answer.AnnouncedLength = installer.size();
            return answer;
        }
        return TFakeAnswer::Error(404, "Not Found");
    });
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    const QString dir = folder.path();
    struct TStep {
        const char* Path;
        qint64 Cap;
        QString Expected; // file name, empty: failure
    };
    const TStep steps[] = {
        {"/plain", 1 << 20, "ondaschema-1.0-061"},
        {"/plain", 1 << 20, "ondaschema-1.0-061-2"},
        {"/named", 1 << 20, "setup-1.0-061.exe"},
        {"/named", 1 << 20, "setup-1.0-061-2.exe"},
        {"/unsafe", 1 << 20, "ondaschema-1.0-061-3"},
        {"/dots", 1 << 20, "ondaschema-1.0-061-4"},
        {"/plain", 1000, ""},
        {"/cut", 1 << 20, ""},
        {"/missing", 1 << 20, ""},
    };
    QStringList expected;
    for (const TStep& step : steps) {
        client.GetToFile(QUrl(server.Address(step.Path)), step.Cap, dir, "ondaschema-1.0-061");
        const THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, !step.Expected.isEmpty()) << step.Path << ": " << result.Error.toStdString();
        if (!step.Expected.isEmpty()) {
            EXPECT_EQ(result.FileName, QDir(dir).filePath(step.Expected));
            QFile file(result.FileName);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), installer);
            expected.append(step.Expected);
        } else {
            EXPECT_TRUE(result.FileName.isEmpty());
        }
        expected.sort();
        EXPECT_EQ(FilesIn(dir), expected.join(' ').toStdString()) << step.Path << ": no partial file";
    }
    // The default name only, whatever the server says.
    client.GetToFile(QUrl(server.Address("/named")), 1 << 20, dir, "note.txt",
                     THttpClient::TNaming::DefaultOnly);
    EXPECT_EQ(Wait(client).FileName, QDir(dir).filePath("note.txt"));
    // What is known at once fails before anything is asked: a default name that is no plain
    // name, a folder that is not there.
    const qsizetype asked = server.Requests().size();
    for (const auto& [in, name] : {std::pair{dir, QString("../x")}, {dir + "/missing", QString("x")}}) {
        client.GetToFile(QUrl(server.Address("/plain")), 1 << 20, in, name);
        const THttpResult result = Wait(client);
        EXPECT_FALSE(result.Ok) << name.toStdString();
        EXPECT_EQ(result.Failure, THttpFailure::Other);
    }
    EXPECT_EQ(server.Requests().size(), asked);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("../x")));
}

TEST(HttpClient, AbortEndsATransferAsAFailureWithoutAFile) {
    QTemporaryDir folder;
    TFakeAnswer slow = TFakeAnswer::Ok("late");
    slow.DelayMs = 5000;
    TFakeHttpServer server([&](const TFakeRequest&) { return slow; });
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    client.GetToFile(QUrl(server.Address("/getqmd")), 1000, folder.path(), "x");
    EXPECT_TRUE(client.Busy());
    QTimer::singleShot(100, &client, &THttpClient::Abort);
    const THttpResult result = Wait(client);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "aborted");
    EXPECT_EQ(FilesIn(folder.path()), "");
    // Not an address of HTTP: a failure, reported later, never from inside the call.
    bool reported = false;
    QObject::connect(&client, &THttpClient::Finished, [&] { reported = true; });
    client.Get(QUrl("file:///etc/passwd"), 1000);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(Wait(client).Ok);
}

TEST(HttpClient, OnlyAPlainFileNameIsTaken) {
    struct TCase {
        QString Name;
        bool Plain;
    };
    const TCase cases[] = {
        {"ondaschema-1.0-061", true},
        {"setup 1.0_2.exe", true},
        {"_x", true},
        {"ondaschema-1.0/../../../../../x-y", false},
        {"../x", false},
        {"..", false},
        {"ondaschema-..-y", false},
        {"a..b", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {".bashrc", false},
        {" lead", false},
        {"trail ", false},
        {"", false},
        {"<img src=x>", false},
        {"caff\u00e8", false},
        {"a\tb", false},
        {QString("a") + QChar(0) + "b", false},
        {QString(100, 'x'), true},
        {QString(101, 'x'), false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(THttpClient::SafeFileName(c.Name), c.Plain ? c.Name : QString()) << c.Name.toStdString();
        EXPECT_EQ(THttpClient::SafeFileName(c.Name, "fallback"), c.Plain ? c.Name : QString("fallback"))
            << c.Name.toStdString();
        // A Content-Disposition name goes through the same rule.
        const QByteArray header = "attachment; filename=\"" + c.Name.toUtf8() + "\"";
        if (!c.Name.contains(QChar(0)) && !c.Name.contains('"')) {
            EXPECT_EQ(THttpClient::PlainFileName(header), c.Plain ? c.Name : QString())
                << c.Name.toStdString();
        }
    }
}

// A download that never ends (no length, bytes as fast as they are taken) is written as it
// arrives and stops at its cap with nothing left behind; one under its cap is written whole.
// Either way the process holds no more than a small buffer of it.
TEST(HttpClient, ALongAnswerIsWrittenAsItArrivesAndStopsAtItsCap) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    constexpr qint64 MiB = 1 << 20;
    struct TCase {
        const char* Name;
        bool NoLength;
        qint64 Sent;
        qint64 Cap;
        bool Ok;
    };
    const TCase cases[] = {
        {"endless, stopped at the cap", true, 400 * MiB, 160 * MiB, false},
        {"long, under the cap", false, 96 * MiB, 160 * MiB, true},
    };
    for (const TCase& c : cases) {
        TFakeAnswer answer = TFakeAnswer::Ok(QByteArray(), "application/octet-stream");
        answer.NoLength = c.NoLength;
        answer.StreamBytes = c.Sent;
        answer.Fill = 'I';
        const TServerThread server([answer](const TFakeRequest&) { return answer; });
        ASSERT_NE(server.Port(), 0);
        THttpClient client;
        THttpResult result;
        TPeakHeld peak;
        client.GetToFile(QUrl(server.Address("/getqmd")), c.Cap, folder.path(), "ondaschema-program");
        result = Wait(client);
        peak.Stop();
        EXPECT_EQ(result.Ok, c.Ok) << c.Name << ": " << result.Error.toStdString();
        if (c.Ok) {
            EXPECT_EQ(QFileInfo(result.FileName).size(), c.Sent) << c.Name;
            EXPECT_EQ(FilesIn(folder.path()), "ondaschema-program") << c.Name;
            EXPECT_EQ(QFileInfo(result.FileName).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
                << "the user's own";
            QFile::remove(result.FileName);
        } else {
            EXPECT_EQ(result.Error, QString("the answer is longer than the %1 bytes allowed").arg(c.Cap));
            EXPECT_EQ(FilesIn(folder.path()), "") << c.Name << ": no partial file";
        }
        if (MemoryIsMeasurable) {
            EXPECT_LT(peak.HeapRise(), 64 * MiB)
                << c.Name << ": the heap's blocks in use rose by " << peak.HeapRise();
        }
        std::cout << c.Name << ": the heap's blocks in use rose by " << peak.HeapRise() / 1024
                  << " KiB at most, resident memory by " << peak.RssRise() / 1024 << " KiB\n";
    }
}

// A server that drips its answer never lets the timeout (of silence) end it: the deadline does,
// for the request running then and for those started after it.
TEST(HttpClient, TheDeadlineEndsADrippingAnswer) {
    TFakeAnswer drip = TFakeAnswer::Ok(QByteArray(400, 'd'));
    drip.DripMs = 20;
    TFakeHttpServer server([&](const TFakeRequest& request) {
        return request.Path == "/drip" ? drip : TFakeAnswer::Ok("at once");
    });
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    client.SetSettings(THttpSettings{false, {}, 0, {}, {}, 400});
    client.SetDeadline(QDeadlineTimer(600));
    QElapsedTimer clock;
    clock.start();
    client.Get(QUrl(server.Address("/drip")), 1000);
    THttpResult result = Wait(client);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "the answer did not end by its deadline");
    EXPECT_EQ(result.Failure, THttpFailure::Connection);
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 6000) << "the drip would have taken 8 s";
    // The deadline has passed: the next request ends at once, however quick its answer, and
    // asks nothing.
    const qsizetype asked = server.Requests().size();
    client.Get(QUrl(server.Address("/quick")), 1000);
    result = Wait(client);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "the answer did not end by its deadline");
    EXPECT_EQ(result.Failure, THttpFailure::Connection);
    EXPECT_EQ(server.Requests().size(), asked);
    // None: the answer comes.
    client.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    client.Get(QUrl(server.Address("/quick")), 1000);
    result = Wait(client);
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Body, "at once");
}

// What a failure means to the user: the address, the connection, the credentials, or else.
TEST(HttpClient, EachFailureSaysWhatKindItIs) {
    TFakeAnswer silent;
    silent.Silent = true;
    TFakeAnswer cut = TFakeAnswer::Ok("only part");
    cut.AnnouncedLength = 500;
    TFakeHttpServer server([&](const TFakeRequest& request) {
        if (request.Path == "/silent") return silent;
        if (request.Path == "/cut") return cut;
        if (request.Path == "/challenge") return TFakeAnswer::Challenge(false);
        if (request.Path == "/big") return TFakeAnswer::Ok(QByteArray(2000, 'b'));
        if (request.Path == "/ok") return TFakeAnswer::Ok("fine");
        return TFakeAnswer::Error(404, "Not Found");
    });
    ASSERT_TRUE(server.Listen());
    // A port nobody listens on.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct TCase {
        QString Url;
        THttpFailure Failure;
    };
    const TCase cases[] = {
        {server.Address("/ok"), THttpFailure::None},
        {"file:///etc/passwd", THttpFailure::Address},
        {"http://update.ondaschema.invalid/vidadovevo/update.html", THttpFailure::Address},
        {QString("http://127.0.0.1:%1/x").arg(closedPort), THttpFailure::Connection},
        {server.Address("/silent"), THttpFailure::Connection},
        {server.Address("/cut"), THttpFailure::Connection},
        {server.Address("/challenge"), THttpFailure::Authentication},
        {server.Address("/missing"), THttpFailure::Other},
        {server.Address("/big"), THttpFailure::Other},
    };
    THttpClient client;
    client.SetSettings(THttpSettings{false, {}, 0, {}, {}, 3000});
    for (const TCase& c : cases) {
        if (c.Url.endsWith("/silent")) client.SetSettings(THttpSettings{false, {}, 0, {}, {}, 300});
        client.Get(QUrl(c.Url), 1000);
        const THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, c.Failure == THttpFailure::None) << c.Url.toStdString();
        EXPECT_EQ(result.Failure, c.Failure) << c.Url.toStdString() << ": " << result.Error.toStdString();
        client.SetSettings(THttpSettings{false, {}, 0, {}, {}, 3000});
    }
}

// An answer's Content-Length frames its body: one that is not a number, or two that differ,
// leave no way to know where the body ends, and a body shorter than its length was cut. Each
// fails, into memory and into a file, and leaves no file; a length repeated with the same value
// (or a list of it) is one length. A download without a length fails: its end is only the
// connection's.
TEST(HttpClient, AnAnswerWhoseLengthFramesNoWholeBodyFailsAndLeavesNoFile) {
    struct TCase {
        const char* Name;
        QList<QByteArray> Lengths; // the Content-Length fields, as sent
        bool Taken;
        const char* Error; // the failure's text; nullptr: the connection's own
    };
    const TCase cases[] = {
        {"its own length", {"5"}, true, ""},
        {"the same length twice", {"5", "5"}, true, ""},
        {"a list of the same length", {"5, 05"}, true, ""},
        {"no length: up to the end of the connection", {}, true, ""},
        {"not a number", {"abc"}, false, "the answer's length 'abc' is not a number"},
        {"negative", {"-5"}, false, "the answer's length '-5' is not a number"},
        {"signed", {"+5"}, false, "the answer's length '+5' is not a number"},
        {"a number and more", {"5 x"}, false, "the answer's length '5 x' is not a number"},
        {"beyond 64 bits",
         {"99999999999999999999"},
         false,
         "the answer announces 99999999999999999999 bytes, more than the 1000000 allowed"},
        {"two lengths", {"5", "1000000"}, false, "the answer announces two lengths, 5 and 1000000"},
        {"two lengths in a list", {"5, 6"}, false, "the answer announces two lengths, 5 and 6"},
        {"longer than the body", {"1000"}, false, nullptr},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeAnswer answer = TFakeAnswer::Ok("short", "application/octet-stream");
        answer.NoLength = true;
        for (const QByteArray& length : c.Lengths)
            answer.Headers.emplaceBack("Content-Length", length);
        TFakeHttpServer server([&](const TFakeRequest&) { return answer; });
        ASSERT_TRUE(server.Listen());
        THttpClient client;
        client.Get(QUrl(server.Address("/x")), 1000000);
        THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, c.Taken) << result.Error.toStdString();
        if (c.Error) {
            EXPECT_EQ(result.Error.toStdString(), c.Error);
        }
        EXPECT_EQ(result.Body, c.Taken ? QByteArray("short") : QByteArray());
        client.GetToFile(QUrl(server.Address("/x")), 1000000, folder.path(), "installer");
        result = Wait(client);
        const bool fileTaken = c.Taken && !c.Lengths.isEmpty();
        EXPECT_EQ(result.Ok, fileTaken) << result.Error.toStdString();
        if (c.Lengths.isEmpty()) {
            EXPECT_EQ(result.Error, "the download announces no length: whether it came whole cannot be known");
        } else if (c.Error) {
            EXPECT_EQ(result.Error.toStdString(), c.Error);
        }
        EXPECT_EQ(FilesIn(folder.path()), fileTaken ? "installer" : "");
        QFile::remove(folder.filePath("installer"));
    }
}

// A body in chunks ends with its last chunk. The network stack reads a chunk size that is not a
// hex number (letters, a sign, more digits than 64 bits hold) as the last chunk, so chunks that
// bring no byte fail; so do chunks with a length beside them, and a coding other than chunks. A
// download in chunks fails whole or cut: the network stack may end one cut before its last
// chunk as whole.
TEST(HttpClient, AnAnswerInChunksIsTakenOnlyWhenItsFramingHolds) {
    struct TCase {
        const char* Name;
        QByteArray Coding;
        QByteArray Length; // a Content-Length beside the chunks; empty: none
        QByteArray Chunks;
        const char* Error; // into memory; nullptr: taken, its body "short"
    };
    const TCase cases[] = {
        {"whole", "chunked", "", "5\r\nshort\r\n0\r\n\r\n", nullptr},
        {"in two chunks", "Chunked", "", "2\r\nsh\r\n3;x=1\r\nort\r\n0\r\n\r\n", nullptr},
        {"a size of letters", "chunked", "", "zz\r\nshort\r\n0\r\n\r\n", "the answer's chunks hold no byte"},
        {"a negative size", "chunked", "", "-5\r\nshort\r\n0\r\n\r\n", "the answer's chunks hold no byte"},
        {"a size beyond 64 bits", "chunked", "", "FFFFFFFFFFFFFFFFFFFF\r\nshort", "the answer's chunks hold no byte"},
        {"chunks and a length", "chunked", "5", "a\r\n0123456789\r\n0\r\n\r\n",
         "the answer comes in chunks and announces a length as well"},
        {"another coding", "gzip, chunked", "", "5\r\nshort\r\n0\r\n\r\n",
         "the answer's transfer coding 'gzip, chunked' is not chunked"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeAnswer answer = TFakeAnswer::Ok(c.Chunks, "application/octet-stream");
        answer.NoLength = true;
        answer.Headers.emplaceBack("Transfer-Encoding", c.Coding);
        if (!c.Length.isEmpty()) answer.Headers.emplaceBack("Content-Length", c.Length);
        TFakeHttpServer server([&](const TFakeRequest&) { return answer; });
        ASSERT_TRUE(server.Listen());
        THttpClient client;
        client.Get(QUrl(server.Address("/x")), 1000000);
        THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, !c.Error) << result.Error.toStdString();
        EXPECT_EQ(result.Error.toStdString(), c.Error ? c.Error : "");
        EXPECT_EQ(result.Body, c.Error ? QByteArray() : QByteArray("short"));
        client.GetToFile(QUrl(server.Address("/x")), 1000000, folder.path(), "installer");
        result = Wait(client);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error.toStdString(),
                  c.Error ? c.Error : "the download comes in chunks without a length: whether it came whole cannot be known");
        EXPECT_EQ(FilesIn(folder.path()), "");
    }
    // Cut before the last chunk: the download fails however the close reaches the client.
    TFakeAnswer cut = TFakeAnswer::Ok("5\r\nshort\r\n", "application/octet-stream");
    cut.NoLength = true;
    cut.Headers.emplaceBack("Transfer-Encoding", "chunked");
    TFakeHttpServer server([&](const TFakeRequest&) { return cut; });
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    for (int round = 0; round < 10; ++round) {
        client.GetToFile(QUrl(server.Address("/x")), 1000000, folder.path(), "installer");
        const THttpResult result = Wait(client);
        EXPECT_FALSE(result.Ok) << round;
        EXPECT_EQ(FilesIn(folder.path()), "") << round;
    }
}
