/*
 * Finds, replaces and measures text for the search, and keeps the one toolbox in use. GetToolbox
 * hands out the registered toolbox or, without one, the standard one. The word delimiters are
 * filled once from the standard toolbox and shared by every whole-word test, whichever toolbox is
 * registered.
 */
#include "TextSearchToolbox.h"

#include "DrawCommand.h"
#include "Publisher.h"
#include "ReportErrors.h"
#include "RichEdit.h"

#include <cmath>

namespace {

constexpr double InchesPerMM = double(0.03937f);

struct TRegistry {
    std::shared_ptr<TrpTextSearchToolbox> Registered;
    TrpTextSearchToolbox Standard;
    QStringList Delimiters;
    bool DelimitersFilled = false;
};

TRegistry& Registry() {
    // Built on first use, so a toolbox can be registered even while other static objects are still
    // being initialised.
    static TRegistry registry;
    return registry;
}

bool IsDelimiterChar(QChar c, const QStringList& delimiters) {
    return delimiters.contains(QString(c));
}

} // namespace

// ---- TrpTextSearchToolbox

QStringList TrpTextSearchToolbox::FillWordDelimiters() const {
    QStringList list;
    for (QChar c : QStringLiteral(" \".',?;:()!@#$%^&*-+={}[]/~`|\\")) list << QString(c);
    return list;
}

// The list holds single characters, so a longer text is never a delimiter.
bool TrpTextSearchToolbox::IsDelimiter(const QString& text) const {
    return TrpTextSearchToolboxRegistry::WordDelimiters().contains(text);
}

// Measures a line at the current zoom and converts the pixels back to thousandths of a millimetre,
// so the result hardly depends on the zoom. At 96 pixels per inch, 16 pixels at scale 1 and 32
// pixels at scale 2 both give 4233.
int TrpTextSearchToolbox::CalculateLineHeight(const TrpDrawText& drawText, TCanvas* canvas, double scaleY) const {
    if (!canvas)
        throw ESearchError(
            QStringLiteral("TrpTextMetrics.CalculateLineHeight: Must assign current canvas before calling this routine."));
    // The canvas belongs to the caller, so its font is put back once the measuring is done.
    const TCanvasFont saved = canvas->Font();
    const int ppi = canvas->PixelsPerInch() > 0 ? canvas->PixelsPerInch() : 96;
    TrpFont font = drawText.Font;
    font.Name = TrpDeviceSubstitutions::SubstituteFont(font.Name);
    TCanvasFont canvasFont = CanvasFontOf(font, ppi);
    canvasFont.Height = std::max(1, int(std::lround(canvasFont.Height * scaleY)));
    canvas->SetFont(canvasFont);
    int measured = canvas->TextExtent(QStringLiteral("Wg")).height();
    // The canvas's cell height holds the font's own spacing; a memo adds its leading.
    if (drawText.IsMemo) measured += int(drawText.Leading / 1000.0 * InchesPerMM * ppi * scaleY);
    const int lines = drawText.IsMemo && !drawText.WrappedText.isEmpty() ? int(drawText.WrappedText.size()) : 1;
    const int drawn = int(std::lround(double(drawText.DrawBottom - drawText.DrawTop) / lines));
    // The drawn height wins when it is within a tenth of the measured one: against 30 measured, 31
    // drawn is taken, but 40 drawn is rejected and 30 stays.
    const int height = measured > 0 && std::abs(drawn - measured) <= measured / 10.0 ? drawn : measured;
    canvas->SetFont(saved);
    const double scale = scaleY > 0 ? scaleY : 1.0;
    return int(std::lround(height / scale / ppi / InchesPerMM * 1000));
}

int TrpTextSearchToolbox::TextWidth(const QString& text, TCanvas& canvas) const {
    return text.isEmpty() ? 0 : canvas.TextExtent(text).width();
}

// Returns a position counted from 1, with 0 for no match. A search text that is itself a delimiter
// is looked up plainly, as word borders mean nothing for it.
int TrpTextSearchToolbox::FindText(const QString& text, const QString& searchText, bool wholeWord,
                                   bool caseSensitive) const {
    if (searchText.isEmpty()) return 0;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!wholeWord || IsDelimiter(searchText)) return int(text.indexOf(searchText, 0, cs)) + 1;
    if (searchText.size() > text.size()) return 0;
    const QStringList& delimiters = TrpTextSearchToolboxRegistry::WordDelimiters();
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(searchText, from, cs);
        if (at < 0) return 0;
        const qsizetype end = at + searchText.size();
        const bool startOk = at == 0 || IsDelimiterChar(text[at - 1], delimiters);
        const bool endOk = end >= text.size() || IsDelimiterChar(text[end], delimiters);
        if (startOk && endOk) return int(at) + 1;
        // Going on one character further, not behind the rejected match, also finds overlapping
        // candidates. For the whole word "cat" in "concat cat", the hit at 3 fails because "n"
        // precedes it, and the hit at 7 returns 8.
        from = at + 1;
    }
}

int TrpTextSearchToolbox::FindRichText(const TRichEditEx& richEdit, const QString& searchText, int options,
                                       int length, int start) const {
    if (length < 0) return -1;
    return richEdit.FindText(searchText, start, length, (options & 1) != 0, (options & 2) != 0);
}

QString TrpTextSearchToolbox::ReplaceText(const QString& text, const QString& oldText, bool ignoreCase,
                                          bool replaceAll, const QString& newText) const {
    // Replacing an empty text would make QString insert the new text between the characters. Note
    // that ignoreCase has the opposite sense of FindText's caseSensitive.
    if (oldText.isEmpty()) return text;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (replaceAll) return QString(text).replace(oldText, newText, cs);
    const qsizetype at = text.indexOf(oldText, 0, cs);
    if (at < 0) return text;
    return QString(text).replace(at, oldText.size(), newText);
}

// ---- TrpTextSearchToolboxRegistry

void TrpTextSearchToolboxRegistry::Register(std::shared_ptr<TrpTextSearchToolbox> toolbox) {
    Registry().Registered = std::move(toolbox);
}

void TrpTextSearchToolboxRegistry::UnRegister() {
    Registry().Registered.reset();
}

// The reference to a registered toolbox holds only while something owns it; Register and
// UnRegister drop the registry's share.
TrpTextSearchToolbox& TrpTextSearchToolboxRegistry::GetToolbox() {
    WordDelimiters();
    TRegistry& registry = Registry();
    return registry.Registered ? *registry.Registered : registry.Standard;
}

const QStringList& TrpTextSearchToolboxRegistry::WordDelimiters() {
    TRegistry& registry = Registry();
    if (!registry.DelimitersFilled) {
        registry.Delimiters = registry.Standard.FillWordDelimiters();
        registry.DelimitersFilled = true;
    }
    return registry.Delimiters;
}
