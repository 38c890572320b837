#pragma once
// The one way the model asks the user anything: messages, questions, input boxes and modal
// forms. The program installs the implementation that shows Qt dialogs; tests install a
// TScriptedUIServices that records each request and answers as the test says.

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

class TFormFields;

enum class TMsgKind { Information, Warning, Error, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

// Results of ShowForm.
constexpr int ModalResultOk = 1;
constexpr int ModalResultCancel = 2;

// The data of one modal form: its contract. Each form has a struct beside the model operation
// that shows it, holding what the form shows, the values it edits (plain values or copies,
// never a model object the form could change) and, where its checks need the model, callbacks
// that answer questions. The form writes its answer into the struct; the model checks the
// answer before it takes it. Contracts are plain and copyable.
class TFormData {
public:
    virtual ~TFormData() = default;
    // The class name of the form (a FormNames constant, beside the contract).
    virtual QString FormName() const = 0;
    // A copy of the contract as it stands.
    virtual std::unique_ptr<TFormData> Clone() const = 0;
    // Offers each field of the contract to the visitor, by name (FormFields.h). A contract
    // whose form takes no data has none.
    virtual void VisitFields(TFormFields& fields) {}

protected:
    TFormData() = default;
    TFormData(const TFormData&) = default;
    TFormData& operator=(const TFormData&) = default;
};

// Implements Clone for a contract TDerived (derived from TBase, itself a TFormData).
template <class TDerived, class TBase = TFormData> class TFormContract : public TBase {
public:
    std::unique_ptr<TFormData> Clone() const override {
        return std::make_unique<TDerived>(static_cast<const TDerived&>(*this));
    }
};

// An open- or save-file request: what the file dialog shows and, when the user picks a file,
// the chosen file.
struct TFileRequest {
    QString Title;
    // Pairs of a description and its patterns, separated by "|":
    // "Drawings|*.pwd|Pictures|*.bmp;*.emf".
    QString Filter;
    QString InitialDir;
    // Appended (with a dot) to a chosen name that has no extension; empty for none.
    QString DefaultExt;
    // Save: the user confirms before an existing file is replaced.
    bool OverwritePrompt = false;
    // The proposed file going in, the chosen file (a full path) coming out.
    QString FileName;
    // Open: the dialog previews the selected object template or picture.
    bool TemplatePreview = false;
};

// The buttons of a free message dialog, by their number; a dialog offers a set of them (bit n
// for button n).
enum TDialogButton { dbYes = 0, dbNo = 1, dbOK = 2, dbCancel = 3, dbAbort = 4, dbRetry = 5, dbIgnore = 6, dbAll = 7,
                     dbHelp = 10 };
// The modal result of a button: Yes 6, No 7, OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, All 8;
// Help 0 (it closes nothing of its own).
int DialogButtonResult(int button);
// The buttons of a set in their order of display.
QList<int> DialogButtons(unsigned buttons);

// A message dialog with any set of buttons: kind 0 warning, 1 error, 2 information,
// 3 confirmation, 4 custom (no icon); an optional position on the screen.
struct TMessageDialog {
    QString Text;
    int DialogType = 2;
    unsigned Buttons = 1u << dbOK;
    bool HasPosition = false;
    int X = 0;
    int Y = 0;
};

class TUIServices {
public:
    virtual ~TUIServices() = default;
    // Shows a message box of the kind with the buttons; returns the button pressed.
    virtual TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                  TMsgButtons buttons) = 0;
    // Shows a plain message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // Shows a message dialog with its set of buttons; returns the modal result of the button
    // pressed (DialogButtonResult). Without a dialog of their own, services answer as a
    // cautious user would: Cancel when offered, else No, else OK, else the first button.
    virtual int MessageDialog(const TMessageDialog& dialog);
    // Asks for a text, value giving the proposal and taking the answer; false when cancelled
    // (value then unchanged).
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
    // Shows the form form.FormName() modally, filled from the contract; the form writes its
    // answer into the contract. Returns ModalResultOk, ModalResultCancel or another result of
    // the form.
    virtual int ShowForm(TFormData& form) = 0;
    // Asks for a file to open / to save to; false when cancelled (the request's file name
    // then unchanged). Services without file dialogs cancel.
    virtual bool OpenFileDialog(TFileRequest& request) { return false; }
    virtual bool SaveFileDialog(TFileRequest& request) { return false; }
    // Asks the desktop to open a document (a file path or an address) with its own program;
    // false when that could not be started. Services without a desktop refuse.
    virtual bool ShellOpen(const QString& document) { return false; }

    // The folder a file dialog opens in when its request names none (no InitialDir, no proposed
    // file with a folder of its own): the open project's, which the main window keeps here.
    // Empty: the user's home folder.
    void SetDocumentsFolder(const QString& folder) { FDocumentsFolder = folder; }
    const QString& DocumentsFolder() const { return FDocumentsFolder; }

private:
    QString FDocumentsFolder;
};

// The installed UI services. Before any is installed (command-line tools), a fallback writes
// every message to stderr and answers as a cautious user would: Cancel when offered, else
// No, else OK; input boxes and forms are cancelled.
TUIServices& UIServices();
// Installs services (not owned; nullptr goes back to the fallback). Main thread only.
void SetUIServices(TUIServices* services);

// One request as TScriptedUIServices saw it.
struct TUIRequest {
    enum class TKind { MessageBox, ShowMessage, InputBox, ModalForm, OpenFile, SaveFile, ShellOpen, MessageDialog };
    TKind Kind = TKind::MessageBox;
    TMsgKind MsgKind = TMsgKind::Information; // message boxes
    TMsgButtons Buttons = TMsgButtons::Ok;    // message boxes; Ok for plain messages
    QString Caption;                          // message and input boxes
    QString Text;                             // the message, the input prompt, the form name or
                                              // the document opened
    QString Value;                            // the proposed input value
    std::shared_ptr<const TFormData> Form;    // forms: a copy of the contract as it was handed in
    TFileRequest File;                        // file dialogs: the request as it was handed in
    TMessageDialog Dialog;                    // message dialogs: the dialog as it was asked for
    bool Defaulted = false;                   // answered by default: no scripted answer was left

    // The contract handed to the form as a T; std::logic_error when the request is no form of
    // that type.
    template <class T> const T& FormAs() const {
        const T* form = dynamic_cast<const T*>(Form.get());
        if (!form) throw std::logic_error("TUIRequest: the request is no form of the type asked for");
        return *form;
    }
};

// One scripted answer.
struct TUIAnswer {
    enum class TKind { Message, Input, Form, File, ShellOpen, Dialog };
    TKind Kind = TKind::Message;
    TMsgResult Result = TMsgResult::Ok; // message boxes
    bool Accepted = false;              // input boxes and file dialogs
    QString Value;                      // input boxes; file dialogs: the chosen file
                                        // (Accepted: shell opens, whether the desktop opened it)
    int ModalResult = ModalResultOk;    // forms; message dialogs: the button's result
    // Forms: writes the answer into the contract; false when the contract is not of the type
    // the answer was scripted for.
    std::function<bool(TFormData&)> Fill;
};

// UI services for tests. Message boxes with buttons to choose from, input boxes, forms and file
// dialogs each take the next scripted answer; a box with only an OK button and plain messages
// take none. With no answer left they take the first button (Ok or Yes), accept an input box
// unchanged, confirm a form unchanged and cancel a file dialog, and mark the request
// Defaulted. An answer of the
// wrong kind, a form answer scripted for another contract type, or a button the box does not
// offer, is a fault of the test: std::logic_error.
class TScriptedUIServices : public TUIServices {
public:
    // Queues the button the next message box presses.
    void AnswerMessage(TMsgResult result);
    // Queues the answer of the next input box.
    void AnswerInput(bool accepted, const QString& value = QString());
    // Queues the answer of the next open- or save-file dialog: the file chosen, or a cancel.
    void AnswerFile(bool accepted, const QString& fileName = QString());
    // Queues the modal result of the next message dialog (a button it must offer).
    void AnswerDialog(int modalResult);
    // Queues whether the next shell open succeeds (with no answer left it does).
    void AnswerShellOpen(bool opened);
    // Queues the result of the next form, whose contract must be a T; fill, when given, writes
    // the answer into it as the form would.
    template <class T> void AnswerForm(int modalResult, std::function<void(T&)> fill = {}) {
        static_assert(std::is_base_of_v<TFormData, T>);
        QueueForm(modalResult, [fill = std::move(fill)](TFormData& form) {
            T* typed = dynamic_cast<T*>(&form);
            if (!typed) return false;
            if (fill) fill(*typed);
            return true;
        });
    }

    // Every request so far, oldest first.
    const QList<TUIRequest>& Requests() const { return FRequests; }
    // The contract of the index-th form request (0 the first form asked for, -1 the last),
    // as the model handed it in; std::logic_error when there is no such form request or it is
    // no T.
    template <class T> const T& FormRequest(int index = -1) const { return FormRequestAt(index).FormAs<T>(); }
    // Scripted answers not yet taken.
    int PendingAnswers() const { return static_cast<int>(FAnswers.size()); }
    // Forgets the requests and the pending answers.
    void Clear();

    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    // Takes the next dialog answer; with none left, the first button offered.
    int MessageDialog(const TMessageDialog& dialog) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    int ShowForm(TFormData& form) override;
    bool OpenFileDialog(TFileRequest& request) override;
    bool SaveFileDialog(TFileRequest& request) override;
    bool ShellOpen(const QString& document) override;

private:
    bool FileDialog(TUIRequest::TKind kind, TFileRequest& request);
    void QueueForm(int modalResult, std::function<bool(TFormData&)> fill);
    // An answer of an input box or a file dialog.
    void QueueChoice(TUIAnswer::TKind kind, bool accepted, const QString& value);
    const TUIRequest& FormRequestAt(int index) const;
    // Takes the next answer of the kind; false when none is left.
    bool TakeAnswer(TUIAnswer::TKind kind, TUIAnswer& answer);

    QList<TUIRequest> FRequests;
    std::deque<TUIAnswer> FAnswers;
};

// Scripted UI services installed for the life of the object; the services installed before are
// put back after.
struct TScriptedUIScope {
    TScriptedUIScope() : Saved(&UIServices()) { SetUIServices(&UI); }
    ~TScriptedUIScope() { SetUIServices(Saved == &UI ? nullptr : Saved); }
    TScriptedUIScope(const TScriptedUIScope&) = delete;
    TScriptedUIScope& operator=(const TScriptedUIScope&) = delete;
    TScriptedUIServices UI;
    TUIServices* Saved;
};
