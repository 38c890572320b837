/*
 * Holds the registries shared by the whole process that the script engine looks names up in: host
 * routines, constants, units, object types, dynamic variables, internal variables and keywords.
 * ScriptStartup creates them, registers the standard units and runs their initialisers;
 * ScriptShutdown destroys them, and in between they are reached through accessors that throw when
 * the engine is not started. Most lookups upper-case the name first, so they ignore case;
 * KeywordCode and TIdentList take it as given. Nothing here locks.
 */
#include "ScriptRegistry.h"

#include "ScriptLibraries.h"

#include <QHash>
#include <algorithm>

namespace {

// The pointers are null before ScriptStartup and after ScriptShutdown. Funs doubles as the flag
// that the engine is started.
struct TRegistries {
    std::unique_ptr<TFunList> Funs;
    std::unique_ptr<TUnitList> Units;
    std::unique_ptr<QHash<QString, int>> Keywords;
    std::unique_ptr<TObjectTypesList> Types;
    std::unique_ptr<TDynaVars> Dyna;
    std::unique_ptr<TInternalVar> Internal;
    std::unique_ptr<TResConstList> Consts;
};

// A static local is built on the first call, so the registries can be reached even while other
// global objects are being constructed.
TRegistries& Registries() {
    static TRegistries registries;
    return registries;
}

// Turns use of a registry that does not exist into an EOndaError the caller can catch, instead of
// a null dereference.
template <class T> T& Need(const std::unique_ptr<T>& p) {
    if (!p) throw EOndaError(QStringLiteral("The script engine is not started"));
    return *p;
}

// Keys are stored in upper case and codes run on from the first of each group: Program is 1000,
// Label 1001, Begin 1004. The order of the words therefore fixes their codes, and a word inserted
// in the middle of a group shifts those after it.
void BuildKeywordTable(QHash<QString, int>& table) {
    const auto add = [&](int first, std::initializer_list<const char*> words) {
        for (const char* w : words) table.insert(QString::fromLatin1(w).toUpper(), first++);
    };
    add(1000, {"Program", "Label", "Goto", "Var", "Begin", "End"});
    add(1006, {"And", "Or", "Xor", "Not", "Shl", "Shr", "Div", "Mod", "True", "False"});
    add(1016, {"If", "then", "else", "While", "Repeat", "Until", "For", "To", "DownTo", "Do"});
    // Codes are not contiguous: the group above ends at 1025 (Do), and 1026 and 1028 to 1030
    // belong to no word here.
    add(1027, {"Nil"});
    add(1031, {"initialization", "finalization", "class", "type", "constructor", "destructor", "uses", "unit",
               "interface", "implementation"});
    add(1041, {"procedure", "private", "public", "protected", "published", "function", "const", "property",
               "virtual", "override"});
    add(1051, {"dynamic", "record", "forward", "index", "read", "write", "stored", "default", "abstract"});
    add(2000, {"Byte", "Word", "Longint", "Integer", "ShortInt", "Cardinal", "SmallInt", "Real", "Single", "Double",
               "Extended", "Comp", "Currency", "Boolean", "ByteBool", "WordBool", "LongBool", "String", "Variant",
               "Pointer"});
}

// The internal-variable routines.
void RegisterInternalVarRoutines() {
    // These routines fetch InternalVar() at each call rather than keeping a reference, so they
    // hold no pointer into a store that ScriptShutdown has destroyed.
    FunList().Register(QStringLiteral("ClearHalParams"), {}, true,
                       [](QObject*, TScriptValue*, int, TScriptValue&) { InternalVar().Clear(); });
    // A name that was not set gives an empty value, as TInternalVar::Get returns one; SetHalParam
    // creates the name on first use.
    FunList().Register(QStringLiteral("GetHalParam"), {pkValue}, false,
                       [](QObject*, TScriptValue* args, int, TScriptValue& result) {
                           result = InternalVar().Get(args[0].ToString());
                       });
    FunList().Register(QStringLiteral("SetHalParam"), {pkValue, pkValue}, true,
                       [](QObject*, TScriptValue* args, int, TScriptValue&) {
                           InternalVar().Set(args[0].ToString(), args[1]);
                       });
}

} // namespace

QString ScriptMessage(int number) {
    // The table is built once, on the first call. Numbers without a text, such as 28 or 52, give
    // an empty string, and placeholders stay in the text for the overload below to fill.
    static const QHash<int, QString> texts = {
        {3, QStringLiteral("Unexpected EOF in comment block")},
        {4, QStringLiteral("Unexpected EOF in string constant declaration")},
        {5, QStringLiteral("Oparator delimeter expected")},
        {6, QStringLiteral("( expected")},
        {7, QStringLiteral(") expected")},
        {8, QStringLiteral("Comma expected")},
        {9, QStringLiteral("Unknown identifier: %s")},
        {10, QStringLiteral("BEGIN expected")},
        {11, QStringLiteral("END expected")},
        {12, QStringLiteral("Unknown variable type during writing program")},
        {13, QStringLiteral("Link Error")},
        {14, QStringLiteral("Identifier expected")},
        {15, QStringLiteral("Label name expected")},
        {16, QStringLiteral("Label <%s> not defined")},
        {17, QStringLiteral("Variable name expected")},
        {18, QStringLiteral("Variable <%s> not defined")},
        {19, QStringLiteral("ELSE expected")},
        {20, QStringLiteral("THEN expected")},
        {21, QStringLiteral("Colon expected")},
        {22, QStringLiteral("= expected")},
        {23, QStringLiteral("Syntax error in  (%s): %s.")},
        {24, QStringLiteral("Bad identifier name <%s>")},
        {25, QStringLiteral("Bad identifier <%s>")},
        {26, QStringLiteral("[ expected but %s found")},
        {27, QStringLiteral("] expected but %s found")},
        {29, QStringLiteral("Invalid procedure usage")},
        {30, QStringLiteral("Unsupported parameter type")},
        {31, QStringLiteral("Variable Result not found for %s")},
        {32, QStringLiteral("Procedure %s not found")},
        {33, QStringLiteral("Hex constant declaration error")},
        {34, QStringLiteral("Real constant declaration error")},
        {35, QStringLiteral("String constant declaration error")},
        {36, QStringLiteral("Program name expected")},
        {37, QStringLiteral("Method declaration error")},
        {38, QStringLiteral("Method parameters declaration error")},
        {39, QStringLiteral("Properties not implemented")},
        {40, QStringLiteral("Parent name expected")},
        {41, QStringLiteral(") Expected")},
        {42, QStringLiteral("Only class declarations allowed")},
        {43, QStringLiteral("%s declaration  error")},
        {44, QStringLiteral("Variable <%s> already defined")},
        {45, QStringLiteral("Error in variable declaration block")},
        {46, QStringLiteral("Label <%s> already defined")},
        {47, QStringLiteral("Comma or delimeter expected")},
        {48, QStringLiteral("Error in declaration block")},
        {49, QStringLiteral("DO expected")},
        {50, QStringLiteral("UNTIL Expected")},
        {51, QStringLiteral("TO or DOWNTO expected")},
        {53, QStringLiteral("Unit %s already defined")},
        {55, QStringLiteral("Function %S already defined")},
        {56, QStringLiteral("File %S not found")},
        {57, QStringLiteral("Compile before run")},
        {59, QStringLiteral("Parameter %S not found")},
    };
    return texts.value(number);
}

QString ScriptMessage(int number, const QString& name) {
    QString text = ScriptMessage(number);
    // indexOf gives -1 for a spelling that is absent, so the larger result is the position of the
    // one present. Number 9 with the name Foo gives "Unknown identifier: Foo"; a text without a
    // placeholder comes back unchanged.
    const qsizetype at = std::max(text.indexOf(QLatin1String("%s")), text.indexOf(QLatin1String("%S")));
    if (at >= 0) text.replace(at, 2, name);
    return text;
}

// ---- TFunList

void TFunList::Register(const QString& name, const std::vector<uint8_t>& kinds, bool procedure,
                        THostRoutine entry, bool property, bool setter) {
    // FItems stays sorted by upper-cased name, which the binary search here and in Find depends
    // on. The position found serves both the duplicate check and the insertion, and both checks
    // throw before the list is touched.
    const QString key = name.toUpper();
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                                     [](const auto& item, const QString& k) { return item.first < k; });
    if (it != FItems.end() && it->first == key) throw EOndaError(ScriptMessage(55, name));
    if (kinds.size() > MaxHostParams) throw EOndaError(QStringLiteral("Too many parameters of %1").arg(name));
    auto item = std::make_unique<TFunListItem>();
    item->Entry = std::move(entry);
    item->Procedure = procedure;
    item->Property = property;
    item->Setter = setter;
    // An empty list and a lone pkNoList mean the same and are stored the same way, with pkNoList
    // as the first kind.
    item->NoParamList = kinds.empty() || (kinds.size() == 1 && kinds[0] == pkNoList);
    if (!item->NoParamList) {
        item->ParamCount = static_cast<int>(kinds.size());
        std::copy(kinds.begin(), kinds.end(), item->Kinds.begin());
    } else {
        item->Kinds[0] = pkNoList;
    }
    FItems.emplace(it, key, std::move(item));
    // Inserting moves the later entries up by one, so an index obtained from Find earlier may now
    // stand for another routine. The changed generation is the sign of that.
    ++FGeneration;
}

void TFunList::RegisterProperty(const QString& name, THostRoutine getter, THostRoutine setter) {
    // The getter takes the property's own name and the setter that name with _SET added, as a
    // procedure of one value. With an empty setter no _SET entry exists.
    Register(name, {}, false, std::move(getter), true, false);
    if (setter) Register(name + QStringLiteral("_SET"), {pkValue}, true, std::move(setter), true, true);
}

int TFunList::Find(const QString& name) const {
    // Returns the position in the sorted list, or -1. It holds only until the next Register.
    const QString key = name.toUpper();
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                                     [](const auto& item, const QString& k) { return item.first < k; });
    return it != FItems.end() && it->first == key ? static_cast<int>(it - FItems.begin()) : -1;
}

// ---- TResConstList

void TResConstList::Add(const QString& name, const TScriptValue& value) {
    const QString key = name.toUpper();
    // The first value registered under a name wins and later ones are ignored without an error,
    // unlike routines and units, where a duplicate throws.
    if (FIndex.contains(key)) return;
    // The index is taken before the item is appended, so it equals the position the item is about
    // to get.
    FIndex.insert(key, static_cast<int>(FItems.size()));
    FItems.emplace_back(key, value);
}

int TResConstList::Find(const QString& name) const {
    return FIndex.value(name.toUpper(), -1);
}

// ---- TUnitList

void TUnitList::Register(const QString& name, TUnitInit init) {
    // Only records the initialiser; it runs when Init is called for the unit.
    const QString key = name.toUpper();
    if (FItems.contains(key)) throw EOndaError(ScriptMessage(53, name));
    FItems.insert(key, TItem{init, false});
}

void TUnitList::Init(const QString& name) {
    // An unknown name and a unit already initialised are both passed over silently, so callers may
    // ask repeatedly.
    const auto it = FItems.find(name.toUpper());
    if (it == FItems.end() || it->Initialised) return;
    // Copied out because the initialiser may register further units, and a change to FItems can
    // invalidate the iterator.
    const TUnitInit init = it->Init;
    // Units that share an initialiser are marked together, and before it runs. If A and B both use
    // f, Init of A runs f once and a later Init of B does nothing; an initialiser that leads back
    // to its own unit returns at once instead of recursing.
    for (TItem& item : FItems)
        if (item.Init == init) item.Initialised = true;
    if (init) init();
}

// ---- TObjectTypesList

void TObjectTypesList::Add(const QString& name, const QString& parent) {
    // The first parent given for a type is kept. The parent need not be registered itself.
    const QString key = name.toUpper();
    if (!FItems.contains(key)) FItems.insert(key, parent.toUpper());
}

// ---- TDynaVars

int TDynaVars::Add(TDynaVarItem item) {
    // The returned position is the provider number that Find reports and that Read and Write
    // expect.
    FItems.push_back(std::make_unique<TDynaVarItem>(std::move(item)));
    return Count() - 1;
}

void TDynaVars::Remove(int position) {
    // The entry is emptied, not erased, so the numbers of the providers after it stay valid.
    if (position >= 0 && position < Count()) FItems[position].reset();
}

bool TDynaVars::Find(const QString& name, const QObject* owner, int& provider, int& id) const {
    // Searches from the newest provider to the oldest, so a later one hides the same name in an
    // earlier one; the internal variables, added first at start-up, are asked last. A scoped
    // provider answers only for its own owner. When nothing matches, provider and id are left as
    // they were.
    for (int i = Count() - 1; i >= 0; --i) {
        const TDynaVarItem* item = FItems[i].get();
        if (!item || !item->NameToId || (item->Scoped && item->Owner != owner)) continue;
        const int found = item->NameToId(name.toUpper());
        if (found >= 0) {
            provider = i;
            id = found;
            return true;
        }
    }
    return false;
}

TScriptValue TDynaVars::Read(int provider, int id) const {
    // A provider that was removed, is out of range or has no reader gives an empty value, so a
    // number kept after Remove does no harm here.
    const TDynaVarItem* item = provider >= 0 && provider < Count() ? FItems[provider].get() : nullptr;
    return item && item->Read ? item->Read(id) : TScriptValue();
}

void TDynaVars::Write(int provider, int id, const TScriptValue& value) {
    // Under the same conditions as in Read, the value is dropped without an error.
    TDynaVarItem* item = provider >= 0 && provider < Count() ? FItems[provider].get() : nullptr;
    if (item && item->Write) item->Write(id, value);
}

// ---- TInternalVar

int TInternalVar::NameToId(const QString& name) const {
    // Id 0 is the separate result value and id n is item n - 1, so the first variable set has id
    // 1. A name not found gives -1, which TDynaVars::Find takes as "ask the next provider".
    const QString key = name.toUpper();
    if (key == QLatin1String("RESULT")) return 0;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].first == key) return static_cast<int>(i) + 1;
    return -1;
}

TScriptValue TInternalVar::Read(int id) const {
    if (id == 0) return FResult;
    if (id >= 1 && id <= static_cast<int>(FItems.size())) return FItems[id - 1].second;
    // An id outside the list reads as 0, whereas Get returns an empty value for an unknown name.
    return TScriptValue(0);
}

void TInternalVar::Write(int id, const TScriptValue& value) {
    // Writing by id changes existing variables only; an id outside the list is ignored. New ones
    // come from Set.
    if (id == 0)
        FResult = value;
    else if (id >= 1 && id <= static_cast<int>(FItems.size()))
        FItems[id - 1].second = value;
}

TScriptValue TInternalVar::Get(const QString& name) const {
    const QString key = name.toUpper();
    for (const auto& [n, v] : FItems)
        if (n == key) return v;
    return TScriptValue();
}

void TInternalVar::Set(const QString& name, const TScriptValue& value) {
    // An existing variable is changed in place and a new one goes to the end, so ids already
    // handed out by NameToId keep their meaning.
    const QString key = name.toUpper();
    for (auto& [n, v] : FItems)
        if (n == key) {
            v = value;
            return;
        }
    FItems.emplace_back(key, value);
}

// ---- TIdentList

TIdentListItem* TIdentList::Find(const QString& name) {
    // The name is used as given, with no upper-casing here, so callers must settle on one spelling
    // for Add and Find.
    const auto it = FItems.find(name);
    return it == FItems.end() ? nullptr : &*it;
}

const TIdentListItem* TIdentList::Find(const QString& name) const {
    const auto it = FItems.constFind(name);
    return it == FItems.constEnd() ? nullptr : &*it;
}

TIdentListItem& TIdentList::Add(const QString& name) {
    const auto it = FItems.find(name);
    // An existing item is returned with its contents intact; inserting again would replace it with
    // a default one.
    if (it != FItems.end()) return *it;
    return *FItems.insert(name, TIdentListItem());
}

// ---- Start-up and shut-down

void ScriptStartup() {
    TRegistries& r = Registries();
    // A second call while the engine is started does nothing.
    if (r.Funs) return;
    r.Funs = std::make_unique<TFunList>();
    r.Units = std::make_unique<TUnitList>();
    r.Keywords = std::make_unique<QHash<QString, int>>();
    BuildKeywordTable(*r.Keywords);
    r.Types = std::make_unique<TObjectTypesList>();
    r.Dyna = std::make_unique<TDynaVars>();
    r.Internal = std::make_unique<TInternalVar>();
    TDynaVarItem internal;
    internal.Name = QStringLiteral("__InternalVar");
    // The provider asks for InternalVar() at each call, which ties it to the registry current at
    // that moment.
    internal.NameToId = [](const QString& name) { return InternalVar().NameToId(name); };
    internal.Read = [](int id) { return InternalVar().Read(id); };
    internal.Write = [](int id, const TScriptValue& value) { InternalVar().Write(id, value); };
    r.Dyna->Add(std::move(internal));
    r.Consts = std::make_unique<TResConstList>();
    // From here on code goes through the accessors, which throw for a registry not yet created, so
    // all of them are made first. Units are registered before InitRegisteredUnits runs their
    // initialisers.
    RegisterInternalVarRoutines();
    RegisterStandardUnits();
    InitRegisteredUnits();
}

void ScriptShutdown() {
    // References obtained from the accessors dangle after this. With Funs null again,
    // ScriptStartup can build a fresh set.
    TRegistries& r = Registries();
    r.Funs.reset();
    r.Internal.reset();
    r.Keywords.reset();
    r.Types.reset();
    r.Dyna.reset();
    r.Units.reset();
    r.Consts.reset();
}

bool ScriptStarted() {
    // Already true while ScriptStartup is still registering units, since Funs is the first
    // registry it creates.
    return Registries().Funs != nullptr;
}

TFunList& FunList() { return Need(Registries().Funs); }
TResConstList& ResConstList() { return Need(Registries().Consts); }
TUnitList& UnitList() { return Need(Registries().Units); }
TObjectTypesList& ObjectTypesList() { return Need(Registries().Types); }
TDynaVars& DynaVars() { return Need(Registries().Dyna); }
TInternalVar& InternalVar() { return Need(Registries().Internal); }

int KeywordCode(const QString& word) {
    // The word must already be in upper case: BEGIN gives 1004, begin gives 0, the code for "not a
    // keyword".
    return Need(Registries().Keywords).value(word, 0);
}

void InitScriptUnit(const QString& name) {
    UnitList().Init(name);
}

void InitRegisteredUnits() {
    // The names as they stand: a unit that registers another leaves it to be initialised on
    // demand.
    for (const QString& name : UnitList().Names())
        InitScriptUnit(name);
}

std::vector<TScriptValue> ArrayArgument(const TScriptValue& value) {
    std::vector<TScriptValue> values;
    const TScriptArray& elements = value.Elements();
    // Returning here also keeps the upper bound below from becoming -1, since std::clamp requires
    // its low bound not to exceed its high one.
    if (elements.empty()) return values;
    // Element 0 holds the count and the values start at element 1. The count is held to what is
    // really there: 2, a, b, c gives a and b, while a count of 9 gives all three. A negative or
    // non-integer count gives none.
    const int count = std::clamp(elements[0].Kind() == TValueKind::Int ? elements[0].IntValue() : 0, 0,
                                 static_cast<int>(elements.size()) - 1);
    values.assign(elements.begin() + 1, elements.begin() + 1 + count);
    return values;
}

QString StripNameSuffix(const QString& name) {
    // Only a number after the last underscore is cut off: Edit_12 becomes Edit and A_1_2 becomes
    // A_1, while Main_Form and a name ending in an underscore stay whole. So does one whose number
    // does not fit an int.
    const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
    if (at < 0) return name;
    bool ok = false;
    name.mid(at + 1).toInt(&ok);
    return ok ? name.left(at) : name;
}

int HexToInt(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('$'))) digits.remove(0, 1);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    // Malformed text, a sign or a value wider than 32 bits gives 0, which the caller cannot tell
    // from a real zero.
    if (!ok || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) || value > 0xFFFFFFFFull)
        return 0;
    // Going through uint32_t keeps the 32-bit pattern, so $FF gives 255 and $FFFFFFFF gives -1.
    return static_cast<int>(static_cast<uint32_t>(value));
}
