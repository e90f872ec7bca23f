/*
 * Lets the user choose a spacing factor and a digit width and shows their effect on a short text.
 * Initialize loads the controls and draws the first picture, DrawPreview redraws from the
 * controls, and Finalize writes them back to the settings. For a picture, the text is shaped once
 * into a run of glyphs and drawn with the font's kerning. The same glyphs then get the optical
 * distances in place of the kerning, are laid out again lower down and are drawn into the same
 * bitmap. One optical engine serves the form for its whole life and is set up anew for each
 * picture.
 */
#include "app/adjust_metrics_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

#include "app/application_settings.h"
#include "app/form_helpers.h"
#include "app/preview_frame.h"
#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "glyph/layer_kinds.h"
#include "glyph/outline_drawing.h"
#include "layout/feature_set.h"
#include "layoutio/glyph_run.h"
#include "layoutio/preview_text.h"
#include "layoutio/shaping_driver.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

constexpr int kHelpContext = 1185;
constexpr int kPreviewWidth = 440;
constexpr int kPreviewHeight = 124;

// The global settings may be null too, so callers test the result.
TAppSettings* SettingsOr(TAppSettings* aSettings) { return aSettings ? aSettings : AppSettings; }

// One glyph of the preview text, placed by the line layout.
class TPreviewGlyph final : public TDrawableGlyph {
public:
    // The key by which the second line asks the engine for a pair.
    int32_t CodePoint = 0;
    // Borrowed from the font, which must outlive the run.
    TGlyphLayerMaster* Layer = nullptr;
    int32_t Advance = 0;
    // Font units added to Advance: the kerning for the first line, the optical correction for the
    // second.
    int32_t Extra = 0;
    int32_t Segment = 0;
    // In bitmap pixels; meaningful once Layout has run.
    TPointF Position;

    bool IsNewLine() const override { return false; }
    int32_t GetAdvanceWidth() const override { return Advance; }
    int32_t XAdvance() const override { return Extra; }
    bool ActsAsMark() const override { return false; }
    TPointF GetGlyphDrawPos() const override { return Position; }
    TDrawableLayer* GetLayer() const override { return Layer; }
};

// The preview text shaped with the font's kerning features: one glyph of the measured
// master per glyph of the shaped run, with the change of advance the kerning gave it and
// the number of its script segment.
class TPreviewRun final : public TDrawableGlyphRun, public TDrawableSegment {
public:
    TPreviewRun(TFontContainer& aFont, TBaseLayer* aLayer, const QString& aText, const TOpenTypeFeatureTagRecList& aFeatures)
        : fLayer(aLayer) {
        // The shaped run is temporary. What drawing needs is copied out of it, so the glyphs kept
        // here do not refer to it.
        TGlyphRun shaped(&aFont);
        TPreviewText(shaped).AddString(aText, aLayer);
        shaped.Prepare();
        TFeatureSetShaper shaper(FeatureSetOf(aFont));
        for (int32_t s = 0; s < shaped.Count(); ++s) {
            TScriptSegment& segment = *shaped.Items(s);
            std::vector<TTag> tags;
            for (int32_t i = 0; i < aFeatures.Count(); ++i) tags.push_back(aFeatures.Items(i));
            shaper.ApplyToRun(segment, tags, 0, false);
            for (int32_t i = 0; i < segment.Count(); ++i) {
                const TGlyphPositioning& record = *segment.Items(i);
                TGlyphLayerMaster* layer = record.fGlyph ? record.fGlyph->Layers().DefaultMaster() : nullptr;
                // Records without a glyph or a default master, and line breaks, are left out, so
                // two neighbours in fGlyphs need not have been neighbours in the text.
                if (!layer || record.IsNewLine()) continue;
                TPreviewGlyph item;
                item.CodePoint = record.fOriginalCodepoint;
                item.Layer = layer;
                item.Advance = layer->Metrics().IntValueAW();
                item.Extra = record.fXAdvance;
                item.Segment = s;
                fGlyphs.push_back(item);
            }
        }
    }
    // Places the glyphs from aOrigin's x on the baseline aBaseline, at aScale.
    void Layout(double aX, double aBaseline, double aScale) {
        // Each step is in font units times the scale: an advance of 600 with an extra of -40 at
        // scale 0.04 moves x by 22.4 pixels. The sum stays in double and is narrowed per glyph, so
        // rounding errors do not pile up along the line.
        for (TPreviewGlyph& g : fGlyphs) {
            g.Position = TPointF{float(aX), float(aBaseline)};
            aX += (g.Advance + g.Extra) * aScale;
        }
    }
    // Writable so that Extra can be replaced; Layout must run again before the change shows in the
    // positions.
    std::vector<TPreviewGlyph>& Glyphs() { return fGlyphs; }

    bool Underline() const override { return false; }
    bool Strikethrough() const override { return false; }
    int32_t SegmentCount() const override { return 1; }
    // The run serves as its own single segment, whatever the index. The script segments matter for
    // pairing neighbours, not for drawing, as each glyph already has its position.
    const TDrawableSegment& Segment(int32_t) const override { return *this; }
    TBaseLayer* Layer() const override { return fLayer; }
    int32_t UnderlineThickness() const override { return 0; }
    int32_t UnderlinePosition() const override { return 0; }
    int32_t StrikethroughSize() const override { return 0; }
    int32_t StrikethroughPosition() const override { return 0; }
    int32_t GlyphCount() const override { return int32_t(fGlyphs.size()); }
    const TDrawableGlyph& Glyph(int32_t aIndex) const override { return fGlyphs[size_t(aIndex)]; }

private:
    TBaseLayer* fLayer;
    std::vector<TPreviewGlyph> fGlyphs;
};

} // namespace

TAdjustMetricsForm::TAdjustMetricsForm(QWidget* AOwner, TFontContainer* aFontContainer, TBaseLayer* aLayer)
    : QDialog(AOwner),
      fFontContainer(aFontContainer),
      fLayer(aLayer),
      fOpticalMetrics(std::make_unique<TOpticalMetrics>(aFontContainer, aLayer)) {
    fFeatureTags.AddKernFeature();
    setWindowTitle(QStringLiteral("Adjust Metrics"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ApplyFormFont(this);

    seOpticalFactor = new QSpinBox(this);
    // The spin box also clamps values set by code, so a stored factor of 60 shows as 50.
    seOpticalFactor->setRange(0, 50);
    seOpticalFactor->setValue(10);
    auto* factorLabel = new QLabel(QStringLiteral("Glyph spacing &factor (usually between 20 and 30)"), this);
    factorLabel->setBuddy(seOpticalFactor);
    cbFigures = new QComboBox(this);
    cbFigures->addItems({QStringLiteral("Tabular figures"), QStringLiteral("Proportional figures")});
    cbFigures->setCurrentIndex(0);
    auto* figuresLabel = new QLabel(QStringLiteral("Set character width for &digits as"), this);
    figuresLabel->setBuddy(cbFigures);

    auto* group = new QGroupBox(QStringLiteral(" Preview "), this);
    imPreview = new QLabel(group);
    const int ppi = FormPPI(this);
    // At 96 dots per inch this is 440 by 124 pixels, at 144 it is 660 by 186. DrawPreview makes
    // its bitmap in the label's size, so the picture is shown unstretched.
    imPreview->setFixedSize(ScaleFrom96(kPreviewWidth, ppi), ScaleFrom96(kPreviewHeight, ppi));
    imPreview->setScaledContents(true);
    edPreview = new QLineEdit(QStringLiteral("Preview Text"), group);
    // Cuts a longer text from the settings as well as typed input.
    edPreview->setMaxLength(20);
    auto* textLabel = new QLabel(QStringLiteral("&Preview Text:"), group);
    textLabel->setBuddy(edPreview);
    btnUpdatePreview = new QPushButton(QStringLiteral("Update"), group);
    lblPreviewInfo = new QLabel(QStringLiteral("Preview based on glyph spacing factor 20"), group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(imPreview);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(textLabel);
    textRow->addWidget(edPreview, 1);
    textRow->addWidget(btnUpdatePreview);
    groupLayout->addLayout(textRow);
    groupLayout->addWidget(lblPreviewInfo);

    auto* explanation = new QLabel(QStringLiteral("In the preview, the first line shows the current metrics, while the "
                                                  "second line is a rough preview based on the provided spacing factor."),
                                   this);
    explanation->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(kHelpContext); });
    connect(btnUpdatePreview, &QPushButton::clicked, this, [this] { DrawPreview(); });

    auto* settings = new QGridLayout;
    settings->addWidget(factorLabel, 0, 0);
    settings->addWidget(seOpticalFactor, 0, 1);
    settings->addWidget(figuresLabel, 1, 0);
    settings->addWidget(cbFigures, 1, 1);
    auto* layout = new QVBoxLayout(this);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(settings);
    layout->addWidget(group);
    layout->addWidget(explanation);
    layout->addWidget(buttons);
}

// Defined here, where TOpticalMetrics is complete; the header just declares it, and unique_ptr
// needs the full type to delete it.
TAdjustMetricsForm::~TAdjustMetricsForm() = default;

void TAdjustMetricsForm::Initialize(TAppSettings* aSettings) {
    if (TAppSettings* settings = SettingsOr(aSettings)) {
        seOpticalFactor->setValue(settings->AutoMetricsOpticalFactor);
        // A stored value other than 1 selects tabular figures, so a stray number cannot leave the
        // box without a selection.
        cbFigures->setCurrentIndex(settings->AutoMetricsOpticalFigures == 1 ? 1 : 0);
        edPreview->setText(settings->AutoMetricsOpticalPreview);
    }
    // Drawn even when there are no settings, from the values the constructor gave the controls.
    DrawPreview();
}

void TAdjustMetricsForm::Finalize(TAppSettings* aSettings) {
    TAppSettings* settings = SettingsOr(aSettings);
    if (!settings) return;
    settings->AutoMetricsOpticalFactor = seOpticalFactor->value();
    settings->AutoMetricsOpticalFigures = cbFigures->currentIndex();
    settings->AutoMetricsOpticalPreview = edPreview->text();
}

void TAdjustMetricsForm::DrawPreview() {
    const int32_t factor = seOpticalFactor->value();
    lblPreviewInfo->setText(QStringLiteral("Preview based on glyph spacing factor ") + QString::number(factor));
    const int ppi = FormPPI(this);
    TOutlineDrawOptions options;
    options.InitEx(ppi);
    options.DrawLine = false;
    options.PenWidth = 1;
    TDrawColors colors;
    InitDrawColors(colors);
    QString text = edPreview->text();
    // A blank text would give an empty picture. The substitute is used for drawing alone; the edit
    // field, and so what Finalize stores, stays blank.
    if (text.trimmed().isEmpty()) text = QStringLiteral("Preview Text");

    TOpticalMetrics& metrics = *fOpticalMetrics;
    metrics.SetRasterHeight(100);
    // A factor of 20 gives 0.22 here, while the next call takes the plain 20.
    metrics.SetUpemPerc(factor / 100.0 * 1.1);
    metrics.SetFaultFactor1(factor);
    metrics.SetFigures(cbFigures->currentIndex());
    // Comes after the new values and before the first pair is asked for, so that the second line
    // is worked out for the present choices.
    metrics.Clear();

    // Already scaled for the screen, which is why the scale below uses a fixed 96 and not ppi;
    // otherwise the resolution would count twice.
    const int32_t size = ScaleFrom96(28, ppi);
    TBitmap32 bitmap(imPreview->width(), imPreview->height());
    const QColor window = palette().color(QPalette::Base);
    bitmap.Clear(Color32(uint8_t(window.red()), uint8_t(window.green()), uint8_t(window.blue())));
    const int32_t upm = std::max(1, fFontContainer->GlobalMetrics().UnitsPerEm());
    const TFontMaster* master = fFontContainer->FontMasters()->DefaultMaster();
    // Without a master the whole em is taken to stand above the baseline.
    const int32_t ascent = master ? master->Metrics().WinAscent() : upm;
    // The clipping descent is kept below the baseline as a negative figure.
    const int32_t descent = master ? std::max(0, -master->Metrics().WinDescent()) : 0;
    // The second line begins a quarter of the ascent below the first, and clear of its
    // descenders (a tenth of a line apart). A font whose two lines with their
    // descenders are higher than the picture inside its margins of 12 pixels is drawn
    // smaller, so that the second line's descenders are not cut off.
    const double pitch = std::max(ascent * 1.25, (double(ascent) + descent) * 1.1);
    // With an ascent of 900 and a descent of 250, the pitch is the larger of 1125 and 1265, and
    // the height is 900 + 1265 + 250 = 2415. The lower limit of 1 prevents a division by zero when
    // the metrics are zero.
    const double linesHeight = std::max(1.0, ascent + pitch + descent);
    // For those figures, 1000 units per em and a picture 124 pixels high, the wanted scale is 28 *
    // 96 / 72000 = 0.0373 and the limit is 100 / 2415 = 0.0414, so the wanted one is used.
    const double scale = std::min(size * 96.0 / (upm * 72.0), (bitmap.Height() - 24) / linesHeight);

    // The first line as the font sets it, its kerning included.
    TPreviewRun run(*fFontContainer, fLayer, text, fFeatureTags);
    run.Layout(16, 12 + ascent * scale, scale);
    DrawGlyphRunOnBitmap(bitmap, run, nullptr, scale, options, colors);

    // The second line: without the font's kerning, every neighbour pair of a segment at
    // the optical distance the engine finds.
    std::vector<TPreviewGlyph>& glyphs = run.Glyphs();
    for (TPreviewGlyph& g : glyphs) g.Extra = 0;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty run.
    for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
        if (glyphs[i].Segment != glyphs[i + 1].Segment) continue;
        const TKernPair* pair = metrics.KernValueOfChars(glyphs[i].CodePoint, glyphs[i + 1].CodePoint);
        // A pair the engine has no answer for keeps its plain advance widths.
        if (!pair || !pair->Found) continue;
        // The side bearings already separate the two outlines, so they are taken off the wanted
        // distance. With a distance of 80, a right bearing of 50 and a left one of 60, Extra is
        // -30, and the gap becomes 50 + 60 - 30 = 80.
        glyphs[i].Extra += pair->Value - glyphs[i].Layer->Metrics().IntValueRSB() -
                           glyphs[i + 1].Layer->Metrics().IntValueLSB();
    }
    // Rounded to a whole pixel: a pitch of 1265 at 0.0373 is about 47, so the second line's top is
    // at 59.
    const double secondTop = double(Round(pitch * scale) + 12);
    run.Layout(16, secondTop + ascent * scale, scale);
    DrawGlyphRunOnBitmap(bitmap, run, nullptr, scale, options, colors);

    fPreview = PageImageOf(bitmap);
    {
        // A flat raised edge along the top.
        QPainter painter(&fPreview);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 0, fPreview.width() - 1, 0);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 1, fPreview.width() - 1, 1);
    }
    // The painter ended with the block above, so the image is complete when it is copied into the
    // pixmap.
    imPreview->setPixmap(QPixmap::fromImage(fPreview));
    // Paints at once instead of waiting for the event loop.
    imPreview->repaint();
}

} // namespace vellumite
