#pragma once
// The bracket markup in which the program's information texts, update notes and
// messages are written, turned into rich-text content.
//
// A tag is the text between "[" and the next "]". Tags:
//   br               a line break (so is a line break in the text): a new paragraph is
//                    due; when one already was, an empty line (a paragraph holding one
//                    blank) comes first
//   li               a new paragraph starting with "• "; the text after it continues it
//   hr               a horizontal rule; a new paragraph is due
//   h1 … /h1, h2 … /h2   the text in heading style 1 or 2
//   a=target … /a    the text as a hyperlink to the target as written
//   j=command … /j   the text as a hyperlink to "$" followed by the command
//   control=name     the control that OnNeedControl supplies for the name
//   any other … /same name   the text is dropped
// "br", "li" and "hr" match exactly; "a=", "j=" and "control=" in any case. Elements
// do not nest: of the text inside an element only the run after its last inner tag
// survives. There is no escape: "[" and "]" cannot be shown. Markup errors are not
// reported: an element never closed holds its text back, except that the rest after
// the last tag is always added as body text.
//
// Links are numbered by the viewer's counter (its Tag), which the caller sets; every
// link adds 1 to it and is announced through OnRegisterURL with its number.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/rich_text_document.h"

class QObject;

namespace vellumite {

// A stack of texts; the top is the last item. Popping or peeking an empty stack gives
// an empty text.
class TStringStack {
public:
    void Push(const QString& aText) { fItems.append(aText); }
    QString Pop() { return fItems.isEmpty() ? QString() : fItems.takeLast(); }
    QString Peek() const { return fItems.isEmpty() ? QString() : fItems.last(); }
    bool Empty() const { return fItems.isEmpty(); }
    void Clear() { fItems.clear(); }
    int Count() const { return static_cast<int>(fItems.size()); }

private:
    QStringList fItems;
};

class TRichUBBParser {
public:
    using TNeedControlEvent = std::function<void(TRichUBBParser* Sender, const QString& Name, QObject*& Control)>;
    using TRegisterURLEvent = std::function<void(TRichUBBParser* Sender, int32_t Number, const QString& Target)>;

    // The content goes into `aRichView` (not owned).
    explicit TRichUBBParser(TRichViewDocument& aRichView) : fRichView(aRichView) {}

    void LoadFromString(const QString& aText) { fContent = aText; }
    // Clears the viewer and fills it with the content.
    void Parse();

    TNeedControlEvent OnNeedControl;
    TRegisterURLEvent OnRegisterURL;

    // The element stack after a parse (open elements and their link targets).
    const TStringStack& Stack() const { return fStack; }

private:
    void AddText(const QString& aText, int aStyle);
    void OpenTag(const QString& aTag);
    void CloseTag(const QString& aTag);

    TRichViewDocument& fRichView;
    QString fContent;
    TStringStack fStack;
    QString fBuffer;
    bool fElemOpen = false;
    bool fNeedNewline = true;
};

} // namespace vellumite
