#pragma once
// One reading of one table: a cursor over the whole table (its root, where the table's
// offsets count from), the report its short reads raise through, and the one work budget
// the table's size pays for. The reader of the table makes it; every part of the table
// (a subtable, a Coverage, a class definition, a rule set) is read in it and spends from
// the same budget, so a small table cannot buy more work by holding many parts, or the
// same part under many offsets.
//
//     TTableReadContext context(begin, end, kReport);
//     TByteCursor header = context.Root();
//     if (!context.Budget().Spend(count)) ...     // the reader says what that means
//
// A part read on its own (a test, a fuzz target, one subtable) has no table around it:
// TPartReadContext gives it the table's context when there is one, or a context over
// the part's own bytes.

#include <cstdint>
#include <optional>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "platform/streams.h"

namespace vellumite {

class TTableReadContext {
public:
    // The work a table of aBytes bytes may cause: glyphs listed, items and rules made,
    // references followed. Real tables use a small part of it.
    static constexpr int64_t kWorkBase = int64_t(1) << 20;
    static constexpr int64_t kWorkPerByte = 64;
    static constexpr int64_t WorkFor(int64_t aBytes)
    {
        const int64_t bytes = aBytes < 0 ? 0 : aBytes;
        return bytes > (TWorkBudget::kUnlimited - kWorkBase) / kWorkPerByte ? TWorkBudget::kUnlimited
                                                                           : kWorkBase + kWorkPerByte * bytes;
    }

    TTableReadContext(const uint8_t* aBegin, const uint8_t* aEnd, const TShortReadReport& aReport = kDataShortRead)
        : fRoot(aBegin, aEnd, aReport), fReport(&aReport), fBudget(WorkFor(aEnd - aBegin))
    {
    }
    // Over the bytes of aTable, which must outlive the context.
    explicit TTableReadContext(const QByteArray& aTable, const TShortReadReport& aReport = kDataShortRead)
        : TTableReadContext(TByteCursor::BytesOf(aTable), TByteCursor::BytesOf(aTable) + aTable.size(), aReport)
    {
    }
    explicit TTableReadContext(QByteArray&&, const TShortReadReport& = kDataShortRead) = delete;
    TTableReadContext(const TTableReadContext&) = delete;
    TTableReadContext& operator=(const TTableReadContext&) = delete;

    // The whole table, raising through the table's report.
    const TByteCursor& Root() const { return fRoot; }
    // The table from aOffset on (raising where aOffset lies outside it).
    TByteCursor From(int64_t aOffset) const { return fRoot.From(aOffset); }
    const TShortReadReport& Report() const { return *fReport; }
    int64_t Size() const { return fRoot.Size(); }
    TWorkBudget& Budget() { return fBudget; }

private:
    TByteCursor fRoot;
    const TShortReadReport* fReport;
    TWorkBudget fBudget;
};

// The context a part of a table is read in: aTable when the table's reader passed one,
// otherwise one of the part's own over [aBegin, aEnd).
class TPartReadContext {
public:
    TPartReadContext(TTableReadContext* aTable, const uint8_t* aBegin, const uint8_t* aEnd,
                     const TShortReadReport& aReport = kDataShortRead)
        : fTable(aTable)
    {
        if (!fTable) fTable = &fOwn.emplace(aBegin, aEnd, aReport);
    }
    // The same over the bytes a memory stream holds (a layout table or one subtable).
    TPartReadContext(TTableReadContext* aTable, TCustomMemoryStream& aBytes)
        : TPartReadContext(aTable, aBytes.Memory(), aBytes.Memory() + aBytes.Size())
    {
    }
    TPartReadContext(const TPartReadContext&) = delete;
    TPartReadContext& operator=(const TPartReadContext&) = delete;

    TTableReadContext& operator*() const { return *fTable; }
    TTableReadContext* operator->() const { return fTable; }

private:
    std::optional<TTableReadContext> fOwn;
    TTableReadContext* fTable;
};

} // namespace vellumite
