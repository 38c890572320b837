// libFuzzer target: arbitrary bytes as a Windows metafile. Reading either refuses them with
// the metafile's error or turns them into an enhanced picture that loads again from its own
// bytes and plays onto an image (into a box, and mirrored) without crashing, hanging or
// growing without bound.

#include "Metafile.h"
#include "MetafileInternal.h"
#include "OndaError.h"
#include "GuiFuzzStart.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs that do not begin as a Windows metafile are the enhanced target's.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!MetafileInternal::IsWindowsMetafile(bytes)) return 0;
    TMetafile metafile;
    try {
        metafile.LoadFromBytes(bytes);
    } catch (const EOndaError&) {
        return 0;
    }
    if (metafile.Records().size() != metafile.Header().Records ||
        metafile.Bytes().size() > TMetafile::MaxBytes)
        std::abort();
    TMetafile again;
    again.LoadFromBytes(metafile.SaveToBytes());
    if (again.Bytes() != metafile.Bytes()) std::abort();

    TImageCanvas image(48, 48);
    metafile.Draw(image, 0, 0, 48, 48);
    metafile.Draw(image, 40, 44, 4, 2);
    if (image.InPath() || !image.WorldTransform().isIdentity()) std::abort();
    QCoreApplication::processEvents();
    return 0;
}
