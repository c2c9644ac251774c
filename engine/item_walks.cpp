// FindPartingPoint and EvaluateFrom: how far down the walks of one ID go together when their
// contexts differ in one value slot only, so that a query asking the ID for every choice of a
// list walks that part once and each choice's walk starts where they part.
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
    // The walk from the top would have run out on the way down, with nothing left.
    if (budget->evaluationsLeft < point.depth) {
        budget->evaluationsLeft = 0;
        return DBR_FAILED;
    }
    budget->evaluationsLeft -= point.depth;
    const Walk walk{db, *db.image, static_cast<uint16_t>(id), context, leaf, budget};
    return EvaluateAt(walk, point.node, point.depth);
}

}  // namespace xrb
