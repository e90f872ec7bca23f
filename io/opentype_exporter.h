#pragma once
// Writes a font document as OpenType font files, or as one font into a stream.
//
// Every export works on a private deep copy of the document it is given, which is
// never changed: the copy is prepared for the chosen output (target master, outline
// kind, components, contours, colour, glyph selection, naming), turned into table
// objects and written as an SFNT font (offset table, directory in tag order, table
// data in the preferred order, each table padded to four bytes, checksums and head's
// checkSumAdjustment). A file export can then run the auto-hinter over the written
// file and convert the result into web fonts.
//
// The exporter shows no user interface: it may run on a worker thread. A target file
// it leaves alone because it is an installed font file is reported through
// OnInstalledFileRefused.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "font/font_container.h"
#include "foundation/exceptions.h"
#include "foundation/update_scope.h"
#include "platform/streams.h"
#include "tables/export_options.h"
#include "tables/font_tables.h"

namespace vellumite {

class TBaseLayer;
class TFontMaster;
class TTableCFF;
class TTableCOLR;
class TTableCPAL;
class TTableCmap;
class TTableGDEF;
class TTableGPOS;
class TTableGSUB;
class TTableGasp;
class TTableGlyf;
class TTableHead;
class TTableHhea;
class TTableHmtx;
class TTableLoca;
class TTableMaxp;
class TTableMeta;
class TTableName;
class TTableOS_2;
class TTablePost;
class TTableSVG;
class TTableVhea;
class TTableVmtx;

// Raised, with an empty message, by the abort check of an export.
class ETTFExportAborted : public Exception {
public:
    ETTFExportAborted() : Exception(QString()) {}
};

// What the hinting step hands to the auto-hinter: the unhinted file, the file to
// write, the mode, and how to report progress (0..100) and ask for an abort.
struct TAutoHintRequest {
    QString InputFileName;
    QString OutputFileName;
    bool SymbolMode = true;
    std::function<void(int32_t aProgress)> OnProgress;
    // True once the export has been aborted: the hinter then ends its child and returns.
    std::function<bool()> Aborted;
};
// The hinter's exit code (0 is success) and its message.
struct TAutoHintResult {
    uint32_t ExitCode = 0xFFFFFFFFu;
    QString Message;
};
using TAutoHintStep = std::function<TAutoHintResult(const TAutoHintRequest& aRequest)>;

// Copies the glyph records into glyf, record i being the bytes of aRecords from the end
// of record i - 1 (0 for the first) to aEnds[i], and gives loca each record's offset and
// the final size. Records are padded to even length when the padded glyf stays below
// 0x20000 bytes (so that short offsets can do); a glyf without bytes gets one zero byte.
void WriteGlyphRecords(const TMemoryStream& aRecords, const std::vector<int64_t>& aEnds, TTableGlyf& aGlyf,
                       TTableLoca& aLoca);

class TOpenTypeExporter : public TObjectEx {
public:
    // aFontContainer: the source document, never changed; aOptions: read, and its
    // ExportVar, ExportAsCFF and IncludeHinting normalised; aLayer: the location a
    // single-instance export writes. None is owned.
    TOpenTypeExporter(TFontContainer* aFontContainer, TAbstractTTFExportOptions* aOptions, TBaseLayer* aLayer);
    ~TOpenTypeExporter() override;
    TOpenTypeExporter(const TOpenTypeExporter&) = delete;
    TOpenTypeExporter& operator=(const TOpenTypeExporter&) = delete;

    // One font file (for a web destination its WOFF and WOFF2 files, named after
    // aFilename with the extension changed) at aFilename.
    void ExportToFile(const QString& aFilename);
    // One file per variable-font definition, master or included named instance, named
    // by the exporter, into aFolder.
    void ExportToFolder(const QString& aFolder);
    // One font from aStream's position; no hinting, no web conversion.
    void ExportToStream(TStream& aStream);
    // The export stops with ETTFExportAborted at its next check; so does every later
    // export of this object. Safe from another thread.
    void Abort() { fAborted = true; }
    // IncludeHinting asked for the hinter and its last run ended with a non-zero code.
    bool DidHintingFail() const;

    bool Aborted() const { return fAborted; }
    const QString& HintErrorMsg() const { return fHintMessage; }
    uint32_t HintExitCode() const { return fHintExitCode; }
    const TOnExtendedProgress& OnProgress() const { return fOnProgress; }
    void SetOnProgress(TOnExtendedProgress aValue) { fOnProgress = std::move(aValue); }
    // The working document of the last export.
    TFontContainer& FontContainer() const { return *fFontContainer; }
    TFontTables& FontTables() const { return *fFontTables; }
    // The tags of the features written to GSUB and GPOS, each once, sorted.
    const QStringList& FeatureTags() const { return fFeatureTags; }
    // The files written by the last export operation, in order.
    const QStringList& WrittenFiles() const { return fWrittenFiles; }
    // Errors name aFileName (with the extension of the file written) instead of the file
    // being written: for a caller that writes into a staging place and then moves the
    // font to where the user asked.
    void SetShownFileName(const QString& aFileName) { fShownFileName = aFileName; }
    // The tags of the document's raw tables that the last font written left out: tables
    // that count glyphs by index, when the export moved or removed glyphs.
    const QStringList& DroppedTables() const { return fDroppedTables; }
    // Whether a table of this tag names glyphs by their index (and so cannot be carried
    // unchanged into a font whose glyphs moved).
    static bool CountsGlyphsByIndex(const TTag& aTag);

    // --- what the exporter asks of its surroundings ---
    // Whether a file is an installed font file (the rename-existing policy leaves such a
    // file alone); fontconfig's answer unless set. An empty function: none is.
    void SetIsFontFileInstalled(std::function<bool(const QString&)> aValue)
    {
        fIsFontFileInstalled = std::move(aValue);
        fIsFontFileInstalledSet = true;
    }
    // Told about a target file left alone because it is installed, with the message for
    // the user; the export goes on.
    using TInstalledFileRefused = std::function<void(const QString& aFileName, const QString& aMessage)>;
    void SetOnInstalledFileRefused(TInstalledFileRefused aValue) { fOnInstalledFileRefused = std::move(aValue); }
    // The auto-hinter run by a file export whose IncludeHinting is tsvAlways. Without
    // one, hinting fails with a message and the unhinted file is kept.
    void SetAutoHintStep(TAutoHintStep aValue) { fAutoHintStep = std::move(aValue); }

    // --- the tables of the last export (nullptr when it has none of the tag) ---
    TTableOS_2* FontTableOS_2() const;
    TTableCFF* FontTableCFF() const;
    TTableCOLR* FontTableCOLR() const;
    TTableCPAL* FontTableCPAL() const;
    TTableGSUB* FontTableGSUB() const;
    TTableGPOS* FontTableGPOS() const;
    TTableGDEF* FontTableGDEF() const;
    TFontTable* FontTableCvt() const;
    TFontTable* FontTableFpgm() const;
    TFontTable* FontTablePrep() const;
    TTableGasp* FontTableGasp() const;
    TTableGlyf* FontTableGlyf() const;
    TTableHead* FontTableHead() const;
    TTableHhea* FontTableHhea() const;
    TTableHmtx* FontTableHmtx() const;
    TTableLoca* FontTableLoca() const;
    TTableMaxp* FontTableMaxp() const;
    TTableMeta* FontTableMeta() const;
    TTableName* FontTableName() const;
    TTablePost* FontTablePost() const;
    TTableSVG* FontTableSVG() const;
    TTableVhea* FontTableVhea() const;
    TTableVmtx* FontTableVmtx() const;
    TTableCmap* FontTableCmap() const;
    TFontTable* FontTableAvar() const;
    TFontTable* FontTableFvar() const;
    TFontTable* FontTableGvar() const;
    TFontTable* FontTableHVAR() const;
    TFontTable* FontTableMVAR() const;
    TFontTable* FontTableSTAT() const;
    TFontTable* FontTableKern() const;

    // The message for a target file left alone because it is installed.
    static QString InstalledFileMessage(const QString& aFileName);

private:
    // Runs aCall inside an update bracket of aFont, closed also when aCall raises.
    template <typename F>
    static void InUpdate(TFontContainer& aFont, F&& aCall)
    {
        const TUpdateScope update(aFont, false);
        aCall();
    }

    // --- preparing the working document ---
    // The per-call state of an export operation and its variable-font definitions.
    void StartOperation();
    void NormalizeOptions();
    void PrepareVariableFonts();
    void CopyDocument();
    void PrepareSingleInstance();
    void PrepareVariableFont(int32_t aIndex);
    void PrepareForExport();
    void SelectGlyphs();
    bool IsIncluded(const TGlyphContainer& aGlyph) const;
    void ForceNotdef();
    // The glyph at each index of the working document, to tell whether an export moved
    // glyphs (raw tables that count glyphs by index then no longer fit).
    std::vector<const TGlyphContainer*> GlyphIdentities() const;

    // --- files ---
    void WriteFontFile(const QString& aFilename);
    QString GeneratedFileName(const QString& aFolder) const;
    // Whether to write aFileName; may change it.
    bool ExistingFilePolicy(QString& aFileName);
    // The name errors give for the file aWritten.
    QString ShownFileName(const QString& aWritten) const;
    void SaveToFile(const QString& aFilename);
    // The font file's bytes, hinted when asked (through temporary files, gone on
    // return); aFilename is the target, beside which a file goes when there is no
    // temporary folder.
    QByteArray FontFileBytes(const QString& aFilename);
    // Whether the auto-hinter is to hint the font.
    bool HintingAsked() const;
    // When hinting is asked, the file that holds aFont hinted (aFont is deleted then,
    // unless it is aKeep); otherwise, or when the hinter fails, aFont.
    QString HintedFile(const QString& aFont, const QString& aKeep);
    // From the unhinted file into the hinted one; whether it succeeded.
    bool AddHinting(const QString& aInputFileName, const QString& aOutputFileName);
    void WriteWebFonts(const QString& aFilename);

    // --- tables (opentype_export_tables.cpp) ---
    void SaveToStream(TStream& aStream);
    void BuildTables();
    void BuildGlyphData();
    void BuildCmap();
    void BuildHeaderTables();
    void BuildSecondStage();
    void BuildNames();
    void NameFeatureParams();
    void BuildLayoutTables();
    // The name, STAT and variation tables of the design space; static exports are made
    // static first.
    void BuildVariationTables();
    void SettleLayoutTables();
    void ApplyColorRule();
    // A COLR the document carries as bytes is written: the colour format asks for COLR and
    // no glyph moved.
    bool WritesCarriedCOLR() const;
    void CopyRawTables();
    void ApplyStyleBits();
    template <class T> T* AddTable(std::unique_ptr<T> aTable);

    // --- writing (sfnt_writing.cpp) ---
    void WriteOffsetTable();
    void SetTableOrder();
    void WriteTables();
    void WriteTable(TFontTable& aTable, int32_t aDirectoryIndex);
    void WriteChecksumAdjustment();

    // --- progress and abort ---
    void CheckAbort() const;
    void DoProgress(const QString& aActivity, int32_t aPercentage, bool aForced = true);
    void DoProgress(int32_t aPercentage);
    void DoProgressRange(int32_t aFrom, int32_t aTo, int32_t aFraction);

    TFontContainer* fFontContainerOrg;
    std::unique_ptr<TFontContainer> fFontContainer;
    std::unique_ptr<TVFVariableFonts> fVariableFonts;
    TCalculatedProperties fCalculatedProperties;
    TAbstractTTFExportOptions* fOptions;
    std::unique_ptr<TBaseLayerInstance> fLayerInstanceSrc;
    TFontMaster* fMasterDst = nullptr;
    std::atomic<bool> fAborted{false};
    uint32_t fHintExitCode = 0;
    QString fHintMessage;
    TFixedRec fVersion;
    std::unique_ptr<TFontTables> fFontTables;
    TOnExtendedProgress fOnProgress;
    QString fLastActivity;
    QStringList fFeatureTags;
    TStream* fStream = nullptr;
    int64_t fStreamStartPos = 0;
    int64_t fNextTableOffset = 0;
    int64_t fChecksumAdjust = 0;
    int64_t fTotalChecksum = 0;
    int32_t fNumberOfExports = 1;
    int32_t fCurrentExport = 0;
    // The export writes no raw table that counts glyphs by index when glyphs moved.
    bool fGlyphIndexesMoved = false;
    // The carried GSUB and GPOS bytes with their FeatureParams tables renamed.
    std::vector<std::pair<TTag, QByteArray>> fRenamedLayoutTables;
    std::vector<const TGlyphContainer*> fIdentities;
    QStringList fWrittenFiles;
    QString fShownFileName;
    QStringList fDroppedTables;
    std::function<bool(const QString&)> fIsFontFileInstalled;
    bool fIsFontFileInstalledSet = false;
    TInstalledFileRefused fOnInstalledFileRefused;
    TAutoHintStep fAutoHintStep;
};

} // namespace vellumite
