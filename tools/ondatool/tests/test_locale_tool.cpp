// "ondatool text" end to end: the tool run as a process over a data folder of its own.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the real tool in a child process and checks its exit code and exact output bytes. A test
// passes arguments to Run, which points ONDASCHEMA_DATA at the fixture's temporary folder and
// hands back the exit code and both streams. GoogleTest builds a new fixture for each test, so a
// message file written by one is not seen by another. A test that needs that file must write it
// before calling Run.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

class OndatoolText : public testing::Test {
protected:
    // A process that crashed yields -1, which no expected code equals. The wait is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    TRun Run(const QStringList& args) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ONDASCHEMA_DATA", FData.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ONDATOOL_PATH), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // Opened without text mode, so the bytes and their CRLF ends reach the disk unchanged. The
    // file closes on return, which flushes it before the tool starts.
    void WriteMessageFile(const QByteArray& bytes) const {
        QFile file(QDir(FData.path()).filePath("QMMS.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir FData;
};

struct TCase {
    QStringList Args;
    int ExitCode;
    QByteArray Out;
};

TEST_F(OndatoolText, PrintsTheBuiltInTexts) {
    // A well-formed number without a text gives a bare line end and code 0, even one too large for
    // 64 bits. Malformed numbers, unknown kinds and wrong argument counts give code 2 and nothing
    // on standard output.
    const TCase cases[] = {
        {{"text", "msg", "8"}, 0, "Formato del file non valido\n"},
        {{"text", "msg", "32"},
         0,
         "Attenzione, non \xC3\xA8 stato inserito nessun testo. Inserire un testo per continuare.\n"},
        {{"text", "msg", "35"}, 0, "Inserire un nome al collegamento\n"},
        {{"text", "cap", "21"}, 0, "Schema\n"},
        {{"text", "cap", "577"}, 0, " Legenda Range \n"},
        {{"text", "menu", "149"}, 0, "Import da QMCad1...\n"},
        {{"text", "msg", "308"}, 0, "\n"},
        {{"text", "cap", "764"}, 0, "\n"},
        {{"text", "menu", "150"}, 0, "\n"},
        {{"text", "menu", "99999999999999999999999"}, 0, "\n"},
        {{"text", "msg", "175"}, 0, "\n"},
        {{"text", "msg", "-1"}, 2, ""},
        {{"text", "msg", "+8"}, 2, ""},
        {{"text", "msg", "8x"}, 2, ""},
        {{"text", "msg", ""}, 2, ""},
        {{"text", "caption", "8"}, 2, ""},
        {{"text", "msg"}, 2, ""},
        {{"text", "msg", "8", "9"}, 2, ""},
        {{"text"}, 2, ""},
    };
    for (const TCase& c : cases) {
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode)
            << c.Args.join(' ').toStdString() << ": " << run.Err.toStdString();
        EXPECT_EQ(run.Out, c.Out) << c.Args.join(' ').toStdString();
    }
}

TEST_F(OndatoolText, ReadsTheMessageFileOfTheDataFolder) {
    // The single byte E8 in the file must come out as the UTF-8 pair C3 A8, and the quotes around
    // MSG8's value must be gone.
    WriteMessageFile("[messaggi progetto]\r\nMSG8=\"Bad format\"\r\n[Hint FmMain]\r\nMSG0=Nuovo \xE8\r\n"
                     "[Vari]\r\nOK Label=Okay\r\n");
    EXPECT_EQ(Run({"text", "msg", "8"}).Out, "Bad format\n");
    // MSG9 is not in the file, so the built-in text still answers: the file replaces single
    // entries, not the whole set.
    EXPECT_EQ(Run({"text", "msg", "9"}).Out, "Nessun Test-Point inserito nello schema\n");
    EXPECT_EQ(Run({"text", "cap", "0"}).Out, "Nuovo \xC3\xA8\n");
    const QList<QByteArray> vari = Run({"text", "vari"}).Out.split('\n');
    // ASSERT stops the test here on a short list, before the indexes below could run past its end.
    ASSERT_EQ(vari.size(), 45); // 44 lines and the empty rest after the last line end
    EXPECT_EQ(vari[0], "OK Label=Okay");
    EXPECT_EQ(vari[1], "Annulla Label=Annulla");
    EXPECT_EQ(vari[27], "Tipo Dispositivo 15=Connettore");
    EXPECT_EQ(vari[43], "Tipo PuntoContatto 7=Ingresso - Uscita");
}

} // namespace
