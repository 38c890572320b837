/*
 * Copies, writes and reads a symbol image, a memory stream that also carries its bounding
 * rectangle; the reader takes the fields in the order the writer puts them, so the two must change
 * together.
 */
#include "ImmagineSimbolo.h"

#include "StreamUtil.h"

std::unique_ptr<TMSImmagine> TMSImmagine::Clone() const {
    auto image = std::make_unique<TMSImmagine>();
    image->Left = Left;
    image->Top = Top;
    image->Right = Right;
    image->Bottom = Bottom;
    image->Bytes() = Bytes();
    return image;
}

void TMSImmagine::SaveToStream(TStream& stream) {
    StreamUtil::WriteHeader(stream, QStringLiteral("TMSImmagine"));
    StreamUtil::WriteTaggedInt(3, stream, Left, 4);
    StreamUtil::WriteTaggedInt(4, stream, Top, 4);
    StreamUtil::WriteTaggedInt(5, stream, Right, 4);
    StreamUtil::WriteTaggedInt(6, stream, Bottom, 4);
    StreamUtil::WriteTaggedStream(7, stream, *this);
    // Saving leaves the image at position 0, whatever its position was before.
    SetPosition(0);
}

std::unique_ptr<TMSImmagine> TMSImmagine::LoadFromStream(TStream& stream) {
    if (StreamUtil::ReadHeaderName(stream) != QLatin1String("TMSImmagine")) throw EStreamError();
    auto image = std::make_unique<TMSImmagine>();
    image->Left = StreamUtil::ReadTaggedInt(3, stream, 4);
    image->Top = StreamUtil::ReadTaggedInt(4, stream, 4);
    image->Right = StreamUtil::ReadTaggedInt(5, stream, 4);
    image->Bottom = StreamUtil::ReadTaggedInt(6, stream, 4);
    // If the read raises here, the half-filled image is destroyed and the caller gets none.
    StreamUtil::ReadTaggedStream(7, stream, *image);
    image->SetPosition(0);
    return image;
}
