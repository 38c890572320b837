#pragma once
// The database calculation: the count of the records a report traverses, or the sum, minimum,
// maximum or average of one field's numeric values over them. It computes on every record the
// report's engine moves to (event 35), restarts when its reset group breaks (event 27) and
// prints its result like a database text (display format, blank when zero, repeated values).
//
// Values that are no number (strings, booleans, bytes, words, long words) count as records but
// add 0; a date adds its day number. In a two-pass report with LookAhead the first pass records
// each result under the break it belongs to, and the second pass prints the final one wherever
// the calculation stands: a group total in its group's header.
//
// Cache record (32 bytes): the database text's state (DrawComponent, AlreadyPrinted, FirstPage
// at 4, PriorValueSame at 8, ResetOnCompute at 9), Divisor at 16 and Value at 24 (doubles,
// little-endian).

#include "LookAhead.h"
#include "TextComponents.h"

#include <memory>

enum TrpDBCalcType : uint8_t { dcCount, dcSum, dcMinimum, dcMaximum, dcAverage };

class TrpDBCalc : public TrpDBText {
public:
    explicit TrpDBCalc(TrpOwner* owner = nullptr);
    ~TrpDBCalc() override;
    QString ClassName() const override { return QStringLiteral("TrpDBCalc"); }
    bool ClassMarker() const override { return true; }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    TrpDBCalcType DBCalcType() const { return FDBCalcType; }
    void SetDBCalcType(TrpDBCalcType value);
    bool LookAhead() const { return FLookAhead.Wanted; }
    // Ignored while printing; on switches the main report to two passes (unless reading).
    void SetLookAhead(bool value);
    // LookAhead in a two-pass report.
    bool IsLookAheadActive() const { return FLookAhead.IsActive(); }

    // The running aggregate (the running sum for dcAverage) and the records computed since the
    // last reset.
    double Value = 0;
    double Divisor = 0;
    // The cache record was written since the last reset.
    bool JustSaved = false;

    // The values of this run recorded for look-ahead; null when it is off.
    TrpLookAheadList* LookAheadList() const { return FLookAhead.List(); }
    // The break the current value belongs to: the reset group's break, else the page (and
    // column) in page and column bands.
    QString GetLookAheadKey() const;
    // The traversal count of the pipeline the calculation follows.
    int GetTraversalCount() const;

    // The field's value as a number (0 for what is no number).
    double GetFieldAsDouble();

    std::function<void(TrpDBCalc*)> OnCalc, OnGroupBreak;

    // ---- Overrides ----
    QString GetDescription() const override;
    void GetValueText(QString& text) const override;
    void SetBand(TrpBand* band) override;
    void ResetValue() override;
    void ResetLookAhead() override { FLookAhead.Drop(); }
    void Compute() override;
    void ReportStarting() override;
    void BandNotify() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    static constexpr int CacheSize = 32;

private:
    QString KindName() const;

    TrpDBCalcType FDBCalcType = dcSum;
    TrpLookAhead FLookAhead{*this};
};

// Registers the reflection of TrpDBCalc: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterDBCalcReflection();
