// Placement of the main window and of the other remembered forms in the settings store.

#include "PosizioneFinestre.h"

#include "Impostazioni.h"
#include "OndaError.h"
#include "SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString GeneralKey = QStringLiteral("General");
const QString ToolBarKey = QStringLiteral("ToolBar");

// Fall-backs of the main window when its placement cannot be read whole.
constexpr int FallbackLibraryWidth = 180;
// These two heights come into play only when reading the stored placement breaks off. On a first
// start, with no key at all, CalcoloFrameHeight keeps its member default of 180 instead of 100.
constexpr int FallbackCalcoloHeight = 250;
constexpr int FallbackCalcoloFrameHeight = 100;

// Length of the stretch two intervals share: 0 to 100 and 80 to 200 give 20. Intervals that only
// touch, or lie apart, give 0 and not a negative number, which matters because the caller
// multiplies two of these lengths into an area. 64-bit arguments keep the subtraction and that
// product clear of int overflow.
qint64 Overlap(qint64 aStart, qint64 aEnd, qint64 bStart, qint64 bEnd) {
    return std::max<qint64>(0, std::min(aEnd, bEnd) - std::max(aStart, bStart));
}

// Distance between two intervals, 0 when they touch or overlap. For intervals that lie apart only
// one of the two differences is positive, and the maximum picks it.
qint64 Gap(qint64 aStart, qint64 aEnd, qint64 bStart, qint64 bEnd) {
    return std::max<qint64>({0, bStart - aEnd, aStart - bEnd});
}

// The highest start is the one at which the far edge still meets the area's edge: start 1800 and
// size 400 in an area from 0 to 1920 give 1520. The inner maximum keeps the upper bound of
// std::clamp from falling below the lower one, which would be undefined; an oversized extent thus
// starts at the area's start.
int ClampedCoordinate(int start, int size, int areaStart, int areaSize) {
    const qint64 highest = qint64(areaStart) + areaSize - size;
    return int(std::clamp<qint64>(start, areaStart, std::max<qint64>(areaStart, highest)));
}

// An integer the placement needs at least minimum of; anything else ends the reading.
bool ReadAtLeast(const TSettingsKey& key, const QString& name, int minimum, int& value) {
    int read = 0;
    // The output is assigned only after both tests pass, so a failed read leaves the caller's
    // value as it was.
    if (!key.TryReadInteger(name, read) || read < minimum) return false;
    value = read;
    return true;
}

// Left, Top, Width and Height, which every remembered form stores with Maximized; a window
// without width or height is no placement.
bool ReadBounds(const TSettingsKey& key, TWindowRect& bounds) {
    // Reading stops at the first failure, which can leave bounds partly filled; callers must use
    // them only when the result is true.
    return key.TryReadInteger(QStringLiteral("Left"), bounds.Left) &&
           key.TryReadInteger(QStringLiteral("Top"), bounds.Top) &&
           ReadAtLeast(key, QStringLiteral("Width"), 1, bounds.Width) &&
           ReadAtLeast(key, QStringLiteral("Height"), 1, bounds.Height);
}

void WritePlacement(TSettingsKey& key, const TFormPlacement& placement) {
    key.WriteBool(QStringLiteral("Maximized"), placement.Maximized);
    key.WriteInteger(QStringLiteral("Left"), placement.Bounds.Left);
    key.WriteInteger(QStringLiteral("Top"), placement.Bounds.Top);
    key.WriteInteger(QStringLiteral("Width"), placement.Bounds.Width);
    key.WriteInteger(QStringLiteral("Height"), placement.Bounds.Height);
}

// Reads the main window's values in their order and applies each as soon as it is read;
// false at the first value that is missing or unusable.
bool ReadMainPlacement(TMainPlacementWindow& window, const TSettingsKey& key, int& calcoloFrameHeight) {
    TFormPlacement placement;
    if (!ReadBounds(key, placement.Bounds)) return false;
    // Values applied before a later one fails are not rolled back. The caller's fall-back resets
    // the maximized state, the sizes and the views, but these bounds stay as the window's normal
    // bounds.
    window.SetNormalBounds(ClampToWorkAreas(placement.Bounds, window.WorkAreas()));
    if (!key.TryReadBool(QStringLiteral("Maximized"), placement.Maximized)) return false;
    window.SetMaximized(placement.Maximized);
    int size = 0;
    if (!ReadAtLeast(key, QStringLiteral("LibraryWidth"), 0, size)) return false;
    window.SetLibraryWidth(size);
    if (!ReadAtLeast(key, QStringLiteral("CalcoloHeight"), 0, size)) return false;
    window.SetCalcoloHeight(size);
    if (!ReadAtLeast(key, QStringLiteral("CalcoloFrameHeight"), 0, calcoloFrameHeight)) return false;
    bool checked = false;
    if (!key.TryReadBool(QStringLiteral("ViewNode"), checked)) return false;
    window.SetViewNode(checked);
    if (!key.TryReadBool(QStringLiteral("ViewProductLabel"), checked)) return false;
    window.SetViewProductLabel(checked);
    return true;
}

// A form's name must make exactly one subkey of its own.
bool IsFormName(const QString& name) {
    // An empty name would give a path ending in a bare backslash, and a name such as "A\B" would
    // reach into a nested subkey.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\'));
}

} // namespace

// Picks one work area, then shrinks and moves the bounds into it. The area sharing the largest
// surface wins; without any overlap the nearest one does. Bounds spanning 1800 to 2200 across
// areas meeting at 1920 share 120 with the left and 280 with the right, so at equal heights the
// right one is chosen and Left becomes 1920.
TWindowRect ClampToWorkAreas(const TWindowRect& bounds, const QList<TWindowRect>& workAreas) {
    const TWindowRect* target = nullptr;
    qint64 bestOverlap = 0;
    for (const TWindowRect& area : workAreas) {
        if (area.IsEmpty()) continue;
        const qint64 overlap = Overlap(bounds.Left, bounds.Right(), area.Left, area.Right()) *
                               Overlap(bounds.Top, bounds.Bottom(), area.Top, area.Bottom());
        // The strict comparison keeps the earlier area on a tie and never selects one with no
        // overlap, so target stays null for the second pass.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            target = &area;
        }
    }
    if (!target) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const TWindowRect& area : workAreas) {
            if (area.IsEmpty()) continue;
            // Squared distances order the areas just as real ones would, without a root: gaps of
            // 30 and 40 compare as 2500. Double is used because the square of a large coordinate
            // gap can exceed 64 bits.
            const double dx = double(Gap(bounds.Left, bounds.Right(), area.Left, area.Right()));
            const double dy = double(Gap(bounds.Top, bounds.Bottom(), area.Top, area.Bottom()));
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                target = &area;
            }
        }
    }
    // With no non-empty work area there is nothing to clamp to, and the bounds come back
    // unchanged.
    if (!target) return bounds;
    TWindowRect result;
    // The size must be limited first, since the coordinates below are computed from the reduced
    // width and height.
    result.Width = std::clamp(bounds.Width, 0, target->Width);
    result.Height = std::clamp(bounds.Height, 0, target->Height);
    result.Left = ClampedCoordinate(bounds.Left, result.Width, target->Left, target->Width);
    result.Top = ClampedCoordinate(bounds.Top, result.Height, target->Top, target->Height);
    return result;
}

TWindowRect CentreInWorkArea(const TWindowRect& workArea, int width, int height) {
    const auto centred = [](int start, int areaSize, int size) {
        // A size larger than the area gives a start before it: 1200 in an area of 1000 starting at
        // 0 gives -100. The limits keep the conversion from double to int defined for extreme
        // coordinates.
        return int(std::clamp<double>(start + std::nearbyint(areaSize / 2.0 - size / 2.0),
                                      std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {centred(workArea.Left, workArea.Width, width), centred(workArea.Top, workArea.Height, height),
            width, height};
}

const QList<TToolBarDock>& DefaultToolBarDocks() {
    static const QList<TToolBarDock> docks{
        {QStringLiteral("ToolBarZoom"), TToolBarDockSide::Bottom, 0, 0},
        {QStringLiteral("ToolBarGrid"), TToolBarDockSide::Bottom, 1, 0},
        {QStringLiteral("ToolBarFile"), TToolBarDockSide::Top, 0, 0},
        {QStringLiteral("ToolBarEdit"), TToolBarDockSide::Top, 1, 0},
        {QStringLiteral("ToolBarStandard"), TToolBarDockSide::Top, 2, 0},
        {QStringLiteral("ToolBarFont"), TToolBarDockSide::Top, 0, 1},
        {QStringLiteral("ToolBarPrint"), TToolBarDockSide::Top, 1, 1},
    };
    return docks;
}

// ---- the main window

void TImpostazioniGenerali::SaveMainFormPlacement(const TMainPlacementWindow& window,
                                                  TSettingsStore& store) const {
    if (std::optional<TSettingsKey> toolBars = store.OpenKey(SubKeyPath(ToolBarKey), true))
        window.SaveToolBars(*toolBars);
    std::optional<TSettingsKey> key = store.OpenKey(SubKeyPath(GeneralKey), true);
    if (!key) return;
    WritePlacement(*key, window.Placement());
    key->WriteInteger(QStringLiteral("LibraryWidth"), window.LibraryWidth());
    key->WriteInteger(QStringLiteral("CalcoloHeight"), window.CalcoloHeight());
    // This height comes from the settings object, not from the window, so a changed grid height
    // must reach the member before saving.
    key->WriteInteger(QStringLiteral("CalcoloFrameHeight"), CalcoloFrameHeight);
    key->WriteBool(QStringLiteral("ViewNode"), window.ViewNode());
    key->WriteBool(QStringLiteral("ViewProductLabel"), window.ViewProductLabel());
}

void TImpostazioniGenerali::SaveMainFormPlacement(const TMainPlacementWindow& window) const {
    TSettingsStore store;
    SaveMainFormPlacement(window, store);
    // The writes above stay in memory until this flush.
    store.Flush();
}

void TImpostazioniGenerali::LoadMainFormPlacement(TMainPlacementWindow& window, const TSettingsStore& store) {
    const std::optional<TSettingsKey> toolBars = store.OpenKeyReadOnly(SubKeyPath(ToolBarKey));
    // The tool bars are settled independently of the placement below, so a failure in one does not
    // discard the other.
    if (!toolBars || !window.LoadToolBars(*toolBars)) window.DockToolBars(DefaultToolBarDocks());

    const std::optional<TSettingsKey> key = store.OpenKeyReadOnly(SubKeyPath(GeneralKey));
    if (!key) return; // a first start: the window stays as designed
    // SaveSettings writes its options under the same key. The key can therefore exist without any
    // placement in it, and that case ends in the fall-back below, not in the first-start return.
    if (ReadMainPlacement(window, *key, CalcoloFrameHeight)) return;
    window.SetMaximized(true);
    window.SetLibraryWidth(FallbackLibraryWidth);
    window.SetCalcoloHeight(FallbackCalcoloHeight);
    CalcoloFrameHeight = FallbackCalcoloFrameHeight;
    window.ShowEveryView();
}

void TImpostazioniGenerali::LoadMainFormPlacement(TMainPlacementWindow& window) {
    const TSettingsStore store;
    LoadMainFormPlacement(window, store);
}

// ---- other forms

void TImpostazioniGenerali::LoadFormPlacement(TPlacementWindow& form, const QString& name,
                                              const TSettingsStore& store) const {
    const TWindowRect designed = form.NormalBounds();
    const QList<TWindowRect> workAreas = form.WorkAreas();
    if (IsFormName(name)) {
        if (const std::optional<TSettingsKey> key = store.OpenKeyReadOnly(SubKeyPath(name))) {
            TFormPlacement placement;
            // Unlike the main window, another form gets nothing applied until all five values have
            // been read, so a partial placement leaves no trace.
            if (ReadBounds(*key, placement.Bounds) &&
                key->TryReadBool(QStringLiteral("Maximized"), placement.Maximized)) {
                form.SetNormalBounds(ClampToWorkAreas(placement.Bounds, workAreas));
                form.SetMaximized(placement.Maximized);
                return;
            }
        }
    }
    form.SetMaximized(false);
    const TWindowRect centred =
        workAreas.isEmpty() ? designed : CentreInWorkArea(workAreas.first(), designed.Width, designed.Height);
    form.SetNormalBounds(ClampToWorkAreas(centred, workAreas));
}

void TImpostazioniGenerali::LoadFormPlacement(TPlacementWindow& form, const QString& name) const {
    const TSettingsStore store;
    LoadFormPlacement(form, name, store);
}

void TImpostazioniGenerali::SaveFormPlacement(const TFormPlacement& placement, const QString& name,
                                              TSettingsStore& store) const {
    // The name is checked before a key is opened, so a refused name changes nothing in the store.
    // Loading under such a name raises no error and simply centres the form.
    if (!IsFormName(name))
        throw EOndaError(QStringLiteral("No form placement can be stored as \"%1\"").arg(name));
    std::optional<TSettingsKey> key = store.OpenKey(SubKeyPath(name), true);
    if (!key) return;
    WritePlacement(*key, placement);
}

void TImpostazioniGenerali::SaveFormPlacement(const TFormPlacement& placement, const QString& name) const {
    TSettingsStore store;
    SaveFormPlacement(placement, name, store);
    store.Flush();
}
