#pragma once
// The currency conversion of the main window: the Valut action, its dialog
// and the query module that reads the source figures.
namespace kesti {
class TDBQuery;
class TValutForm;
} // namespace kesti

namespace kesti::app {

class TMAIN;
struct Program;

// Creates the query module and the conversion dialog (both live as long as
// the program) and gives the Valut action its work.
void installValutAction(Program &program);

// ValutExecute: shows the dialog and, when the user applies it, converts the
// current period into a new one that becomes current. Failures are shown.
void ValutExecute(TMAIN &main, TDBQuery &query, TValutForm &form);

} // namespace kesti::app
