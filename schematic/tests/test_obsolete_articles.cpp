// The obsolete products wizard on a project read with its sheets' drawings: the modified
// articles ticked and confirmed leave the sheets and the project library, nothing else does.

#include "EditingKit.h"

#include "DialoghiProgetto.h"
#include "Libreria.h"
#include "ProgettoFile.h"

#include <gtest/gtest.h>

namespace {

class ObsoleteArticlesTest : public ::testing::Test, public editkit::TEditFixture {
protected:
    // A project whose sheet holds SRC - RG6 - TAP - RG11 - END, read back after TAP and RG6
    // changed their article in the catalogue: both are modified articles of the project.
    std::unique_ptr<TProgettoFile> ModifiedProject() {
        auto source = std::make_unique<TProgettoFile>(&Catalogue.Catalogue, nullptr, &Host);
        Sheet = &source->AddSheet(source->AddSheetGroup(source->Groups()));
        ShowLayers(Cad());
        TDispositivo& src = Place(QStringLiteral("SRC"), 100, 100);
        TDispositivo& tap = Place(QStringLiteral("TAP"), 300, 100);
        TDispositivo& end = Place(QStringLiteral("END"), 500, 100, false);
        Join(src.Points->Item(0), tap.Points->Item(0), {{250, 125}});
        Join(tap.Points->Item(1), end.Points->Item(0), {}, QStringLiteral("RG11"));
        TMemoryStream out;
        source->WriteRecord(out);
        Catalogue.FindDeviceItem(QStringLiteral("TAP"), sheetkit::LibraryGuid)->Article = QStringLiteral("NEW");
        Catalogue.CableItem(QStringLiteral("RG6")).Article = QStringLiteral("NEW");
        TMemoryStream in(out.Bytes());
        std::unique_ptr<TProgettoFile> read = TProgettoFile::LoadFromStream(
            {.Libraries = &Catalogue.Catalogue, .Host = &Host}, QStringLiteral("qmx"), in);
        if (!read) return nullptr;
        Catalogue.Catalogue.SetProjectLibrary(read->ProjectLibrary());
        read->BuildSupersededList();
        Sheet = &read->Groups().Item(0).Sheets().Item(0);
        return read;
    }
    QStringList Drawn() const {
        QStringList codes;
        for (const auto& device : Sheet->Devices())
            codes.append(device->Code);
        for (const auto& cable : Sheet->Cables())
            codes.append(cable->Code);
        return codes;
    }
    static QStringList Modified(const TProgettoFile& project) {
        QStringList codes;
        for (const TModifiedArticleRow& row : project.ModifiedArticleRows())
            codes.append(row.Code);
        return codes;
    }
    TScriptedUIServices& UI() { return Env.UI.UI; }
};

TEST_F(ObsoleteArticlesTest, OnlyTheRowsTickedAndConfirmedLeaveTheProject) {
    const QStringList everything{"SRC", "TAP", "END", "RG6", "RG11"};
    const struct {
        const char* Name;
        int Result;
        std::vector<int> Removed;
        bool Finished;
        QStringList Drawn;
        QStringList Modified; // what stays among the project's modified articles
    } cases[] = {
        {"cancelled", ModalResultCancel, {0, 1}, false, everything, {"TAP", "RG6"}},
        {"nothing ticked", ModalResultOk, {}, true, everything, {"TAP", "RG6"}},
        {"the cable", ModalResultOk, {1}, true, {"SRC", "TAP", "END", "RG11"}, {"TAP"}},
        // A row index from a damaged answer is ignored; a row given twice counts once.
        {"both, one twice", ModalResultOk, {0, 1, 0, 7, -1}, true, {"SRC", "END", "RG11"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TProgettoFile> project = ModifiedProject();
        ASSERT_TRUE(project);
        ASSERT_EQ(Modified(*project), (QStringList{"TAP", "RG6"}));
        UI().Clear();
        UI().AnswerForm<TObsoleteProductsForm>(c.Result,
                                               [&c](TObsoleteProductsForm& form) { form.Removed = c.Removed; });
        const TObsoleteProductsOutcome outcome = project->RemoveObsoleteProducts();
        EXPECT_TRUE(outcome.Shown);
        EXPECT_EQ(UI().FormRequest<TObsoleteProductsForm>().Articles.size(), 2u);
        EXPECT_EQ(outcome.Finished, c.Finished);
        EXPECT_EQ(outcome.Removed, c.Modified.size() < 2);
        EXPECT_EQ(Drawn(), c.Drawn);
        EXPECT_EQ(Modified(*project), c.Modified);
        if (c.Modified.isEmpty()) {
            // Left empty, the project library is dropped and the loaded libraries let go of it;
            // with nothing superseded the wizard does not run again.
            EXPECT_EQ(project->ProjectLibrary(), nullptr);
            EXPECT_EQ(Catalogue.Catalogue.GetProjectLibrary(), nullptr);
            EXPECT_EQ(project->GetSupersededItems(), nullptr);
            UI().Clear();
            EXPECT_FALSE(project->RemoveObsoleteProducts().Shown);
            EXPECT_TRUE(UI().Requests().empty());
        }
        // The next case starts from the catalogue as made.
        Catalogue.Catalogue.ClearProjectLibrary();
        Catalogue.FindDeviceItem(QStringLiteral("TAP"), sheetkit::LibraryGuid)->Article = QStringLiteral("ART TAP");
        Catalogue.CableItem(QStringLiteral("RG6")).Article = QStringLiteral("CAVO RG6");
    }
}

} // namespace
