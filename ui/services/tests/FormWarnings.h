#pragma once
// A form the UI services could not show (no dialog, or a contract of another type) fails the
// test that asked for it, unless the test expects it through a TExpectedFormWarnings.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace formwarnings {

class TExpectedFormWarnings;

inline TExpectedFormWarnings*& Expected() {
    static TExpectedFormWarnings* expected = nullptr;
    return expected;
}

// While alive, the warnings about forms are collected instead of failing the test.
class TExpectedFormWarnings {
public:
    TExpectedFormWarnings() : FOuter(Expected()) { Expected() = this; }
    ~TExpectedFormWarnings() { Expected() = FOuter; }
    TExpectedFormWarnings(const TExpectedFormWarnings&) = delete;
    TExpectedFormWarnings& operator=(const TExpectedFormWarnings&) = delete;
    QStringList Warnings;

private:
    TExpectedFormWarnings* FOuter;
};

inline QtMessageHandler& Previous() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

inline void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Form \""))) {
        if (Expected())
            Expected()->Warnings.append(message);
        else
            ADD_FAILURE() << message.toStdString();
        return;
    }
    if (Previous()) Previous()(type, context, message);
}

class TEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Previous() = qInstallMessageHandler(&Handler); }
    void TearDown() override { qInstallMessageHandler(Previous()); }
};

inline ::testing::Environment* const Installed = ::testing::AddGlobalTestEnvironment(new TEnvironment);

} // namespace formwarnings
