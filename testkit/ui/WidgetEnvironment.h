#pragma once
// The application the widget tests run in: a QApplication on the offscreen platform (unless
// QT_QPA_PLATFORM says otherwise), made before the first test and freed after the last. A test
// file includes this header once.

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace widgettests {

class TWidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "widget_tests";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QApplication> FApp;
};

inline const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TWidgetEnvironment);

} // namespace widgettests
