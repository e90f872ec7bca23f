#pragma once
// Compressed memory streams: the content of a memory stream replaced by its size as
// a little-endian signed 32-bit number followed by one zlib stream (RFC 1950) of
// the whole content, written at the fastest level. The embedded resource groups use
// this layout for their payload.

#include <cstdint>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EZLibError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
VELLUMITE_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);

// The largest content DecompressMemoryStream produces unless told otherwise.
constexpr int64_t kMaxDecompressedSize = int64_t(1) << 30;

// Compresses the whole content (from position 0, whatever the current position);
// the position ends after the last byte.
void CompressMemoryStream(TMemoryStream& aStream);

// Undoes CompressMemoryStream; the position ends at 0. Damaged zlib data raises
// EZDecompressionError; a stored size that is negative, above `aMaxSize`, or larger
// than the data delivers raises EReadError "Stream read error". On any failure the
// stream is left empty.
void DecompressMemoryStream(TMemoryStream& aStream, int64_t aMaxSize = kMaxDecompressedSize);

} // namespace vellumite
