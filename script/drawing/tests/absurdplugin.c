/* A plug-in that asks for figures and page sizes beyond the drawing's coordinate range through
 * the exported functions. Its result has a bit set for every call the drawing took: 1 the
 * line within the range, 2 the line of the extremes, 4 the circle of a negative radius, 8 the
 * circle of the largest radius, 16 the rectangle of the extremes, 32 and 64 the page sizes. */

#include "OndaschemaPlugin.h"

#include <limits.h>

int OndaschemaPluginRun(void) {
    int taken = 0;
    if (pcLine(0, 0, 0, 100, 100, 1, 0, 0, 0, 0)) taken |= 1;
    if (pcLine(0, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 0, 0, 0, 0)) taken |= 2;
    if (pcCircle(0, 0, 0, -5, 1, 0, 0, 0, 0, 0)) taken |= 4;
    if (pcCircle(0, 0, 0, INT_MAX, 1, 0, 0, 0, 0, 0)) taken |= 8;
    if (pcRectangle(0, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 1, 0, 0, 0, 0, 0)) taken |= 16;
    if (pcSetWWidth(INT_MAX)) taken |= 32;
    if (pcSetWHeight(-1)) taken |= 64;
    return taken;
}
