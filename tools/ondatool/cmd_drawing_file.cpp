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

const char* const DrawingFileUsage =
    "new OUT.pwd | cmd OUT.pwd LINE... | dump FILE.pwd | print FILE.pwd OUT.pdf [--tiles WxH] | export-bmp FILE.pwd OUT.bmp "
    "| export-wmf FILE.pwd OUT.wmf";
// The resolution of printed PDF files.
constexpr int PrintPixelsPerInch = 300;

QString Colour(TColor c) {
    return QStringLiteral("$%1").arg(qulonglong(c), 6, 16, QLatin1Char('0')).toUpper();
}

QString DoubleQuoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void DumpFigure(const TPCDrawing& drawing, TFigure& f, const QString& indent, QTextStream& out) {
    if (const auto* kept = dynamic_cast<const TKeptFigure*>(&f)) {
        // A record of a class the drawing cannot make: its class and name, kept as read.
        out << indent << kept->StoredClassName() << ' ' << DoubleQuoted(f.Name) << " layer "
            << drawing.IndexOfLayer(f.Layer) << " kept as read (" << kept->Record().size() << " bytes)\n";
        return;
    }
    out << indent << f.ClassName() << ' ' << DoubleQuoted(f.Name) << " layer " << drawing.IndexOfLayer(f.Layer)
        << " pen " << f.PenWidth << '/' << f.PenStyle << '/' << Colour(f.PenColor) << " brush "
        << f.BrushStyle << '/' << Colour(f.BrushColor);
    if (f.RotationAngle != 0) out << " turned " << f.RotationAngle;
    if (f.ShapeKind() == skCentreRadius) out << " radius " << f.Radius;
    if (const auto* text = dynamic_cast<const TText*>(&f)) out << " text " << DoubleQuoted(text->Text);
    out << " points";
    for (int k = 1; k <= f.PointCount; ++k)
        out << " (" << f.GetPoint(k).X << ',' << f.GetPoint(k).Y << ')';
    out << '\n';
    if (auto* group = dynamic_cast<TFigureGrp*>(&f))
        for (const auto& member : group->Members())
            DumpFigure(drawing, *member, indent + QStringLiteral("  "), out);
}

void Dump(const TPCDrawing& drawing, QTextStream& out) {
    static const char* const states[] = {"visible", "hidden", "greyed"};
    out << "document: work " << drawing.WorkWidth() << " x " << drawing.WorkHeight() << ", scale "
        << drawing.Scale() << ", map scale " << drawing.MapScale() << ", grid " << drawing.GridStep() << ' '
        << Colour(drawing.GridColor()) << ", background " << Colour(drawing.BackGround()) << ", guides "
        << Colour(drawing.GuideColor()) << ", page " << int(drawing.PageLayout()) << '/'
        << (drawing.PageOrient() == poLandscape ? "landscape" : "portrait") << ", zero "
        << (drawing.VerticalZero() == vzTop ? "top" : "bottom") << '-'
        << (drawing.HorizontalZero() == vzRight ? "right" : "left") << ", rulers "
        << (drawing.RulerSystem() == rsMetric ? "metric" : "inches") << '\n';
    out << "guides: " << drawing.Guides().size() << '\n';
    for (const auto& g : drawing.Guides())
        out << "  " << (g->IsHorizontal ? "horizontal " : "vertical ") << g->Position << '\n';
    out << "layers: " << drawing.LayerCount() << '\n';
    for (int i = 0; i < drawing.LayerCount(); ++i) {
        const TLayer& layer = *drawing.LayerAt(i);
        out << "  " << i << ' ' << DoubleQuoted(layer.Name()) << ' ' << states[std::min<int>(layer.ViewState, 2)]
            << '\n';
    }
    out << "figures: " << drawing.FigureCount() << '\n';
    for (const auto& f : drawing.Figures())
        DumpFigure(drawing, *f, QStringLiteral("  "), out);
    QStringList bindings;
    for (const auto& f : drawing.Figures()) {
        const auto bind = [&](const char* end, const TFigure* to) {
            if (to)
                bindings << QStringLiteral("  %1 %2 -> %3")
                                .arg(DoubleQuoted(f->Name), QLatin1String(end), DoubleQuoted(to->Name));
        };
        if (const auto* l = dynamic_cast<const TLine*>(f.get())) {
            bind("start", l->StartFigure());
            bind("end", l->EndFigure());
        } else if (const auto* p = dynamic_cast<const TPolyline*>(f.get())) {
            bind("start", p->StartFigure());
            bind("end", p->EndFigure());
        }
    }
    out << "bindings: " << bindings.size() << '\n';
    for (const QString& b : bindings)
        out << b << '\n';
}

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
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
                DumpFigure(drawing, *drawing.Figures()[size_t(k)], QStringLiteral("  made "), out);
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
        Dump(drawing, out);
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
        return Run(args, out, err);
    } catch (const EOndaError& e) {
        err << "ondatool drawing: "
            << (e.Message().isEmpty() ? QStringLiteral("the file is damaged") : e.Message()) << '\n';
        return 1;
    }
}

const TCommandRegistrar DrawingFileRegistrar("drawing", DrawingFileUsage, "drawing files: a new one, a dump, printing and export",
                                  DrawingCommand, TCommandNeeds::Gui);

} // namespace
