#pragma once
// The text form of the component stream: the same objects and values as the binary form, for
// people to read and edit.
//
//   object TrpPage                       (or "object Name: Class"; "inherited", "inline" for
//     AbsolutePageNo = 3                  the filer flags, "[N]" after the class for the child
//     Text = 'It''s '#8364' 5'            position)
//     PrintDateTime = 46005.5d           reals always with "." (whatever the locale), suffix s
//     Font.Style = [fsBold, fsItalic]    single, c currency, d date; INF, -INF, NAN
//     Lines = ('one' 'two')              lists; <item ... end> collections; {hex} binary;
//     object TrpDrawText                 W'...' a wide text; identifiers, True, False, nil
//       ...
//     end
//   end
//
// Texts are quoted with '' for a quote inside; characters outside printable ASCII are written as
// #N (the UTF-16 code unit). Reading raises EComponentStreamError naming the line for a bad
// keyword, string, number or nesting beyond TComponentReader::MaxNesting.

#include "ComponentStream.h"

#include <QString>

QString ComponentObjectToText(const TStreamObject& object);
TStreamObject ComponentObjectFromText(const QString& text);
