// What every fuzz target of the drawing component shares: the GUI application that texts
// need, on no display, and the leak report's exceptions.

#include "DrawingFuzz.h"

#include "Drawing.h"
#include "FigureTestHost.h"

#include <cstdlib>

// Font look-ups keep fontconfig's caches for the life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureGuiApplication();
    return 0;
}

TPCDrawing& HeadlessDrawing() {
    static TPCDrawing* drawing = [] {
        auto* d = new TPCDrawing;
        d->SetPaintDeferred(true);
        return d;
    }();
    return *drawing;
}
