#include "layout/class_definitions.h"

#include <algorithm>

#include <QtEndian>

#include "fontdata/byte_writer.h"
#include "fontdata/font_data_types.h"
#include "layout/glyph_class.h"
#include "platform/exception.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kClassDefShortRead("ClassDef table");

[[noreturn]] void RangeError() { throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range")); }

// Every glyph classed above 0 from the smallest to the largest, with its class (the
// lowest one of a glyph in several classes; -1 for a glyph in none), and whether a glyph
// stands twice, which format 2 cannot say.
struct TDenseClasses {
    int32_t First = 0;
    std::vector<int32_t> Values;
    bool Twice = false;
};

TDenseClasses Densify(const TOTGlyphClassList& aClasses) {
    TDenseClasses dense;
    int32_t first = 0x10000, last = -1;
    for (int32_t k = 1; k < aClasses.Count(); ++k)
        for (uint16_t id : aClasses.Items(k)) {
            first = std::min<int32_t>(first, id);
            last = std::max<int32_t>(last, id);
        }
    if (last < 0) return dense;
    dense.First = first;
    dense.Values.assign(static_cast<size_t>(last - first + 1), -1);
    for (int32_t k = 1; k < aClasses.Count(); ++k)
        for (uint16_t id : aClasses.Items(k)) {
            int32_t& value = dense.Values[static_cast<size_t>(id - first)];
            if (value < 0)
                value = k;
            else
                dense.Twice = true;
        }
    return dense;
}

// Format 1: StartGlyphID, GlyphCount and a class value per glyph (0 for a gap).
void WriteFormat1(const TDenseClasses& aDense, QByteArray& aBytes) {
    aBytes.reserve(static_cast<qsizetype>(6 + 2 * aDense.Values.size()));
    TByteArrayWriter w(aBytes);
    w.U16(uint16_t{1});
    w.U16(aDense.First, "StartGlyphID");
    w.U16(aDense.Values.size(), "GlyphCount");
    // A class value too large for its field raises as the writer does; the others are
    // stored straight into the bytes.
    const auto tooLarge = std::find_if(aDense.Values.begin(), aDense.Values.end(),
                                       [](int32_t aValue) { return aValue > 0xFFFF; });
    if (tooLarge != aDense.Values.end()) w.U16(*tooLarge, "ClassValue");
    const qsizetype at = aBytes.size();
    aBytes.resize(at + static_cast<qsizetype>(2 * aDense.Values.size()));
    uchar* out = reinterpret_cast<uchar*>(aBytes.data()) + at;
    for (int32_t value : aDense.Values) {
        qToBigEndian(static_cast<uint16_t>(std::max(value, 0)), out);
        out += 2;
    }
}

// The runs of format 2: consecutive glyphs of one class, in glyph order. Counted first,
// so that a table written in format 1 never lists them.
size_t RunCount(const TDenseClasses& aDense) {
    size_t runs = 0;
    int32_t previous = -1;
    for (int32_t value : aDense.Values) {
        if (value >= 0 && value != previous) ++runs;
        previous = value;
    }
    return runs;
}

void WriteFormat2(const TDenseClasses& aDense, size_t aRunCount, QByteArray& aBytes) {
    aBytes.reserve(static_cast<qsizetype>(4 + 6 * aRunCount));
    TByteArrayWriter w(aBytes);
    w.U16(uint16_t{2});
    w.U16(aRunCount, "ClassRangeCount");
    const size_t n = aDense.Values.size();
    for (size_t i = 0; i < n;) {
        const int32_t value = aDense.Values[i];
        if (value < 0) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < n && aDense.Values[last + 1] == value) ++last;
        w.U16(aDense.First + static_cast<int32_t>(i), "StartGlyphID");
        w.U16(aDense.First + static_cast<int32_t>(last), "EndGlyphID");
        w.U16(value, "Class");
        i = last + 1;
    }
}

} // namespace

TOTGlyphClass& TOTGlyphClassList::Items(int32_t index) const {
    if (index < 0 || index >= Count()) RangeError();
    return *fItems[static_cast<size_t>(index)];
}

TOTGlyphClass& TOTGlyphClassList::Add() { return *fItems.emplace_back(std::make_unique<TOTGlyphClass>()); }

void TOTGlyphClassList::Assign(const TOTGlyphClassList& aSource) {
    if (&aSource == this) return;
    Clear();
    for (const auto& glyphClass : aSource.fItems) Add().Assign(*glyphClass);
}

void TOTGlyphClassList::SortClasses() {
    for (const auto& glyphClass : fItems) glyphClass->SortClass();
}

void TOTClassDef::Clear() {
    fClasses.Clear();
    fClasses.Add();
}

void TOTClassDef::ForceClass(int32_t aClassId) {
    while (fClasses.Count() <= aClassId) fClasses.Add();
}

void TOTClassDef::AddSingle(int32_t aClassId, uint16_t aGlyphId) {
    ForceClass(aClassId);
    fClasses.Items(aClassId).Add(aGlyphId);
}

void TOTClassDef::AddRange(int32_t aClassId, uint16_t aStart, uint16_t aEnd) {
    ForceClass(aClassId);
    TOTGlyphClass& glyphClass = fClasses.Items(aClassId);
    for (int32_t id = aStart; id <= aEnd; ++id) glyphClass.Add(static_cast<uint16_t>(id));
}

void TOTClassDef::AddFromGlyphClass(const TGlyphClass& aClass) { aClass.GetGlyphIdList(fClasses.Add()); }

int32_t TOTClassDef::ClassOf(uint16_t aGlyphId) const {
    for (int32_t k = 0; k < fClasses.Count(); ++k)
        if (fClasses.Items(k).Contains(aGlyphId)) return k;
    return -1;
}

void TOTClassDef::MoveToClass(uint16_t aGlyphId, int32_t aOldClass, int32_t aNewClass) {
    if (aOldClass == aNewClass) return;
    TOTGlyphClass& oldClass = fClasses.Items(aOldClass);
    const int32_t index = oldClass.IndexOf(aGlyphId);
    if (index < 0 || aNewClass < 0) RangeError();
    oldClass.Delete(index);
    AddSingle(aNewClass, aGlyphId);
}

void TOTClassDef::LoadFromCursor(TByteCursor& aCursor, TWorkBudget& aBudget) {
    Clear();
    // A format that is not there reads as 0, an unknown format.
    const uint16_t format = aCursor.Has(2) ? aCursor.U16() : 0;
    // Every glyph put into a class and every class made costs one operation.
    auto spend = [&](int64_t glyphs, uint16_t value) {
        const int64_t newClasses = std::max<int64_t>(0, int64_t(value) + 1 - fClasses.Count());
        if (!aBudget.Spend(glyphs + newClasses)) RaiseFontException(QStringLiteral("ClassDef table holds too many glyphs"));
    };
    if (format == 1) {
        const uint16_t start = aCursor.U16();
        const uint16_t count = aCursor.U16();
        aCursor.CheckRange(count, 2);
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t value = aCursor.U16();
            spend(1, value);
            // Glyph ids past 65535 wrap, as the 16-bit glyph ids of the table do.
            AddSingle(value, static_cast<uint16_t>(start + i));
        }
    } else if (format == 2) {
        const uint16_t count = aCursor.U16();
        aCursor.CheckRange(count, 6);
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t first = aCursor.U16();
            const uint16_t last = aCursor.U16();
            const uint16_t value = aCursor.U16();
            spend(last >= first ? int64_t(last) - first + 1 : 0, value);
            AddRange(value, first, last);
        }
    }
}

void TOTClassDef::LoadFromStream(TStream& aStream) {
    TWorkBudget budget(kMaxGlyphsRead);
    ReadThroughCursor(aStream, [&](TByteCursor& cursor) { LoadFromCursor(cursor, budget); }, kClassDefShortRead);
}

QByteArray TOTClassDef::SaveToBytes() {
    fClasses.SortClasses();
    const TDenseClasses dense = Densify(fClasses);
    QByteArray bytes;
    // Format 1 needs a glyph above class 0 and a glyph count that fits its field;
    // format 2 needs every glyph once.
    const bool format1 = !dense.Values.empty() && dense.Values.size() <= 0xFFFF;
    if (dense.Twice) {
        if (!format1) RaiseFontException(QStringLiteral("TOTClassDef.SaveToStream failed."));
        WriteFormat1(dense, bytes);
        return bytes;
    }
    const size_t runs = RunCount(dense);
    if (format1 && 6 + 2 * dense.Values.size() < 4 + 6 * runs)
        WriteFormat1(dense, bytes);
    else
        WriteFormat2(dense, runs, bytes);
    return bytes;
}

void TOTClassDef::SaveToStream(TStream& aStream) {
    const QByteArray bytes = SaveToBytes();
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

} // namespace vellumite
