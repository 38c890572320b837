/*
 * Answers requests to the user through the installed services object, or through a fallback that
 * prints messages and declines questions. In the scripted services, a request that takes an answer
 * is copied into a record first, then the front of one shared answer queue is checked and removed,
 * and the record is appended last. A mismatch throws before that append, so the refused request
 * does not appear in the recorded list. Separate button tables for message boxes and for dialog
 * sets decide whether a scripted answer fits what was offered.
 */
#include "UIServices.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

bool Offers(TMsgButtons buttons, TMsgResult result) {
    switch (buttons) {
    case TMsgButtons::Ok:
        return result == TMsgResult::Ok;
    case TMsgButtons::OkCancel:
        return result == TMsgResult::Ok || result == TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return result == TMsgResult::Yes || result == TMsgResult::No;
    case TMsgButtons::YesNoCancel:
        // Excluding Ok is enough because the other three results are exactly this box's buttons; a
        // new TMsgResult value would be accepted here too.
        return result != TMsgResult::Ok;
    }
    return false;
}

TMsgResult FirstButton(TMsgButtons buttons) {
    return buttons == TMsgButtons::Ok || buttons == TMsgButtons::OkCancel ? TMsgResult::Ok : TMsgResult::Yes;
}

// The services of a program without a window: messages go to stderr, questions are declined.
class TUnattendedUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override {
        // Without the test, a message with no caption would start with a stray ": ".
        Print(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
        // The order decides the answer: YesNoCancel gives Cancel, YesNo gives No, and a box with
        // Ok alone passes both tests and gives Ok.
        if (Offers(buttons, TMsgResult::Cancel)) return TMsgResult::Cancel;
        if (Offers(buttons, TMsgResult::No)) return TMsgResult::No;
        return TMsgResult::Ok;
    }
    void ShowMessage(const QString& text) override { Print(text); }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return ModalResultCancel; }

private:
    // The converted bytes are a temporary that lives until fprintf returns. The text is an
    // argument and not the format, so a percent sign in it prints as it stands.
    static void Print(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
};

// Null selects the fallback. The object is not owned, so it must be uninstalled before it is
// destroyed, as TScriptedUIScope does.
TUIServices* InstalledServices = nullptr;

// Compares modal results, not button numbers: result 1 is OK, while button 1 is No. Help maps to
// 0, so a set with Help offers result 0.
bool OffersResult(unsigned buttons, int result) {
    for (int button : DialogButtons(buttons))
        if (DialogButtonResult(button) == result) return true;
    return false;
}

} // namespace

int DialogButtonResult(int button) {
    switch (button) {
    case dbYes: return 6;
    case dbNo: return 7;
    case dbOK: return 1;
    case dbCancel: return 2;
    case dbAbort: return 3;
    case dbRetry: return 4;
    case dbIgnore: return 5;
    case dbAll: return 8;
    default: return 0;
    }
}

QList<int> DialogButtons(unsigned buttons) {
    QList<int> list;
    // This list fixes the order, and bits that name no button are dropped. The set 12 has bits 2
    // and 3, giving dbOK and then dbCancel.
    for (int button : {dbYes, dbNo, dbOK, dbCancel, dbAbort, dbRetry, dbIgnore, dbAll, dbHelp})
        if (buttons & (1u << button)) list << button;
    return list;
}

int TUIServices::MessageDialog(const TMessageDialog& dialog) {
    ShowMessage(dialog.Text);
    // These are the results of Cancel, No and OK. A Yes and No set (3) gives 7; Abort, Retry and
    // Ignore (112) match none, so the first button gives 3.
    for (int wanted : {2, 7, 1})
        if (OffersResult(dialog.Buttons, wanted)) return wanted;
    const QList<int> buttons = DialogButtons(dialog.Buttons);
    return buttons.isEmpty() ? 0 : DialogButtonResult(buttons.first());
}

int TScriptedUIServices::MessageDialog(const TMessageDialog& dialog) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::MessageDialog;
    request.Text = dialog.Text;
    request.Dialog = dialog;
    TUIAnswer answer;
    int result = 0;
    if (TakeAnswer(TUIAnswer::TKind::Dialog, answer)) {
        // The answer has already left the queue here, so a refused one is not offered again to the
        // next request.
        if (!OffersResult(dialog.Buttons, answer.ModalResult))
            throw std::logic_error("TScriptedUIServices: the scripted button is not offered by the dialog");
        result = answer.ModalResult;
    } else {
        // Unlike the base class, the default is the first button and not the cautious one: a Yes
        // and No set gives 6 here, 7 there.
        const QList<int> buttons = DialogButtons(dialog.Buttons);
        result = buttons.isEmpty() ? 0 : DialogButtonResult(buttons.first());
        request.Defaulted = true;
    }
    FRequests.append(request);
    return result;
}

void TScriptedUIServices::AnswerDialog(int modalResult) {
    TUIAnswer answer;
    answer.Kind = TUIAnswer::TKind::Dialog;
    answer.ModalResult = modalResult;
    FAnswers.push_back(answer);
}

TUIServices& UIServices() {
    // Built on the first call and kept until the program ends, so a saved pointer to it, as in
    // TScriptedUIScope, stays usable.
    static TUnattendedUIServices fallback;
    return InstalledServices ? *InstalledServices : fallback;
}

void SetUIServices(TUIServices* services) {
    InstalledServices = services;
}

// ---- TScriptedUIServices

void TScriptedUIServices::AnswerMessage(TMsgResult result) {
    TUIAnswer answer;
    answer.Kind = TUIAnswer::TKind::Message;
    answer.Result = result;
    FAnswers.push_back(answer);
}

void TScriptedUIServices::QueueChoice(TUIAnswer::TKind kind, bool accepted, const QString& value) {
    TUIAnswer answer;
    answer.Kind = kind;
    answer.Accepted = accepted;
    answer.Value = value;
    FAnswers.push_back(answer);
}

void TScriptedUIServices::AnswerInput(bool accepted, const QString& value) {
    QueueChoice(TUIAnswer::TKind::Input, accepted, value);
}

void TScriptedUIServices::AnswerFile(bool accepted, const QString& fileName) {
    QueueChoice(TUIAnswer::TKind::File, accepted, fileName);
}

void TScriptedUIServices::AnswerShellOpen(bool opened) {
    QueueChoice(TUIAnswer::TKind::ShellOpen, opened, QString());
}

// AnswerForm passes a wrapper that is never empty, even when the test gives no fill function, so
// ShowForm can call Fill without testing it.
void TScriptedUIServices::QueueForm(int modalResult, std::function<bool(TFormData&)> fill) {
    TUIAnswer answer;
    answer.Kind = TUIAnswer::TKind::Form;
    answer.ModalResult = modalResult;
    answer.Fill = std::move(fill);
    FAnswers.push_back(std::move(answer));
}

// Counts form requests only, skipping the other kinds. The reference points into FRequests, so use
// it before another request is recorded or Clear is called.
const TUIRequest& TScriptedUIServices::FormRequestAt(int index) const {
    std::vector<const TUIRequest*> forms;
    for (const TUIRequest& request : FRequests)
        if (request.Kind == TUIRequest::TKind::ModalForm) forms.push_back(&request);
    const qsizetype count = static_cast<qsizetype>(forms.size());
    // With three forms recorded, -1 becomes 2, the last one, while -4 becomes -1 and is refused
    // below.
    const qsizetype at = index < 0 ? count + index : index;
    if (at < 0 || at >= count) throw std::logic_error("TScriptedUIServices: no such form request");
    return *forms[static_cast<size_t>(at)];
}

void TScriptedUIServices::Clear() {
    FRequests.clear();
    FAnswers.clear();
}

bool TScriptedUIServices::TakeAnswer(TUIAnswer::TKind kind, TUIAnswer& answer) {
    if (FAnswers.empty()) return false;
    // Only the front is examined, so answers must be queued in the order the requests come, across
    // all kinds. The throw comes before the removal, leaving the mismatched answer in place.
    if (FAnswers.front().Kind != kind)
        throw std::logic_error(
            "TScriptedUIServices: the next scripted answer is for another kind of request");
    answer = FAnswers.front();
    FAnswers.pop_front();
    return true;
}

TMsgResult TScriptedUIServices::MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                           TMsgButtons buttons) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::MessageBox;
    request.MsgKind = kind;
    request.Buttons = buttons;
    request.Caption = caption;
    request.Text = text;
    TMsgResult result = TMsgResult::Ok;
    TUIAnswer answer;
    // The queue is not touched for a box without a choice, so a waiting answer stays for the next
    // real question.
    if (buttons == TMsgButtons::Ok) {
        result = TMsgResult::Ok;
    } else if (TakeAnswer(TUIAnswer::TKind::Message, answer)) {
        if (!Offers(buttons, answer.Result))
            throw std::logic_error(
                "TScriptedUIServices: the scripted button is not offered by the message box");
        result = answer.Result;
    } else {
        result = FirstButton(buttons);
        request.Defaulted = true;
    }
    FRequests.append(request);
    return result;
}

void TScriptedUIServices::ShowMessage(const QString& text) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::ShowMessage;
    request.Text = text;
    FRequests.append(request);
}

bool TScriptedUIServices::InputBox(const QString& caption, const QString& prompt, QString& value) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::InputBox;
    request.Caption = caption;
    request.Text = prompt;
    // The proposal must be recorded before an accepted answer overwrites value.
    request.Value = value;
    TUIAnswer answer;
    bool accepted = true;
    if (TakeAnswer(TUIAnswer::TKind::Input, answer)) {
        accepted = answer.Accepted;
        if (accepted) value = answer.Value;
    } else {
        request.Defaulted = true;
    }
    FRequests.append(request);
    return accepted;
}

int TScriptedUIServices::ShowForm(TFormData& form) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::ModalForm;
    request.Text = form.FormName();
    // Cloned before Fill runs, since Fill writes into the same form and the record must show what
    // the model handed in.
    request.Form = form.Clone();
    TUIAnswer answer;
    int result = ModalResultOk;
    if (TakeAnswer(TUIAnswer::TKind::Form, answer)) {
        // Fill returns false when the form is not of the type the answer was queued for.
        if (!answer.Fill(form))
            throw std::logic_error("TScriptedUIServices: the next form answer is for another form");
        result = answer.ModalResult;
    } else {
        request.Defaulted = true;
    }
    FRequests.append(request);
    return result;
}

bool TScriptedUIServices::FileDialog(TUIRequest::TKind kind, TFileRequest& request) {
    TUIRequest seen;
    seen.Kind = kind;
    seen.Caption = request.Title;
    seen.Text = request.Filter;
    seen.Value = request.FileName;
    // Copied before the chosen name replaces FileName, so the record keeps the request as it
    // arrived.
    seen.File = request;
    TUIAnswer answer;
    // With no answer left a file dialog cancels, since there is no chosen file to make up; input
    // boxes and forms default to acceptance.
    bool accepted = false;
    if (TakeAnswer(TUIAnswer::TKind::File, answer)) {
        accepted = answer.Accepted;
        if (accepted) request.FileName = answer.Value;
    } else {
        seen.Defaulted = true;
    }
    FRequests.append(seen);
    return accepted;
}

bool TScriptedUIServices::OpenFileDialog(TFileRequest& request) {
    return FileDialog(TUIRequest::TKind::OpenFile, request);
}

bool TScriptedUIServices::SaveFileDialog(TFileRequest& request) {
    return FileDialog(TUIRequest::TKind::SaveFile, request);
}

bool TScriptedUIServices::ShellOpen(const QString& document) {
    TUIRequest request;
    request.Kind = TUIRequest::TKind::ShellOpen;
    request.Text = document;
    TUIAnswer answer;
    bool opened = true;
    if (TakeAnswer(TUIAnswer::TKind::ShellOpen, answer))
        opened = answer.Accepted;
    else
        request.Defaulted = true;
    FRequests.append(request);
    return opened;
}
