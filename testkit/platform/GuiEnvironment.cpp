// The GUI application that fonts need, created once for the whole test binary.

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "platform_metafile_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) FApp = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QGuiApplication> FApp;
};

const auto* const GuiEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

} // namespace
