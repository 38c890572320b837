/*
 * Works out where a sheet's picture goes on paper in one of three ways: scaled to one page, cut at
 * natural size, or split into tiles. The factors of 10 and 100 reconcile paper in millimetres,
 * sheets in tenths and piece sizes in hundredths. TileSchema falls back to FitSchemaToPage when a
 * page leaves no usable room.
 */
#include "SchemaLayout.h"

#include "Geometry.h"

#include <algorithm>

namespace {

// The free border kept from each paper edge, in tenths of a millimetre.
constexpr int32_t Border = 150;

} // namespace

double SchemaTitleTop(const TSchemaPaper& paper) {
    return paper.Height - (15 - paper.MarginTop) - (15 - paper.MarginBottom) - paper.TitleHeight;
}

TSchemaPiece FitSchemaToPage(const TSchemaPaper& paper, const TSchemaSheet& sheet) {
    TSchemaPiece piece;
    // The divisor of at least 1 keeps an empty sheet from dividing by zero.
    const double a = (paper.Width * 10 - 2 * Border) / std::max<int32_t>(sheet.Width, 1);
    const double b = (paper.Height * 10 - 2 * Border - paper.TitleHeight * 10) / std::max<int32_t>(sheet.Height, 1);
    // The smaller ratio fits both ways, and may exceed 1, which enlarges a small sheet. A4 without
    // a title block and a 4200 x 2970 sheet give a = 1800 / 4200 = 0.43 and b = 2670 / 2970 =
    // 0.90, so the piece is 18000 wide (180 mm).
    const double scale = a <= b ? a : b;
    piece.Width = RoundToInt(sheet.Width * 10 * scale);
    piece.Height = RoundToInt(sheet.Height * 10 * scale);
    piece.Left = 15 - paper.MarginLeft;
    piece.Top = 15 - paper.MarginTop;
    piece.TitleTop = SchemaTitleTop(paper);
    return piece;
}

TSchemaPiece RealSizeSchema(const TSchemaPaper& paper, const TSchemaSheet& sheet) {
    TSchemaPiece piece;
    const double availableWidth = (paper.Width - sheet.LeftMargin / 10.0 - 15) * 100;
    const double availableHeight = (paper.Height - sheet.TopMargin / 10.0 - 15 - paper.TitleHeight) * 100;
    // With a left margin of 150 on A4, (210 - 15 - 15) * 100 = 18000 is available, so a 4200 wide
    // sheet (42000) is cut to 18000.
    piece.Width = std::min<double>(sheet.Width * 10.0, RoundToInt(availableWidth));
    piece.Height = std::min<double>(sheet.Height * 10.0, RoundToInt(availableHeight));
    piece.Top = RoundToInt(sheet.TopMargin / 10.0) - paper.MarginTop;
    piece.Left = RoundToInt(sheet.LeftMargin / 10.0) - paper.MarginLeft;
    piece.TitleTop = SchemaTitleTop(paper);
    piece.ShiftX = 0;
    piece.ShiftY = 0;
    piece.Fit = false;
    return piece;
}

std::vector<TSchemaPiece> TileSchema(const TSchemaPaper& paper, const TSchemaSheet& sheet) {
    std::vector<TSchemaPiece> pieces;
    const int32_t paperWidth = RoundToInt(paper.Width * 10);
    const int32_t paperHeight = RoundToInt(paper.Height * 10);
    // Either offset a row or a column may take: the sheet's own margin first, the border after.
    for (const int32_t offset : {sheet.LeftMargin, Border})
        if (paperWidth - offset - Border <= 0) return {FitSchemaToPage(paper, sheet)};
    for (const int32_t offset : {sheet.TopMargin, Border}) {
        const double usable = paperHeight - offset - Border - paper.TitleHeight * 10;
        // Tested after rounding because rows advance by the rounded height: a usable 0.4 would
        // give rows of 0 and the loop below would not end.
        if (RoundToInt(usable) <= 0) return {FitSchemaToPage(paper, sheet)};
    }
    const double titleTop = SchemaTitleTop(paper);
    int32_t remainingHeight = sheet.Height;
    bool firstRow = true;
    // A sheet without height or width yields no pieces at all.
    while (remainingHeight > 0) {
        const int32_t topOffset = firstRow ? sheet.TopMargin : Border;
        const double usableHeight = paperHeight - topOffset - Border - paper.TitleHeight * 10;
        const int32_t rowHeight = remainingHeight > usableHeight ? RoundToInt(usableHeight) : remainingHeight;
        int32_t remainingWidth = sheet.Width;
        bool firstColumn = true;
        while (remainingWidth > 0) {
            const int32_t leftOffset = firstColumn ? sheet.LeftMargin : Border;
            const int32_t usableWidth = paperWidth - leftOffset - Border;
            const int32_t width = std::min(usableWidth, remainingWidth);
            TSchemaPiece piece;
            piece.Fit = false;
            piece.Width = width * 10.0;
            piece.Height = rowHeight * 10.0;
            piece.Top = RoundToInt(topOffset / 10.0) - paper.MarginTop;
            piece.Left = RoundToInt(leftOffset / 10.0) - paper.MarginLeft;
            // Minus what earlier columns have shown: a 4200 wide sheet on A4 with margin 150 gives
            // widths 1800, 1800 and 600 at shifts 0, -180 and -360 mm.
            piece.ShiftX = (remainingWidth - sheet.Width) / 10.0;
            piece.ShiftY = (remainingHeight - sheet.Height) / 10.0;
            piece.TitleTop = titleTop;
            piece.Number = int(pieces.size()) + 1;
            pieces.push_back(piece);
            remainingWidth = usableWidth < remainingWidth ? remainingWidth - usableWidth : 0;
            firstColumn = false;
        }
        remainingHeight = remainingHeight > usableHeight ? remainingHeight - rowHeight : 0;
        firstRow = false;
    }
    // The total is known only once the last tile is made.
    for (TSchemaPiece& piece : pieces)
        piece.Count = int(pieces.size());
    return pieces;
}
