#pragma once
// The test-point table print (Tfm_stampa_testpoint) without widgets: the rows of the chosen
// part of the project - one per channel present at each port, or one without channel - served
// to the "Risultati calcoli" report through the pipeline Connessione, one block per point with
// its channels and a footer line with the level-spread check, CSO and CTB and the optical
// balance. The report's layout is the definition testpoints.rtm of the print layouts
// (ReportBuilder.h).
//
// Two points are taken: the test points of the chosen project, sheet group or sheet (sorted
// by name without regard to case), or every port of every device by device number. Frozen
// copies give none: a copy repeats its sheet's names and numbers, and two points of one name
// would merge into one block.
//
// The footer of a point's block is filled before it prints from the row at the pipeline's
// current index (the last row of the block), and the article of the header from the block's
// first row: the engine reads the next row's break field before it prints the footer, so
// filling them when "NOME" is read would show the next point's figures.

#include "PrintFormModel.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TBillHolder;
class TPrintEnvironment;
class TProgetto;
class TPuntoContatto;
class TrpJITPipeline;
class TrpReport;

// One row of the table.
struct TValoriTestPoint {
    QString Name;    // "NOME"
    QString Article; // "ARTICOLO": caption 407 with the device's article, or empty
    QString Channel; // "CANALE"
    double Frequency = 0; // MHz; 0 for a row without channel
    QString Spread;       // "OK", "OUT" or "--"
    double Level = 0;     // dBµV
    double CarrierToNoise = 9999999; // dB; 9999999 infinite
    double CsoTV = 9999999, CsoSat = 9999999, CtbTV = 9999999, CtbSat = 9999999;
    bool CsoComputed = false;
    bool CtbComputed = false;
    bool TVPresent = false;
    bool SatPresent = false;
    double OpticalBalance = 0; // dBm
    bool OpticalPresent = false;
    friend bool operator==(const TValoriTestPoint&, const TValoriTestPoint&) = default;
};

class TTestPointPrint : public TPrintFormModel {
public:
    // The field names of the pipeline.
    static const QStringList& FieldNames();

    explicit TTestPointPrint(TPrintEnvironment& environment);
    ~TTestPointPrint();
    TTestPointPrint(const TTestPointPrint&) = delete;
    TTestPointPrint& operator=(const TTestPointPrint&) = delete;

    // The project, also the chosen object.
    void SetProject(const TProgetto* project);
    // The chosen tree object (the project, a sheet group or a sheet) and its name, for the
    // scope and the footer.
    void ShowObjectInfo(const TBillHolder* object, const QString& name);
    // The scope: every port of the project (rbAll) or the test points of the chosen object
    // (rbTestPoint, the default).
    bool AllPoints = false;

    // Makes the rows and prepares the report; false when there are none.
    bool BuildRows();
    const std::vector<TValoriTestPoint>& Rows() const { return FRows; }
    // The value of a field as the report shows it; empty for a field the row does not have.
    static QString GetRowValue(const TValoriTestPoint& row, const QString& field);
    // The rows of one port: one per channel present, or one without channel.
    static void AddPortRows(const TPuntoContatto& port, const QString& name, const QString& article,
                            std::vector<TValoriTestPoint>& rows);

    // Print (the printer) and Preview (the screen): the rows, then the report; without rows
    // message 70 and nothing prints. False when nothing was printed.
    bool PrintReport(TrpDeviceChoice device);
    // The form closes when the report finished printing.

    TrpJITPipeline& Connessione() const;

private:
    void BuildReport();
    void FillFooter(const TValoriTestPoint& row);
    const TValoriTestPoint* CurrentRow() const;

    const TProgetto* FProject = nullptr;
    const TBillHolder* FSelected = nullptr;
    QString FSelectedName;
    std::vector<TValoriTestPoint> FRows;
};
