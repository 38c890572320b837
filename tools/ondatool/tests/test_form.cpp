// "ondatool form": the program's forms over a project file and over JSON data. The command as a
// process for what needs no user (rendering, refusals); run in the test's own process, its
// dialog driven as a user would, for the edits end to end: the riser's amplifier set from 33 to
// 30 dB brings every outlet channel down by 3 dB in the saved project.

#include "Foglio.h"
#include "FormCommand.h"
#include "FormData.h"
#include "FormDialog.h"
#include "FormRegistry.h"
#include "GruppoFogli.h"
#include "OpenedProject.h"
#include "Prezzi.h"
#include "SafeFile.h"
#include "ToolRun.h"
#include "WidgetEnvironment.h"

#include <QCheckBox>
#include <QDate>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

namespace {

// The folder reaches the tests as a macro set by the build, and it goes two ways from here: as an
// argument to each RunOndatool call and, through SetUp, as an environment variable for the forms
// run in this process.
const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);

// GoogleTest builds a new fixture object for each test, so each one starts with an empty temporary
// folder and files made by one test cannot be seen by the next.
class FormToolTest : public ::testing::Test {
protected:
    // The environment has to be set before a test calls Run, because RunFormCommand works inside
    // this process and takes no data folder argument. The two XDG variables move the user's
    // configuration and data locations into the temporary folder, which keeps what the settings
    // tests save out of the real account.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        qputenv("ONDASCHEMA_DATA", DataDir.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("share")).toLocal8Bit());
    }
    // Joins the name to the temporary folder and creates nothing, so it also serves for files that
    // must not exist, such as none.qmx or kept.qmx. The name is read as Latin-1.
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    // The example network saved as a project file.
    QString Saved(const char* network) {
        // The extension is added to the whole name, so "riser.json" becomes "riser.json.qmx". A
        // second call for the same network in one test writes to the same path.
        const QString file = Path(network) + QStringLiteral(".qmx");
        const TToolRun run = RunOndatool(
            {QStringLiteral("calc"), QDir(QStringLiteral(ONDA_NETWORKS_DIR)).filePath(QLatin1String(network)),
             QStringLiteral("--save"), file},
            DataDir);
        // An ASSERT cannot be used in a function that returns a value, so a failed calculation is
        // recorded here and the path is returned all the same; the test then goes on and fails at
        // its own first step.
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return file;
    }
    // The file is closed when the QFile goes out of scope at the return, so its content is on disk
    // before the caller hands the path to the command. Opening for writing truncates, so a name
    // used twice in a test keeps the last object.
    QString WriteJson(const char* name, const QJsonObject& object) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
        return file.fileName();
    }
    // The command in this process; the form, when shown, goes to drive.
    int Run(const QStringList& args, const std::function<int(TFormSession&)>& drive, QString& out,
            QString& err) {
        // A text stream over a string appends to it. When a test passes the same out to a second
        // Run, the earlier output stays in front, which is why several tests clear it in between.
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // What drive returns decides the code for a form that was shown: the tests expect 0 after
        // ModalResultOk with an accepted answer, 3 after ModalResultCancel and 1 when the answer
        // itself is refused.
        const int code = RunFormCommand(args, outStream, errStream, drive);
        outStream.flush();
        errStream.flush();
        return code;
    }

    // Removes the folder with all its content when the fixture is destroyed, after the test body
    // has ended.
    QTemporaryDir Dir;
};

// Shows the form, lets fill do its part, presses OK (or Annulla) and tells what closed it; the
// answer is written.
int Drive(TFormSession& session, const std::function<void(TFormDialog&)>& fill, bool ok) {
    // The session owns the way to the dialog; it is already filled when drive receives it, so what
    // is typed here replaces values that came from the project, the settings or the data.
    TFormDialog& dialog = session.Dialog();
    dialog.show();
    // The simulated clicks and keys are meant for a window on screen, so nothing is sent before
    // the window system has exposed the dialog.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    fill(dialog);
    QTest::mouseClick(ok ? dialog.OKButton() : dialog.AnnullaButton(), Qt::LeftButton);
    // Called after the click for both buttons and before the outcome is returned, so the session
    // has its answer by the time the command acts on the result.
    session.WriteAnswer();
    // OK may leave the dialog open when one of its checks refuses a value. Both conditions are
    // needed for a confirmation: the window gone and the result Accepted. A dialog still open is
    // reported as cancelled, and the test sees an exit code other than 0.
    const bool confirmed = !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    return confirmed ? ModalResultOk : ModalResultCancel;
}

// Types each value into its field, then OK (or Annulla).
std::function<int(TFormSession&)> Answer(std::map<QString, QString> fields, bool ok = true) {
    // The fields are copied into the returned function, since it runs long after the argument of
    // Answer is gone. The inner lambda may take them by reference because Drive calls it before
    // returning.
    return [fields, ok](TFormSession& session) {
        return Drive(
            session,
            [&fields](TFormDialog& dialog) {
                // A map is walked in the order of its keys, not in the order the test wrote them:
                // EditAutore is typed before EditRelease whichever comes first in the source. Use
                // Choose with a further step when the order matters.
                for (const auto& [name, text] : fields) {
                    // Null covers both a name the dialog does not have and a control of another
                    // type. The failure is recorded and the field skipped, so the remaining fields
                    // are still typed.
                    auto* edit = qobject_cast<QLineEdit*>(dialog.Control(name));
                    EXPECT_NE(edit, nullptr) << name.toStdString();
                    if (!edit) continue;
                    edit->setFocus();
                    // Selecting the whole text and pressing Delete empties the field through key
                    // events, as a user would, so the handlers and validators of the edit take
                    // part. With 33 in the field and 30 to type, the result is 30 and not 3330.
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Delete);
                    QTest::keyClicks(edit, text);
                }
            },
            ok);
    };
}

// The level of every channel at every outlet of the project as "project calc --json" gives it.
std::map<QString, double> OutletLevels(const QString& file) {
    // The levels are calculated by a separate process from the saved file, so they show what was
    // really written and not what this process still holds in memory.
    const TToolRun run = RunOndatool(
        {QStringLiteral("project"), QStringLiteral("calc"), file, QStringLiteral("--json")}, DataDir);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::map<QString, double> levels;
    const QJsonObject results = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    // A missing key gives an empty array in Qt's JSON classes, so output of another shape leads to
    // an empty map and not to a crash. The caller has to check the size before it trusts a
    // comparison.
    for (const QJsonValue& sheet : results.value(QStringLiteral("sheets")).toArray())
        for (const QJsonValue& device : sheet.toObject().value(QStringLiteral("devices")).toArray())
            for (const QJsonValue& port : device.toObject().value(QStringLiteral("ports")).toArray()) {
                // Ports of other roles are left out, since a level inside the network need not
                // move with the amplifier's gain.
                if (port.toObject().value(QStringLiteral("role")).toString() != QLatin1String("outlet"))
                    continue;
                // The key joins device, port and channel: device D5, port 2 and a channel K give
                // "D5.2 K". Two entries with the same key would leave one, the later.
                for (const QJsonValue& channel : port.toObject().value(QStringLiteral("channels")).toArray())
                    levels[device.toObject().value(QStringLiteral("id")).toString() + QLatin1Char('.') +
                           QString::number(port.toObject().value(QStringLiteral("number")).toInt()) +
                           QLatin1Char(' ') + channel.toObject().value(QStringLiteral("name")).toString()] =
                        channel.toObject().value(QStringLiteral("level")).toDouble();
            }
    return levels;
}

TEST_F(FormToolTest, TheRiserAmplifierThreeDecibelsDownLowersEveryOutletChannelByThree) {
    const QString riser = Saved("riser.json");
    const QString edited = Path("riser-30.qmx");
    QString out, err;
    // The gain field belongs to the first stage, hence the prefix S0. The edited project goes to a
    // file of its own, so the original stays available for the comparison below.
    ASSERT_EQ(Run({"Tfm_params_amplificatore", riser, "D2", "--save", edited},
                  Answer({{QStringLiteral("S0/EditGuadagno"), QStringLiteral("30")}}), out, err),
              0)
        << err.toStdString();
    // The two lines print the contract before and after the dialog. Matching from the opening
    // brace proves that the number belongs to the first stage.
    EXPECT_TRUE(out.contains(QStringLiteral("before: {\"Stages\":[{\"GainSet\":33,"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("after:  {\"Stages\":[{\"GainSet\":30,"))) << out.toStdString();

    const std::map<QString, double> before = OutletLevels(riser);
    const std::map<QString, double> after = OutletLevels(edited);
    // Equal sizes together with the lookup of each key below prove that both projects have the
    // same set of channels, with none lost and none added.
    ASSERT_EQ(before.size(), after.size());
    // Without a lower bound of 36 entries, two empty maps would pass the whole comparison.
    EXPECT_GE(before.size(), 6u * 6u) << "six outlets, six channels each";
    for (const auto& [channel, level] : before) {
        ASSERT_TRUE(after.count(channel)) << channel.toStdString();
        // Gain in dB adds to the level, so 33 to 30 must shift each outlet by exactly 3: a channel
        // at 70 has to read 67. The tolerance covers the rounding of floating point and of the
        // JSON text.
        EXPECT_NEAR(after.at(channel), level - 3.0, 1e-6) << channel.toStdString();
    }
}

TEST_F(FormToolTest, AnEditSavedOnAFullDiskLeavesTheOldFileAndSaysSo) {
    // The project's own form confirmed, its save refused as a full disk refuses the last write
    // or the sync: the old file stays byte for byte, and the message names the file and the
    // cause (a box of the program's would wait for a user the tool does not have).
    const QString riser = Saved("riser.json");
    const QString target = Path("riser-props.qmx");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old project");
    old.close();
    // The listing is taken once the old target exists and includes hidden entries, so a temporary
    // file left behind by the failed save would show up as a difference.
    const QStringList before =
        QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const TWriteFault fault : {TWriteFault::LastWrite, TWriteFault::Sync}) {
        QString out, err;
        // The fault is a state of this process. It works because Run executes the command here; a
        // process started with RunOndatool would not see it.
        SetWriteFault(fault);
        const int code = Run({"Tfm_params_progetto", riser, "project", "--save", target},
                             Answer({{QStringLiteral("EditAutore"), QStringLiteral("Io")}}), out, err);
        // Cleared before the first check, since a failed ASSERT leaves the test at once and the
        // fault would then hit the saves of later tests.
        SetWriteFault(TWriteFault::None);
        EXPECT_EQ(code, 1) << out.toStdString();
        // The whole text is compared, not a part of it, so a second message or a different cause
        // also fails. Both strings are new in each pass of the loop.
        EXPECT_EQ(err.toStdString(),
                  ("form: " + target + " cannot be written: '" + target + "': No space left on device\n")
                      .toStdString());
        // The same QFile object is opened again in each pass, so it must be closed after reading
        // or the next open would fail.
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the old project"));
        old.close();
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(FormToolTest, TheAntennaKeepsItsIntermodulationAndAnnullaChangesNothing) {
    const QString riser = Saved("riser.json");
    QString out, err;
    // An empty map types nothing and just presses OK, which tests the way of the values from the
    // project into the dialog and back.
    ASSERT_EQ(Run({"Tfm_params_sorgente", riser, "D1"}, Answer({}), out, err), 0) << err.toStdString();
    // Keeps all that follows the first "after:  ", with its two spaces; the comparison below then
    // cuts both parts at the end of their first line. From "before: X" and "after:  X" on two
    // lines, X is compared with X.
    const QString after = out.section(QStringLiteral("after:  "), 1);
    EXPECT_TRUE(after.contains(QStringLiteral("\"CsoTV\":66"))) << out.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("\"CtbTV\":64"))) << out.toStdString();
    EXPECT_EQ(out.section(QStringLiteral("before: "), 1).section(QLatin1Char('\n'), 0, 0),
              after.section(QLatin1Char('\n'), 0, 0))
        << "confirmed unchanged, the source is as it was";

    out.clear();
    const QString kept = Path("kept.qmx");
    // The value is typed and then abandoned with Annulla. Code 3 tells a cancelled form from a
    // refused one, and the file named by --save must not appear.
    EXPECT_EQ(Run({"Tfm_params_amplificatore", riser, "D2", "--save", kept},
                  Answer({{QStringLiteral("S0/EditGuadagno"), QStringLiteral("30")}}, false), out, err),
              3);
    EXPECT_TRUE(out.contains(QStringLiteral("cancelled: nothing changed")));
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(FormToolTest, TheProjectsOwnFormsRunItsCommandsAndTheSettingsTheirs) {
    const QString riser = Saved("riser.json");
    const QString edited = Path("riser-props.qmx");
    QString out, err;
    ASSERT_EQ(Run({"Tfm_params_progetto", riser, "project", "--save", edited},
                  Answer({{QStringLiteral("EditAutore"), QStringLiteral("Io")},
                          {QStringLiteral("EditRelease"), QStringLiteral("2b")}}),
                  out, err),
              0)
        << err.toStdString();
    // The edited file is read back by another process, so both values must have gone through the
    // saved project.
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), edited}, DataDir);
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("release '2b', author 'Io'"))) << dump.Out.toStdString();

    // The settings' forms: the general financial parameters taken; the options saved in the
    // settings store and shown again next time.
    out.clear();
    ASSERT_EQ(Run({"Tfm_params_finanziari", "--settings"}, Answer({{QStringLiteral("edIVA1"), QStringLiteral("10")}}),
                  out, err),
              0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("taken and saved"))) << out.toStdString();
    // The company name is on the second page of the options, index 1, so that page is turned up
    // before Answer shows the dialog and types into the field.
    const auto company = [](TFormSession& session) {
        auto* pages = session.Dialog().findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        if (pages) pages->setCurrentIndex(1);
        return Answer({{QStringLiteral("edRagioneSociale"), QStringLiteral("Antenne Srl")}})(session);
    };
    ASSERT_EQ(Run({"Tfm_params_ondaschema", "--settings"}, company, out, err), 0) << err.toStdString();
    QString shown;
    // Reads the field without showing the dialog, which works because the session fills it
    // beforehand. Returning ModalResultCancel ends the command with code 3 and leaves the settings
    // as the previous run saved them.
    const auto look = [&shown](TFormSession& session) {
        if (auto* edit = qobject_cast<QLineEdit*>(session.Dialog().Control(QStringLiteral("edRagioneSociale"))))
            shown = edit->text();
        return ModalResultCancel;
    };
    EXPECT_EQ(Run({"Tfm_params_ondaschema", "--settings"}, look, out, err), 3);
    EXPECT_EQ(shown, QStringLiteral("Antenne Srl"));

    // Code 1 is for a sound command whose target does not show that form; code 2 is for arguments
    // that contradict each other, here a project file together with --settings.
    const struct {
        QStringList Args;
        int Exit;
        const char* Says;
    } refused[] = {
        {{"Tfm_params_cavo", riser, "project"}, 1, "the project shows no Tfm_params_cavo"},
        {{"Tfm_params_cavo", "--settings"}, 1, "the settings show no Tfm_params_cavo"},
        {{"Tfm_params_finanziari", riser, "--settings"}, 2, "usage"},
    };
    for (const auto& c : refused) {
        // The process takes "form" as its first argument, while the same list passed to Run starts
        // with the name of the form.
        const TToolRun run = RunOndatool(QStringList{QStringLiteral("form")} + c.Args, DataDir);
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Says << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << c.Says << ": " << run.Err.toStdString();
    }
}

TEST_F(FormToolTest, AnOverrideAppliedInThePriceFormIsSavedWithTheProject) {
    const QString riser = Saved("riser.json");
    const QString edited = Path("riser-prices.qmx");
    // The project's articles in use, the first one selected, purchase price 12 applied.
    const auto apply = [](TFormSession& session) {
        TFormDialog& dialog = session.Dialog();
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* projectOnly = qobject_cast<QCheckBox*>(dialog.Control(QStringLiteral("ckArticoliProgetto")));
        EXPECT_TRUE(projectOnly && projectOnly->isEnabled());
        // Ticked before the grid is read, since the choice decides which articles the rows show;
        // row 0 is then an article the project uses.
        if (projectOnly) projectOnly->setChecked(true);
        auto* grid = qobject_cast<QTableWidget*>(dialog.Control(QStringLiteral("sgPrezzi")));
        if (!grid || grid->rowCount() < 1) return ModalResultCancel;
        grid->selectRow(0);
        auto* edit = qobject_cast<QLineEdit*>(dialog.Control(QStringLiteral("edPrezzoAcquisto")));
        if (!edit) return ModalResultCancel;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12"));
        // The question of "Applica", answered Yes once its box is up.
        std::function<void()> answerYes;
        // The box runs its own event loop inside the click on ImpostaButton, so code after that
        // click cannot answer it. This function looks for the active box and, when none is up yet,
        // tries again after 10 ms. It captures itself by reference in order to pass itself to the
        // timer.
        answerYes = [&answerYes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answerYes);
                return;
            }
            box->button(QMessageBox::Yes)->click();
        };
        // Must be queued before the click: once the box is open, the click does not return until
        // somebody answers.
        QTimer::singleShot(0, answerYes);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(QStringLiteral("ImpostaButton"))), Qt::LeftButton);
        // The override was applied by the previous button; OK then closes the form so that the
        // command saves the project.
        QTest::mouseClick(dialog.OKButton(), Qt::LeftButton);
        session.WriteAnswer();
        return dialog.result() == QDialog::Accepted ? ModalResultOk : ModalResultCancel;
    };
    QString out, err;
    ASSERT_EQ(Run({"Tfm_prezzi_prodotto", riser, "project", "--save", edited}, apply, out, err), 0)
        << err.toStdString() << out.toStdString();
    // The purchase price is looked for in a dump of the saved file, which shows that the override
    // travels with the project and not just with the library in memory.
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), edited}, DataDir);
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("price overrides:"))) << dump.Out.toStdString();
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("purchase '12'"))) << dump.Out.toStdString();
}

// Chooses in each combo the first row that starts with the text (or, for a text after "=",
// types that text), lets more do its part, then OK (or Annulla).
std::function<int(TFormSession&)> Choose(std::vector<std::pair<QString, QString>> combos,
                                         std::function<void(TFormDialog&)> more = {}, bool ok = true) {
    // The pairs and the extra step are copied, as the function runs after Choose has returned.
    // They are kept in a vector so the combos are set in the order given, which counts when one
    // choice affects the next list.
    return [combos, more, ok](TFormSession& session) {
        return Drive(
            session,
            [&](TFormDialog& dialog) {
                for (const auto& [name, text] : combos) {
                    auto* combo = qobject_cast<QComboBox*>(dialog.Control(name));
                    EXPECT_NE(combo, nullptr) << name.toStdString();
                    if (!combo) continue;
                    // The text after the sign is typed as it is, so "=CX 5" enters CX 5 without
                    // choosing a row. The combo must be editable, because otherwise it has no line
                    // edit.
                    if (text.startsWith(QLatin1Char('='))) {
                        combo->lineEdit()->clear();
                        QTest::keyClicks(combo->lineEdit(), text.mid(1));
                        continue;
                    }
                    // The loop ends at the first match. Tests end the text with a space so that
                    // "CX 5 " cannot match an article such as CX 50. With no match the row stays
                    // -1, the check fails and the combo is left without a choice.
                    int row = -1;
                    for (int i = 0; i < combo->count() && row < 0; ++i)
                        if (combo->itemText(i).startsWith(text)) row = i;
                    EXPECT_GE(row, 0) << text.toStdString();
                    combo->setCurrentIndex(row);
                }
                // Runs after the combos are set and before the button is pressed; an empty
                // function is skipped.
                if (more) more(dialog);
            },
            ok);
    };
}

// The cables of the project's dump by article code.
std::map<QString, int> CableCodes(const QString& file) {
    const TToolRun dump = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), file}, DataDir);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    std::map<QString, int> codes;
    // The second word of the trimmed line is the code: "cable CAV-5 (TCavo" counts one for CAV-5.
    // The class name in the condition keeps out other lines that happen to begin with "cable". A
    // code seen for the first time starts from zero.
    for (const QString& line : dump.Out.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("cable ")) && line.contains(QLatin1String("(TCavo")))
            ++codes[line.trimmed().section(QLatin1Char(' '), 1, 1)];
    return codes;
}

TEST_F(FormToolTest, TheCableSubstitutionReplacesAnArticleOnTheFirstSheet) {
    const QString riser = Saved("riser.json");
    const QString edited = Path("riser-cx10.qmx");
    QString out, err;
    // The ASSERT is allowed here because the lambda returns nothing; it leaves the lambda alone,
    // and Drive still presses the button. The cast to QAbstractButton accepts a radio button as
    // well as a check box.
    const auto onSheet = [](TFormDialog& dialog) {
        auto* sheet = qobject_cast<QAbstractButton*>(dialog.Control(QStringLiteral("TipoSostituzione1")));
        ASSERT_NE(sheet, nullptr);
        sheet->setChecked(true);
    };
    ASSERT_EQ(Run({"Tfm_sostituzionecavo", riser, "--save", edited},
                  Choose({{"ComboCavi", "Cavo coassiale CX 5 "}, {"ComboSostituti", "Cavo coassiale CX 10 "}},
                         onSheet),
                  out, err),
              0)
        << err.toStdString() << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("taken"))) << out.toStdString();
    // The 7 cables of CAV-5 join the 5 of CAV-10, which makes 12, and CAV-5 is no longer a key.
    // Comparing whole maps also shows that no cable was lost.
    EXPECT_EQ(CableCodes(riser), (std::map<QString, int>{{"CAV-10", 5}, {"CAV-5", 7}}));
    EXPECT_EQ(CableCodes(edited), (std::map<QString, int>{{"CAV-10", 12}}));

    // A text that is no row replaces nothing; Annulla neither.
    EXPECT_EQ(Run({"Tfm_sostituzionecavo", riser}, Choose({{"ComboCavi", "=CX 5"}}, onSheet), out, err), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("the answer was refused: nothing changed"))) << out.toStdString();
    const QString kept = Path("kept.qmx");
    EXPECT_EQ(Run({"Tfm_sostituzionecavo", riser, "--save", kept}, Choose({}, {}, false), out, err), 3);
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(FormToolTest, TheSearchesPrintTheArticleChosenAndTheLibrarySheetOpensByGuid) {
    const QString riser = Saved("riser.json");
    QString out, err;
    // A search changes nothing in the project, so there is no --save and the result is the line
    // printed.
    ASSERT_EQ(Run({"Tfm_CercaDispositivoLibreria", riser},
                  Choose({{"ComboDispositivi", "Derivatore DR 214 "}}), out, err),
              0)
        << err.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("chosen: device DER-214 'Derivatore DR 214' of 'Catalogo Veltrano'")))
        << out.toStdString();
    out.clear();
    // OK with a text that matches no row closes the form, but there is no article to report: row
    // -1 and exit code 1, different from the 3 of Annulla.
    ASSERT_EQ(Run({"Tfm_CercaArticoloLibreria", riser}, Choose({{"ComboArticoli", "=CX 68"}}), out, err), 1)
        << "a text that is no row chooses nothing";
    EXPECT_TRUE(out.contains(QStringLiteral("chosen: nothing, row -1"))) << out.toStdString();
    out.clear();
    ASSERT_EQ(Run({"Tfm_CercaArticoloLibreria", riser}, Choose({{"ComboArticoli", "Cavo coassiale CX 68 "}}),
                  out, err),
              0);
    EXPECT_TRUE(
        out.contains(QStringLiteral("chosen: cable CAV-68 'Cavo coassiale CX 68' of 'Catalogo Veltrano'")))
        << out.toStdString();

    out.clear();
    QString currency;
    // The label is read before the form is closed, then an empty Choose presses OK and touches no
    // combo.
    const auto look = [&currency](TFormSession& session) {
        if (auto* label = qobject_cast<QLabel*>(session.Dialog().Control(QStringLiteral("Valuta"))))
            currency = label->text();
        return Choose({})(session);
    };
    ASSERT_EQ(Run({"Tfm_scheda_libreria", riser, "{C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}"}, look, out, err),
              0)
        << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("library 'Catalogo Veltrano' {C3A79CD0"))) << out.toStdString();
    EXPECT_EQ(currency, QStringLiteral("EUR (Euro)"));
    const TToolRun unknown = RunOndatool(
        {"form", "Tfm_scheda_libreria", riser, "{00000000-0000-0000-0000-000000000000}"}, DataDir);
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_TRUE(unknown.Err.contains(QStringLiteral("sees no library"))) << unknown.Err.toStdString();
}

// The fuzz target of form data picks a seed's form by its first byte, the index of the form
// among the forms with data: a form added moves the others, and each seed must still pick the
// form its file is named after (NAME.bin or NAME_N.seed).
TEST(FormDataSeeds, EachSeedPicksTheFormItIsNamedAfter) {
    const QStringList forms = FormsWithData();
    const QDir seeds(QStringLiteral(ONDA_FORM_SEEDS_DIR));
    const QStringList files = seeds.entryList(QDir::Files);
    // An empty or wrong folder would otherwise pass, as the loop would have nothing to check.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        QString form = file.section(QLatin1Char('.'), 0, 0);
        // Files ending in .seed carry a number that is no part of the form's name:
        // "Tfm_params_cavo_2" loses its last piece and leaves "Tfm_params_cavo". A .bin name is
        // used whole up to the first dot.
        if (file.endsWith(QLatin1String(".seed"))) form = form.section(QLatin1Char('_'), 0, -2);
        QFile seed(seeds.filePath(file));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = seed.read(1);
        ASSERT_EQ(bytes.size(), 1) << file.toStdString();
        // The cast to unsigned keeps bytes from 128 up from giving a negative index, and the
        // remainder brings each byte into the list. With 20 forms, for example, bytes 3 and 23
        // both pick index 3.
        const int index = static_cast<unsigned char>(bytes[0]) % static_cast<int>(forms.size());
        // The message gives the index to write into the seed; it is -1 when the name is not among
        // the forms with data.
        EXPECT_EQ(forms[index], form) << file.toStdString() << ": its first byte should be " << forms.indexOf(form);
    }
}

TEST_F(FormToolTest, DataFillsTheContractAndTheAnswerComesBackAsJson) {
    const QString data = WriteJson("rx.json", {{"Cso", 60}, {"CancelAllowed", true}});
    QString out, err;
    // The decimal comma is what a user types in this dialog, while the JSON answer carries the
    // number 62.5. Out is parsed whole, so the command must print nothing besides the object.
    ASSERT_EQ(Run({"Tfm_params_rxottico", "--data", data}, Answer({{"edCSO", "62,5"}}), out, err), 0)
        << err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(answer.value(QStringLiteral("Cso")).toDouble(), 62.5);
    // Ctb is neither in the data nor typed, so its value shows that fields left out are filled by
    // the contract and also returned.
    EXPECT_EQ(answer.value(QStringLiteral("Ctb")).toDouble(), 9999999);
}

TEST_F(FormToolTest, RefusalsSayWhatIsWrong) {
    const QString riser = Saved("riser.json");
    // The JSON files are written while the table is built, before the first process starts, so
    // each needs a name of its own. Code 2 stands for a form that does not exist; a target or data
    // that cannot be used gives 1.
    const struct {
        QStringList Args;
        int Exit;
        const char* Says;
    } cases[] = {
        {{"Tfm_params_nessuno", riser, "D2"}, 2, "no form Tfm_params_nessuno"},
        // A file alone names the project's own command of the form.
        {{"Tfm_params_amplificatore", riser}, 1, "the project shows no Tfm_params_amplificatore of its own"},
        {{"Tfm_params_amplificatore", riser, "D99"}, 1, "has no device D99"},
        {{"Tfm_params_amplificatore", riser, "D3"}, 1, "D3 asks for no form when edited"},
        {{"Tfm_params_sorgente", riser, "D2"},
         1,
         "D2 asks for Tfm_params_amplificatore, not Tfm_params_sorgente"},
        {{"Tfm_params_cavo", riser, "D3.2"}, 1, "has no port D3.2"},
        {{"Tfm_params_cavo", riser, "D8.2"}, 1, "no cable at D8.2"},
        {{"Tfm_params_testpoint", riser, "Piano 9"}, 1, "has no test point Piano 9"},
        {{"Tfm_params_amplificatore", Path("none.qmx"), "D2"}, 1, "cannot be opened"},
        {{"Tfm_params_rxottico", "--data", Path("none.json")}, 1, "none.json' does not exist"},
        {{"Tfm_params_rxottico", "--data", WriteJson("bad.json", {{"Cso", "sessanta"}})},
         1,
         "Tfm_params_rxottico: \"Cso\" must be a number"},
        {{"Tfm_params_rxottico", "--data", WriteJson("odd.json", {{"Cs", 1}})},
         1,
         "the field \"Cs\" is not known"},
        // Values outside the windows of the dialog's fields, as the dialog's checks find them.
        {{"Tfm_params_rxottico", "--data", WriteJson("negative.json", {{"Cso", -1.5}})},
         1,
         "Tfm_params_rxottico: the form refuses the value of edCSO"},
        // Texts no field holds, symbols that are no picture.
        {{"Tfm_params_testpoint", "--data",
          WriteJson("long.json", {{"Name", QString(40000, QLatin1Char('x'))}})},
         1,
         "\"Name\" must be a text of at most 32767 characters"},
        {{"Tfm_params_miscelatore", "--data", WriteJson("nobase64.json", {{"Symbol", "*not base64*"}})},
         1,
         "\"Symbol\" must be base64 text"},
        {{"Tfm_params_miscelatore", "--data", WriteJson("nosymbol.json", {{"Symbol", "AAECAwQFBgc="}})},
         1,
         "\"Symbol\" must be a picture (an enhanced metafile) that is not damaged"},
    };
    for (const auto& c : cases) {
        // None of these cases reaches a dialog, so they can run as a separate process without
        // anyone to answer it.
        const TToolRun run = RunOndatool(QStringList{QStringLiteral("form")} + c.Args, DataDir);
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Says << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << c.Says << ": " << run.Err.toStdString();
    }
}

TEST_F(FormToolTest, ShotRendersTheFilledForm) {
    const QString two = Saved("two-sheets.json");
    const struct {
        QStringList Args;
        const char* Target; // what the command says it opened the form on
    } cases[] = {{{"Tfm_params_modulatore", two, "D2"}, "D2 MOD-AV"},
                 {{"Tfm_params_sorgente", two, "D1"}, "D1 SRC-T01"},
                 {{"Tfm_params_cavo", two, "D5.2"}, "cable at D5.2"},
                 {{"Tfm_scheda_dispositivo", two, "D5.2"}, "cable at D5.2"},
                 {{"Tfm_scheda_dispositivo", two, "D5"}, "D5 AMP-TS2"},
                 {{"Tfm_params_pettine", two, "D8", "--new"}, "new TPettineCavoMultiplo of PET-C"},
                 {{"Tfm_params_rxottico", "--data", WriteJson("rx.json", {{"Cso", 60}})}, "wrote"},
                 // A name left empty is the user's to type in the dialog: the data is taken.
                 {{"Tfm_params_testpoint", "--data", WriteJson("tp.json", {})}, "wrote"}};
    for (const auto& c : cases) {
        const QString png = Path("shot.png");
        // All cases share one file name. Without the removal, a case that wrote nothing would be
        // judged on the picture of the case before it.
        QFile::remove(png);
        const TToolRun run =
            RunOndatool(QStringList{QStringLiteral("form")} + c.Args + QStringList{"--shot", png}, DataDir);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // With a project the output opens with the target; with --data there is no target, so it
        // opens directly with the "wrote" line.
        EXPECT_TRUE(run.Out.startsWith(QLatin1String(c.Target))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("wrote ") + png)) << run.Out.toStdString();
        // A missing or unreadable file gives a null image with width and height 0, so the size
        // checks below also prove that the picture can be loaded.
        const QImage image(png);
        EXPECT_GT(image.width(), 150) << c.Args.join(' ').toStdString();
        EXPECT_GT(image.height(), 60) << c.Args.join(' ').toStdString();
    }
}

} // namespace

// ---- the wizards of opening and updating a project

namespace {

// Clicks the button of the dialog as a user would.
void ClickButton(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
    // A failure here returns from the helper and not from the test, so the caller continues and
    // fails later on the dialog's result.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers Yes to the message box that opens next.
void YesToNextMessage() {
    // Call it before the click that opens the box, because that click blocks until the box is
    // answered. When no box is active the function queues itself again; each attempt is a new
    // timer event, so the stack does not grow while it waits.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
        else
            YesToNextMessage();
    });
}

// The devices and cables of the project file as "project dump" counts them.
QString DumpOf(const QString& file) {
    const TToolRun run = RunOndatool({QStringLiteral("project"), QStringLiteral("dump"), file}, DataDir);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return run.Out;
}

} // namespace

// The fixtures: the house's project saved after its tap and splitter items changed their article
// in memory (MODIFIED.qmx: both are modified articles against the shipped catalogue); and saved
// as a project of another nation (FOREIGN.qmx) whose splitter had another list price (a kept
// price), whose terminator is an article of its own, with an additional product, two labour items
// and a frozen copy of its sheet. With ONDA_KEEP_FIXTURES naming a folder they are copied there.
TEST_F(FormToolTest, TheWizardsOfOpeningAndUpdatingAProjectRunOnTheirFixtures) {
    const QString house = Saved("house.json");
    const QString modified = Path("MODIFIED.qmx");
    const QString foreign = Path("FOREIGN.qmx");
    {
        // The block closes the opened project before the wizards work on the saved files, and its
        // changes to the library stay in memory.
        TOpenedProject opened;
        QString text;
        QTextStream errors(&text);
        ASSERT_TRUE(OpenProjectFile(QStringLiteral("test"), house, opened, errors, true)) << text.toStdString();
        TLibreria& main = *opened.Libraries.GetMainLibrary();
        // The article text differs just while MODIFIED.qmx is being saved. The suffix has 7
        // characters, counting its leading space, and chop(7) below takes off exactly those;
        // change both together.
        for (const char* code : {"DER-210", "PAR-2"})
            main.FindDevice(QLatin1String(code))->Article += QStringLiteral(" (2019)");
        ASSERT_TRUE(opened.Project->SaveToFile(modified));
        for (const char* code : {"DER-210", "PAR-2"})
            main.FindDevice(QLatin1String(code))->Article.chop(7);

        TProgettoFile& p = *opened.Project;
        main.FindDevice(QStringLiteral("PAR-2"))->ListPrice += 5;
        // The library entry and the devices placed on the sheets are renamed alike, so that the
        // devices still find their article under the new code.
        main.FindDevice(QStringLiteral("TER-75"))->Code = QStringLiteral("TER-75-OLD");
        for (TDispositivo* device : p.GetUnfrozenDevices())
            if (device->Code == QLatin1String("TER-75")) device->Code = QStringLiteral("TER-75-OLD");
        // Code and library Guid together say which article the override belongs to. The list takes
        // over ownership, so the pointer must not be used after the move.
        auto override = std::make_unique<TPrezziProdotto>();
        override->Code = QStringLiteral("PAR-2");
        override->Library = main.Guid;
        override->ListDiscount = QStringLiteral("10");
        p.PriceList().AddPrice(std::move(override));
        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->Code = QStringLiteral("PALO");
        product->Article = QStringLiteral("Palo 3 m");
        product->ShortDescription = QStringLiteral("Palo zincato 3 m");
        product->ListPrice = QStringLiteral("40");
        p.CustomProducts().AdditionalProducts.Add(std::move(product));
        for (const char* labour : {"Posa", "Collaudo"}) {
            auto item = std::make_unique<TManodopera>();
            item->ShortDescription = QLatin1String(labour);
            item->HourlyRate = QStringLiteral("28");
            p.CustomProducts().Labour.Add(std::move(item));
        }
        // Made after the changes above, so the frozen sheet holds them too. The date is fixed, so
        // the fixture does not depend on the day of the run.
        p.CreateFrozenCopy(p.Groups().Item(0).Sheets().Item(0), QDate(2025, 6, 1));
        p.InstallationNation = QStringLiteral("FR");
        ASSERT_TRUE(p.SaveToFile(foreign));
    }
    if (const QString keep = qEnvironmentVariable("ONDA_KEEP_FIXTURES"); !keep.isEmpty())
        for (const QString& file : {modified, foreign}) {
            const QString target = QDir(keep).filePath(QFileInfo(file).fileName());
            // QFile::copy does not overwrite an existing file, so the copy of an earlier run has
            // to go first.
            QFile::remove(target);
            QFile::copy(file, target);
        }

    // The nation wizard of opening FOREIGN.qmx, walked to "Fine": the prices of the other nation
    // gone from the saved project.
    QString out, err;
    QStringList pages;
    const auto walk = [&pages](TFormSession& session) {
        TFormDialog& dialog = session.Dialog();
        dialog.show();
        // The limit of 7 steps keeps a wizard that never closes from hanging the test, and the
        // visibility check stops the clicks once it has closed. Each description is read before
        // the click that leaves its page.
        for (int step = 0; step < 7 && dialog.isVisible(); ++step) {
            pages.append(dialog.findChild<QLabel*>(QStringLiteral("lbDescrizione"))->text());
            ClickButton(dialog, "AvantiButton");
        }
        session.WriteAnswer();
        return dialog.result() == QDialog::Accepted ? ModalResultOk : ModalResultCancel;
    };
    const QString updated = Path("updated.qmx");
    ASSERT_EQ(Run({"Tfm_upgrade_nazione", foreign, "--save", updated}, walk, out, err), 0) << err.toStdString();
    // Seven descriptions along with exit code 0 mean that the seventh click was the one that
    // confirmed the wizard.
    EXPECT_EQ(pages.size(), 7);
    EXPECT_TRUE(out.contains(QStringLiteral("wrote ") + updated)) << out.toStdString();
    {
        TOpenedProject opened;
        QString text;
        QTextStream errors(&text);
        ASSERT_TRUE(OpenProjectFile(QStringLiteral("test"), updated, opened, errors)) << text.toStdString();
        const TProgettoFile& p = *opened.Project;
        EXPECT_NE(p.InstallationNation, QStringLiteral("FR"));
        // Overrides are removed as entries, while additional products and labour keep their
        // entries and have their prices set to "0". Item 1 is the second labour item, which shows
        // that the change does not stop at the first.
        EXPECT_EQ(p.PriceList().Count(), 0);
        EXPECT_EQ(p.CustomProducts().AdditionalProducts.Item(0).ListPrice, QStringLiteral("0"));
        EXPECT_EQ(p.CustomProducts().Labour.Item(1).HourlyRate, QStringLiteral("0"));
        ASSERT_NE(p.ProjectLibrary(), nullptr);
        EXPECT_EQ(p.ProjectLibrary()->FindDevice(QStringLiteral("TER-75-OLD"))->ListPrice, 0);
    }

    // The notice of opening MODIFIED.qmx lists its two modified articles.
    int rows = -1;
    const auto notice = [&rows](TFormSession& session) {
        if (auto* list = session.Dialog().findChild<QTreeWidget*>(QStringLiteral("ListProdotti")))
            rows = list->topLevelItemCount();
        return ModalResultOk;
    };
    ASSERT_EQ(Run({"Tfm_prodotti_extra", modified}, notice, out, err), 0) << err.toStdString();
    EXPECT_EQ(rows, 2);

    // The obsolete products wizard on MODIFIED.qmx: the tap ticked and confirmed leaves the sheet.
    const auto removeTap = [](TFormSession& session) {
        TFormDialog& dialog = session.Dialog();
        dialog.show();
        ClickButton(dialog, "AvantiButton");
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListProdotti"));
        for (int row = 0; list && row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(1) == QLatin1String("DER-210"))
                list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        // Queued before the second click, which does not return until its message box has been
        // answered.
        YesToNextMessage();
        ClickButton(dialog, "AvantiButton");
        ClickButton(dialog, "AvantiButton");
        session.WriteAnswer();
        return dialog.result() == QDialog::Accepted ? ModalResultOk : ModalResultCancel;
    };
    const QString cleaned = Path("cleaned.qmx");
    ASSERT_EQ(Run({"Tfm_upgrade_prodotti_extra", modified, "--save", cleaned}, removeTap, out, err), 0)
        << err.toStdString();
    // The tap is first shown to be in the input, so its absence from the cleaned file is the
    // wizard's work. PAR-2 was listed but not ticked and therefore has to stay.
    EXPECT_TRUE(DumpOf(modified).contains(QStringLiteral("DER-210")));
    EXPECT_FALSE(DumpOf(cleaned).contains(QStringLiteral("DER-210"))) << DumpOf(cleaned).toStdString();
    EXPECT_TRUE(DumpOf(cleaned).contains(QStringLiteral("PAR-2")));
}
