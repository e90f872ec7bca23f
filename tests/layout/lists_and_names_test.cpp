// Lookup and feature lists: generated and unique names, references by id and their
// out-of-bounds messages, orders, and the records of features, language systems and
// scripts.
#include <gtest/gtest.h>

#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/scripts.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::HexOf;
using vellumite::testing::MessageOf;
using vellumite::testing::NamesOf;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

// Names are numbered by a lookup's place among the lookups of its type, compared without regard to
// case, and looked up with regard to it. The steps share one list, so each rename below is the
// starting state of the next check.
TEST(LookupList, GeneratedAndUniqueNames)
{
    // Declared before the font and so destroyed after it, which keeps it in place for the whole
    // life of the font and its lookups.
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TFeatureSetLookupList& lookups = font.Set().Lookups();
    AddTestLookup(font.Set(), 2, "");
    AddTestLookup(font.Set(), 2, "own");
    AddTestLookup(font.Set(), 14, " ");
    AddTestLookup(font.Set(), 2, "");
    // With false only empty or blank names are replaced. The last lookup is the third of type 2,
    // so it becomes PairAdjustment3 even though the second kept "own" and number 2 appears
    // nowhere.
    lookups.CreatePrettyNames(false);
    EXPECT_EQ(NamesOf(lookups), "PairAdjustment1 own Ligature1 PairAdjustment3");
    // With true names already set are replaced too, so "own" becomes PairAdjustment2.
    lookups.CreatePrettyNames(true);
    EXPECT_EQ(NamesOf(lookups), "PairAdjustment1 PairAdjustment2 Ligature1 PairAdjustment3");

    lookups[1]->SetName(QStringLiteral("KERN"));
    lookups[3]->SetName(QStringLiteral("kern"));
    EXPECT_FALSE(lookups.HasUniqueName(*lookups[3]));
    // With false the lookup's own name is the base and gets "_" and the first free number: "kern"
    // clashes with "KERN" and becomes "kern_1".
    lookups.ForceUniqueName(*lookups[3], false);
    EXPECT_EQ(lookups[3]->Name(), "kern_1");
    lookups[2]->SetName(QStringLiteral("kern_1"));
    lookups[0]->SetName(QStringLiteral("Kern"));
    // "Kern" clashes with "KERN", and "Kern_1" with the two lookups called "kern_1", so 2 is the
    // first free number. The spelling of the base is kept.
    lookups.ForceUniqueName(*lookups[0], false);
    EXPECT_EQ(lookups[0]->Name(), "Kern_2");
    lookups[2]->SetName(QStringLiteral("Kern_2"));
    // With true a clashing name is not extended but given up for the generated one: "Kern_2" is
    // taken by the first lookup, so the ligature lookup becomes "Ligature1" again.
    lookups.ForceUniqueName(*lookups[2], true);
    EXPECT_EQ(lookups[2]->Name(), "Ligature1");
    lookups[1]->SetName(QStringLiteral("   "));
    // A blank name never counts as unique, even when no other lookup has it.
    EXPECT_FALSE(lookups.HasUniqueName(*lookups[1]));
    lookups[1]->SetName(QStringLiteral("a[b] c"));
    // Brackets and blanks are dropped from the name, not replaced: "a[b] c" becomes "abc".
    lookups.ForceValidNames();
    EXPECT_EQ(lookups[1]->Name(), "abc");

    EXPECT_EQ(lookups.FindByName("abc"), lookups[1]);
    EXPECT_EQ(lookups.FindByName("ABC"), nullptr);
    EXPECT_EQ(lookups.UsedLookupFlags(), 0);
    lookups[0]->SetFlags(0x0002);
    lookups[3]->SetFlags(0x0108);
    // The flags of all lookups are joined bit by bit: 0x0002 | 0x0108 = 0x010A.
    EXPECT_EQ(lookups.UsedLookupFlags(), 0x010A);
}

TEST(LookupList, ReferencesByIdAndOrders)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* liga = AddTestLookup(set, 14, "liga");
    TAbstractFeatureSetLookup* kern = AddTestLookup(set, 2, "kern");
    TAbstractFeatureSetLookup* single = AddTestLookup(set, 11, "single");
    // The record below holds ids, so they must be current before it is saved. They follow the
    // list: liga 0, kern 1, single 2.
    set.UpdateIds();
    TFeatureSetLookupReferenceList refs(&set);
    refs.AddReference(single);
    refs.AddReference(kern);
    refs.AddReference(liga);
    EXPECT_TRUE(refs.ContainsLookupType(ltGPOS));
    EXPECT_TRUE(refs.ContainsLookupType(ltGSUB));
    // The order is by type number, so kern (2) comes before single (11) and liga (14), whatever
    // the order in which they were added.
    refs.SortByType();
    EXPECT_EQ(refs[0], kern);
    EXPECT_EQ(refs[1], single);
    // This puts the references back in the order of the set's lookup list: liga, kern, single.
    refs.ForceFeatureLookupOrder(set.Lookups());
    EXPECT_EQ(refs[0], liga);
    EXPECT_EQ(refs[2], single);

    TMemoryStream record;
    refs.SaveToProjectStream(record);
    // A count of three, then the ids 0, 1 and 2, each as a little-endian 32-bit integer.
    EXPECT_EQ(HexOf(record), "03 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00");
    TFeatureSetLookupReferenceList read(&set);
    record.SetPosition(0);
    read.LoadFromProjectStream(record);
    EXPECT_EQ(read[1], kern);

    TMemoryStream bad;
    // A count of 2 and the ids 1 and 3. The set has three lookups, so 1 is found and 3 is one past
    // the last valid id.
    for (int32_t v : {2, 1, 3}) TStreamHelper(bad).WriteInteger(v);
    bad.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { read.LoadFromProjectStream(bad); }), "Lookup index out of bounds (3)");
    // The three references of the earlier load are gone as well: the one left is id 1, read just
    // before the failing id.
    EXPECT_EQ(read.Count(), 1);  // what was read before stays
    // Only the engine's own exception type is caught here, so one of another type would leave the
    // test body and fail it.
    try {
        bad.SetPosition(0);
        read.LoadFromProjectStream(bad);
    } catch (const EFeatureSetException&) {
    }
}

TEST(FeatureList, NamesFromTheTagsShortNames)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    for (const char* tag : {"ss01", "liga", "ss01", "kern"}) set.AddFeature(TTag(tag));
    set.Features()[3]->SetName(QStringLiteral("Ligatures"));
    set.Features().CreatePrettyNames(false);
    // Two features of one tag are numbered ("_" after a digit); a name taken earlier is
    // renamed from the short name.
    EXPECT_EQ(NamesOf(set.Features()), "StylisticSet1_1 StandardLigatures StylisticSet1_2 Ligatures");
    set.Features()[3]->SetName(QStringLiteral("standardligatures"));
    set.Features().CreatePrettyNames(false);
    // "standardligatures" differs from the name of the liga feature only in case, so it counts as
    // taken. The names generated by the first call are unique and stay as they are.
    EXPECT_EQ(NamesOf(set.Features()), "StylisticSet1_1 StandardLigatures StylisticSet1_2 Kerning1");
    set.Features()[1]->SetName(QStringLiteral("Kerning"));
    set.Features().ForceUniqueName(*set.Features()[3]);
    // "Kerning1" does not clash with "Kerning", so the call changes nothing.
    EXPECT_EQ(set.Features()[3]->Name(), "Kerning1");
    set.Features()[3]->SetName(QStringLiteral("kerning"));
    set.Features().ForceUniqueName(*set.Features()[3]);
    // Here the clash is real, and the new name is the tag's short name with a number. Unlike with
    // lookups, the clashing name itself is not extended to "kerning_1".
    EXPECT_EQ(set.Features()[3]->Name(), "Kerning1");
    set.Features()[2]->SetName(QStringLiteral("  "));
    EXPECT_FALSE(set.Features().HasUniqueName(*set.Features()[2]));

    // With true a number is added although "x" itself is free. "x1" is taken, and "X2" blocks "x2"
    // because case is ignored, which leaves "x3".
    EXPECT_EQ(CreateUniqueName({"x1", "X2"}, QStringLiteral("x"), QStringLiteral("x"), 1, true), "x3");
    EXPECT_EQ(CreateUniqueName({"a"}, QStringLiteral("b"), QStringLiteral("cv01"), 1, false), "b");
    // "b" is taken by "B", so the name is built from the third argument. That ends in a digit, so
    // "_" keeps the number apart from it.
    EXPECT_EQ(CreateUniqueName({"B"}, QStringLiteral("b"), QStringLiteral("cv01"), 1, false), "cv01_1");

    set.Features().SortByTag();
    QStringList tags;
    for (const TOpenTypeFeature* f : set.Features()) tags << f->Tag().ToString();
    EXPECT_EQ(tags.join(' '), "kern liga ss01 ss01");
    set.Features()[0]->SetName(QStringLiteral("b10"));
    set.Features()[1]->SetName(QStringLiteral("b9"));
    set.Features()[2]->SetName(QStringLiteral("B9"));
    set.Features()[3]->SetName(QStringLiteral("a"));
    set.Features().SortByNaturalName();
    // Digits compare as numbers, so 9 comes before 10. "B9" moves ahead of "b9" although it stood
    // behind it before the sort, so names equal but for case have a fixed order.
    EXPECT_EQ(NamesOf(set.Features()), "a B9 b9 b10");
}

TEST(FeatureList, FeaturesDisplayMatchAndRecords)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* l1 = AddTestLookup(set, 2, "l1");
    TAbstractFeatureSetLookup* l2 = AddTestLookup(set, 2, "l2");
    TOpenTypeFeature* kern = set.AddFeature(TTag("kern"));
    // The feature has no name yet, so the short name of its tag stands in for it.
    EXPECT_EQ(kern->GetDisplayName(), "Kerning (kern)");
    kern->SetName(QStringLiteral("k"));
    EXPECT_EQ(kern->GetDisplayName(), "k (kern)");
    EXPECT_EQ(kern->GetDisplayNameEx(), "k (kern) <- not used!");

    TOpenTypeFeature twice(&set, TTag("kern"));
    twice.Lookups().AddReference(l1);
    twice.Lookups().AddReference(l1);
    TOpenTypeFeature both(&set, TTag("kern"));
    both.Lookups().AddReference(l2);
    both.Lookups().AddReference(l1);
    // Matches looks for the lookups of the left feature in the right one, so it is not symmetric:
    // l1, listed twice, is found in both, but l2 is not found in twice.
    EXPECT_TRUE(twice.Matches(both));
    EXPECT_FALSE(both.Matches(twice));
    TOpenTypeFeature reversed(&set, TTag("kern"));
    reversed.Lookups().AddReference(l1);
    reversed.Lookups().AddReference(l2);
    // The order of the lookups does not matter, but the tag does: mark below has the same lookups
    // and still differs.
    EXPECT_TRUE(both.Matches(reversed));
    TOpenTypeFeature mark(&set, TTag("mark"));
    mark.Lookups().AddReference(l1);
    mark.Lookups().AddReference(l2);
    EXPECT_FALSE(both.Matches(mark));

    // The record: name, comment, tag, lookup ids, a big-endian parameter size and bytes.
    kern->Lookups().AddReference(l2);
    const uint8_t params[] = {0, 0, 1, 0};
    kern->FeatureParams().Write(params, 4);
    set.UpdateIds();
    TMemoryStream record;
    kern->SaveToProjectStreamZX14(record);
    // "k" is stored as a length of 1 and one UTF-16 unit, the empty comment as a length of 0.
    // After the tag come one lookup with id 1 (l2) and the size 4, with its high byte first unlike
    // the other integers.
    EXPECT_EQ(HexOf(record),
              "01 00 00 00 6b 00 00 00 00 00 6b 65 72 6e 01 00 00 00 01 00 00 00 00 00 00 04 00 00 01 00");
    TOpenTypeFeature read(&set, TTag::FromValue(0));
    record.SetPosition(0);
    read.LoadFromProjectStreamZX13(record);
    EXPECT_EQ(read.Tag(), TTag("kern"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(read.FeatureParams().Bytes(), QByteArray("\0\0\1\0", 4));
    EXPECT_EQ(read.Lookups()[0], l2);
    // A version 8 record has no parameters; written again it has them.
    set.SetVersion(8);
    // The first 22 bytes are the name (6), the comment (4), the tag (4) and the lookup ids (8), so
    // the cut falls just before the parameter size.
    TMemoryStream old(record.Bytes().left(22));
    TOpenTypeFeature older(&set, TTag::FromValue(0));
    older.LoadFromProjectStreamZX13(old);
    EXPECT_EQ(old.Position(), 22);
    EXPECT_EQ(older.FeatureParams().Size(), 0);
    set.SetVersion(TOpenTypeFeatureSet::kCurrentVersion);

    // Feature references by id; "Kerning feature index out of bounds (%d)" otherwise.
    TOpenTypeFeatureLanguage* language = set.AddScript(TTag("latn"))->ForceLanguage(TTag("TRK "));
    TMemoryStream refs;
    for (int32_t v : {2, 0, -1}) TStreamHelper(refs).WriteInteger(v);
    refs.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { language->Features().LoadFromProjectStream(refs); }),
              "Kerning feature index out of bounds (-1)");
    // The count says two: id 0 is the kern feature and is kept, then -1 raises the exception.
    EXPECT_EQ(language->Features().Count(), 1);
}

TEST(ScriptList, RecordsAndCopies)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TOpenTypeFeatureScript* empty = set.AddScript(TTag("cyrl"));
    TMemoryStream bare;
    empty->SaveToProjectStreamZX14(bare);
    // The tag in reading order, then eight zero bytes for a script that has neither a default
    // language nor any other.
    EXPECT_EQ(HexOf(bare), "63 79 72 6c 00 00 00 00 00 00 00 00");

    TOpenTypeFeature* kern = set.AddFeature(TTag("kern"));
    TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
    latn->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(kern);
    latn->ForceLanguage(TTag("TRK "))->Features().AddReference(kern);
    latn->ForceLanguage(TTag("DEU "));
    set.UpdateIds();
    TMemoryStream section;
    set.Scripts().SaveToProjectStream(section);

    TLayoutTestFont other;
    // The script records name features by id, so the receiving set needs its features before the
    // scripts are read.
    other.Set().Features().Assign(set.Features());
    section.SetPosition(0);
    other.Set().Scripts().LoadFromProjectStream(section);
    EXPECT_EQ(section.Position(), section.Size());
    ASSERT_EQ(other.Set().Scripts().Count(), 2);
    TOpenTypeFeatureScript* read = other.Set().Scripts()[1];
    EXPECT_EQ(read->Tag(), TTag("latn"));
    ASSERT_NE(read->DefaultLanguage(), nullptr);
    EXPECT_TRUE(read->DefaultLanguage()->IsDefault());
    // The reference leads to the feature of the receiving set, not to the one it was saved from.
    EXPECT_EQ(read->DefaultLanguage()->Features()[0], other.Set().Features()[0]);
    // The default language is kept apart from the list, so index 0 is TRK, the first of the others
    // to be added.
    EXPECT_EQ(read->Languages()[0]->Tag(), TTag("TRK "));
    read->Languages().SortByName();
    EXPECT_EQ(read->Languages()[0]->Tag(), TTag("DEU "));

    TLayoutTestFont copy;
    copy.Set().Features().Assign(set.Features());
    copy.Set().Scripts().Assign(set.Scripts());
    EXPECT_EQ(copy.Set().Scripts()[1]->Languages().Count(), 2);
    // Assign, too, binds the references to the copy's own features, which is why the features are
    // assigned first.
    EXPECT_EQ(copy.Set().Scripts()[1]->Languages()[0]->Features()[0], copy.Set().Features()[0]);
    EXPECT_EQ(copy.Set().Scripts().FindByDisplayName("Latin (latn)"), copy.Set().Scripts()[1]);
}
