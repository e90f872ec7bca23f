// The editable sample text: its text form written and read back, the escape syntax,
// the limit of 1024 items, the cursor and selection commands, the clipboard through the
// system clipboard of a GUI application, and the replacement of a character by the
// glyphs shaping made of it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "font/font_container.h"
#include "layout/smart_text.h"
#include "platform/clipboard_text.h"

namespace vellumite {
namespace {

// One letter per item: c character, g glyph, e empty, n newline, p placeholder.
QString Kinds(const TSmartText& aText)
{
    static const char kLetters[] = "cgenp";
    QString s;
    for (const auto& item : aText)
        s += QLatin1Char(kLetters[item->CharType()]);
    return s;
}

// The items as the test reads them: characters as themselves, glyphs as <name>,
// line breaks as |, placeholders as ?, empty cells as _.
QString Items(const TSmartText& aText)
{
    QString s;
    for (const auto& item : aText)
        switch (item->CharType()) {
        case ctChar: {
            const char32_t c = char32_t(item->CodePoint());
            s += QString::fromUcs4(&c, 1);
            break;
        }
        case ctGlyph: s += QLatin1Char('<') + item->GlyphName() + QLatin1Char('>'); break;
        case ctNewline: s += QLatin1Char('|'); break;
        case ctPlaceholder: s += QLatin1Char('?'); break;
        case ctEmpty: s += QLatin1Char('_'); break;
        }
    return s;
}

QString Read(const QString& aForm)
{
    TSmartText t;
    t.AddText(aForm);
    return Items(t);
}

TEST(SmartText, TextFormItemByItem)
{
    TSmartText t;
    t.AddChar('a', true);
    t.AddChar('/', true);
    t.AddGlyph(QStringLiteral("a.sc"), true);
    t.AddNewline();
    t.AddPlaceholder();
    t.AddChar(0x1F600, true);
    t.AddChar('b', true)->Clear();
    t.AddGlyph(QStringLiteral("f_i"), true);
    EXPECT_EQ(t.Text(), QStringLiteral("a///a.sc\r\n/?\U0001F600/f_i") + QChar(0));
    EXPECT_EQ(Kinds(t), QStringLiteral("ccgnpceg"));
}

TEST(SmartText, TheTextFormReadsBack)
{
    // Characters, placeholders, line breaks, and glyphs at the end, before a line break,
    // before another glyph and before a "/" character come back; empty cells do not.
    TSmartText t;
    for (const char* glyph : {"x.alt", "y"})
        t.AddGlyph(QString::fromLatin1(glyph), true);  // glyph before glyph
    t.AddChar('/', true);                             // glyph before "/"
    t.AddChar('a', true);
    t.AddGlyph(QStringLiteral("z"), true);
    t.AddNewline();                                   // glyph before a line break
    t.AddPlaceholder();
    t.AddChar('c', true)->Clear();                    // an empty cell
    t.AddChar(0xE9, true);
    t.AddGlyph(QStringLiteral("end"), true);          // glyph at the end
    TSmartText back;
    back.AddText(t.Text());
    EXPECT_EQ(Items(back), QStringLiteral("<x.alt><y>/a<z>|?\u00e9<end>"));
    EXPECT_EQ(back.Current(), back.Count());
}

TEST(SmartText, EscapeSyntax)
{
    struct TCase {
        QString form;
        QString items;
    } cases[] = {
        {QStringLiteral("//"), QStringLiteral("/")},
        {QStringLiteral("/?"), QStringLiteral("?")},
        {QStringLiteral("/ a"), QStringLiteral("/a")},                 // "/" then a blank: the blank goes
        {QStringLiteral("/abc d"), QStringLiteral("<abc>d")},          // a name ends at a blank, dropped
        {QStringLiteral("/abc\\d"), QStringLiteral("<abc>d")},         // or at "\", dropped
        {QStringLiteral("/a?b/c") + QChar(0), QStringLiteral("<a?b><c>")},  // "?" after the first name character
        {QStringLiteral("/abc\u00e9"), QStringLiteral("<abc>\u00e9")},   // above 126: read again
        {QStringLiteral("/abc\tx"), QStringLiteral("<abc>x")},         // below 32: read again, then ignored
        {QStringLiteral("/abc"), QString()},                           // cut off by the end: nothing
        {QStringLiteral("/"), QString()},
        {QStringLiteral("a/\nb"), QStringLiteral("a/|b")},             // LF in an escape
        {QStringLiteral("/ab\nc"), QStringLiteral("/|c")},             // ... drops the name
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a|bc")},         // CR and other controls ignored
        {QStringLiteral("/\\"), QStringLiteral("/")},
        {QStringLiteral("/x//"), QStringLiteral("<x>/")},              // a name ends before "/"
        {QStringLiteral("a\U0001F600b"), QStringLiteral("a\U0001F600b")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Read(c.form), c.items) << c.form.toStdString();
}

TEST(SmartText, AtMost1024Items)
{
    TSmartText t;
    for (int i = 0; i < TSmartText::kMaxItems; ++i)
        ASSERT_NE(t.AddChar('a', true), nullptr);
    EXPECT_EQ(t.AddChar('b', true), nullptr);
    EXPECT_EQ(t.AddNewline(), nullptr);
    EXPECT_EQ(t.Count(), 1024);

    TSmartText u;
    u.AddText(QString(1000, QLatin1Char('x')) + QStringLiteral("/?/g1/g2 ") + QString(100, QLatin1Char('y')) + QChar(0));
    EXPECT_EQ(u.Count(), 1024);
    EXPECT_EQ(Kinds(u).mid(999, 5), QStringLiteral("cpggc"));

    // A full text still loses its selection to an insertion.
    t.SetCurrent(0);
    t.SetSelEnd(3);
    EXPECT_NE(t.AddChar('z', true), nullptr);
    EXPECT_EQ(t.Count(), 1022);
    EXPECT_EQ(Items(t).left(2), QStringLiteral("za"));
}

TEST(SmartText, InsertionAtTheCursor)
{
    TSmartText t;
    t.AddText(QStringLiteral("ace"));
    t.SetCurrent(1);
    TSmartChar* b = t.AddChar('b', false);
    EXPECT_EQ(t.Current(), 1);  // not made current: the cursor stays on it
    EXPECT_EQ(t.CurrentChar(), b);
    t.SetCurrent(3);
    t.AddChar('d', true);
    EXPECT_EQ(t.Current(), 4);
    EXPECT_EQ(Items(t), QStringLiteral("abcde"));

    t.SetCurrent(1);
    t.SetSelCount(3);
    EXPECT_EQ(t.SelCount(), 3);
    EXPECT_EQ(t.SelectionText(), QStringLiteral("bcd") + QChar(0));
    t.AddGlyph(QStringLiteral("X"), true);  // replaces the selection
    EXPECT_EQ(Items(t), QStringLiteral("a<X>e"));
    EXPECT_EQ(t.Current(), 2);

    // AddCharacter: a glyph by name for a code point of 0 or less.
    t.AddCharacter(0, QStringLiteral("zero"), true);
    t.AddCharacter('q', QStringLiteral("q"), true);
    EXPECT_EQ(Items(t), QStringLiteral("a<X><zero>qe"));
}

TEST(SmartText, PositionsAndTheSelectionFlags)
{
    TSmartText t;
    t.AddText(QStringLiteral("abcdef"));
    t.SetCurrent(99);
    EXPECT_EQ(t.Current(), 6);
    EXPECT_EQ(t.CurrentChar(), nullptr);
    t.SetCurrent(-4);
    EXPECT_EQ(t.Current(), 0);
    t.SetSelStart(4);
    t.SetSelEnd(1);
    EXPECT_EQ(t.SelCount(), 3);
    QString flags;
    for (const auto& item : t)
        flags += item->InSelection() ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(flags, QStringLiteral("011100"));
    t.SetSelStart(4);
    t.SetSelCount(10);
    EXPECT_EQ(t.SelEnd(), 6);
    t.SetCurrentChar(t.Items(2));
    EXPECT_EQ(t.Current(), 2);
    TSmartChar stranger;
    t.SetCurrentChar(&stranger);
    EXPECT_EQ(t.Current(), 0);
    EXPECT_FALSE(t.HasSelection());
}

TEST(SmartText, CursorActions)
{
    // "ab" newline, empty cell, "cd" newline, "e": positions 0 .. 8.
    auto make = [](TSmartText& t, int32_t aStart, int32_t aEnd) {
        t.Clear();
        t.AddText(QStringLiteral("ab\ncd\ne"));
        t.SetCurrent(3);
        t.AddChar('x', false)->Clear();
        t.SetSelStart(aStart);
        t.SetSelEnd(aEnd);
    };
    struct TCase {
        TCursorAction action;
        bool extend;
        int32_t start, end;           // before
        bool changed;
        int32_t newStart, newEnd;     // after
    } cases[] = {
        {caSelectAll, false, 2, 2, true, 0, 8},
        {caSelectNone, false, 5, 5, true, 0, 0},
        {caSelectNone, false, 0, 0, false, 0, 0},
        {caLeftChar, false, 4, 4, true, 1, 1},    // the empty cell and the line break are skipped
        {caLeftChar, true, 6, 6, true, 6, 5},
        {caLeftChar, false, 8, 8, true, 0, 0},    // no current item: to the start
        {caLeftChar, false, 0, 0, false, 0, 0},
        {caRightChar, false, 1, 1, true, 4, 4},
        {caRightChar, false, 7, 7, false, 7, 7},  // no character after it
        {caRightChar, false, 8, 8, true, 0, 0},   // no current item: to the start
        {caUp, false, 5, 5, true, 0, 0},
        {caDown, true, 5, 5, true, 5, 8},
        {caLeft, false, 5, 5, true, 4, 4},
        {caLeft, false, 0, 0, false, 0, 0},
        {caRight, true, 5, 5, true, 5, 6},
        {caRight, false, 8, 8, false, 8, 8},
        {caBOL, false, 5, 5, true, 3, 3},
        {caBOL, false, 3, 3, false, 3, 3},
        {caEOL, false, 3, 3, true, 6, 6},
        {caEOL, false, 6, 6, false, 6, 6},
        {caEOL, true, 7, 7, true, 7, 8},
        {caHome, false, 4, 7, true, 0, 0},
        {caEnd, true, 4, 7, true, 4, 8},
        {caLeft, false, 4, 7, true, 6, 6},        // a move without extend drops the selection
    };
    for (const TCase& c : cases) {
        TSmartText t;
        make(t, c.start, c.end);
        int fired = 0;
        t.OnChange = [&](TSmartText*) { ++fired; };
        const bool changed = t.ChangeCurrent(c.action, c.extend);
        EXPECT_EQ(changed, c.changed) << int(c.action) << " from " << c.start << "," << c.end;
        EXPECT_EQ(t.SelStart(), c.newStart) << int(c.action) << " from " << c.start << "," << c.end;
        EXPECT_EQ(t.SelEnd(), c.newEnd) << int(c.action) << " from " << c.start << "," << c.end;
        EXPECT_EQ(fired, c.changed ? 1 : 0) << int(c.action);
    }
}

TEST(SmartText, BackAndDelete)
{
    TSmartText t;
    t.AddText(QStringLiteral("abcd"));
    t.SetCurrent(0);
    EXPECT_FALSE(t.ChangeCurrent(caBack, false));
    t.SetCurrent(2);
    EXPECT_TRUE(t.ChangeCurrent(caBack, false));
    EXPECT_EQ(Items(t), QStringLiteral("acd"));
    EXPECT_EQ(t.Current(), 1);
    EXPECT_TRUE(t.ChangeCurrent(caDelete, false));
    EXPECT_EQ(Items(t), QStringLiteral("ad"));
    EXPECT_EQ(t.Current(), 1);
    t.SetCurrent(2);
    EXPECT_FALSE(t.ChangeCurrent(caDelete, false));
    t.AddText(QStringLiteral("xyz"));
    t.SetSelStart(4);
    t.SetSelEnd(1);
    EXPECT_TRUE(t.ChangeCurrent(caDelete, false));  // the selection, in either order
    EXPECT_EQ(Items(t), QStringLiteral("az"));
    EXPECT_EQ(t.Current(), 1);
    t.SetSelStart(0);
    t.SetSelEnd(2);
    EXPECT_TRUE(t.ChangeCurrent(caBack, false));
    EXPECT_EQ(t.Count(), 0);
}

TEST(SmartText, CurrentItemEdits)
{
    TSmartText t;
    int fired = 0;
    t.OnChange = [&](TSmartText*) { ++fired; };
    t.AddText(QStringLiteral("ab"));
    t.SetCurrent(1);
    t.ClearCurrentChar();
    EXPECT_EQ(Items(t), QStringLiteral("a_"));
    t.SetCurrentCharEx(-1, QStringLiteral("g"));
    EXPECT_EQ(Items(t), QStringLiteral("a<g>"));
    EXPECT_EQ(t.Items(1)->CodePoint(), -1);
    t.SetCurrentCharEx('c', QStringLiteral("c"));
    EXPECT_EQ(Items(t), QStringLiteral("ac"));
    EXPECT_EQ(t.Items(1)->GlyphName(), QStringLiteral("c"));
    t.SetCurrent(2);
    t.SetCurrentCharEx('d', QString());  // at the end: appended, the cursor stays on it
    EXPECT_EQ(Items(t), QStringLiteral("acd"));
    EXPECT_EQ(t.Current(), 2);
    t.SetCurrentCharEx(-1, QStringLiteral("e"));
    EXPECT_EQ(Items(t), QStringLiteral("ac<e>"));
    EXPECT_EQ(fired, 1 + 3 + 2 + 1);  // AddText; three edits; an append (an add too); an edit
    EXPECT_EQ(t.Items(1)->AsUCS4(), 'c');
    EXPECT_EQ(t.Items(2)->AsUCS4(), 63);
    t.AddNewline();
    EXPECT_EQ(t.Items(2)->AsUCS4(), 13);
}

// A GUI application for the tests that use the system clipboard.
class SmartTextClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_layout";
        static char* argv[] = {name, nullptr};
        fApp = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { fApp.reset(); }
    std::unique_ptr<QGuiApplication> fApp;
};

TEST_F(SmartTextClipboard, CopyCutAndPasteKeepEveryKindOfItem)
{
    TSmartText t;
    t.AddText(QStringLiteral("a//\n/?/sc.b") + QChar(0));
    EXPECT_EQ(Items(t), QStringLiteral("a/|?<sc.b>"));
    EXPECT_FALSE(t.ChangeCurrent(caCopy, false));  // nothing selected
    t.SetSelStart(1);
    t.SetSelEnd(5);
    EXPECT_TRUE(t.ChangeCurrent(caCopy, false));
    EXPECT_EQ(ClipboardText(), QStringLiteral("//\r\n/?/sc.b"));  // no code 0 for other programs

    TSmartText other;
    other.AddText(QStringLiteral("xy"));
    other.SetCurrent(1);
    EXPECT_TRUE(other.ChangeCurrent(caPaste, false));
    EXPECT_EQ(Items(other), QStringLiteral("x/|?<sc.b>y"));  // the glyph at the end came back
    EXPECT_EQ(other.Current(), 5);

    other.SetSelStart(0);
    other.SetSelEnd(2);
    EXPECT_TRUE(other.ChangeCurrent(caCut, false));
    EXPECT_EQ(Items(other), QStringLiteral("|?<sc.b>y"));
    EXPECT_EQ(ClipboardText(), QStringLiteral("x//"));
    other.SetCurrent(4);
    other.ChangeCurrent(caPaste, false);
    EXPECT_EQ(Items(other), QStringLiteral("|?<sc.b>yx/"));

    SetClipboardText(QString());
    EXPECT_FALSE(other.ChangeCurrent(caPaste, false));
}

TEST(SmartText, WithoutAGuiApplicationTheClipboardIsEmpty)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application is running";
    SetClipboardText(QStringLiteral("lost"));
    EXPECT_FALSE(ClipboardHasText());
    TSmartText t;
    EXPECT_FALSE(t.ChangeCurrent(caPaste, false));
}

TEST(SmartText, ForceCharacterPutsTheShapedGlyphsInPlaceOfTheirSource)
{
    TFontContainer font;
    auto glyph = [&](const char* aName, int32_t aCodePoint) {
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(QString::fromLatin1(aName));
        if (aCodePoint >= 0)
            font.AddCharacter(aCodePoint, g->GlyphIndex());
        return g;
    };
    TGlyphContainer* f = glyph("f", 'f');
    TGlyphContainer* i = glyph("i", 'i');
    TGlyphContainer* fi = glyph("f_i.alt", -1);

    TSmartText t;
    t.AddText(QStringLiteral("xFy"));
    TSmartChar* source = t.Items(1);
    // Shaping made two glyphs of "F" and one of each neighbour; an item already shows
    // the second glyph (it goes), another item of the text shows something else.
    const int p[5] = {0, 1, 2, 3, 4};
    std::vector<TSmartTextGlyph> segment = {
        {&p[0], t.Items(0), f}, {&p[1], source, fi}, {&p[2], source, i}, {&p[3], t.Items(2), f}};
    t.AddChar('z', true)->SetDestination(&p[2]);
    t.Items(0)->SetDestination(&p[4]);
    int fired = 0;
    t.OnChange = [&](TSmartText*) { ++fired; };
    t.ForceCharacter(segment, 2);
    EXPECT_EQ(Items(t), QStringLiteral("x<f_i.alt>iy"));
    EXPECT_EQ(t.Current(), 2);  // the item made for the given glyph
    EXPECT_GE(fired, 1);
}

} // namespace
} // namespace vellumite
