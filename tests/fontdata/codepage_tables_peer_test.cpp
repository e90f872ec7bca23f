/*
 * Decodes all 256 byte values with Python's codecs and checks that the carried code-page tables
 * say the same. One generated Python program prints a line per codec; each line is then matched by
 * position with the table of the same pair in the key list. Both sides are reduced to the same
 * text, byte and code point as hex pairs joined by spaces, so each code page is settled by one
 * string comparison.
 */
#include <gtest/gtest.h>

#include "fontdata/carried_data.h"
#include "fontdata/resource_group_inline.h"
#include "support/python_reference.h"

using namespace vellumite;

// The single-byte tables the build made with glibc iconv agree with Python's own
// codecs, code for code.
TEST(CodePageTablesPeer, SingleByteTablesMatchPythonCodecs) {
    TqzkResourceGroupInline group;
    group.LoadData(CarriedValue("qzkrgiCodepages"));
    const char* const keys[][2] = {
        {"MSWC1250", "cp1250"}, {"MSWC1251", "cp1251"}, {"MSWC1252", "cp1252"}, {"MSWC1253", "cp1253"},
        {"MSWC1254", "cp1254"}, {"MSWC1255", "cp1255"}, {"MSWC1256", "cp1256"}, {"MSWC1257", "cp1257"},
        {"MSWC1258", "cp1258"}, {"MSWC874", "cp874"},   {"OEM", "cp437"},       {"MSWC437", "cp437"},
        {"MSWC737", "cp737"},   {"MSWC775", "cp775"},   {"MSWC850", "cp850"},   {"MSWC852", "cp852"},
        {"MSWC855", "cp855"},   {"MSWC857", "cp857"},   {"MSWC860", "cp860"},   {"MSWC861", "cp861"},
        {"MSWC862", "cp862"},   {"MSWC863", "cp863"},   {"MSWC864", "cp864"},   {"MSWC865", "cp865"},
        {"MSWC866", "cp866"},   {"MSWC869", "cp869"}};
    QString program = QStringLiteral("import codecs\nfor name in [");
    for (const auto& k : keys) program += QStringLiteral("'%1',").arg(QLatin1String(k[1]));
    program += QStringLiteral(
        "]:\n"
        "    rows = []\n"
        "    for b in range(256):\n"
        "        try:\n"
        "            s = bytes([b]).decode(name)\n"
        "        except UnicodeDecodeError:\n"
        "            continue\n"
        "        if len(s) == 1:\n"
        "            rows.append('%04X;%04X' % (b, ord(s)))\n"
        "    print(' '.join(rows))\n");
    QString out;
    ASSERT_TRUE(RunPython(program, out)) << out.toStdString();
    const QStringList expected = out.split(u'\n');
    // Guards the indexing below, and holds only if the output comes without its final newline,
    // since split would otherwise add an empty last string.
    ASSERT_EQ(expected.size(), int(sizeof(keys) / sizeof(keys[0])));
    for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i) {
        TMemoryStream table;
        group.SaveResourceToStream(QString::fromLatin1(keys[i][0]) + ".dat", table);
        QStringList rows;
        // Rows are compared as text, so digit case, zero padding and order count: byte 0x41 must
        // read 0041;0041.
        for (const QByteArray& line : table.Bytes().split('\n'))
            if (!line.isEmpty() && !line.startsWith('#')) rows << QString::fromLatin1(line);
        EXPECT_EQ(rows.join(u' '), expected[static_cast<int>(i)]) << keys[i][0];
    }
}
