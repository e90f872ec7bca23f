#pragma once
// The variable fonts one design space is exported as: each a cut of the whole, with
// some axes pinned at one value and others given a smaller range or another
// default. A subset says what one variable font does with one axis (found by the
// axis's default name); values are user values.

#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/exceptions.h"
#include "platform/enumset.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TVariationAxis;
class TVariationAxes;

enum TVFSubsetInclude : uint8_t { siUserValue, siUserMinimum, siUserMaximum, siUserDefault };
using TVFSubsetIncludes = TEnumSet<TVFSubsetInclude, uint8_t>;

class TVFSubset : public TObjectEx {
public:
    void Assign(const TVFSubset& aSource);
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

    QString Name() const { return fName; }
    void SetName(const QString& v) { fName = v; }
    // Each value setter also sets the value's flag; flags are never removed here.
    double UserValue() const { return fUserValue; }
    void SetUserValue(double v);
    double UserMinimum() const { return fUserMinimum; }
    void SetUserMinimum(double v);
    double UserMaximum() const { return fUserMaximum; }
    void SetUserMaximum(double v);
    double UserDefault() const { return fUserDefault; }
    void SetUserDefault(double v);
    TVFSubsetIncludes Includes() const { return fIncludes; }
    void SetIncludes(TVFSubsetIncludes v) { fIncludes = v; }

    QString fName;
    double fUserValue = 0;
    double fUserMinimum = 0;
    double fUserMaximum = 0;
    double fUserDefault = 0;
    TVFSubsetIncludes fIncludes;
};

class TVFVariableFont : public TObjectList<TVFSubset> {
public:
    TVFSubset* AddSubset();
    // The last subset with exactly that name, or none.
    TVFSubset* FindSubset(const QString& aName) const;
    // The user range of an axis in this cut: False with all three at the pinned
    // value (no subset for the axis, a pinned subset, or a discrete axis), else True
    // with each value the subset's where its flag is set and the axis's own
    // otherwise.
    bool AxisRange(const TVariationAxis& aAxis, double& aMin, double& aDef, double& aMax) const;
    void Assign(const TVFVariableFont& aSource);
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

    QString Name() const { return fName; }
    void SetName(const QString& v) { fName = v; }
    QString FileName() const { return fFileName; }
    void SetFileName(const QString& v) { fFileName = v; }

    QString fName;
    QString fFileName;
};

class TVFVariableFonts : public TObjectList<TVFVariableFont> {
public:
    static constexpr int32_t kSectionVersion = 1;

    TVFVariableFont* AddVariableFont();
    // For an empty list and a font with a used discrete axis: one entry named after
    // the font's file, with an empty subset for every used axis that is not discrete
    // (the discrete ones stay pinned at their defaults). True when it was added.
    bool ForceDefaultEntry(const TVariationAxes& aAxes, const QString& aFontName);
    void Assign(const TVFVariableFonts& aSource);
    void SaveToStream(TStream& aStream) const;
    // Appends the section's variable fonts. A section of a newer version ends the
    // reading after its version word: what follows is left unread.
    void LoadFromStream(TStream& aStream);
};

} // namespace vellumite
