#pragma once
// Report archives: the pages of one print run, draw command by draw command, kept in a file
// that opens again to be previewed, searched and printed without the report.
//
// The file (integers 32-bit signed, little-endian): DataOffset (4 + 8 x pages), then one index
// entry a page (the record's offset from DataOffset, the page's number in the run), then the
// page records (below), in the order the pages were written.
//
// TrpArchiveDevice writes it: the records wait in a temporary file ("arc...", in the system's
// temporary folder) until the job ends, then the index and the records are written through the
// safe writer, so a failed or cancelled job leaves no half archive (an old file stays whole).
// TrpArchiveReader is a producer whose pages come from an archive; the archive is untrusted: a
// file shorter than 4 bytes, a DataOffset below 4, beyond the file or not 4 + 8N, an index entry
// outside the data, are refused with the file named; a damaged record raises the stream's error
// when its page is asked for.

#include "Outline.h"
#include "PreviewProperties.h"
#include "Producer.h"
#include "Publisher.h"
#include "TextFileDevice.h"

#include "ComponentStream.h"
#include "Stream.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>
#include <vector>

// Registers the "ArchiveFile" device class with its description. Called at start-up.
void RegisterArchiveDevice();

// A page record: the signature, then the page with its draw commands (without its outline
// command unless withOutline) in the component stream (ObjectStream.h).
void WritePageRecord(TStream& stream, const TrpPage& page, bool withOutline = true);
QByteArray PageRecordBytes(const TrpPage& page);
// The page record at the reader's position: EComponentStreamError for a damaged one or one that
// holds no page.
std::unique_ptr<TrpPage> ReadPageRecord(TComponentReader& reader);

class TrpArchiveDevice : public TrpFileDevice {
public:
    static QString DeviceClassName() { return QStringLiteral("ArchiveFile"); }
    using TrpFileDevice::TrpFileDevice;
    ~TrpArchiveDevice() override;
    QString ClassName() const override { return QStringLiteral("TrpArchiveDevice"); }
    QString DeviceName() const override { return DeviceClassName(); }
    QString FileExtension() const override { return QStringLiteral("raf"); }
    QString FileFilter() const override { return QStringLiteral("Archive files|*.RAF|All files|*.*"); }
    QString Description(int) const override;

    // Only the last page keeps its outline (it holds the whole outline).
    bool OutlineOnLastPageOnly = true;

    // Opens the file (EPrintError "Unable to open file" naming it when it cannot be written).
    void StartJob() override;
    void ReceivePage(TrpPage& page) override;
    // Writes and puts the file in place; nothing without an open job.
    void EndJob() override;
    // Drops the job: no file is written.
    void Cancel() override;
    void Reset() override;

    int SavedPageCount() const { return int(FIndex.size()); }

private:
    void SavePage(const TrpPage& page);
    void DropJob();

    std::unique_ptr<TFileStream> FFile;
    // The page records of the job, and their size.
    std::unique_ptr<QTemporaryFile> FPageStream;
    int64_t FRecordsSize = 0;
    struct TEntry {
        int32_t Offset;
        int32_t PageNumber;
    };
    std::vector<TEntry> FIndex;
};

// Sent by the archive reader when it has prepared an archive for a print or a preview: the
// parameter "PrinterSetup" holds the reader's printer set-up.
constexpr int evArchivePrinterSetup = 112;

// The preview asks the reader for "OutlineSettings": its outline is enabled when the archive
// holds one (known once the archive is prepared) and SkipOutline is off, and always visible.
class TrpCustomArchiveReader : public TrpProducer, public IrpPreviewReportProperties {
public:
    // The largest archive opened.
    static constexpr int64_t MaxArchiveBytes = int64_t(1) << 31;
    using TrpProducer::TrpProducer;
    ~TrpCustomArchiveReader() override;
    QString ClassName() const override { return QStringLiteral("TrpCustomArchiveReader"); }

    // The outline is neither kept nor attached to pages.
    bool SkipOutline = false;

    // Before a print or a preview (Print, PrintToDevices): the archive opened and the printer
    // set-up taken from its first page, unless that was done and SavePrinterSetup keeps the
    // set-up as it is; then OnPrinterSetupLoaded and notification 112.
    void PrepareArchive();
    bool PrinterSetupLoaded() const { return FPrinterSetupLoaded; }
    std::function<void(TrpCustomArchiveReader*)> OnPrinterSetupLoaded;
    // A clickable command of an archived page was clicked (the archive has no report behind it
    // to answer the click).
    std::function<void(TrpCustomArchiveReader*, TrpDrawCommand*)> OnClickDrawCommand;
    void Print() override;
    // "ArchiveFile" is refused: an archive is not printed into an archive.
    void SetDeviceType(const QString& name) override;

    bool HasPreviewProperty(const QString& name) const override;
    bool PreviewBoolProperty(const QString& name) const override;

    // Opens ArchiveFileName and reads its header and index (EPrintError naming the file for a
    // file that cannot be opened or a damaged header or index); true when a first page could be
    // read. Already open: false.
    bool OpenArchive();
    void CloseArchive();
    bool ArchiveOpened() const { return FOpened; }
    int ArchivePageCount() const { return int(FOffsets.size()); }
    int DataOffset() const { return FDataOffset; }
    // The page numbers the index holds (not used for numbering).
    const std::vector<int>& IndexPageNumbers() const { return FPageNumbers; }
    // The byte range of a page's record in the file.
    std::pair<int64_t, int64_t> RecordRange(int pageNo) const;
    // The page at its place (1-based), numbered from it; null outside the archive. A damaged
    // record raises EComponentStreamError naming the page.
    std::unique_ptr<TrpPage> ReadArchivePage(int pageNo);
    const TrpOutlineDrawCommand* ArchiveOutline() const { return FOutline.get(); }

    void Reset() override;
    // Stops the page walk before its next page; nothing else (the devices end their job with
    // the pages they received).
    void Cancel() override;
    // Cancel was called during the current (or last) page walk.
    bool ReadCancelled() const { return FReadCancelled; }

protected:
    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override;
    void PrintToDevices() override;
    // A descendant may give the archive from elsewhere (null: ArchiveFileName is opened).
    virtual std::unique_ptr<TStream> GetArchiveStream() { return nullptr; }

private:
    void ReadIndex();
    void LoadOutline();
    void PublishArchivePage(int pageNo);
    // The page numbers a request asks for, in order (psPageRange: none).
    std::vector<int> RequestedPages(TrpPageRequest& request) const;

    std::unique_ptr<TStream> FStream;
    QString FStreamName;
    bool FReadCancelled = false;
    int64_t FSize = 0;
    int FDataOffset = 0;
    std::vector<int64_t> FOffsets; // record starts in the file
    std::vector<int64_t> FEnds;    // record ends
    std::vector<int> FPageNumbers;
    bool FOpened = false;
    bool FPrinterSetupLoaded = false;
    std::unique_ptr<TrpOutlineDrawCommand> FOutline;
    std::unique_ptr<TrpPage> FArchivePage;
};

class TrpArchiveReader : public TrpCustomArchiveReader {
public:
    using TrpCustomArchiveReader::TrpCustomArchiveReader;
    QString ClassName() const override { return QStringLiteral("TrpArchiveReader"); }
};
