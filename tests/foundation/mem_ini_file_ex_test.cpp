/*
 * Writes to an in-memory ini store and counts the calls of its change handler, then checks the
 * file round trip and the line parser. Single writes are announced one by one, while a BeginUpdate
 * and EndUpdate bracket merges them into one call. Lookups of sections and keys ignore case.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "foundation/ini_file_helpers.h"
#include "foundation/mem_ini_file_ex.h"
#include "sandbox.h"

using namespace vellumite;

TEST(MemIniFileEx, AnnouncesEachWriteOutsideABracket) {
    TMemIniFileEx ini;
    int changes = 0;
    TMemIniFileEx* sender = nullptr;
    ini.SetOnChange([&](TMemIniFileEx* s) {
        ++changes;
        sender = s;
    });
    ini.WriteString("main", "a", "1");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, &ini);
    ini.WriteInteger("main", "b", 2);  // typed writes reach WriteString
    ini.WriteBool("main", "c", true);
    EXPECT_EQ(changes, 3);
    ini.WriteString("temp", "x", "y");  // never announced
    EXPECT_EQ(changes, 3);
    ini.WriteString("Temp", "x", "y");  // the section test is exact
    EXPECT_EQ(changes, 4);
    // Written as "main" and "b", yet found in capitals.
    EXPECT_EQ(ini.ReadInteger("MAIN", "B", 0), 2);
}

TEST(MemIniFileEx, UpdateBracket) {
    TMemIniFileEx ini;
    int changes = 0;
    ini.SetOnChange([&](TMemIniFileEx*) { ++changes; });
    ini.BeginUpdate();
    ini.WriteString("s", "a", "1");
    ini.WriteString("s", "b", "2");
    EXPECT_EQ(changes, 0);
    ini.EndUpdate();
    EXPECT_EQ(changes, 1);
    ini.BeginUpdate();
    ini.WriteString("s", "a", "3");
    ini.WriteString("s", "b", "4");
    // Closes the bracket without a call, so both writes stay silent.
    ini.EndUpdateNoNotify();
    EXPECT_EQ(changes, 1);
    ini.BeginUpdate();
    ini.BeginUpdate();
    ini.EndUpdate();
    EXPECT_EQ(changes, 1);  // still inside the outer bracket
    // The outermost EndUpdate announces even though nothing was written inside these two brackets.
    ini.EndUpdate();
    EXPECT_EQ(changes, 2);
}

TEST(MemIniFileEx, WriteInt64AndFileRoundTrip) {
    TFolderSandbox box;
    const QString file = box.Path("x.ini");
    {
        TMemIniFileEx ini(file);
        int changes = 0;
        ini.SetOnChange([&](TMemIniFileEx*) { ++changes; });
        // 17179869184 is 2^34, so any step through 32 bits would lose it. The helper's writes are
        // announced like the store's own.
        TCustomIniFileHelper::WriteInt64(ini, "memory.physical", "total", 17179869184LL);
        TCustomIniFileHelper::WriteInt64(ini, "memory.physical", "neg", -5);
        EXPECT_EQ(changes, 2);
        ini.UpdateFile();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("total=17179869184"));
    // A second object reads the values, so they must come from the file and not from memory.
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadInt64("memory.physical", "total", 0), 17179869184LL);
    EXPECT_EQ(again.ReadInt64("memory.physical", "neg", 0), -5);
    EXPECT_EQ(again.ReadInteger("memory.physical", "total", 7), 7);  // out of range: default
    EXPECT_TRUE(again.SectionExists("Memory.Physical"));
    EXPECT_TRUE(again.ValueExists("memory.physical", "TOTAL"));
    EXPECT_FALSE(again.ValueExists("memory.physical", "free"));
}

TEST(MemIniFileEx, ParsesLinesAndIgnoresJunk) {
    TMemIniFile ini;
    // "orphan=1" precedes any section and is dropped. "k=v=w" splits at its first equals sign,
    // giving the value "v=w". Blanks around "n" and "5" are trimmed, and "[a]" continues "[A]", so
    // k2 joins k there.
    ini.SetStrings({"orphan=1", "[A]", "k=v=w", "; comment", "=nameless", "garbage", "[b]", "n = 5 ", "[a]", "k2=x"});
    EXPECT_EQ(ini.ReadString("a", "k", ""), "v=w");
    EXPECT_EQ(ini.ReadString("a", "k2", ""), "x");
    EXPECT_EQ(ini.ReadInteger("B", "n", 0), 5);
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
    QStringList sections;
    ini.ReadSections(sections);
    // A section keeps its first spelling and its place, so the later "[a]" adds no entry.
    EXPECT_EQ(sections, QStringList({"A", "b"}));
    ini.DeleteKey("a", "K");
    EXPECT_EQ(ini.ReadString("a", "k", "gone"), "gone");
    ini.EraseSection("B");
    EXPECT_FALSE(ini.SectionExists("b"));
}
