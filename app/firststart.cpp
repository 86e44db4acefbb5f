#include "app/firststart.h"

#include "app/messages.h"
#include "app/program.h"
#include "data/error.h"
#include "data/resources.h"
#include "import/importer.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kesti::app {

namespace {

bool hasOption(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// A message box on these platforms is never seen, and would wait for good.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

bool enterWorkFolder(int argc, char **argv)
{
    if (!hasOption(argc, argv, "--home"))
        return true;
    const QString folder = defaultWorkFolder();
    try {
        const PreparedFolder w = prepareWorkFolder(folder, import::demoReaders());
        if (!QDir::setCurrent(w.folder))
            throw Error("Не удалось перейти в папку " + w.folder.toStdString());
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Не удалось подготовить рабочую папку %1:\n%2")
                                 .arg(folder, QString::fromStdString(describeFailure(e)));
        // Said on standard error too: a start from a terminal or a script
        // sees why, also where no message can be shown.
        const QByteArray bytes = (QStringLiteral("kesti: ") + text + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        if (!hasOption(argc, argv, "--quit-when-idle") && hasDisplay()) {
            // The running program's handlers do not exist yet: a signal
            // ends the message here.
            const std::unique_ptr<QObject> ending = EndOfRun::endLoopsOnSignal();
            showMessage(nullptr, MessageKind::Error, text);
        }
        return false;
    }
    return true;
}

} // namespace kesti::app
