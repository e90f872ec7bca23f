// The item base of the layout model: assignment checks and their messages, the name
// and comment records, reference counts, user data and PostScript-valid names.
#include <gtest/gtest.h>

#include <functional>

#include "layout/feature_set_objects.h"
#include "layout_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::HexOf;
using vellumite::testing::MessageOf;
using vellumite::testing::TLayoutTestFont;

namespace {

class TItem : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TItem)
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;
    int fPayload = 0;
    // The base call copies the name and comment, and this adds the payload. The unchecked cast
    // relies on AssignByRef having refused null and any source that is not a TItem before it calls
    // this.
    void DoAssignByRef(const TAbstractFeatureSetObject& aSource) override {
        TAbstractFeatureSetObject::DoAssignByRef(aSource);
        fPayload = static_cast<const TItem&>(aSource).fPayload;
    }
};

// It adds no data. It exists so that the class check can be tried in both directions, derived to
// base and base to derived.
class TSubItem : public TItem {
public:
    VELLUMITE_FEATURE_SET_CLASS(TSubItem)
    using TItem::TItem;
};

// The flag is held by reference and set on destruction, so it has to be declared before the item
// that owns this object.
class TWatched : public TObjectEx {
public:
    explicit TWatched(bool& aFreed) : fFreed(aFreed) {}
    ~TWatched() override { fFreed = true; }
    bool& fFreed;
};

} // namespace

TEST(FeatureSetObject, AssignChecksInOrderWithTheirMessages)
{
    // Two fonts give two separate feature sets, which the check on assignment by reference needs.
    TLayoutTestFont one;
    TLayoutTestFont two;
    TItem target(&one.Set());
    TItem parent(&one.Set());
    TSubItem child(&one.Set());
    TItem foreign(&two.Set());
    child.SetName(QStringLiteral("child"));
    child.SetComment(QStringLiteral("note"));
    child.fPayload = 7;

    EXPECT_EQ(MessageOf([&] { target.Assign(nullptr); }), "Cannot assign \"nil\" to \"TItem\"");
    EXPECT_EQ(MessageOf([&] { target.AssignByRef(nullptr); }), "Cannot assign \"nil\" to \"TItem\"");
    // A source of a derived class is accepted; one of the parent class is not.
    target.AssignByRef(&child);
    EXPECT_EQ(target.Name(), "child");
    EXPECT_EQ(target.Comment(), "note");
    EXPECT_EQ(target.fPayload, 7);
    // The other direction fails: a TItem may lack what a TSubItem target expects, so the source
    // must be of the target's class or derived from it.
    TSubItem narrow(&one.Set());
    EXPECT_EQ(MessageOf([&] { narrow.AssignByRef(&parent); }), "Cannot assign \"TItem\" to \"TSubItem\"");
    // Equal content does not help across feature sets; nothing changed before the check.
    foreign.SetName(QStringLiteral("child"));
    foreign.SetComment(QStringLiteral("note"));
    foreign.fPayload = 7;
    // A name that differs from the source's makes a partial copy visible: if anything were copied
    // before the feature set check, the name would read child and not kept.
    target.SetName(QStringLiteral("kept"));
    EXPECT_EQ(MessageOf([&] { target.AssignByRef(&foreign); }),
              "Cannot assign \"TItem\" by reference to \"TItem\" because they are not part of the same featureset!");
    EXPECT_EQ(target.Name(), "kept");
    // Errors of items have the general exception class, not the feature set's.
    try {
        // Handlers are tried in order, so the one for the feature set's error stands before the
        // general one, which might otherwise take it. The FAIL after the call catches the case
        // where nothing is thrown.
        target.Assign(nullptr);
        FAIL();
    } catch (const EFeatureSetException&) {
        FAIL() << "an item raised the feature set's error";
    } catch (const Exception&) {
    }
    // Assign takes other feature sets: it copies content.
    target.Assign(&foreign);
    // The same source that AssignByRef refused is accepted here, and its name replaces kept.
    EXPECT_EQ(target.Name(), "child");
}

TEST(FeatureSetObject, NameAndCommentRecords)
{
    TLayoutTestFont font;
    TItem item(&font.Set());
    TMemoryStream empty;
    item.SaveToProjectStreamZX14(empty);
    // An item without texts still writes both lengths, four zero bytes for the name and four for
    // the comment, so the record never has a missing field.
    EXPECT_EQ(HexOf(empty), "00 00 00 00 00 00 00 00");

    item.SetName(QStringLiteral("ab"));
    item.SetComment(QString::fromUtf8("\u00e9"));
    TMemoryStream record;
    item.SaveToProjectStreamZX14(record);
    // The lengths count UTF-16 units, not bytes: ab is 2 followed by four bytes, and the single
    // accented letter is 1 followed by e9 00. The name comes before the comment.
    EXPECT_EQ(HexOf(record), "02 00 00 00 61 00 62 00 01 00 00 00 e9 00");

    TItem read(&font.Set());
    // Writing left the position at the end of the stream, so it must go back to 0 before reading.
    // The same holds for the streams below.
    record.SetPosition(0);
    read.LoadFromProjectStreamZX13(record);
    EXPECT_EQ(read.Name(), "ab");
    EXPECT_EQ(read.Comment(), QString::fromUtf8("\u00e9"));

    // Lengths of 0 or less leave the fields as they were.
    TMemoryStream negative;
    TStreamHelper h(negative);
    h.WriteInteger(0);
    // The zero stands for the name and the -5 for the comment. A negative length must not be used
    // as a size or move the stream back. The item still holds the texts read above, so a field
    // wrongly cleared would show.
    h.WriteInteger(-5);
    negative.SetPosition(0);
    read.LoadFromProjectStreamZX13(negative);
    EXPECT_EQ(read.Name(), "ab");
    EXPECT_EQ(read.Comment(), QString::fromUtf8("\u00e9"));

    // A length the record cannot hold is a read error.
    TMemoryStream cut;
    // The record announces three characters, which is six bytes, but only one two-byte unit
    // follows.
    TStreamHelper(cut).WriteInteger(3);
    TStreamHelper(cut).WriteWord('x');
    cut.SetPosition(0);
    EXPECT_THROW(read.LoadFromProjectStreamZX13(cut), EReadError);
}

// Every copy carries the source's name and comment over the target's, whichever of the
// two has them (an item without either holds neither until one is given).
TEST(FeatureSetObject, CopiesCarryNameAndComment)
{
    TLayoutTestFont font;
    const struct {
        const char* Name;
        const char* Comment;
    } texts[] = {{"", ""}, {"kern", ""}, {"", "note"}, {"kern", "note"}};
    // All three ways of copying are wrapped in one signature, so they run through the same table
    // and must give the same texts.
    const std::function<void(TItem&, const TItem&)> copies[] = {
        [](TItem& aTarget, const TItem& aSource) { aTarget.Assign(&aSource); },
        [](TItem& aTarget, const TItem& aSource) { aTarget.AssignByRef(&aSource); },
        [](TItem& aTarget, const TItem& aSource) { aTarget.AssignZX14(aSource); },
    };
    // The index of the copy goes into the failure message, since the lambdas have no names to
    // print: 0 is Assign, 1 is AssignByRef and 2 is AssignZX14.
    int way = 0;
    for (const auto& copy : copies) {
        for (const auto& source : texts) {
            // Each copy runs over 4 x 4 pairs of texts. The pairs that matter most have an empty
            // source and a filled target: the empty text must overwrite the old one, not be
            // skipped as nothing to copy.
            for (const auto& target : texts) {
                TItem from(&font.Set());
                TItem to(&font.Set());
                from.SetName(QString::fromUtf8(source.Name));
                from.SetComment(QString::fromUtf8(source.Comment));
                to.SetName(QString::fromUtf8(target.Name));
                to.SetComment(QString::fromUtf8(target.Comment));
                copy(to, from);
                EXPECT_EQ(to.Name(), QString::fromUtf8(source.Name)) << way << source.Name << target.Name;
                EXPECT_EQ(to.Comment(), QString::fromUtf8(source.Comment)) << way << source.Comment << target.Comment;
                // The source must come out unchanged, so a copy may not move its texts away.
                EXPECT_EQ(from.Name(), QString::fromUtf8(source.Name)) << way;
            }
        }
        ++way;
    }
    // Texts emptied again read empty, and user data is kept beside them.
    TItem item(&font.Set());
    bool freed = false;
    // User data is set while the item has no texts, so the first read of the name shows that user
    // data alone does not disturb it.
    item.SetUserData(std::make_unique<TWatched>(freed));
    EXPECT_EQ(item.Name(), "");
    item.SetName(QStringLiteral("a"));
    item.SetComment(QStringLiteral("b"));
    item.SetName(QString());
    item.SetComment(QString());
    EXPECT_EQ(item.Name(), "");
    EXPECT_EQ(item.Comment(), "");
    EXPECT_NE(item.UserData(), nullptr);
    // Setting null frees the old object at once, because the item owns its user data.
    item.SetUserData(nullptr);
    EXPECT_TRUE(freed);
    EXPECT_EQ(item.UserData(), nullptr);
}

TEST(FeatureSetObject, ReferenceCountsIdsAndUserData)
{
    TLayoutTestFont font;
    bool freed = false;
    {
        TItem item(&font.Set());
        EXPECT_EQ(item.FeatureSet(), &font.Set());
        // One reference is counted before the clear, so that ClearReferences has something to
        // drop. Without it the final count would be 4 and not 3.
        item.Reference();
        item.ClearReferences();
        item.Reference();
        item.Reference();
        item.Reference();
        EXPECT_EQ(item.RefCount(), 3);
        item.SetId234(12);
        EXPECT_EQ(item.Id234(), 12);
        EXPECT_TRUE(item.State().Empty());
        EXPECT_EQ(item.DisplayName(), item.Name());
        // The base class answers false even for an item with no name or comment, so Empty does not
        // mean that the texts are blank.
        EXPECT_FALSE(item.Empty());
        item.SetUserData(std::make_unique<TWatched>(freed));
        EXPECT_FALSE(freed);
    }
    // The item's destructor freed the user data at the end of the block.
    EXPECT_TRUE(freed);
}

TEST(FeatureSetObject, ForceValidNameKeepsPostScriptCharacters)
{
    TLayoutTestFont font;
    TItem item(&font.Set());
    // Letters, digits, underscore, full stop and hyphen stay, while spaces, brackets, slashes and
    // accented letters are dropped without a replacement: kern[1]/(x) becomes kern1x. A name made
    // only of dropped characters ends up empty, so a caller that needs a name must check for that.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "ab"},
        {" \u00e4\u00f6 \u00fc", ""},
        {"kern[1]/(x)", "kern1x"},
        {"Stylistic_Set.01-A", "Stylistic_Set.01-A"},
        {"", ""},
    };
    for (const auto& [before, after] : cases) {
        item.SetName(QString::fromUtf8(before));
        item.ForceValidName();
        EXPECT_EQ(item.Name(), QString::fromUtf8(after)) << before;
    }
}
