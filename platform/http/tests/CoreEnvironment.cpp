// The application object that event loops and sockets need, created once for the test binary.

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TCoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "network_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) FApp = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QCoreApplication> FApp;
};

const auto* const CoreEnvironment = ::testing::AddGlobalTestEnvironment(new TCoreEnvironment);

} // namespace
