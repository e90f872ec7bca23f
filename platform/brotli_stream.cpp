#include "platform/brotli_stream.h"

#include <brotli/encode.h>

namespace vellumite {

namespace {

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
    FState = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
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
