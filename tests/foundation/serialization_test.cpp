/*
 * Pins the byte format of the binary writers and readers from both ends: expected bytes are
 * spelled out by hand, written values are read back, and cut-off or hand-made input is fed in to
 * see which error comes out. A value written with tokens is one type character, a four-byte length
 * with the low byte first where the size varies, the payload, and a closing "|". Serialize
 * produces such bytes from a fresh serializer, and a TBinaryDeSerializer laid over them must read
 * in the order of the writes. Its last argument decides who owns the memory; false leaves it with
 * the byte array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "foundation/binary_reader_writer.h"
#include "foundation/binary_serialization.h"

using namespace vellumite;

namespace {

// Takes ints so that values such as 0xFF can stand in the braces without a narrowing error; the
// cast keeps the low eight bits whether char is signed or not.
QByteArray BytesOf(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes) b.append(char(v));
    return b;
}

// The callback gets a serializer of its own, so the result holds just what that callback wrote and
// can be compared byte for byte.
template <typename Write> QByteArray Serialize(Write&& write) {
    TBinarySerializer s;
    write(s);
    return s.GetBytes();
}

// Turns the outcome into text: the exception's message, or "no error" when the read succeeds, so
// an unexpected success shows up as a plain mismatch. Exceptions of other types pass through and
// fail the test.
QString ReadError(const QByteArray& bytes, const std::function<void(TBinaryDeSerializer&)>& read) {
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    try {
        read(d);
    } catch (const EReadException& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(Serialization, WorkedTokenBytes) {
    // 0x69 is "i" and 0x7C is "|"; between them the value 2 takes four bytes, lowest first.
    EXPECT_EQ(Serialize([](auto& s) { s.WriteInteger(2); }), BytesOf({0x69, 2, 0, 0, 0, 0x7C}));
    // The stored length counts bytes, not characters: "Hi" is two UTF-16 units, so the length is 4
    // and the payload 48 00 69 00.
    EXPECT_EQ(Serialize([](auto& s) { s.WriteString("Hi"); }),
              BytesOf({0x55, 4, 0, 0, 0, 0x48, 0, 0x69, 0, 0x7C}));
    // An empty string still carries its zero length, which keeps it distinct from a null, whose
    // token is followed directly by the terminator.
    EXPECT_EQ(Serialize([](auto& s) { s.WriteString(""); }), BytesOf({0x55, 0, 0, 0, 0, 0x7C}));
    EXPECT_EQ(Serialize([](auto& s) { s.WriteNull(); }), BytesOf({0x30, 0x7C}));
    EXPECT_EQ(Serialize([](auto& s) { s.WriteRawByteString("ab"); }), BytesOf({'r', 2, 0, 0, 0, 'a', 'b', '|'}));
    // A fixed-width value needs no length: 0x1234 is stored as 34 12 right after its token.
    EXPECT_EQ(Serialize([](auto& s) { s.WriteWord(0x1234); }), BytesOf({'m', 0x34, 0x12, '|'}));
    const char block[3] = {1, 2, 3};
    EXPECT_EQ(Serialize([&](auto& s) { s.WriteData(block, 3); }), BytesOf({'x', 3, 0, 0, 0, 1, 2, 3, '|'}));
}

TEST(Serialization, PlainWriterEmitsBarePayloadsAndPlainReaderTakesOwnWidths) {
    TBinaryWriter w;
    w.WriteInteger(-5);
    w.WriteWord(7);
    w.WriteString("xyz");
    w.WriteByte(9);
    QByteArray bytes = w.GetBytes();
    // Four bytes for the integer, two for the word, six for three UTF-16 units and one for the
    // byte make 13, so there is no room for tokens, lengths or terminators.
    ASSERT_EQ(bytes.size(), 4 + 2 + 6 + 1);
    TBinaryReader r(bytes.constData(), bytes.size(), false);
    EXPECT_EQ(r.ReadInteger(), -5);
    EXPECT_EQ(r.ReadWord(), 7);
    EXPECT_EQ(r.ReadString(), QString());  // strings carry no length without tokens
    uint8_t b = 0;
    r.ReadByte(b);
    EXPECT_EQ(b, 'x');  // so the next read starts inside the string's bytes
}

TEST(Serialization, WriterGrowsInSteps) {
    TBinaryWriter w;
    EXPECT_EQ(w.MaxSize(), 65536);
    std::vector<char> big(70000, 'z');
    w.WriteData(big.data(), int64_t(big.size()));
    // 70000 bytes do not fit into the first 65536, and the capacity rises by the size of that
    // write: 65536 + 70000 = 135536.
    EXPECT_EQ(w.MaxSize(), 135536);
    w.WriteByte(1);
    EXPECT_EQ(w.MaxSize(), 135536);
    // Small writes grow the buffer by the fixed step instead: 70001 + 100000 = 170001 bytes pass
    // 135536 once, and one step of 65536 gives 201072, which holds the rest.
    for (int i = 0; i < 100000; ++i) w.WriteByte(uint8_t(i));
    EXPECT_EQ(w.Size(), 170001);
    EXPECT_EQ(w.MaxSize(), 135536 + 65536);
    QByteArray all = w.GetBytes();
    // The last byte of the big block must have survived the second growth.
    EXPECT_EQ(all[69999], 'z');
    // Index 170000 is the final byte, written with i = 99999, whose low eight bits are 159. Both
    // sides are cast because a plain char may be signed and would then compare as negative.
    EXPECT_EQ(uint8_t(all[170000]), uint8_t(99999 & 0xFF));
}

TEST(Serialization, RoundTripEveryType) {
    TBinarySerializer s;
    s.WriteNull();
    s.WriteAnsiChar('q');
    s.WriteAnsiString("ansi");
    s.WriteBoolean(true);
    s.WriteByte(200);
    // Above the largest signed 32-bit value, so a detour through a signed integer would show when
    // widened.
    s.WriteCardinal(4000000000u);
    const char block[4] = {9, 8, 7, 6};
    s.WriteData(block, 4);
    // 1.25 and the 0.5 below are exact in binary, which is why the reads can be compared with
    // plain equality.
    s.WriteExtended(1.25);
    s.WriteInteger(-123456);
    s.WriteInt64(-(int64_t(1) << 40));
    // The size is given because the first byte is zero; taken as a C string, the literal would end
    // there and be empty.
    s.WriteRawByteString(QByteArray("\x00\xFF", 2));
    s.WriteShortInt(-7);
    s.WriteSingle(0.5f);
    s.WriteSmallInt(-2);
    s.WriteWideChar(u'\u20AC');
    s.WriteString(QString::fromUtf8("Grüße"));
    s.WriteWord(65535);
    s.WriteUInt64(std::numeric_limits<uint64_t>::max());
    QByteArray bytes = s.GetBytes();

    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    d.ReadNull();
    EXPECT_EQ(d.ReadAnsiChar(), 'q');
    EXPECT_EQ(d.ReadAnsiString(), QByteArray("ansi"));
    EXPECT_TRUE(d.ReadBoolean());
    EXPECT_EQ(d.ReadByte(), 200);
    EXPECT_EQ(d.ReadCardinal(), 4000000000u);
    char got[4] = {};
    d.ReadData(got, 4);
    EXPECT_EQ(std::memcmp(got, block, 4), 0);
    EXPECT_EQ(d.ReadExtended(), 1.25);
    EXPECT_EQ(d.ReadInteger(), -123456);
    EXPECT_EQ(d.ReadInt64(), -(int64_t(1) << 40));
    EXPECT_EQ(d.ReadRawByteString(), QByteArray("\x00\xFF", 2));
    EXPECT_EQ(d.ReadShortInt(), -7);
    EXPECT_EQ(d.ReadSingle(), 0.5f);
    EXPECT_EQ(d.ReadSmallInt(), -2);
    EXPECT_EQ(d.ReadWideChar(), u'\u20AC');
    EXPECT_EQ(d.ReadString(), QString::fromUtf8("Grüße"));
    EXPECT_EQ(d.ReadWord(), 65535);
    EXPECT_EQ(d.ReadUInt64(), std::numeric_limits<uint64_t>::max());
    // Nothing left over means that the last read took its terminator along with its payload.
    EXPECT_EQ(d.Remaining(), 0);
}

TEST(Serialization, ConversionTable) {
    auto card = Serialize([](auto& s) { s.WriteCardinal(4294967295u); });
    {
        TBinaryDeSerializer d(card.constData(), card.size(), false);
        // The stored value has all 32 bits set. Read into a signed type of the same width the bits
        // are kept and give -1; the wider Int64 below has room for the value itself.
        EXPECT_EQ(d.ReadInteger(), -1);
    }
    {
        TBinaryDeSerializer d(card.constData(), card.size(), false);
        EXPECT_EQ(d.ReadInt64(), 4294967295LL);
    }
    {
        TBinaryDeSerializer d(card.constData(), card.size(), false);
        EXPECT_EQ(d.ReadExtended(), 4294967295.0);
    }
    // -1 in one byte is 0xFF. Signed and floating targets give -1, while unsigned ones give 255
    // even at 64 bits, so the byte is zero-extended for them and not sign-extended first.
    auto shortint = Serialize([](auto& s) { s.WriteShortInt(-1); });
    struct Case {
        const char* name;
        // Double is the common result type because it holds each expected value in the table
        // exactly.
        std::function<double(TBinaryDeSerializer&)> read;
        double expected;
    } cases[] = {
        {"Integer", [](auto& d) { return d.ReadInteger(); }, -1},
        {"Int64", [](auto& d) { return double(d.ReadInt64()); }, -1},
        {"Word", [](auto& d) { return d.ReadWord(); }, 255},
        {"Cardinal", [](auto& d) { return d.ReadCardinal(); }, 255},
        {"UInt64", [](auto& d) { return double(d.ReadUInt64()); }, 255},
        {"SmallInt", [](auto& d) { return d.ReadSmallInt(); }, -1},
        {"Byte", [](auto& d) { return d.ReadByte(); }, 255},
        {"Extended", [](auto& d) { return d.ReadExtended(); }, -1},
        {"Single", [](auto& d) { return d.ReadSingle(); }, -1},
    };
    for (auto& c : cases) {
        // A read moves the position, so each case starts with a new reader over the same bytes.
        TBinaryDeSerializer d(shortint.constData(), shortint.size(), false);
        EXPECT_EQ(c.read(d), c.expected) << c.name;
    }
    auto small = Serialize([](auto& s) { s.WriteSmallInt(-2); });
    {
        TBinaryDeSerializer d(small.constData(), small.size(), false);
        EXPECT_EQ(d.ReadSmallInt(), -2);
    }
    {
        TBinaryDeSerializer d(small.constData(), small.size(), false);
        EXPECT_EQ(d.ReadWord(), 65534);
    }
    auto single = Serialize([](auto& s) { s.WriteSingle(1.5f); });
    {
        TBinaryDeSerializer d(single.constData(), single.size(), false);
        EXPECT_EQ(d.ReadExtended(), 1.5);
    }
    auto u64 = Serialize([](auto& s) { s.WriteUInt64(std::numeric_limits<uint64_t>::max()); });
    {
        TBinaryDeSerializer d(u64.constData(), u64.size(), false);
        // A double has 53 significant bits, so 2^64 - 1 cannot be held and rounds up to 2^64, the
        // value written here.
        EXPECT_EQ(d.ReadExtended(), 1.8446744073709552e19);
    }
    // ANSI text and characters become UTF-16.
    auto ansi = Serialize([](auto& s) {
        // Byte 0x80 becomes the euro sign, as in Windows-1252; Latin-1 would make it a control
        // character. 0xE9 is "é" in both, so only 0x80 tells the two apart.
        s.WriteAnsiString(QByteArray("caf\xE9 \x80", 6));
        s.WriteAnsiChar('\xE9');
        s.WriteAnsiChar('\x80');
        s.WriteWideChar(u'z');
        s.WriteAnsiChar('k');
    });
    TBinaryDeSerializer d(ansi.constData(), ansi.size(), false);
    EXPECT_EQ(d.ReadString(), QString::fromUtf8("café €"));
    EXPECT_EQ(d.ReadWideChar(), char16_t(0xE9));
    // A string read also accepts a single stored character, ANSI or wide, and gives a string of
    // length one; the ANSI string read further down does the same for an ANSI character.
    EXPECT_EQ(d.ReadString(), QString::fromUtf8("€"));
    EXPECT_EQ(d.ReadString(), "z");
    EXPECT_EQ(d.ReadAnsiString(), QByteArray("k"));
}

TEST(Serialization, RefusedConversionsNameBothTokens) {
    // The stored token alone decides: an Int64 holding 1 is refused as an Integer although the
    // value would fit. The message names the stored token first and the wanted one second. The
    // last three cases are not conversions but a wrong terminator, a payload cut short and empty
    // input.
    struct Case {
        QByteArray stored;
        std::function<void(TBinaryDeSerializer&)> read;
        QString message;
    } cases[] = {
        {Serialize([](auto& s) { s.WriteString("x"); }), [](auto& d) { d.ReadInteger(); },
         "Unable to convert \"U\" to \"i\""},
        {Serialize([](auto& s) { s.WriteExtended(1); }), [](auto& d) { d.ReadSingle(); },
         "Unable to convert \"E\" to \"f\""},
        {Serialize([](auto& s) { s.WriteInteger(1); }), [](auto& d) { d.ReadNull(); },
         "Unable to convert \"i\" to \"0\""},
        {Serialize([](auto& s) { s.WriteInt64(1); }), [](auto& d) { d.ReadInteger(); },
         "Unable to convert \"I\" to \"i\""},
        {Serialize([](auto& s) { s.WriteWord(1); }), [](auto& d) { d.ReadByte(); },
         "Unable to convert \"m\" to \"B\""},
        {Serialize([](auto& s) { s.WriteAnsiString("a"); }), [](auto& d) { d.ReadRawByteString(); },
         "Unable to convert \"A\" to \"r\""},
        {Serialize([](auto& s) { s.WriteInteger(1); }), [](auto& d) { d.ReadSmallInt(); },
         "Unable to convert \"i\" to \"s\""},
        {BytesOf({'i', 1, 0, 0, 0, '#'}), [](auto& d) { d.ReadInteger(); }, "Expecting \"|\""},
        {BytesOf({'i', 1, 0}), [](auto& d) { d.ReadInteger(); }, "InternalRead: Insufficient data available"},
        {QByteArray(), [](auto& d) { d.NextTokenType(); }, "InternalPeek: Insufficient data available"},
    };
    for (auto& c : cases) EXPECT_EQ(ReadError(c.stored, c.read), c.message);
}

TEST(Serialization, FailedReadConsumesTokenButNotShortPayload) {
    QByteArray bytes = BytesOf({'i', 1, 0});
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    EXPECT_THROW(d.ReadInteger(), EReadException);
    // The token is taken, then four payload bytes are wanted with two left, and that failed step
    // takes none. A second attempt would therefore start at position 1 and meet the payload byte 1
    // where a token belongs.
    EXPECT_EQ(d.Position(), 1);
}

TEST(Serialization, NextTokenTypePeeks) {
    auto bytes = Serialize([](auto& s) {
        s.WriteInteger(5);
        s.WriteString("a");
    });
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    EXPECT_EQ(d.NextTokenType(), 'i');
    // Asked twice, because a call that moved the position would answer differently the second
    // time.
    EXPECT_EQ(d.NextTokenType(), 'i');
    EXPECT_EQ(d.ReadInteger(), 5);
    EXPECT_EQ(d.NextTokenType(), 'U');
    EXPECT_EQ(d.ReadString(), "a");
    EXPECT_THROW(d.NextTokenType(), EReadException);
}

TEST(Serialization, OversizedStoredLengthsNeverOverrun) {
    // A length far beyond the bytes that are there: refused before any allocation.
    for (uint8_t token : {'U', 'W', 'A', 'r'}) {
        // FF FF FF 7F is 2147483647, the largest positive 32-bit length, with just three bytes
        // behind it.
        QByteArray bytes = BytesOf({token, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', '|'});
        TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
        try {
            // Each token goes to a read that accepts it, so that the length is what fails and not
            // the conversion.
            if (token == 'r')
                d.ReadRawByteString();
            else if (token == 'A')
                d.ReadAnsiString();
            else
                d.ReadString();
            FAIL() << "no error for " << token;
        } catch (const EReadException& e) {
            EXPECT_EQ(e.Message(), "InternalRead: Insufficient data available");
        }
    }
    // A stored block larger than the caller's buffer: the buffer is not overrun.
    const char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto bytes = Serialize([&](auto& s) { s.WriteData(block, 8); });
    char small[4] = {0, 0, 0, 0};
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    EXPECT_THROW(d.ReadData(small, 4), EReadException);
    // The stored block begins with 1, so a zero here shows that not even the part that would have
    // fitted was copied.
    EXPECT_EQ(small[0], 0);
    // A shorter stored block fills only its bytes.
    char wide[12];
    // The filler marks untouched bytes: index 7 receives the block's last byte, 8, and index 8
    // must still be "z".
    std::memset(wide, 'z', sizeof wide);
    TBinaryDeSerializer d2(bytes.constData(), bytes.size(), false);
    d2.ReadData(wide, 12);
    EXPECT_EQ(wide[7], 8);
    EXPECT_EQ(wide[8], 'z');
    // An odd byte count keeps whole code units only.
    QByteArray odd = BytesOf({'U', 3, 0, 0, 0, 'H', 0, 'i', '|'});
    TBinaryDeSerializer d3(odd.constData(), odd.size(), false);
    // Three bytes are one whole unit, 48 00, and half of another. The lone "i" is dropped, yet the
    // terminator after it is still found.
    EXPECT_EQ(d3.ReadString(), "H");
}

TEST(Serialization, MaximumLengthTakesThePrefixAndSkipsTheRest) {
    auto bytes = Serialize([](auto& s) {
        s.WriteAnsiString("abcdef");
        s.WriteInteger(3);
    });
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    QByteArray v;
    // The maximum limits what is returned, not what is consumed. The other four characters and the
    // terminator are passed over too, or the integer read below would meet "c" instead of its
    // token.
    d.ReadAnsiString(v, 2);
    EXPECT_EQ(v, QByteArray("ab"));
    EXPECT_EQ(d.ReadInteger(), 3);
}

TEST(Serialization, OwnedBlockIsFreedAndForeignBlockIsLeft) {
    QByteArray bytes = Serialize([](auto& s) { s.WriteInteger(7); });
    {
        TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    }
    // Index 1 is the low byte of the 7, just after the token; it is looked at once the reader is
    // gone.
    EXPECT_EQ(bytes[1], 7);
    // There is no free in this test: with true as its last argument the reader takes over the
    // block, and releasing it here as well would free it twice.
    void* owned = std::malloc(size_t(bytes.size()));
    std::memcpy(owned, bytes.constData(), size_t(bytes.size()));
    TBinaryDeSerializer d(owned, bytes.size(), true);  // ASan reports a leak if not freed
    EXPECT_EQ(d.ReadInteger(), 7);
}

TEST(Serialization, SampleListLayoutReadsBack) {
    auto bytes = Serialize([](auto& s) {
        s.WriteInteger(2);
        s.WriteInteger(0);
        s.WriteInteger(1);
        s.WriteString("Title");
        s.WriteString("Text");
        s.WriteInteger(0);
        s.WriteString("");
        s.WriteString("");
    });
    TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
    EXPECT_EQ(d.ReadInteger(), 2);
    EXPECT_EQ(d.ReadInteger(), 0);
    EXPECT_EQ(d.ReadInteger(), 1);
    EXPECT_EQ(d.ReadString(), "Title");
    // ReadWideString takes the same "U" token as ReadString. The last three values stay unread, so
    // the remaining size is not checked here.
    EXPECT_EQ(d.ReadWideString(), "Text");
}

TEST(Serialization, WideningFollowsTheStoredSignedness) {
    // Each stored value read as another type: zero-extended from unsigned tokens and
    // from "m"/"s" wherever the table says so, sign-extended only where it says so.
    using W = std::function<void(TBinarySerializer&)>;
    using R = std::function<QString(TBinaryDeSerializer&)>;
    // Results are compared as text because no single number type suits them all:
    // 18446744073709551611 would lose digits in a double and overflow a signed 64-bit integer.
    auto n = [](auto v) { return QString::number(v); };
    // Seventeen significant digits are enough to tell any two doubles apart.
    auto g = [](double v) { return QString::number(v, 'g', 17); };
    const W m65535 = [](auto& s) { s.WriteWord(65535); };
    const W sMinus2 = [](auto& s) { s.WriteSmallInt(-2); };
    const W SMinus1 = [](auto& s) { s.WriteShortInt(-1); };
    const W B200 = [](auto& s) { s.WriteByte(200); };
    const W cMax = [](auto& s) { s.WriteCardinal(4294967295u); };
    const W iMinus1 = [](auto& s) { s.WriteInteger(-1); };
    const W IMinus5 = [](auto& s) { s.WriteInt64(-5); };
    const W CMax = [](auto& s) { s.WriteUInt64(std::numeric_limits<uint64_t>::max()); };
    const R integer = [&](auto& d) { return n(d.ReadInteger()); };
    const R cardinal = [&](auto& d) { return n(d.ReadCardinal()); };
    const R int64 = [&](auto& d) { return n(d.ReadInt64()); };
    const R uint64 = [&](auto& d) { return n(d.ReadUInt64()); };
    const R smallint = [&](auto& d) { return n(d.ReadSmallInt()); };
    const R shortint = [&](auto& d) { return n(d.ReadShortInt()); };
    const R byte = [&](auto& d) { return n(d.ReadByte()); };
    const R word = [&](auto& d) { return n(d.ReadWord()); };
    const R extended = [&](auto& d) { return g(d.ReadExtended()); };
    const R single = [&](auto& d) { return g(d.ReadSingle()); };
    // In the names, the letter is the stored token and its case matters: "s" is two bytes and "S"
    // one, "c" four and "C" eight. Worked values: -5 as UInt64 is 2^64 - 5, Byte 200 as ShortInt
    // is 200 - 256 = -56, and 4294967295 as Single rounds to 4294967296 because a float has 24
    // significant bits.
    struct Case {
        const char* name;
        W write;
        R read;
        QString expected;
    } cases[] = {
        {"m as Integer", m65535, integer, "65535"},
        {"s as Integer", sMinus2, integer, "-2"},
        {"c as Integer", cMax, integer, "-1"},
        {"s as Cardinal", sMinus2, cardinal, "65534"},
        {"S as Cardinal", SMinus1, cardinal, "255"},
        {"i as Cardinal", iMinus1, cardinal, "4294967295"},
        {"c as Int64", cMax, int64, "4294967295"},
        {"i as Int64", iMinus1, int64, "-1"},
        {"s as Int64", sMinus2, int64, "-2"},
        {"m as Int64", m65535, int64, "65535"},
        {"C as Int64", CMax, int64, "-1"},
        {"i as UInt64", iMinus1, uint64, "4294967295"},
        {"s as UInt64", sMinus2, uint64, "65534"},
        {"S as UInt64", SMinus1, uint64, "255"},
        {"I as UInt64", IMinus5, uint64, "18446744073709551611"},
        {"B as SmallInt", B200, smallint, "200"},
        {"S as SmallInt", SMinus1, smallint, "-1"},
        {"m as SmallInt", m65535, smallint, "-1"},
        {"B as ShortInt", B200, shortint, "-56"},
        {"S as Byte", SMinus1, byte, "255"},
        {"s as Word", sMinus2, word, "65534"},
        {"S as Word", SMinus1, word, "255"},
        {"c as Extended", cMax, extended, "4294967295"},
        {"m as Extended", m65535, extended, "65535"},
        {"s as Extended", sMinus2, extended, "-2"},
        {"I as Extended", IMinus5, extended, "-5"},
        {"C as Extended", CMax, extended, g(1.8446744073709552e19)},
        {"c as Single", cMax, single, g(4294967296.0)},
        {"S as Single", SMinus1, single, "-1"},
        {"C as Single", CMax, single, g(double(1.8446744e19f))},
    };
    for (const Case& c : cases) {
        TBinarySerializer s;
        c.write(s);
        const QByteArray bytes = s.GetBytes();
        TBinaryDeSerializer d(bytes.constData(), bytes.size(), false);
        EXPECT_EQ(c.read(d), c.expected) << c.name;
        // The read must consume the width that was stored, not the width of the type asked for;
        // otherwise bytes would be left or the terminator missed.
        EXPECT_EQ(d.Remaining(), 0) << c.name;
    }
    // "W" is accepted by a string read though no writer emits it.
    const QByteArray wide = BytesOf({'W', 4, 0, 0, 0, 'H', 0, 'i', 0, '|'});
    TBinaryDeSerializer d(wide.constData(), wide.size(), false);
    EXPECT_EQ(d.ReadString(), "Hi");
}
