// The tool's walk of a tree: the IdIndex, sequences and guarded lists, the switches and their cases.
#include "tools/xrbq/tracer.h"

namespace xrb::xrbq::tracing {

namespace {

// Gives the slot count in parentheses for a missing-slot note, or nothing when the context reports
// no count. A count of 1 reads as "1 value slot"; 2 reads as "2 value slots".
std::string CountText(std::optional<uint32_t> count, const char* what) {
    if (!count) return "";
    return " (the context has " + std::to_string(*count) + " " + what + (*count == 1 ? "" : "s") + ")";
}

}  // namespace

// Notes which reader at which node wanted the slot, then returns DBR_NO_VALUE_PARAM, the result a
// walk gives when a switch or guard finds its value slot absent.
int32_t Tracer::MissingValue(const Settings& settings, uint32_t node, uint16_t slot, const std::string& reader) {
    Note(node, "value slot " + std::to_string(slot) + " is missing" +
                   CountText(settings.ValueSlotCount(), "value slot") + ": " + reader + " at " + Where(node) +
                   " reads it");
    return DBR_NO_VALUE_PARAM;
}

// The same report for a step that needs a number of slots up front, rather than one slot at a
// node.
int32_t Tracer::MissingValues(const Settings& settings, uint32_t needed, const std::string& reader) {
    Note(std::nullopt, reader + " needs " + std::to_string(needed) + " value slots" +
                           CountText(settings.ValueSlotCount(), "value slot"));
    return DBR_NO_VALUE_PARAM;
}

// Starts a walk for an ID at the node the IdIndex gives it. DBR_NO_ENTRY means the ID has no index
// entry at all; DBR_NOT_FOUND means its tree was walked and no leaf with this key was reached
// under the current settings.
int32_t Tracer::FindItem(uint16_t id, Settings& settings, DbNode* leaf, uint32_t* leafNode) {
    if (image_.ids == nullptr || image_.idNodes == nullptr || image_.idCount == 0) {
        return Fail(std::nullopt, "the image has no IdIndex");
    }
    const auto start = content_.StartNode(id);
    if (!start) {
        Note(std::nullopt, "ID " + IdText(id) + " has no entry in the IdIndex");
        return DBR_NO_ENTRY;
    }
    if (image_.nodes == nullptr || *start >= image_.nodeCount) {
        return Fail(std::nullopt, "the IdIndex entry of " + IdText(id) + " lies past the NodeTable");
    }
    Note(*start, "item " + IdText(id) + ": the walk starts at node " + std::to_string(*start));
    const Nested nested(*this);
    const int32_t result = Evaluate(Walk{id, settings, leaf, leafNode}, *start, 0);
    if (result == DBR_NOT_FOUND) Note(*start, "nothing in this tree answers " + IdText(id) + " under these settings");
    return result;
}

// Visits one node. A leaf answers only if its key is the ID being asked; any other node is
// dispatched by kind. Each visit spends one unit of evaluationsLeft_, and this budget, together
// with the depth limit, stops a walk over a node table that loops back on itself.
int32_t Tracer::Evaluate(const Walk& walk, uint32_t index, uint32_t depth) {
    DbNode node;
    if (!Read(index, &node)) return Fail(std::nullopt, "node " + std::to_string(index) + " lies past the NodeTable");
    if (depth >= kMaxNestedEvaluations || evaluationsLeft_ == 0) {
        return Fail(index, "the walk nests too deep or takes too many steps");
    }
    --evaluationsLeft_;
    const uint8_t kind = node.kind();
    if (IsLeafKind(kind)) {
        // A leaf for another ID returns DBR_NOT_FOUND, so an enclosing sequence goes on to its
        // next child.
        if (node.key() != walk.id) return DBR_NOT_FOUND;
        *walk.leaf = node;
        *walk.leafNode = index;
        Note(index, "leaf " + IdText(walk.id) + ": " + LeafKindName(kind) +
                        (kind == NK_COMPUTED ? ", selector " : ", count ") + std::to_string(node.count()));
        return DBR_OK;
    }
    switch (kind) {
        case NK_SEQUENCE:
        case NK_GUARD: return EvaluateChildren(walk, node, depth);
        case NK_GUARDED_LIST: return EvaluateGuardedList(walk, index, node, depth);
        case NK_SWITCH_VALUE:
        case NK_SWITCH_MASKED:
        case NK_SWITCH_SYSTEM: return EvaluateSelectorSwitch(walk, index, node, depth);
        case NK_SWITCH_PRINTER_DATA: return EvaluatePrinterDataSwitch(walk, index, node, depth);
        case NK_SWITCH_STRING: return EvaluateStringSwitch(walk, index, node, depth);
        default: return Fail(index, "a node of kind " + std::to_string(kind) + " stands where a node is walked");
    }
}

// Walks the children stored consecutively from the node's operand. It returns the first result
// that is not DBR_NOT_FOUND, whether an answer or an error, and later children are then not
// visited.
int32_t Tracer::EvaluateChildren(const Walk& walk, DbNode node, uint32_t depth) {
    for (uint32_t i = 0; i < node.count(); ++i) {
        const int32_t result = Evaluate(walk, node.operand() + i, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    return DBR_NOT_FOUND;
}

// Walks the children in order. A non-guard child is walked unconditionally; a guard child is
// walked only when the value slot named by the list's key equals the guard's key. The slot is read
// only once a guard is reached, so a list without guards never asks for it, and a missing slot
// ends the walk with DBR_NO_VALUE_PARAM.
int32_t Tracer::EvaluateGuardedList(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t slot = node.key();
    std::vector<int32_t> keys;
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode child;
        if (Read(node.operand() + i, &child) && child.kind() == NK_GUARD) keys.push_back(child.key());
    }
    // The candidates offered for the slot are every guard key plus the value UnmatchedValue
    // returns for them.
    keys.push_back(UnmatchedValue(keys));
    std::optional<int32_t> seen;
    bool entered = false;
    for (uint32_t i = 0; i < node.count(); ++i) {
        const uint32_t childIndex = node.operand() + i;
        DbNode child;
        if (!Read(childIndex, &child)) return Fail(index, "a child lies past the NodeTable");
        if (child.kind() == NK_GUARD) {
            seen = walk.settings.Value(slot, keys);
            if (!seen) return MissingValue(walk.settings, index, slot, "the guarded list");
            if (*seen != static_cast<int32_t>(child.key())) continue;
            entered = true;
            Note(childIndex, "guard " + std::to_string(child.key()) + " taken: value slot " + std::to_string(slot) +
                                 " = " + std::to_string(*seen));
        }
        const Nested nested(*this);
        // A taken guard that yields DBR_NOT_FOUND does not end the list: a later guard with the
        // same key, or a later unguarded child, may still answer.
        const int32_t result = Evaluate(walk, childIndex, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    if (seen && !entered) {
        Note(index, "value slot " + std::to_string(slot) + " = " + std::to_string(*seen) +
                        " matches no guard of the guarded list at " + Where(index));
    }
    return DBR_NOT_FOUND;
}

// Collects the values a switch's cases test, to offer as candidates for its slot: the value of
// each plain case, both ends of each range, then what UnmatchedValue returns for them under the
// mask. A range 10..20 offers only 10 and 20. Nodes that cannot be read, or are of another kind,
// are skipped here; ScanCases reports them.
std::vector<int32_t> Tracer::CaseValues(uint32_t firstCase, uint16_t count, uint32_t mask) const {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < count; ++i) {
        DbNode caseNode;
        if (!Read(firstCase + i, &caseNode)) continue;
        if (caseNode.kind() == NK_CASE) values.push_back(static_cast<int32_t>(caseNode.b));
        if (caseNode.kind() == NK_CASE_RANGE && InPool(image_.int32Pool, image_.int32Count, caseNode.b, 2)) {
            values.push_back(image_.int32Pool[caseNode.b]);
            values.push_back(image_.int32Pool[caseNode.b + 1]);
        }
    }
    values.push_back(UnmatchedValue(values, mask));
    return values;
}

int32_t Tracer::EvaluateSelectorSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    uint32_t firstCase = node.operand();
    const uint16_t slot = node.key();
    int32_t selector = 0;
    std::string selectorText;
    // A system switch reads no slot. In kernel mode the measurement system is 1, whatever the
    // environment says.
    if (node.kind() == NK_SWITCH_SYSTEM) {
        if (slot != MEASUREMENT_SYSTEM_ID) return Fail(index, "system value " + Hex(slot) + " is not known");
        selector = content_.kernelMode() ? 1 : environment_.measurement;
        selectorText = "the measurement system = " + std::to_string(selector);
    } else {
        uint32_t mask = 0xFFFFFFFFu;
        // A masked switch's operand points at a mask node. That node's own operand is where the
        // cases start, and its b field is the mask; the case count still comes from the switch.
        if (node.kind() == NK_SWITCH_MASKED) {
            DbNode maskNode;
            if (!Read(node.operand(), &maskNode) || maskNode.kind() != NK_MASK) {
                return Fail(index, "the masked switch has no mask node");
            }
            firstCase = maskNode.operand();
            mask = maskNode.b;
        }
        const auto value = walk.settings.Value(slot, CaseValues(firstCase, node.count(), mask));
        if (!value) return MissingValue(walk.settings, index, slot, "the switch");
        // A value of 0x1234 under mask 0xFF selects 0x34, which is 52. An unmasked switch uses the
        // value as it is.
        selector = static_cast<int32_t>(static_cast<uint32_t>(*value) & mask);
        selectorText = "value slot " + std::to_string(slot) + " = " + std::to_string(*value);
        if (mask != 0xFFFFFFFFu) selectorText += ", masked with " + Hex(mask, 8) + ": " + std::to_string(selector);
    }
    Note(index, "switch on " + selectorText);
    return ScanCases(walk, index, firstCase, node.count(), selector, selectorText, depth);
}

int32_t Tracer::TakeCase(const Walk& walk, uint32_t caseIndex, DbNode caseNode, const std::string& text,
                         uint32_t depth) {
    Note(caseIndex, text + " taken");
    const Nested nested(*this);
    return Evaluate(walk, caseNode.operand(), depth + 1);
}

// Tries the cases in stored order and takes the first that matches, so a default placed before a
// matching case is taken instead of it. A plain case compares its 32-bit b field with the
// selector's bits, so -1 matches b = 0xFFFFFFFF. A range includes both its ends, and any other
// node kind fails the walk.
int32_t Tracer::ScanCases(const Walk& walk, uint32_t switchNode, uint32_t firstCase, uint16_t count,
                          int32_t selector, const std::string& selectorText, uint32_t depth) {
    for (uint32_t i = 0; i < count; ++i) {
        DbNode caseNode;
        if (!Read(firstCase + i, &caseNode)) return Fail(switchNode, "a case lies past the NodeTable");
        switch (caseNode.kind()) {
            case NK_CASE:
                if (caseNode.b == static_cast<uint32_t>(selector)) {
                    return TakeCase(walk, firstCase + i, caseNode,
                                    "case " + std::to_string(static_cast<int32_t>(caseNode.b)), depth);
                }
                break;
            case NK_CASE_DEFAULT: return TakeCase(walk, firstCase + i, caseNode, "default", depth);
            case NK_CASE_RANGE: {
                if (!InPool(image_.int32Pool, image_.int32Count, caseNode.b, 2)) {
                    return Fail(firstCase + i, "the range lies outside the Int32Pool");
                }
                const int32_t low = image_.int32Pool[caseNode.b];
                const int32_t high = image_.int32Pool[caseNode.b + 1];
                if (low <= selector && selector <= high) {
                    return TakeCase(walk, firstCase + i, caseNode,
                                    "range " + std::to_string(low) + ".." + std::to_string(high), depth);
                }
                break;
            }
            default: return Fail(firstCase + i, "a node of kind " + std::to_string(caseNode.kind()) + " in a case list");
        }
    }
    Note(switchNode, selectorText + " matches no case of the switch at " + Where(switchNode) +
                         " and it has no default");
    return DBR_NOT_FOUND;
}

// Finds the name of configuration value `number` by walking PRINTER_DATA_NAMES_ID under a scratch
// context with no parent, whose value slot 0 holds the number. It then reads that named value
// through the settings and scans the cases with it. The name lookup comes first, so a number
// without a name fails even in a context with no printer handle.
int32_t Tracer::EvaluatePrinterDataSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t number = node.key();
    Note(index, "printer-data switch on number " + std::to_string(number) +
                    ": asks Root ID " + std::to_string(PRINTER_DATA_NAMES_ID) +
                    " for the value's name under a scratch context (template " + std::to_string(kNameLookupTemplate) +
                    ", value slot 0 = " +
                    std::to_string(number) + ")");
    if (image_.ids == nullptr || image_.idNodes == nullptr || image_.idCount == 0) {
        return Fail(index, "the image has no IdIndex");
    }
    const auto start = content_.StartNode(PRINTER_DATA_NAMES_ID);
    if (!start) {
        Note(index, "Root ID " + std::to_string(PRINTER_DATA_NAMES_ID) + " has no entry in the IdIndex");
        return DBR_NO_ENTRY;
    }
    if (*start >= image_.nodeCount) return Fail(index, "the IdIndex entry of Root ID " + std::to_string(PRINTER_DATA_NAMES_ID) + " lies past the NodeTable");
    const ScratchShape shape = kScratchTemplates[kNameLookupTemplate];
    ScratchSettings scratch(nullptr, shape.valueSlots, shape.stringSlots);
    scratch.Set(0, number);
    DbNode nameLeaf{};
    uint32_t nameNode = 0;
    int32_t named = DBR_OK;
    {
        const Nested nested(*this);
        // The lookup walks one level deeper and spends the same evaluation budget as the outer
        // walk.
        named = Evaluate(Walk{PRINTER_DATA_NAMES_ID, scratch, &nameLeaf, &nameNode}, *start, depth + 1);
    }
    if (named != DBR_OK) return Fail(index, "Root ID " + std::to_string(PRINTER_DATA_NAMES_ID) + " names no configuration value for number " + std::to_string(number));
    if (!walk.settings.HasPrinter()) {
        Note(index, "the context has no printer handle: no configuration value can be read");
        return DBR_NO_PRINTER_DATA;
    }
    if (nameLeaf.kind() != NK_WIDE_TEXT || !InPool(image_.textPool, image_.textPoolSize, nameLeaf.operand(), nameLeaf.count())) {
        return Fail(nameNode, "the name is no wide text inside the TextPool");
    }
    // Each byte of the name becomes one UTF-16 unit. The text is cut at its first NUL, and a name
    // without one keeps its full length.
    std::u16string name(image_.textPool + nameLeaf.operand(), image_.textPool + nameLeaf.operand() + nameLeaf.count());
    name.resize(std::min(name.size(), name.find(u'\0')));
    const std::string quoted = "configuration value \"" + ToUtf8(name) + "\"";
    const auto value = walk.settings.PrinterValue(name, CaseValues(node.operand(), node.count(), 0xFFFFFFFFu));
    if (value) {
        const std::string selectorText = quoted + " = " + std::to_string(*value);
        Note(index, "reads " + selectorText);
        return ScanCases(walk, index, node.operand(), node.count(), *value, selectorText, depth);
    }
    // When the value cannot be read, only a default standing as the last case is taken. A default
    // anywhere else, or an empty case list, answers nothing.
    Note(index, quoted + " cannot be read");
    DbNode lastCase;
    if (node.count() == 0) return DBR_NOT_FOUND;
    const uint32_t lastIndex = node.operand() + node.count() - 1;
    if (!Read(lastIndex, &lastCase)) return Fail(index, "a case lies past the NodeTable");
    if (lastCase.kind() != NK_CASE_DEFAULT) {
        Note(index, "the switch has no trailing default: nothing answers");
        return DBR_NOT_FOUND;
    }
    return TakeCase(walk, lastIndex, lastCase, "the trailing default", depth);
}

// Matches a string slot against the texts of the switch's string cases, each taken byte for byte
// from the MatchTextPool. The candidates offered for the slot are the case texts plus the fixed
// text "(none of these)".
int32_t Tracer::EvaluateStringSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t slot = node.key();
    std::vector<std::string> texts;
    const auto textOf = [&](DbNode caseNode) -> std::optional<std::string> {
        DbNode text;
        if (!Read(caseNode.b, &text) || text.kind() != NK_BYTES) return std::nullopt;
        if (!InPool(image_.matchTextPool, image_.matchTextPoolSize, text.operand(), text.count())) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(image_.matchTextPool + text.operand());
        return std::string(start, text.count());
    };
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode caseNode;
        if (Read(node.operand() + i, &caseNode) && caseNode.kind() == NK_CASE_STRING) {
            if (auto text = textOf(caseNode)) texts.push_back(*text);
        }
    }
    texts.push_back("(none of these)");
    std::optional<std::string> seen;
    for (uint32_t i = 0; i < node.count(); ++i) {
        const uint32_t caseIndex = node.operand() + i;
        DbNode caseNode;
        if (!Read(caseIndex, &caseNode)) return Fail(index, "a case lies past the NodeTable");
        // A default is taken as soon as it is reached, before the slot is read, so a default in
        // first place answers even when the string slot is missing.
        if (caseNode.kind() == NK_CASE_DEFAULT) return TakeCase(walk, caseIndex, caseNode, "default", depth);
        if (caseNode.kind() != NK_CASE_STRING) return Fail(caseIndex, "a case of a string switch that is no string case");
        DbNode textNode;
        if (!Read(caseNode.b, &textNode) || textNode.kind() != NK_BYTES) return Fail(caseIndex, "the case's text node is no text");
        // The slot is read again at each string case, and the first case whose text equals it
        // exactly is taken.
        seen = walk.settings.String(slot, texts);
        if (!seen) {
            Note(index, "string slot " + std::to_string(slot) + " is missing" +
                            CountText(walk.settings.StringSlotCount(), "string slot") + ": the string switch at " +
                            Where(index) + " reads it");
            return DBR_NO_STRING_PARAM;
        }
        const auto text = textOf(caseNode);
        if (!text) return Fail(caseIndex, "the case's text lies outside the MatchTextPool");
        if (*seen == *text) {
            return TakeCase(walk, caseIndex, caseNode,
                            "case \"" + *text + "\" (string slot " + std::to_string(slot) + ")", depth);
        }
    }
    // seen stays empty when no string case was reached, so no mismatch is noted then.
    if (seen) {
        Note(index, "string slot " + std::to_string(slot) + " = \"" + *seen + "\" matches no case of the switch at " +
                        Where(index) + " and it has no default");
    }
    return DBR_NOT_FOUND;
}

}  // namespace xrb::xrbq::tracing
