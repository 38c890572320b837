#pragma once
// A measuring canvas of fixed metrics, for text goldens and dumps that must not depend on the
// fonts installed: every character 10 pixels wide, every line 20 high, whatever the font.

#include "Canvas.h"
#include "PlainText.h"

#include <memory>

class TFixedMetricsCanvas : public TImageCanvas {
public:
    TFixedMetricsCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override { return {10 * int(text.size()), 20}; }
    int AverageCharWidth() override { return 10; }
};

// While it lives, text is measured on canvases of fixed metrics.
class TFixedMetricsMeasuring {
public:
    TFixedMetricsMeasuring() {
        TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFixedMetricsCanvas>(); };
    }
    ~TFixedMetricsMeasuring() { TrpPlainText::MeasuringCanvasFactory() = nullptr; }
    TFixedMetricsMeasuring(const TFixedMetricsMeasuring&) = delete;
    TFixedMetricsMeasuring& operator=(const TFixedMetricsMeasuring&) = delete;
};
