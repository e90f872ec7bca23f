/*
 * Gives a test lookups made of plain glyph numbers that are written as real table bytes and read
 * back. AddBytesLookup asks the feature set for a lookup and fills its one subtable, which later
 * takes its binary layout from the kind of its parent lookup. The set builds these classes only
 * while a TBytesLookupClasses object is alive, so that object must exist before the first lookup
 * is made. Saving hands the coverage to the optimizer and writes the rest inline; loading follows
 * the coverage offset and rebuilds the same few fields.
 */
#pragma once
// Lookups whose subtables read and write real GSUB/GPOS bytes, for the tests of the
// layout table reader and writer while the real lookup kinds are elsewhere:
// - kind 11 (GSUB single): SingleSubst format 2, each glyph to glyph + fDelta;
// - kind 1 (GPOS single): SinglePos format 1 with an XAdvance of fValue;
// - kind 2 (GPOS pair): PairPos format 1, each glyph before fSecond with an XAdvance
//   of fValue (one PairSet per glyph, written inline).
// Coverage tables go through the table optimizer. A glyph list of 0xFFFF glyphs raises
// on reading (a "bad" subtable).

#include <QByteArray>
#include <memory>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/lookup_base.h"
#include "lookups/coverage_table.h"
#include "lookups/table_optimizer.h"

namespace vellumite::testing {

// One subtable class serves the three kinds. A kind uses only some of the fields: 11 writes
// fDelta, 1 writes fValue, and 2 writes fValue and fSecond.
class TBytesSubTable : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

    // Keep these ascending and without repeats: OpenType pairs the substitute or PairSet at
    // position i with coverage index i, and both are written in the order of this list.
    std::vector<uint16_t> fGlyphs;
    int16_t fDelta = 1;
    int16_t fValue = -50;
    uint16_t fSecond = 2;

    // Asked of the parent each time, so a subtable must belong to a lookup before it is saved to
    // or loaded from a font stream.
    TLookupKind Kind() const { return Parent()->GetLookupKind(); }
    // The subtable holds glyph numbers and no glyph classes, so there is nothing to break or
    // remove.
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
    bool GetEmpty() const override { return fGlyphs.empty(); }
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override {
        const auto* o = dynamic_cast<const TBytesSubTable*>(&aOther);
        // All four fields count, even those the kind does not write: two pair subtables that
        // differ only in fDelta do not match.
        return o && o->fGlyphs == fGlyphs && o->fDelta == fDelta && o->fValue == fValue && o->fSecond == fSecond;
    }

    // Copies (the export works on a copy of the document) and project records.
    void CopyFrom(const TAbstractFeatureSetObject& aSource) {
        // The cast is unchecked, so the source must be a TBytesSubTable too.
        const auto& o = static_cast<const TBytesSubTable&>(aSource);
        fGlyphs = o.fGlyphs;
        fDelta = o.fDelta;
        fValue = o.fValue;
        fSecond = o.fSecond;
    }
    void DoAssign(const TAbstractFeatureSetObject& aSource) override {
        // The base part goes first, then the four fields; AssignZX14 keeps the same order.
        TAbstractFeatureSetLookupSub::DoAssign(aSource);
        CopyFrom(aSource);
    }
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override {
        TAbstractFeatureSetLookupSub::AssignZX14(aSource);
        CopyFrom(aSource);
    }
    void SaveToProjectStreamZX14(TStream& aStream) const override {
        TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
        TStreamByteWriter w(aStream);
        // The fields carry no tags, so LoadFromProjectStreamZX13 must take them in this very
        // order. Two glyphs need 4 + 4 + 6 = 14 bytes after the base part.
        w.U32(fGlyphs.size(), "count");
        for (uint16_t g : fGlyphs) w.U16(g);
        w.I16(fDelta);
        w.I16(fValue);
        w.U16(fSecond);
    }
    void LoadFromProjectStreamZX13(TStream& aStream) override {
        TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
        auto u16 = [&] {
            // High byte first: the bytes 01 2C give 300. The signed fields come back through a
            // cast, so FF CE becomes -50.
            uint8_t b[2];
            aStream.ReadBuffer(b, 2);
            return static_cast<uint16_t>(b[0] << 8 | b[1]);
        };
        const uint32_t count = uint32_t(u16()) << 16 | u16();
        fGlyphs.resize(count);
        for (uint16_t& g : fGlyphs) g = u16();
        fDelta = static_cast<int16_t>(u16());
        fValue = static_cast<int16_t>(u16());
        fSecond = u16();
    }

    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override {
        // Offsets inside a subtable count from its first byte, not from the start of the stream,
        // so this position is kept for the coverage call.
        const int64_t start = aStream.Position();
        TStreamByteWriter w(aStream);
        TOpenTypeCoverageTable coverage;
        for (uint16_t g : fGlyphs) coverage.Add(g);
        const uint16_t format = Kind() == 11 ? 2 : 1;
        w.U16(format);
        // start + 2 is where this offset field itself stands, right behind the two-byte format.
        // The optimizer gets it together with the base, start.
        w.U16(static_cast<uint16_t>(aOptimizer->OptStoreCoverage(aStream, start + 2, ofuint16, coverage)));
        if (Kind() == 11) {
            w.U16(fGlyphs.size(), "glyphCount");
            for (uint16_t g : fGlyphs) w.U16(g + fDelta, "substitute");
        } else if (Kind() == 1) {
            w.U16(uint16_t{4});
            w.I16(fValue);
        } else {
            w.U16(uint16_t{4});
            w.U16(uint16_t{0});
            w.U16(fGlyphs.size(), "pairSetCount");
            // The PairSets begin behind the 10-byte header and one 2-byte offset per glyph. Each
            // takes 6 bytes: a count of 1, the second glyph and the advance. With three glyphs the
            // first is at 10 + 6 = 16 and the others at 22 and 28.
            const int64_t sets = 10 + 2 * int64_t(fGlyphs.size());
            for (size_t i = 0; i < fGlyphs.size(); ++i) w.U16(sets + 6 * int64_t(i), "pairSetOffset");
            for (size_t i = 0; i < fGlyphs.size(); ++i) {
                w.U16(uint16_t{1});
                w.U16(fSecond);
                w.I16(fValue);
            }
        }
    }

    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override {
        const int64_t start = aStream.Position();
        // The cursor spans the whole stream, since the coverage table may lie well behind the
        // subtable.
        TByteCursor c(aStream.Memory(), aStream.Memory() + aStream.Size());
        c.SeekTo(start);
        const uint16_t format = c.U16();
        const uint16_t coverageOffset = c.U16();
        if (format != (Kind() == 11 ? 2 : 1)) throw FontException(QStringLiteral("unknown format"));
        TByteCursor cov = c.From(start + coverageOffset);
        TWorkBudget budget;
        TOpenTypeCoverageTable coverage;
        coverage.LoadFromCursor(cov, budget);
        fGlyphs.clear();
        for (int32_t i = 0; i < coverage.Count(); ++i) fGlyphs.push_back(coverage.Items(i));
        if (Kind() == 11) {
            if (c.U16() != fGlyphs.size()) throw FontException(QStringLiteral("count"));
            // One fDelta was added to all glyphs, so the first substitute is enough to recover it:
            // glyph 5 with substitute 8 gives 3. An empty list leaves fDelta as it was.
            if (!fGlyphs.empty()) fDelta = static_cast<int16_t>(c.U16() - fGlyphs[0]);
        } else if (Kind() == 1) {
            c.U16();
            fValue = c.I16();
        } else {
            // Passes the two value formats and the PairSet count, which leaves the cursor at byte
            // 10, on the first PairSet offset. The sets are written alike, so only the first is
            // read.
            c.Skip(6);
            if (!fGlyphs.empty()) {
                c.SeekTo(start + c.U16());
                c.U16();
                fSecond = c.U16();
                fValue = c.I16();
            }
        }
    }
};

template <TLookupKind Kind> class TBytesLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return Kind; }
    // Makes the subtables of these lookups TBytesSubTable objects, which the casts in the tests
    // and in AddBytesLookup rely on.
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TBytesSubTable>; }
};

// Registers the three for a scope (the classes before come back at its end).
class TBytesLookupClasses {
public:
    TBytesLookupClasses() {
        Register("TGSUBSingleLookup", &MakeLookup<TBytesLookup<11>>);
        Register("TGPOSSingleLookup", &MakeLookup<TBytesLookup<1>>);
        Register("TGPOSPairLookup", &MakeLookup<TBytesLookup<2>>);
    }
    ~TBytesLookupClasses() {
        // A name that had no class before is unregistered again. The names differ, so the order of
        // restoring does not matter.
        for (const auto& [name, previous] : fPrevious)
            previous ? (void)RegisterLookupClass(name, previous) : (void)UnRegisterLookupClass(name);
    }

private:
    void Register(const char* aName, TLookupCreate aCreate) {
        // RegisterLookupClass returns the class it replaces, and that is what the destructor
        // needs, so registering and remembering happen in one step.
        fPrevious.emplace_back(QString::fromLatin1(aName), RegisterLookupClass(QString::fromLatin1(aName), aCreate));
    }
    std::vector<std::pair<QString, TLookupCreate>> fPrevious;
};

// A lookup of the kind with one subtable over the glyphs.
inline TAbstractFeatureSetLookup* AddBytesLookup(TOpenTypeFeatureSet& aSet, TLookupKind aKind,
                                                 std::vector<uint16_t> aGlyphs, int16_t aValue = -50) {
    TAbstractFeatureSetLookup* lookup = aSet.AddLookup(aKind);
    // Valid only while TBytesLookupClasses is in scope; with another class registered for the kind
    // the cast would be wrong.
    auto* sub = static_cast<TBytesSubTable*>(lookup->AddSubTable());
    sub->fGlyphs = std::move(aGlyphs);
    // Shows in the bytes of kinds 1 and 2 only. fDelta and fSecond keep their defaults, 1 and 2,
    // until the test changes them.
    sub->fValue = aValue;
    return lookup;
}

} // namespace vellumite::testing
