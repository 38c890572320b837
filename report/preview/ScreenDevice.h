#pragma once
// The device that serves the on-screen preview ("Screen"): it asks its publisher for the
// page the viewer wants, keeps a copy of the page it receives, sizes the page for the
// viewer's zoom and draws the page's commands into an image (the page on a grey
// surrounding) that the viewer shows. While pages are made it writes status texts ("Page 2
// of 5", "Calculating page 3 for report Demo") and lets the application handle its events.
// It answers which clickable command lies under a point of the image.
//
// The screen's resolution comes from rpScreenPixelsPerInch alone: at 100 % a page is as large
// on screen as on paper at that resolution.

#include "DrawCommand.h"
#include "Publisher.h"

#include "Canvas.h"

#include <QImage>
#include <functional>
#include <memory>

class TrpViewer;

// The screen's pixels per inch the preview draws with: the pinned value when one is set,
// else the primary screen's logical resolution (96 without a screen).
int rpScreenPixelsPerInch();
// Pins the resolution (tests pin 96); 0 returns to the screen's own.
void rpSetScreenPixelsPerInch(int pixelsPerInch);

// The report found no data (sent by the report to the screen device).
constexpr int evReportNoData = 87;
// Around the drawing of a page image (sent by the screen device).
constexpr int evScreenPageDrawStart = 92;
constexpr int evScreenPageDrawEnd = 93;

class TrpScreenDevice : public TrpRasterDevice {
public:
    // viewer: the viewer the device serves (not owned; nullptr: none, the page is drawn at
    // 100 %).
    explicit TrpScreenDevice(TrpViewer* viewer = nullptr);
    ~TrpScreenDevice() override;

    QString ClassName() const override { return QStringLiteral("TrpScreenDevice"); }
    QString DeviceName() const override { return DeviceChoiceName(TrpDeviceChoice::Screen); }

    void SetStatus(const QString& text) override;
    void Cancel() override;
    bool DrawCommand(TrpDrawCommand& command) override;
    bool RedrawCommand(TrpDrawCommand& command) override;
    void EndJob() override;
    bool NeedsFinalPages() const override { return false; }
    void ReceivePage(TrpPage& page) override;
    void Reset() override;
    void StartJob() override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // Paging: each asks the publisher for the page unless the device is busy (or cancelled, or
    // there already). A print error on the way is shown as the application shows errors, and the
    // preview goes on.
    void FirstPage();
    void LastPage();
    void GotoPage(int pageNo);
    // Asks again for the page of the current request (a print error shown, as above).
    void RequestCurrentPage();

    // Draws the page anew at the viewer's zoom (nothing when the page has no width or height:
    // the old image stays).
    void RenderPage();
    // Frees the page's commands and draws an empty page of the report's paper.
    void ClearPageImage();
    // The first clickable command, in page order, whose drawn rectangle holds the point of the
    // image (its edges included); nullptr for none.
    TrpDrawCommand* HitTest(int x, int y) const;

    // "Page 2 of 5" (the count known to be final) and "Page 2".
    QString FullPageStatus() const;
    QString ShortPageStatus() const;

    TrpViewer* Viewer() const { return FViewer; }
    // The copy of the page shown.
    TrpPage& Page() { return *FPage; }
    const TrpPage& Page() const { return *FPage; }
    // The page image with its surrounding.
    const QImage& Image() const;
    int CalculatedZoom() const { return FCalculatedZoom; }
    int PageLeft() const { return FPageLeft; }
    int PageTop() const { return FPageTop; }
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    double HorizontalScale() const { return FHorizontalScale; }
    double VerticalScale() const { return FVerticalScale; }

    // Status texts are passed on only while set.
    bool StatusEnabled = true;
    // After each page image is drawn.
    std::function<void(TrpScreenDevice*)> OnPageDrawn;

protected:
    virtual void DrawText(TrpDrawText& command);
    virtual void DrawShape(TrpDrawShape& command);
    virtual void DrawLine(TrpDrawLine& command);
    virtual void DrawImage(TrpDrawImage& command);

private:
    friend class TrpViewer;
    void AllocateBitmap();
    void ComputeZoom();
    void CalcDrawRect(TrpDrawCommand& command) const;
    void RequestPage(TrpPageSettingType setting, int pageNo);

    TrpViewer* FViewer = nullptr;
    std::unique_ptr<TrpPage> FPage;
    std::unique_ptr<TImageCanvas> FBitmap;
    int FCalculatedZoom = 100;
    int FPageLeft = 0, FPageTop = 0, FPageWidth = 0, FPageHeight = 0;
    double FHorizontalScale = 1, FVerticalScale = 1;
};

// Registers the screen device under "Screen" in the device classes (once).
void RegisterScreenDeviceClass();
