#pragma once
// Picture files: decoding pages from outside into 32-bit bitmaps, frame by frame for
// multi-page files, and encoding bitmaps as BMP, GIF, JPEG and PNG. Every decoder
// checks the picture's size against TBitmap32's limits before decoding a pixel;
// damaged files raise EInvalidGraphic, never crash.

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/bitmap32.h"

namespace vellumite {

// Decodes the first picture of a file of any known format into the bitmap, with
// transparent parts laid on white. Raises EInvalidGraphic ("Invalid image" and the
// decoder's reason, or the size limit's text).
void LoadBitmapFromFile(const QString& fileName, TBitmap32& bitmap);
// The same for bytes in memory.
void LoadBitmapFromBytes(const QByteArray& bytes, TBitmap32& bitmap);

// The frames of a multi-page picture file (TIFF), decoded one at a time.
class TWICImageEx {
public:
    TWICImageEx();
    virtual ~TWICImageEx();
    TWICImageEx(const TWICImageEx&) = delete;
    TWICImageEx& operator=(const TWICImageEx&) = delete;

    // True when multi-page pictures can be decoded here (the TIFF codec is present).
    bool IsSupported() const;
    // Opens the file and counts its frames; raises EInvalidGraphic "Invalid image".
    void LoadFromFile(const QString& aFileName);
    uint32_t FrameCount() const { return fFrameCount; }
    // Decodes frame aIndex (from 0) into aBitmap, transparent parts on white.
    void GetFrame(TBitmap32& aBitmap, int32_t aIndex);

private:
    struct TDecoder;
    std::unique_ptr<TDecoder> fDecoder;
    uint32_t fFrameCount = 0;
};

// Encoders; the bitmap is written without alpha (24-bit colour).
// format: "bmp", "jpeg" or "png"; quality applies to JPEG (0..100, -1 the codec's own).
QByteArray EncodeBitmap(const TBitmap32& bitmap, const char* format, int quality = -1);
// A GIF with one frame, colours reduced to at most 256 by quantisation, and a comment
// extension holding `comment` attached to the frame.
QByteArray EncodeGif(const TBitmap32& bitmap, const QByteArray& comment);

} // namespace vellumite
