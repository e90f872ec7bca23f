// The layout model's section of the project stream: the current section written and
// read back equal, older sections read from records built by hand, unsupported
// versions refused, and references between items kept through ids.
#include <gtest/gtest.h>

#include "fontdata/anchor_class_list.h"
#include "fontdata/byte_writer.h"
#include "fontdata/opentype_language_tags.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/scripts.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::MessageOf;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

namespace {

// Returns the whole section, version number included. Tests compare these bytes to show that two
// models, or one model at two moments, are written alike.
QByteArray SectionOf(TOpenTypeFeatureSet& aSet)
{
    TMemoryStream stream;
    aSet.SaveToProjectStreamEx(stream);
    return stream.Bytes();
}

// Reads aBytes as a section into aSet; whether the whole record was read.
bool ReadSection(TOpenTypeFeatureSet& aSet, const QByteArray& aBytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(aBytes);
    // Writing leaves the position at the end, so without this step the reader would find no bytes.
    stream.Seek(0, soBeginning);
    aSet.LoadFromProjectStreamEx(stream);
    // A section is followed by other data in a larger stream, so a reader that stops early or late
    // would spoil what comes next. An exception from the reader passes through, and then no result
    // is returned.
    return stream.Position() == stream.Size();
}

// Four bytes, lowest first, as the version number of a section is stored: 11 gives 0b 00 00 00.
// Records built by hand are joined from such pieces.
QByteArray Int32(int32_t aValue)
{
    TMemoryStream stream;
    TStreamHelper(stream).WriteInteger(aValue);
    return stream.Bytes();
}

} // namespace

TEST(FeatureSetSection, EmptyModelWritesTheEmptyParts)
{
    TLayoutTestFont font;
    const QByteArray bytes = SectionOf(font.Set());
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("0b000000"));
    TLayoutTestFont other;
    ASSERT_TRUE(ReadSection(other.Set(), bytes));
    EXPECT_TRUE(other.Set().IsEmpty());
    EXPECT_EQ(other.Set().Version(), 11u);
    // Writing the model that was read gives the same bytes again, so reading an empty section
    // leaves nothing behind that a later save would show.
    EXPECT_EQ(SectionOf(other.Set()), bytes);
}

TEST(FeatureSetSection, CurrentSectionReadsBackEqual)
{
    TTestLookupClasses classes;
    TLayoutTestFont source;
    TOpenTypeFeatureSet& set = source.Set();
    // The class serves twice, in the subtable of "kern" and as its filter class, so two different
    // references to one item have to survive the ids.
    TGlyphClass* ab = source.AddClass({"a", "b"}, "AB");
    TAbstractFeatureSetLookup* kern = AddTestLookup(set, 2, "kern", {ab});
    kern->SetFilterClass(ab);
    AddTestLookup(set, 14, "liga", {source.AddClass({"c"})});
    set.AddLookupToFeature(TTag("latn"), TTag("kern"), kern);
    // One feature object shared by two scripts' language systems.
    set.AddScript(TTag("grek"))->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(set.Features()[0]);
    set.FeatureParams().OTLFFeatureParamOpticalSize().SetDesignSize(120);
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top"));
    set.Anchors().ForceAnchor(source.Glyph("acute"), top, true, 0)->SetYCoord(650);
    set.Anchors().ForceEntry(source.Glyph("a"))->SetXCoord(-5);
    set.Variations().AddVariation();

    TLayoutTestFont target;
    // The target gets its master before the section is read, so that the anchors have a master to
    // belong to, as in the copying test of the feature set.
    target.Font().FontMasters()->AddDefault();
    TOpenTypeFeatureSet& read = target.Set();
    AddTestLookup(read, 11, "old");  // reading replaces what was there
    read.AnchorClasses().CreateClass(QStringLiteral("old"));
    ASSERT_TRUE(ReadSection(read, SectionOf(set)));
    EXPECT_TRUE(read.EqualContent(set));
    EXPECT_EQ(read.Version(), 11u);
    ASSERT_EQ(read.Scripts().Count(), 2);
    // Compares pointers, not content: two equal features, one for each script, would be wrong
    // here, since a later edit of one would no longer reach the other script.
    EXPECT_EQ(read.Scripts()[0]->DefaultLanguage()->Features()[0], read.Scripts()[1]->DefaultLanguage()->Features()[0]);
    EXPECT_EQ(read.Lookups()[0]->FilterClass(), read.GlyphClasses()[0]);
    EXPECT_EQ(read.AnchorClasses().Count(), 1);
    EXPECT_TRUE(read.Anchors().FindAnchor(target.Glyph("acute"), read.AnchorClasses()[0], true, 0)->SameCoord(0, 650));
    // A negative coordinate checks that the sign survives the round trip.
    EXPECT_EQ(read.Anchors().FindEntry(target.Glyph("a"))->XCoord(), -5);
    // The lookup sits in one feature, but that feature is reached from the default language
    // systems of 'latn' and 'grek', and each of them counts.
    EXPECT_EQ(read.Lookups()[0]->RefCount(), 2);  // counts rebuilt after reading
}

TEST(FeatureSetSection, UnsupportedVersionsAreRefused)
{
    // 1 lies just below the oldest version read here and 12 just above the current one. The
    // message shows the number as eight hex digits without a sign, so -1 becomes FFFFFFFF.
    for (const auto& [version, text] : {std::pair{1, "00000001"}, {12, "0000000C"}, {-1, "FFFFFFFF"}}) {
        TTestLookupClasses classes;
        TLayoutTestFont font;
        AddTestLookup(font.Set(), 2, "kept");
        EXPECT_EQ(MessageOf([&] { ReadSection(font.Set(), Int32(version) + Int32(0)); }),
                  QStringLiteral("Unsupported OpenType feature format %1").arg(QString::fromLatin1(text)));
        // The version read is already stored when the refusal comes, but the lookup is still
        // there: the check has to stand before the step that clears the old model.
        EXPECT_EQ(font.Set().Version(), static_cast<uint32_t>(version));
        EXPECT_EQ(font.Set().Lookups().Count(), 1);
    }
}

TEST(FeatureSetSection, OlderSectionsFromHandBuiltRecords)
{
    // A feature "liga" without lookups in the record every version shares; sections 9
    // and 10 add its parameter size (big-endian) after the lookups.
    TLayoutTestFont model;
    TMemoryStream featureStream;
    model.Set().AddFeature(TTag("liga"))->SaveToProjectStreamZX14(featureStream);
    const QByteArray feature = featureStream.Bytes();
    // Guards the cut below. If the record ended in anything but the zero parameter size, removing
    // four bytes would damage the feature and the older cases would fail for the wrong reason.
    ASSERT_EQ(feature.right(4), QByteArray(4, '\0'));
    const QByteArray feature8 = feature.left(feature.size() - 4);
    const QByteArray noClasses = Int32(0);

    // Section 9 ends with the older feature parameters: a marker byte before each part,
    // and the character variants only after the word 1244.
    TMemoryStream params;
    TStreamHelper helper(params);
    TFeatureParams written;
    written.OTLFFeatureParamOpticalSize().SetDesignSize(95);
    helper.WriteByte(0);
    written.OTLFFeatureParamOpticalSize().SaveToStream(params);
    helper.WriteByte(0);
    written.OTLFFeatureParamStylisticSets().SaveToStream(params);
    helper.WriteByte(0);
    // Zero in place of 1244 says that no character variants follow, so the parameters end here.
    TStreamByteWriter(helper.Stream()).U16(0, "value");

    // Each record holds two empty counts, a count of one with the feature, and another empty
    // count. Sections 2 and 8 stop there and leave the design size at 0; sections 9 and 10 use the
    // longer feature and go on with the parameters, which give 95.
    const struct {
        int32_t version;
        QByteArray rest;
        int designSize;
    } cases[] = {
        {2, noClasses + Int32(0) + Int32(1) + feature8 + Int32(0), 0},
        {8, noClasses + Int32(0) + Int32(1) + feature8 + Int32(0), 0},
        {9, noClasses + Int32(0) + Int32(1) + feature + Int32(0) + params.Bytes(), 95},
        {10, noClasses + Int32(0) + Int32(1) + feature + Int32(0) + params.Bytes(), 95},
    };
    for (const auto& c : cases) {
        TLayoutTestFont font;
        EXPECT_TRUE(ReadSection(font.Set(), Int32(c.version) + c.rest)) << c.version;
        ASSERT_EQ(font.Set().Features().Count(), 1) << c.version;
        EXPECT_EQ(font.Set().Features()[0]->Tag(), TTag("liga"));
        EXPECT_EQ(font.Set().FeatureParams().OTLFFeatureParamOpticalSize().DesignSize(), c.designSize) << c.version;
        // The old number is not kept after reading: the model now counts as version 11, the one a
        // save writes.
        EXPECT_EQ(font.Set().Version(), 11u);
    }

    // A section 8 record read as 9 runs out of bytes: a read error, no crash.
    TLayoutTestFont font;
    // Read as section 9, the four zero bytes meant as the last count are taken for the feature's
    // parameter size, and nothing is left for the count itself.
    EXPECT_THROW(ReadSection(font.Set(), Int32(9) + noClasses + Int32(0) + Int32(1) + feature8 + Int32(0)),
                 EReadError);
}

TEST(FeatureSetSection, MasterUndoRecordRestoresAnchorLayers)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top"));
    set.Anchors().ForceAnchor(font.Glyph("a"), top, false, 0)->SetYCoord(500);
    AddTestLookup(set, 2, "kern");
    const QByteArray before = SectionOf(set);
    TMemoryStream undo;
    set.SaveToUndoStreamMasters(undo);
    // The record is read back from its start into the same model, which has not changed since. It
    // must be used up to its last byte and leave the anchor, its class and the lookup "kern" so
    // that the section comes out byte for byte as before.
    undo.Seek(0, soBeginning);
    set.LoadFromUndoStreamMasters(undo);
    EXPECT_EQ(undo.Position(), undo.Size());
    EXPECT_EQ(SectionOf(set), before);
}
