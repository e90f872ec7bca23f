#pragma once
// Variable font documents for the design-space tests: axes with ranges, masters and
// named instances at given design locations, glyphs with outlines on their masters,
// and a layout model that records what the document asks of it and holds feature
// variation conditions.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

#include "font/feature_set_factory.h"
#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"

namespace vellumite::testing {

// A used axis appended to the font, with its user range.
inline TVariationAxis* AddAxis(TFontContainer& aFont, const char* aTag, double aMin, double aDef, double aMax,
                               bool aGlobal = false)
{
    TVariationAxis* axis = aFont.AddVariationAxis(-1, aGlobal);
    axis->InitByTag(QString::fromLatin1(aTag));
    axis->minValue = aMin;
    axis->defaultValue = aDef;
    axis->maxValue = aMax;
    return axis;
}

// Moves the default master and the instance there to the axes' default location.
inline void PlaceDefaultMaster(TFontContainer& aFont)
{
    TVarInstance* instance = aFont.GetDefaultVarInstance();
    TVarCoordinates defaults;
    aFont.VariationAxes().DefaultCoordinates(defaults);
    aFont.FontMasters()->DefaultMaster()->SetCoordinates(defaults);
    instance->Coordinates().Assign(defaults);
}

inline TVarCoordinates Location(std::initializer_list<float> aValues)
{
    TVarCoordinates c;
    for (float v : aValues) c.Add(v);
    return c;
}

inline QList<float> Values(const TVarCoordinates& aCoordinates)
{
    QList<float> result;
    for (float v : aCoordinates) result << v;
    return result;
}

// A master at a design location, named.
inline TFontMaster* AddMasterAt(TFontContainer& aFont, std::initializer_list<float> aLocation, const QString& aName)
{
    TFontMaster* master = aFont.FontMasters()->AddMaster();
    master->SetCoordinates(Location(aLocation));
    master->SetName(aName);
    return master;
}

// A named instance at a design location, exported.
inline TVarInstance* AddInstanceAt(TFontContainer& aFont, std::initializer_list<float> aLocation,
                                   const QString& aStyleName, bool aInclude = true)
{
    TVarInstance* instance = aFont.AddVarInstance();
    instance->Coordinates().Assign(Location(aLocation));
    instance->StyleName().SetDefaultName(aStyleName);
    instance->SetInclude(aInclude);
    return instance;
}

// The font's master locations, in list order.
inline QList<QList<float>> MasterLocations(const TFontContainer& aFont)
{
    QList<QList<float>> result;
    for (const auto& m : *aFont.FontMasters()) result << Values(m->Coordinates());
    return result;
}

inline QStringList InstanceNames(const TFontContainer& aFont)
{
    QStringList result;
    for (const auto& i : aFont.VarInstances()) result << i->StyleName().DefaultName();
    return result;
}

// A glyph with a box outline on the given master.
inline TGlyphContainer* AddBoxGlyph(TFontContainer& aFont, const QString& aName, int32_t aCodePoint,
                                    TFontMaster* aMaster, int32_t aWidth)
{
    TGlyphContainer* glyph = aFont.AddGlyph();
    glyph->SetName(aName);
    if (aCodePoint >= 0) aFont.AddCharacter(aCodePoint, glyph->GlyphIndex());
    glyph->Layers().ForceMaster(aMaster, false)->AddMissingGlyphOutlines(aWidth, 700, 40, 50);
    return glyph;
}

// A layout model that logs the design-space calls it gets and holds conditions.
class TDesignSpaceFeatureSet : public TCustomFontFeatureSet {
public:
    TDesignSpaceFeatureSet(TFontContainer* aOwner, QStringList& aLog) : TCustomFontFeatureSet(aOwner), fLog(aLog) {}

    void DeleteMaster(const TFontMaster* aMaster) override { fLog << "delete master " + aMaster->GetName(); }
    void DeleteVarLayers() override { fLog << QStringLiteral("delete var layers"); }
    void ForceDefault(TFontMaster* aMaster) override { fLog << "force default " + aMaster->GetName(); }
    void ForceIntersections() override { fLog << QStringLiteral("force intersections"); }
    void ImportMaster(TFontMaster* aDstMaster, const TCustomFontFeatureSet&, const TFontMaster* aSrcMaster) override {
        fLog << "import " + aSrcMaster->GetName() + " as " + aDstMaster->GetName();
    }
    void CollectVariationConditions(std::vector<TFeatureVariationCondition>& aConditions) const override {
        aConditions.insert(aConditions.end(), fConditions.begin(), fConditions.end());
    }
    void DeleteVariationAxis(const TVariationAxis* aAxis) override {
        fLog << "delete axis " + TagToString(aAxis->AxisTag);
    }
    void SubSetFeatureVariations(const TVarCoordinates& aMin, const TVarCoordinates& aMax) override {
        QStringList parts;
        for (int32_t i = 0; i < aMin.Count(); ++i)
            parts << QStringLiteral("%1..%2").arg(aMin[i]).arg(aMax[i]);
        fLog << "subset " + parts.join(QLatin1Char(' '));
    }
    void ApplyVariations(const TBaseLayer& aLayer) override { fLog << "apply " + aLayer.GetName(); }
    void SaveToUndoStreamAxis(TStream& aStream) const override { TStreamHelper(aStream).WriteInteger(77); }
    void LoadFromUndoStreamAxis(TStream& aStream) override {
        fLog << QStringLiteral("axis record %1").arg(TStreamHelper(aStream).ReadInteger());
    }
    void SaveToUndoStreamMasters(TStream& aStream) const override { TStreamHelper(aStream).WriteInteger(88); }
    void LoadFromUndoStreamMasters(TStream& aStream) override {
        fLog << QStringLiteral("master record %1").arg(TStreamHelper(aStream).ReadInteger());
    }

    std::vector<TFeatureVariationCondition> fConditions;

private:
    QStringList& fLog;
};

// Installs TDesignSpaceFeatureSet for the fonts created while it lives.
class TDesignSpaceFeatureSetScope {
public:
    explicit TDesignSpaceFeatureSetScope(QStringList& aLog) {
        fPrevious = CurrentFeatureSetFactory();
        TCustomFontFeatureSet::SetFeatureSetFactory([&aLog](TFontContainer& aOwner) {
            return std::make_unique<TDesignSpaceFeatureSet>(&aOwner, aLog);
        });
    }
    ~TDesignSpaceFeatureSetScope() { TCustomFontFeatureSet::SetFeatureSetFactory(std::move(fPrevious)); }
    TDesignSpaceFeatureSetScope(const TDesignSpaceFeatureSetScope&) = delete;
    TDesignSpaceFeatureSetScope& operator=(const TDesignSpaceFeatureSetScope&) = delete;

private:
    TCustomFontFeatureSet::TFactory fPrevious;
};

inline TDesignSpaceFeatureSet& RecordingModel(const TFontContainer& aFont)
{
    return dynamic_cast<TDesignSpaceFeatureSet&>(aFont.GetFeatureSet());
}

} // namespace vellumite::testing
