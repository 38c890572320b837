#include "OndaError.h"
#include "Undo.h"

#include <gtest/gtest.h>

namespace {

// A model value that an action sets and restores; each execution is logged.
struct TCounter : TOndaObject, TUIDCarrier {
    QString ClassName() const override { return QStringLiteral("TCounter"); }
    int Value = 0;
};

QStringList gLog;

// Restores a recorded value: its own inverse, as a class without a twin.
class TUSetValue : public TAzioneUndo {
public:
    TUSetValue(TListPuntatori& r, TCounter& c, QString name) : TAzioneUndo(r), FName(std::move(name)) {
        Caption = FName;
        RecordUID(c);
        FValue = c.Value;
    }
    std::unique_ptr<TAzioneUndo> Execute() override {
        auto* c = static_cast<TCounter*>(Resolve(0));
        gLog << FName;
        if (FName == "boom") throw EOndaError("boom");
        auto inverse = std::make_unique<TUSetValue>(Registry, *c, FName + "'");
        c->Value = FValue;
        return inverse;
    }

private:
    QString FName;
    int FValue = 0;
};

struct UndoTest : ::testing::Test {
    TListPuntatori Registry;
    TCounter Counter;
    void SetUp() override {
        ResetUIDCounter();
        SetUID(Counter, NewUID());
        gLog.clear();
    }
    // Records the current value, then changes it, as an edit does.
    std::unique_ptr<TAzioneUndo> Edit(const QString& name, int newValue) {
        auto action = std::make_unique<TUSetValue>(Registry, Counter, name);
        Counter.Value = newValue;
        return action;
    }
};

} // namespace

TEST_F(UndoTest, LimitKeepsTheLastActions) {
    TListUndo list;
    EXPECT_EQ(list.AddLimited(false, 1, Edit("a", 1)), 0);
    EXPECT_EQ(list.AddLimited(false, 1, Edit("b", 2)), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Top()->Caption, "b");
    EXPECT_EQ(list.AddLimited(false, 0, Edit("c", 3)), -1); // a limit of 0 keeps nothing
    EXPECT_EQ(list.Count(), 0);
    for (int i = 0; i < 5; ++i)
        list.AddLimited(true, 1, Edit("u", i));
    EXPECT_EQ(list.Count(), 5);
    // Pushing with a lower limit trims only then.
    list.AddLimited(false, 2, Edit("v", 9));
    EXPECT_EQ(list.Count(), 2);
    // An empty group is never stored.
    EXPECT_EQ(list.AddUnlimited(std::make_unique<TGrpAzioneUndo>("g", Registry)), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(UndoTest, GroupRunsBackwardAndItsInverseForward) {
    auto group = std::make_unique<TGrpAzioneUndo>("edit", Registry);
    group->AddAction(Edit("1", 10));
    group->AddAction(Edit("2", 20));
    group->AddAction(Edit("3", 30));
    auto redo = group->Execute();
    EXPECT_EQ(gLog, QStringList({"3", "2", "1"}));
    EXPECT_EQ(Counter.Value, 0); // back to before the edit
    gLog.clear();
    auto undoAgain = redo->Execute();
    EXPECT_EQ(gLog, QStringList({"1'", "2'", "3'"}));
    EXPECT_EQ(Counter.Value, 30);
    EXPECT_EQ(redo->Caption, "edit");
}

TEST_F(UndoTest, FailingMemberLeavesNoHalfUndoneGroup) {
    auto group = std::make_unique<TGrpAzioneUndo>("edit", Registry);
    group->AddAction(Edit("boom", 10));
    group->AddAction(Edit("2", 20));
    group->AddAction(Edit("3", 30));
    EXPECT_THROW(group->Execute(), EOndaError);
    EXPECT_EQ(Counter.Value, 30); // members 3 and 2 were put back
    // The list and the actions still work afterwards.
    TListUndo list;
    list.AddLimited(false, 1, Edit("next", 40));
    auto inverse = list.TakeTop()->Execute();
    EXPECT_EQ(Counter.Value, 30);
    ASSERT_TRUE(inverse);
}

TEST_F(UndoTest, ReCreatedObjectIsFoundByItsOldUID) {
    auto older = Edit("older", 5);
    const QString uid = GetUID(Counter);
    {
        // The object is deleted and re-created with the same UID, as undo does.
        TCounter recreated;
        SetUID(recreated, uid);
        Registry.Rebind(uid, &recreated);
        older->Execute();
        EXPECT_EQ(recreated.Value, 0);
    }
    // Freed again: the older action reports its object as not found.
    try {
        older->Execute();
        FAIL();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Errore: %1 non trovato").arg(uid));
    }
}

TEST_F(UndoTest, ActionsOfADeletedSheetGo) {
    TListUndo list;
    auto* sheet = reinterpret_cast<TFoglio*>(&Counter); // only compared, never used
    auto onSheet = Edit("s", 1);
    onSheet->Sheet = sheet;
    list.AddUnlimited(std::move(onSheet));
    list.AddUnlimited(Edit("t", 2));
    list.RemoveSheetActions(sheet);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Top()->Caption, "t");
}
