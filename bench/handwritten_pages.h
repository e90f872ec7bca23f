#pragma once
// What the benchmarks of the whole generation share: the pages of "Basic and Extended
// Characters" (two at 300 dpi) written by the generator tests' page generator into PNG
// files once per run, the request that generates from them, the worker's cut cells as
// potrace's input, and the CPU clock of the whole process.

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <time.h>

#include <vector>

#include "../tests/generator/font_generation_run.h"
#include "../tests/generator/page_generator.h"
#include "fontdata/global_data_module.h"
#include "generator/font_template.h"
#include "platform/bitmap32.h"

namespace vellumite::bench {

inline double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct THandwrittenPages {
    TFontTemplates Templates;
    const TFontTemplate* Template = nullptr;
    QTemporaryDir Folder;
    QStringList Files;
    // False when no handwriting font is installed or the template is missing.
    bool Valid = false;
};

inline const QString kHandwrittenTemplate = QStringLiteral("Basic and Extended Characters");

// Written on first use, kept to the end of the run.
inline THandwrittenPages& HandwrittenPages() {
    static THandwrittenPages* pages = [] {
        auto* p = new THandwrittenPages;
        if (testing::HandwritingFontPath().isEmpty()) return p;
        p->Templates.AddBuiltInTemplates();
        for (int32_t i = 0; i < p->Templates.Count(); ++i)
            if (p->Templates.GetItem(i)->Name() == kHandwrittenTemplate) p->Template = p->Templates.GetItem(i);
        if (!p->Template) return p;
        for (int32_t page = 1; page <= p->Template->NumPages(); ++page) {
            testing::TPageSetup setup;
            setup.Dpi = 300;
            setup.Page = page;
            setup.WriteAll = true;
            setup.FitToCells = true;
            p->Files << p->Folder.filePath(QStringLiteral("page%1.png").arg(page));
            testing::WritePng(testing::GeneratePage(*p->Template, setup).Image, p->Files.last());
        }
        p->Valid = true;
        return p;
    }();
    return *pages;
}

inline testing::TGenerationRequest HandwrittenRequest(const THandwrittenPages& aPages, const QString& aFontName) {
    testing::TGenerationRequest request;
    request.Template = aPages.Template;
    request.Names = aPages.Files;
    request.FontName = aFontName;
    request.Style = fsfsRegular;
    return request;
}

// A cut cell as potrace's input: black where the tracer sees ink.
inline QImage CellImage(const TBitmap32& aCell) {
    QImage image(aCell.Width(), aCell.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < aCell.Height(); ++y)
        for (int32_t x = 0; x < aCell.Width(); ++x)
            image.setPixel(x, y, PixelLuminance(aCell.Pixel(x, y)) < 159 ? 0xFF000000u : 0xFFFFFFFFu);
    return image;
}

// The program's character data, made ready once as at start-up (the accented-letter
// passes of the optical side bearings need the scripts).
inline void EnsureCharacterData() {
    static TdmGlobalNon* data = [] {
        auto* d = new TdmGlobalNon;
        d->InitFontData();
        return d;
    }();
    (void)data;
}

// The cells the worker cuts from the pages of aRequest, as potrace's input (one run);
// false when the generation failed.
inline bool CutCells(const testing::TGenerationRequest& aRequest, TDateTime aDate, std::vector<QImage>& aCells) {
    testing::TFontGenerationRun run;
    run.OnCellContent = [&](const TBitmap32& aCell) { aCells.push_back(CellImage(aCell)); };
    return run.Generate(aRequest, aDate) && run.Errors.empty();
}

} // namespace vellumite::bench
