#include "fontdata/preview_text_syntax.h"

#include <vector>

#include "fontdata/opentype_script_tags.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"

namespace vellumite {

namespace {

// The text as code points, surrogate pairs joined, followed by a terminating 0.
std::vector<int32_t> CodePointsOf(const QString& aText)
{
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(aText.size()) + 1);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t c = aText.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && QChar::isLowSurrogate(aText.at(i + 1).unicode())) {
            out.push_back(static_cast<int32_t>(QChar::surrogateToUcs4(c, aText.at(i + 1).unicode())));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    out.push_back(0);
    return out;
}

bool IsNameChar(int32_t c) { return c >= 0x21 && c <= 0x7E && c != u'/' && c != u'?' && c != u'\\'; }
bool IsSkippedInName(int32_t c) { return c >= 0x01 && c <= 0x1F; }

// The scripts segmentation treats as joining any neighbour: none, Common, Inherited
// and the Unicode scripts without a tag of their own.
bool IsNeutralForSegments(const TTag& aScript) { return IsNeutralScript(aScript) || aScript == SCRIPT_UNTAGGED; }

} // namespace

void ParsePreviewText(const QString& aText, TPreviewTextTarget& aTarget)
{
    const std::vector<int32_t> cps = CodePointsOf(aText);
    const size_t end = cps.size() - 1; // the terminating 0
    size_t i = 0;
    while (i < end) {
        const int32_t c = cps[i];
        if (c != u'/') {
            if (c != 0) aTarget.PreviewChar(c);
            ++i;
            continue;
        }
        const size_t p = i + 1;
        size_t j = p;
        QString name;
        while (IsNameChar(cps[j]) || IsSkippedInName(cps[j])) {
            if (IsNameChar(cps[j])) name += QChar(char16_t(cps[j]));
            ++j;
        }
        const int32_t t = cps[j]; // the terminator; j never passes the final 0
        if (name.isEmpty() && t == u'?') {
            aTarget.PreviewActiveGlyph();
            i = j + 1;
        } else if (name.isEmpty() && t == u'/') {
            aTarget.PreviewChar(u'/');
            i = j + 1;
        } else if (name.startsWith(QLatin1String("otsettings"))) {
            aTarget.PreviewFeatureSettings(name.mid(10));
            i = t == u' ' ? j + 1 : j;
        } else if (name == QLatin1String("newline")) {
            aTarget.PreviewChar(10);
            i = t == u' ' ? j + 1 : j;
        } else if (!name.isEmpty() && aTarget.PreviewGlyphName(name)) {
            i = t == u'\\' ? j + 1 : j;
        } else {
            aTarget.PreviewChar(u'/');
            i = p;
        }
    }
}

void ParseFeatureSettings(const QString& aSettings, bool& aClearCurrentFeatureTags,
                          TOpenTypeFeatureTagRecList& aInclude, TOpenTypeFeatureTagRecList& aExclude)
{
    QString rest = aSettings.trimmed();
    bool first = true;
    while (!rest.isEmpty()) {
        const QChar ch = rest.at(0);
        bool on = false;
        bool off = false;
        if (ch == u'=' && first) {
            aClearCurrentFeatureTags = true;
            on = true;
        } else if (ch == u'+') {
            on = true;
        } else if (ch == u'-') {
            off = true;
        }
        first = false;
        rest.remove(0, 1);
        qsizetype next = 0;
        while (next < rest.size() && rest.at(next) != u'+' && rest.at(next) != u'-') ++next;
        const QString token = rest.left(next);
        rest.remove(0, next);
        if (token == QLatin1String("normalize")) {
            if (on) aInclude.Add(FEATURE_NORMALIZE);
            continue;
        }
        TTag tag;
        if (!TryStrToFeatureTag(token, tag)) continue;
        if (on)
            aInclude.AddFeature(tag);
        else if (off)
            aExclude.AddFeature(tag);
    }
}

uint8_t PreviewBidiClass(int32_t aCodePoint)
{
    if (aCodePoint >= u'0' && aCodePoint <= u'9') return bcLeftToRight;
    if (aCodePoint < 0 || !GlobalUnicodeNames) return bcUnknown;
    const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(aCodePoint);
    return info ? info->BidiClass : bcUnknown;
}

TTag PreviewScript(int32_t aCodePoint)
{
    if (aCodePoint < 0 || !GlobalUnicodeScripts) return SCRIPT_NONE;
    return GlobalUnicodeScripts->GetScript(aCodePoint);
}

TSegmentJoin SegmentTakesGlyph(const TPreviewSegmentState& aSegment, const TTag& aScript, uint8_t aBidiClass)
{
    if (!aSegment.LayerMatches || aSegment.FeatureTagsOnly || aSegment.EndsWithNewLine)
        return TSegmentJoin::sjNewSegment;
    if (IsRightToLeftScript(aSegment.Script) && aBidiClass == bcLeftToRight) return TSegmentJoin::sjNewSegment;
    if (IsRightToLeftScript(aScript) && aSegment.BidiClass == bcLeftToRight) return TSegmentJoin::sjNewSegment;
    if (IsNeutralForSegments(aScript)) return TSegmentJoin::sjJoin;
    if (IsNeutralForSegments(aSegment.Script)) return TSegmentJoin::sjJoinAndAdopt;
    return SameTag(aSegment.Script, aScript) ? TSegmentJoin::sjJoin : TSegmentJoin::sjNewSegment;
}

} // namespace vellumite
