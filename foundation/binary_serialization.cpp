/*
 * Frames the values of TBinaryWriter and TBinaryReader by overriding their header and footer
 * hooks; both sides consult HasLength, so they agree on which tokens carry a length.
 */
#include "foundation/binary_serialization.h"

namespace vellumite {

void TBinarySerializer::WriteValueHeader(uint8_t token, int64_t size) {
    InternalWrite(&token, 1);
    if (ValueToken::HasLength(token)) {
        uint32_t length = static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu);
        InternalWrite(&length, 4);
    }
}

void TBinarySerializer::WriteValueFooter(uint8_t) {
    uint8_t footer = ValueToken::Footer;
    InternalWrite(&footer, 1);
}

// Leaves size as the caller set it for tokens without a length.
void TBinaryDeSerializer::ReadValueHeader(uint8_t& token, int64_t& size) {
    InternalRead(&token, 1);
    if (ValueToken::HasLength(token)) {
        uint32_t length = 0;
        InternalRead(&length, 4);
        size = length;
    }
}

void TBinaryDeSerializer::ReadValueFooter(uint8_t) {
    uint8_t footer = 0;
    InternalRead(&footer, 1);
    if (footer != ValueToken::Footer) RaiseError("Expecting \"|\"");
}

uint8_t TBinaryDeSerializer::NextTokenType() const {
    uint8_t token = 0;
    // Raises at the end of the data, so test Remaining() first.
    InternalPeek(&token, 1);
    return token;
}

} // namespace vellumite
