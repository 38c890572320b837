#pragma once
// "ondatool form": one form of the program shown as the program shows it.
//
//   form NAME FILE.qmx TARGET [--new] [--save OUT.qmx] [--shot OUT.png]
//       opens the project (its sheets drawn off-screen) and runs the model's operation that asks
//       for the form on the target: a device "D<n>" (its parameters, or its data sheet), the
//       cable at the port "D<n>.<p>" (its properties, or its data sheet), a test point by name;
//       with --new the insertion of a new device of D<n>'s article (placed below it when the
//       form is confirmed). After OK it prints the settings before and after, as a network
//       description names them, and with --save writes the project; Annulla changes nothing.
//   form NAME FILE.qmx project [--save OUT.qmx] [--shot OUT.png]
//       runs the project's own command of the form (its properties, its financial
//       parameters) and with --save writes the project.
//   form NAME --settings [--shot OUT.png]
//       runs the settings' command of the form (the options, the limits, the general financial
//       parameters) over the settings store of $XDG_CONFIG_HOME and the libraries of the data
//       folder; confirmed, the settings are saved there (point XDG_CONFIG_HOME and XDG_DATA_HOME
//       at scratch folders to leave one's own untouched).
//   form NAME --data IN.json [--shot OUT.png]
//       fills the form's contract from the JSON object, shows the form and, after OK, prints
//       the answer as JSON.
//   form Tfm_framelistamateriali FILE.qmx [--node NAME] [--select CODE] [--save OUT.qmx]
//       hosts the bill-of-materials frame of the project on a window of its own, on the node
//       (a group or sheet by name; the project when none), the device or cable item of the
//       code waiting to be added; closed, the project is written to OUT.qmx.
// --shot renders the filled form to a PNG (the form then is not shown, nothing changes).
//
// Exit codes: 0 done, 1 failure (a file, a target, a form the operation does not ask for,
// data that is refused, a refused answer), 2 wrong usage, 3 cancelled.

#include <QStringList>
#include <QTextStream>
#include <functional>

class TFormSession;

// How a form of the command is shown: modally, by default; a test drives the session's dialog
// itself and returns the form's result (ModalResultOk or ModalResultCancel).
using TFormShower = std::function<int(TFormSession& session)>;

int RunFormCommand(const QStringList& args, QTextStream& out, QTextStream& err, const TFormShower& show = {});
