#pragma once
// The program started from the desktop's menu ("kesti --home") works in
// the user's working folder, made at the first start.
namespace kesti::app {

// With "--home" among the arguments: prepares $KESTI_HOME or ~/kesti
// (prepareWorkFolder) and makes it the working folder. False when that
// failed, after saying why on standard error and, unless there is no
// display or "--quit-when-idle" is given, in a message that a signal
// (SIGTERM, SIGINT) also ends; true otherwise, and without "--home".
bool enterWorkFolder(int argc, char **argv);

} // namespace kesti::app
