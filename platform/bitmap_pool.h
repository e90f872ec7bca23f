#pragma once
// A pool of off-screen canvas bitmaps shared by every thread that draws. A borrower
// locks a bitmap of the size it needs, draws into it alone and unlocks it; the most
// recently lent bitmaps stay at the front, an exact size is reused as it is, and once
// the pool is full the least recently used free bitmap is resized instead of a new
// one being made.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/path_canvas.h"

namespace vellumite {

class TBitmapPoolObject {
public:
    TBitmapPoolObject(int32_t aWidth, int32_t aHeight);
    virtual ~TBitmapPoolObject() = default;

    bool Available() const { return !fLocked && !fFlush; }
    bool Locked() const { return fLocked; }
    bool Flush() const { return fFlush; }
    // A flushed object is dropped by the next search of the pool once it is unlocked.
    void SetFlush(bool aValue) { fFlush = aValue; }

    void SetSize(int32_t aWidth, int32_t aHeight) { fBitmap->SetSize(aWidth, aHeight); }
    bool HasSize(int32_t aWidth, int32_t aHeight) const
    {
        return fBitmap->Width() == aWidth && fBitmap->Height() == aHeight;
    }
    TCanvasBitmap* LockBitmap();
    // False, changing nothing, when aBitmap is not this object's bitmap.
    bool UnlockBitmap(const TCanvasBitmap* aBitmap);
    TCanvasBitmap* Bitmap() const { return fBitmap.get(); }

private:
    bool fLocked = false;
    bool fFlush = false;
    std::unique_ptr<TCanvasBitmap> fBitmap;
};

class TBitmapPool {
public:
    TBitmapPool() = default;
    virtual ~TBitmapPool() = default;
    TBitmapPool(const TBitmapPool&) = delete;
    TBitmapPool& operator=(const TBitmapPool&) = delete;

    // Lends a bitmap of exactly that size; its contents are undefined.
    TCanvasBitmap* LockBitmapBySize(int32_t aWidth, int32_t aHeight);
    // Takes a lent bitmap back; a bitmap the pool does not know is ignored.
    void UnlockBitmap(const TCanvasBitmap* aBitmap);

    int32_t MaxPoolSize() const { return fMaxPoolSize; }
    // How many bitmaps the pool holds, and whether one of them is lent out.
    int32_t Count() const;
    bool IsLocked(const TCanvasBitmap* aBitmap) const;

private:
    TCanvasBitmap* Search(int32_t aWidth, int32_t aHeight);
    TCanvasBitmap* LendAt(size_t aIndex);

    mutable std::mutex fLock;
    std::vector<std::unique_ptr<TBitmapPoolObject>> fList;
    int32_t fMaxPoolSize = 16;
};

// Lends a pooled bitmap for the lifetime of the guard.
class TPooledBitmap {
public:
    TPooledBitmap(TBitmapPool& aPool, int32_t aWidth, int32_t aHeight)
        : fPool(aPool), fBitmap(aPool.LockBitmapBySize(aWidth, aHeight)) {}
    ~TPooledBitmap() { fPool.UnlockBitmap(fBitmap); }
    TPooledBitmap(const TPooledBitmap&) = delete;
    TPooledBitmap& operator=(const TPooledBitmap&) = delete;
    TCanvasBitmap& operator*() const { return *fBitmap; }
    TCanvasBitmap* operator->() const { return fBitmap; }

private:
    TBitmapPool& fPool;
    TCanvasBitmap* fBitmap;
};

// The process-wide pool every drawing borrows from: made on first use and freed when
// the program ends.
TBitmapPool& GlobalBitmapPool();

} // namespace vellumite
