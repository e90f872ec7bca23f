#pragma once
// The font document: its glyphs and the lists that refer to them.
#include "font/glyph_container.h"
#include "font/glyph_lists.h"
