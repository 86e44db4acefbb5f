#pragma once
// The two small dialogs of the main window: the delete confirmation and
// the about box.
#include <QDialog>
#include <QLabel>
#include <functional>

class QPushButton;

namespace kesti::app {

// Centres a top-level window on the screen it is about to appear on.
void centreOnScreen(QWidget *w);

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget *parent = nullptr);
    QLabel *Image1;
    QPushButton *OKBtn;       // "ДА": accepted
    QPushButton *CancelBtn;   // "НЕТ" or Esc: rejected

protected:
    void showEvent(QShowEvent *e) override;
};

// A label that behaves as a link: blue, red and underlined under the
// mouse, and emits clicked().
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);
    bool hovered() const { return hovered_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void setHovered(bool on);
    bool hovered_ = false;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // siteUrl and supportAddress come from the installation settings.
    TAboutBox(const QString &siteUrl, const QString &supportAddress, QWidget *parent = nullptr);

    QLabel *ProgramIcon;      // the logo; a click opens the site
    QLabel *Version;
    TLinkLabel *SiteLabel;
    QLabel *SupportCaption;
    TLinkLabel *MailLabel;
    QPushButton *OKButton;

    QString siteUrl() const { return site_; }
    QString supportAddress() const { return support_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void openSite();
    void openMail();
    QString site_;
    QString support_;
};

// The program's logo, 404 × 40, its texts fitted to the strip in the
// family of `base`.
QPixmap aboutLogo(const QFont &base);

// Opens a web or mail address with the desktop's own handler; runs
// `failed` (at once or when the handler gives up) when nothing could open it.
void openOnDesktop(QObject *owner, const QUrl &url, const std::function<void()> &failed);

// The hatching of the about box's background on a w × h box.
void drawHatching(QPainter &p, int outerWidth, int outerHeight, const QPalette &palette);

} // namespace kesti::app
