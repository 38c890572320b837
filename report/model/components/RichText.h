#pragma once
// Rich text components: formatted (RTF) text that stretches and continues over pages like a
// memo. The text is held by a rich-edit model made through the report's rich-edit class and is
// measured and drawn by the RTF engine; each page gets the range of characters that fitted
// (StartCharPos to EndCharPos). TrpRichText holds its own RTF and can merge fields of the
// report's pipeline into "<FIELD>" markers; TrpDBRichText takes its RTF from a field.
//
// Cache record (20 bytes): DrawComponent, shifters started, KeptTogether, OverFlow (a byte
// each), first incomplete shifter (32-bit), PartialGeneration (a byte, then to the next 32-bit
// boundary), StartCharPos, EndCharPos.

#include "Stretchable.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>

class TRichEditEx;
class TrpDataPipeline;

// Why the rich-text reader refuses RTF (nested deeper than its bound, more colours or fonts than
// it holds): its message; empty for RTF it reads and for text that is no RTF. Refused RTF is no
// text to print: printed as its source it would fill pages with braces.
QString RtfRefusal(const QByteArray& bytes);

// Engine event of a database rich text: its text may be given ("Text").
constexpr int evGetRichText = 53;

class TrpCustomRichText : public TrpStretchable {
public:
    static constexpr int CacheSize = 20;
    explicit TrpCustomRichText(TrpOwner* owner = nullptr);
    ~TrpCustomRichText() override;
    QString ClassName() const override { return QStringLiteral("TrpCustomRichText"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;
    // Shows the rich text editor's form (through the UI services) with the RTF; a changed text
    // that comes back with OK is taken. Whether it was.
    bool EditRichText();
    // The formatted text laid out in the control (the printable's painting while it holds none).
    void PaintDesignControl(TCanvas& canvas) override;

    // ---- Text ----
    // The RTF (refreshed first); empty when the model holds no text.
    QString RichText();
    // The text, RTF or plain, written into the stream and loaded into the model.
    virtual void SetRichText(const QString& text);
    virtual const QByteArray& GetRichTextStream() { return FRTFStream; }
    // The lines of the model take the lines (outside reading), then RefreshRichText.
    virtual void SetRichTextLines(const QStringList& lines);
    virtual void RefreshRichText() {}
    // The text without formatting, paragraphs ended by CR LF.
    QString PlainText() const;
    TRichEditEx& RichEdit() { return *FRichEdit; }

    bool MailMerge() const { return FMailMerge; }
    virtual void SetMailMerge(bool value) { FMailMerge = value; }
    // With MailMerge, the merge model takes the content of the model.
    void PrepareMailMerge();
    // Replaces every "<name>" whose name is a field (or field alias) of the pipeline by the
    // field's value as text. A value is not searched again; a marker that names no field stays.
    static void MergeFields(TRichEditEx& richEdit, TrpDataPipeline& pipeline);

    // ---- Layout ----
    int StartCharPos = -1;
    int EndCharPos = -1;
    bool HasFont() const override { return false; }
    void LayoutContent() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void ResetValue() override;
    void Reset() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

protected:
    // The model laid out and printed: the merge model when merging.
    TRichEditEx& PrintedRichEdit();
    QByteArray FRTFStream;

private:
    std::unique_ptr<TRichEditEx> FRichEdit;
    std::unique_ptr<TRichEditEx> FMergeEdit;
    bool FMailMerge = false;
    // What the model was last loaded with and its revision then: the same text again (a
    // field's, page after page of a continued text) is not read again.
    QString FLoadedText;
    quint64 FLoadedRevision = ~quint64(0);
    // The revision of the model the merge model was last merged from.
    quint64 FMergedRevision = 0;
    // The RTF of the printed model that the draw commands carry, and what it was written from:
    // each page's command shares it while the model stays as it was.
    QByteArray FDrawnRtf;
    const TRichEditEx* FDrawnSource = nullptr;
    quint64 FDrawnRevision = 0;
};

class TrpRichText : public TrpCustomRichText {
public:
    explicit TrpRichText(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpRichText"); }
    // Its designer popup menu's items.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    // The model's content (changed through RichEdit) is saved into the stream first.
    const QByteArray& GetRichTextStream() override;
    void RefreshRichText() override;
    void SetRichText(const QString& text) override;
    void SetRichTextLines(const QStringList& lines) override;
    void SetMailMerge(bool value) override;

private:
    quint64 FSavedRevision = 0;
};

class TrpDBRichText : public TrpCustomRichText {
public:
    explicit TrpDBRichText(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpDBRichText"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    bool AutoDisplay() const { return FAutoDisplay; }
    // On: the text is read from the field; off: the text is cleared.
    void SetAutoDisplay(bool value);
    std::function<void(TrpDBRichText*, QString& text)> OnGetRichText;

    bool IsDataAware() const override { return true; }
    // OnGetRichText, else event 53 ("Text"), else the field.
    const QByteArray& GetRichTextStream() override;
    // With AutoDisplay and data: the field's value; engine text 414 when it cannot be read.
    void RefreshRichText() override;
    void SetDataField(const QString& field) override;
    void Notify(TrpCommunicator* sender, int operation) override;

private:
    bool FAutoDisplay = true;
};

// Registers the reflection of the rich texts: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterRichTextReflection();
