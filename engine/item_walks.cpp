// The walks of one ID for many values of one slot: how far down they go together when their
// contexts differ in that slot only (FindPartingPoint), walks that start there (EvaluateFrom), and
// walks through a guarded list on the slot that go on from the guard the last one stopped at.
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

// The guards of a guarded list evaluated for the slot value `value`: those whose key equals the
// whole value, in order, until one answers or fails.
struct GuardList {
    const Walk& walk;
    const DbNode* guards;
    uint32_t count;
    uint32_t depth;  // of the guards

    // For a value that no guard before walks->nextGuard has as its key: every guard it admits
    // lies from there on, so the scan starts there, and the next walk goes on where this one stops.
    int32_t EvaluateFromNext(int32_t value, ItemWalks* walks) const {
        for (; walks->nextGuard < count; ++walks->nextGuard) {
            const DbNode guard = guards[walks->nextGuard];
            walks->passedKeys.Add(guard.key());
            if (static_cast<int32_t>(guard.key()) != value) continue;
            const int32_t result = EvaluateAt(walk, guard, depth);
            if (result != DBR_NOT_FOUND) {
                ++walks->nextGuard;
                return result;
            }
        }
        return DBR_NOT_FOUND;
    }
};

}  // namespace

WalkPoint FindPartingPoint(const Database& db, const QueryContext* context, DbNode start, uint16_t slot) {
    WalkPoint point{start, 0};
    if (db.image == nullptr) return point;
    // No leaf and no budget: this walk only reads the way down, it evaluates nothing.
    const Walk walk{db, *db.image, 0, context, nullptr, nullptr};
    DbNode next;
    // Every level above the point must lie within the depth a walk may reach.
    while (point.depth + 1 < kMaxNestedEvaluations && HandsOverTo(walk, point.node, slot, &next)) {
        point.node = next;
        ++point.depth;
    }
    return point;
}

int32_t EvaluateFrom(const Database& db, uint32_t id, const QueryContext* context, WalkPoint point,
                     DbNode* leaf) {
    if (leaf == nullptr || db.image == nullptr) return DBR_FAILED;
    WorkBudget ownBudget;
    WorkBudget* budget = db.budget != nullptr ? db.budget : &ownBudget;
    if (!ChargeWayDown(budget, point.depth)) return DBR_FAILED;
    const Walk walk{db, *db.image, static_cast<uint16_t>(id), context, leaf, budget};
    return EvaluateAt(walk, point.node, point.depth);
}

ItemWalks PrepareItemWalks(const Database& db, const QueryContext* context, DbNode start, uint16_t slot) {
    ItemWalks walks{FindPartingPoint(db, context, start, slot), false, 0, {}};
    const DbNode list = walks.point.node;
    walks.guardsOnly = db.image != nullptr && list.kind() == NK_GUARDED_LIST && list.key() == slot &&
                       AllGuardsInTable(*db.image, list);
    return walks;
}

int32_t EvaluateItemWalk(const Database& db, uint32_t id, const QueryContext* context, ItemWalks* walks,
                         DbNode* leaf) {
    if (!walks->guardsOnly) return EvaluateFrom(db, id, context, walks->point, leaf);
    if (leaf == nullptr || db.image == nullptr) return DBR_FAILED;
    WorkBudget ownBudget;
    WorkBudget* budget = db.budget != nullptr ? db.budget : &ownBudget;
    const uint32_t depth = walks->point.depth;
    if (!ChargeWayDown(budget, depth)) return DBR_FAILED;
    // The guarded list's own evaluation, as EvaluateAt makes it; the slot is read at its first guard.
    if (depth >= kMaxNestedEvaluations || budget->evaluationsLeft == 0) return DBR_FAILED;
    --budget->evaluationsLeft;
    const DbNode list = walks->point.node;
    if (list.count() == 0) return DBR_NOT_FOUND;
    if (context == nullptr || context->values == nullptr || list.key() >= context->valueCount) {
        return DBR_NO_VALUE_PARAM;
    }
    const Walk walk{db, *db.image, static_cast<uint16_t>(id), context, leaf, budget};
    const GuardList guards{walk, db.image->nodes + list.operand(), list.count(), depth + 1};
    const int32_t value = context->values[list.key()];
    if (!walks->passedKeys.MayHold(static_cast<uint32_t>(value))) return guards.EvaluateFromNext(value, walks);
    // The value may be the key of a guard already passed: this walk scans from the first guard,
    // and the next one goes on where the last went on from.
    ItemWalks fromFirst{walks->point, true, 0, {}};
    return guards.EvaluateFromNext(value, &fromFirst);
}

}  // namespace xrb
