#pragma once
// The positions of a form's dockable windows kept in a store: per window, in a section named
// as the window, "Rev" (2000), "Visible", "DockedTo" (the dock's name, "+" floating, empty in
// a dock that does not allow dragging), "LastDock", "DockRow", "DockPos", "FloatLeft",
// "FloatTop" and the window's own values (a toolbar: "FloatRightX", its floating width). The
// pair of operations over reader and writer callbacks serves any store; the settings-store
// binding keeps each window in a subkey of the given key, integers as decimal texts.
//
// Loading trusts nothing it reads: a missing or malformed value is the default, another "Rev"
// skips the window, a dock name that is not found (or does not allow dragging) leaves the
// window where it is, and the numbers are clamped (rows 0..1000, positions to +-100000, the
// floating width to 0 or more) so that a damaged file cannot hang or overflow the start.

#include "TlbDockable.h"

class TSettingsKey;
class TTlbForm;

// The format revision of stored positions.
constexpr int DockablePositionsRevision = 2000;

// Writes every dockable window of the form that is docked or floating, in the form's order.
// ETlbError "Cannot save dockable window's position because Name property is not set" for a
// window without a name, "... because DockedTo's Name property not set" for a dock without one.
void SaveDockablePositions(TTlbForm& form, const TTlbPositionWriter& writer);
// Places every dockable window of the form as stored; each dock arranges once.
void LoadDockablePositions(TTlbForm& form, const TTlbPositionReader& reader);

// The same over a settings key, one subkey per window.
void SaveDockablePositionsToStore(TTlbForm& form, TSettingsKey& key);
void LoadDockablePositionsFromStore(TTlbForm& form, const TSettingsKey& key);
// True when the key holds the stored position (of the current revision) of one of the form's
// dockable windows.
bool HasStoredDockablePositions(const TTlbForm& form, const TSettingsKey& key);
