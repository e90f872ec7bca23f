// The records of glyph layers: the project records of a layer, a stack and a mask,
// the undo record of master layers, the exchange records with their offset tables,
// and the outline sequence. Fixed fields are compared byte for byte; the outline,
// tag and metrics parts are the bytes their own writers give.
#include <gtest/gtest.h>

#include "designspace/layer_instance.h"
#include "fontdata/stream_helper.h"
#include "glyph/layer_stack.h"
#include "layer_stack_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Gives the bytes TStreamHelper writes for one integer, so counts, indexes and offsets in the
// expected records go through the same writer as the code under test.
QByteArray Int32(int32_t v) {
    TMemoryStream s;
    TStreamHelper(s).WriteInteger(v);
    return Bytes(s);
}

// Copies four bytes with memcpy because aPos need not be aligned for an int32_t. Nothing checks
// the range, so aPos + 4 must not pass the end of aBytes. The value is taken in the byte order of
// the machine.
int32_t Int32At(const QByteArray& aBytes, int aPos) {
    int32_t v = 0;
    memcpy(&v, aBytes.constData() + aPos, 4);
    return v;
}

// Runs a writer on a fresh stream and returns what it wrote. Since the stream starts empty, the
// result holds that one part alone, and parts can be joined with + to build an expected record.
template <typename F> QByteArray Written(F aWrite) {
    TMemoryStream s;
    aWrite(s);
    return Bytes(s);
}

// One font with one glyph "a" that has no layers yet. By default the font has two masters; passing
// true adds a third, reached as Master(2), which some tests use as a layer the record does not
// carry or as a master the reading font lacks.
struct TRecordsFixture {
    explicit TRecordsFixture(bool aBlack = false) : font(aBlack) { glyph = font.Add(QStringLiteral("a")); }
    TGlyphLayers& Stack() { return glyph->Layers(); }
    TLayerTestFont font;
    // Points to the glyph that font.Add returned; the fixture does not free it.
    TLayerTestGlyph* glyph;
};

// A two-master glyph: squares of different sizes, a mask on the bold layer, metrics
// with an expression, a tag on the regular layer and instruction bytes.
void FillTwoMasters(TRecordsFixture& f) {
    TGlyphLayerMaster* regular = f.Stack().AddMaster(f.font.Master(0));
    // The edges serve as marks later: a left edge of 10 or a right edge of 110 shows that the
    // regular outline arrived, and 20 and 180 belong to the bold one. Changing them breaks checks
    // far below.
    AddRectCW(regular->Outline()->Elements(), 10, 0, 110, 700);
    regular->Outline()->SetInstructionStream(QByteArray("\xB0\x01", 2));
    regular->Metrics().InitAW(500);
    regular->Metrics().SetExpressionRSB(QStringLiteral("=n"));
    regular->TagObject().SetTagColor(0xFF112233);
    TGlyphLayerMaster* bold = f.Stack().AddMaster(f.font.Master(1));
    AddRectCW(bold->Outline()->Elements(), 20, 0, 180, 700);
    // Calling MaskOutline() is what makes the mask. The regular layer is left without one, so the
    // pair covers both states.
    AddRectCW(bold->MaskOutline().Elements(), 0, 0, 50, 50);
    bold->Metrics().InitAW(620);
}

// The project form of a whole stack, read back by LoadGlyphFromStreamZX14 with version 10.
QByteArray StackRecord(TGlyphLayers& aStack) {
    return Written([&](TMemoryStream& s) { aStack.SaveToStreamZX14(s); });
}

// The exchange form of a whole stack, with offset tables, read back by LoadFromUniversalStream.
QByteArray UniversalRecord(TGlyphLayers& aStack) {
    return Written([&](TMemoryStream& s) { aStack.SaveToUniversalStream(s); });
}

// gpOutlineDecomposed is left out on purpose: with it, components would be read as paths.
const TGlyphPropertyFlags kAll{gpNoteTagExport, gpOutline, gpMask, gpMetrics, gpExpressions};
const TMetricsPropertyFlags kAllMetrics{mpLSB, mpRSB, mpAW, mpTSB, mpBSB, mpAH, mpORG};

} // namespace

// --- project records ---------------------------------------------------------------

TEST(LayerRecords, ATwoMasterStackRecordHoldsCountMasterIndexesAndTheFourParts) {
    TRecordsFixture f;
    FillTwoMasters(f);
    // The stack record has no offsets. After the count, each layer is its master index followed by
    // tag, outline, mask and metrics in that fixed order, so a reader finds a part only by reading
    // the ones before it.
    QByteArray expected = Int32(2);
    for (int32_t i = 0; i < 2; ++i) {
        TGlyphLayerMaster* l = f.Stack().Items(i);
        expected += Int32(i);
        expected += Written([&](TMemoryStream& s) { l->TagObject().SaveToStream(s); });
        expected += Written([&](TMemoryStream& s) { l->Outline()->PreciseSaveToStreamEx(s); });
        // For the regular layer this call makes an empty mask before the record is written. The
        // bytes do not depend on that, as a layer without a mask writes an empty outline in the
        // same place.
        expected += Written([&](TMemoryStream& s) { l->MaskOutline().PreciseSaveToStreamEx(s); });
        expected += Written([&](TMemoryStream& s) { l->Metrics().SaveToStreamZX14(s); });
    }
    const QByteArray record = StackRecord(f.Stack());
    EXPECT_EQ(record.toHex(), expected.toHex());
    // The tag record of the regular layer: type ttCustom as a word, then its colour.
    EXPECT_EQ(record.mid(8, 6).toHex(), QByteArray("0100332211ff"));

    TLayerTestGlyph* copy = f.font.Add(QStringLiteral("b"));
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    // Writing leaves the position at the end, so it has to go back to 0 before the record can be
    // read.
    s.SetPosition(0);
    copy->Layers().LoadGlyphFromStreamZX14(s, 10);
    // Ending exactly at the end shows that the reader took as many bytes as the writer gave. A
    // part read too short or too long would shift all that follows it.
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(copy->Layers().Count(), 2);
    EXPECT_EQ(copy->Layers().Items(0)->Master(), f.font.Master(0));
    EXPECT_EQ(copy->Layers().Items(1)->Master(), f.font.Master(1));
    // Writing the copy again compares all recorded fields at once; the two checks after it pin
    // down the mask and the expression by value.
    EXPECT_EQ(StackRecord(copy->Layers()).toHex(), record.toHex());
    EXPECT_EQ(copy->Layers().Items(1)->MaskOutline().Elements().Count(), 1);
    EXPECT_EQ(copy->Layers().Items(0)->Metrics().ExpressionRSB(), QStringLiteral("=n"));
}

// Takes one source down two roads, through the record and through CopyRecordsFrom, and compares
// the results with each other rather than with the source. The source is first given state the
// record may drop, so a plain member by member copy would show up as a difference.
TEST(LayerRecords, ACopyWithoutTheBytesIsWhatReadingTheRecordGives) {
    TRecordsFixture f;
    FillTwoMasters(f);
    TLayerTestGlyph* member = f.font.Add(QStringLiteral("member"));
    TGlyphLayerMaster* regular = f.Stack().Items(0);
    TCompositeMember& component = AddComponentOf(regular->Outline()->Elements(), member, 30, 40)->Component();
    component.xScale = 0.5;
    component.UseMetrics = true;  // not in the record
    component.Match1 = 3;
    // Selection is editing state on a point. The flags are compared below between the read and the
    // copied layer, so both roads must treat this one alike.
    regular->Outline()->Elements().Items(0)->AsPath()->Contour()[0].Flags.Include(ttpfSelected);
    regular->Mask();  // made, but empty: read back, no mask is made
    const QByteArray record = StackRecord(f.Stack());

    TLayerTestGlyph* read = f.font.Add(QStringLiteral("read"));
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    read->Layers().LoadGlyphFromStreamZX14(s, 10);
    TLayerTestGlyph* copied = f.font.Add(QStringLiteral("copied"));
    copied->Layers().CopyRecordsFrom(f.Stack());

    // Equal bytes alone do not prove enough, because a field that is not in the record, such as
    // UseMetrics, cannot show here. The loop below therefore compares the objects themselves.
    EXPECT_EQ(StackRecord(copied->Layers()).toHex(), record.toHex());
    ASSERT_EQ(copied->Layers().Count(), read->Layers().Count());
    for (int32_t i = 0; i < read->Layers().Count(); ++i) {
        SCOPED_TRACE(i);
        TGlyphLayerMaster* a = read->Layers().Items(i);
        TGlyphLayerMaster* b = copied->Layers().Items(i);
        EXPECT_EQ(b->Master(), a->Master());
        // The regular layer's mask is empty, so neither road may make one, while the bold layer's
        // drawn mask has to survive both.
        EXPECT_EQ(b->HasMask(), a->HasMask());
        EXPECT_EQ(b->Outline()->InstructionStream(), a->Outline()->InstructionStream());
        const TOutlineElements& ea = a->Outline()->Elements();
        const TOutlineElements& eb = b->Outline()->Elements();
        ASSERT_EQ(eb.Count(), ea.Count());
        for (int32_t e = 0; e < ea.Count(); ++e) {
            // An element that is not a path is taken to be a component below, which holds for the
            // two kinds this test puts in.
            if (const TOutlinePath* path = ea.Items(e)->AsPath()) {
                ASSERT_NE(eb.Items(e)->AsPath(), nullptr);
                const TContour& ca = path->Contour();
                const TContour& cb = eb.Items(e)->AsPath()->Contour();
                ASSERT_EQ(cb.Count(), ca.Count());
                for (int32_t k = 0; k < ca.Count(); ++k) EXPECT_EQ(cb[k].Flags, ca[k].Flags);
                continue;
            }
            const TCompositeMember& ma = ea.Items(e)->AsComponent()->Component();
            const TCompositeMember& mb = eb.Items(e)->AsComponent()->Component();
            // Both glyphs live in the same font, so the component must refer to the very same
            // glyph object and not to a duplicate of it.
            EXPECT_EQ(mb.fGlyph, member);
            EXPECT_EQ(mb.fGlyph, ma.fGlyph);
            EXPECT_EQ(mb.UseMetrics, ma.UseMetrics);
            EXPECT_EQ(mb.Match1, ma.Match1);
            EXPECT_EQ(mb.xScale, ma.xScale);
            EXPECT_EQ(mb.offsetX, ma.offsetX);
        }
    }
    EXPECT_FALSE(copied->Layers().Items(0)->HasMask());
    EXPECT_TRUE(copied->Layers().Items(1)->HasMask());
}

TEST(LayerRecords, OldVersionsHaveNoMaskAndVersionFiveHasNoExpressions) {
    // One layer of master 1; an empty outline; metrics: horizontal offset 0, advance
    // width 600, vertical offset 250, advance height 1000 as float32.
    const QByteArray head = Int32(1) + Int32(1) + QByteArray::fromHex("000000000000");
    // The floats are low byte first: 00 00 16 44 is 0x44160000, which is 512 * 1.171875 = 600. In
    // the same way 0x437A0000 is 250 and 0x447A0000 is 1000.
    const QByteArray floats = QByteArray::fromHex("00000000" "00001644" "00007a43" "00007a44");
    QByteArray expressions;
    // Six strings, each a length and then its characters. Only the third, for the advance width,
    // is filled: length 1, then "W" as one two-byte unit, so the length counts characters and not
    // bytes.
    for (int i = 0; i < 6; ++i) expressions += Int32(i == 2 ? 1 : 0) + (i == 2 ? QByteArray("W\0", 2) : QByteArray());
    // One target byte for each of the six strings. The third is 1 and is expected back as etLayer;
    // the others are 2, which stands for etValue.
    expressions += QByteArray::fromHex("020201020202");
    const QByteArray emptyOutline = Written([](TMemoryStream& s) { TOutlineBase(nullptr).PreciseSaveToStreamEx(s); });

    struct TCase {
        int32_t version;
        QByteArray bytes;
        bool hasExpressions;
    };
    // The rows follow the steps of the format. Versions 5 and 6 differ only in the expressions, 9
    // replaces the one-byte typed outline by the precise form, and 10 puts a second outline, the
    // mask, between the outline and the metrics.
    const TCase cases[] = {
        // Versions up to 8 read the typed outline form: type 0 is an empty outline.
        {5, head + QByteArray(1, '\0') + floats, false},
        {6, head + QByteArray(1, '\0') + floats + expressions, true},
        {9, head + emptyOutline + floats + expressions, true},
        {10, head + emptyOutline + emptyOutline + floats + expressions, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.version);
        TRecordsFixture f;
        TMemoryStream s;
        s.Write(c.bytes.constData(), c.bytes.size());
        s.SetPosition(0);
        f.Stack().LoadGlyphFromStreamZX14(s, c.version);
        EXPECT_EQ(s.Position(), s.Size());  // every part read, nothing more
        ASSERT_EQ(f.Stack().Count(), 1);
        TGlyphLayerMaster* l = f.Stack().Items(0);
        EXPECT_EQ(l->Master(), f.font.Master(1));
        EXPECT_DOUBLE_EQ(l->Metrics().AdvanceWidth(), 600);
        EXPECT_DOUBLE_EQ(l->Metrics().VerticalOffset(), 250);
        EXPECT_DOUBLE_EQ(l->Metrics().AdvanceHeight(), 1000);
        // At version 5 the expression stays empty and its target is etValue, so a layer from an
        // old record has a plain advance width.
        EXPECT_EQ(l->Metrics().ExpressionAW(), c.hasExpressions ? QStringLiteral("W") : QString());
        EXPECT_EQ(l->Metrics().TargetAW(), c.hasExpressions ? etLayer : etValue);
        EXPECT_EQ(l->Metrics().TargetRSB(), etValue);
    }
    // The metrics record alone is 16 bytes at version 5.
    EXPECT_EQ(floats.size(), 16);
}

TEST(LayerRecords, AMasterIndexOutsideTheMasterListStopsReadingWithTheLayersBefore) {
    TRecordsFixture f;
    FillTwoMasters(f);
    QByteArray record = StackRecord(f.Stack());
    TRecordsFixture g;
    // This layer is there before the load and has an empty outline, so what it holds afterwards
    // must have come from the record.
    g.Stack().AddMaster(g.font.Master(0));
    // The second entry's master index follows the first layer record.
    const QByteArray first = Written([&](TMemoryStream& s) { f.Stack().Items(0)->SaveToStreamZX14(s); });
    // Count and first master index take 8 bytes, then comes the first layer, so the second index
    // starts at 8 + first.size(). The font has two masters, indexes 0 and 1, and 5 is outside that
    // list.
    record.replace(8 + first.size(), 4, Int32(5));
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    // The first entry has already been read when the bad index is met, and it is not rolled back:
    // the left edge of 10 below is that of the record's first layer.
    EXPECT_THROW(g.Stack().LoadGlyphFromStreamZX14(s, 10), EArgumentOutOfRangeException);
    ASSERT_EQ(g.Stack().Count(), 1);
    EXPECT_EQ(g.Stack().Items(0)->Outline()->BoundingBox().Left, 10);
}

// Moves a mask between layers on its own. Loading it into the regular layer gives that layer a
// mask with right edge 50, while its outline keeps its right edge of 110.
TEST(LayerRecords, TheMaskRecordIsTheMaskOutlineAlone) {
    TRecordsFixture f;
    FillTwoMasters(f);
    TGlyphLayerMaster* bold = f.Stack().Items(1);
    const QByteArray mask = Written([&](TMemoryStream& s) { bold->SaveMaskToStream(s); });
    EXPECT_EQ(mask, Written([&](TMemoryStream& s) { bold->MaskOutline().PreciseSaveToStreamEx(s); }));
    TGlyphLayerMaster* regular = f.Stack().Items(0);
    TMemoryStream s;
    s.Write(mask.constData(), mask.size());
    s.SetPosition(0);
    regular->LoadMaskFromStream(s);
    EXPECT_EQ(regular->MaskOutline().BoundingBox().Right, 50);
    EXPECT_EQ(regular->Outline()->BoundingBox().Right, 110);
}

// Masks are made on demand, and asking for MaskOutline() is enough to make one. Saving must not do
// so as a side effect, and HasMask() has to be asked before any call that would.
TEST(LayerRecords, ALayerWithoutAMaskWritesAnEmptyMaskAndReadsOneBackOnlyWhenItHoldsSomething) {
    const QByteArray emptyOutline = Written([](TMemoryStream& s) { TOutlineBase(nullptr).PreciseSaveToStreamEx(s); });
    TRecordsFixture f;
    TGlyphLayerMaster* plain = f.Stack().AddMaster(f.font.Master(0));
    AddRectCW(plain->Outline()->Elements(), 10, 0, 110, 700);
    EXPECT_FALSE(plain->HasMask());
    EXPECT_EQ(Written([&](TMemoryStream& s) { plain->SaveMaskToStream(s); }).toHex(), emptyOutline.toHex());
    const QByteArray record = Written([&](TMemoryStream& s) { plain->SaveToStreamZX14(s); });
    EXPECT_FALSE(plain->HasMask());  // writing made none
    (void)plain->MaskOutline();
    // The layer now has a mask without content, yet its record stays the same, so the record
    // cannot tell an empty mask from none.
    EXPECT_TRUE(plain->HasMask());
    EXPECT_EQ(Written([&](TMemoryStream& s) { plain->SaveToStreamZX14(s); }).toHex(), record.toHex());

    // Masks read into layers with and without one: an empty mask record makes none, a
    // mask of instructions alone (no elements) and a drawn mask make one, and a layer
    // that has a mask takes the empty record too.
    TGlyphLayerMaster* instructed = f.Stack().AddMaster(f.font.Master(1));
    // The length is given because the second byte is zero and would otherwise end the string after
    // one byte.
    instructed->MaskOutline().SetInstructionStream(QByteArray("\xB0\x00", 2));
    // This is the same layer as plain. Its record was taken above, before the rectangle is added,
    // so record keeps its empty mask while the last case below carries a drawn one.
    TGlyphLayerMaster* drawn = f.Stack().Items(0);
    AddRectCW(drawn->MaskOutline().Elements(), 0, 0, 40, 40);
    struct TCase {
        const char* name;
        QByteArray record;
        bool hadMask;
        bool hasMask;
        int32_t maskElements;
        int32_t maskInstructions;
    };
    // Reading never takes a mask object away: in the second row the drawn mask loses its element,
    // but HasMask() stays true.
    const TCase cases[] = {
        {"empty into none", record, false, false, 0, 0},
        {"empty into a drawn one", record, true, true, 0, 0},
        {"instructions into none", Written([&](TMemoryStream& s) { instructed->SaveToStreamZX14(s); }), false, true, 0, 2},
        {"drawn into none", Written([&](TMemoryStream& s) { drawn->SaveToStreamZX14(s); }), false, true, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordsFixture g;
        TGlyphLayerMaster* layer = g.Stack().AddMaster(g.font.Master(0));
        if (c.hadMask) AddRectCW(layer->MaskOutline().Elements(), 0, 0, 5, 5);
        // Clears the states that adding the layer and drawing in it may have set, so
        // lsOutlineChanged can be found below only if the load set it.
        layer->DoStateChange({}, layer->States());
        TMemoryStream s;
        s.Write(c.record.constData(), c.record.size());
        s.SetPosition(0);
        layer->LoadFromStreamZX14(s, 10);
        EXPECT_EQ(s.Position(), s.Size());
        // Has to come before the MaskOutline() calls at the end of the loop, which would make a
        // mask and turn the answer true in all the cases.
        EXPECT_EQ(layer->HasMask(), c.hasMask);
        EXPECT_TRUE(layer->States().Contains(lsOutlineChanged));
        EXPECT_EQ(Written([&](TMemoryStream& o) { layer->SaveToStreamZX14(o); }).toHex(), c.record.toHex());
        EXPECT_EQ(layer->MaskOutline().Elements().Count(), c.maskElements);
        EXPECT_EQ(layer->MaskOutline().InstructionStream().size(), c.maskInstructions);
    }
}

// The record carries only layers whose master is marked for deletion, and loading puts them back
// where they were, not at the end of the stack.
TEST(LayerRecords, TheUndoRecordHoldsTheLayersOfMastersMarkedForDeletion) {
    TRecordsFixture f(true);
    FillTwoMasters(f);
    f.Stack().AddMaster(f.font.Master(2));
    // No master is marked yet, so the record is a count of zero and nothing more.
    EXPECT_EQ(Written([&](TMemoryStream& s) { f.Stack().SaveToUndoStreamMasters(s); }).toHex(), QByteArray("00000000"));

    f.font.Master(1)->MarkForDeletion();
    const QByteArray record = Written([&](TMemoryStream& s) { f.Stack().SaveToUndoStreamMasters(s); });
    const QByteArray layer = Written([&](TMemoryStream& s) { f.Stack().Items(1)->SaveToStreamZX14(s); });
    // A count of 1, then two integers that are both 1 here, the layer standing at index 1 and
    // belonging to master 1, then the layer's project record.
    EXPECT_EQ(record.toHex(), (Int32(1) + Int32(1) + Int32(1) + layer).toHex());

    // Takes the layer out of the stack but leaves the font's master list as it is, so the recorded
    // master can still be found when the undo record is read.
    f.Stack().DeleteMaster(f.font.Master(1));
    ASSERT_EQ(f.Stack().Count(), 2);
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    f.Stack().LoadFromUndoStreamMasters(s);
    ASSERT_EQ(f.Stack().Count(), 3);
    // The layer returns between its old neighbours, and the layer of master 2 moves from index 1
    // back to index 2.
    EXPECT_EQ(f.Stack().Items(1)->Master(), f.font.Master(1));
    EXPECT_EQ(f.Stack().Items(2)->Master(), f.font.Master(2));
    EXPECT_EQ(f.Stack().Items(1)->MaskOutline().Elements().Count(), 1);
}

// --- exchange records --------------------------------------------------------------

TEST(LayerRecords, TheUniversalLayerRecordHasItsOffsetTable) {
    TRecordsFixture f;
    FillTwoMasters(f);
    TGlyphLayerMaster* regular = f.Stack().Items(0);
    const QByteArray record = Written([&](TMemoryStream& s) { regular->SaveToUniversalStream(s); });
    const QByteArray tag = Written([&](TMemoryStream& s) { regular->TagObject().SaveToStream(s); });
    const QByteArray outline = Written([&](TMemoryStream& s) { regular->MainData().SaveToUniversalStream(s); });
    // The record above was written while the layer had no mask, and Mask() makes an empty one only
    // now. The comparison thus also shows that a missing mask is written as an empty one.
    const QByteArray mask = Written([&](TMemoryStream& s) { regular->Mask().SaveToUniversalStream(s); });
    const QByteArray metrics = Written([&](TMemoryStream& s) { regular->Metrics().SaveToUniversalStream(s); });
    const int32_t outlineAt = 20 + tag.size();
    const int32_t maskAt = outlineAt + outline.size();
    const int32_t metricsAt = maskAt + mask.size();
    // The outline offset appears twice because a layer without components needs no separate
    // decomposition, and both fields point to the same bytes. With a tag of 6 bytes both are 20 +
    // 6 = 26.
    const QByteArray expected = Int32(20) + Int32(outlineAt) + Int32(outlineAt) + Int32(maskAt) + Int32(metricsAt) +
                                tag + outline + mask + metrics;
    EXPECT_EQ(record.toHex(), expected.toHex());
}

TEST(LayerRecords, ACompositeLayerCarriesItsDecompositionAndPastesAsPaths) {
    TRecordsFixture f;
    TLayerTestGlyph* base = f.glyph;
    TGlyphLayerMaster* baseLayer = base->Layers().AddMaster(f.font.Master(0));
    AddRectCW(baseLayer->Outline()->Elements(), 0, 0, 100, 100);
    TLayerTestGlyph* composite = f.font.Add(QStringLiteral("c"));
    TGlyphLayerMaster* layer = composite->Layers().AddMaster(f.font.Master(0));
    ASSERT_TRUE(layer->Outline()->AddGlyphMember(base));
    AddRectCW(layer->Outline()->Elements(), 200, 0, 300, 100);

    const QByteArray record = Written([&](TMemoryStream& s) { layer->SaveToUniversalStream(s); });
    // With a component in the layer the two outline fields differ: the decomposition is written as
    // a part of its own, and it lies before the mask.
    EXPECT_NE(Int32At(record, 4), Int32At(record, 8));
    EXPECT_LT(Int32At(record, 8), Int32At(record, 12));

    struct TCase {
        TGlyphPropertyFlags flags;
        int32_t components;
        int32_t paths;
    };
    // The layer holds one component and one drawn square. Read as it is, that gives one of each;
    // with gpOutlineDecomposed the second outline is read instead, where the component has become
    // a path, giving no components and two paths.
    for (const TCase& c : {TCase{{gpOutline}, 1, 1}, {{gpOutline, gpOutlineDecomposed}, 0, 2}}) {
        TLayerTestGlyph* target = f.font.Add(QStringLiteral("t"));
        TGlyphLayerMaster* into = target->Layers().AddMaster(f.font.Master(0));
        TMemoryStream s;
        s.Write(record.constData(), record.size());
        s.SetPosition(0);
        // The second argument tells whether the record comes from the same font and the third is
        // the scale; the flags choose which parts are taken.
        into->LoadFromUniversalStream(s, true, 1, c.flags, kAllMetrics);
        int32_t components = 0;
        for (int32_t i = 0; i < into->Outline()->Elements().Count(); ++i)
            components += into->Outline()->Elements().Items(i)->ElementType() == etComponent;
        EXPECT_EQ(components, c.components);
        EXPECT_EQ(into->Outline()->Elements().Count() - components, c.paths);
    }
}

// A stack record is a count, one offset per layer, and then the entries. Each entry is the design
// space location of its master followed by the layer's universal record, so a master can be
// recognised without relying on its index.
TEST(LayerRecords, TheUniversalStackRecordHasItsOffsetTableAndACopyEqualsItsSource) {
    TRecordsFixture f;
    FillTwoMasters(f);
    const QByteArray record = UniversalRecord(f.Stack());
    ASSERT_EQ(Int32At(record, 0), 2);
    const int32_t first = Int32At(record, 4);
    const int32_t second = Int32At(record, 8);
    // The count and two offsets take 4 + 2 * 4 = 12 bytes, so the first entry begins right behind
    // the table.
    EXPECT_EQ(first, 12);
    TDSLocation location;
    f.font.fAxes.SetLocation(location, *f.font.Master(0));
    const QByteArray locationBytes = Written([&](TMemoryStream& s) { location.SaveToStream(s); });
    const QByteArray layerBytes = Written([&](TMemoryStream& s) { f.Stack().Items(0)->SaveToUniversalStream(s); });
    EXPECT_EQ(record.mid(first, locationBytes.size()).toHex(), locationBytes.toHex());
    // The embedded layer has the same bytes as one saved alone, so its offsets count from the
    // start of the layer record and not from the start of the stack record.
    EXPECT_EQ(record.mid(first + locationBytes.size(), layerBytes.size()).toHex(), layerBytes.toHex());
    EXPECT_EQ(second, first + locationBytes.size() + layerBytes.size());

    TLayerTestGlyph* copy = f.font.Add(QStringLiteral("b"));
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    copy->Layers().LoadFromUniversalStream(s, true, 1, kAll, kAllMetrics);
    ASSERT_EQ(copy->Layers().Count(), 2);
    EXPECT_EQ(f.font.fMasters.Count(), 2);  // the masters were found, not made
    EXPECT_EQ(UniversalRecord(copy->Layers()).toHex(), record.toHex());
    EXPECT_EQ(StackRecord(copy->Layers()).toHex(), StackRecord(f.Stack()).toHex());
}

TEST(LayerRecords, PastingOutlinesLeavesExactlyTheLayersTheRecordCarried) {
    TRecordsFixture f(true);
    FillTwoMasters(f);
    const QByteArray record = UniversalRecord(f.Stack());
    TLayerTestGlyph* target = f.font.Add(QStringLiteral("b"));
    // The target's layers stand in reverse order and include one for master 2, which the record
    // does not carry.
    target->Layers().AddMaster(f.font.Master(2));
    target->Layers().AddMaster(f.font.Master(1));
    target->Layers().AddMaster(f.font.Master(0));
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    // Passing false marks the record as coming from another font, which is what drops the
    // instructions checked below.
    target->Layers().LoadFromUniversalStream(s, false, 1, kAll, kAllMetrics);
    ASSERT_EQ(target->Layers().Count(), 2);
    // The layer of master 2 is gone, and the two that remain keep the target's own order, master 1
    // before master 0, instead of taking that of the record.
    EXPECT_EQ(target->Layers().Items(0)->Master(), f.font.Master(1));
    EXPECT_EQ(target->Layers().Items(1)->Master(), f.font.Master(0));
    // From another font the instructions stay behind.
    EXPECT_FALSE(target->Layers().Items(1)->Outline()->HasHintingData());
    EXPECT_TRUE(f.Stack().Items(0)->Outline()->HasHintingData());

    // Without gpOutline only layers that exist are read, none is made or deleted.
    TLayerTestGlyph* other = f.font.Add(QStringLiteral("c"));
    other->Layers().AddMaster(f.font.Master(2));
    s.SetPosition(0);
    other->Layers().LoadFromUniversalStream(s, true, 1, {gpMetrics}, kAllMetrics);
    ASSERT_EQ(other->Layers().Count(), 1);
    EXPECT_EQ(other->Layers().Items(0)->Master(), f.font.Master(2));
}

// The reading font has two masters and finds the first two locations among them. No master sits at
// the third, so one is made there with the name Black, and its layer is added to the stack.
TEST(LayerRecords, AStackRecordFromAnotherFontCreatesTheMasterAtItsLocation) {
    TRecordsFixture f(true);
    FillTwoMasters(f);
    TGlyphLayerMaster* black = f.Stack().AddMaster(f.font.Master(2));
    AddRectCW(black->Outline()->Elements(), 0, 0, 3, 3);
    const QByteArray record = UniversalRecord(f.Stack());
    TRecordsFixture g;
    TMemoryStream s;
    s.Write(record.constData(), record.size());
    s.SetPosition(0);
    g.Stack().LoadFromUniversalStream(s, false, 2, kAll, kAllMetrics);
    ASSERT_EQ(g.font.fMasters.Count(), 3);
    EXPECT_EQ(g.font.Master(2)->GetName(), QStringLiteral("Black"));
    ASSERT_EQ(g.Stack().Count(), 3);
    EXPECT_EQ(g.Stack().Items(2)->Master(), g.font.Master(2));
    // The square was drawn with a right edge of 3, and 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(g.Stack().Items(2)->Outline()->BoundingBox().Right, 6);  // scaled by 2
}

// --- damaged exchange records --------------------------------------------------------

TEST(LayerRecords, DamagedOffsetsAndCountsAreRefusedBeforeTheLayerChanges) {
    TRecordsFixture f;
    FillTwoMasters(f);
    TGlyphLayerMaster* regular = f.Stack().Items(0);
    const QByteArray layer = Written([&](TMemoryStream& s) { regular->SaveToUniversalStream(s); });
    const QByteArray stack = UniversalRecord(f.Stack());

    struct TCase {
        const char* name;
        bool isStack;
        int pos;
        int32_t value;
    };
    // The values sit at the limits of the checks. 19 is the last byte of the 20-byte header, 8 is
    // inside the 12-byte table of a two-layer stack, and a size used as an offset points just past
    // the last byte. Adding 16 to 0x7FFFFFF0 leaves the int32_t range, and 0x10000000 entries
    // would need a table of 1 GiB.
    const TCase cases[] = {
        {"tag offset inside the header", false, 0, 19},
        {"outline offset negative", false, 4, -4},
        {"decomposed offset at the end", false, 8, static_cast<int32_t>(layer.size())},
        {"mask offset far away", false, 12, 0x7FFFFFF0},
        {"metrics offset negative", false, 16, INT32_MIN},
        {"count beyond the bytes", true, 0, 0x10000000},
        {"entry offset inside the table", true, 4, 8},
        {"entry offset past the end", true, 8, static_cast<int32_t>(stack.size())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.isStack ? stack : layer;
        // Replaces four bytes by four, so the record keeps its length and the other offsets stay
        // right.
        bytes.replace(c.pos, 4, Int32(c.value));
        TMemoryStream s;
        s.Write(bytes.constData(), bytes.size());
        s.SetPosition(0);
        TRecordsFixture g;
        TGlyphLayerMaster* target = g.Stack().AddMaster(g.font.Master(0));
        AddRectCW(target->Outline()->Elements(), 1, 2, 3, 4);
        if (c.isStack)
            EXPECT_THROW(g.Stack().LoadFromUniversalStream(s, true, 1, kAll, kAllMetrics), Exception);
        else
            EXPECT_THROW(target->LoadFromUniversalStream(s, true, 1, kAll, kAllMetrics), Exception);
        ASSERT_EQ(g.Stack().Count(), 1);
        // The target's own square ends at 3, where the record's outline would have given 110.
        EXPECT_EQ(g.Stack().Items(0)->Outline()->BoundingBox().Right, 3);
        EXPECT_EQ(g.font.fMasters.Count(), 2);
    }
}

// Zero in the mask field means that the record has no mask part, so it is not refused although it
// would lie inside the header. The bold layer keeps its own mask, while its outline is replaced
// and its left edge goes from 20 to 10.
TEST(LayerRecords, AMaskOffsetOfZeroLeavesTheMaskUntouched) {
    TRecordsFixture f;
    FillTwoMasters(f);
    QByteArray layer = Written([&](TMemoryStream& s) { f.Stack().Items(0)->SaveToUniversalStream(s); });
    layer.replace(12, 4, Int32(0));
    TGlyphLayerMaster* bold = f.Stack().Items(1);
    TMemoryStream s;
    s.Write(layer.constData(), layer.size());
    s.SetPosition(0);
    bold->LoadFromUniversalStream(s, true, 1, kAll, kAllMetrics);
    EXPECT_EQ(bold->MaskOutline().Elements().Count(), 1);
    EXPECT_EQ(bold->Outline()->BoundingBox().Left, 10);
}

// Cuts both kinds of record short and loads what is left. A load may throw or return, but only an
// exception derived from Exception is accepted, and the stack may not end up with more layers than
// the full record has.
TEST(LayerRecords, EveryTruncationOfTheRecordsFailsCleanly) {
    TRecordsFixture f;
    FillTwoMasters(f);
    const QByteArray records[] = {UniversalRecord(f.Stack()), StackRecord(f.Stack())};
    for (int kind = 0; kind < 2; ++kind) {
        const QByteArray& full = records[kind];
        // Steps of 3 start with an empty stream and, over four steps, cut a row of four-byte
        // fields at each possible place: 0, 3, 6 and 9 leave remainders 0, 3, 2 and 1.
        for (int size = 0; size < full.size(); size += 3) {
            SCOPED_TRACE(size);
            TMemoryStream s;
            s.Write(full.constData(), size);
            s.SetPosition(0);
            // A fresh font for each cut, so layers left by one failed load cannot add to the count
            // of the next.
            TRecordsFixture g;
            try {
                if (kind == 0)
                    g.Stack().LoadFromUniversalStream(s, true, 1, kAll, kAllMetrics);
                else
                    g.Stack().LoadGlyphFromStreamZX14(s, 10);
            } catch (const Exception&) {
            }
            EXPECT_LE(g.Stack().Count(), 2);
        }
    }
}

// The sequence has neither count nor master indexes, only the outlines one after another in stack
// order. The stack being filled decides how many are read, and they are matched by position.
TEST(LayerRecords, TheOutlineSequenceFillsTheLayersThereAre) {
    TRecordsFixture f;
    FillTwoMasters(f);
    const QByteArray sequence = Written([&](TMemoryStream& s) { f.Stack().OutlinesSaveToStream(s); });
    const QByteArray a = Written([&](TMemoryStream& s) { f.Stack().Items(0)->Outline()->PreciseSaveToStreamEx(s); });
    const QByteArray b = Written([&](TMemoryStream& s) { f.Stack().Items(1)->Outline()->PreciseSaveToStreamEx(s); });
    EXPECT_EQ(sequence, a + b);
    TRecordsFixture g;
    g.Stack().AddMaster(g.font.Master(1));
    TMemoryStream s;
    s.Write(sequence.constData(), sequence.size());
    s.SetPosition(0);
    g.Stack().OutlinesLoadFromStream(s);
    // One layer takes one outline, so reading stops after a and leaves b in the stream.
    EXPECT_EQ(s.Position(), a.size());
    // The layer belongs to master 1 but receives the regular outline, since the sequence does not
    // say which master an outline came from.
    EXPECT_EQ(g.Stack().Items(0)->Outline()->BoundingBox().Right, 110);
}
