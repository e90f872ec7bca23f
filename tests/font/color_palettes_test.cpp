// Colour glyphs and palettes of the font document: the default palette and the
// selection, the nearest colour, colours and palettes inserted and deleted with the
// layer entries kept on their colours, the palette section in both layouts, the layer
// box and drawing, and SVG documents made of the colour layers, judged by Qt's XML
// reader and drawn by QtSvg against our own drawing of the layers.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cstdlib>
#include <vector>

#include "font/color_glyphs.h"
#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"
#include "platform/bitmap32.h"
#include "platform/path_canvas.h"

using namespace vellumite;

namespace {

// A closed rectangle of on-curve points, clockwise with y up.
void AddRect(TGlyphContainer* aGlyph, double l, double b, double r, double t)
{
    // The last argument of AddNewPointDouble marks the point as on-curve. The order of the corners
    // fixes the direction, which matters when a second contour is to cut a hole.
    TOutlinePath* p = aGlyph->MainOutline()->Elements().AddPath(bcQuadraticTTF);
    for (const auto& [x, y] : {std::pair{l, b}, {l, t}, {r, t}, {r, b}}) p->Contour().AddNewPointDouble(x, y, true);
}

// The entries come in layer order, from the lowest layer to the topmost. 0xFFFF is not a position
// in the palette but stands for the text colour.
std::vector<int32_t> Entries(const TGlyphContainer* aGlyph)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < aGlyph->ColorGlyphs().Count(); ++i)
        result.push_back(aGlyph->ColorGlyphs().Items(i)->PaletteEntryIndex());
    return result;
}

std::vector<TAlphaColor> Colors(const TFontPalette& aPalette)
{
    std::vector<TAlphaColor> result;
    for (int32_t i = 0; i < aPalette.Count(); ++i) result.push_back(aPalette[i]->Color());
    return result;
}

// Makes a copy, so the result stays as it was when the stream is cleared or written again.
QByteArray Bytes(TMemoryStream& aStream)
{
    return QByteArray(reinterpret_cast<const char*>(aStream.Memory()), static_cast<qsizetype>(aStream.Size()));
}

QByteArray SvgOf(const TGlyphContainer* aGlyph) { return Bytes(aGlyph->ColorSVGDocumentStream()); }

// Returns the palette it was given, so a call can be wrapped around InsertPalette or AddPalette.
// The colours are appended to whatever the palette already holds.
TFontPalette* PaletteOf(std::initializer_list<TAlphaColor> aColors, TFontPalette* aPalette)
{
    for (TAlphaColor c : aColors) aPalette->AddColor(c);
    return aPalette;
}

// An open bracket around a font with a default master: "base" (colour glyph) and
// the squares "a", "b", "c".
class ColourFont : public ::testing::Test {
protected:
    // The default master is made before the glyphs, because a new glyph gets its first layer on
    // that master and AddRect draws into the glyph's main outline. The tests also use the indexes
    // directly: base is 0, a is 1, b is 2, c is 3.
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        font.GlobalMetrics().SetUnitsPerEm(1000);
        for (const char* name : {"base", "a", "b", "c"}) font.AddGlyph()->SetName(QString::fromLatin1(name));
        base = font.Items(0);
        a = font.Items(1);
        b = font.Items(2);
        c = font.Items(3);
        AddRect(a, 100, 0, 500, 400);
        // Overlaps the first square in x 300 to 500 and y 200 to 400, so the order of drawing is
        // visible there. The third one reaches below the baseline.
        AddRect(b, 300, 200, 700, 600);
        AddRect(c, 0, -100, 50, 50);
    }
    void TearDown() override { font.EndUpdate(false); }

    TFontContainer font;
    // Borrowed from the font, which owns the glyphs.
    TGlyphContainer* base = nullptr;
    TGlyphContainer* a = nullptr;
    TGlyphContainer* b = nullptr;
    TGlyphContainer* c = nullptr;
};

// --- palettes -------------------------------------------------------------------------

TEST_F(ColourFont, DefaultPaletteAndSelection)
{
    EXPECT_EQ(font.Palettes().Count(), 0);
    font.InitPalette();
    ASSERT_EQ(font.Palettes().Count(), 1);
    const std::vector<TAlphaColor> expected = {
        0xFF000000, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFF0000, 0xFFFF7B00, 0xFFFFD438,
        0xFFFFF000, 0xFF08FF00, 0xFF99FF00, 0xFFB2F23D, 0xFF00FFF0, 0xFF00DDFF, 0xFFA7F5F0,
        0xFF0040FF, 0xFF0088FF, 0xFFBB00FF, 0xFFFF0088, 0xFFFF67B2};
    // Colours are written with alpha in the highest byte, then red, green and blue.
    EXPECT_EQ(Colors(*font.Palettes()[0]), expected);
    EXPECT_EQ(font.Palettes()[0]->ForegroundColor(), 0xFF000000u);
    EXPECT_EQ(font.Palettes()[0]->BackgroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(font.ColorPaletteIndex(), 0);
    // Entry 14 differs from blue only in green, by 0x40, a squared distance of 4096. The next
    // candidate, 0xFF0088FF, is at 0x88 squared, 18496.
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 14);  // 0xFF0040FF, nearest to opaque blue
    EXPECT_EQ(font.PaletteColorsCount(), 19);

    // A font that has a palette keeps it and only resets the selection.
    font.SetColorPaletteEntryIndex(3);
    font.InitPalette();
    EXPECT_EQ(font.Palettes().Count(), 1);
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 14);
}

TEST(FontPalette, NearestColourByTheSquaredDistanceOfRedGreenAndBlue)
{
    struct Case {
        std::vector<TAlphaColor> colors;
        TAlphaColor wanted;
        int32_t entry;
    } cases[] = {
        {{}, 0xFF0000FF, 0},                                    // empty palette
        {{0xFF100000, 0xFF000010}, 0xFF000000, 0},              // a tie: the lower entry
        {{0xFF000010, 0xFF000008}, 0xFF000000, 1},              // strictly nearer later entry
        {{0x00FF0000, 0xFFFE0000}, 0xFFFF0000, 0},              // alpha never counts
        {{0xFF0A0000, 0xFF060600}, 0xFF000000, 1},              // 100 against 72 (not 10 against 12)
        {{0xFF000000, 0xFFFFFFFF}, 0x00FFFFFF, 1},              // the largest distance still found
        {{0xFF00FF00, 0xFF0000FF, 0xFFFF0000}, 0xFF0000F0, 1},  // blue is not read as red or green
        {{0xFF00FF00, 0xFF0000FF, 0xFFFF0000}, 0xFFF00000, 2},
        {{0xFF00FF00, 0xFF0000FF, 0xFFFF0000}, 0xFF00F000, 0},
    };
    // An empty palette answers 0, the same as a match on the first entry, so the result alone does
    // not prove that the entry exists.
    for (const Case& test : cases) {
        TFontPalette palette;
        for (TAlphaColor color : test.colors) palette.AddColor(color);
        EXPECT_EQ(palette.FindClosestColor(test.wanted), test.entry) << std::hex << test.wanted;
    }
}

TEST(FontPalette, ColourOfAnEntry)
{
    TFontPalette empty;
    empty.SetForegroundColor(0xFF123456);
    // 0xFFFF gives the foreground colour and needs no entries. Other indexes outside the palette
    // give opaque black.
    EXPECT_EQ(empty.GetColor(0xFFFF), 0xFF123456u);
    EXPECT_EQ(empty.GetColor(0), 0xFF000000u);
    TFontPalette three;
    PaletteOf({0xFFAA0000, 0x8000BB00, 0xFF0000CC}, &three);
    EXPECT_EQ(three.GetColor(5), 0xFF000000u);
    // Three colours have the indexes 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(three.GetColor(3), 0xFF000000u);
    EXPECT_EQ(three.GetColor(-1), 0xFF000000u);
    EXPECT_EQ(three.GetColor(0), 0xFFAA0000u);
    EXPECT_EQ(three.GetColor(2), 0xFF0000CCu);
    // The foreground of this palette was not set, so the black here is the default foreground and
    // not the answer for a bad index.
    EXPECT_EQ(three.GetColor(0xFFFF), 0xFF000000u);
    EXPECT_TRUE(three.ValidColorIndex(2));
    EXPECT_FALSE(three.ValidColorIndex(3));
    EXPECT_FALSE(three.ValidColorIndex(-1));
    // The text colour counts as valid, while its neighbour 0xFFFE is just an index past the end.
    EXPECT_TRUE(three.ValidColorIndex(0xFFFF));
    EXPECT_FALSE(three.ValidColorIndex(0xFFFE));
}

TEST_F(ColourFont, EntriesOfAPaletteWithoutColours)
{
    font.InsertPalette(0);
    EXPECT_EQ(font.PaletteColorsCount(), 0);
    // Despite the name, ValidPaletteId judges a colour entry: 0 is refused although palette 0
    // exists, because that palette has no colours.
    EXPECT_TRUE(font.ValidPaletteId(0xFFFF));
    EXPECT_FALSE(font.ValidPaletteId(0));
    EXPECT_FALSE(font.Palettes().ValidEntryIndex(0));
    EXPECT_TRUE(font.Palettes().ValidEntryIndex(0xFFFF));
    // This one does judge the position of a palette in the list.
    EXPECT_TRUE(font.Palettes().ValidIndex(0));
    EXPECT_FALSE(font.Palettes().ValidIndex(1));
    TPalettesList none;
    // Without a palette even the text colour entry is not valid.
    EXPECT_FALSE(none.ValidEntryIndex(0xFFFF));
}

TEST_F(ColourFont, TheSelectionIsRepairedWhenRead)
{
    font.InitPalette();
    // The inserted palette starts without colours.
    font.InsertPalette(1);
    font.SetColorPaletteIndex(1);
    EXPECT_TRUE(font.HaveSettingsChanged());
    EXPECT_EQ(font.ColorPaletteIndex(), 1);
    font.SetColorPaletteEntryIndex(18);
    // Entry 18 is the last of palette 0. It stands although the selected palette 1 is empty, so
    // the selected palette does not limit it.
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 18);
    // Deleting the selected palette leaves the selection pointing past the end until the next read
    // sets it to 0.
    font.DeletePalette(1);
    EXPECT_EQ(font.ColorPaletteIndex(), 0);
    // If the read had only answered 0 and kept 1 stored, the selection would jump back now that
    // palette 1 exists again.
    font.InsertPalette(1);
    EXPECT_EQ(font.ColorPaletteIndex(), 0);  // repaired for good, not only answered
    // The empty palette has to go first: it has no entry 18, and DeletePaletteColor raises when a
    // palette lacks the entry.
    font.DeletePalette(1);
    font.DeletePaletteColor(18);
    // Deletion leaves 18 colours, 0 to 17, so the selected 18 is out of range and falls back to 0.
    // The text colour entry below is exempt from this repair.
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 0);
    font.SetColorPaletteEntryIndex(0xFFFF);
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 0xFFFF);
    EXPECT_THROW(font.InsertPalette(5), EArgumentOutOfRangeException);
    EXPECT_THROW(font.DeletePalette(5), EArgumentOutOfRangeException);
}

// Counts the dispatches that report changed settings.
class TSettingsListener : public IFontContainerEventListener {
public:
    // The interface wants all its callbacks implemented. The empty ones are there so that only
    // reports carrying fsSettings are counted.
    void BeginDispatch(TFontContainerEventManager&) override {}
    void EndDispatch(TFontContainerEventManager&) override {}
    void FontChanged(TFontContainerEventManager&, TFontChangeStates aStates) override {
        if (aStates.Contains(fsSettings)) ++fSettings;
    }
    void GlyphsInserted(TFontContainerEventManager&, const TGlyphListEx&) override {}
    void GlyphsChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
    void GlyphsDeleted(TFontContainerEventManager&, const TGlyphListEx&) override {}
    void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
    void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
    void GlyphSyncSelection(TFontContainerEventManager&) override {}
    int fSettings = 0;
};

TEST(ColourSelection, ChangingThePaletteTellsTheListenersOnce)
{
    // Uses its own font because the fixture keeps its bracket open for the whole test, while this
    // test needs a closed one.
    TFontContainer font;
    font.BeginUpdate();
    font.ForceDefaultInstance();
    font.InitPalette();
    font.InsertPalette(1);
    font.EndUpdate(false);
    auto listener = std::make_shared<TSettingsListener>();
    // Added after the bracket is closed, so the setup above is not counted.
    font.AddListener(listener);
    font.SetColorPaletteIndex(0);  // unchanged
    EXPECT_EQ(listener->fSettings, 0);
    font.SetColorPaletteIndex(1);
    EXPECT_EQ(listener->fSettings, 1);
    EXPECT_EQ(font.ColorPaletteIndex(), 1);
    // Whatever bracket the setter uses for its notification is closed again when it returns.
    EXPECT_FALSE(font.IsUpdating());
    font.SetColorPaletteEntryIndex(5);  // no notification
    EXPECT_EQ(listener->fSettings, 1);
    font.RemoveListener(listener.get());
}

// --- colours inserted and deleted -------------------------------------------------------------

TEST_F(ColourFont, InsertingAColourMovesTheLayersFromThereOn)
{
    font.InitPalette();
    // Much shorter than the default palette, so it is the one that limits where colours can be
    // inserted.
    PaletteOf({1, 2, 3}, font.InsertPalette(1));
    base->ColorGlyphs().Add(a, 1);
    base->ColorGlyphs().Add(b, 2);
    base->ColorGlyphs().Add(c, 0xFFFF);
    a->ColorGlyphs().Add(c, 3);
    // Entries from 2 upwards move up by one: 2 becomes 3 and 3 becomes 4, while 1 stays. 0xFFFF
    // must not be counted up, or the layer would lose the text colour.
    font.InsertPaletteColor(2, 0xFF123456);
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{1, 3, 0xFFFF}));
    EXPECT_EQ(Entries(a), (std::vector<int32_t>{4}));
    EXPECT_EQ(font.Palettes()[0]->Count(), 20);
    EXPECT_EQ(font.Palettes()[0]->Items(2)->Color(), 0xFF123456u);
    EXPECT_EQ(font.Palettes()[0]->Items(3)->Color(), 0xFFC0C0C0u);
    // The colour goes into both palettes at the same place, so an entry index keeps naming the
    // same slot in each of them.
    EXPECT_EQ(Colors(*font.Palettes()[1]), (std::vector<TAlphaColor>{1, 2, 0xFF123456, 3}));
    // The end of the shortest palette appends.
    font.InsertPaletteColor(4, 5);
    // Palette 1 had four colours, so index 4 appends there, while in palette 0 with its twenty the
    // same call inserts in the middle. The layer on entry 4 moves to 5.
    EXPECT_EQ(Colors(*font.Palettes()[1]), (std::vector<TAlphaColor>{1, 2, 0xFF123456, 3, 5}));
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{1, 3, 0xFFFF}));
    EXPECT_EQ(Entries(a), (std::vector<int32_t>{5}));
}

TEST_F(ColourFont, AColourAPaletteCannotTakeChangesNothing)
{
    font.InitPalette();
    PaletteOf({1, 2}, font.InsertPalette(1));
    // This layer would move to 4 if layers were adjusted before the palettes are checked.
    base->ColorGlyphs().Add(a, 3);
    // Palette 0 could take index 3, but palette 1 has two colours and accepts 0 to 2. One refusal
    // stops the whole operation.
    EXPECT_THROW(font.InsertPaletteColor(3, 0xFF000000), EArgumentOutOfRangeException);
    EXPECT_THROW(font.InsertPaletteColor(-1, 0xFF000000), EArgumentOutOfRangeException);
    // Deleting has the tighter limit: 2 is allowed for inserting into two colours, but there is no
    // colour 2 to delete.
    EXPECT_THROW(font.DeletePaletteColor(2), EArgumentOutOfRangeException);
    EXPECT_THROW(font.DeletePaletteColor(-1), EArgumentOutOfRangeException);
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{3}));
    EXPECT_EQ(font.Palettes()[0]->Count(), 19);
    EXPECT_EQ(font.Palettes()[1]->Count(), 2);
}

TEST_F(ColourFont, DeletingAColourGivesItsLayersTheTextColour)
{
    font.InitPalette();
    PaletteOf({10, 11, 12, 13}, font.InsertPalette(1));
    // The layers cover the deleted entry, one above it, the text colour and one below it.
    base->ColorGlyphs().Add(a, 2);
    base->ColorGlyphs().Add(b, 3);
    base->ColorGlyphs().Add(c, 0xFFFF);
    base->ColorGlyphs().Add(a, 1);
    b->ColorGlyphs().Add(c, 2);
    TGlyphListEx users(false);
    // The users are the glyphs that have a layer with this entry, not the glyphs drawn by such a
    // layer. That is why base and b are reported, not a and c.
    EXPECT_TRUE(font.ColorInUse(2, users));
    ASSERT_EQ(users.Count(), 2);
    EXPECT_EQ(users[0], base);
    EXPECT_EQ(users[1], b);

    // Layers on entry 2 fall back to 0xFFFF and entry 3 becomes 2. The two changes must not be
    // chained, or the layer moved down to 2 would lose its colour as well.
    font.DeletePaletteColor(2);
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{0xFFFF, 2, 0xFFFF, 1}));
    EXPECT_EQ(Entries(b), (std::vector<int32_t>{0xFFFF}));
    EXPECT_EQ(Colors(*font.Palettes()[1]), (std::vector<TAlphaColor>{10, 11, 13}));
    EXPECT_EQ(font.Palettes()[0]->Items(2)->Color(), 0xFFFFFFFFu);  // white moved down
    TGlyphListEx now(false);
    EXPECT_TRUE(font.ColorInUse(2, now));  // the former entry 3
    ASSERT_EQ(now.Count(), 1);
    EXPECT_EQ(now[0], base);
    TGlyphListEx none(false);
    // Nothing is left on 3, since its layer followed its colour to 2.
    EXPECT_FALSE(font.ColorInUse(3, none));
}

TEST_F(ColourFont, PaletteOperationsOnAFontWithoutPalettesDoNothing)
{
    // Layers may carry entries even when the font has no palette to look them up in.
    base->ColorGlyphs().Add(a, 0);
    base->ColorGlyphs().Add(b, 3);
    base->ColorGlyphs().Add(c, 0xFFFF);
    font.SetColorPaletteEntryIndex(7);
    EXPECT_NO_THROW(font.ResetColorSelection());
    EXPECT_EQ(font.ColorPaletteIndex(), 0);
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 0);
    // Without palettes there is none to refuse the index, and the layers are not shifted either.
    // Otherwise entry 0 would have become 1 or the text colour.
    EXPECT_NO_THROW(font.InsertPaletteColor(0, 0xFF000000));
    EXPECT_NO_THROW(font.DeletePaletteColor(0));
    EXPECT_NO_THROW(font.DeletePalette(0));
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{0, 3, 0xFFFF}));
    // The answer is the entry with which some other glyph uses this one as a layer: a is used with
    // 0, c with the text colour.
    EXPECT_EQ(font.GetBestColorIndex(1), 0);
    EXPECT_EQ(font.GetBestColorIndex(3), 0xFFFF);
    EXPECT_EQ(font.GetBestColorIndex(0), 0xFFFF);  // no layer: the text colour
    EXPECT_EQ(font.Palettes().Count(), 0);
    TMemoryStream section;
    font.SavePalettesToStream(section);
    // The section is just a count of zero in two bytes. The explicit length is needed because a C
    // string would end at the first zero.
    EXPECT_EQ(Bytes(section), QByteArray("\0\0", 2));
    // Saving leaves the position at the end, so the stream is rewound before it is read.
    section.SetPosition(0);
    EXPECT_NO_THROW(font.LoadPalettesFromStream(section, 2));
    EXPECT_EQ(font.Palettes().Count(), 0);
}

TEST_F(ColourFont, BestColourOfAGlyph)
{
    font.InitPalette();
    // Added before the layers of base, yet base wins for c, because the search goes by glyph index
    // and not by the order of adding.
    b->ColorGlyphs().Add(c, 7);
    base->ColorGlyphs().Add(a, 4);
    base->ColorGlyphs().Add(c, 5);
    EXPECT_EQ(font.GetBestColorIndex(3), 5);   // the base glyph comes first in glyph order
    EXPECT_EQ(font.GetBestColorIndex(1), 4);
    // Glyph b has a layer of its own but is not used as one, and only the latter counts.
    EXPECT_EQ(font.GetBestColorIndex(2), 14);  // no layer: nearest to blue
    EXPECT_THROW(font.GetBestColorIndex(4), EArgumentOutOfRangeException);
    EXPECT_THROW(font.GetBestColorIndex(-1), EArgumentOutOfRangeException);
}

TEST_F(ColourFont, LayersAddedClearedAndDropped)
{
    // The arguments are the index of the colour glyph, the index of the glyph drawn as its layer,
    // and the palette entry.
    font.AddColorLayer(0, 1, 4);
    font.AddColorLayer(0, 2, 0xFFFF);
    font.AddColorLayer(3, 1, 0);
    EXPECT_EQ(base->ColorGlyphs().Items(1)->Glyph(), b);
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{4, 0xFFFF}));
    EXPECT_THROW(font.AddColorLayer(4, 1, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(font.AddColorLayer(0, 4, 0), EArgumentOutOfRangeException);
    // Both glyph indexes are checked before a layer is added, so the failed calls leave the two
    // layers as they were.
    EXPECT_EQ(base->ColorGlyphs().Count(), 2);

    // Marking alone leaves the layers in place. The next call drops the layers that draw a marked
    // glyph, so base loses its entry 4 and c its single layer.
    a->MarkForDeletion();
    font.RemoveDeletedGlyphsFromColor();
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{0xFFFF}));
    EXPECT_EQ(c->ColorGlyphs().Count(), 0);
    font.ClearColorGlyphs();
    EXPECT_EQ(base->ColorGlyphs().Count(), 0);
}

// --- the palette section ------------------------------------------------------------------

TEST(PaletteSection, CurrentLayoutByteForByte)
{
    TPalettesList list;
    TFontPalette* p0 = PaletteOf({0xFF102030, 0x80405060}, list.AddPalette());
    p0->SetForegroundColor(0xFF010203);
    list.AddPalette()->SetBackgroundColor(0x11223344);
    TMemoryStream out;
    list.SaveToStream(out);
    // The palette count is big-endian, while the fields after it are little-endian, so 0xFF010203
    // is stored as 03 02 01 ff. A palette takes 12 bytes plus 4 for a colour, here 2 + 20 + 12 =
    // 34 bytes in total.
    const QByteArray expected = QByteArray::fromHex(
        "0002"                                       // palette count, big-endian
        "02000000" "030201ff" "ffffffff" "302010ff" "60504080"  // count, fg, bg, colours
        "00000000" "000000ff" "44332211");
    EXPECT_EQ(Bytes(out).toHex(), expected.toHex());

    out.SetPosition(0);
    TPalettesList back;
    // Loading replaces this palette rather than adding to it, so the count below is 2 and not 3.
    back.AddPalette()->AddColor(1);
    // The second argument selects the layout: 20 reads the current one, 19 the older one.
    back.LoadFromStream(out, 20);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(Colors(*back[0]), (std::vector<TAlphaColor>{0xFF102030, 0x80405060}));
    EXPECT_EQ(back[0]->ForegroundColor(), 0xFF010203u);
    EXPECT_EQ(back[0]->BackgroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(back[1]->Count(), 0);
    EXPECT_EQ(back[1]->ForegroundColor(), 0xFF000000u);
    EXPECT_EQ(back[1]->BackgroundColor(), 0x11223344u);
    // The reader stops exactly at the end of the section, so data that follows in the same stream
    // would still be in step.
    EXPECT_EQ(out.Position(), out.Size());
}

TEST(PaletteSection, OlderLayoutWithWindowColours)
{
    // One palette: two colours, foreground RGB(0x11, 0x22, 0x33) as 0x00332211,
    // background the system's highlight colour (index 13).
    const QByteArray bytes = QByteArray::fromHex("0001" "0002" "00332211" "8000000d" "80AABBCC" "FF000001");
    // Here the colour count has two bytes instead of four, and the fields are big-endian, so
    // 80AABBCC reads as 0x80AABBCC.
    TMemoryStream in(bytes);
    TPalettesList list;
    list.LoadFromStream(in, 19);
    ASSERT_EQ(list.Count(), 1);
    // In a window colour red is the lowest byte, so the channels are turned round, and the missing
    // alpha becomes 0xFF.
    EXPECT_EQ(list[0]->ForegroundColor(), 0xFF112233u);
    // The high bit of 0x8000000d marks a system colour index. It is resolved to a fixed colour, so
    // the result does not depend on the machine.
    EXPECT_EQ(list[0]->BackgroundColor(), 0xFF0078D7u);
    EXPECT_EQ(Colors(*list[0]), (std::vector<TAlphaColor>{0x80AABBCC, 0xFF000001}));
    EXPECT_EQ(in.Position(), in.Size());

    // The font reads the older layout for version 1 and the current one above it.
    TFontContainer font;
    font.ForceDefaultInstance();
    TMemoryStream old(bytes);
    // The font counts its versions differently from the list: 1 and 2 here correspond to 19 and 20
    // there.
    font.LoadPalettesFromStream(old, 1);
    EXPECT_EQ(font.Palettes()[0]->ForegroundColor(), 0xFF112233u);
    // Entry 1 is at 254 squared, 64516, from blue. Entry 0 is at 28900 + 34969 + 2601 = 66470, so
    // it loses narrowly.
    EXPECT_EQ(font.ColorPaletteEntryIndex(), 1);  // 254 squared against 170, 187 and 51 squared
    TMemoryStream current;
    // Saving writes the current layout even for a list that was read from the older one, and the
    // system colour goes out as the plain colour it was resolved to.
    list.SaveToStream(current);
    current.SetPosition(0);
    font.LoadPalettesFromStream(current, 2);
    EXPECT_EQ(Colors(*font.Palettes()[0]), Colors(*list[0]));
    EXPECT_EQ(font.Palettes()[0]->BackgroundColor(), 0xFF0078D7u);
}

TEST(PaletteSection, DamagedSectionsLeaveThePalettes)
{
    // The counts are checked against the bytes that are really there. 0x7FFFFFFF colours of four
    // bytes would not even fit a 32-bit size. In the last case the first palette is complete and
    // the second breaks off after its count.
    const QByteArray damaged[] = {
        QByteArray::fromHex(""),
        QByteArray::fromHex("00"),
        QByteArray::fromHex("0001"),                                       // no palette
        QByteArray::fromHex("0001" "02000000" "00000000" "00000000" "00000000"),  // one colour short
        QByteArray::fromHex("0001" "ffffffff" "00000000" "00000000"),     // negative count
        QByteArray::fromHex("0001" "ffffff7f" "00000000" "00000000"),     // count past the bytes
        QByteArray::fromHex("ffff" "00000000" "00000000" "00000000"),     // palettes past the bytes
        QByteArray::fromHex("0002" "00000000" "00000000" "00000000" "01000000"),
    };
    for (const QByteArray& bytes : damaged) {
        TPalettesList list;
        PaletteOf({7, 8}, list.AddPalette());
        TMemoryStream in(bytes);
        EXPECT_THROW(list.LoadFromStream(in, 20), EReadError) << bytes.toHex().constData();
        // The old palettes survive because they are replaced only after the section has been read
        // in full. Replacing them one by one would lose them in the case with one good palette.
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(Colors(*list[0]), (std::vector<TAlphaColor>{7, 8}));
    }
    // The first promises a colour that is not there, the second ends one byte short of the
    // background.
    const QByteArray oldDamaged[] = {
        QByteArray::fromHex("0001" "0001" "00000000" "00000000"),
        QByteArray::fromHex("0001" "0000" "00000000" "000000"),
    };
    for (const QByteArray& bytes : oldDamaged) {
        TPalettesList list;
        TMemoryStream in(bytes);
        EXPECT_THROW(list.LoadFromStream(in, 19), EReadError) << bytes.toHex().constData();
    }
    // No palettes at all is a sound section.
    TPalettesList list;
    // Present beforehand, so the zero count has something to empty.
    list.AddPalette();
    TMemoryStream empty(QByteArray::fromHex("0000"));
    list.LoadFromStream(empty, 20);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ColourFont, LayerAndSvgRecordsOfEveryGlyph)
{
    font.InitPalette();
    base->ColorGlyphs().Add(a, 4);
    base->ColorGlyphs().Add(b, 0xFFFF);
    // Six bytes, without the terminating zero of the literal.
    c->ColorSVGDocumentStream().WriteBuffer("<svg/>", 6);
    TMemoryStream layers, svgs;
    font.SaveGlyphColorToStream(layers);
    font.SaveGlyphColorSVGToStream(svgs);
    // Both kinds of data are wiped before loading, so what is found afterwards can only come from
    // the streams.
    font.ClearColorGlyphs();
    c->ColorSVGDocumentStream().Clear();
    layers.SetPosition(0);
    svgs.SetPosition(0);
    // The second argument is a number of glyphs, and the font has four. It is checked before a
    // byte is read, so the same stream can be loaded again below without rewinding.
    EXPECT_THROW(font.LoadGlyphColorFromStream(layers, 5), EArgumentOutOfRangeException);
    EXPECT_EQ(layers.Position(), 0);
    font.LoadGlyphColorFromStream(layers, 4);
    font.LoadGlyphColorSVGFromStream(svgs, 4);
    EXPECT_EQ(Entries(base), (std::vector<int32_t>{4, 0xFFFF}));
    // The layer leads to the glyph object of this font again, not merely to an equal index.
    EXPECT_EQ(base->ColorGlyphs().Items(1)->Glyph(), b);
    EXPECT_EQ(SvgOf(c), QByteArray("<svg/>"));
    EXPECT_EQ(layers.Position(), layers.Size());
}

// --- box and drawing -------------------------------------------------------------------------

TEST_F(ColourFont, BoxOfTheLayers)
{
    TBaseLayer* layer = font.FontMasters()->DefaultMaster();
    EXPECT_EQ(base->ColorGlyphs().GetBoundingBox(layer).Right, 0);
    // A glyph without an outline, at index 4 behind the four of the fixture.
    font.AddGlyph()->SetName(QStringLiteral("empty"));
    base->ColorGlyphs().Add(font.Items(4), 0);
    TDoubleRect box = base->ColorGlyphs().GetBoundingBox(layer);
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 0);
    base->ColorGlyphs().Add(b, 0);
    // If the empty layer's zero box were joined in, Left and Top would be 0 instead of 300 and
    // 200.
    box = base->ColorGlyphs().GetBoundingBox(layer);  // the empty layer does not pull in the origin
    EXPECT_EQ(box.Left, 300);
    // With y pointing up, Top holds the smaller y and Bottom the larger one.
    EXPECT_EQ(box.Top, 200);
    EXPECT_EQ(box.Right, 700);
    EXPECT_EQ(box.Bottom, 600);
    base->ColorGlyphs().Add(a, 0);
    base->ColorGlyphs().Add(c, 0);
    // The box joins the extremes of different layers: left and top come from c, right and bottom
    // from b.
    box = base->ColorGlyphs().GetBoundingBox(layer);
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Top, -100);
    EXPECT_EQ(box.Right, 700);
    EXPECT_EQ(box.Bottom, 600);
}

// Draws at 0.1 pixel per unit with the origin at (10, 90) of a 100 x 100 canvas.
TOutlinePositionScaleTransformData Placement(TFontContainer& aFont)
{
    TOutlinePositionScaleTransformData placement;
    placement.Layer = aFont.FontMasters()->DefaultMaster();
    placement.Origin = {10, 90};
    placement.Scale = 0.1;
    return placement;
}

TOutlineDrawOptions FillOnly()
{
    // Lines are switched off because a stroke would colour pixels beside the edges. The opaque
    // white background tells an untouched pixel from a black one.
    TOutlineDrawOptions options;
    options.FillOutline = true;
    options.DrawLine = false;
    options.FillBackground = true;
    options.BackgroundColor = 0xFFFFFFFF;
    return options;
}

TEST_F(ColourFont, LayersAreDrawnInTheirPaletteColoursOverOneBackground)
{
    TFontPalette palette;
    PaletteOf({0xFFFF0000, 0xFF0000FF}, &palette);
    // Green occurs nowhere else, so a pixel of this colour proves that entry 0xFFFF was looked up
    // as the foreground.
    palette.SetForegroundColor(0xFF00FF00);
    base->ColorGlyphs().Add(a, 0);       // x 20..60, y 90..50 on the canvas
    base->ColorGlyphs().Add(b, 1);       // x 40..80, y 70..30
    base->ColorGlyphs().Add(c, 0xFFFF);  // x 10..15, y 100..85
    TCanvasBitmap bitmap(100, 100);
    ASSERT_TRUE(bitmap.Canvas().BeginScene());
    // Starts black, so white found afterwards must have been painted by DrawOnBitmap. The scene is
    // ended before that call.
    bitmap.Canvas().Clear(0xFF000000);
    bitmap.Canvas().EndScene();
    base->ColorGlyphs().DrawOnBitmap(bitmap.Canvas(), FillOnly(), Placement(font), palette);
    // Pixel (25, 80) is (150, 100) in font units, inside the first square alone. The next one,
    // (50, 60), is (400, 300) and lies in both.
    EXPECT_EQ(bitmap.Pixel(25, 80), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Pixel(50, 60), 0xFF0000FFu);  // the upper layer over the lower
    EXPECT_EQ(bitmap.Pixel(75, 35), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Pixel(12, 88), 0xFF00FF00u);  // the text colour
    EXPECT_EQ(bitmap.Pixel(90, 10), 0xFFFFFFFFu);  // the background, drawn once under all

    // Without layers: the background alone.
    TCanvasBitmap plain(20, 20);
    ASSERT_TRUE(plain.Canvas().BeginScene());
    plain.Canvas().Clear(0xFF000000);
    plain.Canvas().EndScene();
    a->ColorGlyphs().DrawOnBitmap(plain.Canvas(), FillOnly(), Placement(font), palette);
    EXPECT_EQ(plain.Pixel(5, 5), 0xFFFFFFFFu);
}

// --- SVG documents ---------------------------------------------------------------------------

TEST_F(ColourFont, SvgDocumentsOfTheWholeFont)
{
    font.InsertPalette(0);
    PaletteOf({0xFFFF0000, 0x8000FF00}, font.Palettes()[0]);
    base->ColorGlyphs().Add(a, 0xFFFF);
    base->ColorGlyphs().Add(b, 0);
    base->ColorGlyphs().Add(c, 1);
    b->ColorGlyphs().Add(c, 0);
    c->ColorSVGDocumentStream().WriteBuffer("<svg/>", 6);
    // The first flag writes colours as CSS variables with the colour as fallback, the second
    // strokes the outlines instead of filling them. Both are off here.
    font.ConvertCOLRtoSVG(false, false);
    // The paths follow the layer order, since SVG paints later elements on top. The scale of -1
    // turns the y axis, which points down in SVG. Alpha 0x80 becomes 128 / 255 = 0.50196078, and
    // an opaque colour gets no opacity attribute.
    const QByteArray expected =
        "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\"><g transform=\"scale(1,-1)\">\r\n" +
        a->MainOutline()->ToPath(false, QStringLiteral("fill=\"currentColor\"")).toUtf8() + "\r\n" +
        b->MainOutline()->ToPath(false, QStringLiteral("fill=\"#FF0000\"")).toUtf8() + "\r\n" +
        c->MainOutline()->ToPath(false, QStringLiteral("fill=\"#00FF00\" fill-opacity=\"0.50196078\"")).toUtf8() +
        "\r\n</g></svg>\r\n";
    EXPECT_EQ(SvgOf(base), expected);
    // The expected document is itself built with ToPath, so a change there would go unnoticed.
    // This pins the path text: it starts at the last point of the contour and continues in
    // relative steps.
    EXPECT_EQ(a->MainOutline()->ToPath(false, QStringLiteral("fill=\"currentColor\"")),
              QStringLiteral("<path d=\"M500 0l0 400-400 0 0-400 400 0 z\" fill=\"currentColor\"/>"));
    EXPECT_EQ(SvgOf(c), QByteArray("<svg/>"));  // a document of its own stays
    EXPECT_TRUE(SvgOf(b).contains("fill=\"#FF0000\""));
    // A glyph without colour layers gets no document.
    EXPECT_TRUE(SvgOf(a).isEmpty());

    // Documents already made stay; single lines are stroked UPM div 32 wide.
    font.ConvertCOLRtoSVG(true, true);
    EXPECT_EQ(SvgOf(base), expected);
    // Conversion skips a glyph that has a document, so it must be emptied before other flags can
    // take effect.
    base->ColorSVGDocumentStream().Clear();
    font.ConvertCOLRtoSVG(true, true);
    // The variable number is the palette entry, here 1. The width is a whole-number division, 1000
    // div 32 = 31.
    EXPECT_TRUE(SvgOf(base).contains(
        "fill=\"none\" stroke=\"var(--color1, #00FF00)\" stroke-opacity=\"0.50196078\" stroke-width=\"31\""));
    base->ColorSVGDocumentStream().Clear();
    font.GlobalMetrics().SetUnitsPerEm(2048);
    font.ConvertCOLRtoSVG(false, true);
    // 2048 div 32 = 64. The text colour is written as currentColor, with no opacity attribute.
    EXPECT_TRUE(SvgOf(base).contains("stroke=\"currentColor\" stroke-width=\"64\""));
}

TEST_F(ColourFont, SvgDocumentsUseTheSelectedPalette)
{
    PaletteOf({0xFFFF0000}, font.InsertPalette(0));
    PaletteOf({0xFF0000FF}, font.InsertPalette(1));
    base->ColorGlyphs().Add(a, 0);
    // Entry 0 is red in the first palette and blue in the second, so the blue below shows which
    // one was used.
    font.SetColorPaletteIndex(1);
    font.ConvertCOLRtoSVG(false, false);
    EXPECT_TRUE(SvgOf(base).contains("fill=\"#0000FF\""));
}

// Whether the SVG document is well-formed XML.
bool IsWellFormed(const QByteArray& aDocument)
{
    QXmlStreamReader reader(aDocument);
    while (!reader.atEnd()) reader.readNext();
    // The reader also reports the end after an error, so the loop stops on damaged input and the
    // error has to be asked for separately.
    return !reader.hasError();
}

int ChannelDifference(TColor32 x, TColor32 y)
{
    // Gives the largest difference among the three colour channels. The shifts stop before 24, so
    // alpha is left out.
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF)));
    return most;
}

TEST_F(ColourFont, SvgDocumentsDrawLikeTheColourLayers)
{
    font.InsertPalette(0);
    PaletteOf({0xFFFF0000, 0x800000FF, 0xFFFFD438}, font.Palettes()[0]);
    TGlyphContainer* ring = font.AddGlyph();
    ring->SetName(QStringLiteral("ring"));
    AddRect(ring, 0, 0, 800, 800);
    // The corners run the opposite way to those of AddRect. Under the nonzero winding rule the two
    // directions cancel, which leaves a hole; the same direction would fill it.
    TOutlinePath* hole = ring->MainOutline()->Elements().AddPath(bcQuadraticTTF);
    for (const auto& [x, y] : {std::pair{200.0, 200.0}, {600.0, 200.0}, {600.0, 600.0}, {200.0, 600.0}})
        hole->Contour().AddNewPointDouble(x, y, true);
    // Added first, so it lies beneath the others and shows wherever they leave it uncovered.
    base->ColorGlyphs().Add(ring, 2);
    base->ColorGlyphs().Add(a, 0);
    base->ColorGlyphs().Add(b, 1);
    base->ColorGlyphs().Add(c, 0xFFFF);
    font.ConvertCOLRtoSVG(false, false);
    const QByteArray svg = SvgOf(base);
    // Checked before drawing, so a malformed document is reported with its text and not as a
    // difference of pixels.
    ASSERT_TRUE(IsWellFormed(svg)) << svg.constData();

    TCanvasBitmap ours(100, 100), theirs(100, 100);
    base->ColorGlyphs().DrawOnBitmap(ours.Canvas(), FillOnly(), Placement(font), *font.Palettes()[0]);
    // Gets no palette, since the colours are already written into the document. The palette's
    // foreground was left at its black default, which matches how currentColor is drawn.
    ASSERT_TRUE(DrawSVGDocument(theirs.Canvas(), svg, FillOnly(), Placement(font)));
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (ChannelDifference(ours.Pixel(x, y), theirs.Pixel(x, y)) > 8) ++differing;
    EXPECT_LE(differing, 0);
    // Pixel (35, 35) is (250, 550) in font units: inside the hole, above the square a and left of
    // b.
    EXPECT_EQ(ours.Pixel(35, 35), 0xFFFFFFFFu);  // the hole of the ring
    EXPECT_EQ(theirs.Pixel(35, 35), 0xFFFFFFFFu);
    EXPECT_LE(ChannelDifference(theirs.Pixel(85, 50), 0xFFFFD438), 0);  // the ring
    // This is (350, 250), where b covers a. Blue with alpha 128 leaves 127 of the red, about 0x7F
    // in both channels, and the tolerance of 2 allows for rounding.
    EXPECT_LE(ChannelDifference(theirs.Pixel(45, 65), 0xFF7F007F), 2);  // half blue over red
    EXPECT_LE(ChannelDifference(theirs.Pixel(12, 88), 0xFF000000), 0);  // currentColor: black
}

} // namespace
