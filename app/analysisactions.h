#pragma once
// The analysis actions of the main window: each runs its analysis on the
// current period and shows the page in the report viewer.
namespace kesti::app {

class TMAIN;

// Gives every analysis of the registry its handler on the main window.
void installAnalysisActions(TMAIN *main);

} // namespace kesti::app
