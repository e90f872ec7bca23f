#pragma once
// Scratch objects a thread keeps and lends, so that work done item after item (glyph
// after glyph, master after master) reuses their room instead of making and freeing its
// lists each time. A lender takes the thread's first object not lent, making one when
// all are lent (a computation running inside another), and gives it back when it goes.
// What the object held before is left in it: its user writes it before reading it.
//
//   TThreadScratch<TThing> thing;   // lent until the end of the scope
//   thing->Items.clear(); ...

#include <cstddef>
#include <memory>
#include <vector>

namespace vellumite {

template <class T>
class TThreadScratch {
public:
    TThreadScratch()
    {
        TLendings& lendings = Lendings();
        size_t slot = 0;
        while (slot < lendings.Lent.size() && lendings.Lent[slot])
            ++slot;
        if (slot == lendings.Lent.size()) {
            lendings.Objects.push_back(std::make_unique<T>());
            lendings.Lent.push_back(false);
        }
        lendings.Lent[slot] = true;
        fSlot = slot;
        fObject = lendings.Objects[slot].get();
    }
    ~TThreadScratch() { Lendings().Lent[fSlot] = false; }
    TThreadScratch(const TThreadScratch&) = delete;
    TThreadScratch& operator=(const TThreadScratch&) = delete;

    T& operator*() const { return *fObject; }
    T* operator->() const { return fObject; }

private:
    struct TLendings {
        std::vector<std::unique_ptr<T>> Objects;  // each stays where it is while lent
        std::vector<bool> Lent;
    };
    static TLendings& Lendings()
    {
        thread_local TLendings lendings;
        return lendings;
    }

    T* fObject;
    size_t fSlot;
};

} // namespace vellumite
