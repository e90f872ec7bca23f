#include "layout/feature_params_tables.h"

#include <algorithm>
#include <unordered_set>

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

// A stretch of the table's bytes that a structure owns.
struct TRange {
    int64_t Begin, End;
};

// The bytes of the script list, its Script and LangSys tables, the lookup list, its Lookup
// tables and the head of every subtable (a format and an offset), each structure once;
// false when a damaged table names more of them than its size allows to walk.
bool AddScriptAndLookupStructure(TByteCursor& aTable, int64_t aScriptList, int64_t aLookupList,
                                 std::vector<TRange>& aStructure)
{
    int64_t work = (int64_t(1) << 16) + 16 * aTable.Size();
    std::unordered_set<int64_t> seen;
    // A structure of aCount records of aSize bytes after a head of aHead bytes at aAt: its
    // head is owned whatever follows (the walk read it), its records when they lie in the
    // table; false when they do not or the walk is too long.
    const auto add = [&](int64_t aAt, int64_t aHead, int64_t aCount, int64_t aSize) {
        aStructure.push_back({aAt, aAt + aHead});
        work -= 1 + aCount;
        if (work < 0 || !aTable.CheckRangeAt(aAt, aHead + aCount * aSize, 1)) return false;
        aStructure.push_back({aAt, aAt + aHead + aCount * aSize});
        return true;
    };
    const auto langSys = [&](int64_t aAt) {
        if (!aTable.CheckRangeAt(aAt, 6, 1) || !seen.insert(aAt).second) return;
        add(aAt, 6, aTable.U16At(aAt + 4), 2);
    };
    if (aScriptList != 0 && aTable.CheckRangeAt(aScriptList, 2, 1)) {
        const int64_t count = aTable.U16At(aScriptList);
        if (add(aScriptList, 2, count, 6))
            for (int64_t i = 0; i < count && work >= 0; ++i) {
                const int64_t script = aScriptList + aTable.U16At(aScriptList + 2 + 6 * i + 4);
                if (!aTable.CheckRangeAt(script, 4, 1) || !seen.insert(script).second) continue;
                const int64_t languages = aTable.U16At(script + 2);
                if (!add(script, 4, languages, 6)) continue;
                if (const uint16_t defaultLangSys = aTable.U16At(script)) langSys(script + defaultLangSys);
                for (int64_t k = 0; k < languages && work >= 0; ++k) langSys(script + aTable.U16At(script + 4 + 6 * k + 4));
            }
    }
    if (aLookupList != 0 && aTable.CheckRangeAt(aLookupList, 2, 1)) {
        const int64_t count = aTable.U16At(aLookupList);
        if (add(aLookupList, 2, count, 2))
            for (int64_t i = 0; i < count && work >= 0; ++i) {
                const int64_t lookup = aLookupList + aTable.U16At(aLookupList + 2 + 2 * i);
                if (!aTable.CheckRangeAt(lookup, 6, 1) || !seen.insert(lookup).second) continue;
                const int64_t subtables = aTable.U16At(lookup + 4);
                const bool filter = (aTable.U16At(lookup + 2) & 0x0010) != 0;
                if (!add(lookup, 6, subtables, 2)) continue;
                if (filter) add(lookup + 6 + 2 * subtables, 2, 0, 0);
                for (int64_t k = 0; k < subtables && work >= 0; ++k) {
                    const int64_t subtable = lookup + aTable.U16At(lookup + 6 + 2 * k);
                    if (subtable < aTable.Size() && seen.insert(subtable).second)
                        add(subtable, std::min<int64_t>(4, aTable.Size() - subtable), 0, 0);
                }
            }
    }
    return work >= 0;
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
    // The bytes that make the table's structure: the header, the script list with its
    // Script and LangSys tables, the feature list and the feature tables, the lookup list,
    // the Lookup tables and the heads of their subtables. A parameter table is written back
    // in place, so one that shares bytes with them (which no font builder makes) is left
    // out; so is every one of a table too damaged to walk.
    std::vector<TRange> structure = {{0, table.U16At(2) == 1 ? 14 : 10}, {featureList, featureList + 2 + 6 * count}};
    if (!AddScriptAndLookupStructure(table, table.U16At(4), table.U16At(8), structure)) return places;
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
    // The structure's stretches sorted and joined where they touch or overlap.
    std::sort(structure.begin(), structure.end(), [](const TRange& a, const TRange& b) { return a.Begin < b.Begin; });
    std::vector<TRange> merged;
    for (const TRange& r : structure) {
        if (r.End <= r.Begin) continue;
        if (!merged.empty() && r.Begin <= merged.back().End)
            merged.back().End = std::max(merged.back().End, r.End);
        else
            merged.push_back(r);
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
        // The first stretch that ends after the table begins; it overlaps when it begins
        // before the table ends.
        const auto after = std::upper_bound(merged.begin(), merged.end(), c.Offset,
                                            [](int64_t aOffset, const TRange& r) { return aOffset < r.End; });
        const bool inStructure = after != merged.end() && after->Begin < end;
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
