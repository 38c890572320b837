#pragma once
// The drawing scripts' tests: the engine started and the drawing scripts installed around
// each test, as the program and the developer tool do at start-up, and a drawing with no
// window that prints go to a list.

#include "DrawingScripts.h"

#include "Drawing.h"
#include "FigureTestHost.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class TScriptDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        SetUIServices(&UI);
        ScriptStartup();
        InstallDrawingScripts();
        PrintHooks().Print = [this](const QString& line) { Printed << line; };
        Drawing = std::make_unique<TPCDrawing>();
    }
    void TearDown() override {
        Drawing.reset();
        PrintHooks() = TPrintHooks();
        RemoveDrawingScripts();
        ScriptShutdown();
        SetUIServices(nullptr);
    }
    // Runs the text as the drawing's macro; the error's text, "" when it ran.
    QString Macro(const QString& text, TPCDrawing* drawing = nullptr) {
        try {
            (drawing ? drawing : Drawing.get())->RunMacro(text.split(QLatin1Char('\n')));
        } catch (const EOndaError& e) {
            return e.Message();
        }
        return QString();
    }
    // The figures as "class layer points...".
    QStringList Figures(const TPCDrawing* drawing = nullptr) const {
        QStringList list;
        const TPCDrawing* d = drawing ? drawing : Drawing.get();
        for (const auto& f : d->Figures()) {
            QString line = f->ClassName() + QLatin1Char(' ') + QString::number(d->IndexOfLayer(f->Layer));
            for (int i = 1; i <= f->StoredPointCount(); ++i)
                line += QStringLiteral(" %1,%2").arg(f->GetPoint(i).X).arg(f->GetPoint(i).Y);
            list << line;
        }
        return list;
    }

    TScriptedUIServices UI;
    std::unique_ptr<TPCDrawing> Drawing;
    QStringList Printed;
};
