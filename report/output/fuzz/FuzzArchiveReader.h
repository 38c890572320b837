#pragma once
// The archive reader of the fuzz targets: its archive is the fuzzer's bytes, held in memory.

#include "Archive.h"
#include "OutputReflection.h"
#include "Printer.h"

#include "GuiFuzzStart.h"

#include "Stream.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

class TFuzzArchiveReader : public TrpCustomArchiveReader {
public:
    TFuzzArchiveReader(const TrpPrinterList& printers, const uint8_t* data, size_t size)
        : TrpCustomArchiveReader(printers),
          FBytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

protected:
    std::unique_ptr<TStream> GetArchiveStream() override { return std::make_unique<TMemoryStream>(FBytes); }

private:
    QByteArray FBytes;
};

// The start of an archive's fuzz target: Qt's GUI application, the output's reflection.
inline void StartArchiveFuzzing(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    RegisterReportOutputReflection();
}

// The reader over the bytes with its archive prepared for a print (opened, its first page's
// printer set-up taken); null when the archive is refused.
inline std::unique_ptr<TFuzzArchiveReader> OpenFuzzArchive(const uint8_t* data, size_t size) {
    static const TrpNoPrinterList printers;
    auto reader = std::make_unique<TFuzzArchiveReader>(printers, data, size);
    try {
        reader->PrepareArchive();
    } catch (const EOndaError&) {
        return nullptr;
    }
    return reader;
}
