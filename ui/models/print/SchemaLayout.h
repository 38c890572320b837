#pragma once
// Where the schematic print puts a sheet's picture on its pages, as pure functions of the
// report's paper and the sheet's work area: fitted to the page, at real size, or tiled over as
// many pages as it takes. Each gives the pieces of one sheet, one page each.
//
// A piece's left and top are millimetres from the paper's left and top margins, its width and
// height hundredths of a millimetre; the title block, when printed, stands at TitleTop (from
// the top margin) under the picture. The usable area keeps 15 mm free from each paper edge.

#include <cstdint>
#include <vector>

// The report's paper, in millimetres; TitleHeight is the title block's height when it is
// printed, else 0.
struct TSchemaPaper {
    double Width = 210;
    double Height = 297;
    double MarginLeft = 6.35;
    double MarginTop = 6.35;
    double MarginRight = 6.35;
    double MarginBottom = 6.35;
    double TitleHeight = 0;
};

// A sheet's work area and its own left and top page margins, in tenths of a millimetre.
struct TSchemaSheet {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LeftMargin = 150;
    int32_t TopMargin = 150;
};

struct TSchemaPiece {
    double Left = 0; // millimetres from the left margin
    double Top = 0;  // millimetres from the top margin
    double Width = 0;  // hundredths of a millimetre
    double Height = 0; // hundredths of a millimetre
    double TitleTop = 0; // millimetres from the top margin
    int Number = 1;
    int Count = 1;
    // Where the whole sheet's picture, at its natural size, starts within the piece's own
    // picture, in millimetres (0 or less): a tile shows the part of the sheet at that offset.
    // A fitted piece (Fit) shows the whole sheet scaled into its size instead.
    double ShiftX = 0;
    double ShiftY = 0;
    bool Fit = true;
    friend bool operator==(const TSchemaPiece&, const TSchemaPiece&) = default;
};

// The top of the title block: the paper's height less 15 mm from either edge (counted from
// the margins) and the title block's height.
double SchemaTitleTop(const TSchemaPaper& paper);
// The sheet scaled to fit the usable area above the title block, its proportions kept, 15 mm
// from the paper's left and top edges.
TSchemaPiece FitSchemaToPage(const TSchemaPaper& paper, const TSchemaSheet& sheet);
// The sheet at its own size at its own margins, cut at the right and bottom of the usable
// area.
TSchemaPiece RealSizeSchema(const TSchemaPaper& paper, const TSchemaSheet& sheet);
// The sheet in tiles, row by row, left to right: the first row and column at the sheet's own
// margins, the others 15 mm from the edges. A paper whose usable width or height is not
// positive would never end the sheet: it is fitted to the page then.
std::vector<TSchemaPiece> TileSchema(const TSchemaPaper& paper, const TSchemaSheet& sheet);
