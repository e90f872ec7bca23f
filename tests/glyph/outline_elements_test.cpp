/*
 * Exercises the ordered list of a glyph's outline elements, paths and components mixed, through
 * insertion, copying, moving, deletion, reordering, lookup and streaming. Tests on paths mostly
 * use free-standing lists built with nullptr, while those that must resolve a component to a glyph
 * use the lists of glyphs in a TTestFont. Several tests read the derived contour and component
 * lists before changing the elements, so that a stale cached list would show up afterwards. The
 * streaming tests cover two layouts: the project record, which finds glyphs by index, and the
 * exchange record, which finds them by name and drops components it cannot place.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "fontdata/stream_helper.h"
#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddPolygon;
using testing::AddRectCW;
using testing::Indexes;
using testing::Bytes;
using testing::TTestFont;

// Each path is named by the x of its first point.
QList<double> FirstX(const TOutlineElements& aElements) {
    QList<double> out;
    for (int i = 0; i < aElements.Count(); ++i) {
        // A component gives -1.0 and a path without points -2.0, so one list of numbers shows both
        // order and kind. Fixtures must not start a path at either x, or the result becomes
        // ambiguous.
        const TOutlinePath* p = aElements[i]->AsPath();
        if (!p)
            out << -1.0;
        else
            out << (p->Contour().Count() > 0 ? p->Contour().Items(0).Coordinate.X : -2.0);
    }
    return out;
}

TEST(OutlineElementsTest, AddContoursKeepsKindsAndNotifiesPerInsert) {
    TOutlineElements list(nullptr);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    });
    list.SetListener(&listHeard);
    TOutlineContours empty;
    // Adding nothing must be silent: a listener told here would react to a list that did not
    // change.
    list.AddContours(empty);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.Count(), 0);

    TOutlineContours traced;
    auto cubic = std::make_unique<TContour>(bcCubicCFF);
    cubic->AddNewPointDouble(0, 0, true);
    cubic->AddNewPointDouble(0, 5, false);
    cubic->AddNewPointDouble(5, 10, false);
    cubic->AddNewPointDouble(10, 10, true);
    // A new contour starts closed, so one toggle opens it; the Closed() check below proves that
    // the copy keeps this state.
    cubic->ToggleOpenContour();
    traced.Add(std::move(cubic));
    auto quad = std::make_unique<TContour>(bcQuadraticTTF);
    quad->AddNewPointDouble(20, 0, true);
    traced.Add(std::move(quad));
    list.AddContours(traced);
    // Notification is per inserted contour, not per call: two contours in one AddContours give two
    // changes.
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(list.Count(), 2);
    const TContour& c0 = list[0]->AsPath()->Contour();
    EXPECT_EQ(c0.BezierCurve(), bcCubicCFF);
    EXPECT_FALSE(c0.Closed());
    EXPECT_EQ(c0.Count(), 4);
    EXPECT_FALSE(c0.Items(1).OnCurve);
    // The derived list holds the paths' own contours, in element order.
    TOutlineContours& derived = list.OutlineContours();
    ASSERT_EQ(derived.Count(), 2);
    EXPECT_EQ(derived[0], &list[0]->AsPath()->Contour());
    EXPECT_EQ(derived[1], &list[1]->AsPath()->Contour());
    // The contours belong to the path elements. If the derived list owned them too, they would be
    // freed twice.
    EXPECT_FALSE(derived.OwnsObjects());
    // The copies are independent of the source.
    EXPECT_NE(derived[0], traced[0]);
}

TEST(OutlineElementsTest, DerivedListsFollowInsertions) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 1, 1);
    AddComponentOf(list, a);
    // Reading both derived lists here builds them before the insertions, so the later counts fail
    // if an insert does not refresh them.
    EXPECT_EQ(list.OutlineContours().Count(), 1);
    EXPECT_EQ(list.OutlineComponents().Count(), 1);
    // Inserted in front of the rectangle, so its contour must become entry 0 of the derived list
    // instead of being appended.
    TOutlinePath* inserted = list.InsertPath(0, bcQuadraticTTF);
    ASSERT_EQ(list.OutlineContours().Count(), 2);
    EXPECT_EQ(list.OutlineContours()[0], &inserted->Contour());
    // The elements are now new path, c2, rectangle, component of A. Since c2 stands before the
    // component of A, it comes first among the components although it was added last.
    TOutlineComponent* c2 = list.InsertComponent(1);
    ASSERT_EQ(list.OutlineComponents().Count(), 2);
    EXPECT_EQ(list.OutlineComponents()[0], &c2->Component());
    // The type follows the content: both kinds give hybrid, components alone composite, and no
    // elements empty.
    EXPECT_EQ(list.GlyphType(), gtHybrid);
    list.ClearPaths();
    EXPECT_EQ(list.GlyphType(), gtComposite);
    list.ClearComponents();
    EXPECT_EQ(list.GlyphType(), gtEmpty);
}

TEST(OutlineElementsTest, TakeItemsFromMovesElementsBehindOwnSilently) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements list(nullptr);
    TOutlineElements source(nullptr);
    AddRectCW(list, 0, 0, 1, 1);
    TOutlinePath* moved = AddRectCW(source, 10, 0, 11, 1);
    AddComponentOf(source, a);
    AddRectCW(source, 20, 0, 21, 1);
    // Both lists' derived lists are read before the move, so they must be rebuilt after it.
    EXPECT_EQ(list.OutlineContours().Count(), 1);
    EXPECT_EQ(source.OutlineContours().Count(), 2);
    EXPECT_EQ(source.OutlineComponents().Count(), 1);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    // Listeners are attached only after both lists are filled, and they share one counter, so a
    // single zero below proves that neither the receiving nor the giving list notifies.
    list.SetListener(&listHeard);
    testing::TElementsListener sourceHeard([&](TOutlineElements*) { ++changes; });
    source.SetListener(&sourceHeard);

    list.TakeItemsFrom(source);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(FirstX(list), (QList<double>{0.0, 10.0, -1.0, 20.0}));
    // Moved elements must point to their new list; a parent left at source would dangle once
    // source is destroyed.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i]->fParent, &list);
    ASSERT_EQ(list.OutlineContours().Count(), 3);
    // Comparing addresses shows that the element itself was moved, not copied, so pointers to it
    // taken before the call stay valid.
    EXPECT_EQ(list.OutlineContours()[1], &moved->Contour());
    EXPECT_EQ(list.OutlineComponents().Count(), 1);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.OutlineContours().Count(), 0);
    EXPECT_EQ(source.OutlineComponents().Count(), 0);
    EXPECT_EQ(source.GlyphType(), gtEmpty);
    // Taking from itself must change nothing; a plain move loop could empty the list or never end.
    list.TakeItemsFrom(list);
    EXPECT_EQ(list.Count(), 4);
}

TEST(OutlineElementsTest, AddElementRefusesMissingSelfAndUsers) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* acute = font.Add("acute");
    auto* aacute = font.Add("Aacute");
    // Aacute is built from A and acute, which sets up the indirect cycle tested below: A may not
    // in turn contain Aacute.
    AddComponentOf(aacute->Elements(), a);
    AddComponentOf(aacute->Elements(), acute);

    TTestFont other;
    auto* otherA = other.Add("A");
    auto* otherMissing = other.Add("Missing");
    TOutlineElements source(nullptr);
    AddComponentOf(source, otherMissing);
    TOutlineComponent* ofA = AddComponentOf(source, otherA, 30, 40);
    ofA->Component().OppositeDirection = true;
    ofA->MarkSelected();

    // Into A: a component of A itself, and of Aacute (which uses A), are refused.
    TOutlineElements& target = a->Elements();
    int changes = 0;
    testing::TElementsListener targetHeard([&](TOutlineElements*) { ++changes; });
    target.SetListener(&targetHeard);
    // The first source element refers to "Missing", a name that this font does not have, so there
    // is no glyph to attach and null is returned.
    EXPECT_EQ(target.AddElement(*source[0]), nullptr);
    EXPECT_EQ(target.AddElement(*source[1]), nullptr);
    TOutlineElements fromAacute(nullptr);
    AddComponentOf(fromAacute, aacute);
    EXPECT_EQ(target.AddElement(*fromAacute[0]), nullptr);
    EXPECT_EQ(target.Count(), 0);
    // A refused element leaves no trace: nothing is inserted and no listener is told.
    EXPECT_EQ(changes, 0);

    // Into acute: accepted, looked up by name, flags and matrix kept.
    TOutlineElement* added = acute->Elements().AddElement(*source[1]);
    ASSERT_NE(added, nullptr);
    const TCompositeMember& m = added->AsComponent()->Component();
    // The source component pointed to the A of the other font. Getting this font's A shows that
    // the glyph was resolved again by name and the foreign pointer was not carried over.
    EXPECT_EQ(m.fGlyph, a);
    EXPECT_EQ(m.GlyphIndexOrg, 0);
    EXPECT_EQ(m.offsetX, 30);
    EXPECT_TRUE(m.OppositeDirection);
    EXPECT_TRUE(added->Selected());
}

TEST(OutlineElementsTest, AddElementCopiesPathsWithTheirMarks) {
    TOutlineElements source(nullptr);
    TOutlinePath* p = AddPolygon(source, {1, 2, 3, 4, 5, 6}, bcCubicCFF);
    p->MarkSelected();
    TOutlineElements target(nullptr);
    TOutlineElement* copy = target.AddElement(*p);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Selected());
    EXPECT_EQ(copy->AsPath()->Contour().BezierCurve(), bcCubicCFF);
    EXPECT_TRUE(copy->AsPath()->Contour().Equals(p->Contour()));
    // Adding a list to itself is ignored; otherwise the count would double, or grow while being
    // iterated.
    target.AddElements(target);
    EXPECT_EQ(target.Count(), 1);
    target.AddElements(source);
    EXPECT_EQ(target.Count(), 2);
}

TEST(OutlineElementsTest, AssignDropsMarksAndKeepsGlyphObjects) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* g = font.Add("g");
    AddRectCW(g->Elements(), 0, 0, 5, 5)->MarkSelected();
    TOutlineComponent* c = AddComponentOf(g->Elements(), a, 7, 0);
    // UseMetrics and the selection are set on the source because Assign must drop both, while the
    // glyph pointer and the offset have to survive.
    c->Component().UseMetrics = true;
    c->MarkSelected();
    auto* h = font.Add("h");
    h->Elements().Assign(g->Elements());
    ASSERT_EQ(h->Elements().Count(), 2);
    EXPECT_FALSE(h->Elements()[0]->Selected());
    EXPECT_FALSE(h->Elements()[1]->Selected());
    EXPECT_EQ(h->Elements()[1]->AsComponent()->Component().fGlyph, a);
    EXPECT_EQ(h->Elements()[1]->AsComponent()->Component().offsetX, 7);
    EXPECT_FALSE(h->Elements()[1]->AsComponent()->Component().UseMetrics);
    // Another font: copies through AddElement, by name.
    TTestFont other;
    auto* otherA = other.Add("A");
    auto* k = other.Add("k");
    k->Elements().AssignUniversal(g->Elements());
    ASSERT_EQ(k->Elements().Count(), 2);
    EXPECT_EQ(k->Elements()[1]->AsComponent()->Component().fGlyph, otherA);
    // Selection survives here, unlike with Assign, because this route copies element by element
    // through AddElement.
    EXPECT_TRUE(k->Elements()[0]->Selected());
}

TEST(OutlineElementsTest, DeletingAndMarking) {
    TOutlineElements list(nullptr);
    for (int i = 0; i < 4; ++i) AddPolygon(list, {double(i), 0, 1, 1, 2, 0});
    list.AddPath(bcQuadraticTTF);  // empty
    list.AddComponent();           // without glyph
    // A leftover mark from earlier work. If DeleteElements did not clear it first, element 1 would
    // be removed along with the requested ones.
    list[1]->MarkForDeletion();
    TElementSelection bad;
    // Index 0 is valid and 9 is not. The call must throw before removing anything, so the count
    // stays at six instead of dropping to five.
    bad.AddSelection(0);
    bad.AddSelection(9);
    EXPECT_THROW(list.DeleteElements(bad), EArgumentOutOfRangeException);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_FALSE(list[1]->Flags.Contains(efMarkedForDeletion));  // marks were cleared first
    TElementSelection sel;
    // Both indexes mean positions before the call. Taking 3 and 0 out of x values 0, 1, 2, 3
    // leaves 1 and 2, followed by the empty path (-2) and the component (-1).
    sel.AddSelection(3);
    sel.AddSelection(0);
    list.DeleteElements(sel);
    EXPECT_EQ(FirstX(list), (QList<double>{1, 2, -2, -1}));
    list.DeleteInvalidElements();
    EXPECT_EQ(FirstX(list), (QList<double>{1, 2}));
    list.MarkAllSelected();
    EXPECT_TRUE(list[1]->Selected());
    list.ClearMarks();
    EXPECT_FALSE(list[1]->Selected());
    // Extract hands ownership to the caller: the list shrinks by one and the element stays usable
    // outside it.
    std::unique_ptr<TOutlineElement> taken = list.Extract(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(taken->AsPath()->Contour().Items(0).Coordinate.X, 1);
}

TEST(OutlineElementsTest, OrderAndUndoIndexRecord) {
    TOutlineElements list(nullptr);
    for (double x : {10, 20, 30}) AddPolygon(list, {x, 0, 1, 1, 2, 0});
    // The second argument is the final position, counted after removal: 10 leaves index 0 and ends
    // at index 2, giving 20, 30, 10.
    list.MoveEx(0, 2);
    EXPECT_EQ(FirstX(list), (QList<double>{20, 30, 10}));
    list.MoveEx(2, 0);
    EXPECT_EQ(FirstX(list), (QList<double>{10, 20, 30}));

    // Fixes the present positions as the indexes that the undo record refers to, so it has to run
    // before the move that is to be undone.
    list.ForceValidIndexes();
    list.MoveEx(2, 0);  // C to the front
    TMemoryStream record;
    list.SaveIndexesToStream(record);
    QByteArray expected;
    // After the move the order is 30, 10, 20, whose earlier positions were 2, 0, 1. The record is
    // just these 32-bit integers, with no count in front, so restoring needs a list of the same
    // length.
    for (int32_t v : {2, 0, 1}) expected.append(reinterpret_cast<const char*>(&v), 4);
    EXPECT_EQ(Bytes(record), expected);
    record.SetPosition(0);
    list.RestoreIndexesFromStream(record);
    EXPECT_EQ(FirstX(list), (QList<double>{10, 20, 30}));
}

TEST(OutlineElementsTest, FindingAndPointAccess) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TOutlineElements list(nullptr);
    AddComponentOf(list, b);
    AddPolygon(list, {0, 0, 1, 1, 2, 0});
    AddComponentOf(list, a);
    AddPolygon(list, {10, 0, 11, 1});
    AddComponentOf(list, a);
    EXPECT_EQ(list.FindFirst("A"), 2);
    EXPECT_EQ(list.FindLast("A"), 4);
    // Names are matched case-sensitively, and -1 means not found.
    EXPECT_EQ(list.FindFirst("a"), -1);
    EXPECT_EQ(list.FindLast("Q"), -1);
    TOutlinePath* path = nullptr;
    TOutlineComponent* comp = nullptr;
    EXPECT_TRUE(list.FindFirstPath(path));
    EXPECT_EQ(path->ElementIndex(), 1);
    EXPECT_TRUE(list.FindFirstComponent(comp));
    EXPECT_EQ(comp->ElementIndex(), 0);
    // Element 0 is a component, so the call fails and also resets the output to null, which keeps
    // the pointer from the earlier search from being reused by mistake.
    EXPECT_FALSE(list.ElementAsPath(0, path));
    EXPECT_EQ(path, nullptr);
    EXPECT_TRUE(list.ElementAsComponent(0, comp));
    EXPECT_FALSE(list.ElementAsComponent(5, comp));
    TTrueTypePoint* node = nullptr;
    // With a single index, points are numbered through the paths and components are skipped: 0 to
    // 2 lie in element 1, 3 and 4 in element 3. Index 3 is thus the point at x 10, and 5 is past
    // the end.
    EXPECT_TRUE(list.GetNode(3, node));
    EXPECT_EQ(node->Coordinate.X, 10);
    EXPECT_TRUE(list.GetNode(4, node));
    EXPECT_EQ(node->Coordinate.X, 11);
    EXPECT_FALSE(list.GetNode(5, node));
    EXPECT_EQ(node, nullptr);
    EXPECT_FALSE(list.GetNode(-1, node));
    EXPECT_TRUE(list.GetNode(3, 1, node));
    EXPECT_EQ(node->Coordinate.X, 11);
    // With two indexes, the first is the element and the second the point within it. Element 3 has
    // only points 0 and 1, and element 2 is a component without points.
    EXPECT_FALSE(list.GetNode(3, 2, node));
    EXPECT_FALSE(list.GetNode(2, 0, node));
    EXPECT_TRUE(list.GetNode(TPointSelectionItem{1, 2}, node));
    EXPECT_EQ(node->Coordinate.X, 2);
}

TEST(OutlineElementsTest, ProjectRecordRoundTrip) {
    TTestFont font;
    // Puts B at index 1, so a reader that left the glyph index at its default of 0 would find A
    // and fail.
    font.Add("A");
    auto* b = font.Add("B");
    auto* g = font.Add("g");
    AddPolygon(g->Elements(), {1, 2, 3, 4, 5, 6}, bcCubicCFF)->ToggleOpenContour();
    AddComponentOf(g->Elements(), b, 12.25, -8)->Component().OppositeDirection = true;
    TMemoryStream s;
    g->Elements().SaveToStreamEx(s);
    const QByteArray bytes = Bytes(s);
    // count, path type byte and contour record, component type byte and 77 bytes
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 0);
    // The component comes last: 4 bytes of glyph index, nine doubles (72) and one flag byte make
    // 77, so its type byte stands 78 bytes from the end.
    EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 78]), 1);

    auto* h = font.Add("h");
    // Old content that loading must replace; if it were kept, the count would be three.
    AddRectCW(h->Elements(), 0, 0, 1, 1);
    s.SetPosition(0);
    h->Elements().LoadFromStreamEx(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(h->Elements().Count(), 2);
    const TContour& c = h->Elements()[0]->AsPath()->Contour();
    EXPECT_EQ(c.BezierCurve(), bcCubicCFF);
    EXPECT_FALSE(c.Closed());
    EXPECT_TRUE(c.Equals(g->Elements()[0]->AsPath()->Contour()));
    const TCompositeMember& m = h->Elements()[1]->AsComponent()->Component();
    EXPECT_EQ(m.fGlyph, b);
    EXPECT_EQ(m.offsetX, 12.25);
    EXPECT_TRUE(m.OppositeDirection);
    TMemoryStream again;
    h->Elements().SaveToStreamEx(again);
    EXPECT_EQ(Bytes(again), bytes);
}

TEST(OutlineElementsTest, UnexpectedElementTypeKeepsWhatWasRead) {
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteInteger(2);
    h.WriteByte(0);
    TContour c(bcQuadraticTTF);
    c.AddNewPoint(1, 1, true);
    c.SaveToProjectStream(s);
    // The count promises two elements, but the second has type 2, which is neither path (0) nor
    // component (1).
    h.WriteByte(2);
    s.SetPosition(0);
    TOutlineElements list(nullptr);
    try {
        list.LoadFromStreamEx(s);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unexpected element type"));
    }
    // Loading is not rolled back: the path read before the error stays, so a caller that catches
    // the exception holds a partial list.
    EXPECT_EQ(list.Count(), 1);
    s.SetPosition(0);
    TOutlineElements universal(nullptr);
    EXPECT_THROW(universal.LoadFromStreamUniversal(s), Exception);
    EXPECT_EQ(universal.Count(), 1);
}

TEST(OutlineElementsTest, ComponentIndexOutsideTheFontRaises) {
    TTestFont font;
    font.Add("A");
    auto* g = font.Add("g");
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteInteger(1);
    h.WriteByte(1);
    TCompositeMember m;
    m.GlyphIndexOrg = 2;  // the font has glyphs 0 and 1
    m.SaveToStreamEx(s);
    s.SetPosition(0);
    EXPECT_THROW(g->Elements().LoadFromStreamEx(s), EArgumentOutOfRangeException);
    EXPECT_EQ(g->Elements().Count(), 0);
    // 65536 is no glyph index either, though its low 16 bits are 0.
    TMemoryStream s2;
    TStreamHelper h2(s2);
    h2.WriteInteger(1);
    h2.WriteByte(1);
    h2.WriteInteger(65536);
    // Ones at positions 0, 4 and 8 form the identity matrix, so the rest of the record is valid
    // and only the glyph index can cause the exception.
    for (int i = 0; i < 9; ++i) h2.WriteDouble(i == 0 || i == 4 || i == 8 ? 1 : 0);
    h2.WriteByte(0);
    s2.SetPosition(0);
    EXPECT_THROW(g->Elements().LoadFromStreamEx(s2), EArgumentOutOfRangeException);
}

TEST(OutlineElementsTest, ExchangeRecordCopiesBetweenFonts) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* ring = font.Add("ring");
    auto* g = font.Add("g");
    AddPolygon(g->Elements(), {1, 2, 3, 4, 5, 6});
    AddComponentOf(g->Elements(), a, 5, 6);
    AddComponentOf(g->Elements(), ring, 7, 8)->Component().OppositeDirection = true;
    TMemoryStream s;
    g->Elements().SaveToStreamUniversal(s);

    TTestFont other;
    // The other font has no A, and its ring is at index 0 instead of 1, so the checks below tell
    // lookup by name from lookup by stored index.
    auto* otherRing = other.Add("ring");
    auto* target = other.Add("target");
    s.SetPosition(0);
    target->Elements().LoadFromStreamUniversal(s);
    EXPECT_EQ(s.Position(), s.Size());  // the dropped component's record is consumed
    ASSERT_EQ(target->Elements().Count(), 2);
    EXPECT_TRUE(target->Elements()[0]->AsPath());
    const TCompositeMember& m = target->Elements()[1]->AsComponent()->Component();
    EXPECT_EQ(m.fGlyph, otherRing);
    EXPECT_EQ(m.GlyphIndexOrg, 0);
    EXPECT_EQ(m.offsetX, 7);
    EXPECT_TRUE(m.OppositeDirection);
    // Pasted into "ring" itself: the component of ring is dropped.
    s.SetPosition(0);
    otherRing->Elements().LoadFromStreamUniversal(s);
    // Only the path remains: A is unknown in this font, and ring cannot contain itself.
    EXPECT_EQ(otherRing->Elements().Count(), 1);
}

TEST(OutlineElementsTest, TruncatedRecordsRaiseReadErrors) {
    TTestFont font;
    font.Add("A");
    auto* g = font.Add("g");
    AddPolygon(g->Elements(), {1, 2, 3, 4, 5, 6});
    AddComponentOf(g->Elements(), font.Glyph(0), 5, 6);
    TMemoryStream full;
    g->Elements().SaveToStreamEx(full);
    const QByteArray bytes = Bytes(full);
    // Cuts the record every seven bytes, so it breaks off in the count, in the path and in the
    // component alike.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        TMemoryStream s;
        s.WriteBuffer(bytes.left(cut));
        s.SetPosition(0);
        TOutlineElements list(nullptr);
        EXPECT_THROW(list.LoadFromStreamEx(s), EReadError) << cut;
        // The component's record is last and thus never complete, so at most the path can have
        // been read.
        EXPECT_LE(list.Count(), 1);
    }
    // A huge count over a short stream ends in a read error.
    TMemoryStream s;
    TStreamHelper(s).WriteInteger(0x7FFFFFFF);
    s.SetPosition(0);
    TOutlineElements list(nullptr);
    EXPECT_THROW(list.LoadFromStreamEx(s), EReadError);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

using testing::TTestFont;

// The seeds of the element-list fuzz target are real records: each one reads.
TEST(OutlineElementsTest, FuzzSeedsAreReadableRecords) {
    const QString folder = QStringLiteral(VELLUMITE_SOURCE_DIR "/fuzz/corpus/outline_elements/");
    auto load = [&](const char* aName) {
        QFile f(folder + QString::fromLatin1(aName));
        // EXPECT is used because ASSERT needs a function returning void. If the file does not
        // open, the lambda goes on and returns empty bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aName;
        return f.readAll().mid(1);  // the first byte chooses the reader
    };
    // The order matters, since project seeds store glyph indexes: A is 0, acute 1 and Aacute 2.
    TTestFont font;
    font.Add("A");
    font.Add("acute");
    auto* target = font.Add("Aacute");
    auto read = [&](const QByteArray& aBytes, bool aUniversal) {
        TMemoryStream s;
        s.WriteBuffer(aBytes);
        s.SetPosition(0);
        if (aUniversal)
            target->Elements().LoadFromStreamUniversal(s);
        else
            target->Elements().LoadFromStreamEx(s);
        EXPECT_EQ(s.Position(), s.Size());
    };
    read(load("project_list"), false);
    ASSERT_EQ(target->Elements().Count(), 3);
    EXPECT_EQ(target->Elements()[1]->AsComponent()->Component().offsetX, 120);
    EXPECT_EQ(target->Elements()[2]->AsPath()->Contour().BezierCurve(), bcCubicCFF);
    // Reads into the same glyph again, so the drop from three elements to two also shows that each
    // load starts from an empty list.
    read(load("project_self"), false);
    EXPECT_EQ(target->Elements().Count(), 2);
    read(load("exchange_list"), true);
    ASSERT_EQ(target->Elements().Count(), 2);  // "missing" is dropped
    EXPECT_EQ(target->Elements()[1]->AsComponent()->Component().fGlyph, font.Glyph(1));
    const QByteArray oldest = load("oldest_member");
    // This member layout takes 62 bytes, against 77 in the project record, and is read by
    // LoadFromStream. The size is checked first so that a damaged seed is not taken for a reader
    // error.
    ASSERT_EQ(oldest.size(), 62);
    TMemoryStream s;
    s.WriteBuffer(oldest);
    s.SetPosition(0);
    TCompositeMember m;
    m.LoadFromStream(s);
    EXPECT_EQ(m.GlyphIndexOrg, 1);
    EXPECT_EQ(m.offsetX, 50);
    EXPECT_EQ(m.Match1, 3);
}

} // namespace
} // namespace vellumite
