#pragma once
// The control words that the RTF reader and the picture reader act on, in one table sorted by
// name and searched by halves, and the scanning of a control word with its parameter, which
// every reader of RTF bytes shares.

#include <QByteArray>
#include <cstdint>
#include <string_view>

enum class TRtfWord : uint8_t {
    Unknown,
    // A destination whose content is never text of the document.
    SkippedDestination,
    Animtext,
    Ansicpg,
    B,
    Bin,
    Blue,
    Brdrnone,
    Brdrw,
    Bullet,
    Caps,
    Cb,
    Cell,
    Cellx,
    Cf,
    Clbrdrb,
    Clbrdrl,
    Clbrdrr,
    Clbrdrt,
    Clcbpat,
    Clshdng,
    Colortbl,
    Column,
    Deff,
    Deftab,
    Dn,
    Embo,
    Emdash,
    Emspace,
    Endash,
    Enspace,
    Expnd,
    Expndtw,
    F,
    Fcharset,
    Fi,
    Field,
    Fldinst,
    Fldrslt,
    Fonttbl,
    Fprq,
    Fs,
    Green,
    Highlight,
    I,
    Ilvl,
    Impr,
    Intbl,
    Itap,
    Kerning,
    Lang,
    Lbr,
    Ldblquote,
    Levelnfc,
    Levelnfcn,
    Levelnumbers,
    Levelstartat,
    Leveltext,
    Li,
    Line,
    List,
    Listid,
    Listlevel,
    Listoverridetable,
    Listtable,
    Listtext,
    Lquote,
    Ls,
    Nestcell,
    Nestrow,
    Nesttableprops,
    Nosupersub,
    Object,
    Outl,
    Page,
    Par,
    Pard,
    Pict,
    Plain,
    Pn,
    Pndec,
    Pnlcltr,
    Pnlcrm,
    Pnlvlblt,
    Pnlvlbody,
    Pnlvlcont,
    Pnstart,
    Pntext,
    Pnucltr,
    Pnucrm,
    Qc,
    Qj,
    Ql,
    Qmspace,
    Qr,
    Rdblquote,
    Red,
    Ri,
    Row,
    Rquote,
    Rtf,
    Sa,
    Sb,
    Scaps,
    Sect,
    Shad,
    Shppict,
    Sl,
    Slmult,
    Softline,
    Strike,
    Sub,
    Super,
    Tab,
    Tb,
    Tldot,
    Tlhyph,
    Tlth,
    Tlul,
    Tqc,
    Tqdec,
    Tqr,
    Trgaph,
    Trleft,
    Trowd,
    Trpaddl,
    Tx,
    U,
    Uc,
    Ul,
    Uld,
    Uldash,
    Uldashd,
    Uldashdd,
    Uldb,
    Ulnone,
    Ulth,
    Ulw,
    Ulwave,
    Up,
    V,
    // Words of a picture group: its format and its sizes.
    Emfblip,
    Jpegblip,
    Pngblip,
    Wmetafile,
    OtherPictureFormat,
    Pich,
    Pichgoal,
    Picscalex,
    Picscaley,
    Picw,
    Picwgoal,
};

struct TRtfKeyword {
    std::string_view Name;
    TRtfWord Word = TRtfWord::Unknown;
    // A destination after \* that the reader reads (every other one is skipped).
    bool StarDestination = false;
};

// The entry of a control word (without its backslash and parameter); the entry of an unknown
// word has TRtfWord::Unknown.
const TRtfKeyword& FindRtfKeyword(std::string_view name);

// A control word as the bytes hold it: its letters (at most RtfMaxWordLetters, the rest are
// text), whether digits follow and their value (negative after "-", bounded to 32 bits).
struct TRtfControlWord {
    std::string_view Name;
    bool HasParam = false;
    int Param = 0;
};
inline constexpr int RtfMaxWordLetters = 32;

// Whether a byte is a letter of a control word.
constexpr bool IsRtfLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Scans the control word whose first letter stands at pos (just after the backslash) and the
// space that ends it; pos moves past them. The name views the bytes.
TRtfControlWord ScanRtfControlWord(const QByteArray& bytes, qsizetype& pos);

// The bytes a \bin word's data takes from pos on: its parameter, none when negative, at most
// what is left.
qsizetype RtfBinaryCount(const QByteArray& bytes, qsizetype pos, int param);
