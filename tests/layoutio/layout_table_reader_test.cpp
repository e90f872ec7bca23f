// The GSUB/GPOS reader: what the writer writes reads back to a model that writes the same
// bytes (Extension lookups unwrapped), and damaged or odd tables are read as the reader's
// note says: unknown lookup types and bad subtables dropped in place, blank tags,
// FeatureParams, mark filtering sets and attachment classes, GSUB and GPOS in one model.
#include <gtest/gtest.h>

#include "fontdata/byte_cursor.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_table_reader.h"
#include "layoutio/layout_table_writer.h"
#include "layoutio/layout_test_subtables.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

QByteArray Write(TOpenTypeFeatureSet& aSet) {
    TOpenTypeFeatureSetWriter writer(&aSet);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    return stream.Bytes();
}

// Answers the reader's lost count.
template <class TReader> int32_t Read(TOpenTypeFeatureSet& aSet, const QByteArray& aTable, QStringList* aWarnings = nullptr) {
    TReader reader(&aSet);
    if (aWarnings) reader.SetOnWarning([&](const QString& aMsg, bool&) { *aWarnings << aMsg; });
    reader.Load(aTable);
    return reader.LostCount();
}

void Use(TOpenTypeFeatureSet& aSet, const char* aScript, TTag aLanguage, TOpenTypeFeature* aFeature) {
    TOpenTypeFeatureScript* script = aSet.Scripts().FindByTag(TTag(aScript));
    if (!script) script = aSet.AddScript(TTag(aScript));
    script->ForceLanguage(aLanguage)->Features().AddReference(aFeature);
}

TOpenTypeFeature* Feature(TOpenTypeFeatureSet& aSet, const char* aTag,
                          std::initializer_list<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* feature = aSet.AddFeature(TTag(aTag));
    for (TAbstractFeatureSetLookup* lookup : aLookups) feature->Lookups().AddReference(lookup);
    return feature;
}

// Places inside a written table, to damage it.
struct TPlaces {
    const QByteArray& T;
    uint16_t At(int64_t aPos) const { return static_cast<uint16_t>(uchar(T.at(aPos)) << 8 | uchar(T.at(aPos + 1))); }
    int64_t ScriptList() const { return At(4); }
    int64_t FeatureList() const { return At(6); }
    int64_t LookupList() const { return At(8); }
    int64_t Lookup(int i) const { return LookupList() + At(LookupList() + 2 + 2 * i); }
    int64_t SubTable(int i, int j) const { return Lookup(i) + At(Lookup(i) + 6 + 2 * j); }
    int64_t FeatureTag(int i) const { return FeatureList() + 2 + 6 * i; }
    int64_t Feature(int i) const { return FeatureList() + At(FeatureTag(i) + 4); }
    int64_t ScriptTag(int i) const { return ScriptList() + 2 + 6 * i; }
};

void Put16(QByteArray& aTable, int64_t aPos, uint16_t aValue) {
    aTable.data()[aPos] = char(aValue >> 8);
    aTable.data()[aPos + 1] = char(aValue);
}

QStringList FeatureTags(const TOpenTypeFeatureSet& aSet) {
    QStringList tags;
    for (const TOpenTypeFeature* f : aSet.Features()) tags << f->Tag().ToQString();
    return tags;
}

} // namespace

// Written, read and written again: the same bytes; Extension lookups come back as the
// lookups they wrap.
TEST(LayoutTableReader, ReadsBackWhatTheWriterWrites) {
    TBytesLookupClasses classes;
    struct TCase {
        const char* Name;
        int Lookups;
        int Glyphs;
    };
    for (const TCase& c : {TCase{"small", 3, 4}, TCase{"extension", 12, 3000}}) {
        SCOPED_TRACE(c.Name);
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        std::vector<uint16_t> glyphs;
        for (uint16_t g = 1; g <= c.Glyphs; ++g) glyphs.push_back(g);
        TOpenTypeFeature* liga = set.AddFeature(TTag("liga"));
        TOpenTypeFeature* ccmp = set.AddFeature(TTag("ccmp"));
        for (int i = 0; i < c.Lookups; ++i) {
            TAbstractFeatureSetLookup* lookup = AddBytesLookup(set, 11, glyphs);
            static_cast<TBytesSubTable*>(lookup->SubTables()[0])->fDelta = static_cast<int16_t>(i + 1);
            lookup->SetFlags(i % 2 ? 0x0008 : 0);
            (i % 2 ? liga : ccmp)->Lookups().AddReference(lookup);
        }
        Use(set, "latn", DEFAULT_LANGUAGE_TAG, liga);
        Use(set, "latn", TTag("TRK "), ccmp);
        Use(set, "grek", DEFAULT_LANGUAGE_TAG, ccmp);
        const QByteArray table = Write(set);

        TLayoutTestFont back;
        Read<TGSUBOpenTypeFeatureSetReader>(back.Set(), table);
        EXPECT_EQ(back.Set().Lookups().Count(), c.Lookups);
        EXPECT_EQ(back.Set().Lookups()[1]->Flags(), 0x0008);
        EXPECT_EQ(FeatureTags(back.Set()), QStringList({"ccmp", "liga"}));
        EXPECT_EQ(Write(back.Set()).toHex(), table.toHex());
    }
}

// A major version of 2 adds nothing and counts as lost; 1.2 is read as 1.0.
TEST(LayoutTableReader, Versions) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    Use(font.Set(), "latn", DEFAULT_LANGUAGE_TAG, Feature(font.Set(), "kern", {AddBytesLookup(font.Set(), 2, {1})}));
    QByteArray table = Write(font.Set());
    for (uint16_t minor : {0, 2}) {
        Put16(table, 2, minor);
        TLayoutTestFont back;
        EXPECT_EQ(Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table), 0);
        EXPECT_EQ(back.Set().Lookups().Count(), 1);
    }
    Put16(table, 0, 2);
    TLayoutTestFont back;
    EXPECT_EQ(Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table), 1);
    EXPECT_TRUE(back.Set().IsEmpty());
}

// A subtable that cannot be read goes; a lookup of an unknown type leaves its index empty;
// a feature's index beyond the LookupList warns.
TEST(LayoutTableReader, BadSubtablesAndUnknownLookupTypesKeepTheirPlaces) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* first = AddBytesLookup(set, 2, {1}, -10);
    for (int16_t v : {-20, -30}) static_cast<TBytesSubTable*>(first->AddSubTable())->fGlyphs = {uint16_t(-v)};
    std::vector<TAbstractFeatureSetLookup*> lookups{first};
    for (int16_t v : {-40, -50, -60}) lookups.push_back(AddBytesLookup(set, 2, {1}, v));
    TOpenTypeFeature* kern = Feature(set, "kern", {lookups[0], lookups[2], lookups[3]});
    Use(set, "latn", DEFAULT_LANGUAGE_TAG, kern);
    QByteArray table = Write(set);
    const TPlaces p{table};
    Put16(table, p.SubTable(0, 1), 9);  // an unknown PairPos format
    Put16(table, p.Lookup(2), 0);       // lookup type 0
    Put16(table, p.Feature(0) + 4 + 2 * 2, 4);  // index 3 -> 4 = the lookup count
    TLayoutTestFont back;
    QStringList warnings;
    // The subtable and the lookup: the importer keeps such tables as bytes.
    EXPECT_EQ(Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table, &warnings), 2);
    TFeatureSetLookupList& read = back.Set().Lookups();
    ASSERT_EQ(read.Count(), 3);
    ASSERT_EQ(read[0]->SubTables().Count(), 2);
    EXPECT_EQ(static_cast<TBytesSubTable*>(read[0]->SubTables()[1])->fGlyphs, std::vector<uint16_t>{30});
    EXPECT_EQ(static_cast<TBytesSubTable*>(read[2]->SubTables()[0])->fValue, -60);
    // kern listed 0, 2 (gone) and 4 (beyond): it keeps the first.
    const TOpenTypeFeature* k = back.Set().Features()[0];
    ASSERT_EQ(k->Lookups().Count(), 1);
    EXPECT_EQ(k->Lookups()[0], read[0]);
    EXPECT_EQ(warnings, QStringList({"Feature is referencing a lookuptable that is out of bounds"}));
}

// Blank tags: a script of four blanks is 'DFLT', a feature without a tag is named by its
// record position.
TEST(LayoutTableReader, BlankTags) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    std::vector<TOpenTypeFeature*> features;
    for (int i = 0; i < 13; ++i) {
        features.push_back(Feature(set, QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(),
                                   {AddBytesLookup(set, 2, {1}, static_cast<int16_t>(i))}));
        Use(set, "latn", DEFAULT_LANGUAGE_TAG, features.back());
    }
    QByteArray table = Write(set);
    const TPlaces p{table};
    table.replace(p.FeatureTag(12), 4, "    ");
    table.replace(p.ScriptTag(0), 4, "    ");
    TLayoutTestFont back;
    Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table);
    EXPECT_EQ(back.Set().Features()[12]->Tag(), TTag("__12"));
    ASSERT_EQ(back.Set().Scripts().Count(), 1);
    EXPECT_EQ(back.Set().Scripts()[0]->Tag(), TTag("DFLT"));
    EXPECT_EQ(TOpenTypeFeatureSetReader::IndexTag(7), TTag("___7"));
    EXPECT_EQ(TOpenTypeFeatureSetReader::IndexTag(123456), TTag("1234"));
}

// A mark filtering set GDEF does not have clears the flag; a mark attachment type becomes
// the filter class.
TEST(LayoutTableReader, LookupFlagFixes) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* filtered = AddBytesLookup(set, 2, {1});
    filtered->SetFilterClass(font.AddClass({"acute"}, "marks"));
    AddBytesLookup(set, 2, {2});
    QByteArray table = Write(set);
    const TPlaces p{table};
    Put16(table, p.Lookup(0) + 8, 5);        // filtering set 5 of none
    Put16(table, p.Lookup(1) + 2, 0x0200);   // attachment class 2
    TLayoutTestFont back;
    TGlyphClass* two = back.AddClass({"acute"}, "attach2");
    back.Set().AttachClasses().AddReference(back.AddClass({"acute"}, "class0"));
    back.Set().AttachClasses().AddReference(back.AddClass({"acute"}, "attach1"));
    back.Set().AttachClasses().AddReference(two);
    Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table);
    ASSERT_EQ(back.Set().Lookups().Count(), 2);
    EXPECT_EQ(back.Set().Lookups()[0]->Flags(), 0);
    EXPECT_EQ(back.Set().Lookups()[0]->FilterClass(), nullptr);
    EXPECT_EQ(back.Set().Lookups()[1]->Flags() & 0x00FF, 0x0010);
    EXPECT_EQ(back.Set().Lookups()[1]->FilterClass(), two);
}

// GSUB then GPOS: GPOS features follow the GSUB ones (their LangSys indices shifted), and a
// script in both ends up once with the features of both.
TEST(LayoutTableReader, GSUBThenGPOSIntoOneModel) {
    TBytesLookupClasses classes;
    TLayoutTestFont gsub, gpos;
    Use(gsub.Set(), "latn", DEFAULT_LANGUAGE_TAG, Feature(gsub.Set(), "liga", {AddBytesLookup(gsub.Set(), 11, {1})}));
    Use(gpos.Set(), "latn", DEFAULT_LANGUAGE_TAG, Feature(gpos.Set(), "kern", {AddBytesLookup(gpos.Set(), 2, {1})}));
    Use(gpos.Set(), "latn", TTag("TRK "), Feature(gpos.Set(), "mark", {AddBytesLookup(gpos.Set(), 1, {1})}));
    TLayoutTestFont back;
    Read<TGSUBOpenTypeFeatureSetReader>(back.Set(), Write(gsub.Set()));
    Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), Write(gpos.Set()));
    EXPECT_EQ(FeatureTags(back.Set()), QStringList({"liga", "kern", "mark"}));
    ASSERT_EQ(back.Set().Scripts().Count(), 1);
    const TOpenTypeFeatureScript* latn = back.Set().Scripts()[0];
    QStringList dflt, trk;
    for (const TOpenTypeFeature* f : latn->DefaultLanguage()->Features()) dflt << f->Tag().ToQString();
    ASSERT_EQ(latn->Languages().Count(), 1);
    for (const TOpenTypeFeature* f : latn->Languages()[0]->Features()) trk << f->Tag().ToQString();
    EXPECT_EQ(dflt, QStringList({"liga", "kern"}));
    EXPECT_EQ(trk, QStringList({"mark", "liga"}));
}

// A stylistic set's parameters travel with its feature and give the set its name ID.
TEST(LayoutTableReader, FeatureParamsOfAStylisticSet) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeature* ss03 = Feature(font.Set(), "ss03", {AddBytesLookup(font.Set(), 11, {1})});
    ss03->FeatureParams().WriteBuffer(QByteArray::fromHex("0000 0101"));
    Use(font.Set(), "latn", DEFAULT_LANGUAGE_TAG, ss03);
    const QByteArray table = Write(font.Set());
    TLayoutTestFont back;
    Read<TGSUBOpenTypeFeatureSetReader>(back.Set(), table);
    EXPECT_EQ(back.Set().Features()[0]->FeatureParams().Bytes().toHex(), "00000101");
    EXPECT_EQ(Write(back.Set()).toHex(), table.toHex());
}

// Damaged top-level data raises; it never reads past the table.
TEST(LayoutTableReader, TruncatedTablesRaise) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    Use(font.Set(), "latn", DEFAULT_LANGUAGE_TAG, Feature(font.Set(), "kern", {AddBytesLookup(font.Set(), 2, {1})}));
    const QByteArray table = Write(font.Set());
    for (int cut : {4, 12, 30, 46}) {
        TLayoutTestFont back;
        EXPECT_THROW(Read<TGPOSOpenTypeFeatureSetReader>(back.Set(), table.left(cut)), Exception) << cut;
    }
}

