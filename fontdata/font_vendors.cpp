/*
 * Builds the vendor list from text lines, lays a fixed table over it and sorts the result by ID.
 * The rows of both sources go in through AddVendor, which pads the ID to four characters and
 * overwrites the name of an ID already listed, so the later of two rows with the same ID gives the
 * name. Lookups walk the list and compare the padded form exactly.
 */
#include "fontdata/font_vendors.h"

#include <algorithm>

#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

TFontVendors* GlobalFontVendors = nullptr;

namespace {

struct TBuiltInVendor {
    const char* id;
    const char* name;
};

// Font makers and font tools the program knows whatever the file says.
const TBuiltInVendor kBuiltInVendors[] = {
    {"AIM ", "Association for Insight Meditation"},
    {"OSTR", "Ostrel-Hub Type Design"},
    {"DTPS", "DTP-Software / Made with Type-Designer"},
    {"QZ  ", "Ostrel-Hub / Made with Tessaline"},
    {"PFED", "FontForge / Made with  FontForge"},
    {"PYRS", "Fontlab Ltd. / Made with FontLab"},
    {"SFT ", "Softy / Made with Softy"},
    {"PNMW", "Penmarrow / Made with Penmarrow"},
};

// Also cuts longer text: "QZ" becomes "QZ  " and "ABCDE" becomes "ABCD".
QString PadId(const QString& id) { return (id + QStringLiteral("    ")).left(4); }

} // namespace

void TFontVendors::LoadFromFile(const QString& Filename) {
    TFileStream file(Filename, fmOpenRead | fmShareDenyNone);
    LoadFromStream(file);
}

void TFontVendors::LoadFromStream(TStream& aStream) {
    Clear();
    for (const QString& raw : ReadTextLines(aStream, TTextDefaultEncoding::Utf8)) {
        const QString line = Trim(raw);
        if (line.startsWith(u';')) continue;
        // A tab goes before a blank as separator, so an ID that ends in blanks can stand before
        // it; a line with neither is skipped.
        qsizetype separator = line.indexOf(u'\t');
        if (separator < 0) separator = line.indexOf(u' ');
        if (separator < 0) continue;
        const QString id = Trim(PadId(line.left(separator)));
        QString name = line.mid(separator + 1).left(255);
        const qsizetype amp = name.indexOf(QStringLiteral("&amp;"));
        if (amp >= 0) name.replace(amp, 5, QStringLiteral("&"));
        AddVendor(id, Trim(name));
    }
    // Added after the rows of the stream, so a built-in name replaces the one read for the same
    // ID.
    for (const TBuiltInVendor& v : kBuiltInVendors)
        AddVendor(QString::fromLatin1(v.id), QString::fromUtf8(v.name));
    // Case is ignored for the order only: "abcd" and "ABCD" stay two rows, in the order they were
    // added.
    std::stable_sort(TheFontVendorList.begin(), TheFontVendorList.end(), [](const auto& a, const auto& b) {
        return a->Id.compare(b->Id, Qt::CaseInsensitive) < 0;
    });
}

int TFontVendors::IndexOf(const QString& Id) const {
    for (size_t i = 0; i < TheFontVendorList.size(); ++i)
        if (TheFontVendorList[i]->Id == Id) return static_cast<int>(i);
    return -1;
}

// The ID must come padded: "SFT " finds its row, "SFT" gives an empty string.
QString TFontVendors::GetVendor(const QString& Id) const {
    const int i = IndexOf(Id);
    return i < 0 ? QString() : TheFontVendorList[static_cast<size_t>(i)]->Name;
}

void TFontVendors::AddVendor(const QString& Id, const QString& Name) {
    if (Trim(Id).isEmpty()) return;
    const QString id = PadId(Id);
    const int i = IndexOf(id);
    if (i >= 0) {
        TheFontVendorList[static_cast<size_t>(i)]->Name = Name;
        return;
    }
    auto vendor = std::make_unique<TFontVendor>();
    vendor->Id = id;
    vendor->Name = Name;
    TheFontVendorList.push_back(std::move(vendor));
}

} // namespace vellumite
