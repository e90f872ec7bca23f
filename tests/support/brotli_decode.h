#pragma once
// Decodes brotli data (RFC 7932) with the brotli library's own decoder, for tests
// that judge what our compression wrote.
#include <brotli/decode.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace vellumite {

// The decoded bytes; aOk is true when the data was one complete brotli stream with
// nothing after it.
inline QByteArray BrotliDecode(const uint8_t* aData, size_t aSize, bool& aOk) {
    QByteArray out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t availableIn = aSize;
    const uint8_t* nextIn = aData;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        uint8_t buffer[65536];
        size_t availableOut = sizeof buffer;
        uint8_t* nextOut = buffer;
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(sizeof buffer - availableOut));
    }
    aOk = result == BROTLI_DECODER_RESULT_SUCCESS && availableIn == 0;
    BrotliDecoderDestroyInstance(state);
    return out;
}

} // namespace vellumite
