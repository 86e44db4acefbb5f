/*
 * Moves the process into a prepared working folder when the command line asks for it, turning a
 * failure into a message and a false result.
 */
#include "app/firststart.h"

#include "app/messages.h"
#include "data/error.h"
#include "data/resources.h"
#include "import/importer.h"

#include <QDir>
#include <cstring>

namespace kesti::app {

bool enterWorkFolder(int argc, char **argv)
{
    bool home = false;
    for (int i = 1; i < argc; ++i)
        home = home || std::strcmp(argv[i], "--home") == 0;
    if (!home)
        return true;
    const QString folder = defaultWorkFolder();
    try {
        const PreparedFolder w = prepareWorkFolder(folder, import::demoReaders());
        // setCurrent() tells of failure only by its result; throwing brings it to the same message
        // as a failed preparation.
        if (!QDir::setCurrent(w.folder))
            throw Error("Не удалось перейти в папку " + w.folder.toStdString());
    } catch (const std::exception &e) {
        showMessage(nullptr, MessageKind::Error,
                    QStringLiteral("Не удалось подготовить рабочую папку %1:\n%2")
                        .arg(folder, QString::fromStdString(describeFailure(e))));
        return false;
    }
    return true;
}

} // namespace kesti::app
