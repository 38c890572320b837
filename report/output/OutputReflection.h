#pragma once
// The reflection of the output's classes: their tables (pages, printer set-ups, fonts, pens,
// brushes, draw commands, the outline's nodes), their places in the component stream and the
// output's enumeration types.

#include "ComponentStream.h"

class TrpPicture;

// Registers them once; called at start-up after RegisterReportBaseReflection (which it calls
// when that has not run yet).
void RegisterReportOutputReflection();

// A picture as its file's bytes, the stored form the output's and the model's tables share (an
// empty one not stored). Reading raises EConvertError for a value of another form.
TStreamValue PictureToStream(const TrpPicture& picture);
void PictureFromStream(TrpPicture& picture, const TStreamValue& value);
