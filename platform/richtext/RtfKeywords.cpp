/*
 * Cuts RTF control words out of raw bytes and maps their names to TRtfWord values, so that code
 * can act on an enumerator instead of text. ScanRtfControlWord takes a word and its number from
 * the bytes and moves the caller's position past them; the name it yields can go to
 * FindRtfKeyword, a binary search in a table fixed at compile time. Several names may share one
 * value, as those mapped to SkippedDestination do. RtfBinaryCount limits a byte count to what the
 * text still holds. No state is kept between calls: the position belongs to the caller.
 */
#include "RtfKeywords.h"

#include <algorithm>
#include <array>

namespace {

// Sorted by name, byte by byte.
constexpr std::array RtfKeywords = std::to_array<TRtfKeyword>({
    {"animtext", TRtfWord::Animtext},
    {"ansicpg", TRtfWord::Ansicpg},
    {"b", TRtfWord::B},
    {"bin", TRtfWord::Bin},
    {"blue", TRtfWord::Blue},
    {"brdrnone", TRtfWord::Brdrnone},
    {"brdrw", TRtfWord::Brdrw},
    {"bullet", TRtfWord::Bullet},
    {"caps", TRtfWord::Caps},
    {"cb", TRtfWord::Cb},
    {"cell", TRtfWord::Cell},
    {"cellx", TRtfWord::Cellx},
    {"cf", TRtfWord::Cf},
    {"clbrdrb", TRtfWord::Clbrdrb},
    {"clbrdrl", TRtfWord::Clbrdrl},
    {"clbrdrr", TRtfWord::Clbrdrr},
    {"clbrdrt", TRtfWord::Clbrdrt},
    {"clcbpat", TRtfWord::Clcbpat},
    {"clshdng", TRtfWord::Clshdng},
    {"colorschememapping", TRtfWord::SkippedDestination},
    {"colortbl", TRtfWord::Colortbl},
    {"column", TRtfWord::Column},
    {"datastore", TRtfWord::SkippedDestination},
    {"deff", TRtfWord::Deff},
    {"deftab", TRtfWord::Deftab},
    {"dibitmap", TRtfWord::OtherPictureFormat},
    {"dn", TRtfWord::Dn},
    {"embo", TRtfWord::Embo},
    {"emdash", TRtfWord::Emdash},
    {"emfblip", TRtfWord::Emfblip},
    {"emspace", TRtfWord::Emspace},
    {"endash", TRtfWord::Endash},
    {"enspace", TRtfWord::Enspace},
    {"expnd", TRtfWord::Expnd},
    {"expndtw", TRtfWord::Expndtw},
    {"f", TRtfWord::F},
    {"fcharset", TRtfWord::Fcharset},
    {"fi", TRtfWord::Fi},
    {"field", TRtfWord::Field},
    {"filetbl", TRtfWord::SkippedDestination},
    {"fldinst", TRtfWord::Fldinst, true},
    {"fldinstresult", TRtfWord::SkippedDestination},
    {"fldrslt", TRtfWord::Fldrslt},
    {"fonttbl", TRtfWord::Fonttbl},
    {"footer", TRtfWord::SkippedDestination},
    {"footerf", TRtfWord::SkippedDestination},
    {"footerl", TRtfWord::SkippedDestination},
    {"footerr", TRtfWord::SkippedDestination},
    {"footnote", TRtfWord::SkippedDestination},
    {"fprq", TRtfWord::Fprq},
    {"fs", TRtfWord::Fs},
    {"generator", TRtfWord::SkippedDestination},
    {"green", TRtfWord::Green},
    {"header", TRtfWord::SkippedDestination},
    {"headerf", TRtfWord::SkippedDestination},
    {"headerl", TRtfWord::SkippedDestination},
    {"headerr", TRtfWord::SkippedDestination},
    {"highlight", TRtfWord::Highlight},
    {"i", TRtfWord::I},
    {"ilvl", TRtfWord::Ilvl},
    {"impr", TRtfWord::Impr},
    {"info", TRtfWord::SkippedDestination},
    {"intbl", TRtfWord::Intbl},
    {"itap", TRtfWord::Itap},
    {"jpegblip", TRtfWord::Jpegblip},
    {"kerning", TRtfWord::Kerning},
    {"lang", TRtfWord::Lang},
    {"latentstyles", TRtfWord::SkippedDestination},
    {"lbr", TRtfWord::Lbr},
    {"ldblquote", TRtfWord::Ldblquote},
    {"levelnfc", TRtfWord::Levelnfc},
    {"levelnfcn", TRtfWord::Levelnfcn},
    {"levelnumbers", TRtfWord::Levelnumbers},
    {"levelstartat", TRtfWord::Levelstartat},
    {"leveltext", TRtfWord::Leveltext},
    {"li", TRtfWord::Li},
    {"line", TRtfWord::Line},
    {"list", TRtfWord::List},
    {"listid", TRtfWord::Listid},
    {"listlevel", TRtfWord::Listlevel},
    {"listoverridetable", TRtfWord::Listoverridetable, true},
    {"listtable", TRtfWord::Listtable, true},
    {"listtext", TRtfWord::Listtext},
    {"lquote", TRtfWord::Lquote},
    {"ls", TRtfWord::Ls},
    {"macpict", TRtfWord::OtherPictureFormat},
    {"nestcell", TRtfWord::Nestcell},
    {"nestrow", TRtfWord::Nestrow},
    {"nesttableprops", TRtfWord::Nesttableprops, true},
    {"nonesttables", TRtfWord::SkippedDestination},
    {"nonshppict", TRtfWord::SkippedDestination},
    {"nosupersub", TRtfWord::Nosupersub},
    {"object", TRtfWord::Object},
    {"outl", TRtfWord::Outl},
    {"page", TRtfWord::Page},
    {"par", TRtfWord::Par},
    {"pard", TRtfWord::Pard},
    {"pich", TRtfWord::Pich},
    {"pichgoal", TRtfWord::Pichgoal},
    {"picscalex", TRtfWord::Picscalex},
    {"picscaley", TRtfWord::Picscaley},
    {"pict", TRtfWord::Pict},
    {"picw", TRtfWord::Picw},
    {"picwgoal", TRtfWord::Picwgoal},
    {"plain", TRtfWord::Plain},
    {"pmmetafile", TRtfWord::OtherPictureFormat},
    {"pn", TRtfWord::Pn, true},
    {"pndec", TRtfWord::Pndec},
    {"pngblip", TRtfWord::Pngblip},
    {"pnlcltr", TRtfWord::Pnlcltr},
    {"pnlcrm", TRtfWord::Pnlcrm},
    {"pnlvlblt", TRtfWord::Pnlvlblt},
    {"pnlvlbody", TRtfWord::Pnlvlbody},
    {"pnlvlcont", TRtfWord::Pnlvlcont},
    {"pnstart", TRtfWord::Pnstart},
    {"pntext", TRtfWord::Pntext},
    {"pntxta", TRtfWord::SkippedDestination},
    {"pntxtb", TRtfWord::SkippedDestination},
    {"pnucltr", TRtfWord::Pnucltr},
    {"pnucrm", TRtfWord::Pnucrm},
    {"private", TRtfWord::SkippedDestination},
    {"qc", TRtfWord::Qc},
    {"qj", TRtfWord::Qj},
    {"ql", TRtfWord::Ql},
    {"qmspace", TRtfWord::Qmspace},
    {"qr", TRtfWord::Qr},
    {"rdblquote", TRtfWord::Rdblquote},
    {"red", TRtfWord::Red},
    {"revtbl", TRtfWord::SkippedDestination},
    {"ri", TRtfWord::Ri},
    {"row", TRtfWord::Row},
    {"rquote", TRtfWord::Rquote},
    {"rsidtbl", TRtfWord::SkippedDestination},
    {"rtf", TRtfWord::Rtf},
    {"rxe", TRtfWord::SkippedDestination},
    {"sa", TRtfWord::Sa},
    {"sb", TRtfWord::Sb},
    {"scaps", TRtfWord::Scaps},
    {"sect", TRtfWord::Sect},
    {"shad", TRtfWord::Shad},
    {"shppict", TRtfWord::Shppict, true},
    {"sl", TRtfWord::Sl},
    {"slmult", TRtfWord::Slmult},
    {"softline", TRtfWord::Softline},
    {"strike", TRtfWord::Strike},
    {"stylesheet", TRtfWord::SkippedDestination},
    {"sub", TRtfWord::Sub},
    {"super", TRtfWord::Super},
    {"tab", TRtfWord::Tab},
    {"tb", TRtfWord::Tb},
    {"tc", TRtfWord::SkippedDestination},
    {"themedata", TRtfWord::SkippedDestination},
    {"tldot", TRtfWord::Tldot},
    {"tlhyph", TRtfWord::Tlhyph},
    {"tlth", TRtfWord::Tlth},
    {"tlul", TRtfWord::Tlul},
    {"tqc", TRtfWord::Tqc},
    {"tqdec", TRtfWord::Tqdec},
    {"tqr", TRtfWord::Tqr},
    {"trgaph", TRtfWord::Trgaph},
    {"trleft", TRtfWord::Trleft},
    {"trowd", TRtfWord::Trowd},
    {"trpaddl", TRtfWord::Trpaddl},
    {"tx", TRtfWord::Tx},
    {"u", TRtfWord::U},
    {"uc", TRtfWord::Uc},
    {"ul", TRtfWord::Ul},
    {"uld", TRtfWord::Uld},
    {"uldash", TRtfWord::Uldash},
    {"uldashd", TRtfWord::Uldashd},
    {"uldashdd", TRtfWord::Uldashdd},
    {"uldb", TRtfWord::Uldb},
    {"ulnone", TRtfWord::Ulnone},
    {"ulth", TRtfWord::Ulth},
    {"ulw", TRtfWord::Ulw},
    {"ulwave", TRtfWord::Ulwave},
    {"up", TRtfWord::Up},
    {"v", TRtfWord::V},
    {"wbitmap", TRtfWord::OtherPictureFormat},
    {"wmetafile", TRtfWord::Wmetafile},
    {"xe", TRtfWord::SkippedDestination},
});

// FindRtfKeyword's binary search depends on this order, and an entry out of place could hide names
// from it, so the build stops instead. A name that begins another one comes first: "pn" before
// "pndec", "ul" before "uld".
static_assert(std::is_sorted(RtfKeywords.begin(), RtfKeywords.end(),
                             [](const TRtfKeyword& a, const TRtfKeyword& b) { return a.Name < b.Name; }),
              "the keyword table must stay sorted by name");
// The sort check lets equal neighbours pass, hence this second one. In a sorted table equal names
// stand side by side, so comparing neighbours finds every duplicate; the later entry of a pair
// could never be returned.
static_assert(std::adjacent_find(RtfKeywords.begin(), RtfKeywords.end(),
                                 [](const TRtfKeyword& a, const TRtfKeyword& b) {
                                     return a.Name == b.Name;
                                 }) == RtfKeywords.end(),
              "a control word stands once in the keyword table");

// Has static storage because FindRtfKeyword returns a reference to it.
constexpr TRtfKeyword RtfUnknownKeyword{};

} // namespace

// The name must match a whole entry, case included: "Par" is not "par". The result refers to
// constant data that lasts as long as the program, so callers may keep the reference, and a failed
// lookup needs no null check.
const TRtfKeyword& FindRtfKeyword(std::string_view name) {
    const auto it = std::lower_bound(RtfKeywords.begin(), RtfKeywords.end(), name,
                                     [](const TRtfKeyword& k, std::string_view n) { return k.Name < n; });
    // The search stops at the first entry not below the name, which need not be a match: "parx"
    // lands on "pich" and is turned down by the comparison. A name after "xe" gives end(), which
    // has to be ruled out before the entry is read.
    return it != RtfKeywords.end() && it->Name == name ? *it : RtfUnknownKeyword;
}

// Expects pos on the first letter of the name; with no letter there the name is empty. From "fs24
// Text" it yields the name "fs" and the number 24, and leaves pos on the "T". The name is a view
// into the bytes, so it holds only while they live unchanged.
TRtfControlWord ScanRtfControlWord(const QByteArray& bytes, qsizetype& pos) {
    const qsizetype start = pos;
    // The size is tested before the byte is read, so a word may end with the text. A run of
    // letters beyond the limit is cut there, and pos stays on the next letter.
    while (pos < bytes.size() && pos - start < RtfMaxWordLetters && IsRtfLetter(bytes[pos]))
        ++pos;
    TRtfControlWord word;
    word.Name = std::string_view(bytes.constData() + start, size_t(pos - start));
    bool negative = false;
    if (pos < bytes.size() && bytes[pos] == '-') {
        negative = true;
        ++pos;
    }
    int64_t param = 0;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        // Tells "b0" from a bare "b", since the number is 0 for both.
        word.HasParam = true;
        // Capping at every step keeps the next multiplication within 64 bits however many digits
        // follow: 99999999999 ends as 2147483647. The surplus digits are still consumed, so they
        // don't turn up as text.
        param = std::min<int64_t>(param * 10 + (bytes[pos] - '0'), INT32_MAX);
        ++pos;
    }
    // With the cap above, the lowest value is -2147483647, so the cast to int loses nothing.
    word.Param = int(negative ? -param : param);
    // One space after a word is its delimiter and not text. A second space stays in place for the
    // caller.
    if (pos < bytes.size() && bytes[pos] == ' ') ++pos;
    return word;
}

// Turns the number given with binary data into a count that can be read from pos. With 10 bytes
// left, 500 becomes 10 and -3 becomes 0.
qsizetype RtfBinaryCount(const QByteArray& bytes, qsizetype pos, int param) {
    // The inner max covers a pos beyond the end: std::clamp is undefined when its upper bound lies
    // below the lower one.
    return std::clamp<qsizetype>(param, 0, std::max<qsizetype>(0, bytes.size() - pos));
}
