// Naming-field text files as the naming-field editor loads them (any bytes: a
// byte-order mark or the system code page), their line breaks fixed, saved as UTF-8
// and read back: one save and load later the text no longer changes.
#include <QByteArray>
#include <QString>
#include <cstdlib>

#include "platform/naming_field_text.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > size_t(kMaxNamingFieldFileSize)) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    const QString text = NamingFieldTextOfBytes(bytes);
    const QString fixed = FixLineBreaks(text);
    if (FixLineBreaksEnabled(fixed)) std::abort();
    const QByteArray saved = NamingFieldBytesOfText(text);
    if (NamingFieldBytesOfText(NamingFieldTextOfBytes(saved)) != saved) std::abort();
    return 0;
}
