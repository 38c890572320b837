// A DB image's picture field with any bytes: the first byte picks the graphic type (0 Bitmap,
// 1 MetaFile, 2 Icon, 3 JPEG, then again), the rest is the field's content. The picture is read or left
// empty, never a crash, a hang or an unbounded allocation; a picture read is drawn into a
// small canvas (a metafile played through its records, a raster scaled).
#include "Canvas.h"
#include "Image.h"
#include "JITPipeline.h"
#include "Picture.h"
#include "GuiFuzzStart.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const QString types[] = {QStringLiteral("Bitmap"), QStringLiteral("MetaFile"),
                                    QStringLiteral("Icon"), QStringLiteral("JPEG")};
    const QString& type = types[data[0] % 4];
    const QByteArray blob(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    TrpOwner form;
    TrpJITPipeline pipeline(&form);
    pipeline.DefineField(QStringLiteral("Picture"), dtBLOB, 0);
    pipeline.SetRecordCount(1);
    pipeline.OnGetFieldAsPicture = [&](const QString&) { return blob; };
    pipeline.Open();
    TrpDBImage image(&form);
    image.SetGraphicType(type);
    image.SetDataPipeline(&pipeline);
    image.SetDataField(QStringLiteral("Picture"));
    const TrpPicture& picture = image.Picture();
    if (!picture.Empty()) {
        TImageCanvas canvas(48, 32);
        picture.Draw(canvas, 0, 0, 48, 32);
        picture.Draw(canvas, 47, 31, 0, 0);
    }
    return 0;
}
