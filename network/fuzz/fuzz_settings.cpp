// Arbitrary bytes as the settings file, read as the program reads it at start: every key of
// the general settings (user data, general values, recent files, fonts, web values, the custom
// channel range, the default cables). Never a crash, hang or unbounded allocation; the values
// read, written to a new file and read from it again, write that file again byte for byte.

#include "Impostazioni.h"
#include "SettingsStore.h"
#include "ValuteNazioni.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

const TListValuta& Currencies() {
    static const TListValuta currencies;
    return currencies;
}

// The file at path read into new settings, then written as the file target.
QByteArray ReadAndWrite(const QString& path, const QString& target) {
    const QDate today(2024, 6, 1);
    TImpostazioniGenerali settings(Currencies());
    {
        const TSettingsStore store(path);
        settings.LoadSettings(store, today);
        settings.LoadDefaultCableRefs(store);
    }
    QFile::remove(target);
    {
        TSettingsStore written(target);
        settings.SaveSettings(written);
        written.Flush();
    }
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    if (!Folder().isValid()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = Folder().filePath(QStringLiteral("settings.json"));
    QFile::remove(input + QStringLiteral(".bad"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    }
    const QString first = Folder().filePath(QStringLiteral("first.json"));
    const QString second = Folder().filePath(QStringLiteral("second.json"));
    const QByteArray written = ReadAndWrite(input, first);
    if (ReadAndWrite(first, second) != written) std::abort();
    return 0;
}
