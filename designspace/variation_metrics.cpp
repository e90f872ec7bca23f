/*
 * Stores and serializes the font-wide metric values of a layer. One table, kFields, pairs each tag
 * with a member pointer, and clearing, copying, tag lookup, gasp access and streaming of
 * TVariationMetrics all go through it, so its row order is also the record order on disk. Loading
 * feeds each stored entry through the same additive path that applies deltas. TMetricsExtended has
 * no table and reads and writes its four values by position.
 */
#include "designspace/variation_metrics.h"

#include "designspace/font_masters.h"
#include "fontdata/stream_helper.h"

namespace vellumite {

namespace {

// Ties a tag to a member pointer, so one loop can visit the same field in whichever object it is
// applied to.
struct TMetricField {
    const char* tag;
    int32_t TVariationMetrics::*field;
};

// The fields in record order.
const TMetricField kFields[TVariationMetrics::kValueCount] = {
    {"hasc", &TVariationMetrics::f_hasc},
    {"hdsc", &TVariationMetrics::f_hdsc},
    {"hlgp", &TVariationMetrics::f_hlgp},
    {"hcla", &TVariationMetrics::f_hcla},
    {"hcld", &TVariationMetrics::f_hcld},
    {"vasc", &TVariationMetrics::f_vasc},
    {"vdsc", &TVariationMetrics::f_vdsc},
    {"vlgp", &TVariationMetrics::f_vlgp},
    {"hcrs", &TVariationMetrics::f_hcrs},
    {"hcrn", &TVariationMetrics::f_hcrn},
    {"hcof", &TVariationMetrics::f_hcof},
    {"vcrs", &TVariationMetrics::f_vcrs},
    {"vcrn", &TVariationMetrics::f_vcrn},
    {"vcof", &TVariationMetrics::f_vcof},
    {"xhgt", &TVariationMetrics::f_xhgt},
    {"cpht", &TVariationMetrics::f_cpht},
    {"sbxs", &TVariationMetrics::f_sbxs},
    {"sbys", &TVariationMetrics::f_sbys},
    {"sbxo", &TVariationMetrics::f_sbxo},
    {"sbyo", &TVariationMetrics::f_sbyo},
    {"spxs", &TVariationMetrics::f_spxs},
    {"spys", &TVariationMetrics::f_spys},
    {"spxo", &TVariationMetrics::f_spxo},
    {"spyo", &TVariationMetrics::f_spyo},
    {"strs", &TVariationMetrics::f_strs},
    {"stro", &TVariationMetrics::f_stro},
    {"unds", &TVariationMetrics::f_unds},
    {"undo", &TVariationMetrics::f_undo},
    {"gsp0", &TVariationMetrics::f_gsp0},
    {"gsp1", &TVariationMetrics::f_gsp1},
    {"gsp2", &TVariationMetrics::f_gsp2},
    {"gsp3", &TVariationMetrics::f_gsp3},
    {"gsp4", &TVariationMetrics::f_gsp4},
    {"gsp5", &TVariationMetrics::f_gsp5},
    {"gsp6", &TVariationMetrics::f_gsp6},
    {"gsp7", &TVariationMetrics::f_gsp7},
    {"gsp8", &TVariationMetrics::f_gsp8},
    {"gsp9", &TVariationMetrics::f_gsp9}
};

int32_t TVariationMetrics::*FieldOf(const TTag& aTag)
{
    // Linear search over the 38 rows; a null member pointer tells callers that no field has the
    // tag.
    for (const TMetricField& f : kFields)
        if (TTag(f.tag) == aTag)
            return f.field;
    return nullptr;
}

} // namespace

// ---- TVariationMetrics

TVariationMetrics::TVariationMetrics()
{
    f_hcrs = 1;
    f_vcrs = 1;
}

void TVariationMetrics::Clear()
{
    for (const TMetricField& f : kFields)
        this->*f.field = 0;
}

void TVariationMetrics::Assign(const TVariationMetrics& aFontMetrics)
{
    // Copies the table's fields only; the TBaseLayer part of the object is left as it is.
    for (const TMetricField& f : kFields)
        this->*f.field = aFontMetrics.*f.field;
}

int32_t TVariationMetrics::Value(const TTag& aTag) const
{
    const auto field = FieldOf(aTag);
    // A result of 0 is ambiguous: the tag may be unknown or its field may hold 0.
    return field ? this->*field : 0;
}

void TVariationMetrics::ProcessDelta(const TTag& aTag, int32_t aDelta)
{
    // The sum is formed in uint32_t because signed overflow is undefined; it wraps instead, so
    // 2147483647 plus 1 gives -2147483648.
    if (const auto field = FieldOf(aTag))
        this->*field = static_cast<int32_t>(static_cast<uint32_t>(this->*field) + static_cast<uint32_t>(aDelta));
}

int32_t TVariationMetrics::GetGasp(int32_t aIndex) const
{
    // Row 28 of kFields is gsp0, so index 9 reaches row 37, the last one. Inserting or moving rows
    // before the gasp block means changing the 28 here and in SetGasp.
    return aIndex >= 0 && aIndex <= 9 ? this->*kFields[28 + aIndex].field : 0;
}

void TVariationMetrics::SetGasp(int32_t aIndex, int32_t aValue)
{
    if (aIndex >= 0 && aIndex <= 9)
        this->*kFields[28 + aIndex].field = aValue;
}

TTag TVariationMetrics::TagOf(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= kValueCount)
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return TTag(kFields[aIndex].tag);
}

void TVariationMetrics::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kValueCount);
    for (const TMetricField& f : kFields) {
        h.WriteTag(TTag(f.tag));
        h.WriteInteger(this->*f.field);
    }
}

void TVariationMetrics::LoadFromProjectStream(TStream& aStream)
{
    // Needed because the entries are added, not stored: a new object has caret rises of 1, so a
    // saved rise of 1 would otherwise load as 2.
    Clear();
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(8);
    for (int32_t i = 0; i < count; ++i) {
        // Read in its own statement because C++ leaves the evaluation order of arguments open;
        // within one call the value could be read before its tag.
        const TTag tag = h.ReadTag();
        ProcessDelta(tag, h.ReadInteger());
    }
}

// ---- TMetricsExtended

void TMetricsExtended::Assign(const TMetricsExtended& aMetricsEx)
{
    fAscender = aMetricsEx.fAscender;
    fDescender = aMetricsEx.fDescender;
    fLineGap = aMetricsEx.fLineGap;
    fItalicAngle = aMetricsEx.fItalicAngle;
}

void TMetricsExtended::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    // No tags or count are written, so this sequence is the format and LoadFromProjectStream must
    // read in the same order.
    h.WriteInteger(fAscender);
    h.WriteInteger(fDescender);
    h.WriteInteger(fLineGap);
    h.WriteDouble(fItalicAngle);
}

void TMetricsExtended::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    fAscender = h.ReadInteger();
    fDescender = h.ReadInteger();
    fLineGap = h.ReadInteger();
    fItalicAngle = h.ReadDouble();
}

// ---- Bound forms

template <typename TBase> const TVarTuple& TMasterLayer<TBase>::GetTuple() const { return fMaster->Tuple(); }

// GetTuple is defined only in this file, and the header declares these instantiations extern;
// another TBase needs a line in both places. GetTuple dereferences the master unchecked, so it
// must be non-null and outlive the layer.
template class TMasterLayer<TVariationMetrics>;
template class TMasterLayer<TMetricsExtended>;

} // namespace vellumite
