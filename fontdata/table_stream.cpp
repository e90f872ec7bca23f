#include "fontdata/table_stream.h"

#include <algorithm>
#include <vector>
#include "fontdata/stream_helper.h"

namespace vellumite {

namespace {

constexpr int64_t kCopyBlock = 1048576;

// Copies count bytes in blocks; raises EReadError when the source ends early,
// keeping what was copied.
void CopyBlocks(TStream& source, TStream& target, int64_t count)
{
    std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyBlock)));
    while (count > 0) {
        const int64_t n = std::min(count, kCopyBlock);
        const int64_t got = source.Read(buffer.data(), n);
        if (got > 0)
            target.WriteBuffer(buffer.data(), got);
        if (got < n)
            throw EReadError(QStringLiteral("Stream read error"));
        count -= n;
    }
}

} // namespace

TTableStream::TTableStream(const TTag& aTableTag) : TFontTable(aTableTag), fStream(std::make_unique<TMemoryStream>()) {}

void TTableStream::LoadFromStream(TStream& aStream)
{
    fStream->Clear();
    aStream.SetPosition(0);
    CopyBlocks(aStream, *fStream, aStream.Size());
    fStream->SetPosition(0);
}

void TTableStream::SaveToStream(TStream& aStream)
{
    if (fStream->Size() == 0)
        return;
    fStream->SetPosition(0);
    CopyBlocks(*fStream, aStream, fStream->Size());
}

void TTableStream::LoadFromStreamEx(TStream& aStream)
{
    fStream->Clear();
    const int32_t count = TStreamHelper(aStream).ReadInteger();
    if (count > 0)
        CopyBlocks(aStream, *fStream, count);
    fStream->SetPosition(0);
}

void TTableStream::SaveToStreamEx(TStream& aStream)
{
    TStreamHelper(aStream).WriteInteger(static_cast<int32_t>(fStream->Size()));
    SaveToStream(aStream);
}

} // namespace vellumite
