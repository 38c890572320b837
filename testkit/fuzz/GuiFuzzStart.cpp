/*
 * Chooses the offscreen platform before building the application, because Qt reads the variable
 * during construction.
 */
#include "GuiFuzzStart.h"

#include <QGuiApplication>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

void StartFuzzGui(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
}
