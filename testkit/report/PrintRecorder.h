#pragma once
// A report printer whose jobs record what they print: the texts of every page (in drawing
// order), the lines and pictures drawn, the paper of every page, the thread that drew it and how
// the job ended. The jobs can be told to fail where a real target may.

#include "Canvas.h"
#include "OndaError.h"
#include "PrintJob.h"
#include "Printer.h"

#include <QRect>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

struct TPrintLog {
    int Jobs = 0;
    QStringList Pages;         // per page its texts, joined by blanks
    QStringList Papers;        // per page "WxH" in mm and "L" for landscape
    std::vector<std::thread::id> Threads; // per page the thread that started it
    std::vector<int> LineYs;   // y of every horizontal stroke; x of every vertical one
    std::vector<QRect> Images; // where pictures went
    int Clips = 0;             // clip regions set
    struct TText {
        int X;
        QString Text;
        int Width; // as the canvas measures it
    };
    std::vector<TText> Texts;  // every text drawn, in order
    QStringList Measured;      // every text measured, in order
    bool Ended = false;
    bool Aborted = false;
    QString Title;
    bool FailBegin = false; // the target refuses the document
    int FailAtPage = 0;     // the target refuses to start this page (from 1)
    int PixelsPerInch = 72;

    QString PageTexts() const { return Pages.join(QStringLiteral(" | ")); }
};

class TRecordingCanvas : public TImageCanvas {
public:
    explicit TRecordingCanvas(TPrintLog& log) : TImageCanvas(64, 64), FLog(log) {}
    void TextOut(int x, int y, const QString& text) override {
        QString& page = FLog.Pages.back();
        page += (page.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        FLog.Texts.push_back({x, text, TImageCanvas::TextExtent(text).width()});
        TImageCanvas::TextOut(x, y, text);
    }
    QSize TextExtent(const QString& text) override {
        FLog.Measured << text;
        return TImageCanvas::TextExtent(text);
    }
    void Line(int x1, int y1, int x2, int y2) override {
        FLog.LineYs.push_back(y1 == y2 ? y1 : x1);
        TImageCanvas::Line(x1, y1, x2, y2);
    }
    // Each line through Line, recorded there once.
    void Lines(const QLine* lines, int count) override { TCanvas::Lines(lines, count); }
    void DrawImage(int left, int top, int right, int bottom, const QImage& image,
                   const TColor* transparent) override {
        FLog.Images.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
        TImageCanvas::DrawImage(left, top, right, bottom, image, transparent);
    }
    void SetClipRegion(const TRegion* region) override {
        if (region) ++FLog.Clips;
        TImageCanvas::SetClipRegion(region);
    }
    int PixelsPerInch() const override { return FLog.PixelsPerInch; }

private:
    TPrintLog& FLog;
};

class TRecordingJob : public TPrintJob {
public:
    explicit TRecordingJob(TPrintLog& log) : FLog(log) { ++FLog.Jobs; }
    TCanvas& Canvas() override { return *FCanvas; }
    int PixelsPerInchX() const override { return FLog.PixelsPerInch; }
    int PixelsPerInchY() const override { return FLog.PixelsPerInch; }
    QPoint PrintableOrigin() const override { return {}; }
    void SetPageLayout(QSizeF paperMM, bool landscape) override {
        FPaper =
            QStringLiteral("%1x%2%3").arg(paperMM.width()).arg(paperMM.height()).arg(landscape ? "L" : "");
    }

protected:
    void DoBegin() override {
        if (FLog.FailBegin) throw EOndaError(QStringLiteral("The printing cannot begin."));
        FLog.Title = Title();
        FCanvas = std::make_unique<TRecordingCanvas>(FLog);
        Opened();
    }
    void DoNewPage() override { Opened(); }
    void DoEnd() override { FLog.Ended = true; }
    void DoAbort() override { FLog.Aborted = true; }

private:
    void Opened() {
        if (FLog.FailAtPage == FLog.Pages.size() + 1)
            throw EOndaError(QStringLiteral("The printer cannot begin a new page."));
        FLog.Pages << QString();
        FLog.Papers << FPaper;
        FLog.Threads.push_back(std::this_thread::get_id());
    }
    TPrintLog& FLog;
    QString FPaper;
    std::unique_ptr<TRecordingCanvas> FCanvas;
};

// A report printer printing into recording jobs (the log must outlive it).
class TRecordingPrinter : public TrpPrinter {
public:
    TRecordingPrinter(const TrpPrinterList& printers, TPrintLog& log) : TrpPrinter(printers), FLog(log) {}

protected:
    std::unique_ptr<TPrintJob> CreateJob() override { return std::make_unique<TRecordingJob>(FLog); }

private:
    TPrintLog& FLog;
};
