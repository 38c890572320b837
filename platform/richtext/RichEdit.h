#pragma once
// The rich-edit model: formatted text in a QTextDocument with a selection, the character and
// paragraph attributes of the selection, the content as lines (8-bit in the code page of its
// language, or UTF-16), streams in RTF, text or UTF-16, and the detection of URLs in the text.
// No window: the editor form shows the same document in a widget, and the rich-text figure
// renders it into its frame.

#include "Canvas.h"
#include "WideStrings.h"

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;
class TRichEditEx;
class TStream;

// The colour that follows the system's window-text colour (the automatic colour).
inline constexpr TColor clWindowText = 0x80000008;

enum TAutoURLDetect { adNone, adDefault, adExtended };
enum TInputFormat { ifText, ifRTF, ifUnicode };
enum TOutputFormat { ofText, ofRTF, ofRTFNoObjs, ofTextized, ofUnicode };
enum TLangOption : int { loAutoKeyboard = 1, loAutoFont = 2, loIMECancelComplete = 4, loIMEAlwaysSendNotify = 8 };
// Pitch: fpDefault, fpVariable, fpFixed.
enum TFontPitch : int { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// One kind of URL: a word starting with Name and ":" (the first kind, the e-mail address,
// matches by its "@" instead).
struct TURLType {
    QString Name;
    TColor Color = clWindowText;
    int Cursor = 0;
    bool Underline = true;
    bool operator==(const TURLType&) const = default;
};

class TURLCollection {
public:
    // The twelve kinds every editor starts with, the e-mail address first.
    static TURLCollection Defaults();
    // A kind whose name is present updates that entry.
    void Add(const TURLType& type);
    void Assign(const std::vector<TURLType>& types);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TURLType& operator[](int i) const { return FItems[size_t(i)]; }
    // The kind of a detected word: 1.. for a kind named before its ":", 0 for an e-mail
    // address, -1 when it is no URL. Extended detection asks for more than the name and colon.
    int KindOfWord(const QString& word) const;
    // The kind of a link's text, as the link notifications classify it.
    int KindOfLink(const QString& url) const;

private:
    std::vector<TURLType> FItems;
};

// Character attributes of the selection or of the default format.
class TTextAttributes98 {
public:
    enum class TScope { Selection, Default };
    TTextAttributes98(TRichEditEx& editor, TScope scope) : FEditor(editor), FScope(scope) {}

    TColor Color() const;
    void SetColor(TColor value);
    QString Name() const;
    void SetName(const QString& value);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch value);
    int Size() const;
    void SetSize(int points);
    int Weight() const;
    void SetWeight(int value);
    TColor BackColor() const;
    void SetBackColor(TColor value);
    int Language() const;
    void SetLanguage(int value);
    // 0 none, 1 subscript, 2 superscript.
    int SubscriptStyle() const;
    void SetSubscriptStyle(int value);
    // Offset, spacing and kerning in points, written rounded to twips (1/20 point).
    double Offset() const;
    void SetOffset(double points);
    double Spacing() const;
    void SetSpacing(double points);
    double Kerning() const;
    void SetKerning(double points);
    int UnderlineType() const;
    void SetUnderlineType(int value);
    int Animation() const;
    void SetAnimation(int value);
    bool Bold() const;
    void SetBold(bool value);
    bool Italic() const;
    void SetItalic(bool value);
    bool StrikeOut() const;
    void SetStrikeOut(bool value);
    // Small capitals and all capitals exclude each other: setting one clears the other, clearing
    // one leaves the other as it is.
    bool SmallCaps() const;
    void SetSmallCaps(bool value);
    bool AllCaps() const;
    void SetAllCaps(bool value);
    bool Hidden() const;
    void SetHidden(bool value);
    bool Outline() const;
    void SetOutline(bool value);
    bool Shadow() const;
    void SetShadow(bool value);
    bool Emboss() const;
    void SetEmboss(bool value);
    bool Imprint() const;
    void SetImprint(bool value);
    bool Link() const;
    // Cleared, the text also forgets the address it linked to.
    void SetLink(bool value);
    // Bold, italic, underline (any type) and strike-out; underline is written as type 1 or 0.
    TFontStyle Style() const;
    void SetStyle(const TFontStyle& value);
    // Every attribute but Style.
    void Assign(const TTextAttributes98& source);

    QTextCharFormat Format() const;
    // Changes the format of the scope (the selection, or the word at the caret).
    void Modify(const std::function<void(QTextCharFormat&)>& change);

private:
    TRichEditEx& FEditor;
    TScope FScope;
};

// Paragraph attributes of the selection.
class TParaAttributes98 {
public:
    explicit TParaAttributes98(TRichEditEx& editor) : FEditor(editor) {}
    // 0 left, 1 right, 2 centre, 3 justify.
    int Alignment() const;
    void SetAlignment(int value);
    // TNumbering.
    int Numbering() const;
    void SetNumbering(int value);
    int NumberingStart() const;
    void SetNumberingStart(int value);

private:
    void ModifyBlocks(const std::function<void(QTextBlockFormat&)>& change);
    TRichEditEx& FEditor;
};

// The lines as UTF-16 strings: the paragraphs of the document.
class TWideRichEditStrings98 : public TWideStrings {
public:
    // The most UTF-16 units a line reads.
    static constexpr int MaxLineUnits = 8192;
    explicit TWideRichEditStrings98(TRichEditEx& editor) : FEditor(editor) {}

    QString Get(int index) const override;
    // The paragraphs, less one when the last is empty.
    int GetCount() const override;
    void Put(int index, const QString& s) override;
    void SetTextStr(const QString& text) override;
    void SetLanguage(uint16_t value) override;
    uint16_t GetLanguage() const override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const QString& s) override;
    void LoadFromFile(const QString& path) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToFile(const QString& path) const override;
    void SaveToStream(TStream& stream) const override;

private:
    TRichEditEx& FEditor;
};

// The lines as 8-bit strings in the code page of the editor's language, and the streams.
class TRichEditStrings98 {
public:
    explicit TRichEditStrings98(TRichEditEx& editor) : FEditor(editor) {}
    int Count() const;
    QByteArray Get(int index) const;
    void Put(int index, const QByteArray& s);
    void Insert(int index, const QByteArray& s);
    int Add(const QByteArray& s);
    void Delete(int index);
    void Clear();
    QByteArray Text() const;
    void SetText(const QByteArray& text);
    // Reads the rest of the stream in InputFormat (RTF that fails to read is read again as
    // text); at most RtfLimits::MaxBytes.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

private:
    TRichEditEx& FEditor;
};

class TRichEditEx {
public:
    TRichEditEx();
    ~TRichEditEx();
    TRichEditEx(const TRichEditEx&) = delete;
    TRichEditEx& operator=(const TRichEditEx&) = delete;

    QTextDocument& Document() { return *FDocument; }
    const QTextDocument& Document() const { return *FDocument; }

    // The selection, in characters of the document (paragraph ends count one).
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int start, int length);
    void SelectAll();
    QString SelText() const;
    // Replaces the selection; the caret stands after the new text.
    void SetSelText(const QString& text);
    QTextCursor& Cursor() { return FCursor; }
    const QTextCursor& Cursor() const { return FCursor; }
    // The whole text, paragraphs ended by CR LF but the last.
    QString Text() const;
    void SetText(const QString& text);
    void Clear();
    // How many characters the content holds (paragraph ends count one, the last has none).
    int TextLength() const;
    // The characters from start on, at most count of them, paragraph ends as U+2029 (one
    // character each, so that positions stay those of the selection).
    QString CharRange(int start, int count) const;
    // The first place at or after startPos, within length characters (-1: to the end), where
    // searchStr stands; with wholeWord only where neither neighbour is a letter, digit or "_";
    // without matchCase letters match in either case. -1 when it stands nowhere (or is empty).
    int FindText(const QString& searchStr, int startPos, int length, bool wholeWord, bool matchCase) const;

    TTextAttributes98& SelAttributes() { return FSelAttributes; }
    TTextAttributes98& DefAttributes() { return FDefAttributes; }
    TParaAttributes98& Paragraph() { return FParagraph; }
    TRichEditStrings98& Lines() { return FLines; }
    const TRichEditStrings98& Lines() const { return FLines; }
    TWideRichEditStrings98& WideLines() { return FWideLines; }

    // The content as RTF, and RTF (or plain text when it is not RTF) as the content.
    QByteArray Rtf() const;
    void SetRtf(const QByteArray& rtf);
    // The selection as RTF (the clipboard's "Rich Text Format"), and RTF (or text) put in place
    // of the selection.
    QByteArray SelectionRtf() const;
    void InsertRtf(const QByteArray& rtf);
    // The form-resource property "RTF": the RTF with a closing zero byte, empty when the editor
    // holds no text; reading it loads the RTF without change or selection events.
    QByteArray RtfProperty() const;
    void ReadRtfProperty(const QByteArray& value);

    // Embedded objects: this system has no object container, so nothing can be inserted or
    // activated; both raise EOndaError with the reason ("Invalid Verb" for any verb).
    void InsertObject();
    void DoVerb(int verb);

    // The text of the link at a position; empty when there is none.
    QString URLAt(int position) const;
    // The mouse over / released on a position: a link's URL of more than one character fires
    // OnURLMove / OnURLClick. Answers the cursor to show: the URL kind's, else URLCursor; -1
    // when the position holds no link.
    int MouseMoveAt(int position);
    void ClickAt(int position);
    // Extended detection over the whole text (runs after every change when AutoURLDetect is
    // adExtended).
    void DetectURLs();

    // Counts every change of the content or its formatting.
    quint64 Revision() const { return FRevision; }

    uint16_t Language() const { return FLanguage; }
    void SetLanguage(uint16_t value) { FLanguage = value; }
    int CodePage() const;

    TAutoURLDetect AutoURLDetect = adNone;
    TURLCollection CustomURLs = TURLCollection::Defaults();
    TColor URLColor = 0xFF0000;
    int URLCursor = -21; // the hand-point cursor
    int LangOptions = loAutoFont;
    bool ShowSelectionBar = false;
    bool WordFormatting = true;
    int UndoLimit = -1;
    TInputFormat InputFormat = ifRTF;
    TOutputFormat OutputFormat = ofRTF;
    bool SelectedInOut = false;
    bool PlainRTF = false;
    bool AutoVerbMenu = true;
    bool IncludeOLE = false;
    bool AllowInPlace = false;
    bool ReadOnly = false;
    // The most characters the content holds (each paragraph end counts one); 0 for no limit.
    // What typing, SetSelText or InsertRtf would add beyond it is left out; loading whole
    // content is never cut (a file's text would be lost), and content already longer when the
    // limit is set stays.
    int MaxLength = 0;
    // How many characters an insertion in place of that many selected ones may add.
    int Room(int replaced) const;

    std::function<void(const QString&)> OnURLClick;
    std::function<void(const QString&)> OnURLMove;
    std::function<void(int64_t, int64_t)> OnLoadProgress;
    std::function<void(int64_t, int64_t)> OnSaveProgress;
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;

    // Fires OnSelectionChange (the view calls it when the user moves the selection).
    void SelectionChanged();

private:
    friend class TRichEditStrings98;
    friend class TWideRichEditStrings98;
    friend class TTextAttributes98;
    QTextCharFormat DefAttributesFormat() const;
    void ModifyDefaultFormat(const std::function<void(QTextCharFormat&)>& change);
    void ContentChanged();
    // The content (or only the selection) replaced by the bytes in the format.
    void LoadBytes(const QByteArray& bytes, TInputFormat format, bool selection);
    // The content (or only the selection) in the format.
    QByteArray SaveBytes(TOutputFormat format, bool selection) const;
    void SetPlainText(const QString& text);

    std::unique_ptr<QTextDocument> FDocument;
    QTextCursor FCursor;
    TTextAttributes98 FSelAttributes;
    TTextAttributes98 FDefAttributes;
    TParaAttributes98 FParagraph;
    TRichEditStrings98 FLines;
    TWideRichEditStrings98 FWideLines;
    uint16_t FLanguage;
    QTextCharFormat FDefaultFormat;
    int FQuiet = 0;
    bool FDetecting = false;
    quint64 FRevision = 0;
};
