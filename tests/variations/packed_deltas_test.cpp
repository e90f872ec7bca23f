// Packed point numbers and packed deltas: the bytes of every case the writer must
// produce, read back by our reader and by fontTools; damaged or short data raise.
#include <gtest/gtest.h>

#include <numeric>

#include "support/python_reference.h"
#include "variations/packed_deltas.h"

namespace vellumite {
namespace {

QString PointBytes(const std::vector<int32_t>& aPoints, bool aAll = false)
{
    TPackedPointNumbers p;
    for (int32_t v : aPoints)
        p.Add(v);
    p.SetUseAll(aAll);
    TMemoryStream out;
    p.SaveToFontStream(out);
    EXPECT_EQ(p.CalcDataSize(), out.Size());
    return ToHex(out.Bytes());
}

QString DeltaBytes(const std::vector<int32_t>& aDeltas)
{
    TPackedDeltas d;
    for (int32_t v : aDeltas)
        d.Add(v);
    TMemoryStream out;
    d.SaveToStream(out);
    EXPECT_EQ(d.CalcDataSize(), out.Size());
    return ToHex(out.Bytes());
}

QByteArray FromHex(const QString& aHex) { return QByteArray::fromHex(aHex.toLatin1()); }

std::vector<int32_t> Range(int32_t aFrom, int32_t aCount)
{
    std::vector<int32_t> v(static_cast<size_t>(aCount));
    std::iota(v.begin(), v.end(), aFrom);
    return v;
}

TEST(PackedPointNumbers, BytesOfTheWriter)
{
    EXPECT_EQ(PointBytes(Range(0, 10)), QStringLiteral("0a" "09" "00010101010101010101"));
    EXPECT_EQ(PointBytes({0, 200, 201}), QStringLiteral("03" "0000" "8000c8" "0001"));
    // 128 is the largest difference of a byte run.
    EXPECT_EQ(PointBytes({0, 128}), QStringLiteral("02" "010080"));
    EXPECT_EQ(PointBytes({0, 129}), QStringLiteral("02" "0000" "800081"));
    // Numbers one after another: from 128 every step is a byte, from 129 the first a word.
    EXPECT_EQ(PointBytes(Range(128, 3)), QStringLiteral("03" "02800101"));
    EXPECT_EQ(PointBytes(Range(129, 3)), QStringLiteral("03" "800081" "010101"));
    EXPECT_EQ(PointBytes({}, true), QStringLiteral("00"));
    EXPECT_EQ(PointBytes({}), QStringLiteral("00"));
    // 130 numbers: a two-byte count, a run of 128 and a run of 2.
    const QString many = PointBytes(Range(0, 130));
    EXPECT_EQ(many.left(6), QStringLiteral("80827f"));
    EXPECT_EQ(many.mid(6, 256), QStringLiteral("00") + QStringLiteral("01").repeated(127));
    EXPECT_EQ(many.mid(262), QStringLiteral("010101"));
}

TEST(PackedPointNumbers, CountsFrom128TakeTwoBytes)
{
    // 127 numbers: a count byte; 128: 0x80 0x80, the count's high byte with its top bit.
    const QString below = PointBytes(Range(0, 127));
    EXPECT_EQ(below.left(4), QStringLiteral("7f7e"));
    const QString at = PointBytes(Range(0, 128));
    EXPECT_EQ(at.left(6), QStringLiteral("80807f"));
    EXPECT_EQ(at.size(), 2 * (2 + 1 + 128));
    for (const QString& hex : {below, at}) {
        const QByteArray bytes = FromHex(hex);
        TPointerStream in(bytes.constData(), bytes.size());
        TPackedPointNumbers back;
        back.LoadFromFontStream(in);
        EXPECT_EQ(back.Count(), hex == at ? 128 : 127);
        EXPECT_EQ(in.Position(), bytes.size());
    }
}

TEST(PackedPointNumbers, ReadBackAndAllPoints)
{
    for (const auto& points : {Range(0, 10), std::vector<int32_t>{0, 200, 201}, Range(0, 130), Range(1000, 300),
                               std::vector<int32_t>{3, 65535}}) {
        const QByteArray bytes = FromHex(PointBytes(points));
        TPointerStream in(bytes.constData(), bytes.size());
        TPackedPointNumbers back;
        back.LoadFromFontStream(in);
        EXPECT_EQ(back.ToArray(), points);
        EXPECT_EQ(in.Position(), bytes.size());
    }
    const QByteArray all = FromHex(QStringLiteral("00ff"));
    TPointerStream in(all.constData(), all.size());
    TPackedPointNumbers back;
    back.Add(4);
    back.LoadFromFontStream(in);
    EXPECT_TRUE(back.UseAll());
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(in.Position(), 1);
}

TEST(PackedPointNumbers, MatchesAndEmpty)
{
    TPackedPointNumbers all, list, other;
    all.SetUseAll(true);
    list.Add(1);
    other.Add(1);
    EXPECT_TRUE(list.MatchesEx(other));
    EXPECT_FALSE(all.MatchesEx(list));
    other.SetUseAll(true);
    EXPECT_TRUE(all.MatchesEx(other));
    EXPECT_TRUE(list.MatchesEx(other));  // the other's flag is not looked at
    TPackedPointNumbers empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(all.IsEmpty());
    TPackedPointNumbers copy;
    copy.AssignEx(all);
    EXPECT_TRUE(copy.UseAll());
    copy.Reset();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(PackedPointNumbers, WriterRefusesWhatDoesNotFit)
{
    TPackedPointNumbers p;
    for (int32_t i = 0; i < 32767; ++i)
        p.Add(i);
    EXPECT_NO_THROW(p.CalcDataSize());
    p.Add(32767);  // 32,768 numbers: the count field cannot hold it
    EXPECT_THROW(p.CalcDataSize(), EWriteError);
    TPackedPointNumbers down;
    down.Add(5);
    down.Add(4);
    EXPECT_THROW(down.CalcDataSize(), EWriteError);
    TPackedPointNumbers big;
    big.Add(65536);
    EXPECT_THROW(big.CalcDataSize(), EWriteError);
    // Each way a list can fail to ascend within 0..65535, at the front, inside and at the
    // end, and the lists at its edges that pass.
    const std::vector<std::vector<int32_t>> refused = {
        {-1, 3}, {5, 5}, {1, 2, 2, 3}, {1, 7, 4, 9}, {3, 65536}, {65535, 65536}, {1, 2, 70000, 3}};
    for (const auto& numbers : refused) {
        TPackedPointNumbers list;
        for (int32_t v : numbers)
            list.Add(v);
        EXPECT_THROW(list.CalcDataSize(), EWriteError) << numbers.size() << " " << numbers.back();
        std::vector<uint8_t> bytes;
        EXPECT_THROW(list.Encode(bytes), EWriteError) << numbers.size() << " " << numbers.back();
    }
    for (const auto& numbers : std::vector<std::vector<int32_t>>{{0}, {65535}, {0, 65535}, {0, 1, 2}}) {
        TPackedPointNumbers list;
        for (int32_t v : numbers)
            list.Add(v);
        EXPECT_NO_THROW(list.CalcDataSize()) << numbers.back();
    }
}

TEST(PackedPointNumbers, ReaderStaysInsideItsBytes)
{
    struct Case {
        const char* hex;
        bool ok;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"03020a0b0c", true, {10, 21, 33}},
        {"02020a0b0c", true, {10, 21}},  // a run longer than the count is cut at the count
        {"03020a0b", false, {}},         // ends inside the run
        {"05000a", false, {}},           // the count cannot fit the bytes
        {"8001", false, {}},             // a two-byte count of 1 with no run
        {"02810001", false, {}},         // a word run short of its second word
        {"81", false, {}},               // the second count byte missing
    };
    for (const Case& c : cases) {
        const QByteArray bytes = FromHex(QString::fromLatin1(c.hex));
        TPointerStream in(bytes.constData(), bytes.size());
        TPackedPointNumbers p;
        if (c.ok) {
            EXPECT_NO_THROW(p.LoadFromFontStream(in)) << c.hex;
            EXPECT_EQ(p.ToArray(), c.values) << c.hex;
        } else {
            EXPECT_THROW(p.LoadFromFontStream(in), EReadError) << c.hex;
        }
    }
}

TEST(PackedDeltas, BytesOfTheWriter)
{
    EXPECT_EQ(DeltaBytes({5, 0, 7}), QStringLiteral("02050007"));
    EXPECT_EQ(DeltaBytes({5, 0, 0, 7}), QStringLiteral("0005" "81" "0007"));
    EXPECT_EQ(DeltaBytes({300, 5, 400}), QStringLiteral("42012c00050190"));
    EXPECT_EQ(DeltaBytes({300, 5, 6, 400}), QStringLiteral("40012c" "010506" "400190"));
    EXPECT_EQ(DeltaBytes({0, 0, 0}), QStringLiteral("82"));
    EXPECT_EQ(DeltaBytes(std::vector<int32_t>(64, 3)), QStringLiteral("3f") + QStringLiteral("03").repeated(64));
    EXPECT_EQ(DeltaBytes(std::vector<int32_t>(65, 3)),
              QStringLiteral("3f") + QStringLiteral("03").repeated(64) + QStringLiteral("0003"));
    EXPECT_EQ(DeltaBytes(std::vector<int32_t>(65, 0)), QStringLiteral("bf80"));
    EXPECT_EQ(DeltaBytes(std::vector<int32_t>(65, -300)),
              QStringLiteral("7f") + QStringLiteral("fed4").repeated(64) + QStringLiteral("40fed4"));
    EXPECT_EQ(DeltaBytes({-1, 128, -129, 127, -128}), QStringLiteral("00ff" "410080ff7f" "017f80"));
    // A zero between word runs is a run of its own; joined runs stop at 63.
    EXPECT_EQ(DeltaBytes({300, 0, 400}), QStringLiteral("40012c" "80" "400190"));
    std::vector<int32_t> joined(40, 1);
    joined.push_back(0);
    joined.insert(joined.end(), 30, 2);
    const QString bytes = DeltaBytes(joined);
    // 40 + the zero join (41 values); the 30 that follow would make 71 and stay apart.
    EXPECT_EQ(bytes.left(2), QStringLiteral("28"));
    EXPECT_EQ(bytes.mid(2 + 82, 2), QStringLiteral("1d"));
    EXPECT_EQ(DeltaBytes({}), QString());
}

TEST(PackedDeltas, WriterRefusesValuesBeyondSixteenBits)
{
    EXPECT_EQ(DeltaBytes({32767, -32768}), QStringLiteral("417fff8000"));
    TPackedDeltas d;
    d.Add(32768);
    TMemoryStream out;
    EXPECT_THROW(d.SaveToStream(out), EWriteError);
    EXPECT_EQ(out.Size(), 0);
    TPackedDeltas n;
    n.Add(-40000);
    EXPECT_THROW(n.CalcDataSize(), EWriteError);
}

TEST(PackedDeltas, ReaderTakesXThenYAndStaysInsideItsBytes)
{
    // Three points: x deltas 5, 0, 7 and y deltas 300, 5, 400 in two run sequences.
    const QByteArray bytes = FromHex(QStringLiteral("02050007" "42012c00050190" "ee"));
    TPointerStream in(bytes.constData(), bytes.size());
    TPackedDeltas d;
    d.LoadFromStream(in, 3);
    EXPECT_EQ(d.ToArray(), (std::vector<int32_t>{5, 0, 7, 300, 5, 400}));
    EXPECT_EQ(in.Position(), bytes.size() - 1);
    // A run reaching beyond the values wanted is cut; a short stream raises.
    const QByteArray longRun = FromHex(QStringLiteral("8a"));
    TPointerStream in2(longRun.constData(), longRun.size());
    TPackedDeltas zeros;
    zeros.LoadFromStream(in2, 2);
    EXPECT_EQ(zeros.ToArray(), (std::vector<int32_t>{0, 0, 0, 0}));
    // So is a run of bytes or words, read whole: the next values start after it.
    for (const auto& [hex, values] : std::vector<std::pair<const char*, std::vector<int32_t>>>{
             {"0301fe0304" "ee", {1, -2}}, {"42ff9c00c8012c" "ee", {-100, 200}}, {"00ff" "41fffe0001" "ee", {-1, -2}}}) {
        const QByteArray b = FromHex(QString::fromLatin1(hex));
        TPointerStream s(b.constData(), b.size());
        TPackedDeltas cut;
        cut.LoadFromStream(s, 1);
        EXPECT_EQ(cut.ToArray(), values) << hex;
        EXPECT_EQ(s.Position(), b.size() - 1) << hex;
    }
    for (const char* hex : {"02050007", "4101", "", "bf"}) {
        const QByteArray b = FromHex(QString::fromLatin1(hex));
        TPointerStream s(b.constData(), b.size());
        TPackedDeltas x;
        EXPECT_THROW(x.LoadFromStream(s, 40), EReadError) << hex;
    }
    // A count far beyond what the bytes can hold is refused before reading.
    const QByteArray tiny = FromHex(QStringLiteral("bf"));
    TPointerStream s(tiny.constData(), tiny.size());
    TPackedDeltas x;
    EXPECT_THROW(x.LoadFromStream(s, 1 << 30), EReadError);
}

TEST(PackedDeltas, FontToolsDecodesOurBytes)
{
    const std::vector<std::vector<int32_t>> deltaCases = {
        {5, 0, 7}, {5, 0, 0, 7}, {300, 5, 400}, {300, 5, 6, 400}, {0, 0, 0},
        std::vector<int32_t>(64, 3), std::vector<int32_t>(65, 3), std::vector<int32_t>(130, 0),
        {-1, 128, -129, 127, -128, 0, 32767, -32768, 1, 0, 1}};
    const std::vector<std::vector<int32_t>> pointCases = {Range(0, 10), {0, 200, 201}, {0, 128}, {0, 129},
                                                          Range(0, 130), Range(7, 500)};
    QString input, expected;
    for (const auto& d : deltaCases) {
        input += QStringLiteral("d %1 %2\n").arg(d.size()).arg(DeltaBytes(d));
        QStringList v;
        for (int32_t x : d)
            v << QString::number(x);
        expected += v.join(' ') + '\n';
    }
    for (const auto& p : pointCases) {
        input += QStringLiteral("p %1 %2\n").arg(p.size()).arg(PointBytes(p));
        QStringList v;
        for (int32_t x : p)
            v << QString::number(x);
        expected += v.join(' ') + '\n';
    }
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib.tables.TupleVariation import TupleVariation\n"
        "for line in sys.stdin:\n"
        "    kind, n, hexdata = line.split()\n"
        "    data = bytes.fromhex(hexdata)\n"
        "    if kind == 'd':\n"
        "        values, end = TupleVariation.decompileDeltas_(int(n), data, 0)\n"
        "    else:\n"
        "        values, end = TupleVariation.decompilePoints_(int(n) + 1000, data, 0, 'gvar')\n"
        "    assert end == len(data), (end, len(data))\n"
        "    print(' '.join(str(v) for v in values))\n");
    EXPECT_EQ(PythonOutput(script, input), expected);
}

} // namespace
} // namespace vellumite
