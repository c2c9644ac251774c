// How each attribute list is answered: where its items come from, which side-table type and
// per-item internal IDs complete its entries, and which default pair marks one of them. The
// list queries follow these routes; the content compiler checks the content against them, so
// that every code a list offers can be completed and every list agrees with the trees it
// describes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/model_constants.h"

namespace xrb {

// The words of one entry.
enum EntryWord : uint32_t { kItemWord, kAttributeWord, kExtra1Word, kExtra2Word, kDefaultMarkWord, kEntryWords };

enum class ItemSource : uint8_t { Tree, SideTable };
// What a missing default does: nothing (the list stands without marks), or fail the query.
enum class DefaultRule : uint8_t { None, Optional, Required };

// One integer asked per entry: the internal ID and the entry word it goes to.
struct PerItemAsk {
    uint16_t id;
    uint32_t word;
};

constexpr uint32_t kMaxAsksPerItem = 2;

// Integers asked per entry under a scratch context whose value slot `slot` holds the item.
struct PerItemStep {
    uint16_t slot;
    uint32_t askCount;
    PerItemAsk asks[kMaxAsksPerItem];
};

struct ListRoute {
    uint16_t id;
    ItemSource items;
    bool attributeStep;
    uint16_t listType;  // the side tables' type of the items and their attributes
    uint16_t itemSlot;  // the value slot whose codes the items are
    PerItemStep perItem;
    bool membershipStep;
    uint16_t defaultId;
    DefaultRule defaultRule;
};

constexpr PerItemStep kNoPerItemStep{0, 0, {}};

// The per-item step of a tree list: its asks (written once with the model constants, where the
// content compiler also reads them to precompute their answers) and the entry words the answers
// go to, in the order of the asks (the second word is unused when the list asks one ID).
static_assert(sizeof(ItemAsks::ids) / sizeof(ItemAsks::ids[0]) == kMaxAsksPerItem, "one entry word per ask");
constexpr PerItemStep PerItemStepOf(uint16_t listId, uint32_t firstWord, uint32_t secondWord = 0) {
    const ItemAsks asks = ItemAsksOfList(listId);
    return {asks.slot, asks.askCount, {{asks.ids[0], firstWord}, {asks.ids[1], secondWord}}};
}

constexpr PerItemStep kSlot4Values = PerItemStepOf(4108, kExtra1Word, kExtra2Word);
constexpr PerItemStep kSlot8Values = PerItemStepOf(4118, kAttributeWord, kExtra1Word);

inline constexpr ListRoute kListRoutes[] = {
    {4108, ItemSource::Tree, true, 4, 4, kSlot4Values, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
    {4109, ItemSource::SideTable, true, 4, 4, kSlot4Values, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
    {4110, ItemSource::Tree, true, 5, 5, kNoPerItemStep, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
    {4111, ItemSource::SideTable, true, 5, 5, kNoPerItemStep, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
    {4112, ItemSource::Tree, true, 28, 28, PerItemStepOf(4112, kExtra1Word), false, 0, DefaultRule::None},
    {4113, ItemSource::Tree, true, 28, 28, PerItemStepOf(4113, kExtra1Word), true, 0, DefaultRule::None},
    {4114, ItemSource::Tree, true, 7, 7, kNoPerItemStep, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
    {4115, ItemSource::SideTable, true, 7, 7, kNoPerItemStep, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
    {4116, ItemSource::Tree, false, 0, 6, kNoPerItemStep, false, LIST4116_DEFAULT_ID, DefaultRule::Optional},
    {4118, ItemSource::Tree, false, 0, 8, kSlot8Values, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
    {4119, ItemSource::Tree, false, 0, 8, kNoPerItemStep, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
};
inline constexpr size_t kListRouteCount = sizeof(kListRoutes) / sizeof(kListRoutes[0]);

// The list whose items the membership step of a route marks: an entry is marked 0 when it is the
// next unmatched item of this list, and an entry after all of them have matched fails the query.
inline constexpr uint16_t kMembershipListId = PAPER_LIST_ID;

// The print-mode settings, in the order the attribute lists nest them and a colour key compares
// them: the print-mode command and the colour record of a combination must be offered by the
// lists of these slots.
inline constexpr uint16_t kPrintModeSlots[] = {4, 9, 5, 8, 6};

}  // namespace xrb
