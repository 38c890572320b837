/*
 * Builds a fixed set of channel plans in memory and offers them by index, by name and to a combo
 * box. Small builder functions each make one named plan, either by stepping through a regular
 * raster with AddRun or by listing irregular lower edges with AddRows. The constructor calls them
 * in order and stores the results, and the lookups then only read that vector. Frequencies are in
 * MHz, and each row holds a band, a name, two edges and two carriers.
 */
#include "StandardTV.h"

namespace {

// Rows at lower edges first + width * k for the names prefix + number, k = 0.., with the
// carriers at fixed offsets from the lower edge.
void AddRun(TListCanaliTV& plan, const QString& band, const QString& prefix, int firstNumber, int lastNumber,
            double firstLower, double width, double visionOffset, double soundOffset, int digits = 0) {
    // Both ends are included. The call with E, 2, 4, 47 and 7 gives E2 from 47 to 54, E3 from 54
    // to 61 and E4 from 61 to 68, with E4's carriers at 62.25 and 67.75.
    for (int n = firstNumber; n <= lastNumber; ++n) {
        // Each edge is computed from the first one rather than by adding up widths, so a rounding
        // error cannot grow along the run.
        const double lower = firstLower + width * (n - firstNumber);
        // The number is formatted on its own before the prefix is put in front, so a percent sign
        // in a prefix could not be taken for a place marker. With digits 0 nothing is padded; with
        // 2 a 5 becomes 05.
        const QString name = prefix + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
        plan.AddPlanRow(band, name, lower, lower + width, lower + visionOffset, lower + soundOffset);
    }
}

// A row whose position follows no constant step. The texts are string literals, so the pointers
// stay valid for as long as the program runs.
struct TNamedRow {
    const char* Band;
    const char* Name;
    double Lower;
};

// Rows given one by one by their lower edges, of one width and one pair of offsets.
void AddRows(TListCanaliTV& plan, std::initializer_list<TNamedRow> rows, double width, double visionOffset,
             double soundOffset) {
    for (const TNamedRow& r : rows)
        plan.AddPlanRow(QString::fromLatin1(r.Band), QString::fromLatin1(r.Name), r.Lower, r.Lower + width,
                        r.Lower + visionOffset, r.Lower + soundOffset);
}

std::unique_ptr<TListCanaliTV> NewPlan(const char* name) {
    auto plan = std::make_unique<TListCanaliTV>();
    plan->PlanName = QString::fromLatin1(name);
    return plan;
}

// Widths and carrier offsets vary from row to row here, so every value is written out. FM runs
// from 88 to 108 with both carriers at its centre 98, and IF1 from 950 to 986 with both at 968.
std::unique_ptr<TListCanaliTV> TestPlan() {
    auto p = NewPlan("Test QM");
    struct TRow {
        const char* Band;
        const char* Name;
        double Lower, Upper, Vision, Sound;
    };
    static constexpr TRow rows[] = {
        {"I", "E2", 47, 54, 48.25, 53.75},
        {"I", "E4", 61, 68, 62.25, 67.75},
        {"I", "FM", 88, 108, 98, 98},
        {"S", "S3", 118, 125, 119.25, 124.75},
        {"S", "S10", 167, 174, 168.25, 173.75},
        {"III", "E5", 174, 181, 175.25, 180.75},
        {"III", "E12", 223, 230, 224.25, 229.75},
        {"S", "S11", 230, 237, 231.25, 236.75},
        {"S", "S20", 293, 300, 294.25, 299.75},
        {"S", "S21", 302, 310, 303.25, 308.75},
        {"S", "S38", 438, 446, 439.25, 439.25},
        {"IV", "E21", 470, 478, 471.25, 476.75},
        {"IV", "E37", 598, 606, 599.25, 604.75},
        {"V", "E38", 606, 614, 607.25, 612.75},
        {"V", "E50", 702, 710, 703.25, 708.75},
        {"V", "E69", 854, 862, 855.25, 860.75},
        {"V", "IF1", 950, 986, 968, 968},
        {"V", "IF2", 1314, 1350, 1332, 1332},
        {"V", "IF3", 1714, 1750, 1732, 1732},
        {"V", "IF4", 2114, 2150, 2132, 2132},
    };
    for (const TRow& r : rows)
        p->AddPlanRow(QString::fromLatin1(r.Band), QString::fromLatin1(r.Name), r.Lower, r.Upper, r.Vision,
                      r.Sound);
    return p;
}

// The runs are added in rising frequency, not by name, so the S rows stand between the E rows. A
// new run starts where the raster breaks or the width or band changes: S20 ends at 300 and S21
// starts at 302 with width 8, while E37 ends at 606 exactly where E38 begins in band V.
std::unique_ptr<TListCanaliTV> EuropePlan() {
    auto p = NewPlan("Standard B + G Europe");
    const QString e = QStringLiteral("E");
    const QString s = QStringLiteral("S");
    AddRun(*p, QStringLiteral("I"), e, 2, 4, 47, 7, 1.25, 6.75);
    AddRun(*p, QStringLiteral("S"), s, 3, 10, 118, 7, 1.25, 6.75);
    AddRun(*p, QStringLiteral("III"), e, 5, 12, 174, 7, 1.25, 6.75);
    AddRun(*p, QStringLiteral("S"), s, 11, 20, 230, 7, 1.25, 6.75);
    AddRun(*p, QStringLiteral("S"), s, 21, 37, 302, 8, 1.25, 6.75);
    AddRun(*p, QStringLiteral("IV"), e, 21, 37, 470, 8, 1.25, 6.75);
    AddRun(*p, QStringLiteral("V"), e, 38, 69, 606, 8, 1.25, 6.75);
    return p;
}

// The gaps between these channels are uneven, so a run cannot produce them: D ends at 181 but E
// starts at 182.5, whereas H ends at 216 where H1 starts.
std::unique_ptr<TListCanaliTV> ItalyPlan() {
    auto p = NewPlan("Standard B Italy");
    AddRows(*p,
            {{"I", "A", 52.5},
             {"I", "B", 61},
             {"II", "C", 81},
             {"III", "D", 174},
             {"III", "E", 182.5},
             {"III", "F", 191},
             {"III", "G", 200},
             {"III", "H", 209},
             {"III", "H1", 216},
             {"III", "H2", 223}},
            7, 1.25, 6.75);
    return p;
}

// R1 to R5 have uneven gaps and are listed singly; from R6 the raster is regular, and R12 ends at
// 230.
std::unique_ptr<TListCanaliTV> RussiaPlan() {
    auto p = NewPlan("Standard D Russia - OIRT");
    AddRows(*p, {{"I", "R1", 48.5}, {"I", "R2", 58}, {"I", "R3", 76}, {"II", "R4", 84}, {"II", "R5", 92}}, 8,
            1.25, 7.75);
    AddRun(*p, QStringLiteral("III"), QStringLiteral("R"), 6, 12, 174, 8, 1.25, 7.75);
    return p;
}

std::unique_ptr<TListCanaliTV> IrelandPlan() {
    auto p = NewPlan("Standard I Ireland");
    AddRows(*p,
            {{"I", "AI", 44.5},
             {"I", "BI", 52.5},
             {"I", "CI", 60.5},
             {"III", "DI", 174},
             {"III", "EI", 182},
             {"III", "FI", 190},
             {"III", "GI", 198},
             {"III", "HI", 206},
             {"III", "II", 214},
             {"III", "JI", 222}},
            8, 1.25, 7.25);
    return p;
}

// Two digits are asked for, so the names run L05, L06 up to L10. A search for L5 would not match.
std::unique_ptr<TListCanaliTV> FrancePlan() {
    auto p = NewPlan("Standard L France");
    AddRun(*p, QStringLiteral("III"), QStringLiteral("L"), 5, 10, 174.75, 8, 1.25, 7.75, 2);
    return p;
}

// The run ends with I11 from 230 to 238, and the two single rows continue from there. I13 has its
// carriers 1.43 and 7.43 above its lower edge instead of 1.25 and 7.25, so it cannot be part of
// the run.
std::unique_ptr<TListCanaliTV> BritainPlan() {
    auto p = NewPlan("Standard I Great Britain - South Africa");
    AddRun(*p, QStringLiteral("III"), QStringLiteral("I"), 4, 11, 174, 8, 1.25, 7.25);
    p->AddPlanRow(QStringLiteral("III"), QStringLiteral("I(12)"), 238, 246, 0, 0);
    p->AddPlanRow(QStringLiteral("III"), QStringLiteral("I13"), 246, 254, 247.43, 253.43);
    return p;
}

std::unique_ptr<TListCanaliTV> OverseasPlan() {
    auto p = NewPlan("Standard Ki French oversea territories");
    AddRun(*p, QStringLiteral("III"), QStringLiteral("K"), 4, 9, 174, 8, 1.25, 7.75);
    return p;
}

// The two runs form one unbroken raster, split only because the band name changes: H38 ends at
// 603, where H39 starts.
std::unique_ptr<TListCanaliTV> AustraliaPlan() {
    auto p = NewPlan("Standard H Australia");
    AddRun(*p, QStringLiteral("IV"), QStringLiteral("H"), 28, 38, 526, 7, 1.25, 6.75);
    AddRun(*p, QStringLiteral("V"), QStringLiteral("H"), 39, 69, 603, 7, 1.25, 6.75);
    return p;
}

} // namespace

// The order here is the index order of Item, PlanNames and the combo box, so a plan inserted in
// the middle shifts the indexes behind it.
TListStandardTV::TListStandardTV() {
    FPlans.push_back(TestPlan());
    FPlans.push_back(EuropePlan());
    FPlans.push_back(ItalyPlan());
    FPlans.push_back(RussiaPlan());
    FPlans.push_back(IrelandPlan());
    FPlans.push_back(FrancePlan());
    FPlans.push_back(BritainPlan());
    FPlans.push_back(OverseasPlan());
    FPlans.push_back(AustraliaPlan());
}

// The comparison is exact, including case and spaces. The pointer stays owned by this object and
// must not be deleted or kept longer than it.
const TListCanaliTV* TListStandardTV::FindByName(const QString& name) const {
    for (const auto& p : FPlans)
        if (p->PlanName == name) return p.get();
    return nullptr;
}

QStringList TListStandardTV::PlanNames() const {
    QStringList names;
    for (const auto& p : FPlans)
        names.append(p->PlanName);
    return names;
}

int TListStandardTV::RowCount() const {
    int rows = 0;
    for (const auto& p : FPlans)
        rows += p->Count();
    return rows;
}

// The box receives bare pointers to the plans, so this object must outlive the box's use of them.
// Items are added in index order, which makes the loop index the item index as well.
void TListStandardTV::FillComboBox(IPlanComboBox& combo, const QString& name) const {
    combo.Clear();
    int selected = -1;
    for (int i = 0; i < Count(); ++i) {
        combo.AddItem(FPlans[static_cast<size_t>(i)]->PlanName, FPlans[static_cast<size_t>(i)].get());
        // The first match wins, and an empty name is never compared.
        if (selected < 0 && !name.isEmpty() && FPlans[static_cast<size_t>(i)]->PlanName == name) selected = i;
    }
    // Set once after the items are in, also with -1, so that an earlier selection does not remain.
    combo.SetItemIndex(selected);
}
