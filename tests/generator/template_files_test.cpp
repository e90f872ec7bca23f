/*
 * Checks how font templates are stored, singly as XML and together as a binary collection. ToXml
 * output is compared byte for byte and then read back through the Read helper, while hand-written
 * XML covers input the writer does not produce. The collection tests wrap such XML in records
 * behind an eight-byte header, first in memory streams and then in files under a temporary data
 * folder. Some tests change state shared by the whole process (the value format, the locales,
 * XDG_DATA_HOME) and put it back at the end, so tests in one process must not run at the same
 * time.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>

#include "fontdata/character_selection.h"
#include "foundation/value_format.h"
#include "generator/font_template.h"

namespace vellumite {
namespace {

// The three bytes that ToXml output starts with. Read takes text with or without them, as the
// hand-written inputs below have none.
QByteArray Utf8Bom()
{
    return QByteArray("\xEF\xBB\xBF", 3);
}

// Builds the expected file from its lines: the byte order mark once, then CR LF after each line,
// the last one included. A missing line break after the closing tag would therefore fail the
// comparison.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out = Utf8Bom();
    for (const char* l : lines) out += QByteArray(l) + "\r\n";
    return out;
}

// The program-wide code-point format decides how the character list is written; the
// tests fix it and put it back.
class HexFormatGuard {
public:
    // The old format is fetched in the initializer, before the body replaces it; the other way
    // round the guard would save its own setting.
    HexFormatGuard() : fOld(GetValueFormat()) { SetValueFormat(vfHexDollar); }
    // Runs also when a fatal assertion leaves the test early, so the changed format does not reach
    // the next test.
    ~HexFormatGuard() { SetValueFormat(fOld); }

private:
    TValueFormat fOld;
};

// Loads into a fresh template, so elements absent from the bytes show their default values. An
// exception from LoadFromStream passes through to the caller, which ReaderErrors relies on, and
// the unique_ptr frees the half-read template.
std::unique_ptr<TFontTemplate> Read(const QByteArray& bytes)
{
    auto t = std::make_unique<TFontTemplate>();
    TMemoryStream stream(bytes);
    t->LoadFromStream(stream);
    return t;
}

TEST(TemplateFile, ExactBytesWithEverything)
{
    HexFormatGuard hex;
    TFontTemplate t;
    t.SetName(QStringLiteral("A<b>&\"c'"));
    t.TableColumns = 8;
    t.TableRows = 7;
    // Three characters from the range and one single, four in all. Under the guard's format the
    // list is written as the same text.
    t.Characters->AssignCharactersEx(QStringLiteral("$41-$43, $20AC"));
    // 0x5E is not in the character list above, so the signature elements are written;
    // SignatureCodePointDigits shows the opposite case.
    t.SignatureCodepoint = 0x5E;
    // 30 comes out as 8, equal to the eight columns set above.
    t.FSignatureColSpan = 30;  // written clamped
    t.SignatureOnFirstPage = false;
    t.IsSymbol = true;
    // With this flag off all four range elements appear, even the third, which is never set here
    // and is written as $00000000. The default template below has neither flag nor ranges in its
    // output.
    t.AutoCalcUnicodeRanges = false;
    t.ulUnicodeRange1 = 0x80000007u;
    t.ulUnicodeRange2 = 10;
    t.ulUnicodeRange4 = 0xFFFFFFFFu;
    t.AutoCalcCodePageRanges = false;
    t.ulCodePageRange1 = 0x80000000u;
    t.CellCaptionPosition = 1;
    t.CellRatioCaption = 7.0;
    // Has to be checked before ToXml, because writing raises the version of the object itself from
    // 1 to 2.
    EXPECT_EQ(t.Version, 1);
    const QByteArray expected = Lines({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<DATA>",
        "  <Template>",
        "      <Version>2</Version>",
        "      <Name>A&lt;b&gt;&amp;&quot;c&apos;</Name>",
        "      <Columns>8</Columns>",
        "      <Rows>7</Rows>",
        "      <Characters>$41-$43, $20AC</Characters>",
        "      <SignatureCodepoint>$5E</SignatureCodepoint>",
        "      <SignatureOnFirstPage>FALSE</SignatureOnFirstPage>",
        "      <SignatureColSpan>8</SignatureColSpan>",
        "      <IsSymbol>TRUE</IsSymbol>",
        "      <AutoCalcUnicodeRanges>FALSE</AutoCalcUnicodeRanges>",
        "      <UnicodeRange1>$80000007</UnicodeRange1>",
        "      <UnicodeRange2>$0000000A</UnicodeRange2>",
        "      <UnicodeRange3>$00000000</UnicodeRange3>",
        "      <UnicodeRange4>$FFFFFFFF</UnicodeRange4>",
        "      <AutoCalcCodePageRanges>FALSE</AutoCalcCodePageRanges>",
        "      <CodePageRange1>$80000000</CodePageRange1>",
        "      <CodePageRange2>$00000000</CodePageRange2>",
        "      <PageRatioTopHeader>1</PageRatioTopHeader>",
        "      <PageRatioHeaderBottom>15</PageRatioHeaderBottom>",
        "      <CellCaptionPosition>1</CellCaptionPosition>",
        "      <CellRatioCaption>7.00000</CellRatioCaption>",
        "      <CellRatioHeaderAscender>24</CellRatioHeaderAscender>",
        "      <CellRatioAscenderxHeight>12</CellRatioAscenderxHeight>",
        "      <CellRatioxHeightBaseline>20</CellRatioxHeightBaseline>",
        "      <CellRatioBaselineDescender>14</CellRatioBaselineDescender>",
        "      <CellRatioDescenderBottom>10</CellRatioDescenderBottom>",
        "  </Template>",
        "</DATA>",
    });
    EXPECT_EQ(t.ToXml(), expected);
    EXPECT_EQ(t.Version, 2);

    // It reads back to the same template.
    auto back = Read(expected);
    EXPECT_EQ(back->Name(), t.Name());
    // Writing the reloaded template again compares each stored element in one step, so a field
    // lost in reading shows up here.
    EXPECT_EQ(back->ToXml(), expected);
    EXPECT_EQ(back->ulUnicodeRange4, 0xFFFFFFFFu);
    // The clamped value is what was stored, so the original 30 does not come back.
    EXPECT_EQ(back->FSignatureColSpan, 8);
}

TEST(TemplateFile, DefaultTemplateOmitsOptionalElements)
{
    HexFormatGuard hex;
    TFontTemplate t;
    t.SetName(QStringLiteral("Plain"));
    // Signature, symbol flag and both range groups are left out while they hold their defaults.
    // Characters is written even when empty, as an opening and a closing tag.
    const QByteArray expected = Lines({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<DATA>",
        "  <Template>",
        "      <Version>2</Version>",
        "      <Name>Plain</Name>",
        "      <Columns>10</Columns>",
        "      <Rows>11</Rows>",
        "      <Characters></Characters>",
        "      <PageRatioTopHeader>1</PageRatioTopHeader>",
        "      <PageRatioHeaderBottom>15</PageRatioHeaderBottom>",
        "      <CellCaptionPosition>0</CellCaptionPosition>",
        "      <CellRatioCaption>20.00000</CellRatioCaption>",
        "      <CellRatioHeaderAscender>24</CellRatioHeaderAscender>",
        "      <CellRatioAscenderxHeight>12</CellRatioAscenderxHeight>",
        "      <CellRatioxHeightBaseline>20</CellRatioxHeightBaseline>",
        "      <CellRatioBaselineDescender>14</CellRatioBaselineDescender>",
        "      <CellRatioDescenderBottom>10</CellRatioDescenderBottom>",
        "  </Template>",
        "</DATA>",
    });
    EXPECT_EQ(t.ToXml(), expected);
}

TEST(TemplateFile, SignatureCodePointDigits)
{
    // At least two digits up to $FF, at least four from $0100, and as many as needed above $FFFF:
    // 0x100 gets a leading zero, 0x1F600 takes five digits.
    const struct {
        int64_t codepoint;
        const char* text;
    } cases[] = {{0x5E, "$5E"}, {0x05, "$05"}, {0xFF, "$FF"}, {0x100, "$0100"}, {0xF05E, "$F05E"}, {0x1F600, "$1F600"}};
    for (const auto& c : cases) {
        TFontTemplate t;
        t.SignatureCodepoint = c.codepoint;
        const QByteArray xml = t.ToXml();
        EXPECT_TRUE(xml.contains(QByteArray("<SignatureCodepoint>") + c.text + "</SignatureCodepoint>")) << c.text;
        EXPECT_EQ(Read(xml)->SignatureCodepoint, c.codepoint);
    }
    // A signature among the characters writes no signature element.
    TFontTemplate t;
    // 94 is 0x5E, the same code point as the signature set next.
    t.Characters->Add(94);
    t.SignatureCodepoint = 94;
    // The bare word covers SignatureCodepoint, SignatureOnFirstPage and SignatureColSpan at once,
    // since all three names begin with it.
    EXPECT_FALSE(t.ToXml().contains("Signature"));
}

TEST(TemplateFile, DecimalPointUnderAnyLocale)
{
    // A null second argument only asks for the current locale. The text is copied in the next line
    // because a later setlocale call may overwrite the buffer it points to.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Falls back to another name for the number format alone. If neither locale is installed both
    // calls leave the C locale as it was, and just Qt's locale below is German.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "de_DE");
    // Qt keeps its own default locale apart from the C library's, so both are switched to one with
    // a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German));
    TFontTemplate t;
    t.CellRatioCaption = 7.0;
    EXPECT_TRUE(t.ToXml().contains("<CellRatioCaption>7.00000</CellRatioCaption>"));
    t.CellRatioCaption = 12.345678;
    EXPECT_TRUE(t.ToXml().contains("<CellRatioCaption>12.34568</CellRatioCaption>"));
    // The value read is the one rounded to five decimals, not the 12.345678 that was set.
    EXPECT_DOUBLE_EQ(Read(t.ToXml())->CellRatioCaption, 12.34568);
    // The checks above are non-fatal, so a failed comparison still reaches the two lines that
    // reset the locales.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(TemplateFile, XmllintAccepts)
{
    // The shell returns a non-zero code when it finds no xmllint, and execute returns a negative
    // one when the shell itself cannot start; both skip the test.
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xmllint >/dev/null")}) != 0)
        GTEST_SKIP() << "xmllint missing";
    QTemporaryDir dir;
    TFontTemplates list;
    list.AddBuiltInTemplates();
    // Adds what the built-in templates may not hold: the markup characters that need escaping,
    // letters outside ASCII and a code point above 16 bits.
    TFontTemplate odd;
    odd.SetName(QStringLiteral("<&>\"' \u00E9\u4E2D"));
    odd.SignatureCodepoint = 0x1F600;
    // Runs one turn past the end of the list on purpose. With four built-in templates, i = 0 to 3
    // takes those and i = 4 takes the odd one.
    for (int32_t i = 0; i <= list.Count(); ++i) {
        TFontTemplate* t = i < list.Count() ? list.GetItem(i) : &odd;
        const QString path = dir.filePath(QStringLiteral("t%1.xml").arg(i));
        t->SaveToFile(path);
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        // The exit code means something only after the process has ended, hence a fatal check with
        // a limit of 30 seconds.
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        TFontTemplate back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.Name(), t->Name());
        EXPECT_EQ(back.Characters->Count(), t->Characters->Count());
    }
}

TEST(TemplateFile, ReaderAcceptsAnyCaseEntitiesAndLineBreaks)
{
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n"
        "<data><!-- a comment -->\n"
        "  <TEMPLATE>\n"
        "    <version>2</version>\n"
        "    <NAME>a&amp;b&#x41;&lt;<![CDATA[<c>]]></NAME>\n"
        "    <columns>$A</columns><rows>+5</rows>\n"
        "    <characters>65-67,$20AC</characters>\n"
        "    <signaturecodepoint>$F05E</signaturecodepoint>\n"
        "    <SignatureOnFirstPage>false</SignatureOnFirstPage>\n"
        "    <isSymbol>True</isSymbol>\n"
        "    <unicoderange1>4294967303</unicoderange1>\n"  // 2^32 + 7: low 32 bits kept
        "    <PageHeader>whatever</PageHeader><CellHeader/>\n"
        "    <cellratiocaption> 12.5 </cellratiocaption>\n"
        "  </TEMPLATE>\n"
        "</data>\n";
    auto t = Read(xml);
    // PageHeader and CellHeader in the input are accepted and ignored, whereas a name the reader
    // does not know is an error, as ReaderErrors shows.
    EXPECT_EQ(t->Version, 2);
    // Pieces of one value are joined: "a", the entity &, "b", the character reference 0x41 for A,
    // the entity <, and the CDATA section <c> taken literally.
    EXPECT_EQ(t->Name(), QStringLiteral("a&bA<<c>"));
    // Integers may be written in hexadecimal with a dollar sign ($A is 10) or with a plus sign, as
    // the rows are.
    EXPECT_EQ(t->TableColumns, 10);
    EXPECT_EQ(t->TableRows, 5);
    // 65-67 gives three characters and $20AC the fourth; decimal and hexadecimal can be mixed in
    // one list, with or without a blank after the comma.
    EXPECT_EQ(t->Characters->Count(), 4);
    EXPECT_EQ(t->SignatureCodepoint, 0xF05E);
    EXPECT_FALSE(t->SignatureOnFirstPage);
    EXPECT_TRUE(t->IsSymbol);
    EXPECT_EQ(t->ulUnicodeRange1, 7u);
    // Blanks around the number are ignored.
    EXPECT_DOUBLE_EQ(t->CellRatioCaption, 12.5);

    // "Data" and "DATA" both work; an LF inside a value becomes CR LF.
    auto u = Read("<Data><Template><Version>2</Version><Name>x\ny</Name></Template></Data>");
    EXPECT_EQ(u->Name(), QStringLiteral("x\r\ny"));
    // Elements outside "Data" and "Template" are skipped.
    auto v = Read("<Other><Template><Name>x</Name></Template></Other>");
    EXPECT_EQ(v->Name(), QString());
}

// A template without a Version element, or with version 1, gets its caption from
// CellRatioTopHeader as a percentage of the whole cell height. The 80 in the first case is the sum
// of the five default cell ratios, 24 + 12 + 20 + 14 + 10.
TEST(TemplateFile, FirstGenerationCaption)
{
    auto t = Read("<DATA><Template><CellRatioTopHeader>20</CellRatioTopHeader></Template></DATA>");
    EXPECT_EQ(t->Version, 1);
    EXPECT_EQ(t->CellCaptionPosition, 0);
    EXPECT_DOUBLE_EQ(t->CellRatioCaption, 20.0);  // 20 / (80 + 20) x 100
    auto u = Read("<DATA><Template><CellRatioTopHeader>0</CellRatioTopHeader><CellRatioCaption>9</CellRatioCaption>"
                  "<CellCaptionPosition>2</CellCaptionPosition></Template></DATA>");
    // In the first generation the derived values win: the explicit position 2 and ratio 9 are
    // replaced by 0 and 0 / (80 + 0).
    EXPECT_EQ(u->CellCaptionPosition, 0);
    EXPECT_DOUBLE_EQ(u->CellRatioCaption, 0.0);
    auto w = Read("<DATA><Template><Version>1</Version><CellRatioTopHeader>40</CellRatioTopHeader>"
                  "<CellRatioDescenderBottom>0</CellRatioDescenderBottom></Template></DATA>");
    // The descender ratio of 0 lowers the sum from 80 to 70. It stands after CellRatioTopHeader in
    // the input, so the conversion has to wait until the whole template is read.
    EXPECT_DOUBLE_EQ(w->CellRatioCaption, 40.0 / (70 + 40) * 100);
    // The second generation keeps its own caption.
    auto v = Read("<DATA><Template><Version>2</Version><CellRatioTopHeader>20</CellRatioTopHeader>"
                  "<CellRatioCaption>9</CellRatioCaption></Template></DATA>");
    EXPECT_DOUBLE_EQ(v->CellRatioCaption, 9.0);
}

TEST(TemplateFile, ReaderErrors)
{
    // Unknown names are quoted in the spelling of the input. Numbers that do not fit, a decimal
    // comma, nan, an open range, broken XML and document type declarations must all raise an error
    // instead of leaving a default in place.
    const struct {
        const char* xml;
        const char* message;  // empty: any message
    } cases[] = {
        {"<DATA><Template><Colour>1</Colour></Template></DATA>", "Unknown attribute <Colour>."},
        {"<DATA><Template><name>a</name><ROWS>5</ROWS><bogus/></Template></DATA>", "Unknown attribute <bogus>."},
        {"<DATA><Template><Rows>five</Rows></Template></DATA>", "'five' is not a valid integer value"},
        {"<DATA><Template><Rows>99999999999</Rows></Template></DATA>", "'99999999999' is not a valid integer value"},
        {"<DATA><Template><CellRatioCaption>1,5</CellRatioCaption></Template></DATA>", ""},
        {"<DATA><Template><CellRatioCaption>nan</CellRatioCaption></Template></DATA>", ""},
        {"<DATA><Template><Characters>65-</Characters></Template></DATA>", ""},
        {"<DATA><Template><Characters>0-1114111, 0-10</Characters></Template></DATA>", "Too many characters"},
        {"<DATA><Template><Name>a</Template></DATA>", ""},
        {"<DATA><Template><Name>&foo;</Name></Template></DATA>", ""},
        {"<?xml version=\"1.0\"?><!DOCTYPE DATA [<!ENTITY e \"x\">]><DATA><Template><Name>&e;</Name></Template></DATA>", ""},
        {"<?xml version=\"1.0\"?><!DOCTYPE DATA SYSTEM \"file:///etc/passwd\"><DATA></DATA>", ""},
    };
    for (const auto& c : cases) {
        try {
            Read(c.xml);
            // Reached only when Read returned normally, which means that bad input was accepted.
            ADD_FAILURE() << "no error for " << c.xml;
        } catch (const Exception& e) {
            // Compares just the start of the message, so the table can leave out the rest of the
            // wording.
            EXPECT_TRUE(e.Message().startsWith(QString::fromLatin1(c.message))) << e.Message().toStdString();
        }
    }
    // The template keeps what was read before the failure.
    TFontTemplate t;
    TMemoryStream stream(QByteArray("<DATA><Template><Rows>5</Rows><Columns>x</Columns></Template></DATA>"));
    EXPECT_THROW(t.LoadFromStream(stream), Exception);
    // Rows stands before the bad Columns value. Finding 5 and not the default 11 shows that a
    // failed load is not rolled back.
    EXPECT_EQ(t.TableRows, 5);
}

TEST(TemplateFile, GridSizesFromFilesAreClamped)
{
    // Sizes are held between 2 and 25 without an error. $80000000 is taken as a negative 32-bit
    // number and ends at 2, while 2147483647, the largest value that fits, ends at 25; a number
    // beyond that throws, as in ReaderErrors.
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {{"1", 2}, {"2", 2}, {"25", 25}, {"26", 25}, {"-5", 2}, {"2147483647", 25}, {"$80000000", 2}};
    for (const auto& c : cases) {
        auto t = Read(QByteArray("<DATA><Template><Columns>") + c.value + "</Columns><Rows>" + c.value +
                      "</Rows></Template></DATA>");
        EXPECT_EQ(t->TableColumns, c.expected) << c.value;
        EXPECT_EQ(t->TableRows, c.expected) << c.value;
    }
}

TEST(TemplateFile, AssignGoesThroughTheStoredForm)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    TFontTemplate copy;
    // The built-in source is read-only, so the flag differs between the two before the copy.
    copy.ReadOnly = false;
    copy.CellRatioTopHeader_Old = 7;
    copy.Assign(*list.GetItem(3));
    // ReadOnly is not one of the stored elements, so the copy keeps its own flag.
    EXPECT_FALSE(copy.ReadOnly);
    EXPECT_EQ(copy.Version, 2);
    EXPECT_EQ(list.GetItem(3)->Version, 2);
    EXPECT_EQ(copy.Name(), QStringLiteral("Symbol or Dingbat"));
    EXPECT_EQ(copy.Characters->Count(), 221);
    EXPECT_EQ(copy.SignatureCodepoint, 0xF05E);
    EXPECT_EQ(copy.NumPages(), 4);
}

// ---------------------------------------------------------------------------
// The built-in templates and the collection file.

TEST(BuiltInTemplates, FourInOrder)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    ASSERT_EQ(list.Count(), 4);
    // The page counts follow from the grid. Ten by eleven gives 110 cells, of which the signature
    // takes 4, so 106 characters fill page 1 and 106 + 110 = 216 fill two pages. Two by nine holds
    // 18 without a signature. Eight by seven gives 56 cells, and 4 x 56 - 3 signature cells = 221.
    const struct {
        const char* name;
        int32_t cols, rows, characters, pages;
        bool signature;
    } expected[] = {
        {"Basic and Extended Characters", 10, 11, 216, 2, true},
        {"Basic Character Set", 10, 11, 106, 1, true},
        {"Signatures", 2, 9, 18, 1, false},
        {"Symbol or Dingbat", 8, 7, 221, 4, true},
    };
    for (int32_t i = 0; i < 4; ++i) {
        const TFontTemplate* t = list.GetItem(i);
        EXPECT_EQ(t->Name(), QString::fromLatin1(expected[i].name));
        EXPECT_TRUE(t->ReadOnly);
        EXPECT_EQ(t->TableColumns, expected[i].cols);
        EXPECT_EQ(t->TableRows, expected[i].rows);
        EXPECT_EQ(t->Characters->Count(), expected[i].characters) << i;
        EXPECT_EQ(t->NumPages(), expected[i].pages) << i;
        EXPECT_EQ(t->Signature(), expected[i].signature) << i;
    }
    const TFontTemplate* basic = list.GetItem(0);
    EXPECT_EQ(basic->Characters->Items(0), 0x41);
    // Index 215 is the last of the 216 characters, as 105 is the last of the 106 in the second
    // template.
    EXPECT_EQ(basic->Characters->Items(215), 0xB2);
    EXPECT_EQ(basic->ulUnicodeRange1, 0x80000007u);
    EXPECT_EQ(list.GetItem(1)->ulUnicodeRange1, 0x80000003u);
    EXPECT_EQ(list.GetItem(1)->Characters->Items(105), 0x2021);
    const TFontTemplate* sig = list.GetItem(2);
    EXPECT_EQ(sig->CellCaptionPosition, 1);
    EXPECT_EQ(sig->CellRatioCaption, 7.0);
    EXPECT_EQ(sig->CellRatioxHeightBaseline, 50);
    EXPECT_EQ(sig->CellRatioBaselineDescender, 18);
    const TFontTemplate* sym = list.GetItem(3);
    EXPECT_TRUE(sym->IsSymbol);
    EXPECT_FALSE(sym->SignatureOnFirstPage);
    EXPECT_EQ(sym->SignatureColSpan(), 3);
    EXPECT_EQ(sym->ulCodePageRange1, 0x80000000u);
    // 0xF05E is this template's signature code point. It has to stay out of the list, because a
    // signature among the characters is not written as one.
    EXPECT_EQ(sym->Characters->IndexOf(0xF05E), -1);
    EXPECT_EQ(sym->Characters->IndexOf(0xF07F), -1);
    // Signature on the last page: the last three cells of page 4.
    EXPECT_EQ(sym->PartOfSignature(4, 5, 6), 0);
    // Pages count from 1, columns and rows from 0. In the grid of eight by seven, column 5 of row
    // 6 begins the last three cells: on page 4 it is part 0 of the signature, on page 1 it is an
    // ordinary cell and gives -1.
    EXPECT_EQ(sym->PartOfSignature(1, 5, 6), -1);
    // The first page of the first template holds 106 characters, page 2 goes on.
    EXPECT_EQ(basic->CellCodePoint(2, 0, 0), basic->Characters->Items(106));
}

// Read-only templates are not stored, so the built-in ones leave just the header, whose last four
// bytes are the number of records.
TEST(TemplateCollection, AllBuiltInIsEightBytes)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    TMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), QByteArray::fromHex("0001000000000000"));
}

TEST(TemplateCollection, RoundTrip)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<TFontTemplate>();
        t->SetName(QStringLiteral("User %1").arg(i));
        // A different column count for each template makes a mix-up of records visible after
        // loading.
        t->TableColumns = 5 + i;
        t->Characters->AssignCharactersEx(QStringLiteral("65-70"));
        list.Add(std::move(t));
    }
    TMemoryStream stream;
    list.SaveToStream(stream);
    const QByteArray bytes = stream.Bytes();
    // The same header as for the built-in templates alone, now with three records.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0001000000000003"));
    // Indexes 0 to 3 are the built-in templates, so 4 is the first one that is stored.
    const QByteArray first = list.GetItem(4)->ToXml();
    // The length stands in four bytes after the header, highest byte first. The casts to uint8_t
    // matter because a plain char may be signed, and a byte above 0x7F would then fill the upper
    // bits with ones.
    const uint32_t len = (uint8_t(bytes[8]) << 24) | (uint8_t(bytes[9]) << 16) | (uint8_t(bytes[10]) << 8) | uint8_t(bytes[11]);
    EXPECT_EQ(int(len), first.size());
    EXPECT_EQ(bytes.mid(12, len), first);

    TFontTemplates back;
    // Saving left the position at the end of the stream; loading has to start at the header again.
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    // Loading supplies the four built-in templates itself and puts the three stored ones after
    // them.
    ASSERT_EQ(back.Count(), 7);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(back.GetItem(i)->ReadOnly);
    for (int i = 0; i < 3; ++i) {
        const TFontTemplate* t = back.GetItem(4 + i);
        EXPECT_FALSE(t->ReadOnly);
        EXPECT_EQ(t->Name(), QStringLiteral("User %1").arg(i));
        EXPECT_EQ(t->TableColumns, 5 + i);
        EXPECT_EQ(t->Version, 2);
    }

    // Assign keeps the flags of the source.
    TFontTemplates copy;
    // Index 5 is "User 1". Assign goes through the stored form, so marking it read-only drops it
    // from the copy.
    list.GetItem(5)->ReadOnly = true;
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 6);  // the read-only user template is not stored
    // "User 2" moves up from index 6 to 5 because the one before it was dropped.
    EXPECT_EQ(copy.GetItem(5)->Name(), QStringLiteral("User 2"));
}

TEST(TemplateCollection, HeaderVariantsGiveBuiltInsOnly)
{
    // Another leading value, a count of zero, a count with all bits set, and data that ends inside
    // the header or is empty are all treated as a collection without records, not as an error.
    const char* headers[] = {"0002000000000001", "0001000000000000", "00010000ffffffff", "000100", "", "0001"};
    for (const char* h : headers) {
        TFontTemplates list;
        TMemoryStream stream(QByteArray::fromHex(h));
        EXPECT_NO_THROW(list.LoadFromStream(stream)) << h;
        EXPECT_EQ(list.Count(), 4) << h;
    }
}

TEST(TemplateCollection, DamagedRecordsFail)
{
    TFontTemplate t;
    const QByteArray record = t.ToXml();
    // Encodes a length as the writer does, four bytes with the highest first, so the cases can
    // carry any length they need.
    auto be = [](uint32_t v) {
        QByteArray b(4, 0);
        b[0] = char(v >> 24), b[1] = char(v >> 16), b[2] = char(v >> 8), b[3] = char(v);
        return b;
    };
    // Promises two records. Each case below breaks that promise or damages a record.
    const QByteArray header = QByteArray::fromHex("0001000000000002");
    // In the last case the first record lacks its final CR LF but keeps its full length, so it
    // swallows two zero bytes of the next length. What follows would then be read as the length
    // 0x00046162 with two bytes left, so loading fails at one record or the other.
    const QByteArray cases[] = {
        header,                                                        // no record at all
        header + be(record.size()) + record,                           // one record missing
        header + be(record.size()) + record + be(0),                   // zero length
        header + be(record.size()) + record + be(0x80000000u),         // negative length
        header + be(record.size()) + record + be(record.size() + 1) + record,  // one byte short
        header + be(0x7FFFFFFFu) + record,                             // huge length, nothing allocated
        header + be(record.size()) + record.left(record.size() - 2) + be(4) + "abcd",
    };
    int i = 0;
    for (const QByteArray& bytes : cases) {
        TFontTemplates list;
        TMemoryStream stream(bytes);
        EXPECT_THROW(list.LoadFromStream(stream), Exception) << i;
        // The built-in templates must survive the failure. More than four are allowed, since an
        // intact first record may already have been added.
        EXPECT_GE(list.Count(), 4) << i;
        ++i;
    }
}

// Gives each test its own empty data folder, so the collection of the user who runs the tests is
// neither read nor overwritten.
class CollectionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fHome.isValid());
        fOldData = qgetenv("XDG_DATA_HOME");
        // Has to come before CollectionFolder is called, which derives its path from this
        // variable.
        qputenv("XDG_DATA_HOME", fHome.path().toUtf8());
        fFolder = TFontTemplates::CollectionFolder();
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", fOldData); }
    QString Path(const QString& name) const { return fFolder + QLatin1Char('/') + name; }
    // Returns void because the fatal assertion needs it; a failure there leaves only this helper,
    // not the test. The file is closed when f goes out of scope, so the bytes are written before
    // the caller loads them.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so callers compare with content
    // that is not empty.
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir fHome;
    QByteArray fOldData;
    QString fFolder;
};

TEST_F(CollectionFileTest, FolderInsideTheDataFolder)
{
    EXPECT_EQ(fFolder, fHome.path() + QStringLiteral("/Vellumite"));
    // The test creates no folder itself, so the call in SetUp must have made it. Write depends on
    // that.
    EXPECT_TRUE(QDir(fFolder).exists());
}

TEST_F(CollectionFileTest, MissingFileWritesTheBuiltIns)
{
    TFontTemplates list;
    // A missing file is a normal first start: the result says so, the list is filled with the
    // built-in templates, and the same call writes the file checked below.
    EXPECT_EQ(list.LoadFromFile(), TTemplatesLoadResult::lrMissing);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("templates3.dat"))), QByteArray::fromHex("0001000000000000"));
}

TEST_F(CollectionFileTest, SaveAndLoad)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    auto t = std::make_unique<TFontTemplate>();
    t->SetName(QStringLiteral("Mine"));
    list.Add(std::move(t));
    list.SaveToFile();
    TFontTemplates back;
    EXPECT_EQ(back.LoadFromFile(), TTemplatesLoadResult::lrLoaded);
    // Four built-in templates plus the one that was stored.
    ASSERT_EQ(back.Count(), 5);
    EXPECT_EQ(back.GetItem(4)->Name(), QStringLiteral("Mine"));
}

TEST_F(CollectionFileTest, OldFileNameIsReadWhenTheNewOneIsMissing)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    auto t = std::make_unique<TFontTemplate>();
    t->SetName(QStringLiteral("Old"));
    list.Add(std::move(t));
    TMemoryStream stream;
    list.SaveToStream(stream);
    // The old file has the same byte layout as the new one and differs only in name, so the saved
    // stream can be written as it is. No templates3.dat exists in the fresh folder.
    Write(Path(QStringLiteral("templates.dat")), stream.Bytes());
    TFontTemplates back;
    EXPECT_EQ(back.LoadFromFile(), TTemplatesLoadResult::lrLoaded);
    ASSERT_EQ(back.Count(), 5);
    EXPECT_EQ(back.GetItem(4)->Name(), QStringLiteral("Old"));
}

TEST_F(CollectionFileTest, UnreadableFileIsKeptWithABackup)
{
    TFontTemplate t;
    // The length 0x10 matches the 16 bytes of text, so the record itself can be taken out and the
    // failure comes from parsing it as XML.
    const QByteArray damaged = QByteArray::fromHex("0001000000000002") + QByteArray::fromHex("00000010") + "not xml at all!!";
    const QString path = Path(QStringLiteral("templates3.dat"));
    Write(path, damaged);
    TFontTemplates list;
    EXPECT_EQ(list.LoadFromFile(), TTemplatesLoadResult::lrUnreadable);
    EXPECT_EQ(list.Count(), 4);
    // Unlike a missing file, an unreadable one is not replaced by the built-in collection, so the
    // user's data stays where it was.
    EXPECT_EQ(ReadAll(path), damaged);
    EXPECT_EQ(ReadAll(path + QStringLiteral(".bak")), damaged);
    EXPECT_TRUE(list.LastLoadMessage().contains(path)) << list.LastLoadMessage().toStdString();
    EXPECT_TRUE(list.LastLoadMessage().contains(QStringLiteral(".bak")));
    // A second failing start keeps the first backup and makes another.
    TFontTemplates again;
    // The damaged file is still in place, so a new list fails on it in the same way.
    EXPECT_EQ(again.LoadFromFile(), TTemplatesLoadResult::lrUnreadable);
    EXPECT_EQ(ReadAll(path + QStringLiteral(".bak1")), damaged);
}

} // namespace
} // namespace vellumite
