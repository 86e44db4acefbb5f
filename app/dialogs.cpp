/*
 * Builds two fixed-size dialogs by hand, the question before a period is deleted and the about
 * box, with the drawing and link helpers they use. Both centre themselves when shown. In the about
 * box, a click on the painted logo or on a link label ends in openSite() or openMail(). These hand
 * an address to openOnDesktop() with a callback, which shows a warning if the desktop could not
 * open it.
 */
#include "app/dialogs.h"

#include "app/messages.h"
#include "shared/childprocess.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kesti::app {

namespace {

// Returns the widget with its own type, so that creating, naming and storing it in a typed member
// stay one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void setTextColour(QLabel *l, const QColor &c)
{
    // The label's own palette is copied and one role changed, so its other colours stay as they
    // were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The largest pixel size, from `from` down, at which `text` fits `box`
// whole with the given flags.
QFont fitted(QFont f, const QRect &box, int flags, const QString &text, int from)
{
    // Seven pixels is the smallest size tried and is returned even if the text still does not fit.
    // With `from` at 6 or less the font comes back unchanged.
    for (int px = from; px > 6; --px) {
        f.setPixelSize(px);
        // With word wrap among the flags the text breaks at the box's width, so a size that is too
        // large shows up as too much height.
        const QRect needed = QFontMetrics(f).boundingRect(box, flags, text);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    return f;
}

} // namespace

QPixmap aboutLogo(const QFont &base)
{
    QPixmap pm(404, 40);
    // A new pixmap holds undefined pixels, so it is filled before anything is drawn; the white
    // also stays as the ground under the caption.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the whole strip but fills only its first 120 pixels, so the colour gets
    // about 30% of the way, to roughly (21, 33, 146).
    QLinearGradient g(0, 0, 404, 0);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(1, QColor(70, 110, 190));
    const QRect name(0, 0, 120, 40);
    p.fillRect(name, g);
    QFont f = base;
    f.setBold(true);
    const QString title = QStringLiteral("КЕСТИ");
    // The title is measured in a box of 112 × 36 and drawn in the full 120 × 40 around the same
    // centre, which leaves a margin on each side.
    p.setFont(fitted(f, name.adjusted(4, 2, -4, -2), Qt::AlignCenter, title, 26));
    p.setPen(Qt::white);
    p.drawText(name, Qt::AlignCenter, title);
    // Two lines with a pixel to spare above and below, so that no
    // descender of the lower line is cut at the strip's edge.
    f.setBold(false);
    const QRect caption(130, 1, 272, 38);
    // Measuring and drawing share these flags; with different ones the lines could break elsewhere
    // than where they were measured.
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;
    const QString text = QStringLiteral("Анализ финансового состояния предприятия по данным бухгалтерской отчетности");
    p.setFont(fitted(f, caption, flags, text, 13));
    p.setPen(QColor(0, 0, 128));
    p.drawText(caption, flags, text);
    return pm;
}

void centreOnScreen(QWidget *w)
{
    // Without any screen the window stays where it is.
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar and borders, and move() places the frame's corner, so the
    // window is centred as a whole, within the area that desktop panels leave free.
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

    auto *panel = named(new QFrame(this), "Bevel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    Image1 = named(new QLabel(panel), "Image1");
    Image1->setFixedSize(73, 73);
    // The icon may come smaller than the size asked for; the fixed label size and the centring
    // keep its place the same.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(73, 73));
    Image1->setAlignment(Qt::AlignCenter);

    auto *text = named(new QLabel(panel), "Label1");
    text->setText(QStringLiteral("Вы уверены, что хотите удалить\nзапись в базе данных КЕСТИ\n"
                                 "без возможности дальнейшего\nвосстановления?"));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    panelLayout->setSpacing(7);
    panelLayout->addWidget(Image1, 0, Qt::AlignVCenter);
    panelLayout->addWidget(text, 1);

    OKBtn = named(new QPushButton(QStringLiteral("ДА"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("НЕТ"), this), "CancelBtn");
    // Neither button takes the focus or answers Enter, so a stray key press cannot confirm the
    // deletion. It takes a click on the button.
    for (QPushButton *b : {OKBtn, CancelBtn}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(75, 27);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 10);
    root->setSpacing(9);
    root->addWidget(panel, 1);
    root->addLayout(buttons);
    // 313 × 151 where the desktop's font allows it, larger where the
    // bold lines need more room.
    const QSize needed = root->totalSizeHint();
    // Each side is decided separately: a hint of 340 × 140 gives 340 × 151. The hint is taken
    // after everything has been added to the layout, or it would come out too small.
    setFixedSize(std::max(313, needed.width()), std::max(151, needed.height()));
    root->activate();

    // Esc ends the dialog through reject(), like "НЕТ".
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Centring happens at each showing, so a dialog that was moved and closed opens in the middle
// again.
void TOKBottomDlg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

// ---- TLinkLabel -------------------------------------------------------------

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Gives the label its resting look, blue and not underlined, before the mouse has ever been
    // over it.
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

// The click counts on release and only inside the label, so dragging off before letting go cancels
// it. The position and rect() are both in the label's own coordinates.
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
    // Works like a moving pen: each call draws from where the last one ended and leaves the pen at
    // the new point.
    auto lineTo = [&](int x, int y, const QColor &c) {
        p.setPen(c);
        const QPoint to(x, y);
        p.drawLine(at, to);
        at = to;
    };
    // Each round draws two rising diagonals in the shadow colour, 4 pixels apart, and returns
    // between them in the face colour, which does not stand out on a face background. For i = 1
    // they run from (-1, 1) to (1, -1) and from (-1, 5) to (5, -1); the next pair starts at 41. A
    // diagonal holds the points with x + y = i - 1, so the far corner is reached only when i nears
    // width plus height.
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
    // A child widget does not paint its background by itself; without this the dialog's hatching
    // would show through the white panel.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    ProgramIcon = named(new QLabel(panel), "ProgramIcon");
    ProgramIcon->setPixmap(aboutLogo(font()));
    ProgramIcon->setFixedSize(404, 40);
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so the logo's mouse releases are caught in
    // eventFilter().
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
    // The gap between caption and address comes from the space that ends the caption's text.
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
    // The layout holds the dialog at its size hint, so longer addresses or a larger font widen it
    // instead of being cut.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(SiteLabel, &TLinkLabel::clicked, this, &TAboutBox::openSite);
    connect(MailLabel, &TLinkLabel::clicked, this, &TAboutBox::openMail);
}

// The hatching is drawn on the dialog itself; the child widgets are painted afterwards and cover
// it. Lines that run past the window's edge are clipped.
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

// The event is passed on after the site is opened, so the label still receives its own release.
bool TAboutBox::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ProgramIcon && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
        openSite();
    return QDialog::eventFilter(watched, e);
}

// `failed` may run long after this function has returned, when xdg-open ends. The owner is the
// context of both handlers, so they are not called once it is destroyed, and `failed` may
// therefore capture it.
void openOnDesktop(QObject *owner, const QUrl &url, const std::function<void()> &failed)
{
    const QString platform = QGuiApplication::platformName();
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if ((platform == QLatin1String("xcb") || platform == QLatin1String("wayland")) && !xdgOpen.isEmpty()) {
        // xdg-open starts whether or not anything can open the address;
        // only its exit status tells.
        auto *proc = new QProcess(owner);
        QObject::connect(proc, &QProcess::finished, owner, [proc, failed](int code, QProcess::ExitStatus status) {
            // The exit code means something only after a normal exit, so a crash counts as a
            // failure whatever the code.
            if (status != QProcess::NormalExit || code != 0)
                failed();
            proc->deleteLater();
        });
        QObject::connect(proc, &QProcess::errorOccurred, owner, [proc, failed](QProcess::ProcessError e) {
            // A crash is reported here and by finished() as well, while a failed start never
            // reaches finished(). Handling only the failed start here keeps `failed` from running
            // twice.
            if (e != QProcess::FailedToStart)
                return;
            failed();
            proc->deleteLater();
        });
        kesti::shared::keepOwnDescriptors(*proc);
        // The address is passed as one argument without a shell, with special characters
        // percent-encoded.
        proc->start(xdgOpen, {url.toString(QUrl::FullyEncoded)});
        return;
    }
    if (!QDesktopServices::openUrl(url))
        failed();
}

void TAboutBox::openSite()
{
    // fromUserInput() adds a scheme when the address has none, which a plain QUrl would not do.
    openOnDesktop(this, QUrl::fromUserInput(site_), [this] {
        showMessage(this, MessageKind::Warning,
                    QStringLiteral("Не удалось открыть сайт %1: на компьютере не найден браузер, "
                                   "который может его открыть. Откройте этот адрес вручную.")
                        .arg(site_));
    });
}

void TAboutBox::openMail()
{
    // The scheme is put in front here, so support_ has to be the bare mail address, as the label
    // shows it.
    openOnDesktop(this, QUrl(QStringLiteral("mailto:") + support_), [this] {
        showMessage(this, MessageKind::Warning,
                    QStringLiteral("Не удалось написать письмо на адрес %1: на компьютере не найдена "
                                   "почтовая программа. Напишите на этот адрес из своей почты.")
                        .arg(support_));
    });
}

} // namespace kesti::app
