/*
 * Rewrites the characters of a script segment into glyphs its font can show, and decides where
 * positional features may apply. ScriptShapeOpenType runs the rewriting steps in place on the
 * segment's records: mirroring, then the check for misplaced marks, then the composing and
 * decomposing of clusters. These steps read the global Unicode tables and pass over records with
 * substitution off. DoProcess judges one index at a time by its nearest neighbours that are not
 * marks. ValidateGlyphType changes no record and only stores warnings.
 */
#include "layoutio/script_shaping_steps.h"

#include <cstring>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/integer_list.h"
#include "fontdata/script_shaping_rules.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_names.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_stack.h"
#include "platform/format.h"

namespace vellumite {

namespace {

const TTag kLatn("latn");
const TTag kArab("arab");
const TTag kHebr("hebr");
const TTag kThai("thai");
// Tags have four characters, hence the trailing blank; comparisons pad the segment's script in the
// same way.
const TTag kLao("lao ");

TGlyphContainer* GlyphOf(const TScriptSegment& aSegment, int32_t aCodePoint)
{
    TGlyphContainer* glyph = nullptr;
    return aSegment.Root()->Font()->GlyphByCodepoint(aCodePoint, glyph) ? glyph : nullptr;
}

TGlyphContainer* GlyphZero(const TScriptSegment& aSegment)
{
    TFontContainer& font = *aSegment.Root()->Font();
    return font.GlyphCount() > 0 ? font.Items(0) : nullptr;
}

// Not a plain yes or no on marks: a record with substitution off or without character data answers
// false for both values of aMark, so it neither starts nor continues a cluster. Spacing and
// enclosing marks count as non-marks here.
bool HasCategory(const TGlyphPositioning& aRecord, bool aMark)
{
    return aRecord.IncludeGSUB && aRecord.fUnicodeMapping &&
           (aRecord.fUnicodeMapping->GeneralCategory == gcNonspacingMark) == aMark;
}

// Metrics that cannot be found count as 0, so ValidateGlyphType gives no advance warning for them.
int32_t RoundedAdvance(TGlyphContainer& aGlyph, TBaseLayer* aLayer)
{
    if (aLayer) {
        std::unique_ptr<TCustomMetricsLayerInstance> instance = aGlyph.MetricsInstanceNeeded(aLayer);
        return instance && instance->Layer() ? instance->Layer()->Metrics().IntValueAW() : 0;
    }
    const TOutlineMetrics* metrics = aGlyph.DefaultMetrics();
    return metrics ? metrics->IntValueAW() : 0;
}

using THasGlyph = std::function<bool(int32_t)>;

// The most marks on one base that are put in canonical order (as many as HarfBuzz orders).
constexpr int32_t kMaxReorderedMarks = 32;

// Appends the canonical decomposition of aCodePoint to aOut as far as the font has its
// pieces: the second piece must be in the font, the first is decomposed further where
// it can be (aShortest: not when the font has it). Returns false, aOut untouched, when
// there is no such decomposition.
bool DecomposeForFont(const TUnicodeNames& aNames, int32_t aCodePoint, bool aShortest, const THasGlyph& aHasGlyph,
                      std::vector<int32_t>& aOut, int aDepth = 0)
{
    int32_t first = 0, second = 0;
    // U+01D5 splits into U+00DC and U+0304, and U+00DC into U+0055 and U+0308. With aShortest and
    // a font that has U+00DC the result is 00DC 0304, otherwise 0055 0308 0304; if U+0308 is
    // missing, the inner call fails and U+00DC is used where the font has it. A second of 0 means
    // a decomposition into one character. Pieces are appended only after the inner call has
    // settled, which keeps aOut untouched on failure.
    if (aDepth > 8 || !aNames.CanonicalPair(aCodePoint, first, second) || (second && !aHasGlyph(second))) return false;
    const bool haveFirst = aHasGlyph(first);
    if (!(aShortest && haveFirst) && DecomposeForFont(aNames, first, aShortest, aHasGlyph, aOut, aDepth + 1)) {
        if (second) aOut.push_back(second);
        return true;
    }
    if (!haveFirst) return false;
    aOut.push_back(first);
    if (second) aOut.push_back(second);
    return true;
}

bool IsUnicodeMark(const TUnicodeNames& aNames, int32_t aCodePoint)
{
    TGeneralCategory category = gcUnassigned;
    return aNames.GeneralCategoryOf(aCodePoint, category) &&
           (category == gcNonspacingMark || category == gcSpacingMark || category == gcEnclosingMark);
}

// The characters of a cluster as the font shows them best: each character the font
// lacks (every character, in a cluster with marks) decomposed into pieces the font has,
// the marks in canonical order, and then each mark composed with the character it
// follows wherever the font has the composite and no mark of the same or a higher
// class stands between them.
std::vector<int32_t> NormalizedCluster(const TUnicodeNames& aNames, const std::vector<int32_t>& aCodes, bool aArabic,
                                       const THasGlyph& aHasGlyph)
{
    std::vector<int32_t> decomposed;
    // A character alone stays whole when the font has it. In a cluster with marks even available
    // characters are split, so that their marks can be ordered together with the others. What
    // cannot be split is kept, even if the font lacks it; NormalizeClusters then leaves the whole
    // cluster alone.
    const bool shortest = aCodes.size() == 1;
    for (int32_t code : aCodes)
        if ((shortest && aHasGlyph(code)) || !DecomposeForFont(aNames, code, shortest, aHasGlyph, decomposed))
            decomposed.push_back(code);
    TIntegerList ordered;
    for (int32_t code : decomposed) ordered.Add(code);
    // A base with a long run of marks keeps their order: putting them in order takes
    // time that grows with the square of the run.
    if (ordered.Count() <= kMaxReorderedMarks + 1) {
        SortByCombiningClass(ordered, &aNames);
        if (aArabic) ReorderArabicMarks(ordered, &aNames);
    }
    std::vector<int32_t> out;
    size_t starter = 0;
    for (int32_t k = 0; k < ordered.Count(); ++k) {
        const int32_t code = ordered.Items(k);
        const int32_t cls = aNames.CombiningClassOf(code);
        if (!out.empty() && IsUnicodeMark(aNames, code)) {
            const int32_t before = aNames.CombiningClassOf(out.back());
            // For a, U+0323 (class 220), U+0302 (class 230) in a font without U+1EA1, the dot
            // below stays as a mark; 220 is less than 230, so the circumflex still composes with
            // the a, giving 00E2 0323. A second mark of class 230 after a kept one would be
            // blocked.
            if (starter == out.size() - 1 || before < cls) {
                const int32_t composite = aNames.Compose(out[starter], code);
                if (composite >= 0 && aHasGlyph(composite)) {
                    out[starter] = composite;
                    continue;
                }
            } 
            // Where the class drops from one kept mark to the next, the new mark becomes the one
            // that later marks compose with; out.size() is the index the push below gives it.
            if (starter < out.size() - 1 && before > cls) starter = out.size();
        }
        out.push_back(code);
        if (cls == 0) starter = out.size() - 1;
    }
    return out;
}

} // namespace

// The order matters: the first two steps test the characters as typed, while NormalizeClusters
// replaces records by new ones that are given code point -1.
void TScriptShapingSteps::ScriptShapeOpenType(TScriptSegment& aSegment)
{
    MirrorCharacters(aSegment);
    CheckInvalidCombiningMarks(aSegment);
    NormalizeClusters(aSegment);
}

void TScriptShapingSteps::MirrorCharacters(TScriptSegment& aSegment)
{
    if (aSegment.GetLTR() || !GlobalUnicodeOMPL) return;
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        TGlyphPositioning& record = *aSegment.Items(i);
        uint64_t mirror = 0;
        if (!record.IncludeGSUB || record.fOriginalCodepoint < 0 ||
            !GlobalUnicodeOMPL->Exists(record.fOriginalCodepoint, mirror))
            continue;
        TGlyphContainer* glyph = GlyphOf(aSegment, static_cast<int32_t>(mirror));
        // A missing mirror glyph shows as glyph 0; the unmirrored glyph is not kept.
        if (!glyph) glyph = GlyphZero(aSegment);
        const QString before = aSegment.Trace() ? record.GetGlyphName() : QString();
        aSegment.ReplaceGlyph(i, glyph);
        if (TOTLFDebugData* trace = aSegment.Trace()) trace->StoreCharacterLevelMirroring(
            Format(QStringLiteral("Index: %d - %s -> %s"), {i, before, record.GetGlyphName()}));
    }
}

void TScriptShapingSteps::DecomposeSaraAm(TScriptSegment& aSegment)
{
    const TTag script = TTag::Padded(aSegment.Script());
    if (script == kLao) {
        TGlyphContainer* niggahita = GlyphOf(aSegment, 0x0ECD);
        TGlyphContainer* aa = GlyphOf(aSegment, 0x0EB2);
        if (!niggahita || !aa) return;
        // Runs from the end, so that deleting and inserting shifts only records already visited.
        for (int32_t i = aSegment.Count() - 1; i >= 0; --i) {
            const TGlyphPositioning& record = *aSegment.Items(i);
            if (!record.IncludeGSUB || record.fOriginalCodepoint != 0x0EB3 || !IsNonMarkCharAt(aSegment, i - 2) ||
                !IsMarkCharAt(aSegment, i - 1))
                continue;
            if (TOTLFDebugData* trace = aSegment.Trace()) trace->StorePlain(Format(
                QStringLiteral("Analyze characters; index %d : vowelsignam-lao -> niggahitacomb-lao and vowelsignaa-lao"),
                {i}));
            // The niggahita goes before the tone mark and the vowel after it: base, tone, am with
            // i = 2 becomes base, tone after the deletion, then base, niggahita, tone, and with
            // the insertion at 3 base, niggahita, tone, aa.
            aSegment.Delete(i);
            aSegment.InsertSubGlyph(i - 1, niggahita, nullptr);
            aSegment.InsertSubGlyph(i + 1, aa, nullptr);
        }
    } else if (script == kThai) {
        TGlyphContainer* nikhahit = GlyphOf(aSegment, 0x0E4D);
        TGlyphContainer* aa = GlyphOf(aSegment, 0x0E32);
        if (!nikhahit || !aa) return;
        for (int32_t i = aSegment.Count() - 1; i >= 0; --i) {
            const TGlyphPositioning& record = *aSegment.Items(i);
            if (!record.IncludeGSUB || record.fOriginalCodepoint != 0x0E33) continue;
            if (TOTLFDebugData* trace = aSegment.Trace()) trace->StorePlain(Format(
                QStringLiteral("Analyze characters; index %d :saraam-thai -> nikhahitcomb-thai and saraaa-thai"), {i}));
            // Unlike Lao, the nikhahit stays behind a preceding tone mark, and the split needs no
            // particular neighbours: base, tone, am becomes base, tone, nikhahit, aa.
            aSegment.Delete(i);
            aSegment.InsertSubGlyph(i, nikhahit, nullptr);
            aSegment.InsertSubGlyph(i + 1, aa, nullptr);
        }
    }
}

void TScriptShapingSteps::CheckInvalidCombiningMarks(TScriptSegment& aSegment)
{
    if (aSegment.Root()->fAllInstances) return;
    // Comes before the checker is fetched, so the split also happens for a script without mark
    // rules, and the marks it inserts are there when the loop below runs.
    DecomposeSaraAm(aSegment);
    std::unique_ptr<TAbstractInvalidCombiningMarks> checker = InvalidCombiningMarksOfScript(aSegment.Script());
    if (!checker) return;
    checker->Reset();
    bool haveBase = false;
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        const TGlyphPositioning& record = *aSegment.Items(i);
        if (!record.IncludeGSUB || !record.fUnicodeMapping) continue;
        if (record.fUnicodeMapping->GeneralCategory != gcNonspacingMark) {
            haveBase = true;
            checker->Reset();
            continue;
        }
        // Marks ahead of the first base are invalid without asking the checker. The inserted
        // circle is stepped over and does not count as a base, so two marks at the start of a
        // segment each get a circle of their own.
        bool invalid = !haveBase;
        if (haveBase) {
            checker->AddMark(record.fOriginalCodepoint);
            invalid = !checker->IsValid();
        }
        if (!invalid) continue;
        if (TOTLFDebugData* trace = aSegment.Trace()) trace->StoreInvalidCombiningMarks(
            Format(QStringLiteral("Inserted dotted circle at index %d because of invalid combining marks"), {i}));
        InsertDottedCircle(aSegment, i);
        ++i; // the mark now follows the circle
    }
}

// The circle is linked to no sample text item, and falls back to glyph 0 in a font without U+25CC.
void TScriptShapingSteps::InsertDottedCircle(TScriptSegment& aSegment, int32_t aIndex)
{
    TGlyphContainer* glyph = GlyphOf(aSegment, 0x25CC);
    if (!glyph) glyph = GlyphZero(aSegment);
    aSegment.Insert(aIndex, std::make_unique<TGlyphPositioning>(&aSegment, glyph, aSegment.Layer(), nullptr));
}

// An index outside the segment answers false, which lets callers probe i - 2 or i + n without a
// range check.
bool TScriptShapingSteps::IsNonMarkCharAt(const TScriptSegment& aSegment, int32_t aIndex)
{
    return aSegment.ValidIndex(aIndex) && HasCategory(*aSegment.Items(aIndex), false);
}

bool TScriptShapingSteps::IsMarkCharAt(const TScriptSegment& aSegment, int32_t aIndex)
{
    return aSegment.ValidIndex(aIndex) && HasCategory(*aSegment.Items(aIndex), true);
}

void TScriptShapingSteps::NormalizeClusters(TScriptSegment& aSegment)
{
    if (TTag::Padded(aSegment.Script()) == kHebr || !GlobalUnicodeNames) return;
    const TUnicodeNames& names = *GlobalUnicodeNames;
    const bool arabic = TTag::Padded(aSegment.Script()) == kArab;
    auto hasGlyph = [&](int32_t aCodePoint) { return GlyphOf(aSegment, aCodePoint) != nullptr; };
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        // The cluster: a base with character data and the marks (Mn) that follow it.
        if (!IsNonMarkCharAt(aSegment, i)) continue;
        const TGlyphPositioning& base = *aSegment.Items(i);
        int32_t n = 1;
        while (IsMarkCharAt(aSegment, i + n)) ++n;
        // A character alone changes only when the font lacks it and it decomposes.
        if (n == 1 && (base.fUnicodeMapping->DecompositionType != dtCanonical || hasGlyph(base.fOriginalCodepoint)))
            continue;
        std::vector<int32_t> codes;
        QString oldNames;
        for (int32_t k = 0; k < n; ++k) {
            codes.push_back(aSegment.Items(i + k)->fOriginalCodepoint);
            if (aSegment.Trace()) oldNames += QLatin1Char(' ') + aSegment.Items(i + k)->GetGlyphName();
        }
        codes = NormalizedCluster(names, codes, arabic, hasGlyph);
        std::vector<TGlyphContainer*> glyphs;
        for (int32_t code : codes) {
            TGlyphContainer* glyph = GlyphOf(aSegment, code);
            if (!glyph) break;
            glyphs.push_back(glyph);
        }
        // One piece without a glyph leaves the cluster as it was.
        if (glyphs.size() != codes.size()) continue;
        bool changed = static_cast<int32_t>(glyphs.size()) != n;
        for (int32_t k = 0; !changed && k < n; ++k) changed = glyphs[static_cast<size_t>(k)] != aSegment.Items(i + k)->fGlyph;
        // A cluster that comes out with the same glyphs keeps its records, and with them their
        // code points and links to sample items.
        if (!changed) continue;
        // The new records stand for the cluster's first character.
        TSmartChar* character = base.fSmartChar;
        // Each deletion brings the next record of the cluster down to i. base refers to the first
        // record deleted, so it must not be used from here on; its sample character was read
        // above.
        for (int32_t k = 0; k < n; ++k) aSegment.Delete(i);
        QString newNames;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            aSegment.Insert(i + static_cast<int32_t>(k),
                            std::make_unique<TGlyphPositioning>(&aSegment, glyphs[k], aSegment.Layer(), character, -1));
            if (aSegment.Trace()) newNames += QLatin1Char(' ') + glyphs[k]->Name();
        }
        if (TOTLFDebugData* trace = aSegment.Trace())
            trace->StoreNormalization(Format(QStringLiteral("Index %d : %s -> %s"), {i, oldNames, newNames}));
        // Moves to the last new record, and the loop's own step goes past it. With i = 4, a
        // cluster that became one glyph leaves i at 4, one that became three leaves it at 6.
        i += static_cast<int32_t>(glyphs.size()) - 1;
    }
}

void TScriptShapingSteps::ValidateGlyphType(TScriptSegment& aSegment)
{
    // Each glyph once, in the order met: a set by address (open addressing).
    size_t capacity = 16;
    while (capacity < static_cast<size_t>(aSegment.Count()) * 2) capacity *= 2;
    // At least half the slots stay empty, so the search in firstTime ends: 20 records give 64
    // slots. The capacity must be a power of two because capacity - 1 serves as the mask. A null
    // slot means free, so null glyphs are kept out.
    std::vector<const TGlyphContainer*> seen(capacity, nullptr);
    auto firstTime = [&](const TGlyphContainer* aGlyph) {
        size_t at = static_cast<size_t>((reinterpret_cast<uintptr_t>(aGlyph) * uint64_t(0x9E3779B97F4A7C15)) >> 32) &
                    (capacity - 1);
        for (; seen[at]; at = (at + 1) & (capacity - 1))
            if (seen[at] == aGlyph) return false;
        seen[at] = aGlyph;
        return true;
    };
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        TGlyphContainer* glyph = aSegment.Items(i)->fGlyph;
        if (!glyph || !firstTime(glyph)) continue;
        const int32_t code = glyph->FirstCodePoint();
        const TUnicodeMapping* info =
            code > 0 && GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(code) : nullptr;
        // Glyphs without a code point or character data get no check at all, not even the one for
        // a mark's advance width.
        if (!info) continue;
        const bool nonspacing = info->GeneralCategory == gcNonspacingMark;
        switch (glyph->OTTypeUsed()) {
        case gotBase:
            if (nonspacing)
                aSegment.StoreWarning(Format(
                    QStringLiteral("Character %s is known as a nonspacing mark, but is defined as base."), {glyph->Name()}));
            break;
        case gotLigature:
            if (nonspacing)
                aSegment.StoreWarning(Format(
                    QStringLiteral("Character %s is known as a nonspacing mark, but is defined as ligature."),
                    {glyph->Name()}));
            break;
        case gotMark:
            if (const int32_t advance = RoundedAdvance(*glyph, aSegment.Layer()); advance != 0)
                aSegment.StoreWarning(
                    Format(QStringLiteral("Glyph %s is marked as nonspacing mark, but has a non-zero advance width: %d."),
                           {glyph->Name(), advance}));
            break;
        default: break;
        }
    }
}

// Features that are not positional pass everywhere. For positional ones a Latin segment is judged
// by word position whatever its direction, another right-to-left segment by joining form, and
// other left-to-right scripts are not restricted.
bool TScriptShapingSteps::DoProcess(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex)
{
    const TJoiningForm form = FormOfPositionalFeature(aFeatureTag);
    if (form == jfNone) return true;
    if (TTag::Padded(aSegment.Script()) == kLatn) return GetLatinWordForm(aSegment, aFeatureTag, aIndex);
    if (!aSegment.GetLTR()) return GetJoiningForm(aSegment, aIndex) == form;
    return true;
}

// True exactly where DoProcess passes before it looks at the index, so the two must change
// together. For a positional feature the answer is false even in scripts where DoProcess then
// accepts each index.
bool TScriptShapingSteps::ProcessesEveryIndex(const TScriptSegment&, const TTag& aFeatureTag) const
{
    return FormOfPositionalFeature(aFeatureTag) == jfNone;
}

// Marks between letters do not break the joining. At either end of the segment the missing
// neighbour counts as joining type 0.
int32_t TScriptShapingSteps::GetJoiningForm(const TScriptSegment& aSegment, int32_t aIndex)
{
    const TGlyphPositioning* previous = aSegment.GetNonMarkGlyphPrev(aIndex);
    const TGlyphPositioning* next = aSegment.GetNonMarkGlyphNext(aIndex);
    auto type = [](const TGlyphPositioning* r) { return static_cast<TOpenTypeJoiningTypes>(r ? r->fJoiningType : 0); };
    return JoiningFormOf(type(aSegment.Items(aIndex)), type(previous), type(next));
}

// Only a space separator or the end of the segment bounds a word; punctuation does not. In "ab cd"
// the c at index 3 has the blank before it and d after it, so starts is true and ends is false.
// Neighbours in adjoining segments are not seen.
bool TScriptShapingSteps::GetLatinWordForm(const TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex)
{
    const TGlyphPositioning* previous = aSegment.GetNonMarkGlyphPrev(aIndex);
    const TGlyphPositioning* next = aSegment.GetNonMarkGlyphNext(aIndex);
    const bool starts = !previous || previous->fOriginalGeneralCategory == gcSpaceSeparator;
    const bool ends = !next || next->fOriginalGeneralCategory == gcSpaceSeparator;
    return LatinWordFormAllows(aFeatureTag, static_cast<TGeneralCategory>(aSegment.Items(aIndex)->fOriginalGeneralCategory),
                               starts, ends);
}

} // namespace vellumite
