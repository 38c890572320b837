/*
 * Runs the hook when one is set, otherwise Qt's event loop, and drops nested calls.
 */
#include "ReportEvents.h"

#include <QCoreApplication>

namespace {

std::function<void()>& Pump() {
    static std::function<void()> pump;
    return pump;
}

} // namespace

void ProcessReportEvents() {
    static bool running = false;
    if (running) return;
    running = true;
    // The destructor clears the flag even when the pump throws; otherwise every later call would
    // return at once.
    struct TDone {
        ~TDone() { running = false; }
    } done;
    if (Pump()) Pump()();
    else if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void SetReportEventPump(std::function<void()> pump) {
    Pump() = std::move(pump);
}
