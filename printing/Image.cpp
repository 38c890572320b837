/*
 * Keeps a picture with its placement options and copies both into a draw command when the
 * component prints. Changes to either go through PictureChanged, which fits the box to the picture
 * and advances the image number that becomes part of the command's image name.
 */
#include "Image.h"

#include "Units.h"

TrpCustomImage::TrpCustomImage(TrpOwner* owner) : TrpCustomComponent(owner) {
    // The base makes its draw command through this factory; PropertiesToDrawCommand fills in the
    // picture only for a TrpDrawImage.
    DrawCommandClass = [] { return std::make_unique<TrpDrawImage>(); };
    SetmmWidth(UnitsToMMThousandths(utScreenPixels, 0, nullptr, 50));
    SetmmHeight(UnitsToMMThousandths(utScreenPixels, 1, nullptr, 50));
}

TrpCustomImage::~TrpCustomImage() = default;

void TrpCustomImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    PictureChanged();
    Changed();
}

void TrpCustomImage::SetMaintainAspectRatio(bool value) {
    if (value == FMaintainAspectRatio) return;
    FMaintainAspectRatio = value;
    PictureChanged();
    Changed();
}

void TrpCustomImage::SetStretch(bool value) {
    // Equal values are not filtered out here, unlike in SetCenter, so setting the same value again
    // can still advance the image number.
    FStretch = value;
    PictureChanged();
    Changed();
}

void TrpCustomImage::SetDirectDraw(bool value) {
    FDirectDraw = value;
    PictureChanged();
    Changed();
}

const QImage& TrpCustomImage::Picture() {
    return FPicture;
}

void TrpCustomImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    PictureChanged();
}

void TrpCustomImage::PictureChanged() {
    if (IsLoading()) return;
    // A null picture has no size, so the box keeps its last one. Left and top stay put in either
    // case.
    if (AutoSize() && FPicture.width() > 0 && FPicture.height() > 0)
        SetBounds(mmLeft(), mmTop(), UnitsToMMThousandths(utScreenPixels, 0, nullptr, FPicture.width()),
                  UnitsToMMThousandths(utScreenPixels, 1, nullptr, FPicture.height()));
    InvalidateDesignControl();
    Changed();
    if (IsNextUncachedPage()) ++FImageNumber;
}

void TrpCustomImage::SetTransparent(bool value) {
    TrpCustomComponent::SetTransparent(value);
    PictureChanged();
    Changed();
}

void TrpCustomImage::Reset() {
    TrpCustomComponent::Reset();
    FImageNumber = 0;
}

void TrpCustomImage::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomComponent::PropertiesToDrawCommand(command);
    auto* image = dynamic_cast<TrpDrawImage*>(&command);
    if (!image) return;
    image->Left = PrintPosRect.left();
    image->Top = PrintPosRect.top();
    image->Width = PrintPosRect.right() - PrintPosRect.left();
    image->Height = PrintPosRect.bottom() - PrintPosRect.top();
    image->Stretch = FStretch;
    image->Center = FCenter;
    image->MaintainAspectRatio = FMaintainAspectRatio;
    image->DirectDraw = FDirectDraw;
    // The image name is built on the component name, so an unnamed component gets one first;
    // otherwise unnamed images with equal numbers would share an image name. "Logo" with number 3
    // gives "Logo3".
    if (Name().isEmpty()) SetName(MakeComponentName(this));
    image->ImageName = Name() + QString::number(FImageNumber);
    // Goes through the virtual Picture() so that a derived class can supply another picture.
    image->Picture = Picture();
    image->Transparent = Transparent();
}

TrpImage::TrpImage(TrpOwner* owner) : TrpCustomImage(owner) {}

void TrpImage::SetAutoSize(bool value) {
    TrpCustomImage::SetAutoSize(value);
    // Runs for false as well; the box then keeps its size, since PictureChanged resizes only under
    // AutoSize.
    PictureChanged();
}
