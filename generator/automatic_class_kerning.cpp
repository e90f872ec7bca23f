#include "generator/automatic_class_kerning.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_lists.h"
#include "lookups/gpos_pair_lookup.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

QString CharText(int32_t aCodePoint) {
    const char32_t c = char32_t(aCodePoint);
    return QString::fromUcs4(&c, 1);
}

bool IsLetterOfCategory(int32_t aCodePoint, TGeneralCategory aCategory) {
    if (!GlobalUnicodeNames) return false;
    const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(aCodePoint);
    return info && info->GeneralCategory == aCategory;
}

// The rounded bearing of the glyph's default master; false without that layer.
bool DefaultBearings(TGlyphContainer* aGlyph, int32_t& aLsb, int32_t& aRsb) {
    TGlyphLayerMaster* layer = aGlyph ? aGlyph->Layers().DefaultMaster() : nullptr;
    if (!layer) return false;
    aLsb = layer->Metrics().IntValueLSB();
    aRsb = layer->Metrics().IntValueRSB();
    return true;
}

int16_t Clamped16(int64_t aValue) { return int16_t(std::clamp<int64_t>(aValue, -32768, 32767)); }

// One measured class pair: how far the pair's distance is from the one it looks right
// at (positive: it wants more room).
struct TPairError {
    size_t Left;
    size_t Right;
    double Error;
};

// What each pair adds to the spacing of its two letters: its error less the mean error
// of its left member (over all its partners) and of its right member, plus the mean of
// all. An error every pair of a letter shares is the letter's own spacing, which
// belongs to its side bearings (Adjust Metrics); kerning it would move every pair of
// the letter, a letter doubled ("ll", "ff") included, and open gaps inside words when
// the bearings are off. What is left averages zero for every letter, so the kerning
// evens the pairs without moving the text as a whole.
std::vector<double> PairParts(const std::vector<TPairError>& aErrors, size_t aLeftCount, size_t aRightCount) {
    std::vector<double> leftSum(aLeftCount), rightSum(aRightCount);
    std::vector<int64_t> leftCount(aLeftCount), rightCount(aRightCount);
    double all = 0;
    for (const TPairError& e : aErrors) {
        leftSum[e.Left] += e.Error;
        ++leftCount[e.Left];
        rightSum[e.Right] += e.Error;
        ++rightCount[e.Right];
        all += e.Error;
    }
    const double mean = aErrors.empty() ? 0 : all / double(aErrors.size());
    std::vector<double> parts;
    parts.reserve(aErrors.size());
    for (const TPairError& e : aErrors)
        parts.push_back(e.Error - leftSum[e.Left] / double(leftCount[e.Left]) -
                        rightSum[e.Right] / double(rightCount[e.Right]) + mean);
    return parts;
}

// Whether a glyph is in both classes: the class pair then holds that glyph beside itself.
bool ShareAGlyph(const TGlyphClass& aLeft, const TGlyphClass& aRight) {
    for (int32_t g = 0; g < aLeft.Count(); ++g)
        if (aRight.Glyphs().IndexOf(aLeft.Glyphs().Items(g)) >= 0) return true;
    return false;
}

} // namespace

const char* const kAutoKernLookupName = "latn_kern";

void SetupAutoKernMetrics(TOpticalMetrics& aMetrics, const TKernAutoKernSettings& aSettings) {
    aMetrics.SetUpemPerc(aSettings.SpacingFactor / 100.0);
    aMetrics.SetFaultFactor1(aSettings.SpacingFactor);
    aMetrics.SetFigures(0);
    aMetrics.SetExcludeLowerUpper(aSettings.ExcludeLowerUpper);
    aMetrics.SetExcludeLowerLower(aSettings.ExcludeLowerLower);
    aMetrics.SetUseBaseGlyphMetrics(aSettings.UseBaseGlyphMetrics);
    aMetrics.SetTrimValue(aSettings.TrimValue);
}

std::unique_ptr<TGPOSPairLookup> NewAutoKernLookup(TOpenTypeFeatureSet& aFeatureSet) {
    auto lookup = std::make_unique<TGPOSPairLookup>(&aFeatureSet);
    lookup->AddSubTable();
    lookup->SetName(QString::fromLatin1(kAutoKernLookupName));
    return lookup;
}

void InstallAutoKernLookup(TOpenTypeFeatureSet& aFeatureSet, std::unique_ptr<TGPOSPairLookup> aLookup) {
    aFeatureSet.DeleteLookup(QString::fromLatin1(kAutoKernLookupName));
    TGPOSPairLookup* lookup = aLookup.get();
    aFeatureSet.Lookups().Add(std::move(aLookup));
    aFeatureSet.AddLookupToFeature(TTag("latn"), TTag("kern"), lookup);
}

TOpticalKerningThread::TOpticalKerningThread() : TProgressThreadEx(true) {}

bool TOpticalKerningThread::ExecuteByVellumite() {
    try {
        DoExecute();
    } catch (const EProgressThreadAborted&) {
        return false;
    }
    return true;
}

TOpticalKerningThread::~TOpticalKerningThread() {
    // The run uses this object's members: it ends before they go.
    Abort();
    Terminate();
    WaitFor();
}

void TOpticalKerningThread::DoExecute() {
    if (!Lookup || !OpticalMetrics) return;
    TOpticalMetrics& metrics = *OpticalMetrics;
    TProgressEvent oldProgress = metrics.ProgressEvent();
    TCheckTerminatedEvent oldCheck = metrics.CheckTerminatedEvent();
    metrics.SetProgressEvent([this](TObjectEx*, const QString& aAction, double aProgress) {
        UpdateProgress(aAction, int32_t(Round(aProgress)), false);
    });
    metrics.SetCheckTerminatedEvent([this](TObjectEx*, bool& aDoTerminate) { aDoTerminate = Stopped(); });
    struct TRestore {
        TOpticalMetrics& Metrics;
        TProgressEvent& Progress;
        TCheckTerminatedEvent& Check;
        ~TRestore() {
            Metrics.SetProgressEvent(std::move(Progress));
            Metrics.SetCheckTerminatedEvent(std::move(Check));
        }
    } restore{metrics, oldProgress, oldCheck};
    if (PerformOnExistingLookup)
        Refresh();
    else
        Build();
    if (Stopped()) RaiseAborted();
}

bool TOpticalKerningThread::Build() {
    TOpticalMetrics& metrics = *OpticalMetrics;
    TFontContainer& font = *metrics.FontContainer();
    TOpenTypeFeatureSet& featureSet = FeatureSetOf(font);
    metrics.SetRasterHeight(TOpticalMetrics::kRasterHeight);
    metrics.Clear();

    // The Latin characters in glyph order; the ASCII letters among them probe likeness.
    TCharList kernChars, probeChars;
    const TTag latin("latn");
    for (int32_t g = 0; g < font.Count(); ++g) {
        const int32_t c = font.Items(g)->FirstCodePoint();
        if (c < 1 || !GlobalUnicodeScripts || GlobalUnicodeScripts->GetScript(c) != latin) continue;
        if (metrics.Figures() == 0 && c >= '0' && c <= '9') continue;
        kernChars.Add(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) probeChars.Add(c);
    }
    if (Stopped()) return false;

    std::vector<std::unique_ptr<TGlyphClass>> left, right;
    const int32_t count = kernChars.Count();
    const auto group = [&](std::vector<std::unique_ptr<TGlyphClass>>& aClasses, bool aLeft, double aStart) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t c = kernChars[i];
            TGlyphContainer* glyph = nullptr;
            if (!font.GlyphByCodepoint(c, glyph) || !glyph) continue;
            TGlyphClass* match = nullptr;
            for (const auto& candidate : aClasses) {
                TGlyphContainer* primary = candidate->PrimaryGlyph();
                if (aLeft ? metrics.IsSimilarGlyphLeft(primary, glyph, probeChars, true)
                          : metrics.IsSimilarGlyphRight(primary, glyph, probeChars, true)) {
                    match = candidate.get();
                    break;
                }
                if (Stopped()) return false;
            }
            if (match) {
                match->AddUniqueByGlyph(glyph);
            } else {
                aClasses.push_back(std::make_unique<TGlyphClass>(&featureSet, gcsAuto));
                aClasses.back()->AddUniqueByGlyph(glyph);
            }
            UpdateProgress(QStringLiteral("Analyzing character: ") + CharText(c),
                           int32_t(aStart + 25 * int64_t(i) / std::max(1, count)), false);
            if (Stopped()) return false;
        }
        return true;
    };
    if (!group(left, true, 0) || !group(right, false, 25)) return false;

    // From here on the feature set owns the classes.
    std::vector<TGlyphClass*> leftClasses, rightClasses;
    const auto hand = [&](std::vector<std::unique_ptr<TGlyphClass>>& aClasses, const QString& aPrefix,
                          std::vector<TGlyphClass*>& aOwned) {
        for (auto& c : aClasses) {
            c->SortByCodePoint();
            featureSet.GlyphClasses().CreateUniqueAutoClassName(*c, aPrefix);
            aOwned.push_back(c.get());
            featureSet.GlyphClasses().Add(std::move(c));
        }
        aClasses.clear();
    };
    hand(left, QStringLiteral("Kern_First"), leftClasses);
    hand(right, QStringLiteral("Kern_Second"), rightClasses);

    auto* subTable = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables().Count() > 0 ? Lookup->SubTables().Items(0)
                                                                                          : Lookup->AddSubTable());
    std::unordered_set<TGlyphClass*> used;
    const int64_t k = count;
    bool stopped = false;
    std::vector<TPairError> errors;
    for (size_t i = 0; i < leftClasses.size() && !stopped; ++i) {
        TGlyphClass* l = leftClasses[i];
        for (size_t j = 0; j < rightClasses.size(); ++j) {
            TGlyphClass* r = rightClasses[j];
            TGlyphContainer* lg = l->PrimaryGlyph();
            TGlyphContainer* rg = r->PrimaryGlyph();
            const int32_t c1 = lg->FirstCodePoint();
            const int32_t c2 = rg->FirstCodePoint();
            const bool skip =
                (metrics.ExcludeLowerUpper() && IsLetterOfCategory(c1, gcLowercaseLetter) &&
                 IsLetterOfCategory(c2, gcUppercaseLetter)) ||
                (metrics.ExcludeLowerLower() && IsLetterOfCategory(c1, gcLowercaseLetter) &&
                 IsLetterOfCategory(c2, gcLowercaseLetter));
            if (!skip) {
                const TKernPair* measured = metrics.KernValueOfChars(c1, c2);
                int32_t lsb1 = 0, rsb1 = 0, lsb2 = 0, rsb2 = 0;
                if (measured && measured->Found && DefaultBearings(lg, lsb1, rsb1) && DefaultBearings(rg, lsb2, rsb2))
                    errors.push_back({i, j, double(int64_t(measured->Value) - rsb1 - lsb2)});
                UpdateProgress(QStringLiteral("Analyzing character: ") + CharText(c1),
                               int32_t(50 + 50 * (k * int64_t(i) + int64_t(j)) / std::max<int64_t>(1, k * k)), false);
            }
            if (Stopped()) {
                stopped = true;
                break;
            }
        }
    }
    if (!stopped) {
        const std::vector<double> parts = PairParts(errors, leftClasses.size(), rightClasses.size());
        for (size_t n = 0; n < errors.size(); ++n) {
            const int64_t v = int64_t(Round(parts[n]));
            if (std::llabs(v) < metrics.TrimValue()) continue;
            TGlyphClass* l = leftClasses[errors[n].Left];
            TGlyphClass* r = rightClasses[errors[n].Right];
            // A letter beside itself ("ll", "ff") is spaced by its bearings alone: the
            // measure gives a pair of like shapes more or less room than the letter's
            // other pairs (two tall stems much more), and kerning it would open or
            // close every doubled letter.
            if (ShareAGlyph(*l, *r)) continue;
            l->Reference();
            r->Reference();
            used.insert(l);
            used.insert(r);
            TGPOSPair* pair = subTable->Items().AddPair(l, r);
            pair->SetKerning(Clamped16(v));
        }
    }
    if (stopped) return false;
    // Classes that no pair uses leave the feature set again.
    for (TGlyphClass* c : leftClasses)
        if (!used.count(c)) featureSet.GlyphClasses().Remove(c);
    for (TGlyphClass* c : rightClasses)
        if (!used.count(c)) featureSet.GlyphClasses().Remove(c);
    return true;
}

void TOpticalKerningThread::Refresh() {
    TOpticalMetrics& metrics = *OpticalMetrics;
    const int32_t total = Lookup->GetItemCount();
    if (total <= 0) return;
    // The pairs measured again, each class numbered on its side, take their parts as a
    // new run would.
    std::vector<TGPOSPair*> pairs;
    std::vector<TPairError> errors;
    std::unordered_map<TGlyphClass*, size_t> lefts, rights;
    int32_t counted = 0;
    for (int32_t s = 0; s < Lookup->SubTables().Count(); ++s) {
        auto* subTable = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables().Items(s));
        if (!subTable) continue;
        for (int32_t p = 0; p < subTable->Items().Count(); ++p) {
            TGPOSPair* pair = subTable->Items().Items(p);
            ++counted;
            TGlyphContainer* lg = pair->ClassFirst()->PrimaryGlyph();
            TGlyphContainer* rg = pair->ClassSecond()->PrimaryGlyph();
            const TKernPair* measured = metrics.KernValueOfGlyphIndexes(lg->GlyphIndex(), rg->GlyphIndex(),
                                                                       lg->FirstCodePoint(), rg->FirstCodePoint());
            int32_t lsb1 = 0, rsb1 = 0, lsb2 = 0, rsb2 = 0;
            if (measured->Found && DefaultBearings(lg, lsb1, rsb1) && DefaultBearings(rg, lsb2, rsb2)) {
                const size_t left = lefts.try_emplace(pair->ClassFirst(), lefts.size()).first->second;
                const size_t right = rights.try_emplace(pair->ClassSecond(), rights.size()).first->second;
                pairs.push_back(pair);
                errors.push_back({left, right, double(int64_t(measured->Value) - rsb1 - lsb2)});
            }
            UpdateProgress(QStringLiteral("Analyzing character: ") + CharText(lg->FirstCodePoint()),
                           int32_t(100 * int64_t(counted) / total), false);
            if (Stopped()) return;
        }
    }
    const std::vector<double> parts = PairParts(errors, lefts.size(), rights.size());
    for (size_t n = 0; n < pairs.size(); ++n) {
        auto* layer = pairs[n]->LayersFirst().ForceMaster(metrics.FontContainer()->FontMasters()->DefaultMaster(), false);
        layer->Value().SetXAdvance(Clamped16(int64_t(Round(parts[n]))));
    }
}

} // namespace vellumite
