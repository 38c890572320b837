// The reflection tables of the output classes: what a page and its draw commands store, in
// published order, and where each class may stand in a stream.

#include "ObjectStream.h"

#include "DrawCommand.h"
#include "Page.h"
#include "Reflection.h"

#include "DateTime.h"

namespace {

QStringList OutputNames(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

// A list of lines: a list of texts; an empty list is not stored.
TStreamValue LinesToStream(const QStringList& lines) {
    TStreamValue v;
    if (lines.isEmpty()) {
        v.Type = TValueType::Null;
        return v;
    }
    v.Type = TValueType::List;
    for (const QString& line : lines)
        v.Items.push_back(TStreamValue::OfText(line));
    return v;
}

QStringList LinesFromStream(const TStreamValue& v) {
    if (v.Type != TValueType::List) throw EConvertError(QStringLiteral("a list of lines expected"));
    QStringList lines;
    for (const TStreamValue& item : v.Items) {
        if (!item.IsText()) throw EConvertError(QStringLiteral("a list of lines expected"));
        lines.append(item.Text);
    }
    return lines;
}

const TrfClass* FontReflection() {
    auto font = std::make_unique<TrfClass>(QStringLiteral("TrpFont"), nullptr);
    TrfTable<TrpFont>(*font)
        .Field(QStringLiteral("Color"), &TrpFont::Color, TrpVariant(int64_t(clBlack)))
        .Field(QStringLiteral("Name"), &TrpFont::Name)
        .Field(QStringLiteral("Size"), &TrpFont::Size)
        .Custom(
            QStringLiteral("Style"),
            [](const TrpFont& f) {
                QList<QByteArray> names;
                if (f.Bold) names.append("fsBold");
                if (f.Italic) names.append("fsItalic");
                if (f.Underline) names.append("fsUnderline");
                if (f.StrikeOut) names.append("fsStrikeOut");
                return TStreamValue::OfSet(names);
            },
            [](TrpFont& f, const TStreamValue& v) {
                if (v.Type != TValueType::Set) throw EConvertError(QStringLiteral("a set expected"));
                TrpFont styled = f;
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
                f = styled;
            });
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(font));
}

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
const TrfClass* PrinterSetupReflection() {
    using S = TrpPrinterSetup;
    auto setup = std::make_unique<TrfClass>(QStringLiteral("TrpPrinterSetup"), nullptr);
    const auto margin = [](int TrpPageDef::*field) {
        return [field](const S& s) { return TrpVariant(s.PageDef().*field); };
    };
    const auto setMargin = [](int TrpPageDef::*field) {
        return [field](S& s, const TrpVariant& v) {
            TrpPageDef def = s.PageDef();
            def.*field = int(v.AsDouble());
            s.SetMargins(def.mmMarginLeft, def.mmMarginTop, def.mmMarginRight, def.mmMarginBottom);
        };
    };
    // A size keeps the paper's name: the set-up would otherwise name it after the size.
    const auto setSize = [](bool width) {
        return [width](S& s, const TrpVariant& v) {
            const QString name = s.PaperName();
            const int tenths = int(v.AsDouble()) / 100;
            s.SetPaperSizeTenths(width ? tenths : s.PaperWidthTenths(),
                                 width ? s.PaperHeightTenths() : tenths);
            s.SetPaperName(name);
        };
    };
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
        .Prop(
            QStringLiteral("PaperName"), rtString, [](const S& s) { return TrpVariant(s.PaperName()); },
            [](S& s, const TrpVariant& v) { s.SetPaperName(v.AsString()); })
        .Prop(
            QStringLiteral("PrinterName"), rtString, [](const S& s) { return TrpVariant(s.PrinterName()); },
            [](S& s, const TrpVariant& v) { s.SetPrinterName(v.AsString()); })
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
            [](const S& s) { return TrpVariant(s.PaperWidthTenths() * 100); }, setSize(true));
    return TrfRTTIClassRegistry::RegisterRTTIClass(std::move(setup));
}

void RegisterOutputEnums() {
    RegisterEnumTypeInfo(
        QStringLiteral("TPenStyle"),
        OutputNames({"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}));
    RegisterEnumTypeInfo(QStringLiteral("TPenMode"), OutputNames({"pmCopy", "pmXor"}));
    RegisterEnumTypeInfo(QStringLiteral("TBrushStyle"),
                         OutputNames({"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                      "bsBDiagonal", "bsCross", "bsDiagCross"}));
    RegisterEnumTypeInfo(
        QStringLiteral("TShapeType"),
        OutputNames({"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}));
    RegisterEnumTypeInfo(QStringLiteral("TrpLinePositionType"),
                         OutputNames({"lpTop", "lpBottom", "lpLeft", "lpRight"}));
    RegisterEnumTypeInfo(QStringLiteral("TrpLineStyleType"), OutputNames({"lsSingle", "lsDouble"}));
    RegisterEnumTypeInfo(
        QStringLiteral("TrpTextAlignment"),
        OutputNames({"taLeftJustified", "taRightJustified", "taCentered", "taFullJustified"}));
    RegisterEnumTypeInfo(QStringLiteral("TrpPassSettingType"), OutputNames({"psOnePass", "psTwoPass"}));
    RegisterEnumTypeInfo(QStringLiteral("TrpDuplexType"),
                         OutputNames({"dpNone", "dpHorizontal", "dpVertical"}));
    RegisterEnumTypeInfo(QStringLiteral("TPrinterOrientation"), OutputNames({"poPortrait", "poLandscape"}));
    RegisterEnumTypeInfo(
        QStringLiteral("TrpVarType"),
        OutputNames({"vtDate", "vtDateTime", "vtDocumentName", "vtPrintDateTime", "vtPageCount", "vtPageSet",
                     "vtPageSetDesc", "vtPageNo", "vtPageNoDesc", "vtTime"}));
    RegisterEnumTypeInfo(QStringLiteral("TrpCalcType"),
                         OutputNames({"ctDate", "ctDateTime", "ctPrintDateTime", "ctPageCount", "ctPageSet",
                                      "ctPageSetDesc", "ctPageNo", "ctPageNoDesc", "ctTime", "ctCustom"}));
}

} // namespace

void RegisterReportOutputReflection() {
    using namespace TrfRTTIClassRegistry;
    const TrfClass* relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    if (!relative) {
        RegisterReportBaseReflection();
        relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    }
    RegisterOutputEnums();
    const TrfClass* font = FontReflection();
    const TrfClass* pen = PenReflection();
    const TrfClass* brush = BrushReflection();
    const TrfClass* setup = PrinterSetupReflection();

    auto page = MakeCommunicatorRTTI<TrpPage>(QStringLiteral("TrpPage"), relative, true);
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
                return TrpVariant::OfDate(p.PrintDateTime.isValid() ? DateTimeToNumber(p.PrintDateTime)
                                                                    : 0.0);
            },
            [](TrpPage& p, const TrpVariant& v) {
                p.PrintDateTime = v.AsDateTime() == 0 ? QDateTime() : NumberToDateTime(v.AsDateTime());
            },
            TrpVariant::OfDate(0))
        .Owned<TrpPrinterSetup>(QStringLiteral("PrinterSetup"), setup,
                                [](TrpPage& p) { return &p.PrinterSetup(); });
    const TrfClass* pageClass = RegisterRTTIClass(std::move(page));

    auto command = MakeCommunicatorRTTI<TrpDrawCommand>(QStringLiteral("TrpDrawCommand"), relative, false);
    TrfTable<TrpDrawCommand>(*command)
        .Field(QStringLiteral("Clickable"), &TrpDrawCommand::Clickable, TrpVariant(false))
        .Field(QStringLiteral("DataType"), &TrpDrawCommand::DataType, TrpVariant(),
               QStringLiteral("TrpDataType"))
        .Field(QStringLiteral("Height"), &TrpDrawCommand::Height, TrpVariant(0))
        .Field(QStringLiteral("Left"), &TrpDrawCommand::Left, TrpVariant(0))
        .Field(QStringLiteral("Tag"), &TrpDrawCommand::Tag, TrpVariant(0))
        .Field(QStringLiteral("Top"), &TrpDrawCommand::Top, TrpVariant(0))
        .Field(QStringLiteral("Width"), &TrpDrawCommand::Width, TrpVariant(0));
    const TrfClass* commandClass = RegisterRTTIClass(std::move(command));

    auto text = MakeCommunicatorRTTI<TrpDrawText>(QStringLiteral("TrpDrawText"), commandClass, true);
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
                t.SetTextAlignment(TrpTextAlignment(int(v.AsDouble())));
            },
            TrpVariant(0), QStringLiteral("TrpTextAlignment"))
        .Field(QStringLiteral("SaveLength"), &TrpDrawText::SaveLength, TrpVariant(0))
        // The older stored alignment: read, never written.
        .Custom(QStringLiteral("Alignment"), nullptr, [](TrpDrawText& t, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            t.ReadAlignmentName(QString::fromLatin1(v.Bytes));
        });
    const TrfClass* textClass = RegisterRTTIClass(std::move(text));

    auto variable = MakeCommunicatorRTTI<TrpDrawVariable>(QStringLiteral("TrpDrawVariable"), textClass, true);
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
    TrfTable<TrpDrawVar>(*var)
        .Field(QStringLiteral("VarType"), &TrpDrawVar::VarType, TrpVariant(0), QStringLiteral("TrpVarType"))
        .Field(QStringLiteral("DisplayFormat"), &TrpDrawVar::DisplayFormat);
    RegisterRTTIClass(std::move(var));

    auto calc = MakeCommunicatorRTTI<TrpDrawCalc>(QStringLiteral("TrpDrawCalc"), textClass, true);
    TrfTable<TrpDrawCalc>(*calc).Field(QStringLiteral("CalcType"), &TrpDrawCalc::CalcType, TrpVariant(0),
                                       QStringLiteral("TrpCalcType"));
    RegisterRTTIClass(std::move(calc));

    auto shape = MakeCommunicatorRTTI<TrpDrawShape>(QStringLiteral("TrpDrawShape"), commandClass, true);
    TrfTable<TrpDrawShape>(*shape)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush, [](TrpDrawShape& s) { return &s.Brush; })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](TrpDrawShape& s) { return &s.Pen; })
        .Field(QStringLiteral("ShapeType"), &TrpDrawShape::ShapeType, TrpVariant(0),
               QStringLiteral("TShapeType"))
        .Field(QStringLiteral("XCornerRound"), &TrpDrawShape::XCornerRound, TrpVariant(0))
        .Field(QStringLiteral("YCornerRound"), &TrpDrawShape::YCornerRound, TrpVariant(0));
    RegisterRTTIClass(std::move(shape));

    auto line = MakeCommunicatorRTTI<TrpDrawLine>(QStringLiteral("TrpDrawLine"), commandClass, true);
    TrfTable<TrpDrawLine>(*line)
        .Field(QStringLiteral("LinePosition"), &TrpDrawLine::LinePosition, TrpVariant(0),
               QStringLiteral("TrpLinePositionType"))
        .Field(QStringLiteral("LineStyle"), &TrpDrawLine::LineStyle, TrpVariant(0),
               QStringLiteral("TrpLineStyleType"))
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen, [](TrpDrawLine& l) { return &l.Pen; })
        .Field(QStringLiteral("Weight"), &TrpDrawLine::Weight, TrpVariant::OfSingle(0));
    RegisterRTTIClass(std::move(line));

    RegisterStreamPlace(pageClass->ClassName(), QString());
    for (const char* name :
         {"TrpDrawText", "TrpDrawVariable", "TrpDrawVar", "TrpDrawCalc", "TrpDrawShape", "TrpDrawLine"})
        RegisterStreamPlace(QString::fromLatin1(name), pageClass->ClassName());
}
