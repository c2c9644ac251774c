// The recursive tree walk behind EvaluateNode, split over the engine's source files.
#pragma once

#include <stdint.h>

#include "engine/image.h"
#include "xrb/xrb.h"

namespace xrb {

// One walk for one ID under one context; `leaf` receives the answering leaf.
struct Walk {
    const Database& db;
    const DatabaseImage& image;
    uint16_t id;
    const QueryContext* context;
    DbNode* leaf;
    WorkBudget* budget;  // shared with the nested walks this walk makes and the query's other walks
};

// Evaluates `node`, which sits `depth` evaluations below the start of the walk.
int32_t EvaluateAt(const Walk& walk, DbNode node, uint32_t depth);

// Evaluates the node at `index` one level below `depth`; DBR_FAILED for an index past the table.
int32_t EvaluateChild(const Walk& walk, uint32_t index, uint32_t depth);

// Value, masked, system and printer-data switches.
int32_t EvaluateSelectorSwitch(const Walk& walk, DbNode node, uint32_t depth);
int32_t EvaluatePrinterDataSwitch(const Walk& walk, DbNode node, uint32_t depth);
int32_t EvaluateStringSwitch(const Walk& walk, DbNode node, uint32_t depth);

// The node a value or masked switch hands its walk to: the target of the case its slot chooses.
// DBR_OK with the node; DBR_NOT_FOUND when no case matches; otherwise the error the switch's own
// evaluation would meet first. Evaluates nothing.
int32_t SelectSlotSwitchTarget(const Walk& walk, DbNode node, DbNode* target);

// The case scan of a selector switch: the first case that matches `selector` decides.
int32_t ScanCases(const Walk& walk, uint32_t firstCase, uint16_t count, int32_t selector,
                  uint32_t depth);

// Evaluates the target of a case that matched.
int32_t EvaluateCaseTarget(const Walk& walk, DbNode caseNode, uint32_t depth);

}  // namespace xrb
