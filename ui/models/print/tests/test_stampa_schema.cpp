// The schematic print's model: the options the project's choices give, the pieces of the
// sheets in the three layouts, the title block and the logo, the pages the report makes (a
// golden dump of the first page), and a print into a PDF file through the print dialog.

#include "PrintFormsKit.h"
#include "StampaSchemaModel.h"

#include "DumpDevice.h"
#include "FixedMetricsCanvas.h"
#include "Image.h"
#include "JITPipeline.h"
#include "MetafileCanvas.h"
#include "Report.h"
#include "ReportForms.h"
#include "SchemaLayout.h"
#include "TextComponents.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printkit;

namespace {

// The contract's pictures made here: sheets of the sizes given, the options and scales asked
// remembered.
struct TFakeSheets {
    // Sizes and margins in tenths of a millimetre. The list is read at each call of the function,
    // so a test may change it after the form has been given the function.
    std::vector<TSchemaSheet> Sheets;
    // One entry for each call, not for each sheet, so the length tells how often pictures were
    // asked for.
    std::vector<TSheetPictureOptions> Options;
    std::vector<double> Scales;
    // The function keeps a pointer to this object, which must therefore stay in place and outlive
    // whoever holds the function.
    TPrintForm::TSheetPicturesFunction Function() {
        return [this](const TSheetPictureOptions& options, double scale) {
            Options.push_back(options);
            Scales.push_back(scale);
            std::vector<TSheetPicture> pictures;
            for (size_t i = 0; i < Sheets.size(); ++i) {
                const TSchemaSheet& sheet = Sheets[i];
                TSheetPicture picture;
                picture.Name = QStringLiteral("Foglio%1").arg(i + 1);
                picture.Width = sheet.Width;
                picture.Height = sheet.Height;
                picture.LeftMargin = sheet.LeftMargin;
                picture.TopMargin = sheet.TopMargin;
                picture.Picture = std::make_unique<TMetafile>();
                {
                    // The canvas has a block of its own, so it is finished before the picture gets
                    // its size and moves into the list. It draws at 4 units a millimetre: a height
                    // of 2100 tenths gives 210 * 4 = 840.
                    TMetafileCanvas canvas(*picture.Picture, sheet.Width / 10 * 4, sheet.Height / 10 * 4);
                    canvas.Rectangle(0, 0, sheet.Width / 10 * 4, sheet.Height / 10 * 4);
                }
                // From tenths to hundredths of a millimetre: 3115 becomes 31150, that is 311.5 mm.
                picture.Picture->SetMMWidth(sheet.Width * 10);
                picture.Picture->SetMMHeight(sheet.Height * 10);
                pictures.push_back(std::move(picture));
            }
            return pictures;
        };
    }
};

// A project with its title block data, a printer and a form whose pictures come from the fake
// sheets: one of 311.5 x 210 mm and one of 180 x 500 mm. The model is not made here but at its
// first use, so a test can still change the project, the sheets or the printer that its
// constructor will see.
class StampaSchema : public ::testing::Test {
protected:
    StampaSchema() {
        Kit.P().Release = QStringLiteral("2");
        Kit.P().Author = QStringLiteral("Rossi");
        Kit.P().Installation = QStringLiteral("Via Roma 1");
        Kit.P().FileName = QStringLiteral("/tmp/progetti/impianto.qmx");
        Kit.P().SaveDate = 46000; // 9 December 2025
        Printer.Environment.UserData.Company = QStringLiteral("Antenne Srl");
        Form.Project = &Kit.P();
        Form.SheetPictures = Sheets.Function();
        Sheets.Sheets = {{3115, 2100, 150, 150}, {1800, 5000, 150, 150}};
    }
    // Makes the model at the first call and returns the same one afterwards; resetting FModel
    // makes the next call build a new one.
    TStampaSchemaModel& Model() {
        if (!FModel) FModel = std::make_unique<TStampaSchemaModel>(Form, Printer.Environment);
        return *FModel;
    }
    // The caption as it stands in the report now. The model writes the title block's captions
    // while answering ConnessioneGetFieldValue, so a field must have been asked for first.
    QString Caption(const char* name) { return Model().Builder().Get<TrpLabel>(QLatin1String(name)).Caption(); }
    // Runs the report into a text device and returns what it drew. BuildPieces has to come before
    // it, as the pages are made from the pieces.
    QString Dump() {
        TrpDumpDevice device;
        device.SetPublisher(&Model().ReportSchema().Publisher());
        device.RequestPages();
        // The device is local while the publisher lives on with the model, so the two are parted
        // before the device goes.
        device.SetPublisher(nullptr);
        return device.Text();
    }

    TFixedMetricsMeasuring Measuring;
    // The first member, so it is in place before the kits and the model are made and goes after
    // them.
    TPrinterKit Printer;
    TProjectKit Kit;
    TFakeSheets Sheets;
    TPrintForm Form;

    // The last member, so it is destroyed first, while the form and the environment it was built
    // on still exist.
    std::unique_ptr<TStampaSchemaModel> FModel;
};

TEST_F(StampaSchema, TheHiddenOptionsTakeTheProjectsChoicesAndThePrinterTheSheetsOrientation) {
    TViewChoices choices = Kit.P().ViewChoices();
    choices.TestPoints = true;
    choices.Labels = false;
    choices.TextDraw = false;
    choices.Draw = false;
    choices.Background = false;
    choices.DeviceNumbers = true;
    Kit.P().SetViewChoices(choices);
    // Orientation 1 is portrait and 0 landscape. It is set before the first call of Model(), whose
    // constructor passes it on to the printer.
    Kit.Sheet->Orientation = 1;
    TStampaSchemaModel& model = Model();
    EXPECT_TRUE(model.ckTestPoint);
    EXPECT_FALSE(model.ckEtichetta);
    EXPECT_FALSE(model.ckText);
    EXPECT_FALSE(model.ckGrafica);
    EXPECT_FALSE(model.ckSfondo);
    EXPECT_TRUE(model.ckProgressiveID);
    // This test has not set the calculation nodes, the title block or the layout: these are the
    // values the model starts with.
    EXPECT_FALSE(model.ckNodiCalcolo);
    EXPECT_TRUE(model.ckCartiglio);
    EXPECT_EQ(model.TipoStampa, TTipoStampa::FitToPage);
    ASSERT_TRUE(Printer.Saved);
    EXPECT_EQ(Printer.Saved->Orientation, TPrinterOrientation::poPortrait);
    EXPECT_FALSE(model.Landscape());
    // No piece before a preparation.
    EXPECT_EQ(model.Connessione().RecordCount(), 0);

    Kit.Sheet->Orientation = 0;
    // The project is set again to make the model read the sheet's new orientation and save it for
    // the printer.
    model.SetProject(&Kit.P());
    EXPECT_EQ(Printer.Saved->Orientation, TPrinterOrientation::poLandscape);
    EXPECT_TRUE(model.Landscape());

    // The options reach the pictures.
    model.ckNodiCalcolo = true;
    // The scale must reach the pictures unchanged. One preparation asks for the pictures of both
    // sheets in one call, hence the single entry in Options.
    model.BuildPieces(6.25);
    ASSERT_EQ(Sheets.Options.size(), 1u);
    // Each project choice set at the top must come back here, together with the calculation values
    // switched on in the model just before.
    TSheetPictureOptions expected;
    expected.CalculationValues = true;
    expected.Texts = false;
    expected.Labels = false;
    expected.DeviceNumbers = true;
    expected.TestPoints = true;
    expected.Graphics = false;
    expected.Background = false;
    EXPECT_EQ(Sheets.Options.front(), expected);
    EXPECT_EQ(Sheets.Scales.front(), 6.25);
}

TEST_F(StampaSchema, EachLayoutGivesItsPiecesOnTheReportsPaper) {
    TStampaSchemaModel& model = Model();
    // The pieces are laid out on the paper of the report's own printer setup; the figures below
    // hold for A4 landscape.
    model.ReportSchema().PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    struct TCase {
        TTipoStampa Layout;
        bool Title;
        std::vector<std::vector<double>> Pieces; // width, height, number, count
    };
    // Sizes in hundredths of a millimetre. With the title block 210 - 30 - 15.61 = 164.39 mm of
    // height remain, so the wide sheet shrinks to 311.5 * 164.39 / 210 = 243.85 mm and the tall
    // one to 180 * 164.39 / 500 = 59.18 mm. In tiles, the wide sheet leaves 311.5 - 267 = 44.5 mm
    // for its second column and 210 - 164.4 = 45.6 mm for its second row; the tall one leaves 500
    // - 3 * 164.4 = 6.8 mm for its fourth.
    const TCase cases[] = {
        {TTipoStampa::FitToPage, true, {{24385, 16439, 1, 1}, {5918, 16439, 1, 1}}},
        {TTipoStampa::FitToPage, false, {{26700, 18000, 1, 1}, {6480, 18000, 1, 1}}},
        {TTipoStampa::RealSize, true, {{26700, 16439, 1, 1}, {18000, 16439, 1, 1}}},
        // Rows of 164.4 mm at most: the wide sheet in two columns and two rows, the tall one in
        // four rows.
        {TTipoStampa::Tiles,
         true,
         {{26700, 16440, 1, 4},
          {4450, 16440, 2, 4},
          {26700, 4560, 3, 4},
          {4450, 4560, 4, 4},
          {18000, 16440, 1, 4},
          {18000, 16440, 2, 4},
          {18000, 16440, 3, 4},
          {18000, 680, 4, 4}}},
    };
    // One model serves all the cases, so each BuildPieces must replace the pieces of the case
    // before and not add to them.
    for (const TCase& c : cases) {
        model.TipoStampa = c.Layout;
        model.ckCartiglio = c.Title;
        model.BuildPieces(1);
        ASSERT_EQ(model.Pieces().size(), c.Pieces.size()) << int(c.Layout);
        // The report is fed one record for each piece.
        EXPECT_EQ(model.Connessione().RecordCount(), int(c.Pieces.size()));
        for (size_t i = 0; i < c.Pieces.size(); ++i) {
            const TSchemaPiece& piece = model.Pieces()[i].Place;
            EXPECT_DOUBLE_EQ(piece.Width, c.Pieces[i][0]) << int(c.Layout) << " piece " << i;
            EXPECT_DOUBLE_EQ(piece.Height, c.Pieces[i][1]) << int(c.Layout) << " piece " << i;
            EXPECT_EQ(piece.Number, int(c.Pieces[i][2])) << int(c.Layout) << " piece " << i;
            EXPECT_EQ(piece.Count, int(c.Pieces[i][3])) << int(c.Layout) << " piece " << i;
            // Fitted and tiled pictures have the piece's size; a real size keeps the sheet's.
            if (c.Layout != TTipoStampa::RealSize) {
                // The picture's size may differ from the piece's by one hundredth of a millimetre
                // at most.
                EXPECT_NEAR(model.Pieces()[i].Metafile->MMWidth(), piece.Width, 1)
                    << int(c.Layout) << " piece " << i;
                EXPECT_NEAR(model.Pieces()[i].Metafile->MMHeight(), piece.Height, 1)
                    << int(c.Layout) << " piece " << i;
            }
        }
    }
    // The pieces are still those of the last case, the tiles: 0 to 3 belong to the first sheet and
    // 4 is the first of the second.
    EXPECT_EQ(model.Pieces()[0].SheetName, "Foglio1");
    EXPECT_EQ(model.Pieces()[4].SheetName, "Foglio2");
    // The second column starts 15 mm from the paper's edge; the report counts from its own margin
    // of 6.35 mm, which leaves 8.65.
    EXPECT_EQ(model.Pieces()[1].Place.Left, 15 - 6.35);
}

TEST_F(StampaSchema, TheTitleBlockNamesTheProjectAndThePiece) {
    TStampaSchemaModel& model = Model();
    model.ReportSchema().PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    model.BuildPieces(1);
    // Opening the connection stands on the first piece, the one the captions below describe.
    model.Connessione().Open();
    TrpVariant value;
    // Asking for the field is what fills the page: besides returning the value, the model sets the
    // captions, places the title block and sizes the picture for the current piece.
    model.ConnessioneGetFieldValue(QStringLiteral("CODICE"), value);
    EXPECT_EQ(value.AsString(), "Page 1");
    EXPECT_EQ(Caption("schema"), "Stampa Foglio: Foglio1 (1/1)");
    EXPECT_EQ(Caption("ditta"), "Azienda: Antenne Srl");
    EXPECT_EQ(Caption("progetto"), "Schema: Impianto (ver.2)");
    EXPECT_EQ(Caption("impianto"), "Impianto: Via Roma 1");
    EXPECT_EQ(Caption("firma"), "Autore: Rossi");
    // The folder of the project's file is left out.
    EXPECT_EQ(Caption("nomefile"), "File: impianto.qmx");
    EXPECT_TRUE(Caption("data").startsWith("Data: "));
    const TrpComponent& title = model.Builder().Find(QStringLiteral("cartiglio"));
    EXPECT_TRUE(title.Visible());
    // The report's components are measured in thousandths of a millimetre: 177.09 mm from the top,
    // as the layout gives for this sheet.
    EXPECT_EQ(title.mmTop(), 177090);
    EXPECT_EQ(title.mmLeft(), 8650);
    // The labels moved with the title block.
    EXPECT_EQ(model.Builder().Find(QStringLiteral("schema")).mmTop(), 177090 + 27781 - 20373);
    const auto& image = model.Builder().Get<TrpImage>(QStringLiteral("Immagine"));
    // The piece's 24385 hundredths of a millimetre are 243850 thousandths.
    EXPECT_EQ(image.mmWidth(), 243850);
    EXPECT_EQ(image.mmHeight(), 164390);
    EXPECT_EQ(model.Builder().Find(QStringLiteral("bordo")).mmWidth(), 243850);
    EXPECT_FALSE(model.LogoShown()); // no logo file
    // Without the title block it is hidden.
    model.ckCartiglio = false;
    // The change of the option takes effect when the field is next asked for. The pieces are not
    // built again, so this checks the visibility alone.
    model.ConnessioneGetFieldValue(QStringLiteral("CODICE"), value);
    EXPECT_FALSE(title.Visible());
}

TEST_F(StampaSchema, ALogoIsShrunkIntoItsPlaceAndABadOneIsHidden) {
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("logo.bmp"));
    QImage wide(400, 100, QImage::Format_RGB32); // 105.8 x 26.5 mm at 96 pixels an inch
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(good, "BMP"));
    const QString bad = folder.filePath(QStringLiteral("bad.bmp"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with a bitmap's two letters and goes on with plain text, so it can be opened
    // but not read as a picture.
    file.write("BM not a bitmap at all");
    file.close();

    TStampaSchemaModel& model = Model();
    model.BuildPieces(1);
    model.Connessione().Open();
    TrpVariant value;
    const auto& logo = model.Builder().Get<TrpImage>(QStringLiteral("logo"));
    // The logo's file is set after the model is made and the pieces are built, so the model has to
    // look it up when the field is asked for.
    Printer.Environment.UserData.LogoFile = good;
    model.ConnessioneGetFieldValue(QStringLiteral("CODICE"), value);
    EXPECT_TRUE(model.LogoShown());
    // The width is brought down to 29.633 mm, and the height follows the picture's proportion of 4
    // to 1, about 7.408 mm.
    EXPECT_EQ(logo.mmWidth(), 29633);
    EXPECT_EQ(logo.mmHeight(), rbMM(29.633 / 4));
    EXPECT_TRUE(logo.Stretch());

    // These come after the good logo, so the first of them must also take away a logo already
    // shown.
    for (const QString& failing : {bad, folder.filePath(QStringLiteral("missing.bmp"))}) {
        Printer.Environment.UserData.LogoFile = failing;
        model.ConnessioneGetFieldValue(QStringLiteral("CODICE"), value);
        EXPECT_FALSE(model.LogoShown()) << failing.toStdString();
    }
}

TEST_F(StampaSchema, EveryPieceIsAPageOfItsOwnAndTheFirstMatchesItsGoldenDump) {
    TStampaSchemaModel& model = Model();
    model.ReportSchema().PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    model.BuildPieces(1);
    // The dump runs the report, and the page count below is known only after that.
    const QString dump = Dump();
    EXPECT_EQ(model.ReportSchema().AbsolutePageCount(), 2);
    // Keeps the first page with its closing line break. Without a second page indexOf gives -1,
    // the text is empty and the comparison with the golden file fails.
    const QString first = dump.left(dump.indexOf(QLatin1String("\npage 2")) + 1);
    QFile golden(QStringLiteral(ONDA_TEST_DATA "/schema-first-page.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // On a difference the whole dump is printed, not just the first page.
    EXPECT_EQ(first, QString::fromUtf8(golden.readAll())) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QLatin1String("Stampa Foglio: Foglio2 (1/1)")));
}

} // namespace

namespace {

// The report's print dialog answered without a person: confirmed or cancelled.
class TAnsweredPrintDialog : public TrpCustomPrintDialog {
public:
    // Static, because the registered function makes a new dialog at each request and the test
    // never holds one. The value lasts from test to test, so each sets it before printing.
    static inline int Answer = rpModalOk;
    int ShowModal() override { return Answer; }
};

// The print dialog's class for a test, the former one back afterwards.
struct TPrintDialogScope {
    TPrintDialogScope() {
        RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TAnsweredPrintDialog>(); });
        UnregisterFormClass(TrpFormKind::CancelDialog);
    }
    ~TPrintDialogScope() { UnregisterFormClass(TrpFormKind::PrintDialog); }
};

// Printed straight away or from the preview, the print dialog proposes the project's PDF in the
// project's folder, as the other prints do.
TEST_F(StampaSchema, BothWaysToPrintProposeTheProjectsPdf) {
    const QString proposed = QStringLiteral("/tmp/progetti/%1.pdf").arg(Kit.P().Name);
    ASSERT_EQ(ProposedPdfFile(&Kit.P()), proposed);
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "preview" : "print");
        // A new model for each way of printing, so that the file name left by the preview cannot
        // pass for the one of the direct print.
        FModel.reset();
        const TPrintDialogScope dialogs;
        // A cancelled dialog is enough: the proposed name must already be in the report by then,
        // and nothing gets printed.
        TAnsweredPrintDialog::Answer = rpModalCancel;
        if (preview)
            Model().Preview();
        else
            Model().Print();
        EXPECT_EQ(Model().ReportSchema().TextFileName, proposed);
    }
}

TEST_F(StampaSchema, TheConfirmedPrintDialogPreparesThePiecesForItsPrinterAndTheFormCloses) {
    const TPrintDialogScope dialogs;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("schema.pdf"));
    // Set on the kit's printer before the model is first made.
    Printer.Printer.GetPrinterSetup().SetOutputFileName(pdf);
    TStampaSchemaModel& model = Model();
    // The printer writes the file, as the tool has it: a dialog offering a file of its own
    // would send the confirmed print to the (test) printer.
    model.ReportSchema().AllowPrintToPdf = false;
    int closes = 0;
    model.OnClose = [&] { ++closes; };

    // Cancelled: nothing is prepared, nothing printed, the form stays.
    TAnsweredPrintDialog::Answer = rpModalCancel;
    model.Print();
    // The pieces depend on the printer chosen in the dialog, so none may exist after a cancel; the
    // empty Scales below show that the pictures were not even asked for.
    EXPECT_EQ(model.Connessione().RecordCount(), 0);
    EXPECT_TRUE(Sheets.Scales.empty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(closes, 0);

    TAnsweredPrintDialog::Answer = rpModalOk;
    model.Print();
    // Two sheets fitted to the page give two pieces and so two pages.
    EXPECT_EQ(model.Connessione().RecordCount(), 2);
    // The pictures at the PDF's resolution.
    ASSERT_EQ(Sheets.Scales.size(), 1u);
    // 600 dots an inch over the screen's 96 gives 6.25.
    EXPECT_DOUBLE_EQ(Sheets.Scales.front(), 600.0 / 96);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(model.ReportSchema().AbsolutePageCount(), 2);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(model.CloseRequested());
}

} // namespace
