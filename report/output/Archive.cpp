/*
 * Writes the published pages of a print run into one archive file and turns such a file back into
 * pages that a producer can publish. On the writing side each page is serialised on arrival and
 * appended to a temporary file, while its offset and number are collected in memory; ending the
 * job writes the index first and copies the records behind it. On the reading side the index gives
 * a byte range for each record, and pages are rebuilt one at a time as a page request walks
 * through them. Both sides depend on the same little-endian integer helpers and page record
 * functions, so a format change has to be made in both.
 */
#include "Archive.h"

#include "EngineTexts.h"
#include "ObjectStream.h"
#include "ReportErrors.h"

#include "Stream.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Lowest byte first, whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00. Shifting
// the unsigned copy keeps negative values well defined.
void ArchivePutInt32(QByteArray& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Needs four readable bytes at p. They are read as unsigned because a plain char of 0x80 or more
// could sign-extend and overwrite the higher bytes. A set top bit gives a negative result, which
// ReadIndex refuses for offsets.
int32_t ArchiveInt32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                (uint32_t(b[3]) << 24));
}

QString ArchiveOpenError(const QString& fileName) {
    return GetEngineMessage(67).replace(QStringLiteral("<filename>"), fileName);
}

} // namespace

// ---- page records

namespace {

// Predicate given to WriteObjectRecord for the objects to leave out. Anything that is not a draw
// command fails the cast and is kept.
bool IsOutlineCommand(const TrpRelative& object) {
    const auto* command = dynamic_cast<const TrpDrawCommand*>(&object);
    return command && command->IsOutlineCommand();
}

} // namespace

void WritePageRecord(TStream& stream, const TrpPage& page, bool withOutline) {
    WriteObjectRecord(stream, page, withOutline ? nullptr : IsOutlineCommand);
}

QByteArray PageRecordBytes(const TrpPage& page) {
    TMemoryStream stream;
    WritePageRecord(stream, page);
    return stream.Bytes();
}

std::unique_ptr<TrpPage> ReadPageRecord(TComponentReader& reader) {
    const TStreamObject tree = reader.ReadRecord();
    std::unique_ptr<TrpRelative> object = ObjectFromStream(tree, QStringLiteral("TrpPage"));
    auto* page = dynamic_cast<TrpPage*>(object.get());
    if (!page) throw EComponentStreamError(QStringLiteral("The record holds no page"));
    // Released only after the cast has succeeded, so an object of another type is still freed by
    // its first owner when the error is thrown.
    object.release();
    return std::unique_ptr<TrpPage>(page);
}

// ---- the archive device

void RegisterArchiveDevice() {
    rpRegisterDeviceClass(TrpArchiveDevice::DeviceClassName(),
                          [] { return std::make_unique<TrpArchiveDevice>(); });
    // A throwaway instance, needed because the extension and the filter come from virtual methods.
    const TrpArchiveDevice device;
    TrpDeviceClassInfo info;
    info.Kind = TrpDeviceKind::Archive;
    // The same message that Description() returns and ReceivePage shows; change the three
    // together.
    info.DescriptionMessage = 34;
    info.DefaultExtension = device.FileExtension();
    info.Filter = device.FileFilter();
    rpSetDeviceClassInfo(TrpArchiveDevice::DeviceClassName(), info);
}

QString TrpArchiveDevice::Description(int) const {
    return GetEngineMessage(34);
}

// ---- TrpArchiveDevice

TrpArchiveDevice::~TrpArchiveDevice() {
    DropJob();
}

// Leaves the device without a job: with FFile null, ReceivePage stores nothing and EndJob writes
// nothing. Calling it with no job open does no harm.
void TrpArchiveDevice::DropJob() {
    FFile.reset(); // never committed: the target stays as it was
    FPageStream.reset(); // removes the temporary file
    FRecordsSize = 0;
    FIndex.clear();
}

void TrpArchiveDevice::StartJob() {
    if (Busy()) return;
    DropJob();
    FFile = CreateOutputFile(FileName);
    FPageStream = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/arcXXXXXX"));
    if (!FPageStream->open()) {
        // Taken before DropJob, which destroys the stream that knows the name.
        const QString name = FPageStream->fileTemplate();
        DropJob();
        throw EPrintError(ArchiveOpenError(name));
    }
    TrpDevice::StartJob();
}

void TrpArchiveDevice::ReceivePage(TrpPage& page) {
    TrpDevice::ReceivePage(page);
    // FFile is also null after a failed SavePage has dropped the job, so pages that still arrive
    // are ignored instead of starting half an archive.
    if (!FFile || !IsRequestedPage() || IsMessagePage()) return;
    SetStatus(QStringLiteral("%1 %2").arg(GetEngineMessage(34)).arg(page.AbsolutePageNo));
    SavePage(page);
}

void TrpArchiveDevice::SavePage(const TrpPage& page) {
    // The page stays as it was published (other devices and the page cache share it): the
    // outline is left out of the record only.
    TMemoryStream record;
    // With the default setting, a five-page run stores the outline in page 5 alone, which is where
    // LoadOutline looks for it.
    WritePageRecord(record, page, !OutlineOnLastPageOnly || page.LastPage);
    // Keeps header, index and records together within a signed 32-bit offset. With n pages saved,
    // the index needs 4 + 8 x (n + 1) bytes including this page; reserving 8 x (n + 2) covers that
    // with 4 to spare. For the first page that is 16 reserved and 12 used.
    if (FRecordsSize + record.Size() > INT32_MAX - int64_t(8) * (int64_t(FIndex.size()) + 2)) {
        DropJob();
        throw EPrintError(QStringLiteral("The archive %1 would be larger than 2 GB").arg(FileName));
    }
    const QByteArray bytes = record.Bytes();
    if (FPageStream->write(bytes) != bytes.size()) {
        const QString why = QStringLiteral("Cannot write the pages of the archive %1 to %2: %3")
                                .arg(FileName, FPageStream->fileName(), FPageStream->errorString());
        DropJob();
        throw EPrintError(why);
    }
    // The offset counts from the start of the records, not of the file, because the length of the
    // index is unknown until the job ends. It is taken before FRecordsSize grows, so the first
    // entry is 0.
    FIndex.push_back({int32_t(FRecordsSize), int32_t(page.AbsolutePageNo)});
    FRecordsSize += bytes.size();
}

void TrpArchiveDevice::EndJob() {
    if (FFile) {
        QByteArray head;
        // Three pages give 4 + 8 x 3 = 28, the place of the first record; a job without pages
        // gives 4.
        const int32_t dataOffset = int32_t(4 + 8 * FIndex.size());
        head.reserve(dataOffset);
        ArchivePutInt32(head, dataOffset);
        for (const TEntry& entry : FIndex) {
            ArchivePutInt32(head, entry.Offset);
            ArchivePutInt32(head, entry.PageNumber);
        }
        // The job's state moves into locals first, so an exception below leaves the device with no
        // job and destroys the output file without its Commit.
        std::unique_ptr<TFileStream> file = std::move(FFile);
        std::unique_ptr<QTemporaryFile> records = std::move(FPageStream);
        FRecordsSize = 0;
        FIndex.clear();
        file->WriteBuffer(head.constData(), head.size());
        // The records, as they were saved, after the index.
        if (!records->flush() || !records->seek(0))
            throw EPrintError(QStringLiteral("Cannot read the pages of the archive %1 back from %2: %3")
                                  .arg(FileName, records->fileName(), records->errorString()));
        // Copied a mebibyte at a time, so memory use does not grow with the size of the archive.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 got = records->read(chunk.data(), chunk.size());
            if (got < 0)
                throw EPrintError(QStringLiteral("Cannot read the pages of the archive %1 back from %2: %3")
                                      .arg(FileName, records->fileName(), records->errorString()));
            if (got == 0) break;
            file->WriteBuffer(chunk.constData(), got);
        }
        file->Commit();
    }
    TrpDevice::EndJob();
}

void TrpArchiveDevice::Cancel() {
    DropJob();
    TrpDevice::Cancel();
}

void TrpArchiveDevice::Reset() {
    TrpDevice::Reset();
}

// ---- TrpCustomArchiveReader

TrpCustomArchiveReader::~TrpCustomArchiveReader() {
    CloseArchive();
}

void TrpCustomArchiveReader::CloseArchive() {
    FStream.reset();
    FPrinterSetupLoaded = false;
    FOffsets.clear();
    FEnds.clear();
    FPageNumbers.clear();
    FOpened = false;
}

void TrpCustomArchiveReader::Reset() {
    TrpProducer::Reset();
    FOutline.reset();
    CloseArchive();
}

// Fills FOffsets, FEnds and FPageNumbers in parallel, one element a page. It appends, so the
// vectors must be empty on entry; OpenArchive sees to that through CloseArchive. The refuse lambda
// always throws, and the code after each check relies on it.
void TrpCustomArchiveReader::ReadIndex() {
    const QString name = FStreamName;
    const auto refuse = [&](const QString& why) {
        throw EPrintError(QStringLiteral("The archive %1 is damaged: %2").arg(name, why));
    };
    FSize = FStream->Size();
    if (FSize < 4) refuse(QStringLiteral("it is shorter than 4 bytes"));
    char head[4];
    FStream->SetPosition(0);
    FStream->ReadBuffer(head, 4);
    const int64_t dataOffset = ArchiveInt32(head);
    // 28 means three pages and 4 an archive without pages, which is accepted; 30 is refused
    // because 26 is no multiple of 8.
    if (dataOffset < 4 || dataOffset > FSize || (dataOffset - 4) % 8 != 0)
        refuse(QStringLiteral("its data offset %1 is not 4 + 8 x pages within its %2 bytes")
                   .arg(dataOffset)
                   .arg(FSize));
    FDataOffset = int(dataOffset);
    const int count = int((dataOffset - 4) / 8);
    QByteArray index(count * 8, Qt::Uninitialized);
    FStream->ReadBuffer(index.data(), index.size());
    std::vector<int64_t> starts;
    for (int k = 0; k < count; ++k) {
        const int64_t offset = ArchiveInt32(index.constData() + 8 * k);
        // An offset equal to the end of the file is refused too, so each record has at least one
        // byte. The sum is made in 64 bits and cannot overflow.
        if (offset < 0 || dataOffset + offset >= FSize)
            refuse(QStringLiteral("the index entry of page %1 lies outside the data").arg(k + 1));
        FOffsets.push_back(dataOffset + offset);
        FPageNumbers.push_back(ArchiveInt32(index.constData() + 8 * k + 4));
    }
    // A record ends where the next one (in the file) starts.
    starts = FOffsets;
    std::sort(starts.begin(), starts.end());
    for (int64_t start : FOffsets) {
        // The search is for a strictly greater start, so entries need not be in file order and two
        // may share a record. Starts 100, 300, 100 in a file of 500 bytes give ends 300, 500, 300.
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        FEnds.push_back(next == starts.end() ? FSize : *next);
    }
}

// False does not always mean closed: an archive without pages keeps its stream and index but
// leaves FOpened false, so a later call opens it again. An exception closes everything before it
// is passed on.
bool TrpCustomArchiveReader::OpenArchive() {
    if (FOpened) return false;
    CloseArchive();
    try {
        FStream = GetArchiveStream();
        FStreamName = ArchiveFileName;
        if (!FStream) {
            try {
                FStream =
                    std::make_unique<TFileStream>(ArchiveFileName, TFileStream::TMode::Read, MaxArchiveBytes);
            } catch (const EOndaError& error) {
                throw EPrintError(ArchiveOpenError(ArchiveFileName) + QLatin1Char(' ') + error.Message());
            }
        }
        ReadIndex();
        if (!SkipOutline) LoadOutline();
        if (FOffsets.empty()) return false;
        const std::unique_ptr<TrpPage> first = ReadArchivePage(1);
        if (!first) return false;
        PrinterSetup().Assign(first->PrinterSetup());
        FPrinterSetupLoaded = true;
        FOpened = true;
        return true;
    } catch (...) {
        CloseArchive();
        throw;
    }
}

void TrpCustomArchiveReader::PrepareArchive() {
    if (!(FPrinterSetupLoaded && SavePrinterSetup) && OpenArchive()) FPrinterSetupLoaded = true;
    // Sent even when the archive was already open. It comes before any page of this print is
    // published, so changes a handler makes to PrinterSetup() reach the pages through
    // PublishArchivePage.
    if (OnPrinterSetupLoaded) OnPrinterSetupLoaded(this);
    TrpParamList params;
    params.AddObject(QStringLiteral("PrinterSetup"), &PrinterSetup());
    SendEventNotify(this, evArchivePrinterSetup, &params);
}

void TrpCustomArchiveReader::Print() {
    PrepareArchive();
    TrpProducer::Print();
}

void TrpCustomArchiveReader::PrintToDevices() {
    PrepareArchive();
    TrpProducer::PrintToDevices();
}

void TrpCustomArchiveReader::SetDeviceType(const QString& name) {
    // Ignored without an error, leaving the device type as it was; the case of the name does not
    // matter.
    if (name.compare(TrpArchiveDevice::DeviceClassName(), Qt::CaseInsensitive) != 0)
        TrpProducer::SetDeviceType(name);
}

bool TrpCustomArchiveReader::HasPreviewProperty(const QString& name) const {
    return name == QLatin1String("OutlineSettings");
}

bool TrpCustomArchiveReader::PreviewBoolProperty(const QString& name) const {
    if (name == QLatin1String("OutlineSettings.Enabled")) return !SkipOutline && FOutline;
    return name == QLatin1String("OutlineSettings.Visible");
}

std::pair<int64_t, int64_t> TrpCustomArchiveReader::RecordRange(int pageNo) const {
    if (pageNo < 1 || pageNo > ArchivePageCount()) return {0, 0};
    return {FOffsets[size_t(pageNo - 1)], FEnds[size_t(pageNo - 1)]};
}

std::unique_ptr<TrpPage> TrpCustomArchiveReader::ReadArchivePage(int pageNo) {
    // Tests the stream and not FOpened, because OpenArchive and LoadOutline read pages before
    // FOpened is set.
    if (!FStream || pageNo < 1 || pageNo > ArchivePageCount()) return nullptr;
    const auto [start, end] = RecordRange(pageNo);
    QByteArray bytes(qsizetype(end - start), Qt::Uninitialized);
    FStream->SetPosition(start);
    FStream->ReadBuffer(bytes.data(), bytes.size());
    std::unique_ptr<TrpPage> page;
    try {
        TComponentReader reader(bytes);
        page = ReadPageRecord(reader);
    } catch (const EComponentStreamError& error) {
        throw EComponentStreamError(QStringLiteral("%1, page %2: %3")
                                        .arg(QFileInfo(FStreamName).fileName())
                                        .arg(pageNo)
                                        .arg(error.Message()));
    }
    for (int i = 0; i < page->GetDrawCommandCount(); ++i) {
        TrpDrawCommand* command = page->GetDrawCommand(i);
        // The handler captures this reader, and Producer below points to it as well, so a returned
        // page must not be used after the reader is gone.
        if (command->Clickable)
            command->OnClick = [this](TrpDrawCommand* clicked) {
                if (OnClickDrawCommand) OnClickDrawCommand(this, clicked);
            };
    }
    const int count = ArchivePageCount();
    // Position in the archive replaces the numbering of the original run: if pages 5, 6 and 7 were
    // archived, page 5 comes back as page 1 of 3.
    page->FirstPage = pageNo == 1;
    page->LastPage = pageNo == count;
    page->AbsolutePageNo = pageNo;
    page->AbsolutePageCount = count;
    page->Calculation = false;
    page->Final = true;
    page->Producer = this;
    return page;
}

void TrpCustomArchiveReader::LoadOutline() {
    if (FOffsets.empty()) return;
    std::unique_ptr<TrpPage> last = ReadArchivePage(ArchivePageCount());
    auto* outline = last ? dynamic_cast<TrpOutlineDrawCommand*>(last->GetOutlineDrawCommand()) : nullptr;
    if (!outline) return;
    // One tree for the whole archive: the copy every page gets shares it.
    outline->ShareTree();
    FOutline = TrpOutlineDrawCommand::Copy(*outline);
}

std::vector<int> TrpCustomArchiveReader::RequestedPages(TrpPageRequest& request) const {
    const int count = ArchivePageCount();
    std::vector<int> pages;
    switch (request.PageSetting) {
    case psAll:
        for (int i = 1; i <= count; ++i)
            pages.push_back(i);
        break;
    case psFirstPage:
        if (count > 0) pages.push_back(1);
        break;
    case psLastPage:
        if (count > 0) pages.push_back(count);
        break;
    case psSinglePage:
        // The clamped number is written back into the caller's request: page 9 of 5 becomes 5. In
        // an empty archive it becomes 0, and nothing is published.
        if (request.PageRequested > count) request.PageRequested = count;
        if (request.PageRequested >= 1) pages.push_back(request.PageRequested);
        break;
    case psPageList:
        // Order and repeats are kept, so 3, 1, 3 publishes three pages. Numbers outside the
        // archive are skipped, while an entry that is no integer fails the whole request.
        for (const QString& entry : request.PageList) {
            bool ok = false;
            const int n = entry.trimmed().toInt(&ok);
            if (!ok)
                throw EConvertError(
                    QStringLiteral("\"%1\" is not a valid integer value").arg(entry.trimmed()));
            if (n >= 1 && n <= count) pages.push_back(n);
        }
        break;
    case psPageRange:
        break;
    }
    return pages;
}

void TrpCustomArchiveReader::PublishArchivePage(int pageNo) {
    std::unique_ptr<TrpPage> page = ReadArchivePage(pageNo);
    if (!page) return;
    const TrpPrinterSetup& mine = PrinterSetup();
    TrpPrinterSetup& its = page->PrinterSetup();
    // Only these five settings follow the reader's set-up; the page keeps its other archived
    // settings.
    if (!its.IsEqual(mine)) {
        its.SetPrinterName(mine.PrinterName());
        its.SetBinName(mine.BinName());
        its.SetCollation(mine.Collation());
        its.SetCopies(mine.Copies());
        its.SetDuplex(mine.Duplex());
    }
    // Every page shows the whole outline: a command of its own over the archive's one tree.
    if (!SkipOutline && FOutline && !page->GetOutlineDrawCommand())
        page->AddDrawCommand(TrpOutlineDrawCommand::Copy(*FOutline).release());
    // Held in a member so the page outlives the publishing call; it is destroyed when the next one
    // replaces it.
    FArchivePage = std::move(page);
    Publisher().PublishPage(*FArchivePage);
}

void TrpCustomArchiveReader::Cancel() {
    FReadCancelled = true;
}

void TrpCustomArchiveReader::HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) {
    // ProcessMessages below can let another request in during the walk; it is dropped here. TDone
    // clears the flag on every way out, exceptions included.
    if (Printing) return;
    TrpProducer::HandlePageRequest(sender, request);
    Printing = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Printing};
    FReadCancelled = false;
    try {
        // Covers requests that arrive without PrepareArchive having run.
        if (!FStream) OpenArchive();
        if (!FStream) return;
        for (int pageNo : RequestedPages(request)) {
            if (FReadCancelled || PrintCancelled()) break;
            PublishArchivePage(pageNo);
            ProcessMessages();
            // Asked after publishing, so the walk ends as soon as the publisher has what it was
            // asked for and later records are not read.
            if (Publisher().PageRequestsGranted()) break;
        }
    } catch (...) {
        // After a failure nothing of the archive is kept, so the next request opens and checks the
        // file anew.
        FOutline.reset();
        CloseArchive();
        throw;
    }
}
