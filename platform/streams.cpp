/*
 * Implements byte streams over memory and files. The checked and copying operations of the base
 * class are built on the virtual Read, Write and Seek, which report trouble by a short count or
 * -1, and ReadBuffer and WriteBuffer turn short counts into exceptions. Memory streams share one
 * pointer, size and position in their base class, and the growable one keeps that pointer in step
 * with the buffer it owns. File streams pass their calls to C stdio.
 */
#include "platform/streams.h"
#include "platform/read_error.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace vellumite {

namespace {

[[noreturn]] void RaiseCreateError(const QString& fileName) {
    // Taken first, because building the message may itself change errno.
    const int error = errno;
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

int64_t TStream::Size() {
    // Measures by seeking to the end, then puts the position back, so a stream using this version
    // must be able to seek.
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(QStringLiteral("Stream size cannot be changed")); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of zero succeeds without calling Read, so the buffer is not touched and may be null.
    if (count < 0 || (count != 0 && Read(buffer, count) != count))
        RaiseStreamReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count))
        throw EWriteError(QStringLiteral("Stream write error"));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Also catches a size of -1, which a file stream gives when its seek fails.
    if (count < 0) RaiseStreamReadError();
    // From memory the bytes go across directly, without a buffer between.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source); memory && memory != this) {
        // A stream copied onto itself takes the buffered path below, since growing it here could
        // move the memory being read.
        const int64_t position = memory->Position();
        // Comparing with what is left avoids overflow in position + count. At position 10 of a
        // 4-byte stream -6 bytes are left, so any count is refused before anything is written.
        if (position < 0 || count > memory->Size() - position) RaiseStreamReadError();
        WriteBuffer(memory->Memory() + position, count);
        memory->Seek(count, soCurrent);
        return count;
    }
    constexpr int64_t kBufferSize = 1 << 20;
    // The buffer is no larger than the copy: 300 bytes take a 300-byte buffer, while 3 MiB go in
    // three rounds of 1 MiB.
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(count, kBufferSize)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, kBufferSize);
        source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        left -= n;
    }
    return count;
}

QByteArray TStream::ReadBytes(int64_t count) {
    // Limiting the count to what is left keeps a large request from allocating more than the
    // stream can give: with 10 bytes at position 4, asking for 100 allocates 6.
    const int64_t left = std::max<int64_t>(0, Size() - Position());
    if (count < 0 || count > left) count = left;
    QByteArray out(static_cast<qsizetype>(count), Qt::Uninitialized);
    const int64_t n = Read(out.data(), count);
    // Cuts off the uninitialized tail when Read delivers less than asked.
    out.truncate(static_cast<qsizetype>(std::max<int64_t>(0, n)));
    return out;
}

void TStream::WriteAt(const void* buffer, int32_t count, int64_t position) {
    const int64_t saved = Position();
    Seek(position, soBeginning);
    try {
        WriteBuffer(buffer, count);
    } catch (...) {
        Seek(saved, soBeginning);
        throw;
    }
    Seek(saved, soBeginning);
}

// ---------------------------------------------------------------------------

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || fPosition < 0 || fPosition >= fSize) return 0;
    const int64_t n = std::min(count, fSize - fPosition);
    std::memcpy(buffer, fMemory + fPosition, static_cast<size_t>(n));
    fPosition += n;
    return n;
}

// The position is not clamped, so it may end up negative or past the end. Read then returns 0;
// Write refuses only a negative position.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case soBeginning: fPosition = offset; break;
    case soCurrent: fPosition += offset; break;
    case soEnd: fPosition = fSize + offset; break;
    }
    return fPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    if (fSize != 0) stream.WriteBuffer(fMemory, fSize);
}

void TCustomMemoryStream::SaveToFile(const QString& fileName, const QString& shownAs) {
    // Written and closed here rather than through a TFileStream, so that a write the
    // file refused raises: on a full disk that shows only when the buffer is handed on
    // or the file is closed, and a short file must never pass for a saved one.
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
    if (!file) RaiseCreateError(shownAs);
    int error = 0;
    if (fSize != 0 && std::fwrite(fMemory, 1, static_cast<size_t>(fSize), file) != static_cast<size_t>(fSize))
        error = errno ? errno : EIO;
    // The first error is kept, and the file is closed whatever failed before. EIO stands in when
    // the failing call left errno at zero.
    if (std::fflush(file) != 0 && error == 0) error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    if (error != 0)
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2")
                              .arg(shownAs, QString::fromLocal8Bit(std::strerror(error))));
}

// ---------------------------------------------------------------------------

TMemoryStream::TMemoryStream(const QByteArray& bytes) {
    if (!bytes.isEmpty()) WriteBuffer(bytes.constData(), bytes.size());
    // Rewinds, so that the first read starts at the first byte given.
    fPosition = 0;
}

// The buffer comes from realloc, so it must go back through free, not delete.
void TMemoryStream::TFreeBuffer::operator()(uint8_t* aBuffer) const noexcept { std::free(aBuffer); }

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity <= fCapacity) return;
    // Sized to what the stream holds: many streams hold a few bytes each (a charstring,
    // a subtable), so a first write takes what it needs and growth goes by half again.
    constexpr int64_t kSmallest = 64;
    // With a capacity of 100, needing 101 gives 150 and needing 1000 gives exactly 1000; an empty
    // stream needing 5 gets 64.
    const int64_t grown = std::max({capacity, fCapacity * 3 / 2, kSmallest});
    // realloc keeps the first fSize bytes (and the capacity beyond them, never read);
    // on failure the old buffer stays the stream's.
    void* buffer = std::realloc(fBuffer.get(), static_cast<size_t>(grown));
    if (!buffer) throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
    (void)fBuffer.release();
    // realloc has already disposed of the old block, so the old pointer is released beforehand; a
    // plain reset would free it a second time.
    fBuffer.reset(static_cast<uint8_t*>(buffer));
    fCapacity = grown;
    // The block may have moved, and the base class reads through fMemory.
    fMemory = fBuffer.get();
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || fPosition < 0) return 0;
    // Keeps the end position below from overflowing. The 0 returned becomes an EWriteError when
    // the call came through WriteBuffer.
    if (count > std::numeric_limits<int64_t>::max() - fPosition) return 0;
    const int64_t end = fPosition + count;
    if (end > fSize) {
        // Growing comes before any change to size or position, so a failed allocation leaves the
        // stream as it was.
        Reserve(end);
        // At size 4 and position 10, writing 2 bytes zeroes bytes 4 to 9 and makes the size 12.
        if (fPosition > fSize) std::memset(fMemory + fSize, 0, static_cast<size_t>(fPosition - fSize));
        fSize = end;
    }
    std::memcpy(fMemory + fPosition, buffer, static_cast<size_t>(count));
    fPosition = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError(QStringLiteral("Invalid stream size"));
    const int64_t old = fSize;
    Reserve(newSize);
    // Reserve leaves new bytes uninitialized, so they are zeroed before they count as content.
    // Shrinking keeps the capacity.
    if (newSize > old) std::memset(fMemory + old, 0, static_cast<size_t>(newSize - old));
    fSize = newSize;
    if (fPosition > newSize) fPosition = newSize;
}

void TMemoryStream::Clear() {
    fBuffer.reset();
    fCapacity = 0;
    fMemory = nullptr;
    fSize = 0;
    fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    // Sizing first gives ReadBuffer its whole target; a source that then delivers less raises,
    // with the old content already replaced.
    SetSize(count);
    if (count != 0) stream.ReadBuffer(fMemory, count);
    fPosition = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(file);
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : fFileName(fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    // fmCreate spans several bits, so all of them must be set. An existing file is emptied, and
    // the new one can also be read back.
    if ((mode & fmCreate) == fmCreate) {
        fFile = std::fopen(path.constData(), "w+b");
        if (!fFile) RaiseCreateError(fileName);
        return;
    }
    const char* how = "rb";
    // Only the low two bits choose how to open; fmShareDenyNone (0x40) lies outside them.
    switch (mode & 0x3) {
    case fmOpenWrite:
    // "r+b" keeps the content and fails if the file does not exist, so only fmCreate makes new
    // files.
    case fmOpenReadWrite: how = "r+b"; break;
    default: break;
    }
    fFile = std::fopen(path.constData(), how);
    if (!fFile)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
}

TFileStream::~TFileStream() {
    if (fFile) std::fclose(fFile);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), fFile));
}

// C stdio requires a Seek between a Write and a following Read on the same file.
int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), fFile));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (fseeko(fFile, static_cast<off_t>(offset), whence) != 0) return -1;
    return static_cast<int64_t>(ftello(fFile));
}

void TFileStream::SetSize(int64_t newSize) {
    // Buffered bytes must reach the file before it is cut, or a later flush could write them past
    // the new end.
    std::fflush(fFile);
    if (newSize < 0 || ftruncate(fileno(fFile), static_cast<off_t>(newSize)) != 0)
        throw EStreamError(QStringLiteral("Cannot change the size of file \"%1\"").arg(fFileName));
    if (Position() > newSize) Seek(newSize, soBeginning);
}

} // namespace vellumite
