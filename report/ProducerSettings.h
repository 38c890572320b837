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

struct TrpTextSearchSettings {
    bool CaseSensitive = false;
    QString DefaultString = GetEngineMessage(1069);
    bool Enabled = true;
    bool ShowAll = false;
    bool SearchFromCurrentPage = false;
    bool ShowFindTextToolbar = true;
    bool WholeWord = false;
};
