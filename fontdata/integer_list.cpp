#include "fontdata/integer_list.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "foundation/value_format.h"
#include "platform/numeric.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// Checks a count read from a stream against the bytes that are left.
void CheckCount(TStreamHelper& h, int64_t count, int64_t itemSize) {
    if (count < 0 || count * itemSize > h.Remaining()) RaiseStreamReadError();
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Counts first, then the first difference at a precision of 1e-5.
template <typename L> int32_t CompareLocations(const L& a, const L& b) {
    if (a.Count() != b.Count()) return a.Count() - b.Count();
    for (int32_t i = 0; i < a.Count(); ++i) {
        const int64_t d = Round((static_cast<double>(a[i]) - static_cast<double>(b[i])) * 100000);
        if (d != 0) return ClampToInt32(d);
    }
    return 0;
}

// Removes one item of aItems per value of aValues, as removing them one after the other
// would (the first occurrences), in one pass; values not there are passed over. The
// values removed, in the order they stood.
template <typename Storage>
std::vector<int32_t> RemoveEachOf(Storage& aItems, const std::vector<int32_t>& aValues) {
    std::vector<int32_t> removed;
    if (aValues.empty()) return removed;
    if (aValues.size() == 1) {
        // The common case (a glyph leaving its one code point), without a table.
        const auto found = std::find(aItems.begin(), aItems.end(), aValues[0]);
        if (found == aItems.end()) return removed;
        aItems.erase(found);
        removed.push_back(aValues[0]);
        return removed;
    }
    std::unordered_map<int32_t, int32_t> pending;
    pending.reserve(aValues.size());
    for (const int32_t v : aValues) ++pending[v];
    size_t kept = 0;
    for (size_t i = 0; i < aItems.size(); ++i) {
        const int32_t v = aItems[i];
        const auto found = pending.find(v);
        if (found != pending.end() && found->second > 0) {
            --found->second;
            removed.push_back(v);
        } else {
            aItems[kept++] = v;
        }
    }
    while (aItems.size() > kept) aItems.erase(aItems.end() - 1);
    return removed;
}

} // namespace

// --- TIntegerList ------------------------------------------------------------

template <typename Storage>
void TIntegerListOf<Storage>::Notify(const int32_t& item, TCollectionNotification action) {
    TList<int32_t, Storage>::Notify(item, action);
    fChanged = true;
}

template <typename Storage>
void TIntegerListOf<Storage>::LoadFromStream(TStream& aStream) {
    this->Clear();
    TStreamHelper h(aStream);
    const int32_t count = h.ReadInteger();
    CheckCount(h, count, 4);
    for (int32_t i = 0; i < count; ++i) this->Add(h.ReadInteger());
}

template <typename Storage>
void TIntegerListOf<Storage>::LoadFromStreamZX13(TStream& aStream) {
    this->Clear();
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const uint32_t count = c.U32();
            c.CheckRange(count, 4);
            for (uint32_t i = 0; i < count; ++i) this->Add(c.I32());
        },
        kStreamShortRead);
}

template <typename Storage>
void TIntegerListOf<Storage>::SaveToStream(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteInteger(this->Count());
    for (int32_t v : *this) h.WriteInteger(v);
}

template <typename Storage>
bool TIntegerListOf<Storage>::Matches(const TIntegerListOf& aList) const {
    if (this->Count() != aList.Count()) return false;
    for (int32_t i = 0; i < this->Count(); ++i)
        if (this->Items(i) != aList.Items(i)) return false;
    return true;
}

template <typename Storage>
void TIntegerListOf<Storage>::Swap(int32_t aIndex1, int32_t aIndex2) {
    const int32_t a = this->Items(aIndex1), b = this->Items(aIndex2);
    this->SetItem(aIndex1, b);
    this->SetItem(aIndex2, a);
}

template <typename Storage>
void TIntegerListOf<Storage>::AddUnique(int32_t aValue) {
    if (this->IndexOf(aValue) < 0) this->Add(aValue);
}

template <typename Storage>
void TIntegerListOf<Storage>::RemoveEach(const std::vector<int32_t>& aValues) {
    for (const int32_t v : RemoveEachOf(this->Raw(), aValues)) this->Notify(v, TCollectionNotification::cnRemoved);
}

template <typename Storage>
bool TIntegerListOf<Storage>::AllZero() const {
    for (int32_t v : *this)
        if (v != 0) return false;
    return true;
}

template <typename Storage>
void TIntegerListOf<Storage>::Assign(const TIntegerListOf& aList) {
    if (&aList == this) return;
    this->Clear();
    for (int32_t v : aList) this->Add(v);
}

template <typename Storage>
QString TIntegerListOf<Storage>::ToLogString() const {
    QString s;
    for (int32_t v : *this) s += QString::number(v) + QStringLiteral(" | ");
    return s;
}

template class TIntegerListOf<std::vector<int32_t>>;
template class TIntegerListOf<TInlineValues<int32_t, 2>>;

// --- TOffsets ----------------------------------------------------------------

TOffsets::TOffsets() : fOffsets16(std::make_unique<TIntegerList>()) {}

int64_t TOffsets::GetSize() const { return static_cast<int64_t>(Count()) * (fFormat == ofuint16 ? 2 : 4); }

void TOffsets::Finalize() {
    fFormat = ofuint16;
    fOffsets16->Clear();
    if (IsEmpty()) return;
    if (static_cast<uint32_t>(Last()) >= 0x20000u) {
        fFormat = ofuint32;
        return;
    }
    int64_t carry = 0;
    for (int32_t o : *this) {
        const int64_t e = (o + carry + 1) & ~int64_t(1);
        fOffsets16->Add(ClampToInt32(e));
        carry = e - o;
    }
    if (fOffsets16->Last() >= 0x20000) {
        fFormat = ofuint32;
        fOffsets16->Clear();
    }
}

void TOffsets::LoadFromFontStream(TStream& aStream, int32_t aCount, TOffsetFormat aFormat) {
    if (aFormat != ofuint16 && aFormat != ofuint32) return;
    if (aCount < 0) return;
    const int64_t n = static_cast<int64_t>(aCount) + 1;
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            c.CheckRange(n, aFormat == ofuint16 ? 2 : 4);
            for (int64_t i = 0; i < n; ++i) Add(aFormat == ofuint16 ? static_cast<int32_t>(c.U16()) * 2 : c.I32());
        },
        kStreamShortRead);
}

void TOffsets::SaveToFontStream(TStream& aStream) const {
    TStreamByteWriter w(aStream);
    if (fFormat == ofuint16) {
        for (int32_t v : *fOffsets16) w.U16(v / 2, "short offset");
    } else {
        for (int32_t v : *this) w.U32(v, "offset");
    }
}

// --- TSingleList -------------------------------------------------------------

void TSingleList::AddUnique(double aValue) {
    const float v = static_cast<float>(aValue);
    if (IndexOf(v) < 0) Add(v);
}

void TSingleList::Assign(const TSingleList& aSrc) {
    if (&aSrc == this) return;
    Clear();
    for (float v : aSrc) Add(v);
}

// --- TVarTuple ---------------------------------------------------------------

void TVarTuple::Assign(const TVarTuple& aVarTuple) {
    if (&aVarTuple == this) return;
    // No item notice to send (a tuple watches none): the values are copied into the
    // room the tuple has.
    Raw().assign(aVarTuple.begin(), aVarTuple.end());
}

double TVarTuple::Distance(const TVarTuple& aVarTuple) const {
    double sum = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const double d = Items(i) - aVarTuple.Items(i);
        sum += d * d;
    }
    return std::sqrt(sum);
}

double TVarTuple::DistanceToDefault() const {
    double sum = 0;
    for (double v : *this) sum += v * v;
    return std::sqrt(sum);
}

bool TVarTuple::Equals(const TVarTuple& aOther) const {
    if (Count() != aOther.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!SameValueE4(Items(i), aOther.Items(i))) return false;
    return true;
}

bool TVarTuple::IsDefault() const {
    for (double v : *this)
        if (!SameValueE4(v, 0)) return false;
    return true;
}

bool TVarTuple::OnAxis() const {
    int off = 0;
    for (double v : *this)
        if (!SameValueE4(v, 0)) ++off;
    return off <= 1;
}

QString TVarTuple::ToLogString() const {
    QString s;
    for (double v : *this) s += FloatToValueText(v, true) + QStringLiteral(" | ");
    return s;
}

void TVarTuple::LoadFromStream(TStream& StreamData, int32_t aAxisCount) {
    Clear();
    ReadThroughCursor(
        StreamData,
        [&](TByteCursor& c) {
            c.CheckRange(std::max(aAxisCount, 0), 2);
            for (int32_t i = 0; i < aAxisCount; ++i) Add(c.F2Dot14());
        },
        kStreamShortRead);
}

void TVarTuple::SaveToStream(TStream& StreamData) const {
    TStreamByteWriter w(StreamData);
    for (double v : *this) w.F2Dot14(v);
}

void TVarTuple::LoadFromStreamExOld(TStream& StreamData) {
    const int32_t count = TStreamHelper(StreamData).ReadInteger();
    LoadFromStream(StreamData, count < 0 ? 0 : count);
}

void TVarTuple::LoadFromStreamEx2(TStream& StreamData) {
    Clear();
    TStreamHelper h(StreamData);
    const int32_t count = h.ReadInteger();
    CheckCount(h, std::max(count, 0), 8);
    for (int32_t i = 0; i < count; ++i) Add(h.ReadDouble());
}

void TVarTuple::SaveToStreamEx2(TStream& StreamData) const {
    TStreamHelper h(StreamData);
    h.WriteInteger(Count());
    for (double v : *this) h.WriteDouble(v);
}

int32_t CompareVarTuples(const TVarTuple& a, const TVarTuple& b) { return CompareLocations(a, b); }

// --- TVarCoordinates ---------------------------------------------------------

bool TVarCoordinates::Equals(const TVarCoordinates& aOther) const {
    if (Count() != aOther.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!SameValueE4(Items(i), aOther.Items(i))) return false;
    return true;
}

bool TVarCoordinates::Less(const TVarCoordinates& aVarCoordinates) const {
    if (Count() != aVarCoordinates.Count()) return true;
    for (int32_t i = 0; i < Count(); ++i)
        if (LessThanValue(Items(i), aVarCoordinates.Items(i))) return true;
    return false;
}

bool TVarCoordinates::More(const TVarCoordinates& aVarCoordinates) const {
    if (Count() != aVarCoordinates.Count()) return true;
    for (int32_t i = 0; i < Count(); ++i)
        if (GreaterThanValue(Items(i), aVarCoordinates.Items(i))) return true;
    return false;
}

void TVarCoordinates::LoadFromStreamZX14(TStream& aStream) {
    Clear();
    TStreamHelper h(aStream);
    const int32_t count = h.ReadInteger();
    CheckCount(h, std::max(count, 0), 4);
    for (int32_t i = 0; i < count; ++i) Add(h.ReadSingle());
}

void TVarCoordinates::SaveToStreamZX14(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (float v : *this) h.WriteSingle(v);
}

void TVarCoordinates::SaveToFontStream(TStream& aStream) const {
    TStreamByteWriter w(aStream);
    for (float v : *this) w.U32(DoubleToFixed(v));
}

int32_t CompareVarCoordinates(const TVarCoordinates& a, const TVarCoordinates& b) { return CompareLocations(a, b); }

} // namespace vellumite
