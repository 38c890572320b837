// libFuzzer target: arbitrary bytes as a metafile. Loading either refuses them with the
// metafile's error or takes them whole; a metafile taken plays onto an image (into a box, and
// mirrored) without crashing, hanging or growing without bound, and its records read back.

#include "GuiFuzzStart.h"
#include "Metafile.h"
#include "MetafileInternal.h"
#include "OndaError.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Windows metafiles are converted as they are read: the Windows metafile target's inputs.
    if (MetafileInternal::IsWindowsMetafile(bytes)) return 0;
    TMetafile metafile;
    try {
        metafile.LoadFromBytes(bytes);
    } catch (const EOndaError&) {
        return 0;
    }
    if (metafile.Records().size() != metafile.Header().Records || metafile.Bytes().size() > bytes.size())
        std::abort();
    for (size_t i = 0; i < metafile.Records().size(); ++i)
        if (metafile.RecordView(i).Size() != metafile.Records()[i].Size) std::abort();

    TImageCanvas image(48, 48);
    metafile.Draw(image, 0, 0, 48, 48);
    metafile.Draw(image, 40, 44, 4, 2);
    if (image.InPath() || !image.WorldTransform().isIdentity()) std::abort();

    // The size setters keep the metafile loadable.
    metafile.SetWidth(metafile.Width() / 2 + 1);
    metafile.SetMMHeight(int(std::clamp<int64_t>(int64_t(metafile.MMHeight()) * 2 + 1, 0, INT32_MAX)));
    TMetafile copy;
    copy.LoadFromBytes(metafile.SaveToBytes());
    // The font caches trim themselves on timers, as the program's event loop runs them.
    QCoreApplication::processEvents();
    return 0;
}
