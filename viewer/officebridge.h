#pragma once
// How the viewer reaches a word processor and a spreadsheet. The viewer
// only ever asks for two things: write the report page as a document or a
// workbook under an exact name, and show such a file to the user. Another
// platform supplies its own bridge (automation of a native office suite).
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace kestiexp {

class OfficeBridge {
public:
    enum class Kind { Document, Workbook };

    virtual ~OfficeBridge() = default;
    // Writes the HTML page `source` as a word-processor document or a
    // workbook at exactly `target`, replacing a file of that name. False on
    // any failure (office missing, not starting, failing, too slow).
    virtual bool convert(Kind kind, const QString &source, const QString &target) = 0;
    // Opens `file` in the word processor or the spreadsheet for the user
    // and leaves it open. False when the application cannot be started.
    virtual bool show(Kind kind, const QString &file) = 0;
    // The program show() opens a file with, as the user knows it.
    virtual QString programName(Kind kind) const
    {
        return kind == Kind::Workbook ? QStringLiteral("Microsoft Excel") : QStringLiteral("Microsoft Word");
    }
    // Why the last show() failed, in Russian; empty when it is not known.
    virtual QString showFailure() const { return {}; }
    // convert() may run on another thread. cancel() makes the conversion
    // under way fail at once, leaving nothing under its target, and every
    // one that begins until resume().
    virtual void cancel() {}
    virtual void resume() {}
    // Ends what the bridge keeps running (the program is about to end).
    virtual void end() {}
    // The same from a static's destructor at the end of the process, when
    // the libraries the bridge talks through may have gone already.
    virtual void endAtExit() {}
};

class KeptOffice;

// LibreOffice: one headless office with a private profile, so that a
// LibreOffice the user has open is neither disturbed nor in the way, kept
// while the bridge lives (see keptoffice.h).
class LibreOfficeBridge : public OfficeBridge {
public:
    // `program` is looked up on PATH unless it is a path; a start or a
    // conversion that has not ended after `timeout` is killed and counts as
    // a failure; the office ends after `idle` without work.
    explicit LibreOfficeBridge(QString program = QStringLiteral("soffice"),
                               std::chrono::milliseconds timeout = std::chrono::seconds(60),
                               std::chrono::milliseconds idle = std::chrono::minutes(5));
    ~LibreOfficeBridge() override;

    bool convert(Kind kind, const QString &source, const QString &target) override;
    bool show(Kind kind, const QString &file) override;
    QString programName(Kind kind) const override;
    QString showFailure() const override;
    void cancel() override;
    void resume() override;
    void end() override;
    void endAtExit() override;

    QString program() const;   // the resolved executable, empty when not found
    // The kept office's process id (0 when none runs) and how many were started.
    qint64 officeProcessId() const;
    int officeStarts() const;
    // Why this office cannot show a file to the user, in Russian; empty
    // when it can: an office installed without its desktop part (the
    // Debian packages *-nogui) only converts, and no window can appear
    // without a display.
    QString cannotShow() const;

private:
    KeptOffice *office();

    QString program_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds idle_;
    std::mutex mutex_;
    std::unique_ptr<KeptOffice> office_;
    std::atomic<bool> cancelled_{false};
    QString showFailure_;
};

} // namespace kestiexp
