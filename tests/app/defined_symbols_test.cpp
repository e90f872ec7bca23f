#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <link.h>

namespace {

// The dynamic symbols a file defines (nm -D --defined-only), each with the version it
// carries ("malloc@@GLIBC_2.2.5"; none for a symbol of the file's own making).
QStringList DefinedSymbols(const QString& aFile) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), aFile});
    if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        ADD_FAILURE() << "nm failed on " << aFile.toStdString() << ": " << nm.readAllStandardError().toStdString();
        return {};
    }
    QStringList symbols;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        // "address type name": the name is the last field.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2) symbols.append(QString::fromLatin1(fields.back()));
    }
    return symbols;
}

// The name without its version.
QString Unversioned(const QString& aSymbol) { return aSymbol.left(aSymbol.indexOf(QLatin1Char('@'))); }

// The files of the libraries loaded into this process whose names begin with one of
// aNames (this test program links the same system libraries as the application).
QStringList LoadedLibraries(const QStringList& aNames) {
    struct TSearch {
        const QStringList* Names;
        QStringList Files;
    } search{&aNames, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* aInfo, size_t, void* aSearch) {
            TSearch& found = *static_cast<TSearch*>(aSearch);
            const QString file = QString::fromLocal8Bit(aInfo->dlpi_name);
            const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
            for (const QString& wanted : *found.Names)
                if (name.startsWith(wanted)) found.Files.append(file);
            return 0;
        },
        &search);
    return search.Files;
}

} // namespace

// The program reaches fontconfig, FreeType and the C library through their public
// interfaces only: it defines none of their functions, which every library in its
// process would otherwise call in place of the real ones. A symbol the program holds a
// copy of for the library (a variable such as stderr, which the linker copies into the
// program and the library then uses there) keeps the library's version and is no
// definition of the program's own.
TEST(DefinedSymbols, TheProgramDefinesNoSymbolOfFontconfigFreeTypeOrTheCLibrary) {
    const QStringList libraries = LoadedLibraries(
        {QStringLiteral("libc.so."), QStringLiteral("libfontconfig.so."), QStringLiteral("libfreetype.so.")});
    ASSERT_EQ(libraries.size(), 3) << libraries.join(QLatin1Char(' ')).toStdString();
    QSet<QString> theirs;
    for (const QString& library : libraries)
        for (const QString& symbol : DefinedSymbols(library)) theirs.insert(Unversioned(symbol));
    // The lists are read right: each library's best-known function is among them.
    for (const char* known : {"malloc", "free", "mallopt", "dlsym", "FcFontMatch", "FcLangSetHasLang", "FT_New_Face"})
        ASSERT_TRUE(theirs.contains(QLatin1String(known))) << known;

    const QStringList programs = {QStringLiteral(VELLUMITE_PROGRAM)};
    for (const QString& program : programs) {
        const QStringList ours = DefinedSymbols(program);
        ASSERT_FALSE(ours.isEmpty()) << program.toStdString();
        QStringList defined;
        for (const QString& symbol : ours) {
            if (symbol.contains(QLatin1Char('@'))) continue;
            if (theirs.contains(symbol) || symbol.startsWith(QLatin1String("Fc")) || symbol.startsWith(QLatin1String("FT_")))
                defined.append(symbol);
        }
        EXPECT_TRUE(defined.isEmpty()) << program.toStdString() << " defines " << defined.join(QLatin1Char(' ')).toStdString();
    }
}
