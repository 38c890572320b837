#pragma once
// One HTTP GET at a time over Qt's network access: into memory with a cap, or into a new file
// of a folder. Every request carries our Accept and User-Agent, goes through the configured
// proxy, follows at most MaxRedirects redirects (never from HTTPS to HTTP) and ends after
// TimeoutMs without a transferred byte. The proxy user and password answer a challenge of the
// proxy (407) or of the server (401, basic), once a request; they are never sent unasked. TLS
// errors are never ignored.
//
// A request succeeds only with the final status 200 and a whole body: a body beyond its cap,
// shorter than announced, cut by the timeout or the deadline, or aborted is a failure, as is an
// answer whose Content-Length is not a number or is given twice with different values, or that
// comes in chunks and announces a length too, or in a coding other than chunks (its end cannot
// be known), and one in chunks that hold no byte (the network stack takes a chunk size that is
// no hex number for the last). A download into a file needs its announced length: the network
// stack ends a body without one, or in chunks, at the connection's close whether or not it came
// whole (and leaves an empty Content-Length out). No partial file remains (a download goes
// through the safe writer, TFileStream, and is put in place when complete, never over an
// existing file).
//
// The answer is taken as it arrives: the network stack holds at most ReadBufferBytes of it
// ahead of the client, which appends it to the body or writes it to the file at once, so a
// request never holds more than its cap (into memory) or that buffer (into a file), whatever
// the server sends and however fast.
//
// The client lives on the thread that made it; requests run on that thread's event loop and
// end with Finished, always queued (never from inside Get).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;
class QNetworkProxy;
class TFileStream;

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

// Why a request failed, in the terms the program tells its user.
enum class THttpFailure {
    None,
    // No HTTP address, a host that is not known, or no network to reach it.
    Address,
    // No connection, or it broke, went silent, or the answer did not end by its deadline.
    Connection,
    // The proxy or the server asked for credentials and refused those given (or there were none).
    Authentication,
    // A protocol or an operation the client does not support (a redirect from HTTPS to HTTP).
    Unsupported,
    // Anything else: an error status, an answer beyond its cap, a file that cannot be written,
    // an abort.
    Other,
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
    // Why it failed; None on success.
    THttpFailure Failure = THttpFailure::None;
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 10;
    // The most of an answer the network stack holds before the client has taken it.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;
    static const QByteArray Accept;
    static const QByteArray UserAgent;

    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    // Applies to the requests started afterwards.
    void SetSettings(const THttpSettings& settings);
    const THttpSettings& Settings() const { return FSettings; }
    // A request still running at the deadline ends as a failure, however steadily bytes arrive
    // (the timeout only ends a silent one); one started after it fails at once without asking.
    // Applies to the requests started afterwards, until set again; QDeadlineTimer::Forever (the
    // default): none.
    void SetDeadline(QDeadlineTimer deadline) { FDeadline = deadline; }

    // GET into memory, at most maxBytes of body.
    void Get(const QUrl& url, qint64 maxBytes);
    // How a download is named: as the server names it (a plain name of its Content-Disposition)
    // and else by the default name, or by the default name whatever the server says.
    enum class TNaming { ServerOrDefault, DefaultOnly };
    // GET into a new file of folder, at most maxBytes, named as naming says (the default name
    // must be a plain name itself: otherwise the request fails); an existing file is never
    // replaced, a numbered name ("name-2.ext") is taken instead.
    void GetToFile(const QUrl& url, qint64 maxBytes, const QString& folder, const QString& defaultName,
                   TNaming naming = TNaming::ServerOrDefault);
    // Ends the request in progress as a failure ("aborted"); nothing when idle.
    void Abort();
    bool Busy() const { return FBusy; }

    // name when it is one plain file name: letters, digits, ".", "_", "-" and blanks, not
    // beginning with "." or a blank, not ending in a blank, without "..", at most 100
    // characters; fallback otherwise. Every file name made from received text goes through it.
    static QString SafeFileName(const QString& name, const QString& fallback = QString());
    // The file name a Content-Disposition header gives, when it is a plain name (SafeFileName);
    // empty otherwise.
    static QString PlainFileName(const QByteArray& contentDisposition);
    // name in folder, or the first of name-2, name-3 ... (before an extension: a short run of
    // letters and digits after the last dot, with a letter in it) that is free.
    static QString FreeName(const QString& folder, const QString& name);

signals:
    // Bytes received so far and the total announced (-1: unknown).
    void Progress(qint64 received, qint64 total);
    void Finished(const THttpResult& result);

private:
    // A refusal ends the request before it goes out.
    void Start(const QUrl& url, qint64 maxBytes, const QString& refusal = QString());
    // Ends the request before it went out, as a failure (reported later, never from inside the
    // call).
    void Refuse(const QString& error, THttpFailure failure);
    // Wakes the client when the running request's deadline is due.
    void StartDeadlineTimer();
    // Sends the GET of one hop.
    void Send(const QUrl& url);
    // Sends the next hop when the finished answer is a redirect that may be followed (true); a
    // redirect that may not fails the request. Each hop is an answer of its own, its headers
    // apart from the others'.
    bool FollowRedirect(QNetworkReply& reply);
    // Lets go of the finished reply: it is deleted once its signals are delivered.
    void ReleaseReply();
    void ReadyRead();
    void MetaDataChanged();
    // Reads the final answer's Content-Length once: the answer fails (false) when its length
    // is not a number, is given twice with different values or exceeds the cap.
    bool CheckLength();
    void ReplyFinished();
    // Opens the download's file, named now that the final answer's headers are known; false
    // (and the request failing) when it cannot be made.
    bool OpenTarget();
    // Writes what arrived to the download's file; false (and the request failing) when it
    // cannot.
    bool WriteTarget(const QByteArray& bytes);
    // Puts the whole download in place; the failure's text, empty when it is there.
    QString CommitTarget();
    void Fail(const QString& error, THttpFailure failure = THttpFailure::Other);
    void Complete(THttpResult result);
    void OnAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);
    void OnProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* authenticator);

    THttpSettings FSettings;
    std::unique_ptr<QNetworkAccessManager> FManager;
    QPointer<QNetworkReply> FReply;
    bool FBusy = false;
    qint64 FMaxBytes = 0;
    qint64 FReceived = 0;
    // The body's length as the final answer announces it, -1 for none; whether it was read.
    qint64 FAnnounced = -1;
    bool FLengthChecked = false;
    // The final answer comes in chunks (Transfer-Encoding: chunked).
    bool FChunked = false;
    QByteArray FBody;
    // A download: the folder, the name when the server gives none, the file being written and
    // the name it takes.
    bool FToFile = false;
    QString FFolder;
    QString FDefaultName;
    TNaming FNaming = TNaming::ServerOrDefault;
    std::unique_ptr<TFileStream> FOut;
    QString FTarget;
    QDeadlineTimer FDeadline{QDeadlineTimer::Forever};
    // The deadline of the request running, and the timer that wakes the client for it.
    QDeadlineTimer FRunningDeadline{QDeadlineTimer::Forever};
    QTimer FDeadlineTimer;
    QString FFailure;
    THttpFailure FFailureKind = THttpFailure::None;
    bool FServerAsked = false;
    bool FProxyAsked = false;
    int FRedirects = 0; // followed so far
};

// Runs one GET to its end on the calling thread's own event loop: for worker threads and
// command-line tools, never for the main thread of the program.
// A deadline ends the request as SetDeadline says.
THttpResult FetchBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes,
                          QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
THttpResult FetchFileBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes,
                              const QString& folder, const QString& defaultName,
                              THttpClient::TNaming naming = THttpClient::TNaming::ServerOrDefault,
                              QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
