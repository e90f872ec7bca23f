#pragma once
// Small font documents for the tests of the font-wide figures and the metrics
// commands: a font with a default master and no glyphs, glyphs of rectangles (ink box
// and point box alike) or of one curve (whose control point lies outside the ink), and
// a second master on a weight axis.

#include <QString>

#include <initializer_list>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_kinds.h"
#include "glyph/outline_elements.h"

namespace vellumite::testing {

struct TFiguresFont {
    TFontContainer Font;

    explicit TFiguresFont(int32_t aUnitsPerEm = 1000, bool aIsSymbol = false)
    {
        Font.Init(aIsSymbol, 0);
        Font.BeginUpdate();
        Font.ClearAll();
        Font.ForceDefaultInstance();
        Font.EndUpdate(false);
        Font.GlobalMetrics().SetUnitsPerEm(aUnitsPerEm);
    }

    TFontMaster* Default() const { return Font.FontMasters()->DefaultMaster(); }

    // A glyph with an empty default-master layer of advance aWidth, mapped to the code points.
    TGlyphContainer* Add(const QString& aName, double aWidth, std::initializer_list<int32_t> aCodepoints = {})
    {
        Font.BeginUpdate();
        TGlyphContainer* g = Font.AddGlyph();
        g->SetName(aName);
        g->DefaultMetrics()->InitAW(aWidth);
        for (int32_t cp : aCodepoints) Font.AddCharacter(cp, g->GlyphIndex());
        Font.EndUpdate(false);
        return g;
    }

    // A rectangle from (aLeft, aBottom) to (aRight, aTop) added to the glyph's layer at aMaster
    // (its default master layer without one).
    static void AddRect(TGlyphContainer& aGlyph, double aLeft, double aBottom, double aRight, double aTop,
                        TFontMaster* aMaster = nullptr)
    {
        TContour& c = Layer(aGlyph, aMaster)->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
        c.AddNewPointDouble(aLeft, aBottom, true);
        c.AddNewPointDouble(aLeft, aTop, true);
        c.AddNewPointDouble(aRight, aTop, true);
        c.AddNewPointDouble(aRight, aBottom, true);
    }

    // An arch from (aLeft, 0) to (aRight, 0) whose control point is at height aControl:
    // the ink rises to half of it.
    static void AddArch(TGlyphContainer& aGlyph, double aLeft, double aRight, double aControl)
    {
        TContour& c = Layer(aGlyph, nullptr)->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
        c.AddNewPointDouble(aLeft, 0, true);
        c.AddNewPointDouble((aLeft + aRight) / 2, aControl, false);
        c.AddNewPointDouble(aRight, 0, true);
    }

    TGlyphContainer* AddBox(const QString& aName, double aWidth, double aLeft, double aBottom, double aRight,
                            double aTop, std::initializer_list<int32_t> aCodepoints = {})
    {
        TGlyphContainer* g = Add(aName, aWidth, aCodepoints);
        AddRect(*g, aLeft, aBottom, aRight, aTop);
        return g;
    }

    static TGlyphLayerMaster* Layer(TGlyphContainer& aGlyph, TFontMaster* aMaster)
    {
        return aMaster ? aGlyph.Layers().ForceMaster(aMaster, false) : aGlyph.Layers().DefaultMaster();
    }

    // A weight axis (400..900) on first use, and a master at its maximum.
    TFontMaster* AddBoldMaster(TLayerType aType = ltPrimaryMaster)
    {
        if (Font.VariationAxes().Used() == 0) {
            TVariationAxis* axis = Font.VariationAxes().AddVariationAxis(-1);
            axis->InitByTag(QStringLiteral("wght"));
            axis->minValue = 400;
            axis->defaultValue = 400;
            axis->maxValue = 900;
            Font.FontMasters()->AddVariationAxis(0);
            Font.VarInstances().AddVariationAxis(0);
        }
        TVarTuple tuple{1};
        TFontMaster* master = Font.FontMasters()->ForceMaster(tuple, false);
        master->SetLayerType(aType);
        return master;
    }
};

} // namespace vellumite::testing
