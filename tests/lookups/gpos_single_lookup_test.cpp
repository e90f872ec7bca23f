// Single adjustment: the format written (one record for equal values, a record per
// glyph otherwise) judged by fontTools, feaLib's subtables read and written back to the
// same meaning and applied over a run, the split of subtables too large for 16-bit
// offsets, the later of two items on one glyph kept, automatic classes, a master
// imported from another font, and the undo records of glyph and master deletion.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "designspace/font_masters.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_single_lookup.h"
#include "lookups/test_segment.h"

namespace vellumite {
namespace {

using namespace testing;

// Test font with one single adjustment lookup and one subtable in it. All constructors end in
// Init, so a test can use lookup and sub at once, whatever glyph list it starts from.
struct TSingleFont : TLayoutTestFont {
    TGPOSSingleLookup* lookup = nullptr;
    TGPOSSingleLookupSub* sub = nullptr;
    TSingleFont() { Init(); }
    explicit TSingleFont(const std::vector<TTestGlyph>& aGlyphs) : TLayoutTestFont(aGlyphs) { Init(); }
    explicit TSingleFont(std::initializer_list<TTestGlyph> aGlyphs) : TLayoutTestFont(aGlyphs) { Init(); }
    // lookup goes in by reference as null and comes back set, so the new subtable and its lookup
    // are known after one call.
    void Init() { sub = NewSubtable<TGPOSSingleLookup, TGPOSSingleLookupSub>(*this, 1, lookup); }

    // An item on the glyph (or on the class, for a name starting with "@") with the value
    // at the default master.
    TGPOSSingle* Add(TGPOSSingleLookupSub& aSub, TGlyphClass* aClass, TOTGPOSValue aValue)
    {
        TGPOSSingle* item = aSub.Items().AddItem(aClass);
        // SetEmpty still leaves a default master entry, which the next line writes to.
        // Layers().Clear() is the call for an item without one, as the master undo test needs.
        item->Layers().SetEmpty();
        item->Layers().DefaultMaster()->Value().Assign(aValue);
        return item;
    }
    // The advance comes first here, while TOTGPOSValue takes placement before advance: Add("a", 1,
    // 2) makes the value (2, 0, 1, 0).
    TGPOSSingle* Add(const char* aGlyph, int16_t aXAdvance, int16_t aXPlacement = 0)
    {
        return Add(*sub, Classes().ForceByGlyph(Glyph(aGlyph)), TOTGPOSValue(aXPlacement, 0, aXAdvance, 0));
    }
    // Lists the items in subtable order as names=advance. Placements and YAdvance do not show, so
    // tests that depend on them compare a dump or Matches instead.
    QString Items() const
    {
        QStringList out;
        for (const auto& item : sub->Items())
            out << QStringLiteral("%1=%2").arg(GlyphNames(*item->GlyphClass())).arg(item->Value().XAdvance());
        return out.join(' ');
    }
};

// The format follows from the values alone: equal values share one record in format 1, and a
// single differing value forces format 2.
TEST(GPOSSingleLookup, FormatChoiceJudgedByFontTools)
{
    struct TCase {
        std::vector<std::pair<const char*, int16_t>> Items;
        const char* Dump;
    };
    // The second row adds a, c, b and expects a, b, c, since coverage runs in glyph order. In the
    // last row b has value 0 beside a's -5: it stays covered and is dumped as a plain 0 instead of
    // being dropped.
    const TCase cases[] = {
        {{{"a", 10}}, "format 1\na:XAdvance=10"},
        {{{"a", 10}, {"c", 10}, {"b", 10}}, "format 1\na:XAdvance=10\nb:XAdvance=10\nc:XAdvance=10"},
        {{{"a", 10}, {"b", 20}}, "format 2\na:XAdvance=10\nb:XAdvance=20"},
        {{{"b", 0}, {"a", -5}}, "format 2\na:XAdvance=-5\nb:0"},
    };
    for (const TCase& c : cases) {
        TSingleFont f;
        for (const auto& [glyph, advance] : c.Items) f.Add(glyph, advance);
        // Has to run before writing: this step puts the items in glyph order, settles repeated
        // glyphs and breaks class items into glyphs.
        f.lookup->PrepareForFontSave();
        EXPECT_EQ(DumpSubtable(f, 1, WriteSubtable(*f.sub)), QString::fromLatin1(c.Dump));
    }
}

// Round trip from feaLib's bytes through the model and back. The values differ in the fields they
// use, so placements in x and y and negative numbers are covered as well as advances.
TEST(GPOSSingleLookup, FeaLibSubtablesReadAndWrittenBackMeanTheSame)
{
    TSingleFont f;
    const auto built = FeaSubtables(f, QStringLiteral(
        "languagesystem DFLT dflt;\n"
        "feature kern { pos a <10 0 20 0>; pos b <0 5 0 0>; pos e <-3 0 0 0>; } kern;\n"
        "feature cpsp { pos [zero one two three] 40; } cpsp;\n"
        "feature mark { pos acute <0 -30 0 0>; } mark;\n"));
    // Three features give at least three subtables; the bound is open because feaLib may spread
    // the rules of one feature over several.
    ASSERT_GE(built.size(), 3u);
    for (const TBuiltSubtable& b : built) {
        ASSERT_EQ(b.Type, 1);
        TGPOSSingleLookup* lookup = nullptr;
        // A fresh lookup for each built subtable keeps the items of one read out of the next
        // comparison.
        auto* sub = NewSubtable<TGPOSSingleLookup, TGPOSSingleLookupSub>(f, 1, lookup);
        ReadSubtable(*sub, b.Bytes);
        lookup->PrepareForFontSave();
        const QByteArray ours = WriteSubtable(*sub);
        // Dumps are compared, not bytes, so the layout of offsets and coverage may differ. The
        // dump names the format, so that has to agree too.
        EXPECT_EQ(DumpSubtable(f, 1, ours), DumpSubtable(f, 1, b.Bytes));
    }
}

// feaLib's subtable read and applied over a run: every glyph it covers takes its value,
// the first item of the subtable and the first glyph of the run too.
TEST(GPOSSingleLookup, ShapingAdjustsEveryCoveredGlyph)
{
    const struct {
        const char* Fea;
        std::vector<const char*> Glyphs;
        const char* Advances;
    } cases[] = {
        {"pos a <0 0 50 0>;", {"a", "b"}, "50 0"},
        {"pos a <0 0 50 0>;", {"b", "a", "a"}, "0 50 50"},
        {"pos a <0 0 50 0>; pos b <0 0 -20 0>;", {"c", "b", "a"}, "0 -20 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fea);
        TSingleFont f;
        const auto built = FeaSubtables(f, QStringLiteral("languagesystem DFLT dflt;\nfeature kern { %1 } kern;\n")
                                               .arg(QString::fromLatin1(c.Fea)));
        // Just built[0] is read below, so the expected advances hold only if feaLib put all rules
        // of the case into one subtable.
        ASSERT_EQ(built.size(), 1u);
        ReadSubtable(*f.sub, built[0].Bytes);
        std::vector<TGlyphContainer*> glyphs;
        for (const char* name : c.Glyphs) glyphs.push_back(f.Glyph(name));
        TTestSegment segment(glyphs);
        f.lookup->ApplyToRunFull(segment, 0);
        QStringList advances;
        for (const TTestSegment::TEntry& e : segment.fEntries) advances << QString::number(e.XAdvance);
        EXPECT_EQ(advances.join(' '), QString::fromLatin1(c.Advances));
    }
}

// Three kinds of bad input and their outcomes: a short value array is read as far as it goes, an
// unknown format leaves the subtable empty, and an offset outside the data throws.
TEST(GPOSSingleLookup, DamagedCountsAndUnknownFormatsReadWhatIsThere)
{
    // Format 2, ValueFormat XAdvance, ValueCount 3 over a coverage of 5 glyphs.
    const QByteArray format2 = QByteArray::fromHex("0002 000e 0004 0003 0001 0002 0003"
                                                   "0001 0005 0001 0002 0003 0004 0005");
    TSingleFont f;
    ReadSubtable(*f.sub, format2);
    EXPECT_EQ(f.Items(), "a=1 b=2 c=3");
    TSingleFont g;
    ReadSubtable(*g.sub, QByteArray::fromHex("0003 0000 0000"));
    EXPECT_TRUE(g.sub->Empty());
    // A coverage beyond the bytes raises for the reader to drop the subtable.
    TSingleFont h;
    // The coverage offset 00f0 is 240, while the whole subtable has 8 bytes.
    EXPECT_THROW(ReadSubtable(*h.sub, QByteArray::fromHex("0001 00f0 0004 000a")), Exception);
}

// 65515 / 2 = 32757 two-byte records fit one subtable, 65515 / 8 = 8189 records of all
// four fields; the split is made with the latter (a quarter of the glyphs to make).
TEST(GPOSSingleLookup, CapacitySplitsAtTheFirstItemBeyondIt)
{
    // Capacity takes a ValueFormat, where each set bit adds two bytes to a record. With 000F, 8189
    // records take 65512 bytes and still fit into 65515; 8190 would take 65520.
    EXPECT_EQ(TGPOSSingleLookupSub::Capacity(0x0004), 32757);
    EXPECT_EQ(TGPOSSingleLookupSub::Capacity(0x000F), 8189);
    // .notdef takes glyph index 0, so g1 has index 1 and the loop below can use its counter as the
    // glyph id.
    std::vector<TTestGlyph> glyphs{{".notdef", -1}};
    // The glyph list is built from constData pointers into these arrays, so all names are finished
    // before the first pointer is taken, and as a static they outlive the fonts. The clear keeps a
    // repeated run from appending to the old names.
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 1; i <= 8190; ++i) names.push_back("g" + QByteArray::number(i));
    for (const QByteArray& n : names) glyphs.push_back({n.constData(), -1});
    for (int32_t count : {8189, 8190}) {
        SCOPED_TRACE(count);
        TSingleFont f(glyphs);
        TGlyphClassList& classes = f.Classes();
        TFastGlyphIdScope fast(classes);
        for (int32_t i = 1; i <= count; ++i) {
            // Runs from 1 to 50 and is never 0, so all four fields are in use, and neighbouring
            // glyphs differ. That forces format 2 with records of 8 bytes, the case of the smaller
            // capacity.
            const auto v = static_cast<int16_t>(i % 50 + 1);
            f.Add(*f.sub, classes.ForceByGlyphId(i), TOTGPOSValue(v, v, v, v));
        }
        f.lookup->PrepareForFontSave();
        // The result is the number of subtables after the split, so 1 means that nothing had to
        // move.
        EXPECT_EQ(f.lookup->SplitSubTables(), count == 8189 ? 1 : 2);
        ASSERT_EQ(f.lookup->SubTables().Count(), count == 8189 ? 1 : 2);
        EXPECT_EQ(f.lookup->SubTables()[0]->ItemCount(), 8189);
        if (count == 8190) {
            // The first subtable is filled to capacity and the rest moves on: item 8190 alone,
            // which must also have the lookup as its parent.
            auto* second = static_cast<TGPOSSingleLookupSub*>(f.lookup->SubTables()[1]);
            ASSERT_EQ(second->ItemCount(), 1);
            EXPECT_EQ(second->Items()[0]->GlyphClass()->PrimaryGlyphIndex(), 8190);
            EXPECT_EQ(second->Parent(), f.lookup);
        }
    }
}

// The order of adding decides, not the size of the value: c goes through 1, 2 and 3 and keeps 3, a
// goes from 10 to 20. The surviving items end up in glyph order.
TEST(GPOSSingleLookup, RepeatedGlyphKeepsTheLaterItem)
{
    TSingleFont f;
    f.Add("c", 1);
    f.Add("a", 10);
    f.Add("b", 5);
    f.Add("a", 20);
    f.Add("c", 2);
    f.Add("c", 3);
    f.lookup->PrepareForFontSave();
    EXPECT_EQ(f.Items(), "a=20 b=5 c=3");
    EXPECT_EQ(DumpSubtable(f, 1, WriteSubtable(*f.sub)), "format 2\na:XAdvance=20\nb:XAdvance=5\nc:XAdvance=3");
}

// The class gives 7 to both b and d, then b's own later item replaces its share, leaving 7 on d.
// The rule for repeated glyphs therefore also holds between a class and a single glyph.
TEST(GPOSSingleLookup, ClassItemsBreakIntoGlyphsBeforeWriting)
{
    TSingleFont f;
    TGlyphClass* group = f.AddClass({"d", "b"}, "Group");
    f.Add(*f.sub, group, TOTGPOSValue(0, 0, 7, 0));
    f.Add("a", 3);
    f.Add("b", 9);  // later than the class: b keeps 9
    f.lookup->PrepareForFontSave();
    EXPECT_EQ(f.Items(), "a=3 b=9 d=7");
}

// Grouping compares the whole value: e shares the advance 40 with the figures, but its placement
// of 1 keeps it out of their class.
TEST(GPOSSingleLookup, AutoClassGroupsFourOrMoreEqualValues)
{
    TSingleFont f;
    for (const char* g : {"zero", "one", "two", "three", "four"}) f.Add(g, 40);
    for (const char* g : {"a", "b", "c"}) f.Add(g, 12);  // three only: no class
    f.Add("e", 40, 1);                                    // another value
    f.lookup->AutoClass();
    QStringList seen;
    for (const auto& item : f.sub->Items())
        seen << QStringLiteral("%1[%2]=%3").arg(item->GlyphClass()->IsSingleClass() ? "single" : "class")
                    .arg(GlyphNames(*item->GlyphClass()))
                    .arg(item->Value().XAdvance());
    EXPECT_EQ(seen.join(' '), "single[a]=12 single[b]=12 single[c]=12 single[e]=40 class[zero one two three four]=40");
    // Four single items come before the class, so it sits at index 4.
    const TGlyphClass* made = f.sub->Items()[4]->GlyphClass();
    EXPECT_EQ(made->Source(), gcsAuto);
    EXPECT_TRUE(made->Name().startsWith("SingleClass")) << made->Name().toStdString();
    EXPECT_EQ(f.Classes().IndexOf(made) >= 0, true);
    // Written, the class item is glyphs again with its value.
    f.lookup->PrepareForFontSave();
    // DumpContent leaves out the format line and lists glyphs by name, hence four before one. The
    // comparison is about values per glyph, whatever format was chosen.
    EXPECT_EQ(DumpContent(f, 1, WriteSubtable(*f.sub)),
              "a:XAdvance=12\nb:XAdvance=12\nc:XAdvance=12\ne:XPlacement=1,XAdvance=40\nfour:XAdvance=40\n"
              "one:XAdvance=40\nthree:XAdvance=40\ntwo:XAdvance=40\nzero:XAdvance=40");
}

// Values of a master in one font are taken into the bold master of another. Items are matched by
// class name, and the target lacks some of the source's glyphs, so the three source items take
// three paths: update, add and skip.
TEST(GPOSSingleLookup, ImportMasterTakesValuesByClassName)
{
    TSingleFont source;
    source.Add("a", 10);
    TGlyphClass* figures = source.AddClass({"one", "two"}, "Figs");
    source.Add(*source.sub, figures, TOTGPOSValue(0, 0, 30, 0));
    TGlyphClass* stray = source.AddClass({"one", "A"}, "Stray");  // "A" missing below
    source.Add(*source.sub, stray, TOTGPOSValue(0, 0, 50, 0));

    TSingleFont target({{".notdef", -1}, {"a", 'a'}, {"one", '1'}, {"two", '2'}});
    testaxes::AddAxis(target.Font().VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *target.Font().FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    target.Add("a", 4);
    // The target master comes first, then the source lookup and the source's own master. Item a
    // exists on both sides, so it gains 10 at bold and keeps its 4 at the default master.
    target.lookup->ImportMaster(bold, *source.lookup, source.Font().FontMasters()->DefaultMaster());
    // a was updated in place and Figs was added; Stray left no item because not all its glyphs
    // exist here.
    ASSERT_EQ(target.sub->ItemCount(), 2);
    TGPOSSingle* a = target.sub->Items()[0];
    EXPECT_EQ(a->Layers().FindByLayer(masters.DefaultMaster())->Value().XAdvance(), 4);
    EXPECT_EQ(a->Layers().FindByLayer(bold)->Value().XAdvance(), 10);
    TGPOSSingle* figs = target.sub->Items()[1];
    EXPECT_EQ(figs->GlyphClass()->Name(), "Figs");
    EXPECT_EQ(GlyphNames(*figs->GlyphClass()), "one two");
    // The new item holds two layers, not just the one for bold that received the 30.
    EXPECT_EQ(figs->Layers().Count(), 2);
    EXPECT_EQ(figs->Layers().FindByLayer(bold)->Value().XAdvance(), 30);
    // The class of missing glyphs was made with the glyphs found; its item was not.
    ASSERT_NE(target.Classes().GetClassByName("Stray"), nullptr);
    EXPECT_EQ(GlyphNames(*target.Classes().GetClassByName("Stray")), "one");

    // Another lookup class is refused.
    TAbstractFeatureSetLookup* marks = source.Set().AddLookup(3);
    EXPECT_THROW(target.lookup->ImportMaster(bold, *marks, masters.DefaultMaster()), Exception);
}

TEST(GPOSSingleLookup, UndoRestoresTheItemsOfDeletedGlyphs)
{
    TSingleFont f;
    f.Add("a", 1);
    f.Add("b", 2);
    f.Add("c", 3);
    f.Set().UpdateIds();
    TMemoryStream undo;
    f.Font().BeginUpdate();
    f.Glyph("b")->MarkForDeletion();
    f.Classes().CalculateClassDeletionFlags();
    // Saving comes after the deletion flags are calculated and before the marked glyphs are
    // deleted: afterwards the item on b is gone and could not be written.
    f.sub->SaveToUndoStream(undo);
    f.lookup->DeleteMarkedGlyphs();
    EXPECT_EQ(f.Items(), "a=1 c=3");
    // Writing left the stream at its end, so it has to be rewound before loading. The item then
    // returns to its old place between a and c, not to the end of the list.
    undo.SetPosition(0);
    f.sub->LoadFromUndoStream(undo);
    f.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.Font().EndUpdate(false);
    EXPECT_EQ(f.Items(), "a=1 b=2 c=3");

    // A position beyond the list is refused with its number.
    TMemoryStream bad;
    TStreamHelper h(bad);
    // An undo record holds a count, then a position and the item's data. This one announces one
    // item at position 9, while the list has three.
    h.WriteInteger(1);
    h.WriteInteger(9);
    f.sub->Items()[0]->SaveToProjectStream(bad);
    bad.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { f.sub->LoadFromUndoStream(bad); }),
              "Undo/Redo stream error: Single index out of bounds (9)");
}

// Deleting a master affects the items in three ways: a loses one of two layers, b has no layer
// there and stays as it is, and c has no other layer and disappears. Undo has to bring back both
// the lost layer and the lost item.
TEST(GPOSSingleLookup, MasterUndoRestoresLayersAndWholeItems)
{
    TSingleFont f;
    testaxes::AddAxis(f.Font().VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *f.Font().FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    TGPOSSingle* a = f.Add("a", 1);
    a->Layers().ForceMaster(bold, false)->Value().Assign(TOTGPOSValue(0, 0, 11, 0));
    TGPOSSingle* b = f.Add("b", 2);  // the default master alone
    TGPOSSingle* c = f.sub->Items().AddItem(f.Classes().ForceByGlyph(f.Glyph("c")));
    // Clear drops the default layer too, so the bold layer added next is the sole one of this
    // item.
    c->Layers().Clear();
    c->Layers().ForceMaster(bold, false)->Value().Assign(TOTGPOSValue(0, 0, 33, 0));  // bold alone
    (void)b;
    f.Set().UpdateIds();

    // The master is marked before saving and deleted after it; once it is deleted, its layers can
    // no longer be written.
    bold->MarkForDeletion();
    TMemoryStream undo;
    f.sub->SaveToUndoStreamMasters(undo);
    f.lookup->SubTables().DeleteMaster(bold);
    EXPECT_EQ(f.Items(), "a=1 b=2");
    EXPECT_EQ(f.sub->Items()[0]->Layers().Count(), 1);
    undo.SetPosition(0);
    f.lookup->LoadFromUndoStreamMasters(undo);
    ASSERT_EQ(f.sub->ItemCount(), 3);
    EXPECT_EQ(f.sub->Items()[0]->Layers().FindByLayer(bold)->Value().XAdvance(), 11);
    EXPECT_EQ(f.sub->Items()[2]->Layers().FindByLayer(bold)->Value().XAdvance(), 33);
    // c shows 33 although it has no default layer, so Value() also works for an item that exists
    // at another master alone.
    EXPECT_EQ(f.Items(), "a=1 b=2 c=33");
}

// Sends a single-glyph item and a class item through the project stream and then through a copy,
// comparing with the source after both steps.
TEST(GPOSSingleLookup, ProjectRecordsAndCopiesKeepItemsAndLayers)
{
    TSingleFont f;
    f.Add("a", 1, 2);
    f.Add(*f.sub, f.AddClass({"b", "c"}, "BC"), TOTGPOSValue(0, 3, 4, 0));
    f.Set().UpdateIds();
    TMemoryStream stream;
    f.sub->SaveToProjectStreamZX14(stream);
    TGPOSSingleLookupSub read(&f.Set(), f.lookup);
    stream.SetPosition(0);
    read.LoadFromProjectStreamZX13(stream);
    EXPECT_TRUE(read.Matches(*f.sub));
    TGPOSSingleLookup* lookup = nullptr;
    auto* copy = NewSubtable<TGPOSSingleLookup, TGPOSSingleLookupSub>(f, 1, lookup);
    // Copied from the subtable just read, not from the source, so a loss in either step would show
    // in the comparison.
    copy->AssignZX14(read);
    EXPECT_TRUE(copy->Matches(*f.sub));
    EXPECT_EQ(copy->ItemCount(), 2);
    // Counts glyphs instead of items: one for a and two for the class BC.
    EXPECT_EQ(copy->GetFullItemCount(), 3);
    // The union over the items: a uses XPlacement (1) and XAdvance (4), BC uses YPlacement (2) and
    // XAdvance (4), together 7. YAdvance (8) is zero in both and stays out.
    EXPECT_EQ(copy->GetValueFormats(), 0x0007);
}

} // namespace
} // namespace vellumite
