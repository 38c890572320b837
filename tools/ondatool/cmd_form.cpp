// ondatool form: one form of the program shown as the program shows it (FormCommand.h).

#include "Commands.h"
#include "FormCommand.h"

namespace {

// Makes the form command available to the tool: the handler passes its arguments and both streams
// to RunFormCommand and returns that function's result unchanged.
int FormCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    return RunFormCommand(args, out, err);
}

// Constructing this object is what registers the command, so nothing else here needs to refer to
// it.
const TCommandRegistrar FormRegistrar(
    "form",
    "NAME FILE.qmx TARGET [--new] [--save OUT.qmx] [--shot OUT.png] | NAME --data IN.json [--shot OUT.png]",
    "runs the operation that shows the form NAME on a device D<n>, the cable at port D<n>.<p> or a test "
    "point "
    "by name (--new: inserting a new device of that article), prints the settings before and after OK and "
    "with --save writes the project; --data fills the form from JSON and prints the answer; --shot renders "
    "the filled form to a PNG. Annulla changes nothing (exit 3)",
    &FormCommand, TCommandNeeds::ShownWidgets);

} // namespace
