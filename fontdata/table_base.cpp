/*
 * Moves the bytes of font tables between streams and table models. The load entries wrap their
 * source in a read-only window and hand it to the virtual LoadFromWindow, so a model sees just its
 * own range. Saving goes the other way, and copying and comparing are built on a save into memory.
 * The raw table keeps the window's bytes in a memory stream and writes them back unchanged.
 */
#include "fontdata/table_base.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellumite {

// ---- TTableWindow

TTableWindow::TTableWindow(TStream& aSource, int64_t aOffset, int64_t aLength, const TTag& aTableTag)
{
    const int64_t sourceSize = aSource.Size();
    // The length is compared with what is left behind the offset, because the sum of offset and
    // length could overflow. In a source of 100 bytes, offset 90 with length 10 passes and length
    // 11 raises.
    if (aOffset < 0 || aLength < 0 || aOffset > sourceSize || aLength > sourceSize - aOffset)
        RaiseFontExceptionFmt(QStringLiteral("Table %s lies outside its font (offset %d, length %d, font size %d)"),
                              {aTableTag.ToQString(), aOffset, aLength, sourceSize});
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&aSource)) {
        fBytes = QByteArray::fromRawData(reinterpret_cast<const char*>(memory->Memory()) + aOffset,
                                         static_cast<qsizetype>(aLength));
        return;
    }
    fBytes.resize(static_cast<qsizetype>(aLength));
    aSource.SetPosition(aOffset);
    aSource.ReadBuffer(fBytes.data(), aLength);
}

TTableWindow::TTableWindow(const QByteArray& aBytes) : fBytes(aBytes) {}

int64_t TTableWindow::Read(void* buffer, int64_t count)
{
    // Behind the end the difference is negative and clamps to 0: position 12 in a window of 10
    // bytes reads nothing and stays at 12.
    const int64_t n = std::clamp<int64_t>(Size() - fPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0) {
        std::memcpy(buffer, fBytes.constData() + fPosition, static_cast<size_t>(n));
        fPosition += n;
    }
    return n;
}

int64_t TTableWindow::Write(const void*, int64_t)
{
    throw EWriteError(QStringLiteral("A table window cannot be written"));
}

void TTableWindow::SetSize(int64_t)
{
    throw EWriteError(QStringLiteral("A table window cannot be written"));
}

int64_t TTableWindow::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == soCurrent)
        base = fPosition;
    else if (origin == soEnd)
        base = Size();
    // Positions past the end are allowed and read nothing.
    fPosition = std::max<int64_t>(0, base + offset);
    return fPosition;
}

// ---- TFontTable

TFontTable::TFontTable(const TTag& aTableTag) : fTableTag(aTableTag) {}

void TFontTable::LoadFromStream(TStream& aStream)
{
    LoadFromStream(aStream, 0, aStream.Size());
}

void TFontTable::LoadFromStream(TStream& aStream, int64_t aOffset, int64_t aLength)
{
    TTableWindow window(aStream, aOffset, aLength, fTableTag);
    LoadFromWindow(window);
}

void TFontTable::LoadFromBytes(const QByteArray& aBytes)
{
    TTableWindow window(aBytes);
    LoadFromWindow(window);
}

QByteArray TFontTable::SavedBytes() const
{
    TMemoryStream ms;
    SaveToStream(ms);
    return ms.Bytes();
}

void TFontTable::Assign(const TFontTable& aSource)
{
    // The source is written out completely before this table is loaded, so a table can be assigned
    // to itself.
    LoadFromBytes(aSource.SavedBytes());
}

bool TFontTable::Equals(const TFontTable& aOther) const
{
    return &aOther == this || SavedBytes() == aOther.SavedBytes();
}

void TFontTable::CheckTableTag(const TTag& aOwnTag, const char* aClassName) const
{
    if (!(fTableTag == aOwnTag))
        RaiseFontExceptionFmt(QStringLiteral("Creating Fonttable %s with tag %s"),
                              {QString::fromLatin1(aClassName), fTableTag.ToQString()});
}

// ---- TStreamTable

namespace {

constexpr int64_t kCopyBlock = 1048576;

} // namespace

TStreamTable::TStreamTable(const TTag& aTableTag) : TFontTable(aTableTag), fStream(std::make_unique<TMemoryStream>())
{
}

void TStreamTable::LoadFromWindow(TTableWindow& aTable)
{
    fStream->Clear();
    fStream->WriteBuffer(aTable.Bytes());
    fStream->SetPosition(0);
}

void TStreamTable::SaveToStream(TStream& aStream) const
{
    // Writes from the start of the memory and not from fStream's position, so saving does not
    // depend on where a caller left that position.
    if (fStream->Size() > 0)
        aStream.WriteBuffer(fStream->Memory(), fStream->Size());
}

void TStreamTable::Clear()
{
    fStream->Clear();
}

void TStreamTable::CopyFrom(TStream& aStream, int64_t aCount)
{
    Clear();
    if (aCount == 0) {
        aStream.SetPosition(0);
        aCount = aStream.Size();
    }
    // The buffer is capped at one block, so a huge announced count does not allocate its full size
    // before the source has delivered anything. A negative count gives an empty buffer and skips
    // the loop.
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(aCount, 0, kCopyBlock)));
    while (aCount > 0) {
        const int64_t n = std::min(aCount, kCopyBlock);
        const int64_t got = aStream.Read(buffer.data(), n);
        if (got > 0)
            fStream->WriteBuffer(buffer.data(), got);
        if (got < n)
            throw EReadError(QStringLiteral("Stream read error"));
        aCount -= n;
    }
    fStream->SetPosition(0);
}

} // namespace vellumite
