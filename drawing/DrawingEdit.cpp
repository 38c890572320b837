// The editing operations of the drawing component: move, turn, mirror, scale, copies and
// arrays, groups, drawing order, alignment and distribution, line bindings, styles and
// removal, and the records they leave.

#include "Drawing.h"

#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// Takes 64-bit sums and stops at the int32 limits instead of wrapping: INT32_MAX + 5 stays
// INT32_MAX.
int32_t ClampCoord(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The centre of an extent along one axis: low + round((high - low) / 2).
int32_t Middle(int32_t low, int32_t high) {
    // The difference is taken in doubles because two distant int32 values can differ by more than
    // an int32 holds. Middle(10, 20) is 10 + 5 = 15.
    return ClampCoord(int64_t(low) + RoundToInt((double(high) - double(low)) / 2.0));
}

// The vertical centre as the distribution and alignment measure it: MaxY + round((MinY - MaxY) / 2).
int32_t CentreY(const TRect& b) {
    // Measures from the opposite end to Middle. An odd span leaves a half to round, so the two can
    // differ by one; compare vertical centres that come from the same helper.
    return ClampCoord(int64_t(b.Bottom) + RoundToInt((double(b.Top) - double(b.Bottom)) / 2.0));
}

int32_t CentreX(const TRect& b) {
    return Middle(b.Left, b.Right);
}

// The box that holds the figures' extents and their points; nullopt for no figure.
struct TBox {
    // Held as doubles so that callers can add large offsets and test the range without integer
    // overflow.
    double MinX, MinY, MaxX, MaxY;
};
std::optional<TBox> BoxOf(const std::vector<TFigure*>& figures) {
    std::optional<TBox> box;
    const auto grow = [&box](double x1, double y1, double x2, double y2) {
        // The first extent starts the box, so no artificial limits are needed and an empty list
        // leaves it nullopt.
        if (!box) box = TBox{x1, y1, x2, y2};
        box->MinX = std::min({box->MinX, x1, x2});
        box->MinY = std::min({box->MinY, y1, y2});
        box->MaxX = std::max({box->MaxX, x1, x2});
        box->MaxY = std::max({box->MaxY, y1, y2});
    };
    for (TFigure* figure : figures) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        // The maxima come before the minima in this argument list, while grow takes the minima
        // first.
        figure->GetExtent(maxX, maxY, minX, minY);
        grow(minX, minY, maxX, maxY);
        // Points count besides the extent, so one that lies outside it still widens the box that
        // the range checks use.
        for (int k = 1; k <= figure->PointCount; ++k) {
            const TPoint p = figure->GetPoint(k);
            grow(p.X, p.Y, p.X, p.Y);
        }
    }
    return box;
}

} // namespace

// ---- Records -----------------------------------------------------------------------------

void TPCDrawing::AddUndoRecord(std::unique_ptr<TUndoAction> record,
                               std::vector<std::unique_ptr<TFigure>> kept) {
    if (!record || record->Count() == 0 || !RecordUndo) {
        FreeDetached(std::move(kept));
        return;
    }
    // The two lists run in parallel, newest first: the entry of FUndoKept at an index owns the
    // figures that the record at that index took out of the drawing. Push and pop them together.
    FUndoRecords.push_front(std::move(record));
    FUndoKept.push_front(std::move(kept));
    UndoPosition = 0;
    while (FUndoRecords.size() > size_t(MaxUndoRecords)) {
        // The figures are moved out and both entries popped before anything is freed, because
        // FreeDetached goes through the records again to strike these figures out of the remaining
        // ones.
        std::vector<std::unique_ptr<TFigure>> dropped = std::move(FUndoKept.back());
        FUndoKept.pop_back();
        FUndoRecords.pop_back();
        FreeDetached(std::move(dropped));
    }
}

// Strikes entries that name a freed figure, as subject or as partner, so that no record keeps a
// dangling pointer. A record left without entries stays in the list, which keeps it in step with
// FUndoKept.
void TPCDrawing::ForgetInRecords(const std::vector<const TFigure*>& freed) {
    if (freed.empty() || FUndoRecords.empty()) return;
    const std::unordered_set<const TFigure*> gone(freed.begin(), freed.end());
    for (const auto& record : FUndoRecords) {
        TUndoAction& r = *record;
        // keep is the next place to write. It does not run ahead of i, so the four parallel arrays
        // close up in place: with B freed, A, B, C becomes A, C.
        size_t keep = 0;
        for (size_t i = 0; i < r.Figures.size(); ++i) {
            if (gone.count(r.Figures[i]) != 0 || (r.Partners[i] && gone.count(r.Partners[i]) != 0)) continue;
            r.Figures[keep] = r.Figures[i];
            r.FirstValues[keep] = r.FirstValues[i];
            r.SecondValues[keep] = r.SecondValues[i];
            r.Partners[keep] = r.Partners[i];
            ++keep;
        }
        r.Figures.resize(keep);
        r.FirstValues.resize(keep);
        r.SecondValues.resize(keep);
        r.Partners.resize(keep);
    }
}

// Destroys figures that are no longer in the drawing. The selection, the property window, the
// records and the bindings let go of them first, since each may still hold a pointer to them.
void TPCDrawing::FreeDetached(std::vector<std::unique_ptr<TFigure>> figures) {
    if (figures.empty()) return;
    std::vector<const TFigure*> freed;
    // Members of a group are gathered with it, because they are destroyed together and may be
    // referred to on their own.
    for (const auto& figure : figures)
        ForEachFigure(figure.get(), [&freed](TFigure* f) { freed.push_back(f); });
    const std::unordered_set<const TFigure*> gone(freed.begin(), freed.end());
    std::erase_if(FSelection, [&gone](TFigure* f) { return gone.count(f) != 0; });
    // The shown object belongs to a figure and dies with it, so the window is switched first: to
    // the drawing's own object, or to nothing while the drawing itself is being destroyed.
    if (TMyObject* shown = FPropertyWindow->ActiveObject())
        for (const TFigure* f : freed)
            if (f->InspectorObject.get() == shown) {
                FPropertyWindow->SetActiveObject(FDestroying ? nullptr : FDrawingObject.get());
                break;
            }
    ForgetInRecords(freed);
    for (auto& figure : figures) {
        if (!figure) continue;
        ReleaseBindings(figure.get());
        figure.reset();
    }
}

// The copying methods get their copies here and skip a figure when the result is null.
std::unique_ptr<TFigure> TPCDrawing::CopyOf(const TFigure& figure) {
    return figure.Clone();
}

// ---- Transformations ---------------------------------------------------------------------

void TPCDrawing::MoveSelection(int32_t dx, int32_t dy) {
    // Moves the selection and corrects bound line ends. It neither redraws nor leaves a record,
    // and it does not check the range; MoveSelectionInRange adds that check.
    const std::vector<TFigure*> list = SelectedFigures();
    // Every figure that moves by itself: the selected ones and their members.
    std::unordered_set<const TFigure*> moving;
    for (TFigure* figure : list)
        ForEachFigure(figure, [&moving](TFigure* f) {
            // Gathered for the whole selection before the first move, because a correction depends
            // on whether the line moves by itself, wherever it stands in the list.
            if (f->MovesByItself()) moving.insert(f);
        });
    for (TFigure* figure : list) {
        figure->MoveBy(dx, dy);
        // A bound line end follows its figure; a line that moves by itself too has already
        // taken the move with both ends, so its bound end is put back.
        ForEachFigure(figure, [&moving, dx, dy](TFigure* f) {
            // Keeps a line that is listed more than once in JoinedLines from being put back twice.
            std::vector<TFigure*> seen;
            for (TFigure* line : f->JoinedLines) {
                if (!moving.count(line) || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
                seen.push_back(line);
                // Example with dx = 10: a selected line shifts both ends by 10, the selected
                // figure it is bound to pulls the bound end 10 further, and this call takes those
                // 10 back.
                line->MoveJoinedEnd(f, -dx, -dy);
            }
        });
        if (OnFigureMoved) OnFigureMoved(figure, dx, dy);
    }
}

bool TPCDrawing::SelectionFitsMovedBy(int64_t dx, int64_t dy) const {
    // Tests the outer edges of the common box, which decides for all the figures at once. An empty
    // selection fits anywhere.
    const std::optional<TBox> box = BoxOf(SelectedFigures());
    return !box || (InCoordinateRange(box->MinX + double(dx)) && InCoordinateRange(box->MaxX + double(dx)) &&
                    InCoordinateRange(box->MinY + double(dy)) && InCoordinateRange(box->MaxY + double(dy)));
}

void TPCDrawing::MoveSelectionInRange(int32_t dx, int32_t dy) {
    // Checked for the whole selection before anything moves, so a refusal leaves no figure
    // shifted. ExecuteCommand catches the exception.
    if (!SelectionFitsMovedBy(dx, dy)) throw ENonvalidParameter();
    MoveSelection(dx, dy);
}

void TPCDrawing::DuplicateSelectionInRange(int32_t dx, int32_t dy) {
    if (!SelectionFitsMovedBy(dx, dy)) throw ENonvalidParameter();
    DuplicateSelection(dx, dy);
}

void TPCDrawing::RotateSelection(int32_t angle, TPoint centre) {
    for (TFigure* figure : SelectedFigures())
        figure->RotateBy(angle, centre);
    Refresh();
}

void TPCDrawing::MirrorSelection(TPoint p1, TPoint p2, bool copy) {
    // DuplicateSelection leaves the copies selected in place of the originals, so the loop below
    // mirrors the copies and the originals stay where they were.
    if (copy) DuplicateSelection(0, 0);
    for (TFigure* figure : SelectedFigures())
        figure->MirrorAbout(p1, p2);
    Refresh();
}

void TPCDrawing::ScaleSelection(int32_t percentX, int32_t percentY, TPoint origin) {
    // Works on its own copy of the selection, so the loop does not depend on FSelection staying
    // unchanged while the figures are scaled.
    const std::vector<TFigure*> list = FSelection;
    for (TFigure* figure : list)
        if (figure->Selected) figure->ScaleBy(percentX, percentY, origin);
    Refresh();
}

// ---- Copies ------------------------------------------------------------------------------

void TPCDrawing::DuplicateSelection(int32_t dx, int32_t dy) {
    // Must be read before DeSelectAll, after which the originals could no longer be found through
    // the selection.
    const std::vector<TFigure*> list = SelectedFigures();
    if (list.empty()) return;
    DeSelectAll(0);
    auto record = std::make_unique<TUndoAction>(1);
    for (TFigure* figure : list) {
        std::unique_ptr<TFigure> copy = CopyOf(*figure);
        if (!copy) continue;
        // The copy is shifted, marked as selected and recorded while still held here; after
        // AppendFigure the unique_ptr is empty.
        copy->MoveBy(dx, dy);
        copy->Selected = true;
        record->Add(copy.get());
        AppendFigure(std::move(copy));
        // Called for each copy, whereas the two array methods call it once for the whole array.
        if (OnObjectInserted) OnObjectInserted(this);
    }
    HasSelection = true;
    AddUndoRecord(std::move(record));
    Refresh();
}

bool TPCDrawing::ArrayRectSelection(int32_t dx, int32_t dy, int32_t columns, int32_t rows) {
    const std::vector<TFigure*> list = SelectedFigures();
    // Nothing to do counts as success; false is kept for an array that is too large or leaves the
    // coordinate range.
    if (list.empty() || columns < 1 || rows < 1) return true;
    // Copies per figure, without the cell the selection already fills: 3 columns and 2 rows give
    // 5. It is tested alone before being multiplied by the number of figures, which keeps the
    // product within 64 bits.
    const int64_t cells = int64_t(columns) * rows - 1;
    if (cells > MaxArrayCopies || cells * int64_t(list.size()) > MaxArrayCopies) return false;
    // The far cell decides along each axis: the nearest is the selection itself.
    if (!SelectionFitsMovedBy(int64_t(dx) * (columns - 1), int64_t(dy) * (rows - 1))) return false;
    auto record = std::make_unique<TUndoAction>(1);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            // The first cell is the selection itself.
            if (i == 0 && j == 0) continue;
            for (TFigure* figure : list) {
                std::unique_ptr<TFigure> copy = CopyOf(*figure);
                if (!copy) continue;
                // Columns step by dx and rows by dy, measured from the original: with a step of
                // (50, 30), row 1 and column 2 lie at (100, 30).
                copy->MoveBy(ClampCoord(int64_t(dx) * j), ClampCoord(int64_t(dy) * i));
                record->Add(copy.get());
                AppendFigure(std::move(copy));
            }
        }
    // Read now, because the record is moved away on the next line.
    const bool inserted = record->Count() > 0;
    AddUndoRecord(std::move(record));
    if (inserted && OnObjectInserted) OnObjectInserted(this);
    Refresh();
    return true;
}

bool TPCDrawing::ArrayPolarSelection(TPoint centre, int32_t angleStep) {
    // The size of the step counts the copies; its sign gives the direction of the turn.
    if (angleStep == 0) return false;
    // Widened before taking the absolute value, since the magnitude of INT32_MIN does not fit an
    // int32.
    const int64_t magnitude = std::llabs(int64_t(angleStep));
    // Angles are in tenths of a degree, so 3600 is the full turn and the original takes one of the
    // places: a step of 900 gives 4 - 1 = 3 copies. A step above 1800 leaves no copy to make.
    const int64_t copies = 3600 / magnitude - 1;
    const std::vector<TFigure*> list = SelectedFigures();
    if (copies < 1 || list.empty()) return true;
    if (copies * int64_t(list.size()) > MaxArrayCopies) return false;
    // The step is worked out again from the number of places, so that they spread around the whole
    // turn. A wish of 700 gives 5 places and a step of 720; 500 gives 7 places and a step of 514,
    // rounded down.
    const int32_t step = int32_t(3600 / (copies + 1)) * (angleStep < 0 ? -1 : 1);
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetSelectionBounds(maxX, maxY, minX, minY);
    const TPoint c{Middle(minX, maxX), Middle(minY, maxY)};
    // Each copy lies within the circle about its place that holds the selection's box at any
    // turn: that circle's box must stay in the drawing's coordinate range.
    const std::optional<TBox> box = BoxOf(list);
    // The distance from c to the farthest corner of the box. Both sides are compared because c
    // comes from the selection's bounds and need not be the middle of this box. For a box of 60 by
    // 80 about c it is hypot(30, 40) = 50.
    const double reach =
        std::hypot(std::max(box->MaxX - c.X, c.X - box->MinX), std::max(box->MaxY - c.Y, c.Y - box->MinY));
    // All places are tested before the first copy is made, so a refusal leaves the drawing
    // unchanged.
    for (int64_t g = 1; g <= copies; ++g) {
        const TPoint p = RotatePoint(int32_t(g * step), centre, c);
        if (!RoundFigureInRange(p.X, p.Y, reach, reach)) return false;
    }
    auto record = std::make_unique<TUndoAction>(1);
    for (int64_t g = 1; g <= copies; ++g) {
        const int32_t angle = int32_t(g * step);
        const TPoint p = RotatePoint(angle, centre, c);
        for (TFigure* figure : list) {
            std::unique_ptr<TFigure> copy = CopyOf(*figure);
            if (!copy) continue;
            // The copy is first carried so that the selection's centre falls on p, then turned
            // about p by the same angle; figures of one selection thus keep their places relative
            // to each other.
            copy->MoveBy(ClampCoord(int64_t(p.X) - c.X), ClampCoord(int64_t(p.Y) - c.Y));
            copy->RotateBy(angle, p);
            record->Add(copy.get());
            AppendFigure(std::move(copy));
        }
    }
    const bool inserted = record->Count() > 0;
    if (inserted && OnObjectInserted) OnObjectInserted(this);
    AddUndoRecord(std::move(record));
    Refresh();
    return true;
}

// ---- Grouping ----------------------------------------------------------------------------

int32_t TPCDrawing::GroupSelection() {
    const std::vector<TFigure*> list = SelectedFigures();
    // 0 stands for no group made; otherwise the result is the handle of the new group.
    if (list.empty()) return 0;
    // The group goes on the layer of the lowest selected figure.
    TLayer* layer = list.front()->Layer;
    for (TFigure* figure : list) {
        figure->Deselect();
        // The property window must let go of the figure before its inspector object is destroyed
        // on the next line.
        ForgetShownFigure(figure);
        figure->InspectorObject.reset();
        DropFromSelection(figure);
    }
    const std::unordered_set<const TFigure*> picked(list.begin(), list.end());
    std::vector<std::unique_ptr<TFigure>> members;
    std::vector<std::unique_ptr<TFigure>> rest;
    rest.reserve(FFigures.size());
    // Splits the drawing's list in one pass, so both the members and the remaining figures keep
    // their drawing order, whatever the order of the selection.
    for (auto& figure : FFigures)
        (picked.count(figure.get()) ? members : rest).push_back(std::move(figure));
    FFigures = std::move(rest);
    auto group = std::make_unique<TFigureGrp>(FLayers[0].get(), this);
    for (auto& member : members)
        group->AddFigure(std::move(member));
    // The group is built on layer 0 and gets its real layer once the members are in.
    group->Layer = layer;
    group->Select();
    TFigureGrp* raw = group.get();
    // Appended last, so the group is drawn above the figures that were not picked.
    AppendFigure(std::move(group));
    HasSelection = AnySelected();
    auto record = std::make_unique<TUndoAction>(4);
    record->Add(raw);
    AddUndoRecord(std::move(record));
    Refresh();
    return raw->Handle();
}

void TPCDrawing::UnGroupSelection() {
    auto record = std::make_unique<TUndoAction>(5);
    std::vector<std::unique_ptr<TFigure>> kept;
    // From the top down over the figures there were at the start; members are appended above.
    for (size_t i = FFigures.size(); i-- > 0;) {
        // Groups that are not selected, and figures that are not groups, stay as they are. The
        // selected groups are taken out one by one.
        auto* group = dynamic_cast<TFigureGrp*>(FFigures[i].get());
        if (!group || !group->Selected) continue;
        ForgetShownFigure(group);
        DropFromSelection(group);
        group->Explode();
        // Fetched by index after Explode, because the list may have grown and moved its storage in
        // between. Index i still names the group, as the members come after it.
        std::unique_ptr<TFigure> taken = std::move(FFigures[i]);
        FFigures.erase(FFigures.begin() + std::ptrdiff_t(i));
        record->Add(taken.get());
        // The emptied group stays alive here for the record, which holds no more than a pointer to
        // it.
        kept.push_back(std::move(taken));
    }
    HasSelection = AnySelected();
    AddUndoRecord(std::move(record), std::move(kept));
    Refresh();
}

// ---- Drawing order -----------------------------------------------------------------------

void TPCDrawing::OrderSelection(uint8_t mode) {
    // Modes above 3 are ignored before anything is recorded or redrawn.
    if (!HasSelection || mode > 3) return;
    // The selected figures are known before anything moves; each keeps its former position.
    std::unordered_map<const TFigure*, int32_t> former;
    for (size_t i = 0; i < FFigures.size(); ++i)
        if (FFigures[i]->Selected) former.emplace(FFigures[i].get(), int32_t(i));
    if (former.empty()) {
        Refresh();
        return;
    }
    const auto selected = [](const std::unique_ptr<TFigure>& f) { return f->Selected; };
    switch (mode) {
    case 0: // to the back, keeping their order
        // The start of the list is the back of the drawing. With B and D selected, a B c D becomes
        // B D a c; the next case turns it into a c B D.
        std::stable_partition(FFigures.begin(), FFigures.end(), selected);
        break;
    case 1: // to the front, keeping their order
        std::stable_partition(FFigures.begin(), FFigures.end(),
                              [](const std::unique_ptr<TFigure>& f) { return !f->Selected; });
        break;
    case 2: // one step back: each passes the unselected figure below it
        // The upward direction matters: a B C becomes B a C and then B C a, so a run of selected
        // figures moves together. Going down, C would find B still below it and stay behind.
        for (size_t i = 1; i < FFigures.size(); ++i)
            if (FFigures[i]->Selected && !FFigures[i - 1]->Selected) std::swap(FFigures[i], FFigures[i - 1]);
        break;
    case 3: // one step forward: each passes the unselected figure above it
        // The mirror image, so it goes down. The size is at least 1 here because former is not
        // empty, which keeps the subtraction from wrapping.
        for (size_t i = FFigures.size() - 1; i-- > 0;)
            if (FFigures[i]->Selected && !FFigures[i + 1]->Selected) std::swap(FFigures[i], FFigures[i + 1]);
        break;
    default:
        break;
    }
    auto record = std::make_unique<TUndoAction>(3);
    // Marks the two single-step modes in the record, apart from the moves right to the back or
    // front.
    record->OneStep = mode >= 2;
    std::vector<std::pair<int32_t, std::pair<TFigure*, int32_t>>> moves;
    for (size_t i = 0; i < FFigures.size(); ++i) {
        const auto it = former.find(FFigures[i].get());
        if (it != former.end()) moves.push_back({it->second, {FFigures[i].get(), int32_t(i)}});
    }
    // Entries go into the record by former position. Bringing B and D of a B c D to the front
    // records B from 1 to 2 and D from 3 to 3: figures that stayed in place are listed too.
    std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [from, move] : moves)
        record->Add(move.first, from, move.second);
    AddUndoRecord(std::move(record));
    Refresh();
}

// ---- Alignment ---------------------------------------------------------------------------

void TPCDrawing::AlignSelection(uint8_t first, uint8_t second) {
    const std::vector<TFigure*> list = SelectedFigures();
    if (list.size() < 2) return;
    // The first figure in the list serves as anchor unless one is marked; with several marked, the
    // first of them wins. The anchor stays put in the alignment below, though the distribution may
    // move it.
    TFigure* anchor = list.front();
    for (TFigure* figure : list)
        if (figure->Anchor) {
            anchor = figure;
            break;
        }

    // Distribution: the two extreme figures stay; every other one takes the free slot nearest
    // to its centre, the places dividing the span between the extremes evenly.
    const auto distribute = [&list](bool vertical) {
        const size_t count = list.size();
        TFigure* hi = list.front();
        TFigure* lo = list.front();
        const auto key = [vertical](TFigure* f) {
            const TRect b = f->GetBoundsRect();
            return vertical ? b.Top : b.Right;
        };
        // The extremes are chosen by an edge, the spacing below goes by centres. On equal edges
        // the earlier figure is kept.
        for (TFigure* f : list) {
            if (key(f) > key(hi)) hi = f;
            if (key(f) < key(lo)) lo = f;
        }
        const auto centre = [vertical](TFigure* f) {
            const TRect b = f->GetBoundsRect();
            return vertical ? CentreY(b) : CentreX(b);
        };
        const int32_t low = centre(lo);
        // Kept as a double and multiplied for each place, so rounding errors do not add up:
        // centres 0 and 100 with four figures give the places 0, 33, 67 and 100. The callers
        // ensure at least three figures.
        const double step = (double(centre(hi)) - double(low)) / double(count - 1);
        std::vector<int32_t> places(count);
        for (size_t s = 0; s < count; ++s)
            places[s] = ClampCoord(int64_t(low) + RoundToInt(double(s) * step));
        std::vector<bool> used(count, false);
        // The end places belong to the two extremes.
        used[0] = used[count - 1] = true;
        for (TFigure* f : list) {
            if (f == hi || f == lo) continue;
            const int32_t c = centre(f);
            size_t best = 0;
            int64_t bestDistance = -1;
            for (size_t s = 1; s + 1 < count; ++s) {
                if (used[s]) continue;
                const int64_t d = std::llabs(int64_t(places[s]) - c);
                // Figures choose in list order, and a place once taken is gone for the later ones.
                // At equal distance the lower place wins.
                if (bestDistance < 0 || d < bestDistance) {
                    best = s;
                    bestDistance = d;
                }
            }
            // All figures share the deciding edge: one more figure than free places; it stays.
            if (bestDistance < 0) continue;
            used[best] = true;
            const int32_t shift = ClampCoord(int64_t(places[best]) - c);
            if (vertical)
                f->MoveBy(0, shift);
            else
                f->MoveBy(shift, 0);
        }
    };
    // Needs a figure between the extremes, so two figures are left alone. A 4 in second spreads
    // them vertically, a 4 in first horizontally.
    if (second == 4 && list.size() > 2) distribute(true);
    if (first == 4 && list.size() > 2) distribute(false);

    // The drawing's zero corner decides which numeric edge is the upper or the right one on
    // screen, so the cases below swap the edges accordingly.
    const bool top = VerticalZero() == vzTop;
    const bool right = HorizontalZero() == vzRight;
    for (TFigure* figure : list) {
        if (figure == anchor) continue;
        const TRect a = anchor->GetBoundsRect();
        const TRect b = figure->GetBoundsRect();
        int64_t dx = 0, dy = 0;
        // first gives the vertical shift and second the horizontal one. Other values, 4 included,
        // leave that axis alone.
        switch (first) {
        case 1: // tops on screen
            // Anchor minus figure, in 64 bits: tops at 10 and 25 give -15, which brings the
            // figure's top to 10.
            dy = top ? int64_t(a.Top) - b.Top : int64_t(a.Bottom) - b.Bottom;
            break;
        case 2: // bottoms on screen
            dy = top ? int64_t(a.Bottom) - b.Bottom : int64_t(a.Top) - b.Top;
            break;
        case 3:
            dy = int64_t(CentreY(a)) - CentreY(b);
            break;
        default:
            break;
        }
        switch (second) {
        case 1: // left edges on screen
            dx = right ? int64_t(a.Right) - b.Right : int64_t(a.Left) - b.Left;
            break;
        case 2: // right edges on screen
            dx = right ? int64_t(a.Left) - b.Left : int64_t(a.Right) - b.Right;
            break;
        case 3:
            dx = int64_t(CentreX(a)) - CentreX(b);
            break;
        default:
            break;
        }
        if (dx != 0 || dy != 0) figure->MoveBy(ClampCoord(dx), ClampCoord(dy));
    }
    Refresh();
}

// ---- Line bindings -----------------------------------------------------------------------

void TPCDrawing::BoundLinePoint(TFigure* line, int32_t k, TPoint point) {
    auto* asLine = dynamic_cast<TLine*>(line);
    auto* asPolyline = dynamic_cast<TPolyline*>(line);
    if (!asLine && !asPolyline) return;
    // Goes from the top of the drawing down and does not stop at the first hit: the join is called
    // for each figure under the point, the lowest one last.
    for (size_t i = FFigures.size(); i-- > 0;) {
        TFigure* figure = FFigures[i].get();
        // The line is left out because its own end would hit it.
        if (figure == line || !figure->HitTest(point.X, point.Y)) continue;
        if (asLine) {
            if (k == 1) asLine->JoinStartTo(figure);
            if (k == 2) asLine->JoinEndTo(figure);
        } else {
            if (k == 1) asPolyline->JoinStartTo(figure);
            if (k == asPolyline->PointCount) asPolyline->JoinEndTo(figure);
        }
    }
}

void TPCDrawing::BoundSelectedLines() {
    // A copy, so the loop does not depend on FSelection staying unchanged while ends are bound.
    const std::vector<TFigure*> list = FSelection;
    for (TFigure* figure : list) {
        if (dynamic_cast<TLine*>(figure)) {
            BoundLinePoint(figure, 1, figure->GetPoint(1));
            BoundLinePoint(figure, 2, figure->GetPoint(2));
        } else if (dynamic_cast<TPolyline*>(figure)) {
            BoundLinePoint(figure, 1, figure->GetPoint(1));
            // The end of a polyline is its last point, so the number is PointCount rather than 2.
            BoundLinePoint(figure, figure->PointCount, figure->GetPoint(figure->PointCount));
        }
    }
    Refresh();
}

void TPCDrawing::BoundLineToFigures(TFigure* line, TFigure* startFigure, TFigure* endFigure) {
    // A figure that is neither a line nor a polyline gets no binding, though the drawing is still
    // redrawn.
    if (auto* l = dynamic_cast<TLine*>(line)) {
        l->JoinStartTo(startFigure);
        l->JoinEndTo(endFigure);
    } else if (auto* p = dynamic_cast<TPolyline*>(line)) {
        p->JoinStartTo(startFigure);
        p->JoinEndTo(endFigure);
    }
    Refresh();
}

void TPCDrawing::UnBoundLine() {
    // Both ends are released; selected figures of other types are passed over.
    for (TFigure* figure : SelectedFigures()) {
        if (auto* l = dynamic_cast<TLine*>(figure))
            l->ReleaseJoins();
        else if (auto* p = dynamic_cast<TPolyline*>(figure))
            p->ClearJoins();
    }
    Refresh();
}

// ---- Styles and removal ------------------------------------------------------------------

void TPCDrawing::ModifySelection(int32_t kind, int32_t value) {
    if (!HasSelection) return;
    for (TFigure* figure : SelectedFigures())
        figure->SetStyleValue(kind, value);
    Refresh();
}

void TPCDrawing::SetFontAttribute(int32_t kind, int32_t value, const QString& name, TFontStyle style) {
    // The drawing's own font is changed first, even with nothing selected. A kind unknown here
    // leaves the font alone but is still passed on to the selected figures.
    switch (kind) {
    case taFontName:
        Font.Name = name;
        break;
    case taFontSize:
        Font.Size = value;
        break;
    case taCharset:
        Font.Charset = value;
        break;
    case taColor:
        Font.Color = TColor(value);
        break;
    case taStyle:
        Font.Style = style;
        break;
    default:
        break;
    }
    if (!HasSelection) return;
    // Any figure that took the change is shown again, not only when the last one did.
    bool changed = false;
    // The call stands left of || on purpose: the other way round, the first figure that changed
    // would keep the later ones from being asked.
    for (TFigure* figure : SelectedFigures())
        changed = figure->SetTextAttribute(kind, value, style, name) || changed;
    if (changed) {
        Refresh();
        PropertiesChanged();
    }
}

void TPCDrawing::RemoveSelection() {
    if (!HasSelection) return;
    const std::vector<TFigure*> list = SelectedFigures();
    for (TFigure* figure : list) {
        // The handler sees the figure while it is still selected, bound and in the drawing; these
        // states are undone right after it.
        if (OnBeforeDelete) OnBeforeDelete(figure);
        figure->Deselect();
        figure->Deleted = true;
        // A figure out of the drawing holds no binding and is held by none.
        ReleaseBindings(figure);
    }
    const std::unordered_set<const TFigure*> picked(list.begin(), list.end());
    auto record = std::make_unique<TUndoAction>(2);
    std::vector<std::unique_ptr<TFigure>> kept;
    std::vector<std::unique_ptr<TFigure>> rest;
    rest.reserve(FFigures.size());
    int32_t removed = 0;
    for (size_t i = 0; i < FFigures.size(); ++i) {
        if (picked.count(FFigures[i].get()) == 0) {
            rest.push_back(std::move(FFigures[i]));
            continue;
        }
        // The position is counted with the earlier removals already gone. Taking B and D out of a
        // B c D records 1 for B and 3 - 1 = 2 for D, so putting them back in reverse order
        // restores the list.
        record->Add(FFigures[i].get(), int32_t(i) - removed);
        ++removed;
        // The figure is not destroyed but moves to kept, after the record has noted its pointer.
        kept.push_back(std::move(FFigures[i]));
    }
    FFigures = std::move(rest);
    // Includes the members of removed groups, which may be selected or shown in the property
    // window themselves.
    std::unordered_set<const TFigure*> gone;
    for (const auto& figure : kept)
        ForEachFigure(figure.get(), [&gone](TFigure* f) { gone.insert(f); });
    std::erase_if(FSelection, [&gone](TFigure* f) { return gone.count(f) != 0; });
    if (TMyObject* shown = FPropertyWindow->ActiveObject())
        for (const TFigure* f : gone)
            if (f->InspectorObject.get() == shown) {
                // The window goes back to the drawing's own object, so it no longer shows a figure
                // that has left the drawing.
                FPropertyWindow->SetActiveObject(FDrawingObject.get());
                break;
            }
    HasSelection = AnySelected();
    // The record and the figures it points to are handed over together. With recording off, the
    // figures are freed in this call, so list and gone must not be used to reach them afterwards.
    AddUndoRecord(std::move(record), std::move(kept));
    Refresh();
}
