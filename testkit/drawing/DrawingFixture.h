#pragma once
// Helpers of the drawing component's tests: a drawing with no window, figures on its layers,
// and scripted UI services for the message boxes the drawing shows.

#include "Drawing.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

class TDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        SetUIServices(&UI);
        Drawing = std::make_unique<TPCDrawing>();
        Drawing->OnSelectionChange = [this](QObject*) { ++SelectionChanges; };
        Drawing->OnBeforeDelete = [this](TFigure* f) { BeforeDelete << f->Name(); };
    }
    void TearDown() override {
        Drawing.reset();
        SetUIServices(nullptr);
    }

    TRectangle* Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer = 0, int32_t brush = bsClear) {
        auto* r = Drawing->AddFigure(std::make_unique<TRectangle>(
            x1, y1, x2, y2, 1, psSolid, 0, brush, 0x0000FF, Drawing->LayerAt(layer), true, Drawing.get()));
        r->BuildInspector();
        return r;
    }
    TLine* Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer = 0) {
        auto* l = Drawing->AddFigure(std::make_unique<TLine>(x1, y1, x2, y2, 1, psSolid, 0, rsNone,
                                                             Drawing->LayerAt(layer), true, Drawing.get()));
        l->BuildInspector();
        return l;
    }
    // Selects exactly the figures, through their flags and HasSelection, and refreshes.
    void Select(std::initializer_list<TFigure*> figures) { Select(std::vector<TFigure*>(figures)); }
    void Select(const std::vector<TFigure*>& figures) {
        for (TFigure* f : figures)
            f->Select();
        Drawing->HasSelection = true;
        Drawing->Refresh();
    }
    // The indexes, in the original order, of the figures as they now stand.
    std::vector<int> Order(const std::vector<TFigure*>& original) const {
        std::vector<int> order;
        for (const auto& f : Drawing->Figures())
            for (size_t i = 0; i < original.size(); ++i)
                if (original[i] == f.get()) order.push_back(int(i));
        return order;
    }

    TScriptedUIServices UI;
    std::unique_ptr<TPCDrawing> Drawing;
    int SelectionChanges = 0;
    QStringList BeforeDelete;
};
