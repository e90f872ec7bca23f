/*
 * Packs and unpacks the content of a memory stream with zlib, replacing it in the same stream
 * object. Both directions need a second buffer, because the stream is cleared before the result is
 * written into it: compression gathers its output in a vector, decompression copies the packed
 * bytes out first. The size stored in front of the packed data tells decompression how much to
 * allocate and when to stop.
 */
#include "foundation/compression.h"
#include "platform/read_error.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace vellumite {

namespace {

constexpr size_t kChunk = 1 << 20;  // 1 MiB
// The most bytes deflate can make of one compressed byte.
constexpr int64_t kMaxDeflateRatio = 1032;

// Prefers the message zlib left in the stream structure and falls back to a fixed text for the
// code.
QString ZLibText(int code, const z_stream& z) {
    if (z.msg) return QString::fromLatin1(z.msg);
    switch (code) {
    case Z_BUF_ERROR: return QStringLiteral("buffer error");
    case Z_MEM_ERROR: return QStringLiteral("insufficient memory");
    case Z_DATA_ERROR: return QStringLiteral("data error");
    case Z_STREAM_ERROR: return QStringLiteral("stream error");
    default: return QStringLiteral("error %1").arg(code);
    }
}

} // namespace

void CompressMemoryStream(TMemoryStream& aStream) {
    const int64_t size = aStream.Size();
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw EZCompressionError(QStringLiteral("zlib initialisation failed"));
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(kChunk);
    const uint8_t* in = aStream.Memory();
    int64_t left = size;
    int code = Z_OK;
    do {
        const uInt take = static_cast<uInt>(std::min<int64_t>(left, int64_t(kChunk)));
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = take;
        in += take;
        left -= take;
        // Z_FINISH goes with the last piece of input. An empty stream has nothing left on the
        // first pass, so it is finished at once and still yields a complete zlib stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output chunk means deflate may hold more for the same input, so it is called
        // again until it leaves room in the chunk.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            code = deflate(&z, flush);
            if (code == Z_STREAM_ERROR) {
                deflateEnd(&z);
                throw EZCompressionError(ZLibText(code, z));
            }
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (left > 0 || code != Z_STREAM_END);
    deflateEnd(&z);

    // The input pointer refers to the stream's own memory, so the stream may be cleared only now
    // that all input has been consumed.
    aStream.Clear();
    uint8_t header[4];
    qToLittleEndian<int32_t>(static_cast<int32_t>(static_cast<uint32_t>(size)), header);
    aStream.WriteBuffer(header, 4);
    aStream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void DecompressMemoryStream(TMemoryStream& aStream, int64_t aMaxSize) {
    aStream.SetPosition(0);
    int32_t stored = 0;
    {
        uint8_t header[4];
        if (aStream.Read(header, 4) != 4) {
            aStream.Clear();
            RaiseStreamReadError();
        }
        stored = qFromLittleEndian<int32_t>(header);
    }
    // The header read above proves that at least 4 bytes exist, so the length cannot be negative.
    // The copy must precede Clear, which discards the source.
    const QByteArray packed(reinterpret_cast<const char*>(aStream.Memory()) + 4,
                            static_cast<qsizetype>(aStream.Size() - 4));
    aStream.Clear();
    // Deflate cannot expand a byte to more than 1032 bytes: a larger stored size is
    // false, and refused before anything is allocated for it.
    if (stored < 0 || stored > aMaxSize || stored > int64_t(packed.size()) * kMaxDeflateRatio)
        RaiseStreamReadError();

    // The size test before this admits at most 1032 times the packed length: 10 packed bytes allow
    // a stored size of up to 10,320. A stored size of 0 passes, skips the loop and leaves an empty
    // stream.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EZDecompressionError(QStringLiteral("zlib initialisation failed"));
    // The output is allocated once at its stored size and inflated in place.
    try {
        aStream.SetSize(stored);
    } catch (...) {
        // SetSize can fail for lack of memory, and zlib's own state has to be released before the
        // exception leaves.
        inflateEnd(&z);
        throw;
    }
    uint8_t* out = aStream.Memory();
    int64_t done = 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    while (done < stored) {
        const uInt want = static_cast<uInt>(std::min<int64_t>(int64_t(kChunk), stored - done));
        z.next_out = out + done;
        z.avail_out = want;
        const int code = inflate(&z, Z_NO_FLUSH);
        const uInt got = want - z.avail_out;
        done += got;
        if (code == Z_STREAM_END) break;
        if (code == Z_NEED_DICT || code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_STREAM_ERROR) {
            // No dictionary is ever supplied, so a request for one is reported as damaged data.
            const QString text = ZLibText(code == Z_NEED_DICT ? Z_DATA_ERROR : code, z);
            inflateEnd(&z);
            aStream.Clear();
            throw EZDecompressionError(text);
        }
        if (code == Z_BUF_ERROR || (got == 0 && z.avail_in == 0)) break;  // the data ended early
    }
    inflateEnd(&z);
    // The data ended before the stored size was reached. The partly filled stream is emptied so
    // that the caller cannot take it for a result.
    if (done < stored) {
        aStream.Clear();
        RaiseStreamReadError();
    }
    aStream.SetPosition(0);
}

} // namespace vellumite
