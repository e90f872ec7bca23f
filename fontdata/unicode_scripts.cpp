/*
 * Maps code points to scripts by binary search over ranges sorted by start. The ranges come either
 * from text, where file and stream loads both end in LoadFromStrings, which parses and then sorts,
 * or ready-made through Assign, which does not sort. Lookups read only fItems, whose pointers
 * refer to objects held in fOwned or fBlock, so those must change together.
 */
#include "fontdata/unicode_scripts.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "fontdata/font_data_types.h"
#include "fontdata/opentype_script_tags.h"
#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

TUnicodeScripts* GlobalUnicodeScripts = nullptr;

TUnicodeScripts::TUnicodeScripts() : fScripts(std::make_unique<TScriptList>()) {}

TUnicodeScripts::~TUnicodeScripts() = default;

void TUnicodeScripts::LoadFromFile(const QString& FileName) {
    QStringList lines;
    if (QFileInfo(FileName).isFile()) lines = ReadTextFileLines(FileName);
    LoadFromStrings(lines);
}

void TUnicodeScripts::LoadFromStream(TStream& Stream) { LoadFromStrings(ReadTextLines(Stream)); }

void TUnicodeScripts::Assign(std::vector<TUnicodeScript> aItems, const std::vector<TTag>& aScripts) {
    fOwned.clear();
    fBlock = std::move(aItems);
    fItems.clear();
    fItems.reserve(fBlock.size());
    // These pointers aim into fBlock itself, so that vector must not be resized while fItems is in
    // use.
    for (TUnicodeScript& s : fBlock) fItems.push_back(&s);
    // The values come distinct: each is added without looking through the ones before.
    fScripts = std::make_unique<TScriptList>();
    for (const TTag& tag : aScripts) {
        auto item = std::make_unique<TUnicodeScriptItem>();
        item->Script = tag;
        fScripts->Add(std::move(item));
    }
}

void TUnicodeScripts::LoadFromStrings(const QStringList& Lines) {
    fItems.clear();
    fOwned.clear();
    fBlock.clear();
    // The file names a few hundred scripts over thousands of ranges: each name's tag is
    // looked up once.
    QHash<QString, TTag> tags;
    for (QString rest : Lines) {
        QString head = ExtractField(rest, QStringLiteral(";"));
        if (head.isEmpty() || head.startsWith(u'#')) continue;
        // For "0041..005A" this takes 0041 and leaves 005A in head; for a lone "00AA" head ends up
        // empty and the end equals the start.
        const QString startText = ExtractField(head, QStringLiteral(".."));
        const int32_t start = HexToIntDef(Trim(startText), -1);
        const QString endText = Trim(head);
        const int32_t end = endText.isEmpty() ? start : HexToIntDef(endText, -1);
        const QString name = Trim(ExtractField(rest, QStringLiteral("#")));
        // Unreadable hex becomes -1, so a bad start fails the first test and a bad end the second.
        if (start < 0 || end < start) continue;
        auto range = std::make_unique<TUnicodeScript>();
        range->StartCode = start;
        range->EndCode = end;
        if (name == QLatin1String("Phags_Pa")) range->Name = QStringLiteral("Phags-Pa");
        else range->Name = QString(name).replace(u'_', u' ');
        auto tag = tags.constFind(name);
        if (tag == tags.constEnd()) tag = tags.insert(name, ScriptTagFromUnicodeScriptName(name));
        range->Script = *tag;
        AddScriptTag(range->Script);
        // The raw pointer is taken before the move empties range; the object itself stays on the
        // heap at the same address.
        fItems.push_back(range.get());
        fOwned.push_back(std::move(range));
    }
    SortByUnicodeCodePoint();
}

// Needs ranges sorted by start and not overlapping. A code point in a gap, or an empty table,
// gives nullptr.
TUnicodeScript* TUnicodeScripts::GetScriptBlock(int32_t CodePoint) const {
    int low = 0, high = Count() - 1;
    while (high >= low) {
        const int middle = (low + high) / 2;
        TUnicodeScript* r = fItems[static_cast<size_t>(middle)];
        if (CodePoint < r->StartCode) high = middle - 1;
        else if (CodePoint > r->EndCode) low = middle + 1;
        else return r;
    }
    return nullptr;
}

TTag TUnicodeScripts::GetScript(int32_t CodePoint) const {
    const TUnicodeScript* r = GetScriptBlock(CodePoint);
    return r ? r->Script : SCRIPT_NONE;
}

void TUnicodeScripts::AddScriptTag(const TTag& Tag) {
    for (int i = 0; i < fScripts->Count(); ++i)
        if (fScripts->Items(i)->Script == Tag) return;
    auto item = std::make_unique<TUnicodeScriptItem>();
    item->Script = Tag;
    fScripts->Add(std::move(item));
}

void TUnicodeScripts::SortByUnicodeCodePoint() {
    // Ranges with equal starts keep the order in which they were read.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a->StartCode < b->StartCode; });
}

} // namespace vellumite
