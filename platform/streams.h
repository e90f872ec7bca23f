#pragma once
// The stream family: a byte stream with a position, memory and file streams.
// Read returns the count read; ReadBuffer raises EReadError on a short read;
// Write returns the count written; WriteBuffer raises EWriteError on a short write.
// A memory stream may be positioned past its end; writing there fills the gap with
// zero bytes.

#include <QString>
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
using enum TSeekOrigin;

class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }

    // Raise EReadError "Stream read error" / EWriteError "Stream write error" when
    // fewer bytes than asked move.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBuffer(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

    // Copies `count` bytes from the source's position; 0 copies the whole source from
    // its beginning. Returns the count copied.
    int64_t CopyFrom(TStream& source, int64_t count = 0);

    // Reads up to `count` bytes (all that are left when negative) into a byte array.
    QByteArray ReadBytes(int64_t count = -1);

    // Writes `count` bytes at the absolute `position` and returns to where the stream
    // was (also when the write fails). Table writers fill in offsets they reserved
    // earlier with it. Raises EWriteError on a short write.
    void WriteAt(const void* buffer, int32_t count, int64_t position);
};

class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fSize; }

    const uint8_t* Memory() const { return fMemory; }
    uint8_t* Memory() { return fMemory; }

    void SaveToStream(TStream& stream);
    void SaveToFile(const QString& fileName) { SaveToFile(fileName, fileName); }
    // The same, naming `shownAs` in its errors: the file the user asked for when the
    // bytes go to a temporary file first.
    void SaveToFile(const QString& fileName, const QString& shownAs);

protected:
    void SetPointer(uint8_t* memory, int64_t size) {
        fMemory = memory;
        fSize = size;
    }
    uint8_t* fMemory = nullptr;
    int64_t fSize = 0;
    int64_t fPosition = 0;
};

// A growable in-memory stream that owns its bytes.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& bytes);
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const QString& fileName);
    // The stream's bytes as an array (a copy).
    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(fMemory), fSize); }

private:
    void Reserve(int64_t capacity);
    struct TFreeBuffer {
        void operator()(uint8_t* aBuffer) const noexcept;
    };
    // The bytes past fSize are never read, so growth leaves them as the allocator gives
    // them: no page is touched before the stream writes to it. The buffer grows by
    // realloc, which moves a large buffer's pages instead of copying them.
    std::unique_ptr<uint8_t, TFreeBuffer> fBuffer;
    int64_t fCapacity = 0;
};

// A read-only stream over bytes it does not own. The bytes must outlive the stream.
class TPointerStream : public TCustomMemoryStream {
public:
    TPointerStream(const void* memory, int64_t size) {
        SetPointer(const_cast<uint8_t*>(static_cast<const uint8_t*>(memory)), size);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
};

// A stream over a byte array it holds.
class TBytesStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
};

// File modes, as combinations of an open mode and a share mode.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError "Cannot open file \"%s\". %s" or EFCreateError
    // "Cannot create file \"%s\". %s".
    TFileStream(const QString& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const QString& FileName() const { return fFileName; }

private:
    QString fFileName;
    std::FILE* fFile = nullptr;
};

} // namespace vellumite
