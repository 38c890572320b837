#pragma once
// The calculation results frame: in the calculation view it shows the channels computed at
// one port (name, frequency and level, the level coloured by its check against the active
// limits), carries the four buttons that step through the ports with results, and holds the
// status light of the whole schema (its panel stays hidden). The project creates one frame on
// the results area of the main window, tells it which port to show and which state to
// display, and calls ReleaseChannels before it frees it.
//
// The controls carry the object names the localisation looks for: Panel2 (the button bar)
// with sbPrimo "<<", sbIndietro "<", sbAvanti ">", sbUltimo ">>" and Panel1 (hidden), which
// holds ImageSemaforo; ImageList1 (the six status images); PanelCanali (title); GridCanali
// (the channel grid); spCalcolo, PanelParametri and GridParametriGlobali (hidden).

#include "FrameCalcolo.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QToolButton;
class TDrawGrid;

// The status images, index 0 to 5: a lamp in the colour of each state of the status light.
class TImageList : public QObject {
    Q_OBJECT
public:
    static constexpr int ImageSize = 20;

    explicit TImageList(QObject* parent = nullptr);
    int Count() const { return static_cast<int>(FImages.size()); }
    // The image of an index; a null pixmap outside the list.
    QPixmap Image(int index) const;

private:
    QList<QPixmap> FImages;
};

class Tfm_framecalcolo : public QWidget {
    Q_OBJECT
public:
    // Puts the empty frame on parent, filling it, with its localised titles and hints. The
    // project (not owned; may be null) answers the four buttons.
    Tfm_framecalcolo(QWidget* parent, TResultsNavigator* project);
    ~Tfm_framecalcolo() override;

    // Shows a copy of the port's channels; nullptr changes nothing.
    void ShowPoint(const TPuntoContatto* port);
    // The status light shows state 0 to 5 (image and hint); another value changes nothing.
    void SetState(int state);
    // Frees the displayed channels; the grid then shows empty rows.
    void ReleaseChannels();

    const TFrameCalcoloRows& Rows() const { return FRows; }
    // The state the status light shows; -1 before the first SetState.
    int State() const { return FState; }
    TDrawGrid& GridCanali() const { return *FGridCanali; }

private:
    void Step(TPuntoContatto* (TResultsNavigator::*step)());
    void PaintChannelCell(QPainter& painter, int column, int row, const QRect& rect) const;
    void ApplyTexts();

    TResultsNavigator* FProject;
    TFrameCalcoloRows FRows;
    int FState = -1;
    TImageList* FImageList = nullptr;
    QLabel* FImageSemaforo = nullptr;
    TDrawGrid* FGridCanali = nullptr;
    TDrawGrid* FGridParametriGlobali = nullptr;
};
