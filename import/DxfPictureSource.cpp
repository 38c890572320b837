/*
 * Records a DXF file as a metafile without white fill; an empty drawing throws.
 */
#include "DxfPictureSource.h"

#include "DxfImage.h"

std::unique_ptr<TMetafile> TdiDXFPictureLoader::LoadDxfAsMetafile(const QString& fileName, int maxSize) {
    TdiDXFImage image;
    image.LoadFromFile(fileName);
    image.Transparent = true;
    return image.ToMetafile(maxSize);
}
