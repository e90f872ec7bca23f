// Shaping: a paragraph of English and one of Vietnamese set with DejaVu Sans and Noto
// Sans by the layout model (shape_text's road: one glyph run, the default features with
// kerning, lookup-list order) and by HarfBuzz's hb_shape in this process, the runs of the
// two alternated. Prints per font and paragraph the medians with their spread, the time
// per character and the median ratio per character (the goal: at most 3×). The fonts are
// read once beforehand on both sides; what is timed is the shaping of the paragraph from
// its code points to positioned glyphs.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <hb.h>

#include "fontdata/global_data_module.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace {

const char* const kEnglish =
    "The quick brown fox jumps over the lazy dog while five wizards box jumpily in the office. "
    "Typography is the art and technique of arranging type to make written language legible, "
    "readable and appealing when displayed. The arrangement of type involves selecting typefaces, "
    "point sizes, line lengths, line spacing, and letter spacing, and adjusting the space between "
    "pairs of letters. AVATAR, Wave, To, Yo-yo: kerning pairs fill the fluffy waffles of the fjord.";
const char* const kVietnamese =
    "Tiếng Việt là ngôn ngữ của người Việt và là ngôn ngữ chính thức tại Việt Nam. Đây là tiếng mẹ đẻ "
    "của khoảng 85% dân cư Việt Nam cùng với hơn bốn triệu người Việt hải ngoại. Tiếng Việt còn là ngôn "
    "ngữ thứ hai của các dân tộc thiểu số tại Việt Nam và là ngôn ngữ dân tộc thiểu số được công nhận tại "
    "Cộng hòa Séc. Chữ Quốc ngữ dùng bảng chữ cái Latinh với các dấu thanh và dấu phụ.";

std::vector<uint32_t> CodePoints(const char* aText)
{
    std::vector<uint32_t> out;
    for (char32_t c : QString::fromUtf8(aText).toUcs4()) out.push_back(static_cast<uint32_t>(c));
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Low(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double High(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

template <typename F> double Seconds(int aRepeat, F aCall)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < aRepeat; ++i) aCall();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / aRepeat;
}

// One font on both sides, read once.
struct TBothFonts {
    std::unique_ptr<TShapeTextFont> Ours;
    hb_blob_t* Blob = nullptr;
    hb_face_t* Face = nullptr;
    hb_font_t* Font = nullptr;
    explicit TBothFonts(const char* aPath)
    {
        Ours = std::make_unique<TShapeTextFont>(QString::fromLatin1(aPath));
        Blob = hb_blob_create_from_file(aPath);
        Face = hb_face_create(Blob, 0);
        Font = hb_font_create(Face);
    }
    ~TBothFonts()
    {
        hb_font_destroy(Font);
        hb_face_destroy(Face);
        hb_blob_destroy(Blob);
    }
};

size_t ShapeOurs(TBothFonts& aFonts, const std::vector<uint32_t>& aText)
{
    const std::vector<TShapedGlyph> glyphs = ShapeLine(aFonts.Ours->Font(), aText, TShapeOptions());
    benchmark::DoNotOptimize(glyphs.data());
    return glyphs.size();
}

size_t ShapeHarfBuzz(TBothFonts& aFonts, const std::vector<uint32_t>& aText)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, aText.data(), static_cast<int>(aText.size()), 0, static_cast<int>(aText.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(aFonts.Font, buffer, nullptr, 0);
    const size_t count = hb_buffer_get_length(buffer);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, nullptr));
    hb_buffer_destroy(buffer);
    return count;
}

void CompareWithHarfBuzz(benchmark::State& aState, const char* aPath, const char* aFontName)
{
    if (!QFile::exists(QString::fromLatin1(aPath))) {
        aState.SkipWithError("font not found");
        return;
    }
    static TdmGlobalNon* globalData = [] {
        auto* d = new TdmGlobalNon;
        d->InitFontData();
        return d;
    }();
    (void)globalData;
    TBothFonts fonts(aPath);
    constexpr int kRounds = 15;
    constexpr int kRepeat = 20;
    for (auto _ : aState) {
        for (const auto& [name, paragraph] : {std::pair{"English", kEnglish}, std::pair{"Vietnamese", kVietnamese}}) {
            const std::vector<uint32_t> text = CodePoints(paragraph);
            const size_t ourGlyphs = ShapeOurs(fonts, text);
            const size_t theirGlyphs = ShapeHarfBuzz(fonts, text);
            std::vector<double> ours, hb, ratios;
            for (int r = 0; r < kRounds; ++r) {
                ours.push_back(Seconds(kRepeat, [&] { ShapeOurs(fonts, text); }));
                hb.push_back(Seconds(kRepeat, [&] { ShapeHarfBuzz(fonts, text); }));
                ratios.push_back(ours.back() / hb.back());
            }
            const double chars = static_cast<double>(text.size());
            std::printf("\n  %s, %s paragraph (%zu characters; %zu glyphs ours, %zu HarfBuzz), %d alternated rounds:\n"
                        "    ours %.1f us (%.1f .. %.1f), %.0f ns per character\n"
                        "    hb_shape %.1f us (%.1f .. %.1f), %.0f ns per character\n"
                        "    ours / HarfBuzz per character: median %.2f (%.2f .. %.2f) (goal: at most 3)\n",
                        aFontName, name, text.size(), ourGlyphs, theirGlyphs, kRounds, Median(ours) * 1e6,
                        Low(ours) * 1e6, High(ours) * 1e6, Median(ours) / chars * 1e9, Median(hb) * 1e6, Low(hb) * 1e6,
                        High(hb) * 1e6, Median(hb) / chars * 1e9, Median(ratios), Low(ratios), High(ratios));
            aState.counters[std::string(name) + " ratio"] = Median(ratios);
        }
    }
}

} // namespace

static void BM_ShapingBesideHarfBuzzDejaVuSans(benchmark::State& state)
{
    CompareWithHarfBuzz(state, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans");
}
BENCHMARK(BM_ShapingBesideHarfBuzzDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ShapingBesideHarfBuzzNotoSans(benchmark::State& state)
{
    CompareWithHarfBuzz(state, "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Noto Sans");
}
BENCHMARK(BM_ShapingBesideHarfBuzzNotoSans)->Iterations(1)->Unit(benchmark::kMillisecond);
