// ondatool report design FILE.rtm [--data REPORT.json] [--save OUT.rtm] [--shot OUT.png]: the
// developer's look at a report definition as a designer shows it. The design surface becomes
// the report's designer, so bands and components get their design controls (the subreports'
// reports below the report's bands, each under its subreport's name); a click selects a
// component (its sizing handles show), a right click opens its popup menu, whose switches change
// the definition. Each chosen item is written out ("NAME: ITEM"). With --shot the window is
// photographed once shown and closed; otherwise it stays until the user closes it (Ctrl+W). --save then
// writes the definition back (through the safe writer: a target that cannot be written is
// refused, named, before the window opens; an old file stays whole when the writing fails). With --data the definition is loaded over the report a description builds (its
// pipelines); without, into a report of its own. A definition that cannot be read gives its
// reader's error and no window. A rich text's "Edit" shows the rich text editor form. The captions
// the design view fills in for what it shows (a calculation's kind, a field's name) are put back
// before the definition is saved: only the user's toggles and edits change it.

#include "ReportPrintCommand.h"

#include "Definition.h"
#include "DesignSurface.h"
#include "FileAccess.h"
#include "FormRegistry.h"
#include "OndaError.h"
#include "QtPrinters.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "ToolFiles.h"
#include "UIServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

namespace {

struct TDesignOptions {
    QString File, Data, Save, Shot;
};

bool ParseDesignOptions(const QStringList& args, TDesignOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString* value = arg == QLatin1String("--data")   ? &options.Data
                         : arg == QLatin1String("--save") ? &options.Save
                         : arg == QLatin1String("--shot") ? &options.Shot
                                                          : nullptr;
        if (value) {
            if (i + 1 >= args.size() || !value->isEmpty()) return false;
            *value = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !options.File.isEmpty()) {
            return false;
        } else {
            options.File = arg;
        }
    }
    return !options.File.isEmpty();
}

} // namespace

int ReportDesignCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    TDesignOptions options;
    if (!ParseDesignOptions(args, options)) {
        err << "usage: ondatool report design FILE.rtm [--data REPORT.json] [--save OUT.rtm] [--shot OUT.png]\n";
        return 2;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        err << "ondatool: report design needs a display\n";
        return 2;
    }
    // Targets that cannot be written are refused before the user works on anything.
    for (const QString& target : {options.Shot, options.Save})
        if (!target.isEmpty())
            if (const QString problem = WriteProblem(target); !problem.isEmpty()) {
                err << "ondatool: report: " << problem << '\n';
                return 1;
            }
    // The report, read before any window opens.
    const TrpNoPrinterList printers;
    std::optional<TToolReport> described;
    TrpOwner owner;
    std::unique_ptr<TrpReport> own;
    TrpCustomReport* report = nullptr;
    if (!options.Data.isEmpty()) {
        described = LoadToolReport(options.File, printers, err, options.Data);
        if (!described) return 1;
        report = &described->Described->Report();
    } else {
        own = std::make_unique<TrpReport>(printers, &owner);
        try {
            LoadReportDefinitionFile(*own, options.File);
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << options.File << ": " << error.Message() << '\n';
            return 1;
        }
        report = own.get();
    }

    // The captions and bounds as read: the design view fills the captions of computed and
    // data-aware texts with what it shows (their kind, their field), which is no edit of the
    // user's; an auto-sized text refits to each caption, so its bounds are kept too.
    struct TAsRead {
        TrpComponent* Component;
        QString Caption;
        QRect Bounds; // thousandths of a millimetre
    };
    std::vector<TAsRead> asRead;
    VisitReportComponents(*report, [&](TrpComponent& c) {
        asRead.push_back({&c, c.Caption(), QRect(c.mmLeft(), c.mmTop(), c.mmWidth(), c.mmHeight())});
    });

    TFormRegistry forms;
    RegisterApplicationForms(forms);
    QScrollArea window;
    window.setObjectName(QStringLiteral("ReportDesign"));
    window.setWindowTitle(QStringLiteral("Report design - %1").arg(QFileInfo(options.File).fileName()));
    TQtUIServices services(forms, &window);
    TUIServices* savedServices = &UIServices();
    SetUIServices(&services);
    int result = 0;
    {
        auto* surface = new TrpReportDesignSurface;
        surface->OnMenuItem = [&out](TrpPopupMenu& menu, TrpPopupItem& item) {
            out << (menu.Component() ? menu.Component()->Name() : QString()) << ": " << item.Name << '\n';
            out.flush();
        };
        surface->Attach(*report);
        window.setWidget(surface);
        window.setBackgroundRole(QPalette::Dark);
        // Ctrl+W closes the window as its close button does (a display without a window manager
        // has none).
        QObject::connect(new QShortcut(QKeySequence::Close, &window), &QShortcut::activated, &window, &QWidget::close);
        const QSize wanted = surface->minimumSize() + QSize(24, 24);
        window.resize(std::min(wanted.width(), 1400), std::min(wanted.height(), 900));
        window.show();
        if (!options.Shot.isEmpty()) {
            QTimer::singleShot(300, &window, [&] {
                if (WritePngFile(QStringLiteral("ondatool: report"), options.Shot, window.grab().toImage(), err))
                    out << "wrote " << options.Shot << '\n';
                else
                    result = 1;
                window.close();
            });
        }
        QApplication::exec();
        surface->Detach();
    }
    for (const TAsRead& read : asRead) {
        TrpComponent& c = *read.Component;
        if (c.Caption() == read.Caption) continue;
        c.SetCaption(read.Caption);
        if (QRect(c.mmLeft(), c.mmTop(), c.mmWidth(), c.mmHeight()) != read.Bounds)
            c.SetBounds(read.Bounds.x(), read.Bounds.y(), read.Bounds.width(), read.Bounds.height());
    }
    SetUIServices(savedServices);
    if (result == 0 && !options.Save.isEmpty()) {
        try {
            SaveReportDefinition(*report, options.Save);
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << error.Message() << '\n';
            return 1;
        }
        out << "saved the definition of " << options.File << " to " << options.Save << '\n';
    }
    return result;
}
