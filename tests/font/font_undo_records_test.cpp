// Deleting glyphs from a font document and the undo records of what goes with them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include "font/font_container.h"
#include "font_test_data.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

QByteArray Bytes(TMemoryStream& aStream)
{
    // The position is put back at the end, so a test can look at the stream between two records
    // and go on writing where it was.
    const int64_t keep = aStream.Position();
    QByteArray result(static_cast<qsizetype>(aStream.Size()), '\0');
    aStream.SetPosition(0);
    aStream.ReadBuffer(result.data(), aStream.Size());
    aStream.SetPosition(keep);
    return result;
}

// Builds the expected records: each value becomes four bytes, highest first, so 0x66 gives 00 00
// 00 66. The unsigned copy makes the shifts well defined for negative values, and -1 gives four FF
// bytes.
QByteArray BE(std::initializer_list<int32_t> aValues)
{
    QByteArray result;
    for (int32_t v : aValues) {
        const auto u = static_cast<uint32_t>(v);
        result.append(static_cast<char>(u >> 24)).append(static_cast<char>(u >> 16));
        result.append(static_cast<char>(u >> 8)).append(static_cast<char>(u));
    }
    return result;
}

// A font with glyphs A .. F mapped to their letters (F also to U+0066), A and C with
// variation sequences.
class GlyphDeletion : public ::testing::Test {
protected:
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        for (char c = 'A'; c <= 'F'; ++c) {
            TGlyphContainer* g = font.AddGlyph();
            g->SetName(QString(QLatin1Char(c)));
            font.AddCharacter(c, g->GlyphIndex());
        }
        // Index 5 is F, which now has two mappings. The fixture thus holds six glyphs, seven
        // mappings and three sequences, the numbers the tests below count from.
        font.AddCharacter(0x66, 5);
        font.UniVarSequences().AddSequence(0x41, 0xFE00, font.Items(0));
        font.UniVarSequences().AddSequence(0x43, 0xFE01, font.Items(2));
        font.UniVarSequences().AddSequence(0x43, 0xFE02, font.Items(2));
        font.EndUpdate(false);
    }
    QString Order() const {
        QStringList names;
        // The position comes from the iteration and the number from the glyph's stored index, so a
        // list that was moved but not renumbered shows up as a mismatch.
        for (TGlyphContainer* g : font) names << g->Name() + QString::number(g->GlyphIndex());
        return names.join(QLatin1Char(','));
    }
    QString Map() const {
        QStringList entries;
        for (int32_t i = 0; i < font.Characters().Count(); ++i) {
            const TCharacterContainer* c = font.Characters()[i];
            // Entries appear in the order of the character list, as hexadecimal code point and
            // glyph name, for example 66>F.
            entries << QStringLiteral("%1>%2").arg(c->Codepoint(), 0, 16).arg(c->Glyph()->Name());
        }
        return entries.join(QLatin1Char(','));
    }
    TFontContainer font;
};

TEST_F(GlyphDeletion, TheProtocolMovesUnmapsAndRenumbers)
{
    font.BeginUpdate();
    font.Items(1)->MarkForDeletion();  // B
    font.Items(4)->MarkForDeletion();  // E
    // Marking a glyph also asks for its undo data to be stored; DataForUndoStored takes that state
    // away again, while the pending deletion stays until the close.
    EXPECT_TRUE(font.Items(1)->States().Contains(gsStoreDataForUndo));
    font.PrepareForGlyphDeletion();
    font.DataForUndoStored();
    // The others keep their order; the pending ones go last, the last first.
    EXPECT_EQ(Order(), "A0,C1,D2,F3,E4,B5");
    // B and E are still in the glyph list here, but their mappings 42 and 45 are already gone.
    EXPECT_EQ(Map(), "41>A,43>C,44>D,46>F,66>F");
    EXPECT_TRUE(font.Items(5)->CodePointList().IsEmpty());
    EXPECT_TRUE(font.Items(4)->States().Contains(gsDeletePending));
    EXPECT_FALSE(font.Items(4)->States().Contains(gsStoreDataForUndo));
    font.EndUpdate(false);
    EXPECT_EQ(Order(), "A0,C1,D2,F3");
    // F moved from index 5 to 3 when B and E left, and the lookup by code point must follow.
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x46), 3);
}

TEST_F(GlyphDeletion, DeletedSequencesGoWithTheirGlyph)
{
    font.BeginUpdate();
    font.Items(2)->MarkForDeletion();  // C
    font.DataForUndoStored();
    font.EndUpdate(false);
    // Both sequences of C go with it, and the one of A stays.
    ASSERT_EQ(font.UniVarSequences().Count(), 1);
    EXPECT_EQ(font.UniVarSequences()[0]->Glyph->Name(), "A");
}

TEST_F(GlyphDeletion, RemovedMappingsRecordIsBigEndianLaterEntryFirst)
{
    font.BeginUpdate();
    font.Items(5)->MarkForDeletion();  // F: U+0046 and U+0066
    font.Items(0)->MarkForDeletion();  // A: U+0041
    TMemoryStream stream;
    // Two bytes in front show that the record is written at the stream's position and leaves
    // earlier content alone.
    stream.WriteBuffer("xy", 2);
    font.SaveCharactersMarkedForDeletion(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    // The record is a count followed by pairs of code point and glyph index. The map order is 41,
    // 46, 66, so written backwards it starts with 0x66 for glyph 5 and ends with 0x41 for glyph 0.
    EXPECT_EQ(Bytes(stream), QByteArray("xy") + BE({3, 0x66, 5, 0x46, 5, 0x41, 0}));
    // A second record follows the first, with its own count.
    font.Items(0)->DoStateChange({}, {gsStoreDataForUndo});
    // A no longer has the state that asks for its undo data, so only the two mappings of F are
    // written this time.
    font.SaveCharactersMarkedForDeletion(stream);
    EXPECT_EQ(Bytes(stream), QByteArray("xy") + BE({3, 0x66, 5, 0x46, 5, 0x41, 0}) + BE({2, 0x66, 5, 0x46, 5}));
    font.EndUpdate(false);
}

TEST_F(GlyphDeletion, RemovedSequencesRecordIsInListOrder)
{
    font.BeginUpdate();
    font.Items(2)->MarkForDeletion();
    font.Items(0)->MarkForDeletion();
    TMemoryStream stream;
    font.SaveUVSMarkedForDeletion(stream);
    // A count, then code point, selector and glyph index for each sequence. A comes first although
    // C was marked first, because the order is that of the sequence list.
    EXPECT_EQ(Bytes(stream), BE({3, 0x41, 0xFE00, 0, 0x43, 0xFE01, 2, 0x43, 0xFE02, 2}));
    font.EndUpdate(false);
}

TEST_F(GlyphDeletion, UndoRestoresTheMappingsAndSequences)
{
    TMemoryStream mappings;
    TMemoryStream sequences;
    font.BeginUpdate();
    font.Items(2)->MarkForDeletion();
    // Both records must be written before DataForUndoStored, which unmaps the pending glyphs and
    // would leave nothing to save.
    font.SaveCharactersMarkedForDeletion(mappings);
    font.SaveUVSMarkedForDeletion(sequences);
    font.DataForUndoStored();
    font.EndUpdate(false);
    EXPECT_EQ(Map(), "41>A,42>B,44>D,45>E,46>F,66>F");

    // Undo: the glyph is back at its index, then its records are read.
    font.BeginUpdate();
    font.InsertGlyph(2)->SetName(QStringLiteral("C"));
    // The records name glyphs by index, so the list has to be renumbered with C back at 2 before
    // they are read.
    font.UpdateIndexes();
    // Writing left both streams at their end, and the readers start at the current position.
    mappings.SetPosition(0);
    sequences.SetPosition(0);
    font.LoadChararactersUndo(mappings);
    font.LoadUVSUndo(sequences);
    font.EndUpdate(false);
    EXPECT_EQ(Map(), "41>A,42>B,43>C,44>D,45>E,46>F,66>F");
    ASSERT_EQ(font.UniVarSequences().Count(), 3);
    // The sequence of A is still entry 0, so the two restored ones follow it in their old order.
    EXPECT_EQ(font.UniVarSequences()[1]->Glyph, font.Items(2));
    EXPECT_EQ(font.UniVarSequences()[2]->Selector, 0xFE02);
}

TEST_F(GlyphDeletion, ReadersCheckCountsAndIndexes)
{
    font.BeginUpdate();
    // A sequence whose glyph index equals the glyph count is skipped.
    TMemoryStream uvs;
    // Two sequences for six glyphs: index 6 is one past the last, index 3 is valid. The three
    // existing sequences therefore grow to four, not five.
    const QByteArray uvsBytes = BE({2, 0x44, 0xFE00, 6, 0x44, 0xFE01, 3});
    uvs.WriteBuffer(uvsBytes.constData(), uvsBytes.size());
    uvs.SetPosition(0);
    font.LoadUVSUndo(uvs);
    EXPECT_EQ(font.UniVarSequences().Count(), 4);
    EXPECT_EQ(font.UniVarSequences()[3]->Selector, 0xFE01);

    // A mapping to a glyph the font does not have raises the list's range error.
    TMemoryStream bad;
    const QByteArray badBytes = BE({1, 0x70, 6});
    bad.WriteBuffer(badBytes.constData(), badBytes.size());
    bad.SetPosition(0);
    EXPECT_THROW(font.LoadChararactersUndo(bad), EArgumentOutOfRangeException);

    // Counts the record cannot hold are refused before anything is read or added.
    const int before = font.Characters().Count();
    // In turn: a count of two with bytes for only one pair, a negative count, a huge count with
    // eight bytes after it, and a stream too short for the count itself.
    for (const QByteArray& bytes : {BE({2, 0x70, 1}), BE({-1}), BE({0x7FFFFFFF, 1, 2}), QByteArray("\0\0", 2)}) {
        TMemoryStream s;
        s.WriteBuffer(bytes.constData(), bytes.size());
        s.SetPosition(0);
        EXPECT_THROW(font.LoadChararactersUndo(s), EReadError);
        // The first reader may have moved the position before it raised, so the second one gets
        // the same bytes from the start.
        s.SetPosition(0);
        EXPECT_THROW(font.LoadUVSUndo(s), EReadError);
    }
    EXPECT_EQ(font.Characters().Count(), before);
    EXPECT_EQ(font.UniVarSequences().Count(), 4);
    font.EndUpdate(false);
}

TEST_F(GlyphDeletion, MoveGlyphsMarkedForDeletionAlone)
{
    font.BeginUpdate();
    font.Items(0)->MarkForDeletion();
    font.Items(3)->MarkForDeletion();
    font.MoveGlyphsMarkedForDeletion();
    // The move alone leaves the stored indexes out of date, and UpdateIndexes has to run before
    // they can be read as positions.
    EXPECT_TRUE(font.DirtyGlyphIndexes());
    font.UpdateIndexes();
    EXPECT_EQ(Order(), "B0,C1,E2,F3,D4,A5");
    EXPECT_EQ(font.Items(5)->CodePointList().Count(), 1);  // still mapped
    font.EndUpdate(false);
    EXPECT_EQ(Order(), "B0,C1,E2,F3");
    // The mappings that the move left in place are dropped when the close removes the glyphs.
    EXPECT_EQ(Map(), "42>B,43>C,45>E,46>F,66>F");
}

TEST_F(GlyphDeletion, AGlyphMarkedWithoutTheProtocolTakesItsReferencesAlong)
{
    font.BeginUpdate();
    font.Items(5)->MarkForDeletion();  // F, mapped twice
    font.Items(2)->MarkForDeletion();  // C, with two sequences
    // Neither the preparation nor the undo step ran, so the close itself has to drop the mappings
    // and sequences; only the sequence of A remains.
    font.EndUpdate(false);
    EXPECT_EQ(Order(), "A0,B1,D2,E3");
    EXPECT_EQ(Map(), "41>A,42>B,44>D,45>E");
    EXPECT_EQ(font.UniVarSequences().Count(), 1);
}

TEST_F(GlyphDeletion, AGlyphMappedAgainAfterItsUndoDataLeavesWithoutItsMappings)
{
    font.BeginUpdate();
    font.Items(0)->MarkForDeletion();
    font.DataForUndoStored();
    // DataForUndoStored already moved A from 0 to 5 and unmapped it. The mapping and sequence
    // added now come after that cleanup, and the close has to catch them as well.
    font.AddCharacter(0x61, 5);  // A, now the last glyph, mapped again
    font.UniVarSequences().AddSequence(0x61, 0xFE00, font.Items(5));
    font.EndUpdate(false);
    EXPECT_EQ(Order(), "B0,C1,D2,E3,F4");
    EXPECT_EQ(Map(), "42>B,43>C,44>D,45>E,46>F,66>F");
    // These are the two of C; both the old and the new sequence of A are gone.
    EXPECT_EQ(font.UniVarSequences().Count(), 2);
}

TEST_F(GlyphDeletion, RemoveGlyphsWithoutLayerKeepsOnlyGlyphsThere)
{
    TFontMaster* bold = font.FontMasters()->AddMaster(TVarTuple{});
    font.BeginUpdate();
    font.Items(1)->Layers().AddMaster(bold);
    font.Items(3)->Layers().AddMaster(bold);
    font.EndUpdate(false);
    // Called with no bracket open, and the glyphs are gone on return. A, C, E and F have no bold
    // layer, and with A and C go all three sequences.
    font.RemoveGlyphsWithoutLayer(bold);
    EXPECT_EQ(Order(), "B0,D1");
    EXPECT_EQ(Map(), "42>B,44>D");
    EXPECT_EQ(font.UniVarSequences().Count(), 0);
}

TEST_F(GlyphDeletion, GlyphOrderRecord)
{
    font.BeginUpdate();
    font.MoveGlyph(0, 5);
    TMemoryStream stream;
    // The list now reads B to F, then A, while the stored indexes still say 1, 2, 3, 4, 5, 0. Each
    // is written as four bytes, lowest first, hence 24 bytes for six glyphs.
    font.SaveGlyphOrderToStream(stream);  // the stored, not yet renumbered, indexes
    EXPECT_EQ(stream.Size(), 24);
    stream.SetPosition(0);
    QByteArray bytes(24, '\0');
    stream.ReadBuffer(bytes.data(), 24);
    EXPECT_EQ(bytes, QByteArray::fromHex("010000000200000003000000040000000500000000000000"));
    stream.SetPosition(0);
    // Reading back gives each glyph in list order its value as reorder index; the glyphs
    // themselves are not moved.
    font.RestoreGlyphOrderFromStream(stream);
    QList<int32_t> reorder;
    for (TGlyphContainer* g : font) reorder << g->GlyphReorderIndex();
    EXPECT_EQ(reorder, QList<int32_t>({1, 2, 3, 4, 5, 0}));
    // A record shorter than the glyph list changes nothing.
    TMemoryStream shortRecord;
    shortRecord.WriteBuffer(bytes.constData(), 20);
    shortRecord.SetPosition(0);
    // The first glyph would be the first to get a value from the record, so a -7 that survives
    // shows that nothing was assigned before the length was found short.
    font.Items(0)->SetGlyphReorderIndex(-7);
    EXPECT_THROW(font.RestoreGlyphOrderFromStream(shortRecord), EReadError);
    EXPECT_EQ(font.Items(0)->GlyphReorderIndex(), -7);
    font.EndUpdate(false);
}

} // namespace
