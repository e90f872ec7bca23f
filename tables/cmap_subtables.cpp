/*
 * Decodes, edits and encodes the subtables of a font's 'cmap' table, in formats 0, 2, 4, 6, 12, 13
 * and 14. Loading picks a reader by the format word; the readers send their code and glyph pairs
 * through one sink, which drops repeated codes and glyphs out of range, while format 14 fills a
 * list of variation sequences of its own. The editing and lookup methods walk the flat mapping
 * list in its own order. Saving works on sorted copies without duplicates, so it never reorders
 * what is held in memory, and lengths or offsets known only at the end are patched in afterwards.
 */
#include "tables/cmap_subtables.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/warning_collector.h"
#include "fontdata/work_budget.h"

namespace vellumite {

namespace {

// Warnings that repeat for every mapping stop after this many per subtable; the
// collector keeps nothing, so only the time spent formatting them is saved.
constexpr int kMaxRepeatedWarnings = 64;

// The work budget of one subtable: it walks twice the codes it can map at most, so that
// overlapping ranges cannot make it walk billions of codes.
constexpr int64_t kMaxVisitedCodes = 2 * int64_t(kUnicodeCodeSpace);

// Collects the mappings of one subtable, once per code, within the glyph limit.
class TMappingSink {
public:
    // The bitmap has one bit per code. For the formats below 12 it needs more than 0x10000 bits,
    // since format 6 can start at 0xFFFF and run on for 0xFFFF entries, up to code 0x1FFFD. A
    // glyph limit of 0 means that no glyph count is checked.
    TMappingSink(TCharacterToGlyphIndexMappings& aMappings, int aFormat, uint16_t aLimit, TWorkBudget& aBudget)
        : fMappings(aMappings), fFormat(aFormat), fLimit(aLimit), fBudget(aBudget),
          fSeen(aFormat >= 12 ? kUnicodeCodeSpace : 0x20000, false)
    {
        // Codes already in the list count as seen, so an existing mapping wins over one that is
        // read.
        for (const TCharacterToGlyphIndexMapping& m : aMappings.CharacterToGlyphIndexMappingsList)
            if (m.Character >= 0 && static_cast<size_t>(m.Character) < fSeen.size())
                fSeen[static_cast<size_t>(m.Character)] = true;
    }
    // False once the reader has walked as many codes as it may.
    bool Visit()
    {
        if (fBudget.Spend())
            return true;
        // One warning per subtable is enough; the flag also ends the outer loops of the readers
        // through Stopped, where the failed Visit ends only the inner one.
        if (!fStopped)
            TWarningCollector::AddFmt(QStringLiteral("[cmap encoding format %d] invalid character range %d-%d."),
                                      {fFormat, 0, kUnicodeCodeSpace - 1});
        fStopped = true;
        return false;
    }
    void Add(int64_t aCode, uint32_t aGlyph)
    {
        // The first accepted mapping of a code wins and later ones are dropped without a warning.
        if (aCode < 0 || static_cast<size_t>(aCode) >= fSeen.size() || fSeen[static_cast<size_t>(aCode)])
            return;
        // Glyph indexes are stored in 16 bits, so this bound holds even without a limit.
        // ReadFormat12Or13 relies on it: it passes 0x10000 for a glyph that does not fit, to have
        // it refused and reported here.
        if ((fLimit != 0 && aGlyph >= fLimit) || aGlyph > 0xFFFF) {
            if (++fWarned <= kMaxRepeatedWarnings)
                TWarningCollector::AddFmt(QStringLiteral("[cmap encoding format %d] A character maps to an invalid glyphindex %d."),
                                          {fFormat, static_cast<int64_t>(aGlyph)});
            return;
        }
        // The code is marked only once its glyph is accepted. A code refused above stays open, so
        // a later entry can still map it to a valid glyph.
        fSeen[static_cast<size_t>(aCode)] = true;
        fMappings.Add(static_cast<int32_t>(aCode), static_cast<uint16_t>(aGlyph));
    }
    bool Stopped() const { return fStopped; }

private:
    TCharacterToGlyphIndexMappings& fMappings;
    int fFormat;
    uint16_t fLimit;
    // Held by reference and owned by the caller, so it has to outlive the sink.
    TWorkBudget& fBudget;
    std::vector<bool> fSeen;
    bool fStopped = false;
    int fWarned = 0;
};

// A wrong search field is only reported. The readers here walk the segments one by one and never
// use these fields, so a bad value does not change the mappings.
void CheckSearchField(const char* aName, uint16_t aRead, uint16_t aExpected)
{
    if (aRead != aExpected)
        TWarningCollector::AddFmt(QStringLiteral("Integrity: Cmap SubtableFormat4 %1 not correct (%d should be %d).")
                                      .arg(QString::fromLatin1(aName)),
                                  {static_cast<int>(aRead), static_cast<int>(aExpected)});
}

// The sorted mappings, one per code (the first of a code in list order), codes in
// [aLow, aHigh].
std::vector<TCharacterToGlyphIndexMapping> SortedUnique(const TCharacterToGlyphIndexMappings& aMappings, int32_t aLow,
                                                        int32_t aHigh)
{
    std::vector<TCharacterToGlyphIndexMapping> sorted;
    sorted.reserve(aMappings.CharacterToGlyphIndexMappingsList.size());
    for (const TCharacterToGlyphIndexMapping& m : aMappings.CharacterToGlyphIndexMappingsList)
        if (m.Character >= aLow && m.Character <= aHigh)
            sorted.push_back(m);
    // A list in order already (a font's own, as read) is left as it is, as the sort would.
    const auto byCode = [](const auto& a, const auto& b) { return a.Character < b.Character; };
    // The sort has to be stable: for a list with 65 to glyph 5 and later 65 to glyph 9, glyph 5
    // stays in front and is the one that survives the removal of duplicates below.
    if (!std::is_sorted(sorted.begin(), sorted.end(), byCode)) std::stable_sort(sorted.begin(), sorted.end(), byCode);
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.Character == b.Character; }),
                 sorted.end());
    return sorted;
}

// ---- reading

void ReadFormat0(TByteCursor& b, int64_t s, TMappingSink& sink)
{
    // The header takes 6 bytes and a full array 256, so 262 is the regular length. A shorter one
    // is honoured: length 106 gives codes 0 to 99.
    const uint16_t length = b.U16At(s + 2);
    int64_t entries;
    if (length <= 6) {
        TWarningCollector::AddFmt(QStringLiteral("Cmap Format 0 seems to be empty as the length value is %d bytes"),
                                  {static_cast<int>(length)});
        entries = 0;
    } else if (length < 263) {
        entries = length - 6;
    } else {
        if (length > 262)
            TWarningCollector::AddFmt(QStringLiteral("Length Cmap Format 0 is limited to 256 glyphs, while this table has a length value of %d bytes"),
                                      {static_cast<int>(length)});
        entries = 256;
    }
    // The length field may claim more than the table holds, so the count is also capped by the
    // one-byte entries that fit from the start of the array.
    entries = std::min(entries, b.Fit(s + 6, 1));
    for (int64_t n = 0; n < entries; ++n)
        sink.Add(n, b.U8At(s + 6 + n));
}

void ReadFormat2(TByteCursor& b, int64_t s, TMappingSink& sink)
{
    const uint16_t length = b.U16At(s + 2);
    // Too short even for the 256 two-byte keys that precede the subheaders, so nothing is mapped.
    if (length < 512)
        return;
    const int64_t subHeaders = s + 6 + 512;
    bool zeroKeyDone = false;
    for (int h = 0; h < 256; ++h) {
        const uint16_t key = b.U16At(s + 6 + 2 * h);
        // Key 0 points to subheader 0, and high bytes without a subheader of their own carry it
        // too. Only the first high byte with this key is read; otherwise the mappings of subheader
        // 0 would be repeated under each unused high byte.
        if (key == 0) {
            if (zeroKeyDone)
                continue;
            zeroKeyDone = true;
        }
        // The key is already a byte offset, eight times the subheader's index, so it is added
        // unscaled.
        const int64_t header = subHeaders + key;
        const uint16_t firstCode = b.U16At(header);
        const uint16_t entryCount = b.U16At(header + 2);
        const uint16_t idDelta = b.U16At(header + 4);
        // idRangeOffset counts from the position of its own word, which lies 6 bytes into the
        // subheader.
        const int64_t glyphs = header + 6 + b.U16At(header + 6);
        // Low bytes end at 255: entries beyond them name no code of this high byte.
        for (int e = 0; e < entryCount && firstCode + e <= 255; ++e) {
            // A stored 0 means no glyph and takes no delta, so such a code gets no mapping. For
            // other values the cast makes the sum wrap modulo 65536, which is how a delta lowers a
            // glyph index.
            const uint16_t raw = b.U16At(glyphs + 2 * e);
            if (raw != 0)
                sink.Add(h * 256 + firstCode + e, static_cast<uint16_t>(raw + idDelta));
        }
    }
}

void ReadFormat4(TByteCursor& b, int64_t s, TMappingSink& sink)
{
    const uint16_t segCountX2 = b.U16At(s + 6);
    const int segCount = segCountX2 / 2;
    if (segCount == 0)
        RaiseFontException(QStringLiteral("Cmap Format 4 NumberOfSegments=0 !"));
    // The search fields follow from the segment count. For 39 segments they are 64, 5 and 14:
    // twice the largest power of two not above 39, its exponent, and 78 - 64.
    const SearchRangeHeader expected = CalcSearchRange(static_cast<uint32_t>(segCount), 2);
    CheckSearchField("SearchRange", b.U16At(s + 8), expected.searchRange);
    CheckSearchField("EntrySelector", b.U16At(s + 10), expected.entrySelector);
    CheckSearchField("RangeShift", b.U16At(s + 12), expected.rangeShift);
    const int64_t endCodes = s + 14;
    const uint16_t pad = b.U16At(endCodes + 2 * segCount);
    if (pad != 0)
        TWarningCollector::AddFmt(QStringLiteral("[cmap encoding format 4] ReservedPad in cmap should be 0 but is %d"),
                                  {static_cast<int>(pad)});
    // The reserved word sits between the end codes and the start codes, hence the extra 2 bytes.
    const int64_t startCodes = endCodes + 2 * segCount + 2;
    const int64_t deltas = startCodes + 2 * segCount;
    const int64_t rangeOffsets = deltas + 2 * segCount;
    for (int i = 0; i < segCount && !sink.Stopped(); ++i) {
        const uint16_t endCode = b.U16At(endCodes + 2 * i);
        const uint16_t startCode = b.U16At(startCodes + 2 * i);
        if (startCode == 0xFFFF && endCode == 0xFFFF)
            continue;  // the closing segment
        const uint16_t idDelta = b.U16At(deltas + 2 * i);
        const int64_t rangeOffsetAt = rangeOffsets + 2 * i;
        const uint16_t idRangeOffset = b.U16At(rangeOffsetAt);
        // The counter is wider than the 16-bit codes, so a segment that ends at 0xFFFF still
        // terminates. A segment whose start lies above its end maps nothing.
        for (int32_t c = startCode; c <= endCode && sink.Visit(); ++c) {
            uint16_t glyph;
            if (idRangeOffset == 0) {
                glyph = static_cast<uint16_t>(c + idDelta);
            } else {
                // The offset counts from the segment's own idRangeOffset word, not from the start
                // of an array. With start code 65, code 67 reads the value 4 bytes after the one
                // for 65.
                const uint16_t value = b.U16At(rangeOffsetAt + idRangeOffset + 2 * (c - startCode));
                glyph = value != 0 ? static_cast<uint16_t>(value + idDelta) : 0;
            }
            // Unlike in format 2, a code that comes out as glyph 0 is kept as a mapping, so
            // lookups have to expect 0 as a listed glyph.
            sink.Add(c, glyph);
        }
    }
}

void ReadFormat6(TByteCursor& b, int64_t s, TMappingSink& sink)
{
    const uint16_t firstCode = b.U16At(s + 6);
    // Each entry takes 2 bytes. The claimed count is lowered to what fits, so that a short table
    // does not yield mappings from beyond its end.
    const int64_t entryCount = std::min<int64_t>(b.U16At(s + 8), b.Fit(s + 10, 2));
    for (int64_t e = 0; e < entryCount; ++e)
        sink.Add(firstCode + e, b.U16At(s + 10 + 2 * e));
}

void ReadFormat12Or13(TByteCursor& b, int64_t s, int aFormat, TMappingSink& sink, uint32_t& aLanguage)
{
    // These formats have a 32-bit language behind a 32-bit length, so the reader returns it itself
    // and the caller's 16-bit read is left out for them.
    aLanguage = b.U32At(s + 8);
    const int64_t numGroups = std::min<int64_t>(b.U32At(s + 12), b.Fit(s + 16, 12));
    int warned = 0;
    for (int64_t g = 0; g < numGroups && !sink.Stopped(); ++g) {
        const int64_t at = s + 16 + 12 * g;
        const uint32_t first = b.U32At(at);
        const uint32_t last = b.U32At(at + 4);
        const uint32_t glyph = b.U32At(at + 8);
        // A bad group is skipped and the groups after it are still read. The check also keeps the
        // last code far below the 32-bit limit, so the counter of the loop below cannot wrap.
        if (first > 0x10FFFF || last > 0x10FFFF || last < first) {
            if (++warned <= kMaxRepeatedWarnings)
                TWarningCollector::AddFmt(QStringLiteral("[cmap encoding format %d] invalid character range %d-%d."),
                                          {aFormat, static_cast<int64_t>(first), static_cast<int64_t>(last)});
            continue;
        }
        for (uint32_t c = first; c <= last && sink.Visit(); ++c) {
            // In format 12 the glyph grows with the code: a group from 65 with glyph 36 maps 67 to
            // 38. In format 13 all codes of the group share glyph 36. The sum is taken in 64 bits,
            // since a start glyph near the 32-bit limit would otherwise wrap round to a small
            // index that looks valid.
            const uint64_t g = aFormat == 12 ? static_cast<uint64_t>(glyph) + (c - first) : glyph;
            sink.Add(c, g > 0xFFFF ? 0x10000u : static_cast<uint32_t>(g));
        }
    }
}

void ReadFormat14(TByteCursor& b, int64_t s, TUnicodeVariationSequences& aSequences, TWorkBudget& aBudget)
{
    // A record takes 11 bytes: a 3-byte selector and two 4-byte offsets.
    const int64_t records = std::min<int64_t>(b.U32At(s + 6), b.Fit(s + 10, 11));
    // Selector and base are packed into one 64-bit key, selector in the upper half, so that one
    // set lookup finds a repeated pair. Sequences already in the list are entered first and keep
    // their place.
    std::unordered_set<uint64_t> seen;
    for (const TVariationSequence& v : aSequences.Items)
        seen.insert((static_cast<uint64_t>(static_cast<uint32_t>(v.Selector)) << 32) | static_cast<uint32_t>(v.Base));
    auto add = [&](uint32_t aBase, uint32_t aSelector, int32_t aGlyph) {
        // A default range that starts near the top can run past U+10FFFF, so each base is checked,
        // not just the start. The second test bounds the memory that the sequences can take.
        if (aBase > 0x10FFFF || static_cast<int64_t>(seen.size()) >= kUnicodeCodeSpace)
            return;
        if (!seen.insert((static_cast<uint64_t>(aSelector) << 32) | aBase).second)
            return;
        aSequences.AddSequence(static_cast<int32_t>(aBase), static_cast<int32_t>(aSelector), aGlyph);
    };
    // Reaching the budget ends the reading quietly here; the sequences found so far are kept.
    // Overlapping ranges and records that share one table all draw on the same budget.
    for (int64_t r = 0; r < records && !aBudget.Exhausted(); ++r) {
        const int64_t at = s + 10 + 11 * r;
        const uint32_t selector = b.U24At(at);
        const uint32_t defaultOffset = b.U32At(at + 3);
        const uint32_t nonDefaultOffset = b.U32At(at + 7);
        if (defaultOffset != 0) {
            // Both offsets count from the start of the subtable, and 0 stands for a list that the
            // selector does not have.
            const int64_t table = s + defaultOffset;
            const int64_t ranges = std::min<int64_t>(b.U32At(table), b.Fit(table + 4, 4));
            for (int64_t i = 0; i < ranges && !aBudget.Exhausted(); ++i) {
                const uint32_t first = b.U24At(table + 4 + 4 * i);
                const int additional = b.U8At(table + 7 + 4 * i);
                // The count excludes the first base, so a start of U+4E00 with 2 additional gives
                // three sequences. A default sequence names no glyph; it is stored with the
                // negated base as its glyph index, here -19968, and WriteFormat14 tells the two
                // kinds apart by this sign.
                for (int k = 0; k <= additional && aBudget.Spend(); ++k)
                    add(first + k, selector, -static_cast<int32_t>(first + k));
            }
        }
        // Read after the default ranges of the same selector, so a base that occurs in both lists
        // stays a default sequence.
        if (nonDefaultOffset != 0) {
            const int64_t table = s + nonDefaultOffset;
            const int64_t mappings = std::min<int64_t>(b.U32At(table), b.Fit(table + 4, 5));
            for (int64_t i = 0; i < mappings && aBudget.Spend(); ++i)
                add(b.U24At(table + 4 + 5 * i), selector, b.U16At(table + 7 + 5 * i));
        }
    }
}

// ---- writing

void WriteFormat0(TByteArrayWriter& out, const std::vector<TCharacterToGlyphIndexMapping>& m, uint32_t aLanguage)
{
    out.U16(uint16_t{0});
    out.U16(uint16_t{262});
    out.U16(aLanguage, "language");
    // Codes without a mapping stay 0, and so do those whose glyph is above 255, since an entry is
    // a single byte. The codes index this array directly, so the caller must pass none above 255.
    uint8_t glyphs[256] = {};
    for (const auto& x : m)
        if (x.GlyphIndex <= 255)
            glyphs[x.Character] = static_cast<uint8_t>(x.GlyphIndex);
    for (uint8_t g : glyphs)
        out.U8(g);
}

void WriteFormat6(TByteArrayWriter& out, const std::vector<TCharacterToGlyphIndexMapping>& m, uint32_t aLanguage)
{
    out.U16(uint16_t{6});
    out.U16(uint16_t{0});
    out.U16(aLanguage, "language");
    // Without mappings there is no first or last code to take, so a single entry is written that
    // maps code 0 to glyph 0.
    if (m.empty()) {
        out.U16(uint16_t{0});
        out.U16(uint16_t{1});
        out.U16(uint16_t{0});
        return;
    }
    const int first = m.front().Character;
    const int last = m.back().Character;
    out.U16(first, "firstCode");
    // The array has no gaps: codes 32 and 35 alone give four entries, the two in the middle with
    // glyph 0. On reading these come back as mappings to glyph 0.
    out.U16(last - first + 1, "entryCount");
    size_t i = 0;
    for (int c = first; c <= last; ++c) {
        if (i < m.size() && m[i].Character == c)
            out.U16(m[i++].GlyphIndex);
        else
            out.U16(uint16_t{0});
    }
}

void WriteFormat12Or13(TByteArrayWriter& out, const std::vector<TCharacterToGlyphIndexMapping>& m, int aFormat,
                       uint32_t aLanguage)
{
    out.U16(aFormat, "format");
    out.U16(uint16_t{0});
    out.U32(uint32_t{0});  // length, patched by the caller
    out.U32(aLanguage);
    const int64_t countAt = out.Size();
    out.U32(uint32_t{0});
    uint32_t groups = 0;
    size_t i = 0;
    while (i < m.size()) {
        // A group grows while the codes follow each other without a gap. For 65 to 68 with glyphs
        // 10, 11, 12 and 20, format 12 writes one group for 65 to 67 and one for 68. Format 13
        // needs equal glyphs and writes four. The mappings must be sorted, one per code.
        size_t n = 1;
        while (i + n < m.size() && m[i + n].Character == m[i].Character + static_cast<int32_t>(n) &&
               (aFormat == 12 ? m[i + n].GlyphIndex == m[i].GlyphIndex + n : m[i + n].GlyphIndex == m[i].GlyphIndex))
            ++n;
        out.U32(m[i].Character, "startCharCode");
        out.U32(int64_t(m[i].Character) + int64_t(n) - 1, "endCharCode");
        out.U32(m[i].GlyphIndex, "startGlyphID");
        ++groups;
        i += n;
    }
    out.Put32(countAt, groups);
}

// One segment as an inclusive span of positions in the sorted mapping list; these are not
// character codes. With Delta set, one idDelta gives all its glyphs; otherwise each glyph is
// written out in the glyph array.
struct TSegment {
    size_t First = 0;  // index of the first mapping
    size_t Last = 0;   // index of the last mapping
    bool Delta = true;
};

// Splits the sorted BMP mappings (U+FFFF left out) into segments.
std::vector<TSegment> Format4Segments(const std::vector<TCharacterToGlyphIndexMapping>& m)
{
    const size_t n = m.size();
    // For each mapping: the end of the run from it where code and glyph both grow by
    // one, and the end of the stretch from it where the code grows by one.
    std::vector<size_t> runEnd(n), stretchEnd(n);
    // Going backwards lets each entry take over the end found for its successor, so one pass is
    // enough. Codes 65, 66, 67 with glyphs 10, 11, 30 give stretch ends 2, 2, 2 and run ends 1, 1,
    // 2.
    for (size_t i = n; i-- > 0;) {
        const bool nextCode = i + 1 < n && m[i + 1].Character == m[i].Character + 1;
        stretchEnd[i] = nextCode ? stretchEnd[i + 1] : i;
        runEnd[i] = nextCode && m[i + 1].GlyphIndex == m[i].GlyphIndex + 1 ? runEnd[i + 1] : i;
    }
    std::vector<TSegment> segments;
    size_t i0 = 0;
    while (i0 < n) {
        const size_t run = runEnd[i0];
        // A delta segment costs 8 bytes and an array value 2, so from four mappings on the delta
        // form is no larger than the values alone. A shorter run also gets one when the list ends
        // or a code gap follows, because no array could carry on across it.
        if (run - i0 + 1 >= 4 || run == n - 1 || m[run + 1].Character != m[run].Character + 1) {
            segments.push_back({i0, run, true});
            i0 = run + 1;
            continue;
        }
        const size_t stretch = stretchEnd[i0];
        size_t last = stretch;
        // The run at the start has at least one mapping and a run worth its own segment nine, so a
        // shorter stretch cannot hold both and goes into one array.
        if (stretch - i0 + 1 >= 10) {
            // A run of nine or more inside the stretch ends the array before it.
            for (size_t g = i0; g <= stretch; g = runEnd[g] + 1) {
                // The run at i0 has fewer than four mappings here, so it cannot match, and the
                // array always keeps at least one mapping. With a run of 2 followed by one of 12,
                // the array ends after the first 2 and the next round writes the 12 as a delta
                // segment.
                if (runEnd[g] - g + 1 >= 9) {
                    last = g - 1;
                    break;
                }
            }
        }
        segments.push_back({i0, last, false});
        i0 = last + 1;
    }
    return segments;
}

void WriteFormat4(TByteArrayWriter& out, const std::vector<TCharacterToGlyphIndexMapping>& m, uint32_t aLanguage)
{
    std::vector<TSegment> segments = Format4Segments(m);
    // Keep the segments that fit 65535 bytes together with the closing segment.
    int64_t total = 16 + 8;
    size_t kept = 0;
    for (TSegment& seg : segments) {
        // Each segment has four 16-bit fields, and an array segment adds 2 bytes per mapping. The
        // starting total covers the 14-byte header, the reserved word and the 8 bytes of the
        // closing segment.
        const int64_t add = 8 + (seg.Delta ? 0 : 2 * static_cast<int64_t>(seg.Last - seg.First + 1));
        // The length field has 16 bits. Everything after the first segment that does not fit is
        // left out, so the highest codes are the ones lost.
        if (total + add > 65535) {
            // An array segment keeps the values that still fit.
            const int64_t values = (65535 - total - 8) / 2;
            // With 65500 bytes taken, (65535 - 65500 - 8) / 2 leaves room for 13 values. A delta
            // segment needs no shortening, as its size does not depend on its mappings.
            if (!seg.Delta && values > 0) {
                seg.Last = seg.First + static_cast<size_t>(values) - 1;
                ++kept;
            }
            break;
        }
        total += add;
        ++kept;
    }
    segments.resize(kept);
    // The closing segment is counted too, so the count is never 0, even for an empty list;
    // ReadFormat4 raises an exception on 0.
    const uint32_t segCount = static_cast<uint32_t>(segments.size()) + 1;
    const SearchRangeHeader header = CalcSearchRange(segCount, 2);
    out.U16(uint16_t{4});
    out.U16(uint16_t{0});  // length, patched by the caller
    out.U16(aLanguage, "language");
    out.U16(2 * segCount, "segCountX2");
    out.U16(header.searchRange);
    out.U16(header.entrySelector);
    out.U16(header.rangeShift);
    for (const TSegment& seg : segments)
        out.U16(m[seg.Last].Character, "endCode");
    out.U16(uint16_t{0xFFFF});
    out.U16(uint16_t{0});  // reservedPad
    for (const TSegment& seg : segments)
        out.U16(m[seg.First].Character, "startCode");
    out.U16(uint16_t{0xFFFF});
    // For code 65 and glyph 36 the delta is -29, stored as 65507; 65 + 65507 wraps back to 36.
    // Array segments write 0, so their array values are the glyph indexes themselves.
    for (const TSegment& seg : segments)
        // idDelta counts modulo 65536.
        out.U16(seg.Delta ? static_cast<uint16_t>(m[seg.First].GlyphIndex - m[seg.First].Character) : uint16_t{0});
    // The closing segment's delta of 1 takes 0xFFFF round to glyph 0.
    out.U16(uint16_t{1});
    uint32_t before = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const TSegment& seg = segments[i];
        if (seg.Delta) {
            out.U16(uint16_t{0});
        } else {
            // The offset runs from this word to the segment's first value: the words left in this
            // array, the closing one included, plus the values of the array segments before it.
            // For segment 1 of 3 with no earlier array that is 2 * (3 - 1) = 4 bytes.
            out.U16(2 * (segCount - static_cast<uint32_t>(i) + before), "idRangeOffset");
            before += static_cast<uint32_t>(seg.Last - seg.First + 1);
        }
    }
    out.U16(uint16_t{0});
    // The values must follow in the same segment order in which the offsets above counted them.
    for (const TSegment& seg : segments)
        if (!seg.Delta)
            for (size_t k = seg.First; k <= seg.Last; ++k)
                out.U16(m[k].GlyphIndex);
}

void WriteFormat14(TByteArrayWriter& out, const TUnicodeVariationSequences& aSequences)
{
    // A copy is sorted, so the order of the caller's sequences does not change. As the sort is
    // stable, the first of several sequences with the same selector and base is kept.
    TUnicodeVariationSequences sorted = aSequences;
    sorted.SortForExport();
    sorted.Items.erase(std::unique(sorted.Items.begin(), sorted.Items.end(),
                                   [](const auto& a, const auto& b) {
                                       return a.Selector == b.Selector && a.Base == b.Base;
                                   }),
                       sorted.Items.end());
    struct TSel {
        int32_t Selector;
        std::vector<int32_t> Default;
        std::vector<std::pair<int32_t, int32_t>> NonDefault;
    };
    std::vector<TSel> selectors;
    // The sort puts all sequences of a selector next to each other, so comparing with the last
    // entry is enough to group them, and the bases inside each list rise.
    for (const TVariationSequence& v : sorted.Items) {
        if (selectors.empty() || selectors.back().Selector != v.Selector)
            selectors.push_back({v.Selector, {}, {}});
        if (v.GlyphIndex < 0)
            selectors.back().Default.push_back(v.Base);
        else
            selectors.back().NonDefault.emplace_back(v.Base, v.GlyphIndex);
    }
    out.U16(uint16_t{14});
    out.U32(uint32_t{0});  // length, patched by the caller
    out.U32(selectors.size(), "numVarSelectorRecords");
    // The records come first but their offsets are known only later, so zeros are written and
    // patched below. A zero stays where a selector has no list of that kind.
    const int64_t records = out.Size();
    for (size_t i = 0; i < selectors.size(); ++i) {
        out.U24(selectors[i].Selector, "varSelector");
        out.U32(uint32_t{0});
        out.U32(uint32_t{0});
    }
    for (size_t i = 0; i < selectors.size(); ++i) {
        const TSel& sel = selectors[i];
        const int64_t record = records + 11 * static_cast<int64_t>(i);
        if (!sel.Default.empty()) {
            // The buffer begins with this subtable, so its current size is also the offset from
            // the subtable's start that the record needs.
            out.Put32(record + 3, out.Size(), "defaultUVSOffset");
            const int64_t countAt = out.Size();
            out.U32(uint32_t{0});
            uint32_t ranges = 0;
            size_t k = 0;
            while (k < sel.Default.size()) {
                size_t extra = 0;
                // The additional count is one byte, so a range covers at most 256 bases. A row of
                // 300 becomes two ranges, with counts 255 and 43.
                while (extra < 255 && k + extra + 1 < sel.Default.size() &&
                       sel.Default[k + extra + 1] == sel.Default[k + extra] + 1)
                    ++extra;
                out.U24(sel.Default[k], "startUnicodeValue");
                out.U8(extra, "additionalCount");
                ++ranges;
                k += extra + 1;
            }
            out.Put32(countAt, ranges);
        }
        if (!sel.NonDefault.empty()) {
            out.Put32(record + 7, out.Size(), "nonDefaultUVSOffset");
            out.U32(sel.NonDefault.size(), "numUVSMappings");
            for (const auto& [base, glyph] : sel.NonDefault) {
                out.U24(base, "unicodeValue");
                out.U16(glyph, "glyphID");
            }
        }
    }
}

} // namespace

// ---- mapping lists

void TCharacterToGlyphIndexMappings::Add(int32_t aCharacter, uint16_t aGlyphIndex)
{
    // No check for an existing mapping is made here, so the list can hold a code twice. Lookups
    // and SortedUnique then take the first one.
    TCharacterToGlyphIndexMapping m;
    m.Character = aCharacter;
    m.GlyphIndex = aGlyphIndex;
    CharacterToGlyphIndexMappingsList.push_back(m);
}

void TCharacterToGlyphIndexMappings::Delete(int Index)
{
    // An index out of range is ignored.
    if (Index >= 0 && Index < Count())
        CharacterToGlyphIndexMappingsList.erase(CharacterToGlyphIndexMappingsList.begin() + Index);
}

void TCharacterToGlyphIndexMappings::SortTheMappings()
{
    // Stable, so that of two mappings for one code the same one stays first, and with it the
    // result of GetGlyphIndex.
    std::stable_sort(CharacterToGlyphIndexMappingsList.begin(), CharacterToGlyphIndexMappingsList.end(),
                     [](const auto& a, const auto& b) { return a.Character < b.Character; });
}

void TUnicodeVariationSequences::AddSequence(int32_t aBase, int32_t aSelector, int32_t aGlyphIndex)
{
    Items.push_back({aBase, aSelector, aGlyphIndex});
}

void TUnicodeVariationSequences::SortForExport()
{
    // Selector first, then base. WriteFormat14 depends on this order for its grouping, its removal
    // of duplicates and its ranges.
    std::stable_sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
        return a.Selector != b.Selector ? a.Selector < b.Selector : a.Base < b.Base;
    });
}

// ---- format 2 groups

TFormat2MappingGroups::TFormat2MappingGroups(uint32_t aSubTableLanguage, const TCharacterToGlyphIndexMappings& aMappings)
    : TheSubTableLanguage(aSubTableLanguage)
{
    // The high byte picks the group and the low byte the place in it: 0x8140 goes to group 0x81 at
    // 0x40. The codes arrive in rising order, so the first one seen sets FirstLow and the latest
    // one is always LastLow.
    for (const TCharacterToGlyphIndexMapping& m : SortedUnique(aMappings, 0, 0xFFFF)) {
        TGroup& g = Groups[m.Character >> 8];
        const uint16_t low = static_cast<uint16_t>(m.Character & 0xFF);
        if (!g.Used) {
            g.Used = true;
            g.FirstLow = low;
        }
        g.LastLow = low;
        g.Glyphs[low] = m.GlyphIndex;
    }
    for (TGroup& g : Groups)
        if (g.Used)
            g.EntryCount = static_cast<uint16_t>(g.LastLow - g.FirstLow + 1);
    // Small groups first, from the top high byte down, find a host below them.
    for (int n = 1; n <= 255; ++n) {
        for (int h = 255; h >= 0; --h) {
            TGroup& g = Groups[h];
            if (!g.Used || g.EntryCount != n)
                continue;
            // Only a group with a lower high byte is considered as host, and it must have at least
            // as many entries. The first match ends the search.
            for (int k = 0; k < h && !g.Shared; ++k) {
                TGroup& host = Groups[k];
                if (!host.Used || host.Shared || host.Hosting || host.EntryCount < n)
                    continue;
                const int d = host.EntryCount - n;
                const int lastPosition = d <= 2 ? host.FirstLow : host.FirstLow + d - 2;
                // Each position tried keeps the group inside the host's own entries. With a host
                // of 20 entries from 0x40 and a group of 5, the starts run from 0x40 to 0x4D.
                for (int p = host.FirstLow; p <= lastPosition; ++p) {
                    int16_t delta = 0;
                    if (Fits(host, p, g, delta)) {
                        g.Shared = true;
                        g.Host = static_cast<uint8_t>(k);
                        g.HostLow = static_cast<uint8_t>(p);
                        g.IdDelta = delta;
                        host.Hosting = true;
                        break;
                    }
                }
            }
        }
    }
}

bool TFormat2MappingGroups::Fits(const TGroup& aHost, int aHostLow, const TGroup& aGroup, int16_t& aDelta) const
{
    // The first entry fixes the delta, and the loop checks that it holds for all the others. Host
    // values 10, 0, 12 fit the glyphs 30, 0, 32 with delta 20. Zeros must coincide, because a
    // stored 0 takes no delta when read and so can stand only for a missing glyph. The delta is
    // set even when the result is false.
    aDelta = static_cast<int16_t>(aGroup.Glyphs[aGroup.FirstLow] - aHost.Glyphs[aHostLow]);
    for (int e = 0; e < aGroup.EntryCount; ++e) {
        const uint16_t hostValue = aHost.Glyphs[aHostLow + e];
        const uint16_t glyph = aGroup.Glyphs[aGroup.FirstLow + e];
        if (hostValue == 0 ? glyph != 0 : (glyph == 0 || glyph != static_cast<uint16_t>(hostValue + aDelta)))
            return false;
    }
    return true;
}

void TFormat2MappingGroups::SaveFormat(QByteArray& aBytes) const
{
    TByteArrayWriter out(aBytes);
    // Subheader 0 serves high byte 0; every other used high byte gets its own.
    int subHeader[256];
    int count = 0;
    // High byte 0 gets subheader 0 even without mappings, because a key of 0 also marks the unused
    // high bytes. With only 0x81 and 0x82 in use they get subheaders 1 and 2, and the count is 3.
    for (int h = 0; h < 256; ++h)
        subHeader[h] = h == 0 || Groups[h].Used ? count++ : -1;
    uint16_t blockOffset[256] = {};
    int64_t blocks = 0;
    for (int h = 0; h < 256; ++h) {
        if (subHeader[h] >= 0 && Groups[h].Used && !Groups[h].Shared) {
            blockOffset[h] = static_cast<uint16_t>(blocks);
            blocks += 2 * Groups[h].EntryCount;
        }
    }
    // A shared group has no block and points into its host's, so this pass needs the offsets of
    // the first. With a host block at 100, FirstLow 0x40 and HostLow 0x43, the group starts at
    // 106.
    for (int h = 0; h < 256; ++h)
        if (Groups[h].Shared)
            blockOffset[h] = static_cast<uint16_t>(blockOffset[Groups[h].Host] +
                                                   2 * (Groups[h].HostLow - Groups[Groups[h].Host].FirstLow));
    const int64_t length = 6 + 512 + 8 * count + blocks;
    // The block offsets were cut to 16 bits above. This check comes before the first byte is
    // written, so an offset that did not fit never reaches the output.
    if (length > 0xFFFF)
        RaiseFontExceptionFmt(QStringLiteral("A cmap format 2 subtable cannot hold %d bytes"), {length});
    out.U16(uint16_t{2});
    out.U16(length, "length");
    out.U16(TheSubTableLanguage, "language");
    for (int h = 0; h < 256; ++h)
        out.U16(subHeader[h] > 0 ? 8 * subHeader[h] : 0, "subHeaderKeys");
    for (int h = 0; h < 256; ++h) {
        if (subHeader[h] < 0)
            continue;
        const TGroup& g = Groups[h];
        out.U16(g.Used ? g.FirstLow : uint16_t{0});
        out.U16(g.EntryCount);
        out.I16(g.IdDelta);
        // The offset counts from its own word, 6 bytes into the subheader, to the glyph blocks
        // behind all the subheaders. With 3 subheaders, number 1 and block offset 0 give 24 - 8 -
        // 6 = 10.
        out.U16(blockOffset[h] + 8 * count - 8 * subHeader[h] - 6, "idRangeOffset");
    }
    // The blocks have to be written in the order in which their offsets were given out, shared
    // groups left out.
    for (int h = 0; h < 256; ++h)
        if (subHeader[h] >= 0 && Groups[h].Used && !Groups[h].Shared)
            for (int e = 0; e < Groups[h].EntryCount; ++e)
                out.U16(Groups[h].Glyphs[Groups[h].FirstLow + e]);
}

// ---- subtables

void TCmapEncodingSubTable::LoadFromBytes(const QByteArray& aTable, int64_t aStart, uint16_t aInitialNumGlyphs)
{
    // Comes before the sink is made, since the sink treats each code already in the list as taken.
    Clear();
    TByteCursor b = TByteCursor::Zeroing(aTable);
    TWorkBudget budget(kMaxVisitedCodes);
    const int64_t s = aStart;
    const uint16_t format = b.U16At(s);
    FSubTableFormat = format;
    FSubTableLanguage = 0;
    if (format == 14) {
        ReadFormat14(b, s, fUnicodeVariationSequences, budget);
        return;
    }
    // An unknown format is not an error on loading. The subtable becomes a format 4 without
    // mappings, which SavedBytes can write, whereas it raises an exception for a format it does
    // not know.
    if (format != 0 && format != 2 && format != 4 && format != 6 && format != 12 && format != 13) {
        TWarningCollector::AddFmt(QStringLiteral("Unsupported cmap encoding format: Format %d"), {static_cast<int>(format)});
        FSubTableFormat = 4;
        return;
    }
    // Formats 0 to 6 have a 16-bit language at the same place. Format 12 and 13 set theirs in
    // their reader.
    if (format < 12)
        FSubTableLanguage = b.U16At(s + 4);
    TMappingSink sink(CharacterToGlyphIndexMappings, format, aInitialNumGlyphs, budget);
    switch (format) {
    case 0: ReadFormat0(b, s, sink); break;
    case 2: ReadFormat2(b, s, sink); break;
    case 4: ReadFormat4(b, s, sink); break;
    case 6: ReadFormat6(b, s, sink); break;
    default: ReadFormat12Or13(b, s, format, sink, FSubTableLanguage); break;
    }
}

void TCmapEncodingSubTable::LoadFromStream(TStream& aStream, uint16_t aInitialNumGlyphs)
{
    // Takes everything from the current position to the end of the stream, so the subtable must
    // start at that position. Bytes after it do no harm, as the readers go by the subtable's own
    // fields.
    const int64_t left = std::max<int64_t>(0, aStream.Size() - aStream.Position());
    QByteArray bytes(left, Qt::Uninitialized);
    aStream.ReadBuffer(bytes.data(), left);
    LoadFromBytes(bytes, 0, aInitialNumGlyphs);
}

QByteArray TCmapEncodingSubTable::SavedBytes() const
{
    QByteArray bytes;
    TByteArrayWriter out(bytes);
    // Each format gets only the codes it can hold, and others are left out of the bytes. Formats 0
    // and 2 write their length themselves; for the rest it is patched in at the place where that
    // format keeps it.
    switch (FSubTableFormat) {
    case 0:
        WriteFormat0(out, SortedUnique(CharacterToGlyphIndexMappings, 0, 255), FSubTableLanguage);
        break;
    case 2:
        std::make_unique<TFormat2MappingGroups>(FSubTableLanguage, CharacterToGlyphIndexMappings)->SaveFormat(bytes);
        break;
    case 4:
        // U+FFFF is left out because the closing segment occupies it.
        WriteFormat4(out, SortedUnique(CharacterToGlyphIndexMappings, 0, 0xFFFE), FSubTableLanguage);
        out.Put16(2, bytes.size(), "length");
        break;
    case 6:
        WriteFormat6(out, SortedUnique(CharacterToGlyphIndexMappings, 0, 255), FSubTableLanguage);
        out.Put16(2, bytes.size(), "length");
        break;
    case 12:
    case 13:
        WriteFormat12Or13(out, SortedUnique(CharacterToGlyphIndexMappings, 0, 0x10FFFF), FSubTableFormat,
                          FSubTableLanguage);
        out.Put32(4, bytes.size(), "length");
        break;
    case 14:
        WriteFormat14(out, fUnicodeVariationSequences);
        out.Put32(2, bytes.size(), "length");
        break;
    default:
        RaiseFontExceptionFmt(QStringLiteral("Unsupported cmap encoding format: Format %d Version %d"),
                              {static_cast<int>(FSubTableFormat), static_cast<int64_t>(FSubTableLanguage)});
    }
    return bytes;
}

void TCmapEncodingSubTable::SaveToStream(TStream& aStream) const
{
    aStream.WriteBuffer(SavedBytes());
}

void TCmapEncodingSubTable::Assign(const TCmapEncodingSubTable& aSource)
{
    // The copy goes through the saved form, so it receives only what the source's format can hold,
    // sorted and without duplicates, and fails where saving fails. The glyph limit of 0 takes over
    // the indexes unchecked. The bytes are complete before loading clears anything, so assigning a
    // subtable to itself works too.
    const QByteArray bytes = aSource.SavedBytes();
    LoadFromBytes(bytes, 0, 0);
}

int32_t TCmapEncodingSubTable::GetGlyphIndex(int32_t aCharacter) const
{
    // A linear search in which the first mapping of the code wins. Callers must tell -1, no
    // mapping at all, from 0, a code that is listed with glyph 0.
    for (const auto& m : CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList)
        if (m.Character == aCharacter)
            return m.GlyphIndex;
    return -1;
}

int32_t TCmapEncodingSubTable::GlyphsFirstMapping(int32_t TheGlyphIndex) const
{
    // First in list order, which is the lowest code only if the list is sorted.
    for (const auto& m : CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList)
        if (m.GlyphIndex == TheGlyphIndex)
            return m.Character;
    return -1;
}

bool TCmapEncodingSubTable::GlyphHasMappings(int32_t TheGlyphIndex) const
{
    return std::any_of(CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList.begin(),
                       CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList.end(),
                       [&](const auto& m) { return m.GlyphIndex == TheGlyphIndex; });
}

void TCmapEncodingSubTable::GetMinMaxIndexValues(int32_t& FirstIndex, int32_t& LastIndex, int32_t& FirstCharIndexIndex,
                                                 int32_t& LastCharIndexIndex) const
{
    // The four values are both input and output: a FirstIndex or LastIndex of 0 or less counts as
    // not set, and others are only widened, so one set can be passed through several subtables.
    // The first two are character codes, the last two the glyphs mapped there. Mappings to glyph 0
    // do not count.
    for (const auto& m : CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList) {
        if (m.GlyphIndex == 0)
            continue;
        if (FirstIndex <= 0 || m.Character < FirstIndex) {
            FirstIndex = m.Character;
            FirstCharIndexIndex = m.GlyphIndex;
        }
        if (LastIndex <= 0 || m.Character > LastIndex) {
            LastIndex = m.Character;
            LastCharIndexIndex = m.GlyphIndex;
        }
    }
}

bool TCmapEncodingSubTable::HasCharacterInUnicodeRange(int32_t RangeStart, int32_t RangeEnd) const
{
    return std::any_of(CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList.begin(),
                       CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList.end(), [&](const auto& m) {
                           // A code listed with glyph 0 does not count as covered.
                           return m.GlyphIndex != 0 && m.Character >= RangeStart && m.Character <= RangeEnd;
                       });
}

void TCmapEncodingSubTable::DeleteGlyphMappings(int32_t TheGlyphIndex)
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    // The removal must come before the renumbering. When glyph 5 is deleted, glyph 6 becomes 5,
    // and in the other order its mappings would be removed as well.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& m) { return m.GlyphIndex == TheGlyphIndex; }),
               list.end());
    for (auto& m : list)
        if (m.GlyphIndex > TheGlyphIndex)
            --m.GlyphIndex;
}

void TCmapEncodingSubTable::InsertGlyphMappings(int32_t TheGlyphIndex)
{
    // Makes room for a new glyph: the mappings from this index on move up by one, and none points
    // to the new glyph yet.
    for (auto& m : CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList)
        if (m.GlyphIndex >= TheGlyphIndex)
            ++m.GlyphIndex;
}

void TCmapEncodingSubTable::ClearGlyphMappings(int32_t TheGlyphIndex)
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    // The other glyph indexes stay as they are, unlike in DeleteGlyphMappings, because the glyph
    // itself remains in the font.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& m) { return m.GlyphIndex == TheGlyphIndex; }),
               list.end());
}

void TCmapEncodingSubTable::Swap(int32_t Index1, int32_t Index2)
{
    for (auto& m : CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList) {
        // Both cases are decided in one pass over each mapping; two separate passes would turn the
        // first glyph's mappings back again.
        if (m.GlyphIndex == Index1)
            m.GlyphIndex = static_cast<uint16_t>(Index2);
        else if (m.GlyphIndex == Index2)
            m.GlyphIndex = static_cast<uint16_t>(Index1);
    }
}

void TCmapEncodingSubTable::DeleteCharacterValue(int32_t aGlyphIndex, int32_t aCharacter)
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    // Both values must match, so other codes of the glyph stay mapped.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& m) { return m.GlyphIndex == aGlyphIndex && m.Character == aCharacter; }),
               list.end());
}

bool TCmapEncodingSubTable::RemoveInvalidMappings(int32_t NumberOfGlyphs)
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    const size_t before = list.size();
    const uint16_t limit = static_cast<uint16_t>(NumberOfGlyphs);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& m) { return m.GlyphIndex > limit; }), list.end());
    return list.size() != before;
}

void TCmapEncodingSubTable::RemoveAbove64K()
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    // U+FFFF itself stays in the list, although format 4 does not write it.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& m) { return m.Character > 0xFFFF; }), list.end());
}

void TCmapEncodingSubTable::ConvertFromMacToMicrosoftUnicodeBMPOnly()
{
    auto& list = CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    // The codes are replaced in place and the list is not sorted again. Mac codes 0xA0 and 0xA1
    // stand for U+2020 and U+00B0, so the order can be broken afterwards; saving sorts its own
    // copy.
    for (auto& m : list)
        m.Character = MacRomanToUnicode(m.Character);
    // Codes that come out as 0 or less are dropped, and so are those that only lead to glyph 0.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& m) { return m.Character <= 0 || m.GlyphIndex == 0; }),
               list.end());
}

} // namespace vellumite
