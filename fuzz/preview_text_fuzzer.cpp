// Preview text as a user types it: the escapes parsed (the first byte picks which names
// define glyphs), and the feature settings of every "/otsettings" read.
#include <QString>

#include "fontdata/preview_text_syntax.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

// Traps when the parser hands over something a caller must never receive, and counts in fItems
// what the text yields, for the size check at the end.
class TCounter : public TPreviewTextTarget {
public:
    explicit TCounter(uint8_t aChoice) : fChoice(aChoice) {}
    void PreviewChar(int32_t aCodePoint) override
    {
        if (aCodePoint <= 0) __builtin_trap();
        ++fItems;
    }
    void PreviewActiveGlyph() override { ++fItems; }
    bool PreviewGlyphName(const QString& aName) override
    {
        if (aName.isEmpty()) __builtin_trap();
        // Names hold printable ASCII without the space, and none of the three characters excluded
        // here.
        for (QChar c : aName)
            if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u'/' || c == u'?' || c == u'\\') __builtin_trap();
        // Depends only on name length and choice, so an input replays identically: with choice 0
        // "abc" is defined and "a" is not; with choice 2 "a" is, since 1 + 2 = 3.
        const bool defined = (aName.size() + fChoice) % 3 == 0;
        if (defined) ++fItems;
        return defined;
    }
    void PreviewFeatureSettings(const QString& aSettings) override
    {
        bool clear = false;
        TOpenTypeFeatureTagRecList include, exclude;
        ParseFeatureSettings(aSettings, clear, include, exclude);
        // No tag may be included twice, FEATURE_NORMALIZE excepted.
        for (int32_t i = 0; i < include.Count(); ++i)
            for (int32_t j = i + 1; j < include.Count(); ++j)
                if (include.Items(i) == include.Items(j) && include.Items(i) != FEATURE_NORMALIZE) __builtin_trap();
        ++fItems;
    }
    qsizetype fItems = 0;

private:
    uint8_t fChoice;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput in(aData, aSize);
    fuzz::Quietly([&] {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(in.Data), static_cast<qsizetype>(in.Size));
        TCounter target(in.Choice);
        // The size counts UTF-16 units, so a code point above U+FFFF adds two to the limit.
        ParsePreviewText(text, target);
        // Every code point gives at most one item.
        if (target.fItems > text.size()) __builtin_trap();
    });
    return 0;
}
