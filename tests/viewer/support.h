#pragma once
// A working folder as the program leaves it (Temp/, Temp/Images/, Reports/)
// with a report page in windows-1251, and recorders for the viewer's seams.
#include "viewer/viewer.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <utility>
#include <vector>

inline const QString kFirm = QStringLiteral("ООО «Ромашка-Юг»");

QByteArray toAnsi(const QString &text);
QByteArray readAll(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// A small report page: the firm name, a table, the liquidity picture.
QByteArray reportPage(const QString &firm, const QString &extraBody = {});

// The page as a copy of it is written: its picture (Temp/Images/2-4.gif of
// the Workspace) inside it as a data address.
QByteArray wholePage(const QByteArray &page);

class Workspace {
public:
    Workspace();     // also makes the folder the working folder
    ~Workspace();    // and gives the old one back
    QString path(const QString &relative) const;
    // Writes Temp/<name> and returns its full path.
    QString report(const QString &name, const QByteArray &page) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Answers message boxes from a queue (Ok when it runs dry) and keeps their texts.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    std::vector<QString> texts;
    std::deque<QMessageBox::StandardButton> answers;
};

// Takes the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The real LibreOffice conversion; showing is recorded instead, since the
// office suite here has no user interface to show a file in.
class ShowRecordingOffice : public kestiexp::LibreOfficeBridge {
public:
    using LibreOfficeBridge::LibreOfficeBridge;
    bool show(Kind kind, const QString &file) override
    {
        shown.emplace_back(kind, file);
        return true;
    }
    std::vector<std::pair<Kind, QString>> shown;
};

// Text of a document or workbook as LibreOffice reads it back (UTF-8 text
// or CSV); empty when it cannot be read.
QString readBackWithOffice(const QString &file);
// The same for several files with one office start, in their order.
QStringList readBackWithOffice(const QStringList &files);
// Processes of offices this test program started that are still running
// (collected ones and zombies do not count).
std::vector<qint64> runningOffices();
bool officeAvailable();

// Puts `bridge` in place for the test and LibreOffice back afterwards.
template <class Bridge> Bridge *useOffice(std::unique_ptr<Bridge> bridge)
{
    Bridge *raw = bridge.get();
    kestiexp::setOfficeBridge(std::move(bridge));
    return raw;
}
