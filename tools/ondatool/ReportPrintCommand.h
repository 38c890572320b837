#pragma once
// The print and dump modes of "ondatool report" (cmd_report_print.cpp).

#include <QString>
#include <QStringList>
#include <QTextStream>

int ReportPrintCommand(const QString& mode, const QStringList& args, QTextStream& out, QTextStream& err);
// Registers the program's Qt report forms (the print and cancel dialogs).
void RegisterToolReportForms();
