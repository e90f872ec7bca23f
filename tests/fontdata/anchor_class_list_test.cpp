// The anchor class list: making, finding and numbering classes, copies and merges,
// the classes a combining mark attaches with (judged against Python's unicodedata),
// the order of importance, and both records byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <utility>

#include "fontdata/anchor_class_list.h"
#include "fontdata/byte_writer.h"
#include "fontdata/unicode_names.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "support/python_reference.h"

namespace vellumite {
namespace {

// Names come in list order, so comparing them checks order as well as content. The cursive class
// from EntryExitClass() is not part of this iteration, which is why the tests check it apart.
QStringList Names(const TAnchorClassList& aList)
{
    QStringList names;
    for (const TAnchorClass* c : aList)
        names << c->Name();
    return names;
}

// These are the ids stored in the classes, not their positions, so gaps left by Delete or SetId
// show up here.
QList<int32_t> Ids(const TAnchorClassList& aList)
{
    QList<int32_t> ids;
    for (const TAnchorClass* c : aList)
        ids << c->Id();
    return ids;
}

TEST(AnchorClassList, UniqueClassesSkipTakenNumbers)
{
    TAnchorClassList list;
    list.CreateClass(QStringLiteral("Anchor_1"));
    list.CreateClass(QStringLiteral("Anchor_3"));
    // The first call finds number 1 taken and gives Anchor_2, the second skips 3 and gives
    // Anchor_4, the third gives Anchor_5. The counter follows the numbers tried, so three calls
    // leave it at 5.
    for (int i = 0; i < 3; ++i)
        list.CreateUniqueClass();
    EXPECT_EQ(Names(list), (QStringList{"Anchor_1", "Anchor_3", "Anchor_2", "Anchor_4", "Anchor_5"}));
    EXPECT_EQ(Ids(list), (QList<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.AnchorCounter(), 5);
}

TEST(AnchorClassList, FindingByNameAndByIndex)
{
    TAnchorClassList list;
    // Index -1 stands for the cursive class, which exists even while the list is empty. Index 0 of
    // an empty list gives null and does not throw.
    EXPECT_EQ(list.FindClassByIndex(-1), list.EntryExitClass());
    EXPECT_EQ(list.EntryExitClass()->Id(), -1);
    EXPECT_EQ(list.EntryExitClass()->Name(), QStringLiteral("Cursive"));
    EXPECT_EQ(list.FindClassByIndex(0), nullptr);

    TAnchorClass* top = list.CreateClass(QStringLiteral("top"));
    TAnchorClass* again = list.CreateClass(QStringLiteral("top"));  // accepted twice
    EXPECT_NE(top, again);
    // With two classes of the same name, the search returns the one created first. ForceClass uses
    // an existing class in the same way and creates one only when the name is missing; "bottom"
    // gets id 2 because the two "top" classes hold 0 and 1.
    EXPECT_EQ(list.FindClass(QStringLiteral("top")), top);
    EXPECT_EQ(list.FindClass(QStringLiteral("Top")), nullptr);  // names compare exactly
    EXPECT_EQ(list.ForceClass(QStringLiteral("top")), top);
    TAnchorClass* bottom = list.ForceClass(QStringLiteral("bottom"));
    EXPECT_EQ(bottom->Id(), 2);
    EXPECT_EQ(list.FindClassByIndex(2), bottom);
    // Only -1 is special among the indexes outside the list; one below it and one past the last
    // class both give null.
    EXPECT_EQ(list.FindClassByIndex(-2), nullptr);
    EXPECT_EQ(list.FindClassByIndex(list.Count()), nullptr);

    // Delete leaves the stored ids of the remaining classes alone, so 1 and 2 stay until
    // RebuildIds makes them match the positions again. The cursive class keeps -1 throughout.
    list.Delete(0);
    EXPECT_EQ(Ids(list), (QList<int32_t>{1, 2}));  // until renumbered
    list.RebuildIds();
    EXPECT_EQ(Ids(list), (QList<int32_t>{0, 1}));
    EXPECT_EQ(list.EntryExitClass()->Id(), -1);
    // Two classes are left, so 2 is the first invalid index. Unlike the lookups above, Delete
    // throws for it.
    EXPECT_THROW(list.Delete(2), EArgumentOutOfRangeException);
}

TEST(AnchorClassList, MergeAddsOnlyMissingNames)
{
    TAnchorClassList source, list;
    source.CreateClass(QStringLiteral("top"));
    source.CreateClass(QStringLiteral("bottom"));
    TAnchorClass* top = list.CreateClass(QStringLiteral("top"));
    list.Merge(source);
    EXPECT_EQ(Names(list), (QStringList{"top", "bottom"}));
    // The class already in the list must stay the same object, so pointers to it held elsewhere
    // remain good after a merge.
    EXPECT_EQ(list.Items(0), top);
    EXPECT_EQ(list.Items(1)->Id(), 1);
}

TEST(AnchorClassList, CopiesOwnNewClassesReferencesShareThem)
{
    TAnchorClassList source;
    source.CreateClass(QStringLiteral("top"))->Reference();
    source.CreateClass(QStringLiteral("bottom"));
    // Id 7 differs from the position 1, so the copy below shows that Assign takes over the stored
    // id and does not renumber.
    source.Items(1)->SetId(7);

    TAnchorClassList copy;
    // This class moves the counter to 1 and is then replaced by Assign. The counter is not taken
    // from the source or reset.
    copy.CreateUniqueClass();
    copy.Assign(source);
    EXPECT_EQ(Names(copy), (QStringList{"top", "bottom"}));
    EXPECT_EQ(Ids(copy), (QList<int32_t>{0, 7}));
    EXPECT_NE(copy.Items(0), source.Items(0));
    EXPECT_EQ(copy.Items(0)->RefCount(), 0);
    // Equal names and ids are not enough for Matches: the copy holds new objects and fails, while
    // the reference list below shares the source's objects and passes.
    EXPECT_FALSE(copy.Matches(source));
    EXPECT_EQ(copy.AnchorCounter(), 1);  // the counter stays

    TAnchorClassReferenceList refs;
    EXPECT_FALSE(refs.OwnsObjects());
    refs.Assign(source);
    EXPECT_TRUE(refs.Matches(source));
    // The cursive class is not shared, even by a list that only refers to the other classes.
    EXPECT_NE(refs.EntryExitClass(), source.EntryExitClass());
    // A class a reference list makes is its own; the shared ones stay with their owner.
    refs.CreateClass(QStringLiteral("made here"));
    // Delete takes out the shared "top", and Clear takes out the shared "bottom" together with the
    // class made here. If either freed a shared class, reading the source below would touch freed
    // memory.
    refs.Delete(0);
    refs.Clear();
    EXPECT_EQ(source.Items(0)->Name(), QStringLiteral("top"));

    source.ClearReferences();
    EXPECT_EQ(source.Items(0)->RefCount(), 0);
}

TEST(AnchorClassList, ValidNamesForEveryClass)
{
    TAnchorClassList list;
    // The space and the parentheses are dropped. A name with nothing valid in it becomes empty,
    // yet its class stays in the list and gets no generated name.
    list.CreateClass(QStringLiteral("top (left)"));
    list.CreateClass(QStringLiteral("   "));
    list.ForceValidNames();
    EXPECT_EQ(Names(list), (QStringList{"topleft", ""}));
}

TEST(AnchorClassList, ImportanceOrdersByTheWordsInTheName)
{
    // A score is the sum of one bit for each known word found in the name. "topright" holds two
    // words without a separator and gets 32768 + 4096 = 36864, above "bottom" with 16384. As the
    // weights are powers of two, a heavier word outweighs all lighter ones together.
    struct TCase {
        const char* name;
        int32_t score;
    } cases[] = {
        {"stacked_top", (1 << 20) + (1 << 15)},
        {"topright", (1 << 15) + (1 << 12)},
        {"bottom", 1 << 14},
        {"Top", 0},  // words match exactly
        {"overlay_hook", (1 << 5) + (1 << 8)},
        {"caron ring ogonek cedilla horn left", (1 << 6) + (1 << 7) + (1 << 10) + (1 << 11) + (1 << 9) + (1 << 13)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AnchorClassImportance(QString::fromLatin1(c.name)), c.score) << c.name;

    TAnchorClassList list;
    TAnchorClassRefs refs;
    // The classes are added out of order on purpose. Sorting puts the highest score first:
    // 1081344, 36864, 16384, and last "x", which holds no known word.
    for (const char* name : {"bottom", "x", "topright", "stacked_top"})
        refs.Add(list.CreateClass(QString::fromLatin1(name)));
    refs.SortByImportance();
    QStringList order;
    for (TAnchorClass* c : refs)
        order << c->Name();
    EXPECT_EQ(order, (QStringList{"stacked_top", "topright", "bottom", "x"}));
}

// --- combining marks ------------------------------------------------------------------

const QString kUnicodeData = QStringLiteral("/usr/share/unicode/UnicodeData.txt");

// The table is loaded on the first call and shared by the later ones, since parsing the whole
// character file for each lookup would be slow. It is held by pointer and never deleted, so no
// destructor runs at exit.
const TUnicodeNames& CharacterTable()
{
    static TUnicodeNames* names = [] {
        auto* n = new TUnicodeNames;
        n->LoadFromFile(kUnicodeData);
        return n;
    }();
    return *names;
}

// A null class becomes "-", the same placeholder the case table and the Python script use, so a
// missing class can be compared as plain text.
QString NameOf(const TAnchorClass* aClass) { return aClass ? aClass->Name() : QStringLiteral("-"); }

TEST(AnchorClassList, MarkClassesOfTheCommonMarks)
{
    TAnchorClassList list;
    // A mark can only get classes that are in this list, so the choice of names here decides the
    // results below.
    for (const char* name : {"top", "bottom", "cedilla", "ogonek"})
        list.CreateClass(QString::fromLatin1(name));
    struct TCase {
        int32_t codePoint;
        const char* base;
        const char* mark;
    } cases[] = {
        {0x0301, "top", "top"},          // combining acute, above
        {0x0327, "cedilla", "cedilla"},  // combining cedilla
        {0x0328, "-", "ogonek"},         // combining ogonek
        {0x0323, "bottom", "bottom"},    // dot below
        {0x0041, "-", "-"},              // no mark
        {0x0338, "-", "-"},              // overlay, but the list has no "center"
        {0x0903, "-", "-"},              // a spacing mark
    };
    // Base and mark are checked separately because they can differ: U+0328 has a class for the
    // mark but none for the base.
    for (const TCase& c : cases) {
        const TMarkAnchorClasses r = list.GetMarkAnchorClasses(c.codePoint, &CharacterTable());
        EXPECT_EQ(NameOf(r.AnchorClassBase), QString::fromLatin1(c.base)) << Qt::hex << c.codePoint;
        EXPECT_EQ(NameOf(r.AnchorClassMark), QString::fromLatin1(c.mark)) << Qt::hex << c.codePoint;
    }

    // U+0327 does not fall back to "bottom" when the list has no "cedilla"; both results are null.
    TAnchorClassList noCedilla;
    noCedilla.CreateClass(QStringLiteral("bottom"));
    const TMarkAnchorClasses r = noCedilla.GetMarkAnchorClasses(0x0327, &CharacterTable());
    EXPECT_EQ(r.AnchorClassBase, nullptr);
    EXPECT_EQ(r.AnchorClassMark, nullptr);
    EXPECT_EQ(noCedilla.GetMarkAnchorClasses(0x0301, nullptr).AnchorClassMark, nullptr);  // no table
}

// Python gives, for every code point its Unicode version assigns, the pair the table of
// combining classes names (from unicodedata.category and unicodedata.combining), and
// the ranges it leaves unassigned. The character file may be of a later version; code
// points that version added are left out.
const char* const kPythonMarkClasses = R"(
import sys, unicodedata as u
rows = {1: ('-', 'center'), 202: ('-', 'bottom'), 216: ('-', 'horn'), 220: ('bottom', 'bottom'),
        230: ('top', 'top'), 232: ('-', 'topright')}
out = []
start = None
for cp in range(0x110000):
    c = chr(cp)
    cat = u.category(c)
    if cat == 'Cn':
        if start is None: start = cp
        continue
    if start is not None:
        out.append('U %d %d' % (start, cp - 1)); start = None
    if cat != 'Mn': continue
    base, mark = rows.get(u.combining(c), ('-', '-'))
    if cp == 0x327: base, mark = 'cedilla', 'cedilla'
    if cp == 0x328: mark = 'ogonek'
    if (base, mark) != ('-', '-'): out.append('A %d %s %s' % (cp, base, mark))
if start is not None: out.append('U %d %d' % (start, 0x10FFFF))
print(u.unidata_version)
print('\n'.join(out))
)";

TEST(AnchorClassList, MarkClassesOfEveryNonspacingMarkAgreeWithPythonsUnicodeData)
{
    if (!QFile::exists(kUnicodeData))
        GTEST_SKIP() << "no " << kUnicodeData.toStdString();
    QString output;
    ASSERT_TRUE(RunPython(QString::fromLatin1(kPythonMarkClasses), output)) << output.toStdString();
    const QStringList lines = output.split(QLatin1Char('\n'));
    // The first line is Python's Unicode version and the rows follow, so at least two lines are
    // needed before the indexing below.
    ASSERT_GT(lines.size(), 1);

    std::map<int32_t, std::pair<QString, QString>> expected;
    std::vector<std::pair<int32_t, int32_t>> unassigned;
    // A row is either "A codepoint base mark" or "U first last". Whatever does not start with A is
    // read as a range, so it must have three fields.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("A"))
            expected[f[1].toInt()] = {f[2], f[3]};
        else
            unassigned.emplace_back(f[1].toInt(), f[2].toInt());
    }
    // Guards against a nearly empty answer, with which the comparison would prove little.
    ASSERT_GT(expected.size(), 500u) << "Python " << lines[0].toStdString();

    TAnchorClassList list;
    // These are all the class names the script can print, so no difference can come from a class
    // missing in the list.
    for (const char* name : {"center", "bottom", "cedilla", "ogonek", "horn", "top", "topright"})
        list.CreateClass(QString::fromLatin1(name));
    std::map<int32_t, std::pair<QString, QString>> ours;
    size_t gap = 0;
    for (int32_t cp = 0; cp < 0x110000; ++cp) {
        // The script walks the code points upwards, so the ranges are sorted and do not overlap,
        // and one index moving forward is enough.
        while (gap < unassigned.size() && unassigned[gap].second < cp)
            ++gap;
        if (gap < unassigned.size() && unassigned[gap].first <= cp) {
            // Jumps to the end of the range, and the loop's own increment then steps past it. For
            // a range 10 to 12, cp goes from 10 to 12 and continues at 13.
            cp = unassigned[gap].second;
            continue;
        }
        const TMarkAnchorClasses r = list.GetMarkAnchorClasses(cp, &CharacterTable());
        // The script leaves out pairs with neither class, so they must be left out here too or the
        // sizes would differ.
        if (r.AnchorClassBase || r.AnchorClassMark)
            ours[cp] = {NameOf(r.AnchorClassBase), NameOf(r.AnchorClassMark)};
    }
    // The loop below visits only what Python expects; the sizes reveal code points that have a
    // class here but not there.
    EXPECT_EQ(ours.size(), expected.size()) << "Python's Unicode " << lines[0].toStdString();
    for (const auto& [cp, pair] : expected) {
        const auto it = ours.find(cp);
        // This must stop the test, because the next line dereferences the iterator.
        ASSERT_NE(it, ours.end()) << Qt::hex << cp;
        EXPECT_EQ(it->second, pair) << Qt::hex << cp;
    }
}

// --- records --------------------------------------------------------------------------

TEST(AnchorClassList, CurrentRecordByteForByte)
{
    TAnchorClassList list;
    list.CreateClass(QStringLiteral("top"));
    list.CreateClass(QString::fromUtf8("b\xc3\xa9"));  // "bé"
    TMemoryStream s;
    list.SaveToStreamZX14(s);
    // The count is 32 bits, low byte first. Each name then has a 16-bit length in bytes and its
    // UTF-16 units, both high byte first. "top" is 3 units, so its length is 6.
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("02000000" "0006" "0074006f0070" "0004" "006200e9"));

    s.Seek(0, soBeginning);
    TAnchorClassList read;
    // Loading must replace what the list held. The record stores no ids, so the classes are
    // numbered from 0 in reading order.
    read.CreateClass(QStringLiteral("gone"));
    read.LoadFromStreamZX14(s);
    EXPECT_EQ(Names(read), (QStringList{"top", QString::fromUtf8("b\xc3\xa9")}));
    EXPECT_EQ(Ids(read), (QList<int32_t>{0, 1}));
    EXPECT_EQ(read.EntryExitClass()->Id(), -1);
    EXPECT_EQ(s.Position(), s.Size());

    TAnchorClassList tooLong;
    // 32768 characters take 65536 bytes, one more than the 16-bit length can hold; 32767 take
    // 65534 and fit. The length is checked before anything is written, so a failed save leaves not
    // even the count in the stream.
    tooLong.CreateClass(QString(32768, QLatin1Char('a')));
    TMemoryStream nothing;
    EXPECT_THROW(tooLong.SaveToStreamZX14(nothing), EFieldOverflow);
    EXPECT_EQ(nothing.Size(), 0);
    tooLong.Items(0)->SetName(QString(32767, QLatin1Char('a')));
    tooLong.SaveToStreamZX14(nothing);
    EXPECT_EQ(nothing.Size(), 4 + 2 + 65534);
}

TEST(AnchorClassList, OlderRecordSkipsTheCursiveEntry)
{
    // Three entries: the cursive class ("Cur"), "top", and one with no name.
    TMemoryStream s(QByteArray::fromHex("03000000" "03000000" "430075007200" "03000000" "74006f007000" "00000000"));
    // Here the lengths count characters, not bytes, and lengths and units are low byte first. The
    // count includes the cursive entry, so 3 entries give 2 classes.
    TAnchorClassList list;
    list.CreateClass(QStringLiteral("gone"));
    list.LoadFromStreamZX13(s);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Name(), QStringLiteral("top"));
    EXPECT_TRUE(list.Items(1)->Name().startsWith(QStringLiteral("Anchor_")));  // its generated name
    EXPECT_EQ(Ids(list), (QList<int32_t>{0, 1}));
    // The name "Cur" is read past but not applied to the cursive class.
    EXPECT_EQ(list.EntryExitClass()->Name(), QStringLiteral("Cursive"));
    EXPECT_EQ(s.Position(), s.Size());

    // With a count of 0 there is no cursive entry to skip, and the classes from the previous load
    // are cleared.
    TMemoryStream none(QByteArray::fromHex("00000000"));
    list.LoadFromStreamZX13(none);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AnchorClassList, DamagedRecordsRaise)
{
    // The first count is 2147483647 with nothing behind it. In the second record 6 bytes are
    // promised and 2 follow. In the third the first class is valid with an empty name.
    const char* current[] = {
        "ffffff7f",              // a count no bytes hold
        "01000000" "0006" "0074",  // a name cut short
        "02000000" "0000",       // the second class missing
        "01",                    // the count cut short
    };
    for (const char* hex : current) {
        TMemoryStream s(QByteArray::fromHex(hex));
        TAnchorClassList list;
        EXPECT_THROW(list.LoadFromStreamZX14(s), EReadError) << hex;
    }
    // The first bad length belongs to the cursive entry, so a skipped name is checked as well.
    // Doubled to bytes, it would no longer fit a signed 32-bit number. The second record promises
    // 2 characters, 4 bytes, and holds 2 bytes.
    const char* older[] = {
        "02000000" "ffffff7f",                         // a length no bytes hold
        "02000000" "00000000" "02000000" "7400",       // a name cut short
        "05000000" "00000000",                         // entries missing
    };
    for (const char* hex : older) {
        TMemoryStream s(QByteArray::fromHex(hex));
        TAnchorClassList list;
        EXPECT_THROW(list.LoadFromStreamZX13(s), EReadError) << hex;
    }
}

} // namespace
} // namespace vellumite
