#pragma once
// What every parameter form's model shares: the cancel rule, the read-only view, the checks that
// run when the focus leaves a control and those of OK, and the refusal a failed check gives.
//
// A form model reads its contract through the setters of its form, keeps what the form shows
// and edits (texts as typed, values, selections), answers the checks and writes the answer back
// into the contract through its getters. It knows no widget: its view pushes what the user
// types into it by the control's name and shows what it says.
//
// Life of a form: created cancelled, with cancel allowed; filled; OK runs every exit check in
// order, then the form's own checks, and only when none refuses is the form confirmed (no
// longer cancelled); Annulla and the title bar cancel, which is refused while cancel is not
// allowed, unless the form is read-only (its OK is disabled, so it can always be closed).

#include "UIServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A check that did not pass: the message to show (none: the focus only), its box kind and the
// control that takes the focus (none: the focus stays).
struct TRefusal {
    int Message = -1;
    TMsgKind Kind = TMsgKind::Warning;
    QString Focus;
    friend bool operator==(const TRefusal&, const TRefusal&) = default;
};
// No value: the check passed.
using TCheck = std::optional<TRefusal>;

// A refusal with a message box of the kind, the focus to the control.
TRefusal Refuse(int message, const QString& focus = QString(), TMsgKind kind = TMsgKind::Warning);
// A refusal that only puts the focus back.
TRefusal RefuseFocus(const QString& focus);

class TFormModel {
public:
    virtual ~TFormModel() = default;

    // The form's class name (FormNames.h).
    virtual QString FormClass() const = 0;

    // ---- the common pattern
    void SetCancelAllowed(bool allowed) { FCancelAllowed = allowed; }
    bool CancelAllowed() const { return FCancelAllowed; }
    void ShowReadOnly() { FReadOnly = true; }
    bool ReadOnly() const { return FReadOnly; }
    bool Cancelled() const { return FCancelled; }
    // What the title shows after the form's own title: " (Sola lettura)" on a read-only form.
    QString TitleSuffix() const;

    // A refusal met while the form was filled (the cable form without a fitting article): the
    // form is then not shown, its message is, and it ends cancelled.
    const TCheck& OpeningRefusal() const { return FOpeningRefusal; }

    // ---- checks
    // The controls whose exit check runs when the focus leaves them for another control of the
    // form (never for Annulla or the title bar), in the order OK runs them. A control inside a
    // frame is named "frame/control".
    virtual QStringList ExitChecked() const { return {}; }
    // The exit check of one of those controls.
    virtual TCheck ExitCheck(const QString& control) { return std::nullopt; }
    // Whether OK runs the exit checks before the form's own (a form whose own checks give the
    // messages the exit checks leave out says no).
    virtual bool OKRunsExitChecks() const { return true; }
    // OK: every exit check, then the form's own; the first refusal stops it. When none
    // refuses, the form is confirmed.
    TCheck OKButtonClick();
    // A message shown after OK's checks passed, before the form closes (none: -1).
    virtual int OKNotice() const { return -1; }
    // Annulla: the form is cancelled and closes.
    void AnnullaButtonClick() { FCancelled = true; }
    // Whether a close may happen now: not while the form is cancelled, cancel is not allowed
    // and the form is not read-only.
    bool FormClose() const { return !FCancelled || FCancelAllowed || FReadOnly; }

protected:
    // The checks of OK after the exit checks.
    virtual TCheck CheckOK() { return std::nullopt; }
    void SetOpeningRefusal(const TRefusal& refusal) { FOpeningRefusal = refusal; }

private:
    bool FCancelAllowed = true;
    bool FCancelled = true;
    bool FReadOnly = false;
    TCheck FOpeningRefusal;
};

// A name a form edits that must not be empty and, unless it is the name shown at opening, must
// be free.
class TEditedName {
public:
    // The name shown at opening.
    void Open(const QString& name) {
        FOpening = name;
        FName = name;
    }
    void Edited(const QString& name) { FName = name; }
    const QString& Name() const { return FName; }
    // emptyMessage for an empty name, usedMessage for a changed name that is not free; the focus
    // to the control.
    TCheck Check(const std::function<bool(const QString&)>& isFree, int emptyMessage, int usedMessage,
                 const QString& focus) const;

private:
    QString FOpening;
    QString FName;
};

// ---- texts shared by the forms

// The number of a field as typed: either decimal separator, blanks around; nothing otherwise.
std::optional<double> FieldNumber(const QString& text);
// The shortest text that reads back as the value, in the user's decimal separator.
QString ShortestText(double value);
// A typed amount (a price, a percentage): a number of at least 0 in the user's number format.
bool IsAmountText(const QString& text);
// An amount as it is kept: empty for a blank text, a number as the program writes numbers,
// any other text as typed.
QString StoredNumberText(const QString& text);
// A number with at most two decimals, no thousands separator (the grids' frequencies and levels).
QString TwoDecimals(double value);
