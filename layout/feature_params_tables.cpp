#include "layout/feature_params_tables.h"

#include <algorithm>

#include "fontdata/byte_cursor.h"
#include "layout/feature_params.h"
#include "layout/features.h"
#include "platform/streams.h"

namespace vellumite {

namespace {

// The number of a tag made of aPrefix and two digits, 0 when it is not one.
int32_t NumberedTagIndex(const TTag& aTag, const char* aPrefix)
{
    const QString text = aTag.ToString();
    if (text.size() != 4 || !text.startsWith(QLatin1String(aPrefix))) return 0;
    bool ok = false;
    const int32_t n = text.mid(2).toInt(&ok);
    return ok && text[2].isDigit() && text[3].isDigit() ? n : 0;
}

// The length of a known FeatureParams table at aOffset, or 0 for a kind the model does
// not keep or a table that does not fit.
int64_t ParamsLength(TByteCursor& aTable, const TTag& aTag, int64_t aOffset)
{
    int64_t length = 0;
    if (SameTag(aTag, TTag("size")))
        length = 10;
    else if (NumberedTagIndex(aTag, "ss") >= 1 && NumberedTagIndex(aTag, "ss") <= 20)
        length = 4;
    else if (NumberedTagIndex(aTag, "cv") >= 1) {
        if (!aTable.CheckRangeAt(aOffset, 14, 1)) return 0;
        length = 14 + 3 * static_cast<int64_t>(aTable.U16At(aOffset + 12));
    }
    return length > 0 && aTable.CheckRangeAt(aOffset, length, 1) ? length : 0;
}

} // namespace

std::vector<TFeatureParamsPlace> FindFeatureParams(const QByteArray& aTable)
{
    std::vector<TFeatureParamsPlace> places;
    TByteCursor table = TByteCursor::Zeroing(aTable);
    if (!table.CheckRangeAt(0, 10, 1)) return places;
    const int64_t featureList = table.U16At(6);
    if (featureList == 0 || !table.CheckRangeAt(featureList, 2, 1)) return places;
    const int64_t count = table.U16At(featureList);
    if (!table.CheckRangeAt(featureList + 2, count, 6)) return places;
    // The bytes that make the table's structure: the header, the feature list and the
    // feature tables. A parameter table is written back in place, so one that shares
    // bytes with them (which no font builder makes) is left out.
    struct TRange {
        int64_t Begin, End;
    };
    std::vector<TRange> structure = {{0, 10}, {featureList, featureList + 2 + 6 * count}};
    std::vector<TFeatureParamsPlace> candidates;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t record = featureList + 2 + 6 * i;
        const TTag tag = TTag::FromValue(table.U32At(record));
        const int64_t feature = featureList + table.U16At(record + 4);
        if (!table.CheckRangeAt(feature, 4, 1)) continue;
        structure.push_back({feature, feature + 4 + 2 * static_cast<int64_t>(table.U16At(feature + 2))});
        const int64_t params = table.U16At(feature);
        if (params == 0) continue;
        const int64_t offset = feature + params;
        const int64_t length = ParamsLength(table, tag, offset);
        if (length > 0) candidates.push_back({tag, offset, length});
    }
    auto overlaps = [](int64_t aBegin, int64_t aEnd, int64_t bBegin, int64_t bEnd) {
        return aBegin < bEnd && bBegin < aEnd;
    };
    for (const TFeatureParamsPlace& c : candidates) {
        const int64_t end = c.Offset + c.Length;
        // A table shared by two records is one place; tables that overlap otherwise
        // are left alone after the first.
        const bool taken = std::any_of(places.begin(), places.end(), [&](const TFeatureParamsPlace& p) {
            return overlaps(c.Offset, end, p.Offset, p.Offset + p.Length);
        });
        const bool inStructure = std::any_of(structure.begin(), structure.end(), [&](const TRange& r) {
            return overlaps(c.Offset, end, r.Begin, r.End);
        });
        if (!taken && !inStructure) places.push_back(c);
    }
    return places;
}

void ReadFeatureParams(const QByteArray& aTable, TFeatureParams& aParams)
{
    TByteCursor table = TByteCursor::Zeroing(aTable);
    for (const TFeatureParamsPlace& place : FindFeatureParams(aTable)) {
        TByteCursor params = table.Sub(place.Offset, place.Length);
        if (SameTag(place.Tag, TTag("size"))) {
            TFeatureParamOpticalSize& size = aParams.OTLFFeatureParamOpticalSize();
            if (size.DesignSize() != 0) continue;
            size.SetDesignSize(params.U16());
            size.SetSubfamilyValue(params.U16());
            size.SetUISubfamilyNameID(params.U16());
            size.SetRangeStartAfter(params.U16());
            size.SetRangeEndAt(params.U16());
        } else if (const int32_t set = NumberedTagIndex(place.Tag, "ss"); set >= 1 && set <= 20) {
            params.Skip(2);  // version
            aParams.OTLFFeatureParamStylisticSets().Ids().SetItem(set - 1, params.U16());
        } else if (const int32_t variant = NumberedTagIndex(place.Tag, "cv"); variant >= 1) {
            TFeatureParamCharacterVariants& variants = aParams.OTLFFeatureParamCharacterVariants();
            if (variants.Items(variant - 1).IsAvailable()) continue;
            TMemoryStream stream;
            stream.Write(params.Data(), place.Length);
            stream.SetPosition(0);
            variants.LoadFeatureParamsFromStream(variant - 1, stream);
        }
    }
}

TCarriedFeatureParams::TCarriedFeatureParams(TOpenTypeFeatureSet& aFeatureSet, const QByteArray& aTable)
    : fTable(aTable), fPlaces(FindFeatureParams(aTable))
{
    for (const TFeatureParamsPlace& place : fPlaces) {
        auto feature = std::make_unique<TOpenTypeFeature>(&aFeatureSet, place.Tag);
        feature->FeatureParams().Write(aTable.constData() + place.Offset, place.Length);
        fFeatures.push_back(std::move(feature));
    }
}

TCarriedFeatureParams::~TCarriedFeatureParams() = default;

QByteArray TCarriedFeatureParams::WriteBack() const
{
    QByteArray table = fTable;
    for (size_t i = 0; i < fPlaces.size(); ++i) {
        TMemoryStream& params = fFeatures[i]->FeatureParams();
        if (params.Size() != fPlaces[i].Length) continue;
        std::copy_n(reinterpret_cast<const char*>(params.Memory()), fPlaces[i].Length,
                    table.data() + fPlaces[i].Offset);
    }
    return table;
}

} // namespace vellumite
