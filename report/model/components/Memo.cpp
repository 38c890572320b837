/*
 * Turns text into the wrapped lines a page prints and remembers where the text stopped for the
 * next page. GetText refreshes and joins the lines, LayoutText wraps that text from CharPos into
 * FPrintLines, and PropertiesToDrawCommand hands those lines to the draw command, so layout has to
 * run before the command is filled. The database memo overrides RefreshMemo, so the same path
 * reads its handler or field, and it decides whether a repeated text prints before it calls
 * LayoutText. CharPos and the repeated-value flags are written to the page cache and read back in
 * the same order.
 */
#include "Memo.h"

#include "CustomEngine.h"
#include "CustomReport.h"
#include "ModelTables.h"
#include "PlainText.h"
#include "Printer.h"

#include "Cp1252.h"
#include "Formatting.h"

#include <cmath>
#include <cstring>

namespace {

// The lines of a text: each ends at CR LF, CR or LF; a break at the very end starts no line.
QStringList SplitLines(const QString& text) {
    // Splitting an empty string would give one empty line; a memo without text must have no lines
    // at all.
    if (text.isEmpty()) return QStringList();
    QString unified = text;
    // The CR LF pairs go first: turned one by one, each pair would count as two breaks and add an
    // empty line.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Only one break is taken off, so empty lines at the end survive: "A", break, break gives the
    // lines "A" and "".
    if (unified.endsWith(u'\n')) unified.chop(1);
    return unified.split(u'\n');
}

} // namespace

// ---- TrpCustomMemo

TrpCustomMemo::TrpCustomMemo(TrpOwner* owner) : TrpStretchable(owner) {
    // The stretchable state takes nine bytes and CharPos four, so a plain memo uses 13 of the 16.
    CacheRecordSize = MemoRecordSize;
    DrawCommandClass = [] { return std::make_unique<TrpDrawText>(); };
}

TrpCustomMemo::~TrpCustomMemo() = default;

// RefreshMemo is virtual, so a database memo reloads FLines before the reference is handed out.
// The reference is to the member itself: a later refresh changes what the caller holds.
const QStringList& TrpCustomMemo::Lines() {
    RefreshMemo();
    return FLines;
}

void TrpCustomMemo::SetLines(const QStringList& lines) {
    FLines = lines;
    RefreshMemo();
}

const QByteArray& TrpCustomMemo::GetMemoStream() {
    RefreshMemo();
    // Written when asked for: every reading of Lines refreshes, and most never need the block.
    if (!FMemoStreamValid) {
        // No break follows the last line here, unlike in GetText: the lines "A" and "B" give A CR
        // LF B in this block and A CR LF B CR LF there.
        FMemoStream = Cp1252::Encode(FLines.join(TrpTextMarkups::LineBreak()));
        FMemoStreamValid = true;
    }
    return FMemoStream;
}

void TrpCustomMemo::RefreshMemo() {
    FMemoStreamValid = false;
    InvalidateDesignControl();
}

// The caller owns the buffer. It is one byte longer than the stream, for the closing zero.
std::unique_ptr<char[]> TrpCustomMemo::GetMemoBuffer() {
    const QByteArray& stream = GetMemoStream();
    if (stream.isEmpty()) return nullptr;
    auto buffer = std::make_unique<char[]>(size_t(stream.size()) + 1);
    std::memcpy(buffer.get(), stream.constData(), size_t(stream.size()));
    buffer[size_t(stream.size())] = '\0';
    return buffer;
}

QString TrpCustomMemo::GetText() const {
    // Lines refreshes (a database memo reads its field); the text follows the current record.
    const QStringList& lines = const_cast<TrpCustomMemo*>(this)->Lines();
    // Joined again only for other lines: a memo continued page after page does not join all
    // of its text for each page (lines that share their list compare at once).
    if (!FJoined || lines != FJoinedLines) {
        FJoinedText.clear();
        // The break after the last line tells one empty line (a single break) from no lines (an
        // empty text). SplitLines drops that last break again, so lines without breaks of their
        // own come back unchanged through SetText.
        if (!lines.isEmpty()) FJoinedText = lines.join(TrpTextMarkups::LineBreak()) + TrpTextMarkups::LineBreak();
        FJoinedLines = lines;
        FJoined = true;
    }
    return FJoinedText;
}

void TrpCustomMemo::SetText(const QString& text) {
    FLines = SplitLines(text);
    RefreshMemo();
    Changed();
}

void TrpCustomMemo::SetCharWrap(bool value) {
    // Ignored while printing, so a memo continued over several pages is wrapped the same way on
    // each of them.
    if (IsPrinting()) return;
    FCharWrap = value;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

float TrpCustomMemo::Leading() const {
    return MMThousandthsToUnits(FmmLeading, Units(), 1, GetPrinter());
}

void TrpCustomMemo::SetLeading(double value) {
    // While reading, the number is already in thousandths: it is stored without conversion and
    // without telling the band. It is clamped first because converting a double outside the int
    // range is undefined; the fraction is cut, so 352.9 becomes 352.
    if (IsReading()) {
        FmmLeading = int(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
        return;
    }
    SetmmLeading(UnitsToMMThousandths(Units(), 1, GetPrinter(), value));
}

void TrpCustomMemo::SetmmLeading(int value) {
    FmmLeading = value;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

// While reading, the stored thousandths are returned as they are. Otherwise each entry is
// converted, and one that is not a whole number counts as 0 instead of being dropped, so the list
// keeps its length.
QStringList TrpCustomMemo::TabStopPositions() const {
    if (IsReading()) return FTabStopPositions;
    QStringList converted;
    for (const QString& entry : FTabStopPositions) {
        bool ok = false;
        const int thousandths = entry.trimmed().toInt(&ok);
        const float value = MMThousandthsToUnits(ok ? thousandths : 0, Units(), 0, GetPrinter());
        converted << (std::isfinite(value) ? QString::number(double(value), 'g', 7) : QStringLiteral("0.0"));
    }
    return converted;
}

void TrpCustomMemo::SetTabStopPositions(const QStringList& stops) {
    if (IsReading()) {
        FTabStopPositions = stops;
        return;
    }
    const QChar separator = CurrentFormatSettings().DecimalSeparator;
    QStringList stored;
    for (const QString& entry : stops) {
        QString number = entry.trimmed();
        if (separator != u'.') number.replace(separator, u'.');
        bool ok = false;
        const double value = number.toDouble(&ok);
        // An entry that is no finite number is stored as 0, which keeps the later stops at their
        // places in the list.
        const int thousandths = ok && std::isfinite(value) ? UnitsToMMThousandths(Units(), 0, GetPrinter(), value) : 0;
        stored << QString::number(thousandths);
    }
    FTabStopPositions = stored;
    InvalidateDesignControl();
    NotifyBandOfChange();
}

void TrpCustomMemo::LocalizeTabStops(QChar decimalSeparator) {
    for (QString& entry : FTabStopPositions) {
        const qsizetype dot = entry.indexOf(u'.');
        if (dot >= 0) entry[dot] = decimalSeparator;
    }
}

void TrpCustomMemo::LayoutContent() {
    LayoutText();
}

// Wraps the text into FPrintLines and sets the space used, OverFlow and CharPos. PrintPosRect must
// already be set for this page, since it gives the width to wrap to and the height to fill.
void TrpCustomMemo::LayoutText() {
    const QString text = GetText();
    TrpWrapRequest request;
    request.Text = text;
    request.Rect = PrintPosRect;
    request.Printer = GetPrinter();
    request.TabStops = &FTabStopPositions;
    request.Leading = FmmLeading;
    request.CharWrap = FCharWrap;
    request.Font = Font();
    request.AutoSize = false;
    request.Alignment = TextAlignment();
    FPrintLines.clear();
    // A memo that cannot grow is wrapped once from its first character. It takes its design height
    // however many lines came out, and text that does not fit is not continued.
    if (!(Stretch() && ParentIsDynamic())) {
        CharPos = 0;
        int start = 0;
        TrpPlainText::Wrap(request, FPrintLines, start);
        SetSpaceUsed(mmHeight());
        OverFlow = false;
        return;
    }
    // Kept because a keep-together memo, or one that placed no line, has to go back to where this
    // page began.
    const int oldCharPos = CharPos;
    int position = CharPos;
    TrpPlainText::Wrap(request, FPrintLines, position);
    const int lineHeight = TrpPlainText::LineHeight(Font(), FmmLeading, GetPrinter(),
                                                    PrintPosRect.bottom() - PrintPosRect.top());
    const int lines = int(FPrintLines.size());
    // The whole text is placed. An empty text ends here too, as any position is at or past its
    // size of 0; with no lines the space used is left as it was.
    if (position < 0 || position >= int(text.size())) {
        OverFlow = false;
        if (lines > 0) SetSpaceUsed(lines * lineHeight);
        // Back to the start, so that the next text laid out, such as the next record's, is not
        // entered in the middle.
        CharPos = 0;
        KeptTogether = false;
        return;
    }
    // Text left over. With no line placed the memo goes on from where it stood: starting again
    // from 0 would print its beginning twice.
    CharPos = lines == 0 ? oldCharPos : position;
    // With a text of 500 characters of which this page takes 320, CharPos is now 320, and OverFlow
    // makes the next layout start there.
    OverFlow = true;
    SetSpaceUsed(lines * lineHeight);
    // A memo to be kept whole gives up what it just placed: no space, no lines and the old
    // CharPos. OverFlow stays true, so the text still counts as unfinished and can be laid out
    // again.
    if (KeepTogetherTest()) {
        SetSpaceUsed(0);
        KeptTogether = true;
        CharPos = oldCharPos;
        FPrintLines.clear();
    }
}

void TrpCustomMemo::Reset() {
    TrpStretchable::Reset();
    CharPos = 0;
}

void TrpCustomMemo::FontChanged() {
    TrpStretchable::FontChanged();
    // Only a stretching memo derives its space from the line height; the others take their design
    // height whatever the font.
    if (Stretch()) NotifyBandOfChange();
}

void TrpCustomMemo::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpStretchable::PropertiesToDrawCommand(command);
    auto* text = dynamic_cast<TrpDrawText*>(&command);
    // A command of another class gets just the properties the base class sets.
    if (!text) return;
    text->SetAlignment(Alignment());
    text->Color = Color();
    text->DataType = dtMemo;
    text->Left = PrintPosRect.left();
    text->Top = PrintPosRect.top();
    text->Width = PrintPosRect.right() - PrintPosRect.left();
    text->Height = PrintPosRect.bottom() - PrintPosRect.top();
    text->Font = Font();
    text->SetTextAlignment(TextAlignment());
    text->ForceJustifyLastLine = ForceJustifyLastLine();
    text->IsMemo = true;
    text->Leading = FmmLeading;
    text->Transparent = Transparent();
    text->WordWrap = true;
    text->TabStopPositions = FTabStopPositions;
    // These are the lines of the last LayoutText, so the command must be filled before the memo is
    // laid out for another page.
    text->WrappedText = FPrintLines;
}

// CharPos is left out on purpose: the database memo puts AlreadyPrinted in front of it, so each
// class writes CharPos itself.
void TrpCustomMemo::WriteMemoRecord(TrpCacheRecord& record) const {
    WriteStretchableRecord(record, true);
}

void TrpCustomMemo::ReadMemoRecord(TrpCacheRecord& record) {
    ReadStretchableRecord(record, true);
}

void TrpCustomMemo::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    WriteMemoRecord(record);
    record.PutInteger(CharPos);
    WriteRecord(page, record.Data());
}

void TrpCustomMemo::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for the page the memo keeps its present state.
    if (!ReadRecord(page, record.Data())) return;
    ReadMemoRecord(record);
    CharPos = record.GetInteger();
}

void TrpCustomMemo::ConvertLegacyValues(int version) {
    TrpStretchable::ConvertLegacyValues(version);
    // A leading stored before version 3000 counts screen pixels. SetLeading kept the number as
    // read, so it can be converted here, once the version is known.
    if (version < 3000) FmmLeading = UnitsToMMThousandths(utScreenPixels, 0, nullptr, FmmLeading);
}

// ---- TrpMemo

TrpMemo::TrpMemo(TrpOwner* owner) : TrpCustomMemo(owner) {
    DefaultPropName = QStringLiteral("Caption");
    DefaultPropEditType = TrpPropEditType(0);
}

void TrpMemo::SetLines(const QStringList& lines) {
    TrpCustomMemo::SetLines(lines);
    Changed();
    NotifyBandOfChange();
}

// ---- TrpDBMemo

TrpDBMemo::TrpDBMemo(TrpOwner* owner) : TrpCustomMemo(owner) {
    // Nine bytes of stretchable state, four of CharPos and three flags fill the 16 exactly;
    // another field in SaveToCache needs a larger CacheSize.
    CacheRecordSize = CacheSize;
}

TrpDBMemo::~TrpDBMemo() = default;

void TrpDBMemo::RefreshMemo() {
    // A handler that reads Lines comes back here. It then gets the lines as they stand instead of
    // starting a second refresh.
    if (FRefreshing) return;
    // With neither AutoDisplay nor a handler nothing is loaded, and the lines last set stay.
    if (!FAutoDisplay && !OnGetMemo && !HasEventSubscriber(evGetMemo)) return;
    FRefreshing = true;
    // Clears the flag on every way out, also when a handler or the pipeline throws; left set, it
    // would block all later refreshes.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FRefreshing};
    FLines.clear();
    // A handler takes the place of the field. Outside printing it is not called, so such a memo
    // shows no lines in the designer.
    if (OnGetMemo || HasEventSubscriber(evGetMemo)) {
        if (IsPrinting()) {
            if (OnGetMemo) OnGetMemo(this, FLines);
            TrpParamList params;
            // Subscribers get the list itself and run after OnGetMemo, so they see and may change
            // what it put in.
            params.AddObject(QStringLiteral("Lines"), &FLines);
            SendEventNotify(this, evGetMemo, &params);
        }
    } else if (IsDataAvailable()) {
        // The same field text again (a memo continued page after page) keeps its lines.
        const QString text = DataPipeline()->GetFieldAsString(DataField());
        if (!FFieldRead || text != FFieldText) {
            FFieldLines = SplitLines(text);
            FFieldText = text;
            FFieldRead = true;
        }
        FLines = FFieldLines;
    }
    // The base version is called by name, because it marks the Windows-1252 block stale; the lines
    // have just been replaced.
    TrpCustomMemo::RefreshMemo();
}

void TrpDBMemo::SetDataField(const QString& field) {
    TrpCustomMemo::SetDataField(field);
    RefreshMemo();
}

void TrpDBMemo::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomMemo::Notify(sender, operation);
    if (IsDestroying()) return;
    // The designer needs a push when its data changes or goes away. A memo being printed needs
    // none, as each layout reads the text afresh.
    if ((operation == opFreeing || operation == opDataChange) && (DesignState() & dsDesigning) && !IsPrinting())
        RefreshMemo();
}

void TrpDBMemo::SetSuppressRepeatedValues(bool value) {
    FSuppressRepeatedValues = value;
    NotifyBandOfChange();
    Changed();
    // The traversal event is wanted only while repeated texts are suppressed; it is what leads
    // through EventNotify and Compute to CompareValue.
    AcceptEvent(evRecordsTraversed, value);
}

void TrpDBMemo::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCustomMemo::EventNotify(sender, eventId, params);
    if (eventId != evRecordsTraversed) return;
    TrpCustomReport* report = GetReport();
    // Traversals announced by any other sender are ignored.
    if (report && sender == report->Engine()) Compute();
}

void TrpDBMemo::Reset() {
    TrpCustomMemo::Reset();
    AlreadyPrinted = false;
    PriorValue.clear();
    PriorValueSame = false;
    if (!FSuppressRepeatedValues) return;
    if (TrpCustomReport* report = GetReport(); report && report->Engine()) report->Engine()->AddEventNotify(this);
}

// With the prior text forgotten and the flag cleared, the next text prints even if it equals the
// last one.
void TrpDBMemo::ResetValue() {
    TrpCustomMemo::ResetValue();
    AlreadyPrinted = false;
    PriorValue.clear();
    PriorValueSame = false;
}

void TrpDBMemo::Compute() {
    CompareValue();
    // A requested reset holds for one comparison, the one just made.
    SetResetOnCompute(false);
}

// Texts A, A, B compared in turn leave PriorValueSame false, true, false. A pending ResetOnCompute
// makes even an equal text count as new.
void TrpDBMemo::CompareValue() {
    const QString text = GetText();
    if (ResetOnCompute() || text != PriorValue) {
        PriorValue = text;
        PriorValueSame = false;
    } else {
        PriorValueSame = true;
    }
}

void TrpDBMemo::LayoutContent() {
    if (!FSuppressRepeatedValues) {
        LayoutText();
        return;
    }
    const TrpDataPipeline* pipeline = DataPipeline();
    const bool atFirstRecord = pipeline && pipeline->HasState(psFirstRecord);
    // A text prints when it differs from the prior one, or on the first record as long as nothing
    // was printed since the last reset.
    const bool print = !PriorValueSame || (atFirstRecord && !AlreadyPrinted);
    if (print) {
        AlreadyPrinted = true;
    } else {
        SetSpaceUsed(0);
        DrawComponent = false;
    }
    // The decision above uses the flag from the earlier comparison. Comparing sooner would set the
    // flag for this text before it was used.
    CompareValue();
    if (print) LayoutText();
}

void TrpDBMemo::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    WriteMemoRecord(record);
    record.PutBoolean(AlreadyPrinted);
    record.PutInteger(CharPos);
    record.PutBoolean(PriorValueSame);
    record.PutBoolean(ResetOnCompute());
    WriteRecord(page, record.Data());
}

// The fields are read in the order SaveToCache wrote them; a change to one needs the same change
// in the other.
void TrpDBMemo::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    if (!ReadRecord(page, record.Data())) return;
    ReadMemoRecord(record);
    AlreadyPrinted = record.GetBoolean();
    CharPos = record.GetInteger();
    PriorValueSame = record.GetBoolean();
    SetResetOnCompute(record.GetBoolean());
}

// ---- Design painting

void TrpCustomMemo::PaintDesignControl(TCanvas& canvas) {
    const QStringList& lines = Lines();
    if (lines.isEmpty())
        TrpStretchable::PaintDesignControl(canvas);
    else
        PaintDesignText(canvas, lines);
}

// ---- designer menu

void TrpCustomMemo::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"KeepTogether", 1130}, {"Transparent", 246}});
    menu.AddItem(PopupSettingItems, QStringLiteral("CharWrap"), 0, QStringLiteral("Char Wrap"));
    menu.AddItem(PopupSettingItems, QStringLiteral("ForceJustifyLastLine"), 0,
                 QStringLiteral("Force Justify Last Line"));
    menu.AddItem(PopupSettingItems, QStringLiteral("Lines"), 0, QStringLiteral("Lines..."));
}

void TrpCustomMemo::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::UpdatePopupMenu(menu);
    menu.DisableItems({"Lines"});
}

void TrpDBMemo::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomMemo::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"SuppressRepeatedValues", 245}});
}

// ---- stored form

namespace {

void MmDBMemo(TrfClass& rtti) {
    TrfTable<TrpDBMemo>(rtti).Event(QStringLiteral("OnGetMemo"), evGetMemo,
                                    {MmParam("Lines", rtClass, "TStrings")});
}

} // namespace

void RegisterMemoReflection() {
    using Me = TrpCustomMemo;
    auto memo = MakeCommunicatorRTTI<Me>(QStringLiteral("TrpCustomMemo"),
                                         RegisteredModelClass("TrpStretchable"), false);
    {
        TrfTable<Me> t(*memo);
        MrProp(t, "CharWrap", &Me::CharWrap, &Me::SetCharWrap, TrpVariant(false));
        MrMM<Me>(*memo, "mmLeading", &Me::mmLeading, &Me::SetmmLeading);
        MrUnits(t, "Leading", &Me::Leading, &Me::SetLeading);
        // The stored form holds thousandths, the list form values in the memo's Units. Both go
        // through SetTabStopPositions, which takes the entries unconverted only while reading.
        t.Custom(
             QStringLiteral("TabStopPositions"),
             [](const Me& m) { return LinesToStream(m.StoredTabStopPositions()); },
             [](Me& m, const TStreamValue& v) { m.SetTabStopPositions(LinesFromStream(v)); })
            .AsLines([](const Me& m) { return m.TabStopPositions(); },
                     [](Me& m, const QStringList& stops) { m.SetTabStopPositions(stops); });
        MrDropped(t, "Position");
    }
    // Registered before the two memos below, which take this class as their parent.
    const TrfClass* memoClass = MrRegisterComponentClass(std::move(memo));
    auto plainMemo = MakeCommunicatorRTTI<TrpMemo>(QStringLiteral("TrpMemo"), memoClass, true);
    // Only the plain memo stores its Lines; a database memo fills them from its data.
    TrfTable<TrpMemo>(*plainMemo)
        .Custom(
            QStringLiteral("Lines"),
            [](const TrpMemo& m) { return LinesToStream(const_cast<TrpMemo&>(m).Lines()); },
            [](TrpMemo& m, const TStreamValue& v) { m.SetLines(LinesFromStream(v)); })
        .AsLines([](const TrpMemo& m) { return const_cast<TrpMemo&>(m).Lines(); },
                 [](TrpMemo& m, const QStringList& lines) { m.SetLines(lines); });
    MrRegisterComponentClass(std::move(plainMemo));
    auto dbMemo = MakeCommunicatorRTTI<TrpDBMemo>(QStringLiteral("TrpDBMemo"), memoClass, true);
    {
        TrfTable<TrpDBMemo> t(*dbMemo);
        MrProp(t, "AutoDisplay", &TrpDBMemo::AutoDisplay, &TrpDBMemo::SetAutoDisplay, TrpVariant(true));
        MrProp(t, "SuppressRepeatedValues", &TrpDBMemo::SuppressRepeatedValues,
               &TrpDBMemo::SetSuppressRepeatedValues, TrpVariant(false));
    }
    MrRegisterComponentClass(std::move(dbMemo), MmDBMemo);
}
