// The outline's tree: walking it, copying it for a page and comparing copies.

#include "OutlineKit.h"

#include <gtest/gtest.h>

namespace {

using namespace outline_kit;

// Tree reads a text form: parts are split at the bar, dots give the depth, the letter the node
// type, an exclamation mark an inactive node, then come the caption and, after the @, the page
// reference. So "...p:Page 1@1" is a level 3 node below A.
TEST(Outline, TreeNodeWalk) {
    auto root = Tree("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@2|.r:Other@3");
    auto* main = static_cast<TrpOutlineNode*>(root->GetFirstChild());
    auto* a = static_cast<TrpOutlineNode*>(main->GetFirstChild());
    auto* page = a->GetFirstChild();
    auto* b = a->GetNextSibling();
    auto* other = root->GetLastChild();
    // Depth first, forwards and back.
    std::vector<TrpTreeNode*> forwards;
    // GetNext tries the first child, then the next sibling, then climbs: Page 1 has neither, so
    // the walk goes up to A and on to B, and from B past Main to Other. After the last node it
    // gives null, which ends the loop.
    for (TrpTreeNode* node = root.get(); node; node = node->GetNext())
        forwards.push_back(node);
    EXPECT_EQ(forwards, (std::vector<TrpTreeNode*>{root.get(), main, a, page, b, other}));
    std::vector<TrpTreeNode*> backwards;
    for (TrpTreeNode* node = other; node; node = node->GetPrevious())
        backwards.push_back(node);
    EXPECT_EQ(backwards, (std::vector<TrpTreeNode*>{other, b, page, a, main, root.get()}));
    EXPECT_EQ(root->GetLastChildDescendent(), other);
    // The search follows last children down, so Main gives B and not the deeper Page 1. A leaf
    // gives null, not itself.
    EXPECT_EQ(main->GetLastChildDescendent(), b);
    EXPECT_EQ(page->GetLastChildDescendent(), nullptr);
    EXPECT_EQ(a->GetPreviousSibling(), nullptr);
    EXPECT_EQ(root->GetNextSibling(), nullptr);
    EXPECT_EQ(page->Level(), 3);
    EXPECT_EQ(root->AbsoluteChildNodeCount(), 5);
    EXPECT_EQ(a->ParentNode(), main);

    // Add makes a node of the node's class; CloneNode copies values and, asked, children.
    EXPECT_NE(dynamic_cast<TrpOutlineNode*>(b->Add()), nullptr);
    // The empty node just added below B now belongs to Main's text, so the deep clone has to carry
    // it too. These calls stand after the count of 5 above because they change the tree.
    TrpTreeNode* clone = main->CloneNode(root.get(), true);
    EXPECT_EQ(Text(static_cast<TrpOutlineNode*>(clone)), Text(main));
    TrpTreeNode* flat = main->CloneNode(root.get(), false);
    EXPECT_EQ(flat->ChildNodeCount(), 0);
    EXPECT_EQ(static_cast<TrpOutlineNode*>(flat)->Caption, QStringLiteral("Main"));
}

TEST(Outline, CopyTree) {
    struct Case {
        const char* what;
        const char* tree;
        const char* copy;
    };
    // In the third row Main already has Page 1@1, so of inactive A's two pages just Page 2@2 moves
    // up to Main. B keeps its own Page 2@2, because repeats are dropped within one parent and not
    // across the tree. A tree that starts with r instead of R gives no copy, which Text writes as
    // "(none)".
    const Case cases[] = {
        {"whole tree", "R:x@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2", "R:x@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2"},
        {"no root", "r:Main@1|.p:Page 1@1", "(none)"},
        {"inactive group gives its pages to its parent, one a page",
         "R:@-1|.r:Main@1|..p:Page 1@1|..g!:A@1|...p:Page 1@1|...p:Page 2@2|..g:B@2|...p:Page 2@2",
         "R:@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2|..g:B@2|...p:Page 2@2"},
        {"inactive report under root", "R:@-1|.r!:Main@1|..g:A@1", "R:@-1|.g:A@1"},
        {"the same page under two parents stays twice",
         "R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@1|...p:Page 1@1",
         "R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@1|...p:Page 1@1"},
    };
    for (const Case& c : cases) {
        auto tree = Tree(QString::fromUtf8(c.tree));
        auto copy = TrpOutlineNode::CopyTree(tree.get());
        EXPECT_EQ(Text(copy.get()), QString::fromUtf8(c.copy)) << c.what;
    }
}

TEST(Outline, SameAs) {
    struct Case {
        const char* what;
        const char* left;
        const char* right;
        bool same;
    };
    const Case cases[] = {
        {"equal", "R:@-1|.r:Main@1|..p:Page 1@1", "R:@-1|.r:Main@1|..p:Page 1@1", true},
        {"page deep down", "R:@-1|.r:Main@1|..g:A@1|...p:Page 2@2", "R:@-1|.r:Main@1|..g:A@1|...p:Page 2@3", false},
        {"caption case", "R:@-1|.r:Main@1", "R:@-1|.r:main@1", false},
        {"type", "R:@-1|.r:Main@1", "R:@-1|.s:Main@1", false},
        {"a child more", "R:@-1|.r:Main@1", "R:@-1|.r:Main@1|..p:Page 1@1", false},
        {"order of children", "R:@-1|.g:A@1|.g:B@1", "R:@-1|.g:B@1|.g:A@1", false},
        {"activity is not compared", "R:@-1|.g!:A@1", "R:@-1|.g:A@1", true},
    };
    for (const Case& c : cases) {
        auto left = Tree(QString::fromUtf8(c.left));
        auto right = Tree(QString::fromUtf8(c.right));
        // Asked both ways, since a comparison that walks just the left node's children would miss
        // an extra child on the right.
        EXPECT_EQ(left->SameAs(*right), c.same) << c.what;
        EXPECT_EQ(right->SameAs(*left), c.same) << c.what;
    }
}

TEST(Outline, DrawCommandCopiesAndCompares) {
    TrpOutlineDrawCommand command;
    command.Completed = true;
    command.SetRootNode(Tree("R:@-1|.r:Main@1|..g!:A@1|...p:Page 1@1"));
    // Copy filters like CopyTree: inactive A is gone and its Page 1 moves from level 3 to level 2,
    // directly below Main. Copying the copy again then changes nothing, so those two compare
    // equal.
    auto copy = TrpOutlineDrawCommand::Copy(command);
    EXPECT_TRUE(copy->Completed);
    EXPECT_EQ(Text(copy->RootNode()), QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1"));
    EXPECT_FALSE(copy->IsEqual(command)); // the original still holds the inactive node
    auto again = TrpOutlineDrawCommand::Copy(*copy);
    EXPECT_TRUE(again->IsEqual(*copy));
    again->Completed = false;
    EXPECT_FALSE(again->IsEqual(*copy));
    again->Completed = true;
    again->SetRootNode(Tree("R:@-1|.r:Other@1|..p:Page 1@1"));
    EXPECT_FALSE(again->IsEqual(*copy));
    // Another family is ignored.
    TrpDrawText text;
    copy->Assign(text);
    EXPECT_TRUE(copy->Completed);
    EXPECT_EQ(copy->RootNode()->ChildCount(), 1);
    EXPECT_FALSE(command.IsEqual(text));
}

TEST(Outline, WaitingNodeAndCreatorForgetEachOther) {
    TrpOutlineNode parent;
    auto creator = std::make_unique<TrpCommunicator>();
    auto* child = static_cast<TrpOutlineNode*>(parent.Add());
    child->SetNodeCreator(creator.get());
    EXPECT_TRUE(TrpOutlineNode::HasReceivingChild(parent));
    int told = 0;
    creator->OnNotify = [&](TrpCommunicator* sender, int operation) {
        if (sender == child && operation == opFreeing) ++told;
    };
    delete child;
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(TrpOutlineNode::HasReceivingChild(parent));
    auto* other = static_cast<TrpOutlineNode*>(parent.Add());
    other->SetNodeCreator(creator.get());
    // Now the creator goes first. The node must drop its pointer and stop counting as waiting, or
    // it would keep pointing to a freed object.
    creator.reset();
    EXPECT_EQ(other->NodeCreator(), nullptr);
    EXPECT_FALSE(TrpOutlineNode::HasReceivingChild(parent));

    // A waiting child counts where it stands: taken away, moved, its wait ended.
    TrpCommunicator waiting;
    other->SetNodeCreator(&waiting);
    EXPECT_TRUE(TrpOutlineNode::HasReceivingChild(parent));
    TrpOutlineNode elsewhere;
    other->SetParent(&elsewhere);
    EXPECT_FALSE(TrpOutlineNode::HasReceivingChild(parent));
    EXPECT_TRUE(TrpOutlineNode::HasReceivingChild(elsewhere));
    // Detach hands ownership to the caller, and the node leaves the count of its old parent.
    std::unique_ptr<TrpRelative> taken = other->Detach();
    EXPECT_FALSE(TrpOutlineNode::HasReceivingChild(elsewhere));
    other->SetParent(&parent);
    // The parent holds the node again, so taken must let go of it; otherwise it would free a node
    // that is still a child.
    taken.release();
    EXPECT_TRUE(TrpOutlineNode::HasReceivingChild(parent));
    other->SetNodeCreator(nullptr);
    EXPECT_FALSE(TrpOutlineNode::HasReceivingChild(parent));
}

// A page holds a moment of the growing tree: whatever joins the tree afterwards (children of
// shown nodes, of inactive ones, page nodes, whole branches) stays out of the moment's copy, which
// is made when first read and equals the copy the tree would have given at that moment.
TEST(Outline, AMomentKeepsTheTreeAsItStood) {
    auto tree =
        std::shared_ptr<TrpOutlineNode>(Tree("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g!:B@1|...p:Page 1@1"));
    // This text is made at once as the reference, while the moment made next is not read until the
    // tree has grown. B is inactive, so its Page 1 shows up below Main, after A.
    const QString atFirst = Text(TrpOutlineNode::CopyTree(tree.get()).get());
    auto first = std::make_shared<TrpOutlineMoment>(tree, tree->Stamps());
    auto* main = tree->OutlineChild(0);
    auto* b = main->OutlineChild(1);
    const auto add = [](TrpOutlineNode* parent, TrpOutlineNodeType type, const char* caption, int page) {
        auto node = std::make_unique<TrpOutlineNode>();
        node->NodeType = type;
        node->Caption = QString::fromUtf8(caption);
        node->PageReference = page;
        return AdoptChild(parent, std::move(node));
    };
    // B is inactive, so this page will appear in the copy as a child of Main, while the next one
    // stays below A.
    add(b, ntPage, "Page 2", 2);
    add(main->OutlineChild(0), ntPage, "Page 2", 2);
    TrpOutlineNode* c = add(main, ntGroup, "C", 2);
    add(c, ntPage, "Page 2", 2);
    const QString atSecond = Text(TrpOutlineNode::CopyTree(tree.get()).get());
    auto second = std::make_shared<TrpOutlineMoment>(tree, tree->Stamps());
    AdoptChild(main, Tree("g:D@3|.p:Page 3@3"));
    add(b, ntPage, "Page 3", 3);
    // B's later page lands among Main's copied children before C: a moment is no prefix of the
    // later copy, so it is no slice of it either.
    EXPECT_EQ(Text(TrpOutlineNode::CopyTree(tree.get()).get()),
              QStringLiteral(
                  "R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|...p:Page 2@2|..p:Page 1@1|..p:Page 2@2|..p:Page "
                  "3@3|..g:C@2|...p:Page 2@2|..g:D@3|...p:Page 3@3"));
    tree.reset(); // the moments keep what they need

    EXPECT_EQ(atFirst, QStringLiteral("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..p:Page 1@1"));
    EXPECT_EQ(atSecond,
              QStringLiteral("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|...p:Page 2@2|..p:Page 1@1|..p:Page "
                             "2@2|..g:C@2|...p:Page 2@2"));
    // The later moment is read first, and both for the first time, after D and B's Page 3 have
    // joined. Neither may show them, and reading one must not change the other.
    EXPECT_EQ(Text(second->Root()), atSecond);
    EXPECT_EQ(Text(first->Root()), atFirst);

    // Pages share a moment; a command copied from one shares it too and compares equal.
    TrpOutlineDrawCommand command;
    command.SetMoment(second);
    auto copy = TrpOutlineDrawCommand::Copy(command);
    // The same pointer, not just an equal tree: both commands read one root made by the moment.
    EXPECT_EQ(copy->RootNode(), command.RootNode());
    EXPECT_TRUE(copy->IsEqual(command));
    // The copy stays with the second moment when the command moves to the first, and the two trees
    // differ by A's Page 2, B's Page 2 and the branch C.
    command.SetMoment(first);
    EXPECT_FALSE(copy->IsEqual(command));
}

} // namespace
