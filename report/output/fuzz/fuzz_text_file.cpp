// libFuzzer target: arbitrary bytes as a report archive whose pages go to the text file devices
// (each file type, and the report text file on a grid from the font and on a fixed one). The
// devices open no file (OpenFileOnStart off) but lay every page out as they would write it:
// pages of any places, sizes, save numbers and lengths are refused with the engine's error or
// laid out, without crashing, hanging or growing without bound.

#include "Archive.h"
#include "ObjectStream.h"
#include "Printer.h"
#include "TextFileDevice.h"

#include "GuiFuzzStart.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>

namespace {

class TFuzzTextArchiveReader : public TrpCustomArchiveReader {
public:
    TFuzzTextArchiveReader(const TrpPrinterList& printers, QByteArray bytes)
        : TrpCustomArchiveReader(printers), FBytes(std::move(bytes)) {}

protected:
    std::unique_ptr<TStream> GetArchiveStream() override { return std::make_unique<TMemoryStream>(FBytes); }

private:
    QByteArray FBytes;
};

void FuzzTextDevice(TrpCustomArchiveReader& reader, TrpFileDevice& device) {
    device.OpenFileOnStart = false;
    device.SetPublisher(&reader.Publisher());
    try {
        device.RequestPages();
    } catch (const EOndaError&) {
    }
    device.SetPublisher(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    RegisterReportOutputReflection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TrpNoPrinterList printers;
    TFuzzTextArchiveReader reader(printers,
                                  QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        reader.OpenArchive();
    } catch (const EOndaError&) {
        return 0;
    }
    for (TrpFileType type : {ftComma, ftTab, ftFixedLength, ftCustom}) {
        TrpTextFileDevice device;
        device.SetFileType(type);
        int fields = 0;
        device.OnSaveField = [&fields](TrpTextFileDevice*, TrpCommunicator*, QString&) { ++fields; };
        FuzzTextDevice(reader, device);
    }
    for (bool fromFont : {true, false}) {
        TrpReportTextFileDevice device;
        device.GridFromFont = fromFont;
        device.CharactersPerLine = 132;
        FuzzTextDevice(reader, device);
    }
    return 0;
}
