#include "app/dialogs.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace kesti::app {

namespace {

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void setTextColour(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The program's logo: its name on a white strip, drawn rather than shipped.
QPixmap logo()
{
    QPixmap pm(404, 40);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 404, 0);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(1, QColor(70, 110, 190));
    p.fillRect(QRect(0, 0, 120, 40), g);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 120, 40), Qt::AlignCenter, QStringLiteral("КЕСТИ"));
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRect(130, 0, 274, 40), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Анализ финансового состояния предприятия по данным бухгалтерской отчетности"));
    return pm;
}

} // namespace

void centreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
}

// ---- TOKBottomDlg ---------------------------------------------------------

TOKBottomDlg::TOKBottomDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QStringLiteral("Удаление отчетного периода"));
    setModal(true);
    setFixedSize(313, 151);

    auto *panel = named(new QFrame(this), "Bevel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 297, 97);

    Image1 = named(new QLabel(panel), "Image1");
    Image1->setGeometry(8, 12, 73, 73);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(73, 73));
    Image1->setAlignment(Qt::AlignCenter);

    auto *text = named(new QLabel(panel), "Label1");
    text->setText(QStringLiteral("Вы уверены, что хотите удалить\nзапись в базе данных КЕСТИ\n"
                                 "без возможности дальнейшего\nвосстановления?"));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setGeometry(88, 8, 205, 81);
    text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    OKBtn = named(new QPushButton(QStringLiteral("ДА"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("НЕТ"), this), "CancelBtn");
    OKBtn->setGeometry(79, 114, 75, 27);
    CancelBtn->setGeometry(159, 114, 75, 27);
    for (QPushButton *b : {OKBtn, CancelBtn}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    // Esc ends the dialog through reject(), like "НЕТ".
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TOKBottomDlg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

// ---- TLinkLabel -------------------------------------------------------------

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setHovered(false);
}

void TLinkLabel::setHovered(bool on)
{
    hovered_ = on;
    setTextColour(this, on ? QColor(Qt::red) : QColor(Qt::blue));
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    setHovered(true);
}

void TLinkLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    setHovered(false);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

// ---- TAboutBox --------------------------------------------------------------

void drawHatching(QPainter &p, int outerWidth, int outerHeight, const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Button);
    const QColor shadow = palette.color(QPalette::Dark);
    QPoint at(0, 0);
    auto lineTo = [&](int x, int y, const QColor &c) {
        p.setPen(c);
        const QPoint to(x, y);
        p.drawLine(at, to);
        at = to;
    };
    for (int i = 1; i < outerWidth + outerHeight; i += 40) {
        lineTo(-1, i, face);
        lineTo(i, -1, shadow);
        lineTo(-1, i + 4, face);
        lineTo(i + 4, -1, shadow);
    }
}

TAboutBox::TAboutBox(const QString &siteUrl, const QString &supportAddress, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      site_(siteUrl), support_(supportAddress)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    // The face colour is the background the hatching is drawn on.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    auto *panel = named(new QFrame(this), "Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    ProgramIcon = named(new QLabel(panel), "ProgramIcon");
    ProgramIcon->setPixmap(logo());
    ProgramIcon->setFixedSize(404, 40);
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    ProgramIcon->installEventFilter(this);

    Version = named(new QLabel(QStringLiteral("Версия 1.0"), panel), "Version");
    setTextColour(Version, QColor(0, 0, 128));
    SiteLabel = named(new TLinkLabel(siteUrl, panel), "SiteLabel");

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon);
    panelLayout->addSpacing(12);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(SiteLabel);
    bottom->addStretch();
    bottom->addWidget(Version);
    panelLayout->addLayout(bottom);

    SupportCaption = named(new QLabel(QStringLiteral("Техническая поддержка: "), this), "SupportCaption");
    QFont bold = SupportCaption->font();
    bold.setBold(true);
    SupportCaption->setFont(bold);
    MailLabel = named(new TLinkLabel(supportAddress, this), "MailLabel");
    auto *support = new QHBoxLayout;
    support->setSpacing(0);
    support->addWidget(SupportCaption);
    support->addWidget(MailLabel);
    support->addStretch();

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 12);
    root->addWidget(panel);
    root->addSpacing(8);
    root->addLayout(support);
    root->addSpacing(8);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(SiteLabel, &TLinkLabel::clicked, this, &TAboutBox::openSite);
    connect(MailLabel, &TLinkLabel::clicked, this, &TAboutBox::openMail);
}

void TAboutBox::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    const QRect outer = frameGeometry();
    drawHatching(p, outer.width(), outer.height(), palette());
}

void TAboutBox::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ProgramIcon && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
        openSite();
    return QDialog::eventFilter(watched, e);
}

void TAboutBox::openSite()
{
    QDesktopServices::openUrl(QUrl::fromUserInput(site_));
}

void TAboutBox::openMail()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + support_));
}

} // namespace kesti::app
