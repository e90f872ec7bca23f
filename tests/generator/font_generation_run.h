#pragma once
// One run of the generation worker over completed template pages, as the shell makes
// it (a new font document, the worker started and waited for, its reports collected on
// the main thread), and the saving of the font it made as the shell saves it: a
// TrueType file, WOFF and WOFF2 files and the preview font in memory.
// The end-to-end tests and the generation benchmark share it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/datetime.h"

namespace vellumite {
class TBitmap32;
class TFontContainer;
class TFontTemplate;
}

namespace vellumite::testing {

struct TWorkerErrorReport {
    int32_t Code = 0, Page = 0;
    QString Message;
};

struct TGenerationRequest {
    const TFontTemplate* Template = nullptr;
    bool IsSymbol = false;
    // A single page bitmap, or null for the page files of Names.
    TBitmap32* Image = nullptr;
    QStringList Names;
    QString FontName;
    TFontSubfamilyStyle Style = fsfsRegular;
    QString Copyright;
};

class TFontGenerationRun {
public:
    TFontGenerationRun();
    ~TFontGenerationRun();
    TFontGenerationRun(const TFontGenerationRun&) = delete;
    TFontGenerationRun& operator=(const TFontGenerationRun&) = delete;

    // Runs the worker to its end on a new font document. Its clock reads aDate, its
    // per-cell pause does not wait and, while EveryReportDue is set, every progress
    // report is due (each report passed on moves the tick count on by a second);
    // otherwise the real tick count throttles the reports as in the program. False
    // when the worker did not end in time.
    bool Generate(const TGenerationRequest& aRequest, TDateTime aDate);
    bool EveryReportDue = true;

    // Saves the font into aFolder as generated.ttf, generated.woff, generated.woff2,
    // and exports the preview font into memory (also written as preview.ttf for the
    // peers that read files). False, with the export's message, when one failed.
    bool Save(const QString& aFolder, QString& aMessage);

    // Told each cut cell (the worker's bitmap, valid during the call), when set.
    std::function<void(const TBitmap32& aCell)> OnCellContent;

    std::vector<TWorkerErrorReport> Errors;
    QStringList ProgressMessages;
    std::vector<int32_t> ProgressValues;
    // When each progress report came, in milliseconds of the real clock since the start.
    std::vector<int64_t> ProgressTimes;
    int32_t Finished = 0;
    // The worker's ink threshold after the run (the automatic one when it chose).
    int32_t InkThreshold = -1;
    int32_t GlyphCount() const;
    // The font the last run made (nullptr before one).
    TFontContainer* Font() const { return fFont.get(); }
    // Writes aFont as a TrueType file as the program saves it; false with the export's
    // message when it failed.
    static bool SaveTrueType(TFontContainer& aFont, const QString& aPath, QString& aMessage);

    QString TtfPath, WoffPath, Woff2Path, PreviewPath;
    QByteArray Preview;

private:
    std::unique_ptr<TFontContainer> fFont;
};

} // namespace vellumite::testing
