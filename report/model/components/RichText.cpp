/*
 * Holds rich text in an edit model, measures how much of it fits on each page and hands that
 * character range to a draw command. The model and its RTF byte stream are kept in step by
 * revision numbers, which also show when a merged or drawn copy is stale. LayoutContent refreshes
 * the text, merges fields into a second model if asked, and leaves StartCharPos, EndCharPos and
 * OverFlow for drawing and for the next page. One subclass keeps its own text, the other takes it
 * from an event or a data field. The rest serves the designer and reflection.
 */
#include "RichText.h"

#include "CustomReport.h"
#include "DrawRichText.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "PageCache.h"
#include "Printer.h"
#include "RTFEngine.h"
#include "RichEdit.h"
#include "RichTextForms.h"
#include "Rtf.h"
#include "UIServices.h"
#include "Units.h"

#include "Cp1252.h"
#include "OndaError.h"

#include <QTextDocument>
#include <algorithm>

namespace {

// Loads RTF into a model (text that is no RTF as plain text); RTF the reader refuses, and what
// the model cannot read at all, leave it empty.
void LoadText(TRichEditEx& richEdit, const QByteArray& bytes) {
    try {
        // Text that is no RTF gets no refusal and goes on to SetRtf. Refused RTF empties the
        // model, so nothing of an earlier text stays behind.
        if (!RtfRefusal(bytes).isEmpty()) {
            richEdit.Clear();
            return;
        }
        richEdit.SetRtf(bytes);
    } catch (const EOndaError&) {
        // A load that throws could leave the old text or part of the new one, so the model is
        // emptied here too.
        richEdit.Clear();
    }
}

// The field a marker names: its name, or the name of the field whose alias it is; empty for
// none.
QString FieldOfMarker(TrpDataPipeline& pipeline, const QStringList& names, const QString& marker) {
    // Field names are tried before aliases and without regard to case, so <NAME> finds a field
    // Name. The pipeline's own spelling is returned, ready for GetFieldAsString.
    for (const QString& name : names)
        if (name.compare(marker, Qt::CaseInsensitive) == 0) return name;
    if (auto* custom = dynamic_cast<TrpCustomDataPipeline*>(&pipeline))
        if (TrpField* field = custom->FindFieldByAlias(marker)) return field->FieldName();
    return QString();
}

} // namespace

// Finds the reason by reading the bytes into a throwaway document, so the caller's model is
// untouched. An empty result means "not refused", which includes text that is no RTF; errors other
// than ERtfError pass through to the caller.
QString RtfRefusal(const QByteArray& bytes) {
    if (!LooksLikeRtf(bytes)) return QString();
    try {
        QTextDocument probe;
        ReadRtf(bytes, probe);
    } catch (const ERtfError& error) {
        return error.Message();
    }
    return QString();
}

// ---- TrpCustomRichText

TrpCustomRichText::TrpCustomRichText(TrpOwner* owner)
    : TrpStretchable(owner), FRichEdit(CreateHiddenReportRichEdit()) {
    SetAutoSize(false);
    SetWordWrap(true);
    SetmmWidth(UnitsToMMThousandths(utScreenPixels, 0, nullptr, 185));
    SetmmHeight(UnitsToMMThousandths(utScreenPixels, 1, nullptr, 89));
    // The size must cover everything SaveToCache writes; a field added there needs a larger
    // CacheSize.
    CacheRecordSize = CacheSize;
    // PropertiesToDrawCommand casts its command to this class and adds nothing of its own to
    // another kind.
    DrawCommandClass = [] { return std::make_unique<TrpDrawRichText>(); };
}

TrpCustomRichText::~TrpCustomRichText() = default;

QString TrpCustomRichText::RichText() {
    // The stream is fetched first because fetching may reload the model, and the length test below
    // must see the refreshed text.
    const QByteArray& stream = GetRichTextStream();
    return FRichEdit->TextLength() > 0 ? Cp1252::Decode(stream) : QString();
}

// Loads the model and the stream together, then remembers the text and the revision, so that
// setting the same text again does no work. An edit in the model changes the revision and makes
// even the same text load again.
void TrpCustomRichText::SetRichText(const QString& text) {
    // A stream that was cleared is loaded again whatever the text.
    if (!FRTFStream.isEmpty() && FRichEdit->Revision() == FLoadedRevision && text == FLoadedText) return;
    if (text.startsWith(QLatin1String("{\\rtf"))) {
        // The RTF is kept byte for byte instead of being written anew from the model. If the model
        // refuses it, the stream still holds the bytes while the model is empty, and RichText()
        // then returns an empty string.
        FRTFStream = Cp1252::Encode(text);
        LoadText(*FRichEdit, FRTFStream);
    } else {
        // Plain text keeps every character (the code page would lose those it lacks).
        FRichEdit->SetText(text);
        FRTFStream = FRichEdit->Rtf();
    }
    FLoadedText = text;
    // Taken after the load, since loading changes the model too.
    FLoadedRevision = FRichEdit->Revision();
}

void TrpCustomRichText::SetRichTextLines(const QStringList& lines) {
    // While the component is being read from its stored form, the lines are ignored.
    if (IsReading()) return;
    FRichEdit->WideLines().SetTextStr(lines.join(QStringLiteral("\r\n")));
    RefreshRichText();
}

QString TrpCustomRichText::PlainText() const {
    return FRichEdit->Text();
}

// Starts each merge from the unmerged text. The merged copy has lost its markers, so merging into
// it again would keep the previous record's values.
void TrpCustomRichText::PrepareMailMerge() {
    if (!FMailMerge) return;
    if (!FMergeEdit) FMergeEdit = CreateHiddenReportRichEdit();
    FMergeEdit->SetRtf(FRichEdit->Rtf());
}

TRichEditEx& TrpCustomRichText::PrintedRichEdit() {
    // Falls back to the component's own model while merging is off or before a first layout has
    // made the copy.
    return FMailMerge && FMergeEdit ? *FMergeEdit : *FRichEdit;
}

// Replaces each <marker> that names a field with the field's value and leaves other angle brackets
// as text. In "Dear <Name>," the marker opens at 5 and closes at 10, so 6 characters are selected;
// with the value "Ann" the search goes on at 8. Positions found in the string are used in the
// model, so both must keep the same length.
void TrpCustomRichText::MergeFields(TRichEditEx& richEdit, TrpDataPipeline& pipeline) {
    QStringList names;
    pipeline.GetFieldNames(names);
    // A copy of the characters, kept equal to the model's as markers are replaced.
    QString text = richEdit.CharRange(0, richEdit.TextLength());
    for (qsizetype from = 0;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'>', from);
        // A closing bracket before the next opening one belongs to no marker. In "a > b <Name>"
        // the one at 2 is passed over, and the search from 3 pairs 6 with 11.
        if (close >= 0 && close < open) {
            from = close + 1;
            continue;
        }
        const QString field = close < 0 ? QString() : FieldOfMarker(pipeline, names, text.mid(open + 1, close - open - 1));
        if (field.isEmpty()) {
            // Moves on by one character, not past the closing bracket, so that in "<a<Name>" the
            // inner marker is still found.
            from = open + 1;
            continue;
        }
        QString value = pipeline.GetFieldAsString(field);
        // A line break must count as one character; a CR LF pair left as two would shift the
        // positions of all later markers.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        richEdit.SetSelection(int(open), int(close - open + 1));
        richEdit.SetSelText(value);
        // Line breaks of the value are paragraph ends of the model, one character each.
        value.replace(u'\n', QChar(QChar::ParagraphSeparator));
        text.replace(open, close - open + 1, value);
        // Continues behind the inserted value, so a value that itself contains <...> is not merged
        // again.
        from = open + value.size();
    }
}

// Works out the character range for the current page. It reads OverFlow and EndCharPos as the
// previous page left them, so they must be kept or restored from the cache between pages.
void TrpCustomRichText::LayoutContent() {
    // The text refreshed (what the RichText getter does, without making a string of it).
    GetRichTextStream();
    // A text that continues was merged for this record on the page before.
    const bool merged = OverFlow && FMergeEdit && FMergedRevision == FRichEdit->Revision();
    // On a continuation page the merged copy is kept, because the stored positions count its
    // characters. If the text itself has changed since, its revision differs and it is merged
    // anew.
    if (!merged) {
        PrepareMailMerge();
        if (FMailMerge)
            if (TrpCustomReport* report = GetReport())
                if (TrpDataPipeline* pipeline = report->DataPipeline()) MergeFields(*FMergeEdit, *pipeline);
        FMergedRevision = FRichEdit->Revision();
    }
    TRichEditEx& richEdit = PrintedRichEdit();
    const int length = richEdit.TextLength();
    // Without stretching, or in a parent that isn't dynamic, the text gets its design height and
    // the whole range at once, and nothing carries over to another page.
    if (!(Stretch() && ParentIsDynamic())) {
        StartCharPos = 0;
        EndCharPos = length;
        SetSpaceUsed(mmHeight());
        OverFlow = false;
        return;
    }
    // In this branch both ends are inclusive. If the last page ended at character 119, this one
    // starts at 120; a text of 300 characters ends at 299. An empty text gives 0 and -1 and ends
    // just below.
    StartCharPos = OverFlow ? EndCharPos + 1 : 0;
    EndCharPos = length - 1;
    if (EndCharPos < StartCharPos) {
        OverFlow = false;
        KeptTogether = false;
        return;
    }
    const TrpCustomPrinter* printer = GetPrinter();
    const QPoint resolution = printer ? printer->GetPixelsPerInch() : QPoint(ScreenPixelsPerInch, ScreenPixelsPerInch);
    const auto pixels = [&](int thousandths, int axis) {
        return int(MMThousandthsToUnits(thousandths, utPrinterPixels, axis, printer));
    };
    // QRect takes its bottom right corner as inclusive, hence the minus 1: edges at 0 and 100
    // pixels give the corner 99 and a width of 100.
    const QRect rect(QPoint(pixels(PrintPosRect.left(), 0), pixels(PrintPosRect.top(), 1)),
                     QPoint(pixels(PrintPosRect.right(), 0) - 1, pixels(PrintPosRect.bottom(), 1) - 1));
    // Pixels back to thousandths may round beyond the room there is.
    const auto usedSpace = [&](int usedPixels) {
        return std::min(UnitsToMMThousandths(utPrinterPixels, 1, printer, usedPixels),
                        PrintPosRect.bottom() - PrintPosRect.top());
    };
    int lastChar = 0, usedHeight = 0;
    TrpRTFEngine::MeasureRange(richEdit, resolution, lastChar, usedHeight, rect, TrpCharRange{StartCharPos, EndCharPos});
    // A cut at a line break answers True as well: only a last character beyond the range
    // says that everything fitted.
    if (lastChar > EndCharPos) {
        OverFlow = false;
        SetSpaceUsed(usedSpace(usedHeight));
        KeptTogether = false;
        return;
    }
    // Set before the two early outcomes below, because both leave text for the next page.
    OverFlow = true;
    if (lastChar < StartCharPos) {
        // Not one line fits: the next page goes on from the same character (starting again
        // from the beginning would print it twice).
        EndCharPos = StartCharPos - 1;
        SetSpaceUsed(0);
        return;
    }
    EndCharPos = lastChar;
    SetSpaceUsed(usedSpace(usedHeight));
    // The measured height is set before this test and taken back to 0 when the text has to move to
    // the next page as a whole.
    if (KeepTogetherTest()) {
        SetSpaceUsed(0);
        KeptTogether = true;
        // The next page starts the text (or its continuation) again from where it stood.
        EndCharPos = StartCharPos - 1;
        // Nothing has been printed yet, so both positions return to the -1 that Reset gives them;
        // the next page still starts at -1 + 1 = 0.
        if (EndCharPos < 0) StartCharPos = -1;
    }
}

void TrpCustomRichText::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpStretchable::PropertiesToDrawCommand(command);
    auto* rich = dynamic_cast<TrpDrawRichText*>(&command);
    if (!rich) return;
    rich->Color = Color();
    rich->Left = PrintPosRect.left();
    rich->Top = PrintPosRect.top();
    rich->Width = PrintPosRect.right() - PrintPosRect.left();
    rich->Height = PrintPosRect.bottom() - PrintPosRect.top();
    rich->StartCharPos = StartCharPos;
    rich->EndCharPos = EndCharPos;
    rich->Transparent = Transparent();
    const TRichEditEx& printed = PrintedRichEdit();
    // The RTF is written out again when the model or its revision differs, so the pages of one
    // long text reuse it. The model is compared too, because a revision doesn't tell which of the
    // two models it belongs to.
    if (&printed != FDrawnSource || printed.Revision() != FDrawnRevision) {
        FDrawnRtf = printed.Rtf();
        FDrawnSource = &printed;
        FDrawnRevision = printed.Revision();
    }
    rich->RichTextStream = FDrawnRtf;
}

void TrpCustomRichText::ResetValue() {
    TrpStretchable::ResetValue();
    FRichEdit->Clear();
}

void TrpCustomRichText::Reset() {
    TrpStretchable::Reset();
    // -1 stands for "no range laid out yet".
    StartCharPos = EndCharPos = -1;
}

// RestoreFromCache must read the fields in exactly this order. With the sizes given for the
// region's record (Boolean 1 byte, integer 4), the five Booleans and three integers take 17 bytes.
void TrpCustomRichText::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    record.PutBoolean(DrawComponent);
    record.PutBoolean(ShiftersStarted);
    record.PutBoolean(KeptTogether);
    record.PutBoolean(OverFlow);
    record.PutInteger(FirstIncompleteShifter);
    record.PutBoolean(PartialGeneration);
    record.PutInteger(StartCharPos);
    record.PutInteger(EndCharPos);
    WriteRecord(page, record.Data());
}

void TrpCustomRichText::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for the page the current state stays as it is.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
    ShiftersStarted = record.GetBoolean();
    KeptTogether = record.GetBoolean();
    OverFlow = record.GetBoolean();
    FirstIncompleteShifter = record.GetInteger();
    PartialGeneration = record.GetBoolean();
    StartCharPos = record.GetInteger();
    EndCharPos = record.GetInteger();
}

// ---- TrpRichText

TrpRichText::TrpRichText(TrpOwner* owner) : TrpCustomRichText(owner) {
    DefaultPropName = QStringLiteral("RichText");
}

const QByteArray& TrpRichText::GetRichTextStream() {
    RefreshRichText();
    return FRTFStream;
}

void TrpRichText::RefreshRichText() {
    // Saved only when the model changed since it was last saved or loaded.
    if (RichEdit().Revision() == FSavedRevision) return;
    FRTFStream = RichEdit().Rtf();
    FSavedRevision = RichEdit().Revision();
    InvalidateDesignControl();
}

void TrpRichText::SetRichText(const QString& text) {
    TrpCustomRichText::SetRichText(text);
    // Marks the stream as current; otherwise the next refresh would replace the loaded RTF with
    // the model's own writing of it.
    FSavedRevision = RichEdit().Revision();
    NotifyBandOfChange();
    Changed();
}

void TrpRichText::SetRichTextLines(const QStringList& lines) {
    TrpCustomRichText::SetRichTextLines(lines);
    NotifyBandOfChange();
    Changed();
}

void TrpRichText::SetMailMerge(bool value) {
    TrpCustomRichText::SetMailMerge(value);
    NotifyBandOfChange();
}

// ---- TrpDBRichText

TrpDBRichText::TrpDBRichText(TrpOwner* owner) : TrpCustomRichText(owner) {}

void TrpDBRichText::SetAutoDisplay(bool value) {
    FAutoDisplay = value;
    if (value) {
        RefreshRichText();
    } else {
        // An empty stream makes SetRichText load again, so switching the display back on shows the
        // field even if its text hasn't changed.
        FRTFStream.clear();
        RichEdit().Clear();
    }
}

// Asks the sources in order: the OnGetRichText handler, whose answer counts even when empty, then
// an event subscriber, whose empty answer means "not supplied", then the data field.
const QByteArray& TrpDBRichText::GetRichTextStream() {
    if (OnGetRichText) {
        QString text;
        OnGetRichText(this, text);
        SetRichText(text);
        return FRTFStream;
    }
    if (HasEventSubscriber(evGetRichText)) {
        TrpVariant value{QString()};
        TrpParamList params;
        params.AddReference(QStringLiteral("Text"), &value);
        SendEventNotify(this, evGetRichText, &params);
        const QString text = value.AsString();
        if (!text.isEmpty()) {
            SetRichText(text);
            return FRTFStream;
        }
    }
    RefreshRichText();
    return FRTFStream;
}

void TrpDBRichText::RefreshRichText() {
    // With AutoDisplay off or no data available, the text last loaded stays.
    if (!FAutoDisplay || !IsDataAvailable()) return;
    QString text;
    try {
        text = DataPipeline()->GetFieldAsString(DataField());
    } catch (const EOndaError&) {
        // A field that can't be read prints a message in its place, and the report goes on.
        text = GetEngineMessage(414);
    }
    SetRichText(text);
}

void TrpDBRichText::SetDataField(const QString& field) {
    TrpCustomRichText::SetDataField(field);
    RefreshRichText();
}

void TrpDBRichText::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomRichText::Notify(sender, operation);
    // The base class has handled the notice by now; a component being destroyed must not load text
    // any more.
    if (IsDestroying()) return;
    if ((operation == opFreeing || operation == opDataChange) && (DesignState() & dsDesigning)) RefreshRichText();
}

// ---- Design painting

void TrpCustomRichText::PaintDesignControl(TCanvas& canvas) {
    const int length = FRichEdit->TextLength();
    if (length == 0) {
        TrpStretchable::PaintDesignControl(canvas);
        return;
    }
    const QRect client(0, 0, spWidth(), spHeight());
    if (!Transparent()) {
        canvas.SetBrush(TCanvasBrush{Color(), bsSolid});
        canvas.FillRect(0, 0, client.width(), client.height());
    }
    const int ppi = canvas.PixelsPerInch();
    // The range is inclusive, so a text of 10 characters is drawn as 0 to 9; the empty text has
    // already left above.
    TrpRTFEngine::DrawRange(*FRichEdit, canvas, QPoint(ppi, ppi), TrpCharRange{0, length - 1}, client);
    PaintDesignFrame(canvas);
}

// ---- designer menu

void TrpCustomRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"KeepTogether", 1130}, {"Transparent", 246}});
}

void TrpCustomRichText::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::UpdatePopupMenu(menu);
    // The handler is bound here for both subclasses, while the Edit item itself is added in
    // TrpRichText::CreatePopupMenu.
    menu.SetHandler(QStringLiteral("Edit"), [this] { EditRichText(); });
}

bool TrpCustomRichText::EditRichText() {
    TRichEditForm form;
    form.Content = GetRichTextStream();
    // The form changes its Content, so a copy is needed to tell an edit from an OK without
    // changes; the latter returns False and reports nothing.
    const QByteArray before = form.Content;
    if (UIServices().ShowForm(form) != ModalResultOk || form.Content == before) return false;
    SetRichText(Cp1252::Decode(form.Content));
    InvalidateDesignControl();
    return true;
}

void TrpRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomRichText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"Edit", 120}, {"MailMerge", 502}});
}

void TrpDBRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomRichText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"AutoDisplay", 1138}});
}

// ---- stored form

namespace {

void MmRichText(TrfClass& rtti) {
    using R = TrpCustomRichText;
    TrfTable<R> t(rtti);
    t.Event(QStringLiteral("OnGetRichText"), evGetRichText, {MmVarParam("Text", rtString)});
    MmRead<R>(t, "PlainText", rtString, [](const R& r) { return TrpVariant(r.PlainText()); });
    MmRead<R>(t, "StartCharPos", rtInteger, [](const R& r) { return TrpVariant(r.StartCharPos); });
    MmRead<R>(t, "EndCharPos", rtInteger, [](const R& r) { return TrpVariant(r.EndCharPos); });
    // The selection in the text model.
    MmReadWrite<R>(
        t, "SelStart", rtInteger,
        [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelStart()); },
        [](R& r, const TrpVariant& v) {
            // Start and length are set in one call, so changing one passes the other on as it
            // stands.
            r.RichEdit().SetSelection(int(v.AsDouble()), r.RichEdit().SelLength());
        });
    MmReadWrite<R>(
        t, "SelLength", rtInteger,
        [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelLength()); },
        [](R& r, const TrpVariant& v) {
            r.RichEdit().SetSelection(r.RichEdit().SelStart(), int(v.AsDouble()));
        });
    MmReadWrite<R>(
        t, "SelText", rtString, [](const R& r) { return TrpVariant(const_cast<R&>(r).RichEdit().SelText()); },
        [](R& r, const TrpVariant& v) {
            r.RichEdit().SetSelText(v.AsString());
            r.RefreshRichText(); // the stored text follows the model
        });
    t.Method(QStringLiteral("FindText"),
             {MmParam("SearchStr", rtString), MmParam("StartPos", rtInteger), MmParam("Length", rtInteger),
              MmParam("WholeWord", rtBoolean), MmParam("MatchCase", rtBoolean), MmParam("Result", rtInteger)},
             [](R& r, TrpParamList& params) {
                 const auto number = [&params](const char* name) {
                     const double value = params.Value(QString::fromLatin1(name)).AsDouble();
                     // Refuses fractions such as 12.5 and anything beyond two thousand million
                     // either way, so the cast to int can't overflow. NaN fails the first test,
                     // infinity the second.
                     if (value != std::trunc(value) || std::fabs(value) > 2.0e9)
                         throw EConvertError(
                             QStringLiteral("%1 is no position").arg(QString::fromLatin1(name)));
                     return int(value);
                 };
                 params.SetResult(TrpVariant(r.RichEdit().FindText(
                     params.Value(QStringLiteral("SearchStr")).AsString(), number("StartPos"),
                     number("Length"), params.Value(QStringLiteral("WholeWord")).AsBoolean(),
                     params.Value(QStringLiteral("MatchCase")).AsBoolean())));
             });
    // The text read from and written to a file (a failure names the file, the text unchanged).
    t.Method(QStringLiteral("LoadFromFile"), {MmParam("aFileName", rtString)},
             [](R& r, TrpParamList& params) {
                 r.RichEdit().Lines().LoadFromFile(params.Value(QStringLiteral("aFileName")).AsString());
                 r.RefreshRichText();
             });
    t.Method(QStringLiteral("SaveToFile"), {MmParam("aFileName", rtString)}, [](R& r, TrpParamList& params) {
        r.RichEdit().Lines().SaveToFile(params.Value(QStringLiteral("aFileName")).AsString());
    });
}

} // namespace

// The order matters: TrpStretchable must already be registered, and the common class must come
// before the two subclasses, which take its pointer as their parent.
void RegisterRichTextReflection() {
    using Rt = TrpCustomRichText;
    auto rich = MakeCommunicatorRTTI<Rt>(QStringLiteral("TrpCustomRichText"),
                                         RegisteredModelClass("TrpStretchable"), false);
    MrProp(TrfTable<Rt>(*rich), "MailMerge", &Rt::MailMerge, &Rt::SetMailMerge, TrpVariant(false));
    const TrfClass* richClass = MrRegisterComponentClass(std::move(rich), MmRichText);
    auto plainRich = MakeCommunicatorRTTI<TrpRichText>(QStringLiteral("TrpRichText"), richClass, true);
    TrfTable<TrpRichText>(*plainRich)
        .Prop(
            QStringLiteral("RichText"), rtString,
            [](const TrpRichText& r) { return TrpVariant(const_cast<TrpRichText&>(r).RichText()); },
            [](TrpRichText& r, const TrpVariant& v) { r.SetRichText(v.AsString()); }, TrpVariant(QString()));
    MrRegisterComponentClass(std::move(plainRich));
    auto dbRich = MakeCommunicatorRTTI<TrpDBRichText>(QStringLiteral("TrpDBRichText"), richClass, true);
    MrProp(TrfTable<TrpDBRichText>(*dbRich), "AutoDisplay", &TrpDBRichText::AutoDisplay,
           &TrpDBRichText::SetAutoDisplay, TrpVariant(true));
    MrRegisterComponentClass(std::move(dbRich));
}
