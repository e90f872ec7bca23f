#pragma once
// Font exports on a worker thread. A thread owns its options and an OpenType
// exporter, forwards the exporter's progress to the progress dialog that runs it,
// ends as aborted by the user when the export was aborted, and tells afterwards
// whether the auto-hinter failed. TTrueTypeFontExportThread writes desktop fonts (a
// TrueType or OpenType file, a folder of them, or one font in memory);
// TWoffExportThread writes web fonts (WOFF and WOFF2).
//
// The threads connect the exporter to the system: installed font files are those of
// fontconfig, the auto-hinter is ttfautohint, and a target file left alone because
// it is installed is reported in a message box on the main thread.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/progress_thread.h"
#include "io/opentype_exporter.h"
#include "platform/streams.h"

namespace vellumite {

class TFontContainer;
class TMemIniFileEx;

// Connects an exporter to the installed-font lookup, the auto-hinter and the
// message box for an installed target file that is left alone.
void ConnectExporterServices(TOpenTypeExporter& aExporter);

class TAbstractFontExportThread : public TProgressThreadEx {
public:
    // The options come from section aSection of aExportSettings, or are the defaults
    // when no settings are given. The exporter writes the document's current layer.
    // The worker is created paused: the progress dialog starts it.
    TAbstractFontExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings,
                              const QString& aSection);
    ~TAbstractFontExportThread() override;

    TOpenTypeExporter& Exporter() const { return *fExporter; }
    bool Aborted() const { return fExporter->Aborted(); }
    bool HinterFailed() const { return fExporter->DidHintingFail(); }
    // "(%.8x) %s": the hinter's exit code and message.
    QString HinterFailMsg() const;
    bool ExportToStream() const { return fExportToStream; }
    void SetExportToStream(bool aValue) { fExportToStream = aValue; }
    // The font of a stream export (empty after an aborted one).
    TMemoryStream& Stream() const { return *fStream; }
    TAbstractTTFExportOptions& Options() const { return *fOptions; }

    // Asks the exporter to stop at its next check; safe from any thread.
    void Abort() override;
    // On the main thread, after the progress dialog closed: when the export was not
    // aborted and the hinter failed, offers the help page (Yes opens it).
    void CheckStatus();

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TOpenTypeExporter> fExporter;
    std::unique_ptr<TAbstractTTFExportOptions> fOptions;
    bool fExportToStream = false;
    std::unique_ptr<TMemoryStream> fStream;
    TFontContainer* fFontContainer;
};

class TTrueTypeFontExportThread final : public TAbstractFontExportThread {
public:
    // Section "options.ttf"; a desktop font.
    TTrueTypeFontExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings);
};

class TWoffExportThread final : public TAbstractFontExportThread {
public:
    // Section "options.woff"; a web font without legacy data and DSIG.
    TWoffExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings);
};

// The text CheckStatus shows ("%s": HinterFailMsg); Yes opens the forum.
extern const char* const kHintingFailedText;

// The exports of the shell, with no export settings: no hinting, release glyph
// names, metrics recalculated (and the Unicode ranges when aAutoCharRanges, as the
// template in use may ask), the single instance at the current layer.
void ApplyShellExportChoices(TAbstractTTFExportOptions& aOptions, bool aAutoCharRanges);
// The preview: a font in memory under the family name aTestFamilyName.
std::unique_ptr<TTrueTypeFontExportThread> NewPreviewExportThread(TFontContainer* aFontContainer,
                                                                  const QString& aTestFamilyName, bool aAutoCharRanges);
// Saving a desktop font to aFileName.
std::unique_ptr<TTrueTypeFontExportThread> NewFontFileExportThread(TFontContainer* aFontContainer,
                                                                   const QString& aFileName, bool aAutoCharRanges);
// Saving a web font to aFileName: only WOFF2 when its extension is ".woff2" (in any
// case), else only WOFF.
std::unique_ptr<TWoffExportThread> NewWebFontExportThread(TFontContainer* aFontContainer, const QString& aFileName,
                                                          bool aAutoCharRanges);

// The shell's install command without its windows: what to tell the user.
struct TFontInstallReport {
    bool Installed = false;
    // Nothing to tell (the export was aborted by the user).
    bool Silent = false;
    bool IsError = false;
    QString Text;
};
// Runs a worker to its end (the shell shows a progress dialog meanwhile); true when
// it ran. Without one the worker is started and waited for.
using TRunExportThread = std::function<void(TAbstractFontExportThread& aThread)>;
// Asked before the installed fonts of the document's full name aFullName (their
// files aFiles, every one installed by this program) are replaced: true to replace
// them.
using TConfirmReplaceFont = std::function<bool(const QString& aFullName, const QStringList& aFiles)>;
// Installs the document for the user: exported as a desktop font into a private
// temporary folder, copied into the user's font folder, and the temporary copy
// removed in every case. When fonts of its full name are installed already, it
// replaces them (ReplaceFontFile) only when this program installed every one of them
// and aConfirmReplace says yes (no: nothing to tell, nothing changed); it is refused
// with the files named when another installed one, and refused without a question
// when there is none to ask.
TFontInstallReport InstallFontDocument(TFontContainer* aFontContainer, bool aAutoCharRanges,
                                       const TRunExportThread& aRun = {},
                                       const TConfirmReplaceFont& aConfirmReplace = {});

} // namespace vellumite
