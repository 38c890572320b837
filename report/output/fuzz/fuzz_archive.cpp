// libFuzzer target: arbitrary bytes as a report archive. Preparing it for a print (opening it and
// taking its first page's printer set-up) either refuses them with the
// archive's or the stream's error or gives pages; every page the index names is read (or refused)
// and the whole archive is published to a dump device, without crashing, hanging or growing
// without bound.

#include "Archive.h"
#include "DumpDevice.h"
#include "ObjectStream.h"
#include "Printer.h"
#include "ReportVariant.h"

#include "GuiFuzzStart.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzArchiveReader : public TrpCustomArchiveReader {
public:
    TFuzzArchiveReader(const TrpPrinterList& printers, QByteArray bytes)
        : TrpCustomArchiveReader(printers), FBytes(std::move(bytes)) {}

protected:
    std::unique_ptr<TStream> GetArchiveStream() override { return std::make_unique<TMemoryStream>(FBytes); }

private:
    QByteArray FBytes;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    RegisterReportOutputReflection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TrpNoPrinterList printers;
    TFuzzArchiveReader reader(printers,
                              QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        reader.PrepareArchive();
    } catch (const EOndaError&) {
        return 0;
    }
    for (int k = 1; k <= reader.ArchivePageCount(); ++k) {
        try {
            (void)reader.ReadArchivePage(k);
        } catch (const EOndaError&) {
        }
    }
    TrpDumpDevice dump;
    dump.SetPublisher(&reader.Publisher());
    try {
        dump.RequestPages();
    } catch (const EOndaError&) {
    }
    return 0;
}
