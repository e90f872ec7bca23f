/*
 * Builds three glyph-name lists afresh for each test and lends them to the code under test through
 * global pointers. The fixture keeps ownership, so the globals are valid only between SetUp and
 * TearDown.
 */
#pragma once
// Global glyph-name lists for tests: a small production list and the Adobe list,
// installed for one test and removed after it.
#include <gtest/gtest.h>

#include <memory>
#include "fontdata/adobe_glyph_list.h"
#include "support/character_data.h"

namespace vellumite::testing {

class GlyphListsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fAdobe = std::make_unique<TGlyphNames>();
        LoadCarriedAdobeGlyphList(*fAdobe);
        fNew = std::make_unique<TGlyphNames>();
        fNew->LoadFromStrings({"0041;A", "0042;B", "0043;C", "0061;a", "0066;f", "0069;i", "0049;I", "00E9;eacute",
                               "0430;a-cy", "0410;A-cy", "2126;Omega", "FB01;f_i", "FE91;beh-ar.init", "0301;acutecomb"},
                              false);
        // The entries above are out of code point order (0069 before 0049, 0430 before 0410).
        fNew->SortByCodepoint();
        fLegacy = std::make_unique<TLegacyGlyphNameList>();
        // Omega and a-cy also stand in the list above, at 2126 and 0430.
        fLegacy->LoadFromStrings({"Omega;Ohm", "a-cy;afii10065"});
        GlobalAdobeGlyphList = fAdobe.get();
        GlobalNewGlyphNames = fNew.get();
        GlobalLegacyGlyphNames = fLegacy.get();
    }

    void TearDown() override
    {
        // Cleared while the lists still live, since members die after TearDown; earlier global
        // values are not restored.
        GlobalAdobeGlyphList = nullptr;
        GlobalNewGlyphNames = nullptr;
        GlobalLegacyGlyphNames = nullptr;
    }

    std::unique_ptr<TGlyphNames> fAdobe;
    std::unique_ptr<TGlyphNames> fNew;
    std::unique_ptr<TLegacyGlyphNameList> fLegacy;
};

} // namespace vellumite::testing
