/*
 * Builds a QTextDocument by appending at its end, and stores in each text's character format the
 * style number, and for a hyperlink the jump number, it was added with. Those properties are the
 * lasting record: ApplyStyles works the fonts out from them again, and Paragraphs reads them back
 * into items. A control is one placeholder character whose format holds an index into fControls.
 * fEmpty is tracked separately because a QTextDocument has at least one block even without
 * content.
 */
#include "platform/rich_text_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <utility>

namespace vellumite {

namespace {

// Where an item keeps its style number and its jump number.
constexpr int kStyleProperty = QTextFormat::UserProperty + 1;
constexpr int kJumpProperty = QTextFormat::UserProperty + 2;

const QString kJumpScheme = QStringLiteral("jump");

// Looks only for the property's presence, not its width, so RuleFormat must go on setting this
// same property for Paragraphs to recognise a rule.
bool IsRule(const QTextBlockFormat& aFormat) {
    return aFormat.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

QTextBlockFormat RuleFormat() {
    QTextBlockFormat format;
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
    return format;
}

// A text stays inside its paragraph: paragraph and line ends become line breaks, and
// the characters that would open or close a frame are dropped.
QString InlineText(const QString& aText) {
    QString text = aText;
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
    text.remove(QChar(0xFDD0)).remove(QChar(0xFDD1));
    return text;
}

} // namespace

TRichTextStyles DefaultRichTextStyles() {
    const QColor navy(0, 0, 0x80), maroon(0x80, 0, 0), blue(0, 0, 0xFF);
    // An entry's position is its style number, so the order matters: entry 4, the underlined blue
    // Arial, is what rsHyperlink selects.
    return {
        {QStringLiteral("MS Sans Serif"), 10, Qt::black, false, false, false},
        {QStringLiteral("Arial"), 16, Qt::black, true, false, false},
        {QStringLiteral("Arial"), 12, navy, true, false, false},
        {QStringLiteral("Times New Roman"), 12, maroon, false, true, false},
        {QStringLiteral("Arial"), 10, blue, false, false, true},
        {QStringLiteral("Times New Roman"), 12, blue, false, true, true},
        {QStringLiteral("Courier New"), 4, navy, false, false, false},
    };
}

TRichViewDocument::TRichViewDocument() : fDocument(std::make_unique<QTextDocument>()) {
    // Appended content and restyling therefore leave no undo history behind.
    fDocument->setUndoRedoEnabled(false);
}

// Defined here, where QTextDocument is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
TRichViewDocument::~TRichViewDocument() = default;

void TRichViewDocument::SetStyles(const TRichTextStyles& aStyles) {
    fStyles = aStyles;
    ApplyStyles();
}

namespace {

// Changes only the font and colour properties, so a format read from the document keeps its
// anchor, style number and jump number. An empty font name or a size of 0 leaves what the format
// already has.
void SetStyleFont(QTextCharFormat& aFormat, const TRichTextStyles& aStyles, int aStyle) {
    const TRichTextStyle* style = nullptr;
    if (aStyle >= 0 && aStyle < static_cast<int>(aStyles.size()))
        style = &aStyles[static_cast<size_t>(aStyle)];
    else if (!aStyles.empty())
        style = &aStyles.front();
    if (!style) return;
    if (!style->FontName.isEmpty()) aFormat.setFontFamilies(QStringList{style->FontName});
    if (style->Size > 0) aFormat.setFontPointSize(style->Size);
    aFormat.setFontWeight(style->Bold ? QFont::Bold : QFont::Normal);
    aFormat.setFontItalic(style->Italic);
    aFormat.setFontUnderline(style->Underline);
    aFormat.setForeground(style->Color);
}

} // namespace

void TRichViewDocument::ApplyStyles() {
    // The fragments first: formatting merges and splits them.
    struct TRange {
        int Position, Length;
        QTextCharFormat Format;
    };
    std::vector<TRange> ranges;
    for (QTextBlock block = fDocument->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Controls carry no style number; intProperty would answer 0 for them and they would
            // be formatted as style 0.
            if (fragment.isValid() && fragment.charFormat().objectType() != ControlObjectType)
                ranges.push_back({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    QTextCursor cursor(fDocument.get());
    for (TRange& range : ranges) {
        // Setting formats moves no characters, so the positions collected above stay valid through
        // the whole loop. KeepAnchor makes the second call select exactly the range.
        cursor.setPosition(range.Position);
        cursor.setPosition(range.Position + range.Length, QTextCursor::KeepAnchor);
        SetStyleFont(range.Format, fStyles, range.Format.intProperty(kStyleProperty));
        cursor.setCharFormat(range.Format);
    }
}

// The styles and Tag survive; only the content, the controls and the jump count are reset.
void TRichViewDocument::Clear() {
    fDocument->clear();
    fControls.clear();
    fJumpCount = 0;
    fEmpty = true;
}

void TRichViewDocument::AddText(const QString& aText, int aStyle, bool aNewParagraph) {
    QTextCharFormat format;
    SetStyleFont(format, fStyles, aStyle);
    // The number is kept as given, even beyond the table: with seven styles, 7 is shown as style
    // 0, but a later SetStyles with eight entries gives it its own look.
    format.setProperty(kStyleProperty, aStyle);
    if (aStyle == rsHyperlink) {
        // Must come before the return for empty text: hyperlinks "a", "" and "b" take 0, 1 and 2,
        // so "b" is "jump:2" although "jump:1" is nowhere in the document.
        const int jump = fJumpCount++;
        format.setAnchor(true);
        format.setAnchorHref(QStringLiteral("%1:%2").arg(kJumpScheme).arg(jump));
        format.setProperty(kJumpProperty, jump);
    }
    const QString text = InlineText(aText);
    if (text.isEmpty()) return;
    QTextCursor cursor(fDocument.get());
    cursor.movePosition(QTextCursor::End);
    // The default block format is passed explicitly because a plain insertBlock would copy the
    // last block's format, and a paragraph after a rule would become a rule too. In an empty
    // document the text uses the block already there.
    if (aNewParagraph && !fEmpty) cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(text, format);
    fEmpty = false;
}

void TRichViewDocument::AddBreak() {
    QTextCursor cursor(fDocument.get());
    cursor.movePosition(QTextCursor::End);
    // The first rule takes over the block an empty document already has; inserting one would leave
    // a blank paragraph above it.
    if (fEmpty)
        cursor.setBlockFormat(RuleFormat());
    else
        cursor.insertBlock(RuleFormat());
    // What follows starts a paragraph of its own.
    fEmpty = false;
}

void TRichViewDocument::AddControl(QObject* aControl) {
    if (!aControl) return;
    QTextCharFormat format;
    format.setObjectType(ControlObjectType);
    // Read before the push_back, so the index is the one the control is about to get in fControls.
    format.setProperty(ControlIndexProperty, static_cast<int>(fControls.size()));
    fControls.push_back(aControl);
    QTextCursor cursor(fDocument.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    fEmpty = false;
}

// Items follow Qt's fragments, not the AddText calls: neighbouring texts with equal formats come
// back as one item. Two hyperlinks side by side stay apart because their jump numbers differ.
std::vector<TRichTextParagraph> TRichViewDocument::Paragraphs() const {
    std::vector<TRichTextParagraph> paragraphs;
    // Without this check the document's one blank block would be reported as an empty paragraph.
    if (fEmpty) return paragraphs;
    for (QTextBlock block = fDocument->begin(); block.isValid(); block = block.next()) {
        TRichTextParagraph paragraph;
        paragraph.Rule = IsRule(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            TRichTextItem item;
            if (format.objectType() == ControlObjectType) {
                item.Control = true;
            } else {
                item.Text = fragment.text();
                item.Style = format.intProperty(kStyleProperty);
                item.Jump = format.hasProperty(kJumpProperty) ? format.intProperty(kJumpProperty) : -1;
            }
            paragraph.Items.push_back(std::move(item));
        }
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

// "jump:3" has the scheme "jump" and the path "3", giving 3. Another scheme, a path that is not a
// number or a negative number gives -1.
int TRichViewDocument::JumpOfAnchor(const QUrl& aAnchor) {
    if (aAnchor.scheme() != kJumpScheme) return -1;
    bool ok = false;
    const int jump = aAnchor.path().toInt(&ok);
    return ok && jump >= 0 ? jump : -1;
}

} // namespace vellumite
