// Preview text into a glyph run: escapes, placeholders and missing characters, the
// segments a text is cut into, feature settings, plain strings and sample texts.
#include <gtest/gtest.h>

#include "fontdata/opentype_script_tags.h"
#include "fontdata/preview_text_syntax.h"
#include "layout/smart_text.h"
#include "layoutio/preview_run_fixture.h"

using namespace vellumite;
using vellumite::testing::TPreviewRunFixture;

// Each text goes into an empty run, which is read back as a string: a pair of brackets is one
// segment, the words inside are glyph names. A line end, typed as a line feed or as /newline,
// stays as the last glyph of its segment, and what follows starts a new one.
TEST(PreviewText, EscapesBecomeGlyphs)
{
    struct Case {
        const char16_t* text;
        const char* segments;
    };
    // A backslash ends a glyph name and is swallowed; a space ends it and stays: "/a.alt\b" gives
    // two glyphs, "/a.alt b" three. After /newline it is the other way round: the space goes and
    // the backslash is shown. A name that matches no glyph is read as plain characters, so "/zz"
    // becomes the slash and a .notdef for each z.
    const Case cases[] = {
        {u"a//b", "[a slash b]"},
        {u"/?", "[.notdef]"},
        {u"/ a", "[slash space a]"},
        {u"a/newline b", "[a newline] [b]"},
        {u"a/newline\\b", "[a newline] [backslash b]"},
        {u"/a.alt\\b", "[a.alt b]"},
        {u"/a.alt b", "[a.alt space b]"},
        {u"/a.alt", "[a.alt]"},
        {u"/zz", "[slash .notdef .notdef]"},
        {u"/uni0061\\b", "[a b]"},
        {u"/eacute", "[eacute]"},
        {u"a\nb", "[a newline] [b]"},
        {u"a\tb", "[a space b]"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no expected string depends on what an earlier text
        // left in the run.
        TPreviewRunFixture f;
        f.Text().AddText(QString::fromUtf16(c.text), nullptr, nullptr);
        EXPECT_EQ(f.Segments(), QString::fromLatin1(c.segments)) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(PreviewText, RecordsOfEscapesAndMissingCharacters)
{
    TPreviewRunFixture f;
    // The second argument is the glyph shown for "/?", so both placeholders come out as "b".
    f.Text().AddText(QStringLiteral("/a.alt/uni0061/?zz/?"), f.Glyph("b"), nullptr);
    ASSERT_EQ(f.Segments(), QStringLiteral("[a.alt a b .notdef .notdef b]"));
    const TScriptSegment& s = *f.Run().Items(0);
    // A glyph asked for by name records -1, "/uni0061" records the character it spells, and a
    // placeholder takes the character of the glyph it shows. A missing character keeps its own
    // codepoint but is closed to substitution.
    const int32_t codes[] = {-1, 'a', 'b', 'z', 'z', 'b'};
    const bool substituted[] = {true, true, true, false, false, true};
    for (int32_t i = 0; i < s.Count(); ++i) {
        EXPECT_EQ(s.Items(i)->fOriginalCodepoint, codes[i]) << i;
        EXPECT_EQ(s.Items(i)->IncludeGSUB, substituted[i]) << i;
    }
    // 'z' is missing twice in the text and listed once.
    EXPECT_EQ(f.Run().MissingChars(), std::vector<int32_t>({'z'}));

    TPreviewRunFixture none;
    none.Text().AddText(QStringLiteral("/?"), nullptr, nullptr);
    ASSERT_EQ(none.Segments(), QStringLiteral("[.notdef]"));
    // With no glyph to show, the placeholder is a .notdef without a character, which sets it apart
    // from a missing one: nothing is reported.
    EXPECT_EQ(none.Run().Items(0)->Items(0)->fOriginalCodepoint, -1);
    EXPECT_TRUE(none.Run().MissingChars().empty());
}

TEST(PreviewText, Segmentation)
{
    struct Case {
        const char16_t* text;
        const char* segments;
        const char* scripts;
    };
    // After a right-to-left run the spaces go with the run that follows, so alef, space, "ab" is
    // cut before the space. Digits next to Arabic letters form a neutral segment of their own,
    // while a leading space or a bracket joins the letters beside it. A line end cuts even between
    // two Latin letters, hence "latn latn".
    const Case cases[] = {
        {u"\u0628\u0628 12", "[beh beh] [space one two]", "arab neutral"},
        {u"\u05D0 ab", "[hebalef] [space a b]", "hebr latn"},
        {u"\u05D0\u05D1  a", "[hebalef hebbet] [space space a]", "hebr latn"},
        {u"ab\u05D0", "[a b] [hebalef]", "latn hebr"},
        {u"a (b)", "[a space parenleft b parenright]", "latn"},
        {u"\u0628(", "[beh parenleft]", "arab"},
        {u"12\u0628", "[one two] [beh]", "neutral arab"},
        {u" \u0628", "[space beh]", "arab"},
        {u"a\u0301b", "[a acutecomb b]", "latn"},
        {u"a\nb", "[a newline] [b]", "latn latn"},
    };
    for (const Case& c : cases) {
        TPreviewRunFixture f;
        const QString text = QString::fromUtf16(c.text);
        f.Text().AddText(text, nullptr, nullptr);
        EXPECT_EQ(f.Segments(), QString::fromLatin1(c.segments)) << text.toStdString();
        QStringList scripts;
        for (int32_t i = 0; i < f.Run().Count(); ++i) {
            const TTag script = f.Run().Items(i)->Script();
            scripts << (IsNeutralScript(script) ? QStringLiteral("neutral") : TTag::Padded(script).ToQString());
        }
        EXPECT_EQ(scripts.join(u' '), QString::fromLatin1(c.scripts)) << text.toStdString();
    }
}

TEST(PreviewText, SpacesBeforeALeftToRightRunMoveInReverseOrder)
{
    TPreviewRunFixture f;
    TSmartText sample;
    sample.AddChar(0x5D0, true);
    sample.AddChar(' ', true);
    sample.AddChar(' ', true);
    sample.AddChar('a', true);
    f.Text().AddSmartText(sample, nullptr);
    ASSERT_EQ(f.Segments(), QStringLiteral("[hebalef] [space space a]"));
    const TScriptSegment& latin = *f.Run().Items(1);
    // Both glyphs are named "space", so the segment string cannot show their order; the pointers
    // to the sample's characters can. Characters 1 and 2 of the sample arrive as 2, 1.
    EXPECT_EQ(latin.Items(0)->fSmartChar, sample.Items(2));
    EXPECT_EQ(latin.Items(1)->fSmartChar, sample.Items(1));
}

TEST(PreviewText, FeatureSettingsSegments)
{
    TPreviewRunFixture f;
    // In the expected string "{}" is a segment without glyphs that carries settings. The space
    // after "liga" ends the setting and is not shown: the next segment is [b], not [space b].
    f.Text().AddText(QStringLiteral("a/otsettings=liga b/otsettings+normalize-kern"), nullptr, nullptr);
    ASSERT_EQ(f.Segments(), QStringLiteral("[a] {} [b] {}"));
    const TScriptSegment& first = *f.Run().Items(1);
    EXPECT_TRUE(first.fClearCurrentFeatureTags);
    EXPECT_EQ(first.fFeatureTagsInclude, std::vector<TTag>({TTag("liga")}));
    EXPECT_TRUE(first.fFeatureTagsExclude.empty());
    EXPECT_EQ(TTag::Padded(first.Script()), TTag("latn"));
    EXPECT_EQ(first.BidiClass(), bcLeftToRight);
    const TScriptSegment& second = *f.Run().Items(3);
    // "+" and "-" change the selection in force instead of replacing it as "=" does, so the clear
    // flag stays off.
    EXPECT_FALSE(second.fClearCurrentFeatureTags);
    EXPECT_EQ(second.fFeatureTagsInclude, std::vector<TTag>({FEATURE_NORMALIZE}));
    EXPECT_EQ(second.fFeatureTagsExclude, std::vector<TTag>({TTag("kern")}));

    // What shaping does with them: the selection a caller passes on to later segments.
    std::vector<TTag> tags{TTag("kern"), TTag("ccmp")};
    // The order counts: the first segment empties {kern, ccmp} and leaves {liga}, the second adds
    // FEATURE_NORMALIZE and finds no kern to remove. The other way round, the clearing would come
    // last and leave {liga} alone.
    first.OverrideFeatureSettings(tags);
    second.OverrideFeatureSettings(tags);
    EXPECT_EQ(tags, std::vector<TTag>({TTag("liga"), FEATURE_NORMALIZE}));

    // With no text before it, a settings segment still has a script.
    TPreviewRunFixture empty;
    empty.Text().AddFeatureSettings(QStringLiteral("+smcp"));
    ASSERT_EQ(empty.Run().Count(), 1);
    EXPECT_EQ(TTag::Padded(empty.Run().Items(0)->Script()), TTag("latn"));
}

TEST(PreviewText, StringsDropTheCarriageReturnOfALineEnd)
{
    TPreviewRunFixture f;
    // A carriage return is dropped where a line feed follows. The one before "c" stands alone, so
    // it is treated as a character the font lacks: .notdef, and an entry in the missing
    // characters.
    f.Text().AddString(QStringLiteral("a\r\nb\rc/"), nullptr);
    EXPECT_EQ(f.Segments(), QStringLiteral("[a newline] [b .notdef c slash]"));
    EXPECT_EQ(f.Run().MissingChars(), std::vector<int32_t>({'\r'}));
}

TEST(PreviewText, SymbolFontTabAndLineFeed)
{
    // This font maps its glyphs at 0xF000 plus the ASCII code, so 'a' (0x61) has to be found at
    // 0xF061. The tab becomes the space at 0xF020.
    TPreviewRunFixture f({{".notdef", -1, 500, gotBase}, {"space", 0xF020, 250, gotBase}, {"a", 0xF061, 500, gotBase}}, true);
    ASSERT_TRUE(f.Font().IsSymbol());
    f.Text().AddText(QStringLiteral("a\ta\na"), nullptr, nullptr);
    ASSERT_EQ(f.Segments(), QStringLiteral("[a space a newline] [a]"));
    EXPECT_EQ(f.Run().Items(0)->Items(0)->fOriginalCodepoint, 0xF061);
    EXPECT_EQ(f.Run().Items(0)->Items(1)->fOriginalCodepoint, 0xF020);
    // The line feed is not moved into the 0xF000 range.
    EXPECT_EQ(f.Run().Items(0)->Items(3)->fOriginalCodepoint, 10);
}

TEST(PreviewText, SampleTextWithCursor)
{
    TPreviewRunFixture f;
    TSmartText sample;
    sample.AddChar('a', true);
    sample.AddChar('b', true);
    sample.AddPlaceholder();
    sample.AddGlyph(QStringLiteral("a.alt"), true);
    sample.AddChar('z', true);
    sample.AddNewline();
    // The cursor is on "b", index 1; the placeholder at index 2 must then show "b" as well.
    sample.SetCurrent(1);
    TGlyphPositioning* current = f.Text().AddSmartText(sample, nullptr);
    ASSERT_EQ(f.Segments(), QStringLiteral("[a b b a.alt .notdef newline]"));
    const TScriptSegment& s = *f.Run().Items(0);
    EXPECT_EQ(current, s.Items(1));
    EXPECT_TRUE(s.Items(1)->fIsCurrent);
    EXPECT_FALSE(s.Items(1)->IncludeGSUB) << "the cursor's character is shown as it is";
    EXPECT_TRUE(s.Items(0)->IncludeGSUB);
    // The placeholder shows the cursor's character, standing for the placeholder.
    EXPECT_EQ(s.Items(2)->fSmartChar, sample.Items(2));
    EXPECT_TRUE(s.Items(2)->IncludeGSUB);
    EXPECT_EQ(s.Items(3)->fOriginalCodepoint, -1);
    EXPECT_EQ(s.Items(4)->fSmartChar, sample.Items(4));
    EXPECT_EQ(f.Run().MissingChars(), std::vector<int32_t>({'z'}));
    // The link runs both ways: a record points to its sample character, and the character to its
    // record.
    EXPECT_EQ(sample.Items(0)->Destination(), s.Items(0));

    // With the cursor on the placeholder it stays one.
    TPreviewRunFixture g;
    sample.SetCurrent(2);
    g.Text().AddSmartText(sample, nullptr);
    EXPECT_EQ(g.Segments(), QStringLiteral("[a b .notdef a.alt .notdef newline]"));
}
