#include "font_generation_run.h"

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <chrono>
#include <optional>

#include "font/font_container.h"
#include "generator/template_to_font_worker.h"
#include "io/font_export_threads.h"
#include "platform/datetime.h"
#include "platform/threads.h"

namespace vellumite::testing {

namespace {

constexpr uint32_t kWaitBoundMs = 900000;  // a bound against hanging, never a claim about speed

// Runs an export worker to its end; the progress thread's reports run on this thread
// while it waits.
bool RunExport(TAbstractFontExportThread& aThread, QString& aMessage) {
    TProgressThreadState state = tfError;
    aThread.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState aState, const QString& aText) {
        state = aState;
        aMessage = aText;
    });
    aThread.Start();
    if (!aThread.WaitFor(kWaitBoundMs)) {
        aMessage = QStringLiteral("the export did not end");
        return false;
    }
    return state == tfCompleted;
}

} // namespace

TFontGenerationRun::TFontGenerationRun() = default;
TFontGenerationRun::~TFontGenerationRun() = default;

int32_t TFontGenerationRun::GlyphCount() const { return fFont ? fFont->GlyphCount() : 0; }

bool TFontGenerationRun::Generate(const TGenerationRequest& aRequest, TDateTime aDate) {
    fFont = std::make_unique<TFontContainer>();
    fFont->Init(aRequest.IsSymbol, 0);
    TScopedClock clock([aDate] { return aDate; });
    TScopedPause noPause([](uint32_t) {});
    // Every progress report is due: the tick count is the real one, and on the
    // worker's thread it moves on by a second once a report has been passed on (after
    // the reading that stamps the report). A clock that jumped on every reading would
    // also cut short the time budgets of the outline operations.
    std::atomic<uint32_t> workerThread{0};
    std::atomic<bool> stamping{false};
    std::atomic<uint64_t> skipped{0};
    std::optional<TScopedTickSource> tickSource;
    if (EveryReportDue) tickSource.emplace([&] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const uint64_t ticks = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        if (GetCurrentThreadId() != workerThread.load() || !stamping.exchange(false)) return ticks + skipped.load();
        const uint64_t stamp = ticks + skipped.load();
        skipped += 1000;
        return stamp;
    });
    TTemplateToFontThread worker(fFont.get(), aRequest.Template, aRequest.Image, aRequest.Names, aRequest.FontName,
                                 aRequest.Style, aRequest.Copyright);
    worker.SetOnError([this](TTemplateToFontThread*, int32_t aCode, int32_t aPage, const QString& aMessage) {
        Errors.push_back({aCode, aPage, aMessage});
    });
    QElapsedTimer started;
    started.start();
    worker.SetOnProgress([&](TTemplateToFontThread*, const QString& aMessage, int32_t aCurrent, int32_t) {
        ProgressMessages << aMessage;
        ProgressValues.push_back(aCurrent);
        ProgressTimes.push_back(started.elapsed());
        workerThread = worker.ThreadId();
        stamping = true;
    });
    if (OnCellContent)
        worker.SetOnCellContent([this](TTemplateToFontThread*, const TBitmap32& aCell) { OnCellContent(aCell); });
    worker.SetOnFinished([this](TTemplateToFontThread*) { ++Finished; });
    worker.Start();
    if (!worker.WaitFor(kWaitBoundMs)) return false;
    InkThreshold = worker.Threshold;
    return true;
}

bool TFontGenerationRun::SaveTrueType(TFontContainer& aFont, const QString& aPath, QString& aMessage) {
    return RunExport(*NewFontFileExportThread(&aFont, aPath, false), aMessage);
}

bool TFontGenerationRun::Save(const QString& aFolder, QString& aMessage) {
    if (!fFont) return false;
    TtfPath = aFolder + QStringLiteral("/generated.ttf");
    WoffPath = aFolder + QStringLiteral("/generated.woff");
    Woff2Path = aFolder + QStringLiteral("/generated.woff2");
    PreviewPath = aFolder + QStringLiteral("/preview.ttf");
    if (!RunExport(*NewFontFileExportThread(fFont.get(), TtfPath, false), aMessage)) return false;
    if (!RunExport(*NewWebFontExportThread(fFont.get(), WoffPath, false), aMessage)) return false;
    if (!RunExport(*NewWebFontExportThread(fFont.get(), Woff2Path, false), aMessage)) return false;
    auto preview = NewPreviewExportThread(fFont.get(), QStringLiteral("Vellumite Preview"), false);
    if (!RunExport(*preview, aMessage)) return false;
    Preview = preview->Stream().Bytes();
    QFile out(PreviewPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(Preview) != Preview.size()) {
        aMessage = QStringLiteral("cannot write ") + PreviewPath;
        return false;
    }
    return true;
}

} // namespace vellumite::testing
