#pragma once
// The string matching and text measuring of the text search: the engines and the highlighters
// reach them only through the registered toolbox, so that a toolbox registered in place of the
// standard one changes matching for the whole search.

#include "Canvas.h"

#include <QString>
#include <QStringList>
#include <memory>

class TRichEditEx;
class TrpDrawText;

class TrpTextSearchToolbox {
public:
    virtual ~TrpTextSearchToolbox() = default;

    // The word delimiters: blank and the 29 punctuation marks " . ' , ? ; : ( ) ! @ # $ % ^ &
    // * - + = { } [ ] / ~ ` | \ (tab and line ends are none).
    virtual QStringList FillWordDelimiters() const;
    // The height of one line of the text as the screen draws it (at the vertical scale), in
    // thousandths of a millimetre of the page; ESearchError without a canvas.
    virtual int CalculateLineHeight(const TrpDrawText& drawText, TCanvas* canvas, double scaleY) const;
    // The width of the text in pixels with the canvas's font.
    virtual int TextWidth(const QString& text, TCanvas& canvas) const;
    // The 1-based place of the first match of searchText in text, 0 for none. With wholeWord
    // (unless searchText is itself a delimiter) only a match with a delimiter or the text's
    // end on each side counts.
    virtual int FindText(const QString& text, const QString& searchText, bool wholeWord, bool caseSensitive) const;
    // The rich text's own find from start over length characters; options bit 1 whole word,
    // bit 2 match case. The 0-based place, -1 for none.
    virtual int FindRichText(const TRichEditEx& richEdit, const QString& searchText, int options, int length,
                             int start) const;
    // text with oldText replaced by newText (every one with replaceAll).
    virtual QString ReplaceText(const QString& text, const QString& oldText, bool ignoreCase, bool replaceAll,
                                const QString& newText) const;

    // Whether the text is one of the delimiters.
    bool IsDelimiter(const QString& text) const;
};

// The one toolbox of the search (the standard one unless another is registered).
class TrpTextSearchToolboxRegistry {
public:
    static void Register(std::shared_ptr<TrpTextSearchToolbox> toolbox);
    static void UnRegister();
    static TrpTextSearchToolbox& GetToolbox();
    // The delimiter list, filled by the standard toolbox on first use.
    static const QStringList& WordDelimiters();
};
