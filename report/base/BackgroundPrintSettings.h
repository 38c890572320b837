#pragma once
// Whether a report may be printed on a background thread (Enabled) and whether it is to be
// (Active). This program never prints in the background: both stay False in its reports.

class TrpBackgroundPrintSettings {
public:
    bool Active() const { return FActive; }
    // Takes the value only while Enabled is True (False otherwise).
    void SetActive(bool active) { FActive = FEnabled && active; }
    bool Enabled() const { return FEnabled; }
    // Stored as it is; turning it off leaves Active as it was.
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    void Assign(const TrpBackgroundPrintSettings& other) {
        FEnabled = other.FEnabled;
        FActive = other.FActive;
    }

private:
    bool FActive = false;
    bool FEnabled = false;
};
