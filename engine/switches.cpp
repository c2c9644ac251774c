// Value, masked, system and string switches, and the case scan they share.
#include "engine/bytes.h"
#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

int32_t ReadValueSlot(const QueryContext* context, uint16_t slot, int32_t* value) {
    if (context == nullptr || context->values == nullptr || slot >= context->valueCount) {
        return DBR_NO_VALUE_PARAM;
    }
    *value = context->values[slot];
    return DBR_OK;
}

// A masked switch keeps its mask and the start of its case list in an NK_MASK node.
int32_t SelectMasked(const Walk& walk, DbNode node, uint32_t* firstCase, int32_t* selector) {
    DbNode mask;
    if (!ReadNode(walk.image, node.operand(), &mask) || mask.kind() != NK_MASK) return DBR_FAILED;
    int32_t value = 0;
    const int32_t read = ReadValueSlot(walk.context, node.key(), &value);
    if (read != DBR_OK) return read;
    *firstCase = mask.operand();
    *selector = static_cast<int32_t>(static_cast<uint32_t>(value) & mask.b);
    return DBR_OK;
}

int32_t SelectSystemValue(uint16_t systemValueId, int32_t* selector) {
    return GetSystemValue(systemValueId, selector) == DBR_OK ? DBR_OK : DBR_FAILED;
}

// Word B of a range case indexes a signed (low, high) pair in the Int32Pool; both bounds count.
int32_t MatchesRange(const DatabaseImage& image, DbNode rangeCase, int32_t selector,
                     bool* matches) {
    if (!RangeInPool(image.int32Pool, image.int32Count, rangeCase.b, 2)) return DBR_FAILED;
    const int32_t low = image.int32Pool[rangeCase.b];
    const int32_t high = image.int32Pool[rangeCase.b + 1];
    *matches = low <= selector && selector <= high;
    return DBR_OK;
}

int32_t MatchesCase(const DatabaseImage& image, DbNode caseNode, int32_t selector, bool* matches) {
    // Most cases are single values: tested before the dispatch on the other kinds.
    if (caseNode.kind() == NK_CASE) {
        *matches = caseNode.b == static_cast<uint32_t>(selector);
        return DBR_OK;
    }
    switch (caseNode.kind()) {
        case NK_CASE_DEFAULT:
            *matches = true;
            return DBR_OK;
        case NK_CASE_RANGE:
            return MatchesRange(image, caseNode, selector, matches);
        default:
            return DBR_FAILED;
    }
}

// The string slot a string switch compares, read when its first string case is reached and then
// kept. Its length is measured once for all cases, and only as far as the longest case needs, so
// no byte past a case's length and the NUL is ever read.
struct StringParameter {
    const char* text = nullptr;  // null until read
    uint32_t measured = 0;       // bytes known to come before the NUL
    bool ended = false;          // the NUL was found: `measured` is the length
};

int32_t ReadStringParameter(const QueryContext* context, uint16_t slot, StringParameter* parameter) {
    if (context == nullptr || context->strings == nullptr || slot >= context->stringCount) {
        return DBR_NO_STRING_PARAM;
    }
    parameter->text = context->strings[slot] != nullptr ? context->strings[slot] : "";
    return DBR_OK;
}

// True when the parameter has exactly `length` bytes before its NUL.
bool HasLength(StringParameter* parameter, uint32_t length) {
    while (!parameter->ended && parameter->measured <= length) {
        if (parameter->text[parameter->measured] == '\0') {
            parameter->ended = true;
        } else {
            ++parameter->measured;
        }
    }
    return parameter->ended && parameter->measured == length;
}

// A string case names a text node (NK_BYTES in the MatchTextPool) and matches the whole string
// slot exactly; a null slot reads as "". Its bytes, compared and measured, cost an entry read each.
int32_t MatchesStringCase(const Walk& walk, uint16_t slot, DbNode stringCase, StringParameter* parameter,
                          bool* matches) {
    DbNode text;
    if (!ReadNode(walk.image, stringCase.b, &text) || text.kind() != NK_BYTES) return DBR_FAILED;
    if (!ChargeEntries(walk.budget, text.count())) return DBR_FAILED;
    if (parameter->text == nullptr) {
        const int32_t read = ReadStringParameter(walk.context, slot, parameter);
        if (read != DBR_OK) return read;
    }
    const DatabaseImage& image = walk.image;
    if (!RangeInPool(image.matchTextPool, image.matchTextPoolSize, text.operand(), text.count())) {
        return DBR_FAILED;
    }
    *matches = HasLength(parameter, text.count()) &&
               CompareBytes(parameter->text, image.matchTextPool + text.operand(), text.count());
    return DBR_OK;
}

// The first of `count` cases from `firstCase` that matches `selector`: DBR_OK with the case in
// `chosen`, DBR_NOT_FOUND when none matches, or the error of a case that cannot be tested. Each
// case read costs an entry read, charged once the scan ends; DBR_FAILED when the budget runs out
// before the scan does. Inlined into both its users: in the case scan it is the walk's busiest loop.
[[gnu::always_inline]] inline int32_t FirstMatchingCase(const DatabaseImage& image, WorkBudget* budget,
                                                        uint32_t firstCase, uint16_t count, int32_t selector,
                                                        DbNode* chosen) {
    const ConsecutiveNodes cases(image, firstCase, count);
    const uint32_t readable = ReadableEntries(*budget, count);
    for (uint32_t i = 0; i < readable; ++i) {
        if (!cases.Read(i, chosen)) return DBR_FAILED;
        bool matches = false;
        const int32_t tested = MatchesCase(image, *chosen, selector, &matches);
        if (tested != DBR_OK) return tested;
        if (matches) {
            budget->entriesLeft -= i + 1;
            return DBR_OK;
        }
    }
    budget->entriesLeft -= readable;
    return readable == count ? DBR_NOT_FOUND : DBR_FAILED;
}

}  // namespace

int32_t EvaluateCaseTarget(const Walk& walk, DbNode caseNode, uint32_t depth) {
    return EvaluateChild(walk, caseNode.operand(), depth);
}

int32_t ScanCases(const Walk& walk, uint32_t firstCase, uint16_t count, int32_t selector,
                  uint32_t depth) {
    DbNode chosen;
    const int32_t selected = FirstMatchingCase(walk.image, walk.budget, firstCase, count, selector, &chosen);
    if (selected != DBR_OK) return selected;
    return EvaluateCaseTarget(walk, chosen, depth);
}

[[gnu::noinline]] int32_t EvaluateSelectorSwitch(const Walk& walk, DbNode node, uint32_t depth) {
    uint32_t firstCase = node.operand();
    int32_t selector = 0;
    int32_t selected = DBR_FAILED;
    switch (node.kind()) {
        case NK_SWITCH_VALUE:
            selected = ReadValueSlot(walk.context, node.key(), &selector);
            break;
        case NK_SWITCH_MASKED:
            selected = SelectMasked(walk, node, &firstCase, &selector);
            break;
        case NK_SWITCH_SYSTEM:
            selected = SelectSystemValue(node.key(), &selector);
            break;
        default:
            break;
    }
    if (selected != DBR_OK) return selected;
    return ScanCases(walk, firstCase, node.count(), selector, depth);
}

// The string slot is read only once a string case is reached, so a default ahead of every string
// case needs no slot at all.
[[gnu::noinline]] int32_t EvaluateStringSwitch(const Walk& walk, DbNode node, uint32_t depth) {
    StringParameter parameter;
    const ConsecutiveNodes cases(walk.image, node.operand(), node.count());
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode caseNode;
        if (!cases.Read(i, &caseNode) || !ChargeEntries(walk.budget, 1)) return DBR_FAILED;
        bool matches = false;
        if (caseNode.kind() == NK_CASE_DEFAULT) {
            matches = true;
        } else if (caseNode.kind() == NK_CASE_STRING) {
            const int32_t tested = MatchesStringCase(walk, node.key(), caseNode, &parameter, &matches);
            if (tested != DBR_OK) return tested;
        } else {
            return DBR_FAILED;
        }
        if (matches) return EvaluateCaseTarget(walk, caseNode, depth);
    }
    return DBR_NOT_FOUND;
}

// Called once per query and ID, not once per node as the case scan is: kept small.
[[gnu::cold]] int32_t SelectSlotSwitchTarget(const Walk& walk, DbNode node, DbNode* target) {
    uint32_t firstCase = node.operand();
    int32_t selector = 0;
    int32_t selected = DBR_FAILED;
    if (node.kind() == NK_SWITCH_VALUE) selected = ReadValueSlot(walk.context, node.key(), &selector);
    if (node.kind() == NK_SWITCH_MASKED) selected = SelectMasked(walk, node, &firstCase, &selector);
    if (selected != DBR_OK) return selected;
    DbNode chosen;
    selected = FirstMatchingCase(walk.image, walk.budget, firstCase, node.count(), selector, &chosen);
    if (selected != DBR_OK) return selected;
    return ReadNode(walk.image, chosen.operand(), target) ? DBR_OK : DBR_FAILED;
}

}  // namespace xrb
