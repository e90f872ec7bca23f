// The bracket markup of update notes and information texts: any text parsed into the
// styled content (with a control supplier), read back, and formatted in other styles.
#include <QObject>

#include "foundation/rich_ubb_parser.h"
#include "fuzz_input.h"
#include "platform/rich_text_document.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TRichViewDocument document;
        document.SetStyles(DefaultRichTextStyles());
        TRichUBBParser parser(document);
        QObject control;
        int links = 0;
        parser.OnNeedControl = [&](TRichUBBParser*, const QString& aName, QObject*& aControl) {
            if (aName.size() % 2 == 0) aControl = &control;
        };
        parser.OnRegisterURL = [&](TRichUBBParser*, int32_t aNumber, const QString&) {
            if (aNumber != links++) __builtin_trap();
        };
        parser.LoadFromString(QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
        parser.Parse();
        document.Paragraphs();
        TRichTextStyles styles = DefaultRichTextStyles();
        styles.resize(2);
        document.SetStyles(styles);
        if (document.JumpCount() != links) __builtin_trap();
    });
    return 0;
}
