/*
 * Holds a picture, hands it to a draw command for printing and paints it in the designer. Changes
 * of the picture or its display settings run into the virtual PictureChanged, which in the base
 * fits the size, repaints and counts in FImageNumber. That number ends the image name in the draw
 * command and is kept in the page cache. The data-bound image instead reloads its picture when
 * Picture is called, from a handler or a field, and names it after the record.
 */
#include "Image.h"

#include "CustomReport.h"
#include "DataPipeline.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "OndaError.h"
#include "OutputReflection.h"
#include "PageCache.h"
#include "ReportErrors.h"
#include "UIServices.h"
#include "Units.h"

#include <algorithm>

TrpCustomImage::TrpCustomImage(TrpOwner* owner) : TrpCustomComponent(owner) {
    DrawCommandClass = [] { return std::make_unique<TrpDrawImage>(); };
    SetmmWidth(UnitsToMMThousandths(utScreenPixels, 0, nullptr, 50));
    SetmmHeight(UnitsToMMThousandths(utScreenPixels, 1, nullptr, 50));
    // Calls the virtual PictureChanged, so a data-bound image gets its own reaction. The lambda
    // holds this, so the component must stay at its address while the picture can report changes.
    FPicture.OnChange = [this] { PictureChanged(); };
    CacheRecordSize = CacheSize;
}

TrpCustomImage::~TrpCustomImage() = default;

void TrpCustomImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    PictureChanged();
    // Needed although the base PictureChanged calls Changed too: that one returns early while
    // loading, and the override in TrpDBImage only repaints.
    Changed();
}

void TrpCustomImage::SetMaintainAspectRatio(bool value) {
    if (value == FMaintainAspectRatio) return;
    FMaintainAspectRatio = value;
    PictureChanged();
    Changed();
}

void TrpCustomImage::SetStretch(bool value) {
    FStretch = value;
    PictureChanged();
    Changed();
}

void TrpCustomImage::SetDirectDraw(bool value) {
    FDirectDraw = value;
    PictureChanged();
    Changed();
}

TrpPicture& TrpCustomImage::Picture() {
    return FPicture;
}

void TrpCustomImage::SetPicture(const TrpPicture& picture) {
    FPicture.Assign(picture);
}

void TrpCustomImage::PictureChanged() {
    if (IsLoading()) return;
    // An empty picture or one without a size leaves the bounds alone instead of shrinking the
    // component to nothing. The position is kept.
    if (AutoSize() && FPicture.Width() > 0 && FPicture.Height() > 0)
        SetBounds(mmLeft(), mmTop(), UnitsToMMThousandths(utScreenPixels, 0, nullptr, FPicture.Width()),
                  UnitsToMMThousandths(utScreenPixels, 1, nullptr, FPicture.Height()));
    InvalidateDesignControl();
    Changed();
    // A page made again from the cache starts from the number the page before it ended with
    // and counts its changes again: its pictures keep the names they had.
    if (IsNextUncachedPage() || IsPrinting()) ++FImageNumber;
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

void TrpCustomImage::SaveToCache(int page) {
    // The order, boolean then integer, must be the same in RestoreFromCache, and CacheRecordSize
    // must have room for both.
    TrpCacheRecord record(CacheRecordSize);
    record.PutBoolean(DrawComponent);
    record.PutInteger(FImageNumber);
    WriteRecord(page, record.Data());
}

void TrpCustomImage::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for the page both values stay as they are.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
    FImageNumber = record.GetInteger();
}

void TrpCustomImage::ConvertLegacyValues(int version) {
    TrpCustomComponent::ConvertLegacyValues(version);
    // For these versions a picture that is present decides, over the value read: a metafile turns
    // direct drawing on, another kind turns it off. An empty picture leaves the value alone.
    if (version <= 4200 && !FPicture.Empty()) FDirectDraw = FPicture.IsMetafile();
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
    // otherwise two unnamed images could both be called just 0.
    if (Name().isEmpty()) SetName(MakeComponentName(this));
    // A component named Logo with two counted changes gives Logo2.
    image->ImageName = Name() + QString::number(FImageNumber);
    image->Picture = Picture();
    image->Transparent = Transparent();
}

TrpImage::TrpImage(TrpOwner* owner) : TrpCustomImage(owner) {}

void TrpImage::SetAutoSize(bool value) {
    TrpCustomImage::SetAutoSize(value);
    PictureChanged();
}

// ---- TrpDBImage

TrpDBImage::TrpDBImage(TrpOwner* owner) : TrpCustomImage(owner) {}

void TrpDBImage::SetAutoDisplay(bool value) {
    if (value == FAutoDisplay) return;
    FAutoDisplay = value;
    if (value) LoadPicture();
}

void TrpDBImage::SetGraphicType(const QString& name) {
    const QString registered = rpFindGraphicType(name);
    // A name that is not registered is ignored and the former type stays.
    if (registered.isEmpty()) return;
    FGraphicType = registered;
    // While a report is read, DirectDraw has its own stored value, which the type must not
    // overwrite. Later a choice of type sets it: true for MetaFile, false for another type.
    if (IsReading() || IsLoading()) return;
    SetDirectDraw(registered == QStringLiteral("MetaFile"));
    Changed();
    NotifyBandOfChange();
}

QString TrpDBImage::GetDescription() const {
    if (DataField().isEmpty()) return UserName();
    return UserName() + QStringLiteral(": ") + DataField();
}

void TrpDBImage::SetDataField(const QString& field) {
    TrpCustomImage::SetDataField(field);
    LoadPicture();
}

// A call reloads the picture, so edits made through an earlier reference are lost. Called from
// inside a handler, it returns the picture being filled, because LoadPicture then does nothing.
TrpPicture& TrpDBImage::Picture() {
    LoadPicture();
    return TrpCustomImage::Picture();
}

// Loading refills the picture time and again. With the base version such a refill could resize the
// component, report a change and count up the image number.
void TrpDBImage::PictureChanged() {
    InvalidateDesignControl();
}

void TrpDBImage::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomImage::Notify(sender, operation);
    if (IsDestroying()) return;
    if ((operation == opFreeing || operation == opDataChange) && (DesignState() & dsDesigning) && !IsPrinting())
        LoadPicture();
}

void TrpDBImage::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomImage::PropertiesToDrawCommand(command);
    auto* image = dynamic_cast<TrpDrawImage*>(&command);
    if (!image || !DataPipeline()) return;
    // Replaces the base name, whose number this class does not count up. It comes after the base
    // call, which has made sure that Name is filled. Photo with pipeline Staff, field Face and
    // record 12 gives PhotoStaffFace12.
    image->ImageName = Name() + DataPipeline()->Name() + DataField() + QString::number(DataPipeline()->RecordNo());
}

void TrpDBImage::LoadPicture() {
    // A handler that asks for Picture arrives here again; without this return it would recurse
    // without end.
    if (FLoadingPicture) return;
    FLoadingPicture = true;
    // Lowers the flag on every way out, an exception from a handler included; a flag left up would
    // block later loads.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FLoadingPicture};
    TrpPicture& picture = TrpCustomImage::Picture();
    // Cleared before anything is decided, so no picture of an earlier record remains when there is
    // no data or AutoDisplay is off.
    picture.Clear();
    // A handler takes the place of the field: it runs even with AutoDisplay off, and the field is
    // not read even if the picture stays empty. OnGetPicture comes first, then the event, on the
    // same picture.
    const bool handled = OnGetPicture || HasEventSubscriber(evGetPicture);
    if (!FAutoDisplay && !handled) return;
    if (handled) {
        if (OnGetPicture) OnGetPicture(this, picture);
        TrpParamList params;
        params.AddObject(QStringLiteral("aPicture"), &picture);
        SendEventNotify(this, evGetPicture, &params);
    } else if (IsDataAvailable()) {
        LoadFromField(picture);
    }
    InvalidateDesignControl();
}

void TrpDBImage::LoadFromField(TrpPicture& picture) {
    TrpDataPipeline& pipeline = *DataPipeline();
    TrpDataType type = dtNotKnown;
    try {
        // A failed lookup leaves dtNotKnown, which fits neither branch below, so the picture stays
        // empty and nothing is reported.
        type = pipeline.GetFieldDataType(DataField());
    } catch (...) {
    }
    if (type == dtBLOB || type == dtMemo || type == dtGraphic) {
        try {
            const QByteArray bytes = pipeline.GetFieldAsPicture(DataField());
            if (!bytes.isEmpty()) picture.SetGraphic(rpLoadGraphic(FGraphicType, bytes));
        } catch (const std::exception& error) {
            // Drops whatever a failed load may have left behind. The failure is reported only
            // while printing and with a report at hand; in the designer the picture is just empty.
            picture.Clear();
            TrpCustomReport* report = GetReport();
            if (!IsPrinting() || !report) return;
            const auto* known = dynamic_cast<const EOndaError*>(&error);
            report->HandlePrintException(EPrintError(GetEngineMessage(290) + QStringLiteral(": ") + DataField() +
                                                     (known ? QStringLiteral(" (") + known->Message() + u')' : QString())));
        }
    } else if (type == dtString) {
        const TrpVariant value = pipeline.GetFieldValue(DataField());
        if (value.IsNull()) return;
        // A missing file or one that is no picture leaves the picture empty.
        try {
            picture.LoadFromFile(value.AsString());
        } catch (const EOndaError&) {
        }
    }
}

// ---- Design painting

void TrpCustomImage::PaintDesignControl(TCanvas& canvas) {
    const int width = spWidth(), height = spHeight();
    const TrpPicture& picture = Picture();
    if (picture.Empty()) {
        PaintDesignText(canvas, {Caption()}, psDash);
        return;
    }
    int w = picture.Width(), h = picture.Height();
    if (FStretch) {
        w = width;
        h = height;
        if (FMaintainAspectRatio && picture.Width() > 0 && picture.Height() > 0) {
            // The smaller ratio makes both sides fit: 200 x 100 in a control of 100 x 80 gives
            // min(0.5, 0.8) = 0.5, so 100 x 50, and with Center a top of 15.
            const double scale = std::min(double(width) / picture.Width(), double(height) / picture.Height());
            w = int(picture.Width() * scale);
            h = int(picture.Height() * scale);
        }
    }
    // Without Stretch the picture may be larger than the control. A width of 300 in 100 gives a
    // left of -100, and the clip region shows the middle part.
    const int left = FCenter ? (width - w) / 2 : 0;
    const int top = FCenter ? (height - h) / 2 : 0;
    const TRegion clip = TRegion::FromRect(0, 0, width, height);
    canvas.SetClipRegion(&clip);
    picture.Draw(canvas, left, top, left + w, top + h);
    // The region is a local object, so the canvas lets go of it before it ends; the frame is then
    // drawn unclipped.
    canvas.SetClipRegion(nullptr);
    PaintDesignFrame(canvas);
}

// ---- designer menu

void TrpCustomImage::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"Center", 229},
                                      {"DirectDraw", 681},
                                      {"MaintainAspectRatio", 412},
                                      {"ReprintOnOverFlow", 238},
                                      {"ShiftWithParent", 240},
                                      {"Stretch", 243},
                                      {"Transparent", 246}});
}

void TrpImage::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"AutoSize", 226}, {"Picture", 235}});
}

void TrpImage::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::UpdatePopupMenu(menu);
    menu.SetHandler(QStringLiteral("Picture"), [this] {
        TFileRequest request;
        request.Filter = QStringLiteral("Pictures|*.bmp;*.jpg;*.jpeg;*.png;*.emf;*.wmf;*.ico|All files|*");
        if (!UIServices().OpenFileDialog(request) || request.FileName.isEmpty()) return;
        // Loaded into a local picture first, so a file that cannot be read brings up its message
        // and leaves the component's picture as it was.
        TrpPicture picture;
        try {
            picture.LoadFromFile(request.FileName);
        } catch (const EOndaError& error) {
            UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
            return;
        }
        SetPicture(picture);
        Changed();
    });
}

void TrpDBImage::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"AutoDisplay", 1138}});
    if (TrpPopupItem* types = menu.AddItem(PopupSettingItems, QStringLiteral("GraphicType"), 162))
        for (const QString& name : rpGraphicTypeNames())
            types->AddSubItem(name, name);
}

void TrpDBImage::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::UpdatePopupMenu(menu);
    TrpPopupItem* types = menu.FindItem(QStringLiteral("GraphicType"));
    if (!types) return;
    for (const auto& sub : types->Items) {
        sub->Checkable = true;
        sub->Checked = sub->Name.compare(GraphicType(), Qt::CaseInsensitive) == 0;
        sub->OnClick = [this, name = sub->Name] { SetGraphicType(name); };
    }
}

// ---- stored form

namespace {

void MmDBImage(TrfClass& rtti) {
    // The parameter name is the one under which LoadPicture passes the picture with the event.
    TrfTable<TrpDBImage>(rtti).Event(QStringLiteral("OnGetPicture"), evGetPicture,
                                     {MmParam("aPicture", rtClass, "TPicture")});
}

} // namespace

void RegisterImageReflection() {
    using Im = TrpCustomImage;
    auto image = MakeCommunicatorRTTI<Im>(QStringLiteral("TrpCustomImage"),
                                          RegisteredModelClass("TrpCustomComponent"), false);
    {
        TrfTable<Im> t(*image);
        MrProp(t, "Center", &Im::Center, &Im::SetCenter);
        MrProp(t, "DirectDraw", &Im::DirectDraw, &Im::SetDirectDraw, TrpVariant(false));
        MrProp(t, "MaintainAspectRatio", &Im::MaintainAspectRatio, &Im::SetMaintainAspectRatio,
               TrpVariant(false));
        MrProp(t, "Stretch", &Im::Stretch, &Im::SetStretch, TrpVariant(false));
    }
    const TrfClass* imageClass = MrRegisterComponentClass(std::move(image));
    auto plainImage = MakeCommunicatorRTTI<TrpImage>(QStringLiteral("TrpImage"), imageClass, true);
    // Only TrpImage registers its picture for storing; a data-bound image gets it from a handler
    // or field. The const_cast is needed because Picture is not const, as the TrpDBImage override
    // loads in it.
    TrfTable<TrpImage>(*plainImage)
        .Custom(
            QStringLiteral("Picture"),
            [](const TrpImage& i) { return PictureToStream(const_cast<TrpImage&>(i).Picture()); },
            [](TrpImage& i, const TStreamValue& v) {
                TrpPicture picture;
                PictureFromStream(picture, v);
                i.SetPicture(picture);
            });
    MrRegisterComponentClass(std::move(plainImage));
    auto dbImage = MakeCommunicatorRTTI<TrpDBImage>(QStringLiteral("TrpDBImage"), imageClass, true);
    {
        TrfTable<TrpDBImage> t(*dbImage);
        MrProp(t, "AutoDisplay", &TrpDBImage::AutoDisplay, &TrpDBImage::SetAutoDisplay, TrpVariant(true));
        MrProp(t, "GraphicType", &TrpDBImage::GraphicType, &TrpDBImage::SetGraphicType,
               TrpVariant(QStringLiteral("Bitmap")));
    }
    MrRegisterComponentClass(std::move(dbImage), MmDBImage);
}
