#pragma once
// Write-only brotli compression as a stream: bytes written to it come out compressed
// (RFC 7932) at the destination stream, starting at the destination's position when
// the stream was created. Destroying the stream finishes the brotli data.
//
// Usage:
//   {
//       TBrotliCompressionStream brotli(dest, TBrotliCompressionLevel::bcMax, 24);
//       brotli.WriteBuffer(data, size);
//   } // the brotli data in dest is complete here

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/exception.h"
#include "platform/streams.h"

struct BrotliEncoderStateStruct;

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EBrotliError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EBrotliCompressionError, EBrotliError);

class TCustomBrotliStream;
class TBrotliEncoderMemory;
// Called after each block of compressed output reaches the destination.
using TBrotliProgressEvent = std::function<void(TCustomBrotliStream* Sender)>;

// The encoder's quality: 0, 4, 8 and 11.
enum class TBrotliCompressionLevel { bcMin, bcGood, bcBetter, bcMax };
using enum TBrotliCompressionLevel;

// What the bytes are, for the encoder's model of them: anything, or the tables of a font
// (brotli's font mode: distance codes suited to data made of fixed-size values; at
// quality 11 it also spends less time on font data). Both decode alike.
enum class TBrotliContent { bkGeneric, bkFont };
using enum TBrotliContent;

class TCustomBrotliStream : public TStream {
public:
    explicit TCustomBrotliStream(TStream& Dest);

    const TBrotliProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TBrotliProgressEvent aValue) { FOnProgress = std::move(aValue); }
    // Compressed bytes produced so far.
    uint64_t TotalOut() const { return FTotalOut; }

protected:
    TBrotliProgressEvent FOnProgress;
    TStream& FStream;
    // Where the next compressed bytes go in the destination.
    int64_t FStreamPos;
    uint64_t FTotalOut = 0;
};

class TBrotliCompressionStream : public TCustomBrotliStream {
public:
    // Quality bcGood, a window of 2^22 bytes.
    explicit TBrotliCompressionStream(TStream& Dest);
    // WindowBits is the base-2 logarithm of the window; the encoder keeps it within
    // its standard range (10..24). Raises EBrotliCompressionError "Brotli compression
    // error" when the encoder cannot be created or refuses a parameter.
    TBrotliCompressionStream(TStream& Dest, TBrotliCompressionLevel CompressionLevel, int32_t WindowBits,
                             TBrotliContent Content = bkGeneric);
    // Finishes the brotli data into the destination. A failure there cannot be
    // reported from a destructor: call Finish first where it matters.
    ~TBrotliCompressionStream() override;
    TBrotliCompressionStream(const TBrotliCompressionStream&) = delete;
    TBrotliCompressionStream& operator=(const TBrotliCompressionStream&) = delete;

    // Compresses Count bytes; returns Count. Raises EBrotliCompressionError "Brotli
    // compression error" when the encoder fails or after Finish.
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Always raises EBrotliCompressionError "Invalid Brotli stream operation".
    int64_t Read(void* Buffer, int64_t Count) override;
    // Only Seek(0, soCurrent), which answers the uncompressed bytes accepted so far;
    // anything else raises "Invalid Brotli stream operation".
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Ends the brotli data and frees the encoder; raises EBrotliCompressionError
    // "Brotli compression error" when the encoder fails. A second call does nothing.
    void Finish();

    // (1 - compressed / uncompressed) x 100; 0 when nothing was written.
    double CompressionRate() const;
    uint64_t TotalIn() const { return FTotalIn; }

private:
    // Moves every pending byte of compressed output to the destination.
    void FlushOutput();
    void FreeEncoder();

    // The encoder's blocks; outlives FState, which frees into it.
    std::unique_ptr<TBrotliEncoderMemory> FMemory;
    BrotliEncoderStateStruct* FState = nullptr;
    uint64_t FTotalIn = 0;
};

} // namespace vellumite
