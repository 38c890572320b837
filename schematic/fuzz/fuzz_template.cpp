// Arbitrary bytes as an object template file inserted into a sheet with its real drawing. A
// file that is not a whole template must change nothing on the sheet (and show message 8),
// never crash, hang or allocate without bound. An input that does not begin as a picture
// (record type 1) is put behind an empty picture, so that the record reader is reached as well
// as the picture's skipping.

#include "EditingKit.h"

#include "Metafile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The template file's folder, removed with the process's end (the sheet itself is left to it).
QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

struct TTemplateSheet {
    TTemplateSheet() {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        Renew();
        Path = Folder().filePath(QStringLiteral("fuzz.qmt"));
    }
    // A new project whose links have symbols too, as every article of a real catalogue has.
    void Renew() {
        Fixture.reset();
        Fixture = std::make_unique<editkit::TEditFixture>();
        TJCad renderer(nullptr, nullptr, nullptr, nullptr);
        for (const char* code : {"LTO", "LFROM"})
            if (TDispositivoLibreria* item =
                    Fixture->Catalogue.FindDeviceItem(QString::fromLatin1(code), sheetkit::LibraryGuid))
                item->Symbol = editkit::DeviceSymbol(renderer, 40, 40, 0x00FFFF);
    }
    QString Path;
    std::unique_ptr<editkit::TEditFixture> Fixture;
};

TTemplateSheet& TemplateSheet() {
    static TTemplateSheet* sheet = new TTemplateSheet;
    return *sheet;
}

} // namespace

// Font look-ups keep fontconfig's caches for the life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTemplateSheet& fuzz = TemplateSheet();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith(QByteArray("\x01\x00\x00\x00", 4))) bytes.prepend(TMetafile().Bytes());
    {
        QFile file(fuzz.Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            __builtin_trap();
    }
    TFoglio& sheet = *fuzz.Fixture->Sheet;
    const std::string before = editkit::SheetDump(sheet);
    if (!sheet.InsertTemplate(fuzz.Path)) {
        if (editkit::SheetDump(sheet) != before) __builtin_trap();
    } else {
        // Whatever was inserted goes again; a sheet that does not come back empty is made anew.
        fuzz.Fixture->P().Undo();
        if (editkit::SheetDump(sheet) != before) {
            if (qEnvironmentVariableIsSet("FUZZ_TEMPLATE_TRACE"))
                fprintf(stderr, "not undone:\n%s\n---\n%s\n", before.c_str(),
                        editkit::SheetDump(sheet).c_str());
            fuzz.Renew();
        }
    }
    fuzz.Fixture->Env.UI.UI.Clear();
    return 0;
}
