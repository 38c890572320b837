/*
 * Saves where each dockable window of a form is docked or floating, and puts the windows back
 * there later. The two central functions see storage only as reader and writer callbacks that take
 * a section, a name and a value, with the window's object name as section. The store versions
 * supply callbacks that map each section to a subkey of a settings key. A revision number is
 * written with every window, and loading passes over windows whose stored number differs.
 */
#include "TlbPositions.h"

#include "SettingsStore.h"
#include "TlbDock.h"
#include "TlbForm.h"

#include <algorithm>
#include <optional>

namespace {

// Bounds for the numbers read back, so that a damaged or edited store cannot send absurd rows or
// coordinates to the docks.
constexpr int MaxDockRow = 1000;
constexpr int MaxPosition = 100000;

// Written to DockedTo in place of a dock's name. No dock may bear this name, since loading would
// take its windows for floating.
const QString FloatingName = QStringLiteral("+");

QString NoNameError() {
    return QStringLiteral("Cannot save dockable window's position because Name property is not set");
}

int Clamp(int value, int low, int high) {
    return std::clamp(value, low, high);
}

} // namespace

void SaveDockablePositions(TTlbForm& form, const TTlbPositionWriter& writer) {
    for (TTlbCustomDockableWindow* window : form.DockableWindows()) {
        const QString section = window->objectName();
        if (section.isEmpty()) throw ETlbError(NoNameError());
        // Stays empty when the dock does not allow dragging. Loading then restores the window's
        // visibility but not its place.
        QString dockedTo;
        if (window->IsFloating()) {
            dockedTo = FloatingName;
        } else if (TTlbDock* dock = window->CurrentDock()) {
            if (dock->AllowDrag()) {
                dockedTo = dock->objectName();
                // Checked before the first write, so a window whose dock has no name leaves no
                // partial section behind.
                if (dockedTo.isEmpty())
                    throw ETlbError(
                        QStringLiteral("Cannot save dockable window's position because DockedTo's Name property not set"));
            }
        } else {
            continue; // placed on the form: not written
        }
        writer.WriteInteger(section, QStringLiteral("Rev"), DockablePositionsRevision);
        writer.WriteInteger(section, QStringLiteral("Visible"), window->isHidden() ? 0 : 1);
        writer.WriteString(section, QStringLiteral("DockedTo"), dockedTo);
        writer.WriteString(section, QStringLiteral("LastDock"),
                           window->LastDock() ? window->LastDock()->objectName() : QString());
        writer.WriteInteger(section, QStringLiteral("DockRow"), window->DockRow());
        writer.WriteInteger(section, QStringLiteral("DockPos"), window->DockPos());
        writer.WriteInteger(section, QStringLiteral("FloatLeft"), window->FloatPos().x());
        writer.WriteInteger(section, QStringLiteral("FloatTop"), window->FloatPos().y());
        window->SaveExtraPosition(section, writer);
    }
}

void LoadDockablePositions(TTlbForm& form, const TTlbPositionReader& reader) {
    // Each dock arranges once, when all its windows are in.
    std::vector<QPointer<TTlbDock>> held;
    // Holding every dock first keeps each window's move from arranging a dock that is still only
    // partly filled.
    for (TTlbDock* dock : form.Docks()) {
        dock->BeginArrange();
        held.emplace_back(dock);
    }
    // QPointer turns null if a dock is destroyed during the load, and such docks are skipped. Both
    // the normal and the exception path call this, so no surviving dock is left held.
    const auto release = [&] {
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            if (*it) (*it)->EndArrange();
    };
    try {
        for (TTlbCustomDockableWindow* window : form.DockableWindows()) {
            const QString section = window->objectName();
            if (section.isEmpty()) throw ETlbError(NoNameError());
            // A missing number reads as 0. On a mismatch nothing of the window changes, not even
            // its visibility.
            if (reader.ReadInteger(section, QStringLiteral("Rev"), 0) != DockablePositionsRevision) continue;
            // Applied before the place is looked up, so it takes effect even if the stored dock no
            // longer exists.
            window->setVisible(reader.ReadInteger(section, QStringLiteral("Visible"), window->isHidden() ? 0 : 1) != 0);
            const QString dockedTo = reader.ReadString(section, QStringLiteral("DockedTo"), QString());
            if (dockedTo.isEmpty()) continue;
            TTlbDock* dock = nullptr;
            const bool floating = dockedTo == FloatingName;
            if (!floating) {
                dock = form.FindDock(dockedTo);
                if (!dock || !dock->AllowDrag()) continue; // the window stays where it is
            }
            window->BeginArrange();
            // Missing values keep the window's current row and position, whereas a missing float
            // position below becomes 0, 0.
            window->AdoptPlace(
                Clamp(reader.ReadInteger(section, QStringLiteral("DockRow"), window->DockRow()), 0, MaxDockRow),
                Clamp(reader.ReadInteger(section, QStringLiteral("DockPos"), window->DockPos()), -MaxPosition, MaxPosition));
            const QPoint floatPos(Clamp(reader.ReadInteger(section, QStringLiteral("FloatLeft"), 0), -MaxPosition, MaxPosition),
                                  Clamp(reader.ReadInteger(section, QStringLiteral("FloatTop"), 0), -MaxPosition, MaxPosition));
            window->LoadExtraPosition(section, reader);
            window->SetFloatPos(floatPos);
            if (dock) {
                window->ChangeParent(dock);
            } else {
                window->MakeFloatingParent(true);
                // The last dock matters only to a window that comes back floating. If no dock of
                // the stored name is found, the window keeps the one it had.
                if (window->UseLastDock())
                    if (TTlbDock* last = form.FindDock(reader.ReadString(section, QStringLiteral("LastDock"), QString())))
                        window->SetLastDock(last);
            }
            // The window is arranged once, after its parent and place are set, and only then moved
            // on screen.
            window->EndArrange();
            window->Arrange();
            window->MoveOnScreen(false);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

// ---- the settings store

namespace {

// Reads text first, then a value stored as an integer. " 42 " gives 42; text such as "12px" gives
// nothing, without trying the integer form, so the caller's default applies.
std::optional<int> ParseInteger(const TSettingsKey& key, const QString& name) {
    QString text;
    if (key.TryReadText(name, text)) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    int value = 0;
    if (key.TryReadInteger(name, value)) return value;
    return std::nullopt;
}

} // namespace

void SaveDockablePositionsToStore(TTlbForm& form, TSettingsKey& key) {
    // Opened anew for each value; a failure throws and so ends the whole save.
    const auto subKey = [&](const QString& section) {
        std::optional<TSettingsKey> sub = key.OpenSubKey(section, true);
        if (!sub) throw ETlbError(QStringLiteral("Cannot open the settings key \"%1\"").arg(section));
        return *sub;
    };
    TTlbPositionWriter writer;
    // Numbers are stored as decimal text, the form ParseInteger tries first.
    writer.WriteInteger = [&](const QString& section, const QString& name, int value) {
        subKey(section).WriteText(name, QString::number(value));
    };
    writer.WriteString = [&](const QString& section, const QString& name, const QString& value) {
        subKey(section).WriteText(name, value);
    };
    SaveDockablePositions(form, writer);
}

void LoadDockablePositionsFromStore(TTlbForm& form, const TSettingsKey& key) {
    TTlbPositionReader reader;
    reader.ReadInteger = [&](const QString& section, const QString& name, int defaultValue) {
        const std::optional<TSettingsKey> sub = key.OpenSubKey(section, false);
        // A window without a subkey gets the defaults, so its revision reads as 0.
        if (!sub) return defaultValue;
        return ParseInteger(*sub, name).value_or(defaultValue);
    };
    reader.ReadString = [&](const QString& section, const QString& name, const QString& defaultValue) {
        const std::optional<TSettingsKey> sub = key.OpenSubKey(section, false);
        QString value;
        if (!sub || !sub->TryReadText(name, value)) return defaultValue;
        return value;
    };
    LoadDockablePositions(form, reader);
}

// One window with the current revision is enough. A missing or unreadable number gives an empty
// optional, which equals no revision.
bool HasStoredDockablePositions(const TTlbForm& form, const TSettingsKey& key) {
    for (const TTlbCustomDockableWindow* window : form.DockableWindows()) {
        const std::optional<TSettingsKey> sub = key.OpenSubKey(window->objectName(), false);
        if (sub && ParseInteger(*sub, QStringLiteral("Rev")) == DockablePositionsRevision) return true;
    }
    return false;
}
