#pragma once
// Tfm_stampa_schema: the print of the project's sheets as drawings, one piece of a sheet per
// page, each with the title block (company, address, project, installation, date, author,
// file and sheet) under it when asked. Without widgets.
//
// Every sheet is recorded as a picture at the print's resolution through the contract's
// SheetPictures (each sheet's drawing records it in an output look of its own: the project's
// view, current sheet and layers are only read, never set) and laid out by the choice of
// TipoStampa (SchemaLayout.h): fitted to the page, at real size or in tiles.
// Each piece is a record of the pipeline Connessione, whose field value handler puts the
// picture, its frame and the title block on the page; the group rpGroup1 breaks on every
// record, so that each piece starts a page of its own. The report's layout is the definition
// schematic.rtm of the print layouts (ReportBuilder.h).
//
// The pieces are prepared when the print dialog is confirmed, for the printer it chose; a
// preview prepares them for the report printer, and a print without the print dialog for the
// report's own printer. The record count is 0 until a preparation sets it.

#include "DialoghiProgetto.h"
#include "ReportBuilder.h"
#include "SchemaLayout.h"
#include "StampaModel.h"

#include <QString>
#include <memory>
#include <vector>

class TMetafile;
class TrpCustomPrinter;
class TrpImage;
class TrpJITPipeline;
class TrpReport;
class TrpVariant;

// How the sheets lie on the pages; the numbers are the print dialog's items (the dialog offers
// the first two).
enum class TTipoStampa : int { FitToPage = 0, RealSize = 1, Tiles = 2 };

// One printable piece of a sheet: its picture, its place and size on the page, its title
// block's top and its number among its sheet's pieces (SchemaLayout.h).
struct TFiguraSchema {
    std::shared_ptr<const TMetafile> Metafile;
    TSchemaPiece Place;
    QString SheetName;
};

class TStampaSchemaModel : public TStampaModel {
public:
    // The largest logo (millimetres).
    static constexpr double LogoWidth = 29.633;
    static constexpr double LogoHeight = 11.906;

    TStampaSchemaModel(TPrintForm& contract, TPrintEnvironment& environment);
    ~TStampaSchemaModel() override;

    QString FormClass() const override { return QStringLiteral("Tfm_stampa_schema"); }
    // Nothing to write back: the project is only read.
    void Answer(TPrintForm&) const {}

    // ---- the options (the dialog shows TipoStampa's first two items, ckNodiCalcolo and
    // ckCartiglio; the others take the project's remembered layer choices)
    TTipoStampa TipoStampa = TTipoStampa::FitToPage;
    bool ckTestPoint = false;
    bool ckNodiCalcolo = false;
    bool ckEtichetta = true;
    bool ckText = true;
    bool ckGrafica = true;
    bool ckSfondo = true;
    bool ckCartiglio = true;
    bool ckProgressiveID = false;

    // The base's, then the hidden options take the project's layer choices; the report
    // printer turns portrait when the current sheet is portrait, else landscape, and its
    // device mode is saved.
    void SetProject(const TProgetto* project) override;
    // The report prints on the printer: the print dialog prepares the pieces when it is
    // confirmed; without the dialog they are prepared for the report's printer first.
    void Print() override;
    // The pieces for the report printer (without one, the report's own), then the report on
    // the screen.
    void Preview() override;

    // The report set up for the printer's set-up and the pieces made for its resolution.
    void PrepareSchema(TrpCustomPrinter& printer);
    // The pieces of the sheets' pictures recorded at scale times the screen's resolution.
    void BuildPieces(double scale);
    const std::vector<TFiguraSchema>& Pieces() const { return FPieces; }
    // What a failing logo leaves: the logo hidden.
    bool LogoShown() const;

    // Puts the piece at the pipeline's current record on the page; the value is "Page " and
    // the record's number, whatever the field.
    void ConnessioneGetFieldValue(const QString& field, TrpVariant& value);

    TrpReport& ReportSchema() const;
    TrpJITPipeline& Connessione() const;
    const TrpReportBuilder& Builder() const { return FBuilder; }

    // The resolution the report's pieces are made for: a job written to a file prints at the
    // PDF resolution, any other at the printer's.
    static int PrintPixelsPerInch(TrpCustomPrinter& printer, const QString& outputFile);

private:
    void BuildReport();
    void AddPieces(std::unique_ptr<TMetafile> picture, const TSheetPicture& sheet, double scale);
    void PlaceTitleBlock(const TFiguraSchema& piece);
    // The logo of the file in the title block; none, or one that cannot be read, leaves it out.
    void LoadLogo(const QString& file);

    TPrintForm::TSheetPicturesFunction FSheetPictures;
    TrpReportBuilder FBuilder;
    std::vector<TFiguraSchema> FPieces;
    // The title block's region, then its children, and their designed places (thousandths).
    struct TDesigned {
        TrpComponent* Component;
        int Left;
        int Top;
    };
    std::vector<TDesigned> FTitleBlock;
};
