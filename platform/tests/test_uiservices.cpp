#include "UIServices.h"

#include <gtest/gtest.h>
#include <stdexcept>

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
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].Kind, TUIRequest::TKind::MessageBox);
    EXPECT_EQ(requests[0].MsgKind, TMsgKind::Confirmation);
    EXPECT_EQ(requests[0].Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(requests[0].Caption, "Ondaschema");
    EXPECT_EQ(requests[0].Text, "Salvare?");
    EXPECT_FALSE(requests[0].Defaulted);
    EXPECT_EQ(requests[1].MsgKind, TMsgKind::Error);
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
    QString value = "old";
    EXPECT_TRUE(ui.InputBox("Nome", "Nuovo nome:", value));
    EXPECT_EQ(value, "old");
    QVariantMap data{{"Level", 80}};
    EXPECT_EQ(ui.ShowModalForm("Tfm_params_cavo", data), ModalResultOk);
    EXPECT_EQ(data.value("Level"), 80);
    ASSERT_EQ(ui.Requests().size(), 5);
    for (const TUIRequest& request : ui.Requests())
        EXPECT_TRUE(request.Defaulted);
}

TEST(ScriptedUIServices, InputBoxesAndForms) {
    TScriptedUIServices ui;
    ui.AnswerInput(true, "new");
    ui.AnswerInput(false, "ignored");
    ui.AnswerForm(ModalResultOk, {{"Length", 12.5}, {"Added", true}});
    ui.AnswerForm(ModalResultCancel);

    QString value = "old";
    EXPECT_TRUE(ui.InputBox("Caption", "Prompt", value));
    EXPECT_EQ(value, "new");
    EXPECT_FALSE(ui.InputBox("Caption", "Prompt", value));
    EXPECT_EQ(value, "new"); // a cancelled box leaves the value alone

    QVariantMap data{{"Length", 3.0}, {"Code", "CX1"}};
    EXPECT_EQ(ui.ShowModalForm("Tfm_params_cavo", data), ModalResultOk);
    EXPECT_EQ(data.value("Length"), 12.5);
    EXPECT_EQ(data.value("Code"), "CX1");
    EXPECT_EQ(data.value("Added"), true);
    EXPECT_EQ(ui.ShowModalForm("Tfm_params_cavo", data), ModalResultCancel);

    const QList<TUIRequest>& requests = ui.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].Kind, TUIRequest::TKind::InputBox);
    EXPECT_EQ(requests[0].Caption, "Caption");
    EXPECT_EQ(requests[0].Text, "Prompt");
    EXPECT_EQ(requests[0].Value, "old");
    EXPECT_EQ(requests[1].Value, "new");
    EXPECT_EQ(requests[2].Kind, TUIRequest::TKind::ModalForm);
    EXPECT_EQ(requests[2].Text, "Tfm_params_cavo");
    EXPECT_EQ(requests[2].Data.value("Length"), 3.0); // what the form was given
}

TEST(ScriptedUIServices, AScriptThatDoesNotFitIsAFaultOfTheTest) {
    TScriptedUIServices ui;
    ui.AnswerInput(true, "x");
    EXPECT_THROW(ui.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), std::logic_error);
    TScriptedUIServices other;
    other.AnswerMessage(TMsgResult::Ok);
    EXPECT_THROW(other.MessageBox(TMsgKind::Confirmation, "", "?", TMsgButtons::YesNo), std::logic_error);
}

TEST(UIServicesAccessor, FallbackDeclinesAndInstalledServicesAnswer) {
    SetUIServices(nullptr);
    TUIServices& fallback = UIServices();
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Confirmation, "", "Salvare?", TMsgButtons::YesNoCancel),
              TMsgResult::Cancel);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Confirmation, "", "Eliminare?", TMsgButtons::YesNo),
              TMsgResult::No);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Warning, "", "?", TMsgButtons::OkCancel), TMsgResult::Cancel);
    EXPECT_EQ(fallback.MessageBox(TMsgKind::Information, "", "!", TMsgButtons::Ok), TMsgResult::Ok);
    QString value = "v";
    EXPECT_FALSE(fallback.InputBox("", "", value));
    EXPECT_EQ(value, "v");
    QVariantMap data;
    EXPECT_EQ(fallback.ShowModalForm("Tfm_x", data), ModalResultCancel);

    TScriptedUIServices scripted;
    SetUIServices(&scripted);
    EXPECT_EQ(&UIServices(), &scripted);
    UIServices().ShowMessage("hello");
    EXPECT_EQ(scripted.Requests().size(), 1);
    SetUIServices(nullptr);
    EXPECT_EQ(&UIServices(), &fallback);
}
