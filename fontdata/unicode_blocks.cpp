/*
 * Parses block ranges from text, finds the block of a code point and gathers statistics from the
 * character table. Loading comes first, then CalculateBlockSizes, because IsUnknownCodepoint
 * relies on the flags and last characters computed there. The fixed blocks live outside the loaded
 * list, so loading, clearing and the statistics pass leave them alone. Lookups return pointers
 * that stay owned by the block list.
 */
#include "fontdata/unicode_blocks.h"

#include <QFileInfo>

#include "fontdata/font_data_types.h"
#include "fontdata/unicode_names.h"
#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

// While this is null, IsUnknownCodepoint reports no code point as unknown.
TUnicodeBlocks* GlobalUnicodeBlocks = nullptr;

namespace {
std::unique_ptr<TUnicodeBlock> FixedBlock(int32_t start, int32_t end, int32_t size, const char* name) {
    auto b = std::make_unique<TUnicodeBlock>();
    b->StartCode = start;
    b->EndCode = end;
    b->Size = size;
    b->BlockName = QString::fromLatin1(name);
    return b;
}

// Both ends are inclusive, and the 64-bit comparison keeps large values from wrapping into a
// block.
bool Holds(const TUnicodeBlock& b, int64_t v) { return b.StartCode <= v && v <= b.EndCode; }
} // namespace

// Relies on ascending calls: the first names the start, each later one overwrites the end name and
// LastChar. Size must be 0 before the first call.
void TUnicodeBlock::MarkKnownChar(const TUnicodeMapping& aUnicodeMapping) {
    if (Size == 0) CharNameFirst = aUnicodeMapping.UnicodeName;
    else CharNameLast = aUnicodeMapping.UnicodeName;
    ++Size;
    LastChar = aUnicodeMapping.UnicodeValue;
}

void TUnicodeBlock::CalcSizeAndKnown() {
    if (Size < 3 || StartCode == 0xE000 || StartCode == 0xF0000 || StartCode == 0x100000) {
        // A range block: its characters are listed only as a first and a last line.
        HasKnownUnicodeNames = false;
        // For a block from 0xE000 with last character 0xF8FF this gives 0xF8FF - 0xE000 + 1 =
        // 6400, although only two lines were counted. With no last character the block's end is
        // used.
        CharCount = static_cast<int32_t>(int64_t(LastChar > 0 ? LastChar : EndCode) - StartCode + 1);
    } else {
        CharCount = Size;
    }
}

TUnicodeBlocks::TUnicodeBlocks()
    : fSymbolUnicodeBlockBefore(FixedBlock(0, 0xEFFF, 0, "Reserved")),
      fSymbolUnicodeBlock(FixedBlock(0xF000, 0xF0FF, 224, "Symbol")),
      fSymbolUnicodeBlockAfter(FixedBlock(0xF100, 0xFFFF, 0, "Reserved")),
      fNonUnicodeBlock(FixedBlock(0, 255, 256, "ANSI character set")),
      fPRCBlock(FixedBlock(0, 0xFFFF, 24068, "Simplified Chinese")),
      fBig5Block(FixedBlock(0, 0xFFFF, 19849, "Traditional Chinese")),
      fWansungBlock(FixedBlock(0, 0xFFFF, 17364, "Korean")),
      fAdobeWestern2UnicodeBlock(FixedBlock(0, 244, 245, "Adobe Western 2")) {}

TUnicodeBlocks::~TUnicodeBlocks() = default;

void TUnicodeBlocks::LoadFromFile(const QString& aFilename) {
    QStringList lines;
    if (QFileInfo(aFilename).isFile()) lines = ReadTextFileLines(aFilename);
    LoadFromLines(lines);
}

void TUnicodeBlocks::LoadFromStream(TStream& aData) { LoadFromLines(ReadTextLines(aData)); }

void TUnicodeBlocks::LoadFromLines(const QStringList& lines) {
    fItems.clear();
    const QString dots = QStringLiteral("..");
    const QString semicolon = QStringLiteral(";");
    // The line is a copy because each ExtractField call cuts off the part it returns. "0000..007F;
    // Basic Latin" gives start 0, end 0x7F and the name from what remains.
    for (QString line : lines) {
        const QString start = ExtractField(line, dots);
        if (start.isEmpty() || start.startsWith(u'#')) continue;
        auto block = std::make_unique<TUnicodeBlock>();
        block->StartCode = HexToIntDef(start, 0);
        block->EndCode = HexToIntDef(TrimLeft(ExtractField(line, semicolon)), 0);
        // A range outside the code space is no block (a user's data folder can hold
        // any file of that name).
        if (block->StartCode < 0 || block->StartCode > 0x10FFFF || block->EndCode < 0 || block->EndCode > 0x10FFFF)
            continue;
        block->BlockName = Trim(line);
        fItems.push_back(std::move(block));
    }
}

TUnicodeBlock* TUnicodeBlocks::GetUnicodeBlock(int64_t aValue) const {
    // Blocks are tried in list order, so the first wins if ranges overlap.
    for (const auto& b : fItems)
        if (Holds(*b, aValue)) return b.get();
    return nullptr;
}

TUnicodeBlock* TUnicodeBlocks::GetUnicodeBlockByValue(int64_t aValue, TUnicodeBlock* aCurrentBlock,
                                                      bool aIsSymbol) const {
    // Symbol lookups use just the three fixed blocks; value 0 and values above 0xFFFF have none.
    if (aIsSymbol) {
        if (aValue >= 1 && aValue <= 0xEFFF) return fSymbolUnicodeBlockBefore.get();
        if (aValue >= 0xF000 && aValue <= 0xF0FF) return fSymbolUnicodeBlock.get();
        if (aValue >= 0xF100 && aValue <= 0xFFFF) return fSymbolUnicodeBlockAfter.get();
        return nullptr;
    }
    // Neighbouring characters mostly share a block, so trying the previous one first saves a scan
    // of the list. Null is allowed.
    if (aCurrentBlock && Holds(*aCurrentBlock, aValue)) return aCurrentBlock;
    return GetUnicodeBlock(aValue);
}

void TUnicodeBlocks::CalculateBlockSizes(const TUnicodeNames& aUnicodeNames) {
    for (const auto& b : fItems) {
        // The flag starts as true since CalcSizeAndKnown can only switch it off.
        b->HasKnownUnicodeNames = true;
        b->Size = 0;
    }
    TUnicodeBlock* current = nullptr;
    for (int i = 0; i < aUnicodeNames.Count(); ++i) {
        const TUnicodeMapping& m = *aUnicodeNames.Items(i);
        // Control characters are not counted and do not become a block's first or last name.
        if (m.IsControl()) continue;
        TUnicodeBlock* block = GetUnicodeBlockByValue(m.UnicodeValue, current, false);
        if (block) {
            block->MarkKnownChar(m);
            current = block;
        }
    }
    // Must follow the full pass, as the choice between range block and listed block depends on the
    // final Size.
    for (const auto& b : fItems) b->CalcSizeAndKnown();
}

// Copies the source blocks and fills the gaps between them, which needs a source in ascending
// order. No filler follows the last block, and only range, size and name are copied, not the other
// statistics.
void TUnicodeBlocks::Extend(const TUnicodeBlocks& aBlocksSource) {
    std::vector<std::unique_ptr<TUnicodeBlock>> result;
    int64_t nextStart = 0;
    for (const auto& source : aBlocksSource.fItems) {
        // If one block ends at 0x7F and the next starts at 0x100, the filler covers 0x80 to 0xFF
        // with size 128.
        if (source->StartCode > nextStart) {
            result.push_back(FixedBlock(static_cast<int32_t>(nextStart), source->StartCode - 1,
                                        static_cast<int32_t>(source->StartCode - nextStart),
                                        "Reserved"));
        }
        auto copy = std::make_unique<TUnicodeBlock>();
        copy->StartCode = source->StartCode;
        copy->EndCode = source->EndCode;
        copy->Size = source->Size;
        copy->BlockName = source->BlockName;
        result.push_back(std::move(copy));
        nextStart = int64_t(source->EndCode) + 1;
    }
    // The old list is replaced only now, so the source may be this same object.
    fItems = std::move(result);
}

bool IsUnknownCodepoint(int32_t CodePoint) {
    if (!GlobalUnicodeBlocks) return false;
    const TUnicodeBlock* block = GlobalUnicodeBlocks->GetUnicodeBlock(CodePoint);
    if (!block) return true;
    // Where characters are listed one by one, a missing entry means unassigned. Without a
    // character table, each point of such a block counts as unknown.
    if (block->HasKnownUnicodeNames) {
        const TUnicodeMapping* m =
            GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(CodePoint) : nullptr;
        return m == nullptr || m->IsControl();
    }
    // A range block has no entry per character, so only points past its last recorded one are
    // unknown; with LastChar 0 there is no such limit.
    return block->LastChar > 0 && CodePoint > block->LastChar;
}

} // namespace vellumite
