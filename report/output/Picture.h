#pragma once
// The picture of a report component or draw command: one graphic of the platform (a raster
// TBitmapGraphic, a TMetafile), shared and never changed once made, so copying a picture is
// cheap and a draw command's copy cannot change under the page that holds it. Changing the
// picture (SetGraphic, Assign, Clear, loading) puts a new graphic in and fires OnChange.
//
// Sizes count in screen pixels at TMetafile::ScreenPixelsPerInch (96): a raster's pixels, a
// metafile's frame at that resolution.
//
// The graphic type registry (one per program) names the kinds of graphic a picture is read
// as: "Bitmap", "MetaFile", "Icon" and "JPEG". Each entry makes a graphic from the bytes of a
// file of its kind; bad bytes raise EOndaError.

#include "Canvas.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TrpPicture {
public:
    // The largest picture file read (a metafile's own limit; raster readers refuse sooner).
    static constexpr int64_t MaxFileBytes = int64_t(256) << 20;

    TrpPicture() = default;
    explicit TrpPicture(std::shared_ptr<const TGraphic> graphic) : FGraphic(std::move(graphic)) {}
    // A raster picture of the image (none for a null image).
    static TrpPicture FromImage(const QImage& image);
    // A copy shares the graphic; the change event stays with the original.
    TrpPicture(const TrpPicture& other) : FGraphic(other.FGraphic) {}
    TrpPicture& operator=(const TrpPicture& other) {
        Assign(other);
        return *this;
    }

    const TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::shared_ptr<const TGraphic> graphic);
    // Takes the other picture's graphic (shared).
    void Assign(const TrpPicture& source);
    void Clear();
    // No graphic, or one without width or height.
    bool Empty() const { return !FGraphic || FGraphic->Empty(); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    bool IsMetafile() const;
    // Stretches the picture into the box, right and bottom excluded; nothing when empty.
    void Draw(TCanvas& canvas, int left, int top, int right, int bottom) const;

    // Reads the picture by its content (BytesGraphicType). Bad bytes, an unknown kind or a file
    // that cannot be read (no regular file, larger than MaxFileBytes) raise EOndaError and
    // leave the picture as it was.
    void LoadFromBytes(const QByteArray& bytes);
    void LoadFromFile(const QString& path);

    std::function<void()> OnChange;

private:
    void Changed();

    std::shared_ptr<const TGraphic> FGraphic;
};

// The largest picture of an icon file, with its transparency.
class TIconGraphic : public TBitmapGraphic {
public:
    // EOndaError when the bytes are no icon within the limits.
    explicit TIconGraphic(const QByteArray& bytes);
};

// The picture of a JPEG file.
class TJpegGraphic : public TBitmapGraphic {
public:
    // EOndaError when the bytes are no JPEG picture within the limits.
    explicit TJpegGraphic(const QByteArray& bytes);
};

// Makes the graphic of a file's bytes; EOndaError when they are no picture of its kind.
using TrpGraphicLoader = std::function<std::shared_ptr<const TGraphic>(const QByteArray& bytes)>;

// Adds the kind, or gives an existing name (in any case) the new loader.
void rpRegisterGraphicType(const QString& name, TrpGraphicLoader loader);
// The registered names, sorted without regard to case.
QStringList rpGraphicTypeNames();
// The registered spelling of the name (found without regard to case); empty when unknown.
QString rpFindGraphicType(const QString& name);
// The graphic of the bytes read as the named kind; EOndaError for an unknown kind or bad bytes.
std::shared_ptr<const TGraphic> rpLoadGraphic(const QString& typeName, const QByteArray& bytes);
// The registry name of the kind the bytes begin like; empty when they are like none.
QString BytesGraphicType(const QByteArray& bytes);
