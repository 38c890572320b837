// Pictures the project makes for its sheets.

#include "DxfPictureLoader.h"
#include "Metafile.h"
#include "Progetto.h"

std::unique_ptr<TMetafile> TProgetto::LoadDXFPicture(const QString& fileName) const {
    constexpr int longerSide = 500000; // hundredths of a millimetre
    TDxfPictureLoader* loader = FHost ? FHost->DxfPictureLoader() : nullptr;
    if (!loader)
        throw EOndaError(QStringLiteral("DXF pictures cannot be loaded: no DXF picture loader is installed"));
    return loader->LoadDxfAsMetafile(fileName, longerSide);
}
