#pragma once
// The program's UI services over Qt: message boxes, input boxes and the modal forms of the
// registry. A form is shown over the parent window; with the settings given, each form comes
// back where the user left it (its placement kept under its class name). No progress window
// stands over anything they show.

#include "UIServices.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class TFormRegistry;
class TImpostazioniGenerali;

class TQtUIServices : public TUIServices {
public:
    // None is owned; the registry and the settings must outlive the services.
    explicit TQtUIServices(const TFormRegistry& forms, QWidget* parent = nullptr,
                           TImpostazioniGenerali* placements = nullptr);

    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    // A dialog with the buttons in their fixed order (objects named "mbYes" ... "mbHelp"),
    // at the position asked for, if any.
    int MessageDialog(const TMessageDialog& dialog) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    // The registered form of the contract's name, filled from it. A name without a dialog, or a
    // contract of another type than the dialog's, shows nothing and is cancelled, with a
    // warning naming the form on the error output (UnshownFormWarning).
    int ShowForm(TFormData& form) override;
    // The platform's file dialogs over the parent window (over the modal window open, when one
    // is: a message or a file dialog asked for by a dialog stands over that dialog), with the
    // request's title, filter, folder, default extension and overwrite question.
    bool OpenFileDialog(TFileRequest& request) override;
    bool SaveFileDialog(TFileRequest& request) override;
    // The desktop's own program for the document (a path or an address).
    bool ShellOpen(const QString& document) override;

    void SetParent(QWidget* parent) { FParent = parent; }

private:
    // The window a message box or a file dialog stands over: the modal window shown, else the
    // parent.
    QWidget* DialogParent() const;

    const TFormRegistry& FForms;
    QWidget* FParent;
    TImpostazioniGenerali* FPlacements;
};

// A progress window (the work-in-progress form, the splash) is never seen over a modal form,
// message or file dialog: the services hide every visible one while they show such a modal and
// show them again when it closes.
void MarkProgressWindow(QWidget& window);
bool IsProgressWindow(const QWidget& window);
// A progress window hides because its work ended: a modal that hid it does not show it again.
void EndProgressWindow(QWidget& window);
// The progress windows shown now are hidden while the guard lives, then shown again (those that
// still exist and whose work goes on).
class TProgressWindowsHidden {
public:
    TProgressWindowsHidden();
    ~TProgressWindowsHidden();
    TProgressWindowsHidden(const TProgressWindowsHidden&) = delete;
    TProgressWindowsHidden& operator=(const TProgressWindowsHidden&) = delete;

private:
    std::vector<QPointer<QWidget>> FHidden;
};

// Why a form was not shown.
enum class TUnshownForm { NoDialog, OtherContract };
// The warning the services write when they cannot show a form: it begins with Form "<name>".
QString UnshownFormWarning(const QString& form, TUnshownForm why);
