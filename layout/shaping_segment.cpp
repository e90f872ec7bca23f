/*
 * Sets a text's work limits from its length, and words the trace lines for a spent budget and a
 * first-class match.
 */
#include "layout/shaping_segment.h"

#include "font/glyph_container.h"
#include "layout/glyph_class.h"
#include "platform/format.h"

#include <algorithm>

namespace vellumite {

void TShapingBudget::Start(int64_t aGlyphs)
{
    const int64_t glyphs = std::max<int64_t>(aGlyphs, 0);
    *this = TShapingBudget();
    fStarted = true;
    // Short texts get the floor: 10 glyphs would give 10240 operations and get 16384, while 20
    // glyphs get 20480.
    fOperations = std::max(glyphs * kOperationsPerGlyph, kMinOperations);
    fLeft = fOperations;
    fMaxLength = std::max(glyphs * kLengthPerGlyph, kMinLength);
}

void TCustomScriptSegment::ReportWorkSpent()
{
    TShapingBudget& budget = Budget();
    // TakeReport comes first, so the one report is used up even when nobody listens; an observer
    // set later gets no warning.
    if (!budget.TakeReport() || !fObserver) return;
    fObserver->StoreWarning(Format(QStringLiteral("Shaping stopped at glyph %d: the work budget of the text is spent "
                                                  "(%d operations, %d glyphs)"),
                                   {RunIndex(), budget.Operations(), budget.MaxLength()}));
}

void TShapingObserver::StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph)
{
    StoreInfo(Format(QStringLiteral("Class based match for first %s - Index %d : %s"),
                     {aClass ? aClass->Name() : QString(), aIndex, aGlyph ? aGlyph->Name() : QString()}));
}

} // namespace vellumite
