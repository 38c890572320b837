// The project file: the record and its blocks, reading it back byte for byte, damaged files,
// the currency and nation rules, and saving through a temporary file that leaves the old file
// whole whatever happens.

#include "ProjectFileKit.h"
#include "RecordBytes.h"

#include "Cavi.h"
#include "DateTime.h"
#include "DialoghiProgetto.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Lines.h"
#include "Localizzazione.h"
#include "SafeFile.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <signal.h>
#include <sys/resource.h>

using namespace projfilekit;

namespace {

// Builds projects with the kit's fixture, turns them into bytes and reads those bytes back, whole
// or altered, comparing mainly the records' bytes and not each member. The scripted UI takes the
// place of the user: an answer is queued before the call that opens the form, and the messages and
// forms shown are looked at afterwards, so the request log is cleared between cases. The later
// tests work on real files: their set-up saves a project and then edits it in memory, which leaves
// a file and a project that differ, so a failed save can be checked on both sides.
template <class TItems> QStringList CodesOf(const TItems& items) {
    QStringList codes;
    for (const auto& used : items)
        codes.append(used.Code);
    return codes;
}

} // namespace

// ---- the record ---------------------------------------------------------------------------------

TEST(ProjectFileTest, TheRecordIsTheFieldsThenTheSevenBlocksInOrder) {
    // The expected bytes come from each block's own writer, called in turn, so this pins down the
    // order of the blocks and that nothing stands between them. It says nothing about the layout
    // inside a block.
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    // A project without articles: each used-item block is only its count, 0.
    TMemoryStream expected;
    p->SaveRecordFields(expected);
    p->PriceList().SaveToStream(expected);
    // The blocks of used items are written by hand as two counts. Each Int field takes 5 bytes,
    // which gives the length of 10. With the price list, custom products, groups, materials and
    // activities they make seven blocks.
    expected.WriteBuffer(TRecordBytes().Int(1, 0).Int(1, 0).Bytes().constData(), 10);
    p->CustomProducts().SaveToStream(expected);
    p->Groups().SaveToStream(expected);
    p->Materials().SaveToStream(expected);
    p->Activities().SaveToStream(expected);
    EXPECT_EQ(RecordOf(*p), expected.Bytes());
}

// Equal bytes alone would not show a member that the writer leaves out, since it would be missing
// on both sides. That is why single values, counts and pointers of the loaded project are checked
// as well.
TEST(ProjectFileTest, AFilledProjectRoundTripsByteForByte) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    // Taken before the save, so a fresh stamp cannot be smaller. Equality is allowed because both
    // readings may fall on the same tick of the clock.
    const double before = NowAsNumber();
    TMemoryStream saved;
    p->SaveToStream(saved);
    EXPECT_GE(p->SaveDate, before) << "the save time is stamped first";
    // RecordOf runs after SaveToStream, when SaveDate already holds the new stamp. Taken earlier,
    // the two records could differ in the date alone.
    EXPECT_EQ(saved.Bytes(), RecordOf(*p));

    projectkit::TKitProgress progress;
    const std::unique_ptr<TProgettoFile> loaded = f.Read(saved.Bytes(), nullptr, &progress);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(MessagesShown(f.UI()).isEmpty());
    EXPECT_EQ(RecordOf(*loaded), saved.Bytes());

    EXPECT_EQ(loaded->SaveDate, p->SaveDate);
    // Compared with a literal, like FinancialExtra below: both hold only as long as FilledProject
    // sets these same values.
    EXPECT_EQ(loaded->ThirdDate, 45001.25);
    EXPECT_EQ(loaded->Description, p->Description);
    EXPECT_EQ(loaded->Customer, p->Customer);
    EXPECT_EQ(loaded->Installer, p->Installer);
    EXPECT_EQ(loaded->Quote, p->Quote);
    EXPECT_EQ(loaded->FinancialExtra, 1.5);
    EXPECT_FALSE(loaded->IsModified());
    // Reading leaves nothing to save, yet the results count as invalid: the two states are
    // independent, and a loaded project must not pass for a calculated one.
    EXPECT_TRUE(loaded->ResultsInvalid());
    EXPECT_EQ(loaded->ProjectLibrary(), nullptr) << "every article is installed as it was";
    // Three sheets, one of them frozen, leave two unfrozen ones, whose cables are walked below.
    EXPECT_EQ(loaded->GetAllSheets().size(), 3u);
    EXPECT_EQ(loaded->GetFrozenSheets().size(), 1u);
    EXPECT_EQ(loaded->GetAllTestPoints().size(), 2u) << "a frozen copy keeps no test point";
    // Every cable of the unfrozen sheets is drawn from port to port again.
    for (TCavo* cable : loaded->GetUnfrozenCables()) {
        // The ends of a cable are pointers to ports, so they have to be checked in memory; the
        // byte comparison above works on records only.
        EXPECT_TRUE(cable->Valid);
        EXPECT_NE(cable->FirstPort(), nullptr);
        EXPECT_NE(cable->LastPort(), nullptr);
    }
    EXPECT_EQ(loaded->Materials().LibraryArticles().size(), 1u);
    EXPECT_EQ(loaded->Materials().CustomProducts().size(), 1u);
    EXPECT_EQ(loaded->Activities().Count(), 1);

    // The sink heard of the 14 steps and was let go.
    QStringList steps{QStringLiteral("begin 14 ") + MessageText(284)};
    // One opening line with the total and the title, then one line for each step: 15 entries. A
    // step too few or too many makes the lists differ.
    for (int i = 0; i < 14; ++i)
        steps.append(QStringLiteral("step"));
    EXPECT_EQ(progress.Log, steps);
    // A listener left registered would tie the project to a sink whose lifetime it does not
    // control.
    EXPECT_EQ(loaded->ProgressListenerCount(), 0);
}

TEST(ProjectFileTest, EachArticleInUseIsEmbeddedOnceInKeyOrder) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    // Spelled in another letter case, the same article.
    p->Materials().AddLibraryArticle(QStringLiteral("tap"), sheetkit::LibraryGuid.toLower(), bkDeviceArticle,
                                     1);
    // TAP is now in use under two spellings, yet five codes come out and not six: code and library
    // are matched without regard to letter case.
    EXPECT_EQ(CodesOf(p->CollectUsedDeviceItems()), QStringList({"CONN", "END", "SPL", "SRC", "TAP"}));
    // The order is that of text and not of numbers: RG11 comes before RG6 because "1" sorts before
    // "6".
    EXPECT_EQ(CodesOf(p->CollectUsedCableItems()), QStringList({"LINE", "RG11", "RG6"}));
}

TEST(ProjectFileTest, ACounterBelowTheDeviceNumbersIsRaisedToTheHighest) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    int highest = 0;
    for (TDispositivo* device : p->GetAllDevices())
        highest = std::max(highest, int(device->DeviceNumber));
    ASSERT_GT(highest, 1);
    // The highest number is at least 2, as asserted above. A counter taken over as 1 would hand
    // out 2 next, which is not above the numbers in use, so two devices could end up with the same
    // one.
    p->SetDeviceNumberCounter(1);
    const std::unique_ptr<TProgettoFile> loaded = f.Read(RecordOf(*p));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->DeviceNumberCounter(), highest);
    EXPECT_EQ(loaded->NextDeviceNumber(), highest + 1);
}

// ---- damaged files --------------------------------------------------------------------------

TEST(ProjectFileTest, ADamagedFileGivesMessage8AndNoProject) {
    TFileFixture f;
    // The temporary project lives until the end of this statement, long enough for its bytes to be
    // taken. The cases below need only the bytes.
    const QByteArray good = RecordOf(*f.FilledProject());
    // Works on a copy, so each case starts from the good record, and changes the first match only.
    // The check on the position catches a pattern that no longer occurs in the record, for
    // instance after a class name has changed.
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = good;
        const qsizetype at = bytes.indexOf(from);
        EXPECT_GE(at, 0) << from.constData();
        return bytes.replace(at, from.size(), to);
    };
    // The cases fail at different depths: at the first field, with no bytes at all, inside the
    // fields, inside the sheets and at the very last byte. Changing only the last letter of
    // TConnettoreLibreria or TListFogli keeps the length of the record, so it is the name that
    // fails and not a shift of the bytes after it.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"first field not TProgetto", replaced("\x01TProgetto", "\x01TFoglio")},
        {"empty file", QByteArray()},
        {"cut in the record fields", good.left(40)},
        {"cut in the sheets", good.left(good.size() * 2 / 3)},
        {"one byte short", good.left(good.size() - 1)},
        {"a used item without code", replaced("\x02"
                                              "CONN\0\x03",
                                              QByteArray("\x02\0\x03", 3))},
        {"an unknown item class", replaced("\x04TConnettoreLibreria", "\x04TConnettoreLibrerix")},
        {"a sheet list of another class", replaced("\x01TListFogli", "\x01TListFogle")},
        {"bytes of no project", QByteArray(300, '\x07')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this the message of the case before could satisfy the check on the last request.
        f.UI().Clear();
        projectkit::TKitProgress progress;
        EXPECT_EQ(f.Read(c.Bytes, nullptr, &progress), nullptr);
        const QList<TUIRequest>& shown = f.UI().Requests();
        ASSERT_FALSE(shown.isEmpty());
        // Only the last request is compared. Something shown before it does not fail the case, but
        // the error has to be what the user sees at the end.
        EXPECT_EQ(shown.back().Text, MessageText(8));
        EXPECT_EQ(shown.back().MsgKind, TMsgKind::Error);
        // The comparison above would also hold if the message table gave an empty text, so the
        // text itself is checked too.
        EXPECT_FALSE(MessageText(8).isEmpty()) << "never an empty box";
    }
}

// ---- currency and nation --------------------------------------------------------------------

TEST(ProjectFileTest, ACurrencyTheProjectCannotKeepGivesWayToTheFirstBuiltInOne) {
    TFileFixture f;
    // The reference below points into this list, which therefore has to live as long as the
    // reference is used.
    const TListValuta builtIn;
    const TValuta& first = *builtIn.Item(0);
    // Each refused case breaks one rule and keeps the other value valid: factor -1 with 2
    // decimals, then 9 decimals with factor 0.85. So each rule is seen to work alone.
    const struct {
        const char* Name;
        int Decimals;
        double Factor;
        bool Kept;
    } cases[] = {
        {"valid", 2, 0.85, true},
        {"negative factor", 2, -1, false},
        {"decimals beyond 5", 9, 0.85, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TProgettoFile> p = f.NewProject();
        p->SetCurrency(QStringLiteral("GBP"), c.Decimals, QStringLiteral("£"), c.Factor);
        // Cleared here so that its return to true after reading can only come from the replacement
        // of the currency.
        p->UseDefaultCurrency = false;
        const std::unique_ptr<TProgettoFile> loaded = f.Read(RecordOf(*p));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->Currency().Code, c.Kept ? QStringLiteral("GBP") : first.Code);
        EXPECT_EQ(loaded->Currency().Decimals, c.Kept ? c.Decimals : first.Decimals);
        EXPECT_EQ(loaded->UseDefaultCurrency, !c.Kept);
        EXPECT_EQ(loaded->IsModified(), !c.Kept) << "a replaced currency is a change to save";
        // Holds for the kept 0.85 and also for the case with -1: a negative factor must not
        // survive in the project, even when the currency itself has been replaced.
        EXPECT_GE(loaded->ConversionFactor, 0);
    }
}

// One project goes through all the refusals, and its record is compared each time with the bytes
// taken before the loop. A case that changed something would therefore make the later ones fail
// too; look at the first failure.
TEST(ProjectFileTest, ProjectFormsCancelledOrRefusedLeaveTheProjectAsItWas) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    // The flag has to start out false, or the check after each case could not tell whether the
    // refused edit had set it.
    p->SetModified(false);
    const QByteArray before = RecordOf(*p);
    // A custom currency the financial form would accept, for the refusals that change one value.
    const auto customCurrency = [](TFinancialParamsForm& form) {
        form.UseDefaultCurrency = false;
        form.CurrencyCode = QStringLiteral("USD");
        form.CurrencySymbol = QStringLiteral("$");
        form.CurrencyDecimals = 2;
        form.ConversionFactor = 1.1;
    };
    // Answer has to run before Edit: it queues what the scripted UI will do, and Edit opens the
    // form that takes it from the queue.
    struct TCase {
        const char* Name;
        std::function<void(TScriptedUIServices&)> Answer;
        std::function<void(TProgettoFile&)> Edit;
    };
    const auto properties = [](TProgettoFile& project) { EXPECT_FALSE(project.EditProperties()); };
    const auto financial = [](TProgettoFile& project) { EXPECT_FALSE(project.EditFinancialParameters()); };
    // Makes an accepted financial form that is valid but for what the given function changes. That
    // function runs last; run earlier, its 6 decimals would be overwritten by the 2 of
    // customCurrency and the case would test nothing.
    const auto financialAnswer = [&customCurrency](std::function<void(TFinancialParamsForm&)> change) {
        return [=](TScriptedUIServices& ui) {
            ui.AnswerForm<TFinancialParamsForm>(ModalResultOk, [=](TFinancialParamsForm& form) {
                customCurrency(form);
                // A valid change that travels with the bad one. If the project took over the good
                // values before it met the bad one, the margin of 35 would show up in the record.
                form.Financial.ProfitMargin = 35;
                change(form);
            });
        };
    };
    const TCase cases[] = {
        {"properties cancelled",
         [](TScriptedUIServices& ui) {
             // The form is filled in and then cancelled, so what must be seen is that values left
             // in the form do not reach the project.
             ui.AnswerForm<TProjectParamsForm>(ModalResultCancel, [](TProjectParamsForm& form) {
                 form.Name = QStringLiteral("Altro");
                 form.Customer.Company = QStringLiteral("Altra");
                 form.Activities.clear();
             });
         },
         properties},
        {"financial parameters cancelled",
         [&customCurrency](TScriptedUIServices& ui) {
             ui.AnswerForm<TFinancialParamsForm>(ModalResultCancel,
                                                 [&customCurrency](TFinancialParamsForm& form) {
                                                     customCurrency(form);
                                                     form.Financial.ProfitMargin = 35;
                                                 });
         },
         financial},
        {"a negative percentage",
         financialAnswer([](TFinancialParamsForm& form) { form.Financial.VatRate2 = -1; }), financial},
        {"a percentage that is no number", financialAnswer([](TFinancialParamsForm& form) {
             // Every ordered comparison with NaN is false, so a test for "below 0" alone would let
             // it through.
             form.Financial.ListDiscount = std::numeric_limits<double>::quiet_NaN();
         }),
         financial},
        {"a custom currency of 6 decimals",
         financialAnswer([](TFinancialParamsForm& form) { form.CurrencyDecimals = 6; }), financial},
        {"a custom currency without a symbol",
         financialAnswer([](TFinancialParamsForm& form) { form.CurrencySymbol.clear(); }), financial},
        {"a conversion factor of 0",
         financialAnswer([](TFinancialParamsForm& form) { form.ConversionFactor = 0; }), financial},
        {"quote options of a cancelled print dialog",
         [](TScriptedUIServices& ui) {
             ui.AnswerForm<TQuotePrintForm>(ModalResultCancel, [](TQuotePrintForm& form) {
                 form.Quote.ShowVat = !form.Quote.ShowVat;
                 form.Quote.PriceKind = 3;
             });
         },
         [](TProgettoFile& project) { project.PrintQuote(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Answer(f.UI());
        c.Edit(*p);
        // Shows that the form was really opened and took its answer. An edit that gave up before
        // that would also return false and leave the record alone.
        EXPECT_EQ(f.UI().PendingAnswers(), 0);
        EXPECT_EQ(RecordOf(*p), before);
        EXPECT_FALSE(p->IsModified());
    }

    // The same financial answer within the form's limits is taken; so are changed quote
    // options.
    financialAnswer([](TFinancialParamsForm&) {})(f.UI());
    // With nothing spoiled, the same values (USD, 2 decimals, factor 1.1, margin 35) are accepted.
    // So the refusals above were due to the single value that each case changed.
    EXPECT_TRUE(p->EditFinancialParameters());
    EXPECT_EQ(p->Financial.ProfitMargin, 35);
    EXPECT_EQ(p->Currency().Code, QStringLiteral("USD"));
    // Cleared again so that the flag checked at the end can come only from the changed quote
    // options.
    p->SetModified(false);
    TQuoteOptions quote = p->Quote;
    quote.PriceKind = 3;
    f.UI().AnswerForm<TQuotePrintForm>(ModalResultOk,
                                       [&quote](TQuotePrintForm& form) { form.Quote = quote; });
    p->PrintQuote();
    EXPECT_EQ(p->Quote, quote);
    EXPECT_TRUE(p->IsModified());
}

TEST(ProjectFileTest, AProjectOfAnotherCurrencyOrNationNeedsTheWizard) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    // A new project carries the codes of this installation, so these two are the values that need
    // no wizard.
    const QString currency = p->InstallationCurrency;
    const QString nation = p->InstallationNation;
    // Each case changes one code and keeps the other, so either difference alone has to bring up
    // the form.
    const struct {
        const char* Name;
        QString Currency;
        QString Nation;
        int Answer;
    } cases[] = {
        {"other nation, completed", currency, QStringLiteral("FRA"), ModalResultOk},
        {"other currency, completed", QStringLiteral("USD"), nation, ModalResultOk},
        {"other nation, cancelled", currency, QStringLiteral("FRA"), ModalResultCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        f.UI().Clear();
        // Both codes are set in every round because the project is reused; otherwise the code
        // changed by the case before would still be there.
        p->InstallationCurrency = c.Currency;
        p->InstallationNation = c.Nation;
        f.UI().AnswerForm<TNationUpgradeForm>(c.Answer);
        const std::unique_ptr<TProgettoFile> loaded = f.Read(RecordOf(*p));
        EXPECT_EQ(FormsShown(f.UI()), QStringList({"Tfm_upgrade_nazione"}));
        if (c.Answer == ModalResultOk) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->InstallationCurrency, currency);
            EXPECT_EQ(loaded->InstallationNation, nation);
            // The file still holds the foreign codes, so the converted project differs from it and
            // has to count as changed.
            EXPECT_TRUE(loaded->IsModified());
            EXPECT_TRUE(MessagesShown(f.UI()).isEmpty());
        } else {
            EXPECT_EQ(loaded, nullptr);
            // A cancelled wizard gives no project either, but it is told apart from a damaged
            // file: message 242 alone, not message 8.
            EXPECT_EQ(MessagesShown(f.UI()), QStringList({MessageText(242)}));
        }
    }
    // The codes of this installation: no wizard.
    f.UI().Clear();
    p->InstallationCurrency = currency;
    p->InstallationNation = nation;
    EXPECT_TRUE(f.Read(RecordOf(*p)));
    EXPECT_TRUE(FormsShown(f.UI()).isEmpty());
}

// ---- saving to a file -----------------------------------------------------------------------

class SaveToFileTest : public ::testing::Test {
protected:
    // The first save makes the project hold the file; the new name comes after it. From then on
    // "Condominio Aurora" means the file as it was and "Edited" the project in memory, and the
    // tests tell by the name which of the two was read.
    void SetUp() override {
        Project = F.FilledProject();
        Old = F.Path(QStringLiteral("old.qmx"));
        ASSERT_TRUE(Project->SaveToFile(Old));
        OldBytes = ReadFile(Old);
        // An edit that is not saved yet.
        Project->Name = QStringLiteral("Edited");
        // ExpectFailedSave relies on this flag: a save that fails must not clear it, or the edit
        // could be lost without a question.
        Project->SetModified(true);
        F.UI().Clear();
    }
    // The save failed: one error box, the old file whole and held again, the project unchanged.
    void ExpectFailedSave(const QString& message) {
        // The whole list of messages is compared, so a test that makes several saves has to clear
        // the UI between them.
        EXPECT_EQ(MessagesShown(F.UI()), QStringList({message}));
        EXPECT_EQ(ReadFile(Old), OldBytes);
        EXPECT_EQ(Project->FileName, Old);
        EXPECT_TRUE(Project->IsModified());
        EXPECT_TRUE(Project->HoldsProjectFile());
        EXPECT_TRUE(F.Read(ReadFile(Old))) << "the old file still reads";
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the project is
    // freed while the fixture that made it still exists.
    TFileFixture F;
    std::unique_ptr<TProgettoFile> Project;
    QString Old;
    // What the file held after the save in SetUp, the measure for "unchanged" in the tests of
    // failed saves.
    QByteArray OldBytes;
};

TEST_F(SaveToFileTest, ASavedProjectHoldsItsFileUntilSavedUnderAnotherName) {
    EXPECT_EQ(Project->FileName, Old);
    EXPECT_TRUE(Project->HoldsProjectFile());
    // The question is asked by the same process that holds the file, so the lock has to conflict
    // between two handles of one process as well.
    EXPECT_FALSE(TFileLock::CanLockExclusively(Old)) << "another instance cannot take the file";
    const std::unique_ptr<TProgettoFile> back = F.Read(OldBytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, QStringLiteral("Condominio Aurora"));

    const QString other = F.Path(QStringLiteral("other.qmx"));
    ASSERT_TRUE(Project->SaveToFile(other));
    // The hold moves with the name: the project now keeps the new file, and the one before is let
    // go only because the save worked.
    EXPECT_EQ(Project->FileName, other);
    EXPECT_FALSE(Project->IsModified());
    EXPECT_TRUE(TFileLock::CanLockExclusively(Old)) << "the old file is free again";
    EXPECT_FALSE(TFileLock::CanLockExclusively(other));
    EXPECT_EQ(F.Read(ReadFile(other))->Name, QStringLiteral("Edited"));
    EXPECT_TRUE(MessagesShown(F.UI()).isEmpty());
    Project.reset();
    EXPECT_TRUE(TFileLock::CanLockExclusively(other)) << "a freed project lets go of its file";
}

TEST_F(SaveToFileTest, ARecordThatCannotBeBuiltLeavesTheOldFile) {
    // An article no library has: the record cannot be built.
    Project->GetUnfrozenDevices().front()->Code = QStringLiteral("GONE");
    const double saveDate = Project->SaveDate;
    EXPECT_FALSE(Project->SaveToFile(Old));
    ExpectFailedSave(QStringLiteral("Internal Error"));
    // Building the record stamps the save time before it can fail, so the old value has to come
    // back. Otherwise the project would show the time of a save that never happened.
    EXPECT_EQ(Project->SaveDate, saveDate);
}

// A figure on a sheet's drawing that the reader would refuse - a line beyond the drawing's
// coordinate range - is named with its sheet, and nothing is written. The edge of the range is
// written.
TEST_F(SaveToFileTest, AFigureTheReaderWouldRefuseLeavesTheOldFile) {
    TFoglio& sheet = Project->Groups().Item(0).Sheets().Item(0);
    auto* drawing = dynamic_cast<sheetkit::TKitDrawing*>(sheet.SheetDrawing());
    ASSERT_NE(drawing, nullptr);
    // The line ends exactly one unit beyond the limit. The drawing owns it; the plain pointer
    // stays good if the list of figures grows, because the object sits behind a unique_ptr.
    auto* line =
        static_cast<TLine*>(drawing->Figures
                                .emplace_back(std::make_unique<TLine>(0, 0, MaxCoordinate + 1, 0, 1, psSolid,
                                                                      0, rsNone, nullptr, true, nullptr))
                                .get());
    line->SetName(QStringLiteral("Stray"));
    EXPECT_FALSE(Project->SaveToFile(Old));
    ExpectFailedSave(QStringLiteral("The sheet \"%1\" cannot be saved. %2")
                         .arg(sheet.Name, TFigure::RecordRefusedText(*line)));
    F.UI().Clear();
    // Moves the far end back by one unit, onto the limit itself, so the same figure is now
    // accepted.
    line->SetPoint(2, TPoint{MaxCoordinate, 0});
    EXPECT_TRUE(Project->SaveToFile(Old));
    EXPECT_TRUE(MessagesShown(F.UI()).isEmpty());
}

TEST_F(SaveToFileTest, AFileHeldElsewhereOrReadOnlyIsNotWrittenOver) {
    const QString target = F.Path(QStringLiteral("target.qmx"));
    ASSERT_TRUE(WriteFile(target, "someone else's"));
    {
        // The other holder lives only in this block. Its lock is gone before the read-only case
        // starts, so that refusal has a single cause.
        TFileLock otherInstance;
        // Even a shared lock held elsewhere is enough to refuse the save.
        ASSERT_TRUE(otherInstance.Acquire(target, TFileLock::TMode::Shared));
        EXPECT_FALSE(Project->SaveToFile(target));
        ExpectFailedSave(MessageText(191));
    }
    F.UI().Clear();
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    EXPECT_FALSE(Project->SaveToFile(target));
    ExpectFailedSave(MessageText(191) + QStringLiteral("\n'%1' is read-only").arg(target));
    // Checked after both refusals, so it covers the two of them: neither wrote into the target.
    EXPECT_EQ(ReadFile(target), QByteArray("someone else's"));
    F.UI().Clear();
    // A folder that does not exist is named as such, not as a read-only file.
    EXPECT_FALSE(Project->SaveToFile(F.Path(QStringLiteral("no/such/folder.qmx"))));
    ExpectFailedSave(
        QStringLiteral("'%1' cannot be created: there is no folder '%2'")
            .arg(F.Path(QStringLiteral("no/such/folder.qmx")), F.Path(QStringLiteral("no/such"))));
}

TEST_F(SaveToFileTest, AFullDiskLeavesTheOldFileAndNamesTheFileAndTheCause) {
    // The last write of the file refused as a full disk refuses it, or the sync to the disk.
    const QDir folder = QFileInfo(Old).dir();
    // Hidden entries are listed too, since a temporary file with a leading dot would otherwise go
    // unnoticed.
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const TWriteFault fault : {TWriteFault::LastWrite, TWriteFault::Sync}) {
        SCOPED_TRACE(fault == TWriteFault::Sync ? "sync" : "last write");
        SetWriteFault(fault);
        const bool saved = Project->SaveToFile(Old);
        // Switched off before anything is checked, so that the reads below and the tests that
        // follow work with normal writes.
        SetWriteFault(TWriteFault::None);
        EXPECT_FALSE(saved);
        ExpectFailedSave("'" + Old + "': No space left on device");
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries)
            << "no temporary file left";
        F.UI().Clear();
    }
    // Saved again once the disk has room.
    EXPECT_TRUE(Project->SaveToFile(Old));
    EXPECT_FALSE(Project->IsModified());
    EXPECT_EQ(F.Read(ReadFile(Old))->Name, QStringLiteral("Edited"));
}

TEST_F(SaveToFileTest, AProgramKilledWhileItSavesLeavesTheOldFileReadable) {
    // The child may write only part of the record before the system stops it (SIGXFSZ): the
    // program ends in the middle of the save.
    const int64_t limit = OldBytes.size() / 2;
    // The child is a copy of this process (the default death-test style): it shares the held
    // file's lock, which this process lets go of first, as the program would not hold it twice.
    Project->ReleaseProjectFile();
    // Meant for the child process only: the limits cannot be taken back here and would otherwise
    // hold for the rest of the test program.
    auto saveUnderTheLimit = [&] {
        // The default action of SIGXFSZ writes a core dump; a limit of 0 keeps it from leaving one
        // behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Half the size of the old file. The new record differs from the old one in little more
        // than the name, so it is sure to cross this limit while it is being written.
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        Project->SaveToFile(Old);
        // Reached only if the save was not stopped. The child then ends normally and the expected
        // signal is missing, so the test fails. _exit also skips the exit handlers and destructors
        // copied from the parent.
        _exit(0);
    };
    EXPECT_EXIT(saveUnderTheLimit(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(ReadFile(Old), OldBytes);
    const std::unique_ptr<TProgettoFile> back = F.Read(ReadFile(Old));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, QStringLiteral("Condominio Aurora"));
}
