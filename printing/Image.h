#pragma once
// Picture report components: the base of the images (where the picture goes in the box:
// centred, stretched, with or without its proportions, drawn straight to the device) and the
// image that prints a picture stored with the report. They print inside one band on one page
// like the texts (TrpCustomComponent).
//
// A picture's size counts in screen pixels at the engine's fixed ScreenPixelsPerInch. Each
// change of the picture while a page is generated for the first time gives the picture a new
// number within the run; the draw command's image name (component name and that number) lets
// a device recognise a picture it already received. A page regenerated from the page cache
// keeps the numbers it had.
//
// Cache record: the component's 1 byte (DrawComponent).

#include "CustomComponent.h"

#include <QImage>

class TrpCustomImage : public TrpCustomComponent {
public:
    // 50 x 50 screen pixels, centred, opaque.
    explicit TrpCustomImage(TrpOwner* owner = nullptr);
    ~TrpCustomImage() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomImage"); }

    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool MaintainAspectRatio() const { return FMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool DirectDraw() const { return FDirectDraw; }
    void SetDirectDraw(bool value);
    int ImageNumber() const { return FImageNumber; }

    virtual const QImage& Picture();
    // Assigns, then PictureChanged.
    virtual void SetPicture(const QImage& picture);
    // With AutoSize the component takes the picture's size; a first generation of the page
    // numbers the picture anew. Nothing while reading.
    virtual void PictureChanged();

    void SetTransparent(bool value) override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    // A new run numbers its pictures from 0.
    void Reset() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;

private:
    bool FCenter = true;
    bool FMaintainAspectRatio = false;
    QImage FPicture;
    bool FStretch = false;
    bool FDirectDraw = false;
    int FImageNumber = 0;
};

class TrpImage : public TrpCustomImage {
public:
    explicit TrpImage(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpImage"); }
    // Switched on, the component takes the picture's size at once.
    void SetAutoSize(bool value) override;
};
