#pragma once
// What the program says to the update page and how it reads the answers: the running
// program's identity, the request address of each action, the "checkversion" answer and the
// one rule that decides whether an offered program is newer than the running one.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace UpdateIdentity {
inline const QString ProgramVersion = QStringLiteral("1.0");
inline const QString ProgramBuild = QStringLiteral("060");
inline const QString ProductType = QStringLiteral("QMDXKT");
inline const QString LibraryType = QStringLiteral("QMLIBXKT");
// The texts that stand for "nothing offered".
inline const QString None = QStringLiteral("none");
} // namespace UpdateIdentity

// The most each answer may hold.
inline constexpr qint64 MaxAnswerBytes = 64 * 1024;
inline constexpr qint64 MaxNoteBytes = 1024 * 1024;
inline constexpr qint64 MaxInstallerBytes = qint64(1) << 30;

enum class TUpdateAction { CheckVersion, GetNote, GetLib, GetQmd };
// The most the answer to the action may hold.
qint64 MaxAnswerBytesOf(TUpdateAction action);

// The update page asked when nothing else is said; the environment variable
// ONDASCHEMA_UPDATE_PAGE, when set, replaces it and the page of the settings.
QString DefaultUpdatePage();
QString EffectiveUpdatePage(const QString& configured);

// The page followed by "?azione=...&type=...&nation=...&version=...&build=...&libraryType=...
// &libVersion=N", the values as they stand.
QUrl UpdateRequestUrl(const QString& page, TUpdateAction action, const QString& nation, int libraryVersion);

// What a "checkversion" answer offers: -1 and "none" for nothing.
struct TUpdateOffer {
    int LibraryVersion = -1;
    QString Version = UpdateIdentity::None;
    QString Build = UpdateIdentity::None;
    friend bool operator==(const TUpdateOffer&, const TUpdateOffer&) = default;
};

// Reads a "checkversion" answer (lines of name=value ending in CR LF, LF or the end of the
// text): nullopt when it is empty, "NewLibVersion" is not an integer, or "NewQMDVersion" or
// "NewQMDBuild" is empty. "0", "0.0" and "000" mean nothing offered.
std::optional<TUpdateOffer> ParseCheckVersion(const QByteArray& answer);

// Whether the offered program (version "major.minor", build) is newer than installed: the
// build and the two parts of the version compared as integers, major first, then minor, then
// build; when any of these does not decode, newer when the version texts or the build texts
// differ.
bool IsNewerProgram(const QString& installedVersion, const QString& installedBuild, const QString& offeredVersion,
                    const QString& offeredBuild);

// Where downloaded installers go: the user's download folder, else the home folder.
QString DownloadFolder();

// The names the installers take in the download folder: made from the offer when that gives one
// plain file name (THttpClient::SafeFileName: never a path, never ".."), else the fixed names.
// The release note's name in the state's private folder, whatever the page calls it: the desktop
// opens it as a text.
inline const QString NoteFileName = QStringLiteral("note.txt");
inline const QString DefaultLibraryInstaller = QStringLiteral("ondaschema-library");
inline const QString DefaultProgramInstaller = QStringLiteral("ondaschema-program");
QString LibraryInstallerName(int offeredLibraryVersion);
QString ProgramInstallerName(const QString& offeredVersion, const QString& offeredBuild);

// A text received from the update page as plain text: every character that is not printable
// (controls, direction overrides and other format characters) as U+FFFD; with lines, tabs and
// line ends stay.
QString PlainText(const QString& received, bool lines = false);
// The most characters of a received text that are shown.
inline constexpr qsizetype MaxShownChars = 16;
// A text received from the update page as it may be shown (as plain text, never markup):
// PlainText, at most MaxShownChars characters, the last an ellipsis when it was cut.
QString ShownText(const QString& received);
// The release note as received (UTF-8 when it is valid UTF-8, else cp1252), as the note file
// holds it for the desktop to show: plain text with its lines (PlainText), without a leading
// byte-order mark, in UTF-8.
QByteArray NoteText(const QByteArray& received);
