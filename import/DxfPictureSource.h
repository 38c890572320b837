#pragma once
// The DXF picture loader the project calls (TProgetto::LoadDXFPicture): a TdiDXFImage loaded,
// made transparent and recorded as a metafile.

#include "DxfPictureLoader.h"

class TdiDXFPictureLoader : public TDxfPictureLoader {
public:
    std::unique_ptr<TMetafile> LoadDxfAsMetafile(const QString& fileName, int maxSize) override;
};
