// The anchor store's records: the project record byte for byte (the 38-byte store),
// glyphs and sets listed twice, the undo snapshots of deleted glyphs and of deleted
// masters, the glyph exchange records (all masters, one master), and damaged records.
#include <gtest/gtest.h>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "layout/glyph_anchors.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "weight_masters_fixture.h"

namespace vellumite {
namespace {

// A font with four glyphs, one anchor class and, by default, masters at weights 0 and 1. The
// damaged records below rely on these counts for their first index out of range.
struct TStreamFont {
    TFontContainer font;
    TAnchorClassList classes;
    // The store keeps working with the feature set and the class list it is given here, so both
    // are declared before it.
    TGlyphAnchors store{&font.GetFeatureSet(), &classes};
    TAnchorClass* top = classes.CreateClass(QStringLiteral("top"));

    explicit TStreamFont(std::initializer_list<double> aWeights = {0, 1})
    {
        testmasters::AddWeightMasters(font, aWeights);
        for (int i = 0; i < 4; ++i)
            font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    }
    TGlyphContainer* G(int i) const { return font.Items(i); }
    TFontMaster* Master(int i) const { return font.FontMasters()->Items(i); }
};

TEST(GlyphAnchorRecords, TheSmallestStoreIs38Bytes)
{
    TStreamFont f;
    // No master is named, and the anchor ends up on the font's first one, written as index 0.
    f.store.ForceAnchor(f.G(0), f.top, true, 0)->SetIsNULL(true);
    TMemoryStream s;
    f.store.SaveToProjectStream(s);
    // Nine fields of four bytes and two flags of one byte: 9 * 4 + 2 = 38. A null anchor still
    // writes both its coordinates, as zeros.
    EXPECT_EQ(s.Size(), 38);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("01000000" "00000000" "01000000" "00000000" "01" "01000000" "00000000"
                                            "01000000" "01" "00000000" "00000000"));
    s.Seek(0, soBeginning);
    TStreamFont g;
    g.store.ForceExit(g.G(3));  // cleared by the reading
    g.store.LoadFromStreamZX14(s);
    // The reader must take exactly what was written, because other data may follow the record in a
    // stream.
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(g.store.Count(), 1);
    EXPECT_EQ(g.store.Items(0)->Glyph(), g.G(0));
    const TOTGPOSAnchor* entry = g.store.FindAnchor(g.G(0), g.top, true, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsNULL());
}

TEST(GlyphAnchorRecords, ProjectRecordRoundTripAndRepeatedEntries)
{
    TStreamFont f;
    // Uses the second anchor index, the second master and a negative value, so that none of them
    // can get lost behind a default.
    f.store.ForceAnchor(f.G(2), f.top, false, 1, f.Master(1))->SetXCoord(-7);
    f.store.ForceEntry(f.G(2))->SetYCoord(12);
    f.store.ForceAnchor(f.G(1), f.top, true, 0)->SetXCoord(3);
    TMemoryStream s;
    f.store.SaveToProjectStream(s);
    s.Seek(0, soBeginning);
    TStreamFont g;
    g.store.LoadFromStreamZX14(s);
    // Two glyphs, although three anchors were made: the entry of glyph 2 shares the container of
    // its base anchor.
    ASSERT_EQ(g.store.Count(), 2);
    EXPECT_EQ(g.store.FindAnchor(g.G(2), g.top, false, 1, g.Master(1))->XCoord(), -7);
    EXPECT_EQ(g.store.FindEntry(g.G(2))->YCoord(), 12);
    EXPECT_EQ(g.store.FindAnchor(g.G(1), g.top, true, 0)->XCoord(), 3);

    // Glyph 1 twice: its two sets land in one container; the set listed twice keeps the
    // layers read last.
    const QByteArray set1 = QByteArray::fromHex("00000000" "01" "01000000" "00000000" "01000000" "00" "0000803f" "0000803f");
    // The same glyph set as before with the coordinates 2, 2 in place of 1, 1, which shows which
    // reading won.
    const QByteArray set2 = QByteArray::fromHex("00000000" "01" "01000000" "00000000" "01000000" "00" "00000040" "00000040");
    // An exit belongs to no anchor class and is written with the class id -1. The next id down,
    // -2, is refused in DamagedRecordsRaise.
    const QByteArray exit = QByteArray::fromHex("ffffffff" "00" "01000000" "00000000" "01000000" "00" "00004040" "00000000");
    TMemoryStream twice(QByteArray::fromHex("02000000") + QByteArray::fromHex("01000000" "02000000") + set1 + exit +
                        QByteArray::fromHex("01000000" "01000000") + set2);
    g.store.LoadFromStreamZX14(twice);
    // Reading replaces the content, so glyph 2 from the load above is gone.
    ASSERT_EQ(g.store.Count(), 1);
    EXPECT_EQ(g.store.Items(0)->VarAnchorSetList().Count(), 2);
    EXPECT_TRUE(g.store.FindAnchor(g.G(1), g.top, true, 0)->SameCoord(2, 2));
    EXPECT_EQ(g.store.FindExit(g.G(1))->XCoord(), 3);
}

TEST(GlyphAnchorRecords, UndoSnapshotOfDeletedGlyphs)
{
    TStreamFont f;
    f.store.ForceAnchor(f.G(1), f.top, true, 0)->SetXCoord(11);
    f.store.ForceAnchor(f.G(2), f.top, true, 0)->SetXCoord(22);
    TMemoryStream none;
    f.store.SaveToUndoStream(none);
    // Without a marked glyph the snapshot is just a count of zero.
    EXPECT_EQ(none.Bytes().toHex(), QByteArray("00000000"));

    f.G(2)->MarkForDeletion();
    TMemoryStream s;
    s.WriteBuffer(QByteArray("ab"));  // the record starts where the stream is
    f.store.SaveToUndoStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    // One glyph, with index 2. Glyph 1 is not marked and is left out.
    EXPECT_EQ(s.Bytes().mid(2, 8).toHex(), QByteArray("01000000" "02000000"));
    f.store.DeleteMarkedGlyphs();
    // The container goes from the store but the glyph stays in the font, so the snapshot can still
    // find it by index.
    EXPECT_EQ(f.store.ByGlyph(f.G(2)), nullptr);
    // Changed after the snapshot was taken, to show that the undo leaves other glyphs as they are
    // now.
    f.store.ForceAnchor(f.G(1), f.top, true, 0)->SetXCoord(12);

    s.Seek(2, soBeginning);
    f.store.LoadFromUndoStream(s);
    EXPECT_EQ(f.store.FindAnchor(f.G(2), f.top, true, 0)->XCoord(), 22);
    EXPECT_EQ(f.store.FindAnchor(f.G(1), f.top, true, 0)->XCoord(), 12);  // the store is not cleared
}

TEST(GlyphAnchorRecords, UndoSnapshotOfDeletedMasters)
{
    // The third master, at weight -1, is the one deleted. Glyph 0 has anchors on it and on the
    // first master, glyph 1 on the first master only.
    TStreamFont f({0, 1, -1});
    f.store.ForceAnchor(f.G(0), f.top, true, 0, f.Master(0))->SetXCoord(1);
    f.store.ForceAnchor(f.G(0), f.top, true, 0, f.Master(2))->SetXCoord(2);
    f.store.ForceAnchor(f.G(1), f.top, true, 0, f.Master(0))->SetXCoord(3);
    f.Master(2)->MarkForDeletion();
    TMemoryStream s;
    f.store.SaveToUndoStreamMasters(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(s.Bytes().left(8).toHex(), QByteArray("01000000" "00000000"));  // glyph 0's set alone
    // Removes the layers of that master from the store. The master itself stays in the font, which
    // lets the undo find it again.
    f.store.DeleteMaster(f.Master(2));
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, true, 0, f.Master(2)), nullptr);
    s.Seek(0, soBeginning);
    f.store.LoadFromUndoStreamMasters(s);
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, true, 0, f.Master(2))->XCoord(), 2);
    // The restored layer joins the set beside the layer still there and does not replace it.
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, true, 0, f.Master(0))->XCoord(), 1);
    EXPECT_EQ(f.store.FindAnchor(f.G(1), f.top, true, 0, f.Master(0))->XCoord(), 3);
}

TEST(GlyphAnchorRecords, DamagedRecordsRaise)
{
    struct TCase {
        const char* bytes;
        // An index beyond the font's glyphs, classes or masters raises a range error. A count the
        // rest of the stream cannot hold, or a record that breaks off, raises a read error.
        bool rangeError;
    } cases[] = {
        {"01000000" "04000000" "00000000", true},                                   // glyph 4 of 4
        {"01000000" "00000000" "01000000" "01000000" "01" "00000000", true},        // class id 1 of 1
        {"01000000" "00000000" "01000000" "feffffff" "01" "00000000", true},        // class id -2
        {"01000000" "00000000" "01000000" "00000000" "01" "01000000" "02000000" "00000000", true},  // master 2 of 2
        {"ffffff7f", false},
        {"01000000" "00000000" "ffffff7f", false},
        {"01000000" "00000000" "01000000" "00000000", false},
    };
    for (const TCase& c : cases) {
        // A new font for each case keeps whatever a failed reading leaves behind away from the
        // next.
        TStreamFont f;
        TMemoryStream s(QByteArray::fromHex(c.bytes));
        if (c.rangeError)
            EXPECT_THROW(f.store.LoadFromStreamZX14(s), EArgumentOutOfRangeException) << c.bytes;
        else
            EXPECT_THROW(f.store.LoadFromStreamZX14(s), EReadError) << c.bytes;
    }
    TStreamFont f;
    TMemoryStream s(QByteArray::fromHex("ffffff7f"));
    // The undo readers check their input in the same way: here a huge count, below glyph 9 of a
    // font with four.
    EXPECT_THROW(f.store.LoadFromUndoStreamMasters(s), EReadError);
    TMemoryStream u(QByteArray::fromHex("01000000" "09000000" "00000000"));
    EXPECT_THROW(f.store.LoadFromUndoStream(u), EArgumentOutOfRangeException);
}

TEST(GlyphAnchorRecords, ExchangeOfAllMastersByNameAndLocation)
{
    TStreamFont f;
    TAnchorClass* ogonek = f.classes.CreateClass(QStringLiteral("ogonek"));
    // Asking for index 1 makes a list of two anchors, the one at index 0 being null. The reading
    // side has to bring back that gap too.
    f.store.ForceAnchor(f.G(1), ogonek, true, 1, f.Master(1))->SetXCoord(-40);
    f.store.ForceEntry(f.G(1))->SetYCoord(12);
    TMemoryStream s;
    f.store.SaveToUniversalStream(s, f.G(1));
    TMemoryStream empty;
    f.store.SaveToUniversalStream(empty, f.G(0));
    EXPECT_EQ(empty.Bytes().toHex(), QByteArray("00000000"));

    // Into another font that lacks the class and the master at weight 1.
    TStreamFont g({0, -1});
    g.store.ForceAnchor(g.G(2), g.top, false, 0)->SetXCoord(99);  // replaced
    s.Seek(0, soBeginning);
    g.store.LoadFromUniversalStream(s, g.G(2));
    EXPECT_EQ(s.Position(), s.Size());
    TAnchorClass* added = g.classes.FindClass(QStringLiteral("ogonek"));
    ASSERT_NE(added, nullptr);
    // The reading replaces all anchors of the glyph, so the base anchor on top, a class the record
    // does not mention, is gone.
    EXPECT_EQ(g.store.FindAnchorSetBase(g.G(2), g.top), nullptr);
    ASSERT_EQ(g.font.FontMasters()->Count(), 3);  // the master at weight 1 was made
    TFontMaster* heavy = g.Master(2);
    const TOTGPOSAnchorList* list = &g.store.FindAnchorSetMark(g.G(2), added)->AnchorsLayers().FindByLayer(heavy)->Anchors();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->Items(0)->IsNULL());
    EXPECT_EQ(list->Items(1)->XCoord(), -40);
    EXPECT_EQ(g.store.FindEntry(g.G(2))->YCoord(), 12);

    TMemoryStream none(QByteArray::fromHex("00000000"));
    // A record with no sets empties the glyph, and its container leaves the store as well.
    g.store.LoadFromUniversalStream(none, g.G(2));
    EXPECT_EQ(g.store.ByGlyph(g.G(2)), nullptr);
}

TEST(GlyphAnchorRecords, ExchangeOfOneMaster)
{
    TStreamFont f({0, 1, 0.5});
    f.store.ForceAnchor(f.G(0), f.top, false, 0, f.Master(0))->SetXCoord(100);
    f.store.ForceAnchor(f.G(0), f.top, false, 0, f.Master(1))->SetXCoord(300);
    TMemoryStream s;
    // The master at weight 0.5 has no anchor of its own. Halfway between 100 and 300 the value is
    // 200.
    f.store.SaveToUniversalStreamInstance(s, f.G(0), *f.Master(2));  // interpolated there
    // The class is written by its name, not its id, so it can be found in another font. The
    // coordinates are whole numbers, c8 being 200.
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("01000000" "00" "03000000" "7400" "6f00" "7000" "00" "01000000" "01"
                                            "c8000000" "00000000"));
    s.Seek(0, soBeginning);
    // The record does not say which master it came from; the caller chooses where the anchors go,
    // here the second master of another glyph.
    f.store.LoadFromUniversalStreamInstance(s, f.G(1), f.Master(1));
    EXPECT_EQ(f.store.FindAnchor(f.G(1), f.top, false, 0, f.Master(1))->XCoord(), 200);

    // Set count 0 removes the glyph's anchors of that master only.
    TMemoryStream none(QByteArray::fromHex("00000000"));
    f.store.LoadFromUniversalStreamInstance(none, f.G(0), f.Master(1));
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, false, 0, f.Master(1)), nullptr);
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, false, 0, f.Master(0))->XCoord(), 100);
}

// The fields are four bytes wide but a coordinate must fit a signed sixteen-bit number, -32768 to
// 32767. The first two records are one step beyond each end.
TEST(GlyphAnchorRecords, ExchangeCoordinatesBeyondSixteenBitsAreRefused)
{
    TStreamFont f;
    for (const char* hex : {"01000000" "01" "01" "01000000" "01" "00800000" "00000000",    // x 32768
                            "01000000" "01" "01" "01000000" "01" "00000000" "ff7fffff",    // y -32769
                            "01000000" "01" "01" "ffffff7f"}) {                           // a count no bytes hold
        TMemoryStream s(QByteArray::fromHex(hex));
        EXPECT_THROW(f.store.LoadFromUniversalStreamInstance(s, f.G(0), f.Master(0)), EReadError) << hex;
    }
}

} // namespace
} // namespace vellumite
