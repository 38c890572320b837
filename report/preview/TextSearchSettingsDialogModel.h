#pragma once
// The text search settings dialog without widgets: it edits a report's text search settings
// (enabled, show all, case, whole word, the starting page, the toolbar shown, the default
// text), applies them only on OK, and keeps its window's place and size in the engine's INI
// storage (section "TextSearchSettingsDialog"). The Qt dialog (report/view) is registered for
// TrpFormKind::TextSearchSettingsDialog; whoever shows it makes it through the form registry,
// assigns the report and shows it modally.

#include "ProducerSettings.h"
#include "ReportForms.h"

#include <QRect>
#include <QString>

class TrpIniStorage;

class TrpTextSearchSettingsDialogModel {
public:
    // The controls' values.
    bool Enabled = true;
    bool ShowAll = false;
    bool CaseSensitive = false;
    bool WholeWord = false;
    int StartingPage = 0; // 0 from the first page, 1 from the current page
    bool ShowSearchToolbar = false;
    QString SearchString;

    // The settings edited (not owned): the controls take their values.
    void AssignSettings(TrpTextSearchSettings* settings);
    TrpTextSearchSettings* Settings() const { return FSettings; }
    // The Enabled box was clicked: the other controls follow it.
    void EnabledClick() { Enabled = !Enabled; }
    // Whether the controls other than Enabled may be changed.
    bool ControlsEnabled() const { return Enabled; }
    // OK: the controls' values go into the settings (the toolbar stays hidden while search is
    // not enabled; the preview does not search by itself).
    void Apply();
    bool Accepted = false;

    // The window's place read from the storage, each value defaulting to the one given.
    static QRect RestorePosition(TrpIniStorage& storage, const QRect& current);
    static void SavePosition(TrpIniStorage& storage, const QRect& geometry);

private:
    TrpTextSearchSettings* FSettings = nullptr;
};

// The contract of the dialog registered for TrpFormKind::TextSearchSettingsDialog.
class TrpCustomTextSearchSettingsDialog : public TrpForm {
public:
    TrpTextSearchSettingsDialogModel Model;
    // Takes the report's settings (Report must be set).
    virtual void ReportAssigned() = 0;
    // rpModalOk or rpModalCancel; OK has applied the settings.
    virtual int ShowModal() = 0;
};

// The dialog's texts by control name (engine messages; the caption has no English text).
QString TextSearchSettingsCaption(const QString& controlName);
