#include "lookups/table_optimizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <typeinfo>

#include "fontdata/byte_writer.h"
#include "designspace/variation_metrics.h"
#include "layout/class_definitions.h"
#include "lookups/coverage_table.h"
#include "platform/format.h"

namespace vellumite {

namespace {

void WriteValue(TStream& aStream, uint64_t aValue, int aBytes) {
    uint8_t b[4];
    for (int i = aBytes - 1; i >= 0; --i, aValue >>= 8) b[i] = static_cast<uint8_t>(aValue);
    aStream.WriteBuffer(b, aBytes);
}

} // namespace

uint64_t SameKeyOfBytes(const QByteArray& aBytes) {
    return std::hash<std::string_view>()(std::string_view(aBytes.constData(), static_cast<size_t>(aBytes.size())));
}

void TTableOptimizerBase::StoreOffset(TStream& aStream, int64_t aOffset, bool aDummyMode) const {
    const TTableOptimizerBase* placed = this;
    while (placed->fUse) placed = placed->fUse;
    const int64_t value = placed->fOffset - (fSubOffset != 0 ? fSubOffset : aOffset);
    aStream.SetPosition(fPosition);
    if (aDummyMode) return;
    const bool wide = fOffsetFormat == ofuint32;
    if (value < 0 || value > (wide ? int64_t(0xFFFFFFFF) : int64_t(0xFFFF)))
        throw TableOptimizerOffsetException(Format(
            wide ? QStringLiteral("%s Offset out of ofuint32 bounds (%d)!") : QStringLiteral("%s Offset out of ofuint16 bounds (%d)!"),
            {QString::fromLatin1(ClassName()), value}));
    WriteValue(aStream, static_cast<uint64_t>(value), wide ? 4 : 2);
}

void TTableOptimizerRecursive::SaveToStream(TStream& aStream) {
    fOffset = aStream.Position();
    WriteTable(aStream);
    fRegularCandidate = false;
}

void TTableOptimizerRecursive::WriteChildOffset(TStream& aStream, TTableOptimizerBase* aChild, TOffsetFormat aFormat) {
    if (!aChild) {
        WriteValue(aStream, 0, 2);
        return;
    }
    aChild->fPosition = aStream.Position();
    aChild->fSubOffset = fOffset;
    WriteValue(aStream, TTableOptimizer::Placeholder(aFormat), aFormat == ofuint16 ? 2 : 4);
}

void TTableOptimizerRefs::WriteTable(TStream& aStream) {
    WriteValue(aStream, Narrow<uint16_t>(fBaseRefs.size(), "count"), 2);
    for (TTableOptimizerBase* child : fBaseRefs) WriteChildOffset(aStream, child, child ? child->fOffsetFormat : ofuint16);
}

bool TTableOptimizerRefs::SameEx(const TTableOptimizerBase& aEntry) const {
    if (typeid(aEntry) != typeid(*this)) return false;
    const auto& other = static_cast<const TTableOptimizerRefs&>(aEntry);
    if (other.fBaseRefs.size() != fBaseRefs.size()) return false;
    for (size_t i = 0; i < fBaseRefs.size(); ++i) {
        const TTableOptimizerBase* a = fBaseRefs[i];
        const TTableOptimizerBase* b = other.fBaseRefs[i];
        if ((a == nullptr) != (b == nullptr)) return false;
        if (a && !a->Matches(*b)) return false;
    }
    return true;
}

uint64_t TTableOptimizerRefs::SameKey() const {
    uint64_t key = SameKeyMix(typeid(*this).hash_code(), fBaseRefs.size());
    for (const TTableOptimizerBase* child : fBaseRefs)
        key = SameKeyMix(key, child ? SameKeyOfBytes(child->fStream) + 1 : 0);
    return key;
}

int32_t TTableOptimizer::PendingCount() const {
    return static_cast<int32_t>(std::count_if(fQueue.begin(), fQueue.end(), [](const auto& n) {
        return n && n->fRegularCandidate;
    }));
}

void TTableOptimizer::CheckStream(const TStream& aStream) const {
    if (fStreamDest && fStreamDest != &aStream)
        throw Exception(QStringLiteral("TTableOptimizer.CheckStream Mismatch!"));
}

TTableOptimizerBase* TTableOptimizer::Queue(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                            std::unique_ptr<TTableOptimizerBase> aNode) {
    CheckStream(aStream);
    aNode->fPosition = aPosition;
    return QueueChild(std::move(aNode), aOffsetFormat);
}

TTableOptimizerBase* TTableOptimizer::QueueChild(std::unique_ptr<TTableOptimizerBase> aNode, TOffsetFormat aOffsetFormat) {
    aNode->fOffsetFormat = aOffsetFormat;
    aNode->fSubOffset = fSubOffset;
    aNode->fRegularCandidate = true;
    aNode->fQueueIndex = static_cast<uint32_t>(fQueue.size());
    TTableOptimizerBase* node = fQueue.emplace_back(std::move(aNode)).get();
    if (node->IsRecursive()) {
        auto* recursive = static_cast<TTableOptimizerRecursive*>(node);
        fRecursiveRefs.push_back(recursive);
        if (recursive->HasSameKey()) fUnkeyed.push_back(recursive);
    }
    return node;
}

uint32_t TTableOptimizer::OptStoreTable(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                        const QByteArray& aBytes) {
    auto node = std::make_unique<TTableOptimizerBase>();
    node->fStream = aBytes;
    Queue(aStream, aPosition, aOffsetFormat, std::move(node));
    return Placeholder(aOffsetFormat);
}

uint32_t TTableOptimizer::OptStoreCoverage(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                           const TOpenTypeCoverageTable& aCoverage) {
    CheckStream(aStream);
    return OptStoreTable(aStream, aPosition, aOffsetFormat, aCoverage.SaveToBytes());
}

uint32_t TTableOptimizer::OptStoreClassDefinition(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                                  TOTClassDef& aClassDef) {
    CheckStream(aStream);
    return OptStoreTable(aStream, aPosition, aOffsetFormat, aClassDef.SaveToBytes());
}

uint32_t TTableOptimizer::OptStoreVariationIndex(TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                                                 const TVarValueRecord& aValueRecord) {
    QByteArray bytes;
    TByteArrayWriter w(bytes);
    w.U16(aValueRecord.deltaSetOuterIndex);
    w.U16(aValueRecord.deltaSetInnerIndex);
    w.U16(uint16_t{0x8000});
    return OptStoreTable(aStream, aPosition, aOffsetFormat, bytes);
}

void TTableOptimizer::OptStoreInstantCoverage(TStream& aStream, const TOpenTypeCoverageTable& aCoverage) {
    WriteValue(aStream, OptStoreCoverage(aStream, aStream.Position(), ofuint16, aCoverage), 2);
}

void TTableOptimizer::OptStoreInstantClassDefinition(TStream& aStream, TOTClassDef& aClassDef) {
    WriteValue(aStream, OptStoreClassDefinition(aStream, aStream.Position(), ofuint16, aClassDef), 2);
}

TTableOptimizerRecursive* TTableOptimizer::FindSame(TTableOptimizerRecursive& aEntry) {
    if (!aEntry.HasSameKey()) {
        for (TTableOptimizerRecursive* node : fRecursiveRefs)
            if (node != &aEntry && node && aEntry.SameEx(*node)) return node;
        return nullptr;
    }
    // The same nodes in creation order, as the plain search would find them: a node
    // that shares another's table is left out, which changes nothing placed, since its
    // table is the one shared, queued before it.
    TTableOptimizerRecursive* first = nullptr;
    auto consider = [&](TTableOptimizerRecursive* aNode) {
        if (aNode != &aEntry && (!first || aNode->fQueueIndex < first->fQueueIndex) && aEntry.SameEx(*aNode))
            first = aNode;
    };
    const uint64_t key = aEntry.SameKey();
    auto bucket = fKeyed.find(key);
    if (bucket != fKeyed.end())
        for (TTableOptimizerRecursive* node : bucket->second) consider(node);
    for (TTableOptimizerRecursive* node : fUnkeyed) consider(node);
    for (size_t i = fUnkeyed.size(); i-- > 0;)
        if (fUnkeyed[i] == &aEntry) {
            fUnkeyed.erase(fUnkeyed.begin() + static_cast<std::ptrdiff_t>(i));
            if (!first) fKeyed[key].push_back(&aEntry);
            break;
        }
    return first;
}

void TTableOptimizer::Remove(TTableOptimizerBase* aNode) {
    if (!aNode || aNode->fQueueIndex >= fQueue.size() || fQueue[aNode->fQueueIndex].get() != aNode) return;
    if (aNode->IsRecursive()) {
        auto* recursive = static_cast<TTableOptimizerRecursive*>(aNode);
        std::erase(fRecursiveRefs, recursive);
        std::erase(fUnkeyed, recursive);
        for (auto& [key, nodes] : fKeyed) std::erase(nodes, recursive);
    }
    fQueue[aNode->fQueueIndex].reset();
}

bool TTableOptimizer::TakePlainQueue(std::vector<std::unique_ptr<TTableOptimizerBase>>& aNodes) {
    if (!fRecursiveRefs.empty()) return false;
    for (const auto& node : fQueue)
        if (!node || node->fUse || node->IsRecursive()) return false;
    for (const auto& node : fQueue) {
        node->fRegularCandidate = true;
        node->fOffset = 0;
    }
    aNodes = std::move(fQueue);
    fQueue.clear();
    return true;
}

void TTableOptimizer::Adopt(std::unique_ptr<TTableOptimizerBase> aNode, int64_t aShift) {
    aNode->fPosition += aShift;
    aNode->fSubOffset += aShift;
    aNode->fQueueIndex = static_cast<uint32_t>(fQueue.size());
    fQueue.push_back(std::move(aNode));
}

void TTableOptimizer::ClearFull() {
    fRecursiveRefs.clear();
    fKeyed.clear();
    fUnkeyed.clear();
    fQueue.clear();
}

namespace {

// Places the plain nodes one after the other. Each round looks at the bytes placed last
// (the destination's tail): every waiting node found whole inside them is given that place
// (the first one), and the node whose head meets the longest part of the tail is written
// next, overlapping it; on equal overlaps the larger node, then the one queued first. With
// no overlap at all the largest node goes next.
//
// The nodes are found through hashes of their first bytes rather than by trying every node
// at every place of the tail: a bucket per length j (1 to kPrefix) and hash of the first j
// bytes lists, by rank (larger first, then queue order), the nodes longer than j, and the
// nodes exactly j bytes long. Bytes are compared before anything is taken from a bucket.
//
// The buckets live in flat arrays that each thread keeps from one placement to the next
// (a font's tables place thousands of node lists): an open-addressing table from key to
// bucket, and the buckets' members one after the other, each bucket's in rank order.

// A bucket's members are the nodes longer than its prefix, by rank, then the nodes of
// exactly its length: Members[First, LongerEnd) (those before First are all taken) and
// Members[LongerEnd, ExactEnd). Three numbers and the key: a placement of a font's
// anchors makes thousands of buckets.
struct TPlainBucket {
    uint64_t Key = 0;
    uint32_t First = 0;
    uint32_t LongerEnd = 0;
    uint32_t ExactEnd = 0;
};

struct TPlainPlacerTables {
    std::vector<int32_t> Slots;  // bucket index, -1: an empty slot
    std::vector<TPlainBucket> Buckets;
    std::vector<int32_t> Members;
    // The later ones of equal tables, each with the first one's place in the node list.
    std::vector<std::pair<TTableOptimizerBase*, int32_t>> Copies;
    // A bit per pair of first bytes of the nodes of two bytes or more.
    std::array<uint64_t, 1024> Starts;
};

TPlainPlacerTables& PlainPlacerTables() {
    static thread_local TPlainPlacerTables tables;
    return tables;
}

// Tables grown for a large placement are given back rather than kept to the end of the
// thread: what comes after (the rest of the writing) uses that memory again.
void ReleaseLargePlainPlacerTables() {
    constexpr size_t kKept = 16384;
    TPlainPlacerTables& tables = PlainPlacerTables();
    if (tables.Slots.capacity() > kKept || tables.Members.capacity() > kKept || tables.Buckets.capacity() > kKept ||
        tables.Copies.capacity() > kKept) {
        std::vector<int32_t>().swap(tables.Slots);
        std::vector<TPlainBucket>().swap(tables.Buckets);
        std::vector<int32_t>().swap(tables.Members);
        std::vector<std::pair<TTableOptimizerBase*, int32_t>>().swap(tables.Copies);
    }
}

class TPlainPlacer {
public:
    explicit TPlainPlacer(const std::vector<TTableOptimizerBase*>& aNodes)
        : fTables(PlainPlacerTables()), fSlots(fTables.Slots), fBuckets(fTables.Buckets), fMembers(fTables.Members),
          fCopies(fTables.Copies), fStarts(fTables.Starts) {
        TakeCopiesApart(aNodes);
        fStarts.fill(0);
        fRanked.resize(fNodes.size());
        for (size_t i = 0; i < fNodes.size(); ++i) fRanked[i] = static_cast<int32_t>(i);
        std::stable_sort(fRanked.begin(), fRanked.end(), [this](int32_t a, int32_t b) { return Size(a) > Size(b); });
        size_t prefixes = 0;
        for (int32_t i : fRanked) {
            const int64_t n = Size(i);
            if (n == 0) fEmpty.push_back(i);
            if (n > 0 && n <= kPrefix) ++fShortLengths[n];
            prefixes += static_cast<size_t>(std::min(n, kPrefix));
            if (n >= 2) {
                const uint32_t pair = uint32_t(Bytes(i)[0]) << 8 | Bytes(i)[1];
                fStarts[pair >> 6] |= uint64_t(1) << (pair & 63);
            }
        }
        // The first pass counts the members of every bucket, the second fills them. The
        // slots start at about as many as the distinct prefixes of a font's tables take.
        fBuckets.clear();
        fSlotMask = 63;
        while (fSlotMask + 1 < prefixes / 2) fSlotMask = 2 * fSlotMask + 1;
        fSlots.assign(fSlotMask + 1, -1);
        ForEachPrefix([this](uint64_t aKey, bool aLonger, int32_t) {
            TPlainBucket& bucket = fBuckets[static_cast<size_t>(Intern(aKey))];
            ++(aLonger ? bucket.LongerEnd : bucket.ExactEnd);
        });
        uint32_t at = 0;
        for (TPlainBucket& bucket : fBuckets) {
            const uint32_t longer = bucket.LongerEnd, exact = bucket.ExactEnd;
            bucket.First = bucket.LongerEnd = at;
            at += longer;
            bucket.ExactEnd = at;
            at += exact;
        }
        fMembers.resize(at);
        // Filled, each bucket's LongerEnd ends where its exact nodes begin.
        ForEachPrefix([this](uint64_t aKey, bool aLonger, int32_t aNode) {
            TPlainBucket& bucket = fBuckets[static_cast<size_t>(fSlots[Slot(aKey)])];
            fMembers[(aLonger ? bucket.LongerEnd : bucket.ExactEnd)++] = aNode;
        });
    }

    void Run(TStream& aDest) {
        int32_t last = -1;  // the node placed last
        for (;;) {
            const int64_t size = aDest.Size();
            int32_t best = -1;
            int64_t overlap = 0;
            if (last >= 0) FindInTail(last, size, best, overlap);
            if (best < 0) best = Largest();
            if (best < 0) break;
            TTableOptimizerBase* node = fNodes[best];
            node->fOffset = size - overlap;
            aDest.SetPosition(node->fOffset);
            aDest.WriteBuffer(node->fStream.constData(), node->fStream.size());
            Take(best);
            last = best;
        }
        PlaceCopies();
    }

    // A copy takes the place its first equal was given.
    void PlaceCopies() {
        for (const auto& [copy, first] : fCopies) {
            copy->fOffset = fNodes[first]->fOffset;
            copy->fRegularCandidate = false;
        }
    }

private:
    static constexpr int64_t kPrefix = 16;

    // Equal tables are placed as one: every later equal table (a copy) takes the first
    // one's place. The first one of equal tables is also the first of them by rank, so
    // it is found and placed as it would be among its copies, and they with it.
    void TakeCopiesApart(const std::vector<TTableOptimizerBase*>& aNodes) {
        fCopies.clear();
        size_t mask = 15;
        while (mask + 1 < 2 * aNodes.size()) mask = 2 * mask + 1;
        fSlots.assign(mask + 1, -1);
        fNodes.reserve(aNodes.size());
        for (TTableOptimizerBase* node : aNodes) {
            const QByteArray& bytes = node->fStream;
            uint64_t h = static_cast<uint64_t>(bytes.size());
            for (const char c : bytes) h = h * kBase + static_cast<uint8_t>(c);
            size_t slot = static_cast<size_t>(h ^ (h >> 29)) & mask;
            for (; fSlots[slot] >= 0; slot = (slot + 1) & mask)
                if (fNodes[static_cast<size_t>(fSlots[slot])]->fStream == bytes) break;
            if (fSlots[slot] >= 0) {
                fCopies.emplace_back(node, fSlots[slot]);
                continue;
            }
            fSlots[slot] = static_cast<int32_t>(fNodes.size());
            fNodes.push_back(node);
        }
    }
    static constexpr uint64_t kBase = 0x100000001B3ull;

    static uint64_t Key(int64_t aLength, uint64_t aHash) { return aHash * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(aLength); }
    const uint8_t* Bytes(int32_t i) const { return reinterpret_cast<const uint8_t*>(fNodes[i]->fStream.constData()); }
    int64_t Size(int32_t i) const { return fNodes[i]->fStream.size(); }
    bool Waiting(int32_t i) const { return fNodes[i]->fRegularCandidate; }
    void Take(int32_t i) {
        fNodes[i]->fRegularCandidate = false;
        const int64_t n = Size(i);
        if (n > 0 && n <= kPrefix) --fShortLengths[n];
    }
    // aVisit(key, whether the node is longer than the prefix, node) for every prefix of 1
    // to kPrefix bytes of every node, the nodes by rank.
    template <class TVisit> void ForEachPrefix(TVisit aVisit) const {
        for (int32_t i : fRanked) {
            const uint8_t* bytes = Bytes(i);
            const int64_t n = Size(i);
            uint64_t h = 0;
            for (int64_t j = 1; j <= std::min<int64_t>(n, kPrefix); ++j) {
                h = h * kBase + bytes[j - 1];
                aVisit(Key(j, h), j < n, i);
            }
        }
    }
    // The slot that holds aKey, or the empty slot where it would go.
    size_t Slot(uint64_t aKey) const {
        size_t slot = static_cast<size_t>(aKey ^ (aKey >> 32)) & fSlotMask;
        while (fSlots[slot] >= 0 && fBuckets[static_cast<size_t>(fSlots[slot])].Key != aKey) slot = (slot + 1) & fSlotMask;
        return slot;
    }
    int32_t Intern(uint64_t aKey) {
        size_t slot = Slot(aKey);
        if (fSlots[slot] >= 0) return fSlots[slot];
        // At most half full: twice the slots, every bucket placed again.
        if (2 * (fBuckets.size() + 1) > fSlotMask + 1) {
            fSlotMask = 2 * fSlotMask + 1;
            fSlots.assign(fSlotMask + 1, -1);
            for (size_t i = 0; i < fBuckets.size(); ++i) fSlots[Slot(fBuckets[i].Key)] = static_cast<int32_t>(i);
            slot = Slot(aKey);
        }
        fSlots[slot] = static_cast<int32_t>(fBuckets.size());
        fBuckets.emplace_back().Key = aKey;
        return fSlots[slot];
    }
    TPlainBucket* Find(int64_t aLength, uint64_t aHash) {
        const int32_t bucket = fSlots[Slot(Key(aLength, aHash))];
        return bucket < 0 ? nullptr : &fBuckets[static_cast<size_t>(bucket)];
    }

    // Some node of two bytes or more starts with aFirst, aSecond.
    bool StartsSome(uint8_t aFirst, uint8_t aSecond) const {
        const uint32_t pair = uint32_t(aFirst) << 8 | aSecond;
        return fStarts[pair >> 6] >> (pair & 63) & 1;
    }

    int32_t Largest() {
        while (fNextLargest < fRanked.size() && !Waiting(fRanked[fNextLargest])) ++fNextLargest;
        return fNextLargest < fRanked.size() ? fRanked[fNextLargest] : -1;
    }

    // Takes every waiting node found inside the tail (the bytes of aLast, which end at
    // aSize), and chooses the node to write next when one overlaps the tail.
    void FindInTail(int32_t aLast, int64_t aSize, int32_t& aBest, int64_t& aOverlap) {
        const uint8_t* tail = Bytes(aLast);
        const int64_t w = Size(aLast);
        const int64_t start = aSize - w;
        for (int32_t i : fEmpty)
            if (Waiting(i) && w > 0) {
                fNodes[i]->fOffset = start;
                Take(i);
            }
        auto inside = [&](int32_t i, int64_t p) {
            fNodes[i]->fOffset = start + p;
            Take(i);
        };
        for (int64_t p = 0; p < w; ++p) {
            const int64_t rest = w - p;
            if (rest >= 2 && !StartsSome(tail[p], tail[p + 1])) {
                // No node of two bytes or more starts there: only a one-byte node may lie at p.
                if (fShortLengths[1] == 0) continue;
                if (TPlainBucket* bucket = Find(1, tail[p]))
                    for (uint32_t k = bucket->LongerEnd; k < bucket->ExactEnd; ++k)
                        if (const int32_t i = fMembers[k]; Waiting(i)) inside(i, p);
                continue;
            }
            // Short nodes whole at p; h ends as the hash of the first min(rest, kPrefix)
            // bytes from p.
            uint64_t h = 0;
            for (int64_t n = 1; n <= std::min(rest, kPrefix); ++n) {
                h = h * kBase + tail[p + n - 1];
                if (fShortLengths[n] == 0) continue;
                if (TPlainBucket* bucket = Find(n, h))
                    for (uint32_t k = bucket->LongerEnd; k < bucket->ExactEnd; ++k)
                        if (const int32_t i = fMembers[k]; Waiting(i) && std::memcmp(Bytes(i), tail + p, n) == 0) inside(i, p);
            }
            if (rest > kPrefix) {
                // Longer nodes: whole at p, or overlapping the rest of the tail.
                TPlainBucket* bucket = Find(kPrefix, h);
                if (!bucket) continue;
                for (uint32_t k = bucket->First; k < bucket->LongerEnd; ++k) {
                    const int32_t i = fMembers[k];
                    if (!Waiting(i)) continue;
                    const int64_t n = Size(i);
                    if (n <= rest) {
                        if (std::memcmp(Bytes(i), tail + p, n) == 0) inside(i, p);
                    } else if (aBest < 0 && std::memcmp(Bytes(i), tail + p, rest) == 0) {
                        aBest = i;
                        aOverlap = rest;
                    }
                }
            } else if (aBest < 0) {
                // The best node whose head is the rest of the tail.
                TPlainBucket* bucket = Find(rest, h);
                if (!bucket) continue;
                while (bucket->First < bucket->LongerEnd && !Waiting(fMembers[bucket->First])) ++bucket->First;
                for (uint32_t k = bucket->First; k < bucket->LongerEnd; ++k) {
                    const int32_t i = fMembers[k];
                    if (Waiting(i) && std::memcmp(Bytes(i), tail + p, rest) == 0) {
                        aBest = i;
                        aOverlap = rest;
                        break;
                    }
                }
            }
        }
    }

    std::vector<TTableOptimizerBase*> fNodes;  // the first of equal tables, in queue order
    std::vector<int32_t> fRanked;              // by rank
    size_t fNextLargest = 0;
    std::vector<int32_t> fEmpty;
    std::array<int32_t, kPrefix + 1> fShortLengths{};
    size_t fSlotMask = 0;
    TPlainPlacerTables& fTables;
    std::vector<int32_t>& fSlots;
    std::vector<TPlainBucket>& fBuckets;
    std::vector<int32_t>& fMembers;
    std::vector<std::pair<TTableOptimizerBase*, int32_t>>& fCopies;
    std::array<uint64_t, 1024>& fStarts;
};

} // namespace

void TTableOptimizer::PlacePlainNodes(TStream& aDest) {
    std::vector<TTableOptimizerBase*> nodes;
    for (const auto& entry : fQueue)
        if (entry && entry->fRegularCandidate && !entry->IsRecursive()) nodes.push_back(entry.get());
    if (nodes.empty()) return;
    TPlainPlacer(nodes).Run(aDest);
    ReleaseLargePlainPlacerTables();
}

void TTableOptimizer::ProcessAll(TStream& aStreamDest) {
    fStreamDest = &aStreamDest;
    if (std::none_of(fQueue.begin(), fQueue.end(), [](const auto& n) { return n != nullptr; })) return;
    aStreamDest.Seek(0, soEnd);
    for (bool complexPass : {true, false})
        for (size_t i = 0; i < fRecursiveRefs.size(); ++i) {
            TTableOptimizerRecursive* node = fRecursiveRefs[i];
            if (node->fRegularCandidate && (!complexPass || node->fComplex)) {
                aStreamDest.Seek(0, soEnd);
                node->SaveToStream(aStreamDest);
            }
        }
    PlacePlainNodes(aStreamDest);
    for (const auto& node : fQueue)
        if (node) node->StoreOffset(aStreamDest, fOffset, fDummyMode);
    aStreamDest.Seek(0, soEnd);
}

int32_t TTableOptimizer::StreamSize() {
    TMemoryStream scratch;
    TStream* dest = fStreamDest;
    fDummyMode = true;
    try {
        ProcessAll(scratch);
    } catch (...) {
        fDummyMode = false;
        fStreamDest = dest;
        throw;
    }
    fDummyMode = false;
    fStreamDest = dest;
    return static_cast<int32_t>(scratch.Size());
}

} // namespace vellumite
