#pragma once
// TBitmapToContours: traces the image of one handwritten character into closed
// quadratic contours in font units. The image is thresholded into ink and paper,
// optionally smoothed and grown or shrunk, every ink region and hole is followed
// along pixel corners, the corners that must stay on-curve are marked, quadratic
// curves are fitted through the pixel staircase (traced_curve_fitting.h), redundant
// points are removed and the points are scaled, flipped (y up) and moved into the
// glyph's coordinate system.
//
// The tracer is a plain object: the generation worker runs it on its own thread
// with ExecuteWithoutMultiThreadingEx. TBitmapToContoursThread runs it as a worker
// thread of its own, with both callbacks brought to the main thread.

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "foundation/thread_ex.h"

namespace vellumite {

class TTracingGrid;
class TOutlineContours;

// A point of a traced pixel outline: a pixel corner (y down) that is always on the
// outline. IsOncurve marks an anchor that curve fitting keeps as an on-curve point.
struct TAdvancedTrueTypePoint {
    TCoordinatePoint Coordinate;
    bool OnCurve = true;
    bool IsOncurve = false;
};
using TTracedContour = std::vector<TAdvancedTrueTypePoint>;
using TTracedContours = std::vector<TTracedContour>;

using TNotifyBitmapToContoursEvent = std::function<void(const QString& Action, int32_t Progress)>;
// The list is freed right after the call: the handler copies what it keeps.
using TFinishedGeneratingContours = std::function<void(void* Sender, TOutlineContours& TheConvertedBitmapContourList)>;

class TBitmapToContours {
public:
    TBitmapToContours();
    virtual ~TBitmapToContours();
    TBitmapToContours(const TBitmapToContours&) = delete;
    TBitmapToContours& operator=(const TBitmapToContours&) = delete;

    // Traces aSourceBitmap as it is (no resizing) on the calling thread; the result
    // event fires before the call returns unless the run was stopped or failed.
    void ExecuteWithoutMultiThreadingEx(const QImage& TheSourceBitmap);
    // Traces ConversionBitmapOrg resized by Resize.
    void ExecuteWithoutMultiThreading();
    // The ink after thresholding, smoothing and growing or shrinking, at Resize
    // scale: ink opaque black, all else opaque white. Nothing is traced.
    const QImage& PreviewContours();

    // Asks a run to stop at its next step; a stopped run fires no result event.
    void Terminate() { fTerminated = true; }
    bool Terminated() const { return fTerminated.load(); }

    // The image of the threaded run and of the preview; the caller fills it.
    QImage& ConversionBitmapOrg() { return FConversionBitmapOrg; }
    const TNotifyBitmapToContoursEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TNotifyBitmapToContoursEvent aValue) { FOnProgress = std::move(aValue); }
    const TFinishedGeneratingContours& FinishedGeneratingContours() const { return FFinishedGeneratingContours; }
    void SetFinishedGeneratingContours(TFinishedGeneratingContours aValue) {
        FFinishedGeneratingContours = std::move(aValue);
    }
    uint8_t Threshold() const { return FThreshold; }
    void SetThreshold(uint8_t aValue) { FThreshold = aValue; }
    int32_t Erode() const { return FErode; }
    void SetErode(int32_t aValue) { FErode = aValue; }
    int32_t MinimumPointsInCountour() const { return FMinimumPointsInCountour; }
    void SetMinimumPointsInCountour(int32_t aValue) { FMinimumPointsInCountour = aValue; }
    int32_t MaximumPointsInCountour() const { return FMaximumPointsInCountour; }
    void SetMaximumPointsInCountour(int32_t aValue) { FMaximumPointsInCountour = aValue; }
    bool InvertBitmap() const { return FInvertBitmap; }
    void SetInvertBitmap(bool aValue) { FInvertBitmap = aValue; }
    // Ink box of the last result, scaled, in image orientation (y down).
    const TDoubleRect& CountoursBoundingRectangle() const { return FCountoursBoundingRectangle; }
    TBitmapPositionType BitmapPositionType() const { return FBitmapPositionType; }
    void SetBitmapPositionType(TBitmapPositionType aValue) { FBitmapPositionType = aValue; }
    TBitmapPositionOrigin BitmapPositionOrigin() const { return FBitmapPositionOrigin; }
    void SetBitmapPositionOrigin(TBitmapPositionOrigin aValue) { FBitmapPositionOrigin = aValue; }
    const TPoint& GlyphPosition() const { return FGlyphPosition; }
    void SetGlyphPosition(const TPoint& aValue) { FGlyphPosition = aValue; }
    double Multiplier() const { return FMultiplier; }
    void SetMultiplier(double aValue) { FMultiplier = aValue; }
    int32_t SmoothFilter() const { return FSmoothFilter; }
    void SetSmoothFilter(int32_t aValue) { FSmoothFilter = aValue; }
    bool PixelTrace() const { return FPixelTrace; }
    void SetPixelTrace(bool aValue) { FPixelTrace = aValue; }
    double Resize() const { return fResize; }
    void SetResize(double aValue) { fResize = aValue; }

    // The text and value of the last progress report.
    QString ProgressAction;
    int32_t ProgressValue = 0;

protected:
    // Passes a report on when it differs from the last one and the run goes on.
    virtual void DoProgress(const QString& aAction, int32_t aValue);
    // Hands the result to FinishedGeneratingContours.
    virtual void DoFinished(TOutlineContours& aContours);

private:
    friend class TBitmapToContoursThread;

    // Steps 2 to 4 on aBitmap into the working grid; false when stopped.
    bool PrepareGrid(const QImage& aBitmap);
    // The whole run on aBitmap; false when stopped.
    bool Trace(const QImage& aBitmap);
    void MarkCorners();
    void FollowContours(TTracedContours& aContours);
    void CalculateGlyphCoordinates(TOutlineContours& aContours);
    // Resizes ConversionBitmapOrg by Resize into TheSourceBitmap2; false when
    // there is nothing to trace.
    bool ResizeSource();

    std::unique_ptr<TOutlineContours> TheContourList;
    std::unique_ptr<TTracingGrid> TheDynamicIntegerArray;  // the working raster of a run
    QImage TheSourceBitmap2;
    QImage ThePreviewBitmap2;
    QImage FConversionBitmapOrg;
    bool FInvertBitmap = false;
    uint8_t FThreshold = 128;
    int32_t FMinimumPointsInCountour = 10;
    int32_t FErode = 0;
    TNotifyBitmapToContoursEvent FOnProgress;
    TDoubleRect FCountoursBoundingRectangle{};
    TFinishedGeneratingContours FFinishedGeneratingContours;
    TBitmapPositionType FBitmapPositionType = bptImage;
    TBitmapPositionOrigin FBitmapPositionOrigin = bpoLeftTop;
    TPoint FGlyphPosition{0, 0};
    double FMultiplier = 0;
    int32_t FSmoothFilter = 0;
    bool FPixelTrace = false;
    int32_t FMaximumPointsInCountour = 100000;
    int32_t FSourceWidth = 0;
    int32_t FSourceHeight = 0;
    double fResize = 0;
    std::atomic<bool> fTerminated{false};
};

// Runs a tracer as a worker thread of its own: it reports "Start Generating", 0,
// traces ConversionBitmapOrg at Resize scale, and brings the progress and result
// callbacks to the main thread. The result event fires even when there was
// nothing to trace.
class TBitmapToContoursThread : public TThreadEx {
public:
    explicit TBitmapToContoursThread(bool aSuspended = true);
    ~TBitmapToContoursThread() override;
    TBitmapToContours& Tracer() { return *fTracer; }

protected:
    void Execute() override;
    void SignalTerminate() override;

private:
    std::unique_ptr<TBitmapToContours> fTracer;
};

} // namespace vellumite
