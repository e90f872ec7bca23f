/*
 * Keeps a resource group, a directory of named entries followed by their bytes, uncompressed in
 * one memory stream and looks entries up in it by name. Stored data is a banner followed by the
 * compressed group: WriteData produces that form and ReadValue turns it back. Loading is either
 * immediate or deferred until first use, so the methods that use the group call ReadDeferred
 * before touching the stream.
 */
#include "fontdata/resource_group_inline.h"

#include "fontdata/resource_inline.h"
#include "foundation/compression.h"
#include "platform/format.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// Decompressed groups larger than this are refused as damaged.
constexpr int64_t kMaxGroupSize = int64_t(256) << 20;

// Low byte first: bytes 34 12 give 0x1234.
uint16_t ReadU16(TStream& s) {
    uint8_t b[2];
    s.ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t ReadI32(TStream& s) {
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    // Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more would
    // overflow a signed int. Bytes FF FF FF FF give -1, so callers must check for negative values.
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                (uint32_t(b[3]) << 24));
}

} // namespace

TqzkResourceGroupInline::TqzkResourceGroupInline()
    : FqzkResourceGroup(std::make_unique<TqzkResourceGroup>()) {
    // The callback captures this, so the group must not outlive this object.
    FqzkResourceGroup->FOnChange = [this] { Changed(); };
}

TqzkResourceGroupInline::~TqzkResourceGroupInline() = default;

void TqzkResourceGroupInline::SetResource(TqzkResourceGroup& value) {
    if (&value == FqzkResourceGroup.get()) return;
    ReadDeferred();
    FqzkResourceGroup->MemoryStream.CopyFrom(value.MemoryStream, 0);
}

// Walks the directory in order and copies out the first entry whose name matches, ignoring case.
// ResourceStream is emptied first, so it has lost its old contents even when the lookup throws.
void TqzkResourceGroupInline::SaveResourceToStream(const QString& ResourceName,
                                                   TStream& ResourceStream) {
    ReadDeferred();
    ResourceStream.SetSize(0);
    ResourceStream.SetPosition(0);
    TMemoryStream& group = FqzkResourceGroup->MemoryStream;
    if (group.Size() > 0) {
        group.SetPosition(0);
        const uint16_t count = ReadU16(group);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t nameLength = ReadU16(group);
            const QByteArray name = group.ReadBytes(nameLength);
            const uint16_t pathLength = ReadU16(group);
            // The path is skipped, not read; a short name or a path running past the end means a
            // truncated directory.
            if (name.size() != nameLength ||
                group.Seek(pathLength, soCurrent) > group.Size())
                RaiseStreamReadError();
            const int32_t offset = ReadI32(group);
            const int32_t size = ReadI32(group);
            if (QString::fromLatin1(name).compare(ResourceName, Qt::CaseInsensitive) != 0)
                continue;
            // The entry's bytes must lie inside the group.
            if (offset < 0 || size < 0 || int64_t(offset) + size > group.Size())
                RaiseStreamReadError();
            // Offsets count from the start of the group, not from the end of the directory.
            group.SetPosition(offset);
            if (size > 0) ResourceStream.CopyFrom(group, size);
            return;
        }
    }
    throw Exception(Format(QStringLiteral("Resource %s not found."), {ResourceName}));
}

void TqzkResourceGroupInline::ReadData(TStream& data) {
    // Pending deferred bytes are dropped so they cannot later replace the value read here.
    fDeferred.Drop();
    ReadValue(data);
}

void TqzkResourceGroupInline::ReadValue(TStream& data) {
    TMemoryStream& holder = FqzkResourceGroup->MemoryStream;
    if (QzkReadBanner(data)) {
        holder.Clear();
        const int64_t rest = data.Size() - data.Position();
        if (rest > 0) {
            holder.CopyFrom(data, rest);
            DecompressMemoryStream(holder, kMaxGroupSize);
        }
    } else {
        QzkWriteCorrupt(holder);
    }
    holder.SetPosition(0);
}

void TqzkResourceGroupInline::WriteData(TStream& data) {
    QzkWriteBanner(data, "QzkResourceGroupInline");
    ReadDeferred();
    TMemoryStream& holder = FqzkResourceGroup->MemoryStream;
    if (holder.Size() > 0) {
        // Compression works on a copy, so the held group stays uncompressed for lookups. An empty
        // group writes the banner alone, which ReadValue turns back into an empty group.
        TMemoryStream copy;
        copy.WriteBuffer(holder.Memory(), holder.Size());
        CompressMemoryStream(copy);
        data.WriteBuffer(copy.Memory(), copy.Size());
    }
}

void TqzkResourceGroupInline::LoadData(const QByteArray& data) {
    TPointerStream stream(data.constData(), data.size());
    ReadData(stream);
}

void TqzkResourceGroupInline::LoadDataOnFirstUse(const QByteArray& data) { fDeferred.Set(data); }

} // namespace vellumite
