#pragma once
// Deferred, shared placement of the small tables a layout subtable reaches through an
// offset (Coverage and ClassDef tables, anchors, rule sets, ...).
//
// A subtable writer writes its own fields into the destination; for each offset field it
// calls an OptStore operation with the field's position and width, which keeps the
// referenced table as a pending node and answers a placeholder (0x7337 for 16 bits,
// 0x19730810 for 32) that the writer puts into the field. ProcessAll then places every
// pending node after the written data: equal tables are stored once, a table found inside
// the one placed last is not written again, a table whose head equals the tail of the
// one placed last overlaps it, and every offset field is patched with the real distance,
// checked against its width (TableOptimizerOffsetException "%s Offset out of ofuint16
// bounds (%d)!"); after that exception the destination is spoiled.
//
// Use it in one of three ways: queue for several subtables, then one ProcessAll; queue
// for one subtable, ProcessAll, ClearFull, next subtable; or queue, then StreamSize to
// measure, then discard.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/pooled_object.h"
#include "platform/streams.h"

namespace vellumite {

class TOpenTypeCoverageTable;
class TOTClassDef;
class TTableOptimizer;
class TVarValueRecord;

VELLUMITE_DECLARE_EXCEPTION(TableOptimizerOffsetException, FontException);

// The width of the offset field that points at a node: TOffsetFormat (ofuint16, ofuint32).
constexpr uint16_t kOffsetPlaceholder16 = 0x7337;
constexpr uint32_t kOffsetPlaceholder32 = 0x19730810;

// Helpers for SameKey: a key of bytes, and a key joined with a further value.
inline uint64_t SameKeyMix(uint64_t aKey, uint64_t aValue) {
    aKey ^= aValue + 0x9E3779B97F4A7C15ull + (aKey << 6) + (aKey >> 2);
    return aKey * 0xFF51AFD7ED558CCDull;
}
uint64_t SameKeyOfBytes(const QByteArray& aBytes);

// One pending table. Plain nodes (bytes only: most anchors, coverages and class
// definitions) come from a pool (platform/pooled_object.h); the kinds derived from it
// are larger and take heap chunks.
class TTableOptimizerBase : public TObjectEx, public TPooledObject<TTableOptimizerBase> {
public:
    TTableOptimizerBase() = default;
    ~TTableOptimizerBase() override = default;
    TTableOptimizerBase(const TTableOptimizerBase&) = delete;
    TTableOptimizerBase& operator=(const TTableOptimizerBase&) = delete;

    // The node kind's name, as offset errors name it.
    virtual const char* ClassName() const { return "TTableOptimizerBase"; }
    virtual bool IsRecursive() const { return false; }
    // Same size and same bytes.
    virtual bool Matches(const TTableOptimizerBase& aEntry) const { return fStream == aEntry.fStream; }

    void SetUse(TTableOptimizerBase* aEntry) {
        fUse = aEntry;
        fRegularCandidate = false;
    }
    // Patches the offset field: the node's (or its fUse's) place less fSubOffset, or less
    // aOffset when no sub-offset is set. In measuring mode only the seek happens.
    void StoreOffset(TStream& aStream, int64_t aOffset, bool aDummyMode) const;

    // The serialised table (recursive nodes write themselves and keep it empty).
    QByteArray fStream;
    // Where the offset field lies in the destination, and where the offset counts from
    // (0: the optimizer's base offset).
    int64_t fPosition = 0;
    int64_t fSubOffset = 0;
    // Where the node's bytes were placed.
    int64_t fOffset = 0;
    // The node whose placed bytes this one reuses; none when it is placed itself.
    TTableOptimizerBase* fUse = nullptr;
    // The small fields sit together at the end: a writer queues a node for every anchor
    // and coverage of a font, and they all wait at once.
    TOffsetFormat fOffsetFormat = ofuint16;
    bool fRegularCandidate = true;

private:
    friend class TTableOptimizer;
    uint32_t fQueueIndex = 0;
};

// A node whose table holds offsets to further nodes, its children.
class TTableOptimizerRecursive : public TTableOptimizerBase {
public:
    explicit TTableOptimizerRecursive(bool aComplex) : fComplex(aComplex) {}
    bool IsRecursive() const override { return true; }
    // Writes the table at the destination's position; gives every child its field's
    // position and this node's place as sub-offset, and writes the child's placeholder
    // (a 16-bit 0 for a missing child).
    virtual void WriteTable(TStream& aStream) = 0;
    // True when aEntry would give the same table.
    virtual bool SameEx(const TTableOptimizerBase& aEntry) const = 0;
    // A kind that answers true here gives every node a key of what SameEx compares
    // (SameKey), so that FindSame looks only at nodes of the same key: SameEx must be
    // false for a node of another kind or another key.
    virtual bool HasSameKey() const { return false; }
    virtual uint64_t SameKey() const { return 0; }
    // fOffset := the position, then WriteTable.
    void SaveToStream(TStream& aStream);

    // Children are made only after the sameness test.
    const bool fComplex;

protected:
    // Writes the offset field of aChild at the position (the placeholder of its width).
    void WriteChildOffset(TStream& aStream, TTableOptimizerBase* aChild, TOffsetFormat aFormat);
};

// A count of children, then one offset per child.
class TTableOptimizerRefs : public TTableOptimizerRecursive {
public:
    TTableOptimizerRefs() : TTableOptimizerRecursive(false) {}
    const char* ClassName() const override { return "TTableOptimizerRefs"; }
    void WriteTable(TStream& aStream) override;
    // The same kind, as many children, and child i matching child i.
    bool SameEx(const TTableOptimizerBase& aEntry) const override;
    bool HasSameKey() const override { return true; }
    uint64_t SameKey() const override;

    // Not owned (the optimizer's queue owns them); a missing child is allowed.
    std::vector<TTableOptimizerBase*> fBaseRefs;
};

class TTableOptimizer : public TObjectEx {
public:
    // Places into aStreamDest; offsets without a sub-offset count from aOffset.
    TTableOptimizer(TStream* aStreamDest, int64_t aOffset) : fOffset(aOffset), fStreamDest(aStreamDest) {}
    // A measuring optimizer: any stream may be given to the OptStore operations.
    TTableOptimizer() = default;
    ~TTableOptimizer() override = default;
    TTableOptimizer(const TTableOptimizer&) = delete;
    TTableOptimizer& operator=(const TTableOptimizer&) = delete;

    int64_t Offset() const { return fOffset; }
    // The start of the subtable being written; every node queued while it holds counts
    // its offset from there (0: from the base offset).
    int64_t SubOffset() const { return fSubOffset; }
    void SetSubOffset(int64_t aSubOffset) { fSubOffset = aSubOffset; }
    // Nodes waiting (shared and dropped ones left out).
    int32_t PendingCount() const;

    // Queue operations: each answers the placeholder for aOffsetFormat to write into the
    // offset field at aPosition of aStream.
    uint32_t OptStoreCoverage(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                              const TOpenTypeCoverageTable& aCoverage);
    uint32_t OptStoreClassDefinition(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                     TOTClassDef& aClassDef);
    // A VariationIndex table: the record's outer and inner index, DeltaFormat 0x8000.
    uint32_t OptStoreVariationIndex(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                    const TVarValueRecord& aValueRecord);
    // The same at the stream's position with a 16-bit field, the placeholder written at once.
    void OptStoreInstantCoverage(TStream& aStream, const TOpenTypeCoverageTable& aCoverage);
    void OptStoreInstantClassDefinition(TStream& aStream, TOTClassDef& aClassDef);

    // For the node kinds of subtable writers: queues a finished table, or a node made by
    // the caller (recursive nodes join the recursive list). Answer the placeholder.
    uint32_t OptStoreTable(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat, const QByteArray& aBytes);
    TTableOptimizerBase* Queue(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                               std::unique_ptr<TTableOptimizerBase> aNode);
    // A child node of a recursive node: its position and sub-offset are set when the
    // parent is written.
    TTableOptimizerBase* QueueChild(std::unique_ptr<TTableOptimizerBase> aNode, TOffsetFormat aOffsetFormat);
    // The first other recursive node, in creation order, that aEntry is the same as.
    // A node of a kind with keys is compared with the nodes of its key; once asked about,
    // it is taken to be complete (its key no longer changes) and, when it is the same as
    // none, joins its key's nodes.
    TTableOptimizerRecursive* FindSame(TTableOptimizerRecursive& aEntry);
    // Destroys a queued node (a child given up for a shared node).
    void Remove(TTableOptimizerBase* aNode);
    // How many nodes have been queued (removed ones included).
    int32_t QueueSize() const { return static_cast<int32_t>(fQueue.size()); }
    // When the queue holds plain nodes only (no recursive one, none removed or shared),
    // hands it over in queue order, every node waiting again as when it was queued, and
    // answers true; else false and nothing changes. Used with Adopt to give one
    // optimizer's work to another.
    bool TakePlainQueue(std::vector<std::unique_ptr<TTableOptimizerBase>>& aNodes);
    // Queues a node taken from another optimizer, its field position and sub-offset
    // moved by aShift (where its subtable lies here less where it lay there).
    void Adopt(std::unique_ptr<TTableOptimizerBase> aNode, int64_t aShift);

    // Places every pending node into aStreamDest and patches every offset field.
    void ProcessAll(TStream& aStreamDest);
    // The bytes ProcessAll would append; uses the queue up.
    int32_t StreamSize();
    // Destroys every queued node; the offsets and the destination stay.
    void ClearFull();

    static uint32_t Placeholder(TOffsetFormat aFormat) {
        return aFormat == ofuint16 ? kOffsetPlaceholder16 : kOffsetPlaceholder32;
    }

private:
    void CheckStream(const TStream& aStream) const;
    void PlacePlainNodes(TStream& aDest);

    int64_t fOffset = 0;
    int64_t fSubOffset = 0;
    TStream* fStreamDest = nullptr;  // not owned
    // The queue, in creation order; a removed node leaves an empty place.
    std::vector<std::unique_ptr<TTableOptimizerBase>> fQueue;
    std::vector<TTableOptimizerRecursive*> fRecursiveRefs;
    // Nodes of kinds with keys: those FindSame has answered for and found no same for, by
    // key, and those it has not been asked about yet.
    std::unordered_map<uint64_t, std::vector<TTableOptimizerRecursive*>> fKeyed;
    std::vector<TTableOptimizerRecursive*> fUnkeyed;
    bool fDummyMode = false;
};

} // namespace vellumite
