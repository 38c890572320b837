// ondatool drawing: the drawing component's files without a window.
//
//   drawing new OUT.pwd                        a new, empty drawing file
//   drawing cmd OUT.pwd LINE...                command lines ("LINE 0,0,10,10") run on a new
//                                              drawing: the figures each made and the messages
//                                              it showed, then the drawing saved
//   drawing dump FILE.pwd                      the document values, guides, layers, figures
//                                              (group members indented; a record of a class
//                                              no drawing makes by that class) and bindings
//   drawing print FILE.pwd OUT.pdf [--tiles WxH]
//                                              the drawing printed to a PDF file: one page of
//                                              the work size, or tiles of W x H millimetres
//   drawing export-bmp FILE.pwd OUT.bmp        the work area as a bitmap
//   drawing export-wmf FILE.pwd OUT.wmf        the work area as a Windows metafile

#include "Commands.h"

#include "Drawing.h"
#include "DrawingDump.h"
#include "Groups.h"
#include "KeptFigure.h"
#include "Lines.h"
#include "Metafile.h"
#include "OndaError.h"
#include "PdfPrintJob.h"
#include "Polylines.h"
#include "TextFigure.h"
#include "UIServices.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char* const DrawingFileUsage = "new OUT.pwd | cmd OUT.pwd LINE... | dump FILE.pwd | print FILE.pwd "
                                     "OUT.pdf [--tiles WxH] | export-bmp FILE.pwd OUT.bmp "
                                     "| export-wmf FILE.pwd OUT.wmf";
// The resolution of printed PDF files.
constexpr int PrintPixelsPerInch = 300;

int RunDrawingFile(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    const auto usage = [&err] {
        err << "usage: ondatool drawing " << DrawingFileUsage << '\n';
        return 2;
    };
    TPCDrawing drawing;
    // Nothing is shown: the drawing paints only when it is asked for a picture.
    drawing.SetPaintDeferred(true);
    if (verb == QLatin1String("new")) {
        if (args.size() != 2) return usage();
        drawing.SaveToFile(args[1]);
        out << "wrote " << args[1] << " (" << QFileInfo(args[1]).size() << " bytes)\n";
        return 0;
    }
    if (verb == QLatin1String("cmd")) {
        if (args.size() < 3) return usage();
        TScriptedUIServices messages;
        SetUIServices(&messages);
        const struct TRestore {
            ~TRestore() { SetUIServices(nullptr); }
        } restore;
        for (qsizetype i = 2; i < args.size(); ++i) {
            const int made = drawing.FigureCount();
            const qsizetype asked = messages.Requests().size();
            drawing.ExecuteCommand(args[i]);
            out << "> " << args[i] << '\n';
            for (int k = made; k < drawing.FigureCount(); ++k)
                DumpDrawingFigure(drawing, *drawing.Figures()[size_t(k)], QStringLiteral("  made "), out);
            for (qsizetype k = asked; k < messages.Requests().size(); ++k)
                out << "  message: " << messages.Requests()[k].Text << '\n';
        }
        drawing.SaveToFile(args[1]);
        out << "wrote " << args[1] << " (" << drawing.FigureCount() << " figures)\n";
        return 0;
    }
    if (args.size() < 2) return usage();
    drawing.LoadFromFile(args[1]);
    if (verb == QLatin1String("dump")) {
        if (args.size() != 2) return usage();
        DumpDrawing(drawing, out);
        return 0;
    }
    if (verb == QLatin1String("print")) {
        QSizeF page(drawing.WorkWidth() / 10.0, drawing.WorkHeight() / 10.0);
        int32_t tileWidth = 0, tileHeight = 0;
        if (args.size() == 5 && args[3] == QLatin1String("--tiles")) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d{1,6})x(\\d{1,6})$")).match(args[4]);
            if (!m.hasMatch()) return usage();
            tileWidth = m.captured(1).toInt();
            tileHeight = m.captured(2).toInt();
            page = QSizeF(tileWidth, tileHeight);
        } else if (args.size() != 3) {
            return usage();
        }
        TPdfPrintJob job(args[2], page, PrintPixelsPerInch);
        const QString title = QFileInfo(args[1]).completeBaseName();
        if (tileWidth > 0)
            drawing.PrintByTiling(job, title, tileWidth, tileHeight);
        else
            drawing.PrintDrawing(job, title);
        out << "wrote " << args[2] << " (" << job.PageCount() << (job.PageCount() == 1 ? " page" : " pages")
            << " of " << page.width() << " x " << page.height() << " mm)\n";
        return 0;
    }
    if (verb == QLatin1String("export-bmp")) {
        if (args.size() != 3) return usage();
        drawing.SaveAsBitmap(args[2]);
        const QImage image(args[2]);
        out << "wrote " << args[2] << " (" << image.width() << " x " << image.height() << " pixels)\n";
        return 0;
    }
    if (verb == QLatin1String("export-wmf")) {
        if (args.size() != 3) return usage();
        drawing.ExportAsWmf(args[2]);
        TMetafile back;
        back.LoadFromFile(args[2]);
        out << "wrote " << args[2] << " (" << back.MMWidth() / 100.0 << " x " << back.MMHeight() / 100.0
            << " mm, " << back.Records().size() << " records read back)\n";
        return 0;
    }
    return usage();
}

int DrawingCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    try {
        return RunDrawingFile(args, out, err);
    } catch (const EOndaError& e) {
        err << "ondatool drawing: "
            << (e.Message().isEmpty() ? QStringLiteral("the file is damaged") : e.Message()) << '\n';
        return 1;
    }
}

const TCommandRegistrar DrawingFileRegistrar("drawing", DrawingFileUsage,
                                             "drawing files: a new one, a dump, printing and export",
                                             DrawingCommand, TCommandNeeds::Gui);

} // namespace
