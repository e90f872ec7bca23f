/*
 * Exercises the collection that owns a font's tables and the factory that creates them by tag.
 * Tables are kept sorted by tag, whatever the order of adding, and a second list gives the order
 * in which their data is to be laid out. That second list is built on request from a list of tags,
 * which comes from a text file in a given folder or, without such a file, from a built-in list for
 * the outline kind. The tests add the tables first and build the data order afterwards, as its
 * entries refer to tables by position.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fontdata/table_hinting.h"
#include "fontdata/table_unknown.h"
#include "tables/font_tables.h"
#include "tables/table_factory.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_raw.h"

namespace vellumite {
namespace {

QStringList Tags(const TFontTables& t)
{
    QStringList out;
    for (int i = 0; i < t.Count(); ++i) out << t.Items(i)->TableTag().ToQString();
    return out;
}

// Returns the tags in data order and checks on the way that an entry's index leads back to the
// same table in the tag-sorted list. It uses EXPECT because the ASSERT macros cannot be used in a
// function that returns a value.
QStringList DataOrder(const TFontTables& t)
{
    QStringList out;
    const TPreferredTableOffsetOrder& order = t.PreferredTableOffsetOrder();
    for (int i = 0; i < order.Count(); ++i) {
        out << order.Items(i).FontTable->TableTag().ToQString();
        EXPECT_EQ(t.Items(order.Items(i).OffsetTableIndex), order.Items(i).FontTable);
    }
    return out;
}

void AddAll(TFontTables& t, const QStringList& tags)
{
    for (const QString& tag : tags) t.Add(CreateFontTable(TTag(tag)));
}

TEST(FontTables, SortedByTagAndDuplicatesRefused)
{
    TFontTables t;
    AddAll(t, {"post", "OS/2", "cmap", "CFF "});
    // Sorting goes by character code, so capitals precede small letters: "CFF " and "OS/2" come
    // before "cmap".
    EXPECT_EQ(Tags(t), (QStringList{"CFF ", "OS/2", "cmap", "post"}));
    t.Add(std::make_unique<TTableUnknown>(TTag("name")));
    try {
        t.Add(std::make_unique<TTableUnknown>(TTag("name")));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Table name already exists!");
    }
    // Four tables plus "name": the refused second "name" left the count alone.
    EXPECT_EQ(t.Count(), 5);
    t.Add(std::make_unique<TTableHinting>(TTag("cvt ")));
    // The missing blank makes no difference to the collection: "cvt" clashes with "cvt " here and
    // finds it in the lookup below.
    EXPECT_THROW(t.Add(std::make_unique<TTableUnknown>(TTag("cvt"))), FontException);
    EXPECT_EQ(t.TableByName(TTag("cvt"))->TableTag(), TTag("cvt "));
    EXPECT_EQ(t.TableByName(TTag("zzzz")), nullptr);
    t.DeleteTableByName(TTag("cmap"));
    EXPECT_EQ(t.TableByName(TTag("cmap")), nullptr);
    // Extracting takes the table out of the collection and passes ownership to the caller, unlike
    // DeleteTableByName.
    std::unique_ptr<TFontTable> post = t.ExtractTableByName(TTag("post"));
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(Tags(t), (QStringList{"CFF ", "OS/2", "cvt ", "name"}));
    // Deleting a tag that is not there is accepted silently.
    t.DeleteTableByName(TTag("none"));
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
}

TEST(FontTables, RemoveEmptyTables)
{
    TFontTables t;
    AddAll(t, {"GSUB", "meta", "head", "gasp", "fpgm"});
    // The cast relies on the factory having made a TTableGSUB for this tag. The single byte is
    // what lets the table survive the clean-up.
    static_cast<TTableGSUB*>(t.TableByName(TTag("GSUB")))->Data().WriteBuffer("x", 1);
    t.RemoveEmptyTables();
    // Just "meta" goes. The others stay although nothing was loaded into them, since being empty
    // is decided by the table's own class.
    EXPECT_EQ(Tags(t), (QStringList{"GSUB", "fpgm", "gasp", "head"}));
}

TEST(FontTables, BuiltInDataOrder)
{
    TFontTables t;
    AddAll(t, {"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "cvt ", "fpgm", "prep", "loca", "glyf", "name",
               "post", "GSUB", "GPOS", "GDEF"});
    t.InitialisePreferredTableOffsetOrder(TFontTables::BuiltInTableOffsetOrder(false));
    // The list has 20 entries for 16 tables, so entries without a table are passed over. "cvt "
    // was added before "fpgm" but moves behind "prep".
    EXPECT_EQ(DataOrder(t), (QStringList{"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "fpgm", "prep", "cvt ",
                                         "loca", "glyf", "name", "post", "GDEF", "GPOS", "GSUB"}));
    EXPECT_EQ(TFontTables::BuiltInTableOffsetOrder(false).size(), 20);
    EXPECT_EQ(TFontTables::BuiltInTableOffsetOrder(true).size(), 16);
    EXPECT_EQ(TFontTables::BuiltInTableOffsetOrder(true)[7], "CFF ");
}

TEST(FontTables, OrderFiles)
{
    QTemporaryDir dir;
    // Opening with WriteOnly truncates an earlier file, and the QFile closes at the end of the
    // lambda, so the content is on disk before it is read back.
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    TFontTables t;
    AddAll(t, {"head", "cvt ", "glyf", "loca", "name"});

    // No file: the built-in list of the outline kind.
    EXPECT_EQ(TFontTables::TableOffsetOrder(false, dir.path()), TFontTables::BuiltInTableOffsetOrder(false));
    EXPECT_EQ(TFontTables::TableOffsetOrder(true, dir.path()), TFontTables::BuiltInTableOffsetOrder(true));

    // Mixes what the parser has to cope with: a comment line, both kinds of line ending, a tag
    // without its blank and repeated tags. "cvt" comes back padded, and the repeats stay in the
    // list.
    write("TableOffsetOrder.txt", "; data order\r\nglyf\nloca\ncvt\ncvt \nglyf\n");
    const QStringList lines = TFontTables::TableOffsetOrder(false, dir.path());
    EXPECT_EQ(lines, (QStringList{"glyf", "loca", "cvt ", "cvt ", "glyf"}));
    t.InitialisePreferredTableOffsetOrder(lines);
    // A repeated tag counts at its first place. Tables the file does not name, "head" and "name",
    // follow in tag order.
    EXPECT_EQ(DataOrder(t), (QStringList{"glyf", "loca", "cvt ", "head", "name"}));
    // The CFF file is another one.
    EXPECT_EQ(TFontTables::TableOffsetOrder(true, dir.path()), TFontTables::BuiltInTableOffsetOrder(true));

    write("TableOffsetOrder.txt", "");
    // An empty file is not the same as a missing one: it gives an empty list instead of the
    // built-in one, and the data then follows the tag order.
    EXPECT_TRUE(TFontTables::TableOffsetOrder(false, dir.path()).isEmpty());
    t.InitialisePreferredTableOffsetOrder(TFontTables::TableOffsetOrder(false, dir.path()));
    EXPECT_EQ(DataOrder(t), Tags(t));
}

TEST(TableFactory, ClassesByTag)
{
    // The temporary unique_ptr lives until the end of the full expression, so the pointer is still
    // valid while it is cast and compared.
    EXPECT_NE(dynamic_cast<TTableHead*>(CreateFontTable(TTag("head")).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTableGasp*>(CreateFontTable(TTag("gasp")).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTableHinting*>(CreateFontTable(TTag("prep")).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTableUnknown*>(CreateFontTable(TTag("Head")).get()), nullptr);
    // Without its blank the tag gets the generic class, although the collection treats "cvt" and
    // "cvt " as equal.
    EXPECT_NE(dynamic_cast<TTableUnknown*>(CreateFontTable(TTag("cvt")).get()), nullptr);
}

} // namespace
} // namespace vellumite
