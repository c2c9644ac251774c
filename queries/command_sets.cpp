// Command sets. Each row of the command-set table names consecutive entries of a list of start
// nodes; every start node is evaluated for COMMAND_ID under the caller's settings, and the
// answers are joined in list order. The answering leaves are kept in a block for the call, so
// that each piece is evaluated once and its value produced twice: to size, then to copy.
#include "queries/command_sets.h"

#include "engine/engine.h"
#include "engine/image_access.h"
#include "platform/platform.h"

namespace xrb {
namespace {

static_assert(sizeof(DbNode) == 8, "an answering leaf takes 8 bytes of the block");

const CommandSetRow* FindCommandSet(const CommandTables& commands, uint16_t id) {
    for (uint32_t row = 0; row < commands.setCount; ++row) {
        if (commands.sets[row].id == id) return &commands.sets[row];
    }
    return nullptr;
}

// The start node of piece `piece` of a set; false when the piece list or the NodeTable ends first.
bool PieceStartNode(const DatabaseImage& image, const CommandSetRow& set, uint32_t piece, DbNode* node) {
    const uint64_t entry = uint64_t{set.firstPiece} + piece;
    if (entry >= image.commands.pieceCount) return false;
    return ReadNode(image, image.commands.pieceNodes[entry], node);
}

int32_t ResolvePieces(const Database& db, const CommandSetRow& set, const QueryContext* context, DbNode* leaves) {
    for (uint32_t piece = 0; piece < set.pieceCount; ++piece) {
        DbNode start{};
        if (!PieceStartNode(*db.image, set, piece, &start)) return DBR_FAILED;
        const int32_t evaluated = EvaluateNode(db, COMMAND_ID, context, start, &leaves[piece]);
        if (evaluated != DBR_OK) return evaluated;
    }
    return DBR_OK;
}

int32_t TotalSize(const Database& db, const QueryContext* context, const DbNode* leaves, uint32_t pieceCount,
                  uint32_t* total) {
    *total = 0;
    for (uint32_t piece = 0; piece < pieceCount; ++piece) {
        uint32_t size = 0;
        const int32_t sized = ExtractValue(db, context, 0, nullptr, &size, leaves[piece]);
        if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
        *total += size;
    }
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
    const DatabaseImage& image = *db.image;
    if (image.commands.sets == nullptr || image.commands.pieceNodes == nullptr || image.nodes == nullptr)
        return DBR_NOT_FOUND;
    const CommandSetRow* set = FindCommandSet(image.commands, id);
    if (set == nullptr || set->pieceCount == 0) return DBR_NOT_FOUND;
    auto* leaves = static_cast<DbNode*>(platform::AllocateMemory(sizeof(DbNode) * set->pieceCount));
    if (leaves == nullptr) return DBR_FAILED;
    int32_t result = ResolvePieces(db, *set, context, leaves);
    if (result == DBR_OK) result = JoinPieces(db, context, leaves, set->pieceCount, bufferSize, buffer, sizeOut);
    platform::ReleaseMemory(leaves);
    return result;
}

}  // namespace xrb
