// The typed token stream: every value read as the type it announces, then the whole
// stream again with each value requested as another type (the conversions), and the
// bare payload reader over the same bytes.
#include <QByteArray>
#include <QString>

#include "foundation/binary_serialization.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

// Reads one value requested as aToken.
void ReadAs(TBinaryReader& r, uint8_t aToken)
{
    // The values read are dropped; what matters is that each read copes with whatever bytes come
    // next.
    switch (aToken) {
    case ValueToken::Null: r.ReadNull(); break;
    case ValueToken::AnsiChar: r.ReadAnsiChar(); break;
    case ValueToken::AnsiString: r.ReadAnsiString(); break;
    case ValueToken::Boolean: r.ReadBoolean(); break;
    case ValueToken::Byte: r.ReadByte(); break;
    case ValueToken::Cardinal: r.ReadCardinal(); break;
    // Asks for 64 bytes whatever the stream holds, so this also covers requests that differ from
    // the stored length or exceed what remains.
    case ValueToken::Data: {
        char buffer[64];
        r.ReadData(buffer, sizeof buffer);
        break;
    }
    case ValueToken::Extended: r.ReadExtended(); break;
    case ValueToken::Integer: r.ReadInteger(); break;
    case ValueToken::Int64: r.ReadInt64(); break;
    case ValueToken::RawByteString: r.ReadRawByteString(); break;
    case ValueToken::ShortInt: r.ReadShortInt(); break;
    case ValueToken::Single: r.ReadSingle(); break;
    case ValueToken::SmallInt: r.ReadSmallInt(); break;
    case ValueToken::WideChar: r.ReadWideChar(); break;
    case ValueToken::String: r.ReadString(); break;
    case ValueToken::Word: r.ReadWord(); break;
    case ValueToken::UInt64: r.ReadUInt64(); break;
    case ValueToken::WideString: r.ReadWideString(); break;
    // The first pass passes on whatever token the stream announces, so a value outside the list
    // still leads to a read: the loops below test only Remaining() and have no other way out for
    // it.
    default: r.ReadString(); break;
    }
}

// The elements are single bytes, so sizeof kTokens is also their number, 19, which the passes
// below use as the modulus.
const uint8_t kTokens[] = {ValueToken::Null,     ValueToken::AnsiChar,   ValueToken::AnsiString, ValueToken::Boolean,
                           ValueToken::Byte,     ValueToken::Cardinal,   ValueToken::Data,       ValueToken::Extended,
                           ValueToken::Integer,  ValueToken::Int64,      ValueToken::RawByteString,
                           ValueToken::ShortInt, ValueToken::Single,     ValueToken::SmallInt,   ValueToken::WideChar,
                           ValueToken::String,   ValueToken::Word,       ValueToken::UInt64,     ValueToken::WideString};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const int64_t size = static_cast<int64_t>(aSize);
    fuzz::Quietly([&] {
        // Each pass makes its own reader and so starts again at the first byte.
        TBinaryDeSerializer r(aData, size, false);
        while (r.Remaining() > 0)
            ReadAs(r, r.NextTokenType());
    });
    fuzz::Quietly([&] {
        TBinaryDeSerializer r(aData, size, false);
        // The first byte, itself still part of the stream, shifts the starting type, so inputs
        // differ in which request meets which value: with 20 the first request is 20 % 19 = 1,
        // AnsiChar, and the next AnsiString.
        for (size_t i = 0; r.Remaining() > 0; ++i)
            ReadAs(r, kTokens[(i + (aSize > 0 ? aData[0] : 0)) % sizeof kTokens]);
    });
    fuzz::Quietly([&] {
        TBinaryReader r(aData, size, false);
        // The requests run in table order from Null and wrap after WideString.
        for (size_t i = 0; r.Remaining() > 0; ++i)
            ReadAs(r, kTokens[i % sizeof kTokens]);
    });
    return 0;
}
