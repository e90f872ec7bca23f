#pragma once
// The template preview: one page of the chosen template on its paper, drawn by the
// same routine that prints and saves it, with zoom (10 to 400 percent, or fitted to
// the width or to the whole page) and scrolling. Ctrl+0 shows the page at 100 percent,
// Ctrl+plus and Ctrl+minus zoom in and out by a step.

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>

#include "app/template_drawing.h"

namespace vellumite {

class TPackedPage;

// How the zoom is chosen (the ordinals are the ones the settings keep).
enum TZoomState : int32_t {
    zsZoomOther = 0,
    zsZoomToWidth = 1,
    zsZoomToFit = 2,
};

// The zoom that a zoom box's text asks for: the text without one trailing "%" as a
// whole number, else the current zoom.
int32_t ZoomFromText(const QString& text, int32_t current);

class TTemplatePreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int32_t MinZoom = 10;
    static constexpr int32_t MaxZoom = 400;
    static constexpr int32_t ZoomStep = 25;

    explicit TTemplatePreview(QWidget* parent = nullptr);

    // What the page shows: page p of n of the source's template (none: blank paper).
    // The template must stay alive while it is shown.
    void SetPage(const TTemplatePageSource& source, int32_t p, int32_t n);
    const TTemplatePageSource& Source() const { return fSource; }
    // A picture of a filled-in page instead of the template: drawn into the whole
    // paper, scaled proportionally and centred. A null picture shows the template
    // (or blank paper) again.
    // The picture kept is never larger than the paper at the highest zoom: a page of
    // 12,000 by 12,000 pixels is not held twice at full size while it is shown.
    void SetPageImage(const QImage& image);
    // The same from the page itself, read in place without a full-size copy.
    void SetPageImage(const TBitmap32& page);
    // The same from a packed page, unpacked only for as long as it is reduced.
    void SetPageImage(const TPackedPage& page);
    const QImage& PageImage() const { return fPageImage; }
    int32_t Page() const { return fPage; }
    int32_t PageCount() const { return fPageCount; }

    // The paper in hundredths of a millimetre: Letter until a print chooses another.
    int32_t PaperWidth() const { return fPaperWidth; }
    int32_t PaperHeight() const { return fPaperHeight; }
    void SetPaperSize(int32_t width, int32_t height);

    // The zoom in percent; setting it (kept within 10 to 400) leaves the fit states.
    int32_t Zoom() const { return fZoom; }
    void SetZoom(int32_t percent);
    TZoomState ZoomState() const { return fZoomState; }
    void SetZoomState(TZoomState state);

    // Set while the page is printed or saved: the commands that draw wait for it.
    bool Busy() const { return fBusy; }
    void SetBusy(bool busy) { fBusy = busy; }

    // The page's place in the viewport, in pixels.
    QRect PageRect() const;

Q_SIGNALS:
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Screen pixels per inch of paper at 100 percent.
    double ScreenDpi() const;
    QSize PageSizeAt(int32_t percent) const;
    // True (and told) when the zoom changed.
    bool ApplyZoom(int32_t percent);
    bool FitZoom();
    void UpdateScrollBars();

    // The largest picture the view can show: the paper at the highest zoom, in device
    // pixels.
    QSize LargestPageImage() const;

    TTemplatePageSource fSource;
    QImage fPageImage;
    // The picture at the size last drawn, averaged over every page pixel under each
    // screen pixel: drawing a large picture small with the painter's smoothing samples
    // a few of them only, and lines one pixel thin fall between.
    QImage fShownImage;
    int32_t fPage = 0;
    int32_t fPageCount = 0;
    int32_t fPaperWidth = kLetterWidth;
    int32_t fPaperHeight = kLetterHeight;
    int32_t fZoom = 100;
    TZoomState fZoomState = zsZoomOther;
    bool fBusy = false;
};

} // namespace vellumite
