/*
 * Keeps the preview's sample texts together with a current index, title and text, and converts all
 * of it to a byte stream and back. The current texts are copies: choosing a sample fills them, but
 * they can be set on their own and outlive a reset of the index. The built-in samples depend on
 * the application and are the fallback when reading fails. Serialize and DeSerialize must keep the
 * same field order, since the stream is read purely by position.
 */
#include "foundation/sample_list.h"

#include "foundation/binary_serialization.h"

namespace vellumite {

namespace {

// Written first and compared on reading; a change to the order or kind of the fields needs a new
// number, or old streams would be misread.
constexpr int32_t kStreamVersion = 2;

const char16_t kLoremIpsum[] =
    u"Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et "
    u"dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
    u"ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
    u"nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
    u"anim id est laborum.";

// Both ends are included, so 0x21 to 0x2F gives 15 characters. aLast must stay below 0xFFFF, where
// the 16-bit counter would wrap and the loop would not end.
QString Range(char16_t aFirst, char16_t aLast) {
    QString s;
    for (char16_t c = aFirst; c <= aLast; ++c) s += QChar(c);
    return s;
}

} // namespace

const QString TSampleList::kTemplateCharacterSet = QStringLiteral("<TemplateCharacterSet>");

void TTextSample::Assign(const TTextSample& aSource) {
    fTitle = aSource.fTitle;
    SetText(aSource.fText);
}

// The limit counts UTF-16 units, so a character outside the basic plane uses two of the 2048.
void TTextSample::SetText(const QString& aValue) { fText = aValue.left(kMaxTextLength); }

TSampleList::TSampleList(TAppTarget aTarget) : fTarget(aTarget) {}

// Makes a new copy of every sample, so later edits in one list do not reach the other. The target
// stays this list's own. aSource must be a different list, because Clear runs before it is read.
void TSampleList::Assign(const TSampleList& aSource) {
    Clear();
    FItemIndex = aSource.FItemIndex;
    FCurrentTitle = aSource.FCurrentTitle;
    FCurrentText = aSource.FCurrentText;
    for (const auto& sample : aSource) {
        auto copy = std::make_unique<TTextSample>();
        copy->Assign(*sample);
        Add(std::move(copy));
    }
}

int32_t TSampleList::AddSample(const QString& aTitle, const QString& aText) {
    auto sample = std::make_unique<TTextSample>();
    sample->SetTitle(aTitle);
    sample->SetText(aText);
    return Add(std::move(sample));
}

void TSampleList::SetItemIndex(int32_t aValue) {
    if (aValue < -1 || aValue >= Count()) {
        FItemIndex = -1;
        return;
    }
    FItemIndex = aValue;
    // -1 passes the range check but names no sample, so the current texts stay as they are.
    if (aValue >= 0) {
        FCurrentTitle = Items(aValue)->Title();
        FCurrentText = Items(aValue)->Text();
    }
}

void TSampleList::MoveEx(int32_t CurIndex, int32_t NewIndex) {
    Items(CurIndex);
    Items(NewIndex);
    // The sample is taken out before Insert runs, so NewIndex counts in the shortened list: moving
    // 0 to 2 in A, B, C gives B, C, A.
    Insert(NewIndex, Extract(CurIndex));
    if (CurIndex == FItemIndex) SetItemIndex(NewIndex);
}

// Appends without clearing. Both callers empty the list first, which is why index 0 at the end is
// the first built-in sample.
void TSampleList::AddDefaults(TAppTarget aTarget) {
    const QString crlf = QStringLiteral("\r\n");
    if (aTarget == atVellumite) {
        AddSample(QStringLiteral("Default"),
                  QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + crlf + QStringLiteral("abcdefghijklmnopqrstuvwxyz") +
                      crlf + QStringLiteral("0123456789") + crlf + QString::fromUtf16(u"!\"%&':;.,?+-~=\u00B1#") +
                      crlf + QString::fromUtf16(u"$\u20AC\u00A3\u00A2[](){}<>\\*/") + crlf +
                      QString::fromUtf16(u"\u2122@\u00A9\u00AE_|\u2022\u00A4\u00A7\u00B0\u00B6\u2020\u2021^"));
        AddSample(QStringLiteral("Lorem Ipsum"), QString::fromUtf16(kLoremIpsum));
        AddSample(QStringLiteral("Snow White"),
                  QStringLiteral("Once upon a time there lived a lovely little princess named Snow White. Her vain "
                                 "and wicked Stepmother the Queen feared that one day Snow White's beauty would "
                                 "surpass her own. So she dressed the little princess in rags and forced her to "
                                 "work as a Scullery Maid."));
        AddSample(QStringLiteral("Template Character Set"), kTemplateCharacterSet);
    } else {
        AddSample(QStringLiteral("Pangrams"),
                  QStringLiteral("The quick brown fox jumps over the lazy dog.") + crlf +
                      QStringLiteral("Jackdaws love my big sphinx of quartz.") + crlf +
                      QStringLiteral("Cozy lummox gives smart squid who asks for job pen.") + crlf +
                      QStringLiteral("How razorback-jumping frogs can level six piqued gymnasts!") + crlf +
                      QStringLiteral("Pack my box with five dozen liquor jugs."));
        // Four lines that together run from 0x21 to 0x7E without a gap; the space and the control
        // characters are left out.
        AddSample(QStringLiteral("ASCII Character Set"), Range(0x21, 0x2F) + crlf + Range(0x30, 0x40) + crlf +
                                                             Range(0x41, 0x60) + crlf + Range(0x61, 0x7E));
        AddSample(QStringLiteral("Latin Extended A"), Range(0x100, 0x17F));
        QString greek = QString(QChar(0x37E));
        // The three skipped code points are unassigned in Unicode. 75 positions less 3, plus the
        // 0x37E before them, give 73 characters.
        for (char16_t c = 0x384; c <= 0x3CE; ++c)
            if (c != 0x38B && c != 0x38D && c != 0x3A2) greek += QChar(c);
        AddSample(QStringLiteral("Greek"), greek);
        AddSample(QStringLiteral("Geometric Shapes"), Range(0x25A0, 0x25E6));
        AddSample(QStringLiteral("From Any to Zanily"),
                  QStringLiteral("Any Bloke Can Define Eternity Formally Given a Humongous Identity Juxtaposed with "
                                 "Klutzy  Libations Meritoriously Notarized Openly in Portentous yet Quizzically "
                                 "Rambunctious Stupefying Tantrums Undulating Visually While Xylophones Yammer "
                                 "Zanily."));
        AddSample(QStringLiteral("Lorem Ipsum"), QString::fromUtf16(kLoremIpsum));
    }
    SetItemIndex(0);
}

void TSampleList::RestoreDefaults() {
    Clear();
    AddDefaults(fTarget);
}

// The current texts are written besides the samples because SetCurrentText and SetCurrentTitle can
// make them differ from any sample.
QByteArray TSampleList::Serialize() const {
    TBinarySerializer writer;
    writer.WriteInteger(kStreamVersion);
    writer.WriteInteger(0);
    writer.WriteInteger(Count());
    for (const auto& sample : *this) {
        writer.WriteString(sample->Title());
        writer.WriteString(sample->Text());
    }
    writer.WriteInteger(FItemIndex);
    writer.WriteString(FCurrentText);
    writer.WriteString(FCurrentTitle);
    return writer.GetBytes();
}

void TSampleList::DeSerialize(const QByteArray& aData) {
    try {
        Clear();
        if (aData.isEmpty()) {
            AddDefaults(atCorvessa);
            return;
        }
        TBinaryDeSerializer reader(aData.constData(), aData.size(), false);
        // Set before the version test, because a stream of another version skips the block below
        // and must not leave the old index pointing into an empty list. The current texts are kept
        // in that case.
        FItemIndex = -1;
        if (reader.ReadInteger() == kStreamVersion) {
            // Steps over the reserved integer; without this read the count would be taken from the
            // wrong place.
            reader.ReadInteger();
            const int32_t count = reader.ReadInteger();
            // Each sample takes at least twelve bytes: a count beyond what is there
            // ends in a short read below, before anything large is made.
            for (int32_t i = 0; i < count; ++i) {
                auto sample = std::make_unique<TTextSample>();
                TTextSample* s = sample.get();
                // The list owns the sample before its strings are read; if a read raises, the
                // handler below clears the half-filled sample with the rest.
                Add(std::move(sample));
                s->SetTitle(reader.ReadString());
                s->SetText(reader.ReadString());
            }
            // Stored directly, since the current texts come from the stream and not from the
            // sample at this index.
            FItemIndex = reader.ReadInteger();
            FCurrentText = reader.ReadString();
            FCurrentTitle = reader.ReadString();
        }
        // With three samples an index of 3 becomes -1, while the current texts just read stay.
        if (FItemIndex >= Count()) SetItemIndex(-1);
    } catch (...) {
        RestoreDefaults();
    }
}

} // namespace vellumite
