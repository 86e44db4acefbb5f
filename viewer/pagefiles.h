#pragma once
// What the viewer makes of a report page besides showing it: its PDF,
// the page with its pictures carried inside, and the files it writes.
#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>

class QWebEnginePage;

namespace kestiexp {

// Every PDF and print of a report: A4 portrait, margins of 10 mm; the
// page's table is narrower than that, so its whole width fits.
QPageLayout reportPageLayout();

// Writes the PDF of the page shown in `page` to `target` without waiting:
// `done` runs on the page's thread with an empty text once the file is in
// place, else with the reason (the file that was there is kept).
void savePagePdf(QWebEnginePage *page, const QString &target, std::function<void(const QString &reason)> done);

// The same for a page file, on a page of its own with nobody watching it
// (kesti-cli). Waits in a local event loop; empty, or the reason.
// Needs a QGuiApplication on the calling thread.
QString writePagePdf(const QString &pageFile, const QString &target);

// The page's bytes with every picture it refers to by a relative path
// (src="Images/2-4.gif") put inside as a data address, so that a copy is
// whole wherever it goes. A picture that cannot be read keeps its link.
QByteArray pageWithPictures(const QByteArray &page, const QString &folder);

// `bytes` as the new content of `target`, in one step (written beside it,
// renamed over it). Empty, or the system's reason.
QString replaceWith(const QString &target, const QByteArray &bytes);

} // namespace kestiexp
