#pragma once
// The team's two sample files and their expected values, and variants made
// from them in a temporary folder.
#include "data/codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

namespace kesti::test {

inline QString sampleDir() { return QStringLiteral(KESTI_SAMPLES); }

inline QString samplePath(int n)
{
    const QStringList files = QDir(sampleDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    return sampleDir() + QLatin1Char('/') + files.value(n - 1);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QJsonObject expected()
{
    return QJsonDocument::fromJson(readAll(sampleDir() + QStringLiteral("/expected.json"))).object();
}

// A sample as text (it is windows-1251 on disk).
inline QString sampleText(int n) { return cp1251::decode(readAll(samplePath(n)).toStdString()); }

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QByteArray windows1251(const QString &text)
{
    const std::string b = cp1251::encode(text);
    return QByteArray(b.data(), qsizetype(b.size()));
}

} // namespace kesti::test
