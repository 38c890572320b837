// The template dialogs on real widgets: a damaged definition shows the error dialog, answered by
// keyboard and mouse; the template dialog lists a pipeline's names and takes one by a click, a
// double click or typing, asks before a name is saved over, and keeps its place.

#include "EngineTestKit.h"
#include "TemplateListKit.h"

#include "Definition.h"
#include "FakePrinterList.h"
#include "IniStorage.h"
#include "Report.h"
#include "ReportDialogs.h"
#include "ReportErrors.h"
#include "TemplateDialogs.h"
#include "UIServices.h"

#include "FileAccess.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Finds a child widget by type and object name. A miss is recorded as a test failure but null is
// still returned, so the caller's name and type have to match the dialog's.
template <class T> T* Control(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Acts on each modal dialog as it comes up, in turn.
class TModalScript {
public:
    using TAction = std::function<void(QDialog&)>;
    // Polls for the active modal dialog every 5 ms. Timers keep firing inside the event loop a
    // modal dialog runs, so the script has to exist before the call that blocks on the dialog.
    explicit TModalScript(std::deque<TAction> actions) : FActions(std::move(actions)) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // FLast stops later ticks from acting again on a dialog that is still open. Once the
            // actions are used up, further dialogs are left alone.
            if (!dialog || dialog == FLast || FActions.empty()) return;
            FLast = dialog;
            Seen << dialog->objectName();
            // Taken off the queue before it runs, since an action may itself run an event loop and
            // a tick in there must find the next action, not this one.
            TAction action = std::move(FActions.front());
            FActions.pop_front();
            // Handled once: the next dialog may be the same widget shown again.
            QObject::connect(
                dialog, &QDialog::finished, dialog, [this] { FLast = nullptr; }, Qt::SingleShotConnection);
            // Run after the connection to finished is made, because the action often closes the
            // dialog before it returns and the signal would otherwise be missed.
            action(*dialog);
        });
        FTimer.start();
    }
    QStringList Seen;

private:
    std::deque<TAction> FActions;
    // Compared by address and not dereferenced, so it need not outlive the dialog.
    QDialog* FLast = nullptr;
    QTimer FTimer;
};

// Gives each test its own configuration folder, INI storage and scripted message answers, so a
// place saved by one test cannot reach the next.
class TemplateDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Dir.path().toLocal8Bit());
        SetStorageClass(QStringLiteral("IniFile"));
        SetStorageName(TrpIniFile::GetDefaultStorageName());
        SetUIServices(&Services);
        RegisterReportForms();
    }
    void TearDown() override {
        // Cleared here because Services is a member and goes away with the fixture, while the
        // registered pointer is global.
        SetUIServices(nullptr);
        qputenv("XDG_CONFIG_HOME", FOldConfig);
    }
    // Creates the form through the registry and sets it up without showing it; the caller goes on
    // with Activate or ShowModal. The list has to outlive the dialog, which is given the address
    // of its pipeline.
    std::unique_ptr<TrpTemplateDialog> OpenDialog(TTemplateList& list, TrpTemplateDialogMode mode) {
        std::unique_ptr<TrpCustomTemplateDialog> form =
            CreateReportForm<TrpCustomTemplateDialog>(TrpFormKind::TemplateDialog);
        auto* dialog = dynamic_cast<TrpTemplateDialog*>(form.get());
        EXPECT_TRUE(dialog);
        // Ownership passes from the base pointer to the one returned below; without the release
        // both would delete the form.
        form.release();
        dialog->SetDataPipeline(&list.Pipeline);
        dialog->Model.NameField = QStringLiteral("NAME");
        dialog->Model.Mode = mode;
        return std::unique_ptr<TrpTemplateDialog>(dialog);
    }
    QTemporaryDir Dir;
    QByteArray FOldConfig;
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

// Two unknown properties give up to two questions, and the page limit tells how the load ended: 7
// comes from the file, 3 is what the report had before.
TEST_F(TemplateDialogs, ADamagedDefinitionAsksTheErrorDialog) {
    TrpOwner form;
    TrpReport sample(*Printers, &form);
    sample.SetPageLimit(7);
    QByteArray text = ReportDefinitionBytes(sample, true);
    // The position after the first line break is the start of the second line, so both unknown
    // properties come before the rest of the definition, and the errors arise before the page
    // limit is read.
    text.insert(text.indexOf('\n') + 1, "  Sparkle = 1\n  Glitter = 2\n");
    const QString path = Dir.filePath(QStringLiteral("damaged.rtm"));
    WriteWholeFile(path, text);

    const auto message = [](QDialog& d) { return Control<QLabel>(d, "lblMessage")->text(); };
    QStringList messages;
    const auto press = [&](Qt::Key key) {
        // The key is copied because press has returned by the time the action runs; the message
        // list and helper are locals of the test and outlive it.
        return [&messages, &message, key](QDialog& d) {
            messages << message(d);
            QTest::keyClick(&d, key);
        };
    };
    const auto click = [&](const char* button) {
        return [&messages, &message, button](QDialog& d) {
            messages << message(d);
            Control<QPushButton>(d, button)->click();
        };
    };
    struct Case {
        const char* name;
        std::deque<TModalScript::TAction> actions;
        // The number of error dialogs expected; loads tells whether the load is to finish or
        // throw.
        int shown;
        bool loads;
    };
    Case cases[] = {
        {"Enter ignores each", {press(Qt::Key_Return), press(Qt::Key_Return)}, 2, true},
        {"Ignore All asks no more", {click("btnIgnoreAll")}, 1, true},
        {"Escape cancels", {press(Qt::Key_Escape)}, 1, false},
        {"Ignore, then Cancel", {click("btnIgnore"), click("btnCancel")}, 2, false},
    };
    // Not const, since the actions are moved out of the case into its script.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrpOwner target;
        TrpReport report(*Printers, &target);
        report.SetPageLimit(3);
        report.Template().FileName = path;
        messages.clear();
        // Made before the load, which blocks in the error dialog until the script answers it.
        TModalScript script(std::move(c.actions));
        if (c.loads) {
            report.Template().LoadFromFile();
            EXPECT_EQ(report.PageLimit(), 7);
        } else {
            EXPECT_THROW(report.Template().LoadFromFile(), EInvalidTemplateError);
            // Holds for "Ignore, then Cancel" too: one ignored error does not let part of the
            // definition through to the limit.
            EXPECT_EQ(report.PageLimit(), 3);
        }
        // The list constructor repeats the name c.shown times, so this checks the number of
        // dialogs as well as their kind.
        EXPECT_EQ(script.Seen, QStringList(c.shown, QStringLiteral("TrpTemplateErrorDialog")));
        ASSERT_EQ(messages.size(), c.shown);
        EXPECT_EQ(
            messages[0],
            QStringLiteral("Unknown property \"Sparkle\" of TrpReport\nIgnore the error and continue?"));
        // A second question comes up only when the first error is ignored singly; Ignore All and
        // Cancel both stop after "Sparkle".
        if (c.shown > 1) {
            EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Unknown property \"Glitter\"")));
        }
    }

    // A record that holds no definition is named, with Cancel the only way on.
    TTemplateList list({QStringLiteral("Broken")}, {QByteArray("nothing")});
    TrpOwner target;
    TrpReport report(*Printers, &target);
    report.Template().DatabaseSettings = {&list.Pipeline, QStringLiteral("Broken"), QStringLiteral("NAME"),
                                          QStringLiteral("BODY")};
    // Starts as true so that the last check fails if the script never gets to look at the buttons.
    bool ignorable = true;
    TModalScript script({[&](QDialog& d) {
        messages = {message(d)};
        ignorable = Control<QPushButton>(d, "btnIgnore")->isEnabled() ||
                    Control<QPushButton>(d, "btnIgnoreAll")->isEnabled();
        // The same key that ignored the errors above must now end in the exception, as both ignore
        // buttons are disabled.
        QTest::keyClick(&d, Qt::Key_Return);
    }});
    EXPECT_THROW(report.Template().LoadFromDatabase(), EInvalidTemplateError);
    EXPECT_EQ(script.Seen, QStringList{QStringLiteral("TrpTemplateErrorDialog")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Broken: Invalid Template Format")});
    EXPECT_FALSE(ignorable);
}

TEST_F(TemplateDialogs, TheTemplateDialogListsAPipelinesNames) {
    TTemplateList list({QStringLiteral("Invoice"), QStringLiteral("delivery"), QStringLiteral("Amp")});
    auto form = OpenDialog(list, tdmOpen);
    form->Activate();
    QDialog& d = *form->Dialog();
    auto* names = Control<QListWidget>(d, "lbxTemplates");
    QStringList shown;
    for (int i = 0; i < names->count(); ++i)
        shown << names->item(i)->text();
    // Sorted without regard to case: by character code "Invoice" would come before "delivery".
    EXPECT_EQ(shown, QStringList({"Amp", "delivery", "Invoice"}));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Open Template"));
    EXPECT_EQ(Control<QPushButton>(d, "btnOK")->text(), QStringLiteral("&Open"));
    EXPECT_EQ(Control<QPushButton>(d, "btnCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Control<QLabel>(d, "lblTemplateName")->text(), QStringLiteral("Name"));
    auto* header = Control<QHeaderView>(d, "hdrList");
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Shown, the header stands over the whole list; its one section keeps its width.
    d.show();
    // Lets the pending show and layout events run, so that the widths compared next are the final
    // ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(header->width(), names->width());
    EXPECT_EQ(header->sectionSize(0), 124);
    d.hide();
    // Row 1 of the sorted list is "delivery", which choosing the row must copy into the edit.
    names->setCurrentRow(1);
    EXPECT_EQ(Control<QLineEdit>(d, "edtTemplateName")->text(), QStringLiteral("delivery"));

    // A double click opens the entry; typing a name and Enter opens it too; Cancel keeps the
    // name the dialog was given.
    struct Case {
        const char* name;
        TModalScript::TAction action;
        int result;
        const char* chosen;
    };
    const Case cases[] = {
        {"double click",
         [](QDialog& dialog) {
             auto* list = Control<QListWidget>(dialog, "lbxTemplates");
             const QRect item = list->visualItemRect(list->item(2));
             // A real double click arrives as a plain click followed by the double click event, so
             // both are sent. Item 2 in sorted order is "Invoice".
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
         },
         rpModalOk, "Invoice"},
        {"typed",
         [](QDialog& dialog) {
             auto* edit = Control<QLineEdit>(dialog, "edtTemplateName");
             edit->clear();
             // Lower case on purpose: the result has to be the text as typed, not the entry "Amp"
             // that differs from it in case.
             QTest::keyClicks(edit, QStringLiteral("amp"));
             QTest::keyClick(edit, Qt::Key_Return);
         },
         rpModalOk, "amp"},
        {"typed, then the list takes the focus",
         [](QDialog& dialog) {
             auto* edit = Control<QLineEdit>(dialog, "edtTemplateName");
             edit->clear();
             QTest::keyClicks(edit, QStringLiteral("amp"));
             QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
             // The event is sent straight to the list to show that gaining the focus does not
             // overwrite the typed name with a list entry; "amp" must survive.
             QApplication::sendEvent(Control<QListWidget>(dialog, "lbxTemplates"), &focusIn);
             QTest::keyClick(edit, Qt::Key_Return);
         },
         rpModalOk, "amp"},
        {"arrow keys in the edit",
         [](QDialog& dialog) {
             auto* edit = Control<QLineEdit>(dialog, "edtTemplateName");
             // Three presses of Down reach the last of the three entries, "Invoice"; Up steps back
             // to "delivery", which Return accepts.
             for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})
                 QTest::keyClick(edit, key);
         },
         rpModalOk, "delivery"},
        {"escape after a choice",
         [](QDialog& dialog) {
             // Picks "Amp" first, so that Escape has a changed choice to discard and the given
             // name must come back.
             Control<QListWidget>(dialog, "lbxTemplates")->setCurrentRow(0);
             QTest::keyClick(&dialog, Qt::Key_Escape);
         },
         rpModalCancel, "given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chooser = OpenDialog(list, tdmOpen);
        chooser->SetTemplateName(QStringLiteral("given"));
        TModalScript script({c.action});
        EXPECT_EQ(chooser->ShowModal(), c.result);
        EXPECT_EQ(chooser->GetTemplateName(), QString::fromUtf8(c.chosen));
    }
}

// The scripted answers are queued before the dialog runs and used in order: No keeps it open after
// the first click on Save, Yes lets the second one close it.
TEST_F(TemplateDialogs, SavingOverANameAsksFirstAndThePlaceIsKept) {
    TTemplateList list({QStringLiteral("Invoice"), QStringLiteral("Amp")});
    auto form = OpenDialog(list, tdmSave);
    form->SetTemplateName(QStringLiteral("Amp"));
    Services.AnswerMessage(TMsgResult::No);
    Services.AnswerMessage(TMsgResult::Yes);
    int results = 0;
    TModalScript script({[&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Save Template Amp As"));
        EXPECT_EQ(Control<QPushButton>(d, "btnOK")->text(), QStringLiteral("&Save"));
        Control<QPushButton>(d, "btnOK")->click(); // No: still open
        // An accepted dialog would add 1 here; the sum staying 0 shows that the first click did
        // not close it.
        results += d.result();
        // Moved while still open, so that this is the place kept when the dialog closes.
        d.move(37, 41);
        Control<QPushButton>(d, "btnOK")->click(); // Yes
    }});
    EXPECT_EQ(form->ShowModal(), rpModalOk);
    EXPECT_EQ(results, 0);
    // Both clicks must have asked; the assertion also guards the index below.
    ASSERT_EQ(Services.Requests().size(), 2);
    EXPECT_EQ(Services.Requests()[0].Text,
              QStringLiteral("Amp already exists.\n\nDo you want to replace it?"));
    EXPECT_EQ(form->GetTemplateName(), QStringLiteral("Amp"));

    // A newly created form, which must come up where the first one was. The first is kept alive to
    // compare with.
    auto again = OpenDialog(list, tdmSave);
    again->Activate();
    // Where it was left (moved away from the centre), not centred again.
    EXPECT_EQ(again->Dialog()->geometry(), form->Dialog()->geometry());
}

} // namespace
