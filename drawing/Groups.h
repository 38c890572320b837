#pragma once
// Groups and blocks. A group owns an ordered list of figures and lets the drawing move, turn,
// mirror, scale, restyle, hit-test, draw and store them as one figure. A block is a group with
// a name and, optionally, named properties copied from the drawing's templates for that name.
//
// Copies may share their members (copy on write): a group whose members were made a shared
// list (ShareMembers) hands that list to its exact copies, each holding it at an offset of its
// own. Moving such a group moves its offset only; its extent, its record and its count read the
// shared figures at the offset. Everything else that reads or changes the members (drawing,
// hit-testing, turning, mirroring, scaling, restyling, the member accessors) first gives the
// group copies of its own at its place, which it keeps from then on. A sheet's many devices of
// one article thus hold their symbol's figures once until one of them is drawn or edited.

#include "Figure.h"

#include <functional>
#include <memory>

class TFigureGrp : public TFigure {
public:
    TFigureGrp(TLayer* layer, TDrawingHost* drawing);
    TFigureGrp(TLayer* layer, TDrawingHost* drawing, bool finished);
    ~TFigureGrp() override;

    QString ClassName() const override { return QStringLiteral("TFigureGrp"); }

    // Appends a figure; the group owns it from now on.
    void AddFigure(std::unique_ptr<TFigure> figure);
    // Frees every member in list order and empties the list.
    void FreeFigures();
    // Gives the members up (the group keeps none), for callers that hand them elsewhere.
    std::vector<std::unique_ptr<TFigure>> ReleaseMembers();
    // Hands the members to the drawing: the group is deselected, then every member in order is
    // selected and appended to the drawing's figures. Nothing
    // happens without a drawing.
    void Explode();
    // The members, the group's own: a group sharing its members takes its own copies first,
    // which it keeps (a change of the group, not a read).
    const std::vector<std::unique_ptr<TFigure>>& Members() { return OwnMembers(); }
    int MemberCount() const;
    TFigure* Member(int index) { return OwnMembers().at(static_cast<size_t>(index)).get(); }
    // Reads each member at the group's place, in order, leaving the group as it is: a sharing
    // group hands over copies of the shared figures at its offset, which it does not keep.
    void ReadMembers(const std::function<void(const TFigure&)>& read) const;

    // Makes the members a list that exact copies of the group share (see above); false, with
    // nothing changed, when the group shares already, has no members, or holds a member that is
    // a group or has no exact copy. For a group nobody else holds a member of (a symbol read to
    // be placed many times): a pointer into the list would not follow the group's own copies.
    bool ShareMembers();
    // True while the group holds a shared list and no copies of its own.
    bool SharesMembers() const { return FShared != nullptr; }
    // How many groups hold the group's shared list (0 when it shares none).
    long ShareCount() const { return FShared ? FShared.use_count() : 0; }

    // Reads a group record as ReadFigure does, except that a member record of a class that is
    // not registered, which ReadFigure's groups skip, becomes a member kept whole in its place
    // (TKeptFigure, on the group's layer); members that are groups read theirs as ReadFigure
    // does. nullptr when the record's own class is not registered; a record of a class that is
    // no group, or a damaged record, kept ones included, raises EStreamError.
    static std::unique_ptr<TFigureGrp> ReadKeepingMembers(TStream& stream, TLayer* layer,
                                                          TDrawingHost* drawing);

    // Blocks named name inside the group, searching groups within groups but not blocks
    // (exact, case-sensitive comparison).
    static int CountBlocks(const TFigureGrp& group, const QString& name);

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void MakeDefaultName() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    void RotateBy(int32_t angle, TPoint centre) override;
    void MirrorAbout(TPoint p1, TPoint p2) override;
    void SetStyleValue(int32_t kind, int32_t value) override;
    bool SetTextAttribute(int32_t kind, int32_t value, TFontStyle style, const QString& text) override;
    void ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DropRegion() override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    // Scales the members about the corner or edge opposite the grip; an axis without
    // displacement, or whose extent is 0, keeps 100 %.
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    // PopupBase toggles Combined; PopupBase + 1 ungroups: the group leaves the drawing's
    // figure list, hands its members over and is freed (the caller must not use it after).
    void PopupCommand(int32_t command) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    bool Combined = false;

protected:
    // What a const reader of a subclass reads: the members at the group's place, the group's
    // own, or copies of the shared figures that live as long as the result (the group keeps
    // sharing).
    struct TMembersAtPlace {
        std::vector<std::unique_ptr<TFigure>> Copies;
        std::vector<TFigure*> Figures;
    };
    TMembersAtPlace MembersAtPlace() const;
    // Member index of a group that holds its own members; nullptr for a sharing group (whose
    // members are no figures of its own) and for an index out of range.
    TFigure* MemberIfOwn(int index) const;
    void ApplyGroupChange(const QString& propertyName, const TPropertyValue& value);
    // Copy's part of a group: the group's own fields and an exact copy of every member; false
    // when a member cannot be copied exactly.
    bool CopyGroupTo(TFigureGrp& target) const;

private:
    struct TSharedMembers;
    // The group's own members, made from the shared list at the group's offset when it shares.
    std::vector<std::unique_ptr<TFigure>>& OwnMembers();
    // While the group shares its members: copies of the shared list at the group's offset, in
    // the list's order (what OwnMembers would make), for readers that keep nothing.
    std::vector<std::unique_ptr<TFigure>> SharedMembersAtPlace() const;
    // While the group shares its members: a copy of figure i of the shared list at the group's
    // offset.
    std::unique_ptr<TFigure> SharedMemberAtPlace(size_t i) const;

    // Empty while the group shares its members.
    std::vector<std::unique_ptr<TFigure>> FMembers;
    std::shared_ptr<const TSharedMembers> FShared;
    // Where the shared figures stand for this group: their place in the list moved by this.
    int32_t FSharedDX = 0;
    int32_t FSharedDY = 0;
    bool FKeepsUnknownMembers = false;
};

// The most block properties a record has room for (tags 181 to 219).
constexpr int MaxBlockProperties = 39;

// A block's properties: most blocks (a sheet's device symbols among them) have none, and take
// no room for them.
class TBlockProperties {
public:
    using TItem = std::unique_ptr<TProperty>;
    size_t size() const { return FItems ? FItems->size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { FItems.reset(); }
    void reserve(size_t count) {
        if (count > 0) Items().reserve(count);
    }
    void push_back(TItem property) { Items().push_back(std::move(property)); }
    const TItem& operator[](size_t i) const { return (*FItems)[i]; }
    const TItem* begin() const { return FItems ? FItems->data() : nullptr; }
    const TItem* end() const { return FItems ? FItems->data() + FItems->size() : nullptr; }

private:
    std::vector<TItem>& Items() {
        if (!FItems) FItems = std::make_unique<std::vector<TItem>>();
        return *FItems;
    }
    std::unique_ptr<std::vector<TItem>> FItems;
};

class TBlock : public TFigureGrp {
public:
    TBlock(TLayer* layer, TDrawingHost* drawing);
    TBlock(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TBlock"); }

    // (Re)creates the block's properties from the drawing's templates for its name; the
    // inspector then shows the block's name, handle and Combined beside them. Nothing without a
    // drawing.
    void BindProperties();
    int PropertyCount() const { return static_cast<int>(BlockProperties.size()); }

    void InitDefaults() override;
    std::unique_ptr<TFigure> Copy() const override;
    // Name := BlockName followed by the decimal handle (no separator), then the members.
    void MakeDefaultName() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    QString BlockName;
    TBlockProperties BlockProperties;

protected:
    // Copy's part of a block: the group's, the block name and the bound properties (the
    // handle's for the target's own handle); false as CopyGroupTo.
    bool CopyBlockTo(TBlock& target) const;

private:
    // Bound to the drawing's templates (BindProperties): the inspector shows the block.
    bool FBound = false;
};
