#pragma once
// A scripted HTTP server on 127.0.0.1 for tests and the developer tool: each request is handed
// to a handler that says how to answer (status, headers, body, a body cut short or announced
// longer, a delay, LF-only lines, or no answer at all). It also serves as an HTTP proxy: a
// request in proxy form ("GET http://host/path") reaches the handler like any other, with its
// full target. One request a connection; the connection closes after the answer.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct TFakeRequest {
    QByteArray Method;
    // As the request line gives it: "/path?query", or "http://host/path?query" through a proxy.
    QByteArray Target;
    // The path and the query of the target, without scheme and host.
    QByteArray Path;
    QByteArray Query;
    QList<QPair<QByteArray, QByteArray>> Headers;

    // The value of the first header of that name (case-insensitive); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
    // The value of a query key (first occurrence); empty when absent.
    QByteArray QueryValue(const QByteArray& key) const;
    bool IsProxyForm() const { return !Target.startsWith('/'); }
    // The request line and its headers, one a line.
    QString Describe() const;
};

struct TFakeAnswer {
    int Status = 200;
    QByteArray Reason = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // The Content-Length announced: -1 the body's own (with StreamBytes); more than the body: the
    // connection closes after the body (a cut answer).
    qint64 AnnouncedLength = -1;
    // No Content-Length at all: the body ends when the connection closes.
    bool NoLength = false;
    // Wait this long before answering.
    int DelayMs = 0;
    // Never answer (the connection stays open until the client gives up).
    bool Silent = false;
    // Header lines end in LF alone.
    bool LfOnly = false;
    // After the body, this many more bytes of Fill, sent only as fast as the client takes them
    // (the server never holds more than a few hundred kilobytes of them): a long answer, or
    // with NoLength one without end as far as the client can tell, yet bounded.
    qint64 StreamBytes = 0;
    char Fill = 'x';
    // The body (and what StreamBytes adds) dripped one byte every DripMs; 0: at once.
    int DripMs = 0;

    static TFakeAnswer Ok(const QByteArray& body, const QByteArray& contentType = "text/plain");
    static TFakeAnswer Redirect(const QByteArray& location, int status = 302);
    static TFakeAnswer Error(int status, const QByteArray& reason);
    // A 401 (or 407 for a proxy) asking for basic credentials.
    static TFakeAnswer Challenge(bool proxy);
};

using TFakeHandler = std::function<TFakeAnswer(const TFakeRequest&)>;

// The "Basic ..." value of user:password.
QByteArray BasicCredentials(const QByteArray& user, const QByteArray& password);

class TFakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TFakeHttpServer(TFakeHandler handler, QObject* parent = nullptr);
    ~TFakeHttpServer() override;

    // Listens on 127.0.0.1 at port (0: a free one); false when it cannot.
    bool Listen(quint16 port = 0);
    quint16 Port() const;
    // "http://127.0.0.1:PORT" followed by path.
    QString Address(const QString& path) const;
    const QList<TFakeRequest>& Requests() const { return FRequests; }
    void SetHandler(TFakeHandler handler) { FHandler = std::move(handler); }

signals:
    void RequestSeen(const TFakeRequest& request);

private:
    void Accept();
    void Read(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const TFakeAnswer& answer);
    // Sends the rest of a streamed or dripped answer as the client takes it, then closes.
    void Stream(QTcpSocket* socket, const TFakeAnswer& answer);

    TFakeHandler FHandler;
    QTcpServer* FServer = nullptr;
    QList<TFakeRequest> FRequests;
};
