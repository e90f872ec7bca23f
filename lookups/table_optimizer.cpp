#include "lookups/table_optimizer.h"

#include <algorithm>
#include <cstring>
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

// The bytes of a memory stream, or nullptr for another kind of stream.
const uint8_t* MemoryOf(TStream& aStream) {
    auto* memory = dynamic_cast<TCustomMemoryStream*>(&aStream);
    return memory ? memory->Memory() : nullptr;
}

// aCount bytes of aStream at aAt equal aBytes (a range past the end never matches).
bool StreamBytesEqual(TStream& aStream, const uint8_t* aMemory, int64_t aSize, int64_t aAt, const char* aBytes,
                      int64_t aCount) {
    if (aAt < 0 || aAt + aCount > aSize) return false;
    if (aMemory) return std::memcmp(aMemory + aAt, aBytes, static_cast<size_t>(aCount)) == 0;
    const int64_t back = aStream.Position();
    char chunk[4096];
    bool equal = true;
    aStream.SetPosition(aAt);
    for (int64_t done = 0; equal && done < aCount;) {
        const int64_t n = std::min<int64_t>(sizeof chunk, aCount - done);
        aStream.ReadBuffer(chunk, n);
        equal = std::memcmp(chunk, aBytes + done, static_cast<size_t>(n)) == 0;
        done += n;
    }
    aStream.SetPosition(back);
    return equal;
}

} // namespace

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
    aNode->fQueueIndex = fQueue.size();
    TTableOptimizerBase* node = fQueue.emplace_back(std::move(aNode)).get();
    if (node->IsRecursive()) fRecursiveRefs.push_back(static_cast<TTableOptimizerRecursive*>(node));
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

TTableOptimizerRecursive* TTableOptimizer::FindSame(const TTableOptimizerRecursive& aEntry) const {
    for (TTableOptimizerRecursive* node : fRecursiveRefs)
        if (node != &aEntry && node && aEntry.SameEx(*node)) return node;
    return nullptr;
}

void TTableOptimizer::Remove(TTableOptimizerBase* aNode) {
    if (!aNode || aNode->fQueueIndex >= fQueue.size() || fQueue[aNode->fQueueIndex].get() != aNode) return;
    if (aNode->IsRecursive()) std::erase(fRecursiveRefs, static_cast<TTableOptimizerRecursive*>(aNode));
    fQueue[aNode->fQueueIndex].reset();
}

void TTableOptimizer::ClearFull() {
    fRecursiveRefs.clear();
    fQueue.clear();
}

void TTableOptimizer::PlacePlainNodes(TStream& aDest) {
    const uint8_t* memory = MemoryOf(aDest);
    int64_t window = 0;
    for (;;) {
        int64_t size = aDest.Size();
        memory = MemoryOf(aDest);
        TTableOptimizerBase* best = nullptr;
        int64_t bestOverlap = -1;
        for (const auto& entry : fQueue) {
            TTableOptimizerBase* node = entry.get();
            if (!node || !node->fRegularCandidate || node->IsRecursive()) continue;
            const int64_t nodeSize = node->fStream.size();
            const char* bytes = node->fStream.constData();
            // The largest k (at most the window) at which the node's head meets the
            // destination's last k bytes; a node no longer than k lies inside them.
            int64_t overlap = 0;
            for (int64_t k = window; k >= 1; --k) {
                const int64_t n = std::min(k, nodeSize);
                if (!StreamBytesEqual(aDest, memory, size, size - k, bytes, n)) continue;
                if (k < nodeSize) {
                    overlap = k;
                } else {
                    node->fOffset = size - k;
                    node->fRegularCandidate = false;
                    overlap = -1;
                }
                break;
            }
            if (overlap < 0) continue;
            if (overlap > bestOverlap || (overlap == bestOverlap && nodeSize > best->fStream.size())) {
                best = node;
                bestOverlap = overlap;
            }
        }
        if (!best) return;
        best->fOffset = size - bestOverlap;
        aDest.SetPosition(best->fOffset);
        aDest.WriteBuffer(best->fStream.constData(), best->fStream.size());
        best->fRegularCandidate = false;
        window = best->fStream.size();
    }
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
