#include "HttpClient.h"

#include <algorithm>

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
#include <QTemporaryFile>

const QByteArray THttpClient::Accept = QByteArrayLiteral("text/html, */*");
const QByteArray THttpClient::UserAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Ondaschema Updater)");

namespace {

int StatusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

THttpClient::THttpClient(QObject* parent) : QObject(parent), FManager(std::make_unique<QNetworkAccessManager>()) {
    FManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connect(FManager.get(), &QNetworkAccessManager::authenticationRequired, this, &THttpClient::OnAuthentication);
    connect(FManager.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &THttpClient::OnProxyAuthentication);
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
    FFile.reset();
    FFolder.clear();
    Start(url, maxBytes);
}

void THttpClient::GetToFile(const QUrl& url, qint64 maxBytes, const QString& folder, const QString& defaultName) {
    FFile.reset();
    FFolder = folder;
    FDefaultName = defaultName;
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".ondaschema-XXXXXX.part")));
    if (!file->open()) {
        FBusy = true;
        FFailure = QStringLiteral("cannot create a file in '%1': %2").arg(folder, file->errorString());
        QMetaObject::invokeMethod(this, [this] { Complete(THttpResult{false, 0, FFailure, {}, {}}); },
                                  Qt::QueuedConnection);
        return;
    }
    FFile = std::move(file);
    Start(url, maxBytes);
}

void THttpClient::Start(const QUrl& url, qint64 maxBytes) {
    if (FBusy) Abort();
    FBusy = true;
    FMaxBytes = maxBytes;
    FReceived = 0;
    FBody.clear();
    FFailure.clear();
    FServerAsked = false;
    FProxyAsked = false;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        FFailure = QStringLiteral("'%1' is not an HTTP address").arg(url.toString());
        QMetaObject::invokeMethod(this, [this] { Complete(THttpResult{false, 0, FFailure, {}, {}}); },
                                  Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", Accept);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // The body as sent: its length is the one announced, and the caps count what arrives.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (FSettings.TimeoutMs > 0) request.setTransferTimeout(FSettings.TimeoutMs);
    // No credentials go out before a challenge asks for them.
    FManager->clearAccessCache();
    FReply = FManager->get(request);
    connect(FReply, &QNetworkReply::readyRead, this, &THttpClient::ReadyRead);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &THttpClient::MetaDataChanged);
    connect(FReply, &QNetworkReply::finished, this, &THttpClient::ReplyFinished);
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (FReply && StatusOf(*FReply) == 200) emit Progress(received, total > 0 ? total : -1);
    });
}

void THttpClient::Abort() {
    if (!FBusy) return;
    if (FReply) {
        Fail(QStringLiteral("aborted"));
    } else {
        FFailure = QStringLiteral("aborted");
    }
}

void THttpClient::Fail(const QString& error) {
    if (FFailure.isEmpty()) FFailure = error;
    if (FReply && FReply->isRunning()) FReply->abort();
}

void THttpClient::MetaDataChanged() {
    if (!FReply || StatusOf(*FReply) != 200) return;
    bool known = false;
    const qint64 length = FReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > FMaxBytes)
        Fail(QStringLiteral("the answer announces %1 bytes, more than the %2 allowed").arg(length).arg(FMaxBytes));
}

void THttpClient::ReadyRead() {
    if (!FReply) return;
    const QByteArray chunk = FReply->readAll();
    // Only the final answer's body counts: an error page is never taken for it.
    if (StatusOf(*FReply) != 200 || !FFailure.isEmpty()) return;
    FReceived += chunk.size();
    if (FReceived > FMaxBytes) {
        Fail(QStringLiteral("the answer is longer than the %1 bytes allowed").arg(FMaxBytes));
        return;
    }
    if (FFile) {
        if (FFile->write(chunk) != chunk.size())
            Fail(QStringLiteral("cannot write '%1': %2").arg(FFile->fileName(), FFile->errorString()));
    } else {
        FBody.append(chunk);
    }
}

void THttpClient::ReplyFinished() {
    QNetworkReply* reply = FReply;
    if (!reply) return;
    if (reply->bytesAvailable() > 0) ReadyRead();
    THttpResult result;
    result.Status = StatusOf(*reply);
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!FFailure.isEmpty()) {
        result.Error = FFailure;
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        result.Error = QStringLiteral("no answer within %1 ms").arg(FSettings.TimeoutMs);
    } else if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        result.Error = QStringLiteral("more than %1 redirects").arg(MaxRedirects);
    } else if (reply->error() == QNetworkReply::InsecureRedirectError) {
        result.Error = QStringLiteral("a redirect from HTTPS to HTTP was refused");
    } else if (result.Status != 200 && result.Status != 0) {
        result.Error = QStringLiteral("the server answered %1 %2")
                           .arg(result.Status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() != QNetworkReply::NoError) {
        result.Error = reply->errorString();
    } else if (result.Status != 200) {
        result.Error = QStringLiteral("no HTTP answer");
    } else if (known && FReceived < length) {
        // Fewer bytes than announced: cut short. (Qt never hands on more than the final answer
        // announced, and after redirects its length can still read as a redirect's, so only a
        // shortfall counts.)
        result.Error = QStringLiteral("the answer ended after %1 of the %2 bytes announced").arg(FReceived).arg(length);
    }
    const QByteArray disposition = reply->rawHeader("Content-Disposition");
    FReply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (result.Error.isEmpty()) {
        if (FFile) {
            if (!FFile->flush()) {
                result.Error = QStringLiteral("cannot write '%1': %2").arg(FFile->fileName(), FFile->errorString());
            } else {
                QString name = PlainFileName(disposition);
                if (name.isEmpty()) name = FDefaultName;
                const QString target = FreeName(FFolder, name);
                if (target.isEmpty() || !FFile->rename(target))
                    result.Error = QStringLiteral("cannot name the download '%1'").arg(QDir(FFolder).filePath(name));
                else {
                    FFile->setAutoRemove(false);
                    result.FileName = target;
                }
            }
        } else {
            result.Body = FBody;
        }
    }
    result.Ok = result.Error.isEmpty();
    Complete(std::move(result));
}

void THttpClient::Complete(THttpResult result) {
    FFile.reset(); // removes a partial download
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

QString THttpClient::PlainFileName(const QByteArray& contentDisposition) {
    static const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*filename\\s*=\\s*(\"([^\"]*)\"|[^;\\s]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentDisposition));
    if (!match.hasMatch()) return QString();
    QString name = match.captured(2).isNull() ? match.captured(1) : match.captured(2);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9._\\- ]{0,99}$"));
    if (!plain.match(name).hasMatch() || name.endsWith(QLatin1Char(' '))) return QString();
    return name;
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

THttpResult FetchBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes) {
    return RunBlocking(settings, [&](THttpClient& client) { client.Get(url, maxBytes); });
}

THttpResult FetchFileBlocking(const THttpSettings& settings, const QUrl& url, qint64 maxBytes, const QString& folder,
                              const QString& defaultName) {
    return RunBlocking(settings,
                       [&](THttpClient& client) { client.GetToFile(url, maxBytes, folder, defaultName); });
}
