/* The test plug-in: draws on the attached drawing through the exported functions and gives
 * the number of figures it made, or a negative step number where an export failed. */

#include "OndaschemaPlugin.h"

int OndaschemaPluginRun(void) {
    const int32_t points[] = {0, 0, 100, 0, 100, 100};
    if (pcLine(0, 0, 0, 50, 50, 1, 0, 0x0000FF, 0, 0) == 0) return -1;
    if (pcvbPolyLine(0, points, 3, 1, 0, 0, 0, 1, 0xFFFFFF, 0, 0) == 0) return -2;
    if (!pcRunMacro("begin\nCircle(0, 10, 10, 5);\nend.")) return -3;
    if (!pcExecuteCommand("LINE 0,0,10,10")) return -4;
    return 4;
}
