// ondatool update-server, update-check, update-shot: the online update against a local server.
//   update-server --port N [--offer LIB:VERSION:BUILD] [--lf] [--silent] [--delay-ms N]
//                 [--redirects N] [--huge N] [--cut] [--endless] [--drip-ms N] [--note-bytes N]
//                 [--note-no-length]
//       the fake update page on 127.0.0.1:N ("/vidadovevo/update.html"); each request is printed
//       with its headers. --offer: what "checkversion" offers (default 0:1.0:061; the version
//       is what lies between the first and the last ":"); --lf: its lines end in LF alone;
//       --silent: it never answers; --delay-ms: answers wait; --redirects: every request is
//       first sent round that many redirects; --huge N: "checkversion" answers N bytes; --cut:
//       the installers end short of their announced length; --endless: the installers come
//       without a length and without end (as fast as they are taken, stopping after 4 GiB);
//       --drip-ms N: every answer comes one byte every N ms; --note-bytes N: the release note
//       is N bytes of numbered lines; --note-no-length: the note comes without a length (it ends
//       when the connection closes, as HTTP 1.0 ends a body).
//   update-check --update-page URL [--library N] [--nation CODE] [--deadline-ms N]
//       the background check on its own thread, then the state it filled (the page may come
//       from ONDASCHEMA_UPDATE_PAGE instead); --deadline-ms: the check's deadline in place of
//       60 s (1 ms or more; anything else is refused). The offered version and build are printed
//       as the wizard shows them.
//   update-shot URL DIR
//       the wizard walked against the page URL, a PNG of each page it shows into DIR, then the
//       names the installers took in the (temporary) download folder.

#include "Commands.h"

#include "FakeUpdateServer.h"
#include "FmUpgradeOndaschema.h"
#include "FormRegistry.h"
#include "Localizzazione.h"
#include "ToolFiles.h"
#include "UIServices.h"
#include "UpgradeThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <limits>

namespace {

const char* const ServerUsage = "--port N [--offer LIB:VERSION:BUILD] [--lf] [--silent] [--delay-ms N] "
                                "[--redirects N] [--huge N] [--cut] [--endless] [--drip-ms N] [--note-bytes N] "
                                "[--note-no-length]";
const char* const CheckUsage = "--update-page URL [--library N] [--nation CODE] [--deadline-ms N]";

// The most an endless installer sends before it stops after all.
constexpr qint64 EndlessBytes = qint64(4) << 30;

QString Option(const QStringList& args, const QString& name, const QString& fallback = QString()) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

int Server(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool ok = false;
    const int port = Option(args, "--port").toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        err << "usage: ondatool update-server " << ServerUsage << '\n';
        return 2;
    }
    // The version may hold ":" itself (a hostile page's text): it lies between the first and the
    // last.
    const QString offer = Option(args, "--offer", "0:1.0:061");
    const qsizetype first = offer.indexOf(':');
    const qsizetype last = offer.lastIndexOf(':');
    if (first < 0 || last == first) {
        err << "update-server: --offer LIB:VERSION:BUILD\n";
        return 2;
    }
    TUpdateScript script;
    script.CheckAnswer =
        TUpdateScript::Offer(offer.left(first).toInt(), offer.mid(first + 1, last - first - 1).toUtf8(),
                             offer.mid(last + 1).toUtf8());
    if (args.contains("--lf")) script.CheckAnswer.replace("\r\n", "\n");
    if (const qint64 huge = Option(args, "--huge").toLongLong(); huge > 0)
        script.CheckAnswer = QByteArray(std::min<qint64>(huge, 256 << 20), 'x');
    if (args.contains("--silent")) {
        TFakeAnswer silent;
        silent.Silent = true;
        script.Overrides.emplaceBack("checkversion", silent);
    }
    if (args.contains("--cut"))
        for (const QByteArray& action : {QByteArray("getlib"), QByteArray("getqmd")}) {
            TFakeAnswer cut = TFakeAnswer::Ok(QByteArray(1000, 'I'), "application/octet-stream");
            cut.AnnouncedLength = 100000;
            script.Overrides.emplaceBack(action, cut);
        }
    if (args.contains("--endless"))
        for (const QByteArray& action : {QByteArray("getlib"), QByteArray("getqmd")}) {
            TFakeAnswer endless = TFakeAnswer::Ok(QByteArray(), "application/octet-stream");
            endless.NoLength = true;
            endless.StreamBytes = EndlessBytes;
            endless.Fill = 'I';
            script.Overrides.emplaceBack(action, endless);
        }
    if (const qint64 asked = Option(args, "--note-bytes").toLongLong(); asked > 0) {
        // Made no longer than the note it is cut to.
        const qint64 bytes = std::min<qint64>(asked, 256 << 20);
        QByteArray note;
        for (int line = 1; note.size() < bytes; ++line)
            note += "Release note, line " + QByteArray::number(line) + "\r\n";
        script.Note = note.left(bytes);
    }
    if (args.contains("--note-no-length")) {
        TFakeAnswer note = TFakeAnswer::Ok(script.Note, "text/plain");
        note.NoLength = true;
        script.Overrides.emplaceBack("getnote", note);
    }
    const int delay = Option(args, "--delay-ms").toInt();
    const int drip = Option(args, "--drip-ms").toInt();
    const int redirects = Option(args, "--redirects").toInt();
    const TFakeHandler page = UpdatePageHandler(script);
    TFakeHttpServer server([=](const TFakeRequest& request) {
        // A redirect chain: /hop/N/<target> sends on to /hop/N-1/<target>, /hop/0/ to the target.
        if (request.Path.startsWith("/hop/")) {
            const QByteArray rest = request.Path.mid(5);
            const qsizetype slash = rest.indexOf('/');
            const int left = rest.left(slash).toInt();
            const QByteArray target = rest.mid(slash) + (request.Query.isEmpty() ? "" : "?" + request.Query);
            return TFakeAnswer::Redirect(left <= 1 ? target : "/hop/" + QByteArray::number(left - 1) + target);
        }
        if (redirects > 0)
            return TFakeAnswer::Redirect("/hop/" + QByteArray::number(redirects) + request.Path + "?" + request.Query);
        TFakeAnswer answer = page(request);
        answer.DelayMs = delay;
        answer.DripMs = drip;
        return answer;
    });
    if (!server.Listen(static_cast<quint16>(port))) {
        err << "update-server: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    QObject::connect(&server, &TFakeHttpServer::RequestSeen, [&out](const TFakeRequest& request) {
        out << request.Describe() << '\n';
        out.flush();
    });
    out << "update page on " << server.Address("/vidadovevo/update.html") << '\n';
    out.flush();
    return QCoreApplication::exec();
}

int Check(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Only a page named here or in the environment is asked: the tool never reaches out alone.
    TUpdateSettings settings;
    settings.Page = Option(args, "--update-page", qEnvironmentVariable("ONDASCHEMA_UPDATE_PAGE"));
    if (settings.Page.isEmpty()) {
        err << "usage: ondatool update-check " << CheckUsage << '\n';
        return 2;
    }
    settings.Nation = Option(args, "--nation", "ITA");
    if (args.contains("--deadline-ms")) {
        // A whole, positive number of milliseconds that an int holds; anything else is refused,
        // never taken as "no deadline".
        const QString text = Option(args, "--deadline-ms");
        bool ok = false;
        const int deadline = text.toInt(&ok);
        if (!ok || deadline <= 0) {
            err << "update-check: --deadline-ms takes a whole number of milliseconds from 1 to "
                << std::numeric_limits<int>::max() << ", not '" << text << "'\n";
            return 2;
        }
        settings.CheckDeadlineMs = deadline;
    }
    const auto state = std::make_shared<TStatoUpgrade>(Option(args, "--library", "0").toInt());
    QEventLoop loop;
    const QPointer<TUpgradeThread> thread = TUpgradeThread::Launch(state, settings);
    QObject::connect(thread, &TUpgradeThread::Ended, &loop, &QEventLoop::quit);
    loop.exec();
    // The ended thread goes now with its share of the state, not at a later turn of the event
    // loop that never comes: the state, and with it its note folder, goes when the command ends.
    delete thread.data();
    out << "lib=" << state->OfferedLibraryVersion << " version=" << ShownText(state->OfferedVersion)
        << " build=" << ShownText(state->OfferedBuild) << " note=" << (state->NoteAvailable ? 1 : 0)
        << " available=" << (state->UpdateAvailable() ? 1 : 0) << '\n';
    if (!state->NoteError.isEmpty()) out << "note refused: " << state->NoteError << '\n';
    return 0;
}

// Answers every message box with OK, writing it to the error stream.
class TShotUIServices : public TUIServices {
public:
    explicit TShotUIServices(QTextStream& err) : FErr(err) {}
    TMsgResult MessageBox(TMsgKind, const QString&, const QString& text, TMsgButtons) override {
        FErr << "message: " << text << '\n';
        return TMsgResult::Ok;
    }
    void ShowMessage(const QString& text) override { FErr << "message: " << text << '\n'; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return ModalResultCancel; }
    bool ShellOpen(const QString& document) override {
        FErr << "desktop: " << document << '\n';
        return true;
    }

private:
    QTextStream& FErr;
};

int Shot(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: ondatool update-shot URL DIR\n";
        return 2;
    }
    const QString folder = args[1];
    if (!QDir().mkpath(folder)) {
        err << "update-shot: cannot make '" << folder << "'\n";
        return 1;
    }
    TShotUIServices services(err);
    SetUIServices(&services);
    QTemporaryDir downloads;
    TUpgradeForm form;
    form.Settings.Page = args[0];
    form.Settings.Nation = QStringLiteral("ITA");
    form.Settings.Http.TimeoutMs = 10000;
    form.DownloadFolder = downloads.path();
    TUpgradeModel model(form);
    Tfm_upgrade_ondaschema dialog(model);
    dialog.show();
    TUpgradeWizard& wizard = model.Wizard();
    int shots = 0;
    bool written = true;
    const auto shoot = [&] {
        QCoreApplication::processEvents();
        const QString file = QDir(folder).filePath(QStringLiteral("page-%1-%2.png").arg(shots++).arg(wizard.Page()));
        written = WritePngFile(QStringLiteral("update-shot"), file, dialog.grab().toImage(), err);
        if (written) out << file << '\n';
    };
    shoot();
    // Pages 0, 1 (the versions), 2 and 3; "Installa" is not pressed.
    while (written && wizard.Page() != 3 && !wizard.Closed() && wizard.View().AvantiEnabled) {
        wizard.AvantiButtonClick();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!wizard.Working()) loop.quit();
        });
        poll.start(10);
        loop.exec();
        shoot();
    }
    // Where the installers went, from the download folder.
    for (const QString& file : {wizard.State().LibraryInstaller, wizard.State().ProgramInstaller})
        if (!file.isEmpty()) out << "downloaded: " << QDir(downloads.path()).relativeFilePath(file) << '\n';
    if (wizard.State().NoteAvailable)
        out << "release note: " << QFileInfo(wizard.State().NoteFile).size() << " bytes\n";
    else if (!wizard.State().NoteError.isEmpty())
        out << "note refused: " << wizard.State().NoteError << '\n';
    wizard.AnnullaButtonClick();
    SetUIServices(nullptr);
    return written ? 0 : 1;
}

const TCommandRegistrar ServerRegistrar("update-server", ServerUsage,
                                        "the fake update page on 127.0.0.1, printing each request", Server);
const TCommandRegistrar CheckRegistrar("update-check", CheckUsage,
                                       "the background update check and the state it filled", Check);
const TCommandRegistrar ShotRegistrar("update-shot", "URL DIR", "a PNG of each page of the update wizard",
                                      Shot, TCommandNeeds::Widgets);

} // namespace
