/*
 * Builds a whole DXF text in memory: header, four layers, the block MARK, then the requested
 * number of entities. Kind, place and layer follow from the loop index alone, so the same count
 * gives the same bytes. Layers and block are written before the entities that name them.
 */
#pragma once
// A generated DXF drawing of many entities for the benchmarks: lines, arcs, circles, polylines,
// texts and inserts of a small block, in turn, spread over a grid.

#include "DxfBuilder.h"

inline QByteArray GenerateDxf(int entities) {
    TDxfBuilder b;
    b.Header("AC1009", 0, 0, 1000, 1000);
    b.Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER");
    for (int l = 0; l < 4; ++l)
        b.Pair(0, "LAYER").Pair(2, QByteArray("L") + QByteArray::number(l)).Pair(62, l + 1);
    b.Pair(0, "ENDTAB").EndSection();
    b.Section("BLOCKS").Pair(0, "BLOCK").Pair(8, "0").Pair(2, "MARK").Pair(10, 0.0).Pair(20, 0.0);
    b.Line("0", -1, -1, 1, 1).Line("0", -1, 1, 1, -1).Line("0", -1, 0, 1, 0).Pair(0, "ENDBLK").EndSection();
    b.Section("ENTITIES");
    for (int i = 0; i < entities; ++i) {
        // A grid of 250 by 250 places, 4 units apart; from index 62500 on the places repeat. Index
        // 1003 gives an arc at x 12, y 16 on layer L3.
        const double x = (i % 250) * 4.0;
        const double y = (i / 250 % 250) * 4.0;
        // Layers repeat every 4 and kinds every 6, so a kind meets just two layers: the lines fall
        // on L0 and L2.
        const QByteArray layer = QByteArray("L") + QByteArray::number(i % 4);
        switch (i % 6) {
        case 0:
            b.Line(layer.constData(), x, y, x + 3, y + 2);
            break;
        case 1:
            b.Pair(0, "ARC")
                .Pair(8, layer)
                .Pair(10, x)
                .Pair(20, y)
                .Pair(30, 0.0)
                .Pair(40, 1.5)
                .Pair(50, 30.0)
                .Pair(51, 300.0);
            break;
        case 2:
            b.Pair(0, "CIRCLE").Pair(8, layer).Pair(10, x).Pair(20, y).Pair(30, 0.0).Pair(40, 1.0);
            break;
        case 3:
            b.Pair(0, "POLYLINE").Pair(8, layer).Pair(66, 1).Pair(70, 1);
            // The bits of k give the corners (0,0), (2,0), (0,2), (2,2) in this order, so the
            // closed outline crosses itself.
            for (int k = 0; k < 4; ++k)
                b.Pair(0, "VERTEX")
                    .Pair(8, layer)
                    .Pair(10, x + (k & 1) * 2.0)
                    .Pair(20, y + (k >> 1) * 2.0)
                    .Pair(30, 0.0);
            b.Pair(0, "SEQEND").Pair(8, layer);
            break;
        case 4:
            b.Pair(0, "TEXT").Pair(8, layer).Pair(10, x).Pair(20, y).Pair(30, 0.0).Pair(40, 1.0).Pair(
                1, "Label %%c12");
            break;
        // MARK has its base point at 0,0, where its three lines cross, so they cross at x, y here.
        default:
            b.Pair(0, "INSERT")
                .Pair(8, layer)
                .Pair(2, "MARK")
                .Pair(10, x)
                .Pair(20, y)
                .Pair(30, 0.0)
                .Pair(50, 45.0);
        }
    }
    return b.EndSection().Eof().Bytes();
}
