#pragma once
// The program's shared resources that every window may use, made first at start-up:
// the shared style of the rich-text viewers (the seven text styles in the system's
// message font, with their sizes, colours and attributes, a white background and the
// colour of a hyperlink under the mouse). Viewers copy the styles and scale them to
// their own resolution.

#include <QColor>

#include "platform/rich_text_document.h"

namespace vellumite {

class TResourceModule {
public:
    // Puts the message font's family into every text style.
    TResourceModule();
    ~TResourceModule();
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;

    TRichTextStyles rvStyleGlobal;
    QColor BackgroundColor = Qt::white;
    // A hyperlink under the mouse.
    QColor HoverColor = QColor(221, 105, 0);
};

// The one instance while the program runs (none before and after).
extern TResourceModule* ResourceModule;

} // namespace vellumite
