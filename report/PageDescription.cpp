/*
 * Turns a JSON description into pages of draw commands and publishes them through a producer. The
 * file reader passes the bytes and the file's folder on to TReader, which walks from the root
 * through paper, pages and commands. Along the way it builds up a path such as
 * pages[0].commands[2].font, so that an error names its place; the first error throws and no
 * partial description comes back. Lengths are millimetres in the JSON and thousandths of a
 * millimetre in the commands. SetPages hands the result to the producer, which then numbers and
 * publishes the pages for each request.
 */
#include "PageDescription.h"

#include "DrawCommand.h"
#include "FileAccess.h"
#include "OndaError.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Reads values by key under common rules: a missing key gives a default, a key of the wrong type
// is an error, and null counts as a wrong type rather than as missing. Keys that are not asked for
// go unnoticed.
class TReader {
public:
    explicit TReader(QString imageFolder) : FImageFolder(std::move(imageFolder)) {}

    // Because this never returns, the code after a failed check needs no branch of its own and can
    // rely on the value having passed.
    [[noreturn]] static void Fail(const QString& where, const QString& what) {
        throw EOndaError(QStringLiteral("The page description cannot be read: %1: %2").arg(where, what));
    }

    static QJsonObject Object(const QJsonValue& value, const QString& where) {
        if (!value.isObject()) Fail(where, QStringLiteral("an object is expected"));
        return value.toObject();
    }

    // Both ends of the range are allowed: with 1 to 500, the value 500 passes and 500.5 does not.
    // The fallback is returned without a range check, so the caller must choose one that fits.
    static double Number(const QJsonObject& object, const QString& key, const QString& where, double fallback,
                         double low, double high) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return fallback;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            Fail(where + u'.' + key, QStringLiteral("a number is expected"));
        const double number = value.toDouble();
        if (number < low || number > high)
            Fail(where + u'.' + key, QStringLiteral("%1 lies outside %2 .. %3").arg(number).arg(low).arg(high));
        return number;
    }

    static int Thousandths(const QJsonObject& object, const QString& key, const QString& where, double fallback = 0) {
        // Rounding matters because 1.005 * 1000 falls just below 1005 in floating point and a
        // plain cast would give 1004. The range is checked in millimetres, before the
        // multiplication. Negative values pass, for widths and heights too.
        return int(std::lround(Number(object, key, where, fallback, -MaxMillimetres, MaxMillimetres) * 1000));
    }

    static QString Text(const QJsonObject& object, const QString& key, const QString& where, const QString& fallback = {}) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return fallback;
        if (!value.isString()) Fail(where + u'.' + key, QStringLiteral("a text is expected"));
        return value.toString();
    }

    static bool Flag(const QJsonObject& object, const QString& key, const QString& where, bool fallback = false) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return fallback;
        if (!value.isBool()) Fail(where + u'.' + key, QStringLiteral("true or false is expected"));
        return value.toBool();
    }

    // One of the names, by position.
    static int Choice(const QJsonObject& object, const QString& key, const QString& where, const QStringList& names) {
        // A missing key reads as the first name, so the first entry of a list is also its default.
        // The comparison is exact: "Left" is refused where "left" is accepted.
        const QString text = Text(object, key, where, names.front());
        const int index = int(names.indexOf(text));
        if (index < 0) Fail(where + u'.' + key, QStringLiteral("one of %1 is expected").arg(names.join(u", ")));
        return index;
    }

    static TColor Color(const QJsonObject& object, const QString& key, const QString& where, TColor fallback) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return fallback;
        const QString text = value.toString();
        // QColor by itself also takes names such as "red" and short forms such as "#F80"; the
        // length and the leading # rule these out. The last test then refuses digits that are not
        // hexadecimal, as in "#GG0000".
        if (!value.isString() || text.size() != 7 || !text.startsWith(u'#') || !QColor::isValidColorName(text))
            Fail(where + u'.' + key, QStringLiteral("a colour \"#RRGGBB\" is expected"));
        return QColorToColor(QColor::fromString(text));
    }

    static TCanvasPen Pen(const QJsonObject& command, const QString& where) {
        TCanvasPen pen;
        // Without the key the pen keeps the defaults of TCanvasPen, while an empty pen object
        // gives black and width 1.
        if (!command.contains(QStringLiteral("pen"))) return pen;
        const QString at = where + QStringLiteral(".pen");
        const QJsonObject object = Object(command.value(QStringLiteral("pen")), at);
        pen.Color = Color(object, QStringLiteral("color"), at, clBlack);
        // The width is cut to a whole number, so 1.9 becomes 1.
        pen.Width = int(Number(object, QStringLiteral("width"), at, 1, 0, 100));
        return pen;
    }

    // The four values are independent and a missing one is 0, so a command without a size is
    // accepted.
    void Place(TrpDrawCommand& command, const QJsonObject& object, const QString& where) const {
        command.Left = Thousandths(object, QStringLiteral("left"), where);
        command.Top = Thousandths(object, QStringLiteral("top"), where);
        command.Width = Thousandths(object, QStringLiteral("width"), where);
        command.Height = Thousandths(object, QStringLiteral("height"), where);
    }

    // Shares its name with the string reader above; the third argument tells them apart, a QString
    // there reads a text and a bool builds a command. A memo is the same draw command with its
    // lines and leading added.
    std::unique_ptr<TrpDrawCommand> Text(const QJsonObject& object, const QString& where, bool memo) const {
        auto text = std::make_unique<TrpDrawText>();
        Place(*text, object, where);
        text->Text = Text(object, QStringLiteral("text"), where);
        if (memo) {
            text->IsMemo = true;
            text->WordWrap = true;
            const QJsonValue lines = object.value(QStringLiteral("lines"));
            if (!lines.isUndefined() && !lines.isArray()) Fail(where + QStringLiteral(".lines"), QStringLiteral("a list of texts is expected"));
            for (const QJsonValue& line : lines.toArray()) {
                if (!line.isString()) Fail(where + QStringLiteral(".lines"), QStringLiteral("a list of texts is expected"));
                text->WrappedText << line.toString();
            }
            // Nothing is wrapped to the width here: without lines the text is split only at its
            // line breaks, so "a\nb" gives two lines. Lines that are given take precedence and are
            // not compared with the text.
            if (text->WrappedText.isEmpty() && !text->Text.isEmpty()) text->WrappedText = text->Text.split(u'\n');
            text->Leading = Thousandths(object, QStringLiteral("leading"), where);
        }
        // Without a font object the command keeps its own default font. With one, missing keys
        // mean size 10, no styles and black, and only the name still falls back to the default
        // font's.
        if (object.contains(QStringLiteral("font"))) {
            const QString at = where + QStringLiteral(".font");
            const QJsonObject font = Object(object.value(QStringLiteral("font")), at);
            text->Font.Name = Text(font, QStringLiteral("name"), at, text->Font.Name);
            text->Font.Size = int(Number(font, QStringLiteral("size"), at, 10, 1, 500));
            text->Font.Bold = Flag(font, QStringLiteral("bold"), at);
            text->Font.Italic = Flag(font, QStringLiteral("italic"), at);
            text->Font.Underline = Flag(font, QStringLiteral("underline"), at);
            text->Font.Color = Color(font, QStringLiteral("color"), at, clBlack);
        }
        // The position in this list is cast straight to TrpTextAlignment, so the order must stay
        // that of the enumeration, with "right" before "center".
        static const QStringList alignments{"left", "right", "center", "justify"};
        text->SetTextAlignment(TrpTextAlignment(Choice(object, QStringLiteral("alignment"), where, alignments)));
        text->Color = Color(object, QStringLiteral("color"), where, clWhite);
        // A missing key means true here, unlike for pictures, where it means false.
        text->Transparent = Flag(object, QStringLiteral("transparent"), where, true);
        text->AutoSize = Flag(object, QStringLiteral("autoSize"), where);
        return text;
    }

    std::unique_ptr<TrpDrawCommand> Shape(const QJsonObject& object, const QString& where) const {
        auto shape = std::make_unique<TrpDrawShape>();
        Place(*shape, object, where);
        static const QStringList shapes{"rectangle", "roundrect", "ellipse"};
        // Parallel to the names above: the position of the name picks the type, so an entry added
        // to one list needs its partner at the same place in the other.
        static const TShapeType types[] = {stRectangle, stRoundRect, stEllipse};
        shape->ShapeType = types[Choice(object, QStringLiteral("shape"), where, shapes)];
        // One value serves both axes; without it the corner is 0.
        shape->XCornerRound = shape->YCornerRound = Thousandths(object, QStringLiteral("corner"), where);
        shape->Pen = Pen(object, where);
        if (object.contains(QStringLiteral("brush"))) {
            const QString at = where + QStringLiteral(".brush");
            const QJsonObject brush = Object(object.value(QStringLiteral("brush")), at);
            shape->Brush.Color = Color(brush, QStringLiteral("color"), at, clWhite);
            static const QStringList styles{"solid", "clear"};
            shape->Brush.Style = Choice(brush, QStringLiteral("style"), at, styles) == 0 ? bsSolid : bsClear;
        }
        return shape;
    }

    std::unique_ptr<TrpDrawCommand> Line(const QJsonObject& object, const QString& where) const {
        auto line = std::make_unique<TrpDrawLine>();
        Place(*line, object, where);
        // As with the alignments, the position is cast to the enumeration, so these names must
        // keep its order.
        static const QStringList positions{"top", "bottom", "left", "right"};
        line->LinePosition = TrpLinePositionType(Choice(object, QStringLiteral("position"), where, positions));
        // Unlike the lengths, the weight is not scaled to thousandths, and it keeps its fraction:
        // 0.5 stays 0.5.
        line->Weight = float(Number(object, QStringLiteral("weight"), where, 1, 0, 72));
        line->LineStyle = Flag(object, QStringLiteral("double"), where) ? lsDouble : lsSingle;
        line->Pen = Pen(object, where);
        return line;
    }

    std::unique_ptr<TrpDrawCommand> Image(const QJsonObject& object, const QString& where) const {
        auto image = std::make_unique<TrpDrawImage>();
        Place(*image, object, where);
        const QString file = Text(object, QStringLiteral("file"), where);
        if (file.isEmpty()) Fail(where + QStringLiteral(".file"), QStringLiteral("a picture file is expected"));
        // An empty folder is the caller's way of refusing pictures: any description that contains
        // one then fails, before a file is opened.
        if (FImageFolder.isEmpty()) Fail(where + QStringLiteral(".file"), QStringLiteral("pictures are not read here"));
        const QString path = QDir(FImageFolder).filePath(file);
        QByteArray bytes;
        try {
            bytes = ReadWholeFile(path, MaxDescribedImageBytes);
        } catch (const EOndaError& error) {
            // Thrown again with the place in the description, since the file error by itself does
            // not tell which command named the picture.
            Fail(where + QStringLiteral(".file"), error.Message());
        }
        // The buffer works on bytes without copying them, so bytes must outlive both the buffer
        // and the reader. The reader sees only the content, not the file name.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The limit is in megabytes of decoded picture, which a small compressed file can far
        // exceed: 10000 by 10000 pixels at 4 bytes need about 381. Beyond it read gives a null
        // image, which ends in the error below. The setter is static in Qt, so the limit holds for
        // other image readers in the process as well.
        reader.setAllocationLimit(256);
        image->Picture = reader.read();
        if (image->Picture.isNull())
            Fail(where + QStringLiteral(".file"), QStringLiteral("\"%1\" is no picture (%2)").arg(file, reader.errorString()));
        image->ImageName = file;
        image->Stretch = Flag(object, QStringLiteral("stretch"), where);
        image->MaintainAspectRatio = Flag(object, QStringLiteral("aspect"), where);
        image->Center = Flag(object, QStringLiteral("center"), where);
        image->Transparent = Flag(object, QStringLiteral("transparent"), where);
        return image;
    }

    std::unique_ptr<TrpDrawCommand> Command(const QJsonValue& value, const QString& where) const {
        const QJsonObject object = Object(value, where);
        static const QStringList types{"text", "memo", "shape", "line", "image"};
        // A command without a type is a text. Choice returns only 0 to 4 here, so the default
        // branch stands for "image" alone; a new type needs a name in the list and a case before
        // it.
        switch (Choice(object, QStringLiteral("type"), where, types)) {
        case 0: return Text(object, where, false);
        case 1: return Text(object, where, true);
        case 2: return Shape(object, where);
        case 3: return Line(object, where);
        default: return Image(object, where);
        }
    }

    TrpPageDescription Read(const QByteArray& json) const {
        // Checked before parsing, and needed although the file reader has the same limit, because
        // ReadPageDescription can also be called with bytes directly.
        if (json.size() > MaxDescriptionBytes) Fail(QStringLiteral("the file"), QStringLiteral("it is too large"));
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (document.isNull())
            Fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
        if (!document.isObject()) Fail(QStringLiteral("the description"), QStringLiteral("an object is expected"));
        const QJsonObject root = document.object();
        TrpPageDescription description;
        description.Name = Text(root, QStringLiteral("name"), QStringLiteral("name"));
        // Created even when paper is missing; the setup then keeps its own defaults, and the A4
        // size and margins below apply only to keys left out of a paper object.
        description.Setup = std::make_unique<TrpPrinterSetup>(nullptr);
        if (root.contains(QStringLiteral("paper"))) {
            const QString at = QStringLiteral("paper");
            const QJsonObject paper = Object(root.value(at), at);
            const double width = Number(paper, QStringLiteral("width"), at, 210, 10, 5000);
            const double height = Number(paper, QStringLiteral("height"), at, 297, 10, 5000);
            // The size goes in as tenths of a millimetre, so 210 becomes 2100, while the margin
            // below is in thousandths, so 6.35 becomes 6350 for all four sides.
            description.Setup->SetPaperSizeTenths(int(std::lround(width * 10)), int(std::lround(height * 10)));
            static const QStringList orientations{"portrait", "landscape"};
            if (Choice(paper, QStringLiteral("orientation"), at, orientations) == 1)
                description.Setup->SetOrientation(TPrinterOrientation::poLandscape);
            const int margin = int(std::lround(Number(paper, QStringLiteral("margins"), at, 6.35, 0, 1000) * 1000));
            description.Setup->SetMargins(margin, margin, margin, margin);
        }
        const QJsonValue pages = root.value(QStringLiteral("pages"));
        // The list is required but may be empty, which gives a description without pages. A page
        // without commands is likewise accepted and stays blank.
        if (!pages.isArray()) Fail(QStringLiteral("pages"), QStringLiteral("a list of pages is expected"));
        const QJsonArray list = pages.toArray();
        if (list.size() > MaxDescribedPages) Fail(QStringLiteral("pages"), QStringLiteral("more than %1 pages").arg(MaxDescribedPages));
        for (qsizetype p = 0; p < list.size(); ++p) {
            const QString at = QStringLiteral("pages[%1]").arg(p);
            const QJsonObject pageObject = Object(list[p], at);
            const QJsonValue commands = pageObject.value(QStringLiteral("commands"));
            if (!commands.isUndefined() && !commands.isArray())
                Fail(at + QStringLiteral(".commands"), QStringLiteral("a list of commands is expected"));
            const QJsonArray commandList = commands.toArray();
            if (commandList.size() > MaxCommandsPerPage)
                Fail(at + QStringLiteral(".commands"), QStringLiteral("more than %1 commands").arg(MaxCommandsPerPage));
            auto page = std::make_unique<TrpPage>();
            for (qsizetype c = 0; c < commandList.size(); ++c) {
                std::unique_ptr<TrpDrawCommand> command = Command(commandList[c], at + QStringLiteral(".commands[%1]").arg(c));
                command->SetPage(page.get());
                // SetPage has put the command into the page, which owns it from then on, so the
                // unique_ptr must let go or the command would be deleted twice. Until that point
                // an exception still frees it.
                command.release();
            }
            description.Pages.push_back(std::move(page));
        }
        return description;
    }

private:
    QString FImageFolder;
};

} // namespace

TrpPageDescription ReadPageDescription(const QByteArray& json, const QString& imageFolder) {
    return TReader(imageFolder).Read(json);
}

TrpPageDescription ReadPageDescriptionFile(const QString& path) {
    // Picture names are resolved against the folder of the description itself and not against the
    // current directory.
    return ReadPageDescription(ReadWholeFile(path, MaxDescriptionBytes), QFileInfo(path).absolutePath());
}

void TrpPageListProducer::SetPages(TrpPageDescription description) {
    FPages = std::move(description.Pages);
    // A description put together in code may have no setup; the producer then keeps its present
    // paper and margins.
    if (description.Setup) {
        const TrpPageDef page = description.Setup->PageDef();
        const bool landscape = description.Setup->Orientation() == TPrinterOrientation::poLandscape;
        // In landscape the page's sides are swapped back, because the size is set before the
        // orientation turns it: a page of 297000 by 210000 thousandths gives 2100 by 2970 tenths.
        // Without the swap the paper would be turned twice.
        const int width = (landscape ? page.mmHeight : page.mmWidth) / 100;
        const int height = (landscape ? page.mmWidth : page.mmHeight) / 100;
        PrinterSetup().SetPaperSizeTenths(width, height);
        PrinterSetup().SetOrientation(description.Setup->Orientation());
        PrinterSetup().SetMargins(page.mmMarginLeft, page.mmMarginTop, page.mmMarginRight, page.mmMarginBottom);
    }
    // An empty name leaves the earlier document name in force, and the printer setup receives
    // whichever name stands.
    if (!description.Name.isEmpty()) DocumentName = description.Name;
    PrinterSetup().SetDocumentName(DocumentName);
}

void TrpPageListProducer::HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) {
    TrpProducer::HandlePageRequest(sender, request);
    ++Generations;
    Printing = true;
    // Clears Printing on every way out, the exception included, so that a failed run does not
    // leave the producer marked as printing.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Printing};
    const int count = int(FPages.size());
    // Cancelling is noticed between pages: a page already being published is finished first.
    for (int i = 0; i < count && !PrintCancelled(); ++i) {
        TrpPage& page = *FPages[size_t(i)];
        page.AbsolutePageNo = page.PageNo = i + 1;
        // The total is known before the first page goes out, so the pages are final at once and no
        // second pass is needed. Page 2 of 3 gets number 2 and count 3, and is neither first nor
        // last.
        page.AbsolutePageCount = page.PageCount = count;
        page.FirstPage = i == 0;
        page.LastPage = i == count - 1;
        page.Final = true;
        page.DocumentName = DocumentName;
        // The pages stay in FPages and are published again for later requests, so producer, setup
        // and name are set afresh each time and follow changes made in between.
        page.Producer = this;
        page.SetPrinterSetup(&PrinterSetup());
        Publisher().PublishPage(page);
        // Tested after publishing, so the run ends with the page that satisfies the last request
        // and the remaining pages are not sent.
        if (Publisher().PageRequestsGranted()) break;
    }
}
