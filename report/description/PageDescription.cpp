/*
 * Builds pages of draw commands from JSON and publishes them through a producer.
 * ReadPageDescription runs a TPageReader, whose Read walks the pages; Command picks a handler by
 * the entry's type, the handler fills a draw command, and the command is attached to its page. The
 * finished description is moved into TrpPageListProducer::SetPages, which has to happen before a
 * page request, since a request publishes just the stored pages. An error while reading leaves as
 * an exception, so no half-read description is returned.
 */
#include "PageDescription.h"

#include "DrawCommand.h"
#include "FileAccess.h"
#include "JsonFields.h"
#include "OndaError.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

// The Text member here builds a command and would hide the inherited getter of the same name,
// hence the using declaration. The third argument tells them apart: a bool for the command, a path
// for the getter.
class TPageReader : public TJsonFields {
public:
    explicit TPageReader(QString imageFolder)
        : TJsonFields(QStringLiteral("The page description")), FImageFolder(std::move(imageFolder)) {}

    using TJsonFields::Text;

    // Missing lengths become 0 and negative ones are accepted. A left of 20 is stored as 20000.
    void Place(TrpDrawCommand& command, const QJsonObject& object, const QString& where) const {
        command.Left = Thousandths(object, QStringLiteral("left"), where);
        command.Top = Thousandths(object, QStringLiteral("top"), where);
        command.Width = Thousandths(object, QStringLiteral("width"), where);
        command.Height = Thousandths(object, QStringLiteral("height"), where);
    }

    // Serves both "text" and "memo"; lines, wrapping and leading are read for a memo only.
    std::unique_ptr<TrpDrawCommand> Text(const QJsonObject& object, const QString& where, bool memo) const {
        auto text = std::make_unique<TrpDrawText>();
        Place(*text, object, where);
        text->Text = Text(object, QStringLiteral("text"), where);
        if (memo) {
            text->IsMemo = true;
            text->WordWrap = true;
            const QJsonValue lines = object.value(QStringLiteral("lines"));
            if (!lines.isUndefined() && !lines.isArray()) Fail(where + QStringLiteral(".lines"), QStringLiteral("a list of texts is expected"));
            // For an absent key toArray() gives an empty array, so the loop simply does not run.
            for (const QJsonValue& line : lines.toArray()) {
                if (!line.isString()) Fail(where + QStringLiteral(".lines"), QStringLiteral("a list of texts is expected"));
                text->WrappedText << line.toString();
            }
            // The lines take precedence; only without them is the text cut at its line breaks, so
            // "a\nb" gives two lines.
            if (text->WrappedText.isEmpty() && !text->Text.isEmpty()) text->WrappedText = text->Text.split(u'\n');
            text->Leading = Thousandths(object, QStringLiteral("leading"), where);
        }
        Font(object, where, text->Font);
        static const QStringList alignments{"left", "right", "center", "justify"};
        // The index is cast directly, so the order of the names must follow TrpTextAlignment.
        text->SetTextAlignment(TrpTextAlignment(Choice(object, QStringLiteral("alignment"), where, alignments)));
        text->Color = Color(object, QStringLiteral("color"), where, clWhite);
        // Independent of the colour: a description that gives only "color" still gets a
        // transparent text.
        text->Transparent = Flag(object, QStringLiteral("transparent"), where, true);
        text->AutoSize = Flag(object, QStringLiteral("autoSize"), where);
        return text;
    }

    std::unique_ptr<TrpDrawCommand> Shape(const QJsonObject& object, const QString& where) const {
        auto shape = std::make_unique<TrpDrawShape>();
        Place(*shape, object, where);
        static const QStringList shapes{"rectangle", "roundrect", "ellipse"};
        // Runs parallel to the names above; a table instead of a cast, so the names need not
        // follow the order of TShapeType.
        static const TShapeType types[] = {stRectangle, stRoundRect, stEllipse};
        shape->ShapeType = types[Choice(object, QStringLiteral("shape"), where, shapes)];
        // One value rounds both directions.
        shape->XCornerRound = shape->YCornerRound = Thousandths(object, QStringLiteral("corner"), where);
        shape->Pen = Pen(object, where);
        shape->Brush = Brush(object, where);
        return shape;
    }

    std::unique_ptr<TrpDrawCommand> Line(const QJsonObject& object, const QString& where) const {
        auto line = std::make_unique<TrpDrawLine>();
        Place(*line, object, where);
        static const QStringList positions{"top", "bottom", "left", "right"};
        line->LinePosition = TrpLinePositionType(Choice(object, QStringLiteral("position"), where, positions));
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
        // An empty folder means that pictures by file are refused, whatever the name.
        if (FImageFolder.isEmpty()) Fail(where + QStringLiteral(".file"), QStringLiteral("pictures are not read here"));
        QByteArray bytes =
            FileInFolder(FImageFolder, file, where + QStringLiteral(".file"), MaxDescribedImageBytes);
        // QBuffer works on the byte array itself, so bytes has to outlive both the buffer and the
        // reader.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The limit is in megabytes. It is a static setting in Qt and therefore also holds for
        // image readers created later in the process.
        reader.setAllocationLimit(256);
        image->Picture = TrpPicture::FromImage(reader.read());
        // A failed read() returns a null image, which shows up as an empty picture; the reader
        // still knows the reason.
        if (image->Picture.Empty())
            Fail(where + QStringLiteral(".file"), QStringLiteral("\"%1\" is no picture (%2)").arg(file, reader.errorString()));
        image->ImageName = file;
        image->Stretch = Flag(object, QStringLiteral("stretch"), where);
        image->MaintainAspectRatio = Flag(object, QStringLiteral("aspect"), where);
        image->Center = Flag(object, QStringLiteral("center"), where);
        image->Transparent = Flag(object, QStringLiteral("transparent"), where);
        return image;
    }

    // An entry without "type" is taken as a text, the first name. Choice refuses unknown names, so
    // the default branch stands for "image" alone.
    std::unique_ptr<TrpDrawCommand> Command(const QJsonValue& value, const QString& where) const {
        const QJsonObject object = Object(value, where);
        static const QStringList types{"text", "memo", "shape", "line", "image"};
        switch (Choice(object, QStringLiteral("type"), where, types)) {
        case 0: return Text(object, where, false);
        case 1: return Text(object, where, true);
        case 2: return Shape(object, where);
        case 3: return Line(object, where);
        default: return Image(object, where);
        }
    }

    TrpPageDescription Read(const QByteArray& json) const {
        const QJsonObject root = Document(json, MaxDescriptionBytes);
        TrpPageDescription description;
        description.Name = Text(root, QStringLiteral("name"), QStringLiteral("name"));
        description.Setup = std::make_unique<TrpPrinterSetup>(nullptr);
        Paper(root, *description.Setup);
        const QJsonValue pages = root.value(QStringLiteral("pages"));
        // The pages are required, so an absent key fails here, whereas a page without "commands"
        // is accepted and stays empty.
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
                // The page takes the command over with SetPage. The unique_ptr then has to let go,
                // or the command would be destroyed here while the page still refers to it.
                command->SetPage(page.get());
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
    return TPageReader(imageFolder).Read(json);
}

void TrpPageListProducer::SetPages(TrpPageDescription description) {
    FPages = std::move(description.Pages);
    if (description.Setup) {
        const TrpPageDef page = description.Setup->PageDef();
        const bool landscape = description.Setup->Orientation() == TPrinterOrientation::poLandscape;
        // The page definition holds thousandths and, for landscape, the sides as turned, while
        // SetPaperSizeTenths wants the upright sheet. A landscape A4 of 297000 x 210000 thus
        // becomes 2100 x 2970, and the orientation is set afterwards.
        const int width = (landscape ? page.mmHeight : page.mmWidth) / 100;
        const int height = (landscape ? page.mmWidth : page.mmHeight) / 100;
        PrinterSetup().SetPaperSizeTenths(width, height);
        PrinterSetup().SetOrientation(description.Setup->Orientation());
        PrinterSetup().SetMargins(page.mmMarginLeft, page.mmMarginTop, page.mmMarginRight, page.mmMarginBottom);
    }
    // A description without a name keeps the producer's present one.
    if (!description.Name.isEmpty()) DocumentName = description.Name;
    PrinterSetup().SetDocumentName(DocumentName);
}

void TrpPageListProducer::HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) {
    TrpProducer::HandlePageRequest(sender, request);
    ++Generations;
    Printing = true;
    // The destructor clears Printing on each way out, also when publishing throws.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Printing};
    const int count = int(FPages.size());
    // Cancelling is asked before each page, so no further page is started once it is set.
    for (int i = 0; i < count && !PrintCancelled(); ++i) {
        TrpPage& page = *FPages[size_t(i)];
        // The page numbers and marks are written anew on each request, so the same pages can be
        // published repeatedly.
        page.AbsolutePageNo = page.PageNo = i + 1;
        page.AbsolutePageCount = page.PageCount = count;
        page.FirstPage = i == 0;
        page.LastPage = i == count - 1;
        page.Final = true;
        page.DocumentName = DocumentName;
        page.Producer = this;
        page.SetPrinterSetup(&PrinterSetup());
        Publisher().PublishPage(page);
        // Asked after publishing, so the page that satisfies the request has gone out before the
        // loop ends.
        if (Publisher().PageRequestsGranted()) break;
    }
}
