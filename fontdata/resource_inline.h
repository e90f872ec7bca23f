#pragma once
// Data files the program carries inside itself. A carried file is stored as the
// binary value "Data": one length byte n, an n-character banner that names the
// maker, then the file's bytes unchanged. The program's build step produces these
// values (data/*.cmake) and the data modules hand them to the components when they
// are created.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/streams.h"

namespace vellumite {

// The banner the writers store: 63 characters, holding the maker's name.
QByteArray QzkResourceBanner(const char* unitName);
// Whether a stored value's banner is accepted.
bool QzkBannerAccepted(const QByteArray& banner);
// The text a holder contains after reading a corrupt value.
extern const char* const SQzkCorruptResourceData;

// Reads the banner of a stored value at the stream's position. Returns true and
// leaves the stream after the banner when the value is valid; false for an empty
// value, one shorter than its banner, or a banner without the maker's name.
bool QzkReadBanner(TStream& data);
// Writes the banner (length byte and 63 characters).
void QzkWriteBanner(TStream& data, const char* unitName);
// Makes `holder` contain the corrupt-value text as a uint16 length and its bytes.
void QzkWriteCorrupt(TMemoryStream& holder);

// A stored value handed over to be read when its holder is first asked for: a program
// that carries many files then reads only those it uses. Any thread may ask first.
class TqzkDeferredValue {
public:
    // Keeps aData (sharing its bytes, which must stay as they are until it is read).
    void Set(const QByteArray& aData);
    // Forgets a value that waits.
    void Drop();
    // Calls aRead with a stream over the waiting value, once; nothing when none waits.
    // A value whose reading raises stays waiting.
    template <class F> void ReadOnce(F&& aRead)
    {
        if (!fWaiting.load(std::memory_order_acquire)) return;
        const std::lock_guard<std::mutex> lock(fLock);
        if (!fWaiting.load(std::memory_order_relaxed)) return;
        TPointerStream stream(fData.constData(), fData.size());
        aRead(stream);
        fData.clear();
        fWaiting.store(false, std::memory_order_release);
    }

private:
    std::mutex fLock;
    std::atomic<bool> fWaiting{false};
    QByteArray fData;
};

// The holder of one carried file.
class TqzkResource {
public:
    virtual ~TqzkResource() = default;
    std::function<void()> FOnChange;
    TMemoryStream MemoryStream;
};

class TqzkResourceInline {
public:
    TqzkResourceInline();
    virtual ~TqzkResourceInline();
    TqzkResourceInline(const TqzkResourceInline&) = delete;
    TqzkResourceInline& operator=(const TqzkResourceInline&) = delete;

    TqzkResource& Resource()
    {
        ReadDeferred();
        return *FqzkResource;
    }
    // Copies the whole content of the other holder's stream into this holder's
    // stream at its current position.
    void SetResource(TqzkResource& value);

    // The reader and the writer of the stored value "Data".
    void ReadData(TStream& data);
    void WriteData(TStream& data);
    // Loads the stored value from bytes (how the data modules hand over the values
    // the build carries).
    void LoadData(const QByteArray& data);
    // The same, read when the holder is first used (Resource, SetResource, WriteData);
    // the bytes must stay until then (the values the build carries always do).
    void LoadDataOnFirstUse(const QByteArray& data);

    virtual void Changed() {}

private:
    void ReadValue(TStream& data);
    void ReadDeferred()
    {
        fDeferred.ReadOnce([this](TStream& data) { ReadValue(data); });
    }

    std::unique_ptr<TqzkResource> FqzkResource;
    TqzkDeferredValue fDeferred;
};

} // namespace vellumite
