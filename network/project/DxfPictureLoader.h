#pragma once
// How the project turns a DXF file into a picture for a sheet. The DXF picture lives above the
// network model (import/); it implements this, and whoever hosts a project (the program, the
// tool, the tests) hands one to it through TProjectHost.

#include <QString>
#include <memory>

class TMetafile;

class TDxfPictureLoader {
public:
    virtual ~TDxfPictureLoader() = default;
    // The drawing of the file as a transparent metafile whose longer side is maxSize hundredths
    // of a millimetre; EOndaError with the reason for a file that cannot be read or holds
    // nothing to draw.
    virtual std::unique_ptr<TMetafile> LoadDxfAsMetafile(const QString& fileName, int maxSize) = 0;
};
