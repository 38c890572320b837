#pragma once
// The developer tool run as a process by the command tests: over a data folder, under the
// offscreen platform, with any further environment variables; its exit code (-1 when it did
// not exit normally) and its two outputs. And the names of the tests a table of cases makes.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

struct TToolRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// program: another program to run in its place (a shell that gives the tool raw bytes).
inline TToolRun RunOndatool(const QStringList& args, const QString& dataDir,
                            const std::vector<std::pair<QString, QString>>& environment = {},
                            const QString& program = QStringLiteral(ONDATOOL_PATH)) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ONDASCHEMA_DATA"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The name of a table's case among parameterised tests: its place in the table, then its letters
// and digits, every other character "_".
inline std::string CaseName(size_t index, const std::string& what) {
    std::string name = std::to_string(index) + '_';
    for (const char c : what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
