#pragma once
// Naming positions of a design space: the working lists that derive STAT axis values
// from the style names of the named instances (instances grouped by their value on one
// axis, the words every name of a group shares become the group's value name and are
// taken out of the names before the next axis), and the readable name of one position
// on one axis.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "fontdata/named_instance.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"

namespace vellumite {

class TVariationAxis;

// "Bold", "SemiCondensed", "Italic" for the registered positions of the weight, width
// and italic axes, empty for their defaults, else "wght=450" (at most two decimals).
QString AxisValueName(const TVariationAxis& aAxis, double aValue);

// Words of a text: runs of characters above U+0020.
QStringList SplitWords(const QString& aText);

// One exported instance taking part, with what is left of its style name.
class TVarInstanceName : public TObjectEx {
public:
    TVarInstanceName(TVarInstance* aVarInstance, bool aIsDefault);

    TVarInstance* fVarInstance;  // not owned
    bool fIsDefault;
    QString fName;
};

class TVarInstanceNamesRef : public TList<TVarInstanceName*> {
public:
    // The names of non-default instances first.
    void SortDefaultLast();
};

// The instances that share one value on the axis being processed.
class TVarAxisValueGroup : public TObjectEx {
public:
    explicit TVarAxisValueGroup(double aValue);

    // Finds how many leading words every name of the group shares; true when some.
    bool FindMatching();
    // Moves the shared words from the names into the group's name.
    void SplitMatching();

    std::unique_ptr<TVarInstanceNamesRef> fVarInstanceNamesRef;
    double fValue;
    QString fName;
    QStringList fMatchingWords;
    int32_t fMatchCount = 0;
};

class TVarAxisValueGroups : public TObjectList<TVarAxisValueGroup> {
public:
    // Into the first group whose value equals aValue within 1e-4, else a new one.
    void AddByValue(double aValue, TVarInstanceName* aVarInstanceName);
    void SortByValue();
    void SplitMatching();
};

class TVarInstanceNames : public TObjectList<TVarInstanceName> {
public:
    TVarInstanceNames();

    TVarInstanceName* AddInstance(TVarInstance* aVarInstance, bool aIsDefault);
    // Groups the names by their value on the axis and splits the shared words off;
    // true when the axis yields axis values (then in the groups, by value).
    bool ProcessAxis(const TVariationAxis& aVariationAxis);
    TVarAxisValueGroups& Groups() const { return *fVarAxisValueGroups; }

private:
    std::unique_ptr<TVarAxisValueGroups> fVarAxisValueGroups;
};

} // namespace vellumite
