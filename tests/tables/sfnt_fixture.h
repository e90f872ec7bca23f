/*
 * Takes a font apart into a map from tag to bytes, and lays such a map out again as a complete
 * file with a new directory, offsets and checksums. A test reads a font, replaces entries in the
 * map, writes it and hands the bytes to an outside program through a temporary file. The
 * big-endian helpers underlie both directions and do not check bounds, so callers must know that
 * the bytes exist.
 */
#pragma once
// Test helpers: a font file split into its tables and joined again, the real fonts
// the tests read, and the peers that judge our bytes (fontTools and OTS).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

#include "support/python_reference.h"

namespace vellumite::sfnt {

inline uint32_t BE32(const QByteArray& b, int at)
{
    // Each byte goes through uint8_t first, because a signed char of 0x80 or more would be
    // sign-extended and fill the higher bits with ones.
    return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}
inline uint16_t BE16(const QByteArray& b, int at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}
inline QByteArray Bytes32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}
// Only the low 16 bits are kept; anything above them is dropped silently.
inline QByteArray Bytes16(uint32_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v >> 8);
    b[1] = static_cast<char>(v);
    return b;
}

struct TFontFile {
    uint32_t SfntVersion = 0x00010000;
    QMap<QByteArray, QByteArray> Tables;  // sorted by tag, as the directory is
};

// Returns false when the file cannot be opened, is shorter than its directory or has a table that
// reaches past the end. Tables read before the failure stay in aFont, so its contents count only
// after true.
inline bool ReadFontFile(const QString& aPath, TFontFile& aFont)
{
    QFile f(aPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = f.readAll();
    if (b.size() < 12) return false;
    aFont.SfntVersion = BE32(b, 0);
    const int count = BE16(b, 4);
    if (12 + 16 * count > b.size()) return false;
    for (int i = 0; i < count; ++i) {
        const int rec = 12 + 16 * i;
        const uint32_t offset = BE32(b, rec + 8), length = BE32(b, rec + 12);
        // Subtracting avoids a sum that could wrap: with 1000 bytes, offset 900 and length
        // 0xFFFFFFF0 would add up to 884 and seem to fit, while the length is plainly larger than
        // the 100 bytes left. The offset test must come first to keep the subtraction from going
        // below zero.
        if (offset > static_cast<uint32_t>(b.size()) || length > static_cast<uint32_t>(b.size()) - offset) return false;
        aFont.Tables.insert(b.mid(rec, 4), b.mid(static_cast<int>(offset), static_cast<int>(length)));
    }
    return true;
}

inline uint32_t Checksum(const QByteArray& aData)
{
    QByteArray padded = aData;
    while (padded.size() % 4) padded.append('\0');
    uint32_t sum = 0;
    // The sum is meant to wrap modulo 2^32. The five bytes 00 00 00 01 02 are padded to eight and
    // give 1 + 0x02000000 = 0x02000001.
    for (int i = 0; i < padded.size(); i += 4) sum += BE32(padded, i);
    return sum;
}

// A font file of the tables, with checksums and head's checkSumAdjustment.
inline QByteArray WriteFontFile(const TFontFile& aFont)
{
    const int count = static_cast<int>(aFont.Tables.size());
    int power = 1, log2 = 0;
    // Finds the largest power of two not above count for the search fields of the header. For 20
    // tables it is 16 with log2 4, so the fields are 256, 4 and 320 - 256 = 64.
    while (power * 2 <= count) { power *= 2; ++log2; }
    QByteArray out = Bytes32(aFont.SfntVersion) + Bytes16(count) + Bytes16(16 * power) + Bytes16(log2) +
                     Bytes16(16 * count - 16 * power);
    QByteArray data;
    int offset = 12 + 16 * count;
    int headOffset = -1;
    for (auto it = aFont.Tables.begin(); it != aFont.Tables.end(); ++it) {
        QByteArray table = it.value();
        // The checksum of head is defined with its adjustment field at zero, so the field is
        // cleared before the directory record is made.
        if (it.key() == "head" && table.size() >= 12) {
            table.replace(8, 4, QByteArray(4, '\0'));
            headOffset = offset + static_cast<int>(data.size());
        }
        // The record holds the unpadded length, while data is padded after each table so that the
        // next offset is a multiple of 4.
        out += it.key() + Bytes32(Checksum(table)) + Bytes32(offset + data.size()) + Bytes32(table.size());
        data += table;
        while (data.size() % 4) data.append('\0');
    }
    out += data;
    // This has to be the last step, since it sums the whole file with the field still zero.
    // Afterwards the file as a whole adds up to 0xB1B0AFBA.
    if (headOffset >= 0) out.replace(headOffset + 8, 4, Bytes32(0xB1B0AFBAu - Checksum(out)));
    return out;
}

// The first of the candidate paths that exists; empty when none does.
inline QString FontPath(const QStringList& aCandidates)
{
    for (const QString& p : aCandidates)
        if (QFile::exists(p)) return p;
    return QString();
}

inline QString DejaVuSans() { return FontPath({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}); }
inline QString LiberationSans()
{
    return FontPath({"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"});
}
inline QString NimbusSans() { return FontPath({"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}); }
inline QString NotoSans() { return FontPath({"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}); }

inline bool SaveFile(const QString& aPath, const QByteArray& aBytes)
{
    QFile f(aPath);
    // A short write counts as failure. The file is closed on return, so a program started
    // afterwards sees all of it.
    return f.open(QIODevice::WriteOnly) && f.write(aBytes) == aBytes.size();
}

// Runs OTS on the font; answers its verdict and leaves its messages in aOutput.
inline bool OtsAccepts(const QByteArray& aFont, QString& aOutput)
{
    // The directory and both files are deleted when this goes out of scope, so it must live until
    // the process has ended.
    QTemporaryDir dir;
    const QString in = dir.filePath("in.ttf");
    if (!SaveFile(in, aFont)) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("ots-sanitize", {in, dir.filePath("out.ttf")});
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        aOutput = "ots-sanitize did not run";
        return false;
    }
    aOutput = QString::fromUtf8(p.readAll());
    // The exit code means something only after a normal exit, so a crash counts as a rejection.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a Python program with the font's path as `path`; answers what it prints.
inline bool FontTools(const QByteArray& aFont, const QString& aProgram, QString& aOutput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("font.ttf");
    if (!SaveFile(path, aFont)) return false;
    // The assignment goes in front of the program, which can therefore use path from its first
    // line.
    return RunPython(QStringLiteral("path = %1\n").arg("'" + path + "'") + aProgram, aOutput);
}

} // namespace vellumite::sfnt
