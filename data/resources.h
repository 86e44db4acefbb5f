#pragma once
// The files the programs bring with them (pictures, the demo periods, the
// default configuration), found relative to the program's own location:
// beside it in the build folder, in ../share/kesti once installed.
#include "data/periodfile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kesti {

// The folder of the running program.
QString programFolder();
// The resource `relative` ("Images/2-4.gif", "demo"): the first of
// <program folder>/<relative> and <program folder>/../share/kesti/<relative>
// that exists; the installed place when neither does.
QString resourcePath(const QString &relative);

// The export `symbol` of a library of the program's own (libKestiExp.so),
// loaded at its first use: beside the program in the build folder, in its
// private library folder (../lib/kesti) once installed, by full path (a
// sanitizer's dlopen does not search the program's run path), then by the
// name alone. nullptr when it cannot be had, with the loader's reason in
// `why`. The library stays loaded.
void *programLibrarySymbol(const char *library, const char *symbol, QString &why);

// The working folder of a user: $KESTI_HOME, or ~/kesti without it.
QString defaultWorkFolder();

// Makes what the report pages of a working folder need, where it is
// missing: Temp/ and Temp/Images/ with the liquidity page's picture.
// Throws Error with what failed.
void preparePageFolder(const QString &folder);

// What the first start found or made in a working folder.
struct PreparedFolder {
    QString folder;      // absolute
    QString database;    // the local database a new kesti.dat names
    bool newDatabase = false;
    QList<int> demoPeriods;   // MAS_IDs of the demo periods put into a new database
};

// Makes what is missing of a working folder: the folder itself, Temp/,
// Temp/Images/ with the liquidity page's picture, Reports/, and, when the
// folder has no kesti.dat, a new local database kesti.fdb holding every
// demo period (the *.json of the demo folder, in name order) and kesti.dat
// naming it. An existing database or settings file is never touched.
// Demo files of other kinds (the tax service's e-filing files) follow the
// *.json ones, each kind in name order, read by the reader given for it.
// Throws Error with what failed.
struct DemoReader {
    QString pattern;                                  // "*.xml"
    std::function<PeriodData(const QString &path)> read;   // throws Error
};
PreparedFolder prepareWorkFolder(const QString &folder, const std::vector<DemoReader> &others = {});

} // namespace kesti
