// Views of items in a window of their own: what a viewer shows of its item by the item's show
// mode on toolbars and in menus, the view laying the item out again when the mode changes,
// and viewers replaced by the class their item asks for, in a kept layout and for a measure.

#include "TlbView.h"
#include "WidgetEnvironment.h"

#include <QWidget>

namespace {

// An image list of one 16 x 16 image.
std::unique_ptr<TTlbImageList> OneImage() {
    auto list = std::make_unique<TTlbImageList>(QSize(16, 16));
    QPixmap image(16, 16);
    image.fill(Qt::red);
    list->Add(image);
    return list;
}

// A view of a root's children in a window of its own.
struct TViewOf {
    TTlbRootItem Root;
    QWidget Window;
    std::unique_ptr<TTlbView> View;
    explicit TViewOf(bool forToolbar) {
        View = std::make_unique<TTlbView>(nullptr, &Root, &Window, forToolbar, true);
    }
};

// An item that asks for a wide viewer while it is wide.
class TWideViewer : public TTlbItemViewer {
public:
    using TTlbItemViewer::TTlbItemViewer;
    void MeasureItem(const QFont&, int& width, int& height) override {
        width = 100;
        height = 22;
    }
};

class TWideItem : public TTlbCustomItem {
public:
    bool Wide = false;
    std::unique_ptr<TTlbItemViewer> CreateViewer(TTlbView& view) override {
        if (Wide) return std::make_unique<TWideViewer>(view, *this);
        return TTlbCustomItem::CreateViewer(view);
    }
    bool ViewerNeedsRecreate(const TTlbItemViewer& viewer) const override {
        return (dynamic_cast<const TWideViewer*>(&viewer) != nullptr) != Wide;
    }
};

} // namespace

TEST(TlbViews, TheShowModeDecidesCaptionAndImage) {
    using M = TTlbShowMode;
    struct Case {
        M Mode;
        bool Toolbar;
        int ImageIndex;
        bool Caption, Image;
    } cases[] = {
        {M::Automatic, true, 0, false, true},       {M::Automatic, false, 0, true, true},
        {M::Automatic, true, -1, true, false},      {M::CaptionOnly, true, 0, true, false},
        {M::CaptionOnly, false, 0, true, false},    {M::CaptionInMenus, true, 0, false, true},
        {M::CaptionInMenus, false, 0, true, false}, {M::ImageAndCaption, true, 0, true, true},
        {M::ImageAndCaption, false, 0, true, true}, {M::ImageAndCaption, true, -1, true, false},
    };
    std::unique_ptr<TTlbImageList> images = OneImage();
    for (const Case& k : cases) {
        TViewOf shown(k.Toolbar);
        TTlbCustomItem& item = shown.Root.Add(std::make_unique<TTlbCustomItem>());
        item.SetCaption(QStringLiteral("Zoom"));
        item.SetImages(images.get());
        item.SetImageIndex(k.ImageIndex);
        item.SetShowMode(k.Mode);
        const TTlbItemViewer* viewer = shown.View->ViewerOf(&item);
        ASSERT_TRUE(viewer);
        const std::string name = std::to_string(int(k.Mode)) + (k.Toolbar ? " toolbar" : " menu") +
                                 " image " + std::to_string(k.ImageIndex);
        EXPECT_EQ(viewer->ShowsCaption(), k.Caption) << name;
        EXPECT_EQ(viewer->ShowsImage(), k.Image) << name;
    }

    // On a toolbar an item that shows its image only is laid out again with its caption when
    // its mode asks for both, and back.
    TViewOf toolbar(true);
    TTlbCustomItem& item = toolbar.Root.Add(std::make_unique<TTlbCustomItem>());
    item.SetCaption(QStringLiteral("Zoom"));
    item.SetImages(images.get());
    item.SetImageIndex(0);
    const TTlbItemViewer* viewer = toolbar.View->ViewerOf(&item);
    EXPECT_EQ(viewer->Area.Width(), 16 + 7) << "the image and the button's edges";
    item.SetShowMode(M::ImageAndCaption);
    EXPECT_TRUE(toolbar.View->LayoutCurrent());
    EXPECT_GT(viewer->Area.Width(), 16 + 7 + 6) << "the caption beside the image";
    item.SetShowMode(M::Automatic);
    EXPECT_EQ(viewer->Area.Width(), 16 + 7);
}

TEST(TlbViews, AViewerOfAnotherClassReplacesTheOneTheItemNoLongerWants) {
    TViewOf shown(true);
    TWideItem& item = shown.Root.Add(std::make_unique<TWideItem>());
    item.SetCaption(QStringLiteral("W"));
    const TTlbItemViewer* before = shown.View->ViewerOf(&item);
    ASSERT_TRUE(before);
    const int narrow = before->Area.Width();
    ASSERT_LT(narrow, 100);

    // A measure that keeps nothing measures with a viewer of the class asked for and leaves
    // the viewer in place.
    item.Wide = true;
    const TTlbLayoutResult measured =
        shown.View->UpdateViewerPositions(false, TTlbAxis::Horizontal, 0, 0, 0, QSize());
    EXPECT_EQ(measured.BaseSize.width(), 100);
    EXPECT_EQ(shown.View->ViewerOf(&item), before);
    EXPECT_FALSE(dynamic_cast<const TWideViewer*>(shown.View->ViewerOf(&item)));

    // The layout kept replaces it, in the keep order too.
    shown.View->BeginUpdate();
    item.NotifyChanged(true);
    EXPECT_FALSE(shown.View->LayoutCurrent()) << "no layout while the view updates";
    shown.View->EndUpdate();
    EXPECT_TRUE(shown.View->LayoutCurrent());
    const TTlbItemViewer* after = shown.View->ViewerOf(&item);
    ASSERT_TRUE(dynamic_cast<const TWideViewer*>(after));
    EXPECT_EQ(after->Area.Width(), 100);
    EXPECT_EQ(shown.View->KeepOrder(), std::vector<TTlbItemViewer*>{shown.View->ViewerAt(0)});

    item.Wide = false;
    item.NotifyChanged(true);
    EXPECT_FALSE(dynamic_cast<const TWideViewer*>(shown.View->ViewerOf(&item)));
    EXPECT_EQ(shown.View->ViewerOf(&item)->Area.Width(), narrow);
}
