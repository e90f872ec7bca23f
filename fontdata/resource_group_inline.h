#pragma once
// A carried group of named files, compressed together. The stored value "Data" is
// a length byte n, an n-character banner, then (unless the group is empty) a
// little-endian int32 with the decompressed size and one zlib stream. The
// decompressed group is a uint16 entry count, per entry a uint16-prefixed name, a
// uint16-prefixed source path, an int32 offset and an int32 size, then the bytes.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "fontdata/resource_inline.h"
#include "platform/streams.h"

namespace vellumite {

class TqzkResourceGroup {
public:
    virtual ~TqzkResourceGroup() = default;
    std::function<void()> FOnChange;
    // The decompressed group.
    TMemoryStream MemoryStream;
};

class TqzkResourceGroupInline {
public:
    TqzkResourceGroupInline();
    virtual ~TqzkResourceGroupInline();
    TqzkResourceGroupInline(const TqzkResourceGroupInline&) = delete;
    TqzkResourceGroupInline& operator=(const TqzkResourceGroupInline&) = delete;

    TqzkResourceGroup& Resource()
    {
        ReadDeferred();
        return *FqzkResourceGroup;
    }
    void SetResource(TqzkResourceGroup& value);

    // Copies the entry named `ResourceName` (case-insensitive) into the stream, which
    // is emptied first and left positioned at its end. Raises "Resource %s not
    // found." when the group has no such entry.
    void SaveResourceToStream(const QString& ResourceName, TStream& ResourceStream);

    void ReadData(TStream& data);
    void WriteData(TStream& data);
    void LoadData(const QByteArray& data);
    // The same, read (and decompressed) when the group is first used (Resource,
    // SetResource, SaveResourceToStream, WriteData), where a damaged value raises; the
    // bytes must stay until then (the values the build carries always do).
    void LoadDataOnFirstUse(const QByteArray& data);

    virtual void Changed() {}

private:
    void ReadValue(TStream& data);
    void ReadDeferred()
    {
        fDeferred.ReadOnce([this](TStream& data) { ReadValue(data); });
    }

    std::unique_ptr<TqzkResourceGroup> FqzkResourceGroup;
    TqzkDeferredValue fDeferred;
};

} // namespace vellumite
