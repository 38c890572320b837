// libFuzzer target: arbitrary bytes as the message file, and as the report engine's settings
// file (ZIreduvo.ini). Reading must never crash, hang or grow without bound, every table keeps
// its fixed size, and a value written into the profile reads back.

#include "IniFile.h"
#include "IniFileWriter.h"
#include "Localizzazione.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TIniFile file = TIniFile::FromBytes(bytes);
    const TLocale locale(file);
    if (locale.Messages().size() != TLocale::MessageCount ||
        locale.Captions().size() != TLocale::CaptionCount || locale.Menus().size() != TLocale::MenuCount ||
        locale.GetMessage(35) != locale.GetMessage(33))
        std::abort();
    for (const QString& text : locale.Captions())
        if (text.size() > TIniFile::MaxValueLength) std::abort();
    // The texts as they are shown.
    (void)FillPlaceholders(locale.GetMessage(185), {{QStringLiteral("<NUMERO>"), QStringLiteral("100")}});
    (void)locale.PublishLibraryNames();

    TIniFileWriter writer = TIniFileWriter::FromBytes(bytes);
    const QString section = QStringLiteral("TextSearchSettingsDialog");
    writer.WriteString(section, QStringLiteral("FormLeft"), QStringLiteral(" 120 "));
    writer.EraseSection(QStringLiteral("Other"));
    if (writer.Reader().ReadString(section, QStringLiteral("FormLeft"), QString()) != QStringLiteral(" 120 "))
        std::abort();
    return 0;
}
