/*
 * Shows styled text in a read-only browser and keeps real widgets lying over the places the text
 * reserves for them. Such a place is an object character whose format holds an index into the
 * content's control list: the layout asks TControlObject how large it is, and PlaceControls later
 * moves the widget over it. Format has to follow any filling of the content, as it wraps the text
 * before placing; a resize or a scroll only repeats the placing. A followed anchor becomes a jump
 * number for OnJump, while a hovered one is recoloured by a painted overlay that leaves the
 * document as it is.
 */
#include "app/rich_view.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>

#include "app/resource_module.h"

namespace vellumite {

namespace {

// The place of an embedded control in the text: as large as the control wants to be.
class TControlObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Holds a reference to the viewer's content and is a child of the viewer. Children are deleted
    // by the QObject base after the viewer's own members are gone, so nothing run at destruction
    // may use fContent.
    explicit TControlObject(const TRichViewDocument& aContent, QObject* aParent)
        : QObject(aParent), fContent(aContent) {}
    // The same sizeHint is used by PlaceControls for the widget's geometry; the two must agree, or
    // the widget would not match the gap left in the text. A control that cannot be found gives an
    // invalid size.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& aFormat) override {
        const QWidget* control = Control(aFormat);
        return control ? QSizeF(control->sizeHint()) : QSizeF();
    }
    // Draws nothing, because the widget lying over the spot paints itself.
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}

    // Gives null for an index outside the list and for an entry that is not a widget. A format
    // without the property reads as index 0, so only formats of the control type should be passed.
    QWidget* Control(const QTextFormat& aFormat) const {
        const int index = aFormat.intProperty(TRichViewDocument::ControlIndexProperty);
        const auto& controls = fContent.Controls();
        if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
        return qobject_cast<QWidget*>(controls[static_cast<size_t>(index)]);
    }

private:
    const TRichViewDocument& fContent;
};

constexpr int kSideMargin = 10;

} // namespace

TRichView::TRichView(QWidget* aParent) : QTextBrowser(aParent) {
    // Has to come before the handler is registered below, since the handler is attached to the
    // layout of whichever document is set at that moment.
    setDocument(&fContent.Document());
    // Keeps the browser from loading the anchor as a new page in place of the content;
    // anchorClicked is still sent, and that is what drives OnJump.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(kSideMargin);
    frame.setRightMargin(kSideMargin);
    document()->rootFrame()->setFrameFormat(frame);
    document()->documentLayout()->registerHandler(TRichViewDocument::ControlObjectType,
                                                  new TControlObject(fContent, this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& anchor) {
        // A negative number means the anchor is no jump, and the click is then dropped, as it is
        // when OnJump is not set.
        const int jump = TRichViewDocument::JumpOfAnchor(anchor);
        if (jump >= 0 && OnJump) OnJump(jump);
    });
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, &TRichView::Hover);
}

TRichView::~TRichView() {
    // The document belongs to the content, which goes first.
    setDocument(nullptr);
}

void TRichView::Format() {
    // The margins are set again, so that they hold even if filling the document replaced the root
    // frame's format.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(kSideMargin);
    frame.setRightMargin(kSideMargin);
    document()->rootFrame()->setFrameFormat(frame);
    document()->setTextWidth(viewport()->width());
    // adjustSize picks a width of its own, so the viewport's width is set once more after it.
    // Without that, line breaks and heights would belong to another width.
    document()->adjustSize();
    document()->setTextWidth(viewport()->width());
    // Removes the hover colour left from earlier content, whose cursors would otherwise mark
    // places in the new text.
    setExtraSelections({});
    PlaceControls();
}

bool TRichView::WholeDocumentVisible() const {
    return document()->size().height() <= viewport()->height();
}

// Counts lines after wrapping: two paragraphs of three lines and one line give 4. A block that has
// not been laid out adds nothing, so the result means something only after Format.
int TRichView::LineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout()) lines += layout->lineCount();
    return lines;
}

int TRichView::LastVisibleLine() const {
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const qreal bottom = verticalScrollBar()->value() + viewport()->height();
    int index = -1, last = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines) continue;
        const QRectF blockRect = layout->blockBoundingRect(block);
        for (int i = 0; i < lines->lineCount(); ++i) {
            ++index;
            if (blockRect.top() + lines->lineAt(i).rect().bottom() <= bottom) last = index;
        }
    }
    return last;
}

void TRichView::resizeEvent(QResizeEvent* aEvent) {
    // The base class goes first because it may wrap the text anew, and the controls follow the new
    // line positions.
    QTextBrowser::resizeEvent(aEvent);
    PlaceControls();
}

// The controls are placed afresh from the scroll bars' values instead of being shifted by aDx and
// aDy, so no error adds up over many scrolls.
void TRichView::scrollContentsBy(int aDx, int aDy) {
    QTextBrowser::scrollContentsBy(aDx, aDy);
    PlaceControls();
}

// An empty address, sent when the mouse leaves a link, gives an empty list and so clears the
// colour. A link may consist of several fragments, for instance where part of it is bold, so the
// whole document is searched; other links with the same address light up too.
void TRichView::Hover(const QUrl& aAnchor) {
    QList<QTextEdit::ExtraSelection> selections;
    const QString href = aAnchor.toString();
    if (!href.isEmpty()) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.charFormat().anchorHref() != href) continue;
                QTextEdit::ExtraSelection selection;
                selection.cursor = QTextCursor(document());
                selection.cursor.setPosition(fragment.position());
                // Moving with KeepAnchor selects the fragment: position 40 and length 6 select
                // from 40 to 46.
                selection.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                selection.format.setForeground(HoverColor());
                selections.append(selection);
            }
    }
    setExtraSelections(selections);
}

// Needs a finished layout. It turns document coordinates into viewport coordinates, and can be
// repeated at will because each position is computed from scratch.
void TRichView::PlaceControls() {
    const auto& controls = fContent.Controls();
    if (controls.empty()) return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != TRichViewDocument::ControlObjectType) continue;
            const int index = format.intProperty(TRichViewDocument::ControlIndexProperty);
            if (index < 0 || index >= static_cast<int>(controls.size())) continue;
            auto* control = qobject_cast<QWidget*>(controls[static_cast<size_t>(index)]);
            if (!control) continue;
            // Taken from wherever it stood into the viewer.
            if (control->parentWidget() != viewport()) control->setParent(viewport());
            const QTextLayout* lines = block.layout();
            const QTextLine line = lines ? lines->lineForTextPosition(fragment.position() - block.position())
                                         : QTextLine();
            // Without a laid-out line there is no position yet; the control is left as it is until
            // a later call.
            if (!line.isValid()) continue;
            const QPointF origin = layout->blockBoundingRect(block).topLeft();
            const qreal x = line.cursorToX(fragment.position() - block.position());
            const QSize size = control->sizeHint();
            // Rests the control's lower edge on the text's baseline. With the block at 100, the
            // line at 20 in it, an ascent of 30 and a control 24 high, the top is 100 + 20 + 30 -
            // 24 = 126; scrolled by 50 it is 76.
            control->setGeometry(QRect(QPoint(qRound(origin.x() + x), qRound(origin.y() + line.y() + line.ascent() -
                                                                                  size.height())) -
                                           scroll,
                                       size));
            // Changing the parent hides a widget, so it has to be shown again.
            control->show();
        }
}

// The fallback repeats the resource module's initial colour, so links look alike with or without
// the module.
QColor TRichView::HoverColor() { return ResourceModule ? ResourceModule->HoverColor : QColor(221, 105, 0); }

TRichTextStyles SharedRichTextStyles() {
    return ResourceModule ? ResourceModule->rvStyleGlobal : DefaultRichTextStyles();
}

} // namespace vellumite

#include "rich_view.moc"
