#pragma once
// The devices that write a report's pages into a file of their own, instead of the printer or
// the screen: the file device base, the text file device (the texts of components marked for
// saving, one line a marked band: comma-separated, tab-separated, fixed-length or free fields)
// and the report text file device (every text of a page on a character grid, so that the file
// looks like a text-mode printout). The archive device (Archive.h) is the third.
//
// A file is written through the safe writer: a temporary file that takes the target's place
// when the job ends; a cancelled or failed job leaves no file and an old file whole. Texts are
// written as cp1252 ("?" for what it cannot hold). Lines end with CR LF, but the last line of
// the report has none, and a custom text file has none at all (its field handler adds what it
// needs).

#include "Publisher.h"

#include <QString>
#include <functional>
#include <memory>

class TFileStream;
class TrpDrawText;

// Registers the "TextFile" and "ReportTextFile" device classes with their descriptions.
// Called at start-up.
void RegisterTextFileDevices();

class TrpFileDevice : public TrpDevice {
public:
    using TrpDevice::TrpDevice;
    // An open job is dropped: no file is written.
    ~TrpFileDevice() override;
    QString ClassName() const override { return QStringLiteral("TrpFileDevice"); }

    // The default extension (without a dot), the save dialog's filter and the name shown in
    // the print dialog's list of file types (in the report's language); empty for the base.
    virtual QString FileExtension() const { return QString(); }
    virtual QString FileFilter() const { return QString(); }
    virtual QString Description(int languageIndex) const { return QString(); }

    // When set, the start of a job creates the file; without it nothing is written.
    bool OpenFileOnStart = true;
    QString FileName;

    // Opens the file (EPrintError "Unable to open file: ..." naming it and the cause when
    // the target is refused); the status text says the data is accessed.
    void StartJob() override;
    // Puts the file the job created in place, empty when nothing was written to it (the job's
    // error, no file left, when that fails).
    void EndJob() override;
    // Drops the file: the target stays as it was.
    void Cancel() override;
    // Writes count bytes to the open file; nothing for 0 bytes or without a file. A failed
    // write raises the stream's error naming the file.
    void WriteBytes(const char* buffer, int64_t count);
    // Writes the text as cp1252.
    void WriteText(const QString& text);
    bool FileOpen() const { return FFile != nullptr; }

protected:
    // The status text of a page received (null: the job starts), shown in the cancel dialog.
    void UpdateStatus(const TrpPage* page);
    // The file a job writes, through the safe writer; EPrintError "Unable to open file: ..."
    // naming it and the cause when the target is refused.
    static std::unique_ptr<TFileStream> CreateOutputFile(const QString& fileName);

private:
    void DropFile();
    std::unique_ptr<TFileStream> FFile;
};

enum TrpFileType { ftComma, ftTab, ftFixedLength, ftCustom };

// The longest field a fixed-length file pads to: a longer SaveLength (a damaged or foreign
// page) is refused with EPrintError rather than allocated.
constexpr int MaxSaveLength = 32767;

class TrpTextFileDevice : public TrpFileDevice {
public:
    static QString DeviceClassName() { return QStringLiteral("TextFile"); }
    using TrpFileDevice::TrpFileDevice;
    QString ClassName() const override { return QStringLiteral("TrpTextFileDevice"); }
    QString DeviceName() const override { return DeviceClassName(); }
    QString FileExtension() const override { return QStringLiteral("txt"); }
    QString FileFilter() const override { return QStringLiteral("Text files|*.TXT|All files|*.*"); }
    QString Description(int languageIndex) const override;

    TrpFileType FileType() const { return FFileType; }
    // Ignored while busy.
    void SetFileType(TrpFileType value);

    // Fired for each field before it is written: the device, the component that made the
    // text, the field (which the handler may change).
    std::function<void(TrpTextFileDevice*, TrpCommunicator*, QString&)> OnSaveField;

    // The state while a page is written (cleared when a job starts and ends).
    bool LastFieldOfLine = false;
    bool LastLineOfPage = false;
    bool FirstLineOfFile = false;
    int FieldCount = 0; // fields written in the line so far
    int LineCount = 0;  // lines written in the job so far
    bool LastLineOfReport = false;
    bool FirstFieldOfLine = false;
    bool FirstFieldOfPage = false;

    void StartJob() override;
    void EndJob() override;
    void ReceivePage(TrpPage& page) override;
    // Writes the page's marked texts, one line a band.
    void SavePageText(TrpPage& page);

    // The field of a fixed-length file: the text cut or padded with blanks to length by its
    // alignment (left, right, centred: half the blanks before).
    static QString FixedLengthField(const QString& text, int length, TAlignment alignment);
    // The field of a comma-separated file: quoted when it holds a comma, a blank or a line
    // break, its quotes then doubled; otherwise as it is.
    static QString CommaField(const QString& text);

private:
    void ClearState();
    TrpFileType FFileType = ftComma;
};

class TrpReportTextFileDevice : public TrpFileDevice {
public:
    static QString DeviceClassName() { return QStringLiteral("ReportTextFile"); }
    // The largest grid: columns a line, lines a page (a font or a page that asks more is
    // taken at these).
    static constexpr int MaxCharactersPerLine = 2000;
    static constexpr int MaxLinesPerPage = 2000;
    using TrpFileDevice::TrpFileDevice;
    QString ClassName() const override { return QStringLiteral("TrpReportTextFileDevice"); }
    QString DeviceName() const override { return DeviceClassName(); }
    QString FileExtension() const override { return QStringLiteral("txt"); }
    QString FileFilter() const override { return QStringLiteral("Text files|*.TXT|All files|*.*"); }
    QString Description(int languageIndex) const override;

    // The character cell is measured from a font and the grid follows from the page size;
    // otherwise the grid is CharactersPerLine x LinesPerPage.
    bool GridFromFont = true;
    // The font size of the cell is chosen from the first text of each page; otherwise it is
    // CharacterSize.
    bool AutoCharacterSize = true;
    int CharactersPerLine = 80;
    int LinesPerPage = 66;
    int CharacterSize = 12; // points of "Courier New"

    void ReceivePage(TrpPage& page) override;
    // Writes the page as lines of the grid: exactly LinesPerPage lines. A line where the grid
    // would print a number wrong (cut, written over, run into another) keeps its texts whole,
    // in the order of their columns, what follows a wider text moved to the right.
    void SavePageAsText(TrpPage& page);

private:
    struct TCell {
        int Width = 1, Height = 1; // thousandths
    };
    TCell CalcCharacterGrid(const TrpPage& page, const TrpDrawText& first);
};
