/*
 * Lends bitmaps from a list ordered by last lending, newest first. A request searches the list
 * under the lock and, if nothing can be reused, makes a bitmap and puts it in front. Lent objects
 * stay in the list marked as locked, which is how a returned pointer finds its owner.
 */
#include "platform/bitmap_pool.h"

namespace vellumite {

TBitmapPoolObject::TBitmapPoolObject(int32_t aWidth, int32_t aHeight)
    : fBitmap(std::make_unique<TCanvasBitmap>(aWidth, aHeight)) {}

TCanvasBitmap* TBitmapPoolObject::LockBitmap()
{
    fLocked = true;
    return fBitmap.get();
}

bool TBitmapPoolObject::UnlockBitmap(const TCanvasBitmap* aBitmap)
{
    if (aBitmap != fBitmap.get()) return false;
    fLocked = false;
    return true;
}

TCanvasBitmap* TBitmapPool::LendAt(size_t aIndex)
{
    // Taken out before the erase, which would otherwise destroy the object. Moving the owning
    // pointer leaves the bitmap's address unchanged, so lent pointers stay valid.
    std::unique_ptr<TBitmapPoolObject> object = std::move(fList[aIndex]);
    fList.erase(fList.begin() + std::ptrdiff_t(aIndex));
    TCanvasBitmap* bitmap = object->LockBitmap();
    fList.insert(fList.begin(), std::move(object));
    return bitmap;
}

// The caller must hold fLock. Null means that a new bitmap has to be made.
TCanvasBitmap* TBitmapPool::Search(int32_t aWidth, int32_t aHeight)
{
    // Flushed objects nobody borrows go first.
    for (size_t i = fList.size(); i-- > 0;)
        if (fList[i]->Flush() && !fList[i]->Locked()) fList.erase(fList.begin() + std::ptrdiff_t(i));
    // An overfull pool is trimmed from the back, below its size when free objects allow.
    if (fList.size() > size_t(fMaxPoolSize))
        for (size_t i = fList.size(); i-- > 0 && fList.size() >= size_t(fMaxPoolSize);)
            if (!fList[i]->Locked()) fList.erase(fList.begin() + std::ptrdiff_t(i));
    for (size_t i = 0; i < fList.size(); ++i)
        if (fList[i]->Available() && fList[i]->HasSize(aWidth, aHeight)) return LendAt(i);
    if (fList.size() < size_t(fMaxPoolSize)) return nullptr;
    // The pool is full and has no match: going from the back resizes the free bitmap lent longest
    // ago.
    for (size_t i = fList.size(); i-- > 0;)
        if (fList[i]->Available()) {
            fList[i]->SetSize(aWidth, aHeight);
            return LendAt(i);
        }
    // Every bitmap is lent out, so the caller goes beyond fMaxPoolSize rather than wait; a later
    // search trims the excess.
    return nullptr;
}

TCanvasBitmap* TBitmapPool::LockBitmapBySize(int32_t aWidth, int32_t aHeight)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (TCanvasBitmap* found = Search(aWidth, aHeight)) return found;
    }
    // Bitmaps are costly to make: outside the lock.
    auto object = std::make_unique<TBitmapPoolObject>(aWidth, aHeight);
    // Other threads may have changed the list meanwhile; the new object is added without another
    // search, so the count can pass the maximum here too.
    std::lock_guard<std::mutex> guard(fLock);
    TCanvasBitmap* bitmap = object->LockBitmap();
    fList.insert(fList.begin(), std::move(object));
    return bitmap;
}

void TBitmapPool::UnlockBitmap(const TCanvasBitmap* aBitmap)
{
    std::lock_guard<std::mutex> guard(fLock);
    for (auto& object : fList)
        if (object->UnlockBitmap(aBitmap)) return;
}

int32_t TBitmapPool::Count() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return int32_t(fList.size());
}

bool TBitmapPool::IsLocked(const TCanvasBitmap* aBitmap) const
{
    std::lock_guard<std::mutex> guard(fLock);
    for (auto& object : fList)
        if (object->Bitmap() == aBitmap) return object->Locked();
    return false;
}

TBitmapPool& GlobalBitmapPool()
{
    static TBitmapPool pool;
    return pool;
}

} // namespace vellumite
