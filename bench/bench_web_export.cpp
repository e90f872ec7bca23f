// Web export: DejaVu Sans, imported once, exported as a web font (WOFF and WOFF2 files
// into a temporary folder) by the OpenType exporter, beside the desktop export of the
// same document to a TrueType file. The web export costs the desktop export plus the
// two web-font writers; the summary prints both times and what the web fonts add.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "font/font_container.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"

using namespace vellumite;

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One export of aFont into aFolder: a web font (both formats) or a TrueType file.
void Export(TFontContainer& aFont, const QTemporaryDir& aFolder, bool aWeb)
{
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = gnsProduction;
    if (aWeb) {
        options.FontDestination = fdWeb;
        options.WOFFVersions = 0;
    }
    options.ExistingFiles = efaOverwrite;
    TOpenTypeExporter exporter(&aFont, &options, aFont.FontMasters()->DefaultMaster());
    exporter.ExportToFile(aFolder.filePath(QStringLiteral("DejaVuSans.ttf")));
}

template <typename F> double BestSeconds(int aRuns, F aCall)
{
    double best = 1e300;
    for (int r = 0; r < aRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        aCall();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

struct TImported {
    TFontContainer Font;
    bool Valid = false;
    TImported()
    {
        if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) return;
        TOpenTypeImporter(&Font).ImportFromFile(QString::fromLatin1(kDejaVuSans));
        Valid = true;
    }
};

} // namespace

static void BM_WebExportDejaVuSans(benchmark::State& state)
{
    TImported doc;
    if (!doc.Valid) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    QTemporaryDir folder;
    for (auto _ : state) Export(doc.Font, folder, state.range(0) != 0);
    state.SetLabel(state.range(0) ? "WOFF and WOFF2" : "TrueType");
}
BENCHMARK(BM_WebExportDejaVuSans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_WebExportSummary(benchmark::State& state)
{
    TImported doc;
    if (!doc.Valid) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    QTemporaryDir folder;
    for (auto _ : state) {
        const double desktop = BestSeconds(3, [&] { Export(doc.Font, folder, false); });
        const double web = BestSeconds(3, [&] { Export(doc.Font, folder, true); });
        std::printf("\n  DejaVuSans.ttf: desktop export %.1f ms; web export (WOFF and WOFF2) %.1f ms; "
                    "the web fonts add %.1f ms\n\n",
                    desktop * 1e3, web * 1e3, (web - desktop) * 1e3);
        state.counters["ms_desktop"] = desktop * 1e3;
        state.counters["ms_web"] = web * 1e3;
    }
}
BENCHMARK(BM_WebExportSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
