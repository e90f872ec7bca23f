/*
 * Turns a stored value into a holder's content and back. ReadData, and ReadDeferred for a waiting
 * value, both end in ReadValue, which checks the banner and fills the memory stream with either
 * the file's bytes or the corrupt-value text. A value set for first use must be read or dropped
 * before the holder's stream is touched, or it would later overwrite the newer content.
 */
#include "fontdata/resource_inline.h"

#include <cstring>

namespace vellumite {

const char* const SQzkCorruptResourceData = "Corrupt resource data.";

namespace {
const char kMaker[] = "Ostrel-Hub";
constexpr int kBannerLength = 63;
} // namespace

// The padding keeps the length fixed: "QzkResourceInline" gives 37 characters and 26 spaces. A
// unit name of up to 43 characters leaves the maker's name whole, which QzkBannerAccepted looks
// for.
QByteArray QzkResourceBanner(const char* unitName) {
    QByteArray banner = QByteArray(unitName) + " v1.0 (c) " + kMaker;
    banner = banner.left(kBannerLength);
    banner.append(QByteArray(kBannerLength - banner.size(), ' '));
    return banner;
}

bool QzkBannerAccepted(const QByteArray& banner) { return banner.contains(kMaker); }

bool QzkReadBanner(TStream& data) {
    const int64_t size = data.Size() - data.Position();
    if (size <= 0) return false;
    uint8_t n = 0;
    data.ReadBuffer(&n, 1);
    // Only a value that holds the whole banner is read further.
    if (size < 1 + int64_t(n)) return false;
    QByteArray banner(n, '\0');
    data.ReadBuffer(banner.data(), n);
    return QzkBannerAccepted(banner);
}

void QzkWriteBanner(TStream& data, const char* unitName) {
    const QByteArray banner = QzkResourceBanner(unitName);
    const uint8_t n = static_cast<uint8_t>(banner.size());
    data.WriteBuffer(&n, 1);
    data.WriteBuffer(banner);
}

void QzkWriteCorrupt(TMemoryStream& holder) {
    holder.Clear();
    const uint16_t len = static_cast<uint16_t>(std::strlen(SQzkCorruptResourceData));
    // Low byte first whatever the host's order: the 22 characters give 22, 0.
    const uint8_t le[2] = {static_cast<uint8_t>(len & 0xFF), static_cast<uint8_t>(len >> 8)};
    holder.WriteBuffer(le, 2);
    holder.WriteBuffer(SQzkCorruptResourceData, len);
}

TqzkResourceInline::TqzkResourceInline() : FqzkResource(std::make_unique<TqzkResource>()) {
    FqzkResource->FOnChange = [this] { Changed(); };
}

TqzkResourceInline::~TqzkResourceInline() = default;

void TqzkDeferredValue::Set(const QByteArray& aData) {
    const std::lock_guard<std::mutex> lock(fLock);
    fData = aData;
    // Raised after the bytes are in place and under the lock ReadOnce takes, so a reader that sees
    // the flag finds them.
    fWaiting.store(true, std::memory_order_release);
}

void TqzkDeferredValue::Drop() {
    const std::lock_guard<std::mutex> lock(fLock);
    fData.clear();
    fWaiting.store(false, std::memory_order_release);
}

void TqzkResourceInline::SetResource(TqzkResource& value) {
    if (&value == FqzkResource.get()) return;
    // Read first: a value still waiting would otherwise be read later and clear the copied
    // content.
    ReadDeferred();
    FqzkResource->MemoryStream.CopyFrom(value.MemoryStream, 0);
}

void TqzkResourceInline::ReadData(TStream& data) {
    fDeferred.Drop();
    ReadValue(data);
}

void TqzkResourceInline::ReadValue(TStream& data) {
    TMemoryStream& holder = FqzkResource->MemoryStream;
    if (QzkReadBanner(data)) {
        holder.Clear();
        const int64_t rest = data.Size() - data.Position();
        if (rest > 0) holder.CopyFrom(data, rest);
    } else {
        QzkWriteCorrupt(holder);
    }
    // Rewound so that the next user, or a copy by SetResource, starts at the first byte.
    holder.SetPosition(0);
}

void TqzkResourceInline::WriteData(TStream& data) {
    QzkWriteBanner(data, "QzkResourceInline");
    ReadDeferred();
    TMemoryStream& holder = FqzkResource->MemoryStream;
    if (holder.Size() > 0) data.WriteBuffer(holder.Memory(), holder.Size());
}

void TqzkResourceInline::LoadData(const QByteArray& data) {
    TPointerStream stream(data.constData(), data.size());
    ReadData(stream);
}

void TqzkResourceInline::LoadDataOnFirstUse(const QByteArray& data) { fDeferred.Set(data); }

} // namespace vellumite
