// libFuzzer target: arbitrary bytes as a report archive. Preparing it for a print (opening it and
// taking its first page's printer set-up) either refuses them with the
// archive's or the stream's error or gives pages; every page the index names is read (or refused)
// and the whole archive is published to a dump device, without crashing, hanging or growing
// without bound.

#include "FuzzArchiveReader.h"
#include "DumpDevice.h"
#include "ObjectStream.h"
#include "Printer.h"
#include "ReportVariant.h"

#include "GuiFuzzStart.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartArchiveFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<TFuzzArchiveReader> opened = OpenFuzzArchive(data, size);
    if (!opened) return 0;
    TFuzzArchiveReader& reader = *opened;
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
