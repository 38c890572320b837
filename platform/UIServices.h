#pragma once
// The one way the model asks the user anything: messages, questions, input boxes and modal
// forms. The program installs the implementation that shows Qt dialogs; tests install a
// TScriptedUIServices that records each request and answers as the test says.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <deque>

enum class TMsgKind { Information, Warning, Error, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

// Results of ShowModalForm.
constexpr int ModalResultOk = 1;
constexpr int ModalResultCancel = 2;

class TUIServices {
public:
    virtual ~TUIServices() = default;
    // Shows a message box of the kind with the buttons; returns the button pressed.
    virtual TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                  TMsgButtons buttons) = 0;
    // Shows a plain message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // Asks for a text, value giving the proposal and taking the answer; false when cancelled
    // (value then unchanged).
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
    // Shows the named form modally, filled from data and writing its results back into data;
    // returns ModalResultOk, ModalResultCancel or another result of the form.
    virtual int ShowModalForm(const QString& formName, QVariantMap& data) = 0;
};

// The installed UI services. Before any is installed (command-line tools), a fallback writes
// every message to stderr and answers as a cautious user would: Cancel when offered, else
// No, else OK; input boxes and forms are cancelled.
TUIServices& UIServices();
// Installs services (not owned; nullptr goes back to the fallback). Main thread only.
void SetUIServices(TUIServices* services);

// One request as TScriptedUIServices saw it.
struct TUIRequest {
    enum class TKind { MessageBox, ShowMessage, InputBox, ModalForm };
    TKind Kind = TKind::MessageBox;
    TMsgKind MsgKind = TMsgKind::Information; // message boxes
    TMsgButtons Buttons = TMsgButtons::Ok;    // message boxes; Ok for plain messages
    QString Caption;                          // message and input boxes
    QString Text;                             // the message, the input prompt or the form name
    QString Value;                            // the proposed input value
    QVariantMap Data;                         // the data handed to the form
    bool Defaulted = false;                   // answered by default: no scripted answer was left
};

// One scripted answer.
struct TUIAnswer {
    enum class TKind { Message, Input, Form };
    TKind Kind = TKind::Message;
    TMsgResult Result = TMsgResult::Ok; // message boxes
    bool Accepted = false;              // input boxes
    QString Value;                      // input boxes
    int ModalResult = ModalResultOk;    // forms
    QVariantMap Data;                   // forms: the data written back
};

// UI services for tests. Message boxes with buttons to choose from, input boxes and forms
// each take the next scripted answer; a box with only an OK button and plain messages take
// none. With no answer left they take the first button (Ok or Yes), accept an input box
// unchanged and confirm a form unchanged, and mark the request Defaulted. An answer of the
// wrong kind, or a button the box does not offer, is a fault of the test: std::logic_error.
class TScriptedUIServices : public TUIServices {
public:
    // Queues the button the next message box presses.
    void AnswerMessage(TMsgResult result);
    // Queues the answer of the next input box.
    void AnswerInput(bool accepted, const QString& value = QString());
    // Queues the result of the next form and the entries it writes back into its data
    // (replacing entries of the same name).
    void AnswerForm(int modalResult, const QVariantMap& data = QVariantMap());

    // Every request so far, oldest first.
    const QList<TUIRequest>& Requests() const { return FRequests; }
    // Scripted answers not yet taken.
    int PendingAnswers() const { return static_cast<int>(FAnswers.size()); }
    // Forgets the requests and the pending answers.
    void Clear();

    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    int ShowModalForm(const QString& formName, QVariantMap& data) override;

private:
    // Takes the next answer of the kind; false when none is left.
    bool TakeAnswer(TUIAnswer::TKind kind, TUIAnswer& answer);

    QList<TUIRequest> FRequests;
    std::deque<TUIAnswer> FAnswers;
};
