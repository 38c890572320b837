#pragma once
// What the drawing component's fuzz targets share (FuzzGui.cpp): the GUI set-up, and one
// drawing that paints nothing, kept for the whole run.

class TPCDrawing;

TPCDrawing& HeadlessDrawing();
