// Arbitrary bytes as the data of a form: the first byte picks the form, the rest is the JSON
// text. Whatever the text, reading it ends in a contract or in EOndaError, never a crash, hang
// or undefined behaviour; a contract read is written again, and reading that text back and
// writing it once more must give the same JSON.

#include "FormData.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const QStringList forms = FormsWithData();
    const QString form = forms[data[0] % forms.size()];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) return 0;
    try {
        std::unique_ptr<TFormData> contract = ContractFromJson(form, document.object());
        const QJsonObject first = ContractToJson(*contract);
        std::unique_ptr<TFormData> again = ContractFromJson(form, first);
        if (ContractToJson(*again) != first) std::abort();
    } catch (const EOndaError&) {
    }
    return 0;
}
