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

    const QString blankLine(CharactersPerLine, u' ');
    QString line = blankLine;
    // The cells of the line that hold a digit: no text written later goes over them.
    std::vector<bool> guarded(size_t(CharactersPerLine), false);
    int lineNo = 1;
    const auto flush = [&] {
        QString written = line;
        while (!written.isEmpty() && written.back() == u' ') written.chop(1);
        if (!(lineNo == LinesPerPage && page.LastPage)) written += QStringLiteral("\r\n");
        WriteText(written);
        line = blankLine;
        guarded.assign(size_t(CharactersPerLine), false);
        ++lineNo;
    };
    // A text is cut to its field on the grid, except that no digit is lost: a text with digits
    // that its field cannot hold runs on into the blank cells beside it (those before it, one
    // left blank, when it is right-aligned or centred; then after it), and never over another
    // text's digits (it moves on past them, one cell apart).
    const auto place = [&](int column, int width, const TrpDrawText& text) {
        // Past the line's end a text follows straight on.
        column = int(std::min<qsizetype>(column, line.size() + 1));
        const QString shown = text.Text.trimmed();
        const bool digits = std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
        QString field;
        if (digits && shown.size() > width) {
            field = shown.left(MaxSaveLength);
            const int more = int(field.size()) - width;
            const int before = text.Alignment() == taRightJustify ? more
                               : text.Alignment() == taCenter     ? more / 2
                                                                  : 0;
            int run = 0; // the blank cells just before it
            while (run <= before && column - 2 - run >= 0 && line[column - 2 - run] == u' ' &&
                   !guarded[size_t(column - 2 - run)])
                ++run;
            // One blank stays between it and a text before it.
            column -= std::min(before, run == column - 1 ? run : std::max(run - 1, 0));
        } else {
            field = TrpTextFileDevice::FixedLengthField(text.Text, width, text.Alignment());
        }
        if (digits)
            for (bool moved = true; moved;) {
                moved = false;
                for (qsizetype k = 0; k < field.size() && !moved; ++k) {
                    size_t cell = size_t(column - 1 + k);
                    if (field[k] == u' ' || cell >= guarded.size() || !guarded[cell]) continue;
                    while (cell < guarded.size() && guarded[cell])
                        ++cell;
                    column = int(cell) + 2;
                    moved = true;
                }
            }
        const qsizetype end = column - 1 + field.size();
        if (line.size() < end) line += QString(end - line.size(), u' ');
        guarded.resize(size_t(line.size()), false);
        for (qsizetype k = 0; k < field.size(); ++k) {
            const size_t cell = size_t(column - 1 + k);
            if (guarded[cell]) continue;
            line[qsizetype(cell)] = field[k];
            if (digits && field[k] != u' ') guarded[cell] = true;
        }
    };
    size_t i = 0;
    while (i < texts.size() && lineNo <= LinesPerPage) {
        const TrpDrawText& text = *texts[i];
        const int64_t row = int64_t(text.Top) / cell.Height + 1;
        if (row < lineNo) {
            // Above the line being filled (a negative top): it has no line left, the texts
            // after it still have theirs.
            ++i;
        } else if (row == lineNo) {
            // Places and sizes of a damaged page stay within the grid's bounds.
            const int column = int(std::clamp<int64_t>(int64_t(text.Left) / cell.Width + 1, 1, MaxCharactersPerLine));
            int width = int(std::clamp<int64_t>(int64_t(text.Width) / cell.Width + 1, 1, MaxCharactersPerLine));
            if (text.AutoSize && text.Text.size() >= width) width = int(std::min<qsizetype>(text.Text.size(), MaxSaveLength));
            place(column, width, text);
            ++i;
        } else {
            flush();
        }
    }
    while (lineNo <= LinesPerPage) flush();
}
