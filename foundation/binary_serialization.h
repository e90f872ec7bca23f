#pragma once
// The self-describing token stream: every value is a one-letter type token, a 32-bit
// byte length for strings and data blocks, the payload and "|".

#include "foundation/binary_reader_writer.h"

namespace vellumite {

class TBinarySerializer : public TBinaryWriter {
public:
    void WriteValueHeader(uint8_t token, int64_t size) override;
    void WriteValueFooter(uint8_t token) override;
};

class TBinaryDeSerializer : public TBinaryReader {
public:
    using TBinaryReader::TBinaryReader;

    void ReadValueHeader(uint8_t& token, int64_t& size) override;
    void ReadValueFooter(uint8_t token) override;

    // The token of the next value, without consuming anything.
    uint8_t NextTokenType() const;
};

} // namespace vellumite
