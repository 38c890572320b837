#pragma once
// The one place where the report engine lets the user interface breathe while it prints:
// status texts and the cancel dialog process pending events through it, so that a press on
// the dialog's cancel button is seen between pages. A call made while one runs does nothing.

#include <functional>

// Processes pending events (Qt's event loop when an application exists, unless a hook is set).
void ProcessReportEvents();
// Replaces what ProcessReportEvents does (tests script it); an empty hook restores Qt's.
void SetReportEventPump(std::function<void()> pump);
