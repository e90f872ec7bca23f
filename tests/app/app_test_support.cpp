/*
 * Keeps the tests away from the real user's files and supplies their shared helpers. Isolation has
 * two layers: a static object moves the process into a temporary home, and each
 * TPrivateUserFolders moves it on into a folder of its own, then puts back the values it found.
 * Both layers change the process environment, so these objects must be destroyed in reverse order
 * of creation. The remaining functions run programs, store widget pictures and build box fonts,
 * independently of that state.
 */
#include "app_test_support.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"

namespace vellumite {

namespace {

// Has to name each variable that PointUserFoldersAt sets, since only those listed here are saved
// and restored.
const char* const kUserVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                      "XDG_CACHE_HOME"};

// Only sets the variables; the subfolders themselves are not created here.
void PointUserFoldersAt(const QString& root) {
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + "/state"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
}

// Qt's own settings (the file dialog's state) find their folder once per process and
// would write into a test's folder after it is gone; they follow the test's folders.
void PointQtSettingsAt(const QString& configFolder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder);
}

// The whole test process runs with a home of its own, so nothing a test provokes
// (the documents folder's "Fonts", settings, error reports) reaches the real one.
struct TPrivateProcessHome {
    // Stays empty when no folder could be made, which tells the destructor to remove nothing.
    std::string Path;
    TPrivateProcessHome() {
        char folder[] = "/tmp/vellumite-test-home-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template must be a writable array.
        if (mkdtemp(folder)) {
            Path = folder;
            PointUserFoldersAt(QString::fromLocal8Bit(folder));
        }
    }
    ~TPrivateProcessHome() {
        // With an error code, remove_all reports a failed deletion here instead of throwing out of
        // a destructor.
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
};
const TPrivateProcessHome gPrivateProcessHome;

} // namespace

TPrivateUserFolders::TPrivateUserFolders() {
    // Must come before the redirection, or the temporary paths would be saved as the old values.
    for (const char* name : kUserVariables) fSaved.emplace_back(name, qgetenv(name));
    PointUserFoldersAt(fDir.path());
    PointQtSettingsAt(ConfigFolder());
}

TPrivateUserFolders::~TPrivateUserFolders() {
    for (const auto& [name, value] : fSaved) qputenv(name, value);
    // Reads the variable the loop has just restored, so it must come after it.
    PointQtSettingsAt(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")));
}

QString TPrivateUserFolders::SettingsFolder() const { return ConfigFolder() + "/Ostrel-Hub/Vellumite/8.0"; }

QString TPrivateUserFolders::PersonalFontsFolder() const { return fDir.filePath(QStringLiteral("Documents/Fonts")); }

QString ProgramOutput(const QString& aProgram, const QStringList& aArguments, int* aExitCode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(aProgram, aArguments);
    process.waitForFinished(120000);
    if (aExitCode) *aExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

void SaveArtefact(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(VELLUMITE_ARTEFACTS_DIR);
    QDir().mkpath(folder);
    // A failed save marks the test as failed but lets it continue.
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

std::unique_ptr<TFontContainer> BoxLetterFont(const std::vector<TBoxLetter>& aLetters, double aBearing, bool aSymbol) {
    auto font = std::make_unique<TFontContainer>();
    font->Init(aSymbol, 0);
    font->GlobalMetrics().SetUnitsPerEm(1000);
    font->BeginUpdate();
    for (const TBoxLetter& letter : aLetters) {
        TGlyphContainer* glyph = font->AddGlyph();
        TGlyphLayerMaster* layer = glyph->Layers().ForceMaster(font->FontMasters()->DefaultMaster(), false);
        // Starting at 0 gives a letter without boxes an advance of twice aBearing.
        double right = 0;
        TOutlineElements& elements = layer->Outline()->Elements();
        for (const auto& b : letter.Boxes) {
            TContour& c = elements.AddPath(bcQuadraticTTF)->Contour();
            // Corners run clockwise from bottom left: box {0, 0, 500, 700} with bearing 50 gives
            // (50,0), (50,700), (550,700), (550,0).
            c.AddNewPointDouble(b[0] + aBearing, b[1], true);
            c.AddNewPointDouble(b[0] + aBearing, b[3], true);
            c.AddNewPointDouble(b[2] + aBearing, b[3], true);
            c.AddNewPointDouble(b[2] + aBearing, b[1], true);
            // Kept without the shift; the advance adds both bearings later, so 500 becomes 600,
            // leaving 50 right of the edge at 550.
            right = std::max(right, b[2]);
        }
        layer->Outline()->Changed();
        layer->Metrics().InitMetrics(0, right + 2 * aBearing, false);
        font->AddCharacter(letter.Char, glyph->GlyphIndex());
    }
    font->EndUpdate(false);
    return font;
}

} // namespace vellumite
