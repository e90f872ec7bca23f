// The font-table form of pair adjustment subtables: PairPos formats 1 and 2 read and
// written, equal PairSets shared, and subtables split while they pass 65,535 bytes.
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/work_budget.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_subtable_reading.h"
#include "lookups/subtable_heads.h"
#include "lookups/gpos_value_records.h"

namespace vellumite {

namespace {

// The class of the glyph ids (invalid ids mean glyph 0), made as a "KernClass" when new.
TGlyphClass* ForceKernClass(TGlyphClassList& aClasses, const TGlyphIdList& aIds)
{
    TGlyphClass* result = nullptr;
    if (aClasses.ForceByGlyphIds(aIds, result)) aClasses.CreateUniqueAutoClassName(*result, QStringLiteral("KernClass"));
    return result;
}

// The pairs of one first glyph, in order.
using TPairSet = std::vector<TGPOSPair*>;

bool SetsMatch(const TPairSet& a, const TPairSet& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->ClassSecond()->PrimaryGlyphIndex() != b[i]->ClassSecond()->PrimaryGlyphIndex()) return false;
        if (!a[i]->ValuesMatch(*b[i])) return false;
    }
    return true;
}

} // namespace

// --- reading ------------------------------------------------------------------------

void TGPOSPairLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TGPOSSubtableBytes bytes(aStream, aStream.Position());
    TPairPosHead head;
    ReadRecord(head, bytes.Table());
    TFastGlyphIdScope fast(FeatureSet()->GlyphClasses());
    if (head.format == 1)
        ReadFormat1(bytes, head);
    else if (head.format == 2)
        ReadFormat2(bytes, head);
}

void TGPOSPairLookupSub::ReadFormat1(TGPOSSubtableBytes& aBytes, const TPairPosHead& aHead)
{
    TWorkBudget& budget = aBytes.Budget();
    const uint16_t valueFormat1 = aHead.valueFormat1;
    const uint16_t valueFormat2 = aHead.valueFormat2;
    const std::vector<int64_t>& offsets = aHead.pairSetOffsets;
    const int32_t setCount = static_cast<int32_t>(offsets.size());
    TOpenTypeCoverageTable coverage(FeatureSet());
    aBytes.LoadCoverage(static_cast<uint16_t>(aHead.coverageOffset), coverage);
    // Shapers pair the two lists as far as both go: a covered glyph without a PairSet
    // pairs with nothing, and so does a PairSet without a glyph.
    const int32_t n = std::min<int32_t>(coverage.Count(), setCount);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    for (int32_t i = 0; i < n; ++i) {
        TGlyphClass* first = classes.ForceByGlyphId(coverage[i]);
        TByteCursor set = aBytes.At(offsets[static_cast<size_t>(i)]);
        // The Device and VariationIndex offsets of a PairValueRecord count from its PairSet.
        const TByteCursor setStart = aBytes.Whole().From(offsets[static_cast<size_t>(i)]);
        const uint16_t count = set.U16();
        set.CheckRange(count, 2);
        for (int32_t k = 0; k < count; ++k) {
            if (!budget.Spend()) TGPOSSubtableBytes::RaiseBudget();
            TGPOSPair* pair = fItems->AddPair(first, classes.ForceByGlyphId(set.U16()));
            pair->ReadValueRecords(set, setStart, valueFormat1, valueFormat2, &budget);
        }
    }
}

void TGPOSPairLookupSub::ReadFormat2(TGPOSSubtableBytes& aBytes, const TPairPosHead& aHead)
{
    TByteCursor& table = aBytes.Table();
    TWorkBudget& budget = aBytes.Budget();
    const uint16_t coverageOffset = static_cast<uint16_t>(aHead.coverageOffset);
    const uint16_t valueFormat1 = aHead.valueFormat1;
    const uint16_t valueFormat2 = aHead.valueFormat2;
    const uint16_t classDef1Offset = static_cast<uint16_t>(aHead.classDef1Offset);
    const uint16_t classDef2Offset = static_cast<uint16_t>(aHead.classDef2Offset);
    const uint16_t class1Count = static_cast<uint16_t>(aHead.class1Count);
    const uint16_t class2Count = static_cast<uint16_t>(aHead.class2Count);
    TOpenTypeCoverageTable coverage(FeatureSet());
    aBytes.LoadCoverage(coverageOffset, coverage);
    TOTClassDef classDef1, classDef2;
    if (classDef1Offset != 0) {
        TByteCursor c = aBytes.At(classDef1Offset);
        classDef1.LoadFromCursor(c, budget);
    }
    if (class1Count > 0) classDef1.ForceClass(class1Count - 1);
    // Only covered glyphs start a pair: a class keeps those (a ClassDef1 may be shared
    // with subtables that cover others), and class 0 holds the covered glyphs that no
    // other class names (all of them without a ClassDef1).
    std::vector<bool> covered(65536, false), named(65536, false);
    for (int32_t i = 0; i < coverage.Count(); ++i) covered[coverage[i]] = true;
    for (int32_t k = 1; k < classDef1.ClassCount(); ++k) {
        TOTGlyphClass kept;
        for (uint16_t glyph : classDef1.GetClass(k)) {
            named[glyph] = true;
            if (covered[glyph]) kept.Add(glyph);
        }
        if (kept.Count() != classDef1.GetClass(k).Count()) classDef1.GetClass(k).Assign(kept);
    }
    TOTGlyphClass rest;
    for (int32_t i = 0; i < coverage.Count(); ++i)
        if (!named[coverage[i]]) rest.Add(coverage[i]);
    classDef1.GetClass(0).Assign(rest);
    if (classDef2Offset != 0) {
        TByteCursor c = aBytes.At(classDef2Offset);
        classDef2.LoadFromCursor(c, budget);
    }
    if (class2Count > 0) classDef2.ForceClass(class2Count - 1);
    // Glyphs of a class at or beyond Class1Count or Class2Count have no row or column of
    // the matrix, and shapers pair them with nothing: the classes below the counts are
    // read, the others left out.

    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    std::vector<TGlyphClass*> seconds(class2Count, nullptr);
    TGPOSValueLayers scratch1(FeatureSet()), scratch2(FeatureSet());
    // A cell whose two records are zero bytes throughout (values and device offsets) holds
    // nothing: once one cell has been read (which gives the font its default master), such
    // cells are stepped over without making their layers. Most cells of a class matrix are.
    const int64_t cellSize = 2 * (std::popcount(static_cast<unsigned>(valueFormat1 & 0xFF)) +
                                  std::popcount(static_cast<unsigned>(valueFormat2 & 0xFF)));
    bool cellRead = false;
    for (int32_t c1 = 0; c1 < class1Count; ++c1) {
        TGlyphClass* first = nullptr;
        if (classDef1.GetClass(c1).Count() > 0) first = ForceKernClass(classes, classDef1.GetClass(c1));
        for (int32_t c2 = 0; c2 < class2Count; ++c2) {
            if (!budget.Spend()) TGPOSSubtableBytes::RaiseBudget();
            if (cellRead && table.Has(cellSize)) {
                const uint8_t* cell = table.Data();
                if (std::all_of(cell, cell + cellSize, [](uint8_t aByte) { return aByte == 0; })) {
                    table.Skip(cellSize);
                    continue;
                }
            }
            cellRead = true;
            scratch1.Clear();
            scratch2.Clear();
            if ((valueFormat1 | valueFormat2) & kValueFormatDeviceBits) {
                TByteCursor records = table;
                NoteUnheldDevices(*FeatureSet(), records, aBytes.Whole(), valueFormat1);
                NoteUnheldDevices(*FeatureSet(), records, aBytes.Whole(), valueFormat2);
            }
            scratch1.ReadValueRecord(table, aBytes.Whole(), valueFormat1, &budget);
            scratch2.ReadValueRecord(table, aBytes.Whole(), valueFormat2, &budget);
            if (scratch1.AllEmpty() && scratch2.AllEmpty()) continue;
            if (!first || classDef2.GetClass(c2).Count() == 0) continue;
            TGlyphClass*& second = seconds[static_cast<size_t>(c2)];
            if (!second) second = ForceKernClass(classes, classDef2.GetClass(c2));
            TGPOSPair* pair = fItems->AddPair(first, second);
            pair->AssignValues(scratch1, scratch2);
        }
    }
}

// --- writing ------------------------------------------------------------------------

void TGPOSPairLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    if (fSaveFormat == plsfClasses)
        WriteFormat2(aStream, *aOptimizer);
    else
        WriteFormat1(aStream, *aOptimizer);
}

void TGPOSPairLookupSub::WriteFormat1(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer)
{
    const int64_t start = aStream.Position();
    BreakAllItems();
    SortItems();
    RemoveMarkedItems();
    const uint16_t valueFormat1 = GetValueFormatsLeft();
    const uint16_t valueFormat2 = GetValueFormatsRight();
    TGPOSPairCoverage coverage(FeatureSet());
    fItems->BuildCoverageTable(coverage);

    TPairPosHead head;
    head.valueFormat1 = valueFormat1;
    head.valueFormat2 = valueFormat2;
    head.pairSetOffsets.resize(static_cast<size_t>(coverage.Count()));
    head.coverageOffset =
        aOptimizer.OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);  // again when the PairSets are placed

    // One set per first glyph (the pairs are sorted glyph pairs); equal sets share bytes.
    std::vector<TPairSet> sets;
    int32_t current = -1;
    for (const auto& pair : *fItems) {
        const int32_t glyph = pair->ClassFirst()->PrimaryGlyphIndex();
        if (sets.empty() || glyph != current) sets.emplace_back();
        sets.back().push_back(pair.get());
        current = glyph;
    }
    std::vector<int32_t> use(sets.size(), -1);
    for (size_t i = 0; i < sets.size(); ++i)
        for (size_t j = i + 1; j < sets.size(); ++j)
            if (use[j] < 0 && SetsMatch(sets[i], sets[j])) {
                use[j] = static_cast<int32_t>(i);
                break;
            }

    std::vector<int64_t>& offsets = head.pairSetOffsets;
    const int64_t subOffset = aOptimizer.SubOffset();
    for (size_t i = 0; i < sets.size(); ++i) {
        if (use[i] >= 0) {
            offsets[i] = offsets[static_cast<size_t>(use[i])];
            continue;
        }
        const int64_t at = aStream.Position();
        offsets[i] = at - start;
        aOptimizer.SetSubOffset(at);
        w.U16(sets[i].size(), "pairValueCount");
        for (TGPOSPair* pair : sets[i]) {
            w.U16(pair->ClassSecond()->PrimaryGlyphIndex(), "secondGlyph");
            pair->WriteValueRecords(aStream, valueFormat1, valueFormat2, aOptimizer);
        }
    }
    aOptimizer.SetSubOffset(subOffset);
    const int64_t end = aStream.Position();
    aStream.SetPosition(start);
    // While measuring a subtable that is too large, the offsets are only placeholders.
    if (fMeasuring)
        for (int64_t& offset : offsets) offset &= 0xFFFF;
    WriteRecord(head, w);
    aStream.SetPosition(end);
}

void TGPOSPairLookupSub::WriteFormat2(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer)
{
    const int64_t start = aStream.Position();
    TGlyphClassReferenceList firsts(FeatureSet()), seconds(FeatureSet());
    std::vector<int32_t> firstAt, secondAt;
    fItems->CollectClasses(firsts, seconds, &firstAt, &secondAt);
    // The first classes in the written order: the largest becomes class 0 of ClassDef1.
    std::vector<TGlyphClass*> unsorted(firsts.begin(), firsts.end());
    firsts.Delete(0);
    firsts.Sort4PairAdjustmentFormat2();
    std::unordered_map<const TGlyphClass*, int32_t> row;
    for (int32_t i = 0; i < firsts.Count(); ++i) row.emplace(firsts.Items(i), i);

    TOTClassDef classDef1, classDef2;
    classDef1.ClearFull();
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TGlyphClass* c : firsts) {
        classDef1.AddFromGlyphClass(*c);
        for (const TGlyphContainer* g : c->Glyphs()) coverage.AddUnique(static_cast<uint16_t>(g->GlyphIndex()));
    }
    coverage.SortByGlyphIndex();
    for (int32_t i = 1; i < seconds.Count(); ++i) classDef2.AddFromGlyphClass(*seconds.Items(i));

    const uint16_t valueFormat1 = GetValueFormatsLeft();
    const uint16_t valueFormat2 = GetValueFormatsRight();
    TPairPosHead head;
    head.format = 2;
    head.valueFormat1 = valueFormat1;
    head.valueFormat2 = valueFormat2;
    head.class1Count = firsts.Count();
    head.class2Count = seconds.Count();
    head.coverageOffset =
        aOptimizer.OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    head.classDef1Offset =
        aOptimizer.OptStoreClassDefinition(aStream, start + FieldPosition(head, head.classDef1Offset), ofuint16, classDef1);
    head.classDef2Offset =
        aOptimizer.OptStoreClassDefinition(aStream, start + FieldPosition(head, head.classDef2Offset), ofuint16, classDef2);
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);

    // The cell of each (first, second) class position: the first pair in list order.
    const size_t width = static_cast<size_t>(seconds.Count());
    std::vector<TGPOSPair*> cells(static_cast<size_t>(firsts.Count()) * width, nullptr);
    for (int32_t k = 0; k < fItems->Count(); ++k) {
        const size_t i = static_cast<size_t>(row.at(unsorted[static_cast<size_t>(firstAt[static_cast<size_t>(k)])]));
        const size_t j = static_cast<size_t>(secondAt[static_cast<size_t>(k)]);
        TGPOSPair*& cell = cells[i * width + j];
        if (!cell) cell = fItems->Items(k);
    }
    for (TGPOSPair* cell : cells) {
        if (cell) {
            cell->WriteValueRecords(aStream, valueFormat1, valueFormat2, aOptimizer);
        } else {
            WriteEmptyValueRecord(aStream, valueFormat1);
            WriteEmptyValueRecord(aStream, valueFormat2);
        }
    }
}

// --- splitting ----------------------------------------------------------------------

int64_t TGPOSPairLookupSub::MeasureFontSize()
{
    if (fSaveFormat == plsfClasses) {
        // The class matrix alone tells a subtable far too large without building it.
        TGlyphClassReferenceList firsts(FeatureSet()), seconds(FeatureSet());
        fItems->CollectClasses(firsts, seconds);
        const int64_t record = ValueRecordSize(GetValueFormatsLeft()) + ValueRecordSize(GetValueFormatsRight());
        const int64_t matrix = 16 + int64_t(firsts.Count() - 1) * seconds.Count() * record;
        if (!FitsOneSubtable(matrix)) return matrix;
    }
    TOpenTypeFeatureFontStream stream;
    TTableOptimizer optimizer;
    fMeasuring = true;
    try {
        SaveToFontStream(stream, &optimizer);
    } catch (...) {
        fMeasuring = false;
        throw;
    }
    fMeasuring = false;
    return stream.Size() + optimizer.StreamSize();
}

TGPOSPairLookupSub* TGPOSPairLookupSub::InsertSibling(int32_t aPosition)
{
    // The numbers count the siblings made in this feature set, so every written font
    // starts again at 0.
    static const QRegularExpression kName(QStringLiteral("^AutoSplit_(\\d+)$"));
    int32_t next = 0;
    const auto count = [&](const TAbstractFeatureSetLookup& aLookup) {
        for (const auto& sub : aLookup.SubTables()) {
            const QRegularExpressionMatch m = kName.match(sub->Name());
            if (m.hasMatch()) next = std::max(next, m.captured(1).toInt() + 1);
        }
    };
    // The parent too: a lookup being built may not be in the list yet.
    count(*Parent());
    for (TAbstractFeatureSetLookup* lookup : FeatureSet()->Lookups()) count(*lookup);
    auto sibling = std::make_unique<TGPOSPairLookupSub>(FeatureSet(), Parent());
    sibling->SetName(Format(QStringLiteral("AutoSplit_%d"), {next}));
    sibling->fSaveFormat = fSaveFormat;
    TGPOSPairLookupSub* result = sibling.get();
    Parent()->SubTables().Insert(aPosition, std::move(sibling));
    return result;
}

bool TGPOSPairLookupSub::SplitOnce()
{
    TGlyphClassReferenceList firsts(FeatureSet()), seconds(FeatureSet());
    std::vector<int32_t> firstAt, secondAt;
    fItems->CollectClasses(firsts, seconds, &firstAt, &secondAt);
    const int32_t halfFirst = firsts.Count() / 2;
    const int32_t halfSecond = seconds.Count() / 2;
    // Class pairs are split by their first classes alone: siblings of class pairs that
    // covered one first glyph would hide the later one's pairs from a shaper.
    const bool byFirstOnly = fSaveFormat == plsfClasses;
    std::vector<int32_t> target(static_cast<size_t>(fItems->Count()));
    std::vector<int32_t> counts(4, 0);
    for (int32_t i = 0; i < fItems->Count(); ++i) {
        const bool highFirst = firstAt[static_cast<size_t>(i)] >= halfFirst;
        const bool highSecond = !byFirstOnly && secondAt[static_cast<size_t>(i)] >= halfSecond;
        const int32_t t = !highFirst ? (highSecond ? 3 : 0) : (highSecond ? 2 : 1);
        target[static_cast<size_t>(i)] = t;
        ++counts[static_cast<size_t>(t)];
    }
    if (*std::max_element(counts.begin(), counts.end()) == fItems->Count()) return false;

    const int32_t p = Parent()->SubTables().IndexOf(this);
    TGPOSPairLookupSub* siblings[4] = {this, nullptr, nullptr, nullptr};
    for (int32_t k = 1; k <= (byFirstOnly ? 1 : 3); ++k) siblings[k] = InsertSibling(p + k);
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        const int32_t t = target[static_cast<size_t>(i)];
        if (t != 0) siblings[t]->fItems->Insert(0, fItems->Extract(i));
    }
    if (fItems->IsEmpty())
        while (!siblings[1]->fItems->IsEmpty()) fItems->Add(siblings[1]->fItems->Extract(0));
    TFeatureSetLookupSubList& list = Parent()->SubTables();
    for (int32_t k = 3; k >= 1; --k)
        if (siblings[k] && siblings[k]->fItems->IsEmpty()) list.Delete(list.IndexOf(siblings[k]));
    return true;
}

void TGPOSPairLookupSub::SplitForSave()
{
    if (!Parent()) return;
    if (fSaveFormat == plsfSingle) {
        BreakAllItems();
        SortItems();
        RemoveMarkedItems();
    }
    for (int64_t size = MeasureFontSize(); !FitsOneSubtable(size); size = MeasureFontSize())
        if (!SplitOnce())
            throw EOTLFTableWriterException(
                Format(QStringLiteral("The pair adjustment subtable \"%s\" of lookup \"%s\" cannot be split to fit "
                                      "65,535 bytes: its first class %s alone takes %d bytes"),
                       {Name(), Parent()->Name(), fItems->Items(0)->ClassFirst()->GetDisplayName(), size}));
}

} // namespace vellumite
