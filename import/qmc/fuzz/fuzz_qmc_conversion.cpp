// Arbitrary bytes as an older schema (".qmc"): the validation, then the whole conversion into a
// new project with sheet drawings over the tests' conversion library and main catalogue, both
// pages going on. A file that is not a whole schema must end in a refusal, never crash, hang or
// allocate without bound.

#include "QmcKit.h"

#include <cstddef>
#include <cstdint>

namespace {

qmckit::TQmcFixture& Fixture() {
    static qmckit::TQmcFixture* fixture = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new qmckit::TQmcFixture;
    }();
    return *fixture;
}

} // namespace

// Font look-ups keep fontconfig's caches for the life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qmckit::TQmcFixture& f = Fixture();
    TMemoryStream stream;
    stream.WriteBuffer(data, int64_t(size));
    stream.SetPosition(0);
    const bool valid = ValidateQmcFile(stream);
    // The validation leaves the stream where it found it.
    if (stream.Position() != 0) __builtin_trap();
    if (valid) {
        std::unique_ptr<TProgettoFile> project = f.NewProject();
        TQmcad1 converter(*project, *f.Conversion, stream);
        converter.Convert();
    }
    f.UI().Clear();
    return 0;
}
