// The stored forms of templates: the single-template XML file, the collection file
// that packs the user's templates, its place in the user's data folder, and the four
// built-in templates that every reading of a collection recreates.

#include <QStringList>
#include <cmath>

#include "generator/font_template.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strtoint.h"
#include "platform/strutils.h"
#include "platform/xml_document.h"

namespace vellumite {

namespace {

// The high 16 bits are the part the reader checks: LoadFromStream accepts any value whose upper
// half is 1. Raising that half makes the present reader skip every record and offer the built-in
// templates alone.
constexpr uint32_t kCollectionVersion = 0x00010000;

// Works character by character into a new string, so the ampersand that begins an entity just
// written is not escaped a second time, as it would be with successive replacements over the whole
// text.
QString EscapeXmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("&quot;"); break;
        case u'&': out += QLatin1String("&amp;"); break;
        case u'\'': out += QLatin1String("&apos;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString BoolText(bool value)
{
    return QString::fromLatin1(value ? "TRUE" : "FALSE");
}

// Quotes the text as it was read. When a collection is being loaded, this wording ends up in the
// message that LoadFromFile keeps for the user.
[[noreturn]] void InvalidInteger(const QString& text)
{
    throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {text}));
}

int32_t ToInteger(const QString& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) InvalidInteger(text);
    return value;
}

// The range masks need 64 bits on the way in: $80000000 is 2147483648, one more than a signed
// 32-bit integer holds. StoreElement then casts the result to uint32_t, which keeps the low 32
// bits.
int64_t ToInteger64(const QString& text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value)) InvalidInteger(text);
    return value;
}

double ToNumber(const QString& text)
{
    bool ok = false;
    const double value = Trim(text).toDouble(&ok);  // QString::toDouble uses the C locale
    if (!ok || !std::isfinite(value))
        throw EConvertError(Format(QStringLiteral("'%s' is not a valid floating point value"), {text}));
    return value;
}

// Any text but TRUE, in whatever letter case, counts as false, including an empty element or "1".
// Unlike the number converters, this one raises nothing.
bool ToBool(const QString& text)
{
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// A grid size outside the limits is pulled to the nearest one instead of making the file
// unreadable. Both limits are themselves allowed values.
int32_t ClampTableSize(int32_t value)
{
    return std::clamp(value, TFontTemplate::MinTableSize, TFontTemplate::MaxTableSize);
}

// Puts the text of one XML element into the field of that name, ignoring letter case. An unknown
// name raises, so a new element written by ToXml needs a branch here or the file cannot be loaded
// again. CellRatioTopHeader goes into a field of its own, because it can be converted only once
// the other ratios are known.
void StoreElement(TFontTemplate& t, const QString& name, const QString& value)
{
    auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Version"))
        t.Version = ToInteger(value);
    else if (is("PageHeader") || is("CellHeader"))
        ;  // first-generation elements, no longer used
    else if (is("CellRatioTopHeader"))
        t.CellRatioTopHeader_Old = ToInteger(value);
    else if (is("Name"))
        t.SetName(value);
    else if (is("Columns"))
        t.TableColumns = ClampTableSize(ToInteger(value));
    else if (is("Rows"))
        t.TableRows = ClampTableSize(ToInteger(value));
    else if (is("Characters"))
        t.Characters->AssignCharactersEx(value);
    else if (is("SignatureCodepoint"))
        t.SignatureCodepoint = ToInteger(value);
    else if (is("SignatureOnFirstPage"))
        t.SignatureOnFirstPage = ToBool(value);
    else if (is("IsSymbol"))
        t.IsSymbol = ToBool(value);
    else if (is("AutoCalcUnicodeRanges"))
        t.AutoCalcUnicodeRanges = ToBool(value);
    else if (is("AutoCalcCodePageRanges"))
        t.AutoCalcCodePageRanges = ToBool(value);
    else if (is("UnicodeRange1"))
        t.ulUnicodeRange1 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("UnicodeRange2"))
        t.ulUnicodeRange2 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("UnicodeRange3"))
        t.ulUnicodeRange3 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("UnicodeRange4"))
        t.ulUnicodeRange4 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("CodePageRange1"))
        t.ulCodePageRange1 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("CodePageRange2"))
        t.ulCodePageRange2 = static_cast<uint32_t>(ToInteger64(value));
    else if (is("SignatureColSpan"))
        t.FSignatureColSpan = ToInteger(value);
    else if (is("PageRatioTopHeader"))
        t.PageRatioTopHeader = ToInteger(value);
    else if (is("PageRatioHeaderBottom"))
        t.PageRatioHeaderBottom = ToInteger(value);
    else if (is("CellCaptionPosition"))
        t.CellCaptionPosition = ToInteger(value);
    else if (is("CellRatioCaption"))
        t.CellRatioCaption = ToNumber(value);
    else if (is("CellRatioHeaderAscender"))
        t.CellRatioHeaderAscender = ToInteger(value);
    else if (is("CellRatioAscenderxHeight"))
        t.CellRatioAscenderxHeight = ToInteger(value);
    else if (is("CellRatioxHeightBaseline"))
        t.CellRatioxHeightBaseline = ToInteger(value);
    else if (is("CellRatioBaselineDescender"))
        t.CellRatioBaselineDescender = ToInteger(value);
    else if (is("CellRatioDescenderBottom"))
        t.CellRatioDescenderBottom = ToInteger(value);
    else
        throw ETemplateException(Format(QStringLiteral("Unknown attribute <%s>."), {name}));
}

// Shifting fixes the byte order whatever the host's own is: 0x00010000 is stored as 00 01 00 00.
// ReadBigEndian32 is the exact inverse.
void WriteBigEndian32(TStream& stream, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    stream.WriteBuffer(bytes, 4);
}

// Missing bytes read as zero; the count of bytes really read is returned.
int64_t ReadBigEndian32(TStream& stream, uint32_t& value)
{
    // Zeroed beforehand so that a short read still gives a defined value: a stream ending after 00
    // 01 yields 0x00010000 and a count of 2. Callers that must tell a stored zero from a missing
    // one have to check the count.
    uint8_t bytes[4] = {0, 0, 0, 0};
    const int64_t got = stream.Read(bytes, 4);
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    return got;
}

} // namespace

// ---------------------------------------------------------------------------
// The template file.

QByteArray TFontTemplate::ToXml()
{
    // Set before the text is built, so a template loaded from a first-generation file is saved in
    // the current form. Were it still marked 1, the next load would recompute the caption band
    // from CellRatioTopHeader, which is not written below, and lose it.
    Version = 2;
    QStringList lines;
    auto add = [&](const QString& pattern, std::initializer_list<TVarRec> args) { lines << Format(pattern, args); };
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines << QStringLiteral("<DATA>");
    add(QStringLiteral("  <%s>"), {QStringLiteral("Template")});
    add(QStringLiteral("      <Version>%d</Version>"), {Version});
    // The name can hold any characters, so it is escaped; a bare ampersand or angle bracket would
    // break the XML.
    add(QStringLiteral("      <Name>%s</Name>"), {EscapeXmlText(FName)});
    add(QStringLiteral("      <Columns>%d</Columns>"), {TableColumns});
    add(QStringLiteral("      <Rows>%d</Rows>"), {TableRows});
    add(QStringLiteral("      <Characters>%s</Characters>"), {Characters->ToStringEx()});
    // The signature elements are left out when there is no signature. On loading, the fields then
    // keep what Clear gave them.
    if (Signature()) {
        // Two hex digits up to 255, at least four above: 94 takes two, 0xF05E four. The leading $
        // marks hexadecimal for ToInteger, which reads this element back.
        if (SignatureCodepoint <= 255)
            add(QStringLiteral("      <SignatureCodepoint>$%.2x</SignatureCodepoint>"), {static_cast<long long>(SignatureCodepoint)});
        else
            add(QStringLiteral("      <SignatureCodepoint>$%.4x</SignatureCodepoint>"), {static_cast<long long>(SignatureCodepoint)});
        add(QStringLiteral("      <SignatureOnFirstPage>%s</SignatureOnFirstPage>"), {BoolText(SignatureOnFirstPage)});
        add(QStringLiteral("      <SignatureColSpan>%d</SignatureColSpan>"), {SignatureColSpan()});
    }
    if (IsSymbol) add(QStringLiteral("      <IsSymbol>%s</IsSymbol>"), {BoolText(true)});
    // The masks are stored only together with the FALSE flag; while they are calculated
    // automatically, neither the flag nor the masks appear in the file.
    if (!AutoCalcUnicodeRanges) {
        add(QStringLiteral("      <AutoCalcUnicodeRanges>%s</AutoCalcUnicodeRanges>"), {BoolText(false)});
        add(QStringLiteral("      <UnicodeRange1>$%.8x</UnicodeRange1>"), {ulUnicodeRange1});
        add(QStringLiteral("      <UnicodeRange2>$%.8x</UnicodeRange2>"), {ulUnicodeRange2});
        add(QStringLiteral("      <UnicodeRange3>$%.8x</UnicodeRange3>"), {ulUnicodeRange3});
        add(QStringLiteral("      <UnicodeRange4>$%.8x</UnicodeRange4>"), {ulUnicodeRange4});
    }
    if (!AutoCalcCodePageRanges) {
        add(QStringLiteral("      <AutoCalcCodePageRanges>%s</AutoCalcCodePageRanges>"), {BoolText(false)});
        add(QStringLiteral("      <CodePageRange1>$%.8x</CodePageRange1>"), {ulCodePageRange1});
        add(QStringLiteral("      <CodePageRange2>$%.8x</CodePageRange2>"), {ulCodePageRange2});
    }
    add(QStringLiteral("      <PageRatioTopHeader>%d</PageRatioTopHeader>"), {PageRatioTopHeader});
    add(QStringLiteral("      <PageRatioHeaderBottom>%d</PageRatioHeaderBottom>"), {PageRatioHeaderBottom});
    add(QStringLiteral("      <CellCaptionPosition>%d</CellCaptionPosition>"), {CellCaptionPosition});
    // Five decimals are kept, so 7.0 is written as 7.00000 and anything finer is rounded away.
    add(QStringLiteral("      <CellRatioCaption>%.5f</CellRatioCaption>"), {CellRatioCaption});
    add(QStringLiteral("      <CellRatioHeaderAscender>%d</CellRatioHeaderAscender>"), {CellRatioHeaderAscender});
    add(QStringLiteral("      <CellRatioAscenderxHeight>%d</CellRatioAscenderxHeight>"), {CellRatioAscenderxHeight});
    add(QStringLiteral("      <CellRatioxHeightBaseline>%d</CellRatioxHeightBaseline>"), {CellRatioxHeightBaseline});
    add(QStringLiteral("      <CellRatioBaselineDescender>%d</CellRatioBaselineDescender>"), {CellRatioBaselineDescender});
    add(QStringLiteral("      <CellRatioDescenderBottom>%d</CellRatioDescenderBottom>"), {CellRatioDescenderBottom});
    add(QStringLiteral("  </%s>"), {QStringLiteral("Template")});
    lines << QStringLiteral("</DATA>");
    QString text;
    for (const QString& line : lines) text += line + QLatin1String("\r\n");
    // The three leading bytes are the UTF-8 byte order mark. They count towards the record length
    // in a collection, since SaveToStream measures the finished array.
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
}

void TFontTemplate::SaveToStream(TStream& StreamData)
{
    StreamData.WriteBuffer(ToXml());
}

// Replaces the whole template: clears it, parses the stream, stores each child element of
// Template, then converts first-generation values. XML without a Data or Template element leaves
// the cleared template and raises nothing. If an element is refused, the fields stored before it
// stay set, so after an exception the object should be dropped or loaded again.
void TFontTemplate::LoadFromStream(TStream& StreamData)
{
    Clear();
    const QByteArray bytes = StreamData.ReadBytes(-1);
    TXmlDocument document;
    document.Parse(bytes);
    // Letter case has to be ignored here: ToXml writes the root as DATA, while the loop below asks
    // for Data.
    auto named = [](const TXmlNode& node, const char* name) {
        return node.IsElement() && node.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    for (const auto& data : document.Nodes()) {
        if (!named(*data, "Data")) continue;
        for (const auto& templ : data->Children) {
            if (!named(*templ, "Template")) continue;
            for (const auto& element : templ->Children) {
                if (!element->IsElement()) continue;
                QString value = element->Text();
                // XML parsers hand over line ends as a single LF, and this restores the CR LF
                // form. It relies on that: a CR LF pair arriving here would gain a second CR.
                value.replace(QLatin1String("\n"), QLatin1String("\r\n"));
                StoreElement(*this, element->Name, value);
            }
        }
    }
    // Tested after the loop, because the sum needs every ratio and the elements may come in any
    // order.
    if (Version == 1) {
        // First-generation files give the caption band as a share of the whole cell.
        const double total = double(CellRatioTotal()) + double(CellRatioTopHeader_Old);
        // With an old header of 10 and a CellRatioTotal of 90, the total is 100 and the caption
        // becomes 10.0 percent. A total of 0 gives 0.0 instead of a division by zero.
        CellRatioCaption = total > 0 ? double(CellRatioTopHeader_Old) / total * 100.0 : 0.0;
        CellCaptionPosition = cpTop;
    }
}

void TFontTemplate::SaveToFile(const QString& Filename)
{
    TFileStream stream(Filename, fmCreate);
    SaveToStream(stream);
}

void TFontTemplate::LoadFromFile(const QString& Filename)
{
    TFileStream stream(Filename, fmOpenRead);
    LoadFromStream(stream);
}

// ---------------------------------------------------------------------------
// The collection file.

void TFontTemplates::SaveToStream(TStream& StreamData) const
{
    // The count stands ahead of the records, so it is taken in a pass of its own. This loop and
    // the writing loop must apply the same ReadOnly test, or the reader would expect more or fewer
    // records than follow. Read-only templates are left out because loading recreates them; saving
    // them too would double them.
    int32_t userCount = 0;
    for (const auto& t : TheTemplates)
        if (!t->ReadOnly) ++userCount;
    WriteBigEndian32(StreamData, kCollectionVersion);
    WriteBigEndian32(StreamData, static_cast<uint32_t>(userCount));
    for (const auto& t : TheTemplates) {
        if (t->ReadOnly) continue;
        // Built before anything of the record is written, since its length in bytes comes first.
        // The length counts UTF-8 bytes, not characters.
        const QByteArray record = t->ToXml();
        WriteBigEndian32(StreamData, static_cast<uint32_t>(record.size()));
        StreamData.WriteBuffer(record);
    }
}

void TFontTemplates::LoadFromStream(TStream& StreamData)
{
    // The built-in templates go in before the header is even read, so they head the list and are
    // present however the reading ends.
    Clear();
    AddBuiltInTemplates();
    uint32_t version = 0, count = 0;
    ReadBigEndian32(StreamData, version);
    ReadBigEndian32(StreamData, count);
    // Only the upper half of the version counts: 0x00010005 passes, 0x00020000 does not. An empty
    // stream reads as zeros and returns here as well, without an error. The signed cast makes a
    // count of 0x80000000 or more negative, so it is treated like zero.
    if ((version >> 16) != 1 || static_cast<int32_t>(count) <= 0) return;
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        uint32_t length = 0;
        if (ReadBigEndian32(StreamData, length) != 4)
            throw EReadError(QStringLiteral("The template collection ends before record %1.").arg(i + 1));
        const int64_t left = StreamData.Size() - StreamData.Position();
        // Checked before copying, so a damaged length cannot ask for more than the stream holds: a
        // length of 1000 with 200 bytes left raises. The cast also refuses zero and lengths of
        // 0x80000000 or more.
        if (static_cast<int32_t>(length) <= 0 || int64_t(length) > left)
            throw EReadError(QStringLiteral("Template record %1 has an invalid length (%2 bytes, %3 left).")
                                 .arg(i + 1).arg(static_cast<int32_t>(length)).arg(left));
        // A template's LoadFromStream reads its stream to the end, so each record gets a stream of
        // its own; given the collection stream, the first template would swallow the records after
        // it. The copy leaves the position at the end, hence the rewind.
        TMemoryStream record;
        record.CopyFrom(StreamData, length);
        record.SetPosition(0);
        auto t = std::make_unique<TFontTemplate>();
        // Taken before the move empties t. Since the template joins the list before it is parsed,
        // a record that fails stays there half filled until the list is cleared, as LoadFromFile
        // does.
        TFontTemplate* raw = t.get();
        Add(std::move(t));
        raw->LoadFromStream(record);
    }
}

// Loading and saving both get their path here, so the folder is asked for before either opens a
// file.
QString TFontTemplates::CollectionFolder()
{
    const QString folder = UserDataFolder() + QLatin1String("/Vellumite");
    ForcePrivateFolder(folder);
    return folder;
}

QString TFontTemplates::CollectionFileName()
{
    return QStringLiteral("templates3.dat");
}

// Only ever a source: LoadFromFile turns to it when the current file does not exist, and
// SaveToFile writes the current name. After the first save the new file takes precedence and this
// one is no longer read.
QString TFontTemplates::OldCollectionFileName()
{
    return QStringLiteral("templates.dat");
}

// Fills the list in every outcome, so the caller has at least the built-in templates: lrLoaded
// after a successful read, lrUnreadable with an explanation in fLastLoadMessage, lrMissing when
// neither file exists.
TTemplatesLoadResult TFontTemplates::LoadFromFile()
{
    fLastLoadMessage.clear();
    const QString folder = CollectionFolder();
    QString path = folder + QLatin1Char('/') + CollectionFileName();
    if (!FileExists(path)) path = folder + QLatin1Char('/') + OldCollectionFileName();
    if (FileExists(path)) {
        try {
            // Declared inside the try block so that it is closed before the handler runs and
            // copies the same file.
            TFileStream stream(path, fmOpenRead);
            LoadFromStream(stream);
            return TTemplatesLoadResult::lrLoaded;
        } catch (const Exception& e) {
            // The unreadable file stays where it is, and a copy is put aside, so the
            // next save of the collection cannot take the user's templates with it.
            QString backup = path + QLatin1String(".bak");
            // Tries .bak, then .bak1, .bak2 and so on up to .bak999, stopping at the first name
            // not in use, so earlier backups are kept.
            for (int i = 1; FileExists(backup) && i < 1000; ++i) backup = path + QStringLiteral(".bak%1").arg(i);
            const bool copied = CopyFileNew(path, backup);
            // The failed read may have added some of the user's templates already; the list starts
            // afresh so that no partial collection is shown.
            Clear();
            AddBuiltInTemplates();
            fLastLoadMessage =
                copied ? Format(QStringLiteral("The template collection \"%s\" could not be read (%s). The file was "
                                               "kept and a copy was saved as \"%s\"; only the built-in templates "
                                               "are available."),
                                {path, e.Message(), backup})
                       : Format(QStringLiteral("The template collection \"%s\" could not be read (%s). The file was "
                                               "kept; only the built-in templates are available."),
                                {path, e.Message()});
            return TTemplatesLoadResult::lrUnreadable;
        }
    }
    Clear();
    AddBuiltInTemplates();
    try {
        // At this point the list holds read-only templates alone, so the new file has a count of
        // 0. The next start finds it and answers lrLoaded.
        SaveToFile();
    } catch (const Exception&) {
        // A collection that cannot be written now is written after the next edit.
    }
    return TTemplatesLoadResult::lrMissing;
}

void TFontTemplates::SaveToFile()
{
    // The collection is encoded in memory first. Opening with fmCreate empties the existing file,
    // so an exception while encoding must come before that, not after.
    TMemoryStream buffer;
    SaveToStream(buffer);
    TFileStream stream(CollectionFolder() + QLatin1Char('/') + CollectionFileName(), fmCreate);
    stream.WriteBuffer(buffer.Bytes());
}

// ---------------------------------------------------------------------------
// The built-in templates.

void TFontTemplates::AddBuiltInTemplates()
{
    // Creates a template, hands it to the list and returns a plain pointer through which the lines
    // below set the remaining fields; the list stays the owner. ReadOnly is what keeps these
    // templates out of SaveToStream, and it is set again after Add so that it holds whatever Add
    // does.
    auto make = [&](const char* name, int32_t cols, int32_t rows, const char* characters) {
        auto t = std::make_unique<TFontTemplate>();
        t->ReadOnly = true;
        t->SetName(QString::fromLatin1(name));
        t->TableColumns = cols;
        t->TableRows = rows;
        t->Characters->AssignCharactersEx(QString::fromLatin1(characters));
        TFontTemplate* raw = t.get();
        Add(std::move(t));
        raw->ReadOnly = true;
        return raw;
    };

    TFontTemplate* t = make(
        "Basic and Extended Characters", 10, 11,
        "$41-$5A,$3F,$21,$25-$26,$61-$7A,$3A-$3B,$2E,$2C,$30-$39,$2B,$2D,$7E,$3D,$B1,$23-$24,$20AC,$A3,$A2,$5B,$5D,"
        "$28-$29,$7B,$7D,$3C,$3E,$5C,$2F,$27,$22,$2A,$2122,$40,$A9,$AE,$5F,$7C,$2022,$A4,$A7,$B0,$B6,$2020-$2021,"
        "$C0-$C5,$0104,$C7,$0106,$0108,$C8-$CB,$0114,$011C,$0124,$CC-$CF,$0134,$0141,$0143,$D1-$D6,$0150,$D8,$015A,"
        "$015C,$0160,$D9-$DC,$016C,$0170,$DD,$0178-$0179,$017B,$017D,$E0-$E5,$0105,$E7,$0107,$0109,$E8-$EB,$0119,"
        "$0192,$011D,$0125,$0131,$EC-$EF,$0135,$0142,$0144,$F1-$F6,$0151,$F8,$015B,$015D,$0161,$F9-$FC,$016D,$0171,"
        "$FD,$FF,$017A,$017C,$017E,$C6,$0152,$D0,$DE-$DF,$E6,$0153,$F0,$FE,$B5,$BF,$A1,$AB,$BB,$AC,$B2");
    // Code point 94 is $5E, which the list above leaves out, so the signature does not share its
    // code with an ordinary character.
    t->SignatureCodepoint = 94;
    t->FSignatureColSpan = 4;
    t->SignatureOnFirstPage = true;
    t->ulUnicodeRange1 = 0x80000007u;
    t->ulUnicodeRange2 = 10;
    t->ulCodePageRange1 = 1;

    // The list mixes decimal numbers with $ hexadecimal ones: 65-90 here is the same range as
    // $41-$5A in the template above. Code 94 is again kept free for the signature.
    t = make("Basic Character Set", 10, 11,
             "65-90,63,33,37,38,97-122,58,59,46,44,48-57,43,45,126,61,177,35,36,$20AC,163,162,91,93,40,41,123,125,60,"
             "62,92,47,39,34,42,$2122,64,169,174,95,124,$2022,$A4,$A7,$B0,$B6,$2020,$2021");
    t->SignatureCodepoint = 94;
    t->FSignatureColSpan = 4;
    t->SignatureOnFirstPage = true;
    t->ulUnicodeRange1 = 0x80000003u;
    t->ulUnicodeRange2 = 10;
    t->ulCodePageRange1 = 1;

    // Eighteen characters for a grid of 2 by 9, so they fill it exactly. They are listed in pairs,
    // a capital followed by its small letter, such as $53 and $73.
    t = make("Signatures", 2, 9, "$53, $73, $49, $69, $47, $67, $4E, $6E, $41, $61, $54, $74, $55, $75, $52, $72, $45, $65");
    t->CellCaptionPosition = cpLeft;
    t->CellRatioCaption = 7.0;
    // Of the five height ratios only two are above zero, 50 and 18.
    t->CellRatioHeaderAscender = 0;
    t->CellRatioAscenderxHeight = 0;
    t->CellRatioxHeightBaseline = 50;
    t->CellRatioBaselineDescender = 18;
    t->CellRatioDescenderBottom = 0;

    // The gap at $F05E is the signature's code point set below. The ranges hold 61 + 32 + 128 =
    // 221 characters; with the three columns of the signature that makes 224, or four grids of 8
    // by 7.
    t = make("Symbol or Dingbat", 8, 7, "$F021-$F05D,$F05F-$F07E,$F080-$F0FF");
    t->SignatureCodepoint = 0xF05E;
    t->FSignatureColSpan = 3;
    t->SignatureOnFirstPage = false;
    t->IsSymbol = true;
    // A symbol template claims no Unicode ranges and sets only the top bit, bit 31, of the first
    // code page mask. These values belong with IsSymbol and should change together with it.
    t->ulUnicodeRange1 = 0;
    t->ulUnicodeRange2 = 0;
    t->ulCodePageRange1 = 0x80000000u;
}

} // namespace vellumite
