// Glyph-name text: the name grammar (ligatures, script, suffixes), ligature
// definitions, and lists of names with ranges, parsed and joined back into ranges.
#include <QString>
#include <QStringList>

#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_name_ranges.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // With a first byte of 3 the remainder is 0 and the text is one name; 4 and 5 give 1 and 2,
    // which both parse ranges.
    const fuzz::TSplitInput input(aData, aSize);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size));
    fuzz::Quietly([&] {
        switch (input.Choice % 3) {
        case 0: {
            // The calls share one object, so each works on the state its predecessors left, and
            // AddGlyph gets the same text the name was built from.
            TComplexGlyphName name(text);
            name.GlyphName();
            name.GlyphNameWithoutLastSuffix();
            name.HasCapSuffix();
            name.ReverseLigatures();
            name.AddGlyph(text);
            name.RemoveLastSuffix();
            name.TrimSuffixes(QStringLiteral("sc"));
            TGlyphNameBaseSuffix parts;
            parts.FromGlyphName(text);
            parts.BaseEndsWithComb();
            TLigatureDefinition ligature(text);
            break;
        }
        default: {
            const QStringList lines = text.split(QLatin1Char('\n'));
            QStringList list;
            // The flag is true for remainder 1 and false for 2, so the same lines can be parsed
            // both ways.
            ParseGlyphNameRanges(lines, list, input.Choice % 3 == 1);
            const QString joined = JoinGlyphNameRanges(list);
            QStringList again;
            // The joined text goes back in as a single line, with the flag true whichever way the
            // first parse ran.
            ParseGlyphNameRanges({joined}, again, true);
            break;
        }
        }
    });
    return 0;
}
