// The font document: what it owns, a new font, the whole copy, the encodings and the
// whole-font loops.
#include <gtest/gtest.h>

#include <QStringList>

#include "font/feature_set_factory.h"
#include "font/font_container.h"
#include "font_test_data.h"
#include "fontdata/stream_helper.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"
#include "platform/datetime.h"
#include "support/quadratic_layer.h"

using namespace vellumite;

namespace {

// Puts the square in the mask outline, which is separate from the main one, so a copy that dropped
// the mask would differ. The glyph needs a default-master layer beforehand, because the result of
// DefaultMaster is used without a check.
void AddMaskSquare(TGlyphContainer& aGlyph)
{
    TContour& c = aGlyph.Layers().DefaultMaster()->MaskOutline().Elements().AddPath(bcQuadraticTTF)->Contour();
    // Only the first element names its type. The plain braces after it are converted to the pair
    // type deduced from that element.
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 40}, {40, 40}, {40, 0}}) c.AddNewPointDouble(x, y, true);
}

// Takes at most ten values, since each one advances an index into a table of ten pointers without
// a bound check. Fewer values leave the remaining fields as TPanose constructs them.
TPanose Panose(std::initializer_list<int> aBytes)
{
    TPanose p;
    // The order here gives each argument its meaning. For example {5, 0, 1, 0, 1, ...} sets
    // FamilyType to 5, Weight to 1 and Contrast to 1.
    uint8_t* fields[] = {&p.FamilyType, &p.SerifStyle, &p.Weight,    &p.Proportion, &p.Contrast,
                         &p.StrokeVariation, &p.ArmStyle, &p.Letterform, &p.Midline, &p.XHeight};
    int i = 0;
    for (int b : aBytes) *fields[i++] = static_cast<uint8_t>(b);
    return p;
}

// Keeps the order of the character map, so a comparison with a literal list checks the sorting as
// well as the contents.
QList<int64_t> MapCodepoints(const TFontContainer& aFont)
{
    QList<int64_t> result;
    for (int32_t i = 0; i < aFont.Characters().Count(); ++i) result << aFont.Characters()[i]->Codepoint();
    return result;
}

// Runs parallel to MapCodepoints: entry i of both lists describes the same character. The index is
// read through the character's glyph pointer, so the entries must have a glyph.
QList<int32_t> MapGlyphs(const TFontContainer& aFont)
{
    QList<int32_t> result;
    for (int32_t i = 0; i < aFont.Characters().Count(); ++i) result << aFont.Characters()[i]->Glyph()->GlyphIndex();
    return result;
}

// Records what the font asks of its layout model.
class TRecordingFeatureSet : public TCustomFontFeatureSet {
public:
    // The log is held by reference and must outlive the font that owns this model.
    TRecordingFeatureSet(TFontContainer* aOwner, QStringList& aLog) : TCustomFontFeatureSet(aOwner), fLog(aLog) {}
    void Clear(bool aFull) override { fLog << QStringLiteral("clear %1").arg(aFull); }
    // Reads the owner's glyph count at the moment of the call, so the log entry shows whether the
    // destination already had its glyphs when the model was copied.
    void AssignZX14(const TCustomFontFeatureSet&) override {
        fLog << QStringLiteral("assign with %1 glyphs").arg(Owner()->Count());
    }
    // Unlike the other overrides, which only log, this one passes the call on, so the base class
    // still does its own flag work.
    void MarkGlyphFlags(bool aRecalcOTType) override {
        fLog << QStringLiteral("mark %1").arg(aRecalcOTType);
        TCustomFontFeatureSet::MarkGlyphFlags(aRecalcOTType);
    }
    void PrepareForGlyphDeletion() override { fLog << QStringLiteral("prepare"); }
    void DeleteMarkedGlyphs() override { fLog << QStringLiteral("delete"); }

private:
    QStringList& fLog;
};

// Fonts created while this object lives get a TRecordingFeatureSet. Declare it after the log,
// which the factory captures by reference, and before the fonts under test, because a font created
// earlier does not get the recording model from it.
class TFeatureSetScope {
public:
    explicit TFeatureSetScope(QStringList& aLog) {
        // The current factory has to be read before the next statement replaces it, or the
        // destructor would have nothing to restore.
        fPrevious = CurrentFeatureSetFactory();
        TCustomFontFeatureSet::SetFeatureSetFactory([&aLog](TFontContainer& aOwner) {
            return std::make_unique<TRecordingFeatureSet>(&aOwner, aLog);
        });
    }
    ~TFeatureSetScope() { TCustomFontFeatureSet::SetFeatureSetFactory(std::move(fPrevious)); }

private:
    TCustomFontFeatureSet::TFactory fPrevious;
};

TEST(FontContainer, CreatedEmpty)
{
    // A fixed tick source makes the font id predictable: the id is the low 32 bits of the tick
    // value, so 0x123456789AB gives 0x456789AB.
    TScopedTickSource ticks([] { return uint64_t(0x123456789ABull); });
    TFontContainer font;
    EXPECT_EQ(font.Count(), 0);
    EXPECT_EQ(font.Characters().Count(), 0);
    EXPECT_FALSE(font.Characters().SortedByCodepoint());
    EXPECT_TRUE(font.AutoUpdateLinkedMetrics());
    EXPECT_EQ(font.FontId(), 0x456789ABu);
    EXPECT_EQ(font.FontMasters()->Count(), 0);
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_FALSE(font.IsSymbol());
    EXPECT_EQ(font.GetFeatureSet().Owner(), &font);
    // Without a factory the font gets the empty model.
    const TCustomFontFeatureSet::TFactory installed = CurrentFeatureSetFactory();
    TCustomFontFeatureSet::SetFeatureSetFactory(nullptr);
    TFontContainer bare;
    // typeid on a reference gives the dynamic type, so this accepts the base class itself and
    // would reject a derived model.
    EXPECT_EQ(typeid(bare.GetFeatureSet()), typeid(TCustomFontFeatureSet));
    // The factory is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    TCustomFontFeatureSet::SetFeatureSetFactory(installed);
}

TEST(FontContainer, InitGivesTheDocumentedNewFont)
{
    const TDateTime moment = EncodeDateTime(2024, 1, 2, 3, 4, 5, 0);
    // Freezes the clock, so the creation and modification times can be compared with one known
    // moment.
    TScopedClock clock([moment] { return moment; });
    TFontContainer font;
    font.Init(false, 4);

    ASSERT_EQ(font.Count(), 2);
    EXPECT_EQ(font.Items(0)->Name(), ".notdef");
    EXPECT_EQ(font.Items(1)->Name(), "space");
    EXPECT_EQ(font.Items(0)->GlyphIndex(), 0);
    EXPECT_EQ(font.Items(1)->GlyphIndex(), 1);
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0x20, 0xA0}));
    // Both characters lead to glyph 1: the space and the no-break space share one glyph.
    EXPECT_EQ(MapGlyphs(font), QList<int32_t>({1, 1}));
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x20), 1);
    EXPECT_EQ(font.GlyphIndexByCodepoint(0xA0), 1);

    const TGlobalMetrics& gm = font.GlobalMetrics();
    EXPECT_EQ(gm.UnitsPerEm(), 2048);
    EXPECT_EQ(gm.FontRevision(), 0x00010000);
    // A tag has four bytes, so the two-letter vendor id is padded with spaces, which ToString
    // removes again.
    EXPECT_EQ(gm.VendID(), TTag("QZ  "));
    EXPECT_EQ(gm.VendID().ToString(), "QZ");
    EXPECT_EQ(gm.FontEmbedding(), 4);
    EXPECT_EQ(gm.CodePageRange1(), 0u);
    EXPECT_EQ(gm.FontName().NameByLanguage(1033), "New Font");
    // Seconds since 1904 of the local moment taken to UTC: within a day of the moment.
    const int64_t local = (static_cast<int64_t>(moment) - 1462) * 86400 + 3 * 3600 + 4 * 60 + 5;
    EXPECT_EQ(gm.Created(), DateTimeToLongDateTime(LocalTimeToUTC(moment)));
    EXPECT_EQ(gm.Modified(), gm.Created());
    // The 1462 in the local value is the day number of 1 January 1904, counted from 30 December
    // 1899. Time zone offsets stay well under a day, so the bound holds whatever zone the test
    // runs in.
    EXPECT_LE(std::llabs(gm.Created() - local), 86400);

    ASSERT_EQ(font.FontMasters()->Count(), 1);
    TFontMaster* master = font.FontMasters()->DefaultMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(font.LayerInstance().Layer(), master);
    EXPECT_EQ(master->Metrics().f_gsp0, 65535);
    ASSERT_EQ(font.VarInstances().Count(), 1);
    TVarInstance* instance = font.GetDefaultVarInstance();
    EXPECT_EQ(instance, font.VarInstances()[0]);
    EXPECT_TRUE(instance->Include());
    EXPECT_TRUE(instance->Selected());
    EXPECT_EQ(instance->SubfamilyNameID, 17);
    EXPECT_EQ(instance->PostScriptNameID, 6);
    EXPECT_EQ(instance->Panose(), Panose({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(instance->NameTypographicSubfamily().NameByLanguage(1033), "Regular");

    ASSERT_EQ(font.GaspRanges().Count(), 1);
    // In a gasp table the limit 65535 stands for all larger sizes, so this one range covers every
    // size.
    EXPECT_EQ(font.GaspRanges()[0]->RangeMaxPPEM, 65535);
    EXPECT_EQ(font.GaspRanges()[0]->RangeGaspBehavior, 10);

    // The .notdef box: 1024 by 1280 with a 32 stroke, 180 on either side.
    TGlyphLayerMaster* notdef = font.Items(0)->Layers().DefaultMaster();
    ASSERT_NE(notdef, nullptr);
    const TDoubleRect box = notdef->Outline()->BoundingBox();
    EXPECT_DOUBLE_EQ(box.Left, 180);
    EXPECT_DOUBLE_EQ(box.Right, 1204);
    // With y pointing up, Top holds the smaller y value and Bottom the larger one, so the height
    // is Bottom minus Top, 1280 - 0.
    EXPECT_DOUBLE_EQ(box.Top, 0);
    EXPECT_DOUBLE_EQ(box.Bottom, 1280);
    EXPECT_EQ(notdef->Outline()->Elements().Count(), 2);
    // The advance is the left bearing, the box and the right bearing added up: 180 + 1024 + 180 =
    // 1384.
    EXPECT_EQ(notdef->Metrics().IntValueAW(), 1384);
    EXPECT_EQ(notdef->Metrics().IntValueRSB(), 180);
    TOutlineMetrics* space = font.Items(1)->DefaultMetrics();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->IntValueAW(), 550);
    EXPECT_TRUE(font.Items(1)->Layers().DefaultMaster()->Outline()->IsEmpty());

    // Building the font adds glyphs, but a finished new font must not show them as new or changed.
    for (TGlyphContainer* g : font) EXPECT_TRUE(g->States().Empty());
    EXPECT_FALSE(font.IsUpdating());
}

TEST(FontContainer, InitOfASymbolFont)
{
    TFontContainer font;
    font.Init(true, 0);
    EXPECT_TRUE(font.IsSymbol());
    // A symbol font gets one mapping for its space, at 0xF000 + 0x20, and no counterpart of the
    // U+00A0 entry a Unicode font has.
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0xF020}));
    EXPECT_EQ(font.GlyphIndexByCodepoint(0xF020), 1);
    // -1 is the answer for an unmapped code point. The lookup does not fall back from 0x20 to
    // 0xF020.
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x20), -1);
    // The top bit of the first code page range marks the symbol character set in the OS/2 table.
    EXPECT_EQ(font.GlobalMetrics().CodePageRange1(), 0x80000000u);
    EXPECT_EQ(font.GetDefaultVarInstance()->Panose(), Panose({5, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(font.Characters()[0]->IsNonVisualChar());
    EXPECT_FALSE(font.Characters()[0]->IsInvalid());
}

TEST(FontContainer, InitAgainStartsOver)
{
    TFontContainer font;
    font.Init(true, 0);
    font.BeginUpdate();
    // Adds a third glyph, so the count of 2 after the second Init shows that the old contents were
    // replaced and not extended.
    font.AddGlyph()->SetName(QStringLiteral("extra"));
    font.EndUpdate(false);
    font.Init(false, 8);
    EXPECT_EQ(font.Count(), 2);
    EXPECT_EQ(font.FontMasters()->Count(), 1);
    EXPECT_EQ(font.VarInstances().Count(), 1);
    EXPECT_EQ(font.GaspRanges().Count(), 1);
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0x20, 0xA0}));
}

TEST(FontContainer, SettingTheSameEncodingChangesNothing)
{
    TFontContainer font;
    font.Init(false, 0);
    font.BeginUpdate();
    font.SetIsSymbol(false);
    // Checked while the update is still open, because closing it resets the change marks and the
    // check would then prove nothing.
    EXPECT_FALSE(font.HaveEncodingChanged());
    EXPECT_FALSE(font.HaveGlyphIndexesChanged());
    EXPECT_TRUE(font.Items(1)->States().Empty());
    font.EndUpdate(false);
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0x20, 0xA0}));
}

TEST(FontContainer, ConvertingToSymbolAndBack)
{
    TFontContainer font;
    font.Init(false, 0);
    font.BeginUpdate();
    // The new glyphs get indexes 2, 3 and 4 in the order of this list, after .notdef and space
    // from Init.
    for (int32_t cp : {0x41, 0x4E00, 0x20AC}) font.AddCharacter(cp, font.AddGlyph()->GlyphIndex());
    font.EndUpdate(false);

    font.BeginUpdate();
    font.ConvertToSymbolEx();
    EXPECT_TRUE(font.HaveEncodingChanged());
    EXPECT_TRUE(font.HaveGlyphIndexesChanged());
    // U+00A0 is byte A0 of Windows-1252, the euro sign byte 80; U+4E00 has no byte.
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0xF020, 0xF041, 0xF080, 0xF0A0}));
    // The map is sorted by the new code points, so the euro glyph 4 at 0xF080 now comes before the
    // space glyph at 0xF0A0, although U+20AC sorted after U+00A0 before the conversion.
    EXPECT_EQ(MapGlyphs(font), QList<int32_t>({1, 2, 4, 1}));
    // The glyph of U+4E00 stays in the font. Only its character is removed, and that one is
    // counted among the deleted characters.
    EXPECT_TRUE(font.Items(3)->CodePointList().IsEmpty());
    EXPECT_EQ(font.DeletedCharacters()->Count(), 1);
    EXPECT_EQ(font.GetDefaultVarInstance()->Panose(), Panose({5, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(font.GetDefaultVarInstance()->FamilyClass(), 0x0C00);
    font.EndUpdate(true);
    EXPECT_FALSE(font.HaveEncodingChanged());

    font.BeginUpdate();
    font.ConvertToUnicodeEx();
    font.EndUpdate(true);
    EXPECT_FALSE(font.IsSymbol());
    // The way back turns 0xF080 into U+20AC again through Windows-1252 and restores the old order.
    // U+4E00 was lost in the first conversion and does not return.
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0x20, 0x41, 0xA0, 0x20AC}));
    EXPECT_EQ(font.GetDefaultVarInstance()->Panose(), Panose({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(font.GetDefaultVarInstance()->FamilyClass(), 0);
}

TEST(FontContainer, ConversionRemovesTheDuplicatesItMakes)
{
    TFontContainer font;
    font.Init(true, 0);
    font.BeginUpdate();
    font.AddCharacter(0xF041, font.AddGlyph()->GlyphIndex());
    // AddCharacter takes the code point even so, which gives the conversion two entries that end
    // at the same value.
    font.AddCharacter(0x41, font.AddGlyph()->GlyphIndex());  // not valid in a symbol font
    font.SetIsSymbol(false);
    // U+F041 becomes U+0041 and U+0041 (below 256) stays U+0041: one survives.
    EXPECT_EQ(MapCodepoints(font), QList<int64_t>({0x20, 0x41}));
    font.EndUpdate(false);
}

TEST(FontContainer, OutlineModeOfTheOpenContoursOption)
{
    struct TCase {
        TOpenContours contours;
        int32_t fillMode;
        TGlyphOutlineMode mode;
    };
    // For closed and excluded contours a fill mode of zero means winding and a nonzero one,
    // negative included, means alternate. For the two stroke options the fill mode has no
    // influence on the result.
    const TCase cases[] = {
        {ocClose, 0, gomFMX_Winding},           {ocClose, 1, gomFMX_Alternate},
        {ocExclude, 0, gomFMX_Winding},         {ocExclude, -1, gomFMX_Alternate},
        {ocSingleStroke, 0, gomFMX_OpenContours}, {ocSingleStroke, 1, gomFMX_OpenContours},
        {ocDoubleStroke, 0, gomFMX_OpenContours}, {ocDoubleStroke, 2, gomFMX_OpenContours},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFontContainer::OutlineMode(c.contours, c.fillMode), c.mode) << int(c.contours) << " " << c.fillMode;
}

TEST(FontContainer, EmptyKeepsTheGlyphs)
{
    TFontContainer font;
    font.Init(false, 0);
    font.Palettes().AddPalette()->AddColor(0xFF112233);
    font.UniVarSequences().AddSequence(0x20, 0xFE00, font.Items(1));
    // Drops the character map, the palettes and the variation sequences, but leaves the glyphs,
    // the gasp range and the master. The glyphs' own code point lists must be emptied along with
    // the map, or the two would disagree.
    font.Empty();
    EXPECT_EQ(font.Count(), 2);
    EXPECT_EQ(font.Characters().Count(), 0);
    EXPECT_TRUE(font.Items(1)->CodePointList().IsEmpty());
    EXPECT_EQ(font.Palettes().Count(), 0);
    EXPECT_EQ(font.UniVarSequences().Count(), 0);
    EXPECT_EQ(font.GaspRanges().Count(), 1);
    EXPECT_EQ(font.FontMasters()->Count(), 1);
}

TEST(FontContainer, ClearAllEmptiesEverything)
{
    TFontContainer font;
    font.Init(false, 0);
    font.Palettes().AddPalette();
    font.ClearAll();
    EXPECT_EQ(font.Count(), 0);
    EXPECT_EQ(font.Characters().Count(), 0);
    EXPECT_EQ(font.GaspRanges().Count(), 0);
    EXPECT_EQ(font.Palettes().Count(), 0);
    EXPECT_EQ(font.FontMasters()->Count(), 0);
    EXPECT_EQ(font.VarInstances().Count(), 0);
    // The layer instance pointed at the default master, which is gone now, so it must be null and
    // not dangle.
    EXPECT_EQ(font.LayerInstance().Layer(), nullptr);
    // An emptied map counts as sorted, while the map of a newly constructed font does not, as
    // CreatedEmpty expects.
    EXPECT_TRUE(font.Characters().SortedByCodepoint());
}

TEST(FontContainer, AssignZX14CopiesTheWholeFont)
{
    TFontContainer source;
    source.Init(false, 2);
    source.BeginUpdate();
    // Becomes glyph 2, which is the index the expectations on the copy use.
    TGlyphContainer* a = source.AddGlyph();
    a->SetName(QStringLiteral("A"));
    source.AddCharacter(0x41, a->GlyphIndex());
    source.AddCharacter(0xC0, a->GlyphIndex());
    source.UniVarSequences().AddSequence(0x41, 0xFE00, a);
    source.Palettes().AddPalette()->AddColor(0xFF102030);
    source.GaspRanges().AddGaspRange(8, 2);
    source.UnknownTables().Add(std::make_unique<TTableUnknown>(TTag("zzzz")));
    source.SetIncludesVertical(true);
    source.EndUpdate(false);

    TFontContainer copy;
    // The destination was never initialised, so whatever the checks below find in it came through
    // this call.
    copy.AssignZX14(source);
    // The id is copied too, so two fonts can carry the same one and it does not tell a copy from
    // its source.
    EXPECT_EQ(copy.FontId(), source.FontId());
    EXPECT_TRUE(copy.IncludesVertical());
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(2)->Name(), "A");
    EXPECT_NE(copy.Items(2), a);
    EXPECT_EQ(MapCodepoints(copy), QList<int64_t>({0x20, 0x41, 0xA0, 0xC0}));
    EXPECT_EQ(MapGlyphs(copy), QList<int32_t>({1, 2, 1, 2}));
    // The map must point at the copy's own glyphs. A pointer taken over from the source would
    // dangle once the source is destroyed, and the same holds for the variation sequence below.
    EXPECT_EQ(copy.Characters()[1]->Glyph(), copy.Items(2));
    ASSERT_EQ(copy.UniVarSequences().Count(), 1);
    EXPECT_EQ(copy.UniVarSequences()[0]->Glyph, copy.Items(2));
    ASSERT_EQ(copy.Palettes().Count(), 1);
    EXPECT_EQ(copy.Palettes()[0]->Items(0)->Color(), 0xFF102030u);
    ASSERT_EQ(copy.GaspRanges().Count(), 2);
    // The range added to the source follows the one from Init, and the copy keeps that order:
    // 65535 at index 0, then 8 at index 1.
    EXPECT_EQ(copy.GaspRanges()[1]->RangeMaxPPEM, 8);
    ASSERT_EQ(copy.UnknownTables().Count(), 1);
    EXPECT_NE(copy.UnknownTables().TableByTag(TTag("zzzz")), nullptr);
    EXPECT_EQ(copy.GlobalMetrics().FontEmbedding(), 2);
    EXPECT_EQ(copy.FontMasters()->Count(), 1);
    EXPECT_EQ(copy.LayerInstance().Layer(), copy.FontMasters()->DefaultMaster());
    EXPECT_EQ(copy.Items(0)->Layers().DefaultMaster()->Metrics().IntValueAW(), 1384);
    for (TGlyphContainer* g : copy) EXPECT_TRUE(g->States().Empty());
    EXPECT_FALSE(copy.IsUpdating());
}

// The glyphs are copied one after the other through one buffer: a small glyph after a
// large one, and an empty one after that, must come out as they went in.
TEST(FontContainer, AssignZX14CopiesEveryGlyphsLayersExactly)
{
    TFontContainer source;
    source.Init(false, 0);
    source.BeginUpdate();
    TFontMaster* master = source.FontMasters()->DefaultMaster();
    std::vector<vellumite::testing::TContourPoints> many;
    // Contour i starts at x = 10i and is 9 wide, so the last one runs from 590 to 599. The
    // fractional height 300.25 would expose a copy that rounds to whole units.
    for (int i = 0; i < 60; ++i)
        many.push_back({{i * 10.0, 0, true}, {i * 10.0 + 5, 300.25, false}, {i * 10.0 + 9, 0, true}});
    TGlyphContainer* big = source.AddGlyph();
    vellumite::testing::FillQuadraticLayer(*big, master, 900, many);
    // Only the large glyph has instructions, so bytes left over from it would show up in the
    // glyphs copied after it.
    big->MainOutline()->SetInstructionStream(QByteArray("\xB0\x01\xB0\x02", 4));
    TGlyphContainer* small = source.AddGlyph();
    vellumite::testing::FillQuadraticLayer(*small, master, 300, {{{0, 0, true}, {50, 80, true}, {100, 0, true}}});
    AddMaskSquare(*small);
    source.AddGlyph();  // no outline
    source.EndUpdate(false);

    TFontContainer copy;
    copy.AssignZX14(source);
    ASSERT_EQ(copy.Count(), source.Count());
    for (int32_t i = 0; i < source.Count(); ++i) {
        SCOPED_TRACE(i);
        TMemoryStream expected;
        source.Items(i)->Layers().SaveToStreamZX14(expected);
        TMemoryStream copied;
        copy.Items(i)->Layers().SaveToStreamZX14(copied);
        // The sizes must agree before memcmp runs, because it reads expected.Size() bytes from
        // both buffers. ASSERT stops the test here if they do not.
        ASSERT_EQ(copied.Size(), expected.Size());
        EXPECT_EQ(std::memcmp(copied.Memory(), expected.Memory(), static_cast<size_t>(expected.Size())), 0);
    }
    // Indexes 2, 3 and 4 are the large, the small and the empty glyph, after the two from Init.
    // The small one counts a single element because its square lies in the mask outline.
    EXPECT_EQ(copy.Items(3)->MainOutline()->Elements().Count(), 1);
    EXPECT_EQ(copy.Items(2)->MainOutline()->Elements().Count(), 60);
    EXPECT_EQ(copy.Items(4)->MainOutline()->Elements().Count(), 0);
}

// The copy's contours read the source's points until either side changes them; a change
// on one side never reaches the other, and flags the source's points carry are not copied.
TEST(FontContainer, AssignZX14SharesPointsUntilASideChangesThem)
{
    TFontContainer source;
    source.Init(false, 0);
    source.BeginUpdate();
    TGlyphContainer* glyph = source.AddGlyph();
    vellumite::testing::FillQuadraticLayer(*glyph, source.FontMasters()->DefaultMaster(), 500,
                                           {{{0, 0, true}, {50, 80.5, false}, {100, 0, true}},
                                            {{10, 10, true}, {20, 20, true}, {30, 10, true}}});
    source.EndUpdate(false);
    // The return type is spelled out to keep the reference. With a deduced type the lambda would
    // return a copy, and the edits below would not reach the font.
    auto contour = [](TFontContainer& aFont, int32_t aElement) -> TContour& {
        return aFont.Items(aFont.Count() - 1)->MainOutline()->Elements().Items(aElement)->AsPath()->Contour();
    };
    // Selects a point in the second contour only, so one copy operation covers both cases: contour
    // 0 can share its points, contour 1 cannot.
    contour(source, 1)[0].Flags.Include(ttpfSelected);

    TFontContainer copy;
    copy.AssignZX14(source);
    EXPECT_TRUE(contour(copy, 0).SharesPointsWith(contour(source, 0)));
    EXPECT_FALSE(contour(copy, 1).SharesPointsWith(contour(source, 1))) << "flags cleared in a copy of its own";
    EXPECT_TRUE(contour(copy, 1)[0].Flags.Empty());
    EXPECT_TRUE(contour(source, 1)[0].Flags.Contains(ttpfSelected));

    contour(copy, 0).MovePoints(1, 2);
    // The copy moved its points by 2 in y, from 80.5 to 82.5, and the source must still read 80.5.
    EXPECT_EQ(contour(source, 0)[1].Coordinate.Y, 80.5);
    EXPECT_EQ(contour(copy, 0)[1].Coordinate.Y, 82.5);

    // A fresh copy, because the first one no longer shares contour 0. This time the source is the
    // side that changes.
    TFontContainer second;
    second.AssignZX14(source);
    contour(source, 0).Delete(0);
    EXPECT_EQ(contour(source, 0).Count(), 2);
    ASSERT_EQ(contour(second, 0).Count(), 3);
    EXPECT_EQ(contour(second, 0)[0].Coordinate.X, 0);
}

TEST(FontContainer, AssignZX14OfAnUnnamedLocationCopiesTheTuple)
{
    TFontContainer source;
    source.Init(false, 0);
    // An empty tuple names no master, so the layer instance holds a layer of its own. The copy
    // must then own a layer too and not point at a master.
    source.LayerInstance().SetInstance(TVarTuple{});
    TFontContainer copy;
    copy.AssignZX14(source);
    ASSERT_NE(copy.LayerInstance().Layer(), nullptr);
    EXPECT_TRUE(copy.LayerInstance().OwnsLayer());
    EXPECT_NE(copy.LayerInstance().Layer(), copy.FontMasters()->DefaultMaster());
}

TEST(FontContainer, AssignOtherFieldsCopiesTheComputedClass)
{
    TFontContainer a;
    TFontContainer b;
    a.SetGlyphCount(2);
    b.SetGlyphCount(3);
    b.Items(0)->SetOTTypeCalc(gotMark);
    b.Items(1)->SetOTTypeCalc(gotLigature);
    // Goes by the destination's glyph count: a has two glyphs, so the third one of b is not
    // needed.
    a.AssignOtherFields(b);
    EXPECT_EQ(a.Items(0)->OTTypeCalc(), gotMark);
    EXPECT_EQ(a.Items(1)->OTTypeCalc(), gotLigature);
    // The other way round, b has three glyphs and a has none at index 2, which must throw and not
    // read past the end.
    EXPECT_THROW(b.AssignOtherFields(a), EArgumentOutOfRangeException);
}

TEST(FontContainer, FlagsAndWholeFontLoops)
{
    TFontContainer font;
    font.SetGlyphCount(2);
    for (TGlyphContainer* g : font) g->DoFlagChange({gfOTLFGSUB, gfOTLFGPOS, gfUVS}, {});
    font.ClearFlags({gfOTLFGPOS});
    EXPECT_EQ(font.Items(0)->Flags(), TGlyphContainerFlags({gfOTLFGSUB, gfUVS}));
    // An empty set means all flags, not none: it clears the gfOTLFGSUB and gfUVS that the call
    // before left.
    font.ClearFlags({});
    EXPECT_TRUE(font.Items(1)->Flags().Empty());
    font.Items(0)->Reference();
    font.ClearReferences();
    EXPECT_EQ(font.Items(0)->ReferenceCount(), 0);
    font.Items(1)->SetHasValidationIssues(true);
    font.ClearValidationIssues();
    EXPECT_FALSE(font.Items(1)->HasValidationIssues());
    EXPECT_TRUE(font.HaveValidationChanged());
}

TEST(FontContainer, UpdateUsageFlagsAsksTheLayoutModelFirst)
{
    QStringList log;
    TFeatureSetScope scope(log);
    TFontContainer font;
    font.Init(false, 0);
    EXPECT_EQ(log.first(), "clear 1");
    font.BeginUpdate();
    // Gives glyph 1 flags that nothing in the font backs, while the next line makes glyph 0 a real
    // sequence member. Recomputing must therefore clear the first and set gfUVS on the second.
    font.Items(1)->DoFlagChange({gfOTLFGSUB, gfUVS}, {});
    font.UniVarSequences().AddSequence(0x20, 0xFE00, font.Items(0));
    log.clear();
    font.UpdateUsageFlags(true);
    EXPECT_EQ(log, QStringList({"mark 1"}));
    EXPECT_TRUE(font.Items(1)->Flags().Empty());  // the layout model's and the member flags
    EXPECT_EQ(font.Items(0)->Flags(), TGlyphContainerFlags({gfUVS}));
    font.EndUpdate(false);
}

TEST(FontContainer, TheLayoutModelIsCopiedLast)
{
    QStringList log;
    TFeatureSetScope scope(log);
    TFontContainer source;
    source.Init(false, 0);
    TFontContainer copy;
    // Drops the entries written while the two fonts were set up, so that the log holds the copy
    // alone.
    log.clear();
    copy.AssignZX14(source);
    // The destination's model is cleared first. The count of 2 shows that the glyphs were already
    // in place when the layout data was assigned, so it can refer to them.
    EXPECT_EQ(log, QStringList({"clear 1", "assign with 2 glyphs"}));
}

TEST(FontContainer, DoProgressReportsThroughTheEvent)
{
    TFontContainer font;
    QStringList calls;
    font.SetOnProgress([&](TObjectEx* aSender, const QString& aActivity, int32_t aPercentage, bool aForced) {
        calls << QStringLiteral("%1 '%2' %3 %4").arg(aSender == &font).arg(aActivity).arg(aPercentage).arg(aForced);
    });
    font.DoProgress(42);
    // With only a percentage given, the activity is an empty text and the forced flag is false.
    EXPECT_EQ(calls, QStringList({"1 '' 42 0"}));
}

TEST(FontContainer, PaletteQueriesOfTheGlyphs)
{
    TFontContainer font;
    // 0xFFFF stands for the foreground colour and is valid even in a font without palettes.
    EXPECT_TRUE(font.ValidPaletteId(0xFFFF));
    EXPECT_FALSE(font.ValidPaletteId(0));
    TFontPalette* p = font.Palettes().AddPalette();
    p->AddColor(0xFF0000FF);
    // Differs from the palette entry and from the black fallback, so each query below shows where
    // its colour came from.
    p->SetForegroundColor(0xFF000001);
    EXPECT_TRUE(font.ValidPaletteId(0));
    EXPECT_FALSE(font.ValidPaletteId(1));
    EXPECT_EQ(font.PaletteColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(font.PaletteColor(0, 0xFFFF), 0xFF000001u);
    // A missing palette, and in the next check a missing entry, yields opaque black and no error.
    EXPECT_EQ(font.PaletteColor(1, 0), 0xFF000000u);
    EXPECT_EQ(font.PaletteColor(0, 1), 0xFF000000u);
    EXPECT_TRUE(font.ValidPaletteIndex(0));
    EXPECT_FALSE(font.ValidPaletteIndex(1));
    font.GlobalMetrics().SetUnitsPerEm(1024);
    EXPECT_EQ(font.UnitsPerEm(), 1024);
}

TEST(FontContainer, CreateTempGlyphIsBoundButNotListed)
{
    TFontContainer font;
    font.Init(false, 0);
    // The caller owns the glyph. It knows its font but has no place in the glyph list, so IndexOf
    // gives -1.
    std::unique_ptr<TGlyphContainer> temp = font.CreateTempGlyph();
    EXPECT_EQ(temp->FontContainer(), &font);
    EXPECT_EQ(font.IndexOf(temp.get()), -1);
    EXPECT_FALSE(temp->States().Contains(gsNew));
    EXPECT_EQ(FontContainerOf(*temp), &font);
}

TEST(FontContainer, ADispatchingCloseRecomputesUsageWhenGlyphsGo)
{
    QStringList log;
    TFeatureSetScope scope(log);
    TFontContainer font;
    font.Init(false, 0);
    font.BeginUpdate();
    font.AddGlyph()->SetName(QStringLiteral("x"));
    font.EndUpdate(false);
    // Without dispatch nothing is recomputed.
    log.clear();
    font.BeginUpdate();
    // Marking alone removes nothing. The glyph goes when the update closes.
    font.Items(2)->MarkForDeletion();
    font.DataForUndoStored();
    font.EndUpdate(false);
    EXPECT_EQ(log, QStringList({"delete"}));
    // A deleted glyph makes a dispatching close recompute usage (without the classes).
    font.BeginUpdate();
    font.AddGlyph();
    font.EndUpdate(false);
    log.clear();
    font.BeginUpdate();
    font.Items(2)->MarkForDeletion();
    font.DataForUndoStored();
    font.EndUpdate(true);
    // The deletion comes before the marking, so usage is computed for the glyphs that remain. The
    // 0 is the argument that leaves the glyph classes alone.
    EXPECT_EQ(log, QStringList({"delete", "mark 0"}));
    // A new glyph recomputes the classes too; a close without changes nothing.
    log.clear();
    font.BeginUpdate();
    font.AddGlyph();
    font.EndUpdate(true);
    font.BeginUpdate();
    font.EndUpdate(true);
    // The single entry belongs to the first close. The second update was empty, so even its
    // dispatching close must not ask the model again.
    EXPECT_EQ(log, QStringList({"mark 1"}));
}

} // namespace
