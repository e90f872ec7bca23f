#pragma once
// Styled text content in place of the rich-text viewer's document: text items in
// numbered text styles, paragraphs, horizontal rules, embedded controls and
// hyperlinks, held in a QTextDocument that a text browser shows.
//
// The content is built from the start, in document order: a text goes onto the last
// paragraph or starts a new one. Every text in the hyperlink style is a jump; jumps
// are numbered from 0 in document order, and the number is the anchor of the text
// ("jump:" and the number), so a click tells which one it was. A hyperlink text
// takes its number even when nothing is added (an empty text at a paragraph's
// start), so the numbers stay in step with a counter that the caller keeps per link.

#include <QColor>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

class QObject;
class QTextDocument;

namespace vellumite {

struct TRichTextStyle {
    QString FontName;
    int Size = 10;  // in points
    QColor Color = Qt::black;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};
using TRichTextStyles = std::vector<TRichTextStyle>;

// The style numbers that the bracket markup uses.
constexpr int rsBodyText = 0;
constexpr int rsHeading1 = 1;
constexpr int rsHeading2 = 2;
constexpr int rsHyperlink = 4;

// The seven text styles of the program's shared style, with the font names they are
// designed with (the shell puts the message font's family into every one).
TRichTextStyles DefaultRichTextStyles();

// What one paragraph of the content holds, read back from the document.
struct TRichTextItem {
    QString Text;
    int Style = rsBodyText;
    int Jump = -1;        // the jump number of a hyperlink text, else -1
    bool Control = false;  // an embedded control (Text is empty)
};
struct TRichTextParagraph {
    bool Rule = false;  // a horizontal rule
    std::vector<TRichTextItem> Items;
};

class TRichViewDocument {
public:
    TRichViewDocument();
    ~TRichViewDocument();
    TRichViewDocument(const TRichViewDocument&) = delete;
    TRichViewDocument& operator=(const TRichViewDocument&) = delete;

    QTextDocument& Document() const { return *fDocument; }

    // The text styles by number; a style number beyond them takes style 0 (or Qt's
    // default font when there is none). Setting them formats the content anew.
    void SetStyles(const TRichTextStyles& aStyles);
    const TRichTextStyles& Styles() const { return fStyles; }

    // Empties the document and starts the jump numbers again from 0.
    void Clear();
    // Adds `aText` in style `aStyle` to the last paragraph, or as the start of a new
    // paragraph. Line breaks in the text are kept inside the paragraph.
    void AddText(const QString& aText, int aStyle, bool aNewParagraph);
    // A horizontal rule as a paragraph of its own.
    void AddBreak();
    // An embedded control at the end of the last paragraph (not owned); the viewer
    // that shows the document places it there.
    void AddControl(QObject* aControl);

    bool IsEmpty() const { return fEmpty; }
    int JumpCount() const { return fJumpCount; }
    const std::vector<QObject*>& Controls() const { return fControls; }

    // A free integer of the caller's (the markup keeps its link counter here).
    int Tag = 0;

    // The content as paragraphs and items, read from the document.
    std::vector<TRichTextParagraph> Paragraphs() const;

    // The jump number of a clicked anchor, or -1 when the anchor is not a jump.
    static int JumpOfAnchor(const QUrl& aAnchor);
    // The format property that holds the index of an embedded control.
    static constexpr int ControlIndexProperty = 0x100001;
    // The object type of an embedded control's place in the text.
    static constexpr int ControlObjectType = 0x1001;

private:
    void ApplyStyles();

    std::unique_ptr<QTextDocument> fDocument;
    TRichTextStyles fStyles;
    std::vector<QObject*> fControls;
    int fJumpCount = 0;
    bool fEmpty = true;
};

} // namespace vellumite
