#pragma once
// Which page of which template a filled-in page is, read from what the template printed
// on it: each cell's caption (the character asked for, in the page's caption font, in
// the cell's caption band). A page is located as the worker locates it (on a copy
// shrunk to about 100 dpi, turned when it lies upside down), its caption bands are
// sampled through the frame's projective map, and each band is compared with the same
// band of the template's own pages drawn blank. Before generating, each page is checked
// against the slot it was given: a page of another slot or of another template is
// named in a warning that says how to put it right, and pages dropped together can be
// put into the slots their captions name.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap32.h"

namespace vellumite {

class TFontTemplate;

// The caption bands of one page, each sampled into a small patch of darkness, less its
// mean and scaled to length 1; empty for a cell without a caption (or a blank one).
struct TPageCaptions {
    bool Located = false;
    // Rows of the page's grid, each of its columns.
    std::vector<std::vector<float>> Cells;
};

// Samples the caption bands of a page of aTemplate (a page image at any resolution).
// Located is false when the page's frame is not found.
TPageCaptions ReadPageCaptions(const TBitmap32& aPage, const TFontTemplate& aTemplate);

// How well two pages' captions agree: the mean, over the cells whose caption aExpected
// has, of the correlation of the two patches (a missing one counts 0); -1 when they
// share no cell with a caption. 1 is the same captions; other characters, or another
// grid, give far less.
double CaptionAgreement(const TPageCaptions& aRead, const TPageCaptions& aExpected);

// What the check found for one page.
struct TPageCheck {
    enum TKind : uint8_t {
        pcEmpty,          // no page in the slot
        pcRightPage,      // the slot's page
        pcOtherPage,      // another page of the slot's template
        pcOtherTemplate,  // a page of another of the templates checked
        pcUnknown,        // its frame or its captions match none
        pcNotLocated,     // no frame found
    };
    TKind Kind = pcEmpty;
    // The slot (1-based page of the template) and, for another page or template, the
    // page it looks like and that template (null for the slot's own).
    int32_t Slot = 0;
    int32_t LooksLikePage = 0;
    const TFontTemplate* LooksLikeTemplate = nullptr;
    // The agreement with the slot's page and with the page it looks like.
    double SlotAgreement = -1;
    double BestAgreement = -1;
    // What to tell the user, empty for the right page or an empty slot.
    QString Warning;
};

// The captions of a template's blank pages, drawn once and kept.
class TTemplatePageCheck {
public:
    explicit TTemplatePageCheck(const TFontTemplate& aTemplate);
    ~TTemplatePageCheck();
    TTemplatePageCheck(const TTemplatePageCheck&) = delete;
    TTemplatePageCheck& operator=(const TTemplatePageCheck&) = delete;

    const TFontTemplate& Template() const { return fTemplate; }
    // The captions of blank page aPage (1-based) as printed.
    const TPageCaptions& Expected(int32_t aPage) const;

    // Checks aPage (null: an empty slot) given as page aSlot (1-based) against every
    // page of the template and, when it matches none of them, against aOthers' pages.
    TPageCheck Check(const TBitmap32* aPage, int32_t aSlot,
                     const std::vector<const TTemplatePageCheck*>& aOthers = {}) const;
    // The same for pages already read.
    TPageCheck Check(const TPageCaptions* aCaptions, int32_t aSlot,
                     const std::vector<const TTemplatePageCheck*>& aOthers = {}) const;

private:
    TPageCheck Judge(const TPageCaptions* aCaptions, int32_t aSlot,
                     const std::vector<const TTemplatePageCheck*>& aOthers, const TBitmap32* aPage) const;

    const TFontTemplate& fTemplate;
    mutable std::vector<std::unique_ptr<TPageCaptions>> fExpected;
};

// The agreement a page's captions need with a page to be taken for it. Pages of one
// template agree by 0.95 however they were scanned (turned, through JPEG, upside down,
// photographed); two pages of the same grid with other characters by about 0.7, as
// captions are alike in place and size.
constexpr double kCaptionsMatch = 0.8;

// Where pages dropped together go: each into the slot its captions name (aLooksLike:
// 1-based, 0 when unknown) when that slot is free and not claimed by an earlier page,
// the rest into the free slots from aFirstSlot on, in order, then into the free slots
// before it. aTaken[k] tells whether slot k + 1 already holds a page. The answer holds
// a slot (1-based) per page, 0 for a page that finds no free slot.
std::vector<int32_t> SlotsForDroppedPages(const std::vector<int32_t>& aLooksLike, const std::vector<bool>& aTaken,
                                          int32_t aFirstSlot);

} // namespace vellumite
