#pragma once
// The analysis actions of the main window: each runs its analysis on the
// current period and shows the page in the report viewer.
class QString;

namespace kesti::app {

class TMAIN;

// A function of the report viewer (libKestiExp.so), the library loaded at
// its first use with what its web engine needs made before; null with the
// loader's reason in `why`.
void *viewerSymbol(const char *symbol, QString &why);

// Gives every analysis of the registry its handler on the main window.
void installAnalysisActions(TMAIN *main);

} // namespace kesti::app
