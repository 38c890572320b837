// ondatool dxf: DXF files read both ways.
//   dxf dump FILE.dxf                               version, code page, sections, layers,
//                                                   blocks and entity counts by type
//   dxf import FILE.dxf OUT.pwd [--layers] [--points]
//                                                   the figures the drawing's import makes, by
//                                                   class, saved as a drawing file
//   dxf picture FILE.dxf OUT.emf [SIZE]             the project's metafile picture (longer
//                                                   side SIZE hundredths of a millimetre)
//   dxf render FILE.dxf OUT.png [WIDTH HEIGHT]      the picture drawn onto a white image

#include "Commands.h"

#include "Drawing.h"
#include "DxfFile.h"
#include "DxfImage.h"
#include "DxfModel.h"
#include "DxfPictureSource.h"
#include "Groups.h"
#include "Metafile.h"
#include "ToolFiles.h"
#include "UIServices.h"

#include <map>

namespace {

// Examines or converts a DXF file in one of four ways, chosen by the first argument. The dump
// works on the parsed group code and value pairs themselves, the import goes through a drawing and
// its figures, and the other two go through the picture converter. DxfCommand hands its whole
// argument list to every handler but the dump, so index 1 there is the DXF file. Wrong usage
// returns 2, and a failed or incomplete result returns 1.
const char* const DxfUsage = "dump FILE.dxf | import FILE.dxf OUT.pwd [--layers] [--points] | "
                          "picture FILE.dxf OUT.emf [SIZE] | render FILE.dxf OUT.png [WIDTH HEIGHT]";

// Messages of the import written to the error stream; the per-entity question answered OK,
// so that reading goes on as far as it can.
class TToolUIServices : public TUIServices {
public:
    // Keeps a reference to the stream, which must therefore outlive this object.
    explicit TToolUIServices(QTextStream& err) : FErr(err) {}
    TMsgResult MessageBox(TMsgKind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override {
        // Line breaks inside a message become spaces, so each message takes one line of output.
        FErr << caption << ": " << QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
        // Questions offering Yes and No get Yes and the rest get Ok; Cancel and No are never
        // answered.
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                                    : TMsgResult::Ok;
    }
    void ShowMessage(const QString& text) override { FErr << text << '\n'; }
    // False, like the 0 from ShowForm, reports that nothing was entered; the caller's text is left
    // unchanged.
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return 0; }

private:
    QTextStream& FErr;
};

int Dump(const QString& path, QTextStream& out) {
    TDxfFile file;
    file.LoadFromFile(path);
    // Refers into the loaded file, so it is good only while that object lives.
    const TDxfText& text = *file.Text();
    out << "version " << (text.Version().isEmpty() ? QStringLiteral("(none)") : text.Version()) << '\n';
    out << "code page " << (text.CodePage().isEmpty() ? QStringLiteral("(none)") : text.CodePage())
        << ", texts read as " << text.EncodingName() << '\n';
    out << "lines " << text.LineCount() << ", pairs " << text.PairCount() << '\n';
    if (!text.StopReason().isEmpty()) out << "reading stopped: " << text.StopReason() << '\n';
    out << "sections";
    // Spans are half open: End is one past the last pair, so the difference is the number of
    // pairs.
    for (const TDxfSectionSpan& s : text.Sections())
        out << ' ' << s.Name << " (" << s.End - s.Begin << " pairs)";
    out << '\n';
    // Layers as the LAYER table names them.
    for (int i = 0; i < file.Tables.RecordCount(); ++i) {
        const TDxfRecord& r = file.Tables.GetRecord(i);
        if (r.Name.compare(QLatin1String("LAYER"), Qt::CaseInsensitive) != 0) continue;
        QStringList layers;
        // A null name means that no layer is open, while an empty one means that a layer has begun
        // and its name has not come yet. The tests below rest on this difference.
        QString name;
        QString colour;
        // Closes the open layer, if there is one, and resets both values so that a colour cannot
        // carry over to the next layer. A layer without a colour is listed with a dash.
        auto flush = [&] {
            if (!name.isNull())
                layers << QStringLiteral("%1 (%2)").arg(name,
                                                        colour.isEmpty() ? QStringLiteral("-") : colour);
            name = QString();
            colour.clear();
        };
        // Code 0 starts a new entry, 2 gives its name and 62 its colour number. The pairs 0 LAYER,
        // 2 Walls, 62 1 followed by another code 0 give "Walls (1)". Names and colours outside a
        // LAYER entry are ignored, because the name is null there.
        for (int k = r.Begin; k < r.End; ++k) {
            if (text.CodeAt(k) == 0) {
                flush();
                // The literal is empty but not null, which marks the layer as open.
                if (text.TrimmedAt(k) == QByteArrayView("LAYER")) name = QStringLiteral("");
            } else if (!name.isNull() && text.CodeAt(k) == 2) {
                name = text.TextAt(k).trimmed();
            } else if (!name.isNull() && text.CodeAt(k) == 62) {
                colour = QString::fromLatin1(text.TrimmedAt(k));
            }
        }
        // The last layer may have no code 0 after it within the record; when one did close it,
        // this call adds nothing.
        flush();
        out << "layers " << layers.size() << ": " << layers.join(QStringLiteral(", ")) << '\n';
    }
    out << "blocks " << file.Blocks.RecordCount();
    for (int i = 0; i < file.Blocks.RecordCount(); ++i) {
        const TDxfRecord& r = file.Blocks.GetRecord(i);
        int entities = 0;
        // Each pair with code 0 begins an entry, so adding the comparison, 1 or 0, counts the
        // entries of the block.
        for (int k = r.Begin; k < r.End; ++k)
            entities += text.CodeAt(k) == 0;
        out << (i ? ", " : ": ") << r.Name << " (" << entities << ")";
    }
    out << '\n';
    // The map keeps its keys sorted, so the types print in the same order whatever their order in
    // the file.
    std::map<QString, int> counts;
    for (int i = 0; i < file.Entities.RecordCount(); ++i)
        ++counts[file.Entities.GetRecord(i).Name];
    out << "entities " << file.Entities.RecordCount() << '\n';
    for (const auto& [type, n] : counts)
        out << "  " << type << ' ' << n << '\n';
    return 0;
}

// Counts the figure itself and then, for a group, its members at every depth. A group of three
// lines adds four, so these counts can add up to more than the drawing's own figure count.
void CountFigures(const TFigure& f, std::map<QString, int>& counts) {
    ++counts[f.ClassName()];
    if (auto* g = dynamic_cast<const TFigureGrp*>(&f))
        g->ReadMembers([&](const TFigure& m) { CountFigures(m, counts); });
}

int Import(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool layers = false;
    bool points = false;
    QStringList files;
    // Options may stand anywhere after the verb. Anything else is taken as a file name, so a
    // misspelt option makes a third name and ends in the usage message.
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("--layers"))
            layers = true;
        else if (a == QLatin1String("--points"))
            points = true;
        else
            files << a;
    }
    if (files.size() != 2) {
        err << "usage: ondatool dxf " << DxfUsage << '\n';
        return 2;
    }
    TToolUIServices ui(err);
    // The import reports through this program-wide service, so it must be in place before
    // ImportDXF runs.
    SetUIServices(&ui);
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    // An A4 page across: the drawing is centred on it.
    drawing.SetWorkWidth(2970);
    drawing.SetWorkHeight(2100);
    TDxfImportReport report;
    const bool ok = drawing.ImportDXF(files[0], layers, points, &report);
    // The service object is local to this function, so the program-wide pointer to it is withdrawn
    // once the import is done.
    SetUIServices(nullptr);
    // With no figures and an import that failed, nothing is saved. If some figures were read
    // before it stopped, they are still reported and saved, but the command returns 1.
    if (drawing.FigureCount() == 0 && !ok) return 1;
    std::map<QString, int> counts;
    for (const auto& f : drawing.Figures())
        CountFigures(*f, counts);
    out << "figures " << report.Figures << (ok ? "" : " (reading ended early)") << '\n';
    for (const auto& [name, n] : counts)
        out << "  " << name << ' ' << n << '\n';
    out << "layers " << drawing.LayerCount() << '\n';
    // A copy, so that the entities outside the coordinate range can join the skipped types in one
    // printed list without changing the report.
    QStringList passedOver = report.Skipped;
    if (report.PassedOver > 0)
        passedOver << QStringLiteral("%1 %2 beyond the drawing's coordinate range")
                          .arg(report.PassedOver)
                          .arg(report.PassedOver == 1 ? "entity" : "entities");
    if (!passedOver.isEmpty()) out << "passed over: " << passedOver.join(QStringLiteral(", ")) << '\n';
    for (const QString& w : report.Warnings)
        out << "warning: " << w << '\n';
    drawing.SaveToFile(files[1]);
    out << "wrote " << files[1] << '\n';
    return ok ? 0 : 1;
}

int Picture(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 3 && args.size() != 4) {
        err << "usage: ondatool dxf " << DxfUsage << '\n';
        return 2;
    }
    // In hundredths of a millimetre, so the longer side is 5 metres unless SIZE is given.
    int size = 500000;
    if (args.size() == 4) {
        bool ok = false;
        size = args[3].toInt(&ok);
        // Text that is no whole number, or is too large for an int, clears the flag. The check
        // comes before the DXF file is opened.
        if (!ok || size < 1) {
            err << "ondatool: SIZE must be a positive whole number of hundredths of a millimetre\n";
            return 2;
        }
    }
    TdiDXFPictureLoader loader;
    const std::unique_ptr<TMetafile> metafile = loader.LoadDxfAsMetafile(args[1], size);
    metafile->SaveToFile(args[2]);
    out << "metafile " << metafile->MMWidth() << " x " << metafile->MMHeight() << " (0.01 mm), "
        << metafile->Records().size() << " records\n";
    out << "wrote " << args[2] << '\n';
    return 0;
}

int Render(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 3 && args.size() != 5) {
        err << "usage: ondatool dxf " << DxfUsage << '\n';
        return 2;
    }
    TdiDXFImage image;
    image.LoadFromFile(args[1]);
    // Tested before the size is worked out, since the fitting below divides by the longer side.
    if (image.Empty()) {
        err << "ondatool: " << args[1] << " holds nothing to draw\n";
        return 1;
    }
    int width = image.Width();
    int height = image.Height();
    if (args.size() == 5) {
        bool okW = false;
        bool okH = false;
        width = args[3].toInt(&okW);
        height = args[4].toInt(&okH);
        // A given size is used as it stands, with no correction to the picture's proportions. The
        // limit bounds the memory: 16384 by 16384 pixels at 4 bytes each is already 1 GiB.
        if (!okW || !okH || width < 1 || height < 1 || width > 16384 || height > 16384) {
            err << "ondatool: the size must be two whole numbers from 1 to 16384\n";
            return 2;
        }
    } else {
        // The picture's own size, fitted into 1600 pixels.
        const double k = std::min(1.0, 1600.0 / std::max(width, height));
        // The factor is at most 1, so a small picture is not enlarged: 3200 by 800 becomes 1600 by
        // 400. The lower bound of 1 matters for very thin pictures: 20000 by 5 gives a factor of
        // 0.08 and a height of 0.4, which would be cut to 0.
        width = std::max(1, int(width * k));
        height = std::max(1, int(height * k));
    }
    TImageCanvas canvas(width, height, clWhite);
    image.Draw(canvas, 0, 0, width, height);
    // Comes before the image is read, so that drawing still held back by the canvas is in the PNG.
    canvas.Flush();
    if (!WritePngFile(QStringLiteral("dxf render"), args[2], canvas.Image(), err)) return 1;
    const TdiDXFConverter& c = *image.Converter();
    out << "entities " << c.EntityCount() << ", blocks " << c.BlockCount() << '\n';
    if (!c.Skipped.isEmpty()) out << "not drawn: " << c.Skipped.join(QStringLiteral(", ")) << '\n';
    for (const QString& w : c.Warnings)
        out << "warning: " << w << '\n';
    out << "wrote " << args[2] << " (" << width << "x" << height << ")\n";
    return 0;
}

int DxfCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // With no arguments this is an empty string, which matches no verb and ends in the usage
    // message. So does a dump with a wrong number of arguments, as its count is checked here while
    // the other handlers check their own.
    const QString verb = args.value(0);
    if (verb == QLatin1String("dump") && args.size() == 2) return Dump(args[1], out);
    if (verb == QLatin1String("import")) return Import(args, out, err);
    if (verb == QLatin1String("picture")) return Picture(args, out, err);
    if (verb == QLatin1String("render")) return Render(args, out, err);
    err << "usage: ondatool dxf " << DxfUsage << '\n';
    return 2;
}

const TCommandRegistrar DxfRegistrar("dxf", DxfUsage,
                                  "DXF files: a dump, the drawing's import and the project's picture",
                                  DxfCommand, TCommandNeeds::Gui);

} // namespace
