/*
 * Answers HTTP requests on the loopback address with what a handler returns, so a client can meet
 * chosen statuses, lengths and pacing. Accept hands new sockets to Read, which collects the header
 * block, parses it, records the request and asks the handler; Answer then writes the head and
 * either the whole body or leaves the body to Stream. A connection serves one request, and its
 * progress is kept on the socket itself, in the properties "buffer" and "answered". The work is
 * driven by signals and timers, so the thread's event loop must run.
 */
#include "FakeHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

// Requests beyond this many header bytes are dropped.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;

} // namespace

// The first match wins when a header is repeated. An absent header and an empty one both give an
// empty value; HasHeader tells them apart.
QByteArray TFakeRequest::Header(const QByteArray& name) const {
    for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

bool TFakeRequest::HasHeader(const QByteArray& name) const {
    for (const auto& header : Headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Returns the raw value, still percent-encoded. Only the first "=" splits a pair: for "a=1&b=x=y"
// the key "b" gives "x=y". A key without "=" reads as empty.
QByteArray TFakeRequest::QueryValue(const QByteArray& key) const {
    for (const QByteArray& pair : Query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) == key) return pair.mid(equals + 1);
    }
    return QByteArray();
}

QString TFakeRequest::Describe() const {
    QString text = QString::fromLatin1(Method + ' ' + Target);
    for (const auto& [key, value] : Headers)
        text += QStringLiteral("\n  ") + QString::fromLatin1(key + ": " + value);
    return text;
}

TFakeAnswer TFakeAnswer::Ok(const QByteArray& body, const QByteArray& contentType) {
    TFakeAnswer answer;
    answer.Body = body;
    answer.Headers.emplaceBack("Content-Type", contentType);
    return answer;
}

TFakeAnswer TFakeAnswer::Redirect(const QByteArray& location, int status) {
    TFakeAnswer answer;
    answer.Status = status;
    answer.Reason = "Found";
    answer.Headers.emplaceBack("Location", location);
    return answer;
}

TFakeAnswer TFakeAnswer::Error(int status, const QByteArray& reason) {
    TFakeAnswer answer;
    answer.Status = status;
    answer.Reason = reason;
    answer.Headers.emplaceBack("Content-Type", "text/html");
    answer.Body = "<html><body><h1>" + QByteArray::number(status) + ' ' + reason + "</h1></body></html>";
    return answer;
}

TFakeAnswer TFakeAnswer::Challenge(bool proxy) {
    TFakeAnswer answer = Error(proxy ? 407 : 401, proxy ? "Proxy Authentication Required" : "Unauthorized");
    answer.Headers.emplaceBack(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", "Basic realm=\"update\"");
    return answer;
}

// The value of a basic Authorization header: user "a" with password "b" encodes "a:b" and gives
// "Basic YTpi".
QByteArray BasicCredentials(const QByteArray& user, const QByteArray& password) {
    return "Basic " + (user + ':' + password).toBase64();
}

TFakeHttpServer::TFakeHttpServer(TFakeHandler handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)), FServer(new QTcpServer(this)) {
    connect(FServer, &QTcpServer::newConnection, this, &TFakeHttpServer::Accept);
}

TFakeHttpServer::~TFakeHttpServer() = default;

// Port 0 lets the system pick a free port, which Port and Address report afterwards. False when
// the port cannot be bound.
bool TFakeHttpServer::Listen(quint16 port) {
    return FServer->listen(QHostAddress::LocalHost, port);
}

quint16 TFakeHttpServer::Port() const {
    return FServer->serverPort();
}

QString TFakeHttpServer::Address(const QString& path) const {
    // The path goes in last, so a "%20" or "%1" inside it is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void TFakeHttpServer::Accept() {
    // One newConnection signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TFakeHttpServer::Read(QTcpSocket* socket) {
    // Bytes after the header block, such as a request body or a second request, are discarded.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // The header block may arrive in several pieces; what came earlier is put in front before the
    // search for its end.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) end = buffer.indexOf("\n\n");
    if (end < 0) {
        if (buffer.size() > MaxHeaderBytes) socket->abort();
        else socket->setProperty("buffer", buffer);
        return;
    }
    // Set before the handler runs, so bytes that arrive during a delayed or silent answer cannot
    // start a second one.
    socket->setProperty("answered", true);
    // Splitting at the line feed serves both line endings; trimming removes the carriage return
    // left behind.
    QList<QByteArray> lines = buffer.left(end).split('\n');
    TFakeRequest request;
    const QList<QByteArray> first = lines.takeFirst().trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.Headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    QByteArray local = request.Target;
    if (!local.startsWith('/')) {
        const QUrl url = QUrl::fromEncoded(local);
        local = url.path(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery()) local += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    const qsizetype question = local.indexOf('?');
    request.Path = question < 0 ? local : local.left(question);
    request.Query = question < 0 ? QByteArray() : local.mid(question + 1);
    FRequests.append(request);
    emit RequestSeen(request);
    const TFakeAnswer answer = FHandler ? FHandler(request) : TFakeAnswer::Error(404, "Not Found");
    // The connection stays open without a byte sent, which lets a client run into its timeout.
    if (answer.Silent) return;
    if (answer.DelayMs > 0) {
        // The client may hang up during the delay, and the socket is then deleted; the guarded
        // pointer turns the late answer into nothing.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(answer.DelayMs, this, [this, guarded, answer] {
            if (guarded) Answer(guarded, answer);
        });
    } else {
        Answer(socket, answer);
    }
}

void TFakeHttpServer::Answer(QTcpSocket* socket, const TFakeAnswer& answer) {
    const QByteArray eol = answer.LfOnly ? "\n" : "\r\n";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + answer.Reason + eol;
    for (const auto& [key, value] : answer.Headers)
        head += key + ": " + value + eol;
    // AnnouncedLength, when not negative, replaces the true length, so a body can be made shorter
    // or longer than promised. Otherwise a body of 10 bytes with StreamBytes 1000 announces 1010.
    if (!answer.NoLength)
        head += "Content-Length: " +
                QByteArray::number(answer.AnnouncedLength >= 0 ? answer.AnnouncedLength
                                                               : answer.Body.size() + answer.StreamBytes) +
                eol;
    head += "Connection: close" + eol + eol;
    socket->write(head);
    if (answer.StreamBytes > 0 || answer.DripMs > 0) {
        Stream(socket, answer);
        return;
    }
    socket->write(answer.Body);
    socket->disconnectFromHost();
}

void TFakeHttpServer::Stream(QTcpSocket* socket, const TFakeAnswer& answer) {
    struct TRest {
        QByteArray Body;
        qsizetype BodySent = 0;
        qint64 FillLeft = 0;
        QByteArray Fill;
    };
    // Shared because the lambdas below are copied into connections that outlive this call, and the
    // copies must advance the same position.
    auto rest = std::make_shared<TRest>();
    rest->Body = answer.Body;
    rest->FillLeft = answer.StreamBytes;
    rest->Fill = QByteArray(64 * 1024, answer.Fill);
    // The next piece of at most limit bytes; empty at the end.
    const auto next = [rest](qint64 limit) {
        if (rest->BodySent < rest->Body.size()) {
            const QByteArray piece = rest->Body.mid(rest->BodySent, limit);
            rest->BodySent += piece.size();
            return piece;
        }
        // Fill bytes follow once the body is used up. With 100000 left and a limit of 262144, the
        // pieces are 65536, 34464 and then empty, which marks the end.
        const qint64 size = std::min<qint64>({limit, rest->FillLeft, rest->Fill.size()});
        rest->FillLeft -= size;
        return rest->Fill.left(size);
    };
    if (answer.DripMs > 0) {
        // As a child of the socket the timer dies with it. One byte leaves per tick, and the tick
        // after the last byte closes the connection.
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, next] {
            const QByteArray piece = next(1);
            if (piece.isEmpty()) {
                timer->stop();
                socket->disconnectFromHost();
            } else {
                socket->write(piece);
            }
        });
        timer->start(answer.DripMs);
        return;
    }
    // Topped up whenever the socket has sent most of what it holds.
    const auto topUp = [socket, next] {
        constexpr qint64 Held = 256 * 1024;
        // Stopping at Held keeps a huge answer from piling up in memory when the client reads
        // slowly. The state check ends the topping up once closing has begun, since bytesWritten
        // still fires while the rest drains.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < Held) {
            const QByteArray piece = next(Held);
            if (piece.isEmpty()) {
                // (Closing sends what the socket still holds first.)
                socket->disconnectFromHost();
                return;
            }
            socket->write(piece);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
