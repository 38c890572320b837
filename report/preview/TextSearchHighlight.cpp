/*
 * Makes a found occurrence visible on its draw command. For plain and memo texts it finds the
 * match again in the line, measures the text around it on a canvas and returns a separate draw
 * command placed over the match; for rich texts it recolours the match inside the command's own
 * stream and returns nothing. A registry picks the highlighter by the command's class and keeps
 * one instance per highlighter class, so fields set during one call are still there in the next.
 * Text commands must already carry the measurements of a screen device, and erasing a rich text
 * relies on the colours its highlighting stored in the occurrence.
 */
#include "TextSearchHighlight.h"

#include "DrawRichText.h"
#include "OndaError.h"
#include "Publisher.h"
#include "RTFEngine.h"
#include "ReportUtils.h"
#include "RichEdit.h"
#include "ScreenDevice.h"
#include "TextSearchToolbox.h"
#include "Units.h"

#include <cmath>

namespace {

// Pixels of the canvas at the scale as thousandths of a millimetre of the page.
int PageThousandths(double pixels, double scale) {
    // Dividing by the scale first takes the zoom out, so the result doesn't depend on it: with 96
    // pixels per inch, 192 pixels at scale 2 are one inch, 25400 thousandths. A scale of zero or
    // less counts as 1, which avoids a division by zero.
    return UnitsToMMThousandths(utInches, 0, nullptr, pixels / (scale > 0 ? scale : 1.0) / rpScreenPixelsPerInch());
}

// Thousandths of the page as pixels at the scale.
double ScaledPixels(int thousandths, double scale) {
    return double(MMThousandthsToUnits(thousandths, utInches, 0, nullptr)) * rpScreenPixelsPerInch() * scale;
}

} // namespace

// ---- TrpTextSearchDrawCommandHighlighter

namespace {

// Both creating and erasing pass through here, so a null command or occurrence raises
// ESearchHighlightError before anything reads it.
void CheckArguments(const TrpDrawCommand* drawCommand, const TrpTextSearchOccurrence* occurrence) {
    if (!drawCommand)
        throw ESearchHighlightError(
            QStringLiteral("TrpTextSearchDrawCommandHighlighter.CreateHighlight: Must pass a non nil draw command object."));
    if (!occurrence)
        throw ESearchHighlightError(QStringLiteral(
            "TrpTextSearchDrawCommandHighlighter.CreateHighlight: Must pass a non nil draw command search Artifact object."));
}

} // namespace

// Only checks the arguments and makes no highlight; the overrides call it first for these checks
// and ignore its null result. The canvas is checked here and not in CheckArguments, because
// erasing does without one.
std::unique_ptr<TrpDrawCommand> TrpTextSearchDrawCommandHighlighter::CreateHighlight(
    TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence, TCanvas* canvas, const QString&) {
    CheckArguments(drawCommand, occurrence);
    if (!canvas)
        throw ESearchHighlightError(
            QStringLiteral("TrpTextSearchDrawCommandHighlighter.CreateHighlight: Must pass a non nil TCanvas object."));
    return nullptr;
}

void TrpTextSearchDrawCommandHighlighter::EraseHighlight(TrpDrawCommand* drawCommand,
                                                         TrpTextSearchOccurrence* occurrence, TCanvas*,
                                                         const QString&) {
    CheckArguments(drawCommand, occurrence);
}

// ---- TrpTextSearchHighlighter

std::unique_ptr<TrpDrawCommand> TrpTextSearchHighlighter::CreateHighlight(TrpDrawCommand* drawCommand,
                                                                          TrpTextSearchOccurrence* occurrence,
                                                                          TCanvas* canvas, const QString& searchText) {
    TrpTextSearchDrawCommandHighlighter::CreateHighlight(drawCommand, occurrence, canvas, searchText);
    auto* text = dynamic_cast<TrpDrawText*>(drawCommand);
    if (!text)
        throw ESearchHighlightError(QStringLiteral("TrpTextSearchHighlighter.HighlightText: Must pass a TrpDrawText object."));
    FDrawText = text;
    FCanvas = canvas;
    // The command itself stays unchanged in this method; its colours are only noted in the
    // occurrence.
    occurrence->SavedBackgroundColor = text->Color;
    occurrence->SavedTextColor = text->Font.Color;
    // The canvas font takes its height from this measurement, so without it the widths below could
    // not match the drawn text.
    if (text->MeasuredFontHeight == 0)
        throw ESearchHighlightError(
            QStringLiteral("TrpTextSearchHighlighter.CreateHighlight: Must use a screen device to generate highlights. ") +
            text->ClassName());
    // The canvas belongs to the caller: its font is put back on the normal path and also when
    // measuring throws.
    const TCanvasFont saved = canvas->Font();
    TCanvasFont font = CanvasFontOf(text->Font, rpScreenPixelsPerInch());
    font.Name = TrpDeviceSubstitutions::SubstituteFont(font.Name);
    font.Height = text->MeasuredFontHeight;
    canvas->SetFont(font);
    // The instance is reused, so leftovers of an earlier match must go: a stale MatchedText would
    // yield a highlight for an occurrence that is not found this time.
    FullLineText.clear();
    MatchedText.clear();
    TopPosition = TextHeight = TextWidth = LeftPosition = 0;
    try {
        if (text->IsMemo) {
            const int lineNumber = occurrence->LineNumber;
            // Line numbers start at 1. One outside the wrapped lines leaves MatchedText empty,
            // which ends in a null result rather than an error.
            if (lineNumber >= 1 && lineNumber <= text->WrappedText.size()) {
                HighlightLine(text->WrappedText.at(lineNumber - 1), occurrence->OccurrenceIndex, searchText);
                TopPosition = (lineNumber - 1) * TextHeight;
            }
        } else {
            HighlightLine(text->Text, occurrence->OccurrenceIndex, searchText);
        }
    } catch (...) {
        canvas->SetFont(saved);
        throw;
    }
    canvas->SetFont(saved);
    if (MatchedText.isEmpty()) return nullptr;
    std::unique_ptr<TrpDrawText> highlight = CreateHighlightDrawText();
    if (!highlight)
        throw ESearchHighlightError(
            QStringLiteral("TrpTextSearchHighlighter.Highlight: Cannot create a draw command to highligh the text."));
    // The computed positions are relative to the command, so its own place on the page is added.
    highlight->Top = text->Top + TopPosition;
    highlight->Left = text->Left + LeftPosition;
    highlight->Width = TextWidth;
    highlight->Height = TextHeight;
    // In a fully justified text the highlight carries the whole line, not just the match, which
    // fits its left offset of 0 and its full measured width. Justification is applied only when
    // the line has no paragraph end marker; the marker itself is never shown.
    if (text->TextAlignment() == taFullJustified) {
        const QString marker = ParagraphEndMarker();
        highlight->Text = QString(FullLineText).remove(marker);
        if (!FullLineText.contains(marker)) highlight->SetTextAlignment(taFullJustified);
    }
    return highlight;
}

// Relies on FDrawText and MatchedText being set already. The font is the command's own apart from
// the highlight colour and the substituted name, the same substitution used for measuring.
std::unique_ptr<TrpDrawText> TrpTextSearchHighlighter::CreateHighlightDrawText() {
    auto highlight = std::make_unique<TrpDrawText>();
    highlight->RedrawPage = true;
    highlight->Color = Color;
    highlight->Font = FDrawText->Font;
    highlight->Font.Color = TextColor;
    highlight->Font.Name = TrpDeviceSubstitutions::SubstituteFont(highlight->Font.Name);
    highlight->Text = MatchedText;
    highlight->Transparent = Transparent;
    return highlight;
}

// Cuts rest just behind the next match and returns the number of characters removed, 0 for no
// match. The position found is 1-based: searching "cat cat" for "cat" gives 3 and leaves " cat",
// then gives 4.
int TrpTextSearchHighlighter::FindNextOccurrence(QString& rest, const QString& searchText) {
    const int at = TrpTextSearchToolboxRegistry::GetToolbox().FindText(rest, searchText, WholeWord, CaseSensitive);
    if (at <= 0) return 0;
    const int cut = at - 1 + int(searchText.size());
    rest = rest.mid(cut);
    return cut;
}

// The occurrence index counts matches from 1 within this line. Returning early leaves MatchedText
// empty, which CreateHighlight takes as nothing to show.
void TrpTextSearchHighlighter::HighlightLine(const QString& line, int occurrenceIndex, const QString& searchText) {
    if (occurrenceIndex <= 0) return;
    QString rest = line;
    int count = 0;
    for (int i = 0; i < occurrenceIndex; ++i) {
        const int cut = FindNextOccurrence(rest, searchText);
        if (cut == 0) return; // fewer matches than asked for: nothing to show
        count += cut;
    }
    // The summed cuts are the offset just behind the wanted match, 7 for the second "cat" in "cat
    // cat". ComputeLeft has to run before CalculateSize, which measures the MatchedText it sets.
    ComputeLeft(count, int(searchText.size()), line);
    FullLineText = line;
    TopPosition = 0;
    CalculateSize();
}

// count is the end of the match, so its start is count less length: 7 - 3 = 4 in "cat cat".
// Paragraph end markers are removed from the parts around the match so that they add no width.
void TrpTextSearchHighlighter::ComputeLeft(int count, int length, const QString& line) {
    const int start = count - length; // 0-based
    MatchedText = line.mid(start, length);
    const QString before = QString(line.left(start)).remove(ParagraphEndMarker());
    const QString after = QString(line.mid(start + length)).remove(ParagraphEndMarker());
    TrpTextSearchToolbox& toolbox = TrpTextSearchToolboxRegistry::GetToolbox();
    const int widthBefore = toolbox.TextWidth(before, *FCanvas);
    const int widthMatch = toolbox.TextWidth(MatchedText, *FCanvas);
    const int widthAfter = toolbox.TextWidth(after, *FCanvas);
    // The command's width is brought to pixels at the current scale so that it can be combined
    // with the canvas widths.
    const double rectWidth = ScaledPixels(FDrawText->Width, ScaleX);
    double left = 0;
    switch (FDrawText->TextAlignment()) {
    case taLeftJustified: left = widthBefore; break;
    // Measured back from the right edge: a width of 200 with a match of 30 and 20 behind it gives
    // 150.
    case taRightJustified: left = RoundEven(rectWidth) - widthMatch - widthAfter; break;
    // Half the free space goes before the line, and the 0.5 taken off rounds an odd remainder
    // down: width 201 with parts of 40, 30 and 20 leaves 111, so 40 + 55 = 95.
    case taCentered: left = widthBefore + RoundEven((rectWidth - widthBefore - widthMatch - widthAfter) / 2 - 0.5); break;
    case taFullJustified: left = 0; break;
    }
    LeftPosition = PageThousandths(left, ScaleX);
}

// The extra room is in thousandths of a millimetre, 0.1 mm or 0.75 mm for italics, and is added to
// fully justified lines too. A missing line height throws, and CreateHighlight then restores the
// canvas font.
void TrpTextSearchHighlighter::CalculateSize() {
    if (FDrawText->TextAlignment() == taFullJustified)
        TextWidth = FDrawText->MeasuredTextWidth;
    else
        TextWidth = PageThousandths(TrpTextSearchToolboxRegistry::GetToolbox().TextWidth(MatchedText, *FCanvas), ScaleX);
    // A little room after the last letter (more for the lean of italics).
    TextWidth += FDrawText->Font.Italic ? 750 : 100;
    TextHeight = FDrawText->MeasuredLineHeight;
    if (TextHeight == 0)
        throw ESearchHighlightError(
            QStringLiteral("TrpTextSearchHighlighter.CalculateSize: Must use a screen device to generate highlights."));
}

// ---- TrpTextSearchRichTextHighlighter

std::unique_ptr<TrpDrawCommand> TrpTextSearchRichTextHighlighter::CreateHighlight(TrpDrawCommand* drawCommand,
                                                                                  TrpTextSearchOccurrence* occurrence,
                                                                                  TCanvas* canvas,
                                                                                  const QString& searchText) {
    TrpTextSearchDrawCommandHighlighter::CreateHighlight(drawCommand, occurrence, canvas, searchText);
    auto* rich = dynamic_cast<TrpDrawRichText*>(drawCommand);
    if (!rich)
        throw ESearchHighlightError(QStringLiteral("TrpTextSearchRichTextHighlighter.CreateHighlight: Must pass a "
                                                   "TrpDrawRichText object to highlight, not a ") +
                                    drawCommand->ClassName());
    // Passing true records the former colours in the occurrence, which EraseHighlight needs later.
    // Null is returned because the change lives in the command's stream and there is no extra
    // command to place.
    RecolorRichText(*rich, *occurrence, searchText, RichBackgroundColor, RichTextColor, true);
    return nullptr;
}

void TrpTextSearchRichTextHighlighter::EraseHighlight(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence,
                                                      TCanvas* canvas, const QString& searchText) {
    TrpTextSearchDrawCommandHighlighter::EraseHighlight(drawCommand, occurrence, canvas, searchText);
    auto* rich = dynamic_cast<TrpDrawRichText*>(drawCommand);
    // Unlike CreateHighlight, a command of another class is passed over silently. A saved
    // background of -1 is treated as nothing to restore.
    if (!rich || occurrence->SavedBackgroundColor == TColor(-1)) return;
    RecolorRichText(*rich, *occurrence, searchText, occurrence->SavedBackgroundColor, occurrence->SavedTextColor, false);
}

// Loads the stream into a hidden rich edit, recolours the match and writes the stream back. The
// lock is held throughout; being recursive, it can be taken by a thread that already holds it.
void TrpTextSearchRichTextHighlighter::RecolorRichText(TrpDrawRichText& richText, TrpTextSearchOccurrence& occurrence,
                                                       const QString& searchText, TColor background, TColor textColor,
                                                       bool record) {
    std::lock_guard<std::recursive_mutex> lock(TrpRTFEngine::Lock());
    std::unique_ptr<TRichEditEx> richEdit = CreateHiddenReportRichEdit();
    try {
        // A stream that cannot be loaded is reported as ERichTextHighlightError, and the command
        // keeps its old stream because that is replaced only at the end.
        richEdit->SetRtf(richText.RichTextStream);
    } catch (const EOndaError& error) {
        throw ERichTextHighlightError(QStringLiteral("TrpTextSearchRichTextHighlighter.RecolorRichText: ") +
                                      error.Message());
    }
    // The selection spans as many characters as the search text, so creating and erasing must get
    // the same text to cover the same range.
    richEdit->SetSelection(occurrence.StartCharPosition, int(searchText.size()));
    // Has to be read before the new colour is set, or the highlight colour would be saved as the
    // original.
    const TColor formerText = richEdit->SelAttributes().Color();
    richEdit->SelAttributes().SetColor(textColor);
    bool autoColor = true;
    const TColor formerBackground = TrpRTFEngine::SetSelectionBackColor(*richEdit, background, autoColor);
    // Erasing skips this, since it would overwrite the original colours with those of the
    // highlight.
    if (record) {
        occurrence.SavedTextColor = formerText;
        occurrence.SavedBackgroundColor = formerBackground;
    }
    richText.RichTextStream = richEdit->Rtf();
}

// ---- TrpTextSearchDrawCommandHighlightRegistry

namespace {

struct TEntry {
    std::type_index Command;
    std::type_index Highlighter;
    TrpTextSearchDrawCommandHighlightRegistry::TIsClass IsClass;
    TrpTextSearchDrawCommandHighlightRegistry::TFactory Factory;
    std::unique_ptr<TrpDrawCommand> Sample; // a command of the class, for comparing classes
};

// The order of Entries matters, as the later of two entries for the same command class wins.
// Highlighters holds the instances by highlighter class, so command classes sharing a highlighter
// class share one object.
struct THighlightRegistry {
    std::vector<TEntry> Entries;
    std::vector<std::pair<std::type_index, std::unique_ptr<TrpTextSearchDrawCommandHighlighter>>> Highlighters;
};

// Built on first use, so registering works even during static initialisation.
THighlightRegistry& HighlightRegistry() {
    static THighlightRegistry registry;
    return registry;
}

// The entry for the command: of the listed classes it is or descends from, the one nearest the
// root (it holds every other such class), the later among equals; -1 for none.
int FindEntry(const TrpDrawCommand& command) {
    const std::vector<TEntry>& entries = HighlightRegistry().Entries;
    int found = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (!entries[size_t(i)].IsClass(command)) continue;
        if (found < 0) {
            found = i;
            continue;
        }
        // Nearer the root: a command of the found entry's class is one of this entry's class.
        const bool sameClass = entries[size_t(i)].Command == entries[size_t(found)].Command;
        // Suppose B descends from A and both are listed. For a B command, A replaces B because B's
        // sample is also an A; in the other order A stays, as A's sample is not a B. The result
        // thus doesn't depend on the order of registration.
        const bool nearerRoot = !sameClass && entries[size_t(i)].IsClass(*entries[size_t(found)].Sample);
        if (sameClass || nearerRoot) found = i;
    }
    return found;
}

} // namespace

// Entries are appended without a check for duplicates: a second one for the same command class
// takes precedence until it is unregistered. The sample must not be null, as FindEntry
// dereferences it to compare classes.
void TrpTextSearchDrawCommandHighlightRegistry::Register(std::type_index command, std::type_index highlighter,
                                                         TIsClass isClass, TFactory factory,
                                                         std::unique_ptr<TrpDrawCommand> sample) {
    HighlightRegistry().Entries.push_back(
        TEntry{command, highlighter, std::move(isClass), std::move(factory), std::move(sample)});
}

// Removes one entry per call, the earliest with this exact pair, and does nothing if there is
// none. A highlighter instance already made stays in the registry.
void TrpTextSearchDrawCommandHighlightRegistry::UnRegister(std::type_index command, std::type_index highlighter) {
    std::vector<TEntry>& entries = HighlightRegistry().Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->Command == command && it->Highlighter == highlighter) {
            entries.erase(it);
            return;
        }
}

bool TrpTextSearchDrawCommandHighlightRegistry::IsRegistered(const TrpDrawCommand& command) {
    return FindEntry(command) >= 0;
}

int TrpTextSearchDrawCommandHighlightRegistry::Count() {
    return int(HighlightRegistry().Entries.size());
}

// The registry keeps ownership of the returned highlighter. The reference stays valid as more are
// added, because the vector moves only the pointers. A command without an entry raises
// ESearchError; IsRegistered tells beforehand.
TrpTextSearchDrawCommandHighlighter& TrpTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(
    const TrpDrawCommand& command) {
    const int index = FindEntry(command);
    if (index < 0)
        throw ESearchError(
            QStringLiteral("TrpTextSearchHighlightRegistry.GetHighlighterForDrawCommand: Unable to find highlighter class for: ") +
            command.ClassName() + QLatin1Char('.'));
    THighlightRegistry& registry = HighlightRegistry();
    const TEntry& entry = registry.Entries[size_t(index)];
    for (auto& [type, highlighter] : registry.Highlighters)
        if (type == entry.Highlighter) return *highlighter;
    // The factory runs only on the first request for a highlighter class; later requests end in
    // the loop above.
    registry.Highlighters.emplace_back(entry.Highlighter, entry.Factory());
    return *registry.Highlighters.back().second;
}

void RegisterTextSearchHighlighters() {
    // The static initialiser runs once, so repeated calls add no duplicates; equally, a later call
    // does not bring back an entry that was unregistered.
    static const bool registered = [] {
        TrpTextSearchDrawCommandHighlightRegistry::Register<TrpDrawText, TrpTextSearchSelectionHighlighter>();
        TrpTextSearchDrawCommandHighlightRegistry::Register<TrpDrawRichText, TrpTextSearchRichTextHighlighter>();
        return true;
    }();
    (void)registered;
}
