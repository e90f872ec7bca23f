#pragma once
// A base that makes a class's objects in a pool of blocks (platform/block_pool.h) instead
// of one heap chunk each: for the objects a font document holds one or more of per glyph
// (the glyph, its master layer, the layer's outline), made by the thousand when a font is
// read or copied for export and freed together. Making one is a few instructions, and
// freeing one does not go through the C library's coalescing of free chunks. Only objects
// of T itself come from the pool; a class derived from T, being larger, gets a heap chunk.
//
//   class TThing : public TBase, public TPooledObject<TThing> { ... };

#include <cstddef>
#include <new>

#include "platform/block_pool.h"

namespace vellumite {

template <class T>
class TPooledObject {
public:
    static void* operator new(size_t aSize)
    {
        return aSize == sizeof(T) ? Pool().Allocate() : ::operator new(aSize);
    }
    static void operator delete(void* aObject, size_t aSize)
    {
        if (aSize == sizeof(T))
            Pool().Free(aObject);
        else
            ::operator delete(aObject);
    }

private:
    // One pool per class for the process, made once and never freed: objects of documents
    // that outlive other static objects are still given back to it at exit.
    // (The pool's type is named only in the body: T is not complete where this base is.)
    static auto& Pool()
    {
        static auto* const pool = new TBlockPool<sizeof(T), alignof(T)>;
        return *pool;
    }
};

} // namespace vellumite
