// The walks of one ID for many values of one slot: how far down they go together when their
// contexts differ in that slot only (FindPartingPoint), walks that start there
// (EvaluateItemWalk), and walks through a guarded list on the slot that go on from the guard the
// last one stopped at.
#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

// The node that the evaluation of `node` hands over to, when that evaluation costs one evaluation,
// answers exactly what the next node answers, and reads neither `slot` nor the platform. A
// one-child sequence or guard hands over to its child, a value or masked switch on another slot
// to the target of its chosen case. Anything else, or anything that cannot be read, ends the way.
bool HandsOverTo(const Walk& walk, DbNode node, uint16_t slot, DbNode* next) {
    if (walk.image.nodes == nullptr) return false;
    switch (node.kind()) {
        case NK_SEQUENCE:
        case NK_GUARD:
            return node.count() == 1 && ReadNode(walk.image, node.operand(), next);
        case NK_SWITCH_VALUE:
        case NK_SWITCH_MASKED:
            return node.key() != slot && SelectSlotSwitchTarget(walk, node, next) == DBR_OK;
        default:
            return false;
    }
}

// The walk from the top charges one evaluation for each level above `depth`; false (and nothing
// left) when it would have run out on the way down.
bool ChargeWayDown(WorkBudget* budget, uint32_t depth) {
    if (budget->evaluationsLeft < depth) {
        budget->evaluationsLeft = 0;
        return false;
    }
    budget->evaluationsLeft -= depth;
    return true;
}

bool AllGuardsInTable(const DatabaseImage& image, DbNode list) {
    if (image.nodes == nullptr || uint64_t{list.operand()} + list.count() > image.nodeCount) return false;
    for (uint32_t i = 0; i < list.count(); ++i) {
        if (image.nodes[list.operand() + i].kind() != NK_GUARD) return false;
    }
    return true;
}

// The guards of a guarded list that the slot value `value` admits, those whose key equals the
// whole value, evaluated in order until one answers or fails. No guard before cursor->nextGuard
// has the value as its key, so the scan starts there, and the next walk goes on where this one
// stops. A guard passed over costs an entry read.
int32_t EvaluateGuardsFrom(const Walk& walk, DbNode list, uint32_t depth, int32_t value, GuardCursor* cursor) {
    const DbNode* guards = walk.image.nodes + list.operand();
    for (; cursor->nextGuard < list.count(); ++cursor->nextGuard) {
        const DbNode guard = guards[cursor->nextGuard];
        cursor->passedKeys.Add(guard.key());
        if (static_cast<int32_t>(guard.key()) != value) {
            if (!ChargeEntries(walk.budget, 1)) return DBR_FAILED;
            continue;
        }
        const int32_t result = EvaluateAt(walk, guard, depth + 1);
        if (result != DBR_NOT_FOUND) {
            ++cursor->nextGuard;
            return result;
        }
    }
    return DBR_NOT_FOUND;
}

// A guarded list on the items' slot whose children are all guards, evaluated at `depth` as
// EvaluateAt would (one evaluation; the slot read at its first guard), its guards from the cursor on.
int32_t EvaluateGuardsOnly(const Walk& walk, DbNode list, uint32_t depth, GuardCursor* cursor) {
    if (depth >= kMaxNestedEvaluations || walk.budget->evaluationsLeft == 0) return DBR_FAILED;
    --walk.budget->evaluationsLeft;
    if (list.count() == 0) return DBR_NOT_FOUND;
    const QueryContext* context = walk.context;
    if (context == nullptr || context->values == nullptr || list.key() >= context->valueCount) {
        return DBR_NO_VALUE_PARAM;
    }
    const int32_t value = context->values[list.key()];
    if (!cursor->passedKeys.MayHold(static_cast<uint32_t>(value))) {
        return EvaluateGuardsFrom(walk, list, depth, value, cursor);
    }
    // The value may be the key of a guard already passed: this walk scans from the first guard,
    // and the next one goes on where the last went on from.
    GuardCursor fromFirst{0, {}};
    return EvaluateGuardsFrom(walk, list, depth, value, &fromFirst);
}

}  // namespace

WalkPoint FindPartingPoint(const Database& db, const QueryContext* context, DbNode start, uint16_t slot) {
    WalkPoint point{start, 0};
    if (db.image == nullptr) return point;
    // No leaf: this walk only reads the way down, it evaluates nothing. The cases it scans are
    // charged to the query's budget.
    WorkBudget ownBudget;
    const Walk walk{db, *db.image, 0, context, nullptr, db.budget != nullptr ? db.budget : &ownBudget};
    DbNode next;
    // Every level above the point must lie within the depth a walk may reach.
    while (point.depth + 1 < kMaxNestedEvaluations && HandsOverTo(walk, point.node, slot, &next)) {
        point.node = next;
        ++point.depth;
    }
    return point;
}

ItemWalks PrepareItemWalks(const Database& db, const QueryContext* context, DbNode start, uint16_t slot) {
    ItemWalks walks{FindPartingPoint(db, context, start, slot), false, {}};
    const DbNode list = walks.point.node;
    walks.guardsOnly = db.image != nullptr && list.kind() == NK_GUARDED_LIST && list.key() == slot &&
                       AllGuardsInTable(*db.image, list);
    return walks;
}

int32_t EvaluateItemWalk(const Database& db, uint32_t id, const QueryContext* context, ItemWalks* walks,
                         DbNode* leaf) {
    if (leaf == nullptr || db.image == nullptr) return DBR_FAILED;
    WorkBudget ownBudget;
    WorkBudget* budget = db.budget != nullptr ? db.budget : &ownBudget;
    const WalkPoint point = walks->point;
    if (!ChargeWayDown(budget, point.depth)) return DBR_FAILED;
    const Walk walk{db, *db.image, static_cast<uint16_t>(id), context, leaf, budget};
    if (walks->guardsOnly) return EvaluateGuardsOnly(walk, point.node, point.depth, &walks->cursor);
    return EvaluateAt(walk, point.node, point.depth);
}

}  // namespace xrb
