#pragma once
// Memos: multi-line text wrapped to the component's width. A memo that stretches grows down
// the page and continues on the next page from the character where it stopped (CharPos); one
// that does not stretch prints the lines that fit its height. TrpMemo prints the Lines the
// program gives it; TrpDBMemo takes the text of a field of its pipeline (or of OnGetMemo and
// event 86), optionally leaving a repeated text blank.
//
// The text is Lines joined with CR LF after every line; "$" followed by the pilcrow ends a
// paragraph as a line break does. Tab stops are stored in thousandths and read in the memo's
// Units. Wrapping and measuring are report/output/PlainText's.
//
// Cache record: DrawComponent, shifters started, KeptTogether, first incomplete shifter
// (32-bit), OverFlow, PartialGeneration, CharPos (32-bit); the database memo adds its
// repeated-value state (already printed, prior-value-same, ResetOnCompute).

#include "Stretchable.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>

// Engine event of a database memo: its lines may be filled ("Lines").
constexpr int evGetMemo = 86;

class TrpCustomMemo : public TrpStretchable {
public:
    explicit TrpCustomMemo(TrpOwner* owner = nullptr);
    ~TrpCustomMemo() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomMemo"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;
    // Its lines one below the other from the top-left, cut at the frame (the printable's
    // painting while it has none).
    void PaintDesignControl(TCanvas& canvas) override;

    // ---- Text ----
    // Refreshed first (a database memo reads its field).
    virtual const QStringList& Lines();
    virtual void SetLines(const QStringList& lines);
    // The text of Lines as one block in Windows-1252, lines joined by CR LF.
    const QByteArray& GetMemoStream();
    virtual const QStringList& GetPrintLines() const { return FPrintLines; }
    // Rewrites the memo stream from Lines.
    virtual void RefreshMemo();
    // A zero-terminated copy of the memo stream; none when it is empty.
    std::unique_ptr<char[]> GetMemoBuffer();
    QString GetText() const override;
    void SetText(const QString& text) override;

    // ---- Settings ----
    bool CharWrap() const { return FCharWrap; }
    void SetCharWrap(bool value);
    int mmLeading() const { return FmmLeading; }
    float Leading() const;
    void SetLeading(double value);
    void SetmmLeading(int value);
    // In the memo's Units (7 significant digits); the stored list holds thousandths.
    QStringList TabStopPositions() const;
    void SetTabStopPositions(const QStringList& stops);
    const QStringList& StoredTabStopPositions() const { return FTabStopPositions; }
    // Replaces the first "." of every stored stop by the decimal separator.
    void LocalizeTabStops(QChar decimalSeparator);

    // ---- Layout ----
    // Where the next page goes on in the text; 0 from the start.
    int CharPos = 0;
    bool CanFullJustify() const override { return true; }
    void LayoutContent() override;
    void Reset() override;
    void FontChanged() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;
    void ConvertLegacyValues(int version) override;

protected:
    // The memo's own layout (without the repeated-value rules of a database memo).
    void LayoutText();
    void WriteMemoRecord(TrpCacheRecord& record) const;
    void ReadMemoRecord(TrpCacheRecord& record);
    static constexpr int MemoRecordSize = 16;

    QStringList FLines;

private:
    bool FCharWrap = false;
    int FmmLeading = 0;
    QByteArray FMemoStream;
    bool FMemoStreamValid = false;
    QStringList FPrintLines;
    QStringList FTabStopPositions;
    // The text of the lines last joined, and those lines.
    mutable QStringList FJoinedLines;
    mutable QString FJoinedText;
    mutable bool FJoined = false;
};

class TrpMemo : public TrpCustomMemo {
public:
    explicit TrpMemo(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpMemo"); }
    void SetLines(const QStringList& lines) override;
};

class TrpDBMemo : public TrpCustomMemo {
public:
    explicit TrpDBMemo(TrpOwner* owner = nullptr);
    ~TrpDBMemo() override;
    QString ClassName() const override { return QStringLiteral("TrpDBMemo"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool value) { FAutoDisplay = value; }
    bool SuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool value);
    std::function<void(TrpDBMemo*, QStringList& lines)> OnGetMemo;

    bool AlreadyPrinted = false;
    QString PriorValue;
    bool PriorValueSame = false;

    bool IsDataAware() const override { return true; }
    bool TracksPriorValue() const override { return FSuppressRepeatedValues; }
    void RefreshMemo() override;
    void SetDataField(const QString& field) override;
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void Reset() override;
    void ResetValue() override;
    void Compute() override;
    void LayoutContent() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    // Every field of the record above, one after the other.
    static constexpr int CacheSize = 16;

private:
    void CompareValue();

    bool FAutoDisplay = true;
    bool FSuppressRepeatedValues = false;
    bool FRefreshing = false;
    // The field's text last read and its lines.
    QString FFieldText;
    QStringList FFieldLines;
    bool FFieldRead = false;
};

// Registers the reflection of the memos: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterMemoReflection();
