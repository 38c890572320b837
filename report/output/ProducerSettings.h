#pragma once
// Two small settings objects a producer carries: the preview window's zoom and window state,
// and the preview's text search settings.

#include "EngineTexts.h"

#include <QString>
#include <algorithm>
#include <functional>

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TrpZoomSettingType { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

class TrpPreviewFormSettings {
public:
    TWindowState WindowState() const { return FWindowState; }
    TrpZoomSettingType ZoomSetting() const { return FZoomSetting; }
    int ZoomPercentage() const { return FZoomPercentage; }
    void SetWindowState(TWindowState value) {
        FWindowState = value;
        Changed();
    }
    void SetZoomSetting(TrpZoomSettingType value) {
        FZoomSetting = value;
        Changed();
    }
    // Kept within 25..250; the zoom becomes a percentage.
    void SetZoomPercentage(int value) {
        FZoomPercentage = std::clamp(value, 25, 250);
        SetZoomSetting(zsPercentage);
        Changed();
    }
    // Copies the values without raising OnChange.
    void AssignSettings(const TrpPreviewFormSettings& source) {
        FWindowState = source.FWindowState;
        FZoomSetting = source.FZoomSetting;
        FZoomPercentage = source.FZoomPercentage;
    }
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TWindowState FWindowState = wsNormal;
    TrpZoomSettingType FZoomSetting = zsWholePage;
    int FZoomPercentage = 100;
};

// What a report offers in its preview's text search. Visible (the find toolbar shown) stays
// False while Enabled is False, except that SearchOnPreview (search the default text as soon
// as the first page arrives; never stored) shows the toolbar regardless.
class TrpTextSearchSettings {
public:
    bool CaseSensitive = false;
    QString DefaultString = GetEngineMessage(1069);
    bool Enabled = true;
    bool SearchFromCurrentPage = false;
    bool ShowAll = false;
    bool WholeWord = false;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value && Enabled; }
    bool SearchOnPreview() const { return FSearchOnPreview; }
    void SetSearchOnPreview(bool value) {
        FSearchOnPreview = value;
        if (value) FVisible = true;
    }
    // Copies all eight values, Visible as it stands in source.
    void Assign(const TrpTextSearchSettings& source) { *this = source; }

private:
    bool FSearchOnPreview = false;
    bool FVisible = false;
};
