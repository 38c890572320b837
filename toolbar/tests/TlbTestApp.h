/*
 * Registers a global GoogleTest environment that creates one QApplication before the tests and
 * destroys it after them, on the offscreen platform unless QT_QPA_PLATFORM is already set.
 */
#pragma once
// The application every toolbar test runs in: widgets on the offscreen platform.

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

class TTlbTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps referring to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "toolbar_tests";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QApplication> FApp;
};

inline const auto* const TlbTestEnvironment = ::testing::AddGlobalTestEnvironment(new TTlbTestEnvironment);
