/*
 * Builds the requests sent to the update page and turns its answers into values the program can
 * use. A request carries the action and the installed versions in its query; the answer to a
 * version check is parsed into an offer, which is then compared with the installed program as
 * numbers. The rest chooses where downloads go, what they are called and how large they may be,
 * and strips unprintable characters from received text.
 */
#include "UpdateProtocol.h"

#include "Cp1252.h"
#include "HttpClient.h"
#include "Utils.h"

#include <QDir>
#include <QStandardPaths>

QString DefaultUpdatePage() {
    return QStringLiteral("https://update.veltrano.example/vidadovevo/update.html");
}

QString EffectiveUpdatePage(const QString& configured) {
    // The environment variable wins over the configured page; set but empty, it counts as unset.
    const QString overridden = qEnvironmentVariable("ONDASCHEMA_UPDATE_PAGE");
    if (!overridden.isEmpty()) return overridden;
    return configured.isEmpty() ? DefaultUpdatePage() : configured;
}

QUrl UpdateRequestUrl(const QString& page, TUpdateAction action, const QString& nation, int libraryVersion) {
    // Indexed by the numeric value of TUpdateAction, so the order here must follow the enum's.
    static const char* const actions[] = {"checkversion", "getnote", "getlib", "getqmd"};
    // The first call fills %1 to %6 with the texts and leaves %7 for the number.
    const QString query = QStringLiteral("azione=%1&type=%2&nation=%3&version=%4&build=%5&libraryType=%6&libVersion=%7")
                              .arg(QLatin1String(actions[static_cast<int>(action)]), UpdateIdentity::ProductType,
                                   nation, UpdateIdentity::ProgramVersion, UpdateIdentity::ProgramBuild,
                                   UpdateIdentity::LibraryType)
                              .arg(libraryVersion);
    return QUrl(page + QLatin1Char('?') + query, QUrl::TolerantMode);
}

// All three keys need a value, and the library's must be an integer, or there is no offer. Zeros
// are valid and mean nothing offered: 0, 0.0 and 000 become -1, None and None.
std::optional<TUpdateOffer> ParseCheckVersion(const QByteArray& answer) {
    if (answer.isEmpty()) return std::nullopt;
    const QString text = QString::fromLatin1(answer);
    TUpdateOffer offer;
    bool ok = false;
    const int library = ExtractKeyValue(text, QStringLiteral("NewLibVersion")).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    offer.LibraryVersion = library == 0 ? -1 : library;
    const QString version = ExtractKeyValue(text, QStringLiteral("NewQMDVersion"));
    if (version.isEmpty()) return std::nullopt;
    offer.Version = version == QLatin1String("0.0") ? UpdateIdentity::None : version;
    const QString build = ExtractKeyValue(text, QStringLiteral("NewQMDBuild"));
    if (build.isEmpty()) return std::nullopt;
    offer.Build = build == QLatin1String("000") ? UpdateIdentity::None : build;
    return offer;
}

namespace {

struct TProgramNumber {
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};

std::optional<TProgramNumber> Decode(const QString& version, const QString& build) {
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    TProgramNumber number;
    bool major = false, minor = false, decoded = false;
    number.Major = version.left(dot).toInt(&major);
    number.Minor = version.mid(dot + 1).toInt(&minor);
    number.Build = build.toInt(&decoded);
    if (!major || !minor || !decoded) return std::nullopt;
    return number;
}

} // namespace

// Compares number by number, so 2.10 is newer than 2.9 although it sorts lower as text. If either
// side does not decode there is no order to go by, and any difference counts as newer.
bool IsNewerProgram(const QString& installedVersion, const QString& installedBuild, const QString& offeredVersion,
                    const QString& offeredBuild) {
    const auto installed = Decode(installedVersion, installedBuild);
    const auto offered = Decode(offeredVersion, offeredBuild);
    if (!installed || !offered) return installedVersion != offeredVersion || installedBuild != offeredBuild;
    if (installed->Major != offered->Major) return installed->Major < offered->Major;
    if (installed->Minor != offered->Minor) return installed->Minor < offered->Minor;
    return installed->Build < offered->Build;
}

QString DownloadFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QDir(downloads).exists()) return downloads;
    return QDir::homePath();
}

QString LibraryInstallerName(int offeredLibraryVersion) {
    return THttpClient::SafeFileName(QStringLiteral("ondaschema-library-%1").arg(offeredLibraryVersion),
                                     DefaultLibraryInstaller);
}

QString ProgramInstallerName(const QString& offeredVersion, const QString& offeredBuild) {
    return THttpClient::SafeFileName(QStringLiteral("ondaschema-%1-%2").arg(offeredVersion, offeredBuild),
                                     DefaultProgramInstaller);
}

qint64 MaxAnswerBytesOf(TUpdateAction action) {
    switch (action) {
    case TUpdateAction::CheckVersion:
        return MaxAnswerBytes;
    case TUpdateAction::GetNote:
        return MaxNoteBytes;
    // The installer downloads, getlib and getqmd, share this limit.
    default:
        return MaxInstallerBytes;
    }
}

QString PlainText(const QString& received, bool lines) {
    // By characters, a pair of surrogates being one (a lone surrogate is not printable).
    QString plain;
    for (const char32_t code : received.toUcs4()) {
        const bool lineCharacter = code == U'\t' || code == U'\n' || code == U'\r';
        if (QChar::isPrint(code) || (lines && lineCharacter))
            plain += QString::fromUcs4(&code, 1);
        else
            plain += QChar(QChar::ReplacementCharacter);
    }
    return plain;
}

QString ShownText(const QString& received) {
    const QList<uint> codes = received.toUcs4();
    // One place is kept for the ellipsis, so the result never exceeds MaxShownChars characters.
    // Counting whole code points keeps the cut from splitting a surrogate pair.
    const qsizetype kept = codes.size() > MaxShownChars ? MaxShownChars - 1 : codes.size();
    QString shown = PlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), kept));
    if (kept < codes.size()) shown += QChar(0x2026);
    return shown;
}

QByteArray NoteText(const QByteArray& received) {
    QString text = Cp1252::DecodeUtf8OrCp1252(received);
    // The mark must go before PlainText runs: it is a format character, not a printable one, and
    // would become a replacement character at the start of the note.
    if (text.startsWith(QChar(QChar::ByteOrderMark))) text.remove(0, 1);
    return PlainText(text, true).toUtf8();
}
