// The object tree: positions, reading order, freeing order, take-over and owners.
#include "ReportTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Writes its name into a log when freed.
class TrpLogged : public TrpTestLabel {
public:
    // The log is borrowed, not owned, and must outlive the label because the destructor writes to
    // it.
    TrpLogged(TrpOwner* owner, QString tag, QStringList* log) : TrpTestLabel(owner), FTag(std::move(tag)), FLog(log) {}
    // This body runs before the members and the base are torn down, so the tag is still intact
    // when it is logged.
    ~TrpLogged() override { FLog->append(FTag); }

private:
    QString FTag;
    QStringList* FLog;
};

// Reads the names in list order, so comparing the result checks the order of the children as well
// as which ones are there.
QStringList Tags(const TrpRelative& parent) {
    QStringList tags;
    for (int i = 0; i < parent.ChildCount(); ++i)
        tags.append(parent.GetChild(i)->UserName());
    return tags;
}

// A parent with children named A, B, C... in that order.
TrpTestLabel* AddChildren(TrpRelative& parent, TrpOwner* owner, const QStringList& names) {
    // Stays null when no names are given; otherwise the last child made is returned.
    TrpTestLabel* last = nullptr;
    for (const QString& name : names) {
        auto child = std::make_unique<TrpTestLabel>(owner);
        child->SetUserName(name);
        // AdoptChild takes ownership and gives back a plain pointer, which stays valid only while
        // the child lives.
        last = AdoptChild(&parent, std::move(child));
    }
    return last;
}

} // namespace

TEST(ReportTree, PositionIsKeptWithinTheChildren) {
    TrpOwner form;
    TrpTestLabel parent(&form);
    AddChildren(parent, &form, {"A", "B", "C"});
    TrpRelative* b = parent.GetChild(1);
    // Out-of-range positions are clamped: with three children 99 becomes 2, the last index, and -5
    // below becomes 0.
    b->SetPosition(99);
    EXPECT_EQ(Tags(parent), QStringList({"A", "C", "B"}));
    EXPECT_EQ(b->Position(), 2);
    b->SetPosition(-5);
    EXPECT_EQ(Tags(parent), QStringList({"B", "A", "C"}));
    EXPECT_EQ(b->Index(), 0);
    TrpTestLabel alone(&form);
    alone.SetPosition(3);
    // Without a parent there is no list to stand in, so the position stays -1 whatever was asked
    // for.
    EXPECT_EQ(alone.Position(), -1);
    EXPECT_THROW(parent.GetChild(3), EOndaError);
}

// Every way children come, go and move keeps each child's position its index in the list, and a
// parent knows no child of another.
TEST(ReportTree, PositionsFollowEveryChangeOfTheChildren) {
    TrpOwner form;
    TrpTestLabel parent(&form), other(&form);
    AddChildren(parent, &form, {"A", "B", "C", "D", "E"});
    // Checks both directions, the position a child reports and the index its parent finds for it,
    // since either could go stale after a change.
    const auto positionsAgree = [&parent] {
        for (int i = 0; i < parent.ChildCount(); ++i)
            if (parent.GetChild(i)->Position() != i || parent.IndexOfChild(parent.GetChild(i)) != i)
                return false;
        return true;
    };
    // The steps build on each other, each paired with the names expected after it, starting from
    // A,B,C,D,E. Moving E to the other parent leaves B,C; X is added at the end and then moved to
    // 0, giving X,B,C. Changing the child type of X takes it out and files it last, so X,C,B
    // becomes C,B,X.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"B,C,D,E", [&] { delete parent.GetChild(0); }},
        {"B,C,E", [&] { delete parent.GetChild(2); }},
        {"B,C", [&] { parent.GetChild(2)->SetParent(&other); }},
        {"X,B,C", [&] { AddChildren(parent, &form, {"X"})->SetPosition(0); }},
        {"X,C,B", [&] { parent.GetChild(1)->SetPosition(2); }},
        {"C,B,X", [&] { parent.GetChild(0)->SetChildType(1); }},
        {"B,X",
         [&] {
             // The pointer is kept first because after the removal index 0 means the next child.
             // RemoveChild only unlinks, so the child must still be deleted here.
             TrpRelative* c = parent.GetChild(0);
             parent.RemoveChild(c);
             delete c;
         }},
    };
    for (const auto& [tags, step] : steps) {
        SCOPED_TRACE(tags);
        step();
        EXPECT_EQ(Tags(parent).join(QLatin1Char(',')), QString::fromUtf8(tags));
        EXPECT_TRUE(positionsAgree());
        // Has nothing to check until the third step moves E across.
        for (int i = 0; i < other.ChildCount(); ++i)
            EXPECT_EQ(parent.IndexOfChild(other.GetChild(i)), -1);
    }
    EXPECT_EQ(Tags(other), QStringList({"E"}));
    EXPECT_EQ(other.GetChild(0)->Position(), 0);
}

TEST(ReportTree, ChildrenTakeTheirStoredPositionsAfterReading) {
    TrpOwner form;
    TrpTestLabel parent(&form);
    parent.SetOrderedChildren(true);
    AddChildren(parent, &form, {"A", "B", "C"});
    const int stored[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        // While the reading flag is set, SetPosition only remembers the value; the list is
        // rearranged later by Loaded.
        parent.GetChild(i)->SetReading(true);
        parent.GetChild(i)->SetPosition(stored[i]);
        parent.GetChild(i)->SetReading(false);
    }
    EXPECT_EQ(Tags(parent), QStringList({"A", "B", "C"})); // only stored while reading
    // The stored positions A 2, B 0 and C 1 are applied only now, when the children they refer to
    // are present, giving B, C, A.
    parent.Loaded();
    EXPECT_EQ(Tags(parent), QStringList({"B", "C", "A"}));

    // A stored position beyond the children: that child is not moved, the others are.
    TrpTestLabel other(&form);
    other.SetOrderedChildren(true);
    AddChildren(other, &form, {"X", "Y", "Z"});
    const int positions[] = {7, 0, 1}; // X 7, Y 0, Z 1
    for (int i = 0; i < 3; ++i) {
        other.GetChild(i)->SetReading(true);
        other.GetChild(i)->SetPosition(positions[i]);
        other.GetChild(i)->SetReading(false);
    }
    other.Loaded();
    // Y goes to 0 and Z to 1, which leaves X last although its stored 7 was never applied.
    EXPECT_EQ(Tags(other), QStringList({"Y", "Z", "X"}));
}

TEST(ReportTree, ChildrenAreFreedLastToFirstAndOnce) {
    // Declared before the owner and the labels so that it is destroyed after them; their
    // destructors append to it.
    QStringList log;
    TrpOwner form;
    {
        TrpTestLabel parent(&form);
        for (const char* tag : {"1", "2", "3"})
            AdoptChild(&parent, std::make_unique<TrpLogged>(&form, tag, &log));
        // A child freed on its own leaves its parent first.
        delete parent.GetChild(1);
        EXPECT_EQ(parent.ChildCount(), 2);
        EXPECT_EQ(log, QStringList({"2"}));
    }
    // The 2 comes from the single delete above; the parent then frees the remaining two from the
    // end, 3 before 1, and does not free 2 again.
    EXPECT_EQ(log, QStringList({"2", "3", "1"}));
    // The parent and its children have also left their owner, which is still alive at this point.
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(ReportTree, DetachAndRefusedParents) {
    TrpOwner form;
    TrpTestLabel parent(&form);
    TrpTestLabel* child = AddChildren(parent, &form, {"A"});
    TrpTestLabel* grandChild = AddChildren(*child, &form, {"B"});
    // No cycle: a parent below the object is refused.
    parent.SetParent(grandChild);
    // A refused parent leaves the old state, here no parent at all; for the child below, its
    // existing parent.
    EXPECT_EQ(parent.Parent(), nullptr);
    child->SetParent(child);
    EXPECT_EQ(child->Parent(), &parent);
    // Ownership passes to the caller, so the child is no longer freed by its parent; both pointers
    // now name the same object.
    std::unique_ptr<TrpRelative> taken = child->Detach();
    EXPECT_EQ(taken.get(), child);
    EXPECT_EQ(parent.ChildCount(), 0);
    EXPECT_EQ(child->Parent(), nullptr);
    // Returns null rather than a second owning pointer to an object that is already owned.
    EXPECT_EQ(taken->Detach(), nullptr); // no parent: nothing to hand back
    // Changing the child type refiles the child with its parent.
    TrpTestLabel* again = AdoptChild(&parent, std::unique_ptr<TrpTestLabel>(static_cast<TrpTestLabel*>(taken.release())));
    again->SetChildType(4);
    EXPECT_EQ(again->ChildType(), 4);
    EXPECT_EQ(again->Parent(), &parent);
}

TEST(ReportTree, TakeOverMovesTheOtherChildrenInOrder) {
    TrpOwner form;
    TrpTestLabel root(&form);
    TrpTestLabel* other = AddChildren(root, &form, {"Other"});
    AddChildren(*other, &form, {"A", "B", "C"});
    other->SetOrderedChildren(true);
    // Declared after root so that it is destroyed first and leaves root's children; otherwise root
    // would free an object on the stack.
    TrpTestLabel taker(&form);
    AddChildren(taker, &form, {"Old"});
    // The taker drops its own children, receives those of the other label in order, and also takes
    // over its parent and its ordering flag. The other label stays alive but empty.
    taker.TakeOver(other);
    EXPECT_EQ(other->ChildCount(), 0);
    EXPECT_EQ(Tags(taker), QStringList({"A", "B", "C"}));
    EXPECT_EQ(taker.Parent(), &root);
    EXPECT_TRUE(taker.OrderedChildren());
    // Counts root, Other, taker and the three moved children: 3 + 3 = 6.
    EXPECT_EQ(form.ComponentCount(), 6); // "Old" was freed
}

TEST(ReportTree, ChildrenFollowTheirParentToAnotherOwner) {
    TrpOwner first, second, elsewhere;
    TrpTestLabel taken(&second);
    // Occupies the name in the target owner, so the child of the same name has to get another one
    // when it arrives.
    taken.SetUserName("Total");
    TrpTestLabel parent(&first);
    AddChildren(parent, &first, {"Total", "Line"});
    auto foreign = std::make_unique<TrpTestLabel>(&elsewhere);
    TrpTestLabel* kept = AdoptChild(&parent, std::move(foreign));
    // Moves the parent and those children that shared its old owner.
    parent.SetOwnerComponent(&second);
    EXPECT_EQ(parent.GetChild(0)->Owner(), &second);
    EXPECT_EQ(parent.GetChild(1)->Owner(), &second);
    EXPECT_EQ(kept->Owner(), &elsewhere); // another owner's child stays there
    EXPECT_NE(parent.GetChild(0)->UserName(), "Total");
    EXPECT_EQ(parent.GetChild(1)->UserName(), "Line");
    // Zero shows that the parent moved along with its two children.
    EXPECT_EQ(first.ComponentCount(), 0);
}

TEST(ReportTree, ChangesTravelUpTheTree) {
    struct TCounting : TrpTestLabel {
        using TrpTestLabel::TrpTestLabel;
        int Changes = 0, After = 0;
        // Counts first, then calls the base, which is what leads to AfterChange and to the
        // parent's Changed; without that call the change would stop here.
        void Changed() override {
            ++Changes;
            TrpTestLabel::Changed();
        }
        void AfterChange() override { ++After; }
    };
    TCounting parent;
    TCounting* child = AdoptChild(&parent, std::make_unique<TCounting>());
    // One change at the bottom reaches each level exactly once, so all four counters stand at 1.
    child->Changed();
    EXPECT_EQ(child->Changes, 1);
    EXPECT_EQ(child->After, 1);
    EXPECT_EQ(parent.Changes, 1);
    EXPECT_EQ(parent.After, 1);
}
