// The glyph names of a font document.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "font/glyph_naming.h"
#include "font_test_data.h"
#include "fontdata/stream_helper.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_kinds.h"
#include "support/python_reference.h"

using namespace vellumite;
using vellumite::testing::TFontTestDataScope;

namespace {

// A font in an open bracket with a default master and no glyphs.
class GlyphNaming : public ::testing::Test {
protected:
    // Opens a bracket that stays open through the whole test and is closed in TearDown. A test
    // that closes it on the way has to open it again to keep the calls paired.
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        font.GlobalMetrics().SetUnitsPerEm(1000);
    }
    void TearDown() override { font.EndUpdate(false); }

    // A negative code point leaves the glyph unmapped; 0 would be a real mapping. The name is set
    // as given, so tests can create duplicates, empty names and names with odd characters.
    TGlyphContainer* Add(const QString& aName, int32_t aCodepoint = -1) {
        TGlyphContainer* glyph = font.AddGlyph();
        glyph->SetName(aName);
        if (aCodepoint >= 0) font.AddCharacter(aCodepoint, glyph->GlyphIndex());
        return glyph;
    }
    // Lists the names in glyph order, so entry i is the name of the glyph at index i.
    QStringList Names() const {
        QStringList names;
        for (TGlyphContainer* g : font) names << g->Name();
        return names;
    }

    TFontTestDataScope data;
    TFontContainer font;
    // Refers to the name object that belongs to the font, so it has to be declared after the font.
    // Members are initialised in the order of their declaration.
    TFontGlyphNames& names = font.GlyphNames();
};

} // namespace

TEST_F(GlyphNaming, FindsGlyphsByTrimmedName) {
    Add("b");
    TGlyphContainer* a = Add("a");
    Add("a");
    TGlyphContainer* found = nullptr;
    // Blanks around the name are ignored, and of the two glyphs called "a" the one with the lower
    // index is found.
    EXPECT_TRUE(names.GlyphByName(" a ", found));
    EXPECT_EQ(found, a);
    // A failed search sets the result to null and does not leave the glyph of the search before in
    // it.
    EXPECT_FALSE(names.GlyphByName("", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(names.GlyphByName("  ", found));
    EXPECT_FALSE(names.GlyphByName("A", found));
    // The second argument is passed over, so the search goes on to the other "a" at index 2.
    EXPECT_TRUE(names.GlyphByNameEx("a", a, found));
    EXPECT_EQ(found, font.Items(2));
    EXPECT_EQ(names.GlyphIndexByName("b"), 0);
    EXPECT_EQ(names.GlyphIndexByName("c"), -1);
}

TEST_F(GlyphNaming, FastSearchSeesTheNamesAtItsOpening) {
    Add("x");
    TGlyphContainer* y = Add("y");
    Add("y");
    // The windows nest: two calls of Begin need two of End, and the first End must leave the index
    // in use.
    names.BeginFastGlyphNameSearch();
    names.BeginFastGlyphNameSearch();
    // The index was built when the window opened, so this rename does not reach it. Until the last
    // End, "y" still leads to glyph 1 and "z" is not found.
    y->SetName("z");
    EXPECT_EQ(names.GlyphIndexByName("y"), 1);  // the first of equal names
    EXPECT_EQ(names.GlyphIndexByName("z"), -1);
    names.EndFastGlyphNameSearch();
    EXPECT_TRUE(names.FastGlyphNameSearch());
    EXPECT_EQ(names.GlyphIndexByName("y"), 1);
    names.EndFastGlyphNameSearch();
    EXPECT_FALSE(names.FastGlyphNameSearch());
    // With the window closed the current names count again: glyph 1 is now "z", so the first "y"
    // is at index 2.
    EXPECT_EQ(names.GlyphIndexByName("y"), 2);
    EXPECT_EQ(names.GlyphIndexByName("z"), 1);
    names.EndFastGlyphNameSearch();  // an extra End does nothing
    EXPECT_FALSE(names.FastGlyphNameSearch());
}

// The font's own lookups go through the same index while a window is open.
TEST_F(GlyphNaming, TheFontsLookupsUseTheNameIndex) {
    Add("x");
    TGlyphContainer* y = Add("y");
    // Opened through the font, the window shows up in the name object too, since both share one
    // state. The font's lookups trim the name as well and return null where nothing is found.
    font.BeginFastGlyphNameSearch();
    EXPECT_TRUE(names.FastGlyphNameSearch());
    y->SetName("z");
    EXPECT_EQ(font.GlyphByName(" y "), y);
    EXPECT_EQ(font.GlyphByName("z"), nullptr);
    font.EndFastGlyphNameSearch();
    EXPECT_FALSE(names.FastGlyphNameSearch());
    EXPECT_EQ(font.GlyphByName("z"), y);
    EXPECT_EQ(font.GlyphByName("y"), nullptr);
    EXPECT_EQ(font.GlyphByName(" "), nullptr);
}

TEST_F(GlyphNaming, UniqueNamesAreNumbered) {
    TGlyphContainer* first = Add("a");
    TGlyphContainer* second = Add("a");
    // The glyph passed in does not count as a holder of its own name, but the first glyph does, so
    // a number is added. The result is only returned; storing it is up to the caller.
    EXPECT_EQ(names.ForceUniqueGlyphName(second, "a"), "a.001");
    EXPECT_EQ(second->Name(), "a");  // the glyph keeps its name
    Add("a.001");
    EXPECT_EQ(names.ForceUniqueGlyphName(second, "a"), "a.002");
    EXPECT_EQ(names.ForceUniqueGlyphName(first, "b"), "b");
    Add("a.005");
    TGlyphContainer* five = Add("a.005");
    // A three-digit ending is counted on from and not extended: "a.005" gives "a.006", not
    // "a.005.001".
    EXPECT_EQ(names.ForceUniqueGlyphName(five, "a.005"), "a.006");
    Add("x.1");
    TGlyphContainer* x = Add("x.1");
    // A one-digit ending is not taken for such a number and stays part of the name, so the new
    // number follows it.
    EXPECT_EQ(names.ForceUniqueGlyphName(x, "x.1"), "x.1.001");
    TGlyphContainer* seventh = Add("");
    ASSERT_EQ(seventh->GlyphIndex(), 7);
    // An empty name is replaced by one made from the glyph's index, which the assertion above pins
    // to 7.
    EXPECT_EQ(names.ForceUniqueGlyphName(seventh, ""), "Glyph.007");
}

TEST_F(GlyphNaming, ValidNamesPreferMappedGlyphs) {
    Add("a b(c)");
    Add("((");
    Add("a");
    Add("a", 0x61);
    // Blanks and brackets are dropped, so "a b(c)" becomes "abc". From "((" nothing is left, and
    // index 1 supplies the name. Of the two glyphs called "a" the mapped one keeps its name
    // although it comes later, and the unmapped one gets ".1".
    names.ForceValidNames();
    EXPECT_EQ(Names(), (QStringList{"abc", "Glyph.001", "a.1", "a"}));
}

// Renames that make names valid change no glyph state the views would hear of, but
// the script cache still learns of the new name.
TEST_F(GlyphNaming, ValidNamesAreStoredWithoutAChangeMark) {
    TGlyphContainer* odd = Add("a b(c)");
    TGlyphContainer* e = Add("whatever", 0xE9);
    // Closing the bracket clears the change marks that Add left by setting names. Without this the
    // checks for gsPropertyChanged below would see those old marks.
    font.EndUpdate(false);
    font.BeginUpdate();
    (void)odd->GetScriptEnum();
    // Confirms the starting state: after the script was read the flag is down, so its rise further
    // on must come from the rename.
    ASSERT_FALSE(odd->NameChanged());
    names.ForceValidNames();
    EXPECT_EQ(odd->Name(), "abc");
    EXPECT_TRUE(odd->NameChanged());
    EXPECT_FALSE(odd->States().Contains(gsPropertyChanged));
    names.ForceValidPostScriptNames(false);
    EXPECT_EQ(e->Name(), "eacute");
    EXPECT_FALSE(e->States().Contains(gsPropertyChanged));
    EXPECT_FALSE(odd->States().Contains(gsPropertyChanged));
    // A name given by hand is still a change.
    odd->SetName("b");
    EXPECT_TRUE(odd->States().Contains(gsPropertyChanged));
}

TEST_F(GlyphNaming, PostScriptNamesOfAnExport) {
    Add(".notdef");
    Add("space", 0x20);
    Add(".notdef");
    Add("whatever", 0xE9);
    Add("A.alt");
    Add("A", 0x41);
    // The mapped glyph called "whatever" takes the name of its code point, and only the glyph at
    // index 0 may stay ".notdef". What the second one is called instead is left open, as long as
    // it is neither empty nor a repeat.
    names.ForceValidPostScriptNames(false);
    const QStringList result = Names();
    EXPECT_EQ(result[0], ".notdef");
    EXPECT_EQ(result[1], "space");
    EXPECT_NE(result[2], ".notdef");
    EXPECT_FALSE(result[2].isEmpty());
    EXPECT_EQ(result[3], "eacute");
    EXPECT_EQ(result[5], "A");
    // A set drops repeats, so equal sizes prove that no two names are the same.
    EXPECT_EQ(QSet<QString>(result.begin(), result.end()).size(), result.size());
}

// The names an export gives mapped glyphs stand for their code points: fontTools'
// Adobe glyph list reader reads every one of DejaVu Sans's characters back.
TEST_F(GlyphNaming, ProductionNamesRoundTripThroughFontTools) {
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.ttLib import TTFont\n"
                                         "print(' '.join('%X' % c for c in sorted(TTFont('") +
                              path + QStringLiteral("').getBestCmap())))\n"),
                          out))
        << out.toStdString();
    Add(".notdef");
    QList<int32_t> codepoints;
    for (const QString& s : out.split(u' ', Qt::SkipEmptyParts)) {
        const int32_t cp = s.toInt(nullptr, 16);
        // Leaves out the control codes and the private use area from U+E000 to U+F8FF. The skip
        // comes before both the list and the glyph are extended, because the loop below pairs the
        // two by position.
        if (cp < 0x20 || (cp >= 0xE000 && cp <= 0xF8FF)) continue;
        codepoints << cp;
        // The glyph has no name of its own, so whatever the export calls it can only come from the
        // code point.
        Add(QString(), cp);
    }
    // Keeps the test from passing on an empty or nearly empty character list, for which Python
    // would report 0 bad names as well.
    ASSERT_GT(codepoints.size(), 3000);
    names.ForceValidPostScriptNames(true);
    QByteArray input;
    // The ".notdef" glyph takes index 0, so code point i belongs to glyph i + 1. Each line holds a
    // name and the code point in hex.
    for (int32_t i = 0; i < codepoints.size(); ++i)
        input += font.Items(i + 1)->Name().toUtf8() + ' ' + QByteArray::number(codepoints[i], 16) + '\n';
    const TPythonRun run = RunPythonProgram(QStringLiteral("import sys\n"
                                                           "from fontTools import agl\n"
                                                           "bad = []\n"
                                                           "for line in sys.stdin:\n"
                                                           "    name, cp = line.split()\n"
                                                           "    if agl.toUnicode(name) != chr(int(cp, 16)):\n"
                                                           "        bad.append(name + ' ' + cp)\n"
                                                           "print(len(bad), ' '.join(bad[:20]))\n"),
                                            {}, input);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    // The program prints the number of mismatches and then up to 20 of them. With none, a blank
    // and a line end follow the 0, hence the trim.
    EXPECT_EQ(QString::fromUtf8(run.Output).trimmed(), "0");
}

TEST_F(GlyphNaming, BasicNamesFromRolesAndCodepoints) {
    Add("");
    TGlyphContainer* null = Add("");
    TGlyphContainer* cr = Add("");
    Add("", 0x41);
    Add("", 0x0D);
    cr->DefaultMetrics()->InitMetrics(0, 500, false);
    // Unmapped glyphs without outlines are named by their place: 0, 1 and 2 have names of their
    // own here. Glyphs 3 and 4 go by their code point instead, so U+000D gives the same name as
    // the role at index 2.
    EXPECT_EQ(names.GenerateGlyphNameBasic(0), ".notdef");
    EXPECT_EQ(names.GenerateGlyphNameBasic(1), ".null");
    EXPECT_EQ(names.GenerateGlyphNameBasic(2), "nonmarkingreturn");
    EXPECT_EQ(names.GenerateGlyphNameBasic(3), "A");
    EXPECT_EQ(names.GenerateGlyphNameBasic(4), "nonmarkingreturn");
    // Outlines take the role names away.
    null->Layers().DefaultMaster()->AddMissingGlyphOutlines(500, 700, 50, 50);
    // Zero metrics leave the outlines as the only reason why glyph 1 has lost its name.
    null->DefaultMetrics()->InitMetrics(0, 0, false);
    EXPECT_EQ(names.GenerateGlyphNameBasic(1), "");
    EXPECT_EQ(names.GenerateGlyphNameBasicCo(1), "");
    EXPECT_EQ(names.GenerateGlyphNameBasicCo(3), "");
}

TEST_F(GlyphNaming, BasicUniqueNamesLetMappedGlyphsClaimFirst) {
    Add("");
    Add("", 0x41);
    Add("A");
    Add("");
    // Glyph 1 claims "A" through U+0041 before the unmapped glyph 2, which already bears that name
    // and has to move to "A.1". The nameless glyph 3 is numbered by its index.
    names.ForceBasicUniqueGlyphNames();
    EXPECT_EQ(Names(), (QStringList{".notdef", "A", "A.1", "glyph3"}));
}

TEST_F(GlyphNaming, CaseOfAName) {
    Add("A", 0x41);
    Add("a", 0x61);
    Add("B", 0x42);
    Add("b", 0x62);
    Add("one", 0x31);
    TGlyphNameExtendedInfo info = names.GetGlyphNameInfo("A");
    EXPECT_EQ(info.GNCase, gncUpper);
    EXPECT_EQ(info.GNOtherCase, "a");
    EXPECT_EQ(info.Members, 1);
    // The name is split at the underscore and its suffix is left alone. Each member is swapped by
    // itself, a to A and B to b, and members of different case make the whole mixed.
    info = names.GetGlyphNameInfo("a_B.sc.alt");
    EXPECT_EQ(info.GNCase, gncMixed);
    EXPECT_EQ(info.GNOtherCase, "A_b.sc.alt");
    EXPECT_EQ(info.Members, 2);
    EXPECT_EQ(info.GlyphName, "a_B.sc.alt");
    // Neither member has a case to swap: "one" stands for a digit and the font has no glyph "x".
    // The other-case name is then the name itself.
    info = names.GetGlyphNameInfo("one_x");
    EXPECT_EQ(info.GNCase, gncUndefined);
    EXPECT_EQ(info.GNOtherCase, "one_x");
    info = names.GetGlyphNameInfo("b_a");
    EXPECT_EQ(info.GNCase, gncLower);
    EXPECT_EQ(info.GNOtherCase, "B_A");
}

TEST_F(GlyphNaming, AutoNamesFollowSubstitutions) {
    Add("");
    Add("Aaa", 0x41);
    Add("a", 0x61);
    TGlyphContainer* variant = Add("(bad name)");
    TGlyphContainer* ligature = Add("");
    Add("f", 0x66);
    Add("i", 0x69);
    // The callback tells for one glyph at a time what it is made from, as source glyphs and a
    // suffix. Glyphs it leaves untouched are named without such help.
    names.OnSuggestedGlyphNameInfo = [&](TGlyphNameData& aData) {
        if (aData.Glyph == variant) {
            // The source is the capital at index 1, yet the result is "a.c2sc": with this suffix
            // the small letter stands in the name. The glyph's old name plays no part.
            aData.AddFromSingle()->Glyphs->Add(font.Items(1));
            aData.SetSuffix("c2sc");
        } else if (aData.Glyph == ligature) {
            // The names of the parts are joined by underscores in the order they are added, then
            // the suffix follows, which gives "f_i.liga".
            TGNDSubst* s = aData.AddFromLigature();
            s->Glyphs->Add(font.Items(5));
            s->Glyphs->Add(font.Items(6));
            aData.SetSuffix("liga");
        }
    };
    names.AutoNameGlyphs();
    EXPECT_EQ(Names(), (QStringList{".notdef", "A", "a", "a.c2sc", "f_i.liga", "f", "i"}));
}

TEST_F(GlyphNaming, AutoNamesFallBackToTheOldNames) {
    Add("");
    Add("nbsp", 0x20);
    Add("keep.me");
    Add("");
    Add("(x)");
    // No callback is set here. A mapping still wins over the old name, so "nbsp" at U+0020 becomes
    // "space". An unmapped glyph keeps a usable name, and a nameless one is numbered by its index.
    names.AutoNameGlyphs();
    const QStringList result = Names();
    EXPECT_EQ(result[0], ".notdef");
    EXPECT_EQ(result[1], "space");
    EXPECT_EQ(result[2], "keep.me");
    EXPECT_EQ(result[3], "glyph3");
    EXPECT_FALSE(result[4].isEmpty());
}

TEST_F(GlyphNaming, NamesAsAStream) {
    Add("a");
    Add(QString::fromUtf8("é"));
    Add("");
    TMemoryStream stream;
    names.SaveGlyphNamesToStream(stream);
    // Each name is a two-byte length, high byte first, followed by its UTF-16 units. The length
    // counts bytes, so the single letter "a" has 0002 in front of 0061. An empty name is just a
    // length of 0.
    EXPECT_EQ(stream.Bytes().toHex(), QByteArray("00020061") + "000200e9" + "0000");
    names.ClearGlyphNames();
    EXPECT_EQ(Names(), (QStringList{"", "", ""}));
    // Saving left the position at the end of the stream, so it has to go back before the names can
    // be read.
    stream.SetPosition(0);
    names.LoadGlyphNamesFromStream(stream);
    EXPECT_EQ(Names(), (QStringList{"a", QString::fromUtf8("é"), ""}));
    // A short stream keeps the names read before.
    TMemoryStream shortStream(QByteArray::fromHex("00020062000400"));
    // The first name is whole: two bytes holding "b". The second announces four bytes but just one
    // follows, so the read throws after glyph 0 was already renamed.
    EXPECT_THROW(names.LoadGlyphNamesFromStream(shortStream), EReadError);
    EXPECT_EQ(Names()[0], "b");
}

TEST_F(GlyphNaming, CodepointNamePairsFile) {
    Add(".notdef");
    Add("space", 0x20);
    Add("uni0041", 0x41);
    Add("eacute", 0xE9);
    Add("private", 0xE000);
    Add("", 0x42);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("pairs.txt");
    names.StoreCodepointGlyphNamePairs(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line is a code point in four hex digits and a name. Left out are the unmapped
    // ".notdef", "uni0041", whose name merely spells its code point, the private use glyph and the
    // nameless one.
    EXPECT_EQ(f.readAll(), QByteArray("0020;space\n00E9;eacute\n"));
}
