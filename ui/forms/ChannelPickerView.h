#pragma once
// The channel picker of the source and modulator forms: a grid of 20 columns of width 21 and 5
// rows in "Arial" 8, each cell the name of a plan channel centred on the colour of its state.

#include "ChannelPicker.h"

#include <QColor>
#include <functional>

class QWidget;
class TDrawGrid;

// The cell's state and channel come from the form's model; clicked gets (row, column).
TDrawGrid* NewChannelPicker(QWidget* parent, const char* name,
                            std::function<TCellState(int row, int column)> state,
                            std::function<const TCanaleTV*(int row, int column)> channel,
                            std::function<void(int row, int column)> clicked);
// The colour of a state.
QColor CellColour(TCellState state);
