/*
 * Holds the search criteria of a report, gathers them into groups by the description of their data
 * view, and makes them reachable by name. A field keeps its criterion as raw comma-separated text
 * and converts it to typed values or a readable sentence only on request. Groups point to fields
 * that may be their own children or belong elsewhere, and freeing notifications drop pointers to
 * objects that go away. A group's tab order outlives it by being stored in the data view when the
 * group is destroyed and read back when groups are rebuilt.
 */
#include "AutoSearch.h"

#include "EngineTexts.h"
#include "Formatting.h"
#include "ModelTables.h"

// ---- TrpAutoSearchField

TrpAutoSearchField::TrpAutoSearchField(TrpOwner* owner) : TrpRelative(owner) {}

TrpAutoSearchField::~TrpAutoSearchField() = default;

// The setters end here, and the handler stays silent while the field is being read in.
void TrpAutoSearchField::DoChange() {
    if (OnChange && !IsReading()) OnChange(this);
}

// Mandatory and show-all exclude each other, though both may be off. The opposite flag is cleared
// directly, not through its setter, so one change raises OnChange once.
void TrpAutoSearchField::SetMandatory(bool value) {
    FMandatory = value;
    if (value) FShowAllValues = false;
    DoChange();
}

void TrpAutoSearchField::SetShowAllValues(bool value) {
    FShowAllValues = value;
    if (value) FMandatory = false;
    DoChange();
}

void TrpAutoSearchField::SetFieldName(const QString& name) {
    // The alias follows the name until it is given its own text, so this comparison must run
    // before FFieldName is overwritten. With name and alias both "City", renaming to "Town"
    // changes both; an alias of "Place" would stay.
    if (FieldAlias == FFieldName) FieldAlias = name;
    FFieldName = name;
    Changed();
    DoChange();
}

void TrpAutoSearchField::SetSearchExpression(const QString& expression) {
    FSearchExpression = expression;
    Changed();
    DoChange();
}

void TrpAutoSearchField::SetSearchOperator(TrpSearchOperatorType value) {
    FSearchOperator = value;
    DoChange();
}

void TrpAutoSearchField::SetPipelineName(const QString& name) {
    FPipelineName = name;
    DoChange();
}

void TrpAutoSearchField::DisableCriteria() {
    FCriteriaEnabled = false;
    DoChange();
}

// Takes over only the expression and the show-all flag. Going through the setters means OnChange
// fires once for each difference, and turning show-all on also clears the mandatory flag.
bool TrpAutoSearchField::CopyCriteria(const TrpAutoSearchField& other) {
    bool changed = false;
    if (other.FSearchExpression != FSearchExpression) {
        SetSearchExpression(other.FSearchExpression);
        changed = true;
    }
    if (other.FShowAllValues != FShowAllValues) {
        SetShowAllValues(other.FShowAllValues);
        changed = true;
    }
    return changed;
}

QStringList TrpAutoSearchField::ValueTexts() const {
    // Splitting empty text yields one empty piece, which the next step removes, so no expression
    // means no values. "a,b," gives two values, while "a,,b" gives three with an empty one in the
    // middle. Spaces around commas are kept.
    QStringList texts = FSearchExpression.split(QLatin1Char(','));
    // The text after the last comma counts only when there is one.
    if (!texts.isEmpty() && texts.back().isEmpty()) texts.removeLast();
    return texts;
}

// Text that does not parse as the integer or number its data type asks for raises EConvertError,
// so callers of Value must expect it. Data types not listed give an empty string.
TrpVariant TrpAutoSearchField::ConvertText(const QString& text) const {
    switch (FDataType) {
    case dtDate:
    case dtTime:
    case dtDateTime: return TrpVariant::OfDate(TrpVariant(text).AsDateTime());
    case dtInteger:
    case dtLongint: {
        int value = 0;
        if (!TryParseInt(text, value)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return TrpVariant(value);
    }
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency: {
        double value = 0;
        if (!TryParseNumber(text, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return FDataType == dtCurrency ? TrpVariant::OfCurrency(value) : TrpVariant(value);
    }
    case dtChar:
    case dtString:
    case dtMemo:
        // The wildcard is appended only when the text has none, so a user's own placement is
        // respected. With "%" as wildcard, "Sm" becomes "Sm%" and "%Sm" stays as typed.
        if (!WildCard.isEmpty() && !text.contains(WildCard)) return TrpVariant(text + WildCard);
        return TrpVariant(text);
    default: return TrpVariant(QString());
    }
}

// An index out of range gives an empty string instead of an error. The expression is split anew on
// each call, so there is no cached list to keep in step with it.
TrpVariant TrpAutoSearchField::Value(int index) const {
    const QStringList texts = ValueTexts();
    if (index < 0 || index >= texts.size()) return TrpVariant(QString());
    return ConvertText(texts[index]);
}

QString TrpAutoSearchField::OperatorText() const {
    const bool dated = FDataType == dtDate || FDataType == dtTime || FDataType == dtDateTime;
    // The first id is the wording for dates and times, the second for other types: soLessThan
    // takes 96 for dtDate and 97 for dtInteger. From soLike on, one wording serves all types.
    auto pick = [&](int forDates, int forOthers) { return GetEngineMessage(dated ? forDates : forOthers); };
    switch (FSearchOperator) {
    case soEqual: return pick(92, 93);
    case soNotEqual: return pick(94, 95);
    case soLessThan: return pick(96, 97);
    case soLessThanOrEqualTo: return pick(98, 99);
    case soGreaterThan: return pick(100, 1000);
    case soGreaterThanOrEqualTo: return pick(1001, 1002);
    case soLike: return GetEngineMessage(1003);
    case soNotLike: return GetEngineMessage(1004);
    case soBetween: return GetEngineMessage(1005);
    case soNotBetween: return GetEngineMessage(1006);
    case soInList: return GetEngineMessage(1007);
    case soNotInList: return GetEngineMessage(1027);
    case soBlank: return GetEngineMessage(1008);
    case soNotBlank: return GetEngineMessage(1009);
    }
    return QString();
}

QString TrpAutoSearchField::Description() const {
    QString text = GetEngineMessage(FirstInDescription ? 54 : 55) + QLatin1Char(' ') + FieldAlias + QLatin1Char(' ');
    if (FShowAllValues) return text + GetEngineMessage(1036);
    return text + OperatorText() + QLatin1Char(' ') + FSearchExpression;
}

// Writes the members directly, so copying criteria does not raise OnChange as the setters would.
// The linked component and data view are not carried over.
void TrpAutoSearchField::Assign(const TrpAutoSearchField& source) {
    Properties = source.Properties;
    FieldAlias = source.FieldAlias;
    FFieldName = source.FFieldName;
    FDataType = source.FDataType;
    FMandatory = source.FMandatory;
    // A position has meaning only among siblings, so both fields need a parent.
    if (Parent() && source.Parent()) SetPosition(source.Position());
    FSearchExpression = source.FSearchExpression;
    FShowAllValues = source.FShowAllValues;
    Delimiter = source.Delimiter;
    FSearchOperator = source.FSearchOperator;
    WildCard = source.WildCard;
}

void TrpAutoSearchField::SetLinkedComponent(TrpCommunicator* component) {
    // One object may serve as both linked component and data view. Its notification is removed
    // only when the other pointer does not still rely on it.
    if (FLinkedComponent && FLinkedComponent != FDataView) RemoveNotifyTarget(FLinkedComponent);
    FLinkedComponent = component;
    if (component) AddNotifyTarget(component);
}

void TrpAutoSearchField::SetDataView(TrpAutoSearchDataView* view) {
    if (FDataView && FDataView != FLinkedComponent) RemoveNotifyTarget(FDataView);
    FDataView = view;
    if (view) AddNotifyTarget(view);
}

void TrpAutoSearchField::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing) {
        // Both pointers are tested because they may name the same object.
        if (sender == FLinkedComponent) FLinkedComponent = nullptr;
        if (sender == FDataView) FDataView = nullptr;
    }
    TrpRelative::Notify(sender, operation);
}

// ---- TrpAutoSearchGroup

TrpAutoSearchGroup::TrpAutoSearchGroup(TrpOwner* owner) : TrpRelative(owner) {}

TrpAutoSearchGroup::~TrpAutoSearchGroup() {
    // Must precede ReleaseFields, which empties the list and may delete the field that leads to
    // the view.
    if (!FFields.empty() && FFields.front()->DataView()) FFields.front()->DataView()->AutoSearchTabOrder = TabOrder;
    ReleaseFields();
}

// Null and repeated fields are ignored. Adding a field does not make the group its parent, so
// ownership is unchanged.
void TrpAutoSearchGroup::AddField(TrpAutoSearchField* field) {
    if (!field || std::find(FFields.begin(), FFields.end(), field) != FFields.end()) return;
    FFields.push_back(field);
    AddNotifyTarget(field);
}

TrpAutoSearchField* TrpAutoSearchGroup::Field(int index) const {
    return index >= 0 && index < int(FFields.size()) ? FFields[size_t(index)] : nullptr;
}

void TrpAutoSearchGroup::ReleaseFields() {
    while (!FFields.empty()) {
        TrpAutoSearchField* field = FFields.back();
        // The field leaves the list and the notifications before it is deleted, so its destruction
        // cannot alter the list during the loop. Fields with another parent are only let go.
        FFields.pop_back();
        RemoveNotifyTarget(field);
        if (field->Parent() == this) delete field;
    }
}

void TrpAutoSearchGroup::CopyGroup(const TrpAutoSearchGroup& source) {
    Description = source.Description;
    TabOrder = source.TabOrder;
    // The current fields go before the source is read, so the source has to be a different group.
    ReleaseFields();
    for (const TrpAutoSearchField* from : source.FFields) {
        auto copy = std::make_unique<TrpAutoSearchField>();
        copy->Assign(*from);
        // Adoption makes this group the parent, which is what lets ReleaseFields delete the copy
        // later.
        if (TrpAutoSearchField* field = AdoptChild(this, std::move(copy))) AddField(field);
    }
}

void TrpAutoSearchGroup::Notify(TrpCommunicator* sender, int operation) {
    // During destruction the list is left to ReleaseFields. Only the sender's address is compared,
    // as it may already be partly destroyed.
    if (operation == opFreeing && !IsDestroying()) {
        const auto it = std::find(FFields.begin(), FFields.end(), sender);
        if (it != FFields.end()) FFields.erase(it);
    }
    TrpRelative::Notify(sender, operation);
}

// ---- TrpAutoSearchGroups

void TrpAutoSearchGroups::BuildFromFields(const std::vector<TrpAutoSearchField*>& fields) {
    // Destroying the old groups first stores their tab orders in the data views, where the loop
    // below picks them up.
    FreeChildren();
    for (TrpAutoSearchField* field : fields) {
        if (!field) continue;
        const TrpAutoSearchDataView* view = field->DataView();
        const QString description = view ? view->Description : QString();
        TrpAutoSearchGroup* group = nullptr;
        // Fields whose views share a description land in one group, and fields without a view
        // share the group with the empty description. Views "Orders", "Customers", "Orders" give
        // two groups, the first with two fields.
        for (int i = 0; i < GroupCount() && !group; ++i)
            if (Group(i)->Description == description) group = Group(i);
        if (!group) {
            auto created = std::make_unique<TrpAutoSearchGroup>(Owner());
            created->Description = description;
            group = AdoptChild(this, std::move(created));
        }
        group->TabOrder = view ? view->AutoSearchTabOrder : 0;
        group->AddField(field);
    }
}

TrpAutoSearchGroup* TrpAutoSearchGroups::Group(int index) const {
    return index >= 0 && index < ChildCount() ? static_cast<TrpAutoSearchGroup*>(GetChild(index)) : nullptr;
}

// Fields come out group by group, not in the order given to BuildFromFields: a and c from "Orders"
// with b from "Customers" between them return as a, c, b.
void TrpAutoSearchGroups::AllFields(std::vector<TrpAutoSearchField*>& list) const {
    list.clear();
    for (int g = 0; g < GroupCount(); ++g)
        for (int f = 0; f < Group(g)->FieldCount(); ++f)
            list.push_back(Group(g)->Field(f));
}

void TrpAutoSearchGroups::Assign(const TrpAutoSearchGroups& source) {
    FreeChildren();
    for (int g = 0; g < source.GroupCount(); ++g) {
        auto group = std::make_unique<TrpAutoSearchGroup>();
        group->Assign(*source.Group(g));
        AdoptChild(this, std::move(group));
    }
}

// ---- stored form

// A search criterion by name: its values by index and DisableCriteria.
void RegisterAutoSearchFieldReflection() {
    using A = TrpAutoSearchField;
    auto field = MakeCommunicatorRTTI<A>(QStringLiteral("TrpAutoSearchField"),
                                         RegisteredModelClass("TrpRelative"), false);
    AssignByName<A>(*field, [](A& a, const A& source) { a.Assign(source); });
    TrfTable<A> t(*field);
    MmRead<A>(t, "Value", rtVariant, [](const A& a) { return a.Value(); });
    MmRead<A>(t, "ValueCount", rtInteger, [](const A& a) { return TrpVariant(a.ValueCount()); });
    t.Method(
        QStringLiteral("Values"), {MmParam("Index", rtInteger), MmParam("Result", rtVariant)},
        [](A& a, TrpParamList& params) { params.SetResult(a.Value(MmIndex(params, a.ValueCount()))); }, true);
    t.Method(QStringLiteral("DisableCriteria"), {}, [](A& a, TrpParamList&) { a.DisableCriteria(); });
    // Registration comes last because it gives away the entry that the table above is still
    // filling.
    TrfRTTIClassRegistry::RegisterRTTIClass(std::move(field));
}
