// ondatool convert: an older schema (".qmc") opened as the program opens it, converted into a
// project and saved.
//
//   convert OLD.qmc OUT.qmx [--conversion-library FILE]
//
// The libraries are the data folder's; FILE, when given, is the conversion library instead of
// the data folder's "QMLib1.dat". Both pages of the conversion go on ("Avanti"). Each message
// shown is printed on stderr with its number, then one summary line on stdout: sheets, devices,
// nodes, segments, valid cables of all, free texts, bill entries and custom products.
//
// Exit codes: 0 converted and saved, 1 refused or failed, 2 wrong usage.

#include "Commands.h"

#include "Figure.h"
#include "Foglio.h"
#include "Libreria.h"
#include "OpenedProject.h"
#include "Qmcad1.h"

namespace {

struct TSummary {
    int Sheets = 0, Devices = 0, Nodes = 0, Segments = 0, Cables = 0, ValidCables = 0, Texts = 0;
};

TSummary SummaryOf(const TProgettoFile& project) {
    TSummary s;
    for (TFoglio* sheet : project.GetAllSheets()) {
        ++s.Sheets;
        s.Devices += sheet->Devices().Count();
        s.Cables += sheet->Cables().Count();
        for (int i = 0; i < sheet->Cables().Count(); ++i)
            if (sheet->Cables().Item(i).Valid) ++s.ValidCables;
        if (const TSheetDrawing* drawing = sheet->SheetDrawing()) {
            for (int i = 0; i < drawing->FigureCount(); ++i) {
                TFigure* figure = drawing->FigureAt(i);
                if (dynamic_cast<TNodeFigure*>(figure)) ++s.Nodes;
                if (dynamic_cast<TSegmentFigure*>(figure)) ++s.Segments;
            }
            s.Texts += int(drawing->FiguresOfLayer(slTextDraw).size());
        }
    }
    return s;
}

void PrintMessages(const TRecordingUIServices& messages, QTextStream& err) {
    for (const TShownMessage& shown : messages.Shown())
        err << "convert: message " << shown.Number << ": " << QString(shown.Text).replace(u'\n', u' ') << '\n';
}

int Convert(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString libraryFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--conversion-library") && i + 1 < args.size())
            libraryFile = args[++i];
        else
            files.append(args[i]);
    }
    if (files.size() != 2 || (args.contains(QStringLiteral("--conversion-library")) && libraryFile.isEmpty())) {
        err << "usage: ondatool convert OLD.qmc OUT.qmx [--conversion-library FILE]\n";
        return 2;
    }
    TOpenedProject opened;
    if (!libraryFile.isEmpty()) {
        TLibraryRead read = TLibreria::LoadFromFile(libraryFile);
        if (read.State == TLibraryReadState::Damaged || !read.Library || !read.Library->IsConversionLibrary) {
            PrintMessages(opened.Environment.Messages, err);
            err << "convert: " << libraryFile << " is no conversion library\n";
            return 1;
        }
        read.Library->SetLibraryId(LibraryIds::Conversion, false);
        opened.Conversion = std::move(read.Library);
    }
    TQmcConverter converter;
    opened.Converter = &converter;
    const bool converted = OpenProjectFile(QStringLiteral("convert"), files[0], opened, err, true);
    PrintMessages(opened.Environment.Messages, err);
    if (!converted) return 1;
    const TProgettoFile& project = *opened.Project;
    const TSummary s = SummaryOf(project);
    out << s.Sheets << " sheets, " << s.Devices << " devices, " << s.Nodes << " nodes, " << s.Segments
        << " segments, " << s.ValidCables << " of " << s.Cables << " cables valid, " << s.Texts << " texts, "
        << project.Materials().LibraryArticles().size() + project.Materials().CustomProducts().size()
        << " bill entries, " << project.CustomProducts().AdditionalProducts.Count() << " custom products\n";
    out.flush();
    const size_t before = opened.Environment.Messages.Shown().size();
    if (!opened.Project->SaveToFile(files[1])) {
        err << "convert: " << files[1] << " cannot be written" << opened.Environment.Messages.LastShown(before)
            << '\n';
        return 1;
    }
    return 0;
}

const TCommandRegistrar ConvertRegistrar("convert", "OLD.qmc OUT.qmx [--conversion-library FILE]",
                                  "an older schema converted as the program converts it, with the "
                                  "data folder's libraries (or the conversion library given), and "
                                  "saved as a project; prints the messages and a summary",
                                  Convert, TCommandNeeds::Gui);

} // namespace
