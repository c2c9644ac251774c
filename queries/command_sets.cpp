// Command sets. Each row of the command-set table names consecutive entries of a list of start
// nodes; every start node is evaluated for COMMAND_ID under the caller's settings, and the
// answers are joined in list order. The answering leaves are kept in a block for the call, so
// that each piece is evaluated once and its value produced twice: to size, then to copy.
#include "queries/command_sets.h"

#include "engine/engine.h"
#include "platform/platform.h"
#include "queries/side_tables.h"

namespace xrb {
namespace {

static_assert(sizeof(DbNode) == 8, "an answering leaf takes 8 bytes of the block");

const CommandSetRow* FindCommandSet(const CommandTables& commands, uint16_t id) {
    for (uint32_t row = 0; row < commands.setCount; ++row) {
        if (commands.sets[row].id == id) return &commands.sets[row];
    }
    return nullptr;
}

// The node index of piece `piece` of a set; false when the piece list ends first.
bool PieceNodeIndex(const CommandTables& commands, const CommandSetRow& set, uint32_t piece, uint32_t* index) {
    const uint64_t entry = uint64_t{set.firstPiece} + piece;
    if (entry >= commands.pieceCount) return false;
    *index = commands.pieceNodes[entry];
    return true;
}

int32_t ResolvePieces(const Database& db, const CommandSetRow& set, const QueryContext* context, DbNode* leaves) {
    for (uint32_t piece = 0; piece < set.pieceCount; ++piece) {
        uint32_t index = 0;
        if (!PieceNodeIndex(SideTablesOf(*db.image).commands, set, piece, &index)) return DBR_FAILED;
        const int32_t evaluated = EvaluateNodeAt(db, COMMAND_ID, context, index, &leaves[piece]);
        if (evaluated != DBR_OK) return evaluated;
    }
    return DBR_OK;
}

// The sum is taken in 64 bits: pieces whose sizes add up past 32 bits cannot be answered, and
// must not wrap around to a small size.
int32_t TotalSize(const Database& db, const QueryContext* context, const DbNode* leaves, uint32_t pieceCount,
                  uint32_t* total) {
    uint64_t sum = 0;
    for (uint32_t piece = 0; piece < pieceCount; ++piece) {
        uint32_t size = 0;
        const int32_t sized = ExtractValue(db, context, 0, nullptr, &size, leaves[piece]);
        if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
        sum += size;
        if (sum > UINT32_MAX) return DBR_FAILED;
    }
    *total = static_cast<uint32_t>(sum);
    return DBR_OK;
}

int32_t JoinPieces(const Database& db, const QueryContext* context, const DbNode* leaves, uint32_t pieceCount,
                   uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {
    uint32_t total = 0;
    const int32_t sized = TotalSize(db, context, leaves, pieceCount, &total);
    if (sized != DBR_OK) return sized;
    if (buffer == nullptr || total > bufferSize) {
        *sizeOut = total;
        return DBR_MORE_DATA;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t used = 0;
    for (uint32_t piece = 0; piece < pieceCount; ++piece) {
        uint32_t size = 0;
        const int32_t copied = ExtractValue(db, context, bufferSize - used, out + used, &size, leaves[piece]);
        if (copied != DBR_OK) return copied;
        used += size;
    }
    *sizeOut = used;
    return DBR_OK;
}

}  // namespace

// A set without pieces has nothing to answer and is treated like a set that is not there.
int32_t QueryCommandSet(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                        void* buffer, uint32_t* sizeOut) {
    const CommandTables& commands = SideTablesOf(*db.image).commands;
    if (commands.sets == nullptr || commands.pieceNodes == nullptr || db.image->nodes == nullptr)
        return DBR_NOT_FOUND;
    const CommandSetRow* set = FindCommandSet(commands, id);
    if (set == nullptr || set->pieceCount == 0) return DBR_NOT_FOUND;
    auto* leaves = static_cast<DbNode*>(platform::AllocateMemory(sizeof(DbNode) * set->pieceCount));
    if (leaves == nullptr) return DBR_FAILED;
    int32_t result = ResolvePieces(db, *set, context, leaves);
    if (result == DBR_OK) result = JoinPieces(db, context, leaves, set->pieceCount, bufferSize, buffer, sizeOut);
    platform::ReleaseMemory(leaves);
    return result;
}

}  // namespace xrb
