/*
 * Implements what the drawing's figures share: identity, points, grips, geometry, inspector values
 * and the stored record. A figure enters a global list of live figures on construction, gets a
 * handle from it and is named after its class and that handle; the destructor unbinds joined lines
 * and leaves the list. Geometry methods work on points numbered from 1 and choose their case by
 * ShapeKind, and those that change the shape drop the cached region. Names are held as a place in
 * a shared prefix table plus a number. A record is written as tagged fields up to "BaseEnd",
 * followed by the class's own, and is read in the same order.
 */
#include "Figure.h"
#include "FigureStream.h"

#include "Ellipses.h"
#include "Lines.h"
#include "OndaError.h"
#include "Rectangles.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <unordered_set>

#include <QHash>

namespace {

// Head of the doubly linked list of registered figures, chained through FNextLive and
// FPreviousLive; a new figure becomes the head.
TFigure* LiveFigures = nullptr;
// The handle given last; the next figure gets the following number.
int32_t LastHandle = 0;
// Made when the counter first wraps around, from then on kept up to date.
std::unique_ptr<std::unordered_set<int32_t>> HandlesInUse;

// Nesting depth of records being read (groups hold member records): bounded, so that a
// damaged record cannot exhaust the stack.
int ReadDepth = 0;
constexpr int MaxReadDepth = TFigure::MaxRecordNesting;

// Counts one level of nesting for as long as it lives, so the level is given back on a normal
// return and on an exception alike.
struct TDepthGuard {
    TDepthGuard() {
        if (++ReadDepth > MaxReadDepth) {
            // Taken back by hand, because the destructor does not run when the constructor throws.
            --ReadDepth;
            throw EStreamError();
        }
    }
    ~TDepthGuard() { --ReadDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

int64_t Remaining(TStream& stream) {
    return stream.Size() - stream.Position();
}

int32_t ReadI32(TStream& stream) {
    return static_cast<int32_t>(ReadU32(stream));
}

// A count of zero or less moves nothing, so a skip cannot lead backwards in the stream.
void Skip(TStream& stream, int64_t count) {
    if (count > 0) stream.Seek(count, TSeekOrigin::Current);
}

// Adds two angles in tenths of a degree. A sum that fits is kept as it is, whole turns included;
// one that does not is reduced by whole turns of 3600, so INT32_MAX + 900 becomes 1747, which is
// the same direction.
int32_t WrapAngleSum(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    if (sum > INT32_MAX || sum < INT32_MIN) return static_cast<int32_t>(sum % 3600);
    return static_cast<int32_t>(sum);
}

// The prefixes of the figures' names (what stands before a name's number: "Line" of "Line12",
// a block's article name), each kept once for the run. A sheet holds hundreds of thousands of
// names of a few dozen prefixes. Bounded: once full, a name of a new prefix keeps its text.
class TNamePrefixes {
public:
    // The largest place that fits the 16-bit FNamePrefix of a figure; place 0 is left to mean "no
    // prefix".
    static constexpr uint32_t Capacity = 65535;

    // The place (from 1) of the prefix that stands in text from its character from on, added
    // when new; 0 when the table is full. The last texts asked for on the thread are kept with
    // their places: most names are made from the same few texts (a class's name, an article's
    // block name), which are then known by their characters' address, without a comparison.
    uint32_t Find(const QString& text, qsizetype from) {
        // The known texts belong to the thread, so a hit here needs no lock. The start is compared
        // too, since one text may be asked for from different characters on.
        for (const TKnown& known : FKnown)
            if (known.Index != 0 && known.Text.constData() == text.constData() && known.Text.size() == text.size() &&
                known.From == from)
                return known.Index;
        const uint32_t index = Find(QStringView(text).mid(from));
        if (index != 0) {
            // The kept copy holds the characters: their address cannot be taken by another text
            // while it is known here.
            FKnown[FNextKnown] = TKnown{text, from, index};
            // The places are refilled in turn, so the oldest entry gives way.
            FNextKnown = (FNextKnown + 1) % KnownCount;
        }
        return index;
    }

    // The prefix's place (from 1), added when new; 0 when the table is full.
    uint32_t Find(QStringView prefix) {
        // Covers the recent places, the index and the adding of prefixes, which threads share.
        const std::lock_guard<std::mutex> lock(FLock);
        // The few prefixes just asked for are looked at first: a figure is named by each
        // class of its chain in turn, and a sheet makes its figures one article at a time.
        for (uint32_t index : FRecent)
            if (index != 0 && Slot(index) == prefix) return index;
        const QString key = prefix.toString();
        uint32_t index = FIndex.value(key, 0);
        if (index == 0) {
            // Relaxed is enough here: the count changes only under the lock that is held.
            const uint32_t count = FCount.load(std::memory_order_relaxed);
            if (count >= Capacity) return 0;
            index = count + 1;
            // Places count from 1: place 1 is the first entry of block 0, place 256 its last, and
            // place 257 the first entry of block 1.
            QString*& chunk = FChunks[(index - 1) / ChunkSize];
            if (!chunk) chunk = new QString[ChunkSize];
            chunk[(index - 1) % ChunkSize] = key;
            // Published after it is written: readers take it without the lock.
            FCount.store(index, std::memory_order_release);
            FIndex.insert(key, index);
        }
        FRecent[FNextRecent] = index;
        FNextRecent = (FNextRecent + 1) % RecentCount;
        return index;
    }
    // A prefix once added is never changed nor moved: it is read without the lock.
    QString Text(uint32_t index) const {
        // The acquire pairs with the release in Find, so a place within the count has its text and
        // its block written. Place 0 and places beyond the count give an empty text.
        return index >= 1 && index <= FCount.load(std::memory_order_acquire) ? Slot(index) : QString();
    }

private:
    struct TKnown {
        QString Text;
        qsizetype From = 0;
        uint32_t Index = 0;
    };
    static constexpr size_t KnownCount = 32;
    // Shared by all tables of the type rather than held per table, so the places kept here are
    // right only as long as there is the one table of NamePrefixes.
    static thread_local TKnown FKnown[KnownCount];
    static thread_local size_t FNextKnown;

    // The prefixes in blocks of ChunkSize, made as they are needed and kept in place.
    static constexpr uint32_t ChunkSize = 256;
    // Needs a place from 1 whose block has been made; it checks neither.
    const QString& Slot(uint32_t index) const { return FChunks[(index - 1) / ChunkSize][(index - 1) % ChunkSize]; }

    static constexpr size_t RecentCount = 8;
    std::mutex FLock;
    QString* FChunks[Capacity / ChunkSize + 1] = {};
    std::atomic<uint32_t> FCount{0};
    QHash<QString, uint32_t> FIndex;
    uint32_t FRecent[RecentCount] = {};
    size_t FNextRecent = 0;
};

thread_local TNamePrefixes::TKnown TNamePrefixes::FKnown[TNamePrefixes::KnownCount];
thread_local size_t TNamePrefixes::FNextKnown = 0;

// Made once and kept to the end of the process: figures freed late still read their names.
TNamePrefixes& NamePrefixes() {
    static TNamePrefixes* table = new TNamePrefixes;
    return *table;
}

// The number of a name kept whole as a prefix.
constexpr int32_t NoNameNumber = -1;

// The digits at the end of a name that make its number: as many as there are, less the zeros
// that lead them (which stay with the prefix, so that the name reads back as it was), at
// least one; none when there are more than fit an int32.
qsizetype NumberStart(QStringView name, int32_t& number) {
    // Walks back over the trailing digits and then forward over leading zeros. "Line007" splits
    // into "Line00" and 7, "Line0" into "Line" and 0, and "12" into an empty prefix and 12.
    qsizetype start = name.size();
    while (start > 0 && name[start - 1] >= u'0' && name[start - 1] <= u'9')
        --start;
    while (start + 1 < name.size() && name[start] == u'0')
        ++start;
    const qsizetype digits = name.size() - start;
    // Ten digits are the most an int32 can have, and they cannot overflow the int64 sum below. A
    // return of -1 leaves number untouched; SetName relies on that to keep NoNameNumber.
    if (digits == 0 || digits > 10) return -1;
    int64_t value = 0;
    for (qsizetype i = start; i < name.size(); ++i)
        value = value * 10 + (name[i].unicode() - u'0');
    if (value > INT32_MAX) return -1;
    number = static_cast<int32_t>(value);
    return start;
}

} // namespace

// ---- The name ----------------------------------------------------------------------------

QString TFigure::Name() const {
    // Prefix 0 means that the table holds nothing for this name: it is either kept as text in the
    // extras or empty.
    if (FNamePrefix == 0) return Extras() ? Extras()->NameText : QString();
    const QString prefix = NamePrefixes().Text(FNamePrefix);
    if (FNameNumber < 0) return prefix; // a name without a number, kept whole in the table
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, FNameNumber).ptr;
    QString name;
    name.reserve(prefix.size() + (end - digits));
    name.append(prefix).append(QLatin1String(digits, end - digits));
    return name;
}

// Compares piece by piece without putting the name together.
bool TFigure::HasName(QStringView name) const {
    if (FNamePrefix == 0) return Extras() ? QStringView(Extras()->NameText) == name : name.isEmpty();
    const QString prefix = NamePrefixes().Text(FNamePrefix);
    if (!name.startsWith(prefix)) return false;
    if (FNameNumber < 0) return name.size() == prefix.size();
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, FNameNumber).ptr;
    // The digits must match as text, so "Line012" is not taken for "Line12" although the numbers
    // are equal.
    return name.mid(prefix.size()).compare(QLatin1String(digits, end - digits)) == 0;
}

// Resets both forms a name can have, and gives the extras back if the name text was all they held.
void TFigure::ClearName() {
    FNamePrefix = 0;
    FNameNumber = 0;
    if (FExtras && !FExtras->NameText.isNull()) {
        FExtras->NameText = QString();
        FreeExtrasIfEmpty();
    }
}

void TFigure::SetName(const QString& name) {
    ClearName();
    if (name.isEmpty()) return;
    // A name without a number is kept whole as a prefix (many figures may bear one name).
    int32_t number = NoNameNumber;
    const qsizetype start = NumberStart(name, number);
    // Without a usable number the whole name goes into the table and FNameNumber becomes -1, which
    // Name and HasName read as "no digits follow".
    const uint32_t index = NamePrefixes().Find(start >= 0 ? QStringView(name).left(start) : QStringView(name));
    if (index != 0) {
        FNamePrefix = static_cast<uint16_t>(index);
        FNameNumber = number;
    } else {
        // The table is full and does not know this prefix, so the figure carries the text itself.
        MorePoints().NameText = name;
    }
}

// Names the figure by the text from one character on plus a number, without building the joined
// string in the usual case. The split may differ from SetName's: "A1" with 2 and "A" with 12 both
// read "A12", so names are to be compared by text, not by prefix and number.
void TFigure::SetNumberedName(const QString& text, qsizetype from, int32_t number) {
    ClearName();
    // A negative FNameNumber is the mark for "no number", so the sign has to go into the text:
    // "Line" with -5 is stored as the prefix "Line-" and the number 5.
    if (number < 0) {
        SetName(text.mid(from) + QString::number(number));
        return;
    }
    if (const uint32_t index = NamePrefixes().Find(text, from)) {
        FNamePrefix = static_cast<uint16_t>(index);
        FNameNumber = number;
        return;
    }
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    MorePoints().NameText = text.mid(from) + QLatin1String(digits, end - digits);
}

// The prefix table is shared by all figures, so the place is copied without a look-up; text is
// copied only when the name lives in the extras.
void TFigure::CopyNameTo(TFigure& target) const {
    target.ClearName();
    target.FNamePrefix = FNamePrefix;
    target.FNameNumber = FNameNumber;
    if (FNamePrefix == 0 && Extras() && !Extras()->NameText.isEmpty())
        target.MorePoints().NameText = Extras()->NameText;
}

// Adds in 64 bits and stops at the int32 limits instead of wrapping: 2147483000 + 1000 gives
// 2147483647. The wide second operand lets callers pass a negated radius that would not fit 32
// bits.
int32_t AddCoord(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// Direction from p1 to p2 in tenths of a degree, negative towards greater Y. From (0,0), the point
// (10,10) gives -450, (-10,10) gives -1350 and (-10,-10) gives -2250. The result is not brought
// into one turn around zero: it lies between -2700 and 1800, and equal points give 1800.
int32_t AxisAngleTenths(TPoint p1, TPoint p2) {
    if (p2.Y == p1.Y) return p1.X < p2.X ? 0 : 1800;
    if (p2.X == p1.X) return p1.Y < p2.Y ? -900 : 900;
    const double dx = double(p2.X) - p1.X, dy = double(p2.Y) - p1.Y;
    const int32_t a = RoundToInt(std::atan(std::fabs(dy) / std::fabs(dx)) * 1800.0 / std::numbers::pi);
    if (dx < 0) return dy < 0 ? -a - 1800 : a - 1800;
    return dy > 0 ? -a : a;
}

TPoint OffsetPoint(TPoint p, int64_t dx, int64_t dy) {
    return TPoint{AddCoord(p.X, dx), AddCoord(p.Y, dy)};
}

// ---- Construction ------------------------------------------------------------------------

void TFigureHandles::LookUpHandlesInUse() {
    // Collects the handles of all live figures once; after that Register and Unregister keep the
    // set up to date.
    if (HandlesInUse) return;
    HandlesInUse = std::make_unique<std::unordered_set<int32_t>>();
    for (TFigure* live = LiveFigures; live; live = live->FNextLive)
        HandlesInUse->insert(live->FHandle);
}

// Lets numbering go on after the given handle. The set has to exist first, because the numbers
// that follow may belong to live figures: after a restart at 10 with 11 in use, the next figure
// gets 12.
void TFigureHandles::RestartAfter(int32_t handle) {
    LookUpHandlesInUse();
    LastHandle = handle;
}

void TFigureHandles::Register(TFigure& figure) {
    // The next number wraps to 1, where old figures may still hold handles; until then a counter
    // that only rises needs no set.
    if (LastHandle == INT32_MAX) LookUpHandlesInUse();
    do {
        LastHandle = LastHandle == INT32_MAX ? 1 : LastHandle + 1;
    } while (HandlesInUse && !HandlesInUse->insert(LastHandle).second);
    // The insert in the loop has already claimed this number in the set, if there is one.
    figure.FHandle = LastHandle;
    figure.FNextLive = LiveFigures;
    if (LiveFigures) LiveFigures->FPreviousLive = &figure;
    LiveFigures = &figure;
}

void TFigureHandles::Unregister(TFigure& figure) {
    // Frees the number, so that it can be given out again after a wrap or a restart.
    if (HandlesInUse) HandlesInUse->erase(figure.FHandle);
    if (figure.FPreviousLive)
        figure.FPreviousLive->FNextLive = figure.FNextLive;
    else
        LiveFigures = figure.FNextLive;
    if (figure.FNextLive) figure.FNextLive->FPreviousLive = figure.FPreviousLive;
}

TFigure::TFigure(TLayer* layer, bool finished, TDrawingHost* drawing)
    : Layer(layer), Drawing(drawing), Finished(finished) {
    // Comes before the naming below, which uses the handle given here.
    TFigureHandles::Register(*this);
    if (drawing) {
        VerticalZero = drawing->VerticalZero();
        HorizontalZero = drawing->HorizontalZero();
    }
    TFigure::MakeDefaultName();
}

TFigure::~TFigure() {
    // Qualified, because the derived parts of the figure are already gone; it hands the grips back
    // to the drawing.
    TFigure::Deselect();
    // Lines still bound to this figure let go of it, so that none keeps a dangling binding.
    const std::vector<TFigure*> joined = JoinedLines.ToVector();
    for (TFigure* line : joined)
        line->ReleaseJoinsTo(this);
    TFigureHandles::Unregister(*this);
}

// A virtual call made in a constructor reaches the class being constructed, so the name is right
// only once the last constructor of the chain has run this. Class name "TLine" and handle 12 give
// "Line12".
void TFigure::MakeDefaultName() {
    // Every constructor of a figure's class chain names it again: the class name without its
    // first character is the prefix, kept once for all figures of the class.
    SetNumberedName(ClassName(), 1, FHandle);
}

// Makes the shape drawn while a new figure is dragged out: a line or box of no extent, or a circle
// of radius 0, all at the starting point. It has neither layer nor drawing, so it gets no grips
// and no inspector. Kinds without a rubber shape give null.
std::unique_ptr<TFigure> TFigure::RubberForShapeKind(int kind, int32_t x, int32_t y) {
    switch (kind) {
    case skLine:
        return std::make_unique<TLine>(x, y, x, y, 1, psSolid, clToolColor, rsNone, nullptr, false, nullptr);
    case skBox:
        return std::make_unique<TRectangle>(x, y, x, y, 1, psSolid, clToolColor, bsClear, clWhite, nullptr,
                                            false, nullptr);
    case skCentreRadius:
        return std::make_unique<TCircle>(x, y, 0, 1, psSolid, clToolColor, bsClear, clWhite, nullptr, false,
                                         nullptr);
    default:
        return nullptr;
    }
}

// ---- Points ------------------------------------------------------------------------------

void TPointList::resize(size_t count) {
    // Only grows the list: a smaller count changes nothing, so a caller that wants fewer points
    // has to clear first.
    if (count <= FCount) return;
    if (count > FCapacity) {
        // The room doubles, as a vector's does.
        const size_t capacity = std::max<size_t>(count, size_t(FCapacity) * 2);
        auto* heap = new TPoint[capacity];
        // The old points are copied while begin() and end() still refer to the old room; only then
        // is that room freed and replaced. With room for 4, asking for 5 makes room for 8, and
        // asking for 20 makes room for 20.
        std::copy(begin(), end(), heap);
        if (OnHeap()) delete[] FStore.Heap;
        FStore.Heap = heap;
        FCapacity = uint32_t(capacity);
    }
    std::fill(data() + FCount, data() + count, TPoint{});
    FCount = uint32_t(count);
}

// A view into the extras' own storage, empty when there are none. Adding extra points can move
// that storage, so the span must not be kept across such a call.
std::span<TPoint> TFigure::ExtraPoints() {
    TFigureExtras* extras = FExtras.get();
    return extras ? std::span<TPoint>(extras->Extra.begin(), extras->Extra.size()) : std::span<TPoint>();
}

// Stores point k, counted from 1; a k below 1 is ignored. Missing points up to k are added at
// (0,0): with two points held, setting point 5 adds three and calls PointAdded three times, each
// time before the new value is in place.
void TFigure::SetPoint(int k, TPoint p) {
    if (k < 1) return;
    while (static_cast<int>(FPoints.size()) < k) {
        FPoints.push_back(TPoint{});
        PointAdded();
    }
    FPoints[static_cast<size_t>(k - 1)] = p;
}

// The region is held in device coordinates, so the point is converted first. Without a region the
// answer is false.
bool TFigure::PointInRegion(int32_t x, int32_t y) const {
    if (!Drawing || !Region) return false;
    TPCDrawEngine* engine = Drawing->Engine();
    if (!engine) return false;
    const TPoint d = engine->ToDevice(TPoint{x, y});
    return Region->Contains(d.X, d.Y);
}

// With no reference points left, the next RotateBy starts a new series from the current points.
void TFigure::ClearRefPoints() {
    if (!FExtras) return;
    FExtras->Ref.clear();
    FreeExtrasIfEmpty();
}

// Takes out a single entry, so a line bound here with both ends stays listed for the other end.
void TFigure::RemoveJoinedLine(TFigure* line) {
    const auto it = std::find(JoinedLines.begin(), JoinedLines.end(), line);
    if (it != JoinedLines.end()) JoinedLines.erase(it);
}

// Called on the line; held is the field for one of its ends. The old figure's entry goes, the new
// figure gets one, and binding to the same figure again does nothing, so the entries match the
// bound ends in number.
void TFigure::RebindEnd(TFigure*& held, TFigure* figure) {
    if (figure == held) return;
    if (held) held->RemoveJoinedLine(this);
    held = figure;
    if (figure) figure->JoinedLines.push_back(this);
}

// ---- Grips and selection -----------------------------------------------------------------

TModPoint* TFigure::AddGrip(std::vector<TModPoint*>& list, uint8_t kind, uint8_t style, TColor colour,
                            int32_t size, int32_t x, int32_t y, int32_t index) {
    // The drawing makes the grips and frees them again in Deselect; the list just refers to them.
    // Without a drawing there are none.
    if (!Drawing) return nullptr;
    TModPoint* grip = Drawing->AddModPoint(this, kind, style, colour, size, x, y, index);
    if (grip) list.push_back(grip);
    return grip;
}

void TFigure::AddGripHandles(std::vector<TModPoint*>& list) {
    constexpr TColor blue = 0xFF0000;
    switch (ShapeKind()) {
    case skLine:
        AddGrip(list, gkLineEnd, gsSquare, blue, 5, GetPoint(1).X, GetPoint(1).Y, 1);
        // The index is the number of the point that GripDragEnd will set.
        AddGrip(list, gkLineEnd, gsSquare, blue, 5, GetPoint(2).X, GetPoint(2).Y, 2);
        break;
    case skBox:
        // Corners get the odd indexes 1, 3, 5, 7 and side middles the even ones between them: the
        // middle of points 1 and 2 is 2, that of points 4 and 1 is 8. A box that keeps its aspect
        // has corner grips only.
        for (int i = 0; i < 4; ++i)
            AddGrip(list, gkBox, gsSquare, blue, 5, GetPoint(i + 1).X, GetPoint(i + 1).Y, 2 * i + 1);
        if (!KeepAspect)
            for (int i = 0; i < 4; ++i) {
                const TPoint m = MidPoint(GetPoint(i + 1), GetPoint((i + 1) % 4 + 1));
                AddGrip(list, gkBox, gsSquare, blue, 5, m.X, m.Y, 2 * i + 2);
            }
        break;
    case skCentreRadius: {
        const TPoint c = GetPoint(1);
        AddGrip(list, gkRadius, gsSquare, blue, 5, c.X, AddCoord(c.Y, Radius), 0);
        // The radius is widened before it is negated, so that no int32 value overflows.
        AddGrip(list, gkRadius, gsSquare, blue, 5, c.X, AddCoord(c.Y, -int64_t(Radius)), 0);
        AddGrip(list, gkRadius, gsSquare, blue, 5, AddCoord(c.X, Radius), c.Y, 0);
        AddGrip(list, gkRadius, gsSquare, blue, 5, AddCoord(c.X, -int64_t(Radius)), c.Y, 0);
        break;
    }
    default:
        break;
    }
}

void TFigure::AddBoundsHandles(std::vector<TModPoint*>& list) {
    // Set to 0 because GetExtent leaves them alone for kinds of shape it does not know.
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    constexpr TColor green = 0x008000;
    AddGrip(list, gkRadius, gsCircle, green, 5, minX, minY, 0);
    AddGrip(list, gkRadius, gsCircle, green, 5, maxX, minY, 0);
    AddGrip(list, gkRadius, gsCircle, green, 5, maxX, maxY, 0);
    AddGrip(list, gkRadius, gsCircle, green, 5, minX, maxY, 0);
}

// Makes the grips once: a figure already selected returns at once, so no second set is created.
void TFigure::Select() {
    if (Selected) return;
    Selected = true;
    ClearGrips();
    if (BoundsGrips)
        AddBoundsHandles(MorePoints().Grips);
    else
        AddGripHandles(MorePoints().Grips);
}

void TFigure::Deselect() {
    if (!Selected) return;
    Selected = false;
    Anchor = false;
    // The drawing frees the grips while the list still names them; the list is emptied afterwards.
    if (Drawing)
        for (TModPoint* grip : Grips())
            Drawing->FreeModPoint(grip);
    ClearGrips();
}

void TFigure::ClearGrips() {
    if (!FExtras) return;
    // Swapping with an empty vector gives its memory back, which clear() would not do.
    std::vector<TModPoint*>().swap(FExtras->Grips);
    FreeExtrasIfEmpty();
}

void TFigure::DrawOnPicture() {
    if (!Drawing || !Drawing->Engine() || !Drawing->PictureCurrent()) return;
    // A figure without a layer counts as visible; a layer in the state vsFlue draws its figures
    // greyed.
    const uint8_t state = Layer ? Layer->ViewState : uint8_t(vsVisible);
    if (state == vsUnVisible) return;
    Draw(*Drawing->Engine(), state == vsFlue);
}

// When the drawing held the figure, it is destroyed as this method returns, so neither the caller
// nor code added after the extraction's scope may touch it.
void TFigure::ExtractAndFree() {
    Deleted = true;
    // owned frees the figure here (or is empty when the list did not hold it)
    std::unique_ptr<TFigure> owned = Drawing ? Drawing->ExtractFigure(this) : nullptr;
}

void TFigure::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    for (TModPoint* grip : Grips()) {
        engine.DrawGrip(grip->X, grip->Y, greyed ? clGreyed : grip->Colour, grip->Size, grip->Style);
        // The device place is noted at each drawing, so it belongs to the view in which the grip
        // was last drawn.
        const TPoint d = engine.ToDevice(TPoint{grip->X, grip->Y});
        grip->DeviceX = d.X;
        grip->DeviceY = d.Y;
    }
}

// ---- Geometry ----------------------------------------------------------------------------

void TFigure::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    auto box = [&](int count) {
        TPoint p = GetPoint(1);
        maxX = minX = p.X;
        maxY = minY = p.Y;
        for (int k = 2; k <= count; ++k) {
            p = GetPoint(k);
            maxX = std::max(maxX, p.X);
            minX = std::min(minX, p.X);
            maxY = std::max(maxY, p.Y);
            minY = std::min(minY, p.Y);
        }
    };
    // For other kinds the four results keep what the caller put in, so callers set them
    // beforehand.
    switch (ShapeKind()) {
    case skLine:
        box(2);
        break;
    case skBox:
        box(4);
        break;
    case skCentreRadius: {
        const TPoint c = GetPoint(1);
        maxX = AddCoord(c.X, Radius);
        minX = AddCoord(c.X, -int64_t(Radius));
        maxY = AddCoord(c.Y, Radius);
        minY = AddCoord(c.Y, -int64_t(Radius));
        break;
    }
    default:
        break;
    }
}

// The extent of the region in world units. Both corners are sorted after the conversion, because
// an axis may run the other way in the device. Without a region, a drawing or an engine the
// results stay unchanged.
void TFigure::GetRegionExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    if (!Region || !Drawing || !Drawing->Engine()) return;
    const QRect box = Region->BoundingBox();
    const TPoint a = Drawing->Engine()->ToWorld(TPoint{box.left(), box.top()});
    const TPoint b = Drawing->Engine()->ToWorld(TPoint{box.right(), box.bottom()});
    maxX = std::max(a.X, b.X);
    minX = std::min(a.X, b.X);
    maxY = std::max(a.Y, b.Y);
    minY = std::min(a.Y, b.Y);
}

TRect TFigure::GetBoundsRect() {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

void TFigure::MoveBy(int32_t dx, int32_t dy) {
    // Reference points are moved only where they exist: a figure read from a record has none
    // until its first rotation takes them from its current points.
    for (int k = 1; k <= PointCount; ++k) {
        if (k <= RefPointCount()) SetRefPoint(k, OffsetPoint(GetRefPoint(k), dx, dy));
        SetPoint(k, OffsetPoint(GetPoint(k), dx, dy));
    }
    for (TPoint& p : ExtraPoints())
        p = OffsetPoint(p, dx, dy);
    // The region was made for the old place of the figure.
    DropRegion();
    // A line bound here with both ends is listed twice but must be told once, or it would be moved
    // twice. The list is copied because the call may change the bindings.
    std::vector<TFigure*> seen;
    const std::vector<TFigure*> joined = JoinedLines.ToVector();
    for (TFigure* line : joined) {
        if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
        seen.push_back(line);
        line->MoveJoinedEnd(this, dx, dy);
    }
}

void TFigure::RotateBy(int32_t angle, TPoint centre) {
    // A series of rotations about one centre recomputes the shape from the same reference
    // points with the total angle, so that rounding does not accumulate. The series starts
    // afresh at a new centre, without reference points, and whenever the current points are
    // no longer what the series made of them (the figure was moved, dragged or edited since):
    // an edit is never undone by the next rotation.
    bool restart = centre != RotationCentre || RefPointCount() < PointCount;
    // Turns the reference points by the angle reached so far and compares them with the current
    // points; one difference is enough to start a new series.
    for (int k = 1; !restart && k <= PointCount; ++k)
        restart = GetPoint(k) != RotatePoint(RotationAngle, centre, GetRefPoint(k));
    if (restart) {
        RotationAngle = 0;
        for (int k = 1; k <= PointCount; ++k)
            SetRefPoint(k, GetPoint(k));
        RotationCentre = centre;
    }
    // Two turns of 450 thus make one turn of 900 from the reference points, not a turn of points
    // that were already rounded.
    RotationAngle = WrapAngleSum(RotationAngle, angle);
    for (int k = 1; k <= PointCount; ++k)
        SetPoint(k, RotatePoint(RotationAngle, centre, GetRefPoint(k)));
    // Extra points have no reference points, so they are turned by this step alone and round anew
    // each time.
    for (TPoint& p : ExtraPoints())
        p = RotatePoint(angle, centre, p);
    DropRegion();
}

// Points and reference points are mirrored alike, so that the two stay a matching pair.
void TFigure::MirrorAbout(TPoint p1, TPoint p2) {
    for (int k = 1; k <= PointCount; ++k) {
        SetPoint(k, MirrorPoint(GetPoint(k), p1, p2));
        if (k <= RefPointCount()) SetRefPoint(k, MirrorPoint(GetRefPoint(k), p1, p2));
    }
    for (TPoint& p : ExtraPoints())
        p = MirrorPoint(p, p1, p2);
    // Mirroring reverses the sense of rotation. INT32_MIN has no positive counterpart, so the
    // largest value stands in for it.
    RotationAngle = RotationAngle == INT32_MIN ? INT32_MAX : -RotationAngle;
    DropRegion();
}

void TFigure::SetStyleValue(int32_t kind, int32_t value) {
    // Brings any kind into 0 to 127, negative ones included: 129 and -127 both select the pen
    // width. Values from 6 on change nothing.
    switch (((kind % 128) + 128) % 128) {
    case 0:
        PenColor = static_cast<TColor>(value);
        break;
    case 1:
        PenWidth = value;
        break;
    case 2:
        BrushColor = static_cast<TColor>(value);
        break;
    case 3:
        PenStyle = value;
        break;
    case 4:
        BrushStyle = value;
        break;
    case 5:
        RowStyle = value;
        break;
    default:
        break;
    }
}

// Scales the points about the origin in percent, X and Y apart. A circle stays a circle: its
// radius follows percentX alone, so 200 percent makes 50 into 100.
void TFigure::ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) {
    for (int k = 1; k <= PointCount; ++k) {
        SetPoint(k, ScalePoint(percentX, percentY, origin, GetPoint(k)));
        if (k <= RefPointCount()) SetRefPoint(k, ScalePoint(percentX, percentY, origin, GetRefPoint(k)));
    }
    for (TPoint& p : ExtraPoints())
        p = ScalePoint(percentX, percentY, origin, p);
    Radius = RoundToInt(double(percentX) / 100.0 * Radius);
    DropRegion();
}

bool TFigure::HitTest(int32_t x, int32_t y) {
    const TPoint p{x, y};
    switch (ShapeKind()) {
    case skLine:
        return PointNearLine(GetPoint(1), GetPoint(2), p);
    case skBox:
        // The sides run 1-2, 2-3, 3-4 and 4-1. The inside counts only for a filled box, and then
        // only while it has a region.
        for (int k = 1; k <= 4; ++k)
            if (PointNearLine(GetPoint(k), GetPoint(k % 4 + 1), p)) return true;
        return BrushStyle != bsClear && PointInRegion(x, y);
    case skCentreRadius: {
        // A zero radius would divide by zero below.
        if (Radius == 0) return false;
        const TPoint c = GetPoint(1);
        const double dx = double(x) - c.X, dy = double(y) - c.Y, r2 = double(Radius) * Radius;
        // The squared distance from the centre as a share of the squared radius, 1 on the outline.
        // The limits 0.9 and 1.1 give a band that grows with the circle: at radius 100 it runs
        // from about 95 to 105.
        const double e = dx * dx / r2 + dy * dy / r2;
        const bool outline = e > 0.9 && e < 1.1;
        if (BrushStyle == bsClear) return outline;
        return outline || PointInRegion(x, y);
    }
    default:
        return false;
    }
}

bool TFigure::OverlapsRect(const TRect& rect) {
    // The rectangle may have been drawn from any corner, so its sides are put in order first.
    // Extents that merely touch count as overlapping.
    const TRect r = rect.Normalized();
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    return !(r.Right < minX || r.Bottom < minY || r.Left > maxX || r.Top > maxY);
}

// Takes over the layer, angles, pen and points, but not the name, brush, radius or row style. The
// points go through SetPoint, so the target's PointAdded runs for points it did not have yet.
void TFigure::CopyBaseTo(TFigure& target) const {
    target.Layer = Layer;
    target.RotationAngle = RotationAngle;
    target.Angle = Angle;
    target.PointCount = PointCount;
    target.PenWidth = PenWidth;
    target.PenColor = PenColor;
    target.PenStyle = PenStyle;
    for (int k = 1; k <= PointCount; ++k) {
        target.SetPoint(k, GetPoint(k));
        target.SetRefPoint(k, GetRefPoint(k));
    }
    for (int k = 1; k <= ExtraPointCount(); ++k)
        target.SetExtraPoint(k, GetExtraPoint(k));
}

// Copies the fuller set of fields. Handle, drawing, selection, grips, joined lines and inspector
// are left out, since they belong to the one figure and not to its copy.
void TFigure::CopyFieldsTo(TFigure& target) const {
    CopyNameTo(target);
    target.Layer = Layer;
    target.VerticalZero = VerticalZero;
    target.HorizontalZero = HorizontalZero;
    target.PointCount = PointCount;
    target.RotationAngle = RotationAngle;
    target.RotationCentre = RotationCentre;
    target.Angle = Angle;
    target.PenWidth = PenWidth;
    target.PenColor = PenColor;
    target.PenStyle = PenStyle;
    target.RowStyle = RowStyle;
    target.BrushColor = BrushColor;
    target.BrushStyle = BrushStyle;
    target.Radius = Radius;
    // The points are copied as they stand, without the PointAdded of SetPoint.
    const auto copyPoints = [](const TPointList& from, TPointList& to) {
        // Emptied first, because resize never makes a list shorter.
        to.clear();
        to.resize(from.size());
        std::copy(from.begin(), from.end(), to.begin());
    };
    copyPoints(FPoints, target.FPoints);
    // Extras are made in the target only for points; grips or a name text in the source's extras
    // are no reason to.
    if (const TFigureExtras* extras = Extras(); extras && (extras->Ref.size() > 0 || extras->Extra.size() > 0)) {
        TFigureExtras& more = target.MorePoints();
        copyPoints(extras->Ref, more.Ref);
        copyPoints(extras->Extra, more.Extra);
    } else if (target.FExtras) {
        // Leftover points of the target would not belong to the copied shape. The extras
        // themselves stay if they still hold something else.
        target.FExtras->Ref.clear();
        target.FExtras->Extra.clear();
        target.FreeExtrasIfEmpty();
    }
    target.Anchor = Anchor;
    target.BoundsGrips = BoundsGrips;
    target.KeepAspect = KeepAspect;
    target.Locked = Locked;
    target.Dirty = Dirty;
    target.PopupBase = PopupBase;
}

// ---- Editing protocol --------------------------------------------------------------------

void TFigure::SaveBrushFields(TStream& stream) const {
    // LoadBrushField reads these same two tags, so the numbers must stay the same on both sides.
    WriteTagByte(90, stream, static_cast<uint8_t>(BrushStyle));
    WriteTagInt(20, stream, static_cast<int32_t>(BrushColor));
}

// Answers whether the field was one of the brush's, so that the caller can go on with its own tags
// when it was not.
bool TFigure::LoadBrushField(const TFigureField& field) {
    if (field.Tag == 90)
        BrushStyle = StyleFromByte(field.AsByte());
    else if (field.Tag == 20)
        BrushColor = static_cast<TColor>(field.AsInt());
    else
        return false;
    return true;
}

// The outline shown while a grip is dragged, made without layer or drawing and owned by the
// caller; null for other kinds of shape.
std::unique_ptr<TFigure> TFigure::MakeGhost() const {
    switch (ShapeKind()) {
    case skLine: {
        const TPoint a = GetPoint(1), b = GetPoint(2);
        return std::make_unique<TLine>(a.X, a.Y, b.X, b.Y, 1, psSolid, clToolColor, rsNone, nullptr, false,
                                       nullptr);
    }
    case skBox: {
        auto ghost =
            std::make_unique<TRectangle>(GetPoint(1).X, GetPoint(1).Y, GetPoint(3).X, GetPoint(3).Y, 1,
                                         psSolid, clToolColor, bsClear, clWhite, nullptr, false, nullptr);
        // The constructor gets two opposite corners, which describe only an upright box; copying
        // all four points keeps a rotated one as it stands.
        for (int k = 1; k <= 4; ++k)
            ghost->SetPoint(k, GetPoint(k));
        ghost->KeepAspect = KeepAspect;
        return ghost;
    }
    case skCentreRadius: {
        const TPoint c = GetPoint(1);
        return std::make_unique<TCircle>(c.X, c.Y, Radius, 1, psSolid, clToolColor, bsClear, clWhite, nullptr,
                                         false, nullptr);
    }
    default:
        return nullptr;
    }
}

void TFigure::GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x,
                               int32_t y, Qt::KeyboardModifiers shift) {
    // Passes the drag on to the ghost, which is called with itself as ghost; the second test ends
    // it there instead of calling on without end.
    if (ghost && ghost != this) ghost->GripDragFeedback(drawing, grip, ghost, x, y, shift);
}

// Puts the result of a drag into the figure. A line takes the pointer's place for the dragged end,
// whereas a box or circle copies what the ghost has become and keeps its shape without one.
void TFigure::GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) {
    switch (ShapeKind()) {
    case skLine:
        SetPoint(grip.Index, TPoint{x, y});
        break;
    case skBox:
        if (ghost)
            for (int k = 1; k <= PointCount; ++k)
                SetPoint(k, ghost->GetPoint(k));
        break;
    case skCentreRadius:
        if (ghost) Radius = ghost->Radius;
        break;
    default:
        break;
    }
    DropRegion();
    Dirty = true;
}

// ---- Inspector helpers -------------------------------------------------------------------

TMyObject* TFigure::EnsureInspector() {
    // Built when first asked for and kept. If no object could be made, for lack of a drawing or
    // inspector, null is returned and the next call tries again.
    if (!InspectorObject) {
        BuildInspector();
        RefreshInspector();
    }
    return InspectorObject.get();
}

TMyObject* TFigure::BeginInspector(const QString& typeName) {
    if (!Drawing || !Drawing->Inspector()) return nullptr;
    InspectorObject = Drawing->Inspector()->CreateObject(Name(), typeName, this);
    // The callback holds the bare pointer to this figure, so the object must not report changes
    // after the figure is gone.
    InspectorObject->OnChange = [this](const QString& name, TPropertyValue& value) {
        ApplyInspectorChange(name, value);
    };
    AddProperty<TStringProperty>(QStringLiteral("Name"), Name(), false);
    AddProperty<TIntegerProperty>(QStringLiteral("Handle"), FHandle, true);
    return InspectorObject.get();
}

// Null both before the inspector object is built and for a property this figure does not have, so
// the refresh methods can run at any time.
TPropertyValue* TFigure::PropertyValue(const QString& name) const {
    if (!InspectorObject) return nullptr;
    TProperty* property = InspectorObject->Find(name);
    return property ? property->Value.get() : nullptr;
}

void TFigure::RefreshBaseInspector() {
    if (TPropertyValue* v = PropertyValue(QStringLiteral("Name"))) v->StrValue = Name().left(MaxPropertyText);
    if (TPropertyValue* v = PropertyValue(QStringLiteral("Handle"))) v->IntValue = FHandle;
}

void TFigure::AddShapeStyleProperties() {
    AddProperty<TLineStyleProperty>(QStringLiteral("PenStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("PenWidth"), PenWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("PenColor"), static_cast<int32_t>(PenColor), false);
    AddProperty<TBrushStyleProperty>(QStringLiteral("BrushStyle"), BrushStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("BrushColor"), static_cast<int32_t>(BrushColor), false);
}

// The value members filled here are those ApplyStyleProperty reads back: ByteValue for styles and
// width, IntValue for colours. A change of type has to be made in both.
void TFigure::RefreshShapeStyleValues() {
    if (auto* v = PropertyValue(QStringLiteral("PenStyle"))) v->ByteValue = static_cast<uint8_t>(PenStyle);
    if (auto* v = PropertyValue(QStringLiteral("PenWidth"))) v->ByteValue = static_cast<uint8_t>(PenWidth);
    if (auto* v = PropertyValue(QStringLiteral("PenColor"))) v->IntValue = static_cast<int32_t>(PenColor);
    if (auto* v = PropertyValue(QStringLiteral("BrushStyle")))
        v->ByteValue = static_cast<uint8_t>(BrushStyle);
    if (auto* v = PropertyValue(QStringLiteral("BrushColor"))) v->IntValue = static_cast<int32_t>(BrushColor);
}

// Takes the properties common to shapes and answers false for any other name, which leaves it to
// the caller.
bool TFigure::ApplyStyleProperty(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("Name")) {
        SetName(value.StrValue);
        // The inspector object bears the figure's name too and has to follow it, since
        // NotifyPropertyApplied reports by the current name.
        if (InspectorObject) InspectorObject->Name = Name();
    } else if (propertyName == QLatin1String("PenStyle")) {
        PenStyle = value.ByteValue;
    } else if (propertyName == QLatin1String("PenWidth")) {
        PenWidth = value.ByteValue;
    } else if (propertyName == QLatin1String("PenColor")) {
        PenColor = static_cast<TColor>(value.IntValue);
    } else if (propertyName == QLatin1String("BrushStyle")) {
        BrushStyle = value.ByteValue;
    } else if (propertyName == QLatin1String("BrushColor")) {
        BrushColor = static_cast<TColor>(value.IntValue);
    } else {
        return false;
    }
    return true;
}

// The inspector is told only when a repaint is wanted, the drawing's listeners in either case.
void TFigure::NotifyPropertyApplied(const QString& propertyName, const TPropertyValue& value, bool repaint) {
    if (!Drawing) return;
    if (repaint && Drawing->Inspector()) Drawing->Inspector()->PropertyApplied(Name());
    Drawing->FirePropertyChanged(this, propertyName, value);
}

// ---- Record ------------------------------------------------------------------------------

void TFigure::SaveToStream(TStream& stream) const {
    WriteZString(stream, ClassName());
    WriteZString(stream, Name());
    // Layers are stored by their number in the drawing, -1 without one; ReadFields then falls back
    // to the layer it was given or the first.
    WriteTagInt(21, stream, Drawing ? Drawing->IndexOfLayer(Layer) : -1);
    WriteTagInt(22, stream, RotationAngle);
    WriteTagInt(23, stream, Angle);
    // The two counts must be written before the point blocks, because ReadBaseFields takes no more
    // points than the count it has read by then.
    WriteTagInt(24, stream, PointCount);
    const int extra = ExtraPointCount();
    if (extra > 0) WriteTagInt(25, stream, extra);
    WriteTagInt(26, stream, PenWidth);
    WriteTagInt(27, stream, static_cast<int32_t>(PenColor));
    WriteTagInt(28, stream, PenStyle);
    QByteArray points;
    for (int k = 1; k <= PointCount; ++k) {
        PutI32(points, GetPoint(k).X);
        PutI32(points, GetPoint(k).Y);
    }
    // Eight bytes per point, X before Y: four points make a block of 32 bytes.
    WriteTagBlock(150, stream, points.constData(), static_cast<uint32_t>(points.size()));
    if (extra > 0) {
        QByteArray extras;
        for (const TPoint& p : Extras()->Extra) {
            PutI32(extras, p.X);
            PutI32(extras, p.Y);
        }
        WriteTagBlock(151, stream, extras.constData(), static_cast<uint32_t>(extras.size()));
    }
    // Ends the shared part of the record; fields after it go to ReadClassFields.
    WriteTagText(180, stream, QStringLiteral("BaseEnd"));
}

std::unique_ptr<TFigure> TFigure::ReadFigure(TStream& stream, TLayer* layer, TDrawingHost* drawing,
                                             bool finished) {
    return ReadFigure(stream, layer, drawing, finished, nullptr);
}

// Writes the figure and reads the record back as a trial, so a figure that the readers would
// refuse is found before it is stored. The figure read is dropped at once, though it does use up a
// handle. Gives the bytes, or nothing when reading raised an error.
std::optional<QByteArray> TFigure::ReadableRecord(const TFigure& figure, int enclosing) {
    // The standard classes are read as every drawing reads them, one made or not.
    static const bool registered = (RegisterStandardFigureClasses(), true);
    (void)registered;
    TMemoryStream record;
    figure.SaveToStream(record);
    // The records around this one take their part of the nesting the readers allow.
    struct TEnclosed {
        int Depth;
        // With two records around it, the depth starts at 2 and the trial read itself makes it 3.
        // The destructor takes the levels back even when reading throws.
        explicit TEnclosed(int depth) : Depth(std::max(depth, 0)) { ReadDepth += Depth; }
        ~TEnclosed() { ReadDepth -= Depth; }
    } enclosed(enclosing);
    TMemoryStream back(record.Bytes());
    try {
        ReadFigure(back, figure.Layer, figure.Drawing, true);
    } catch (const EOndaError&) {
        return std::nullopt;
    }
    return record.Bytes();
}

QString TFigure::RecordRefusedText(const TFigure& figure) {
    // One less than the limit on records, because the figure inside the innermost group takes a
    // level of its own.
    return QStringLiteral("The figure \"%1\" cannot be written: its positions and sizes must lie within %2 "
                          "drawing units of the origin, its groups nest at most %3 deep.")
        .arg(figure.Name())
        .arg(MaxCoordinate)
        .arg(MaxRecordNesting - 1);
}

std::unique_ptr<TFigure> TFigure::ReadFigure(TStream& stream, TLayer* layer, TDrawingHost* drawing,
                                             bool finished, const std::function<void(TFigure&)>& prepare) {
    // Held until the whole record is read, so member records read meanwhile count as deeper
    // levels.
    TDepthGuard depth;
    QString className;
    if (!ReadZString(stream, className)) throw EStreamError();
    const TFigureClass* figureClass = FigureClasses().Find(className);
    // For an unknown class only the class name has been read; the stream stands right behind it,
    // and getting past the rest is up to the caller.
    if (!figureClass || !figureClass->Create) return nullptr;
    std::unique_ptr<TFigure> figure = figureClass->Create(layer, drawing, finished);
    // Runs on the new figure before any of its fields are read, so what the record holds can still
    // replace what is set here.
    if (prepare) prepare(*figure);
    figure->ReadFields(stream);
    return figure;
}

void TFigure::ReadFields(TStream& stream) {
    // First of all, so that fields the record leaves out have their defaults.
    InitDefaults();
    int32_t layerNumber = -1;
    ReadBaseFields(stream, layerNumber);
    // A number within the drawing's layers wins. Otherwise the layer given at construction stays,
    // and only a figure without one falls to the first layer: number 7 in a drawing of three
    // layers is treated like -1.
    if (Drawing && layerNumber >= 0 && layerNumber < Drawing->LayerCount())
        Layer = Drawing->LayerAt(layerNumber);
    else if (!Layer && Drawing && Drawing->LayerCount() > 0)
        Layer = Drawing->LayerAt(0);
    ReadClassFields(stream);
}

void TFigure::ReadBaseFields(TStream& stream, int32_t& layerNumber) {
    QString name;
    if (!ReadZString(stream, name)) throw EStreamError();
    SetName(name);
    int32_t extraCount = 0;
    for (;;) {
        uint8_t tag = 0;
        if (stream.Read(&tag, 1) != 1) throw EStreamError(); // the record ends before "BaseEnd"
        // The tag's class tells how long its value is, so a tag that means nothing here is still
        // read past correctly.
        switch (TagClassOf(tag)) {
        case TTagClass::Int32: {
            const int32_t value = ReadI32(stream);
            switch (tag) {
            case 21:
                layerNumber = value;
                break;
            case 22:
                RotationAngle = value;
                break;
            case 23:
                Angle = value;
                break;
            case 24:
                PointCount = value;
                break;
            case 25:
                extraCount = value;
                break;
            case 26:
                PenWidth = value;
                break;
            case 27:
                PenColor = static_cast<TColor>(value);
                break;
            case 28:
                PenStyle = value;
                break;
            default:
                break;
            }
            break;
        }
        case TTagClass::Byte:
            Skip(stream, 1);
            break;
        case TTagClass::Int16:
            Skip(stream, 2);
            break;
        case TTagClass::Double:
            Skip(stream, 8);
            break;
        case TTagClass::Block: {
            // A block is read by its byte count: at most the points that its bytes hold are
            // taken and what is left is skipped, so the fields after it stay in step.
            const int64_t count = ReadU32(stream);
            // The count is held in 64 bits, so a large unsigned value stays positive and is
            // refused here rather than read as negative.
            if (count > Remaining(stream)) throw EStreamError();
            int64_t used = 0;
            if (tag == 150 || tag == 151) {
                const int64_t wanted = std::max<int64_t>(0, tag == 150 ? PointCount : extraCount);
                // With a point count of 4 and a block of 20 bytes, two points are taken from 16
                // bytes and the last 4 are skipped. A negative count takes none.
                const int64_t n = std::min(wanted, count / 8);
                for (int64_t k = 1; k <= n; ++k) {
                    const int32_t x = CheckedCoordinate(ReadI32(stream));
                    const int32_t y = CheckedCoordinate(ReadI32(stream));
                    if (tag == 150)
                        SetPoint(static_cast<int>(k), TPoint{x, y});
                    else
                        SetExtraPoint(static_cast<int>(k), TPoint{x, y});
                }
                used = 8 * n;
            }
            Skip(stream, count - used);
            break;
        }
        case TTagClass::Text: {
            QString text;
            if (!ReadZString(stream, text)) throw EStreamError();
            // Other texts are read and passed over; only this one ends the loop, apart from an
            // error.
            if (text == QLatin1String("BaseEnd")) {
                // The point count never exceeds the points the record holds.
                PointCount = std::clamp(PointCount, 0, StoredPointCount());
                return;
            }
            break;
        }
        case TTagClass::None:
            break;
        }
    }
}

// Hands the class's own fields one by one to LoadField until ReadFigureField finds no more. Fields
// of class None carry no value and are passed over.
void TFigure::ReadClassFields(TStream& stream) {
    TFigureField field;
    while (ReadFigureField(stream, field))
        if (field.Class != TTagClass::None) LoadField(field);
}
