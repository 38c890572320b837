// Any bytes as the answer of "checkversion", through every decision the state takes on it:
// what is offered, whether the library and the program are newer, whether an update is there.
// Downloads are never parsed, so this is all an answer reaches.

#include "StatoUpgrade.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One state for every input: its private folder is made once.
    static TStatoUpgrade state(5);
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    state.ClearOffer();
    if (const auto offer = ParseCheckVersion(answer)) {
        state.TakeOffer(*offer);
        volatile bool decided = state.UpdateAvailable() || state.LibraryNewer() || state.ProgramNewer() ||
                                IsNewerProgram(state.OfferedVersion, state.OfferedBuild, state.Version, state.Build);
        (void)decided;
    }
    return 0;
}
