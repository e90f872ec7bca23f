// Pair adjustment, the font tables: PairPos formats 1 and 2 read (fontTools flattens
// DejaVu Sans' kerning to the same glyph pairs as our model) and written (fontTools reads
// the same pairs back, hb-shape shapes alike), equal PairSets shared, damaged subtables,
// and the split of subtables that would pass 65,535 bytes into "AutoSplit_%d" siblings
// whose kerning, as a shaper applies it, is the kerning before the split.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_pair_lookup.h"

namespace vellumite {
namespace {

using namespace testing;

TGPOSPairLookupSub* NewPairSubtable(TLayoutTestFont& aFont, TGPOSPairLookup*& aLookup)
{
    return NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(aFont, 2, aLookup);
}

// "a b:XAdvance=-5 0": the value text fontTools' dump gives.
QString ValueText(const TGPOSValueLayers& aLayers)
{
    const TGPOSValueLayerMasterPrimary* layer = aLayers.DefaultMaster();
    if (!layer) return QStringLiteral("0");
    const TOTGPOSValue& v = layer->Value();
    QStringList out;
    const std::pair<const char*, int> fields[] = {
        {"XPlacement", v.XPlacement()}, {"YPlacement", v.YPlacement()}, {"XAdvance", v.XAdvance()}, {"YAdvance", v.YAdvance()}};
    for (const auto& [name, value] : fields)
        if (value != 0) out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    return out.isEmpty() ? QStringLiteral("0") : out.join(',');
}

// Every glyph pair of the pairs, flattened as fontTools' dump flattens a subtable.
QStringList FlatPairs(const TGPOSPairList& aPairs)
{
    QStringList lines;
    for (const auto& p : aPairs)
        for (const TGlyphContainer* g1 : p->ClassFirst()->Glyphs())
            for (const TGlyphContainer* g2 : p->ClassSecond()->Glyphs())
                lines << QStringLiteral("%1 %2:%3 %4").arg(g1->Name(), g2->Name(), ValueText(p->LayersFirst()),
                                                           ValueText(p->LayersSecond()));
    return lines;
}

QString Sorted(QStringList aLines)
{
    aLines.sort();
    return aLines.join('\n');
}

TEST(GPOSPairFormats, DamagedAndEdgeSubtablesRead)
{
    struct TCase {
        const char* Hex;
        const char* Pairs;  // "" for none
    };
    const TCase cases[] = {
        // Format 1, one first glyph (a) with records for b (-5) and c (all zero).
        {"0001 0016 0004 0000 0001 000c  0002 0002 fffb 0003 0000  0001 0001 0001", "a b:XAdvance=-5 0\na c:0 0"},
        // Format 2: coverage {a, b}, ClassDef1 b=1, ClassDef2 c=1; cells (0,1)=-7, (1,1)=0.
        {"0002 0018 0004 0000 0020 0028 0002 0002  0000 fff9 0000 0000  0001 0002 0001 0002"
         "0001 0002 0001 0001  0001 0003 0001 0001",
         "a c:XAdvance=-7 0"},
        // No ClassDef1 and Class1Count 1: class 0 is the coverage ({a}); no ClassDef2, so
        // the one column is class 0 of the second glyphs, which names no glyph.
        {"0002 0014 0004 0000 0000 0000 0001 0001  0005 0000  0001 0001 0001", ""},
        // ClassDef1 puts a in class 5 but Class1Count is 3: a has no row (shapers pair it
        // with nothing) and is no glyph of class 0 either.
        {"0002 001c 0004 0000 0022 0000 0003 0001  0001 0002 0003 0004 0005 0006  0001 0001 0001"
         "0001 0001 0001 0005",
         ""},
        // Format 2: ClassDef1 b=1 and d=2 (d not covered, and 2 beyond Class1Count), ClassDef2
        // c=1 and e=2 (2 beyond Class2Count): b pairs with c only, d with nothing.
        {"0002 0018 0004 0000 001e 002a 0002 0002  0000 0000 0000 fff6  0001 0001 0002"
         "0001 0002 0003 0001 0000 0002  0001 0003 0003 0001 0000 0002",
         "b c:XAdvance=-10 0"},
        // Format 1: a coverage of two glyphs over one PairSet: the second glyph has none.
        {"0001 000c 0004 0000 0001 0014  0001 0002 0001 0002  0001 0003 fffb", "a c:XAdvance=-5 0"},
        // An unknown format.
        {"0003 0000", ""},
    };
    for (const TCase& c : cases) {
        TLayoutTestFont f;
        TGPOSPairLookup* lookup = nullptr;
        TGPOSPairLookupSub* sub = NewPairSubtable(f, lookup);
        ReadSubtable(*sub, QByteArray::fromHex(QByteArray(c.Hex).replace(' ', "")));
        EXPECT_EQ(Sorted(FlatPairs(sub->Items())), QString::fromLatin1(c.Pairs)) << c.Hex;
    }
    // Bytes missing raise for the reader.
    const struct {
        const char* Hex;
        const char* Message;
    } raising[] = {
        {"0001 000c 0004 0000 0001 00f0  0001 0001 0001", ""},
    };
    for (const auto& r : raising) {
        TLayoutTestFont f;
        TGPOSPairLookup* lookup = nullptr;
        TGPOSPairLookupSub* sub = NewPairSubtable(f, lookup);
        const QString message =
            MessageOf([&] { ReadSubtable(*sub, QByteArray::fromHex(QByteArray(r.Hex).replace(' ', ""))); });
        EXPECT_NE(message, "(no exception)") << r.Hex;
        if (*r.Message) {
            EXPECT_EQ(message, QString::fromLatin1(r.Message));
        }
        EXPECT_TRUE(sub->Empty());
    }
}

TEST(GPOSPairFormats, EqualPairSetsAreWrittenOnce)
{
    TLayoutTestFont f;
    TGPOSPairLookup* lookup = nullptr;
    TGPOSPairLookupSub* sub = NewPairSubtable(f, lookup);
    TGlyphClassList& classes = f.Classes();
    for (const char* first : {"a", "b", "c"})
        for (const char* second : {"d", "e"}) {
            TGPOSPair* p = sub->Items().AddPair(classes.ForceByGlyph(f.Glyph(first)), classes.ForceByGlyph(f.Glyph(second)));
            p->LayersFirst().SetEmpty();
            p->LayersFirst().DefaultMaster()->Value().SetXAdvance(*first == 'b' ? -9 : -4);
            p->LayersSecond().SetEmpty();
        }
    lookup->PrepareForFontSave();
    const QByteArray bytes = WriteSubtable(*sub);
    // Three PairSet offsets: a and c share the first set.
    EXPECT_EQ(bytes.mid(8, 8).toHex(), "00030010001a0010");
    EXPECT_EQ(DumpContent(f, 2, bytes), "a d:XAdvance=-4 0\na e:XAdvance=-4 0\nb d:XAdvance=-9 0\nb e:XAdvance=-9 0\n"
                                        "c d:XAdvance=-4 0\nc e:XAdvance=-4 0");
}

TEST(GPOSPairFormats, ClassPairsWriteTheClassMatrix)
{
    TLayoutTestFont f;
    TGPOSPairLookup* lookup = nullptr;
    TGPOSPairLookupSub* sub = NewPairSubtable(f, lookup);
    TGlyphClass* a = f.AddClass({"a", "b"}, "A");
    TGlyphClass* b = f.AddClass({"c", "d", "e"}, "B");
    TGlyphClass* c = f.AddClass({"zero", "one"}, "C");
    TGlyphClass* d = f.AddClass({"two"}, "D");
    const struct {
        TGlyphClass *First, *Second;
        int16_t Value;
    } pairs[] = {{a, c, -10}, {b, d, 20}, {a, d, 5}};
    for (const auto& p : pairs) {
        TGPOSPair* pair = sub->Items().AddPair(p.First, p.Second);
        pair->LayersFirst().SetEmpty();
        pair->LayersFirst().DefaultMaster()->Value().SetXAdvance(p.Value);
        pair->LayersSecond().SetEmpty();
    }
    lookup->PrepareForFontSave();
    ASSERT_EQ(sub->SaveFormat(), plsfClasses);
    const QByteArray bytes = WriteSubtable(*sub);
    // Class1Count 2, Class2Count 3 (class 0 first), six two-byte records; B is the larger
    // first class, so it is class 0 of ClassDef1.
    EXPECT_EQ(bytes.mid(12, 4).toHex(), "00020003");
    EXPECT_EQ(bytes.mid(16, 12).toHex(), "0000" "0000" "0014" "0000" "fff6" "0005");
    EXPECT_EQ(DumpContent(f, 2, bytes),
              "a one:XAdvance=-10 0\na two:XAdvance=5 0\na zero:XAdvance=-10 0\nb one:XAdvance=-10 0\n"
              "b two:XAdvance=5 0\nb zero:XAdvance=-10 0\nc two:XAdvance=20 0\nd two:XAdvance=20 0\ne two:XAdvance=20 0");
    // Read back: the same pairs.
    TGPOSPairLookup* back = nullptr;
    TGPOSPairLookupSub* read = NewPairSubtable(f, back);
    ReadSubtable(*read, bytes);
    EXPECT_EQ(Sorted(FlatPairs(read->Items())), Sorted(FlatPairs(sub->Items())));
}

// DejaVu Sans: every pair adjustment subtable read gives fontTools' pairs, written back
// fontTools reads the same pairs, ots-sanitize accepts the font with ours, and hb-shape
// shapes a word list alike with ours.
TEST(GPOSPairFormats, DejaVuSansKerningReadAndWrittenBack)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(QFileInfo::exists(path));
    const TFontSubtables source = ExtractSubtables(path, QStringLiteral("2"));
    ASSERT_FALSE(source.Subtables.empty());
    const std::unique_ptr<TLayoutTestFont> ownFont = FontWithGlyphs(source.Glyphs);
    TLayoutTestFont& f = *ownFont;
    std::vector<TBuiltSubtable> both;
    std::vector<QByteArray> ours;
    QStringList model;
    int64_t pairs = 0;
    for (const TBuiltSubtable& s : source.Subtables) {
        TGPOSPairLookup* lookup = nullptr;
        TGPOSPairLookupSub* sub = NewPairSubtable(f, lookup);
        ReadSubtable(*sub, s.Bytes);
        model << Sorted(FlatPairs(sub->Items()));
        pairs += FlatPairs(sub->Items()).size();
        lookup->PrepareForFontSave();
        ours.push_back(WriteSubtable(*sub));
        both.push_back(s);
        both.push_back({2, ours.back()});
    }
    const QStringList dumps = DumpSubtables(source.Glyphs, both);
    ASSERT_EQ(dumps.size(), int(both.size()));
    const auto content = [](const QString& d) { return d.mid(d.indexOf('\n') + 1); };
    for (int i = 0; i < dumps.size(); i += 2) {
        EXPECT_EQ(model[i / 2], content(dumps[i])) << "subtable " << i / 2 << " read";
        EXPECT_EQ(content(dumps[i + 1]), content(dumps[i])) << "subtable " << i / 2 << " written";
    }
    std::cout << source.Subtables.size() << " subtables, " << pairs << " glyph pairs\n";
    QStringList words = ShapingWords();
    for (const char* w : {"AVATAR", "Tokyo", "Wave", "LTA", "P.", "F,", "Yo", "ÀVÉ", "V'A"}) words << QString::fromUtf8(w);
    const QString verdict = CompareShaping(path, {2}, ours, words, {}, {}, true);
    EXPECT_EQ(verdict, QStringLiteral("shaped %1").arg(words.size())) << verdict.toStdString();
}

// Glyphs g0 ... g(n-1) after .notdef.
std::unique_ptr<TLayoutTestFont> NumberedFont(int aCount)
{
    QStringList names{QStringLiteral(".notdef")};
    for (int i = 0; i < aCount; ++i) names << QStringLiteral("g%1").arg(i);
    return FontWithGlyphs(names);
}

QStringList GlyphNamesOf(TLayoutTestFont& aFont)
{
    QStringList names;
    for (const TGlyphContainer* g : aFont.Font()) names << g->Name();
    return names;
}

std::vector<QByteArray> WriteLookup(TAbstractFeatureSetLookup& aLookup)
{
    std::vector<QByteArray> result;
    for (const auto& sub : aLookup.SubTables()) result.push_back(WriteSubtable(*sub));
    return result;
}

// One first glyph with aSeconds glyph pairs whose first value sets all four fields:
// 20 + 10 * aSeconds bytes (a 6-byte coverage).
void FillOneFirstGlyph(TLayoutTestFont& aFont, TGPOSPairLookupSub& aSub, int aSeconds)
{
    TGlyphClassList& classes = aFont.Classes();
    TFastGlyphIdScope fast(classes);
    for (int i = 0; i < aSeconds; ++i) {
        TGPOSPair* p = aSub.Items().AddPair(classes.ForceByGlyphId(1), classes.ForceByGlyphId(1 + i));
        p->LayersFirst().SetEmpty();
        const auto v = int16_t(-(i % 50) - 1);
        p->LayersFirst().DefaultMaster()->Value().Assign(TOTGPOSValue(v, v, v, v));
        p->LayersSecond().SetEmpty();
    }
}

TEST(GPOSPairFormats, SplitAtTheSizeLimitKeepsTheKerning)
{
    EXPECT_TRUE(TGPOSPairLookupSub::FitsOneSubtable(65535));
    EXPECT_FALSE(TGPOSPairLookupSub::FitsOneSubtable(65536));
    // Every field is a 16-bit word: 6,551 pairs make 65,530 bytes, 6,552 make 65,540.
    const struct {
        int Seconds;
        int64_t Size;
        int Subtables;
    } cases[] = {{6551, 65530, 1}, {6552, 65540, 2}};
    for (const auto& c : cases) {
        auto font = NumberedFont(c.Seconds + 1);
        TGPOSPairLookup* lookup = nullptr;
        TGPOSPairLookupSub* sub = NewPairSubtable(*font, lookup);
        FillOneFirstGlyph(*font, *sub, c.Seconds);
        const QStringList before = FlatPairs(sub->Items());
        lookup->PrepareForFontSave();
        EXPECT_EQ(sub->MeasureFontSize(), c.Size);
        lookup->SplitSubTables();
        EXPECT_EQ(lookup->SubTables().Count(), c.Subtables);
        QStringList names, after;
        for (const auto& s : lookup->SubTables()) {
            names << s->Name();
            auto* pairSub = static_cast<TGPOSPairLookupSub*>(s.get());
            EXPECT_LE(pairSub->MeasureFontSize(), 65535);
            after << FlatPairs(pairSub->Items());
        }
        if (c.Subtables == 2) {
            EXPECT_EQ(names.join(','), "Subtable 1,AutoSplit_1");
        }
        EXPECT_EQ(Sorted(after), Sorted(before));
        EXPECT_EQ(EffectiveKerning(GlyphNamesOf(*font), WriteLookup(*lookup)), Sorted(before));
    }
}

// Class pairs split by their first classes: no two siblings cover one first glyph, so
// no sibling hides another's pairs. The numbering starts again in every feature set.
TEST(GPOSPairFormats, SplitClassPairsNeverHideAPair)
{
    for (int round = 0; round < 2; ++round) {
        auto font = NumberedFont(500);
        TGPOSPairLookup* lookup = nullptr;
        TGPOSPairLookupSub* sub = NewPairSubtable(*font, lookup);
        std::vector<TGlyphClass*> classes;
        for (int i = 0; i < 250; ++i) {
            const QByteArray a = "g" + QByteArray::number(2 * i), b = "g" + QByteArray::number(2 * i + 1);
            classes.push_back(font->AddClass({a.constData(), b.constData()}, ("K" + QByteArray::number(i)).constData()));
        }
        for (int i = 0; i < 250; ++i)
            for (int j : {i, (i * 7 + 3) % 250}) {
                TGPOSPair* p = sub->Items().AddPair(classes[size_t(i)], classes[size_t(j)]);
                p->LayersFirst().SetEmpty();
                p->LayersFirst().DefaultMaster()->Value().SetXAdvance(int16_t(-1 - (i + j) % 90));
                p->LayersSecond().SetEmpty();
            }
        sub->RemoveDuplicatePairs();
        const QStringList before = FlatPairs(sub->Items());
        lookup->PrepareForFontSave();
        ASSERT_EQ(sub->SaveFormat(), plsfClasses);
        lookup->SplitSubTables();
        ASSERT_GT(lookup->SubTables().Count(), 1);
        QStringList names;
        for (const auto& s : lookup->SubTables()) {
            names << s->Name();
            EXPECT_EQ(static_cast<TGPOSPairLookupSub*>(s.get())->SaveFormat(), plsfClasses);
        }
        EXPECT_TRUE(names.contains("AutoSplit_0")) << names.join(',').toStdString();
        for (int i = 1; i < names.size(); ++i) EXPECT_TRUE(names[i].startsWith("AutoSplit_"));
        EXPECT_EQ(EffectiveKerning(GlyphNamesOf(*font), WriteLookup(*lookup)), Sorted(before));
    }
}

// A first class whose row of the class matrix alone passes 65,535 bytes cannot be split:
// an error, not a split without end.
TEST(GPOSPairFormats, ASubtableThatCannotShrinkIsAnError)
{
    auto font = NumberedFont(4102);
    TGPOSPairLookup* lookup = nullptr;
    TGPOSPairLookupSub* sub = NewPairSubtable(*font, lookup);
    TGlyphClass* wide = font->AddClass({"g0", "g1"}, "Wide");
    TGlyphClassList& classes = font->Classes();
    // 4,100 second glyphs, every field of both records set: 4,101 cells of 16 bytes.
    for (int i = 2; i < 4102; ++i) {
        TGPOSPair* p = sub->Items().AddPair(wide, classes.ForceByGlyphId(1 + i));
        for (TGPOSValueLayers* side : {&p->LayersFirst(), &p->LayersSecond()}) {
            side->SetEmpty();
            side->DefaultMaster()->Value().Assign(TOTGPOSValue(1, 2, 3, 4));
        }
    }
    lookup->PrepareForFontSave();
    ASSERT_EQ(sub->SaveFormat(), plsfClasses);
    const QString message = MessageOf([&] { lookup->SplitSubTables(); });
    EXPECT_TRUE(message.startsWith("The pair adjustment subtable \"Subtable 1\" of lookup")) << message.toStdString();
    EXPECT_TRUE(message.contains("@Wide alone takes 65632 bytes")) << message.toStdString();
}

} // namespace
} // namespace vellumite
