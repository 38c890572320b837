#pragma once
// What the metafile's loader, recorder and player share (not part of the library's interface).

#include "Metafile.h"

#include <QByteArray>
#include <QString>

namespace MetafileInternal {

// The reference device of our recordings: a screen of 1920 x 1440 pixels at 96 pixels per
// inch, which is 508 x 381 millimetres exactly.
constexpr int ReferenceWidthPixels = 1920;
constexpr int ReferenceHeightPixels = 1440;
constexpr int ReferenceWidthMM = 508;
constexpr int ReferenceHeightMM = 381;

// The header record our recorder writes (with the micrometre field, no description).
QByteArray BuildHeader(const TRectL& bounds, const TRectL& frame, uint32_t bytes, uint32_t records,
                       uint16_t handles);
// The end record (no palette).
QByteArray BuildEof();

// Why a record cannot be played safely, or an empty text when it can: fixed parts present,
// counts and offsets inside the record, object indexes inside the object table.
QString CheckRecord(const TMetafileRecordView& record, uint16_t handles);

// Whether the bytes begin as a Windows metafile does (with or without a placeable header).
bool IsWindowsMetafile(const QByteArray& bytes);
// The enhanced metafile that draws what the Windows metafile draws; EOndaError when the bytes
// are no Windows metafile or a damaged one.
QByteArray WmfToEmf(const QByteArray& wmf);

// Plays the metafile (see TMetafile::Draw).
void Play(const TMetafile& metafile, TCanvas& canvas, int left, int top, int right, int bottom);

} // namespace MetafileInternal
