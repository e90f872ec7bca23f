// Type 2 charstrings: the decoder's operators and edge cases, the refusals that keep a
// damaged charstring to its own glyph, and the encoder's bytes, merging, rounding and
// width rule, with a round trip through both.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fontdata/stream_helper.h"
#include "geometry/outline_contours.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_owner.h"
#include "glyph/outline_elements.h"
#include "tables/cff_font.h"
#include "tables/table_cff.h"

namespace vellumite {
namespace {

// Charstring text: numbers, operator names and "<hex>" for raw bytes.
QByteArray Assemble(const QString& aText)
{
    static const std::map<QString, TType2Operator> ops = {
        {"hstem", tt2hstem},         {"vstem", tt2vstem},         {"vmoveto", tt2vmoveto},
        {"rlineto", tt2rlineto},     {"hlineto", tt2hlineto},     {"vlineto", tt2vlineto},
        {"rrcurveto", tt2rrcurveto}, {"callsubr", tt2callsubr},   {"return", tt2return},
        {"endchar", tt2endchar},     {"hstemhm", tt2hstemhm},     {"hintmask", tt2hintmask},
        {"cntrmask", tt2cntrmask},   {"rmoveto", tt2rmoveto},     {"hmoveto", tt2hmoveto},
        {"vstemhm", tt2vstemhm},     {"rcurveline", tt2rcurveline}, {"rlinecurve", tt2rlinecurve},
        {"vvcurveto", tt2vvcurveto}, {"hhcurveto", tt2hhcurveto}, {"callgsubr", tt2callgsubr},
        {"vhcurveto", tt2vhcurveto}, {"hvcurveto", tt2hvcurveto}, {"add", tt2add},
        {"and", tt2and},             {"put", tt2put},             {"get", tt2get},
        {"abs", tt2abs},             {"flex", tt2flex},           {"hflex", tt2hflex},
        {"hflex1", tt2hflex1},       {"flex1", tt2flex1},         {"dotsection", tt2dotsection},
    };
    TMemoryStream out;
    for (const QString& token : aText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('<'))) {
            out.WriteBuffer(QByteArray::fromHex(token.mid(1, token.size() - 2).toLatin1()));
            continue;
        }
        const auto op = ops.find(token);
        if (op == ops.end()) {
            WriteCharStringNumber(out, token.toInt());
            continue;
        }
        const TCFFOperatorCode code = Type2OperatorCode(op->second);
        if (code.Escaped) TStreamHelper(out).WriteUInt8(12);
        TStreamHelper(out).WriteUInt8(code.Code);
    }
    return out.Bytes();
}

// The points of an outline: "x,y" on-curve, "(x,y)" off-curve, contours split by " | ",
// components as "[glyph@dx,dy]".
QString PointsOf(TOutlineElements& aLayer)
{
    QStringList parts;
    for (int32_t e = 0; e < aLayer.Count(); ++e) {
        TOutlinePath* path = nullptr;
        TOutlineComponent* component = nullptr;
        if (aLayer.ElementAsPath(e, path)) {
            QStringList points;
            const TContour& contour = path->Contour();
            for (int32_t i = 0; i < contour.Count(); ++i) {
                const TTrueTypePoint* p = &contour.Items(i);
                const QString xy = QStringLiteral("%1,%2").arg(p->Coordinate.X).arg(p->Coordinate.Y);
                points << (p->OnCurve ? xy : QStringLiteral("(%1)").arg(xy));
            }
            parts << points.join(QLatin1Char(' '));
        } else if (aLayer.ElementAsComponent(e, component)) {
            const TCompositeMember& m = component->Component();
            parts << QStringLiteral("[%1@%2,%3]").arg(m.GlyphIndexOrg).arg(m.offsetX).arg(m.offsetY);
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// A font with one entry whose charstrings, local and global subroutines are given as text.
struct TDecoderFont {
    TCFFFont Font;
    TCFFFontEntry* Entry = Font.AddEntry();

    void AddGlyph(const QString& aText) { Entry->CharStrings().AddItem(Assemble(aText)); }
    void AddLocal(const QString& aText) { Entry->SubRoutines().AddItem(Assemble(aText)); }
    void AddGlobal(const QString& aText) { Font.SubrsGlobal().AddItem(Assemble(aText)); }
    void Biases()
    {
        Entry->SubRoutines().CalculateBias(2);
        Font.SubrsGlobal().CalculateBias(2);
    }

    // The points of glyph aIndex, or the error text.
    QString Decode(int32_t aIndex, const TStandardCodeToGlyphIndex& aLookup = {})
    {
        TOutlineElements layer(nullptr);
        try {
            Entry->GetGlyphOutline(aIndex, aLookup, layer);
        } catch (const Exception& e) {
            return QStringLiteral("error: ") + e.Message();
        }
        return PointsOf(layer);
    }

    QString DecodeText(const QString& aText)
    {
        Entry->CharStrings().AddItem(Assemble(aText));
        return Decode(Entry->CharStrings().Count() - 1);
    }
};

TEST(CFFCharStringDecoder, PathOperators)
{
    const struct {
        const char* Text;
        const char* Points;
    } cases[] = {
        {"10 20 rmoveto 30 40 rlineto 5 -5 rlineto endchar", "10,20 40,60 45,55"},
        {"10 hmoveto 5 6 7 hlineto endchar", "10,0 15,0 15,6 22,6"},
        {"10 vmoveto 5 6 7 8 vlineto endchar", "0,10 0,15 6,15 6,22 14,22"},
        // the optional first operands of hh and vv
        {"0 0 rmoveto 3 1 2 3 4 hhcurveto endchar", "0,0 (1,3) (3,6) 7,6"},
        {"0 0 rmoveto 3 1 2 3 4 vvcurveto endchar", "0,0 (3,1) (5,4) 5,8"},
        // the vertical start with its last operand
        {"0 0 rmoveto 10 20 30 40 50 vhcurveto endchar", "0,0 (0,10) (20,40) 60,90"},
        {"0 0 rmoveto 10 20 30 40 1 2 3 4 hvcurveto endchar", "0,0 (10,0) (30,30) 30,70 (30,71) (32,74) 36,74"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rcurveline endchar", "0,0 (1,2) (4,6) 9,12 16,20"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rlinecurve endchar", "0,0 1,2 (4,6) (9,12) 16,20"},
        // a closing line back to the start is dropped with the contour's last point
        {"0 0 rmoveto 100 hlineto 100 vlineto -100 hlineto -100 vlineto endchar", "0,0 100,0 100,100 0,100"},
        // two contours
        {"0 0 rmoveto 10 hlineto 5 5 rmoveto 10 vlineto endchar", "0,0 10,0 | 15,5 15,15"},
        // flex family
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex endchar",
         "0,0 (1,2) (4,6) 9,12 (16,20) (25,30) 36,42"},
        {"0 0 rmoveto 10 20 30 40 50 60 70 hflex endchar", "0,0 (10,0) (30,30) 70,30 (120,30) (180,0) 250,0"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 9 hflex1 endchar", "0,0 (1,2) (4,6) 9,6 (15,6) (22,14) 31,0"},
        {"0 0 rmoveto 10 1 10 1 10 1 10 -1 10 -1 5 flex1 endchar", "0,0 (10,1) (20,2) 30,3 (40,2) (50,1) 55,0"},
        {"0 0 rmoveto 1 10 1 10 1 10 -1 10 -1 10 5 flex1 endchar", "0,0 (1,10) (2,20) 3,30 (2,40) (1,50) 0,55"},
        // |dx| equal to |dy|: the last value moves y, x returns to the start
        {"0 0 rmoveto 10 10 10 10 10 10 10 10 10 10 5 flex1 endchar",
         "0,0 (10,10) (20,20) 30,30 (40,40) (50,50) 0,55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TDecoderFont font;
        EXPECT_EQ(font.DecodeText(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Points));
    }
}

TEST(CFFCharStringDecoder, WidthAndStrayOperands)
{
    TDecoderFont font;
    // The stray 20 waits on the stack until 10 joins it.
    EXPECT_EQ(font.DecodeText("100 50 rmoveto 20 rlineto 10 rlineto endchar"), "100,50 120,60");
    EXPECT_EQ(font.DecodeText("347 endchar"), "");
    EXPECT_EQ(font.DecodeText("347 0 0 hmoveto endchar"), "error: Problem!");
    EXPECT_EQ(font.DecodeText("347 5 hmoveto endchar"), "5,0");
    EXPECT_EQ(font.DecodeText("347 5 6 rmoveto endchar"), "5,6");  // odd count: width first
    EXPECT_EQ(font.DecodeText("347 10 20 hstem 5 6 rmoveto endchar"), "5,6");
    EXPECT_EQ(font.DecodeText("0 0 rmoveto 1 2 endchar"), "error: Expected empty stack but still 2 items left");
}

TEST(CFFCharStringDecoder, HintmaskSkipsItsBytes)
{
    TDecoderFont font;
    // 3 hstem pairs and 2 implicit vstem pairs: one byte (0x0e would read as endchar).
    EXPECT_EQ(font.DecodeText("1 2 3 4 5 6 hstemhm 1 2 3 4 hintmask <0e> 7 8 rmoveto endchar"), "7,8");
    // 9 stems: two bytes.
    EXPECT_EQ(font.DecodeText("1 2 3 4 5 6 hstemhm 1 2 3 4 5 6 7 8 9 10 11 12 hintmask <0e0e> 7 8 rmoveto endchar"),
              "7,8");
    // The first mask fixes the length; a later mask keeps it.
    EXPECT_EQ(font.DecodeText("1 2 hstemhm hintmask <ff> 7 8 rmoveto cntrmask <0e> 1 hlineto endchar"), "7,8 8,8");
}

TEST(CFFCharStringDecoder, SubroutinesWithBias)
{
    TDecoderFont font;
    font.AddLocal("10 20 rmoveto return");
    font.AddLocal("5 hlineto return");
    font.AddGlobal("-107 callsubr -106 callsubr return");
    font.Biases();
    EXPECT_EQ(font.DecodeText("-107 callsubr -106 callsubr endchar"), "10,20 15,20");
    EXPECT_EQ(font.DecodeText("-107 callgsubr endchar"), "10,20 15,20");
}

TEST(CFFCharStringDecoder, MissingSubroutineIsAListIndexError)
{
    TDecoderFont font;
    font.AddLocal("10 20 rmoveto return");
    font.AddLocal("5 hlineto return");
    font.AddGlobal("5 vlineto return");
    font.Biases();
    // The index named is the one looked up, bias included.
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"-105 callsubr endchar", "error: List index out of bounds (2)"},
        {"-108 callsubr endchar", "error: List index out of bounds (-1)"},
        {"-106 callgsubr endchar", "error: List index out of bounds (1)"},
        {"-107 callgsubr -106 callgsubr endchar", "error: List index out of bounds (1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(font.DecodeText(c.Text), c.Error) << c.Text;
    // A font without local subroutines: -107 plus the bias of an empty INDEX is 0.
    TDecoderFont bare;
    bare.Biases();
    EXPECT_EQ(bare.DecodeText("-107 callsubr endchar"), "error: List index out of bounds (0)");
    // The error is the platform's list-index error, which a reader of the table can tell apart.
    font.Entry->CharStrings().AddItem(Assemble("-105 callsubr endchar"));
    TOutlineElements layer(nullptr);
    EXPECT_THROW(font.Entry->GetGlyphOutline(font.Entry->CharStrings().Count() - 1, {}, layer), EListError);
}

TEST(CFFCharStringDecoder, SubroutineDepthIsLimited)
{
    TDecoderFont font;
    font.AddLocal("-107 callsubr return");  // calls itself
    font.Biases();
    EXPECT_EQ(font.DecodeText("0 0 rmoveto -107 callsubr endchar"), "error: Subroutine stack limit exceeded 10");
}

TEST(CFFCharStringDecoder, SubroutinesCannotMultiplyTheWorkWithoutBound)
{
    // Each level calls the next 1000 times: 1000^4 calls of the leaf, were they all run.
    TDecoderFont font;
    for (int level = 0; level < 4; ++level) {
        QString calls;
        for (int i = 0; i < 1000; ++i) calls += QStringLiteral("%1 callsubr ").arg(-107 + level + 1);
        font.AddLocal(calls + "return");
    }
    font.AddLocal("1 1 rlineto return");
    font.Biases();
    EXPECT_EQ(font.DecodeText("0 0 rmoveto -107 callsubr endchar"), "error: CFF charstring too complex");
    // Many points from few operators are bounded as well.
    TDecoderFont lines;
    QString many;
    for (int i = 0; i < 24; ++i) many += QStringLiteral("1 1 ");
    lines.AddLocal(many + "rlineto return");
    QString calls;
    for (int i = 0; i < 1000; ++i) calls += QStringLiteral("-107 callsubr ");
    lines.AddLocal(calls + "return");
    lines.Biases();
    QString glyph = QStringLiteral("0 0 rmoveto ");
    for (int i = 0; i < 10; ++i) glyph += QStringLiteral("-106 callsubr ");
    EXPECT_EQ(lines.DecodeText(glyph + "endchar"), "error: CFF charstring too complex");
}

TEST(CFFCharStringDecoder, OperandStackHoldsFortyEight)
{
    TDecoderFont font;
    QString numbers;
    for (int i = 0; i < 48; ++i) numbers += QStringLiteral("1 ");
    EXPECT_EQ(font.DecodeText("0 0 rmoveto " + numbers + "rlineto endchar").count(QLatin1Char(' ')), 24);
    EXPECT_EQ(font.DecodeText("0 0 rmoveto " + numbers + "1 rlineto endchar"), "error: Stack overflow");
}

TEST(CFFCharStringDecoder, TransientArrayIndexIsChecked)
{
    TDecoderFont font;
    EXPECT_EQ(font.DecodeText("7 31 put 31 get 0 rmoveto endchar"), "7,0");
    EXPECT_EQ(font.DecodeText("7 0 put 0 get -3 abs rmoveto endchar"), "7,3");
    EXPECT_EQ(font.DecodeText("7 32 put endchar"), "error: Transient array index 32 out of range");
    EXPECT_EQ(font.DecodeText("-1 get endchar"), "error: Transient array index -1 out of range");
    EXPECT_EQ(font.DecodeText("<ff7fffffff> get endchar"), "error: Transient array index 32768 out of range");
}

TEST(CFFCharStringDecoder, RefusedOperators)
{
    TDecoderFont font;
    EXPECT_EQ(font.DecodeText("1 2 add endchar"), "error: Arithmetic Operators not implemented yet!");
    EXPECT_EQ(font.DecodeText("1 2 and endchar"), "error: Conditional Operators not implemented yet!");
    EXPECT_EQ(font.DecodeText("<0c26> endchar"), "error: Wrong Type 2 Operator bytes 12 38");
    // reserved codes and dotsection do nothing
    EXPECT_EQ(font.DecodeText("1 1 rmoveto <00> <0c01> dotsection endchar"), "1,1");
    // bytes that end before an operator end the glyph
    EXPECT_EQ(font.DecodeText("1 1 rmoveto 5"), "1,1");
}

TEST(CFFCharStringDecoder, ReadsPastTheEndRaise)
{
    TDecoderFont font;
    // An operand or an escaped operator cut off by the charstring's end is no guess at 0.
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"1 1 rmoveto <1c00>", "error: The charstring ends before its 2 bytes"},    // a 16-bit integer
        {"1 1 rmoveto <ff0000>", "error: The charstring ends before its 2 bytes"},  // the fraction of 16.16
        {"1 1 rmoveto <f7>", "error: The charstring ends before its 1 bytes"},      // a two-byte integer
        {"1 1 rmoveto <0c>", "error: The charstring ends before its 1 bytes"},      // an escape
    };
    for (const auto& c : cases) EXPECT_EQ(font.DecodeText(c.Text), c.Error) << c.Text;
}

TEST(CFFCharStringDecoder, AccentedCharacterBecomesTwoComponents)
{
    TDecoderFont font;
    font.AddGlyph("0 0 65 193 endchar");
    font.AddGlyph("400 -10 20 65 193 endchar");
    auto lookup = [](int32_t aCode) { return aCode == 65 ? 34 : aCode == 193 ? 97 : -1; };
    EXPECT_EQ(font.Decode(0, lookup), "[34@0,0] | [97@0,0]");
    EXPECT_EQ(font.Decode(1, lookup), "[34@0,0] | [97@-10,20]");
    EXPECT_EQ(font.Decode(0, [](int32_t aCode) { return aCode == 65 ? 34 : -1; }),
              "error: CFF - Can't create composite for encodings 193 and 65.");
}

TEST(CFFCharStringDecoder, FontMatrixTransformsContours)
{
    TDecoderFont font;
    font.Entry->Matrix2 = TCM::Identity();
    font.Entry->Matrix2.M[0][0] = 2;
    font.Entry->Matrix2.M[1][2] = 5;
    EXPECT_EQ(font.DecodeText("10 20 rmoveto 30 hlineto endchar"), "20,25 80,25");
}

TEST(CFFTable, DamagedCharStringFailsItsGlyphAlone)
{
    TTableCFF table;
    TCFFFontEntry* entry = table.CFFFont().AddEntry();
    entry->Matrix2.M[0][0] = 0.001;  // the usual FontMatrix
    entry->Matrix2.M[1][1] = 0.001;
    entry->CharStrings().AddItem(Assemble("10 10 rmoveto 20 hlineto 1 2 add endchar"));
    entry->CharStrings().AddItem(Assemble("10 10 rmoveto 20 hlineto endchar"));
    // The table answers for its first font after loading; here it is set by hand.
    TMemoryStream saved;
    table.CFFFont().Entries(0)->CharSet().Add(".notdef");
    table.CFFFont().Entries(0)->CharSet().Add("a");
    table.SaveToStream(saved);
    TTableCFF read;
    read.LoadFromBytes(saved.Bytes());
    TOutlineElements layer(nullptr);
    layer.AddPath(bcCubicCFF)->Contour().AddNewPoint(1, 1, true);
    EXPECT_FALSE(read.GetGlyphOutlines(0, {}, layer));
    EXPECT_EQ(PointsOf(layer), "1,1");  // what the failed glyph had added is gone
    TOutlineElements second(nullptr);
    EXPECT_TRUE(read.GetGlyphOutlines(1, {}, second));
    EXPECT_EQ(PointsOf(second), "10,10 30,10");
}

// The table is written where the font's stream stands, its offsets counted from its own
// first byte: the same bytes behind a table written before it.
TEST(CFFTable, WrittenAfterOtherBytesCountsFromItsStart)
{
    TTableCFF table;
    TCFFFontEntry* entry = table.CFFFont().AddEntry();
    entry->CharStrings().AddItem(Assemble("10 10 rmoveto 20 hlineto endchar"));
    entry->CharSet().Add(".notdef");
    TMemoryStream alone;
    table.SaveToStream(alone);
    TMemoryStream behind;
    behind.WriteBuffer("head", 4);
    table.SaveToStream(behind);
    EXPECT_EQ(behind.Bytes(), "head" + alone.Bytes());
}

// A glyph layer outside any glyph, with an outline.
class TLooseLayer : public TCustomGlyphLayer {
public:
    TLooseLayer() : fOutline(std::make_unique<TOutlineBase>(this)) {}
    TBaseLayer* BaseLayer() const override { return nullptr; }
    TCustomGlyphContainer* OwningGlyph() const override { return nullptr; }
    TCustomFontContainer* OwningFont() const override { return nullptr; }
    TOutlineBase* Outline() const override { return fOutline.get(); }

private:
    std::unique_ptr<TOutlineBase> fOutline;
};

TEST(CFFTable, DecodesIntoTheOutlineOfAGlyphLayer)
{
    TTableCFF table;
    TCFFFontEntry* entry = table.CFFFont().AddEntry();
    entry->Matrix2.M[0][0] = entry->Matrix2.M[1][1] = 0.001;
    entry->CharSet().Add(".notdef");
    entry->CharStrings().AddItem(Assemble("10 10 rmoveto 20 hlineto endchar"));
    TTableCFF read;
    read.LoadFromBytes(table.SavedBytes());
    TLooseLayer layer;
    ASSERT_TRUE(read.GetGlyphOutlines(0, {}, layer));
    EXPECT_EQ(PointsOf(layer.Outline()->Elements()), "10,10 30,10");
}

// ---------------------------------------------------------------------------
// Encoder

struct TEncoderFont {
    TCFFFont Font;
    TCFFFontEntry* Entry = Font.AddEntry();
    TOutlineElements Layer{nullptr};

    TContour& AddContour(std::initializer_list<std::tuple<double, double, bool>> aPoints)
    {
        TContour& contour = Layer.AddPath(bcCubicCFF)->Contour();
        for (const auto& [x, y, on] : aPoints) contour.AddNewPointDouble(x, y, on);
        return contour;
    }
    QByteArray Encode(int32_t aAdvanceWidth)
    {
        TMemoryStream out;
        TCFFCharString(&Font, Entry, &Layer, aAdvanceWidth).SaveToStream(out);
        return out.Bytes();
    }
};

QString Bytes(const QByteArray& aBytes)
{
    QStringList list;
    for (const char c : aBytes) list << QString::number(static_cast<uint8_t>(c));
    return list.join(QLatin1Char(' '));
}

TEST(CFFCharStringEncoder, SquareBytes)
{
    TEncoderFont font;
    font.Entry->SetDefaultWidthX(200);
    font.Entry->SetNominalWidthX(450);
    font.AddContour({{0, 0, true}, {0, 100, true}, {100, 100, true}, {100, 0, true}});
    EXPECT_EQ(Bytes(font.Encode(500)), "189 139 4 239 239 39 7 14");
}

TEST(CFFCharStringEncoder, EmptyOutlineIsWidthAndEndchar)
{
    TEncoderFont font;
    font.Entry->SetDefaultWidthX(200);
    font.Entry->SetNominalWidthX(450);
    EXPECT_EQ(Bytes(font.Encode(200)), "14");
    EXPECT_EQ(Bytes(font.Encode(500)), "189 14");
    TMemoryStream out;
    TCFFCharString(&font.Font, font.Entry, nullptr, 450).SaveToStream(out);
    EXPECT_EQ(Bytes(out.Bytes()), "139 14");
}

TEST(CFFCharStringEncoder, MergesUpToFortyEightArguments)
{
    TEncoderFont font;
    TContour& contour = font.AddContour({{0, 0, true}});
    for (int i = 1; i <= 49; ++i) contour.AddNewPoint(i, 2 * i, true);
    const QByteArray bytes = font.Encode(0);
    // width 0 - 0 differs from no default? defaultWidthX 0 equals width 0: no width
    int rlinetos = 0;
    for (const char c : bytes) rlinetos += c == 5;
    // 1 1 rlineto pairs: operands are 1 and 2, never the byte 5 (which would be -134)
    EXPECT_EQ(rlinetos, 3);
    // vmoveto 0, 24 x (1 2), rlineto, 24 x (1 2), rlineto, 1 2 rlineto, endchar
    QByteArray expected = QByteArray::fromHex("8b04");
    for (int code = 0; code < 2; ++code) {
        for (int i = 0; i < 24; ++i) expected += QByteArray::fromHex("8c8d");
        expected += char(5);
    }
    expected += QByteArray::fromHex("8c8d050e");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(CFFCharStringEncoder, HorizontalAndVerticalLinesAlternate)
{
    TEncoderFont font;
    // h v h v: one hlineto; then h h: a new code
    font.AddContour({{0, 0, true}, {10, 0, true}, {10, 10, true}, {20, 10, true}, {20, 20, true}, {30, 20, true},
                     {40, 20, true}});
    EXPECT_EQ(Bytes(font.Encode(0)), "139 4 149 149 149 149 149 6 149 6 14");
}

TEST(CFFCharStringEncoder, RoundsHalfToEven)
{
    TEncoderFont font;
    font.AddContour({{10.5, 11.5, true}, {12.5, 11.5, true}});
    // rmoveto 10 12, hlineto 2
    EXPECT_EQ(Bytes(font.Encode(0)), "149 151 21 141 6 14");
}

TEST(CFFCharStringEncoder, CurvesAndContours)
{
    TEncoderFont font;
    // starts off-curve: read from the first on-curve point; the closing curve ends on it
    font.AddContour({{10, 30, false}, {0, 10, false}, {0, 0, true}, {10, 0, false}, {20, 10, false}, {20, 20, true}});
    font.AddContour({{50, 50, true}, {60, 50, true}});
    // vmoveto 0; rrcurveto (10 0 10 10 0 10) and (-10 10 -10 -20 0 -10); rmoveto 50 50; hlineto 10; endchar
    EXPECT_EQ(Bytes(font.Encode(0)), "139 4 149 139 149 149 139 149 129 149 129 119 139 129 8 189 189 21 149 6 14");
}

TEST(CFFCharStringEncoder, ThreeByteArgumentsAndCurvesThatWrapRound)
{
    // The most bytes a point can give: every argument in three bytes, and each contour's
    // last curve taking its end from the contour's first points; appended behind bytes
    // already there.
    TEncoderFont font;
    font.AddContour({{3000, -3000, true}, {-3000, 3000, false}});
    font.AddContour({{3000, -3000, true}, {-3000, 3000, false}});
    const QString curve = "28 232 144 28 23 112 28 23 112 28 232 144 28 232 144 28 23 112";
    const QString expected = "28 19 136 28 11 184 28 244 72 21 " + curve + " 8 28 23 112 28 232 144 21 " + curve + " 8 14";
    EXPECT_EQ(Bytes(font.Encode(5000)), expected);
    std::vector<uint8_t> bytes = {1, 2, 3};
    TCFFCharString(&font.Font, font.Entry, &font.Layer, 5000).AppendTo(bytes);
    EXPECT_EQ(Bytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))),
              "1 2 3 " + expected);
}

TEST(CFFCharStringEncoder, DeltasBeyondSixteenBitsAreRefused)
{
    TEncoderFont font;
    font.AddContour({{0, 0, true}, {40000, 0, true}});
    EXPECT_THROW(font.Encode(0), Exception);
}

TEST(CFFCharStrings, EncodeThenDecodeGivesTheRoundedPoints)
{
    TEncoderFont font;
    font.Entry->SetDefaultWidthX(200);
    font.Entry->SetNominalWidthX(321);
    font.AddContour({{0, 0, true}, {100.4, 0, true}, {120, 30, false}, {130, 60, false}, {100, 100, true},
                     {-50, 70.6, true}});
    font.AddContour({{300, 300, true}, {300, 500, false}, {500, 500, false}, {500, 300, true}});
    const QByteArray bytes = font.Encode(777);
    TDecoderFont decoder;
    decoder.Entry->CharStrings().AddItem(bytes);
    EXPECT_EQ(decoder.Decode(0), "0,0 100,0 (120,30) (130,60) 100,100 -50,71 | 300,300 (300,500) (500,500) 500,300");
    // the width is the first operand: 777 - 321
    TMemoryStream in(bytes);
    const uint8_t b0 = TStreamHelper(in).ReadUInt8();
    EXPECT_EQ(ReadDictInteger(b0, in), 456);
}

} // namespace
} // namespace vellumite
