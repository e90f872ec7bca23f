#pragma once
// TWOFFExporter turns an sfnt font file into the web font formats: WOFF 1.0 (each table
// compressed with zlib on its own) and WOFF2 (all tables compressed together with
// brotli, glyf and loca transformed).
//
// Calling order: construct, LoadTTFFromFile or LoadFromBytes once, then either save or
// both (WOFF before WOFF2 when both are wanted). The file saves build the whole file in memory and write
// it only when it is complete: on any failure no file is written. Abort may be called
// from another thread; the saves then raise EWOFFExportAborted.
//
// WOFF 1.0 as written: the 44-byte header, the directory of 20-byte entries in the
// source font's directory order, then each table's data in the source font's data
// order, zlib-compressed at level 9 unless that is not smaller (then stored as it is),
// each padded with zeros to a multiple of 4. Checksums are the source directory's; the
// version is head's fontRevision; totalSfntSize is the size of the font rebuilt from
// the tables (the loaded file's size for every well-formed file); there is no metadata
// and no private block.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/exceptions.h"
#include "io/simple_sfnt_container.h"
#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

class TFontContainer;
class TOpenTypeImporter;
class TTableHead;
class TTableMaxp;
struct TWOFFHeader;

// Raised without a message when a save notices Abort.
VELLUMITE_DECLARE_EXCEPTION(EWOFFExportAborted, Exception);

class TWOFFExporter : public TObjectEx {
public:
    TWOFFExporter();
    ~TWOFFExporter() override;
    TWOFFExporter(const TWOFFExporter&) = delete;
    TWOFFExporter& operator=(const TWOFFExporter&) = delete;

    // Reads the whole file, imports it into the exporter's own font document (the
    // importer's default settings, not from a project) and loads the same bytes as raw
    // tables. Import errors, "Not a valid TrueTypeFont" and "Stream index out of
    // bounds" pass out unchanged.
    void LoadTTFFromFile(const QString& aFileName);
    // Loads the bytes of a font the OpenType exporter made as raw tables, without
    // importing them into a document. "Not a valid TrueTypeFont" and "Stream index out
    // of bounds" pass out unchanged.
    void LoadFromBytes(const QByteArray& aFont);

    // WOFF 1.0: into a fresh memory stream, then to the file.
    // aShownAs, when given, is the name errors give for the file.
    void SaveWOFFToFileWoff(const QString& aFileName, const QString& aShownAs = QString());
    // WOFF 1.0 from aStream's position (the start of the WOFF data).
    void SaveWOFFToStreamWoff(TStream& aStream);

    // WOFF2: into a fresh memory stream, then to the file. (woff2_writer.cpp)
    void SaveWOFFToFileWoff2(const QString& aFileName, const QString& aShownAs = QString());
    // WOFF2 into aStream, an empty stream at position 0. (woff2_writer.cpp)
    void SaveWOFFToStreamWoff2(TStream& aStream);

    // Asks a save under way (or the next one) to stop with EWOFFExportAborted.
    void Abort() { fAborted = true; }
    bool Aborted() const { return fAborted; }

    // The parsed font and the raw tables of the loaded file. The document and its
    // importer are made when first asked for: LoadFromBytes needs neither, and a
    // program that never loads a file through the importer links neither
    // (woff_exporter_import.cpp).
    TFontContainer& FontContainer() const;
    TOpenTypeImporter& Importer() const;
    TSimpleTrueTypeFont& FontLight() const { return *fFontLight; }

    // Writes zero bytes at the stream's position, which must be its end, until its size
    // is a multiple of aBoundary (0 and 1: nothing).
    static void PadStream(TStream& aStream, uint8_t aBoundary);

private:
    // Raises EWOFFExportAborted when Abort was called.
    void CheckAborted() const;
    // Reads head and maxp of the raw tables through their table classes, and whether
    // loca reads as a loca table of the font (both writers need no more of the font).
    void ReadTables();
    // Makes the document and its importer unless they are there.
    void MakeDocument() const;
    // The head table's fontRevision; "Input font does not contain a (valid) HEAD table"
    // without one.
    TFixedRec HeadFontRevision() const;
    // The file header, written at the save's start position.
    void WriteHeader(TStream& aStream, const TWOFFHeader& aHeader) const;
    // Builds the file in a memory stream with aSave and writes it to aFileName only
    // when aSave returns.
    void SaveThroughMemory(const QString& aFileName, const QString& aShownAs, void (TWOFFExporter::*aSave)(TStream&));

    // The document and the importer that fills it, made together by MakeDocument; the
    // deleter comes with them, so that nothing here refers to their classes.
    struct TImportedFont;
    using TImportedFontDeleter = void (*)(TImportedFont*);

    std::atomic<bool> fAborted = false;
    // The loaded font's sfnt version (the flavor of the files), and its head and maxp
    // tables as read (null when missing or damaged).
    TFixedRec fFlavor;
    std::unique_ptr<TTableHead> fHead;
    std::unique_ptr<TTableMaxp> fMaxp;
    bool fValidLoca = false;
    mutable std::unique_ptr<TImportedFont, TImportedFontDeleter> fImported{nullptr, nullptr};
    std::unique_ptr<TSimpleTrueTypeFont> fFontLight;
    // The target of the save under way (not owned) and its position when it began.
    TStream* fWOFFStream = nullptr;
    int64_t fStreamStartPos = 0;
    // The WOFF 1.0 table directory being built.
    std::unique_ptr<TMemoryStream> fTableStream;

    // --- WOFF2 (woff2_writer.cpp) ---
    // The transformed glyf data.
    std::unique_ptr<TMemoryStream> fTransformGlyf;
};

} // namespace vellumite
