#include "platform/brotli_stream.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/large_pages.h"

namespace vellumite {

namespace {

// Blocks of at least this size are kept when the encoder frees them and handed back to
// its next request that fits: at quality 11 it makes and drops the same working blocks
// (matches, graph nodes, histograms, megabytes each) for every part of its input, and
// memory new to the process costs a page fault and a cleared page per page, where a
// block used before costs nothing.
constexpr size_t kKeptBlock = size_t(64) << 10;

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

// The encoder's own memory, one per stream. At the highest qualities it fills working
// tables of megabytes that it reaches all over, so that on small pages nearly every step
// misses the address cache and each new page is a fault: blocks of a large page or more
// go on large pages, those sized by the window only as far as the input reaches (each
// large page touched is cleared whole). Blocks it frees are kept for its next requests
// (above) and given back when the encoder is destroyed. The compressed bytes are the
// same either way.
class TBrotliEncoderMemory {
public:
    TBrotliEncoderMemory() = default;
    TBrotliEncoderMemory(const TBrotliEncoderMemory&) = delete;
    TBrotliEncoderMemory& operator=(const TBrotliEncoderMemory&) = delete;
    ~TBrotliEncoderMemory() { Release(); }

    // Null when memory runs out, which the encoder reports as its error.
    void* Allocate(size_t aBytes) noexcept
    {
        if (aBytes < kKeptBlock) return std::malloc(aBytes);
        // The smallest kept block that holds the request.
        auto best = FIdle.end();
        for (auto it = FIdle.begin(); it != FIdle.end(); ++it)
            if (it->Capacity >= aBytes && (best == FIdle.end() || it->Capacity < best->Capacity)) best = it;
        TBlock block;
        if (best != FIdle.end()) {
            block = *best;
            *best = FIdle.back();
            FIdle.pop_back();
        } else {
            block = {NewBlock(aBytes), aBytes};
            if (block.Address == nullptr) return nullptr;
        }
        try {
            FInUse.push_back(block);
        } catch (const std::bad_alloc&) {
            std::free(block.Address);
            return nullptr;
        }
        return block.Address;
    }

    void Free(void* aBlock) noexcept
    {
        if (aBlock == nullptr) return;
        for (TBlock& b : FInUse)
            if (b.Address == aBlock) {
                try {
                    FIdle.push_back(b);
                } catch (const std::bad_alloc&) {
                    std::free(aBlock);
                }
                b = FInUse.back();
                FInUse.pop_back();
                return;
            }
        std::free(aBlock);
    }

    // Gives the kept blocks back.
    void Release()
    {
        for (const TBlock& b : FIdle) std::free(b.Address);
        FIdle.clear();
    }

private:
    struct TBlock {
        void* Address = nullptr;
        size_t Capacity = 0;
    };

    void* NewBlock(size_t aBytes) const
    {
        if (aBytes < kLargePageSize) return std::malloc(aBytes);
        return AllocateOnLargePages(aBytes);
    }

    std::vector<TBlock> FIdle;
    std::vector<TBlock> FInUse;
};

namespace {

void* AllocateEncoderBlock(void* aMemory, size_t aBytes)
{
    return static_cast<TBrotliEncoderMemory*>(aMemory)->Allocate(aBytes);
}
void FreeEncoderBlock(void* aMemory, void* aBlock) { static_cast<TBrotliEncoderMemory*>(aMemory)->Free(aBlock); }

} // namespace

TCustomBrotliStream::TCustomBrotliStream(TStream& Dest) : FStream(Dest), FStreamPos(Dest.Position()) {}

TBrotliCompressionStream::TBrotliCompressionStream(TStream& Dest) : TBrotliCompressionStream(Dest, bcGood, 22) {}

TBrotliCompressionStream::TBrotliCompressionStream(TStream& Dest, TBrotliCompressionLevel CompressionLevel,
                                                   int32_t WindowBits, TBrotliContent Content)
    : TCustomBrotliStream(Dest) {
    FMemory = std::make_unique<TBrotliEncoderMemory>();
    FState = BrotliEncoderCreateInstance(AllocateEncoderBlock, FreeEncoderBlock, FMemory.get());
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
    if (FMemory) FMemory->Release();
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
    // The encoder makes its window-sized blocks when it first takes input.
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
