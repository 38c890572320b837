/*
 * Implements groups of figures and blocks, which are groups with a name and a set of properties. A
 * group either owns its members in FMembers or refers through FShared to a list that several
 * copies use, shifted by the offset FSharedDX, FSharedDY. Code that may change members goes
 * through OwnMembers, which first replaces a shared list by copies of the group's own; readers use
 * the list in place or copies made at the group's offset. Moving a sharing group merely changes
 * its offset. Saving nests each member's record in a block of the group's record, and LoadField
 * rebuilds the members from those blocks.
 */
#include "Groups.h"

#include "Ellipses.h"
#include "KeptFigure.h"
#include "Lines.h"
#include "OndaError.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <typeinfo>

// ---- Shared members ----------------------------------------------------------------------

struct TFigureGrp::TSharedMembers {
    // These figures stay where they stood when the list was made; each group applies its own
    // offset. A change to one of them would appear in every group that refers to the list.
    std::vector<std::unique_ptr<TFigure>> Figures;
    // Per figure, its extent where the list holds it when that extent moves exactly with the
    // figure (a line, a box, a circle, a plain text: points and a radius only); nothing for a
    // figure whose extent is measured anew at each place (arcs, curves, texts of other kinds).
    std::vector<std::optional<TRect>> Extents;
};

namespace {

// A shared group moves its offset only while every shared figure stays this far from the
// coordinate limits: positions lie within MaxCoordinate, so no move of a member could have been
// cut at the 32-bit range, and one move by the sum equals the moves one by one.
constexpr int64_t MaxSharedOffset = int64_t(1) << 30;

// Compares exact types instead of using dynamic_cast, so a class derived from one of these is not
// taken for it and is measured at its place.
bool ExtentMovesWithFigure(const TFigure& figure) {
    const std::type_info& type = typeid(figure);
    return type == typeid(TLine) || type == typeid(TRectangle) || type == typeid(TCircle) ||
           type == typeid(TText);
}

// GetExtent reports the maxima first, while TRect takes the left and top edges first; the order is
// swapped here.
TRect ExtentRect(TFigure& figure) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

} // namespace

int TFigureGrp::MemberCount() const {
    return static_cast<int>(FShared ? FShared->Figures.size() : FMembers.size());
}

// Turns the group's own members into a list that later copies can refer to. Everything is checked
// before anything is moved, so a refusal leaves the group as it was. Returns false for an empty
// group and for one that already shares.
bool TFigureGrp::ShareMembers() {
    if (FShared || FMembers.empty()) return false;
    auto shared = std::make_shared<TSharedMembers>();
    for (const auto& member : FMembers) {
        // Copy is called here just to learn whether the member can be copied, and the result is
        // dropped. SharedMemberAtPlace relies on this and uses its copies without a null test.
        // Inner groups are refused, on which CountBlocks relies.
        if (dynamic_cast<const TFigureGrp*>(member.get()) || !member->Copy()) return false;
        shared->Extents.push_back(ExtentMovesWithFigure(*member) ? std::optional(ExtentRect(*member))
                                                                 : std::nullopt);
    }
    shared->Figures = std::move(FMembers);
    FMembers.clear();
    FShared = std::move(shared);
    // The members have not moved, so the list as it stands matches offset 0.
    FSharedDX = FSharedDY = 0;
    return true;
}

// The gateway for changes: a sharing group gets copies at its place and lets go of the list, while
// other groups that refer to it are unaffected. On a group that does not share it costs nothing.
std::vector<std::unique_ptr<TFigure>>& TFigureGrp::OwnMembers() {
    if (!FShared) return FMembers;
    // The copies must be made before the reset below, since they read both the list and the
    // offset.
    FMembers = SharedMembersAtPlace();
    FShared.reset();
    FSharedDX = FSharedDY = 0;
    return FMembers;
}

std::vector<std::unique_ptr<TFigure>> TFigureGrp::SharedMembersAtPlace() const {
    std::vector<std::unique_ptr<TFigure>> own;
    own.reserve(FShared->Figures.size());
    for (size_t i = 0; i < FShared->Figures.size(); ++i)
        own.push_back(SharedMemberAtPlace(i));
    return own;
}

// Figures holds plain pointers. For a sharing group they point into Copies and live as long as the
// result; otherwise they point at the group's own members and become stale when those are removed.
TFigureGrp::TMembersAtPlace TFigureGrp::MembersAtPlace() const {
    TMembersAtPlace read;
    if (FShared) read.Copies = SharedMembersAtPlace();
    for (const auto& member : FShared ? read.Copies : FMembers)
        read.Figures.push_back(member.get());
    return read;
}

// Never makes a sharing group copy its list: it answers nullptr there, just as for an index out of
// range.
TFigure* TFigureGrp::MemberIfOwn(int index) const {
    if (FShared || index < 0 || static_cast<size_t>(index) >= FMembers.size()) return nullptr;
    return FMembers[static_cast<size_t>(index)].get();
}

void TFigureGrp::ReadMembers(const std::function<void(const TFigure&)>& read) const {
    if (!FShared) {
        for (const auto& member : FMembers)
            read(*member);
        return;
    }
    // A shared member is passed as a temporary copy that is destroyed right after the call, so the
    // callback must not keep a reference to it.
    for (size_t i = 0; i < FShared->Figures.size(); ++i)
        read(*SharedMemberAtPlace(i));
}

std::unique_ptr<TFigure> TFigureGrp::SharedMemberAtPlace(size_t i) const {
    std::unique_ptr<TFigure> copy = FShared->Figures[i]->Copy();
    // The listed figure stays where it is; the copy alone is moved.
    if (FSharedDX != 0 || FSharedDY != 0) copy->MoveBy(FSharedDX, FSharedDY);
    return copy;
}

// ---- TFigureGrp --------------------------------------------------------------------------

TFigureGrp::TFigureGrp(TLayer* layer, TDrawingHost* drawing) : TFigureGrp(layer, drawing, true) {}

TFigureGrp::TFigureGrp(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigure(layer, finished, drawing) {
    // Named with the class because a constructor cannot reach overrides of a derived class;
    // TBlock's constructor runs its own pair afterwards.
    TFigureGrp::InitDefaults();
    TFigureGrp::MakeDefaultName();
}

TFigureGrp::~TFigureGrp() {
    FreeFigures();
}

void TFigureGrp::InitDefaults() {
    PointCount = 0;
    FMembers.clear();
    FShared.reset();
    Combined = false;
}

void TFigureGrp::MakeDefaultName() {
    TFigure::MakeDefaultName();
    // Renaming changes the members, so a sharing group takes copies of its own first.
    for (const auto& member : OwnMembers())
        member->MakeDefaultName();
}

// The flag that keeps unknown members is set in the callback, on the blank group, because
// LoadField consults it while the members are being read. Any other figure class raises
// EStreamError there, which is what makes the static_cast below valid. If ReadFigure yields no
// figure, the result is null too.
std::unique_ptr<TFigureGrp> TFigureGrp::ReadKeepingMembers(TStream& stream, TLayer* layer,
                                                           TDrawingHost* drawing) {
    std::unique_ptr<TFigure> figure = ReadFigure(stream, layer, drawing, true, [](TFigure& blank) {
        auto* group = dynamic_cast<TFigureGrp*>(&blank);
        if (!group) throw EStreamError();
        group->FKeepsUnknownMembers = true;
    });
    return std::unique_ptr<TFigureGrp>(static_cast<TFigureGrp*>(figure.release()));
}

void TFigureGrp::AddFigure(std::unique_ptr<TFigure> figure) {
    // A null figure is ignored, which lets LoadField pass on the result for a member it could not
    // read.
    if (figure) OwnMembers().push_back(std::move(figure));
}

void TFigureGrp::FreeFigures() {
    // Gives up this group's hold on the shared list; the figures in it live on as long as another
    // group refers to it.
    FShared.reset();
    FSharedDX = FSharedDY = 0;
    // In list order, as the members were added.
    for (auto& member : FMembers)
        member.reset();
    FMembers.clear();
}

std::vector<std::unique_ptr<TFigure>> TFigureGrp::ReleaseMembers() {
    // Goes through OwnMembers so that a sharing group also hands out figures the caller really
    // owns, at their place. The group is empty afterwards.
    std::vector<std::unique_ptr<TFigure>> members = std::move(OwnMembers());
    FMembers.clear();
    return members;
}

// Hands the members over to the drawing and leaves the group empty. Without a drawing nothing
// happens, and the members stay in the group.
void TFigureGrp::Explode() {
    if (!Drawing) return;
    Deselect();
    std::vector<std::unique_ptr<TFigure>> members = ReleaseMembers();
    for (auto& member : members) {
        // The plain pointer is taken before the member is moved away; each figure is selected
        // before the drawing receives it.
        TFigure* figure = member.get();
        figure->Select();
        Drawing->AppendFigure(std::move(member));
    }
}

int TFigureGrp::CountBlocks(const TFigureGrp& group, const QString& name) {
    // A shared list holds no groups (ShareMembers refuses them).
    if (group.FShared) return 0;
    int count = 0;
    for (const auto& member : group.FMembers) {
        // A block is itself a group, so this test has to come first. Blocks are not entered: one
        // nested inside another block is not counted, whatever the outer one is called.
        if (const auto* block = dynamic_cast<const TBlock*>(member.get())) {
            if (block->BlockName == name) ++count;
        } else if (const auto* inner = dynamic_cast<const TFigureGrp*>(member.get())) {
            count += CountBlocks(*inner, name);
        }
    }
    return count;
}

void TFigureGrp::AddGripHandles(std::vector<TModPoint*>& list) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    // The corners run top left, top right, bottom right, bottom left. Each pass adds a corner and
    // the middle of the side that follows: i = 0 gives grips 1 and 2 (top left, top), i = 3 gives
    // 7 and 8 (bottom left, left). GripDragFeedback and GripDragEnd depend on this numbering.
    const TPoint corner[4] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    for (int i = 0; i < 4; ++i) {
        const TPoint middle = MidPoint(corner[i], corner[(i + 1) % 4]);
        AddGrip(list, 6, gsSquare, 0xFF0000, 5, corner[i].X, corner[i].Y, 2 * i + 1);
        AddGrip(list, 6, gsSquare, 0xFF0000, 5, middle.X, middle.Y, 2 * i + 2);
    }
    for (int k = 1; k <= 4; ++k)
        SetPoint(k, corner[k - 1]);
}

void TFigureGrp::BuildInspector() {
    if (!BeginInspector(QStringLiteral("FigureGroup"))) return;
    AddProperty<TBoolProperty>(QStringLiteral("Combined"), false, true);
}

void TFigureGrp::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    if (auto* v = PropertyValue(QStringLiteral("Combined"))) v->ByteValue = Combined ? 1 : 0;
}

// The part of an edit that groups and blocks have in common. It does not notify, so that each
// ApplyInspectorChange can do so once, after its own values are stored.
void TFigureGrp::ApplyGroupChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("Name")) {
        SetName(value.StrValue);
        if (InspectorObject) InspectorObject->Name = Name();
    } else if (propertyName == QLatin1String("Combined")) {
        Combined = value.ByteValue != 0;
    }
}

void TFigureGrp::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    ApplyGroupChange(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

// The smallest box around all members. An empty group reports zeros, which cannot be told from a
// point at the origin.
void TFigureGrp::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    if (FShared) {
        // Read at the group's offset without copies of its own: a figure whose extent moves
        // with it exactly by its extent in the list, another by a copy at the group's place.
        std::optional<TRect> box;
        for (size_t i = 0; i < FShared->Figures.size(); ++i) {
            TRect e;
            if (const std::optional<TRect>& listed = FShared->Extents[i])
                e = TRect{AddCoord(listed->Left, FSharedDX), AddCoord(listed->Top, FSharedDY),
                          AddCoord(listed->Right, FSharedDX), AddCoord(listed->Bottom, FSharedDY)};
            else
                e = ExtentRect(*SharedMemberAtPlace(i));
            box = box ? TRect{std::min(box->Left, e.Left), std::min(box->Top, e.Top),
                              std::max(box->Right, e.Right), std::max(box->Bottom, e.Bottom)}
                      : e;
        }
        // The box is set by now: ShareMembers refuses an empty group, so the loop ran at least
        // once.
        maxX = box->Right;
        maxY = box->Bottom;
        minX = box->Left;
        minY = box->Top;
        return;
    }
    if (FMembers.empty()) {
        maxX = maxY = minX = minY = 0;
        return;
    }
    FMembers.front()->GetExtent(maxX, maxY, minX, minY);
    for (size_t i = 1; i < FMembers.size(); ++i) {
        // Starting from the running values means that a member that set none of them would leave
        // the box unchanged.
        int32_t ax = maxX, ay = maxY, ix = minX, iy = minY;
        FMembers[i]->GetExtent(ax, ay, ix, iy);
        maxX = std::max(maxX, ax);
        maxY = std::max(maxY, ay);
        minX = std::min(minX, ix);
        minY = std::min(minY, iy);
    }
}

// For a sharing group a move is an addition to the offset and touches no figure: moves by 100 and
// then -40 leave an offset of 60, applied once when a member is read.
void TFigureGrp::MoveBy(int32_t dx, int32_t dy) {
    if (FShared) {
        // Summed in 64 bits so that the limit test sees the true value. Beyond the limit the
        // offset stays as it was; OwnMembers then copies at the old place and the loop below
        // applies this move to each copy.
        const int64_t x = int64_t(FSharedDX) + dx, y = int64_t(FSharedDY) + dy;
        if (std::llabs(x) <= MaxSharedOffset && std::llabs(y) <= MaxSharedOffset) {
            FSharedDX = static_cast<int32_t>(x);
            FSharedDY = static_cast<int32_t>(y);
            return;
        }
    }
    for (const auto& member : OwnMembers())
        member->MoveBy(dx, dy);
}

// A turn cannot be expressed by the shared offset, so the group takes its own members first. The
// same goes for mirroring, scaling and the style setters below.
void TFigureGrp::RotateBy(int32_t angle, TPoint centre) {
    for (const auto& member : OwnMembers())
        member->RotateBy(angle, centre);
}

void TFigureGrp::MirrorAbout(TPoint p1, TPoint p2) {
    for (const auto& member : OwnMembers())
        member->MirrorAbout(p1, p2);
}

void TFigureGrp::SetStyleValue(int32_t kind, int32_t value) {
    for (const auto& member : OwnMembers())
        member->SetStyleValue(kind, value);
}

bool TFigureGrp::SetTextAttribute(int32_t kind, int32_t value, TFontStyle style, const QString& text) {
    bool all = true;
    // Members after a refusal are still given the value; the result just tells whether each one
    // accepted it. An empty group returns true.
    for (const auto& member : OwnMembers())
        if (!member->SetTextAttribute(kind, value, style, text)) all = false;
    return all;
}

void TFigureGrp::ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) {
    for (const auto& member : OwnMembers())
        member->ScaleBy(percentX, percentY, origin);
}

bool TFigureGrp::HitTest(int32_t x, int32_t y) {
    // This too ends the sharing: testing a sharing group leaves it with copies of its own. The
    // search stops at the first member hit, in list order.
    for (const auto& member : OwnMembers())
        if (member->HitTest(x, y)) return true;
    return false;
}

std::unique_ptr<TFigure> TFigureGrp::Clone() const {
    auto group = std::make_unique<TFigureGrp>(Layer, Drawing);
    // A sharing group clones copies of the shared figures at its place and keeps sharing.
    const std::vector<std::unique_ptr<TFigure>> atPlace =
        FShared ? SharedMembersAtPlace() : decltype(atPlace)();
    for (const auto& member : FShared ? atPlace : FMembers)
        group->AddFigure(member->Clone());
    group->Combined = Combined;
    return group;
}

// Gives nullptr as soon as one member cannot be copied, so a caller never receives a group that
// lacks members.
std::unique_ptr<TFigure> TFigureGrp::Copy() const {
    auto group = BlankCopyOf(*this);
    return CopyGroupTo(*group) ? std::move(group) : nullptr;
}

// Fills the target, whose former members are dropped first. When a member cannot be copied it
// returns false with the target partly filled; Copy and TBlock's Copy then discard it.
bool TFigureGrp::CopyGroupTo(TFigureGrp& target) const {
    target.FreeFigures();
    target.Combined = Combined;
    target.FKeepsUnknownMembers = FKeepsUnknownMembers;
    // A sharing group passes on the list and its offset without copying a figure. From then on
    // each has its own offset, so moving one does not move the other.
    if (FShared) {
        target.FShared = FShared;
        target.FSharedDX = FSharedDX;
        target.FSharedDY = FSharedDY;
        return true;
    }
    target.FMembers.reserve(FMembers.size());
    for (const auto& member : FMembers) {
        std::unique_ptr<TFigure> copy = member->Copy();
        if (!copy) return false;
        target.FMembers.push_back(std::move(copy));
    }
    target.Combined = Combined;
    target.FKeepsUnknownMembers = FKeepsUnknownMembers;
    return true;
}

// With Combined set, the members draw into one path that is stroked and filled at the end;
// otherwise each draws itself. The group's own flag parameter is not used, since the state of each
// member's layer decides.
void TFigureGrp::Draw(TPCDrawEngine& engine, bool) {
    TCanvas& canvas = engine.Canvas();
    if (Combined) canvas.BeginPath();
    for (const auto& member : OwnMembers()) {
        // An arc inside a combined path must not build a region of its own (that needs a
        // path of its own): its cached region is marked present.
        if (Combined && dynamic_cast<TArc*>(member.get()) && !member->Region)
            member->Region = std::make_unique<TRegion>();
        // Asked for each member's own layer, as the members of a group may lie on different ones.
        // A member on a vsUnVisible layer is left out, also from the combined path.
        const uint8_t state = engine.LayerState(member->Layer);
        if (state == vsUnVisible) continue;
        member->Draw(engine, state == vsFlue);
    }
    if (Combined) {
        canvas.EndPath();
        // Alternate filling leaves open what two outlines cover: a circle inside a rectangle
        // becomes a hole.
        canvas.SetFillMode(fmAlternate);
        canvas.StrokeAndFillPath();
    }
}

void TFigureGrp::DropRegion() {
    TFigure::DropRegion();
    // Shared figures are never drawn: they hold no region.
    for (const auto& member : FMembers)
        member->DropRegion();
}

std::unique_ptr<TFigure> TFigureGrp::MakeGhost() const {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    // GetExtent is not declared const, so the cast is needed to call it from here.
    const_cast<TFigureGrp*>(this)->GetExtent(maxX, maxY, minX, minY);
    // The drag moves a single unfinished rectangle over the group's extent instead of the members.
    // Its points 1 to 4 are the corners GripDragFeedback shifts.
    auto ghost = std::make_unique<TRectangle>(minX, minY, maxX, maxY, 1, psSolid, clToolColor, bsSolid, 0,
                                              nullptr, false, nullptr);
    return ghost;
}

void TFigureGrp::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                  Qt::KeyboardModifiers) {
    if (!ghost) return;
    // Each helper changes one coordinate of a corner and keeps the other, so that the two switches
    // below can act on the same corner in turn.
    auto setX = [&](int k) { ghost->SetPoint(k, TPoint{x, ghost->GetPoint(k).Y}); };
    auto setY = [&](int k) { ghost->SetPoint(k, TPoint{ghost->GetPoint(k).X, y}); };
    // The first switch handles the left or right edge, the second the top or bottom one. Corner
    // grip 3 occurs in both: it moves x of points 2 and 3 and then y of points 1 and 2. Side grip
    // 2 occurs only in the second, so the width stays.
    switch (grip.Index) {
    case 3:
    case 4:
    case 5:
        setX(2), setX(3);
        break;
    case 1:
    case 7:
    case 8:
        setX(1), setX(4);
        break;
    default:
        break;
    }
    switch (grip.Index) {
    case 1:
    case 2:
    case 3:
        setY(1), setY(2);
        break;
    case 5:
    case 6:
    case 7:
        setY(3), setY(4);
        break;
    default:
        break;
    }
}

namespace {

// 100 + round(100 x displacement / extent), within the 32-bit range; 100 when there is no
// displacement or the extent is 0.
int32_t ResizePercent(int64_t displacement, int64_t extent) {
    // Without an extent there is nothing to scale, and the division below would fail.
    if (displacement == 0 || extent == 0) return 100;
    // An extent of 200 dragged outward by 50 gives 125. Dragging past the fixed edge, by -300,
    // gives -50, which flips the members over that edge.
    const double change = std::nearbyint(100.0 * double(displacement) / double(extent));
    return static_cast<int32_t>(std::clamp(100.0 + change, double(INT32_MIN), double(INT32_MAX)));
}

// One axis of a bounds-grip drag from min..max to pos: a grip on the max side moves the max
// edge and keeps min fixed, one on the min side the reverse; otherwise nothing changes.
void GripAxisResize(bool onMaxSide, bool onMinSide, int32_t pos, int32_t min, int32_t max,
                    int64_t& displacement, int32_t& fixed) {
    if (onMaxSide) {
        // The displacement is positive when the box grows, on either side. With 0 to 100 and the
        // min grip dragged to -50 it is 0 - (-50) = 50 and 100 stays fixed; the 150 percent that
        // follow take 0 to 100 - 150 = -50.
        displacement = int64_t(pos) - max;
        fixed = min;
    } else if (onMinSide) {
        displacement = int64_t(min) - pos;
        fixed = max;
    }
}

} // namespace

// Scales the members themselves about the edge opposite the grip. The ghost is not read: the new
// size follows from the group's extent and the final mouse position.
void TFigureGrp::GripDragEnd(TDrawingHost*, const TModPoint& grip, TFigure*, int32_t x, int32_t y,
                             Qt::KeyboardModifiers) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    // Grips 1 to 8 run clockwise from the top left corner.
    const int32_t i = grip.Index;
    // An axis the grip does not touch keeps displacement 0 and so comes out at 100 percent.
    int64_t dx = 0, dy = 0;
    int32_t fixedX = minX, fixedY = minY;
    GripAxisResize(i >= 3 && i <= 5, i == 1 || i == 7 || i == 8, x, minX, maxX, dx, fixedX);
    GripAxisResize(i >= 5 && i <= 7, i >= 1 && i <= 3, y, minY, maxY, dy, fixedY);
    // Percentages are whole numbers, so the edge may miss the mouse slightly: for a width of 300,
    // a drag by 1 is 0.33 percent, rounds to 0 and changes nothing.
    const int32_t percentX = ResizePercent(dx, int64_t(maxX) - minX);
    const int32_t percentY = ResizePercent(dy, int64_t(maxY) - minY);
    ScaleBy(percentX, percentY, TPoint{fixedX, fixedY});
}

void TFigureGrp::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // The base is remembered so that PopupCommand can recognise its two entries. The numbers taken
    // here and the step of next must agree, or entries added later would collide with them.
    PopupBase = next;
    menu.push_back(TPopupItem{QStringLiteral("Combined"), next, Combined, {}});
    menu.push_back(TPopupItem{QStringLiteral("UnGroup"), next + 1, false, {}});
    next += 2;
}

void TFigureGrp::PopupCommand(int32_t command) {
    if (command == PopupBase) {
        Combined = !Combined;
    } else if (command == PopupBase + 1) {
        // Taken out of the drawing's list, the group is freed when this command ends; its
        // members belong to the drawing by then.
        std::unique_ptr<TFigure> self = Drawing ? Drawing->ExtractFigure(this) : nullptr;
        // Without a drawing nothing was extracted, and Explode returns at once.
        Explode();
    }
}

void TFigureGrp::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    // LoadField passes over this count; on reading, the number of members follows from the blocks
    // under tag 150.
    WriteTagInt(20, stream, MemberCount());
    // Written just when set, as a blank group starts out with Combined false.
    if (Combined) WriteTagByte(90, stream, 1);
    const auto write = [&stream](const TFigure& member) {
        // The record goes to memory first because a block states its byte count ahead of its
        // content.
        TMemoryStream record;
        member.SaveToStream(record);
        WriteTagStream(150, stream, record);
    };
    if (FShared) {
        for (size_t i = 0; i < FShared->Figures.size(); ++i) {
            // At offset 0 the listed figures already stand at the group's place and are written
            // without a copy.
            if (FSharedDX == 0 && FSharedDY == 0)
                write(*FShared->Figures[i]);
            else
                write(*SharedMemberAtPlace(i));
        }
        return;
    }
    for (const auto& member : FMembers)
        write(*member);
}

void TFigureGrp::LoadField(const TFigureField& field) {
    if (field.Tag == 90) {
        Combined = field.AsByte() == 1;
    } else if (field.Tag == 150) {
        // A member of a class that is not registered is skipped, or kept whole.
        TMemoryStream record(field.Data);
        // Members are created on this group's layer and drawing and with its finished state. A
        // member that is a group itself reads its own members the same way.
        std::unique_ptr<TFigure> member = ReadFigure(record, Layer, Drawing, Finished);
        if (!member && FKeepsUnknownMembers) member = TKeptFigure::Read(field.Data, Layer, Drawing);
        AddFigure(std::move(member));
    }
}

// ---- TBlock ------------------------------------------------------------------------------

TBlock::TBlock(TLayer* layer, TDrawingHost* drawing) : TBlock(layer, drawing, true) {}

TBlock::TBlock(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigureGrp(layer, drawing, finished) {
    TBlock::InitDefaults();
    TBlock::MakeDefaultName();
}

void TBlock::InitDefaults() {
    TFigureGrp::InitDefaults();
}

std::unique_ptr<TFigure> TBlock::Copy() const {
    auto block = BlankCopyOf(*this);
    return CopyBlockTo(*block) ? std::move(block) : nullptr;
}

bool TBlock::CopyBlockTo(TBlock& target) const {
    if (!CopyGroupTo(target)) return false;
    target.BlockName = BlockName;
    target.FBound = FBound;
    // The target gets clones, so later edits of one block do not reach the other. A null entry
    // stays null, which keeps the positions that the stored tags refer to.
    target.BlockProperties.clear();
    target.BlockProperties.reserve(BlockProperties.size());
    for (const auto& property : BlockProperties)
        target.BlockProperties.push_back(property ? property->Clone() : nullptr);
    return true;
}

void TBlock::MakeDefaultName() {
    SetNumberedName(BlockName, 0, Handle());
    for (const auto& member : Members())
        member->MakeDefaultName();
}

// Replaces the properties by fresh clones of the drawing's templates for BlockName, so values set
// earlier are lost. Without a drawing nothing changes.
void TBlock::BindProperties() {
    if (!Drawing) return;
    // Set even when the drawing has no templates for the name: BuildInspector requires it, and
    // such a block can still show its name, handle and Combined.
    FBound = true;
    BlockProperties.clear();
    if (const auto* templates = Drawing->FindBlockPropertyTemplates(BlockName))
        for (const auto& property : *templates)
            if (property) BlockProperties.push_back(property->Clone());
}

void TBlock::BuildInspector() {
    if (!Drawing || !FBound || !Drawing->Inspector()) return;
    InspectorObject = Drawing->Inspector()->CreateObject(Name(), BlockName, this);
    // The handler holds a plain pointer to this block, so the inspector object must not call it
    // after the block is gone.
    InspectorObject->OnChange = [this](const QString& name, TPropertyValue& value) {
        ApplyInspectorChange(name, value);
    };
    // The inspector shows copies; an accepted edit comes back through ApplyInspectorChange.
    InspectorObject->AddProperty(std::make_unique<TStringProperty>(QStringLiteral("Name"), Name(), false));
    InspectorObject->AddProperty(
        std::make_unique<TIntegerProperty>(QStringLiteral("Handle"), Handle(), true));
    InspectorObject->AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("Combined"), Combined, true));
    for (const auto& property : BlockProperties)
        InspectorObject->AddProperty(property->Clone());
    RefreshInspector();
}

void TBlock::RefreshInspector() {
    TFigureGrp::RefreshInspector();
}

void TBlock::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    ApplyGroupChange(propertyName, value);
    // The first property of that name takes the value and the search ends. The notification
    // follows once group and property values are both stored.
    for (const auto& property : BlockProperties)
        if (property->Name == propertyName) {
            *property->Value = value;
            break;
        }
    NotifyPropertyApplied(propertyName, value);
}

void TBlock::SaveToStream(TStream& stream) const {
    TFigureGrp::SaveToStream(stream);
    // The name has to precede the values: reading tag 180 creates the properties from the
    // templates, and the tags after it fill them in.
    WriteTagText(180, stream, BlockName);
    const int count = std::min(PropertyCount(), MaxBlockProperties);
    // A value's tag is 181 plus its position, so the order of the templates is part of the stored
    // form. The text tags end at 219, which leaves room for 39 values.
    for (int i = 0; i < count; ++i)
        WriteTagText(static_cast<uint8_t>(181 + i), stream,
                     BlockProperties[static_cast<size_t>(i)]->GetValueText());
}

void TBlock::LoadField(const TFigureField& field) {
    // The group part handles tags 90 and 150 and passes over the text tags dealt with below.
    TFigureGrp::LoadField(field);
    if (field.Tag == 180) {
        BlockName = field.AsText();
        BindProperties();
    } else if (field.Tag >= 181 && field.Tag <= 219) {
        const int index = field.Tag - 181;
        // Tag 183 fills the property at index 2. A value without a property of that position is
        // dropped, as when the templates have become fewer or no drawing was there to bind them.
        if (index < PropertyCount()) BlockProperties[static_cast<size_t>(index)]->SetFromText(field.AsText());
    }
}
