#pragma once
// One headless LibreOffice kept running and driven through its UNO API
// over a private pipe: started with a private profile by the first
// conversion, reused by the later ones, ended when its owner goes or after
// a while without work, and started afresh when it died, hung or was
// cancelled. Conversions may run on any thread, one at a time.
#include <QString>

#include <chrono>
#include <memory>

namespace kestiexp {

class KeptOffice {
public:
    enum class Format { Document, Workbook };

    // `program` is the soffice to run (a path); `limit` bounds a start and
    // each conversion; `idle` is how long it is kept without work.
    KeptOffice(QString program, std::chrono::milliseconds limit, std::chrono::milliseconds idle);
    ~KeptOffice();   // ends the office
    KeptOffice(const KeptOffice &) = delete;
    KeptOffice &operator=(const KeptOffice &) = delete;

    // Writes the HTML page `source` as a document or a workbook at exactly
    // `target`: into a new file beside it, renamed over it when complete.
    // False on any failure; nothing is left under `target` then.
    bool convert(Format format, const QString &source, const QString &target);

    // Ends a conversion under way on another thread (it fails at once, and
    // the office it used is ended), and every one that begins until resume().
    void cancel();
    void resume();

    // The running office's process id, 0 when none is running.
    qint64 processId() const;
    // How many offices were started so far.
    int starts() const;
    // Ends the running office now; the next conversion starts a new one.
    void end();
    // The same at the end of the process, after the UNO runtime may have
    // gone (from a static's destructor): the office is killed, nothing of
    // UNO is called, its profile and pipe are removed.
    void endAtExit();

    struct State;

private:
    std::shared_ptr<State> d_;
};

} // namespace kestiexp
