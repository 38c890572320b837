#pragma once
// Search criteria of a report: a field of a pipeline, a comparison and one or more values that
// the user may be asked for before the report prints, with the rules for asking (mandatory, or
// every value accepted). Fields are gathered in groups by the description of their data view.
// The criteria are model objects: the dialog that asks for the values only reads and sets them.

#include "Relative.h"
#include "ReportVariant.h"

#include "DataPipeline.h"
#include "DrawCommand.h"
#include "SearchCriterion.h"

#include <QStringList>
#include <functional>
#include <vector>

// An object that shows a field to a user and groups search fields: its description names the
// group, its tab order orders the groups.
class TrpAutoSearchDataView : public TrpCommunicator {
public:
    using TrpCommunicator::TrpCommunicator;
    QString ClassName() const override { return QStringLiteral("TrpAutoSearchDataView"); }
    QString Description;
    int AutoSearchTabOrder = 0;
};

class TrpAutoSearchField : public TrpRelative {
public:
    explicit TrpAutoSearchField(TrpOwner* owner = nullptr);
    ~TrpAutoSearchField() override;
    QString ClassName() const override { return QStringLiteral("TrpAutoSearchField"); }

    // ---- Criterion ----
    bool Mandatory() const { return FMandatory; }
    // True clears ShowAllValues: the two are never both set.
    void SetMandatory(bool value);
    bool ShowAllValues() const { return FShowAllValues; }
    // True clears Mandatory.
    void SetShowAllValues(bool value);
    const QString& FieldName() const { return FFieldName; }
    // An alias that followed the name follows the new one.
    void SetFieldName(const QString& name);
    const QString& SearchExpression() const { return FSearchExpression; }
    void SetSearchExpression(const QString& expression);
    TrpSearchOperatorType SearchOperator() const { return FSearchOperator; }
    void SetSearchOperator(TrpSearchOperatorType value);
    const QString& PipelineName() const { return FPipelineName; }
    void SetPipelineName(const QString& name);
    TrpDataType DataType() const { return FDataType; }
    void SetDataType(TrpDataType value) { FDataType = value; }
    bool CriteriaEnabled() const { return FCriteriaEnabled; }
    void DisableCriteria();
    // Takes the other's expression and show-all setting; true when either changed.
    virtual bool CopyCriteria(const TrpAutoSearchField& other);

    // ---- Values ----
    // The expression's texts between commas (not trimmed; an empty last text is not one).
    QStringList ValueTexts() const;
    int ValueCount() const { return int(ValueTexts().size()); }
    // Value i converted by DataType; the empty text past the last. EConvertError when the
    // text is no value of the type.
    TrpVariant Value(int index) const;
    TrpVariant Value() const { return Value(0); }
    TrpVariant ConvertText(const QString& text) const;

    // ---- Words ----
    // The operator's words for the field's type ("is before" for a date, "is less than" else).
    QString OperatorText() const;
    // "Show all data where the Price is less than 10" (or "and the ..." when the field does not
    // open the description).
    QString Description() const;

    void Assign(const TrpAutoSearchField& source);
    void Notify(TrpCommunicator* sender, int operation) override;

    // The object linked to the field, and its data view; each is cleared when it is freed.
    TrpCommunicator* LinkedComponent() const { return FLinkedComponent; }
    void SetLinkedComponent(TrpCommunicator* component);
    TrpAutoSearchDataView* DataView() const { return FDataView; }
    void SetDataView(TrpAutoSearchDataView* view);

    // The values a pipeline's field has too (alignment, lengths, orders, table names...).
    TrpField::TProperties Properties;
    QString FieldAlias;
    bool FirstInDescription = false;
    QString Delimiter;
    QString WildCard;
    // Called after a change of the criterion, unless reading.
    std::function<void(TrpAutoSearchField*)> OnChange;

private:
    void DoChange();

    TrpDataType FDataType = dtString;
    QString FFieldName;
    bool FMandatory = false;
    bool FShowAllValues = false;
    QString FSearchExpression;
    TrpSearchOperatorType FSearchOperator = soEqual;
    QString FPipelineName;
    bool FCriteriaEnabled = true;
    TrpCommunicator* FLinkedComponent = nullptr;
    TrpAutoSearchDataView* FDataView = nullptr;
};

class TrpAutoSearchGroup : public TrpRelative {
public:
    explicit TrpAutoSearchGroup(TrpOwner* owner = nullptr);
    ~TrpAutoSearchGroup() override;
    QString ClassName() const override { return QStringLiteral("TrpAutoSearchGroup"); }

    // The field joins the group; the two are linked, so that a freed field leaves it. The
    // group owns only the fields it copied (their parent is the group).
    void AddField(TrpAutoSearchField* field);
    int FieldCount() const { return int(FFields.size()); }
    // Null past the last field.
    TrpAutoSearchField* Field(int index) const;
    // Takes the source's description and tab order and copies of its fields.
    void CopyGroup(const TrpAutoSearchGroup& source);
    void Assign(const TrpAutoSearchGroup& source) { CopyGroup(source); }
    // From the last field to the first: the group's own copies are freed, other fields leave.
    void ReleaseFields();
    void Notify(TrpCommunicator* sender, int operation) override;

    QString Description;
    int TabOrder = 0;

private:
    std::vector<TrpAutoSearchField*> FFields;
};

class TrpAutoSearchGroups : public TrpRelative {
public:
    using TrpRelative::TrpRelative;
    QString ClassName() const override { return QStringLiteral("TrpAutoSearchGroups"); }

    // Frees the groups, then gathers the fields (which stay their owner's) in groups by the
    // description of their data views, in the order the descriptions first appear.
    void BuildFromFields(const std::vector<TrpAutoSearchField*>& fields);
    int GroupCount() const { return ChildCount(); }
    // Null past the last group.
    TrpAutoSearchGroup* Group(int index) const;
    // Every field of every group, group by group.
    void AllFields(std::vector<TrpAutoSearchField*>& list) const;
    void Assign(const TrpAutoSearchGroups& source);
};

class TrpProducer;

// The criteria carried between a report and its copy in a background print (a producer holds
// criteria when it is a report; any other has none).
struct TrpAutoSearchRTTI {
    using TFieldList = std::vector<std::unique_ptr<TrpAutoSearchField>>;
    static bool HasAutoSearchFields(TrpProducer* producer);
    static int GetAutoSearchFieldCount(TrpProducer* producer);
    // Null outside the criteria or without them.
    static TrpAutoSearchField* GetAutoSearchField(TrpProducer* producer, int index);
    // Copies of the producer's criteria (with their search values) sorted into the groups, which
    // own them.
    static void FillAutoSearchGroups(TrpProducer* producer, TrpAutoSearchGroups* groups);
    // The groups' criteria taken into the producer: copied onto the criteria it has, or made
    // there when it has none; the groups' criteria are freed in either case.
    static void TransferAutoSearchFields(TrpProducer* producer, TrpAutoSearchGroups* groups);
    // Criterion i takes entry i of the list with its search values; EBackgroundPrintError, nothing
    // copied, when the counts differ.
    static void CopyAutoSearchFields(TrpProducer* producer, const std::vector<TrpAutoSearchField*>& list);
    // The same carried as a plain list (a background request keeps one): a copy of each of the
    // producer's criteria with its search values, owned by the list; and the list's criteria
    // taken into the producer as TransferAutoSearchFields takes the groups' (the list is kept).
    static TFieldList CopiesOfAutoSearchFields(TrpProducer* producer);
    static void TransferAutoSearchFields(TrpProducer* producer, const TFieldList& fields);
};

// Registers the reflection of TrpAutoSearchField: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterAutoSearchFieldReflection();
