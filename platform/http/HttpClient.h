#pragma once
// One HTTP GET at a time over Qt's network access: into memory with a cap, or into a new file
// of a folder. Every request carries our Accept and User-Agent, goes through the configured
// proxy, follows at most MaxRedirects redirects (never from HTTPS to HTTP) and ends after
// TimeoutMs without a transferred byte. The proxy user and password answer a challenge of the
// proxy (407) or of the server (401, basic), once a request; they are never sent unasked. TLS
// errors are never ignored.
//
// A request succeeds only with the final status 200 and a whole body: a body beyond its cap,
// shorter than announced, cut by the timeout or aborted is a failure, and no partial file
// remains (a download is written to a temporary file in its folder, renamed when complete,
// never over an existing file).
//
// The client lives on the thread that made it; requests run on that thread's event loop and
// end with Finished, always queued (never from inside Get).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;
class QNetworkProxy;
class QTemporaryFile;

struct THttpSettings {
    bool UseProxy = false;
    QString ProxyHost;
    int ProxyPort = 0;
    // Answer the proxy's and the server's challenges.
    QString User;
    QString Password;
    // Without a transferred byte for this long the request fails; 0 or less: no limit.
    int TimeoutMs = 60000;
};

struct THttpResult {
    bool Ok = false;
    // The final status; 0 when none arrived.
    int Status = 0;
    // Why it failed, in words; empty on success.
    QString Error;
    // A request into memory: the body (also kept on failure for diagnosis, never beyond the cap).
    QByteArray Body;
    // A request into a file: the file written (empty on failure).
    QString FileName;
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 10;
    static const QByteArray Accept;
    static const QByteArray UserAgent;

    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    // Applies to the requests started afterwards.
    void SetSettings(const THttpSettings& settings);
    const THttpSettings& Settings() const { return FSettings; }

    // GET into memory, at most maxBytes of body.
    void Get(const QUrl& url, qint64 maxBytes);
    // GET into a new file of folder, at most maxBytes: named as the server names it (a plain name
    // of its Content-Disposition), else defaultName; an existing file is never replaced, a
    // numbered name ("name-2.ext") is taken instead.
    void GetToFile(const QUrl& url, qint64 maxBytes, const QString& folder, const QString& defaultName);
    // Ends the request in progress as a failure ("aborted"); nothing when idle.
    void Abort();
    bool Busy() const { return FBusy; }

    // The file name a Content-Disposition header gives, when it is a plain name (letters, digits,
    // ".", "_", "-", blanks; not beginning with "." or a blank; at most 100 characters); empty
    // otherwise.
    static QString PlainFileName(const QByteArray& contentDisposition);
    // name in folder, or the first of name-2, name-3 ... (before an extension: a short run of
    // letters and digits after the last dot, with a letter in it) that is free.
    static QString FreeName(const QString& folder, const QString& name);

signals:
    // Bytes received so far and the total announced (-1: unknown).
    void Progress(qint64 received, qint64 total);
    void Finished(const THttpResult& result);

private:
    void Start(const QUrl& url, qint64 maxBytes);
    void ReadyRead();
    void MetaDataChanged();
    void ReplyFinished();
    void Fail(const QString& error);
    void Complete(THttpResult result);
    void OnAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);
    void OnProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* authenticator);

    THttpSettings FSettings;
    std::unique_ptr<QNetworkAccessManager> FManager;
    QPointer<QNetworkReply> FReply;
    bool FBusy = false;
    qint64 FMaxBytes = 0;
    qint64 FReceived = 0;
    QByteArray FBody;
    std::unique_ptr<QTemporaryFile> FFile;
    QString FFolder;
    QString FDefaultName;
    QString FFailure;
    bool FServerAsked = false;
    bool FProxyAsked = false;
};

// Runs one GET to its end on the calling thread's own event loop: for worker threads and
// command-line tools, never for the main thread of the program.
THttpResult FetchBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes);
THttpResult FetchFileBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes, const QString& folder,
                              const QString& defaultName);
