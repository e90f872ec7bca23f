/*
 * Turns bracket markup into viewer content in one pass over the characters. Text before a "[" goes
 * out as body text unless an element is open; then it waits in the buffer until the closing tag
 * gives it a style. The stack carries a link's target from its opening to its closing tag, and the
 * newline flag decides whether the next text starts a paragraph.
 */
#include "foundation/rich_ubb_parser.h"

#include <algorithm>

namespace vellumite {

void TRichUBBParser::Parse() {
    fRichView.Clear();
    fStack.Clear();
    fBuffer.clear();
    fElemOpen = false;
    fNeedNewline = true;

    QString content = fContent;
    // The pairs go first: replacing "\n" alone before them would leave a "\r" in front of each
    // tag.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("[br]"));
    content.replace(QLatin1Char('\n'), QStringLiteral("[br]"));

    qsizetype start = 0;  // where the pending text (or the open tag) begins
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c == QLatin1Char('[')) {
            fBuffer = content.mid(start, i - start);
            if (!fElemOpen) AddText(fBuffer, rsBodyText);
            start = i;
        } else if (c == QLatin1Char(']')) {
            // A "]" with no "[" since the last tag takes the text after its first
            // character as the tag, or nothing when there is none.
            const QString tag = content.mid(start + 1, std::max<qsizetype>(0, i - start - 1));
            if (tag.startsWith(QLatin1Char('/')))
                CloseTag(tag.mid(1));
            else
                OpenTag(tag);
            start = i + 1;
        }
    }
    fBuffer = content.mid(start);
    // A rest of blanks alone is dropped, so a line end after the last tag adds no text.
    if (!fBuffer.trimmed().isEmpty()) AddText(fBuffer, rsBodyText);
}

void TRichUBBParser::AddText(const QString& aText, int aStyle) {
    // The viewer adds nothing for an empty text at a paragraph's start (a link still
    // takes its number there).
    const bool newParagraph = fNeedNewline;
    fRichView.AddText(aText, aStyle, newParagraph);
    if (newParagraph && !aText.isEmpty()) fNeedNewline = false;
}

void TRichUBBParser::OpenTag(const QString& aTag) {
    if (aTag.startsWith(QLatin1String("a="), Qt::CaseInsensitive)) {
        // The target goes below the name, because CloseTag pops the name first and takes the next
        // item as the target.
        fStack.Push(aTag.mid(2));
        fStack.Push(QStringLiteral("a"));
        fElemOpen = true;
    } else if (aTag.startsWith(QLatin1String("j="), Qt::CaseInsensitive)) {
        fStack.Push(QLatin1Char('$') + aTag.mid(2));
        fStack.Push(QStringLiteral("j"));
        fElemOpen = true;
    } else if (aTag.startsWith(QLatin1String("control="), Qt::CaseInsensitive)) {
        if (OnNeedControl) {
            QObject* control = nullptr;
            OnNeedControl(this, aTag.mid(8), control);
            if (control) fRichView.AddControl(control);
        }
    } else if (aTag == QLatin1String("br")) {
        // After text, a first "br" only sets the flag; a second finds it set and writes the blank
        // paragraph.
        if (fNeedNewline) fRichView.AddText(QStringLiteral(" "), rsBodyText, true);
        fNeedNewline = true;
    } else if (aTag == QLatin1String("li")) {
        // The bullet opens the paragraph itself, so the text after it must not open another.
        fNeedNewline = false;
        fRichView.AddText(QStringLiteral("\u2022 "), rsBodyText, true);
    } else if (aTag == QLatin1String("hr")) {
        fRichView.AddBreak();
        fNeedNewline = true;
    } else {
        fStack.Push(aTag);
        fElemOpen = true;
    }
}

void TRichUBBParser::CloseTag(const QString& aTag) {
    fElemOpen = false;
    if (aTag == QLatin1String("a") || aTag == QLatin1String("j")) {
        fStack.Pop();
        const QString target = fStack.Pop();
        AddText(fBuffer, rsHyperlink);
        // Announced before the counter moves on: with Tag at 7 this link is number 7 and the next
        // one 8.
        if (OnRegisterURL) OnRegisterURL(this, fRichView.Tag, target);
        ++fRichView.Tag;
    } else if (aTag == QLatin1String("h1") || aTag == QLatin1String("h2")) {
        AddText(fBuffer, aTag == QLatin1String("h1") ? rsHeading1 : rsHeading2);
        fStack.Pop();
    }
}

} // namespace vellumite
