// Kerning: automatic class kerning of the font generated from the two handwritten pages
// of "Basic and Extended Characters" (Add Kerning as the program runs it), and DejaVu
// Sans' pair kerning (its class kerning broken into 2,707 glyph pairs) converted into
// class kerning and written as a GPOS table, at a quarter, a half and all of its pairs.
// The summary prints the growth exponent of the conversion (time against pairs, from a
// quarter to all) and the time beside fontTools' otlLib building the same pairs as a
// class PairPos and compiling the GPOS table, both measured inside their own process
// (no start-up on either side), alternated, as medians with their spread.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "fontdata/table_unknown.h"
#include "generator/automatic_class_kerning.h"
#include "generator/template_location.h"
#include "handwritten_pages.h"
#include "io/opentype_importer.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/gpos_value_layers.h"
#include "layout/lookup_lists.h"
#include "layoutio/layout_table_reader.h"
#include "layoutio/layout_table_writer.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/kern_converters.h"
#include "lookups/lookup_classes.h"
#include "platform/datetime.h"
#include "platform/streams.h"
#include "reference_script.h"

using namespace vellumite;

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// --- automatic class kerning -------------------------------------------------------

TFontContainer* GeneratedFont() {
    static testing::TFontGenerationRun* run = [] {
        auto* r = new testing::TFontGenerationRun;
        bench::THandwrittenPages& pages = bench::HandwrittenPages();
        if (!pages.Valid) return r;
        bench::EnsureCharacterData();
        r->EveryReportDue = false;
        const TDateTime date = EncodeDateTime(2026, 3, 7, 12, 0, 0, 0);
        if (!r->Generate(bench::HandwrittenRequest(pages, QStringLiteral("Bench Hand")), date) || !r->Errors.empty())
            std::printf("  (the generation failed)\n");
        return r;
    }();
    return run->Font();
}

// One Add Kerning run with the program's settings; the number of class pairs made. The
// font's layout model is emptied afterwards.
int32_t AddKerning(TFontContainer& aFont) {
    TOpenTypeFeatureSet& featureSet = FeatureSetOf(aFont);
    TOpticalMetrics metrics(&aFont, aFont.FontMasters()->DefaultMaster());
    SetupAutoKernMetrics(metrics, TKernAutoKernSettings());
    std::unique_ptr<TGPOSPairLookup> lookup = NewAutoKernLookup(featureSet);
    TOpticalKerningThread thread;
    thread.OpticalMetrics = &metrics;
    thread.Lookup = lookup.get();
    thread.ExecuteByVellumite();
    const int32_t pairs = lookup->GetItemCount();
    lookup.reset();
    featureSet.Clear(true);
    return pairs;
}

void BM_AutomaticClassKerning(benchmark::State& state) {
    TFontContainer* font = GeneratedFont();
    if (!font) {
        state.SkipWithError("no handwriting font to write the pages with");
        return;
    }
    int32_t pairs = 0;
    for (auto _ : state) pairs = AddKerning(*font);
    state.counters["glyphs"] = font->Count();
    state.counters["class_pairs"] = pairs;
}
BENCHMARK(BM_AutomaticClassKerning)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- DejaVu Sans' pairs into classes ---------------------------------------------------

struct TGlyphPair {
    TGlyphContainer* First;
    TGlyphContainer* Second;
    int16_t XAdvance;
};

struct TDejaVu {
    TFontContainer Font;
    std::vector<TGlyphPair> Pairs;
    bool Valid = false;
};

// DejaVu Sans with the glyph pairs of its first pair adjustment subtable (first side
// XAdvance only), in the order the broken subtable holds them.
TDejaVu& DejaVu() {
    static TDejaVu* d = [] {
        auto* result = new TDejaVu;
        if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) return result;
        RegisterLookupClasses();
        TOpenTypeImporter(&result->Font).ImportFromFile(QString::fromLatin1(kDejaVuSans));
        // The importer reads the layout tables into the model; only when it could not
        // do they travel as raw bytes.
        TOpenTypeFeatureSet& set = FeatureSetOf(result->Font);
        if (const TTableUnknown* gpos = result->Font.UnknownTables().TableByTag(TTag("GPOS")))
            TGPOSOpenTypeFeatureSetReader(&set).Load(gpos->Stream().Bytes());
        for (int32_t i = 0; i < set.Lookups().Count() && result->Pairs.empty(); ++i) {
            auto* lookup = dynamic_cast<TGPOSPairLookup*>(set.Lookups().Items(i));
            if (!lookup || lookup->SubTables().Count() == 0) continue;
            auto* sub = static_cast<TGPOSPairLookupSub*>(lookup->SubTables().Items(0));
            sub->BreakAllItems();
            for (const auto& p : sub->Items()) {
                const auto* value = p->LayersFirst().DefaultMaster();
                result->Pairs.push_back({p->ClassFirst()->PrimaryGlyph(), p->ClassSecond()->PrimaryGlyph(),
                                         value ? value->Value().XAdvance() : int16_t(0)});
            }
        }
        set.Clear(true);
        result->Valid = !result->Pairs.empty();
        return result;
    }();
    return *d;
}

// A pair lookup of the first aCount pairs in the emptied layout model.
TGPOSPairLookup* FillLookup(TDejaVu& aDejaVu, size_t aCount) {
    TOpenTypeFeatureSet& set = FeatureSetOf(aDejaVu.Font);
    set.Clear(true);
    auto* lookup = dynamic_cast<TGPOSPairLookup*>(set.AddLookup(2));
    auto* sub = static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
    TGlyphClassList& classes = set.GlyphClasses();
    for (size_t i = 0; i < aCount; ++i) {
        const TGlyphPair& g = aDejaVu.Pairs[i];
        TGPOSPair* p = sub->Items().AddPair(classes.ForceByGlyph(g.First), classes.ForceByGlyph(g.Second));
        p->SetKerning(g.XAdvance);
    }
    return lookup;
}

// The conversion and the GPOS write of a filled lookup; the table's size.
int64_t ConvertAndWrite(TDejaVu& aDejaVu, TGPOSPairLookup& aLookup) {
    TOpenTypeFeatureSet& set = FeatureSetOf(aDejaVu.Font);
    TAdvancedPairToClassKernConverter converter(&set);
    converter.ConvertPairLookup(aLookup);
    TMemoryStream stream;
    TOpenTypeFeatureSetWriter(&set).SaveToStream(stream);
    return stream.Size();
}

void BM_ConvertDejaVuPairsAndWrite(benchmark::State& state) {
    TDejaVu& dejaVu = DejaVu();
    if (!dejaVu.Valid) {
        state.SkipWithError("DejaVu Sans or its pair kerning is missing");
        return;
    }
    const size_t count = dejaVu.Pairs.size() / size_t(state.range(0));
    int64_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TGPOSPairLookup* lookup = FillLookup(dejaVu, count);
        state.ResumeTiming();
        size = ConvertAndWrite(dejaVu, *lookup);
    }
    FeatureSetOf(dejaVu.Font).Clear(true);
    state.counters["pairs"] = double(count);
    state.counters["gpos_bytes"] = double(size);
}
BENCHMARK(BM_ConvertDejaVuPairsAndWrite)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of aRuns timed conversions of the first aCount pairs, in seconds.
double OursSeconds(TDejaVu& aDejaVu, size_t aCount, int aRuns, int64_t& aSize) {
    std::vector<double> runs;
    for (int r = 0; r < aRuns; ++r) {
        TGPOSPairLookup* lookup = FillLookup(aDejaVu, aCount);
        const auto start = std::chrono::steady_clock::now();
        aSize = ConvertAndWrite(aDejaVu, *lookup);
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    FeatureSetOf(aDejaVu.Font).Clear(true);
    return Median(runs);
}

// Ours and fontTools alternated, five rounds at each size: medians, spread (lowest to
// highest round) and the growth exponent log(t(all) / t(quarter)) / log(4).
void BM_KerningConversionSummary(benchmark::State& state) {
    TDejaVu& dejaVu = DejaVu();
    if (!dejaVu.Valid) {
        state.SkipWithError("DejaVu Sans or its pair kerning is missing");
        return;
    }
    QTemporaryDir folder;
    for (auto _ : state) {
        std::vector<double> oursMedian, theirsMedian;
        for (const size_t divisor : {size_t(4), size_t(2), size_t(1)}) {
            const size_t count = dejaVu.Pairs.size() / divisor;
            const QString list = folder.filePath(QStringLiteral("pairs%1.txt").arg(divisor));
            {
                QFile file(list);
                file.open(QIODevice::WriteOnly);
                QTextStream out(&file);
                for (size_t i = 0; i < count; ++i)
                    out << dejaVu.Pairs[i].First->Name() << ' ' << dejaVu.Pairs[i].Second->Name() << ' '
                        << dejaVu.Pairs[i].XAdvance << '\n';
            }
            std::vector<double> ours, theirs;
            int64_t size = 0;
            QString theirSize;
            for (int round = 0; round < 5; ++round) {
                ours.push_back(OursSeconds(dejaVu, count, 3, size));
                const QStringList lines = bench::RunReferenceScript(
                    "kerning_reference.py", {list, QStringLiteral("3"), QString::fromLatin1(kDejaVuSans)});
                if (lines.size() < 2) {
                    state.SkipWithError("fontTools is not available");
                    return;
                }
                theirs.push_back(lines.value(0).toDouble());
                theirSize = lines.value(1);
            }
            const auto [oursLow, oursHigh] = std::minmax_element(ours.begin(), ours.end());
            const auto [theirsLow, theirsHigh] = std::minmax_element(theirs.begin(), theirs.end());
            std::printf("  %zu pairs: ours %.2f ms (%.2f .. %.2f), GPOS %lld bytes; fontTools otlLib %.2f ms "
                        "(%.2f .. %.2f), GPOS %s bytes; fontTools takes %.1f times as long\n",
                        count, Median(ours) * 1000, *oursLow * 1000, *oursHigh * 1000, static_cast<long long>(size),
                        Median(theirs) * 1000, *theirsLow * 1000, *theirsHigh * 1000, qPrintable(theirSize),
                        Median(theirs) / Median(ours));
            oursMedian.push_back(Median(ours));
            theirsMedian.push_back(Median(theirs));
        }
        const double exponent = std::log(oursMedian[2] / oursMedian[0]) / std::log(4.0);
        const double theirExponent = std::log(theirsMedian[2] / theirsMedian[0]) / std::log(4.0);
        std::printf("  growth exponent from a quarter to all pairs: ours %.2f, fontTools %.2f\n\n", exponent,
                    theirExponent);
        state.counters["exponent"] = exponent;
        state.counters["speedup_all"] = theirsMedian[2] / oursMedian[2];
    }
}
BENCHMARK(BM_KerningConversionSummary)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
