// libFuzzer target: arbitrary bytes as a report archive whose pages go to the text file devices
// (each file type, and the report text file on a grid from the font and on a fixed one). The
// devices open no file (OpenFileOnStart off) but lay every page out as they would write it:
// pages of any places, sizes, save numbers and lengths are refused with the engine's error or
// laid out, without crashing, hanging or growing without bound.

#include "FuzzArchiveReader.h"
#include "ObjectStream.h"
#include "Printer.h"
#include "TextFileDevice.h"

#include "GuiFuzzStart.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>

namespace {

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
    StartArchiveFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<TFuzzArchiveReader> opened = OpenFuzzArchive(data, size);
    if (!opened) return 0;
    TFuzzArchiveReader& reader = *opened;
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
