/*
 * Runs strings through the preview text parser and compares what it reports with expected events.
 * A recording target turns each callback into a short token, so a whole parse is checked as one
 * line of text. Further tables check how a feature settings string splits into tags to switch on
 * and off, and when a glyph may join the current text segment. The last test looks up the
 * direction class and script of single characters, the two values the segment rule takes for a
 * glyph.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <string_view>

#include "fontdata/opentype_script_tags.h"
#include "fontdata/preview_text_syntax.h"
#include "fontdata/unicode_categories.h"
#include "support/character_data.h"

using namespace vellumite;
using namespace std::literals;

namespace {

// Writes what the parser hands on as one line: C:x for a character (C:U+000A for
// control and non-ASCII ones), G:name, A (the active glyph), S:settings.
class TRecorder : public TPreviewTextTarget {
public:
    // The list plays the part of the font: a name found in it is accepted as a glyph, and other
    // names are refused.
    explicit TRecorder(QStringList aGlyphs) : fGlyphs(std::move(aGlyphs)) {}
    void PreviewChar(int32_t c) override
    {
        // A space (0x20) falls outside this range and is written as U+0020, so it can't be
        // confused with the spaces that separate tokens. The width of 4 is only a minimum: 0x1F600
        // comes out with five digits.
        if (c > 0x20 && c < 0x7F)
            fOut << QStringLiteral("C:") + QChar(char16_t(c));
        else
            fOut << QStringLiteral("C:U+%1").arg(c, 4, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
    }
    void PreviewActiveGlyph() override { fOut << QStringLiteral("A"); }
    bool PreviewGlyphName(const QString& n) override
    {
        // The name is noted before the lookup, so refused names are recorded too. Returning false
        // makes the parser read the name again as plain text.
        fAsked << n;
        if (!fGlyphs.contains(n)) return false;
        fOut << QStringLiteral("G:") + n;
        return true;
    }
    void PreviewFeatureSettings(const QString& s) override { fOut << QStringLiteral("S:") + s; }
    QString Out() const { return fOut.join(u' '); }
    QStringList fAsked;

private:
    QStringList fGlyphs;
    QStringList fOut;
};

// Parses the text against a fixed set of glyph names. "newlin" is among them to show that names
// are matched whole: "/newline.x" isn't cut back to that glyph but falls apart into characters.
QString Parse(const QString& aText, QStringList* aAsked = nullptr)
{
    TRecorder r({"A", "B", "a", "uni00E9", "newlin"});
    ParsePreviewText(aText, r);
    if (aAsked) *aAsked = r.fAsked;
    return r.Out();
}

} // namespace

TEST(PreviewTextSyntax, EveryEscapeAndItsTerminator)
{
    struct Case {
        std::u16string_view text;
        const char* events;
    };
    // What ends an escape differs by kind. After "/newline" or "/otsettings" one space is
    // swallowed and a backslash is kept; after a glyph name the backslash is swallowed and the
    // space is kept. So "/newline  x" with two spaces still reports one of them, and "/A\b" gives
    // the glyph A followed by b.
    const Case cases[] = {
        {u"a//b"sv, "C:a C:/ C:b"},
        {u"/?"sv, "A"},
        {u"x/?y"sv, "C:x A C:y"},
        {u"/ x"sv, "C:/ C:U+0020 C:x"},
        {u"/newline x"sv, "C:U+000A C:x"},
        {u"/newline  x"sv, "C:U+000A C:U+0020 C:x"},
        {u"/newline\\x"sv, "C:U+000A C:\\ C:x"},
        {u"/newline/A"sv, "C:U+000A G:A"},
        {u"/A\\b"sv, "G:A C:b"},
        {u"/A b"sv, "G:A C:U+0020 C:b"},
        {u"/A/B"sv, "G:A G:B"},
        {u"/A"sv, "G:A"},
        {u"/a?"sv, "G:a C:?"},
        {u"/zz y"sv, "C:/ C:z C:z C:U+0020 C:y"},
        {u"/uni00E9"sv, "G:uni00E9"},
        {u"/otsettings=liga x"sv, "S:=liga C:x"},
        {u"/otsettings+normalize"sv, "S:+normalize"},
        {u"/otsettings+liga\\x"sv, "S:+liga C:\\ C:x"},
        {u"/otsettings"sv, "S:"},
        {u"/Newline"sv, "C:/ C:N C:e C:w C:l C:i C:n C:e"},
        {u"/new\x01line x"sv, "C:U+000A C:x"},
        {u"/newline.x"sv, "C:/ C:n C:e C:w C:l C:i C:n C:e C:. C:x"}, // "." belongs to the name
        {u"/\\x"sv, "C:/ C:\\ C:x"},
        {u"/\u00e9"sv, "C:/ C:U+00E9"},
        {u"/"sv, "C:/"},
        {u"a\u0000b"sv, "C:a C:b"},
        {u"\U0001F600/A"sv, "C:U+1F600 G:A"},
        {u"/A\U0001F600"sv, "G:A C:U+1F600"},
        {u"\xd800x"sv, "C:U+D800 C:x"},
    };
    for (const Case& c : cases) {
        // The size is passed explicitly because one text contains U+0000, at which a terminated
        // string would end. That character produces no event, so "a", NUL, "b" gives two.
        const QString text = QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()));
        EXPECT_EQ(Parse(text), QString::fromLatin1(c.events)) << text.toStdString();
    }
}

TEST(PreviewTextSyntax, NamesAreAskedOnlyWhenNoOtherEscapeMatches)
{
    // A "/" followed by a space has no name after it, so it counts as a plain character and the
    // target isn't asked.
    QStringList asked;
    Parse(QStringLiteral("/newline /otsettings+kern /? // / /zz /A"), &asked);
    EXPECT_EQ(asked, QStringList({"zz", "A"}));
    // An undefined name is read again as text: a "/" inside it starts the next escape.
    EXPECT_EQ(Parse(QStringLiteral("/q/A")), QStringLiteral("C:/ C:q G:A"));
}

TEST(PreviewTextSyntax, FeatureSettings)
{
    struct Case {
        const char* settings;
        bool clear;
        const char* include;
        const char* exclude;
    };
    // A repeated tag is listed once per list, but the same tag may stand in both lists, as
    // "+ss01-ss01" shows. Short names are padded with spaces to four characters, while "toolong"
    // is dropped without affecting the "-x" after it.
    const Case cases[] = {
        {"=liga", true, "liga", ""},
        {"+liga-kern+smcp", false, "liga smcp", "kern"},
        {" +kern ", false, "kern", ""},
        {"+liga+liga-kern-kern", false, "liga", "kern"},
        {"+toolong-x", false, "", "x   "},
        {"liga", false, "", ""},          // the first character is no sign: "iga" is neither on nor off
        {"+liga=kern", false, "", ""},    // "=" is a sign only first: "liga=kern" is no tag
        {"=+liga", true, "liga", ""},     // an empty token after "="
        {"-normalize", false, "", ""},
        {"+ss01-ss01", false, "ss01", "ss01"},
        {"+a", false, "a   ", ""},
    };
    for (const Case& c : cases) {
        // The flag and both lists are new for each row, so nothing can carry over from the row
        // before.
        bool clear = false;
        TOpenTypeFeatureTagRecList include, exclude;
        ParseFeatureSettings(QString::fromLatin1(c.settings), clear, include, exclude);
        auto text = [](const TOpenTypeFeatureTagRecList& l) {
            QStringList out;
            for (int32_t i = 0; i < l.Count(); ++i) out << l.Items(i).ToQString();
            return out.join(u' ');
        };
        EXPECT_EQ(clear, c.clear) << c.settings;
        EXPECT_EQ(text(include), QString::fromLatin1(c.include)) << c.settings;
        EXPECT_EQ(text(exclude), QString::fromLatin1(c.exclude)) << c.settings;
    }
    bool clear = false;
    TOpenTypeFeatureTagRecList include, exclude;
    ParseFeatureSettings(QStringLiteral("+normalize"), clear, include, exclude);
    ASSERT_EQ(include.Count(), 1);
    // "normalize" is longer than a tag yet isn't dropped like "toolong": with a plus sign it
    // becomes one entry with this special value. With a minus sign it adds nothing, as the table
    // above shows.
    EXPECT_EQ(include.Items(0).Value(), 0x01010101u);
}

TEST(PreviewTextSyntax, SegmentJoinRule)
{
    const TTag latn("latn"), arab("arab"), hebr("hebr"), grek("grek");
    struct Case {
        TPreviewSegmentState segment;
        TTag script;
        uint8_t bidi;
        TSegmentJoin join;
    };
    // Builds the ordinary segment state. The last three rows of the table each flip one of the
    // flags fixed here, and each flip forces a new segment although script and direction match.
    auto seg = [](TTag s, uint8_t b) { return TPreviewSegmentState{true, false, s, b, false}; };
    // Script alone doesn't decide. A segment without a definite script adopts that of the glyph,
    // but only if the directions agree: Common with an unknown direction takes an Arabic letter,
    // Common with left-to-right doesn't. White space joins a segment of either direction.
    const Case cases[] = {
        {seg(latn, bcLeftToRight), latn, bcLeftToRight, TSegmentJoin::sjJoin},
        {seg(latn, bcLeftToRight), SCRIPT_COMMON, bcWhiteSpace, TSegmentJoin::sjJoin},
        {seg(latn, bcLeftToRight), grek, bcLeftToRight, TSegmentJoin::sjNewSegment},
        // digits after Arabic: Common, but L
        {seg(arab, bcArabicLetter), SCRIPT_COMMON, bcLeftToRight, TSegmentJoin::sjNewSegment},
        {seg(arab, bcArabicLetter), SCRIPT_COMMON, bcWhiteSpace, TSegmentJoin::sjJoin},
        {seg(hebr, bcRightToLeft), latn, bcLeftToRight, TSegmentJoin::sjNewSegment},
        // an Arabic letter after a left-to-right segment of neutral script
        {seg(SCRIPT_COMMON, bcLeftToRight), arab, bcArabicLetter, TSegmentJoin::sjNewSegment},
        {seg(SCRIPT_COMMON, bcUnknown), arab, bcArabicLetter, TSegmentJoin::sjJoinAndAdopt},
        {seg(SCRIPT_NONE, bcLeftToRight), latn, bcLeftToRight, TSegmentJoin::sjJoinAndAdopt},
        {seg(SCRIPT_UNTAGGED, bcLeftToRight), latn, bcLeftToRight, TSegmentJoin::sjJoinAndAdopt},
        {seg(SCRIPT_INHERITED, bcLeftToRight), SCRIPT_COMMON, bcLeftToRight, TSegmentJoin::sjJoin},
        {TPreviewSegmentState{false, false, latn, bcLeftToRight, false}, latn, bcLeftToRight, TSegmentJoin::sjNewSegment},
        {TPreviewSegmentState{true, true, latn, bcLeftToRight, false}, latn, bcLeftToRight, TSegmentJoin::sjNewSegment},
        {TPreviewSegmentState{true, false, latn, bcLeftToRight, true}, latn, bcLeftToRight, TSegmentJoin::sjNewSegment},
    };
    // The rows have no names, so a failure reports the row's index, counted from 0.
    int n = 0;
    for (const Case& c : cases) EXPECT_EQ(SegmentTakesGlyph(c.segment, c.script, c.bidi), c.join) << "case " << n++;
}

TEST(PreviewTextSyntax, DirectionAndScriptOfACharacter)
{
    vellumite::testing::TCharacterDataScope scope;
    // A digit is reported as left-to-right, not as a European number. The segment rule depends on
    // this: it is why digits after Arabic letters start a new segment.
    EXPECT_EQ(PreviewBidiClass('7'), bcLeftToRight); // EN in the character data
    EXPECT_EQ(PreviewBidiClass(0x0663), bcArabicNumber);
    EXPECT_EQ(PreviewBidiClass(0x05D0), bcRightToLeft);
    EXPECT_EQ(PreviewBidiClass(0x0628), bcArabicLetter);
    EXPECT_EQ(PreviewBidiClass(' '), bcWhiteSpace);
    EXPECT_EQ(PreviewBidiClass(0x0378), bcUnknown); // unassigned
    // A negative value is no code point. It gives the unknown class here and SCRIPT_NONE below,
    // rather than an error.
    EXPECT_EQ(PreviewBidiClass(-1), bcUnknown);
    EXPECT_EQ(PreviewScript('a'), TTag("latn"));
    EXPECT_EQ(PreviewScript('7'), SCRIPT_COMMON);
    EXPECT_EQ(PreviewScript(0x0301), SCRIPT_INHERITED);
    EXPECT_EQ(PreviewScript(-1), SCRIPT_NONE);
}
