/*
 * Drives SANE for two jobs, listing the devices and scanning one page, each inside a TSaneSession
 * of its own. ScanPage opens the device, sets the resolution, starts the scan, asks for the page's
 * parameters, collects the raw bytes and only then converts them to pixels. Cleanup rests on
 * destructors: whether by return or exception, leaving ScanPage cancels a started scan, closes the
 * device and ends SANE, in that order.
 */
#include "platform/scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

namespace {

// SANE is started for each piece of work and ended after it, so that a device
// plugged in meanwhile is seen and nothing stays open between scans.
class TSaneSession {
public:
    TSaneSession() {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD)
            throw Exception(QStringLiteral("The scanner service (SANE) could not be started: %1")
                                .arg(QString::fromLocal8Bit(sane_strstatus(status))));
    }
    ~TSaneSession() { sane_exit(); }
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;
};

// Owns one open handle. If opening fails the constructor throws, so the destructor does not run
// and no unopened handle is closed.
class TSaneDevice {
public:
    explicit TSaneDevice(const QString& aName) {
        const SANE_Status status = sane_open(aName.toLocal8Bit().constData(), &fHandle);
        if (status != SANE_STATUS_GOOD) Fail(QStringLiteral("The scanner %1 could not be opened").arg(aName), status);
    }
    ~TSaneDevice() {
        // fStarted is set by ScanPage once sane_start succeeds; from then on the scan has to be
        // ended with sane_cancel, also after the last byte was read.
        if (fStarted) sane_cancel(fHandle);
        sane_close(fHandle);
    }
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;
    SANE_Handle Handle() const { return fHandle; }
    bool fStarted = false;

    [[noreturn]] static void Fail(const QString& aWhat, SANE_Status aStatus) {
        throw Exception(aWhat + QStringLiteral(": ") + QString::fromLocal8Bit(sane_strstatus(aStatus)) +
                        QLatin1Char('.'));
    }

private:
    SANE_Handle fHandle = nullptr;
};

QString Text(const char* aText) { return aText ? QString::fromLocal8Bit(aText).trimmed() : QString(); }

// One sample of a line at column x and channel c, as 8 bits.
uint8_t Sample(const uint8_t* aLine, const SANE_Parameters& aP, int aX, int aChannels, int aC) {
    // For a grey line of 1 bit a pixel, x = 10 gives index 10: byte 1, shifted right by 5, as the
    // leftmost pixel is the highest bit.
    const int index = aX * aChannels + aC;
    switch (aP.depth) {
    case 1: return (aLine[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;  // 1 is black
    case 16: return aLine[index * 2 + 1];                                 // little-endian high byte
    default: return aLine[index];
    }
}

// Asks the device for the resolution (or the nearest it offers); a device without the
// option scans at its own.
void SetResolution(SANE_Handle aHandle, int aDpi) {
    const SANE_Option_Descriptor* option = nullptr;
    // Option 0 holds the number of options, so the search starts at 1. A null descriptor marks the
    // end.
    SANE_Int index = 1;
    for (; (option = sane_get_option_descriptor(aHandle, index)) != nullptr; ++index)
        if (option->name && qstrcmp(option->name, SANE_NAME_SCAN_RESOLUTION) == 0) break;
    // The size check matters because the device is handed the address of a single SANE_Word below.
    if (!option || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_ACTIVE(option->cap) ||
        !SANE_OPTION_IS_SETTABLE(option->cap) || option->size < SANE_Int(sizeof(SANE_Word)))
        return;
    const bool fixed = option->type == SANE_TYPE_FIXED;
    // Fixed-point options count in 1/65536, so 300 dpi becomes 19660800. The constraint's limits
    // and list are in the same unit, so the comparisons below need no conversion.
    SANE_Word wanted = fixed ? SANE_FIX(aDpi) : SANE_Word(aDpi);
    if (option->constraint_type == SANE_CONSTRAINT_RANGE && option->constraint.range) {
        wanted = std::clamp(wanted, option->constraint.range->min, option->constraint.range->max);
    } else if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST && option->constraint.word_list &&
               option->constraint.word_list[0] > 0) {
        const SANE_Word* list = option->constraint.word_list;
        // Element 0 is the count and the values start at 1. For 75, 150, 200 and 600 with 300
        // wanted, 200 wins with a distance of 100. On a tie the earlier entry stays, since only a
        // smaller distance replaces it.
        SANE_Word best = list[1];
        for (SANE_Int i = 1; i <= list[0]; ++i)
            if (std::abs(int64_t(list[i]) - wanted) < std::abs(int64_t(best) - wanted)) best = list[i];
        wanted = best;
    }
    // A value the device turns down leaves its own resolution.
    sane_control_option(aHandle, index, SANE_ACTION_SET_VALUE, &wanted, nullptr);
}

} // namespace

QString TScannerDevice::Caption() const {
    // Trimming removes the joining space when the vendor or the model is missing; with both
    // missing, the SANE name stands in.
    QString caption = (Vendor + QLatin1Char(' ') + Model).trimmed();
    if (caption.isEmpty()) caption = Name;
    if (!Type.isEmpty()) caption += QStringLiteral(" (") + Type + QLatin1Char(')');
    return caption;
}

QList<TScannerDevice> ScannerDevices() {
    TSaneSession session;
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_TRUE);
    if (status != SANE_STATUS_GOOD) TSaneDevice::Fail(QStringLiteral("The scanners could not be listed"), status);
    QList<TScannerDevice> devices;
    // The list ends with a null pointer and belongs to SANE, so the strings are copied into
    // QStrings before the session ends.
    for (int i = 0; list && list[i]; ++i)
        devices.append({Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    return devices;
}

bool ScanPage(const QString& aDeviceName, TBitmap32& aBitmap, const std::function<bool()>& aStopped,
              const std::function<void(int aPercent)>& aProgress) {
    TSaneSession session;
    // Declared after the session so that it is destroyed first: the handle must be closed before
    // sane_exit.
    TSaneDevice device(aDeviceName);
    // Templates are read best from 300 dpi scans.
    SetResolution(device.Handle(), 300);
    SANE_Status status = sane_start(device.Handle());
    if (status == SANE_STATUS_CANCELLED) return false;
    if (status != SANE_STATUS_GOOD) TSaneDevice::Fail(QStringLiteral("The scan could not be started"), status);
    device.fStarted = true;
    // Asked only after sane_start, since until then SANE gives no more than an estimate of the
    // page's parameters.
    SANE_Parameters p{};
    status = sane_get_parameters(device.Handle(), &p);
    if (status != SANE_STATUS_GOOD) TSaneDevice::Fail(QStringLiteral("The scanner did not describe the page"), status);
    // Stays 0 for the formats that send red, green and blue as separate frames, which are refused
    // below.
    int channels = 0;
    if (p.format == SANE_FRAME_GRAY) channels = 1;
    else if (p.format == SANE_FRAME_RGB) channels = 3;
    if (channels == 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.pixels_per_line <= 0 ||
        p.bytes_per_line <= 0)
        throw Exception(QStringLiteral("The scanner sends its page in a form this program cannot read (format %1, "
                                       "%2 bits). Choose the colour or grey mode in the scanner's settings.")
                            .arg(int(p.format))
                            .arg(p.depth));
    // Bytes the pixels of a line take, rounded up: 2550 grey pixels of 1 bit need 319. A device
    // may pad its lines beyond that, but a shorter line would make Sample read past it.
    const int64_t needed = (int64_t(p.pixels_per_line) * channels * p.depth + 7) / 8;
    if (needed > p.bytes_per_line)
        throw Exception(QStringLiteral("The scanner describes its lines inconsistently."));
    // The page's size is checked before anything is stored; an unknown length grows
    // only up to the bitmap's limits.
    TBitmap32::CheckSize(p.pixels_per_line, std::max<SANE_Int>(p.lines, 1));
    // Both limits hold at once: the longest side allowed, and the rows that fit the pixel limit at
    // this width.
    const int64_t maxLines = std::min<int64_t>(TBitmap32::MaxSide, TBitmap32::MaxPixels / p.pixels_per_line);

    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        // An empty aStopped means the scan cannot be stopped by the caller. A stop returns before
        // aBitmap is touched.
        if (aStopped && aStopped()) return false;
        SANE_Int length = 0;
        status = sane_read(device.Handle(), chunk.data(), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF) break;
        if (status == SANE_STATUS_CANCELLED) return false;
        if (status != SANE_STATUS_GOOD) TSaneDevice::Fail(QStringLiteral("The scan failed"), status);
        // A negative length counts as nothing read; it would otherwise turn the range around.
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::max<SANE_Int>(length, 0));
        // Checked after each chunk, so a device that goes on sending without end is cut off soon
        // after the limit, whatever length it announced.
        if (int64_t(bytes.size()) / p.bytes_per_line > maxLines)
            throw Exception(QStringLiteral("The scanned page is larger than this program can hold."));
        // An unknown length comes as a value not above 0, which must not reach the division. The
        // cap at 100 covers a device that sends more than it announced.
        if (aProgress && p.lines > 0)
            aProgress(int(std::min<int64_t>(100, int64_t(bytes.size()) * 100 / (int64_t(p.bytes_per_line) * p.lines))));
    }
    // The page's length is taken from what arrived, not from p.lines. An unfinished last line is
    // dropped: 2500 bytes at 1000 a line give 2 lines.
    const int lines = int(int64_t(bytes.size()) / p.bytes_per_line);
    if (lines <= 0) throw Exception(QStringLiteral("The scanner sent an empty page."));
    aBitmap.SetSize(p.pixels_per_line, lines);
    for (int y = 0; y < lines; ++y) {
        // Steps by the device's line length, not by the bytes the pixels need, so padding at a
        // line's end is skipped.
        const uint8_t* line = bytes.data() + size_t(y) * size_t(p.bytes_per_line);
        TColor32* out = aBitmap.ScanLine(y);
        for (int x = 0; x < p.pixels_per_line; ++x) {
            if (channels == 1) {
                const uint8_t g = Sample(line, p, x, 1, 0);
                out[x] = Color32(g, g, g);
            } else {
                out[x] = Color32(Sample(line, p, x, 3, 0), Sample(line, p, x, 3, 1), Sample(line, p, x, 3, 2));
            }
        }
    }
    return true;
}

} // namespace vellumite
