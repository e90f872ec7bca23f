#pragma once
// The Unicode blocks of "Blocks.txt" with per-block character statistics from the
// character table, and eight fixed pseudo-blocks of symbol and legacy character sets.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/streams.h"

namespace vellumite {

class TUnicodeMapping;
class TUnicodeNames;

class TUnicodeBlock {
public:
    virtual ~TUnicodeBlock() = default;

    QString CharNameFirst;
    QString CharNameLast;
    int32_t StartCode = 0;
    int32_t EndCode = 0;
    int32_t LastChar = 0;
    QString BlockName;
    int32_t Size = 0;
    int32_t CharCount = 0;
    bool HasKnownUnicodeNames = false;

    void MarkKnownChar(const TUnicodeMapping& aUnicodeMapping);
    void CalcSizeAndKnown();
};

class TUnicodeBlocks {
public:
    TUnicodeBlocks();
    virtual ~TUnicodeBlocks();
    TUnicodeBlocks(const TUnicodeBlocks&) = delete;
    TUnicodeBlocks& operator=(const TUnicodeBlocks&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TUnicodeBlock* Items(int index) const { return fItems.at(static_cast<size_t>(index)).get(); }
    void Clear() { fItems.clear(); }
    // Takes blocks in the order of the file (the character data the build prepared).
    void Assign(std::vector<std::unique_ptr<TUnicodeBlock>> aItems) { fItems = std::move(aItems); }

    // A missing file gives an empty list.
    void LoadFromFile(const QString& aFilename);
    void LoadFromStream(TStream& aData);

    TUnicodeBlock* GetUnicodeBlock(int64_t aValue) const;
    TUnicodeBlock* GetUnicodeBlockByValue(int64_t aValue, TUnicodeBlock* aCurrentBlock,
                                          bool aIsSymbol) const;
    void CalculateBlockSizes(const TUnicodeNames& aUnicodeNames);
    void Extend(const TUnicodeBlocks& aBlocksSource);

    TUnicodeBlock* AdobeWestern2UnicodeBlock() const { return fAdobeWestern2UnicodeBlock.get(); }
    TUnicodeBlock* PRCBlock() const { return fPRCBlock.get(); }
    TUnicodeBlock* Big5Block() const { return fBig5Block.get(); }
    TUnicodeBlock* WansungBlock() const { return fWansungBlock.get(); }
    TUnicodeBlock* NonUnicodeBlock() const { return fNonUnicodeBlock.get(); }

private:
    void LoadFromLines(const QStringList& lines);

    std::vector<std::unique_ptr<TUnicodeBlock>> fItems;
    std::unique_ptr<TUnicodeBlock> fSymbolUnicodeBlockBefore;
    std::unique_ptr<TUnicodeBlock> fSymbolUnicodeBlock;
    std::unique_ptr<TUnicodeBlock> fSymbolUnicodeBlockAfter;
    std::unique_ptr<TUnicodeBlock> fNonUnicodeBlock;
    std::unique_ptr<TUnicodeBlock> fPRCBlock;
    std::unique_ptr<TUnicodeBlock> fBig5Block;
    std::unique_ptr<TUnicodeBlock> fWansungBlock;
    std::unique_ptr<TUnicodeBlock> fAdobeWestern2UnicodeBlock;
};

// The process-wide block list, created and filled at start-up.
extern TUnicodeBlocks* GlobalUnicodeBlocks;

// Whether a code point is unassigned (or a control character) as far as the global
// blocks and character table tell.
bool IsUnknownCodepoint(int32_t CodePoint);

} // namespace vellumite
