#include "HttpClient.h"

#include "OndaError.h"
#include "Stream.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

const QByteArray THttpClient::Accept = QByteArrayLiteral("text/html, */*");
const QByteArray THttpClient::UserAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Ondaschema Updater)");

namespace {

int StatusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// An address the client asks: HTTP or HTTPS, with a host.
bool IsHttpAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Why a request still running at its deadline ended.
QString DeadlinePassed() {
    return QStringLiteral("the answer did not end by its deadline");
}

} // namespace

THttpClient::THttpClient(QObject* parent) : QObject(parent), FManager(std::make_unique<QNetworkAccessManager>()) {
    FManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connect(FManager.get(), &QNetworkAccessManager::authenticationRequired, this, &THttpClient::OnAuthentication);
    connect(FManager.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &THttpClient::OnProxyAuthentication);
    FDeadlineTimer.setSingleShot(true);
    FDeadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&FDeadlineTimer, &QTimer::timeout, this, [this] {
        if (!FBusy) return;
        // The timer only wakes us; the deadline decides (a timer may fire a little early).
        if (!FRunningDeadline.hasExpired()) {
            StartDeadlineTimer();
            return;
        }
        Fail(DeadlinePassed(), THttpFailure::Connection);
    });
}

THttpClient::~THttpClient() {
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        delete FReply.data();
    }
}

void THttpClient::SetSettings(const THttpSettings& settings) {
    FSettings = settings;
    if (settings.UseProxy && !settings.ProxyHost.isEmpty())
        FManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, settings.ProxyHost,
                                         static_cast<quint16>(std::clamp(settings.ProxyPort, 0, 65535))));
    else
        FManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void THttpClient::Get(const QUrl& url, qint64 maxBytes) {
    FOut.reset();
    FToFile = false;
    FFolder.clear();
    Start(url, maxBytes);
}

void THttpClient::GetToFile(const QUrl& url, qint64 maxBytes, const QString& folder,
                            const QString& defaultName, TNaming naming) {
    FOut.reset();
    FToFile = true;
    FFolder = folder;
    FDefaultName = defaultName;
    FNaming = naming;
    // What can be known before the answer is refused before the request goes out.
    QString refusal;
    if (SafeFileName(defaultName).isEmpty())
        refusal = QStringLiteral("'%1' is no plain file name").arg(defaultName);
    else if (!QFileInfo(folder).isDir())
        refusal = QStringLiteral("there is no folder '%1'").arg(folder);
    Start(url, maxBytes, refusal);
}

void THttpClient::Start(const QUrl& url, qint64 maxBytes, const QString& refusal) {
    if (FBusy) Abort();
    FBusy = true;
    FMaxBytes = maxBytes;
    FReceived = 0;
    FAnnounced = -1;
    FLengthChecked = false;
    FChunked = false;
    FBody.clear();
    FTarget.clear();
    FFailure.clear();
    FFailureKind = THttpFailure::None;
    FServerAsked = false;
    FProxyAsked = false;
    FRedirects = 0;
    if (!IsHttpAddress(url)) {
        Refuse(QStringLiteral("'%1' is not an HTTP address").arg(url.toString()), THttpFailure::Address);
        return;
    }
    if (!refusal.isEmpty()) {
        Refuse(refusal, THttpFailure::Other);
        return;
    }
    // A deadline already past asks nothing (a timer of no time could lose the race against a
    // quick answer).
    if (!FDeadline.isForever() && FDeadline.hasExpired()) {
        Refuse(DeadlinePassed(), THttpFailure::Connection);
        return;
    }
    Send(url);
    FRunningDeadline = FDeadline;
    if (!FRunningDeadline.isForever()) StartDeadlineTimer();
}

void THttpClient::Send(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", Accept);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // The body as sent: its length is the one announced, and the caps count what arrives.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed here (FollowRedirect): the network stack joins the headers of every
    // hop it follows into those of the final answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (FSettings.TimeoutMs > 0) request.setTransferTimeout(FSettings.TimeoutMs);
    // No credentials go out before a challenge asks for them.
    FManager->clearAccessCache();
    FReply = FManager->get(request);
    // The network stack reads no further ahead of us than this: it stops taking from the
    // connection until we have taken what it holds.
    FReply->setReadBufferSize(ReadBufferBytes);
    connect(FReply, &QNetworkReply::readyRead, this, &THttpClient::ReadyRead);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &THttpClient::MetaDataChanged);
    connect(FReply, &QNetworkReply::finished, this, &THttpClient::ReplyFinished);
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (FReply && StatusOf(*FReply) == 200) emit Progress(received, total > 0 ? total : -1);
    });
}

void THttpClient::StartDeadlineTimer() {
    FDeadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(1, FRunningDeadline.remainingTime())));
}

void THttpClient::Refuse(const QString& error, THttpFailure failure) {
    FFailure = error;
    FFailureKind = failure;
    QMetaObject::invokeMethod(
        this,
        [this] {
            THttpResult result;
            result.Error = FFailure;
            result.Failure = FFailureKind;
            Complete(std::move(result));
        },
        Qt::QueuedConnection);
}

void THttpClient::Abort() {
    if (!FBusy) return;
    if (FReply) {
        Fail(QStringLiteral("aborted"));
    } else {
        FFailure = QStringLiteral("aborted");
        FFailureKind = THttpFailure::Other;
    }
}

void THttpClient::Fail(const QString& error, THttpFailure failure) {
    if (FFailure.isEmpty()) {
        FFailure = error;
        FFailureKind = failure;
    }
    if (FReply && FReply->isRunning()) FReply->abort();
}

namespace {

// The value of Content-Length fields as they came (a repeated field joined by ", "): each a
// string of digits, all the same. A length that is not a number, or two that differ, leave the
// answer without an end one can trust: HTTP/1.1 holds such framing unrecoverable.
struct TContentLength {
    // No Content-Length: the body ends with the connection.
    bool Given = false;
    // The length; a number beyond what 64 bits hold stays in Digits only.
    std::optional<qint64> Bytes;
    QByteArray Digits;
    // Why the fields frame no answer; empty when they do.
    QString Error;
};

// What the server sent, shown as plain text and short: it is never trusted to be either.
QString Shown(const QByteArray& text) {
    QString plain;
    for (const char c : text.left(40))
        plain += c >= 0x20 && c < 0x7F ? QChar(QLatin1Char(c)) : QChar(QChar::ReplacementCharacter);
    return text.size() > 40 ? plain + QChar(0x2026) : plain;
}

TContentLength ReadContentLength(const QByteArray& field, bool given) {
    TContentLength length;
    length.Given = given;
    if (!given) return length;
    for (const QByteArray& part : field.split(',')) {
        const QByteArray value = part.trimmed();
        const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            length.Error = QStringLiteral("the answer's length '%1' is not a number").arg(Shown(value));
            return length;
        }
        // Leading zeros are the same number.
        QByteArray number = value;
        while (number.size() > 1 && number.startsWith('0'))
            number.remove(0, 1);
        if (!length.Digits.isEmpty() && number != length.Digits) {
            length.Error = QStringLiteral("the answer announces two lengths, %1 and %2")
                               .arg(Shown(length.Digits), Shown(number));
            return length;
        }
        length.Digits = number;
    }
    bool fits = false;
    const qint64 bytes = length.Digits.toLongLong(&fits);
    if (fits) length.Bytes = bytes;
    return length;
}

} // namespace

bool THttpClient::CheckLength() {
    if (FLengthChecked) return FFailure.isEmpty();
    FLengthChecked = true;
    const TContentLength length =
        ReadContentLength(FReply->rawHeader("Content-Length"), FReply->hasRawHeader("Content-Length"));
    // A body in chunks ends with its last chunk; the network stack reads no other coding.
    FChunked = FReply->hasRawHeader("Transfer-Encoding");
    const QByteArray coding = FReply->rawHeader("Transfer-Encoding").trimmed();
    if (FChunked && coding.compare("chunked", Qt::CaseInsensitive) != 0) {
        Fail(QStringLiteral("the answer's transfer coding '%1' is not chunked").arg(Shown(coding)));
        return false;
    }
    // Two framings of one body: which one ends it cannot be known.
    if (FChunked && length.Given) {
        Fail(QStringLiteral("the answer comes in chunks and announces a length as well"));
        return false;
    }
    if (!length.Error.isEmpty()) {
        Fail(length.Error);
        return false;
    }
    if (length.Given && (!length.Bytes || *length.Bytes > FMaxBytes)) {
        Fail(QStringLiteral("the answer announces %1 bytes, more than the %2 allowed")
                 .arg(QString::fromLatin1(length.Digits))
                 .arg(FMaxBytes));
        return false;
    }
    FAnnounced = length.Given ? *length.Bytes : -1;
    return true;
}

void THttpClient::MetaDataChanged() {
    if (!FReply || StatusOf(*FReply) != 200) return;
    CheckLength();
}

void THttpClient::ReadyRead() {
    if (!FReply) return;
    // Never more than the read buffer holds.
    const QByteArray chunk = FReply->readAll();
    // Only the final answer's body counts: an error page is never taken for it.
    if (StatusOf(*FReply) != 200 || !FFailure.isEmpty()) return;
    FReceived += chunk.size();
    if (FReceived > FMaxBytes) {
        Fail(QStringLiteral("the answer is longer than the %1 bytes allowed").arg(FMaxBytes));
        return;
    }
    if (FToFile)
        WriteTarget(chunk);
    else
        FBody.append(chunk);
}

bool THttpClient::OpenTarget() {
    if (FOut) return true;
    const QString name =
        FReply && FNaming == TNaming::ServerOrDefault
            ? SafeFileName(PlainFileName(FReply->rawHeader("Content-Disposition")), FDefaultName)
            : FDefaultName;
    const QString target = FreeName(FFolder, name);
    if (target.isEmpty()) {
        Fail(QStringLiteral("no free name for the download '%1'").arg(QDir(FFolder).filePath(name)));
        return false;
    }
    try {
        auto out = std::make_unique<TFileStream>(target, TFileStream::TMode::Create);
        // The user's own until handed on.
        out->SetPermissions(0600);
        FOut = std::move(out);
    } catch (const EOndaError& error) {
        Fail(QStringLiteral("cannot write the download: %1").arg(error.Message()));
        return false;
    }
    FTarget = target;
    return true;
}

bool THttpClient::WriteTarget(const QByteArray& bytes) {
    if (!OpenTarget()) return false;
    try {
        if (FOut->Write(bytes.constData(), bytes.size()) == bytes.size()) return true;
        Fail(QStringLiteral("cannot write the download '%1'").arg(FTarget));
    } catch (const EOndaError& error) {
        Fail(QStringLiteral("cannot write the download: %1").arg(error.Message()));
    }
    return false;
}

QString THttpClient::CommitTarget() {
    if (!OpenTarget()) return FFailure;
    // The name was free when the download began; a file that came there meanwhile stays.
    if (QFileInfo::exists(FTarget)) return QStringLiteral("'%1' appeared during the download").arg(FTarget);
    try {
        FOut->Commit();
    } catch (const EOndaError& error) {
        return QStringLiteral("cannot write the download: %1").arg(error.Message());
    }
    FOut.reset();
    return {};
}

namespace {

// What a failure of the network stack means to the user.
THttpFailure FailureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return THttpFailure::Address;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return THttpFailure::Connection;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return THttpFailure::Authentication;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::InsecureRedirectError:
        return THttpFailure::Unsupported;
    default:
        return THttpFailure::Other;
    }
}

} // namespace

bool THttpClient::FollowRedirect(QNetworkReply& reply) {
    const int status = StatusOf(reply);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const QByteArray location = reply.rawHeader("Location").trimmed();
    if (!FFailure.isEmpty() || !redirect || location.isEmpty() || reply.error() != QNetworkReply::NoError)
        return false;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    if (FRedirects >= MaxRedirects)
        Fail(QStringLiteral("more than %1 redirects").arg(MaxRedirects));
    else if (!IsHttpAddress(target))
        Fail(QStringLiteral("a redirect to '%1', which is not an HTTP address").arg(Shown(location)),
             THttpFailure::Unsupported);
    else if (reply.url().scheme().toLower() == QLatin1String("https") &&
             target.scheme().toLower() == QLatin1String("http"))
        Fail(QStringLiteral("a redirect from HTTPS to HTTP was refused"), THttpFailure::Unsupported);
    if (!FFailure.isEmpty()) return false;
    // A redirect's own length was never read (only a 200 answer's is), nor its page kept.
    ++FRedirects;
    ReleaseReply();
    Send(target);
    return true;
}

void THttpClient::ReleaseReply() {
    if (!FReply) return;
    FReply->disconnect(this);
    FReply->deleteLater();
    FReply = nullptr;
}

void THttpClient::ReplyFinished() {
    QNetworkReply* reply = FReply;
    if (!reply) return;
    if (reply->bytesAvailable() > 0) ReadyRead();
    if (FollowRedirect(*reply)) return;
    THttpResult result;
    result.Status = StatusOf(*reply);
    result.Failure = THttpFailure::Other;
    // An answer whose headers came with its end is checked now.
    if (result.Status == 200 && FFailure.isEmpty()) CheckLength();
    if (!FFailure.isEmpty()) {
        result.Error = FFailure;
        result.Failure = FFailureKind;
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        result.Error = QStringLiteral("no answer within %1 ms").arg(FSettings.TimeoutMs);
        result.Failure = THttpFailure::Connection;
    } else if (result.Status != 200 && result.Status != 0) {
        result.Error = QStringLiteral("the server answered %1 %2")
                           .arg(result.Status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        if (result.Status == 401 || result.Status == 407) result.Failure = THttpFailure::Authentication;
    } else if (reply->error() != QNetworkReply::NoError) {
        result.Error = reply->errorString();
        result.Failure = FailureOf(reply->error());
    } else if (result.Status != 200) {
        result.Error = QStringLiteral("no HTTP answer");
    } else if (FAnnounced >= 0 && FReceived < FAnnounced) {
        // Fewer bytes than announced: cut short. (Qt never hands on more than the final answer
        // announced.)
        result.Error = QStringLiteral("the answer ended after %1 of the %2 bytes announced")
                           .arg(FReceived)
                           .arg(FAnnounced);
        result.Failure = THttpFailure::Connection;
    } else if (FChunked && FReceived == 0) {
        // The network stack takes a chunk size that is no number (letters, a sign, more digits
        // than 64 bits hold) for the last chunk: an answer of chunks that brought none was cut
        // at its first size or never had a body.
        result.Error = QStringLiteral("the answer's chunks hold no byte");
    } else if (FToFile && FAnnounced < 0) {
        // The network stack ends a body without a length, or one in chunks, when the connection
        // closes, whether or not all of it came (a length it cannot read it leaves out, and a
        // body cut before its last chunk it may end as whole): a file is whole only at its
        // announced length.
        result.Error = FChunked ? QStringLiteral("the download comes in chunks without a length: whether it "
                                                 "came whole cannot be known")
                                : QStringLiteral("the download announces no length: whether it came whole "
                                                 "cannot be known");
    }
    if (result.Error.isEmpty()) {
        if (FToFile) {
            result.Error = CommitTarget();
            if (result.Error.isEmpty()) result.FileName = FTarget;
        } else {
            result.Body = FBody;
        }
    }
    ReleaseReply();
    result.Ok = result.Error.isEmpty();
    if (result.Ok) result.Failure = THttpFailure::None;
    Complete(std::move(result));
}

void THttpClient::Complete(THttpResult result) {
    FDeadlineTimer.stop();
    FOut.reset(); // an unfinished download leaves nothing
    FBody.clear();
    FBusy = false;
    emit Finished(result);
}

void THttpClient::OnAuthentication(QNetworkReply* reply, QAuthenticator* authenticator) {
    if (reply != FReply || FServerAsked || FSettings.User.isEmpty()) return;
    FServerAsked = true;
    authenticator->setUser(FSettings.User);
    authenticator->setPassword(FSettings.Password);
}

void THttpClient::OnProxyAuthentication(const QNetworkProxy&, QAuthenticator* authenticator) {
    if (!FReply || FProxyAsked || FSettings.User.isEmpty()) return;
    FProxyAsked = true;
    authenticator->setUser(FSettings.User);
    authenticator->setPassword(FSettings.Password);
}

QString THttpClient::SafeFileName(const QString& name, const QString& fallback) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9._\\- ]{0,99}$"));
    if (!plain.match(name).hasMatch() || name.endsWith(QLatin1Char(' ')) ||
        name.contains(QLatin1String("..")))
        return fallback;
    return name;
}

QString THttpClient::PlainFileName(const QByteArray& contentDisposition) {
    static const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*filename\\s*=\\s*(\"([^\"]*)\"|[^;\\s]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentDisposition));
    if (!match.hasMatch()) return QString();
    return SafeFileName(match.captured(2).isNull() ? match.captured(1) : match.captured(2));
}

QString THttpClient::FreeName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    // An extension is a short run of letters and digits after the last dot, with a letter in it
    // ("setup.exe"); "1.0-061" has none.
    static const QRegularExpression extensionPattern(QStringLiteral("\\.(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{1,5}$"));
    const QRegularExpressionMatch match = extensionPattern.match(name);
    const qsizetype dot = match.hasMatch() && match.capturedStart() > 0 ? match.capturedStart() : name.size();
    const QString base = name.left(dot);
    const QString extension = name.mid(dot);
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = dir.filePath(base + QLatin1Char('-') + QString::number(n) + extension);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
    return QString();
}

namespace {

THttpResult RunBlocking(const THttpSettings& settings, const std::function<void(THttpClient&)>& start) {
    THttpClient client;
    client.SetSettings(settings);
    THttpResult result;
    QEventLoop loop;
    QObject::connect(&client, &THttpClient::Finished, &loop, [&](const THttpResult& done) {
        result = done;
        loop.quit();
    });
    start(client);
    loop.exec();
    return result;
}

} // namespace

THttpResult FetchBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes,
                          QDeadlineTimer deadline) {
    return RunBlocking(settings, [&](THttpClient& client) {
        client.SetDeadline(deadline);
        client.Get(url, maxBytes);
    });
}

THttpResult FetchFileBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes,
                              const QString& folder, const QString& defaultName, THttpClient::TNaming naming,
                              QDeadlineTimer deadline) {
    return RunBlocking(settings, [&](THttpClient& client) {
        client.SetDeadline(deadline);
        client.GetToFile(url, maxBytes, folder, defaultName, naming);
    });
}
