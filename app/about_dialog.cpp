/*
 * Fills a column of labels once, in the constructor, from the file version information, the
 * running system and the caller's credits. The labels stand on the panel that AddInformationPage
 * makes, and the Close button goes into a row below it. AddInformationPage has to run first, since
 * the panel, its layout and the dialog's own layout are used from there on. After construction the
 * code here runs again when the web link or the Close button is used.
 */
#include "app/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/application_settings.h"
#include "app/form_helpers.h"
#include "app/header_image.h"
#include "app/rich_view_dialog.h"
#include "foundation/byte_counts.h"
#include "foundation/memory_info.h"
#include "foundation/system_utils.h"
#include "platform/format.h"
#include "platform/numeric.h"
#include "platform/shell.h"

namespace vellumite {

namespace {

// The visible height of the acknowledgement, in its lines.
constexpr int kCreditsLinesShown = 5;

QString TotalMemoryText() {
    try {
        // Reading the memory figures may throw; the dialog then still opens, with "unknown" in
        // their place.
        TSysInfoMemory memory;
        return BytesToText(memory.Physical().Total);
    } catch (const Exception&) {
        return QStringLiteral("unknown");
    }
}

QLabel* CentredLabel(const QString& aText, QWidget* aParent, const char* aName) {
    auto* label = new QLabel(aText, aParent);
    label->setObjectName(QLatin1String(aName));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

void ScaleFont(QLabel& aLabel, double aFactor, bool aBold) {
    QFont font = aLabel.font();
    font.setPointSize(static_cast<int>(Round(font.pointSizeF() * aFactor)));
    font.setBold(aBold);
    aLabel.setFont(font);
}

} // namespace

QString AboutVersionText(const TFixedFileVersion& aVersion) {
    return Format(QStringLiteral("Version %d.%d.%d.%d (%s)"),
                  {aVersion.Major, aVersion.Minor, aVersion.Release, aVersion.Build, QStringLiteral("64-bit")});
}

QString OperatingSystemText() {
    // Looks for "64" in the architecture's name: "x86_64" and "arm64" count as 64-bit, "i386" as
    // 32-bit.
    const QString bits = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("64")
                                                                                          : QStringLiteral("32");
    // The three texts go in with one arg call, so a percent sign followed by a digit in the
    // system's name is not taken for a placeholder.
    return QStringLiteral("%1 (Version %2, %3-bit Edition)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), bits);
}

TAbstractAboutDialog::TAbstractAboutDialog(const QString& aCredits, QWidget* aParent)
    : QDialog(aParent), fCredits(aCredits) {
    const QString product = FileVersionInfo().ProductName;
    setWindowTitle(QStringLiteral("About ") + product);
    ApplyFormFont(this);
    const TInformationPage page = AddInformationPage(*this, QStringLiteral("About"));
    pnlBackground = page.Panel;
    imgHeader = page.Header;

    auto* body = new QVBoxLayout();
    // Twice the style's left margin at the sides and half of that above and below: a style margin
    // of 9 gives 18 and 9.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin) * 2;
    body->setContentsMargins(margin, margin / 2, margin, margin / 2);
    lblAppName = CentredLabel(product, pnlBackground, "lblAppName");
    ScaleFont(*lblAppName, 1.5, true);
    lblVersion = CentredLabel(AboutVersionText(ProgramFileVersion()), pnlBackground, "lblVersion");
    ScaleFont(*lblVersion, 1.2, false);
    lblCopyright = CentredLabel(FileVersionInfo().Copyright, pnlBackground, "lblCopyright");
    ScaleFont(*lblCopyright, 1.2, false);
    // The one argument fills both the target and the visible text of the link. It is escaped
    // first, so that an ampersand or a quote in the address cannot break the markup.
    llblDomainName = CentredLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(MakerSiteAddress().toHtmlEscaped()),
                                  pnlBackground, "llblDomainName");
    llblDomainName->setTextFormat(Qt::RichText);
    llblDomainName->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label emits linkActivated because its own opening of external links is left off, which
    // is the default.
    connect(llblDomainName, &QLabel::linkActivated, this, [this] { llblDomainNameClick(); });
    body->addWidget(lblAppName);
    body->addWidget(lblVersion);
    body->addWidget(lblCopyright);
    body->addWidget(llblDomainName);
    body->addSpacing(margin / 2);

    // The acknowledgement: line breaks only where the text has them, in the dialog's
    // own letters (small unsmoothed grey ones could not be read), scrolled when longer
    // than the box.
    imgCredits = new QLabel(fCredits);
    imgCredits->setObjectName(QStringLiteral("imgCredits"));
    // Plain text keeps angle brackets in the credits as they are written instead of reading them
    // as markup.
    imgCredits->setTextFormat(Qt::PlainText);
    imgCredits->setWordWrap(false);
    imgCredits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgCredits->setContentsMargins(0, 0, 0, 0);
    imgCredits->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pnlCredits = new QScrollArea(pnlBackground);
    pnlCredits->setObjectName(QStringLiteral("pnlCredits"));
    // The label was made without a parent; the scroll area takes ownership of it here.
    pnlCredits->setWidget(imgCredits);
    pnlCredits->setWidgetResizable(true);
    pnlCredits->setFrameShape(QFrame::NoFrame);
    pnlCredits->setBackgroundRole(QPalette::Base);
    pnlCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box is as high as the label's own layout makes its first lines (the leading
    // and rounding of whatever font the desktop gives are the label's, not guessed),
    // and as wide as the widest line beside the scroll bar: a short acknowledgement is
    // seen whole and unscrolled, a long one scrolls.
    imgCredits->setText(fCredits.section(QLatin1Char('\n'), 0, kCreditsLinesShown - 1));
    // Measured while the label holds just the opening lines. A text with fewer lines than the
    // limit is measured whole, so the box shrinks to fit it.
    const int shownHeight = imgCredits->sizeHint().height();
    // The full text must be back before the width is taken below, since the widest line may come
    // after the ones measured for the height.
    imgCredits->setText(fCredits);
    pnlCredits->setFixedHeight(shownHeight + 2 * pnlCredits->frameWidth());
    pnlCredits->setMinimumWidth(imgCredits->sizeHint().width() + 2 * pnlCredits->frameWidth() +
                                pnlCredits->verticalScrollBar()->sizeHint().width());
    body->addWidget(pnlCredits);
    body->addSpacing(margin / 2);

    lblWinVersion = new QLabel(OperatingSystemText(), pnlBackground);
    lblWinVersion->setObjectName(QStringLiteral("lblWinVersion"));
    lblWinVersion->setWordWrap(true);
    body->addWidget(lblWinVersion);
    auto* memoryRow = new QHBoxLayout();
    lblMemAvailable = new QLabel(QStringLiteral("Physical memory available to Linux:"), pnlBackground);
    lblMemAvailable->setObjectName(QStringLiteral("lblMemAvailable"));
    lblMemory = new QLabel(TotalMemoryText(), pnlBackground);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memoryRow->addWidget(lblMemAvailable);
    memoryRow->addStretch(1);
    memoryRow->addWidget(lblMemory);
    body->addLayout(memoryRow);
    // The stretch gives spare height to the body, so the header and the button row keep theirs.
    page.Layout->addLayout(body, 1);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // Ends with the same result as the reject override, so a caller cannot tell Close from Esc.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(CloseResult); });
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(margin, margin / 2, margin, margin / 2);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    // The cast is unchecked: it relies on AddInformationPage having given the dialog a vertical
    // box layout.
    static_cast<QVBoxLayout*>(this->layout())->addLayout(buttons);
    // 556 pixels wide at 96 dots per inch, as tall as the content asks.
    resize(556, sizeHint().height());
}

// Asks for the address again instead of taking the one the signal carries, so what is opened does
// not depend on the escaping done for the label.
void TAbstractAboutDialog::llblDomainNameClick() {
    const QString site = MakerSiteAddress();
    if (!OpenWebLink(site)) TellLinkNotOpened(this, site, false);
}

} // namespace vellumite
