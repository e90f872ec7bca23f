/*
 * Checks the accumulators that merge one property over several items and report whether they saw
 * no value, one, equal ones or differing ones. Add feeds a value in and moves the state on, Init
 * takes it back to cpNone, and the tests read the state and merged value directly. Simple
 * accumulators are nested inside the pair, Panose, master, instance and axis records, so the later
 * tests look at the outer state and at the members' own states.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fontdata/combined_properties.h"

using namespace vellumite;

namespace {
// A name list with a default text and `others` texts in further languages.
std::unique_ptr<TSingleNameList> Names(bool withDefault, const QString& text, int others) {
    auto list = std::make_unique<TSingleNameList>();
    if (withDefault) list->SetDefaultName(text);
    // Counting up from 1031 gives each extra text its own language id, so no text replaces
    // another.
    for (int i = 0; i < others; ++i) list->ForceName(1031 + i, QStringLiteral("other"));
    return list;
}
} // namespace

TEST(CombinedProperties, IntegerStateTable) {
    struct Step { int add; TCombinedProperty state; int value; bool equals5; };
    // The rows run in order on one object. Adding 5, 5, 6 goes from single to same to multiple,
    // and the last 5 does not bring the value back: once values differ, only Init clears the
    // state.
    const Step steps[] = {
        {5, cpSingle, 5, true}, {5, cpSame, 5, true}, {6, cpMultiple, 0, false}, {5, cpMultiple, 0, false},
    };
    TCombinedInteger c;
    c.Init();
    EXPECT_EQ(c.fCombined, cpNone);
    // An accumulator without values must not match 0, or an empty selection would look like a real
    // zero.
    EXPECT_FALSE(c.Equals(0));
    for (const Step& s : steps) {
        c.Add(s.add);
        EXPECT_EQ(c.fCombined, s.state) << s.add;
        EXPECT_EQ(c.fValue, s.value);
        EXPECT_EQ(c.Equals(5), s.equals5);
    }
    TCombinedInteger d;
    d.Add(5);
    // Here c is cpMultiple and d is cpSingle. After Init and one Add, both are cpSingle with 5 and
    // compare equal.
    EXPECT_FALSE(c.Equals(d));
    c.Init();
    c.Add(5);
    EXPECT_TRUE(c.Equals(d));
}

TEST(CombinedProperties, DoublesStringsBooleansFixed) {
    TCombinedDouble d;
    d.Add(1.0);
    EXPECT_TRUE(d.Equals(1.0 + 1e-9));  // compared within 1e-7
    d.Add(1.0 + 1e-9);                  // but added exactly
    EXPECT_EQ(d.fCombined, cpMultiple);
    EXPECT_EQ(d.fValue, 0.0);

    TCombinedString s;
    s.Add("A");
    EXPECT_TRUE(s.IgnoreUpdate("A"));
    // IgnoreUpdate is true when the text is what the accumulator already stands for: "A" while
    // that is the one value, and the empty text once values differ. Emptying a single "A" is
    // therefore a real change.
    EXPECT_FALSE(s.IgnoreUpdate(""));
    s.Add("B");
    EXPECT_EQ(s.fCombined, cpMultiple);
    EXPECT_TRUE(s.IgnoreUpdate(""));
    EXPECT_FALSE(s.IgnoreUpdate("C"));
    TCombinedString t;
    t.Add("a");
    t.Add("A");  // case-sensitive
    EXPECT_EQ(t.fCombined, cpMultiple);

    TCombinedBoolean b;
    b.Add(true);
    b.Add(true);
    EXPECT_EQ(b.fCombined, cpSame);
    EXPECT_TRUE(b.Equals(true));
    b.Add(false);
    EXPECT_FALSE(b.fValue);

    TCombinedFixed f;
    f.Add(TFixedRec::FromDouble(1.5));
    // 0x00018000 is 1 + 32768/65536 = 1.5, the same bits as above. The next value is 1/65536
    // higher and already counts as different, since there is no tolerance here.
    f.Add(TFixedRec::FromRaw(0x00018000));
    EXPECT_EQ(f.fCombined, cpSame);
    f.Add(TFixedRec::FromRaw(0x00018001));
    EXPECT_EQ(f.fCombined, cpMultiple);
    EXPECT_EQ(f.fValue.Raw(), 0u);
}

TEST(CombinedProperties, Names) {
    TCombinedName n;
    n.Init();
    n.Add(*Names(true, "Bold", 0));
    EXPECT_EQ(n.fCombined, cpSingle);
    EXPECT_TRUE(n.fHasDefault);
    n.Add(*Names(true, "Bold", 0));
    EXPECT_EQ(n.fCombined, cpSame);
    EXPECT_TRUE(n.Equals("Bold"));
    EXPECT_TRUE(n.IgnoreUpdate("Bold"));

    // Texts in another language on the first item make the second Add differ.
    TCombinedName m;
    m.Add(*Names(true, "Bold", 2));
    m.Add(*Names(true, "Bold", 0));
    EXPECT_EQ(m.fCombined, cpMultiple);
    EXPECT_EQ(m.fValue, "");
    EXPECT_EQ(m.fNonDefaultCount, 2);
    EXPECT_TRUE(m.IgnoreUpdate(""));

    TCombinedName k;
    // Both lists have an empty text, but only the second has a default name, and that difference
    // alone makes them multiple.
    k.Add(*Names(false, "", 0));
    k.Add(*Names(true, "", 0));
    EXPECT_EQ(k.fCombined, cpMultiple);
}

TEST(CombinedProperties, PairAndPanose) {
    TCombinedPair p;
    p.Init();
    p.Add(8, 1);
    EXPECT_EQ(p.fCombined, cpSingle);
    EXPECT_TRUE(p.Equals(8, 1));
    p.Add(8, 2);
    EXPECT_EQ(p.fCombined, cpMultiple);
    EXPECT_EQ(p.fMain.fCombined, cpSame);  // each member keeps its own state
    EXPECT_EQ(p.fSub.fCombined, cpMultiple);

    TCombinedPair q, r;
    q.Add(1, 1);
    r.Add(1, 1);
    EXPECT_FALSE(q.Equals(r));  // q's own state is cpSingle
    q.Add(1, 1);
    EXPECT_FALSE(q.Equals(r));  // members differ in state (cpSame against cpSingle)
    r.Add(1, 1);
    EXPECT_TRUE(q.Equals(r));
}

TEST(CombinedProperties, PanoseAndAxes) {
    TPanose pan{2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
    TCombinedPanose c;
    c.Init();
    c.Add(pan);
    // One Add already gives cpSame here, while the integer and pair accumulators pass through
    // cpSingle first.
    EXPECT_EQ(c.fCombined, cpSame);
    EXPECT_TRUE(c.Equals(pan));
    TPanose other = pan;
    other.Weight = 9;
    c.Add(other);
    EXPECT_EQ(c.fCombined, cpMultiple);
    EXPECT_EQ(c.fWeight.fCombined, cpMultiple);
    EXPECT_EQ(c.fFamilyType.fCombined, cpSame);
    EXPECT_FALSE(c.Equals(pan));

    TCombinedMasterProperties m;
    m.Init(2);
    ASSERT_EQ(m.fAxesLocation.size(), 2u);
    // Index 3 is past the two axes set up by Init, so the list grows to four and the skipped index
    // 2 stays cpNone.
    m.AddAxisValue(3, 100.0);
    ASSERT_EQ(m.fAxesLocation.size(), 4u);
    EXPECT_EQ(m.fAxesLocation[2].fCombined, cpNone);
    EXPECT_EQ(m.fAxesLocation[3].fCombined, cpSingle);
    EXPECT_EQ(m.fAxesLocation[3].fValue, 100.0);
    m.fNote.Add("x");
    // A second Init shortens the list from four entries to one and also clears the note.
    m.Init(1);
    EXPECT_EQ(m.fNote.fCombined, cpNone);
    EXPECT_EQ(m.fAxesLocation.size(), 1u);

    TCombinedInstanceProperties i;
    i.Init(0);
    i.AddAxisValue(0, 5);
    i.AddAxisValue(0, 5);
    EXPECT_EQ(i.fAxesLocation[0].fCombined, cpSame);
    // Init has to reach through the pair to its members, or values of an earlier use would leak
    // into the next.
    i.fFamilyClass.Add(1, 2);
    i.Init(0);
    EXPECT_EQ(i.fFamilyClass.fMain.fCombined, cpNone);

    TCombinedAxisValueProperties v;
    v.fValueMin.Add(TFixedRec::FromDouble(1));
    v.Init();
    EXPECT_EQ(v.fValueMin.fCombined, cpNone);
    TCombinedAxisProperties a;
    a.fName.Add(*Names(true, "Weight", 0));
    a.Init();
    EXPECT_EQ(a.fName.fCombined, cpNone);
}
