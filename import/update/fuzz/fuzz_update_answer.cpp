// Any bytes as the answer of "checkversion", through every decision the state takes on it:
// what is offered, whether the library and the program are newer, whether an update is there,
// and what of it is shown and made a file name, which must stay one plain name and a short
// printable text. Downloads are never parsed, so this is all an answer reaches.

#include "StatoUpgrade.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
        const QString name = ProgramInstallerName(state.OfferedVersion, state.OfferedBuild);
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
            name.startsWith(QLatin1Char('.')))
            std::abort();
        for (const QString& text : {state.OfferedVersion, state.OfferedBuild}) {
            const QString shown = ShownText(text);
            if (shown.toUcs4().size() > MaxShownChars) std::abort();
            for (const uint code : shown.toUcs4())
                if (!QChar::isPrint(char32_t(code))) std::abort();
        }
    }
    return 0;
}
