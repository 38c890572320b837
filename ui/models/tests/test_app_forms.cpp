// The main window's own forms: the find form's lists, the criteria it selects and what it reads
// back; the about box's texts and contacts.

#include "AboutModel.h"
#include "FindModel.h"

#include <gtest/gtest.h>

namespace {

TFindForm Offered() {
    TFindForm form;
    form.Libraries = {QStringLiteral("Rete"), QStringLiteral("Base")};
    // Two devices of one article: its code comes twice.
    form.Codes = {QStringLiteral("PR3"), QStringLiteral("AMP12"), QStringLiteral("PR3")};
    form.Articles = {QStringLiteral("Partitore"), QStringLiteral("amplificatore")};
    return form;
}

// The leading empty text stands for no criterion. Sorting ignores case: by character code the
// capital P of "Partitore" would come before the small a of "amplificatore".
TEST(FindForm, ListsStartEmptyAndHoldEachTextOnceSorted) {
    const TFindModel model(Offered());
    EXPECT_EQ(model.Items(TFindModel::flCode), (QStringList{QString(), QStringLiteral("AMP12"), QStringLiteral("PR3")}));
    EXPECT_EQ(model.Items(TFindModel::flLibrary), (QStringList{QString(), QStringLiteral("Base"), QStringLiteral("Rete")}));
    EXPECT_EQ(model.Items(TFindModel::flArticle),
              (QStringList{QString(), QStringLiteral("amplificatore"), QStringLiteral("Partitore")}));
}

// A device number of -1 means none. An emptied edit and "12a" both read back as -1, while the
// blanks around " 7 " are ignored. Codes must match in case too: "pr3" does not select PR3.
TEST(FindForm, CriteriaSelectExactTextsAndReadBack) {
    const struct {
        const char* Library;
        const char* Code;
        const char* DeviceText; // what is typed in edID; nullptr: as opened
        int Opened;             // the device number the form opens with
        const char* LibraryRead;
        const char* CodeRead;
        int IDRead;
    } cases[] = {
        {"Rete", "PR3", nullptr, 12, "Rete", "PR3", 12},
        {"Altra", "pr3", nullptr, -1, "", "", -1}, // unknown texts select nothing
        {"", "", "", 4, "", "", -1},               // an emptied edit
        {"Base", "AMP12", "12a", 4, "Base", "AMP12", -1},
        {"Base", "AMP12", " 7 ", -1, "Base", "AMP12", 7},
    };
    for (const auto& c : cases) {
        TFindForm form = Offered();
        form.Library = QLatin1String(c.Library);
        form.Code = QLatin1String(c.Code);
        form.DeviceNumber = c.Opened;
        // The scope has no part in the cases; it must come back unchanged whatever the other
        // fields do.
        form.Scope = 1;
        TFindModel model(form);
        if (c.Opened < 0) {
            EXPECT_EQ(model.DeviceIDText(), QString()) << c.Library;
        }
        // A null pointer leaves the edit as opened, so 12 reads back as 12. An empty string is an
        // edit of its own and clears the number.
        if (c.DeviceText) model.DeviceIDEdited(QLatin1String(c.DeviceText));
        // A fresh form receives the answer, so texts left over in the opening form cannot make a
        // case pass.
        TFindForm answer;
        model.Answer(answer);
        EXPECT_EQ(answer.Library, QLatin1String(c.LibraryRead)) << c.Library;
        EXPECT_EQ(answer.Code, QLatin1String(c.CodeRead)) << c.Code;
        EXPECT_EQ(answer.DeviceNumber, c.IDRead) << c.Library;
        EXPECT_EQ(answer.Scope, 1);
    }
}

TEST(AboutForm, ShowsVersionBuildAndLibraryAndOpensContacts) {
    EXPECT_EQ(TAboutModel::VersionText(), QStringLiteral("Versione 1.0 Build 060"));
    TAboutForm form;
    form.LibraryVersion = 27;
    const TAboutModel model(form);
    EXPECT_EQ(model.LibraryText(), QStringLiteral("Libreria: 27"));

    TScriptedUIServices ui;
    // The services object is global to the program, so the current one is kept and put back after
    // the clicks.
    TUIServices* saved = &UIServices();
    SetUIServices(&ui);
    ui.AnswerShellOpen(true);
    EXPECT_TRUE(TAboutModel::ContactClicked(QStringLiteral("lbIndirizzoEmail"), QStringLiteral("info@x.example")));
    // This label is no link: the click returns false and must add no request, which the count of
    // two below confirms.
    EXPECT_FALSE(TAboutModel::ContactClicked(QStringLiteral("lbAzienda"), QStringLiteral("Veltrano")));
    TAboutModel::ContactClicked(QStringLiteral("lbSitoWeb"), QStringLiteral("www.x.example"));
    // The restore comes before ASSERT_EQ, which leaves the test at once when it fails; the global
    // would then still point at the local ui after its end.
    SetUIServices(saved);
    ASSERT_EQ(ui.Requests().size(), 2u);
    EXPECT_EQ(ui.Requests()[0].Kind, TUIRequest::TKind::ShellOpen);
    // The mail address gets the mailto: scheme in front, while the web address is passed on as it
    // stands.
    EXPECT_EQ(ui.Requests()[0].Text, QStringLiteral("mailto:info@x.example"));
    EXPECT_EQ(ui.Requests()[1].Text, QStringLiteral("www.x.example"));
}

} // namespace
