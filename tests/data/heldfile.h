#pragma once
// Another program holding a database file open: isql, an engine of its own
// with the lock folder given, keeps the file until its input ends.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace kesti::test {

class HeldByIsql {
public:
    HeldByIsql(const QString &database, const QString &lockFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", lockFolder);
        isql_.setProcessEnvironment(env);
        isql_.setProcessChannelMode(QProcess::MergedChannels);
        isql_.start("isql-fb", {"-q", database});
        if (!isql_.waitForStarted())
            return;
        isql_.write("select 'attached' from rdb$database;\n");
        while (!output_.contains("attached") && isql_.waitForReadyRead(10000))
            output_ += isql_.readAll();
    }
    ~HeldByIsql() { release(); }
    HeldByIsql(const HeldByIsql &) = delete;
    HeldByIsql &operator=(const HeldByIsql &) = delete;

    // True once it has the database open.
    bool attached() const { return output_.contains("attached"); }
    std::string output() const { return output_.toStdString(); }
    // Lets the file go: true when isql has ended.
    bool release()
    {
        if (isql_.state() == QProcess::NotRunning)
            return true;
        isql_.closeWriteChannel();
        return isql_.waitForFinished(10000);
    }

private:
    QProcess isql_;
    QByteArray output_;
};

} // namespace kesti::test
