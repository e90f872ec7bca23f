#pragma once
// A panel that paints only its bevels and border unless PaintThePanel is set, and
// never has its background erased, so the controls drawn on it do not flicker.

#include <QColor>
#include <QWidget>

namespace vellumite {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TQzkPanel : public QWidget {
    Q_OBJECT
public:
    explicit TQzkPanel(QWidget* parent = nullptr);

    bool PaintThePanel() const { return FPaintThePanel; }
    void SetPaintThePanel(bool Value);

    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;
    QColor Color = QColor(0xF0, 0xF0, 0xF0);
    QString Caption;
    TAlignment Alignment = taCenter;
    bool DesignMode = false;

    // Draws the panel into a painter over the whole client rectangle.
    void Paint(class QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateErase();
    bool FPaintThePanel = false;
};

} // namespace vellumite
