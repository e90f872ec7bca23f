// Telling which page of which template a filled-in page is from its printed captions,
// and where pages dropped together go.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "generator/font_template.h"
#include "generator/template_page_check.h"
#include "page_generator.h"

namespace vellumite {
namespace {

using namespace vellumite::testing;

TEST(TemplatePageCheck, EachPageIsToldByItsCaptions)
{
    // Pages of the two-page template scanned in several ways (turned, through JPEG at
    // 200 dpi, upside down, photographed), and a page of the symbol template, each given
    // in a slot: its own page passes without a word; a page of another slot, or of
    // another template, is named in a warning that says which page it looks like.
    EnsureGuiApplication();
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& extended = *list.GetItem(0);
    const TFontTemplate& basic = *list.GetItem(1);
    const TFontTemplate& symbol = *list.GetItem(3);
    ASSERT_GE(extended.NumPages(), 2);
    ASSERT_TRUE(symbol.IsSymbol);
    const TTemplatePageCheck extendedCheck(extended), basicCheck(basic), symbolCheck(symbol);

    auto page = [](const TFontTemplate& t, int32_t p, int32_t dpi, double rotation, int32_t jpeg, double keystone) {
        TPageSetup setup;
        setup.Dpi = dpi;
        setup.Page = p;
        setup.RotationDegrees = rotation;
        setup.JpegQuality = jpeg;
        setup.KeystonePercent = keystone;
        setup.NoiseAmplitude = 8;
        setup.WriteAll = true;
        setup.FitToCells = true;
        setup.Seed = uint32_t(p * 31 + dpi);
        return GeneratePage(t, setup).Image;
    };
    const TBitmap32 first = page(extended, 1, 300, 1.2, -1, 0);
    const TBitmap32 second = page(extended, 2, 200, -2, 70, 0);
    const TBitmap32 firstUpsideDown = page(extended, 1, 200, 180.5, 80, 0);
    const TBitmap32 secondPhotographed = page(extended, 2, 300, 2.5, -1, 2);
    const TBitmap32 symbolFirst = page(symbol, 1, 300, 0.5, -1, 0);

    const std::vector<const TTemplatePageCheck*> others = {&extendedCheck, &symbolCheck, &basicCheck};
    struct Case {
        const char* What;
        const TTemplatePageCheck* Check;
        const TBitmap32* Page;
        int32_t Slot;
        bool Others;
        TPageCheck::TKind Kind;
        int32_t LooksLike;
        const TFontTemplate* LooksLikeTemplate;
    };
    const Case cases[] = {
        {"page 1 as page 1", &extendedCheck, &first, 1, false, TPageCheck::pcRightPage, 1, nullptr},
        {"page 2 as page 2", &extendedCheck, &second, 2, false, TPageCheck::pcRightPage, 2, nullptr},
        {"page 2 photographed as page 2", &extendedCheck, &secondPhotographed, 2, false, TPageCheck::pcRightPage, 2,
         nullptr},
        {"page 1 upside down as page 1", &extendedCheck, &firstUpsideDown, 1, false, TPageCheck::pcRightPage, 1,
         nullptr},
        {"page 2 as page 1", &extendedCheck, &second, 1, false, TPageCheck::pcOtherPage, 2, nullptr},
        {"page 1 as page 2", &extendedCheck, &first, 2, true, TPageCheck::pcOtherPage, 1, nullptr},
        {"a symbol page as the basic page", &basicCheck, &symbolFirst, 1, true, TPageCheck::pcOtherTemplate, 1,
         &symbol},
        {"the extended template's page 2 as the basic page", &basicCheck, &second, 1, true,
         TPageCheck::pcOtherTemplate, 2, &extended},
        {"a symbol page, no other template known", &basicCheck, &symbolFirst, 1, false, TPageCheck::pcUnknown, 0,
         nullptr},
        {"no page", &extendedCheck, nullptr, 2, true, TPageCheck::pcEmpty, 0, nullptr},
    };
    for (const Case& c : cases) {
        const TPageCheck r = c.Check->Check(c.Page, c.Slot, c.Others ? others : std::vector<const TTemplatePageCheck*>{});
        EXPECT_EQ(r.Kind, c.Kind) << c.What;
        EXPECT_EQ(r.Slot, c.Slot) << c.What;
        EXPECT_EQ(r.LooksLikePage, c.LooksLike) << c.What;
        EXPECT_EQ(r.LooksLikeTemplate, c.LooksLikeTemplate) << c.What;
        const bool warned = c.Kind != TPageCheck::pcRightPage && c.Kind != TPageCheck::pcEmpty;
        EXPECT_EQ(!r.Warning.isEmpty(), warned) << c.What;
        if (c.Kind == TPageCheck::pcOtherPage) {
            EXPECT_TRUE(r.Warning.contains(QStringLiteral("looks like page %1").arg(c.LooksLike))) << c.What;
        }
        if (c.Kind == TPageCheck::pcOtherTemplate) {
            EXPECT_TRUE(r.Warning.contains(QLatin1Char('"') + c.LooksLikeTemplate->Name() + QLatin1Char('"')))
                << c.What;
        }
        std::cout << "[ captions ] " << c.What << ": the slot's page " << r.SlotAgreement << ", the best "
                  << r.BestAgreement << (r.Warning.isEmpty() ? "" : " - ") << r.Warning.toStdString() << std::endl;
    }
}

TEST(TemplatePageCheck, DroppedPagesGoWhereTheirCaptionsSayThenInOrder)
{
    struct Case {
        std::vector<int32_t> LooksLike;
        std::vector<bool> Taken;
        int32_t First;
        std::vector<int32_t> Slots;
    };
    const Case cases[] = {
        // Two pages dropped on slot 1 of two: in order when unknown, as named otherwise.
        {{0, 0}, {false, false}, 1, {1, 2}},
        {{2, 1}, {false, false}, 1, {2, 1}},
        // Dropped on the second slot: from there on, then the slots before it.
        {{0, 0, 0}, {false, false, false}, 2, {2, 3, 1}},
        // A named slot already taken, or named twice: the page goes in order instead.
        {{1, 0}, {true, false}, 1, {2, 0}},
        {{2, 2}, {false, false, false}, 1, {2, 1}},
        // More pages than free slots: the last finds none.
        {{0, 0, 0}, {false, true, false}, 1, {1, 3, 0}},
        // A page naming a slot the template does not have.
        {{5}, {false, false}, 2, {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotsForDroppedPages(c.LooksLike, c.Taken, c.First), c.Slots);
}

} // namespace
} // namespace vellumite
