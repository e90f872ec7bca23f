// Pair adjustment, the model: sorting with the earliest of equal pairs kept, class pairs
// broken into glyph pairs, the format chosen before a write and the overlap report, the
// ValueFormat of a subtable without values, project records, pairs read from a static
// font, and from a variable font without a VariationIndex table, answering as their
// layers, the undo records of glyph and master deletion, and a
// master imported from another font.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "designspace/font_masters.h"
#include "fontdata/byte_cursor.h"
#include "fontdata/stream_helper.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_pair_lookup.h"
#include "variations/item_variation_store.h"

namespace vellumite {
namespace {

using namespace testing;

struct TPairFont : TLayoutTestFont {
    TGPOSPairLookup* lookup = nullptr;
    TGPOSPairLookupSub* sub = nullptr;
    TPairFont() { sub = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(*this, 2, lookup); }
    explicit TPairFont(std::initializer_list<TTestGlyph> aGlyphs) : TLayoutTestFont(aGlyphs) {
        sub = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(*this, 2, lookup);
    }

    // A class of the names, or a glyph's single class for one name without "@".
    TGlyphClass* ClassOf(const char* aName) {
        const QString name = QString::fromLatin1(aName);
        if (!name.startsWith('@')) return Classes().ForceByGlyph(Glyph(aName));
        const QStringList parts = name.mid(1).split(':');
        auto c = std::make_unique<TGlyphClass>(&Set(), gcsUser);
        c->SetName(parts[0]);
        for (const QString& n : parts[1].split(',')) c->Glyphs().Add(Glyph(n.toLatin1().constData()));
        TGlyphClass* result = c.get();
        Classes().Add(std::move(c));
        return result;
    }
    // A pair with XAdvance on the first side at the default master.
    TGPOSPair* Add(TGPOSPairLookupSub& aSub, TGlyphClass* aFirst, TGlyphClass* aSecond, int16_t aAdvance,
                   int16_t aSecondAdvance = 0) {
        TGPOSPair* pair = aSub.Items().AddPair(aFirst, aSecond);
        pair->LayersFirst().SetEmpty();
        pair->LayersFirst().DefaultMaster()->Value().SetXAdvance(aAdvance);
        pair->LayersSecond().SetEmpty();
        pair->LayersSecond().DefaultMaster()->Value().SetXAdvance(aSecondAdvance);
        return pair;
    }
    TGPOSPair* Add(const char* aFirst, const char* aSecond, int16_t aAdvance) {
        return Add(*sub, ClassOf(aFirst), ClassOf(aSecond), aAdvance);
    }
    static QString Side(const TGlyphClass* aClass) {
        return aClass->IsSingleClass() ? GlyphNames(*aClass) : QStringLiteral("@") + aClass->Name();
    }
    static QString Pairs(const TGPOSPairLookupSub& aSub) {
        QStringList out;
        for (const auto& p : aSub.Items())
            out << QStringLiteral("%1/%2=%3")
                       .arg(Side(p->ClassFirst()), Side(p->ClassSecond()))
                       .arg(p->LayersFirst().DefaultMaster()->Value().XAdvance());
        return out.join(' ');
    }
    QString Pairs() const { return Pairs(*sub); }
};

TEST(GPOSPairLookup, SortingKeepsTheEarliestOfEqualPairs)
{
    TPairFont f;
    f.Add("c", "a", 1);
    f.Add("a", "b", 2);
    f.Add("a", "b", 3);  // dropped whatever its value
    f.Add("a", "c", 4);
    f.Add("a", "b", 5);
    f.lookup->PrepareForFontSave();
    EXPECT_EQ(f.Pairs(), "a/b=2 a/c=4 c/a=1");
    EXPECT_EQ(f.sub->SaveFormat(), plsfSingle);
}

TEST(GPOSPairLookup, BreakingClassesMakesGlyphPairsInClassOrder)
{
    TPairFont f;
    for (const char* g : {"zero", "one", "two", "three", "four"}) f.Add(g, "a", 1);
    f.Add(*f.sub, f.ClassOf("@Left:c,b,d"), f.ClassOf("@Right:e,A"), 7);
    f.Add("five", "a", 2);
    EXPECT_EQ(f.sub->GetFullItemCount(), 5 + 6 + 1);
    EXPECT_EQ(f.sub->ItemCount(), 7);
    f.sub->BreakItem(f.sub->Items()[5], 5);
    EXPECT_EQ(f.Pairs(), "zero/a=1 one/a=1 two/a=1 three/a=1 four/a=1 c/e=7 c/A=7 b/e=7 b/A=7 d/e=7 d/A=7 five/a=2");

    // BreakClass moves the glyph pairs of every pair using the class behind the others.
    TPairFont g;
    TGlyphClass* left = g.ClassOf("@Left:b,c");
    g.Add(*g.sub, left, g.ClassOf("a"), 3);
    g.Add("d", "e", 4);
    g.sub->BreakClass(left);
    EXPECT_EQ(g.Pairs(), "d/e=4 b/a=3 c/a=3");
    // Glyph pairs are left alone.
    g.sub->BreakItem(g.sub->Items()[0], 0);
    EXPECT_EQ(g.Pairs(), "d/e=4 b/a=3 c/a=3");
}

TEST(GPOSPairLookup, SaveFormatChoiceAndOverlapReport)
{
    struct TCase {
        std::vector<std::pair<const char*, const char*>> Pairs;
        bool Format1;
        TPairLookupSaveFormat Expected;
        const char* Overlap;
        bool Broken;  // every class pair became glyph pairs
    };
    const TCase cases[] = {
        {{{"@A:a,b", "@C:c,d"}}, true, plsfSingle, "", false},
        {{{"@A:a", "@C:c"}, {"b", "d"}}, false, plsfSingle, "", false},
        {{{"@A:a,b", "@C:c,d"}, {"@B:e,A", "@D:zero,one"}}, false, plsfClasses, "", false},
        {{{"@A:a,b", "c"}, {"@B:b,d", "c"}}, false, plsfSingle, "First Classes @A and @B overlap", true},
        {{{"a", "@C:c,d"}, {"b", "@D:d,e"}}, false, plsfSingle, "Second Classes @C and @D overlap", true},
    };
    for (const TCase& c : cases) {
        TPairFont f;
        for (const auto& [first, second] : c.Pairs) f.Add(first, second, 5);
        f.sub->SetPairPosFormat1(c.Format1);
        const TOverlappingClasses overlap = f.sub->OverlappingClasses();
        EXPECT_EQ(overlap.IsOverlapping, *c.Overlap != 0);
        EXPECT_EQ(overlap.Info, QString::fromLatin1(c.Overlap));
        f.sub->ChooseSaveFormat();
        EXPECT_EQ(f.sub->SaveFormat(), c.Expected) << c.Overlap;
        bool allGlyphPairs = true;
        for (const auto& p : f.sub->Items()) allGlyphPairs &= p->IsGlyphPair();
        if (c.Broken) {
            EXPECT_TRUE(allGlyphPairs);
        }
        if (c.Expected == plsfClasses) {
            EXPECT_FALSE(allGlyphPairs);
        }
    }
    // DetermineFormat only looks at the sources of the classes.
    TPairFont f;
    f.Add("@One:a", "b", 1);
    EXPECT_EQ(f.sub->DetermineFormat(), plsfClasses);
    f.sub->SetPairPosFormat1(true);
    EXPECT_EQ(f.sub->DetermineFormat(), plsfSingle);
}

// A subtable whose pairs need no value bits takes ValueFormat1 4 unless it is the last of
// its lookup.
TEST(GPOSPairLookup, EmptyValueFormatIsFourWhenNotLast)
{
    TPairFont f;
    f.Add("a", "b", 0);
    EXPECT_EQ(f.sub->GetValueFormatsLeft(), 0);
    auto* second = static_cast<TGPOSPairLookupSub*>(f.lookup->AddSubTable());
    f.Add(*second, f.ClassOf("c"), f.ClassOf("d"), 0, -3);
    EXPECT_EQ(f.sub->GetValueFormatsLeft(), 4);
    EXPECT_EQ(second->GetValueFormatsLeft(), 0);
    EXPECT_EQ(second->GetValueFormatsRight(), 4);
    // The written record carries the XAdvance field.
    f.lookup->PrepareForFontSave();
    const QByteArray bytes = WriteSubtable(*f.sub);
    EXPECT_EQ(bytes.mid(4, 4).toHex(), "00040000");
    EXPECT_EQ(DumpSubtable(f, 2, bytes), "format 1\na b:0 0");
}

TEST(GPOSPairLookup, ProjectRecordKeepsPairsAndTheFormatFlag)
{
    TPairFont f;
    f.Add(*f.sub, f.ClassOf("@L:a,b"), f.ClassOf("c"), -20, 4);
    f.Add("d", "e", 9);
    f.sub->SetPairPosFormat1(true);
    f.Set().UpdateIds();
    TMemoryStream stream;
    f.sub->SaveToProjectStreamZX14(stream);
    EXPECT_EQ(f.sub->InternalFlags() & kSubFlagPairFormat1, kSubFlagPairFormat1);
    TGPOSPairLookupSub read(&f.Set(), f.lookup);
    stream.SetPosition(0);
    read.LoadFromProjectStreamZX13(stream);
    EXPECT_TRUE(read.PairPosFormat1());
    EXPECT_TRUE(read.Matches(*f.sub));
    EXPECT_EQ(TPairFont::Pairs(read), "@L/c=-20 d/e=9");
    // A copy in a second lookup matches too; FindPairByClassNames sees the names.
    TGPOSPairLookup* other = nullptr;
    auto* copy = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(f, 2, other);
    copy->AssignZX14(read);
    EXPECT_TRUE(copy->Matches(*f.sub));
    EXPECT_TRUE(copy->PairPosFormat1());
    const QString c = f.ClassOf("c")->Name();
    EXPECT_NE(other->FindPairByClassNames("L", c), nullptr);
    EXPECT_EQ(other->FindPairByClassNames(c, "L"), nullptr);
    EXPECT_TRUE(copy->PairExists(*f.ClassOf("d"), *f.ClassOf("e")));
    // Two lookups' subtables differ once a value does.
    copy->Items()[1]->LayersFirst().DefaultMaster()->Value().SetXAdvance(8);
    EXPECT_FALSE(copy->Matches(*f.sub));
    TGlyphClass probe(&f.Set(), gcsAuto);
    EXPECT_TRUE(f.sub->GetInputClass(1, probe));
    EXPECT_EQ(GlyphNames(probe), "c e");
    EXPECT_FALSE(f.sub->GetInputClass(2, probe));
    EXPECT_EQ(GlyphNames(probe), "c e");
}

// A static font's pairs, as reading a font makes them, hold their values until their
// layers are asked for: until then every question, record, write and copy answers as the
// layers would; then the layers hold those values, and what changes in them counts.
TEST(GPOSPairLookup, PairsReadFromAStaticFontAnswerAsTheirLayers)
{
    TPairFont f;
    // Format 1: a/b with XPlacement 3 and XAdvance -5, the second side XAdvance 7; a/c zero.
    ReadSubtable(*f.sub, QByteArray::fromHex("0001001e000500040001000c"
                                             "0002" "00020003fffb0007" "0003000000000000"
                                             "000100010001"));
    ASSERT_EQ(f.sub->ItemCount(), 2);
    TGPOSPair* read = f.sub->Items()[0];
    TGPOSPair* zero = f.sub->Items()[1];
    // The same pairs made through their layers, in a second lookup.
    TGPOSPairLookup* other = nullptr;
    auto* twins = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(f, 2, other);
    TGPOSPair* twin = f.Add(*twins, f.ClassOf("a"), f.ClassOf("b"), -5, 7);
    twin->LayersFirst().DefaultMaster()->Value().SetXPlacement(3);
    TGPOSPair* zeroTwin = f.Add(*twins, f.ClassOf("a"), f.ClassOf("c"), 0);
    const auto valueBytes = [](const TGPOSPair& aPair) {
        TMemoryStream stream;
        aPair.SaveValuesToStream(stream);
        return stream.Bytes();
    };
    for (const auto& [pair, layered] : {std::pair{read, twin}, std::pair{zero, zeroTwin}}) {
        EXPECT_EQ(pair->GetValueFormatsFirst(), layered->GetValueFormatsFirst());
        EXPECT_EQ(pair->GetValueFormatsSecond(), layered->GetValueFormatsSecond());
        EXPECT_EQ(pair->AnyValueFormatSecond(), layered->AnyValueFormatSecond());
        EXPECT_EQ(pair->AllEmpty(), layered->AllEmpty());
        EXPECT_EQ(pair->IsBasic(false), layered->IsBasic(false));
        EXPECT_EQ(pair->ContainsMasterMarkedForDeletion(), layered->ContainsMasterMarkedForDeletion());
        EXPECT_EQ(valueBytes(*pair), valueBytes(*layered));
    }
    EXPECT_EQ(read->GetValueFormatsFirst(), 0x0005);
    EXPECT_TRUE(zero->AllEmpty());
    EXPECT_FALSE(read->ValuesMatch(*zero));
    EXPECT_EQ(WriteSubtable(*f.sub).toHex(), WriteSubtable(*twins).toHex());

    // The document's copy, as an export makes it: the values of the copy's default master.
    TFontContainer copy;
    copy.AssignZX14(f.Font());
    auto* copiedLookup = dynamic_cast<TGPOSPairLookup*>(FeatureSetOf(copy).Lookups().Items(0));
    ASSERT_NE(copiedLookup, nullptr);
    const TGPOSPairList& copied = static_cast<TGPOSPairLookupSub*>(copiedLookup->SubTables().Items(0))->Items();
    ASSERT_EQ(copied.Count(), 2);
    EXPECT_TRUE(copied[0]->ValuesMatch(*read));
    EXPECT_FALSE(copied[1]->ValuesMatch(*read));
    ASSERT_EQ(copied[0]->LayersFirst().Count(), 1);
    EXPECT_EQ(copied[0]->LayersFirst()[0]->Master(), copy.FontMasters()->DefaultMaster());
    EXPECT_EQ(copied[0]->LayersFirst()[0]->Value().XPlacement(), 3);
    EXPECT_EQ(copied[0]->LayersSecond()[0]->Value().XAdvance(), 7);

    // Against the pairs made through their layers, and then their own layers.
    EXPECT_TRUE(read->Matches(*twin));
    EXPECT_TRUE(zero->ValuesMatch(*zeroTwin));
    EXPECT_FALSE(zero->ValuesMatch(*twin));
    for (TGPOSValueLayers* layers : {&read->LayersFirst(), &read->LayersSecond()}) {
        ASSERT_EQ(layers->Count(), 1);
        EXPECT_EQ((*layers)[0]->Master(), f.Font().FontMasters()->DefaultMaster());
    }
    EXPECT_EQ(read->LayersFirst()[0]->Value().XAdvance(), -5);
    read->LayersSecond()[0]->Value().SetXAdvance(0);
    EXPECT_EQ(read->GetValueFormatsSecond(), 0);
    EXPECT_EQ(f.sub->GetValueFormatsRight(), 0);
    EXPECT_FALSE(read->Matches(*twin));
}

// A variable font's pair records that no VariationIndex table varies (no device offset,
// or a device table of sizes) are read as a static font's; a record with one gets a layer
// per master of its regions. Each pair answers, records and writes as a pair read into
// layers made before the read.
TEST(GPOSPairLookup, PairsOfAVariableFontAnswerAsTheirLayers)
{
    TPairFont f;
    testaxes::AddAxis(f.Font().VariationAxes(), "wght", 100, 400, 900);
    f.Font().FontMasters()->AddDefault();
    // One region (0, 1, 1) and one row: +20 there.
    const QByteArray store = QByteArray::fromHex("00010000000c000100000016" "0001000100004000" "4000"
                                                 "00010000000100" "0014");
    TByteCursor storeCursor(store);
    f.Font().ItemVariationStore().Load(storeCursor, 1);
    // Format 1, XAdvance with its device offset (from the pair set at 12): a/b -5 without
    // a device table, a/c 7 with a device table of sizes (at 44), a/d 10 with a
    // VariationIndex table (at 38).
    const QByteArray bytes = QByteArray::fromHex("00010020004400000001000c" "0003" "0002fffb0000" "000300070020"
                                                 "0004000a001a" "000100010001" "000000008000" "000c000c00014000");
    const QByteArray pairSet = bytes.mid(12);
    ReadSubtable(*f.sub, bytes);
    ASSERT_EQ(f.sub->ItemCount(), 3);
    TGPOSPairLookup* other = nullptr;
    auto* twins = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(f, 2, other);
    const char* seconds[] = {"b", "c", "d"};
    for (int i = 0; i < 3; ++i) {
        TGPOSPair* twin = twins->Items().AddPair(f.ClassOf("a"), f.ClassOf(seconds[i]));
        EXPECT_EQ(twin->LayersFirst().Count(), 0);  // made before the read
        TByteCursor record(pairSet);
        record.SeekTo(2 + 6 * i + 2);
        twin->ReadValueRecords(record, TByteCursor(pairSet), 0x0044, 0x0000, nullptr);
    }
    const auto valueBytes = [](const TGPOSPair& aPair) {
        TMemoryStream stream;
        aPair.SaveValuesToStream(stream);
        return stream.Bytes();
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TGPOSPair* pair = f.sub->Items()[i];
        const TGPOSPair* twin = twins->Items()[i];
        EXPECT_EQ(pair->GetValueFormatsFirst(), twin->GetValueFormatsFirst());
        EXPECT_EQ(pair->GetValueFormatsSecond(), twin->GetValueFormatsSecond());
        EXPECT_EQ(pair->AllEmpty(), twin->AllEmpty());
        EXPECT_EQ(pair->IsBasic(false), twin->IsBasic(false));
        EXPECT_EQ(valueBytes(*pair), valueBytes(*twin));
        EXPECT_TRUE(pair->ValuesMatch(*twin));
    }
    EXPECT_EQ(f.sub->Items()[0]->GetValueFormatsFirst(), 0x0004);
    EXPECT_EQ(f.sub->Items()[2]->GetValueFormatsFirst(), 0x0044);
    // Written: offset 0 where nothing varies, a VariationIndex table (the same row) for a/d.
    const QByteArray written = WriteSubtable(*f.sub);
    EXPECT_EQ(written.toHex(), WriteSubtable(*twins).toHex());
    EXPECT_EQ(written.mid(14, 16).toHex(), QByteArray("0002fffb0000000300070000" "0004000a"));
    EXPECT_NE(written.mid(30, 2).toHex(), QByteArray("0000"));
    // The masters: a/d has the default's layer and one at the region's peak, 20 further.
    const TGPOSValueLayers& varied = f.sub->Items()[2]->LayersFirst();
    ASSERT_EQ(varied.Count(), 2);
    EXPECT_EQ(varied.DefaultMaster()->Value().XAdvance(), 10);
    for (const auto& layer : varied) {
        if (layer.get() != varied.DefaultMaster()) {
            EXPECT_EQ(layer->Value().XAdvance(), 30);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const TGPOSValueLayers& plain = f.sub->Items()[i]->LayersFirst();
        ASSERT_EQ(plain.Count(), 1);
        EXPECT_EQ(plain[0]->Master(), f.Font().FontMasters()->DefaultMaster());
    }
}

// A record cut short raises; the side read before it keeps its layer, as when each side
// reads its own record, in a static and in a variable font.
TEST(GPOSPairLookup, ValueRecordsCutShortKeepTheSideReadBefore)
{
    for (const bool variable : {false, true}) {
        TPairFont f;
        if (variable) testaxes::AddAxis(f.Font().VariationAxes(), "wght", 100, 400, 900);
        // XAdvance -5 in format 0x0004, then a record of format 0x0005 cut after XPlacement.
        const QByteArray bytes = QByteArray::fromHex("fffb0003");
        for (const bool layersMade : {false, true}) {
            TGPOSPair* pair = f.sub->Items().AddPair(f.ClassOf("a"), f.ClassOf("b"));
            if (layersMade) {
                EXPECT_EQ(pair->LayersFirst().Count(), 0);
            }
            TByteCursor cursor(bytes);
            EXPECT_NE(MessageOf([&] { pair->ReadValueRecords(cursor, TByteCursor(bytes), 0x0004, 0x0005, nullptr); }),
                      "(no exception)");
            ASSERT_EQ(pair->LayersFirst().Count(), 1) << layersMade << variable;
            EXPECT_EQ(pair->LayersFirst()[0]->Value().XAdvance(), -5);
            EXPECT_EQ(pair->LayersSecond().Count(), 0);
        }
    }
}

TEST(GPOSPairLookup, UndoRestoresThePairsOfDeletedGlyphs)
{
    TPairFont f;
    f.Add("a", "b", 1);
    f.Add("b", "c", 2);
    f.Add("c", "d", 3);
    f.Add("d", "b", 4);
    f.Set().UpdateIds();
    TMemoryStream undo;
    f.Font().BeginUpdate();
    f.Glyph("b")->MarkForDeletion();
    f.Classes().CalculateClassDeletionFlags();
    f.sub->SaveToUndoStream(undo);
    f.lookup->DeleteMarkedGlyphs();
    EXPECT_EQ(f.Pairs(), "c/d=3");
    undo.SetPosition(0);
    f.sub->LoadFromUndoStream(undo);
    f.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.Font().EndUpdate(false);
    EXPECT_EQ(f.Pairs(), "a/b=1 b/c=2 c/d=3 d/b=4");

    TMemoryStream bad;
    TStreamHelper h(bad);
    h.WriteInteger(1);
    h.WriteInteger(9);
    f.sub->Items()[0]->SaveToProjectStreamZX14(bad);
    bad.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { f.sub->LoadFromUndoStream(bad); }), "Undo/Redo stream error: Pair index out of bounds (9)");
}

TEST(GPOSPairLookup, MasterUndoRestoresLayersAndWholePairs)
{
    TPairFont f;
    testaxes::AddAxis(f.Font().VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *f.Font().FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    TGPOSPair* a = f.Add("a", "b", 1);
    a->LayersFirst().ForceMaster(bold, false)->Value().SetXAdvance(11);
    f.Add("b", "c", 2);
    TGPOSPair* c = f.sub->Items().AddPair(f.ClassOf("c"), f.ClassOf("d"));
    c->LayersFirst().ForceMaster(bold, false)->Value().SetXAdvance(33);  // bold alone
    c->LayersSecond().ForceMaster(bold, false);
    f.Set().UpdateIds();
    EXPECT_EQ(c->ContainsMasterMarkedForDeletion(), 0);

    bold->MarkForDeletion();
    EXPECT_EQ(a->ContainsMasterMarkedForDeletion(), 1);
    EXPECT_EQ(c->ContainsMasterMarkedForDeletion(), 2);
    TMemoryStream undo;
    f.sub->SaveToUndoStreamMasters(undo);
    f.lookup->SubTables().DeleteMaster(bold);
    EXPECT_EQ(f.Pairs(), "a/b=1 b/c=2");
    EXPECT_EQ(f.sub->Items()[0]->LayersFirst().Count(), 1);
    undo.SetPosition(0);
    f.lookup->LoadFromUndoStreamMasters(undo);
    ASSERT_EQ(f.sub->ItemCount(), 3);
    EXPECT_EQ(f.sub->Items()[0]->LayersFirst().FindByLayer(bold)->Value().XAdvance(), 11);
    EXPECT_EQ(f.sub->Items()[2]->LayersFirst().FindByLayer(bold)->Value().XAdvance(), 33);
    EXPECT_EQ(f.Pairs(), "a/b=1 b/c=2 c/d=33");
}

TEST(GPOSPairLookup, ImportMasterTakesValuesByClassNames)
{
    TPairFont source;
    source.Add("a", "b", 10);
    source.Add(*source.sub, source.ClassOf("@Figs:one,two"), source.ClassOf("a"), 30);
    source.Add(*source.sub, source.ClassOf("@Stray:one,A"), source.ClassOf("a"), 50);  // "A" missing below
    auto* extra = static_cast<TGPOSPairLookupSub*>(source.lookup->AddSubTable());
    source.Add(*extra, source.ClassOf("b"), source.ClassOf("a"), 70);

    TPairFont target({{".notdef", -1}, {"a", 'a'}, {"b", 'b'}, {"one", '1'}, {"two", '2'}});
    testaxes::AddAxis(target.Font().VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *target.Font().FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    target.Add("a", "b", 4);
    target.lookup->ImportMaster(bold, *source.lookup, source.Font().FontMasters()->DefaultMaster());
    // The extra source subtable's pair went into the target's last (only) subtable.
    ASSERT_EQ(target.sub->ItemCount(), 3);
    const auto at = [&](int i, TFontMaster* m) {
        return target.sub->Items()[i]->LayersFirst().FindByLayer(m)->Value().XAdvance();
    };
    EXPECT_EQ(at(0, masters.DefaultMaster()), 4);
    EXPECT_EQ(at(0, bold), 10);
    EXPECT_EQ(TPairFont::Side(target.sub->Items()[1]->ClassFirst()), "@Figs");
    EXPECT_EQ(GlyphNames(*target.sub->Items()[1]->ClassFirst()), "one two");
    EXPECT_EQ(at(1, bold), 30);
    EXPECT_EQ(at(1, masters.DefaultMaster()), 0);
    EXPECT_EQ(at(2, bold), 70);
    EXPECT_EQ(target.lookup->FindPairByClassNames("Stray", "a"), nullptr);

    TAbstractFeatureSetLookup* marks = source.Set().AddLookup(3);
    EXPECT_THROW(target.lookup->ImportMaster(bold, *marks, masters.DefaultMaster()), Exception);
}

} // namespace
} // namespace vellumite
