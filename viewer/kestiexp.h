/* libKestiExp.so: the report viewer of КЕСТИ.
 *
 * RepView shows a report page modally and returns when the user has
 * closed the viewer. From the viewer the page can be sent as a numbered
 * copy to the word processor, the spreadsheet or the browser, or saved
 * as a document, a workbook or an HTML file.
 *
 *   host      the QWidget* of the calling program's main window, passed
 *             as void * so that the C interface carries no Qt type; the
 *             viewer is owned by that window and modal to the program.
 *             NULL gives a viewer without owner.
 *   fileName  full path of the report page (HTML, no extension needed),
 *   title     window caption and the name proposed when saving; both
 *             NUL-terminated windows-1251 texts, NULL reads as empty.
 *
 * The result is the text "1", allocated with malloc; the caller releases
 * it with free. Call it on the program's user-interface thread while its
 * QApplication exists (a QApplication is made when there is none).
 */
#ifndef KESTIEXP_H
#define KESTIEXP_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default")))
char *RepView(void *host, const char *fileName, const char *title);

/* RepPdf writes the PDF of a report page (A4 portrait, the page's width
 * fitted, text searchable, fonts embedded) to pdfName without showing
 * anything: no display is needed (run it on Qt's offscreen platform).
 * Both names are NUL-terminated windows-1251 texts. The result is NULL once
 * the PDF is in place; otherwise the reason, a windows-1251 text allocated
 * with malloc that the caller releases with free, and a file that was at
 * pdfName is kept. Call it on the thread of the program's QGuiApplication
 * (one is made when there is none at all). */
__attribute__((visibility("default")))
char *RepPdf(const char *fileName, const char *pdfName);

#ifdef __cplusplus
}
#endif

#endif /* KESTIEXP_H */
