/*
 * Exercises a list of coloured tags and the tag objects that point into it, by index or with a
 * colour of their own. Each tag object is built on a pointer to a TTagSettings declared before it,
 * so the list outlives its tags. Counters in the change handlers show which calls announce a
 * change and how often. The stream tests check exact bytes, then rewind and load them back, with
 * truncated and unknown input as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fontdata/stream_helper.h"
#include "fontdata/tag_settings.h"

using namespace vellumite;

TEST(TagSettings, DefaultsAndColours) {
    TTagSettings tags;
    ASSERT_EQ(tags.Count(), 5);
    EXPECT_EQ(tags.Items(0)->TagDescription(), "Important");
    EXPECT_EQ(tags.TagColor(4), 0xFF99FEFFu);
    // With five entries, both 5 and -1 lie outside the list. The lookup answers 0 instead of
    // failing, and 0 differs from the opaque list colours, which have FF in the top byte.
    EXPECT_EQ(tags.TagColor(5), 0u);
    EXPECT_EQ(tags.TagColor(-1), 0u);
    EXPECT_EQ(tags.Items(3)->DefaultIndex(), 3);

    int changes = 0;
    tags.SetOnChange([&](TTagSettings*) { ++changes; });
    // This colour is already entry 0, so its index comes back and the count stays at 5.
    EXPECT_EQ(tags.ForceColor(0xFFFF6666), 0);
    EXPECT_EQ(tags.Count(), 5);
    // A colour not yet in the list is appended and its new index returned. A known colour gets its
    // usual name; one without a name gets "Tag " and its index, here "Tag 6".
    EXPECT_EQ(tags.ForceColor(0xFFFF9999), 5);
    EXPECT_EQ(tags.Items(5)->TagDescription(), "Red");
    EXPECT_EQ(tags.ForceColor(0xFF123456), 6);
    EXPECT_EQ(tags.Items(6)->TagDescription(), "Tag 6");
    EXPECT_EQ(tags.Items(6)->DefaultIndex(), -1);
    EXPECT_EQ(changes, 0);  // ForceColor does not announce

    tags.InitGlyphs();
    EXPECT_EQ(tags.Count(), 12);
    EXPECT_EQ(tags.Items(11)->TagDescription(), "Dark Gray");
    tags.RebuildIds();
    EXPECT_EQ(tags.Items(7)->ItemIndex(), 7);
    EXPECT_EQ(changes, 0);

    TTagSettings copy;
    copy.Assign(tags);
    EXPECT_EQ(copy.Count(), 12);
    // The handler sits on tags, so the earlier copy.Assign is not counted. This call announces
    // once even though copy was just filled from tags.
    tags.Assign(copy);
    EXPECT_EQ(changes, 1);
}

TEST(TagSettings, ColorNames) {
    EXPECT_EQ(ColorNameOf(0xFFFF9999), "Red");
    EXPECT_EQ(ColorNameOf(0x00FF9999), "Red");  // alpha is ignored
    EXPECT_EQ(ColorNameOf(0xFF404040), "Dark Gray");
    EXPECT_EQ(ColorNameOf(0xFF123456), "");
    EXPECT_EQ(ColorNameOf(0xFFF7FF00), "Yellow");
}

TEST(TagSettings, StreamRoundTripAndVersions) {
    TTagSettings tags;
    tags.ForceColor(0xFF123456);
    TMemoryStream s;
    tags.SaveToStream(s);
    // Two little-endian 32-bit integers: version 1, then the count of 6, which is five defaults
    // and the forced colour.
    EXPECT_EQ(s.Bytes().left(8).toHex(), "0100000006000000");
    EXPECT_EQ(s.Bytes().mid(8, 8).toHex(), "6666ffff09000000");  // colour, then "Important"
    TTagSettings back;
    // A new object starts with five defaults; emptying it first means the entries compared below
    // come from the stream.
    back.Clear();
    s.SetPosition(0);
    back.LoadFromStream(s);
    ASSERT_EQ(back.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.Items(i)->TagColor(), tags.Items(i)->TagColor());
        EXPECT_EQ(back.Items(i)->TagDescription(), tags.Items(i)->TagDescription());
    }
    // The reader must stop exactly where the writer did, or data following the list in a larger
    // stream would be misread.
    EXPECT_EQ(s.Position(), s.Size());

    // Another version loads as an empty list and leaves the rest unread.
    QByteArray other = s.Bytes();
    other[0] = 2;
    TMemoryStream v2(other);
    back.LoadFromStream(v2);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(v2.Position(), 4);

    TMemoryStream cut(QByteArray::fromHex("0100"));
    EXPECT_THROW(back.LoadFromStream(cut), EReadError);
    // Version 1 announces 0x7FFFFFFF entries with none behind it; loading has to end in a read
    // error.
    TMemoryStream huge(QByteArray::fromHex("01000000ffffff7f"));
    EXPECT_THROW(back.LoadFromStream(huge), EReadError);
}

TEST(TagObject, TypesColoursAndChanges) {
    TTagSettings tags;
    TTagObject tag(&tags);
    int changes = 0;
    tag.SetOnChange([&](TTagObject* sender) {
        EXPECT_EQ(sender, &tag);
        ++changes;
    });
    EXPECT_EQ(tag.TagType(), ttNone);
    EXPECT_FALSE(tag.Available());
    tag.SetTagIndex(3);
    EXPECT_EQ(tag.TagType(), ttIndex);
    EXPECT_EQ(tag.TagColor(), 0xFFCD99FFu);
    // One setter call fires twice here, as type and data both change.
    EXPECT_EQ(changes, 2);
    tag.SetTagColor(0xFF00FF00);
    EXPECT_EQ(tag.TagType(), ttCustom);
    EXPECT_EQ(tag.TagColor(), 0xFF00FF00u);
    // The index reads -1 unless the type is ttIndex, although the data field now holds the colour.
    EXPECT_EQ(tag.TagIndex(), -1);
    EXPECT_EQ(changes, 4);
    tag.SetTagColor(0xFF00FF00);
    EXPECT_EQ(changes, 4);  // nothing changed
    tag.SetTagIndex(-1);
    EXPECT_EQ(tag.TagType(), ttNone);
    EXPECT_EQ(tag.TagData(), 0xFF00FF00u);  // the data is kept
    EXPECT_FALSE(tag.Available());

    TTagObject a(&tags), b(&tags);
    a.SetTagColor(0xFF112233);
    b.SetTagColor(0xFF112233);
    EXPECT_FALSE(a.EqualsEx(b));  // custom colours are never equal
    a.SetTagIndex(1);
    b.SetTagIndex(1);
    EXPECT_TRUE(a.EqualsEx(b));
    EXPECT_TRUE(TTagObject(&tags).EqualsEx(TTagObject(&tags)));

    TTagObject beyond(&tags);
    // The setter accepts an index past the end of the list; only the lookups report that there is
    // no such tag.
    beyond.SetTagIndex(40);
    EXPECT_EQ(beyond.TagColor(), 0u);
    EXPECT_FALSE(beyond.Available());

    int assigned = 0;
    TTagObject c(&tags);
    c.SetOnChange([&](TTagObject*) { ++assigned; });
    // Type and data both change, yet Assign fires once where the setters fire twice. Assigning
    // equal content stays silent.
    c.Assign(a);
    EXPECT_EQ(assigned, 1);
    c.Assign(a);
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(c.TagIndex(), 1);
}

TEST(TagObject, StreamForm) {
    TTagSettings tags;
    TTagObject t(&tags);
    t.SetTagColor(0xFFAABBCC);
    TMemoryStream s;
    t.SaveToStream(s);
    // The type takes two bytes and the data four, low byte first: 0xFFAABBCC is written as cc bb
    // aa ff.
    EXPECT_EQ(s.Bytes().toHex(), "0100" "ccbbaaff");
    s.SetPosition(0);
    TTagObject r(&tags);
    r.LoadFromStream(s);
    EXPECT_EQ(r.TagType(), ttCustom);
    EXPECT_EQ(r.TagColor(), 0xFFAABBCCu);

    // An unknown type such as 9 becomes ttNone without an exception; only a stream that is too
    // short throws.
    TMemoryStream bad(QByteArray::fromHex("0900" "01000000"));
    r.LoadFromStream(bad);
    EXPECT_EQ(r.TagType(), ttNone);
    TMemoryStream shortStream(QByteArray::fromHex("02"));
    EXPECT_THROW(r.LoadFromStream(shortStream), EReadError);
}

// Owners make their tag object when a record first holds a tag: a record of no tag
// makes nothing, and reads the same as an untagged object's.
TEST(TagObject, AnOwnerMakesItsTagObjectOnlyForATag) {
    TTagSettings tags;
    std::unique_ptr<TTagObject> owned;
    int made = 0, changes = 0;
    const auto make = [&]() -> TTagObject& {
        ++made;
        owned = std::make_unique<TTagObject>(&tags);
        // The handler must be set before the object is returned, or the changes made by the load
        // would go uncounted.
        owned->SetOnChange([&](TTagObject*) { ++changes; });
        return *owned;
    };
    TMemoryStream none;
    TTagObject::Untagged().SaveToStream(none);
    EXPECT_EQ(none.Bytes().toHex(), "0000" "00000000");
    none.SetPosition(0);
    TTagObject::LoadFromStream(none, owned.get(), make);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(none.Position(), 6);

    TMemoryStream indexed(QByteArray::fromHex("0200" "03000000"));
    TTagObject::LoadFromStream(indexed, owned.get(), make);
    ASSERT_EQ(made, 1);
    EXPECT_EQ(owned->TagIndex(), 3);
    EXPECT_EQ(changes, 2);  // type and data, as LoadFromStream reports them

    none.SetPosition(0);
    // A record of no tag cannot be skipped once an object exists: it has to clear the index left
    // by the previous load.
    TTagObject::LoadFromStream(none, owned.get(), make);  // into the object made
    EXPECT_EQ(made, 1);
    EXPECT_EQ(owned->TagType(), ttNone);
}
