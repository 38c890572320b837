#pragma once
// A measuring canvas of fixed metrics for text goldens: every character 10 pixels wide, every
// line 20 high, whatever the font.

#include "Canvas.h"

class TFixedMetricsCanvas : public TImageCanvas {
public:
    TFixedMetricsCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override { return {10 * int(text.size()), 20}; }
    int AverageCharWidth() override { return 10; }
};
