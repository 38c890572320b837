#pragma once
// A drawing listed as text: the document values, guides, layers, figures (group members
// indented; a record of a class no drawing makes by that class) and bindings.

#include <QString>
#include <QTextStream>

class TFigure;
class TPCDrawing;

void DumpDrawing(const TPCDrawing& drawing, QTextStream& out);
// One figure's line (and its members'), each line begun with the indent.
void DumpDrawingFigure(const TPCDrawing& drawing, TFigure& f, const QString& indent, QTextStream& out);
