#include "platform/brotli_stream.h"

#include <brotli/encode.h>

#include <cstdlib>

#include "platform/large_pages.h"

namespace vellumite {

namespace {

// The encoder's own memory. At the highest qualities it fills working tables of
// megabytes (matches, graph nodes, histograms) that it reaches all over, so that on
// small pages nearly every step misses the address cache and each new page is a
// fault: those blocks go on large pages (about a tenth less processor time at quality
// 11 on a font of half a megabyte). The blocks sized by the window (the ring buffer and
// the match finder's tree, 16 MiB and more at the window the WOFF2 writer asks for)
// stay on small pages: a font touches only the part its length reaches. The
// compressed bytes are the same either way.
constexpr size_t kWindowSizedBlock = size_t(16) << 20;

void* AllocateEncoderBlock(void*, size_t aBytes)
{
    const bool filled = aBytes >= kLargePageSize && aBytes < kWindowSizedBlock;
    return filled ? AllocateOnLargePages(aBytes) : std::malloc(aBytes);
}
void FreeEncoderBlock(void*, void* aBlock) { std::free(aBlock); }

[[noreturn]] void RaiseCompressionError() {
    throw EBrotliCompressionError(QStringLiteral("Brotli compression error"));
}

[[noreturn]] void RaiseInvalidOperation() {
    throw EBrotliCompressionError(QStringLiteral("Invalid Brotli stream operation"));
}

uint32_t QualityOf(TBrotliCompressionLevel aLevel) {
    switch (aLevel) {
    case bcMin: return 0;
    case bcGood: return 4;
    case bcBetter: return 8;
    case bcMax: return 11;
    }
    return 4;
}

} // namespace

TCustomBrotliStream::TCustomBrotliStream(TStream& Dest) : FStream(Dest), FStreamPos(Dest.Position()) {}

TBrotliCompressionStream::TBrotliCompressionStream(TStream& Dest) : TBrotliCompressionStream(Dest, bcGood, 22) {}

TBrotliCompressionStream::TBrotliCompressionStream(TStream& Dest, TBrotliCompressionLevel CompressionLevel,
                                                   int32_t WindowBits, TBrotliContent Content)
    : TCustomBrotliStream(Dest) {
    FState = BrotliEncoderCreateInstance(AllocateEncoderBlock, FreeEncoderBlock, nullptr);
    if (FState == nullptr) RaiseCompressionError();
    // The encoder keeps the window within its standard range when it starts; a
    // negative request is refused here rather than wrapped into a huge one.
    if (WindowBits < 0 || !BrotliEncoderSetParameter(FState, BROTLI_PARAM_QUALITY, QualityOf(CompressionLevel)) ||
        !BrotliEncoderSetParameter(FState, BROTLI_PARAM_LGWIN, static_cast<uint32_t>(WindowBits)) ||
        !BrotliEncoderSetParameter(FState, BROTLI_PARAM_MODE,
                                   Content == bkFont ? BROTLI_MODE_FONT : BROTLI_MODE_GENERIC)) {
        FreeEncoder();
        RaiseCompressionError();
    }
}

TBrotliCompressionStream::~TBrotliCompressionStream() {
    try {
        Finish();
    } catch (const Exception&) {
        // A destructor cannot report it; callers who need to know call Finish.
    }
    FreeEncoder();
}

void TBrotliCompressionStream::FreeEncoder() {
    if (FState != nullptr) BrotliEncoderDestroyInstance(FState);
    FState = nullptr;
}

void TBrotliCompressionStream::FlushOutput() {
    while (BrotliEncoderHasMoreOutput(FState)) {
        size_t size = 0;
        const uint8_t* out = BrotliEncoderTakeOutput(FState, &size);
        if (size == 0) break;
        if (FStream.Position() != FStreamPos) FStream.SetPosition(FStreamPos);
        FStream.WriteBuffer(out, static_cast<int64_t>(size));
        FStreamPos = FStream.Position();
        FTotalOut += size;
    }
}

int64_t TBrotliCompressionStream::Write(const void* Buffer, int64_t Count) {
    if (FState == nullptr || Count < 0) RaiseCompressionError();
    const uint8_t* next = static_cast<const uint8_t*>(Buffer);
    size_t available = static_cast<size_t>(Count);
    while (available > 0 || BrotliEncoderHasMoreOutput(FState)) {
        size_t availableOut = 0;
        const size_t before = available;
        try {
            if (!BrotliEncoderCompressStream(FState, BROTLI_OPERATION_PROCESS, &available, &next, &availableOut,
                                             nullptr, nullptr))
                RaiseCompressionError();
            FTotalIn += before - available;
            if (BrotliEncoderHasMoreOutput(FState)) {
                FlushOutput();
                if (FOnProgress) FOnProgress(this);
            }
        } catch (...) {
            // A failed encoder or destination leaves no way to complete the data.
            FreeEncoder();
            throw;
        }
    }
    return Count;
}

void TBrotliCompressionStream::Finish() {
    if (FState == nullptr) return;
    try {
        while (!BrotliEncoderIsFinished(FState)) {
            size_t available = 0;
            size_t availableOut = 0;
            const uint8_t* next = nullptr;
            if (!BrotliEncoderCompressStream(FState, BROTLI_OPERATION_FINISH, &available, &next, &availableOut,
                                             nullptr, nullptr))
                RaiseCompressionError();
            FlushOutput();
        }
    } catch (...) {
        FreeEncoder();
        throw;
    }
    FreeEncoder();
}

int64_t TBrotliCompressionStream::Read(void*, int64_t) { RaiseInvalidOperation(); }

int64_t TBrotliCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset == 0 && Origin == soCurrent) return static_cast<int64_t>(FTotalIn);
    RaiseInvalidOperation();
}

double TBrotliCompressionStream::CompressionRate() const {
    if (FTotalIn == 0) return 0;
    return (1.0 - static_cast<double>(FTotalOut) / static_cast<double>(FTotalIn)) * 100.0;
}

} // namespace vellumite
