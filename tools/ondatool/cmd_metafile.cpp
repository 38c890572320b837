// ondatool commands over metafiles: emf-dump FILE (the header and the record list) and
// emf-render FILE OUT.png [WIDTH HEIGHT] (the picture played onto a white image).

#include "Commands.h"
#include "ToolFiles.h"

#include "Metafile.h"

#include <QGuiApplication>

namespace {

// Inspects a metafile in two ways: as text, listing its header and records, or as a PNG, by
// playing it onto a white image. Both handlers load the file into a local TMetafile and work from
// that. Rendering first settles a size, from the arguments or from the picture itself, then draws,
// flushes and writes the image. Wrong arguments return 2, while a missing GUI application or a
// failed PNG write returns 1.
QString Rect(const TRectL& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

int DumpCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool emf-dump FILE\n";
        return 2;
    }
    TMetafile metafile;
    metafile.LoadFromFile(args[0]);
    // This is a reference to the header, so metafile must stay alive while h is in use.
    const TMetafileHeader& h = metafile.Header();
    out << "records " << h.Records << ", bytes " << h.Bytes << ", handles " << h.Handles << '\n';
    out << "frame " << Rect(h.Frame) << " (0.01 mm), " << metafile.Width() << " x " << metafile.Height()
        << " pixels\n";
    out << "bounds " << Rect(h.Bounds) << '\n';
    out << "device " << h.Device.width() << " x " << h.Device.height() << " pixels, " << h.Millimeters.width()
        << " x " << h.Millimeters.height() << " mm\n";
    if (!h.Description.isEmpty()) {
        // The header is const, so the replacement works on a copy. Embedded NUL characters become
        // visible bars: A, NUL, B prints as A|B.
        QString shown = h.Description;
        shown.replace(QChar(0), QChar('|'));
        out << "description \"" << shown << "\"\n";
    }
    // Offset and size are right-aligned to 10 and 8 characters, so the type names line up in a
    // column.
    for (const TMetafileRecord& r : metafile.Records())
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(r.Offset, 10)
                   .arg(r.Size, 8)
                   .arg(TMetafile::RecordTypeName(r.Type));
    return 0;
}

int RenderCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2 && args.size() != 4) {
        err << "usage: ondatool emf-render FILE OUT.png [WIDTH HEIGHT]\n";
        return 2;
    }
    // The cast also gives null when there is no application object at all, so both cases stop here
    // before any drawing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "ondatool: emf-render draws text and needs the GUI application object (QGuiApplication)\n";
        return 1;
    }
    int width = 0, height = 0;
    // A given size is checked before the file is opened, so a bad one returns 2 without loading
    // anything.
    if (args.size() == 4) {
        bool okWidth = false, okHeight = false;
        width = args[2].toInt(&okWidth);
        height = args[3].toInt(&okHeight);
        // FitRenderSize doubles as the limit test: a size it hands back unchanged is allowed, and
        // one it alters is refused rather than shrunk. Zero, negative and non-numeric values are
        // caught earlier in the condition, so they never reach it.
        if (!okWidth || !okHeight || width < 1 || height < 1 ||
            FitRenderSize(width, height) != QSize(width, height)) {
            err << "emf-render: the size must be two whole numbers from 1 to " << MaxRenderSide
                << ", together at most " << MaxRenderPixels << " pixels\n";
            return 2;
        }
    }
    TMetafile metafile;
    metafile.LoadFromFile(args[0]);
    QString note;
    if (args.size() == 2) {
        // The picture's own size, as its header claims it: a rendering larger than any may be
        // is made at the largest size, in the picture's proportions.
        const QSize fitted = FitRenderSize(metafile.Width(), metafile.Height());
        width = fitted.width();
        height = fitted.height();
        if (fitted != QSize(metafile.Width(), metafile.Height()))
            note = QStringLiteral("; its own size, %1 x %2, is larger than a rendering may be")
                       .arg(metafile.Width())
                       .arg(metafile.Height());
    }
    TImageCanvas image(width, height, clWhite);
    metafile.Draw(image, 0, 0, width, height);
    // The flush comes after the drawing and before Image() is read for the PNG; keep that order.
    image.Flush();
    if (!WritePngFile(QStringLiteral("emf-render"), args[1], image.Image(), err)) return 1;
    out << "wrote " << args[1] << " (" << width << "x" << height << ", " << metafile.Records().size()
        << " records" << note << ")\n";
    return 0;
}

const TCommandRegistrar DumpReg("emf-dump", "FILE", "the header and the records of an enhanced metafile",
                                &DumpCommand);
const TCommandRegistrar RenderReg("emf-render", "FILE OUT.png [WIDTH HEIGHT]",
                                  "plays an enhanced metafile onto a white image (its own size unless given)",
                                  &RenderCommand, TCommandNeeds::Gui);

} // namespace
