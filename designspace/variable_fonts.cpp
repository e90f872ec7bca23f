/*
 * Stores the cuts of a design space, copies and streams them, and works out which user range an
 * axis has in one of them. The list owns its fonts and a font owns its subsets; the Add methods
 * hand back a plain pointer to the new object. Copying and streaming run downwards from list to
 * font to subset, and loading has to read the fields in the order saving wrote them. The subset
 * flags take effect in AxisRange, where a value without its flag is ignored.
 */
#include "designspace/variable_fonts.h"

#include <algorithm>

#include "designspace/variation_axes.h"
#include "fontdata/stream_helper.h"

namespace vellumite {

// ---- TVFSubset

void TVFSubset::Assign(const TVFSubset& aSource)
{
    fName = aSource.fName;
    fUserValue = aSource.fUserValue;
    fUserMinimum = aSource.fUserMinimum;
    fUserMaximum = aSource.fUserMaximum;
    fUserDefault = aSource.fUserDefault;
    // The flags are copied as a set of their own. Going through the value setters instead would
    // turn on all four.
    fIncludes = aSource.fIncludes;
}

void TVFSubset::SetUserValue(double v)
{
    fUserValue = v;
    fIncludes.Include(siUserValue);
}

void TVFSubset::SetUserMinimum(double v)
{
    fUserMinimum = v;
    fIncludes.Include(siUserMinimum);
}

void TVFSubset::SetUserMaximum(double v)
{
    fUserMaximum = v;
    fIncludes.Include(siUserMaximum);
}

void TVFSubset::SetUserDefault(double v)
{
    fUserDefault = v;
    fIncludes.Include(siUserDefault);
}

void TVFSubset::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteString(fName);
    h.WriteDouble(fUserValue);
    h.WriteDouble(fUserMinimum);
    h.WriteDouble(fUserMaximum);
    h.WriteDouble(fUserDefault);
    h.WriteInteger(static_cast<int32_t>(fIncludes.Raw()));
}

void TVFSubset::LoadFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    fName = h.ReadString();
    fUserValue = h.ReadDouble();
    fUserMinimum = h.ReadDouble();
    fUserMaximum = h.ReadDouble();
    fUserDefault = h.ReadDouble();
    // Only the low four bits are kept, one for each include flag, so a stored 0x13 is read as
    // 0x03.
    fIncludes = TVFSubsetIncludes::FromRaw(static_cast<uint8_t>(h.ReadInteger() & 0x0F));
}

// ---- TVFVariableFont

TVFSubset* TVFVariableFont::AddSubset()
{
    auto subset = std::make_unique<TVFSubset>();
    TVFSubset* result = subset.get();
    Add(std::move(subset));
    return result;
}

TVFSubset* TVFVariableFont::FindSubset(const QString& aName) const
{
    // Searching from the end lets a later subset win over an earlier one of the same name.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->fName == aName)
            return Items(i);
    return nullptr;
}

bool TVFVariableFont::AxisRange(const TVariationAxis& aAxis, double& aMin, double& aDef, double& aMax) const
{
    const TVFSubset* subset = FindSubset(aAxis.Names->DefaultName());
    // The axis default is the pinned value unless the subset flags one of its own, so a discrete
    // axis can still be pinned elsewhere.
    double pinned = aAxis.defaultValue;
    if (subset && subset->fIncludes.Contains(siUserValue))
        pinned = subset->fUserValue;
    if (!subset || subset->fIncludes.Contains(siUserValue) || aAxis.axisDiscrete) {
        aMin = aDef = aMax = pinned;
        return false;
    }
    // With an axis of 100, 400, 900 and a subset that flags only a maximum of 700, the result is
    // 100, 400, 700.
    const TVFSubsetIncludes in = subset->fIncludes;
    aMin = in.Contains(siUserMinimum) ? subset->fUserMinimum : aAxis.minValue;
    aDef = in.Contains(siUserDefault) ? subset->fUserDefault : aAxis.defaultValue;
    aMax = in.Contains(siUserMaximum) ? subset->fUserMaximum : aAxis.maxValue;
    return true;
}

void TVFVariableFont::Assign(const TVFVariableFont& aSource)
{
    // Clear would empty the source too if a font were assigned to itself.
    if (&aSource == this)
        return;
    Clear();
    fName = aSource.fName;
    fFileName = aSource.fFileName;
    for (const auto& s : aSource)
        AddSubset()->Assign(*s);
}

void TVFVariableFont::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteString(fName);
    h.WriteString(fFileName);
    h.WriteInteger(Count());
    for (const auto& s : *this)
        s->SaveToStream(aStream);
}

void TVFVariableFont::LoadFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    fName = h.ReadString();
    fFileName = h.ReadString();
    // Name count, four doubles, includes.
    const int32_t count = h.ReadCount(4 + 32 + 4);
    for (int32_t i = 0; i < count; ++i)
        AddSubset()->LoadFromStream(aStream);
}

// ---- TVFVariableFonts

TVFVariableFont* TVFVariableFonts::AddVariableFont()
{
    auto font = std::make_unique<TVFVariableFont>();
    TVFVariableFont* result = font.get();
    Add(std::move(font));
    return result;
}

bool TVFVariableFonts::ForceDefaultEntry(const TVariationAxes& aAxes, const QString& aFontName)
{
    if (Count() > 0)
        return false;
    const bool discrete = std::any_of(aAxes.begin(), aAxes.end(),
                                      [](const auto& a) { return a->axisUsed && a->axisDiscrete; });
    if (!discrete)
        return false;
    TVFVariableFont* font = AddVariableFont();
    font->fFileName = aFontName;
    // The empty subset matters: with no flags set, AxisRange returns the full range of the axis,
    // while an axis without a subset would be pinned at its default.
    for (const auto& a : aAxes)
        if (a->axisUsed && !a->axisDiscrete)
            font->AddSubset()->fName = a->Names->DefaultName();
    return true;
}

void TVFVariableFonts::Assign(const TVFVariableFonts& aSource)
{
    if (&aSource == this)
        return;
    Clear();
    for (const auto& f : aSource)
        AddVariableFont()->Assign(*f);
}

void TVFVariableFonts::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kSectionVersion);
    h.WriteInteger(Count());
    for (const auto& f : *this)
        f->SaveToStream(aStream);
}

void TVFVariableFonts::LoadFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    if (h.ReadInteger() > kSectionVersion)
        return;
    // Name count, file name count, subset count.
    const int32_t count = h.ReadCount(4 + 4 + 4);
    // Fonts are appended one by one, since a record has no fixed length and the next one starts
    // where the last ended.
    for (int32_t i = 0; i < count; ++i)
        AddVariableFont()->LoadFromStream(aStream);
}

} // namespace vellumite
