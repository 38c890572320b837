// The designer popup menus of the component classes: the items each class adds to those of its
// ancestor (CreatePopupMenu) and what they do for the component at hand (UpdatePopupMenu).
// Items named after a published Boolean property toggle it through the menu's binding; the
// commands whose dialog no form of the engine's registry answers (display format, reset group,
// calculations, timing, bar code set-up, memo lines, shift target) stay disabled.

#include "BarCodeComponent.h"
#include "CustomReport.h"
#include "DBCalc.h"
#include "Graphics.h"
#include "Image.h"
#include "Memo.h"
#include "Picture.h"
#include "Region.h"
#include "RichText.h"
#include "RichTextForms.h"
#include "Stretchable.h"
#include "TextComponents.h"
#include "UIServices.h"
#include "Variables.h"

#include "CodePages.h"
#include "Cp1252.h"
#include "OndaError.h"

namespace {

// The group that classes at every level below give their items, so a descendant's entries join
// those of its ancestor. TrpLine alone adds two groups of its own, 25 and 26.
constexpr int ToggleGroup = 30;

// Items are found by name, so a name here must be spelt as in the CreatePopupMenu that added it.
void DisableItems(TrpPopupMenu& menu, std::initializer_list<const char*> names) {
    for (const char* name : names)
        menu.SetEnabled(QLatin1String(name), false);
}

} // namespace

// ---- stretchables

void TrpStretchable::CreatePopupMenu(TrpPopupMenu& menu) {
    // The ancestor adds its items first, here and in the other classes, so each descendant's menu
    // holds them too and needs to add only what is new.
    TrpComponent::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup,
                  {{"ReprintOnOverFlow", 238}, {"ShiftWithParent", 240}, {"ShiftRelativeTo", 336}, {"Stretch", 243}});
}

void TrpStretchable::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpComponent::UpdatePopupMenu(menu);
    // Shifting after another component and stretching rule out the other two.
    const bool free = !ShiftRelativeTo() && !Stretch();
    // Called with true as well as false, so both items come back at the next update once Stretch
    // is off and no shift target is set. With Stretch on, free is false and both are greyed.
    menu.SetEnabled(QStringLiteral("ReprintOnOverFlow"), free);
    menu.SetEnabled(QStringLiteral("ShiftWithParent"), free);
    DisableItems(menu, {"ShiftRelativeTo"});
}

void TrpCustomRegion::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"KeepTogether", 1130},
                                {"ParentWidth", 371},
                                {"ParentHeight", 370},
                                {"StretchWithParent", 244},
                                {"Transparent", 246}});
}

void TrpCustomMemo::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"KeepTogether", 1130}, {"Transparent", 246}});
    // These three items pass 0 and their caption as text, where the items above pass a number and
    // no text.
    menu.AddItem(ToggleGroup, QStringLiteral("CharWrap"), 0, QStringLiteral("Char Wrap"));
    menu.AddItem(ToggleGroup, QStringLiteral("ForceJustifyLastLine"), 0, QStringLiteral("Force Justify Last Line"));
    menu.AddItem(ToggleGroup, QStringLiteral("Lines"), 0, QStringLiteral("Lines..."));
}

void TrpCustomMemo::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::UpdatePopupMenu(menu);
    DisableItems(menu, {"Lines"});
}

void TrpDBMemo::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomMemo::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"SuppressRepeatedValues", 245}});
}

void TrpCustomRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"KeepTogether", 1130}, {"Transparent", 246}});
}

void TrpCustomRichText::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::UpdatePopupMenu(menu);
    // The handler is attached here by name, while TrpRichText is the class that adds the item. It
    // holds this, so the component must outlive the menu's use of it.
    menu.SetHandler(QStringLiteral("Edit"), [this] { EditRichText(); });
}

// Returns true only when the form was confirmed and its bytes differ from those it opened with.
// Cancelling, or confirming without an edit, leaves the component untouched and does not redraw
// it.
bool TrpCustomRichText::EditRichText() {
    TRichEditForm form;
    form.Content = GetRichTextStream();
    // The form edits Content in place, so a copy is needed for the comparison. QByteArray shares
    // its bytes until one side writes, which keeps the copy cheap.
    const QByteArray before = form.Content;
    if (UIServices().ShowForm(form) != ModalResultOk || form.Content == before) return false;
    // The form hands back bytes while SetRichText takes text, so they are decoded as Windows-1252,
    // one character for each byte.
    SetRichText(Cp1252::Decode(form.Content));
    InvalidateDesignControl();
    return true;
}

void TrpRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomRichText::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"Edit", 120}, {"MailMerge", 502}});
}

void TrpDBRichText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomRichText::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"AutoDisplay", 1138}});
}

// ---- texts

void TrpCustomText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"AutoSize", 226},
                                {"ReprintOnOverFlow", 238},
                                {"ShiftWithParent", 240},
                                {"Transparent", 246},
                                {"WordWrap", 248}});
}

void TrpDBText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"BlankWhenZero", 227},
                                {"DisplayFormat", 230},
                                {"ReprintOnSubsequent", 239},
                                {"ResetGroup", 1132},
                                {"SuppressRepeatedValues", 245}});
}

void TrpDBText::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    // TrpDBCalc calls this update before its own, so the two items are greyed there as well.
    DisableItems(menu, {"DisplayFormat", "ResetGroup"});
}

void TrpDBCalc::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpDBText::CreatePopupMenu(menu);
    // Added to the items of two text ancestors: five from TrpCustomText, five from TrpDBText and
    // these two make twelve beyond those of TrpCustomComponent.
    menu.AddItems(ToggleGroup, {{"Calculations", 228}, {"LookAhead", 1131}});
}

void TrpDBCalc::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpDBText::UpdatePopupMenu(menu);
    DisableItems(menu, {"Calculations"});
}

void TrpCustomVariable::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"DisplayFormat", 230}, {"LookAhead", 1131}});
}

void TrpCustomVariable::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    DisableItems(menu, {"DisplayFormat"});
    // LookAhead gets a handler of its own that calls ToggleLookAhead. Checkable is read after the
    // ancestor's update, as that is when its state is wanted.
    menu.SetHandler(QStringLiteral("LookAhead"), [this] { ToggleLookAhead(); });
    // A class without look-ahead has no switch to show.
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("LookAhead")); item && !item->Checkable)
        item->Visible = false;
}

void TrpVariable::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomVariable::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"Calculations", 228}, {"Timing", 689}});
}

void TrpVariable::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomVariable::UpdatePopupMenu(menu);
    // Shown only with a calculations dialog, which the engine's forms do not offer.
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("Calculations"))) item->Visible = false;
    // Timing stays in view but greyed, whereas Calculations above is hidden altogether. TrpDBCalc
    // differs in that its Calculations item is only greyed.
    DisableItems(menu, {"Timing"});
}

void TrpCalc::CreatePopupMenu(TrpPopupMenu& menu) {
    // Builds on TrpCustomText rather than on TrpCustomVariable, so this menu gets no LookAhead
    // item.
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"DisplayFormat", 230}});
}

void TrpCalc::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    DisableItems(menu, {"DisplayFormat"});
}

// ---- shapes, lines, images, bar codes

void TrpShape::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"ParentHeight", 370},
                                {"ParentWidth", 371},
                                {"ReprintOnOverFlow", 238},
                                {"ShiftWithParent", 240},
                                {"StretchWithParent", 244}});
}

void TrpLine::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::CreatePopupMenu(menu);
    // These two items stand for the values of one property, not for a Boolean each, so
    // UpdatePopupMenu gives them their check marks and clicks.
    menu.AddItems(25, {{"StyleSingle", 241}, {"StyleDouble", 231}});
    menu.AddItem(26, QStringLiteral("StyleLine1"), 0, QStringLiteral("-"));
    menu.AddItems(ToggleGroup, {{"ParentHeight", 370},
                                {"ParentWidth", 371},
                                {"ReprintOnOverFlow", 238},
                                {"ShiftWithParent", 240},
                                {"StretchWithParent", 244}});
}

void TrpLine::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::UpdatePopupMenu(menu);
    // Makes one item behave as a choice of Style(): with lsDouble set, StyleSingle is unchecked
    // and StyleDouble checked. The outer lambda runs only within this call and may refer to menu,
    // but OnClick lives on in the item and therefore copies value.
    const auto style = [&](const char* name, TrpLineStyleType value) {
        TrpPopupItem* item = menu.FindItem(QLatin1String(name));
        if (!item) return;
        item->Checkable = true;
        item->Checked = Style() == value;
        item->OnClick = [this, value] { SetStyle(value); };
    };
    style("StyleSingle", lsSingle);
    style("StyleDouble", lsDouble);
}

void TrpCustomImage::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"Center", 229},
                                {"DirectDraw", 681},
                                {"MaintainAspectRatio", 412},
                                {"ReprintOnOverFlow", 238},
                                {"ShiftWithParent", 240},
                                {"Stretch", 243},
                                {"Transparent", 246}});
}

void TrpImage::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::CreatePopupMenu(menu);
    menu.AddItems(ToggleGroup, {{"AutoSize", 226}, {"Picture", 235}});
}

void TrpImage::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::UpdatePopupMenu(menu);
    menu.SetHandler(QStringLiteral("Picture"), [this] {
        TFileRequest request;
        // Labels and patterns alternate between the bars: Pictures with seven endings parted by
        // semicolons, then All files with a bare asterisk.
        request.Filter = QStringLiteral("Pictures|*.bmp;*.jpg;*.jpeg;*.png;*.emf;*.wmf;*.ico|All files|*");
        if (!UIServices().OpenFileDialog(request) || request.FileName.isEmpty()) return;
        // The file is loaded into a local picture first, so when loading fails with an EOndaError
        // the user sees its message and the component keeps the picture it had.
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
    menu.AddItems(ToggleGroup, {{"AutoDisplay", 1138}});
    // Each graphic type becomes a sub-item whose name is also its caption. UpdatePopupMenu relies
    // on that name to find the current type and to set a new one.
    if (TrpPopupItem* types = menu.AddItem(ToggleGroup, QStringLiteral("GraphicType"), 162))
        for (const QString& name : rpGraphicTypeNames())
            types->AddSubItem(name, name);
}

void TrpDBImage::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomImage::UpdatePopupMenu(menu);
    TrpPopupItem* types = menu.FindItem(QStringLiteral("GraphicType"));
    if (!types) return;
    for (const auto& sub : types->Items) {
        sub->Checkable = true;
        // Case is ignored, so a stored type that differs from the listed name only in capitals
        // still gets its check mark.
        sub->Checked = sub->Name.compare(GraphicType(), Qt::CaseInsensitive) == 0;
        // The name is copied into the handler because sub is a reference that ends with the loop,
        // while the click comes later.
        sub->OnClick = [this, name = sub->Name] { SetGraphicType(name); };
    }
}

void TrpCustomBarCode::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    // A toggle can be turned down by the component's setter: switching AutoSizeFont off for a UPC
    // or EAN code brings message 426 and leaves it on.
    menu.AddItems(ToggleGroup, {{"AutoSize", 226},
                                {"AutoSizeFont", 441},
                                {"PrintHumanReadable", 442},
                                {"ReprintOnOverFlow", 238},
                                {"ShiftWithParent", 240},
                                {"Transparent", 246},
                                {"Configure", 443}});
}

void TrpCustomBarCode::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::UpdatePopupMenu(menu);
    // Disabled after the ancestor's update, so nothing done there can leave the item enabled.
    DisableItems(menu, {"Configure"});
}
