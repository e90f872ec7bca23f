#include <gtest/gtest.h>

#include <QObject>
#include <vector>

#include "foundation/rich_ubb_parser.h"
#include "platform/rich_text_document.h"

using namespace vellumite;

namespace {

// The document's structure in one text: a line per paragraph; each item as its text
// and, in braces, its style and, for a jump, "#" and its number; "<hr>" for a rule and
// "<control>" for an embedded control.
QString Describe(const TRichViewDocument& aDocument) {
    QStringList lines;
    for (const TRichTextParagraph& paragraph : aDocument.Paragraphs()) {
        QString line = paragraph.Rule ? QStringLiteral("<hr>") : QString();
        for (const TRichTextItem& item : paragraph.Items) {
            if (item.Control) {
                line += QStringLiteral("<control>");
                continue;
            }
            line += item.Text + QLatin1Char('{') + QString::number(item.Style);
            if (item.Jump >= 0) line += QLatin1Char('#') + QString::number(item.Jump);
            line += QLatin1Char('}');
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

struct TRegistered {
    int Number;
    QString Target;
    friend bool operator==(const TRegistered&, const TRegistered&) = default;
};

struct TParsed {
    QString Structure;
    std::vector<TRegistered> Links;
    int TagAfter = 0;
    int StackDepth = 0;
};

TParsed ParseMarkup(const QString& aMarkup, int aTagBefore = 0) {
    TRichViewDocument document;
    document.SetStyles(DefaultRichTextStyles());
    document.Tag = aTagBefore;
    TRichUBBParser parser(document);
    TParsed parsed;
    parser.OnRegisterURL = [&](TRichUBBParser*, int32_t number, const QString& target) {
        parsed.Links.push_back({number, target});
    };
    parser.LoadFromString(aMarkup);
    parser.Parse();
    parsed.Structure = Describe(document);
    parsed.TagAfter = document.Tag;
    parsed.StackDepth = parser.Stack().Count();
    return parsed;
}

} // namespace

TEST(RichUBBParser, GrammarGivesTheseParagraphsAndStyles) {
    const struct {
        const char* Markup;
        const char* Structure;
    } cases[] = {
        {"", ""},
        // Two breaks between words: the first word, an empty line holding a blank, the second word.
        {"one[br][br]two", "one{0}\n {0}\ntwo{0}"},
        {"one\r\n\r\ntwo", "one{0}\n {0}\ntwo{0}"},
        {"one\n\ntwo", "one{0}\n {0}\ntwo{0}"},
        {"one[br]two", "one{0}\ntwo{0}"},
        // A bullet's text continues its paragraph; a break ends it.
        {"[li]first[br]after", "\u2022 first{0}\nafter{0}"},
        {"intro[li]a[li]b", "intro{0}\n\u2022 a{0}\n\u2022 b{0}"},
        {"one[hr]two", "one{0}\n<hr>\ntwo{0}"},
        {"[h1]Big[/h1][h2]Small[/h2]text", "Big{1}Small{2}text{0}"},
        {"[h2]Title[/h2][br]Body", "Title{2}\nBody{0}"},
        // Unknown elements drop their text; their tags are never shown.
        {"[b]bold[/b] rest", " rest{0}"},
        {"5 [x] 6", "5  6{0}"},
        // Inside an element only the run after its last inner tag survives.
        {"[h2]lost[i]kept[/h2]", "kept{2}"},
        // No escapes: the backslash stays and the bracket still opens a tag.
        {"a\\[b\\]c", "a\\c{0}"},
        // An element never closed holds its text back; the rest after the last tag is shown.
        {"[h1]held[br]rest", " {0}\nrest{0}"},
        // A closing tag without an opening one adds nothing of its own.
        {"[/h1]x", "x{0}"},
        // Tag names match exactly: "BR" is an unknown element.
        {"one[BR]two[/BR]three", "onethree{0}"},
        // Blank text alone at the end adds nothing.
        {"[h2]T[/h2]   ", "T{2}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Markup);
        EXPECT_EQ(ParseMarkup(QString::fromUtf8(c.Markup)).Structure.toStdString(), c.Structure);
    }
}

TEST(RichUBBParser, LinksAreNumberedFromTheCounterInDocumentOrder) {
    const TParsed parsed =
        ParseMarkup(QStringLiteral("see [a=https://example.org/A]this[/a] or [J=help]that[/j]."), 5);
    EXPECT_EQ(parsed.Structure, QStringLiteral("see {0}this{4#0} or {0}that{4#1}.{0}"));
    const std::vector<TRegistered> expected{{5, QStringLiteral("https://example.org/A")}, {6, QStringLiteral("$help")}};
    EXPECT_EQ(parsed.Links, expected);
    EXPECT_EQ(parsed.TagAfter, 7);
    EXPECT_EQ(parsed.StackDepth, 0);
}

TEST(RichUBBParser, AnEmptyLinkAtAParagraphStartKeepsJumpsAndNumbersInStep) {
    const TParsed parsed = ParseMarkup(QStringLiteral("[a=u][/a][a=v]v[/a]"));
    // The first link adds no text but takes jump 0, so jump 1 is the link registered as 1.
    EXPECT_EQ(parsed.Structure, QStringLiteral("v{4#1}"));
    const std::vector<TRegistered> expected{{0, QStringLiteral("u")}, {1, QStringLiteral("v")}};
    EXPECT_EQ(parsed.Links, expected);
}

TEST(RichUBBParser, AnUnknownElementStaysOnTheStackBelowLaterOnes) {
    TRichViewDocument document;
    TRichUBBParser parser(document);
    parser.LoadFromString(QStringLiteral("[b]x[/b][a=u]y[/a][h2]z"));
    parser.Parse();
    EXPECT_EQ(parser.Stack().Count(), 2);
    TStringStack stack = parser.Stack();
    EXPECT_EQ(stack.Pop(), QStringLiteral("h2"));
    EXPECT_EQ(stack.Pop(), QStringLiteral("b"));
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.Pop(), QString());
    EXPECT_EQ(stack.Peek(), QString());
}

TEST(RichUBBParser, WithoutARegistrationHandlerLinksAreStillDrawnAndCounted) {
    TRichViewDocument document;
    TRichUBBParser parser(document);
    parser.LoadFromString(QStringLiteral("[a=u]one[/a] [j=c]two[/j]"));
    parser.Parse();
    EXPECT_EQ(Describe(document), QStringLiteral("one{4#0} {0}two{4#1}"));
    EXPECT_EQ(document.Tag, 2);
    EXPECT_EQ(document.JumpCount(), 2);
}

TEST(RichUBBParser, ControlsComeFromTheHandlerAndSitWhereTheTagIs) {
    TRichViewDocument document;
    TRichUBBParser parser(document);
    QObject button;
    QStringList asked;
    parser.OnNeedControl = [&](TRichUBBParser*, const QString& name, QObject*& control) {
        asked << name;
        if (name == QLatin1String("btn")) control = &button;
    };
    parser.LoadFromString(QStringLiteral("before[control=btn]after[CONTROL=none]"));
    parser.Parse();
    EXPECT_EQ(Describe(document), QStringLiteral("before{0}<control>after{0}"));
    EXPECT_EQ(asked, QStringList({"btn", "none"}));
    ASSERT_EQ(document.Controls().size(), 1u);
    EXPECT_EQ(document.Controls()[0], &button);

    // Without a handler the tag adds nothing.
    TRichUBBParser bare(document);
    bare.LoadFromString(QStringLiteral("x[control=btn]y"));
    bare.Parse();
    EXPECT_EQ(Describe(document), QStringLiteral("xy{0}"));
    EXPECT_TRUE(document.Controls().empty());
}
