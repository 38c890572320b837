/*
 * Drives a print progress dialog: repeated text is ignored, events included, and FCancelled, set
 * before OnCancel, makes cancelling happen once.
 */
#include "CancelDialog.h"

#include "ReportEvents.h"

void TrpCancelDialog::SetStatusText(const QString& text) {
    if (text == FStatusText) return;
    FStatusText = text;
    if (OnStatusTextChanged) OnStatusTextChanged();
    ProcessReportEvents();
}

void TrpCancelDialog::Cancel() {
    if (!AllowCancel || FCancelled) return;
    FCancelled = true;
    if (OnCancel) OnCancel();
}
