#include "FmSplash.h"

#include "Localizzazione.h"
#include "QtUIServices.h"

#include <QApplication>
#include <QLabel>
#include <QIcon>
#include <QPainter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString BuildText = QStringLiteral("060");

} // namespace

Tfm_splash::Tfm_splash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Tfm_splash"));
    MarkProgressWindow(*this);
    setFixedSize(339, 113);
    FLoad = new QLabel(QStringLiteral("Loading..."), this);
    FLoad->setObjectName(QStringLiteral("lbLoad"));
    FLoad->setGeometry(12, 70, 315, 14);
    FRelease = new QLabel(QStringLiteral("Version ") + ProgramVersionText() + u' ' + BuildText, this);
    FRelease->setObjectName(QStringLiteral("lbRelease"));
    FRelease->adjustSize();
    FRelease->move(12, 90);
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("ProgressBar1"));
    FBar->setTextVisible(false);
    FBar->setRange(0, 100);
    // The bar starts 10 pixels right of the release label and keeps its right edge.
    const int left = FRelease->x() + FRelease->width() + 10;
    FBar->setGeometry(left, 92, 327 - left, 10);
    FBar->setValue(0);
    for (QLabel* label : {FLoad, FRelease})
        label->setStyleSheet(QStringLiteral("color: white;"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FTimer.setInterval(30);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (FBar->value() < FBar->maximum()) {
            Advance(static_cast<int>(QRandomGenerator::global()->bounded(20)));
        } else {
            FTimer.stop();
            close();
            deleteLater();
        }
    });
}

void Tfm_splash::paintEvent(QPaintEvent*) {
    // Our own picture, drawn as SVG once per size: the progress repaints the window often.
    if (FPicture.isNull() || FPicture.deviceIndependentSize() != QSizeF(size()))
        FPicture = QIcon(QStringLiteral(":/mainwindow/images/splash.svg")).pixmap(size());
    QPainter p(this);
    p.drawPixmap(rect(), FPicture);
}

void Tfm_splash::ShowStatus(const QString& text) {
    FLoad->setVisible(true);
    FLoad->setText(text);
    FLoad->repaint();
}

void Tfm_splash::BeginProgress(int steps) {
    repaint();
    FBar->setMaximum(std::max(1, steps));
}

void Tfm_splash::Advance(int step) {
    repaint();
    if (FBar->value() < FBar->maximum()) FBar->setValue(std::min(FBar->maximum(), FBar->value() + step));
}

void Tfm_splash::RandomStep() {
    Advance(static_cast<int>(QRandomGenerator::global()->bounded(5)));
}

void Tfm_splash::Step() {
    Advance(1);
}

void Tfm_splash::Finish() {
    ShowStatus(QStringLiteral("Starting"));
    FBar->setVisible(true);
    FTimer.start();
}

int Tfm_splash::Position() const {
    return FBar->value();
}

TFm_WorkInProgress::TFm_WorkInProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TFm_WorkInProgress"));
    MarkProgressWindow(*this);
    setWindowTitle(QStringLiteral("Ondaschema"));
    auto* layout = new QVBoxLayout(this);
    FLoad = new QLabel(QStringLiteral("Loading..."), this);
    FLoad->setObjectName(QStringLiteral("lbLoad"));
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("ProgressBar"));
    FBar->setRange(0, 100);
    FBar->hide();
    layout->addWidget(FLoad);
    layout->addWidget(FBar);
    setFixedWidth(320);
}

void TFm_WorkInProgress::BeginProgress(int count, const QString& caption) {
    FBar->setRange(0, std::max(1, count));
    FBar->setValue(0);
    FSteps = 0;
    FShownPercent = 0;
    FShownAt.start();
    FBar->show();
    FLoad->setText(caption);
    FBar->repaint();
    FLoad->repaint();
}

void TFm_WorkInProgress::StepProgress() {
    // The steps are counted here and the bar is given a new value only when its percentage
    // changes, at most once a frame, and at the last step: the bar paints itself at once at
    // each new value it shows, and even asking it whether a value needs a paint measures its
    // text; at every step, a calculation of 20,000 devices spent a fifth of its time on the bar.
    const int maximum = FBar->maximum();
    if (FSteps >= maximum) return;
    ++FSteps;
    const int percent = int(int64_t(FSteps) * 100 / maximum);
    if (FSteps < maximum && (percent == FShownPercent || (FShownAt.isValid() && FShownAt.elapsed() < FrameMs)))
        return;
    FShownPercent = percent;
    FShownAt.start();
    FBar->setValue(FSteps);
}

void TFm_WorkInProgress::Hide() {
    EndProgressWindow(*this);
    hide();
}

void TFm_WorkInProgress::Show() {
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
