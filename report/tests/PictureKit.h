#pragma once
// Pictures for the tests: a metafile of a given size in screen pixels whose only record is a
// rule across its middle (so a player shows one horizontal stroke), and the bytes of small
// pictures of each kind.

#include "Metafile.h"
#include "MetafileCanvas.h"
#include "Picture.h"

#include <memory>

inline std::shared_ptr<TMetafile> RuledMetafileGraphic(int width, int height) {
    auto metafile = std::make_shared<TMetafile>();
    TMetafileCanvas canvas(*metafile, width, height);
    canvas.Line(0, height / 2, width, height / 2);
    canvas.Close();
    return metafile;
}

inline TrpPicture RuledMetafile(int width, int height) {
    return TrpPicture(RuledMetafileGraphic(width, height));
}
