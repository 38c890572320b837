// libFuzzer target: arbitrary bytes as the message file. Reading must never crash, hang or
// grow without bound, and every table keeps its fixed size.

#include "IniFile.h"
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
    return 0;
}
