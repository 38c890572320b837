/*
 * Holds a picture as a shared, unchanging graphic and finds the right reader for a file's bytes.
 * Loading runs from the leading bytes to a kind name, from there through the registry to a loader,
 * and ends in SetGraphic, through which all replacements pass. The registry is shared by the whole
 * program and guarded by one mutex.
 */
#include "Picture.h"

#include "BmpImage.h"
#include "FileAccess.h"
#include "IcoImage.h"
#include "JpegImage.h"
#include "Metafile.h"
#include "OndaError.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <utility>
#include <vector>

// ---- TrpPicture

TrpPicture TrpPicture::FromImage(const QImage& image) {
    if (image.isNull()) return TrpPicture();
    return TrpPicture(std::make_shared<const TBitmapGraphic>(image));
}

// The graphic is in place before the event fires, so a handler sees the new picture. The event
// fires even when the same graphic is set again.
void TrpPicture::SetGraphic(std::shared_ptr<const TGraphic> graphic) {
    FGraphic = std::move(graphic);
    Changed();
}

void TrpPicture::Assign(const TrpPicture& source) {
    SetGraphic(source.FGraphic);
}

void TrpPicture::Clear() {
    SetGraphic(nullptr);
}

bool TrpPicture::IsMetafile() const {
    // The cast gives null for a null pointer, so a picture without a graphic is no metafile.
    return dynamic_cast<const TMetafile*>(FGraphic.get()) != nullptr;
}

void TrpPicture::Draw(TCanvas& canvas, int left, int top, int right, int bottom) const {
    if (!Empty()) FGraphic->Draw(canvas, left, top, right, bottom);
}

void TrpPicture::LoadFromBytes(const QByteArray& bytes) {
    const QString type = BytesGraphicType(bytes);
    if (type.isEmpty()) throw EOndaError(QStringLiteral("The picture cannot be read: it is of no known kind."));
    // The loader finishes before SetGraphic is entered; if it throws, neither the graphic changes
    // nor the event fires.
    SetGraphic(rpLoadGraphic(type, bytes));
}

void TrpPicture::LoadFromFile(const QString& path) {
    LoadFromBytes(ReadWholeFile(path, MaxFileBytes));
}

void TrpPicture::Changed() {
    if (OnChange) OnChange();
}

// Decoding happens while the base is built, so bytes that fail to decode leave no half-made
// graphic.
TIconGraphic::TIconGraphic(const QByteArray& bytes) : TBitmapGraphic(Ico::Decode(bytes)) {}

TJpegGraphic::TJpegGraphic(const QByteArray& bytes) : TBitmapGraphic(Jpeg::Decode(bytes)) {}

// ---- The graphic type registry

namespace {

struct TGraphicTypes {
    QMutex Lock;
    // Sorted by name without regard to case.
    std::vector<std::pair<QString, TrpGraphicLoader>> Entries;
};

std::shared_ptr<const TGraphic> LoadBitmap(const QByteArray& bytes) {
    return std::make_shared<const TBitmapGraphic>(Bmp::Decode(bytes));
}

std::shared_ptr<const TGraphic> LoadMetafile(const QByteArray& bytes) {
    // Filled while still mutable; callers get it as a pointer to const.
    auto metafile = std::make_shared<TMetafile>();
    metafile->LoadFromBytes(bytes);
    return metafile;
}

// Takes no lock itself; the caller holds it, except while the registry is being built. An existing
// entry keeps its spelling: inserting "bitmap" replaces the loader of "Bitmap".
void Insert(TGraphicTypes& types, const QString& name, TrpGraphicLoader loader) {
    auto& entries = types.Entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), name, [](const auto& entry, const QString& key) {
        return entry.first.compare(key, Qt::CaseInsensitive) < 0;
    });
    if (at != entries.end() && at->first.compare(name, Qt::CaseInsensitive) == 0)
        at->second = std::move(loader);
    else
        entries.insert(at, {name, std::move(loader)});
}

TGraphicTypes& GraphicTypes() {
    // The language lets one thread run this initialiser while others wait. The object is never
    // deleted, so it can still be used while other statics are destroyed at exit.
    static TGraphicTypes* types = [] {
        auto* made = new TGraphicTypes;
        Insert(*made, QStringLiteral("Bitmap"), LoadBitmap);
        Insert(*made, QStringLiteral("MetaFile"), LoadMetafile);
        Insert(*made, QStringLiteral("Icon"), [](const QByteArray& bytes) { return std::make_shared<const TIconGraphic>(bytes); });
        Insert(*made, QStringLiteral("JPEG"), [](const QByteArray& bytes) { return std::make_shared<const TJpegGraphic>(bytes); });
        return made;
    }();
    return *types;
}

// The pointer leads into the vector, where an insertion may move entries, so it may be used only
// while the caller holds the lock.
const std::pair<QString, TrpGraphicLoader>* Find(const TGraphicTypes& types, const QString& name) {
    for (const auto& entry : types.Entries)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return &entry;
    return nullptr;
}

} // namespace

void rpRegisterGraphicType(const QString& name, TrpGraphicLoader loader) {
    // Keeps empty loaders out, so that rpLoadGraphic can take an empty one to mean an unknown
    // name.
    if (name.isEmpty() || !loader) return;
    TGraphicTypes& types = GraphicTypes();
    QMutexLocker locker(&types.Lock);
    Insert(types, name, std::move(loader));
}

QStringList rpGraphicTypeNames() {
    TGraphicTypes& types = GraphicTypes();
    QMutexLocker locker(&types.Lock);
    QStringList names;
    for (const auto& entry : types.Entries) names << entry.first;
    return names;
}

QString rpFindGraphicType(const QString& name) {
    TGraphicTypes& types = GraphicTypes();
    QMutexLocker locker(&types.Lock);
    const auto* entry = Find(types, name);
    return entry ? entry->first : QString();
}

std::shared_ptr<const TGraphic> rpLoadGraphic(const QString& typeName, const QByteArray& bytes) {
    // The loader is copied under the lock and called after its release. A slow decode then blocks
    // no other thread, and a loader may itself call the registry without a deadlock.
    TrpGraphicLoader loader;
    {
        TGraphicTypes& types = GraphicTypes();
        QMutexLocker locker(&types.Lock);
        if (const auto* entry = Find(types, typeName)) loader = entry->second;
    }
    if (!loader) throw EOndaError(QStringLiteral("\"%1\" is no kind of picture.").arg(typeName));
    std::shared_ptr<const TGraphic> graphic = loader(bytes);
    // A registered loader may return null instead of throwing; callers get an exception either
    // way.
    if (!graphic) throw EOndaError(QStringLiteral("The picture cannot be read."));
    return graphic;
}

QString BytesGraphicType(const QByteArray& bytes) {
    // Past the end this gives -1, which equals no byte value, so short input fails the tests
    // without a length check. The cast keeps 0xFF at 255 where char is signed.
    const auto u8 = [&](int at) { return bytes.size() > at ? uint8_t(bytes[at]) : -1; };
    if (u8(0) == 'B' && u8(1) == 'M') return QStringLiteral("Bitmap");
    if (TMetafile::LooksLikeMetafile(bytes)) return QStringLiteral("MetaFile");
    if (u8(0) == 0 && u8(1) == 0 && u8(2) == 1 && u8(3) == 0) return QStringLiteral("Icon");
    if (u8(0) == 0xFF && u8(1) == 0xD8 && u8(2) == 0xFF) return QStringLiteral("JPEG");
    return {};
}
