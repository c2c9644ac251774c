// EvaluateAt: dispatch on the node kind, leaves, sequences and guarded lists.
#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

bool IsLeafKind(uint8_t kind) {
    return (kind >= NK_BYTES && kind <= NK_WIDE_TEXT) || kind == NK_COMPUTED;
}

int32_t EvaluateLeaf(const Walk& walk, DbNode node) {
    if (node.key() != walk.id) return DBR_NOT_FOUND;
    *walk.leaf = node;
    return DBR_OK;
}

int32_t EvaluateBranch(const Walk& walk, DbNode node, uint32_t depth);

// EvaluateAt, inlined into the loops of this file: most of the nodes a walk evaluates are leaves
// (a sequence of leaves is tried leaf by leaf), and a leaf is answered here without the call that
// the other kinds need.
inline int32_t Evaluate(const Walk& walk, DbNode node, uint32_t depth) {
    if (depth >= kMaxNestedEvaluations || walk.budget->evaluationsLeft == 0) return DBR_FAILED;
    --walk.budget->evaluationsLeft;
    if (IsLeafKind(node.kind())) return EvaluateLeaf(walk, node);
    return EvaluateBranch(walk, node, depth);
}

[[gnu::noinline]] int32_t EvaluateSequence(const Walk& walk, DbNode node, uint32_t depth) {
    const ConsecutiveNodes children(walk.image, node.operand(), node.count());
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode child;
        if (!children.Read(i, &child)) return DBR_FAILED;
        const int32_t result = Evaluate(walk, child, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    return DBR_NOT_FOUND;
}

// The value slot of a guarded list, read when its first guard is reached and kept for the rest.
int32_t ReadGuardSlot(const QueryContext* context, uint16_t slot, const int32_t** value) {
    if (context == nullptr || context->values == nullptr || slot >= context->valueCount) {
        return DBR_NO_VALUE_PARAM;
    }
    *value = &context->values[slot];
    return DBR_OK;
}

// Children that are not guards are always entered; the slot is read only when a guard is reached.
// A guard's 16-bit key must equal the whole 32-bit slot value, so a negative slot or one above
// 65535 admits no guard.
[[gnu::noinline]] int32_t EvaluateGuardedList(const Walk& walk, DbNode node, uint32_t depth) {
    const ConsecutiveNodes children(walk.image, node.operand(), node.count());
    const int32_t* slotValue = nullptr;
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode child;
        if (!children.Read(i, &child)) return DBR_FAILED;
        if (child.kind() == NK_GUARD) {
            if (slotValue == nullptr) {
                const int32_t read = ReadGuardSlot(walk.context, node.key(), &slotValue);
                if (read != DBR_OK) return read;
            }
            // A guard passed over is read but not evaluated: it costs an entry read.
            if (*slotValue != static_cast<int32_t>(child.key())) {
                if (!ChargeEntries(walk.budget, 1)) return DBR_FAILED;
                continue;
            }
        }
        const int32_t result = Evaluate(walk, child, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    return DBR_NOT_FOUND;
}

// Every kind but the leaves. The evaluators it dispatches to are kept out of line (noinline, here
// and in the switches' files), so that the dispatch ends in a jump and each node pays for the
// registers of its own evaluator only; inlined, all of theirs were saved on every node.
int32_t EvaluateBranch(const Walk& walk, DbNode node, uint32_t depth) {
    if (walk.image.nodes == nullptr) return DBR_FAILED;
    switch (node.kind()) {
        case NK_SEQUENCE:
        case NK_GUARD:
            return EvaluateSequence(walk, node, depth);
        case NK_GUARDED_LIST:
            return EvaluateGuardedList(walk, node, depth);
        case NK_SWITCH_VALUE:
        case NK_SWITCH_MASKED:
        case NK_SWITCH_SYSTEM:
            return EvaluateSelectorSwitch(walk, node, depth);
        case NK_SWITCH_PRINTER_DATA:
            return EvaluatePrinterDataSwitch(walk, node, depth);
        case NK_SWITCH_STRING:
            return EvaluateStringSwitch(walk, node, depth);
        default:
            // Unknown kinds, and case or mask nodes standing where a node is evaluated.
            return DBR_FAILED;
    }
}

}  // namespace

int32_t EvaluateAt(const Walk& walk, DbNode node, uint32_t depth) { return Evaluate(walk, node, depth); }

int32_t EvaluateChild(const Walk& walk, uint32_t index, uint32_t depth) {
    DbNode child;
    if (!ReadNode(walk.image, index, &child)) return DBR_FAILED;
    return Evaluate(walk, child, depth + 1);
}

}  // namespace xrb
