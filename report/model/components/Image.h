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
// The DB image prints the picture of the current record: the bytes of a picture field read as
// its GraphicType (an entry of the graphic type registry), a picture file named by a text
// field, or what OnGetPicture and the subscribers of evGetPicture put in. It loads the picture
// afresh each time the picture is asked for, so each draw command has its record's picture.
//
// Cache record: the component's byte (DrawComponent) and the picture's number (32-bit), so that
// a page made again from the cache names its pictures as it did the first time.

#include "CustomComponent.h"
#include "Picture.h"

#include <functional>

// The picture of a DB image is wanted (parameter "aPicture", the TrpPicture to fill).
constexpr int evGetPicture = 69;

class TrpCustomImage : public TrpCustomComponent {
public:
    // 50 x 50 screen pixels, centred, opaque.
    explicit TrpCustomImage(TrpOwner* owner = nullptr);
    ~TrpCustomImage() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomImage"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool MaintainAspectRatio() const { return FMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool DirectDraw() const { return FDirectDraw; }
    void SetDirectDraw(bool value);
    int ImageNumber() const { return FImageNumber; }

    virtual TrpPicture& Picture();
    // Assigns (the picture's change event calls PictureChanged).
    virtual void SetPicture(const TrpPicture& picture);
    // With AutoSize the component takes the picture's size; a first generation of the page
    // numbers the picture anew. Nothing while reading.
    virtual void PictureChanged();

    void SetTransparent(bool value) override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    // A new run numbers its pictures from 0.
    void Reset() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;
    static constexpr int CacheSize = 5;
    // Up to version 4200 a stored metafile drew straight to the device.
    void ConvertLegacyValues(int version) override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    // The picture (stretched, kept in proportion, or at its size, centred) in a black frame; an
    // empty picture as a dashed frame with the caption.
    void PaintDesignControl(TCanvas& canvas) override;

private:
    bool FCenter = true;
    bool FMaintainAspectRatio = false;
    TrpPicture FPicture;
    bool FStretch = false;
    bool FDirectDraw = false;
    int FImageNumber = 0;
};

class TrpImage : public TrpCustomImage {
public:
    explicit TrpImage(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpImage"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;
    // Switched on, the component takes the picture's size at once.
    void SetAutoSize(bool value) override;
};

class TrpDBImage : public TrpCustomImage {
public:
    explicit TrpDBImage(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpDBImage"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    bool AutoDisplay() const { return FAutoDisplay; }
    // Switched on, the picture is loaded at once.
    void SetAutoDisplay(bool value);
    const QString& GraphicType() const { return FGraphicType; }
    // Only a registered name is taken (in the registry's spelling); a metafile draws straight
    // to the device.
    void SetGraphicType(const QString& name);
    // Fills the picture in place of the field.
    std::function<void(TrpDBImage*, TrpPicture& picture)> OnGetPicture;

    bool IsDataAware() const override { return true; }
    QString GetDescription() const override;
    void SetDataField(const QString& field) override;
    // Loads the picture first.
    TrpPicture& Picture() override;
    // Only repaints: a record's picture neither resizes the image nor numbers it.
    void PictureChanged() override;
    void Notify(TrpCommunicator* sender, int operation) override;
    // The image name tells the record: name, pipeline, field and record number.
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;

    // Clears the picture and, with AutoDisplay or a handler, loads the current record's. A field
    // that cannot be read stops a report being printed (engine text 290) and leaves the
    // picture empty otherwise; a file that is missing or no picture leaves it empty.
    void LoadPicture();

private:
    void LoadFromField(TrpPicture& picture);

    bool FAutoDisplay = true;
    QString FGraphicType = QStringLiteral("Bitmap");
    bool FLoadingPicture = false;
};

// Registers the reflection of the images: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterImageReflection();
