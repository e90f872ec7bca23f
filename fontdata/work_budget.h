#pragma once
// The work one reading of outside bytes may do, passed to every reader of those bytes so
// that a new reader inherits bounds instead of inventing them. Three measures:
//
// - operations: codes walked, rows or deltas read, items visited. A budget is usually
//   a base plus so many per byte of input (ForBytes), so that small damaged tables
//   cannot make a reader work for minutes while large real ones read whole;
// - counts: the most items one count read from the bytes may make the reader hold at
//   once (MaxCount);
// - nesting: how deep a reader may follow references into references (Enter/Leave,
//   or a TWorkBudget::TLevel on the stack).
//
// The budget only answers; each reader says what an answer of "no more" means (stop with
// a warning, or raise), and its folder's note says which.
//
//     TWorkBudget budget = TWorkBudget::ForBytes(131072, 2, bytes.size());
//     if (!budget.Spend(itemCount)) RaiseFontException(...);
//     TWorkBudget::TLevel level(budget);
//     if (!level) ...                      // too deep

#include <cstdint>
#include <limits>

namespace vellumite {

class TWorkBudget {
public:
    static constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();

    explicit TWorkBudget(int64_t aOperations = kUnlimited, int32_t aMaxDepth = 64, int64_t aMaxCount = kUnlimited)
        : fLeft(aOperations < 0 ? 0 : aOperations), fMaxDepth(aMaxDepth), fMaxCount(aMaxCount)
    {
    }
    // aBase operations plus aPerByte for each of aBytes.
    static TWorkBudget ForBytes(int64_t aBase, int64_t aPerByte, int64_t aBytes, int32_t aMaxDepth = 64)
    {
        const int64_t bytes = aBytes < 0 ? 0 : aBytes;
        const int64_t perBytes = aPerByte > 0 && bytes > (kUnlimited - aBase) / aPerByte ? kUnlimited - aBase : aPerByte * bytes;
        return TWorkBudget(aBase + perBytes, aMaxDepth);
    }

    // Operations.
    int64_t Left() const { return fLeft; }
    bool Exhausted() const { return fExhausted; }
    // Takes aCount operations; false, taking none and marking the budget exhausted, when
    // fewer are left.
    bool Spend(int64_t aCount = 1)
    {
        if (aCount >= 0 && aCount <= fLeft) [[likely]] {
            fLeft -= aCount;
            return true;
        }
        fExhausted = true;
        return false;
    }
    // Whether aCount operations are left, taking none.
    bool Allows(int64_t aCount) const { return aCount >= 0 && aCount <= fLeft; }

    // Counts.
    int64_t MaxCount() const { return fMaxCount; }
    void SetMaxCount(int64_t aMaxCount) { fMaxCount = aMaxCount; }
    bool FitsCount(int64_t aCount) const { return aCount >= 0 && aCount <= fMaxCount; }

    // Nesting.
    int32_t Depth() const { return fDepth; }
    int32_t MaxDepth() const { return fMaxDepth; }
    // Goes one level deeper; false, staying, at the deepest level allowed.
    bool Enter()
    {
        if (fDepth >= fMaxDepth) return false;
        ++fDepth;
        return true;
    }
    void Leave()
    {
        if (fDepth > 0) --fDepth;
    }
    // One level deeper while it lives; false when the budget allowed none.
    class TLevel {
    public:
        explicit TLevel(TWorkBudget& aBudget) : fBudget(aBudget), fEntered(aBudget.Enter()) {}
        ~TLevel()
        {
            if (fEntered) fBudget.Leave();
        }
        TLevel(const TLevel&) = delete;
        TLevel& operator=(const TLevel&) = delete;
        explicit operator bool() const { return fEntered; }

    private:
        TWorkBudget& fBudget;
        bool fEntered;
    };

private:
    int64_t fLeft;
    int32_t fMaxDepth;
    int32_t fDepth = 0;
    int64_t fMaxCount;
    bool fExhausted = false;
};

} // namespace vellumite
