// The in-memory ini file: lookups by name without regard to case, order kept, and
// large files read in one pass.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/inifiles.h"

using namespace vellumite;

TEST(MemIniFile, NamesIgnoreCaseAndKeepTheirOrder) {
    TMemIniFile ini;
    // Main comes twice in different case: the second adds its keys to the first, whose spelling
    // and place stay. Likewise B=3 changes the value of b but not its name or position. Ä shows
    // that case is ignored beyond ASCII too.
    ini.LoadFromBytes("[Main]\nb=2\na=1\nB=3\n[Other]\nx=9\n[MAIN]\nc=4\nÄ=5\n");
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"Main", "Other"}));
    QStringList names;
    ini.ReadSection("main", names);
    EXPECT_EQ(names, QStringList({"b", "a", "c", "Ä"}));
    EXPECT_EQ(ini.ReadString("MAIN", "B", ""), "3");  // the later line replaces the value
    EXPECT_EQ(ini.ReadString("main", "ä", ""), "5");
    EXPECT_TRUE(ini.ValueExists("main", "C"));
    EXPECT_FALSE(ini.ValueExists("other", "c"));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("third"));

    // Removing a key from the middle shifts those after it, so lookups of c must still lead to the
    // right line.
    ini.DeleteKey("Main", "A");
    ini.ReadSection("Main", names);
    EXPECT_EQ(names, QStringList({"b", "c", "Ä"}));
    EXPECT_EQ(ini.ReadString("Main", "c", ""), "4");  // later values are still found
    ini.WriteString("main", "NEW", "6");
    ini.EraseSection("other");
    // The erased section starts afresh at the end: x=9 does not return.
    ini.WriteString("Other", "y", "7");
    QStringList lines;
    ini.GetStrings(lines);
    // A blank line follows each section, the last included.
    EXPECT_EQ(lines, QStringList({"[Main]", "b=3", "c=4", "Ä=5", "NEW=6", "", "[Other]", "y=7", ""}));
}

TEST(MemIniFile, ByteOrderMarks) {
    TMemIniFile utf8;
    // The mark must not become part of the first line, nor the carriage return part of the value.
    utf8.LoadFromBytes("\xEF\xBB\xBF[s]\r\nk=v\r\n");
    EXPECT_EQ(utf8.ReadString("s", "k", ""), "v");
    const QString text = "[s]\nk=w\n";
    // FF FE announces UTF-16 with the low byte first, so s is written as 73 00.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    TMemIniFile le;
    le.LoadFromBytes(utf16);
    EXPECT_EQ(le.ReadString("s", "k", ""), "w");
}

// 100,000 keys and 20,000 sections read and are found, each by its own name.
TEST(MemIniFile, ManyKeysAndSections) {
    QByteArray file = "[keys]\n";
    for (int i = 0; i < 100000; ++i) file += "key" + QByteArray::number(i) + "=" + QByteArray::number(i * 3) + "\n";
    for (int i = 0; i < 20000; ++i) file += "[s" + QByteArray::number(i) + "]\nv=" + QByteArray::number(i) + "\n";
    TMemIniFile ini;
    ini.LoadFromBytes(file);
    QStringList names;
    ini.ReadSection("keys", names);
    ASSERT_EQ(names.size(), 100000);
    // A sample of 101 keys, looked up in the other case; key997 must give 2991.
    for (int i = 0; i < 100000; i += 997) EXPECT_EQ(ini.ReadInteger("KEYS", "KEY" + QString::number(i), -1), i * 3);
    QStringList sections;
    ini.ReadSections(sections);
    // The 20,000 numbered sections and keys itself.
    ASSERT_EQ(sections.size(), 20001);
    EXPECT_EQ(ini.ReadInteger("S19999", "v", -1), 19999);
    // Deletes at the front, where every remaining key moves; the last one must still be found,
    // with 99999 * 3 = 299997.
    for (int i = 0; i < 10; ++i) ini.DeleteKey("keys", "key" + QString::number(i));
    ini.ReadSection("keys", names);
    ASSERT_EQ(names.size(), 99990);
    EXPECT_EQ(names.first(), "key10");
    EXPECT_EQ(ini.ReadInteger("keys", "key99999", -1), 299997);
}
