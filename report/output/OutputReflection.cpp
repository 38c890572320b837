// The reflection tables of the output classes: what a page and its draw commands store, in
// published order, and where each class may stand in a stream.

#include "OutputReflection.h"

#include "BarCode.h"
#include "DrawCommand.h"
#include "DrawRichText.h"
#include "ObjectStream.h"
#include "Outline.h"
#include "Page.h"
#include "Reflection.h"

#include "DateTime.h"
#include "Metafile.h"

#include <QBuffer>
#include <QImage>
#include <cmath>

namespace {

} // namespace

namespace {

// Builds the class entry for fonts. Colour, name and size map straight to members, while the four
// style flags travel together as one set of names. RegisterReportOutputReflection keeps the
// returned pointer and hands it to the Font property of both the text and the bar code command.
const TrfClass* FontReflection() {
    auto font = std::make_unique<TrfClass>(QStringLiteral("TrpFont"), nullptr);
    TrfTable<TrpFont>(*font)
        .Field(QStringLiteral("Color"), &TrpFont::Color, TrpVariant(int64_t(clBlack)))
        .Field(QStringLiteral("Name"), &TrpFont::Name)
        .Field(QStringLiteral("Size"), &TrpFont::Size)
        .Custom(
            QStringLiteral("Style"),
            [](const TrpFont& f) {
                // The set lists the styles that are on, in the fixed order of these tests: a bold,
                // underlined font gives fsBold and fsUnderline, a plain one gives an empty set.
                QList<QByteArray> names;
                if (f.Bold) names.append("fsBold");
                if (f.Italic) names.append("fsItalic");
                if (f.Underline) names.append("fsUnderline");
                if (f.StrikeOut) names.append("fsStrikeOut");
                return TStreamValue::OfSet(names);
            },
            [](TrpFont& f, const TStreamValue& v) {
                // The loop below reads v.Names, so a value of another type is refused before the
                // font is touched.
                if (v.Type != TValueType::Set) throw EConvertError(QStringLiteral("a set expected"));
                // The names are applied to a copy, because an unknown name throws halfway through
                // the loop. The font itself then keeps its former styles.
                TrpFont styled = f;
                // A set names just the styles that are on, so the flags must start cleared. An
                // italic font that reads a set holding fsBold ends up bold and not italic, and an
                // empty set turns off all four. A name given twice does no harm.
                styled.Bold = styled.Italic = styled.Underline = styled.StrikeOut = false;
                for (const QByteArray& name : v.Names) {
                    if (name == "fsBold")
                        styled.Bold = true;
                    else if (name == "fsItalic")
                        styled.Italic = true;
                    else if (name == "fsUnderline")
                        styled.Underline = true;
                    else if (name == "fsStrikeOut")
                        styled.StrikeOut = true;
                    else
                        throw EConvertError(
                            QStringLiteral("\"%1\" is no font style").arg(QString::fromLatin1(name)));
                }
                // Reached when every name was known, so the four flags change together or not at
                // all.
                f = styled;
            });
    // The registry takes over the object here and the local pointer is empty afterwards. Later
    // code must use the returned pointer.
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(font));
}

// Builds the class entry for pens, which the shape and the line commands share. Mode and Style
// name their enum types, TPenMode and TPenStyle, whose value names RegisterOutputEnums registers
// before this runs.
const TrfClass* PenReflection() {
    auto pen = std::make_unique<TrfClass>(QStringLiteral("TPen"), nullptr);
    TrfTable<TCanvasPen>(*pen)
        .Field(QStringLiteral("Color"), &TCanvasPen::Color, TrpVariant(int64_t(clBlack)))
        .Field(QStringLiteral("Mode"), &TCanvasPen::Mode, TrpVariant(int64_t(pmCopy)),
               QStringLiteral("TPenMode"))
        .Field(QStringLiteral("Style"), &TCanvasPen::Style, TrpVariant(int64_t(psSolid)),
               QStringLiteral("TPenStyle"))
        .Field(QStringLiteral("Width"), &TCanvasPen::Width, TrpVariant(1));
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(pen));
}

// Builds the class entry for brushes, used by the shape command. It follows the pen's pattern, but
// its colour is declared with white where the pen's has black.
const TrfClass* BrushReflection() {
    auto brush = std::make_unique<TrfClass>(QStringLiteral("TBrush"), nullptr);
    TrfTable<TCanvasBrush>(*brush)
        .Field(QStringLiteral("Color"), &TCanvasBrush::Color, TrpVariant(int64_t(clWhite)))
        .Field(QStringLiteral("Style"), &TCanvasBrush::Style, TrpVariant(int64_t(bsSolid)),
               QStringLiteral("TBrushStyle"));
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(brush));
}

// The printer set-up: its published settings, then its page in thousandths of a millimetre
// (the sizes it shows in other units are never stored).
// A margin of an older stream: a size not below 0.
float LegacyMargin(const TStreamValue& value) {
    // The number is checked as a double and narrowed to float after that. Zero passes, so a page
    // without a margin can be read.
    const double margin = LegacyStreamNumber(value);
    if (margin < 0) throw EConvertError(QStringLiteral("A margin below 0"));
    return float(margin);
}

// Builds the entry for the printer set-up. Values go through the set-up's own getters and setters
// rather than its members, because setting one value can change another, as the paper's size does
// with its name. Entries for older streams sit at the end and put their numbers aside in separate
// fields.
const TrfClass* PrinterSetupReflection() {
    using S = TrpPrinterSetup;
    auto setup = std::make_unique<TrfClass>(QStringLiteral("TrpPrinterSetup"), nullptr);
    // Takes a pointer to one margin member and returns a getter for it, so one piece of code
    // serves the four margin properties.
    const auto margin = [](int TrpPageDef::*field) {
        return [field](const S& s) { return TrpVariant(s.PageDef().*field); };
    };
    // The writing counterpart of the lambda above: it returns a setter for whichever margin member
    // it is given.
    const auto setMargin = [](int TrpPageDef::*field) {
        return [field](S& s, const TrpVariant& v) {
            // SetMargins wants all four margins at once. The current ones are copied and one is
            // replaced, so setting the left margin passes the top, right and bottom ones back as
            // they were.
            TrpPageDef def = s.PageDef();
            def.*field = int(v.AsDouble());
            // The arguments run left, top, right, bottom. The LegacyMargins indexes 0 to 3 further
            // down follow the same order, although the properties are listed alphabetically.
            s.SetMargins(def.mmMarginLeft, def.mmMarginTop, def.mmMarginRight, def.mmMarginBottom);
        };
    };
    // A size keeps the paper's name: the set-up would otherwise name it after the size.
    const auto setSize = [](bool width) {
        // The captured flag picks the side that changes: true replaces the width, false the
        // height, and the other side is passed back as it stands.
        return [width](S& s, const TrpVariant& v) {
            // The name must be read before the size is set, since by then the old name would be
            // gone.
            const QString name = s.PaperName();
            // The stream counts thousandths of a millimetre and the set-up tenths, hence the
            // division by 100: a stored width of 215900 becomes 2159 tenths, or 215.9 mm. Integer
            // division drops any remainder, so 215950 gives 2159 as well. The getters multiply by
            // 100 to go back.
            const int tenths = int(v.AsDouble()) / 100;
            s.SetPaperSizeTenths(width ? tenths : s.PaperWidthTenths(),
                                 width ? s.PaperHeightTenths() : tenths);
            // Puts back the name saved above, undoing the renaming that came with the new size.
            s.SetPaperName(name);
        };
    };
    // The order of these entries carries meaning: printer, then paper name, then paper size, so
    // that a later step does not overwrite an earlier one's result. Keep it when adding a
    // property. The entries with a null getter accept a value but offer none for writing, and they
    // leave it unconverted in the LegacyMargins, LegacyPaperHeight and LegacyPaperWidth fields.
    TrfTable<S>(*setup)
        .Prop(
            QStringLiteral("BinName"), rtString, [](const S& s) { return TrpVariant(s.BinName()); },
            [](S& s, const TrpVariant& v) { s.SetBinName(v.AsString()); })
        .Prop(
            QStringLiteral("Collation"), rtBoolean, [](const S& s) { return TrpVariant(s.Collation()); },
            [](S& s, const TrpVariant& v) { s.SetCollation(v.AsBoolean()); }, TrpVariant(true))
        .Prop(
            QStringLiteral("Copies"), rtInteger, [](const S& s) { return TrpVariant(s.Copies()); },
            [](S& s, const TrpVariant& v) { s.SetCopies(int(v.AsDouble())); }, TrpVariant(1))
        .Prop(
            QStringLiteral("DocumentName"), rtString, [](const S& s) { return TrpVariant(s.DocumentName()); },
            [](S& s, const TrpVariant& v) { s.SetDocumentName(v.AsString()); })
        .Prop(
            QStringLiteral("Duplex"), rtEnum, [](const S& s) { return TrpVariant(int64_t(s.Duplex())); },
            [](S& s, const TrpVariant& v) { s.SetDuplex(TrpDuplexType(int(v.AsDouble()))); }, TrpVariant(0),
            QStringLiteral("TrpDuplexType"))
        .Prop(
            QStringLiteral("Orientation"), rtEnum,
            [](const S& s) { return TrpVariant(int64_t(s.Orientation())); },
            [](S& s, const TrpVariant& v) { s.SetOrientation(TPrinterOrientation(int(v.AsDouble()))); },
            TrpVariant(0), QStringLiteral("TPrinterOrientation"))
        // The printer before its paper: choosing a printer names the paper after its size.
        .Prop(
            QStringLiteral("PrinterName"), rtString, [](const S& s) { return TrpVariant(s.PrinterName()); },
            [](S& s, const TrpVariant& v) { s.SetPrinterName(v.AsString()); })
        .Prop(
            QStringLiteral("PaperName"), rtString, [](const S& s) { return TrpVariant(s.PaperName()); },
            [](S& s, const TrpVariant& v) { s.SetPaperName(v.AsString()); })
        .Prop(QStringLiteral("mmMarginBottom"), rtInteger, margin(&TrpPageDef::mmMarginBottom),
              setMargin(&TrpPageDef::mmMarginBottom))
        .Prop(QStringLiteral("mmMarginLeft"), rtInteger, margin(&TrpPageDef::mmMarginLeft),
              setMargin(&TrpPageDef::mmMarginLeft))
        .Prop(QStringLiteral("mmMarginRight"), rtInteger, margin(&TrpPageDef::mmMarginRight),
              setMargin(&TrpPageDef::mmMarginRight))
        .Prop(QStringLiteral("mmMarginTop"), rtInteger, margin(&TrpPageDef::mmMarginTop),
              setMargin(&TrpPageDef::mmMarginTop))
        .Prop(
            QStringLiteral("mmPaperHeight"), rtInteger,
            [](const S& s) { return TrpVariant(s.PaperHeightTenths() * 100); }, setSize(false))
        .Prop(
            QStringLiteral("mmPaperWidth"), rtInteger,
            [](const S& s) { return TrpVariant(s.PaperWidthTenths() * 100); }, setSize(true))
        // Older streams: the margins and the paper's size in the report's units, converted once
        // the report knows them.
        .Custom(QStringLiteral("MarginBottom"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyMargins[3] = LegacyMargin(v); })
        .Custom(QStringLiteral("MarginLeft"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyMargins[0] = LegacyMargin(v); })
        .Custom(QStringLiteral("MarginRight"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyMargins[2] = LegacyMargin(v); })
        .Custom(QStringLiteral("MarginTop"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyMargins[1] = LegacyMargin(v); })
        .Custom(QStringLiteral("PaperHeight"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyPaperHeight = float(LegacyStreamNumber(v)); })
        .Custom(QStringLiteral("PaperWidth"), nullptr,
                [](S& s, const TStreamValue& v) { s.LegacyPaperWidth = float(LegacyStreamNumber(v)); });
    // The entry becomes the registry's, and the returned pointer goes to the page's PrinterSetup
    // property.
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(setup));
}

} // namespace

// A picture as the bytes of its file: a metafile's own, a raster as PNG; none stored when empty.
TStreamValue PictureToStream(const TrpPicture& picture) {
    // A Null value stands for "no picture" and is the answer for an empty picture as well as for a
    // graphic of a kind that is neither a metafile nor a bitmap.
    TStreamValue none;
    none.Type = TValueType::Null;
    if (picture.Empty()) return none;
    // A metafile keeps its own format, so its drawing records survive. Turning it into a PNG would
    // reduce it to pixels.
    if (const auto* metafile = dynamic_cast<const TMetafile*>(picture.Graphic()))
        return TStreamValue::OfBinary(metafile->SaveToBytes());
    const auto* bitmap = dynamic_cast<const TBitmapGraphic*>(picture.Graphic());
    // The cast gives null for any other kind of graphic, which is then left out of the stream
    // instead of raising an error.
    if (!bitmap) return none;
    QByteArray png;
    // The buffer writes straight into png, so the array holds the encoded file once save returns.
    // A bitmap is encoded as PNG here, whatever format it was loaded from.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    bitmap->Image.save(&buffer, "PNG");
    return TStreamValue::OfBinary(png);
}

// The counterpart of PictureToStream. Bytes of a recognised format go to the picture's own loader
// and the rest is tried as PNG. Just binary data is accepted: the Null value that PictureToStream
// gives for an empty picture is refused here.
void PictureFromStream(TrpPicture& picture, const TStreamValue& v) {
    if (v.Type != TValueType::Binary) throw EConvertError(QStringLiteral("binary data expected"));
    // A non-empty type name means the bytes were recognised, and the picture then loads them by
    // itself. This is the way back for formats that QImage is not asked about below.
    if (!BytesGraphicType(v.Bytes).isEmpty()) {
        try {
            picture.LoadFromBytes(v.Bytes);
        } catch (const EOndaError& e) {
            // The loader's error is turned into the conversion error that the other setters here
            // raise, with its message kept, so a caller has one kind of failure to handle for a
            // bad value.
            throw EConvertError(e.Message());
        }
        return;
    }
    // The format is named outright, so Qt does not go looking for another one that might fit the
    // bytes.
    const QImage image = QImage::fromData(v.Bytes, "PNG");
    // Qt reports a failed decoding as a null image. The picture is assigned after this test, so
    // bad bytes leave the old one in place.
    if (image.isNull()) throw EConvertError(QStringLiteral("no picture"));
    picture = TrpPicture::FromImage(image);
}

namespace {

// The outline command's tree: its root node stands as the command's child in the stream.
// A tree node by name: its place in the tree, its children and the walks through the tree.
const TrfClass* RegisterTreeNodeReflection(const TrfClass* relative) {
    using N = TrpTreeNode;
    // The last argument is false here and for TrpDrawCommand, the two classes that serve as bases
    // and get no place in a stream. The classes that do get a place pass true.
    auto node = MakeCommunicatorRTTI<N>(QStringLiteral("TrpTreeNode"), relative, false);
    const QString nodeClass = QStringLiteral("TrpTreeNode");
    // One description of a tree node result, shared by the methods below that hand back a node.
    const TrfParamRec result = TrfParam(QStringLiteral("Result"), rtClass, nodeClass);
    TrfTable<N> t(*node);
    // The two counts and the level come from the node's own methods and have a null setter: they
    // follow from the node's place in the tree and change when nodes are added or moved.
    t.Prop(
         QStringLiteral("AbsoluteChildNodeCount"), rtInteger,
         [](const N& n) { return TrpVariant(n.AbsoluteChildNodeCount()); }, nullptr)
        .ByName()
        .Prop(
            QStringLiteral("ChildNodeCount"), rtInteger, [](const N& n) { return TrpVariant(n.ChildNodeCount()); },
            nullptr)
        .ByName()
        .Prop(QStringLiteral("Level"), rtInteger, [](const N& n) { return TrpVariant(n.Level()); }, nullptr)
        .ByName()
        // A node moves from one parent node to another; a node without one belongs to whoever
        // made it, and taking it out of the tree would leave it to no one: both are refused.
        .Object(
            QStringLiteral("ParentNode"), nodeClass, [](const N& n) -> TrpCommunicator* { return n.ParentNode(); },
            [](N& n, TrpCommunicator* c) {
                // The cast gives null both for no object and for an object of another class, so a
                // node cannot be detached by setting its parent to nothing.
                auto* parent = dynamic_cast<N*>(c);
                if (!parent) throw EConvertError(QStringLiteral("The parent node must be a tree node"));
                // This test has to come before the move, while the node's present parent can still
                // be seen.
                if (!n.ParentNode()) throw EConvertError(QStringLiteral("A node its maker owns is not given away by name"));
                n.SetParentNode(parent);
                // The move gives no result to test, so the parent is read back. If it is not the
                // one asked for, the node did not accept the place and the caller is told, instead
                // of going on as if it had moved.
                if (n.ParentNode() != parent) throw EConvertError(QStringLiteral("The node cannot stand there"));
            })
        .Method(
            QStringLiteral("ChildNodes"), {TrfParam(QStringLiteral("Index"), rtInteger), result},
            [](N& n, TrpParamList& params) {
                // The index is kept as a double until it is checked. With three children, 0, 1 and
                // 2 pass, while -1, 3 and 1.5 are refused. A value that is not a number is refused
                // too, since it never equals its own truncation.
                const double index = params.Value(QStringLiteral("Index")).AsDouble();
                if (index != std::trunc(index) || index < 0 || index >= n.ChildNodeCount())
                    throw EConvertError(QStringLiteral("No child node at index %1").arg(index));
                // The cast to int is sound here because the test above left a whole number from 0
                // to one below the child count.
                params.SetResultObject(n.ChildNodes(int(index)));
            },
            true)
        .Method(QStringLiteral("Add"), {result}, [](N& n, TrpParamList& params) { params.SetResultObject(n.Add()); })
        .Method(QStringLiteral("Assign"), {TrfParam(QStringLiteral("Source"), rtClass, QStringLiteral("TPersistent"))},
                [](N& n, TrpParamList& params) {
                    // The parameter is declared with the wide class TPersistent, so an object that
                    // is no tree node can arrive here. The null test on the next line turns it
                    // away before Assign dereferences the pointer.
                    const N* source = params.Object<N>(QStringLiteral("Source"));
                    if (!source) throw EConvertError(QStringLiteral("A tree node is assigned from a tree node"));
                    n.Assign(*source);
                })
        // The clone stands under the new parent: without one it would belong to no one.
        .Method(QStringLiteral("CloneNode"),
                {TrfParam(QStringLiteral("aNewParent"), rtClass, nodeClass), TrfParam(QStringLiteral("aRecurse"), rtBoolean),
                 result},
                [](N& n, TrpParamList& params) {
                    // The parent is fetched and tested first, so a refused call has made no clone
                    // that would have to be cleaned up.
                    N* parent = params.Object<N>(QStringLiteral("aNewParent"));
                    if (!parent) throw EConvertError(QStringLiteral("A clone needs a parent node"));
                    params.SetResultObject(n.CloneNode(parent, params.Value(QStringLiteral("aRecurse")).AsBoolean()));
                });
    // These seven walks take no argument and return a node, so a table of names and member
    // pointers replaces seven near-identical registrations. A further walk with the same signature
    // needs one more entry here.
    const std::pair<const char*, N* (N::*)() const> walks[] = {
        {"GetFirstChild", &N::GetFirstChild},       {"GetLastChild", &N::GetLastChild},
        {"GetLastChildDescendent", &N::GetLastChildDescendent}, {"GetNext", &N::GetNext},
        {"GetNextSibling", &N::GetNextSibling},     {"GetPrevious", &N::GetPrevious},
        {"GetPreviousSibling", &N::GetPreviousSibling},
    };
    // Each lambda holds its own copy of the member pointer, because it is called long after this
    // array and the loop variable are gone.
    for (const auto& [name, walk] : walks)
        t.Method(QString::fromLatin1(name), {result},
                 [walk = walk](N& n, TrpParamList& params) { params.SetResultObject((n.*walk)()); });
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(node));
}

// Registers the node classes and the outline command, then says where they may stand. The
// command's entry needs commandClass as its base, so TrpDrawCommand has to be registered before
// this is called.
void RegisterOutlineReflection(const TrfClass* commandClass, const TrfClass* relative) {
    using namespace TrfRTTIClassRegistry;
    // The inner call registers TrpTreeNode and returns its entry, so the base class exists before
    // the outline node that is built on it.
    auto node = MakeCommunicatorRTTI<TrpOutlineNode>(QStringLiteral("TrpOutlineNode"),
                                                     RegisterTreeNodeReflection(relative), true);
    // These values come on top of what the entry takes from TrpTreeNode. NodeType is declared with
    // ntOther, the last name in its enum list, and not with the first one as most enum properties
    // here are.
    TrfTable<TrpOutlineNode>(*node)
        .Field(QStringLiteral("Active"), &TrpOutlineNode::Active, TrpVariant(true))
        .Field(QStringLiteral("Caption"), &TrpOutlineNode::Caption)
        .Field(QStringLiteral("NodeType"), &TrpOutlineNode::NodeType, TrpVariant(int64_t(ntOther)),
               QStringLiteral("TrpOutlineNodeType"))
        .Field(QStringLiteral("Open"), &TrpOutlineNode::Open, TrpVariant(false))
        .Field(QStringLiteral("PageReference"), &TrpOutlineNode::PageReference, TrpVariant(0));
    const TrfClass* nodeClass = RegisterRTTIClass(std::move(node));

    auto outline = MakeCommunicatorRTTI<TrpOutlineDrawCommand>(QStringLiteral("TrpOutlineDrawCommand"),
                                                               commandClass, true);
    TrfTable<TrpOutlineDrawCommand>(*outline).Field(QStringLiteral("Completed"),
                                                    &TrpOutlineDrawCommand::Completed, TrpVariant(false));
    // Tells the writer which children to store: the root node, or none when the outline has no
    // root. The nodes below the root are not listed here, as they are children of their own parent
    // nodes. The static cast relies on this hook being set on the outline command's entry.
    outline->StreamChildren = [](const TrpCommunicator& c) {
        std::vector<const TrpRelative*> children;
        if (const TrpOutlineNode* root = static_cast<const TrpOutlineDrawCommand&>(c).RootNode())
            children.push_back(root);
        return children;
    };
    // The reading side of StreamChildren: the node found in the stream becomes the command's root.
    outline->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto& command = static_cast<TrpOutlineDrawCommand&>(c);
        // The cast looks at the child without taking it over. If the next line throws, the
        // unique_ptr still owns the child and deletes it.
        auto* node = dynamic_cast<TrpOutlineNode*>(child.get());
        // Refuses a child that is no outline node, and a second root: the first root read stays in
        // place.
        if (!node || command.RootNode()) throw EConvertError(QStringLiteral("an outline has one root node"));
        // Ownership passes from the unique_ptr to the shared pointer made on the next line.
        // Without the release both would delete the node.
        child.release();
        command.SetRootNode(std::shared_ptr<const TrpOutlineNode>(node));
    };
    const TrfClass* outlineClass = RegisterRTTIClass(std::move(outline));
    // A node may stand in the command, as its root, or inside another node. The second entry is
    // what lets the tree nest to any depth.
    RegisterStreamPlace(nodeClass->ClassName(), outlineClass->ClassName());
    RegisterStreamPlace(nodeClass->ClassName(), nodeClass->ClassName());
}

// Gives the enum types their value names. The names come without numbers, so a name's position is
// what ties it to a value, and the lists must keep the order of the C++ enums. For TrpDuplexType,
// 0 goes with dpNone and 2 with dpVertical. Inserting a name in the middle shifts the meaning of
// those after it.
void RegisterOutputEnums() {
    RegisterEnumTypeInfo(QStringLiteral("TPenStyle"), {"psSolid", "psDash", "psDot", "psDashDot",
                                                       "psDashDotDot", "psClear", "psInsideFrame"});
    RegisterEnumTypeInfo(QStringLiteral("TPenMode"), {"pmCopy", "pmXor"});
    RegisterEnumTypeInfo(QStringLiteral("TBrushStyle"),
                         {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
                          "bsCross", "bsDiagCross"});
    RegisterEnumTypeInfo(QStringLiteral("TShapeType"), {"stRectangle", "stSquare", "stRoundRect",
                                                        "stRoundSquare", "stEllipse", "stCircle"});
    RegisterEnumTypeInfo(QStringLiteral("TrpLinePositionType"), {"lpTop", "lpBottom", "lpLeft", "lpRight"});
    RegisterEnumTypeInfo(QStringLiteral("TrpLineStyleType"), {"lsSingle", "lsDouble"});
    RegisterEnumTypeInfo(QStringLiteral("TrpTextAlignment"),
                         {"taLeftJustified", "taRightJustified", "taCentered", "taFullJustified"});
    RegisterEnumTypeInfo(QStringLiteral("TrpPassSettingType"), {"psOnePass", "psTwoPass"});
    RegisterEnumTypeInfo(QStringLiteral("TrpDuplexType"), {"dpNone", "dpHorizontal", "dpVertical"});
    RegisterEnumTypeInfo(QStringLiteral("TPrinterOrientation"), {"poPortrait", "poLandscape"});
    RegisterEnumTypeInfo(QStringLiteral("TrpVarType"),
                         {"vtDate", "vtDateTime", "vtDocumentName", "vtPrintDateTime", "vtPageCount",
                          "vtPageSet", "vtPageSetDesc", "vtPageNo", "vtPageNoDesc", "vtTime"});
    // The bar code names are not typed out but built from BarCodeTypeName, with the prefix "bc"
    // put in front. Changing the text that function returns for a type therefore changes the name
    // used in streams.
    QStringList barCodeTypes;
    // Runs over the enum's values from bcUPC_A up to and including bcMSI. A type added between the
    // two is picked up by itself, one added after bcMSI needs a new upper bound.
    for (int t = bcUPC_A; t <= bcMSI; ++t)
        barCodeTypes.append(QStringLiteral("bc") + BarCodeTypeName(TrpBarCodeType(t)));
    RegisterEnumTypeInfo(QStringLiteral("TrpBarCodeType"), barCodeTypes);
    RegisterEnumTypeInfo(QStringLiteral("TrpBarCodeOrientation"),
                         {"orLeftToRight", "orRightToLeft", "orTopToBottom", "orBottomToTop"});
    RegisterEnumTypeInfo(
        QStringLiteral("TrpOutlineNodeType"),
        {"ntRoot", "ntReport", "ntSubReport", "ntGroup", "ntPage", "ntNoOutline", "ntOther"});
    RegisterEnumTypeInfo(QStringLiteral("TrpLanguageType"),
                         {"lgDefault", "lgDanish", "lgDutch", "lgEnglish", "lgFrench", "lgGerman",
                          "lgItalian", "lgPortugueseBrazil", "lgPortuguese", "lgSpanish", "lgSpanishMexico",
                          "lgSwedish", "lgNorwegian", "lgCustom"});
    RegisterEnumTypeInfo(QStringLiteral("TrpSearchOperatorType"),
                         {"soEqual", "soNotEqual", "soLessThan", "soLessThanOrEqualTo", "soGreaterThan",
                          "soGreaterThanOrEqualTo", "soLike", "soNotLike", "soBetween", "soNotBetween",
                          "soInList", "soNotInList", "soBlank", "soNotBlank"});
    RegisterEnumTypeInfo(QStringLiteral("TrpUnitType"), {"utScreenPixels", "utInches", "utMillimeters",
                                                         "utPrinterPixels", "utMMThousandths"});
    RegisterEnumTypeInfo(QStringLiteral("TrpZoomSettingType"),
                         {"zsWholePage", "zsPageWidth", "zs100Percent", "zsPercentage"});
    RegisterEnumTypeInfo(QStringLiteral("TWindowState"), {"wsNormal", "wsMinimized", "wsMaximized"});
    RegisterEnumTypeInfo(QStringLiteral("TrpCalcType"),
                         {"ctDate", "ctDateTime", "ctPrintDateTime", "ctPageCount", "ctPageSet",
                          "ctPageSetDesc", "ctPageNo", "ctPageNoDesc", "ctTime", "ctCustom"});
}

} // namespace

// Registers the output classes from the bottom up: enums, the helper classes that others embed,
// the page, the command base, the commands, and finally the places in a stream. A base must come
// before its descendants, since each entry is built with the pointer that registering its base
// returned.
void RegisterReportOutputReflection() {
    using namespace TrfRTTIClassRegistry;
    // The page stands for the whole set, so a second call returns here and registers nothing
    // twice.
    if (FindRTTIClassByName(QStringLiteral("TrpPage"))) return; // registered before
    const TrfClass* relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    // The page and the commands build on TrpRelative, which belongs to the base registration. If
    // that has not run yet it is run now and the lookup repeated, so callers need not mind the
    // order.
    if (!relative) {
        RegisterReportBaseReflection();
        relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    }
    // Comes before the tables, which refer to these enums by type name.
    RegisterOutputEnums();
    // These four entries are made once and shared: the font by text and bar code, the pen by shape
    // and line, the brush by the shape, the set-up by the page.
    const TrfClass* font = FontReflection();
    const TrfClass* pen = PenReflection();
    const TrfClass* brush = BrushReflection();
    const TrfClass* setup = PrinterSetupReflection();

    auto page = MakeCommunicatorRTTI<TrpPage>(QStringLiteral("TrpPage"), relative, true);
    // Plain members are bound directly. The last two entries differ: the print time needs
    // converting, and the printer set-up is an object inside the page, reached through a pointer
    // and filled in place.
    TrfTable<TrpPage>(*page)
        .Field(QStringLiteral("AbsolutePageNo"), &TrpPage::AbsolutePageNo, TrpVariant(0))
        .Field(QStringLiteral("AbsolutePageCount"), &TrpPage::AbsolutePageCount, TrpVariant(0))
        .Field(QStringLiteral("Calculation"), &TrpPage::Calculation, TrpVariant(false))
        .Field(QStringLiteral("Color"), &TrpPage::Color, TrpVariant(int64_t(0xFFFFFF)))
        .Field(QStringLiteral("ControlGroupBreakNo"), &TrpPage::ControlGroupBreakNo, TrpVariant(0))
        .Field(QStringLiteral("DocumentName"), &TrpPage::DocumentName)
        .Field(QStringLiteral("Final"), &TrpPage::Final, TrpVariant(false))
        .Field(QStringLiteral("FirstPage"), &TrpPage::FirstPage, TrpVariant(false))
        .Field(QStringLiteral("LanguageIndex"), &TrpPage::LanguageIndex, TrpVariant(0))
        .Field(QStringLiteral("LastPage"), &TrpPage::LastPage, TrpVariant(false))
        .Field(QStringLiteral("PageNo"), &TrpPage::PageNo, TrpVariant(0))
        .Field(QStringLiteral("PageCount"), &TrpPage::PageCount, TrpVariant(0))
        .Field(QStringLiteral("PassSetting"), &TrpPage::PassSetting, TrpVariant(0),
               QStringLiteral("TrpPassSettingType"))
        .Prop(
            QStringLiteral("PrintDateTime"), rtDateTime,
            [](const TrpPage& p) {
                // An unset time is given out as 0, the value this property is declared with, since
                // an invalid QDateTime has no number of its own.
                return TrpVariant::OfDate(p.PrintDateTime.isValid() ? DateTimeToNumber(p.PrintDateTime)
                                                                    : 0.0);
            },
            [](TrpPage& p, const TrpVariant& v) {
                // The reverse step: 0 becomes an invalid QDateTime again, so an unset time
                // survives being written and read. The moment whose number is exactly 0 cannot be
                // told from an unset one.
                p.PrintDateTime = v.AsDateTime() == 0 ? QDateTime() : NumberToDateTime(v.AsDateTime());
            },
            TrpVariant::OfDate(0))
        .Owned<TrpPrinterSetup>(QStringLiteral("PrinterSetup"), setup,
                                [](TrpPage& p) { return &p.PrinterSetup(); });
    // A command read joins the page as any command does: a second outline is refused.
    page->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        // The cast borrows the pointer and child remains the owner, so a refused object is deleted
        // when this function is left by the exception.
        auto* command = dynamic_cast<TrpDrawCommand*>(child.get());
        if (!command) throw EConvertError(QStringLiteral("a page holds draw commands only"));
        try {
            static_cast<TrpPage&>(c).AddDrawCommand(command);
        } catch (const EOndaError& e) {
            // The page's own refusal is passed on as a conversion error with its message, in line
            // with the other reading errors.
            throw EConvertError(e.Message());
        }
        // Let go after the page has accepted the command. Releasing earlier would leak the command
        // when AddDrawCommand throws, and not releasing at all would delete a command the page now
        // holds.
        child.release();
    };
    // The returned entry is kept for the end of this function, where the commands are given their
    // place inside the page.
    const TrfClass* pageClass = RegisterRTTIClass(std::move(page));

    auto command = MakeCommunicatorRTTI<TrpDrawCommand>(QStringLiteral("TrpDrawCommand"), relative, false);
    // What the drawing commands have in common, such as position, size and tag. The entries below
    // are built on this one, so their tables list just what each class adds.
    TrfTable<TrpDrawCommand>(*command)
        .Field(QStringLiteral("Clickable"), &TrpDrawCommand::Clickable, TrpVariant(false))
        .Field(QStringLiteral("DataType"), &TrpDrawCommand::DataType, TrpVariant(),
               QStringLiteral("TrpDataType"))
        .Field(QStringLiteral("Height"), &TrpDrawCommand::Height, TrpVariant(0))
        .Field(QStringLiteral("Left"), &TrpDrawCommand::Left, TrpVariant(0))
        .Field(QStringLiteral("Tag"), &TrpDrawCommand::Tag, TrpVariant(0))
        .Field(QStringLiteral("Top"), &TrpDrawCommand::Top, TrpVariant(0))
        .Field(QStringLiteral("Width"), &TrpDrawCommand::Width, TrpVariant(0));
    // Serves as the base for text, shape, line, image, bar code and rich text, and is passed on
    // for the outline command.
    const TrfClass* commandClass = RegisterRTTIClass(std::move(command));

    auto text = MakeCommunicatorRTTI<TrpDrawText>(QStringLiteral("TrpDrawText"), commandClass, true);
    // Most values are plain members. WrappedText and TabStopPositions are lists of lines and go
    // through LinesToStream and LinesFromStream, while TextAlignment goes through its accessors
    // because an older stream can set the same thing under the name Alignment.
    TrfTable<TrpDrawText>(*text)
        .Field(QStringLiteral("AutoSize"), &TrpDrawText::AutoSize, TrpVariant(false))
        .Field(QStringLiteral("Color"), &TrpDrawText::Color, TrpVariant(int64_t(clWhite)))
        .Owned<TrpFont>(QStringLiteral("Font"), font, [](TrpDrawText& t) { return &t.Font; })
        .Field(QStringLiteral("IsMemo"), &TrpDrawText::IsMemo, TrpVariant(false))
        .Field(QStringLiteral("Leading"), &TrpDrawText::Leading, TrpVariant(0))
        .Field(QStringLiteral("Text"), &TrpDrawText::Text)
        .Field(QStringLiteral("Transparent"), &TrpDrawText::Transparent, TrpVariant(false))
        .Field(QStringLiteral("WordWrap"), &TrpDrawText::WordWrap, TrpVariant(false))
        .Custom(
            QStringLiteral("WrappedText"), [](const TrpDrawText& t) { return LinesToStream(t.WrappedText); },
            [](TrpDrawText& t, const TStreamValue& v) { t.WrappedText = LinesFromStream(v); })
        .Custom(
            QStringLiteral("TabStopPositions"),
            [](const TrpDrawText& t) { return LinesToStream(t.TabStopPositions); },
            [](TrpDrawText& t, const TStreamValue& v) { t.TabStopPositions = LinesFromStream(v); })
        .Field(QStringLiteral("BandSave"), &TrpDrawText::BandSave, TrpVariant(false))
        .Field(QStringLiteral("BandSaveNo"), &TrpDrawText::BandSaveNo, TrpVariant(0))
        .Field(QStringLiteral("ComponentSave"), &TrpDrawText::ComponentSave, TrpVariant(false))
        .Field(QStringLiteral("ComponentSaveNo"), &TrpDrawText::ComponentSaveNo, TrpVariant(0))
        .Field(QStringLiteral("ForceJustifyLastLine"), &TrpDrawText::ForceJustifyLastLine, TrpVariant(false))
        .Prop(
            QStringLiteral("TextAlignment"), rtEnum,
            [](const TrpDrawText& t) { return TrpVariant(int64_t(t.TextAlignment())); },
            [](TrpDrawText& t, const TrpVariant& v) {
                // The enum arrives as a number and is cast back, its position in the
                // TrpTextAlignment list being its value: 0 is taLeftJustified, 2 is taCentered.
                t.SetTextAlignment(TrpTextAlignment(int(v.AsDouble())));
            },
            TrpVariant(0), QStringLiteral("TrpTextAlignment"))
        .Field(QStringLiteral("SaveLength"), &TrpDrawText::SaveLength, TrpVariant(0))
        // The older stored alignment: read, never written.
        .Custom(QStringLiteral("Alignment"), nullptr, [](TrpDrawText& t, const TStreamValue& v) {
            // The old value is a bare identifier whose text sits in v.Bytes, so another type of
            // value is refused before the bytes are taken for a name.
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            t.ReadAlignmentName(QString::fromLatin1(v.Bytes));
        });
    // Kept because three more classes, the variable, var and calc commands, are built on the text
    // command and take over its properties.
    const TrfClass* textClass = RegisterRTTIClass(std::move(text));

    auto variable = MakeCommunicatorRTTI<TrpDrawVariable>(QStringLiteral("TrpDrawVariable"), textClass, true);
    // LookAhead goes through its getter and setter, whereas the key and the sequence number beside
    // it are bound as members.
    TrfTable<TrpDrawVariable>(*variable)
        .Prop(
            QStringLiteral("LookAhead"), rtBoolean,
            [](const TrpDrawVariable& v) { return TrpVariant(v.LookAhead()); },
            [](TrpDrawVariable& v, const TrpVariant& value) { v.SetLookAhead(value.AsBoolean()); },
            TrpVariant(false))
        .Field(QStringLiteral("LookAheadKey"), &TrpDrawVariable::LookAheadKey)
        .Field(QStringLiteral("LookAheadSequence"), &TrpDrawVariable::LookAheadSequence, TrpVariant(0));
    RegisterRTTIClass(std::move(variable));

    auto var = MakeCommunicatorRTTI<TrpDrawVar>(QStringLiteral("TrpDrawVar"), textClass, true);
    // The value 0 stands for vtDate, the first name in the TrpVarType list.
    TrfTable<TrpDrawVar>(*var)
        .Field(QStringLiteral("VarType"), &TrpDrawVar::VarType, TrpVariant(0), QStringLiteral("TrpVarType"))
        .Field(QStringLiteral("DisplayFormat"), &TrpDrawVar::DisplayFormat);
    RegisterRTTIClass(std::move(var));

    auto calc = MakeCommunicatorRTTI<TrpDrawCalc>(QStringLiteral("TrpDrawCalc"), textClass, true);
    // CalcType has an enum of its own that must not be mixed up with TrpVarType. The names look
    // alike but the positions differ: 3 is vtPrintDateTime there and ctPageCount here, as this
    // list has no document name.
    TrfTable<TrpDrawCalc>(*calc).Field(QStringLiteral("CalcType"), &TrpDrawCalc::CalcType, TrpVariant(0),
                                       QStringLiteral("TrpCalcType"));
    RegisterRTTIClass(std::move(calc));

    auto shape = MakeCommunicatorRTTI<TrpDrawShape>(QStringLiteral("TrpDrawShape"), commandClass, true);
    // Brush and Pen are members of the shape. The lambdas return their addresses, so reading a
    // stream changes the shape's own objects through the shared brush and pen entries.
    TrfTable<TrpDrawShape>(*shape)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush, [](TrpDrawShape& s) { return &s.Brush; })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](TrpDrawShape& s) { return &s.Pen; })
        .Field(QStringLiteral("ShapeType"), &TrpDrawShape::ShapeType, TrpVariant(0),
               QStringLiteral("TShapeType"))
        .Field(QStringLiteral("XCornerRound"), &TrpDrawShape::XCornerRound, TrpVariant(0))
        .Field(QStringLiteral("YCornerRound"), &TrpDrawShape::YCornerRound, TrpVariant(0));
    RegisterRTTIClass(std::move(shape));

    auto line = MakeCommunicatorRTTI<TrpDrawLine>(QStringLiteral("TrpDrawLine"), commandClass, true);
    // Weight is declared with a single-precision zero to match a fractional value, unlike the
    // whole-number properties around it. The pen uses the same entry as the shape's.
    TrfTable<TrpDrawLine>(*line)
        .Field(QStringLiteral("LinePosition"), &TrpDrawLine::LinePosition, TrpVariant(0),
               QStringLiteral("TrpLinePositionType"))
        .Field(QStringLiteral("LineStyle"), &TrpDrawLine::LineStyle, TrpVariant(0),
               QStringLiteral("TrpLineStyleType"))
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](TrpDrawLine& l) { return &l.Pen; })
        .Field(QStringLiteral("Weight"), &TrpDrawLine::Weight, TrpVariant::OfSingle(0));
    RegisterRTTIClass(std::move(line));

    auto image = MakeCommunicatorRTTI<TrpDrawImage>(QStringLiteral("TrpDrawImage"), commandClass, true);
    // The picture is the one value that needs converting, and PictureToStream and
    // PictureFromStream do it. The flags and the image name are bound directly.
    TrfTable<TrpDrawImage>(*image)
        .Field(QStringLiteral("Center"), &TrpDrawImage::Center, TrpVariant(false))
        .Field(QStringLiteral("MaintainAspectRatio"), &TrpDrawImage::MaintainAspectRatio, TrpVariant(false))
        .Custom(
            QStringLiteral("Picture"), [](const TrpDrawImage& i) { return PictureToStream(i.Picture); },
            [](TrpDrawImage& i, const TStreamValue& v) { PictureFromStream(i.Picture, v); })
        .Field(QStringLiteral("Scale"), &TrpDrawImage::Scale, TrpVariant(false))
        .Field(QStringLiteral("Stretch"), &TrpDrawImage::Stretch, TrpVariant(false))
        .Field(QStringLiteral("Transparent"), &TrpDrawImage::Transparent, TrpVariant(false))
        .Field(QStringLiteral("DirectDraw"), &TrpDrawImage::DirectDraw, TrpVariant(false))
        .Field(QStringLiteral("ImageName"), &TrpDrawImage::ImageName);
    RegisterRTTIClass(std::move(image));

    using B = TrpDrawBarCode;
    auto barCode = MakeCommunicatorRTTI<B>(QStringLiteral("TrpDrawBarCode"), commandClass, true);
    // Several flags here are declared with true, among them AutoSize, CalcCheckDigit and
    // PrintHumanReadable, unlike the flags of the other commands. Check the declared value when
    // copying an entry from one table to another.
    TrfTable<B>(*barCode)
        .Field(QStringLiteral("Alignment"), &B::Alignment, TrpVariant(0), QStringLiteral("TAlignment"))
        .Field(QStringLiteral("AddOnCode"), &B::AddOnCode)
        .Field(QStringLiteral("AutoEncode"), &B::AutoEncode, TrpVariant(false))
        .Field(QStringLiteral("AutoSize"), &B::AutoSize, TrpVariant(true))
        .Field(QStringLiteral("AutoSizeFont"), &B::AutoSizeFont, TrpVariant(true))
        .Field(QStringLiteral("BarCodeType"), &B::BarCodeType, TrpVariant(0),
               QStringLiteral("TrpBarCodeType"))
        .Field(QStringLiteral("BarColor"), &B::BarColor, TrpVariant(int64_t(clBlack)))
        .Field(QStringLiteral("BarWidth"), &B::BarWidth, TrpVariant(0))
        .Field(QStringLiteral("BearerBars"), &B::BearerBars, TrpVariant(false))
        .Field(QStringLiteral("CalcCheckDigit"), &B::CalcCheckDigit, TrpVariant(true))
        .Field(QStringLiteral("CodeOK"), &B::CodeOK, TrpVariant(true))
        .Field(QStringLiteral("Color"), &B::Color, TrpVariant(int64_t(clBlack)))
        .Field(QStringLiteral("Data"), &B::Data)
        .Owned<TrpFont>(QStringLiteral("Font"), font, [](B& b) { return &b.Font; })
        .Field(QStringLiteral("Orientation"), &B::Orientation, TrpVariant(0),
               QStringLiteral("TrpBarCodeOrientation"))
        .Field(QStringLiteral("PrintHumanReadable"), &B::PrintHumanReadable, TrpVariant(true))
        .Field(QStringLiteral("Transparent"), &B::Transparent, TrpVariant(false))
        .Field(QStringLiteral("WideBarRatio"), &B::WideBarRatio, TrpVariant::OfSingle(0));
    RegisterRTTIClass(std::move(barCode));

    auto rich = MakeCommunicatorRTTI<TrpDrawRichText>(QStringLiteral("TrpDrawRichText"), commandClass, true);
    // The two character positions are declared with -1 rather than 0, since 0 would be an ordinary
    // position in a text.
    TrfTable<TrpDrawRichText>(*rich)
        .Field(QStringLiteral("Color"), &TrpDrawRichText::Color, TrpVariant(0))
        .Field(QStringLiteral("EndCharPos"), &TrpDrawRichText::EndCharPos, TrpVariant(-1))
        .Field(QStringLiteral("StartCharPos"), &TrpDrawRichText::StartCharPos, TrpVariant(-1))
        .Field(QStringLiteral("Transparent"), &TrpDrawRichText::Transparent, TrpVariant(false))
        // The document's bytes, as the command writes and reads them.
        .Custom(
            QStringLiteral("RTFStream"),
            [](const TrpDrawRichText& r) {
                // The command writes into a memory stream first, and its bytes are then handed
                // over as one binary value. The format thus stays the command's own affair.
                TMemoryStream bytes;
                r.WriteRTFStream(bytes);
                return TStreamValue::OfBinary(bytes.Bytes());
            },
            [](TrpDrawRichText& r, const TStreamValue& v) {
                if (v.Type != TValueType::Binary) throw EConvertError(QStringLiteral("binary data expected"));
                TMemoryStream bytes(v.Bytes);
                // Emptied first, so nothing of an earlier document remains beside the one about to
                // be read.
                r.RichTextStream.clear();
                try {
                    // Reads with the command's own counterpart to WriteRTFStream. An error from it
                    // is reported as a conversion error with one fixed message.
                    r.ReadRTFStream(bytes);
                } catch (const EOndaError&) {
                    throw EConvertError(QStringLiteral("a damaged rich text stream"));
                }
                // The reader must use up the data exactly. If it stops at byte 96 of 100, the
                // remaining four show that the bytes do not match the format, and the value is
                // refused.
                if (bytes.Position() != bytes.Size())
                    throw EConvertError(QStringLiteral("a damaged rich text stream"));
            });
    RegisterRTTIClass(std::move(rich));

    // Runs after the command base is registered, since the outline command is built on
    // commandClass.
    RegisterOutlineReflection(commandClass, relative);

    RegisterStreamPlace(pageClass->ClassName(), QString());
    // Lists the commands that may stand on a page. TrpDrawCommand is absent, being just their
    // base, and the outline nodes are absent because they stand inside the outline command. A new
    // command class needs an entry here as well as its own table.
    for (const char* name :
         {"TrpDrawText", "TrpDrawVariable", "TrpDrawVar", "TrpDrawCalc", "TrpDrawShape", "TrpDrawLine",
          "TrpDrawImage", "TrpDrawBarCode", "TrpDrawRichText", "TrpOutlineDrawCommand"})
        RegisterStreamPlace(QString::fromLatin1(name), pageClass->ClassName());
}
