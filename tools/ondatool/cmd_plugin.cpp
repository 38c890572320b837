// ondatool plugin: a plug-in run on a plain drawing through the exported functions.
//   plugin run NAME --plugin-dir DIR [--drawing FILE.pwd|new] [--save OUT.pwd]
//                          NAME.so loaded from DIR alone and run with the drawing (read from
//                          FILE.pwd, or a new one) attached; its result and the figures it
//                          made, then the drawing saved

#include "Commands.h"

#include "Drawing.h"
#include "DrawingDump.h"
#include "PlugInHost.h"

namespace {

const char* const PluginUsage = "run NAME --plugin-dir DIR [--drawing FILE.pwd|new] [--save OUT.pwd]";

int PluginCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&err] {
        err << "usage: ondatool plugin " << PluginUsage << '\n';
        return 2;
    };
    if (args.size() < 2 || args[0] != QLatin1String("run")) return usage();
    const QString name = args[1];
    QString folder;
    QString drawingFile = QStringLiteral("new");
    QString save;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == QLatin1String("--plugin-dir"))
            folder = args[++i];
        else if (args[i] == QLatin1String("--drawing"))
            drawingFile = args[++i];
        else if (args[i] == QLatin1String("--save"))
            save = args[++i];
        else
            return usage();
    }
    if (folder.isEmpty()) return usage();
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    if (drawingFile != QLatin1String("new")) drawing.LoadFromFile(drawingFile);
    const int before = drawing.FigureCount();
    const int result = TPlugInHost(folder).Run(name, drawing);
    out << "plugin " << name << " returned " << result << '\n';
    for (int k = before; k < drawing.FigureCount(); ++k)
        DumpDrawingFigure(drawing, *drawing.Figures()[size_t(k)], QStringLiteral("  made "), out);
    if (!save.isEmpty()) {
        drawing.SaveToFile(save);
        out << "wrote " << save << " (" << drawing.FigureCount() << " figures)\n";
    }
    return 0;
}

const TCommandRegistrar
    PluginRegistrar("plugin", PluginUsage,
                    "a plug-in loaded from its folder and run on a plain drawing through the "
                    "exported functions",
                    &PluginCommand, TCommandNeeds::Gui);

} // namespace
