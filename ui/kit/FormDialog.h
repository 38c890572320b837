#pragma once
// The view of a parameter form over its model (FormModel.h): a dialog named after the form's
// class, with OKButton and AnnullaButton on PanelButton, its texts from the caption table and
// the rules every form keeps:
//   - the keys, by the form's TFormKeys: a dialog's Escape is its cancel (the title bar's
//     close) and Enter its default button OKButton, pressed from a field too; Enter on another
//     button presses that one. A form whose fields pass Enter to OKButton keeps Escape and the
//     default button, but Enter in a single-line field, a combo box or a spin box moves the
//     focus to OKButton and changes nothing. A device parameter form has no default button:
//     Enter neither in the fields nor on a button presses one, Escape closes nothing, and
//     Enter in a field moves the focus to OKButton; a focus moved so shows its frame, as one
//     moved by Tab does;
//   - the title bar acts as AnnullaButton, refused while cancel is not allowed (without a close
//     button then, Annulla disabled), always allowed on a read-only form (OK disabled, the
//     title followed by " (Sola lettura)");
//   - the exit checks of the model run when the focus leaves their control for another control
//     of the form, not when it goes to Annulla or OK, nor out of the form; OK runs them all and
//     the form's own checks first (the click comes after the focus left the field, so a value
//     that was refused is never confirmed nor lost); a refusal shows its message through the UI
//     services and puts the focus back.
// A derived form builds its controls, connects them to its model, then calls FinishForm. Its
// grids (QTableWidget) are made with one row, the fixed row the caption table writes the
// headings into; FinishForm moves them to the grid's header.

#include "FormModel.h"

#include <QDialog>

class QPushButton;

// How a form takes Escape and Enter.
enum class TFormKeys {
    Dialog,        // Escape cancels, Enter presses OKButton (from a field too)
    FieldsFocusOK, // Escape cancels; Enter in a field moves the focus to OKButton
    NoButtonKeys,  // neither key presses a button; Enter in a field moves the focus to OKButton
};

class TFormDialog : public QDialog {
    Q_OBJECT
public:
    TFormDialog(TFormModel& model, QWidget* parent);
    ~TFormDialog() override;

    TFormModel& Model() const { return FModel; }
    QPushButton* OKButton() const { return FOKButton; }
    QPushButton* AnnullaButton() const { return FAnnullaButton; }
    // The panel holding the two buttons, right-aligned.
    QWidget* ButtonPanel() const { return FPanelButton; }
    // The control of that name ("frame/control" for a control inside a frame); nullptr when
    // there is none.
    QWidget* Control(const QString& name) const;

    // Shows a refusal: its message box, then the focus to its control (its text selected).
    void ShowRefusal(const TRefusal& refusal);

    void done(int result) override;
    // The title bar (and any close asked of the dialog).
    void reject() override;

protected:
    // The texts, the title, the read-only and cancel look, the keyboard rule; the derived form
    // calls it last in its constructor.
    void FinishForm(TFormKeys keys = TFormKeys::Dialog);
    // Shows again what the model holds; the forms whose controls follow the model override it.
    virtual void Refresh() {}

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OKButtonClick();
    void AnnullaButtonClick();
    // Enter on the dialog (not in a field): the focused button of the form, else OKButton.
    void PressDefault();
    // The tab order: the controls as made, then the buttons; the focus on the first control.
    void ArrangeFocus();
    void FocusChanged(QWidget* old, QWidget* now);
    // The exit-checked control that holds the widget (itself or an inner part); empty for none.
    QString CheckedControlOf(QWidget* widget) const;

    TFormModel& FModel;
    QMetaObject::Connection FFocusConnection;
    QWidget* FPanelButton = nullptr;
    QPushButton* FOKButton = nullptr;
    QPushButton* FAnnullaButton = nullptr;
    bool FChecking = false;
    TFormKeys FKeys = TFormKeys::Dialog;
};
