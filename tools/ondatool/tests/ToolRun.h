#pragma once
// The developer tool run as a process by the command tests: over a data folder, under the
// offscreen platform, with any further environment variables; its exit code (-1 when it did
// not exit normally) and its two outputs.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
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
