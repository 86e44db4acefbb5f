// kesti-cli home [DIR]: the working folder of the program, made as its
// first start makes it.
#include "cli/commands.h"
#include "data/resources.h"
#include "import/importer.h"

#include <QString>
#include <cstdio>

namespace kesti::cli {

int home(const Args &args)
{
    if (args.size() > 1)
        return usage(command("home"));
    const QString folder = args.empty() ? defaultWorkFolder() : QString::fromLocal8Bit(args[0].c_str());
    PreparedFolder w;
    try {
        w = prepareWorkFolder(folder, import::demoReaders());
    } catch (const std::exception &e) {
        return fail(e, "не удалось подготовить рабочую папку " + folder.toStdString());
    }
    std::printf("%s\n", w.folder.toLocal8Bit().constData());
    return 0;
}

} // namespace kesti::cli
