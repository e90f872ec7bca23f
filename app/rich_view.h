#pragma once
// The read-only viewer of styled content (see platform/rich_text_document.h): it
// shows the content with margins left and right, lets the user follow its hyperlinks
// by mouse or keyboard but not select text, draws a hyperlink under the mouse in the
// hover colour, places the embedded controls, and reports a followed hyperlink by
// its jump number.

#include <QTextBrowser>
#include <functional>

#include "platform/rich_text_document.h"

namespace vellumite {

class TRichView : public QTextBrowser {
    Q_OBJECT
public:
    explicit TRichView(QWidget* aParent = nullptr);
    ~TRichView() override;

    TRichViewDocument& Content() { return fContent; }
    const TRichViewDocument& Content() const { return fContent; }

    // Lays the content out after it was filled and puts its controls in place.
    void Format();

    // Whether the whole document fits the visible area; the number of text lines it
    // is laid out in, and the index of the last one wholly visible (-1 when none).
    bool WholeDocumentVisible() const;
    int LineCount() const;
    int LastVisibleLine() const;

    // Called with the jump number of a followed hyperlink.
    std::function<void(int aJump)> OnJump;

    // The colour of a hyperlink under the mouse: the shared resources' one.
    static QColor HoverColor();

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void scrollContentsBy(int aDx, int aDy) override;

private:
    void Hover(const QUrl& aAnchor);
    void PlaceControls();

    TRichViewDocument fContent;
};

// The text styles every viewer starts from: the shared resources' style, or the
// designed styles while there are no shared resources.
TRichTextStyles SharedRichTextStyles();

} // namespace vellumite
