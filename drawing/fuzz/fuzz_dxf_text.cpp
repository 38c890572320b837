// Arbitrary bytes as DXF text: read into pairs and sections, or refused with EOndaError. Every
// pair's value decodes as text and number; the cursor walks every section to its end. No crash,
// hang or huge allocation.

#include "DxfText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TDxfText text(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        int64_t checksum = 0;
        for (int i = 0; i < text.PairCount(); ++i) {
            double d = 0;
            int64_t n = 0;
            checksum += TDxfText::ToDouble(text.TrimmedAt(i), d) + TDxfText::ToInteger(text.TrimmedAt(i), n);
            checksum += DecodeDxfSpecialCharacters(text.TextAt(i)).size();
            if (text.LineAt(i) < 1 || text.LineAt(i) > text.LineCount()) std::abort();
        }
        for (const TDxfSectionSpan& s : text.Sections()) {
            if (s.Begin < 0 || s.End > text.PairCount() || s.Begin > s.End + 1) std::abort();
            text.ReturnToMark(s.Begin);
            int steps = 0;
            while (text.Next() && text.Index() < s.End) {
                if (++steps % 7 == 0) {
                    text.PushBack();
                    text.Next();
                }
            }
        }
        if (checksum < 0) std::abort();
    } catch (const EOndaError&) {
    }
    return 0;
}
