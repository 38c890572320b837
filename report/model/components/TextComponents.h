#pragma once
// Text components: the text base (a value turned into text through OnGetText and event 53,
// auto size by measuring the caption, word wrap into the draw command's lines, the settings
// the text-file device exports a component with, and the groups that break on the
// component), the label (a fixed caption) and the database text (the value of one field of a
// pipeline, formatted by its display format, with blank-when-zero and suppression of repeated
// values).
//
// Measuring happens on the report printer's canvas resolution, or at 96 pixels an inch
// without a printer, on the canvas report/output/PlainText measures with.
//
// A database text subscribes to the report engine's event 35 (records traversed) and computes
// its value there; its reset group's event 27 (after the break) starts a new run of values.
// Cache record of the database text: 12 bytes (DrawComponent, AlreadyPrinted, FirstPage at 4,
// PriorValueSame at 8, ResetOnCompute at 9).

#include "CustomComponent.h"

#include "DisplayFormat.h"

#include <functional>
#include <vector>

class TrpGroup;

// Engine event of a text component: the text may be changed ("Text" by reference).
constexpr int evGetText = 53;
// Engine event of a computing text (a calculation, a variable) after each computation.
constexpr int evTextComputed = 33;

class TrpCustomText : public TrpCustomComponent {
public:
    explicit TrpCustomText(TrpOwner* owner = nullptr);
    ~TrpCustomText() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomText"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    // ---- Value ----
    // The value as text before OnGetText; here the printable's Text.
    virtual void GetValueText(QString& text) const;
    // GetValueText, then OnGetText and event 53 (outside a designer or while printing).
    QString GetText() const override;
    const QString& DisplayFormat() const { return FDisplayFormat; }
    virtual void SetDisplayFormat(const QString& format);

    bool CharWrap() const { return FCharWrap; }
    void SetCharWrap(bool value);

    // ---- Export by the text-file device ----
    bool Save() const { return FSave; }
    void SetSave(bool value);
    // The index in the band's save list; -1 when not in it.
    int SaveOrder() const;
    void SetSaveOrder(int value);
    int SaveLength() const { return FSaveLength; }
    void SetSaveLength(int value);
    bool IsSavedText() const override { return FSave; }
    int StoredSaveOrder() const override { return FStoredSaveOrder; }

    // ---- Groups breaking on the component ----
    // The report's groups whose break name is this component's name.
    std::vector<TrpGroup*> BreakGroups() const;
    bool SetName(const QString& name) override;

    // ---- Printable ----
    // Measures the caption with the font and takes its size (AutoSize) or height (neither
    // AutoSize nor WordWrap); EDesignError for an unknown alignment.
    void AdjustBounds() override;
    void SetTextAlignment(TrpTextAlignment value) override;
    void SetFont(const TrpFont& font) override;
    bool UsesDesignImage() const override;
    QString GetDescription() const override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;

    std::function<void(TrpCustomText*, QString& text)> OnGetText;
    std::function<void(TrpCustomText*, const QString& format, TrpDataType type, const TrpVariant& value,
                       QString& text)>
        OnFormat;
    QString OnSaveName; // legacy "OnSave"

protected:
    // Raw stored order from a stream, applied after loading.
    int FStoredSaveOrder = -1;

private:
    bool FCharWrap = false;
    QString FDisplayFormat;
    bool FSave = false;
    int FSaveLength = 0;
};

class TrpLabel : public TrpCustomText {
public:
    explicit TrpLabel(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpLabel"); }
    QString GetDefaultPropHint() const override;
    // A caption equal to the old user name follows the new one.
    void SetUserName(const QString& name) override;
};

class TrpDBText : public TrpCustomText {
public:
    explicit TrpDBText(TrpOwner* owner = nullptr);
    ~TrpDBText() override;
    QString ClassName() const override { return QStringLiteral("TrpDBText"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    bool BlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool value);
    bool ReprintOnSubsequent() const { return FReprintOnSubsequent; }
    void SetReprintOnSubsequent(bool value);
    bool SuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool value);

    // The field's value (the integer 0 without pipeline or field); a pipeline error goes to the
    // report's print-error handling while printing, else gives 0.
    TrpVariant GetFieldValue();

    // ---- State of the repeated-value rules ----
    bool AlreadyPrinted = false;
    QString FieldValue;
    int FirstPage = -1;
    QString PriorValue;
    bool PriorValueSame = false;

    // ---- Overrides ----
    bool IsDataAware() const override { return true; }
    bool TracksPriorValue() const override { return true; }
    QString GetDescription() const override;
    void GetValueText(QString& text) const override;
    void SetDisplayFormat(const QString& format) override;
    void SetDataField(const QString& field) override;
    void SetUserName(const QString& name) override;
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void Reset() override;
    void ResetValue() override;
    void Compute() override;
    void NewPageStarted() override;
    void DecideDraw() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    static constexpr int CacheSize = 12;

protected:
    // The text's part of a cache record (its first 10 bytes), from the record's position.
    void PutTextState(TrpCacheRecord& record) const;
    void GetTextState(TrpCacheRecord& record);

private:
    void UpdateValue();

    bool FBlankWhenZero = false;
    bool FReprintOnSubsequent = false;
    bool FSuppressRepeatedValues = false;
};

// Registers the reflection of the texts (TrpCustomText, TrpLabel, TrpDBText): called once, in the order of
// the report model's start-up (RegisterReportModelReflection).
void RegisterTextReflection();
