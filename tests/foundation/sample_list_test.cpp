/*
 * Checks the binary form of a list of text samples, what reading makes of broken data, the
 * built-in samples and the selected index. In the stream a field is a token byte, its data and a
 * closing "|"; strings carry a byte length before their UTF-16 data. The offsets patched further
 * down rest on that layout: an integer takes 6 bytes, so the three leading ones fill 18 and the
 * samples follow.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "foundation/binary_serialization.h"
#include "foundation/sample_list.h"

using namespace vellumite;

namespace {

QByteArray Hex(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes) b.append(char(v));
    return b;
}

QStringList Titles(const TSampleList& list) {
    QStringList titles;
    for (const auto& s : list) titles << s->Title();
    return titles;
}

// Two samples, the second shown, and texts of the user's own.
void FillTwo(TSampleList& list) {
    list.AddSample("A", "one");
    list.AddSample(QString::fromUtf16(u"\u00C9t\u00E9"), QString::fromUtf16(u"x\U0001D11Ey"));
    // Choosing a sample also sets the current title and text, so the typed text has to come after
    // it or it would be overwritten.
    list.SetItemIndex(1);
    list.SetCurrentText("typed");
}

} // namespace

// Six fields of 6 bytes each: four integers and two strings of length 0.
TEST(SampleList, TheEmptyListIsThirtySixBytes) {
    TSampleList list(atVellumite);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.Serialize2(),
              Hex({0x69, 0x02, 0, 0, 0, 0x7C, 0x69, 0, 0, 0, 0, 0x7C, 0x69, 0, 0, 0, 0, 0x7C,
                   0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0x7C, 0x55, 0, 0, 0, 0, 0x7C, 0x55, 0, 0, 0, 0, 0x7C}));
}

TEST(SampleList, TheStreamByteForByte) {
    TSampleList list(atVellumite);
    list.AddSample("Ab", QString::fromUtf16(u"\u20AC"));
    // Puts the euro sign into CurrentText, which the test never sets itself; only the title is
    // replaced by the next line.
    list.SetItemIndex(0);
    list.SetCurrentTitle("T");
    EXPECT_EQ(list.Serialize(),
              Hex({0x69, 2, 0, 0, 0, 0x7C, 0x69, 0, 0, 0, 0, 0x7C, 0x69, 1, 0, 0, 0, 0x7C,
                   0x55, 4, 0, 0, 0, 'A', 0, 'b', 0, 0x7C,            // title
                   0x55, 2, 0, 0, 0, 0xAC, 0x20, 0x7C,                // text
                   0x69, 0, 0, 0, 0, 0x7C,                            // ItemIndex
                   0x55, 2, 0, 0, 0, 0xAC, 0x20, 0x7C,                // CurrentText
                   0x55, 2, 0, 0, 0, 'T', 0, 0x7C}));                 // CurrentTitle
}

TEST(SampleList, ARoundTripGivesAnEqualList) {
    TSampleList list(atVellumite);
    FillTwo(list);
    TSampleList read(atVellumite);
    read.DeSerialize2(list.Serialize2());
    EXPECT_EQ(Titles(read), Titles(list));
    EXPECT_EQ(read.TextSample(1)->Text(), list.TextSample(1)->Text());
    EXPECT_EQ(read.ItemIndex(), 1);
    // The stored text wins over the one of sample 1: reading the index must not fill it in again.
    EXPECT_EQ(read.CurrentText(), "typed");
    EXPECT_EQ(read.CurrentTitle(), list.TextSample(1)->Title());
    EXPECT_EQ(read.Serialize(), list.Serialize());
}

TEST(SampleList, TextsAreCutTo2048Characters) {
    TSampleList list(atVellumite);
    const QString title(3000, 't');
    list.AddSample(title, QString(3000, 'x'));
    EXPECT_EQ(list.TextSample(0)->Text().size(), 2048);
    EXPECT_EQ(list.TextSample(0)->Title().size(), 3000);
    // Read from a stream, too.
    TBinarySerializer w;
    // Written by hand, since AddSample would have cut the text before it reached the stream.
    w.WriteInteger(2);
    w.WriteInteger(0);
    w.WriteInteger(1);
    w.WriteString("long");
    w.WriteString(QString(3000, 'x'));
    w.WriteInteger(0);
    w.WriteString("");
    w.WriteString("");
    TSampleList read(atVellumite);
    read.DeSerialize(w.GetBytes());
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.TextSample(0)->Text(), QString(2048, 'x'));
}

TEST(SampleList, ReadingDamagedOrOtherStreams) {
    TSampleList two(atVellumite);
    FillTwo(two);
    const QByteArray good = two.Serialize();

    // ItemIndex beyond the list: -1, the texts as read.
    {
        TSampleList three(atVellumite);
        for (int i = 0; i < 3; ++i) three.AddSample(QString::number(i), "t");
        three.SetCurrentText("shown");
        three.SetCurrentTitle("title");
        QByteArray bytes = three.Serialize();
        // ItemIndex sits after the three samples: patch -1 to 5.
        const int at = bytes.size() - 6 - (6 + 10) - (6 + 10) + 1;
        // The last three fields take 6, 16 and 16 bytes, so the ItemIndex token sits 38 bytes
        // before the end and its value one further on. The check stops the test if the layout has
        // moved.
        ASSERT_EQ(bytes.mid(at - 1, 6), Hex({0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0x7C}));
        bytes.replace(at, 4, Hex({5, 0, 0, 0}));
        TSampleList read(atVellumite);
        read.DeSerialize(bytes);
        EXPECT_EQ(read.Count(), 3);
        EXPECT_EQ(read.ItemIndex(), -1);
        EXPECT_EQ(read.CurrentText(), "shown");
        EXPECT_EQ(read.CurrentTitle(), "title");
    }
    // Version 3: an empty list.
    {
        QByteArray bytes = good;
        // The low byte of the first integer, right after its token. A version of 3 leaves the list
        // empty, where damaged data brings the built-in samples.
        bytes[1] = 3;
        TSampleList read(atVellumite);
        read.DeSerialize(bytes);
        EXPECT_EQ(read.Count(), 0);
        EXPECT_EQ(read.ItemIndex(), -1);
    }
    // Cut anywhere, or a wrong token, or a missing "|": the built-in samples.
    for (int cut : {1, 6, 17, 30, int(good.size()) - 1}) {
        // The whole stream is 98 bytes. 6 ends after the first field, 17 lacks the third field's
        // "|", 30 falls into the length of the first text, and 97 lacks just the last "|". Samples
        // already read are thrown away even then.
        SCOPED_TRACE(cut);
        TSampleList read(atVellumite);
        read.DeSerialize(good.left(cut));
        EXPECT_EQ(Titles(read), QStringList({"Default", "Lorem Ipsum", "Snow White", "Template Character Set"}));
        EXPECT_EQ(read.ItemIndex(), 0);
    }
    {
        QByteArray bytes = good;
        bytes[5] = 'x';  // the first footer
        TSampleList read(atCorvessa);
        read.DeSerialize(bytes);
        EXPECT_EQ(read.Count(), 7);
        EXPECT_EQ(read.TextSample(0)->Title(), "Pangrams");
    }
    // A count far beyond the data ends in the built-in samples, without making them all.
    {
        QByteArray bytes = good;
        bytes[13] = char(0xFF);
        bytes[14] = char(0xFF);
        bytes[15] = char(0xFF);
        // Bytes 13 to 16 hold the count, low byte first, so it becomes 0x7FFFFFFF. A third sample
        // would have to start at the ItemIndex field, which is no string.
        bytes[16] = char(0x7F);
        TSampleList read(atVellumite);
        read.DeSerialize(bytes);
        EXPECT_EQ(read.Count(), 4);
    }
    // Empty data: the built-in samples of the other application, whatever the target.
    {
        TSampleList read(atVellumite);
        read.DeSerialize(QByteArray());
        EXPECT_EQ(read.Count(), 7);
        EXPECT_EQ(read.TextSample(0)->Title(), "Pangrams");
    }
}

TEST(SampleList, TheBuiltInSamples) {
    TSampleList v(atVellumite);
    v.RestoreDefaults();
    ASSERT_EQ(Titles(v), QStringList({"Default", "Lorem Ipsum", "Snow White", "Template Character Set"}));
    EXPECT_EQ(v.ItemIndex(), 0);
    EXPECT_EQ(v.CurrentTitle(), "Default");
    const QString def = v.TextSample(0)->Text();
    // Five line breaks of 2 characters and the last four lines of 10, 16, 15 and 14 make 65, which
    // leaves 52 for the first two.
    EXPECT_EQ(def.size(), 117);
    EXPECT_EQ(v.CurrentText(), def);
    const QStringList lines = def.split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[2], "0123456789");
    EXPECT_EQ(lines[3], QString::fromUtf16(u"!\"%&':;.,?+-~=\u00B1#"));
    EXPECT_EQ(lines[4], QString::fromUtf16(u"$\u20AC\u00A3\u00A2[](){}<>\\*/"));
    EXPECT_EQ(lines[5].size(), 14);
    EXPECT_EQ(v.TextSample(1)->Text().size(), 446);
    EXPECT_TRUE(v.TextSample(1)->Text().endsWith("id est laborum."));
    EXPECT_TRUE(v.TextSample(2)->Text().startsWith("Once upon a time"));
    EXPECT_EQ(v.TextSample(3)->Text(), "<TemplateCharacterSet>");

    TSampleList c(atCorvessa);
    c.RestoreDefaults();
    ASSERT_EQ(Titles(c), QStringList({"Pangrams", "ASCII Character Set", "Latin Extended A", "Greek",
                                      "Geometric Shapes", "From Any to Zanily", "Lorem Ipsum"}));
    EXPECT_EQ(c.TextSample(0)->Text().count("\r\n"), 4);
    EXPECT_EQ(c.TextSample(1)->Text().size(), 15 + 17 + 32 + 30 + 6);
    EXPECT_EQ(c.TextSample(2)->Text().size(), 128);
    // The range has 75 code points, less three that Unicode leaves unassigned, among them 0x3A2,
    // plus one more character: 73.
    EXPECT_EQ(c.TextSample(3)->Text().size(), 1 + (0x3CE - 0x384 + 1) - 3);
    EXPECT_FALSE(c.TextSample(3)->Text().contains(QChar(0x3A2)));
    EXPECT_EQ(c.TextSample(4)->Text().size(), 0x25E6 - 0x25A0 + 1);
    EXPECT_TRUE(c.TextSample(5)->Text().contains("Klutzy  Libations"));
    EXPECT_EQ(c.TextSample(6)->Text(), v.TextSample(1)->Text());
}

TEST(SampleList, IndexMovesAndCopies) {
    TSampleList list(atVellumite);
    FillTwo(list);
    // The list has two samples, so 7 selects none; the index becomes -1 instead of raising an
    // error.
    list.SetItemIndex(7);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.CurrentText(), "typed");  // kept
    list.SetItemIndex(0);
    EXPECT_EQ(list.CurrentText(), "one");
    list.AddSample("C", "three");
    // The selection follows its sample: A was at 0 and chosen, and the order is now the second
    // sample, C, A.
    list.MoveEx(0, 2);
    EXPECT_EQ(Titles(list)[2], "A");
    EXPECT_EQ(list.ItemIndex(), 2);
    TSampleList copy(atCorvessa);
    copy.Assign(list);
    EXPECT_EQ(copy.Serialize(), list.Serialize());
    // With three samples, 3 is the first index past the end; asking for a sample there throws,
    // unlike setting the index.
    EXPECT_THROW(list.TextSample(3), Exception);
}
