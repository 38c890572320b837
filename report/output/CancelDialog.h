#pragma once
// The model of the dialog a report shows while it prints: the progress text the output
// devices write, and a cancel button (usable when AllowCancel) whose press runs OnCancel.
// The Qt dialog (report/view) shows it.

#include <QString>
#include <functional>

class TrpCancelDialog {
public:
    virtual ~TrpCancelDialog() = default;

    const QString& StatusText() const { return FStatusText; }
    // Shows a new text and lets pending events through (a press on cancel among them).
    void SetStatusText(const QString& text);

    bool AllowCancel = true;
    // The press on the cancel button: runs OnCancel (when cancelling is allowed).
    void Cancel();
    bool Cancelled() const { return FCancelled; }
    std::function<void()> OnCancel;
    // Raised after the text changed (the view shows it).
    std::function<void()> OnStatusTextChanged;

private:
    QString FStatusText;
    bool FCancelled = false;
};
