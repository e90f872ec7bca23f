// The update server's answer: a versioninfo document read, its installers looked up,
// and its notes rendered through the bracket markup as the update dialog shows them,
// every link followed to the installer it names.
#include "foundation/rich_ubb_parser.h"
#include "foundation/software_update.h"
#include "fuzz_input.h"
#include "platform/rich_text_document.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TUpdateInfo info;
        info.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
        for (const auto& installer : info.Installers()) info.GetInstallerInfo(installer->ID);
        TRichViewDocument document;
        TRichUBBParser parser(document);
        parser.OnRegisterURL = [&](TRichUBBParser*, int32_t, const QString& aTarget) {
            int32_t id = 0;
            if (IsInstallLink(aTarget, id)) info.GetInstallerInfo(id);
        };
        parser.LoadFromString(info.UpdateText());
        parser.Parse();
        document.Paragraphs();
    });
    return 0;
}
