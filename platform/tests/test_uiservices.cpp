/*
 * Checks the scripted UI services, which answer requests from a queue and record them, and the
 * fallback that UIServices() returns when nothing is installed. A test queues answers with the
 * Answer calls, makes its requests and then reads the record back through Requests() or
 * FormRequest. Answers are used in the order they were queued, so a script has to follow the order
 * of the calls. SetUIServices changes state that outlives a single test, so the tests that use it
 * finish with nullptr installed.
 */
#include "UIServices.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Two contracts of forms the tests ask for.
struct TCableForm : TFormContract<TCableForm> {
    // This name is what a recorded form request carries in its Text.
    QString FormName() const override { return QStringLiteral("Tfm_params_cavo"); }
    double Length = 0;
    QString Code;
    bool Added = false;
};

// A second contract type, so that an answer meant for one form can be offered to another and
// refused.
struct TOtherForm : TFormContract<TOtherForm> {
    QString FormName() const override { return QStringLiteral("Tfm_other"); }
    int Level = 0;
};

} // namespace

// Two answers serve four requests: No goes to the first box and Cancel to the last, with two
// requests in between that leave the queue alone.
TEST(ScriptedUIServices, RecordsRequestsAndAnswersInOrder) {
    TScriptedUIServices ui;
    ui.AnswerMessage(TMsgResult::No);
    ui.AnswerMessage(TMsgResult::Cancel);

    EXPECT_EQ(ui.MessageBox(TMsgKind::Confirmation, "Ondaschema", "Salvare?", TMsgButtons::YesNoCancel),
              TMsgResult::No);
    // A box with only OK and a plain message take no scripted answer.
    EXPECT_EQ(ui.MessageBox(TMsgKind::Error, "Errore", "File non trovato", TMsgButtons::Ok), TMsgResult::Ok);
    ui.ShowMessage("A1 duplicata");
    EXPECT_EQ(ui.MessageBox(TMsgKind::Warning, "", "Continuare?", TMsgButtons::OkCancel), TMsgResult::Cancel);
    EXPECT_EQ(ui.PendingAnswers(), 0);

    const QList<TUIRequest>& requests = ui.Requests();
    // ASSERT ends the test on a wrong count, because the indexing below would otherwise run past
    // the end of the list.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].Kind, TUIRequest::TKind::MessageBox);
    EXPECT_EQ(requests[0].MsgKind, TMsgKind::Confirmation);
    EXPECT_EQ(requests[0].Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(requests[0].Caption, "Ondaschema");
    EXPECT_EQ(requests[0].Text, "Salvare?");
    EXPECT_FALSE(requests[0].Defaulted);
    EXPECT_EQ(requests[1].MsgKind, TMsgKind::Error);
    // A box with a single button leaves nothing to choose, so it does not count as defaulted
    // although it took no answer.
    EXPECT_FALSE(requests[1].Defaulted);
    EXPECT_EQ(requests[2].Kind, TUIRequest::TKind::ShowMessage);
    EXPECT_EQ(requests[2].Text, "A1 duplicata");
    EXPECT_EQ(requests[3].Buttons, TMsgButtons::OkCancel);

    ui.Clear();
    EXPECT_TRUE(ui.Requests().isEmpty());
}

TEST(ScriptedUIServices, EmptyQueueTakesTheFirstButtonAndSaysSo) {
    TScriptedUIServices ui;
    EXPECT_EQ(ui.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNoCancel), TMsgResult::Yes);
    EXPECT_EQ(ui.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), TMsgResult::Yes);
    EXPECT_EQ(ui.MessageBox(TMsgKind::Warning, "", "?", TMsgButtons::OkCancel), TMsgResult::Ok);
    // The unanswered input box is accepted with its text unchanged. The unanswered form below
    // likewise returns ModalResultOk and keeps Level at 80.
    QString value = "old";
    EXPECT_TRUE(ui.InputBox("Nome", "Nuovo nome:", value));
    EXPECT_EQ(value, "old");
    TOtherForm form;
    form.Level = 80;
    EXPECT_EQ(ui.ShowForm(form), ModalResultOk);
    EXPECT_EQ(form.Level, 80);
    ASSERT_EQ(ui.Requests().size(), 5);
    for (const TUIRequest& request : ui.Requests())
        EXPECT_TRUE(request.Defaulted);
}

TEST(ScriptedUIServices, InputBoxesAndForms) {
    TScriptedUIServices ui;
    ui.AnswerInput(true, "new");
    // This text must not reach the caller, since the box it answers is cancelled.
    ui.AnswerInput(false, "ignored");
    // The callback plays the user and edits the caller's form before ShowForm returns. It leaves
    // Code alone, so CX1 surviving below shows that the form is edited in place and not replaced
    // by a fresh one.
    ui.AnswerForm<TCableForm>(ModalResultOk, [](TCableForm& form) {
        form.Length = 12.5;
        form.Added = true;
    });
    ui.AnswerForm<TCableForm>(ModalResultCancel);

    QString value = "old";
    EXPECT_TRUE(ui.InputBox("Caption", "Prompt", value));
    EXPECT_EQ(value, "new");
    EXPECT_FALSE(ui.InputBox("Caption", "Prompt", value));
    EXPECT_EQ(value, "new"); // a cancelled box leaves the value alone

    TCableForm form;
    form.Length = 3.0;
    form.Code = "CX1";
    EXPECT_EQ(ui.ShowForm(form), ModalResultOk);
    EXPECT_EQ(form.Length, 12.5);
    EXPECT_EQ(form.Code, "CX1");
    EXPECT_EQ(form.Added, true);
    // The same form goes in again, now with Length 12.5, and that is the value its own record must
    // show.
    EXPECT_EQ(ui.ShowForm(form), ModalResultCancel);

    const QList<TUIRequest>& requests = ui.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].Kind, TUIRequest::TKind::InputBox);
    EXPECT_EQ(requests[0].Caption, "Caption");
    EXPECT_EQ(requests[0].Text, "Prompt");
    // Value holds the text as handed in: "old" for the first box, and "new" for the second because
    // the first answer had already changed the variable.
    EXPECT_EQ(requests[0].Value, "old");
    EXPECT_EQ(requests[1].Value, "new");
    EXPECT_EQ(requests[2].Kind, TUIRequest::TKind::ModalForm);
    EXPECT_EQ(requests[2].Text, "Tfm_params_cavo");
    EXPECT_EQ(requests[2].FormAs<TCableForm>().Length, 3.0); // what the form was given
    // Each request keeps its own copy: the second form was handed the first one's answer.
    EXPECT_EQ(ui.FormRequest<TCableForm>(0).Length, 3.0);
    // The index counts form requests only, so 0 and 1 here are entries 2 and 3 of Requests().
    EXPECT_EQ(ui.FormRequest<TCableForm>(1).Length, 12.5);
    // Without an index the latest form request is returned. Comparing addresses shows that both
    // calls refer to the same stored copy.
    EXPECT_EQ(&ui.FormRequest<TCableForm>(), &ui.FormRequest<TCableForm>(1));
    // A scripted cancel is still a scripted answer, so it is not marked as defaulted.
    EXPECT_FALSE(requests[3].Defaulted);
}

TEST(ScriptedUIServices, AFormAnswerIsTakenOnlyByItsOwnContractType) {
    TScriptedUIServices ui;
    ui.AnswerForm<TCableForm>(ModalResultOk, [](TCableForm& form) { form.Length = 1; });
    TOtherForm other;
    // The answer in front belongs to TCableForm, so the call throws and its callback never touches
    // this form, as Level 0 confirms.
    EXPECT_THROW(ui.ShowForm(other), std::logic_error);
    EXPECT_EQ(other.Level, 0);

    // A form answer where a message is expected, and a message answer where a form is, are
    // faults of the test as well.
    ui.AnswerForm<TOtherForm>(ModalResultOk);
    EXPECT_THROW(ui.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), std::logic_error);
    // Starts over, so that the message answer queued next is the one the form request meets.
    ui.Clear();
    ui.AnswerMessage(TMsgResult::Yes);
    EXPECT_THROW(ui.ShowForm(other), std::logic_error);

    // The copies of the requests are read back only as what they are.
    ui.Clear();
    EXPECT_EQ(ui.ShowForm(other), ModalResultOk);
    EXPECT_THROW(ui.FormRequest<TCableForm>(0), std::logic_error);
    // Only one form is recorded, so 1 lies above the range and -2 below it. Both must throw
    // instead of reading outside the list.
    EXPECT_THROW(ui.FormRequest<TOtherForm>(1), std::logic_error);
    EXPECT_THROW(ui.FormRequest<TOtherForm>(-2), std::logic_error);
    EXPECT_EQ(ui.FormRequest<TOtherForm>(0).Level, 0);
}

TEST(ScriptedUIServices, AScriptThatDoesNotFitIsAFaultOfTheTest) {
    TScriptedUIServices ui;
    ui.AnswerInput(true, "x");
    EXPECT_THROW(ui.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), std::logic_error);
    TScriptedUIServices other;
    // The kind of answer is right but the value is not: Ok is no button of a YesNo box, and an
    // answer has to be one of the buttons offered.
    other.AnswerMessage(TMsgResult::Ok);
    EXPECT_THROW(other.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), std::logic_error);
}

// A shell open records the document and takes its scripted outcome; without one it succeeds.
// The fallback services have no desktop and refuse.
TEST(ScriptedUIServices, ShellOpen) {
    TScriptedUIServices ui;
    // One outcome for two opens: the first takes the false, the second finds the queue empty and
    // succeeds. Defaulted is what tells such a success from a scripted one.
    ui.AnswerShellOpen(false);
    EXPECT_FALSE(ui.ShellOpen("/opt/help/index.html"));
    EXPECT_TRUE(ui.ShellOpen("/opt/help/other.html"));
    ASSERT_EQ(ui.Requests().size(), 2);
    EXPECT_EQ(ui.Requests()[0].Kind, TUIRequest::TKind::ShellOpen);
    EXPECT_EQ(ui.Requests()[0].Text, "/opt/help/index.html");
    EXPECT_FALSE(ui.Requests()[0].Defaulted);
    EXPECT_TRUE(ui.Requests()[1].Defaulted);
    ui.AnswerFile(true, "x");
    EXPECT_THROW(ui.ShellOpen("y"), std::logic_error);
    SetUIServices(nullptr);
    EXPECT_FALSE(UIServices().ShellOpen("/opt/help/index.html"));
}

// Open and save requests take their scripted file or cancel; the request is recorded as handed
// in, and a cancel leaves the proposal alone. Without an answer a file dialog is cancelled.
TEST(ScriptedUIServices, FileDialogs) {
    TScriptedUIServices ui;
    ui.AnswerFile(true, "/tmp/a.pwd");
    ui.AnswerFile(false);
    // The last member is the proposed file name. It goes in as old.pwd and comes back as the
    // chosen path.
    TFileRequest open{"Open Drawing", "Drawings|*.pwd", "/tmp", "pwd", false, "old.pwd"};
    EXPECT_TRUE(ui.OpenFileDialog(open));
    EXPECT_EQ(open.FileName, "/tmp/a.pwd");
    TFileRequest save{"Save Drawing", "Drawings|*.pwd", "", "pwd", true, "keep.pwd"};
    EXPECT_FALSE(ui.SaveFileDialog(save));
    EXPECT_EQ(save.FileName, "keep.pwd");
    // With no answer left the dialog is cancelled, unlike input boxes and forms, which are
    // accepted by default.
    TFileRequest unanswered{"Picture", "Pictures|*.bmp", "", "", false, "p.bmp"};
    EXPECT_FALSE(ui.OpenFileDialog(unanswered));
    EXPECT_EQ(unanswered.FileName, "p.bmp");

    ASSERT_EQ(ui.Requests().size(), 3);
    const TUIRequest& first = ui.Requests()[0];
    EXPECT_EQ(first.Kind, TUIRequest::TKind::OpenFile);
    EXPECT_EQ(first.Caption, "Open Drawing");
    // The record was copied before the answer was written, so it still shows old.pwd while
    // open.FileName is already /tmp/a.pwd.
    EXPECT_EQ(first.File.FileName, "old.pwd");
    EXPECT_EQ(first.File.InitialDir, "/tmp");
    EXPECT_FALSE(first.Defaulted);
    EXPECT_EQ(ui.Requests()[1].Kind, TUIRequest::TKind::SaveFile);
    EXPECT_TRUE(ui.Requests()[1].File.OverwritePrompt);
    EXPECT_TRUE(ui.Requests()[2].Defaulted);

    TScriptedUIServices wrong;
    wrong.AnswerInput(true, "x");
    TFileRequest any;
    EXPECT_THROW(wrong.OpenFileDialog(any), std::logic_error);
}

TEST(UIServicesAccessor, FallbackDeclinesAndInstalledServicesAnswer) {
    SetUIServices(nullptr);
    TUIServices& fallback = UIServices();
    // The fallback declines as far as the buttons allow: Cancel where there is one, otherwise No,
    // and Ok only when it is the sole button.
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Confirmation, "", "Salvare?", TMsgButtons::YesNoCancel),
              TMsgResult::Cancel);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Confirmation, "", "Eliminare?", TMsgButtons::YesNo),
              TMsgResult::No);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Warning, "", "?", TMsgButtons::OkCancel), TMsgResult::Cancel);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Information, "", "!", TMsgButtons::Ok), TMsgResult::Ok);
    QString value = "v";
    EXPECT_FALSE(fallback.InputBox("", "", value));
    EXPECT_EQ(value, "v");
    TCableForm form;
    form.Length = 7;
    EXPECT_EQ(fallback.ShowForm(form), ModalResultCancel);
    EXPECT_EQ(form.Length, 7);
    // One request can serve both dialogs because a declined dialog leaves it unchanged.
    TFileRequest file{"Open", "All|*", "", "", false, "x"};
    EXPECT_FALSE(fallback.OpenFileDialog(file));
    EXPECT_FALSE(fallback.SaveFileDialog(file));
    EXPECT_EQ(file.FileName, "x");

    TScriptedUIServices scripted;
    SetUIServices(&scripted);
    EXPECT_EQ(&UIServices(), &scripted);
    UIServices().ShowMessage("hello");
    EXPECT_EQ(scripted.Requests().size(), 1);
    // The scripted object lives on the stack and was installed by address. It has to be
    // uninstalled before the test ends, or UIServices() would refer to a destroyed object.
    SetUIServices(nullptr);
    EXPECT_EQ(&UIServices(), &fallback);
}
