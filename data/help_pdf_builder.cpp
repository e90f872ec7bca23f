// Builds the user manual's PDF from its HTML pages at build time, so the two never say
// different things: help_pdf_builder OUT.pdf STYLE.css PAGE.html...
// Every page's body follows the one before on a new sheet; the pages' navigation bars,
// which mean nothing on paper, are left out.
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <cstdio>

namespace {

QString ReadText(const QString& aFileName, bool& aOk) {
    QFile file(aFileName);
    aOk = file.open(QIODevice::ReadOnly);
    return aOk ? QString::fromUtf8(file.readAll()) : QString();
}

// The inside of the page's body without its navigation bar.
QString BodyOf(const QString& aHtml) {
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression nav(QStringLiteral("<nav[^>]*>.*?</nav>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = body.match(aHtml);
    QString inside = m.hasMatch() ? m.captured(1) : aHtml;
    inside.remove(nav);
    return inside;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: help_pdf_builder OUT.pdf STYLE.css PAGE.html...\n");
        return 2;
    }
    bool ok = false;
    const QString css = ReadText(args[2], ok);
    if (!ok) {
        std::fprintf(stderr, "help_pdf_builder: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    QString html = QStringLiteral("<html><body>");
    for (int i = 3; i < args.size(); ++i) {
        const QString page = ReadText(args[i], ok);
        if (!ok) {
            std::fprintf(stderr, "help_pdf_builder: cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
        html += i == 3 ? QStringLiteral("<div>") : QStringLiteral("<div style=\"page-break-before: always\">");
        html += BodyOf(page) + QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");

    QTextDocument document;
    document.setDefaultStyleSheet(css);
    document.setHtml(html);
    QPdfWriter writer(args[1]);
    writer.setTitle(QStringLiteral("Vellumite User Manual"));
    writer.setCreator(QStringLiteral("Vellumite"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    document.print(&writer);
    if (!QFile::exists(args[1]) || QFile(args[1]).size() == 0) {
        std::fprintf(stderr, "help_pdf_builder: %s was not written\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
