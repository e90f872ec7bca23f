// Kerning class files: the four fields, the sides, character, "$hex" and "@class"
// members, which classes are kept, and the reports with their line numbers in the
// lenient and the strict mode.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "font/kerning_classes.h"
#include "font_test_data.h"
#include "platform/streams.h"
#include "platform/strutils.h"

using namespace vellumite;

namespace {

// Loads kerning class texts against a font of seven characters and compares the classes that
// result. Each class is flattened to one row of text, so that name, side, members and sub-classes
// are checked in a single comparison. The lenient tests expect bad lines or members to be dropped,
// while the strict ones expect an exception and look at what was loaded before it. Further tests
// feed the same text through streams and a file, and the last one exercises the field splitter
// without a font.
class KerningClassFile : public ::testing::Test {
protected:
    void SetUp() override {
        font.Init(false, 0);
        // These are O, C, D, Q, H and the two opening quotes. Z is left out on purpose: the cases
        // use it as the member the font lacks.
        for (const int32_t cp : {0x4F, 0x43, 0x44, 0x51, 0x48, 0x2018, 0x201C}) font.AddCharacterEx(cp);
    }
    void TearDown() override { font.ClearAll(); }

    // Declared before the font, so it is set up earlier and destroyed later than the font.
    vellumite::testing::TFontTestDataScope data;

    // "name: side glyph glyph ... @sub" for every class of the list.
    QStringList Describe(const TFontKerningClasses& aClasses) {
        QStringList rows;
        for (int32_t i = 0; i < aClasses.Count(); ++i) {
            const TFontKerningClass* c = aClasses.Items(i);
            // The side is printed as its number: 0 for both, 1 for left, 2 for right.
            QString row = c->Name() + QStringLiteral(": ") + QString::number(int(c->Direction()));
            for (const TGlyphContainer* g : c->Glyphs()) row += QLatin1Char(' ') + g->Name();
            // Sub-classes come after all glyphs in the row, wherever they stood in the member
            // list.
            for (int32_t j = 0; j < c->SubClasses().Count(); ++j) row += QStringLiteral(" @") + c->SubClasses().Items(j)->Name();
            rows << row;
        }
        return rows;
    }

    TFontContainer font;
};

struct TClassFileCase {
    const char* what;
    const char* text;
    QStringList classes;
};

} // namespace

TEST_F(KerningClassFile, LinesBecomeClasses) {
    // A line needs four fields, so the closing semicolon counts: "x;l;O" has three and is skipped.
    // The text in the fourth field has no effect on the row. A class with one glyph is dropped,
    // yet one with an empty member list is kept.
    const TClassFileCase cases[] = {
        {"a left class of the members the font has", "O;l;O,C,D,Q,Z;\n", {"O: 1 O C D Q"}},
        {"upper-case sides, repeats dropped", "a;R;C O C;x\nb;L;D,Q;\n", {"a: 2 C O", "b: 1 D Q"}},
        {"anything else is both sides", "a;left;C,O;\nb;;C,O;\n", {"a: 0 C O", "b: 0 C O"}},
        {"a blank separates $hex members as a comma does", "quotes;r;$2018 $201C;\n", {"quotes: 2 quoteleft quotedblleft"}},
        {"a class of sub-classes only is kept", "O;l;O,C;\nround;;@O;\n", {"O: 1 O C", "round: 0 @O"}},
        {"one glyph is not a class", "one;l;O;\n", {}},
        {"a first member the font lacks ends the list", "a;l;Z,O,C;\n", {}},
        {"a later member the font lacks is skipped", "a;l;O,Z,C;\n", {"a: 1 O C"}},
        {"an unknown first class ends the list", "a;l;@none,O,C;\n", {}},
        {"words are not members", "a;l;O,word,C;\n", {"a: 1 O C"}},
        {"an empty member list keeps the class", "empty;l;;\n", {"empty: 1"}},
        {"two commas in a row still give the others", "a;l;O,,C;\n", {"a: 1 O C"}},
        {"a quoted field may hold the separator", "\"a;b\";l;O,C;\n", {"a;b: 1 O C"}},
        {"comments, blanks and wrong lines are skipped", "# c\n\n  \t\nx;l;O\nk;l;O,C;\r\n", {"k: 1 O C"}},
        {"an invalid hex member is skipped", "a;l;O,$12G4,C;\n", {"a: 1 O C"}},
        {"no BOM is needed, CR ends lines", "a;l;O,C;\rb;r;D,Q;", {"a: 1 O C", "b: 2 D Q"}},
    };
    for (const auto& c : cases) {
        // A new list for each case, so an "@" member can only find classes from its own text.
        TFontKerningClasses classes(&font);
        classes.LoadFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(Describe(classes), c.classes) << c.what;
    }
}

TEST_F(KerningClassFile, StrictReportsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
        int32_t classesBefore;
    } cases[] = {
        {"# one\n# two\nA;l;O,C;\n\nx;l;O\n", "Line 5 does not contain the right amount of columns (3 found 4 expected)", 1},
        {"a;l;O,,C;\n", "Invalid fileformat! Empty item in members on line 1", 0},
        {"\n\na;l;O,$XYZ;\n", "Invalid unicode value \"$XYZ\" on line 3", 0},
        {"a;b;c;d;e\n", "Line 1 does not contain the right amount of columns (5 found 4 expected)", 0},
    };
    for (const auto& c : cases) {
        TFontKerningClasses classes(&font);
        classes.SetStrict(true);
        try {
            classes.LoadFromText(QString::fromUtf8(c.text));
            // Reached only when nothing was thrown; without it a missing report would go
            // unnoticed.
            ADD_FAILURE() << "no report for " << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(classes.Count(), c.classesBefore) << c.text;
    }
}

TEST_F(KerningClassFile, StreamsAndFilesWithByteOrderMarks) {
    const QString text = QStringLiteral("O;l;O,C;\nq;r;\u2018 $201C;\n");
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Low byte first, to match the FF FE mark: the quote 0x2018 is written as 18 20.
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    // Plain UTF-8, UTF-8 with its mark and UTF-16 must all give the same classes.
    for (const QByteArray& bytes : {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16}) {
        TMemoryStream stream(bytes);
        TFontKerningClasses classes(&font);
        classes.LoadFromStream(stream);
        EXPECT_EQ(Describe(classes), (QStringList{"O: 1 O C", "q: 2 quoteleft quotedblleft"}));
    }

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("classes.txt"));
    {
        // The inner block closes the file before it is loaded by name.
        TFileStream out(file, fmCreate);
        out.WriteBuffer(text.toUtf8());
    }
    TFontKerningClasses classes(&font);
    classes.LoadFromFile(file);
    EXPECT_EQ(classes.Count(), 2);
    TFontKerningClass* found = nullptr;
    EXPECT_TRUE(classes.FindByName(QStringLiteral("q"), found));
    // The lookup hands out the list's own entry, not a copy, and it is case-sensitive, as the
    // search for "Q" shows.
    EXPECT_EQ(found, classes.Items(1));
    EXPECT_FALSE(classes.FindByName(QStringLiteral("Q"), found));
    EXPECT_THROW(classes.LoadFromFile(folder.filePath(QStringLiteral("missing.txt"))), EFOpenError);
    // Classes are not written.
    classes.SaveToFile(file);
    // The file held two classes before, so saving has emptied it. Any check that loads it must
    // come earlier.
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST(DelimitedText, SplitsAsTheRuntimeDoes) {
    // Strict splitting breaks at the delimiter alone and keeps blanks in the fields. Otherwise
    // blanks separate too, and a run of them counts once, so "a, b  c,,d " gives five fields with
    // one empty between the two commas. A delimiter at the end adds an empty last field, but an
    // empty text gives no fields at all. Inside quotes a doubled quote stands for one.
    const struct {
        const char* text;
        char delimiter;
        bool strict;
        std::vector<QString> fields;
    } cases[] = {
        {"a;b;;c;", ';', true, {"a", "b", "", "c", ""}},
        {" a b ;c", ';', true, {" a b ", "c"}},
        {"\"x;y\";z", ';', true, {"x;y", "z"}},
        {"\"say \"\"hi\"\"\";", ';', true, {"say \"hi\"", ""}},
        {"", ';', true, {}},
        {"  a, b  c,,d ", ',', false, {"a", "b", "c", "", "d"}},
        {"\"a b\" c", ',', false, {"a b", "c"}},
        {"a,", ',', false, {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.text), QChar(c.delimiter), c.strict), c.fields) << c.text;
}
