// Shaping set with DejaVu Sans and Noto Sans by the layout model (shape_text's road: one
// glyph run, the default features with kerning, lookup-list order) and by HarfBuzz's
// hb_shape in this process, the rounds of the two alternated. Three cases, each printing the
// medians with their spread, the time per character and the median of the per-round ratios
// ours / HarfBuzz with its goal:
//   - a paragraph of English and one of Vietnamese (goal: at most 1.5× per character);
//   - single words end to end, each word shaped alone from its code points to positioned
//     glyphs, HarfBuzz's buffer made, filled and destroyed for every word (goal: at most 2×);
//   - one line of 500,000 characters, the English paragraph repeated with its spaces (goal:
//     at most 3×), with the time per character at 50,000 characters beside it to show
//     whether the time grows with the length alone.
// The fonts are read once beforehand on both sides; what is timed is the shaping of the
// text from its code points to positioned glyphs.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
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

// Ordinary English words, each shaped alone as a word processor or a label shapes them.
const char* const kWords =
    "the of and to in is you that it he was for on are as with his they at be this have from or "
    "one had by word but not what all were we when your can said there use an each which she do "
    "how their if will up other about out many then them these so some her would make like him "
    "into time has look two more write go see number no way could people my than first water "
    "been call who oil its now find long down day did get come made may part over new sound take "
    "only little work know place year live me back give most very after thing our just name good "
    "sentence man think say great where help through much before line right too mean old any "
    "same tell boy follow came want show also around form three small set put";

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

// The rounds of the two sides alternated, each round timing aRepeat calls of a side.
struct TAlternatedRounds {
    std::vector<double> Ours, Theirs, Ratios;
    template <typename O, typename T> TAlternatedRounds(int aRounds, int aRepeat, O aOurs, T aTheirs)
    {
        for (int r = 0; r < aRounds; ++r) {
            Ours.push_back(Seconds(aRepeat, aOurs));
            Theirs.push_back(Seconds(aRepeat, aTheirs));
            Ratios.push_back(Ours.back() / Theirs.back());
        }
    }
    void Print(double aCharacters, double aGoal) const
    {
        std::printf("    ours %.1f us (%.1f .. %.1f), %.0f ns per character\n"
                    "    hb_shape %.1f us (%.1f .. %.1f), %.0f ns per character\n"
                    "    ours / HarfBuzz per character: median %.2f (%.2f .. %.2f) (goal: at most %.1f)\n",
                    Median(Ours) * 1e6, Low(Ours) * 1e6, High(Ours) * 1e6, Median(Ours) / aCharacters * 1e9,
                    Median(Theirs) * 1e6, Low(Theirs) * 1e6, High(Theirs) * 1e6, Median(Theirs) / aCharacters * 1e9,
                    Median(Ratios), Low(Ratios), High(Ratios), aGoal);
    }
};

// The fonts of one benchmark, or none (and the benchmark skipped) where the font is missing.
std::unique_ptr<TBothFonts> OpenFonts(benchmark::State& aState, const char* aPath)
{
    if (!QFile::exists(QString::fromLatin1(aPath))) {
        aState.SkipWithError("font not found");
        return nullptr;
    }
    static TdmGlobalNon* globalData = [] {
        auto* d = new TdmGlobalNon;
        d->InitFontData();
        return d;
    }();
    (void)globalData;
    return std::make_unique<TBothFonts>(aPath);
}

void ParagraphsBesideHarfBuzz(benchmark::State& aState, const char* aPath, const char* aFontName)
{
    const std::unique_ptr<TBothFonts> fonts = OpenFonts(aState, aPath);
    if (!fonts) return;
    constexpr int kRounds = 15;
    constexpr int kRepeat = 20;
    for (auto _ : aState) {
        for (const auto& [name, paragraph] : {std::pair{"English", kEnglish}, std::pair{"Vietnamese", kVietnamese}}) {
            const std::vector<uint32_t> text = CodePoints(paragraph);
            const size_t ourGlyphs = ShapeOurs(*fonts, text);
            const size_t theirGlyphs = ShapeHarfBuzz(*fonts, text);
            const TAlternatedRounds rounds(
                kRounds, kRepeat, [&] { ShapeOurs(*fonts, text); }, [&] { ShapeHarfBuzz(*fonts, text); });
            std::printf("\n  %s, %s paragraph (%zu characters; %zu glyphs ours, %zu HarfBuzz), %d alternated rounds:\n",
                        aFontName, name, text.size(), ourGlyphs, theirGlyphs, kRounds);
            rounds.Print(static_cast<double>(text.size()), 1.5);
            aState.counters[std::string(name) + " ratio"] = Median(rounds.Ratios);
        }
    }
}

void WordsBesideHarfBuzz(benchmark::State& aState, const char* aPath, const char* aFontName)
{
    const std::unique_ptr<TBothFonts> fonts = OpenFonts(aState, aPath);
    if (!fonts) return;
    std::vector<std::vector<uint32_t>> words;
    size_t characters = 0;
    for (const QString& word : QString::fromLatin1(kWords).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words.push_back(CodePoints(word.toUtf8().constData()));
        characters += words.back().size();
    }
    constexpr int kRounds = 15;
    constexpr int kRepeat = 10;
    for (auto _ : aState) {
        const TAlternatedRounds rounds(
            kRounds, kRepeat, [&] { for (const auto& word : words) ShapeOurs(*fonts, word); },
            [&] { for (const auto& word : words) ShapeHarfBuzz(*fonts, word); });
        std::printf("\n  %s, %zu single words shaped alone (%zu characters), %d alternated rounds of all of them:\n",
                    aFontName, words.size(), characters, kRounds);
        rounds.Print(static_cast<double>(characters), 2.0);
        aState.counters["words ratio"] = Median(rounds.Ratios);
    }
}

void LongLineBesideHarfBuzz(benchmark::State& aState, const char* aPath, const char* aFontName)
{
    const std::unique_ptr<TBothFonts> fonts = OpenFonts(aState, aPath);
    if (!fonts) return;
    const std::vector<uint32_t> paragraph = CodePoints(kEnglish);
    const std::vector<uint32_t> line = [&] {
        std::vector<uint32_t> out;
        while (out.size() < 500000) {
            out.insert(out.end(), paragraph.begin(), paragraph.end());
            out.push_back(' ');
        }
        out.resize(500000);
        return out;
    }();
    const std::vector<uint32_t> shorter(line.begin(), line.begin() + 50000);
    for (auto _ : aState) {
        std::printf("\n  %s, one line of the English paragraph repeated:\n", aFontName);
        std::vector<double> oursPerCharacter, theirsPerCharacter;
        for (const auto& [text, rounds, repeat] : {std::tuple{&shorter, 7, 4}, std::tuple{&line, 5, 1}}) {
            const TAlternatedRounds alternated(
                rounds, repeat, [&] { ShapeOurs(*fonts, *text); }, [&] { ShapeHarfBuzz(*fonts, *text); });
            std::printf("   %zu characters, %d alternated rounds:\n", text->size(), rounds);
            alternated.Print(static_cast<double>(text->size()), 3.0);
            oursPerCharacter.push_back(Median(alternated.Ours) / static_cast<double>(text->size()));
            theirsPerCharacter.push_back(Median(alternated.Theirs) / static_cast<double>(text->size()));
            aState.counters[std::to_string(text->size()) + " ratio"] = Median(alternated.Ratios);
        }
        std::printf("   time per character at 500,000 against 50,000 characters: ours %.2f, HarfBuzz %.2f "
                    "(1 where the time grows with the length alone)\n",
                    oursPerCharacter[1] / oursPerCharacter[0], theirsPerCharacter[1] / theirsPerCharacter[0]);
    }
}

// Every case with every font, under the names Case/Font (filter by either).
const bool kRegistered = [] {
    using TCase = void (*)(benchmark::State&, const char*, const char*);
    for (const auto& [caseName, run] : {std::pair<const char*, TCase>{"ParagraphsBesideHarfBuzz", ParagraphsBesideHarfBuzz},
                                        std::pair<const char*, TCase>{"WordsBesideHarfBuzz", WordsBesideHarfBuzz},
                                        std::pair<const char*, TCase>{"LongLineBesideHarfBuzz", LongLineBesideHarfBuzz}}) {
        for (const auto& [tag, path, fontName] :
             {std::tuple{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"},
              std::tuple{"NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Noto Sans"}}) {
            benchmark::RegisterBenchmark((std::string(caseName) + "/" + tag).c_str(), run, path, fontName)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
