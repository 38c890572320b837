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

// For the leak check of the sanitizer build: the system's resolver keeps a few bytes in each of
// Qt's host lookup threads (a name that does not exist is looked up), freed only when that
// thread ends, which can come after the check at exit. Nothing of ours is passed over.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__res_context_send\n";
}
