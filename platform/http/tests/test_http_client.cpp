// The HTTP client against the scripted server on 127.0.0.1: what it sends, which answers it
// takes, and that a failed download leaves no file.

#include "FakeHttpServer.h"
#include "HttpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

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

// The server side of a redirect chain: /hop/N sends on to /hop/N-1, /hop/0 answers.
TFakeAnswer Hops(const TFakeRequest& request) {
    if (!request.Path.startsWith("/hop/")) return TFakeAnswer::Error(404, "Not Found");
    const int left = request.Path.mid(5).toInt();
    if (left == 0) return TFakeAnswer::Ok("arrived");
    return TFakeAnswer::Redirect("/hop/" + QByteArray::number(left - 1));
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

TEST(HttpClient, FollowsAtMostTenRedirects) {
    TFakeHttpServer server(Hops);
    ASSERT_TRUE(server.Listen());
    THttpClient client;
    for (const auto& [hops, ok] : {std::pair{0, true}, {3, true}, {10, true}, {11, false}}) {
        client.Get(QUrl(server.Address("/hop/" + QString::number(hops))), 1000);
        const THttpResult result = Wait(client);
        EXPECT_EQ(result.Ok, ok) << hops << " redirects: " << result.Error.toStdString();
        EXPECT_EQ(result.Body, ok ? QByteArray("arrived") : QByteArray());
        EXPECT_EQ(result.Error.contains("redirects"), !ok) << result.Error.toStdString();
    }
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
