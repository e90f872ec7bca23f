// The exporter's writing of font files: the existing-file policy, hinting, the web
// fonts and the export operations that write files. Apart from the exporter's unit, so
// that a program that only exports into a stream links none of it (fontconfig, Brotli).
#include "io/opentype_exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "font/font_document_names.h"
#include "font/font_figures.h"
#include "foundation/system_utils.h"
#include "io/installed_fonts.h"
#include "io/woff_exporter.h"
#include "platform/files.h"
#include "platform/format.h"

namespace vellumite {

// --- files ---

bool TOpenTypeExporter::ExistingFilePolicy(QString& aFileName)
{
    // The result says whether the caller may write. aFileName can come back changed, so the caller
    // has to go on with the variable it passed in. A name not yet taken passes at once, whatever
    // the option says.
    if (!QFileInfo::exists(aFileName)) return true;
    switch (fOptions->ExistingFiles) {
    case efaRenameExisting:
        // A check supplied from outside replaces the built-in one once fIsFontFileInstalledSet is
        // true; if it is set but empty, the file counts as not installed. An installed file is not
        // moved, and the new font is not written.
        if (fIsFontFileInstalledSet ? fIsFontFileInstalled && fIsFontFileInstalled(aFileName)
                                    : IsFontFileInstalled(aFileName)) {
            if (fOnInstalledFileRefused) fOnInstalledFileRefused(aFileName, InstalledFileMessage(aFileName));
            return false;
        }
        // The file already there moves to a free name and aFileName stays as it was, so the new
        // font takes the wanted name. efaForceUnique does the reverse.
        TSystemUtils::ReplaceFile(aFileName, TSystemUtils::ForceUniqueFileName(aFileName));
        return true;
    case efaOverwrite: return true;
    case efaSkip: return false;
    case efaForceUnique: aFileName = TSystemUtils::ForceUniqueFileName(aFileName); return true;
    }
    return false;
}

// Keeps the base of fShownFileName but takes the suffix of the file actually written: with
// "Demo.otf" shown and "x.woff2" written, the result is "Demo.woff2".
QString TOpenTypeExporter::ShownFileName(const QString& aWritten) const
{
    if (fShownFileName.isEmpty()) return aWritten;
    return ChangeFileExtension(fShownFileName, QLatin1Char('.') + QFileInfo(aWritten).suffix());
}

// Settings other than tsvAlways count as no, and a CFF export is not hinted even then.
bool TOpenTypeExporter::HintingAsked() const
{
    return fOptions->IncludeHinting == tsvAlways && !fOptions->ExportAsCFF;
}

// Returns the path to go on with: a new hinted file, or aFont itself when hinting is not asked for
// or fails. The caller must move or delete whichever it gets.
QString TOpenTypeExporter::HintedFile(const QString& aFont, const QString& aKeep)
{
    if (!HintingAsked()) return aFont;
    QString hinted;
    if (!TSystemUtils::TryGetTempFileName(hinted)) {
        // NewOnly makes the open fail when the file exists, so a file that happens to have this
        // name is not overwritten. The handle closes with the block, before the hinter opens the
        // path.
        hinted = aFont + QStringLiteral(".hnt");
        QFile exclusive(hinted);
        if (!exclusive.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EInOutError(Format(QStringLiteral("Cannot create the file \"%s\""), {hinted}));
    }
    bool ok = false;
    try {
        ok = AddHinting(aFont, hinted);
    } catch (...) {
        // The output may be half written at this point, and the caller never learns its name, so
        // it has to be deleted here.
        TSystemUtils::TryDeleteFile(hinted);
        throw;
    }
    // Failed hinting does not stop the export: the font goes on without it, while fHintExitCode
    // and fHintMessage keep the reason.
    if (!ok) {
        TSystemUtils::TryDeleteFile(hinted);
        return aFont;
    }
    if (aFont != aKeep) TSystemUtils::TryDeleteFile(aFont);
    return hinted;
}

// Builds the font in memory, writes and hints it under a temporary name and moves it over the
// target last, so an error before the move leaves an existing target as it was. Without a
// temporary file the target is written directly.
void TOpenTypeExporter::SaveToFile(const QString& aFilename)
{
    TMemoryStream stream;
    SaveToStream(stream);

    QString result;
    if (!TSystemUtils::TryGetTempFileName(result)) result = aFilename;
    try {
        stream.SaveToFile(result, ShownFileName(aFilename));
        // On success HintedFile has deleted the file it was given, so result must follow the new
        // path; if it throws, result still names the old one. The catch below relies on this.
        result = HintedFile(result, aFilename);
        if (result != aFilename) {
            TSystemUtils::ReplaceFileEx(result, aFilename);
            GiveDefaultFilePermissions(aFilename);
        }
    } catch (...) {
        if (result != aFilename) TSystemUtils::TryDeleteFile(result);
        throw;
    }
    DoProgress(QStringLiteral("Finalizing..."), 100);
}

// aFilename is not written here; it only gives the place for a ".tmp" file when there is no
// temporary folder.
QByteArray TOpenTypeExporter::FontFileBytes(const QString& aFilename)
{
    TMemoryStream stream;
    SaveToStream(stream);
    QByteArray bytes = stream.Bytes();
    if (HintingAsked()) {
        // The auto-hinter reads and writes files: the font goes through a temporary file
        // of its own, or one beside the target when there is no temporary folder.
        QString temp;
        if (!TSystemUtils::TryGetTempFileName(temp)) {
            temp = ChangeFileExtension(aFilename, QStringLiteral(".tmp"));
            QFile exclusive(temp);
            if (!exclusive.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw EInOutError(Format(QStringLiteral("Cannot create the file \"%s\""), {temp}));
        }
        QString result = temp;
        try {
            stream.SaveToFile(temp);
            // An empty aKeep matches no real path, so temp is deleted once a hinted file exists.
            // What remains to clean up is the one file that result names.
            result = HintedFile(temp, QString());
            TMemoryStream hinted;
            hinted.LoadFromFile(result);
            bytes = hinted.Bytes();
        } catch (...) {
            TSystemUtils::TryDeleteFile(result);
            throw;
        }
        TSystemUtils::TryDeleteFile(result);
    }
    DoProgress(QStringLiteral("Finalizing..."), 100);
    return bytes;
}

bool TOpenTypeExporter::AddHinting(const QString& aInputFileName, const QString& aOutputFileName)
{
    CheckAbort();
    DoProgress(QStringLiteral("Generating hinting information..."), 91);
    TAutoHintRequest request;
    request.InputFileName = aInputFileName;
    request.OutputFileName = aOutputFileName;
    // Symbol mode is the starting point and is given up only for a non-symbol font whose "o" has
    // an ordinary height.
    request.SymbolMode = true;
    TFontContainer& font = *fFontContainer;
    TGlyphContainer* o = nullptr;
    if (!font.IsSymbol() && font.GlyphByCodepoint(0x006F, o)) {
        TGlyphLayerAt layer(*o, fMasterDst);
        // The height of the "o" from its foot to its top (the box's Top is its lowest y).
        const TDoubleRect ink = layer.BoundingBoxInk();
        const double height = ink.Bottom - ink.Top;
        const double em = font.GlobalMetrics().UnitsPerEm();
        // With 1000 units per em, an "o" 500 high lies between 300 and 800 and clears symbol mode;
        // one 250 high keeps it.
        if (height > 0.3 * em && height < 0.8 * em) request.SymbolMode = false;
    }
    // Maps the hinter's 0 to 100 percent onto 91 to 99: 50 gives 95. The callers report 100
    // themselves.
    request.OnProgress = [this](int32_t p) { DoProgress(91 + RoundValue(8 * p * 0.01)); };
    request.Aborted = [this] { return fAborted.load(); };
    if (!fAutoHintStep) {
        fHintExitCode = 0xFFFFFFFFu;
        fHintMessage = QStringLiteral("The auto-hinter is not available.");
        return false;
    }
    const TAutoHintResult result = fAutoHintStep(request);
    CheckAbort();
    fHintExitCode = result.ExitCode;
    fHintMessage = result.Message;
    return fHintExitCode == 0;
}

void TOpenTypeExporter::WriteWebFonts(const QString& aFilename)
{
    // The web-font writer takes the font's bytes as they are: nothing is imported again.
    TWOFFExporter woff;
    // The font is built and hinted once for both formats, before the existing-file policy is
    // asked.
    woff.LoadFromBytes(FontFileBytes(aFilename));
    // 0 writes both formats, 1 only .woff and 2 only .woff2.
    const int32_t versions = fOptions->WOFFVersions;
    if (versions == 0 || versions == 1) {
        CheckAbort();
        QString name = ChangeFileExtension(aFilename, QStringLiteral(".woff"));
        if (ExistingFilePolicy(name)) {
            woff.SaveWOFFToFileWoff(name, ShownFileName(name));
            fWrittenFiles << name;
        }
    }
    if (versions == 0 || versions == 2) {
        CheckAbort();
        QString name = ChangeFileExtension(aFilename, QStringLiteral(".woff2"));
        if (ExistingFilePolicy(name)) {
            woff.SaveWOFFToFileWoff2(name, ShownFileName(name));
            fWrittenFiles << name;
        }
    }
}

void TOpenTypeExporter::WriteFontFile(const QString& aFilename)
{
    if (fOptions->FontDestination == fdWeb) {
        WriteWebFonts(aFilename);
        return;
    }
    // A copy, because ExistingFilePolicy may change it; the list of written files must hold the
    // name really used.
    QString name = aFilename;
    if (ExistingFilePolicy(name)) {
        SaveToFile(name);
        fWrittenFiles << name;
    }
}

// Reads fFontContainer and fMasterDst, so the export has to be prepared before this is called.
QString TOpenTypeExporter::GeneratedFileName(const QString& aFolder) const
{
    TFontContainer& font = *fFontContainer;
    QString family = font.GlobalMetrics().FontName().DefaultName();
    QString style;
    switch (fOptions->ExportVar) {
    case evVariable:
        style = font.StyleAttributes().ElidedFallbackNames->DefaultName();
        break;
    case evAllMasters:
        style = fMasterDst->Name();
        break;
    case evAllInstances:
        style = font.GetDefaultVarInstance()->StyleName().DefaultName();
        break;
    case evSingleInstance: {
        TVarInstance* instance = nullptr;
        if (font.VarInstances().FindByCoordinates(fMasterDst->Coordinates(), instance))
            style = instance->StyleName().DefaultName();
        else
            style = fMasterDst->Name();
        break;
    }
    }
    // Hyphens and blanks go, which leaves the hyphen added below as the separator: "My Sans" and
    // "Semi Bold" give "MySans-SemiBold".
    auto tidy = [](QString s) {
        s.remove(QLatin1Char('-'));
        s.remove(QLatin1Char(' '));
        return s.trimmed();
    };
    family = tidy(family);
    style = tidy(style);
    if (family.isEmpty()) family = QStringLiteral("Font");
    if (fOptions->ExportVar == evVariable) {
        if (TFontNameLists::ExcludeSubfamily(style, true))
            style = QStringLiteral("VF");
        else
            style += QStringLiteral("-VF");
    }
    if (style.isEmpty()) style = QStringLiteral("Regular");
    QString folder = aFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder +
           TSystemUtils::GetValidFileName(family + QLatin1Char('-') + style + fOptions->FileExtension());
}

// --- the export operations to files ---

void TOpenTypeExporter::ExportToFile(const QString& aFilename)
{
    StartOperation();
    // One target name can take only one font, so the settings for all masters or all instances
    // become a variable font. The option itself is changed, not a local copy.
    if (fFontContainerOrg->IsVariable()) {
        if (fOptions->ExportVar == evAllMasters || fOptions->ExportVar == evAllInstances)
            fOptions->ExportVar = evVariable;
    } else {
        fOptions->ExportVar = evSingleInstance;
    }
    NormalizeOptions();
    if (fOptions->ExportVar == evVariable)
        PrepareVariableFont(fVariableFonts->Count() > 0 ? 0 : -1);
    else
        PrepareSingleInstance();
    WriteFontFile(aFilename);
}

void TOpenTypeExporter::ExportToFolder(const QString& aFolder)
{
    StartOperation();
    NormalizeOptions();
    QString folder = aFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    switch (fOptions->ExportVar) {
    case evVariable:
        if (fVariableFonts->Count() > 0) {
            fNumberOfExports = fVariableFonts->Count();
            for (int32_t i = 0; i < fVariableFonts->Count(); ++i) {
                fCurrentExport = i;
                const TVFVariableFont& definition = *(*fVariableFonts)[i];
                QString name = definition.FileName().trimmed();
                const QString suffix = QFileInfo(name).suffix();
                // The extra 1 is the dot: "Demo.ttf" loses four characters and becomes "Demo",
                // ready for the extension of this export.
                if (!suffix.isEmpty()) name.chop(suffix.size() + 1);
                if (name.isEmpty()) name = definition.Name().trimmed();
                if (name.isEmpty()) name = QStringLiteral("Font");
                PrepareVariableFont(i);
                // The name comes from the project: it must not lead out of the folder.
                WriteFontFile(folder + TSystemUtils::GetValidFileName(name + fOptions->FileExtension()));
            }
        } else {
            PrepareVariableFont(-1);
            WriteFontFile(GeneratedFileName(folder));
        }
        break;
    case evAllMasters: {
        TFontMasters& sourceMasters = *fFontContainerOrg->FontMasters();
        fNumberOfExports = sourceMasters.Count();
        for (int32_t i = 0; i < sourceMasters.Count(); ++i) {
            fCurrentExport = i;
            const QString masterName = sourceMasters[i]->Name();
            // Preparing a font works on the document copy, so each master starts from a fresh one.
            // Pointers into the previous copy must not be kept.
            CopyDocument();
            // The copy keeps the masters' order: a name that does not pick out exactly
            // one master (none, or shared as unnamed masters share "") is not asked.
            int32_t sameName = 0;
            for (int32_t k = 0; k < sourceMasters.Count(); ++k)
                if (sourceMasters[k]->Name() == masterName) ++sameName;
            TFontMaster* master = nullptr;
            if (sameName != 1 || !fFontContainer->FontMasters()->FindByName(masterName, master))
                master = fFontContainer->FontMasters()->Items(i);
            fMasterDst = master;
            PrepareForExport();
            WriteFontFile(GeneratedFileName(folder));
        }
        break;
    }
    case evAllInstances: {
        TVarInstances& instances = fFontContainerOrg->VarInstances();
        fNumberOfExports = instances.Count();
        for (int32_t i = 0; i < instances.Count(); ++i) {
            fCurrentExport = i;
            // An instance left out still counts in fNumberOfExports, and fCurrentExport stays its
            // position in the whole list.
            if (!instances[i]->Include()) continue;
            CopyDocument();
            TVarTuple tuple;
            fFontContainer->VariationAxes().SetTuple(tuple, instances[i]->Coordinates());
            // The master is looked up by the instance's place on the axes, in the new copy and not
            // in the source document.
            fMasterDst = fFontContainer->FontMasters()->ForceMaster(tuple, false);
            PrepareForExport();
            WriteFontFile(GeneratedFileName(folder));
        }
        break;
    }
    case evSingleInstance:
        PrepareSingleInstance();
        WriteFontFile(GeneratedFileName(folder));
        break;
    }
}

} // namespace vellumite
