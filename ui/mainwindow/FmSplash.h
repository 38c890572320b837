#pragma once
// The two small progress forms of the main window: the splash shown while the program starts
// and the work-in-progress form shown while a project file is read or the network calculated.

#include "Calcolo.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

class Tfm_splash : public QWidget {
    Q_OBJECT
public:
    Tfm_splash();

    void ShowStatus(const QString& text);
    void BeginProgress(int steps);
    // Adds a random step of 0-4 below the maximum.
    void RandomStep();
    void Step();
    // "Starting": the bar runs to its end in random steps every 30 ms, then the form closes.
    void Finish();
    int Position() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance(int step);
    QLabel* FLoad;
    QLabel* FRelease;
    QProgressBar* FBar;
    QTimer FTimer;
    // The picture rasterised at the window's size, made again only when the size changes.
    QPixmap FPicture;
};

class TFm_WorkInProgress : public QWidget, public TProgressDisplay {
    Q_OBJECT
public:
    explicit TFm_WorkInProgress(QWidget* parent = nullptr);

    void BeginProgress(int count, const QString& caption) override;
    void StepProgress() override;
    void Show() override;
    // The work ended: hidden, and not shown again by a modal that hid it.
    void Hide() override;

private:
    // The shortest time between two values the bar shows, in milliseconds (a frame of the screen).
    static constexpr int FrameMs = 16;

    QLabel* FLoad;
    QProgressBar* FBar;
    int FSteps = 0;
    int FShownPercent = 0;
    QElapsedTimer FShownAt;
};
