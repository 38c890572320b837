#pragma once
// How a match of the text search shows on screen, chosen by the class of the matched draw
// command. A text gets a small draw text of its own that paints the matched characters over
// it in the highlight colours (the search engine adds it to the page on screen and frees it
// when the highlight goes); a rich text is recoloured inside its own stream and restored when
// the highlight is erased. Lengths are thousandths of a millimetre of the page; the scales are
// the screen device's (the zoom), widths are measured on the canvas at that zoom.

#include "DrawCommand.h"
#include "TextSearchResults.h"

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class TrpDrawRichText;

// The highlight colours ($00BBGGRR): a dark blue behind white text.
constexpr TColor rpHighlightColor = 6956042;     // red 10, green 36, blue 106
constexpr TColor rpHighlightTextColor = 15793151; // red 255, green 251, blue 240

class TrpTextSearchDrawCommandHighlighter {
public:
    virtual ~TrpTextSearchDrawCommandHighlighter() = default;
    // A new draw command that shows the match, or nullptr when the command itself was changed.
    // The base checks its arguments (ESearchHighlightError).
    virtual std::unique_ptr<TrpDrawCommand> CreateHighlight(TrpDrawCommand* drawCommand,
                                                            TrpTextSearchOccurrence* occurrence, TCanvas* canvas,
                                                            const QString& searchText);
    // Takes back a highlight that changed the command itself.
    virtual void EraseHighlight(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence, TCanvas* canvas,
                                const QString& searchText);

    double ScaleY = 1.0;
    double ScaleX = 1.0;
    TColor Color = rpHighlightColor;
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool Transparent = false;
    TColor TextColor = rpHighlightTextColor;
};

// The highlighter of plain texts and memos.
class TrpTextSearchHighlighter : public TrpTextSearchDrawCommandHighlighter {
public:
    std::unique_ptr<TrpDrawCommand> CreateHighlight(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence,
                                                    TCanvas* canvas, const QString& searchText) override;

    // Where the last highlight stands, relative to the draw text.
    QString FullLineText;
    int TopPosition = 0, TextHeight = 0, TextWidth = 0, LeftPosition = 0;
    QString MatchedText;

protected:
    virtual std::unique_ptr<TrpDrawText> CreateHighlightDrawText();
    // The next match in rest (cut up to the match's end); the characters cut, 0 for none.
    virtual int FindNextOccurrence(QString& rest, const QString& searchText);

private:
    void HighlightLine(const QString& line, int occurrenceIndex, const QString& searchText);
    void ComputeLeft(int count, int length, const QString& line);
    void CalculateSize();

    TrpDrawText* FDrawText = nullptr;
    TCanvas* FCanvas = nullptr;
};

// The highlighter registered for TrpDrawText.
class TrpTextSearchSelectionHighlighter : public TrpTextSearchHighlighter {};

// The highlighter registered for TrpDrawRichText: recolours the match inside the stream.
class TrpTextSearchRichTextHighlighter : public TrpTextSearchDrawCommandHighlighter {
public:
    std::unique_ptr<TrpDrawCommand> CreateHighlight(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence,
                                                    TCanvas* canvas, const QString& searchText) override;
    // Gives the match the colours recorded when it was highlighted (ERichTextHighlightError
    // when the stream cannot be read).
    void EraseHighlight(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence, TCanvas* canvas,
                        const QString& searchText) override;

    TColor RichBackgroundColor = rpHighlightColor;
    TColor RichTextColor = rpHighlightTextColor;

private:
    void RecolorRichText(TrpDrawRichText& richText, TrpTextSearchOccurrence& occurrence, const QString& searchText,
                         TColor background, TColor textColor, bool record);
};

// Highlighter classes by draw command class: a class's entry is the one of the listed class
// nearest the root that it is or descends from (the later entry among equals). One highlighter
// of each class is made and kept.
class TrpTextSearchDrawCommandHighlightRegistry {
public:
    // Whether a command is of the class (or descends from it).
    using TIsClass = std::function<bool(const TrpDrawCommand&)>;
    using TFactory = std::function<std::unique_ptr<TrpTextSearchDrawCommandHighlighter>()>;

    template <class TCommand, class THighlighter>
    static void Register() {
        Register(typeid(TCommand), typeid(THighlighter), Test<TCommand>(), Make<THighlighter>(),
                 std::make_unique<TCommand>());
    }
    template <class TCommand, class THighlighter>
    static void UnRegister() {
        UnRegister(typeid(TCommand), typeid(THighlighter));
    }
    // Whether the command's class has a highlighter.
    static bool IsRegistered(const TrpDrawCommand& command);
    // The shared highlighter for the command; ESearchError when none is registered.
    static TrpTextSearchDrawCommandHighlighter& GetHighlighterForDrawCommand(const TrpDrawCommand& command);
    static int Count();

private:
    template <class T>
    static TIsClass Test() {
        return [](const TrpDrawCommand& command) { return dynamic_cast<const T*>(&command) != nullptr; };
    }
    template <class T>
    static TFactory Make() {
        return [] { return std::make_unique<T>(); };
    }
    static void Register(std::type_index command, std::type_index highlighter, TIsClass isClass, TFactory factory,
                         std::unique_ptr<TrpDrawCommand> sample);
    static void UnRegister(std::type_index command, std::type_index highlighter);
};

// Registers the search's highlighters (texts and rich texts) once.
void RegisterTextSearchHighlighters();
