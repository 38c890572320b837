// The tool's page descriptions and page-range texts with any bytes: a description is read or
// refused with an error, never a crash, a hang or an unbounded allocation; a page range keeps
// at most its bound of pages. The first byte chooses: even a description, odd a page range.
#include "OndaError.h"
#include "PageDescription.h"
#include "ReportUtils.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        try {
            const TrpPageDescription description = ReadPageDescription(bytes, QString());
            if (description.Pages.size() > size_t(MaxDescribedPages)) std::abort();
        } catch (const EOndaError&) {
        }
    } else {
        const QStringList pages = ParsePageRangeText(QString::fromUtf8(bytes), (data[0] & 2) != 0);
        if (pages.size() > MaxPageRangePages) std::abort();
    }
    return 0;
}
