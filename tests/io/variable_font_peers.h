#pragma once
// What the variable-font tests share: Inter's variable font and its subsets made by
// fontTools, and running the peers (OTS, ttx, HarfBuzz) as programs.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/python_reference.h"

namespace vellumite::testpeers {

// Debian's fonts-inter-variable: two axes, wght 100..400..900 and slnt -10..0..0.
inline const char* kInter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

// Writes the fontTools subset of Inter with the glyphs of the given characters (and what
// they use), without layout tables, into aDir; aExtra is Python run on `font` before it
// is saved. The file name, or an empty text (and a failure) when it did not work.
inline QString InterSubset(const QTemporaryDir& aDir, const QString& aGlyphs, const QString& aExtra = {})
{
    const QString out = aDir.filePath(QStringLiteral("subset.ttf"));
    const QString script = QStringLiteral(R"PY(
import sys
from fontTools import subset
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
options = subset.Options()
options.glyph_names = True
options.notdef_outline = True
options.layout_features = []
options.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'DSIG']
sub = subset.Subsetter(options)
sub.populate(unicodes=[ord(c) for c in sys.argv[3]])
sub.subset(font)
%1
font.save(sys.argv[2])
)PY").arg(aExtra);
    const TPythonRun run = RunPythonProgram(script, {QString::fromLatin1(kInter), out, aGlyphs});
    if (!run.Ok) {
        ADD_FAILURE() << run.Errors.toStdString();
        return {};
    }
    return out;
}

// Runs a program with an argument list; its standard output and error together.
inline QString RunTool(const QString& aProgram, const QStringList& aArguments, int& aExitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aProgram, aArguments);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        aExitCode = -1;
        return QStringLiteral("%1 did not run").arg(aProgram);
    }
    aExitCode = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

} // namespace vellumite::testpeers
