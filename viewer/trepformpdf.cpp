// The viewer window's PDF: the page saved as a PDF file by the web engine,
// and the wait for one under way when the window closes.
#include "viewer/pagefiles.h"
#include "viewer/trepform.h"
#include "viewer/viewer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

// Saves the shown page as a PDF without blocking the window: it asks for the target, marks the
// window busy and lets the web engine work. The callback clears the busy state, reports the result
// and then emits pdfDone, which ends the wait in waitForPdf.
void TRepForm::SavePdfExecute()
{
    if (isBusy() || printing_)
        return;
    tell(QString());
    int index = 1;
    const QString target = askSaveTarget({QStringLiteral("Документ PDF (*.pdf)")}, index, {QStringLiteral("pdf")});
    if (target.isEmpty())
        return;
    setBusy(QStringLiteral("Сохранение в PDF: %1").arg(QFileInfo(target).fileName()));
    pdfBusy_ = true;
    // The callback may come after the window is gone or while it is being destroyed; the pointer
    // covers the first, the shared flag the second.
    QPointer<TRepForm> form(this);
    kestiexp::savePagePdf(RepPreview->page(), target, [form, alive = alive_, target](const QString &reason) {
        if (!form || !*alive)
            return;
        form->pdfBusy_ = false;
        form->setBusy(QString());
        if (!reason.isEmpty())
            kestiexp::message(form, QMessageBox::Warning, kestiexp::saveErrorText(target, reason));
        else
            form->tell(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(target)));
        emit form->pdfDone(reason.isEmpty());
    });
}

void TRepForm::waitForPdf()
{
    if (!pdfBusy_)
        return;
    QEventLoop wait;
    connect(this, &TRepForm::pdfDone, &wait, &QEventLoop::quit);
    // Bounds the wait to 30 seconds, so pdfBusy_ can still be true on return.
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    if (pdfBusy_)
        wait.exec();
}
