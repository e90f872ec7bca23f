#pragma once
// The outlines of the spacing accents that generated fonts receive ("accents.ttf"),
// drawn for this program at 2048 units per em: quadratic TrueType contours, outer
// contours clockwise, counters anticlockwise. Cedilla and ogonek hang below the
// baseline; the others sit in the accent zone above the x-height (1180 .. 1540).
// The build turns them into a font (accents_font_builder.cpp).

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vellumite::accents {

struct TAccentPoint {
    int16_t X;
    int16_t Y;
    bool OnCurve;
};

struct TAccentOutline {
    const char* Name;
    int32_t Codepoint;
    int32_t AdvanceWidth;
    std::vector<std::vector<TAccentPoint>> Contours;
};

constexpr int32_t kUnitsPerEm = 2048;
constexpr int32_t kAdvance = 683;

// A round dot of radius r about (x, y): four on-curve points, four off-curve corners.
inline std::vector<TAccentPoint> Dot(int16_t x, int16_t y, int16_t r, bool aClockwise = true)
{
    std::vector<TAccentPoint> p = {
        {int16_t(x - r), y, true}, {int16_t(x - r), int16_t(y + r), false}, {x, int16_t(y + r), true},
        {int16_t(x + r), int16_t(y + r), false}, {int16_t(x + r), y, true}, {int16_t(x + r), int16_t(y - r), false},
        {x, int16_t(y - r), true}, {int16_t(x - r), int16_t(y - r), false}};
    if (!aClockwise) std::reverse(p.begin() + 1, p.end());
    return p;
}

// In the order the finishing step handles them.
inline const std::vector<TAccentOutline>& AccentOutlines()
{
    static const std::vector<TAccentOutline> outlines = {
        {"grave", 0x0060, kAdvance, {{{180, 1540, true}, {330, 1540, true}, {470, 1180, true}, {370, 1180, true}}}},
        {"acute", 0x00B4, kAdvance, {{{350, 1540, true}, {500, 1540, true}, {310, 1180, true}, {210, 1180, true}}}},
        {"circumflex", 0x02C6, kAdvance,
         {{{120, 1180, true}, {280, 1520, true}, {400, 1520, true}, {560, 1180, true}, {460, 1180, true},
           {340, 1410, true}, {220, 1180, true}}}},
        {"tilde", 0x02DC, kAdvance,
         {{{90, 1330, true}, {140, 1470, false}, {250, 1440, true}, {430, 1370, true}, {510, 1350, false},
           {550, 1450, true}, {640, 1450, true}, {590, 1230, false}, {440, 1280, true}, {290, 1340, true},
           {190, 1380, false}, {180, 1330, true}}}},
        {"dieresis", 0x00A8, kAdvance, {Dot(200, 1340, 80), Dot(480, 1340, 80)}},
        {"ring", 0x02DA, kAdvance, {Dot(341, 1370, 150), Dot(341, 1370, 80, false)}},
        {"ogonek", 0x02DB, kAdvance,
         {{{260, 20, true}, {370, 20, true}, {300, -60, false}, {300, -200, true}, {300, -300, false},
           {480, -300, true}, {480, -390, true}, {200, -410, false}, {190, -220, true}, {190, -70, false}}}},
        {"cedilla", 0x00B8, kAdvance,
         {{{290, 40, true}, {370, 40, true}, {360, -110, true}, {500, -130, false}, {490, -260, true},
           {470, -400, false}, {200, -390, true}, {210, -320, true}, {380, -330, false}, {390, -250, true},
           {400, -180, false}, {270, -170, true}}}},
        {"breve", 0x02D8, kAdvance,
         {{{130, 1500, true}, {220, 1500, true}, {220, 1290, false}, {341, 1290, true}, {460, 1290, false},
           {460, 1500, true}, {550, 1500, true}, {550, 1190, false}, {341, 1190, true}, {130, 1190, false}}}},
        {"caron", 0x02C7, kAdvance,
         {{{120, 1520, true}, {220, 1520, true}, {340, 1290, true}, {460, 1520, true}, {560, 1520, true},
           {400, 1180, true}, {280, 1180, true}}}},
        {"hungarumlaut", 0x02DD, kAdvance,
         {{{200, 1540, true}, {320, 1540, true}, {190, 1180, true}, {110, 1180, true}},
          {{420, 1540, true}, {540, 1540, true}, {410, 1180, true}, {330, 1180, true}}}},
        {"dotaccent", 0x02D9, kAdvance, {Dot(341, 1340, 90)}},
    };
    return outlines;
}

} // namespace vellumite::accents
