#include "TextFileDevice.h"

#include "CancelDialog.h"
#include "DrawCommand.h"
#include "EngineTexts.h"
#include "PlainText.h"
#include "ReportErrors.h"

#include "Canvas.h"
#include "Cp1252.h"
#include "Stream.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void RegisterFileDeviceClass(const TrpFileDevice& device, int descriptionMessage, TrpDeviceFactory factory) {
    rpRegisterDeviceClass(device.DeviceName(), std::move(factory));
    TrpDeviceClassInfo info;
    info.Kind = TrpDeviceKind::File;
    info.DescriptionMessage = descriptionMessage;
    info.DefaultExtension = device.FileExtension();
    info.Filter = device.FileFilter();
    rpSetDeviceClassInfo(device.DeviceName(), info);
}

// The texts of a page in the order of their keys (stable: equal keys keep the page's order).
std::vector<TrpDrawText*> SortedTexts(std::vector<std::pair<QString, TrpDrawText*>>& keyed) {
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TrpDrawText*> texts;
    texts.reserve(keyed.size());
    for (const auto& entry : keyed) texts.push_back(entry.second);
    return texts;
}

} // namespace

void RegisterTextFileDevices() {
    RegisterFileDeviceClass(TrpTextFileDevice(), 37, [] { return std::make_unique<TrpTextFileDevice>(); });
    RegisterFileDeviceClass(TrpReportTextFileDevice(), 12,
                            [] { return std::make_unique<TrpReportTextFileDevice>(); });
}

// ---- TrpFileDevice

TrpFileDevice::~TrpFileDevice() {
    DropFile();
}

void TrpFileDevice::DropFile() {
    FFile.reset(); // never committed: the target stays as it was
}

void TrpFileDevice::StartJob() {
    if (Busy()) return;
    DropFile();
    if (OpenFileOnStart) FFile = CreateOutputFile(FileName);
    TrpDevice::StartJob();
    UpdateStatus(nullptr);
}

std::unique_ptr<TFileStream> TrpFileDevice::CreateOutputFile(const QString& fileName) {
    try {
        return std::make_unique<TFileStream>(fileName, TFileStream::TMode::Create);
    } catch (const EOndaError& error) {
        throw EPrintError(FormatEngineMessage(67, {{QStringLiteral("filename"), fileName}}) + QLatin1Char(' ') +
                          error.Message());
    }
}

void TrpFileDevice::EndJob() {
    std::unique_ptr<TFileStream> file = std::move(FFile);
    TrpDevice::EndJob();
    // The file the job created, whatever it holds (a report without texts to save gives an empty
    // one); a failed commit leaves no file and raises the job's error.
    if (file) file->Commit();
}

void TrpFileDevice::Cancel() {
    DropFile();
    TrpDevice::Cancel();
}

void TrpFileDevice::WriteBytes(const char* buffer, int64_t count) {
    if (count <= 0 || !FFile) return;
    FFile->WriteBuffer(buffer, count);
}

void TrpFileDevice::WriteText(const QString& text) {
    const QByteArray bytes = Cp1252::Encode(text);
    WriteBytes(bytes.constData(), bytes.size());
}

void TrpFileDevice::UpdateStatus(const TrpPage* page) {
    QString text;
    if (!page) {
        text = GetEngineMessage(2);
    } else if (IsMessagePage() && !(Publisher() && Publisher()->ReportCompleted())) {
        return; // the cancel dialog's text stays
    } else if (PageRequest().PageSetting != psAll || page->PassSetting != psTwoPass) {
        text = FormatEngineMessage(27, {{QStringLiteral("page"), QString::number(page->AbsolutePageNo)},
                                        {QStringLiteral("documentname"), page->DocumentName},
                                        {QStringLiteral("printername"), FileName}});
    } else {
        text = FormatEngineMessage(28, {{QStringLiteral("page"), QString::number(page->AbsolutePageNo)},
                                        {QStringLiteral("pagecount"), QString::number(page->AbsolutePageCount)},
                                        {QStringLiteral("documentname"), page->DocumentName},
                                        {QStringLiteral("printername"), FileName}});
    }
    SetStatus(text);
    if (CancelDialog && CancelDialog->StatusText() != text) CancelDialog->SetStatusText(text);
}

// ---- TrpTextFileDevice

QString TrpTextFileDevice::Description(int) const {
    return GetEngineMessage(37);
}

void TrpTextFileDevice::SetFileType(TrpFileType value) {
    if (!Busy()) FFileType = value;
}

void TrpTextFileDevice::ClearState() {
    LastFieldOfLine = LastLineOfPage = FirstLineOfFile = LastLineOfReport = FirstFieldOfLine = FirstFieldOfPage =
        false;
    FieldCount = LineCount = 0;
}

void TrpTextFileDevice::StartJob() {
    if (Busy()) return;
    TrpFileDevice::StartJob();
    ClearState();
}

void TrpTextFileDevice::EndJob() {
    ClearState();
    TrpFileDevice::EndJob();
}

void TrpTextFileDevice::ReceivePage(TrpPage& page) {
    TrpDevice::ReceivePage(page);
    if (!IsRequestedPage()) return;
    UpdateStatus(&page);
    if (!IsMessagePage()) SavePageText(page);
}

QString TrpTextFileDevice::FixedLengthField(const QString& text, int length, TAlignment alignment) {
    if (length > MaxSaveLength)
        throw EPrintError(QStringLiteral("A field of %1 characters is longer than a text file takes (%2)")
                              .arg(length)
                              .arg(MaxSaveLength));
    length = std::max(length, 0);
    if (text.size() >= length) return text.left(length);
    const int missing = length - int(text.size());
    switch (alignment) {
    case taRightJustify: return QString(missing, u' ') + text;
    case taCenter: return QString(missing / 2, u' ') + text + QString(missing - missing / 2, u' ');
    default: return text + QString(missing, u' ');
    }
}

QString TrpTextFileDevice::CommaField(const QString& text) {
    // A field holding a line break is quoted too (it would end the record), and a quoted field
    // doubles its quotes (one would end the field).
    const bool quoted = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u',' || c == u' ' || c == u'\r' || c == u'\n';
    });
    if (!quoted) return text;
    QString field = text;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

void TrpTextFileDevice::SavePageText(TrpPage& page) {
    std::vector<std::pair<QString, TrpDrawText*>> keyed;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(i));
        if (text && text->BandSave && text->ComponentSave) keyed.emplace_back(text->GetSaveOrderKey(), text);
    }
    if (keyed.empty()) return;
    const std::vector<TrpDrawText*> texts = SortedTexts(keyed);
    const QString delimiter = FFileType == ftComma ? QStringLiteral(",")
                              : FFileType == ftTab ? QStringLiteral("\t")
                                                   : QString();
    FirstFieldOfPage = true;
    LastLineOfPage = false;
    FirstLineOfFile = page.AbsolutePageNo == 1;
    const int lastBand = texts.back()->BandSaveNo;
    size_t i = 0;
    while (i < texts.size()) {
        const int band = texts[i]->BandSaveNo;
        FieldCount = 0;
        FirstFieldOfLine = true;
        LastFieldOfLine = false;
        LastLineOfReport = page.LastPage && band == lastBand;
        QString line;
        for (; i < texts.size() && texts[i]->BandSaveNo == band; ++i) {
            TrpDrawText& text = *texts[i];
            if (i + 1 == texts.size()) {
                LastFieldOfLine = LastLineOfPage = true;
            } else if (texts[i + 1]->BandSaveNo != band) {
                LastFieldOfLine = true;
            }
            QString field = text.Text;
            if (FFileType == ftFixedLength) field = FixedLengthField(field, text.SaveLength, text.Alignment());
            else if (FFileType == ftComma) field = CommaField(field);
            if (OnSaveField) OnSaveField(this, text.TextComponent, field);
            FirstFieldOfPage = false;
            if (FirstFieldOfLine) FirstFieldOfLine = false;
            else line += delimiter;
            line += field;
            ++FieldCount;
        }
        if (!line.isEmpty()) {
            const bool lastLine = page.LastPage && LastLineOfPage;
            if (!lastLine && FFileType != ftCustom) line += QStringLiteral("\r\n");
            WriteText(line);
        }
        FirstLineOfFile = false;
        ++LineCount;
    }
}

// ---- TrpReportTextFileDevice

namespace {

// The width and height of "0" in a font, in screen pixels.
QSize ZeroExtent(TCanvas& canvas, const TrpFont& font) {
    canvas.SetFont(CanvasFontOf(font, ScreenPixelsPerInch));
    return canvas.TextExtent(QStringLiteral("0"));
}

TrpFont CourierNew(int size) {
    TrpFont font;
    font.Name = QStringLiteral("Courier New");
    font.Size = size;
    return font;
}

// A text on a line of the grid: its first cell (0-based), the cells of its field and its
// alignment in them.
struct TGridText {
    QString Text;
    int Column = 0;
    int Width = 1;
    TAlignment Alignment = taLeftJustify;
};

bool HoldsDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The first and one past the last non-blank character of a text (equal when it is all blank).
std::pair<qsizetype, qsizetype> Ink(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return {first, last};
}

// Whether the field of a text leaves out a character of it (its trailing blanks are no loss).
bool CutShort(const QString& text, const QString& field) {
    const QString rest = text.mid(field.size());
    const auto [first, last] = Ink(rest);
    return first < last;
}

// The texts of a line as the grid writes them, in their order: each cut or padded to its field
// by its alignment and written over what lies there, a column past the line's end following on
// at its end. Each text's field and first cell are kept, and for each cell the text that wrote
// it last.
struct TGridPlacement {
    QString Line;
    std::vector<QString> Fields;
    std::vector<qsizetype> Starts;
    std::vector<int> Writer; // -1: no text
};

TGridPlacement PlaceOnGrid(int charactersPerLine, const std::vector<TGridText>& texts) {
    TGridPlacement placed;
    placed.Line = QString(charactersPerLine, u' ');
    placed.Writer.assign(size_t(charactersPerLine), -1);
    for (size_t i = 0; i < texts.size(); ++i) {
        const TGridText& text = texts[i];
        QString field = TrpTextFileDevice::FixedLengthField(text.Text, text.Width, text.Alignment);
        const qsizetype start = std::min<qsizetype>(text.Column, placed.Line.size());
        const qsizetype end = start + field.size();
        if (placed.Line.size() < end) {
            placed.Line.resize(end, u' ');
            placed.Writer.resize(size_t(end), -1);
        }
        placed.Line.replace(start, field.size(), field);
        std::fill(placed.Writer.begin() + start, placed.Writer.begin() + end, int(i));
        placed.Fields.push_back(std::move(field));
        placed.Starts.push_back(start);
    }
    return placed;
}

// Whether the grid's placement prints a number wrong: a text with digits is cut, a cell between
// its first and last character is written over (a blank there too), its characters cover a
// character of another text, or another text with digits runs on from it without a blank.
bool MisprintsANumber(const std::vector<TGridText>& texts, const TGridPlacement& placed) {
    std::vector<char> digits(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        digits[i] = HoldsDigit(texts[i].Text);
    const auto numberAt = [&](qsizetype cell, size_t other) {
        if (cell < 0 || cell >= placed.Line.size() || placed.Line[cell] == u' ') return false;
        const int writer = placed.Writer[size_t(cell)];
        return writer >= 0 && size_t(writer) != other && digits[size_t(writer)];
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString& field = placed.Fields[i];
        if (digits[i] && CutShort(texts[i].Text, field)) return true;
        const auto [first, last] = Ink(field);
        for (qsizetype k = first; k < last; ++k) {
            const qsizetype cell = placed.Starts[i] + k;
            if (placed.Line[cell] == field[k]) continue;
            if (digits[i] || (field[k] != u' ' && numberAt(cell, i))) return true;
        }
        if (digits[i] && first < last &&
            (numberAt(placed.Starts[i] + first - 1, i) || numberAt(placed.Starts[i] + last, i)))
            return true;
    }
    return false;
}

// The line with every text whole, for a line where the grid would print a number wrong. The
// texts follow the order of their columns, each where the grid puts it, except that a text with
// digits is never cut (one wider than its field runs on from it by its alignment: to the right,
// to the left, or both) and that a text is not written over the one before it: it moves right,
// and the texts after it with it. A text so moved or widened keeps one blank from its
// neighbours, and so does one with digits from another with digits.
QString SpacedLine(int charactersPerLine, const std::vector<TGridText>& texts) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return texts[a].Column < texts[b].Column; });
    QString line(charactersPerLine, u' ');
    qsizetype end = -1; // one past the last character written; -1: none yet
    bool endMoved = false, endDigits = false;
    for (const size_t i : order) {
        const TGridText& text = texts[i];
        const bool digits = HoldsDigit(text.Text);
        const QString field = TrpTextFileDevice::FixedLengthField(text.Text, text.Width, text.Alignment);
        const qsizetype column = std::min<qsizetype>(text.Column, line.size());
        QString shown;
        qsizetype start = 0;
        bool moved = false;
        if (digits && CutShort(text.Text, field)) {
            const auto [first, last] = Ink(text.Text);
            shown = text.Text.mid(first, std::min<qsizetype>(last - first, MaxSaveLength));
            const qsizetype spare = text.Width - shown.size();
            start = column + (text.Alignment == taRightJustify ? spare
                              : text.Alignment == taCenter     ? spare / 2
                                                               : 0);
            moved = true;
        } else {
            const auto [first, last] = Ink(field);
            shown = field.mid(first, last - first);
            start = column + first;
        }
        if (shown.isEmpty()) continue;
        if (end >= 0 && (start < end || (start == end && (moved || endMoved || (digits && endDigits))))) {
            start = end + 1;
            moved = true;
        }
        start = std::max<qsizetype>(start, 0);
        if (line.size() < start + shown.size()) line.resize(start + shown.size(), u' ');
        line.replace(start, shown.size(), shown);
        end = start + shown.size();
        endMoved = moved;
        endDigits = digits;
    }
    return line;
}

// A line of the grid: as the grid places its texts, unless that prints a number wrong.
QString GridLine(int charactersPerLine, const std::vector<TGridText>& texts) {
    TGridPlacement placed = PlaceOnGrid(charactersPerLine, texts);
    if (!MisprintsANumber(texts, placed)) return std::move(placed.Line);
    return SpacedLine(charactersPerLine, texts);
}

} // namespace

QString TrpReportTextFileDevice::Description(int) const {
    return GetEngineMessage(12);
}

void TrpReportTextFileDevice::ReceivePage(TrpPage& page) {
    TrpDevice::ReceivePage(page);
    if (!IsRequestedPage()) return;
    UpdateStatus(&page);
    if (!IsMessagePage()) SavePageAsText(page);
}

TrpReportTextFileDevice::TCell TrpReportTextFileDevice::CalcCharacterGrid(const TrpPage& page,
                                                                           const TrpDrawText& first) {
    const std::unique_ptr<TCanvas> canvas = TrpPlainText::NewMeasuringCanvas();
    int size = CharacterSize;
    if (AutoCharacterSize) {
        const int width8 = ZeroExtent(*canvas, CourierNew(8)).width();
        const int width10 = ZeroExtent(*canvas, CourierNew(10)).width();
        const int widthFont = ZeroExtent(*canvas, first.Font).width();
        size = width8 >= widthFont ? 8 : width10 < widthFont ? 12 : 10;
    }
    const TrpPageDef pageDef = page.PageDef();
    TCell cell;
    if (GridFromFont) {
        const QSize zero = ZeroExtent(*canvas, CourierNew(std::clamp(size, 1, 1000)));
        cell.Width = std::max(1, UnitsToMMThousandths(utScreenPixels, 0, nullptr, zero.width()));
        cell.Height = std::max(1, UnitsToMMThousandths(utScreenPixels, 1, nullptr, zero.height()));
        CharactersPerLine = pageDef.mmWidth / cell.Width;
        LinesPerPage = pageDef.mmHeight / cell.Height;
    } else {
        cell.Width = std::max(1, pageDef.mmWidth / std::max(1, CharactersPerLine));
        cell.Height = std::max(1, pageDef.mmHeight / std::max(1, LinesPerPage));
    }
    // A grid beyond these is no text page: it is taken at the bounds.
    CharactersPerLine = std::clamp(CharactersPerLine, 1, MaxCharactersPerLine);
    LinesPerPage = std::clamp(LinesPerPage, 1, MaxLinesPerPage);
    return cell;
}

void TrpReportTextFileDevice::SavePageAsText(TrpPage& page) {
    // Memo lines become texts of their own, one line high each.
    std::vector<std::unique_ptr<TrpDrawText>> memoLines;
    std::vector<std::pair<QString, TrpDrawText*>> keyed;
    std::unique_ptr<TCanvas> canvas; // measures the memos' lines, made for the first
    const auto key = [](const TrpDrawText& text) {
        return QStringLiteral("%1%2").arg(text.Top, 8).arg(text.Left, 8);
    };
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(i));
        if (!text) continue;
        if (text->WrappedText.isEmpty()) {
            keyed.emplace_back(key(*text), text);
            continue;
        }
        if (!canvas) canvas = TrpPlainText::NewMeasuringCanvas();
        const int lineHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, ZeroExtent(*canvas, text->Font).height());
        int64_t top = text->Top;
        for (const QString& wrapped : text->WrappedText) {
            auto line = std::make_unique<TrpDrawText>();
            line->Text = wrapped;
            line->Font = text->Font;
            line->Color = text->Color;
            line->Left = text->Left;
            line->Width = text->Width;
            line->SetAlignment(text->Alignment());
            line->Height = lineHeight;
            line->Top = int(std::min<int64_t>(top, INT32_MAX));
            top += lineHeight;
            keyed.emplace_back(key(*line), line.get());
            memoLines.push_back(std::move(line));
        }
    }
    if (keyed.empty()) return;
    const std::vector<TrpDrawText*> texts = SortedTexts(keyed);
    const TCell cell = CalcCharacterGrid(page, *texts.front());

    // The texts of the line being filled, in the page's order.
    std::vector<TGridText> row;
    int lineNo = 1;
    const auto flush = [&] {
        QString written = GridLine(CharactersPerLine, row);
        while (!written.isEmpty() && written.back() == u' ')
            written.chop(1);
        if (!(lineNo == LinesPerPage && page.LastPage)) written += QStringLiteral("\r\n");
        WriteText(written);
        row.clear();
        ++lineNo;
    };
    size_t i = 0;
    while (i < texts.size() && lineNo <= LinesPerPage) {
        const TrpDrawText& text = *texts[i];
        const int64_t rowNo = int64_t(text.Top) / cell.Height + 1;
        if (rowNo < lineNo) {
            // Above the line being filled (a negative top): it has no line left, the texts
            // after it still have theirs.
            ++i;
        } else if (rowNo == lineNo) {
            // Places and sizes of a damaged page stay within the grid's bounds.
            TGridText placed;
            placed.Text = text.Text;
            placed.Column =
                int(std::clamp<int64_t>(int64_t(text.Left) / cell.Width, 0, MaxCharactersPerLine - 1));
            placed.Width =
                int(std::clamp<int64_t>(int64_t(text.Width) / cell.Width + 1, 1, MaxCharactersPerLine));
            if (text.AutoSize && text.Text.size() >= placed.Width)
                placed.Width = int(std::min<qsizetype>(text.Text.size(), MaxSaveLength));
            placed.Alignment = text.Alignment();
            row.push_back(std::move(placed));
            ++i;
        } else {
            flush();
        }
    }
    while (lineNo <= LinesPerPage) flush();
}
