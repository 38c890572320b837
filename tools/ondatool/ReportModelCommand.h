#pragma once
// The model-demo mode of "ondatool report" (cmd_report_model.cpp).

#include <QTextStream>

// Builds the demonstration report in code and describes it; the exit code.
int ReportModelDemo(QTextStream& out);
