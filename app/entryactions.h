#pragma once
// The seven statement entry windows of the program and the main-window
// actions that open them.
namespace kesti::app {

class TMAIN;

// Creates the windows (owned by the main window) and gives the show
// actions their work.
void installEntryWindows(TMAIN *main);

} // namespace kesti::app
