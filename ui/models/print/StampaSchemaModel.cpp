/*
 * Prints sheets as pictures, one piece to a report page. BuildPieces asks the contract's function
 * for the sheet pictures, AddPieces fits or cuts them into FPieces, and the pipeline's value
 * handler later puts the piece of the current record, its frame and its title block into one
 * shared set of report components. The pieces depend on the printer's resolution and page, so
 * PrepareSchema has to run before the report reads its records; Print, Preview and the print
 * dialog's close handler each call it at their own moment.
 */
#include "StampaSchemaModel.h"

#include "Band.h"
#include "DateTime.h"
#include "Foglio.h"
#include "Graphics.h"
#include "Group.h"
#include "Image.h"
#include "JITPipeline.h"
#include "Localizzazione.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "Progetto.h"
#include "Region.h"
#include "Report.h"
#include "ReportOutline.h"
#include "SchemaLayout.h"
#include "TextComponents.h"
#include "Units.h"

#include <QFileInfo>
#include <cmath>

namespace {

// The title block's labels.
constexpr const char* TitleLabels[] = {"ditta",    "progetto", "nomefile", "indirizzo",
                                       "impianto", "data",     "schema",   "firma"};

// Caption n, ": " and the value.
QString Labelled(int caption, const QString& value) {
    return CaptionText(caption) + QStringLiteral(": ") + value;
}

} // namespace

TStampaSchemaModel::TStampaSchemaModel(TPrintForm& contract, TPrintEnvironment& environment)
    : TStampaModel(environment), FSheetPictures(contract.SheetPictures),
      FBuilder(environment.Printers(), QStringLiteral("ReportSchema")) {
    // The report must exist before SetProject, which writes the orientation into the report's
    // set-up.
    BuildReport();
    SetProject(contract.Project);
}

TStampaSchemaModel::~TStampaSchemaModel() = default;

void TStampaSchemaModel::BuildReport() {
    TrpJITPipeline& pipeline = FBuilder.AddPipeline(QStringLiteral("Connessione"), {QStringLiteral("CODICE")});
    pipeline.SetInitialIndex(0);
    pipeline.SetRecordCount(0);
    pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) { ConnessioneGetFieldValue(field, value); };
    using R = TrpReportBuilder;
    std::vector<R::TRequired> required{R::Required<TrpImage>("Immagine"), R::Required<TrpComponent>("bordo"),
                                       R::Required<TrpComponent>("cartiglio"),
                                       R::Required<TrpComponent>("immagineCartiglio"),
                                       R::Required<TrpImage>("logo")};
    for (const char* name : TitleLabels)
        required.push_back(R::Required<TrpLabel>(name));
    FBuilder.Load(PrintLayoutFile(QStringLiteral("schematic.rtm"), Environment().LayoutFolder), required);
    // The title block's region, then its children, at their designed places.
    const auto designed = [this](const char* name) {
        TrpComponent& component = FBuilder.Find(QLatin1String(name));
        FTitleBlock.push_back({&component, component.mmLeft(), component.mmTop()});
    };
    // The first entry has to be the region cartiglio: AddPieces takes its height and
    // PlaceTitleBlock its position from front(). The places are read once here, before a page
    // moves the components.
    for (const char* name : {"cartiglio", "immagineCartiglio", "logo"})
        designed(name);
    for (const char* name : TitleLabels)
        designed(name);

    TrpReport& report = FBuilder.Report();
    report.TextSearchSettings.DefaultString = QStringLiteral("<TestoCercato>");
    report.TextSearchSettings.Enabled = false;
    report.PreviewFormSettings.SetZoomSetting(zsPageWidth);
    report.OnPrintingComplete = [this](TrpProducer*) { RequestClose(); };
    Environment().Attach(report);
    // A confirmed print dialog prepares the pieces for the printer it chose.
    const auto close = report.OnPrintDialogClose;
    // The handler found after Attach is kept and called first, so that replacing it loses nothing
    // it does. Pieces are made only when the dialog has a printer and was closed with OK; a
    // cancelled dialog makes no new ones.
    report.OnPrintDialogClose = [this, close](TrpProducer* producer) {
        if (close) close(producer);
        TrpCustomPrintDialog* dialog = producer->PrintDialog();
        if (!dialog || !dialog->Printer || dialog->ModalResult != rpModalOk) return;
        FBuilder.Get<TrpImage>(QStringLiteral("Immagine"))
            .SetDirectDraw(Environment().Settings ? Environment().Settings->PrintDirectDraw : true);
        PrepareSchema(*dialog->Printer);
    };
}

TrpReport& TStampaSchemaModel::ReportSchema() const {
    return FBuilder.Report();
}

TrpJITPipeline& TStampaSchemaModel::Connessione() const {
    return *FBuilder.Pipeline();
}

void TStampaSchemaModel::SetProject(const TProgetto* project) {
    TStampaModel::SetProject(project);
    if (!project) return;
    const TViewChoices& choices = project->ViewChoices();
    ckTestPoint = choices.TestPoints;
    ckEtichetta = choices.Labels;
    ckText = choices.TextDraw;
    ckGrafica = choices.Draw;
    ckSfondo = choices.Background;
    ckProgressiveID = choices.DeviceNumbers;
    // Orientation 1 means portrait; any other value, or no current sheet, gives landscape.
    const TFoglio* sheet = project->CurrentSheet();
    const TPrinterOrientation orientation =
        sheet && sheet->Orientation == 1 ? TPrinterOrientation::poPortrait : TPrinterOrientation::poLandscape;
    // The report's own set-up too, which prints when there is no report printer.
    ReportSchema().PrinterSetup().SetOrientation(orientation);
    if (TrpPrinter* printer = Environment().Printer()) {
        // The orientation goes into the set-up first and from there into the device mode, and only
        // then is the printer's set-up saved; saving earlier would keep the old orientation.
        printer->GetPrinterSetup().SetOrientation(orientation);
        printer->ApplySetupToDevMode();
        Environment().SaveSetupOf(*printer);
    }
    RefreshPrinterLabels();
}

int TStampaSchemaModel::PrintPixelsPerInch(TrpCustomPrinter& printer, const QString& outputFile) {
    // The file name may come from the caller or from the printer itself; either one is enough. The
    // lower limit of 1 on the next line keeps the scale made from the result above zero.
    if (!outputFile.isEmpty() || !printer.OutputFileName.isEmpty()) return PdfPixelsPerInch;
    return std::max(printer.GetPixelsPerInch().x(), 1);
}

void TStampaSchemaModel::Print() {
    TrpReport& report = ReportSchema();
    report.Reset();
    if (TrpPrinter* printer = Environment().Printer()) report.PrinterSetup().Assign(printer->GetPrinterSetup());
    if (Project()) report.PrinterSetup().SetDocumentName(Project()->Name);
    report.TextFileName = ProposedPdfFile(Project());
    report.SetDevice(TrpDeviceChoice::Printer);
    // With the dialog on, the pieces wait for its close handler, since the user may still change
    // the printer. Without it they are made here, after the saved set-up is applied, because page
    // and resolution are read from the printer; no printer means no print.
    if (!report.ShowPrintDialog) {
        TrpPrinter* printer = report.GetPrinter();
        if (!printer) return;
        Environment().ApplySavedSetup(*printer);
        PrepareSchema(*printer);
    }
    report.Print();
}

void TStampaSchemaModel::Preview() {
    FBuilder.Get<TrpImage>(QStringLiteral("Immagine")).SetDirectDraw(true);
    TrpReport& report = ReportSchema();
    // The preview's print proposes the project's PDF as the other prints do.
    report.TextFileName = ProposedPdfFile(Project());
    // Without a report printer, the report's own.
    if (TrpPrinter* printer = Environment().Printer() ? Environment().Printer() : report.GetPrinter())
        PrepareSchema(*printer);
    report.SetDevice(TrpDeviceChoice::Screen);
    report.Print();
}

void TStampaSchemaModel::PrepareSchema(TrpCustomPrinter& printer) {
    TrpReport& report = ReportSchema();
    report.Reset();
    // The set-up is copied only from a TrpPrinter; with another printer the report keeps its own.
    // The copy comes first because the document name is then written over it and the output file,
    // which decides the resolution, is read from it.
    if (auto* reportPrinter = dynamic_cast<TrpPrinter*>(&printer))
        report.PrinterSetup().Assign(reportPrinter->GetPrinterSetup());
    if (Project()) report.PrinterSetup().SetDocumentName(Project()->Name);
    const int ppi = PrintPixelsPerInch(printer, report.PrinterSetup().OutputFileName());
    BuildPieces(double(ppi) / ScreenPixelsPerInch);
}

void TStampaSchemaModel::BuildPieces(double scale) {
    FPieces.clear();
    std::vector<TSheetPicture> sheets;
    if (FSheetPictures) {
        TSheetPictureOptions options;
        options.CalculationValues = ckNodiCalcolo;
        options.Texts = ckText;
        options.Labels = ckEtichetta;
        options.DeviceNumbers = ckProgressiveID;
        options.TestPoints = ckTestPoint;
        options.Graphics = ckGrafica;
        options.Background = ckSfondo;
        sheets = FSheetPictures(options, scale);
    }
    // The picture is moved out while the same sheet is passed by reference, so AddPieces must use
    // its picture parameter and not sheet.Picture, which is empty by then.
    for (TSheetPicture& sheet : sheets)
        AddPieces(std::move(sheet.Picture), sheet, scale);
    Connessione().SetInitialIndex(0);
    // The record count has to match FPieces, since the value handler finds its piece by the
    // record's index. Without a picture function it is 0.
    Connessione().SetRecordCount(int(FPieces.size()));
}

void TStampaSchemaModel::AddPieces(std::unique_ptr<TMetafile> picture, const TSheetPicture& sheet, double scale) {
    if (!picture) return;
    // Report measures are thousandths of a millimetre, the layout's are millimetres: a page 210000
    // wide becomes 210.0.
    const TrpPageDef page = ReportSchema().PrinterSetup().PageDef();
    TSchemaPaper paper;
    paper.Width = page.mmWidth / 1000.0;
    paper.Height = page.mmHeight / 1000.0;
    paper.MarginLeft = page.mmMarginLeft / 1000.0;
    paper.MarginTop = page.mmMarginTop / 1000.0;
    paper.MarginRight = page.mmMarginRight / 1000.0;
    paper.MarginBottom = page.mmMarginBottom / 1000.0;
    paper.TitleHeight = ckCartiglio ? FTitleBlock.front().Component->mmHeight() / 1000.0 : 0;
    const TSchemaSheet layout{sheet.Width, sheet.Height, sheet.LeftMargin, sheet.TopMargin};
    std::vector<TSchemaPiece> pieces;
    if (TipoStampa == TTipoStampa::Tiles)
        pieces = TileSchema(paper, layout);
    else
        pieces.push_back(TipoStampa == TTipoStampa::RealSize ? RealSizeSchema(paper, layout)
                                                             : FitSchemaToPage(paper, layout));

    // Shared, because pieces that use the whole sheet hold the picture itself, and it must live as
    // long as they do.
    std::shared_ptr<TMetafile> whole(std::move(picture));
    for (const TSchemaPiece& piece : pieces) {
        TFiguraSchema figure;
        figure.Place = piece;
        figure.SheetName = sheet.Name;
        // Piece sizes are hundredths of a millimetre, so 19000 is 190 mm. Resizing the shared
        // picture disturbs no other piece in the fitted choice, which makes one piece per sheet.
        if (piece.Fit) {
            // The whole sheet at the fitted size.
            whole->SetMMWidth(int(piece.Width));
            whole->SetMMHeight(int(piece.Height));
            figure.Metafile = whole;
        } else if (TipoStampa != TTipoStampa::Tiles) {
            // Real size: the whole sheet, cut by the image's box.
            figure.Metafile = whole;
        } else {
            // A tile: the whole sheet drawn at its natural size, moved by the tile's offset, into
            // a picture of the tile's size at the sheet's resolution.
            const double pixelsPerMM = scale * ScreenPixelsPerInch / 25.4;
            auto tile = std::make_shared<TMetafile>();
            {
                // Tile sizes are divided by 100 and sheet sizes by 10 to reach millimetres; the
                // shift is in millimetres already. At 10 pixels per millimetre a tile 19000 wide
                // gets 1900 pixels, and a sheet 4200 wide is drawn over 4200 pixels from left.
                TMetafileCanvas canvas(*tile, int(std::lround(piece.Width / 100 * pixelsPerMM)),
                                       int(std::lround(piece.Height / 100 * pixelsPerMM)));
                const int left = int(std::lround(piece.ShiftX * pixelsPerMM));
                const int top = int(std::lround(piece.ShiftY * pixelsPerMM));
                whole->Draw(canvas, left, top, left + int(std::lround(sheet.Width / 10.0 * pixelsPerMM)),
                            top + int(std::lround(sheet.Height / 10.0 * pixelsPerMM)));
            }
            // The canvas is destroyed at the end of the block above, so its drawing is finished
            // before the tile gets its size and is shared.
            tile->SetMMWidth(int(piece.Width));
            tile->SetMMHeight(int(piece.Height));
            figure.Metafile = tile;
        }
        FPieces.push_back(std::move(figure));
    }
}

void TStampaSchemaModel::ConnessioneGetFieldValue(const QString&, TrpVariant& value) {
    const int index = Connessione().CurrentIndex();
    // The value is set before the range check, so a record without a piece gets one too; record 0
    // reads "Page 1". As the values differ, the group that breaks on them starts a new page for
    // each piece.
    value = TrpVariant(QStringLiteral("Page ") + QString::number(index + 1));
    if (index < 0 || index >= int(FPieces.size())) return;
    const TSchemaPiece& piece = FPieces[size_t(index)].Place;
    auto& image = FBuilder.Get<TrpImage>(QStringLiteral("Immagine"));
    image.SetmmLeft(rbMM(piece.Left));
    image.SetmmTop(rbMM(piece.Top));
    // From hundredths to thousandths of a millimetre: 19000 becomes 190000.
    image.SetmmWidth(int(std::lround(piece.Width * 10)));
    image.SetmmHeight(int(std::lround(piece.Height * 10)));
    image.SetPicture(TrpPicture(FPieces[size_t(index)].Metafile));
    TrpComponent& frame = FBuilder.Find(QStringLiteral("bordo"));
    // The frame copies the image's values after rounding, so their edges cannot differ by a
    // thousandth.
    frame.SetmmLeft(image.mmLeft());
    frame.SetmmTop(image.mmTop());
    frame.SetmmWidth(image.mmWidth());
    frame.SetmmHeight(image.mmHeight());
    TrpComponent& title = FBuilder.Find(QStringLiteral("cartiglio"));
    title.SetVisible(ckCartiglio);
    if (ckCartiglio) PlaceTitleBlock(FPieces[size_t(index)]);
}

void TStampaSchemaModel::PlaceTitleBlock(const TFiguraSchema& figure) {
    const TSchemaPiece& piece = figure.Place;
    // The region first, at its designed place; its children keep their places in it.
    const TDesigned& region = FTitleBlock.front();
    TrpComponent& title = *region.Component;
    title.SetmmTop(rbMM(piece.TitleTop));
    title.SetmmLeft(FBuilder.Find(QStringLiteral("bordo")).mmLeft());
    // The shift is measured from the designed place, not from the previous page, so it does not
    // add up from record to record. With the region designed at 5000 and now at 8000, dx is 3000
    // and a child designed at 6000 goes to 9000 on each such page.
    const int dx = title.mmLeft() - region.Left;
    const int dy = title.mmTop() - region.Top;
    for (const TDesigned& designed : FTitleBlock) {
        if (&designed == &region) continue;
        designed.Component->SetmmLeft(designed.Left + dx);
        designed.Component->SetmmTop(designed.Top + dy);
    }
    // Read for each piece, so the logo file is loaded again on every page that has a title block.
    const TPrintUserData user = Environment().CurrentUserData();
    LoadLogo(user.LogoFile);
    const auto caption = [this](const char* name, const QString& text) {
        FBuilder.Get<TrpLabel>(QLatin1String(name)).SetCaption(text);
    };
    caption("ditta", Labelled(612, user.Company));
    caption("indirizzo", Labelled(613, user.Address));
    const TProgetto* project = Project();
    QString name = project ? project->Name : QString();
    if (project && !project->Release.isEmpty())
        name += QLatin1Char(' ') + QString(CaptionText(666)).replace(QStringLiteral("<RELEASE>"), project->Release);
    caption("progetto", Labelled(614, name));
    caption("impianto", Labelled(615, project ? project->Installation : QString()));
    caption("data", Labelled(616, project ? FormatShortDate(NumberToDateTime(project->SaveDate).date()) : QString()));
    caption("firma", Labelled(114, project ? project->Author : QString()));
    caption("nomefile", Labelled(618, project ? QFileInfo(project->FileName).fileName() : QString()));
    // Piece 2 of 6 of a sheet named Piano gives "Piano (2/6)" after the caption.
    caption("schema", Labelled(619, figure.SheetName + QStringLiteral(" (") + QString::number(piece.Number) +
                                        QLatin1Char('/') + QString::number(piece.Count) + QLatin1Char(')')));
}

void TStampaSchemaModel::LoadLogo(const QString& file) {
    auto& logo = FBuilder.Get<TrpImage>(QStringLiteral("logo"));
    logo.SetVisible(!file.isEmpty());
    if (file.isEmpty()) return;
    try {
        TrpPicture picture;
        picture.LoadFromFile(file);
        // Thrown to reach the catch below, so that an empty picture hides the logo as a failed
        // load does.
        if (picture.Empty()) throw EOndaError(QStringLiteral("empty logo"));
        // Its natural size, shrunk proportionally only when it is larger than the place.
        double width = picture.Width() * 25.4 / ScreenPixelsPerInch;
        double height = picture.Height() * 25.4 / ScreenPixelsPerInch;
        if (width > LogoWidth || height > LogoHeight) {
            // The side that exceeds its limit by the larger factor decides. A logo of 59.266 by
            // 11.906 mm has the factors 2 and 1, so it becomes 29.633 by 5.953 mm. The other side
            // is computed first, while the old value is still there.
            if (width / LogoWidth >= height / LogoHeight) {
                height = height * LogoWidth / width;
                width = LogoWidth;
            } else {
                width = width * LogoHeight / height;
                height = LogoHeight;
            }
        }
        // With stretching on and automatic size off, the picture fills the computed size instead
        // of setting its own.
        logo.SetStretch(true);
        logo.SetAutoSize(false);
        logo.SetPicture(picture);
        logo.SetmmWidth(rbMM(width));
        logo.SetmmHeight(rbMM(height));
    } catch (const EOndaError&) {
        logo.SetVisible(false);
    }
}

bool TStampaSchemaModel::LogoShown() const {
    return FBuilder.Find(QStringLiteral("logo")).Visible();
}
