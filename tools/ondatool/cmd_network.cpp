// ondatool commands over the network model's fixed data: the built-in channel plans.

#include "Commands.h"

#include "StandardTV.h"

namespace {

// Prints the built-in channel plans, either as a list of names with row counts or as the full rows
// of one plan. Each handler builds its own plan list, so nothing is kept between calls. Fields are
// separated by tabs, and frequencies go through Number, whose 15 significant digits print 0.1 as
// 0.1 and not as 0.10000000000000001.
QString Number(double value) {
    return QString::number(value, 'g', 15);
}

int PlansCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (!args.isEmpty()) {
        err << "usage: ondatool plans\n";
        return 2;
    }
    const TListStandardTV plans;
    for (int i = 0; i < plans.Count(); ++i)
        out << plans.Item(i).PlanName << '\t' << plans.Item(i).Count() << '\n';
    out << plans.Count() << " plans, " << plans.RowCount() << " rows\n";
    return 0;
}

int PlanCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Only an empty list is refused, since a plan name may arrive as several words: A and B are
    // looked up as "A B".
    if (args.isEmpty()) {
        err << "usage: ondatool plan NAME\n";
        return 2;
    }
    // The words of an unquoted name are joined by single blanks.
    const QString name = args.join(QLatin1Char(' '));
    const TListStandardTV plans;
    const TListCanaliTV* plan = plans.FindByName(name);
    if (!plan) {
        // The known names go to err along with the complaint, so out stays empty on failure.
        err << "ondatool: no plan named '" << name << "'; the plans are:\n";
        for (const QString& known : plans.PlanNames())
            err << "  " << known << '\n';
        return 1;
    }
    out << plan->PlanName << " (" << plan->Count() << " rows)\n";
    // These seven titles must keep the order of the fields written in the loop below.
    out << "name\tband\tlower\tupper\tvision\tsound\tcalc\n";
    for (const auto& c : *plan)
        out << c.Name() << '\t' << c.Band() << '\t' << Number(c.LowerEdge()) << '\t' << Number(c.UpperEdge())
            << '\t' << Number(c.VisionCarrier()) << '\t' << Number(c.SoundCarrier()) << '\t'
            << Number(c.CalcFrequency()) << '\n';
    return 0;
}

const TCommandRegistrar PlansReg("plans", "", "the built-in channel plans with their row counts",
                                 &PlansCommand);
const TCommandRegistrar
    PlanReg("plan", "NAME",
            "the rows of a built-in channel plan (exact name): name, band, edges, vision and "
            "sound carriers and calculation frequency in MHz",
            &PlanCommand);

} // namespace
