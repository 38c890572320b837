// The report's search criteria: making them, their descriptions, and the search step of a print
// with a scripted dialog (OK writes the answers back and prints, Cancel prints nothing).

#include "ReportRunKit.h"

#include "DumpDevice.h"
#include "ParamList.h"
#include "Reflection.h"
#include "ReportForms.h"

#include <gtest/gtest.h>

namespace {

// Answers with a script: the values it types into the panels, then OK or Cancel.
class TScriptedSearchDialog : public TrpCustomAutoSearchDialog {
public:
    static inline std::function<int(TrpAutoSearchDialogModel&)> Script;
    static inline int Shown = 0;
    int ShowModal() override {
        ++Shown;
        return Script ? Script(Model) : rpModalCancel;
    }
};

// A preview that runs the print at once and closes.
class TQuietPreview : public TrpCustomPreviewer {
public:
    void ShowModalAndStart(std::function<void()> start) override { start(); }
    void Show() override {}
};

class ReportSearch : public TReportRun {
protected:
    void SetUp() override {
        TReportRun::SetUp();
        RegisterFormClass(TrpFormKind::AutoSearchDialog, [] { return std::make_unique<TScriptedSearchDialog>(); });
        RegisterFormClass(TrpFormKind::Previewer, [] { return std::make_unique<TQuietPreview>(); });
        TScriptedSearchDialog::Shown = 0;
    }
    void TearDown() override {
        UnregisterFormClass(TrpFormKind::AutoSearchDialog);
        UnregisterFormClass(TrpFormKind::Previewer);
        TScriptedSearchDialog::Script = nullptr;
        TReportRun::TearDown();
    }
    // Prints to the screen (a preview that runs at once) with a dump device listening; the rows
    // printed.
    static QStringList Print(TrpReport& report) {
        TrpDumpDevice device;
        report.ModalPreview = true;
        QStringList printed;
        device.SetPublisher(&report.Publisher());
        report.Print();
        device.SetPublisher(nullptr);
        for (const QString& line : device.Text().split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("\"Row")) || line.contains(QLatin1String("\"A")) ||
                line.contains(QLatin1String("\"B")))
                printed << line.section(QLatin1Char('"'), 1, 1);
        return printed;
    }
};

TEST_F(ReportSearch, CreatingCriteriaAndTheirDescriptions) {
    TRows rows({}, {});
    auto report = NewReport(rows);
    std::vector<int> events;
    TrpAutoSearchField* announced = nullptr;
    TrpCommunicator listener;
    listener.AcceptEvent(TrpReport::evAutoSearchCriteriaCreate);
    listener.OnEventNotify = [&](TrpCommunicator*, int id, TrpParamList* params) {
        events.push_back(id);
        announced = params->Object<TrpAutoSearchField>(QStringLiteral("aAutoSearchField"));
    };
    report->AddEventNotify(&listener);
    TrpAutoSearchField* category =
        report->CreateAutoSearchCriteria(QStringLiteral("Rows"), QStringLiteral("GROUP"), soEqual, QStringLiteral("B"), false);
    EXPECT_EQ(events, std::vector<int>{66});
    EXPECT_EQ(announced, category);
    TrpAutoSearchField* name = report->CreateAutoSearchField(QStringLiteral("Rows"), QStringLiteral("NAME"), true,
                                                             QString(), soLike, dtString, QStringLiteral("Name"));
    EXPECT_EQ(events.size(), 1u); // no event for a plain field
    ASSERT_EQ(report->AutoSearchFieldCount(), 2);
    EXPECT_EQ(report->GetAutoSearchField(1), name);
    EXPECT_NE(category->Name(), name->Name());
    EXPECT_EQ(report->AutoSearchCriteriaByName(QStringLiteral("rows"), QStringLiteral("name")), name);
    EXPECT_EQ(report->AutoSearchCriteriaByName(QStringLiteral("Other"), QStringLiteral("NAME")), nullptr);
    QStringList lines{QStringLiteral("old")};
    report->GetAutoSearchDescriptionLines(lines);
    EXPECT_EQ(lines, QStringList({category->Description()})); // the name has no expression
    EXPECT_EQ(report->GetAutoSearchDescription(), category->Description() + QLatin1Char(' ') + name->Description());
    // A criterion freed leaves the list.
    delete category;
    EXPECT_EQ(report->AutoSearchFieldCount(), 1);
}

TEST_F(ReportSearch, TheSearchStepOfAPrint) {
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("A"), 2);
    AddRows(names, groups, QStringLiteral("B"), 3);
    TRows rows(names, groups);
    auto report = NewReport(rows);
    TrpAutoSearchField* category =
        report->CreateAutoSearchCriteria(QStringLiteral("Rows"), QStringLiteral("GROUP"), soEqual, QString(), true);
    // The values wanted: the rows are filtered by the category the criterion holds.
    int asked = 0;
    report->OnGetAutoSearchValues = [&](TrpReport*) {
        ++asked;
        QStringList kept, keys;
        for (int i = 0; i < names.size(); ++i)
            if (category->ShowAllValues() || groups[i] == category->SearchExpression()) {
                kept << names[i];
                keys << groups[i];
            }
        rows.Names = kept;
        rows.Groups = keys;
        rows.Pipeline.SetRecordCount(int(kept.size()));
    };
    std::vector<int> closed;
    report->OnAutoSearchDialogClose = [&](TrpReport*, int result) { closed.push_back(result); };
    report->ShowAutoSearchDialog = true;

    // Cancel: nothing prints, the criterion keeps its value. The dialog is the report's
    // "AutoSearchDialog" by name while it shows, and only then.
    const auto dialogByName = [&report] {
        std::any dialog;
        EXPECT_TRUE(TrfRTTIClassRegistry::FindRTTIClass(*report)->GetPropForeign(
            ReflectionHandle(*report), QStringLiteral("autosearchdialog"), dialog));
        return std::any_cast<TrpCustomAutoSearchDialog*>(dialog);
    };
    bool shown = false;
    TScriptedSearchDialog::Script = [&](TrpAutoSearchDialogModel& model) {
        TrpCustomAutoSearchDialog* dialog = dialogByName();
        shown = dialog && &dialog->Model == &model;
        model.Panel(0, 0).Edit = QStringLiteral("B");
        return rpModalCancel;
    };
    EXPECT_EQ(dialogByName(), nullptr);
    EXPECT_TRUE(Print(*report).isEmpty());
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogByName(), nullptr);
    EXPECT_EQ(category->SearchExpression(), QString());
    EXPECT_EQ(asked, 0);

    // OK after a valid value: the answer is written back and only its rows print.
    TScriptedSearchDialog::Script = [](TrpAutoSearchDialogModel& model) {
        EXPECT_TRUE(model.MandatoryLegendVisible());
        EXPECT_FALSE(model.Validate()); // the required value is missing: the dialog stays
        model.Panel(0, 0).Edit = QStringLiteral("B");
        return model.Validate() ? rpModalOk : rpModalCancel;
    };
    EXPECT_EQ(Print(*report), QStringList({"B1", "B2", "B3"}));
    EXPECT_EQ(category->SearchExpression(), QStringLiteral("B"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed, std::vector<int>({rpModalCancel, rpModalOk}));
    EXPECT_EQ(TScriptedSearchDialog::Shown, 2);

    // Without the dialog the values are still asked for; no dialog shows.
    report->ShowAutoSearchDialog = false;
    category->SetSearchExpression(QStringLiteral("A"));
    report->Reset();
    EXPECT_EQ(Print(*report), QStringList({"A1", "A2"}));
    EXPECT_EQ(TScriptedSearchDialog::Shown, 2);
    EXPECT_EQ(asked, 2);
}

} // namespace
