// The tool's account of the composite Drv queries: attribute lists, command sets, colour records.
#include "tools/xrbq/tracer.h"

#include <set>

namespace xrb::xrbq::tracing {

// Picks the route by ID in a fixed order: an attribute-list route first, then the command-set IDs,
// then the one colour-record ID. Any other ID is answered from a single leaf by AnswerItem. An ID
// that had both a list route and a command-set entry would therefore be traced as an attribute
// list.
int32_t Tracer::Composite(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    if (const ListRoute* route = FindListRoute(id)) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is an attribute list of 20-byte entries");
        const Nested nested(*this);
        return AttributeList(*route, settings, bufferSize, buffer, sizeOut);
    }
    if (kCommandSetIds.Holds(id)) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is a command set: its pieces are joined");
        const Nested nested(*this);
        return CommandSet(id, settings, bufferSize, buffer, sizeOut);
    }
    if (id == COLOUR_RECORD_ID) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is a colour record from the colour tables");
        const Nested nested(*this);
        return ColourRecord(settings, bufferSize, buffer, sizeOut);
    }
    return AnswerItem(id, settings, bufferSize, buffer, sizeOut);
}

// Writes the list's items as packed 32-bit words at the start of `buffer` and sets `*count`;
// AttributeList spreads them into entries afterwards. The items come either from the leaf the tree
// gives for the list's own ID or, for side-table routes, from every candidate of the route's list
// type.
int32_t Tracer::ListItems(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                          uint32_t* sizeOut, uint32_t* count) {
    // The room asked for is a whole entry per item, not one word, so the later spreading never
    // writes past the buffer. When it does not fit, the full size goes to `*sizeOut`: 3 items ask
    // for 3 * kEntryBytes bytes.
    const auto fits = [&](uint32_t items) {
        if (buffer != nullptr && bufferSize >= kEntryBytes * items) return true;
        *sizeOut = kEntryBytes * items;
        return false;
    };
    if (!route.fromSideTables) {
        DbNode leaf{};
        uint32_t leafNode = 0;
        const int32_t found = FindItem(route.id, settings, &leaf, &leafNode);
        if (found != DBR_OK) return found;
        if (!fits(leaf.count())) return DBR_MORE_DATA;
        *count = leaf.count();
        Note(leafNode, std::to_string(*count) + " items from the list's own leaf");
        // ReadIntegers gets the whole entry area as its limit but insists on exactly 4 bytes per
        // counted value, so only a leaf that delivers one 32-bit word per value, such as an
        // integer leaf, passes.
        return ReadIntegers(settings, leaf, kEntryBytes * *count, buffer, *count);
    }
    const ListTables& lists = SideTablesOf(image_).lists;
    const auto found = ListTypePosition(lists, route.listType);
    if (!found) {
        Note(std::nullopt, "the side tables hold no list of type " + std::to_string(route.listType));
        return DBR_NOT_FOUND;
    }
    const uint32_t position = *found;
    if (!fits(lists.counts[position])) return DBR_MORE_DATA;
    *count = lists.counts[position];
    Note(std::nullopt, std::to_string(*count) + " items: every candidate of list type " + std::to_string(route.listType) + " in the side tables");
    for (uint32_t j = 0; j < *count; ++j) {
        // The pool index is formed in 64 bits so that a start near the top of the 32-bit range
        // cannot wrap round and pass the bound check.
        const uint64_t index = uint64_t{lists.starts[position]} + j;
        if (index >= lists.poolCount) return Fail(std::nullopt, "a candidate lies past the list pools");
        StoreWord(buffer, j, lists.values[index]);
    }
    return DBR_OK;
}

// Fills each entry's attribute word from the side tables: the entry's item is looked up among the
// candidates of the list type, and the attribute stored at the same pool index is copied. Matching
// is a linear search per entry, and if a value is listed twice the first candidate equal to the
// item wins.
int32_t Tracer::SetAttributes(uint16_t type, uint8_t* entries, uint32_t count) {
    const ListTables& lists = SideTablesOf(image_).lists;
    const auto found = ListTypePosition(lists, type);
    if (!found || lists.attributes == nullptr) {
        Note(std::nullopt, "the side tables hold no attributes of list type " + std::to_string(type));
        return DBR_NOT_FOUND;
    }
    const uint32_t position = *found;
    // This fails the query outright, unlike an item with no candidate, which only returns
    // DBR_NOT_FOUND.
    if (count > lists.counts[position]) return Fail(std::nullopt, "the list has more items than its type has candidates");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t item = LoadWord(entries, kEntryWords * i + kItemWord);
        bool matched = false;
        for (uint32_t j = 0; j < lists.counts[position] && !matched; ++j) {
            const uint64_t index = uint64_t{lists.starts[position]} + j;
            if (index >= lists.poolCount) return Fail(std::nullopt, "a candidate lies past the list pools");
            if (uint32_t{lists.values[index]} != item) continue;
            StoreWord(entries, kEntryWords * i + kAttributeWord, lists.attributes[index]);
            matched = true;
        }
        // One item with no candidate ends the whole step, and the entries before it keep the
        // attributes already written.
        if (!matched) {
            Note(std::nullopt, "item " + std::to_string(item) + " is no candidate of list type " + std::to_string(type));
            return DBR_NOT_FOUND;
        }
    }
    Note(std::nullopt, "attributes from the side tables, list type " + std::to_string(type));
    return DBR_OK;
}

// For each entry, sets the step's value slot of one scratch context to the entry's item and asks
// each listed ID under it, storing the single integer answer into that ask's word of the entry.
// The scratch context is built once and reused, with its slot overwritten for each entry.
int32_t Tracer::AskPerItemValues(const PerItemStep& step, Settings& settings, uint8_t* entries, uint32_t count) {
    // This is checked against the caller's context before any entry is touched; a step on slot 3
    // needs 4 value slots.
    if (!settings.HasValueSlots(step.slot + 1u)) {
        return MissingValues(settings, step.slot + 1u, "the per-item step (value slot " + std::to_string(step.slot) + ")");
    }
    const ScratchShape shape = kScratchTemplates[kAttributeListTemplate];
    ScratchSettings scratch(&settings, shape.valueSlots, shape.stringSlots);
    for (uint32_t i = 0; i < count; ++i) {
        const auto item = static_cast<int32_t>(LoadWord(entries, kEntryWords * i + kItemWord));
        scratch.Set(step.slot, item);
        for (const PerItemAsk& ask : step.asks) {
            Note(std::nullopt, "entry " + std::to_string(i) + ": asks " + IdText(ask.id) +
                                   " under a scratch context (template " + std::to_string(kAttributeListTemplate) + ", value slot " + std::to_string(step.slot) +
                                   " = " + std::to_string(item) + ")");
            const Nested nested(*this);
            DbNode leaf{};
            uint32_t leafNode = 0;
            // FindItem walks with the scratch context, so switches and guards in this tree read
            // the item just set in the slot.
            const int32_t found = FindItem(ask.id, scratch, &leaf, &leafNode);
            if (found != DBR_OK) return found;
            // One integer, exactly: the library refuses an answer of any other size.
            const int32_t asked = ReadIntegers(scratch, leaf, 4, entries + size_t{4} * (kEntryWords * i + ask.word), 1);
            if (asked != DBR_OK) return asked;
        }
    }
    return DBR_OK;
}

// Marks entries by one forward merge against the items of PAPER_LIST_ID. An entry whose item
// equals the next unmatched paper item gets 0 and advances the cursor; any other entry gets 1.
// Entries [a, b, c] against paper items [a, c] give marks 0, 1, 0, so the merge only finds members
// that appear in the same order in both lists.
int32_t Tracer::MarkMembership(Settings& settings, uint8_t* entries, uint32_t count) {
    Note(std::nullopt, "membership: each entry is marked 0 when it is the next item of Drv ID " + std::to_string(PAPER_LIST_ID) + ", else 1");
    const Nested nested(*this);
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(PAPER_LIST_ID, settings, &leaf, &leafNode);
    if (found != DBR_OK) return found;
    const uint32_t members = leaf.count();
    // The extra byte keeps the vector non-empty. Its data pointer is then not null for an empty
    // leaf, and Extract does not answer a zero-length read with DBR_MORE_DATA.
    std::vector<uint8_t> words(4 * members + 1);
    const int32_t read = ReadIntegers(settings, leaf, 4 * members, words.data(), members);
    if (read != DBR_OK) return read;
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The check comes before the comparison, so entries [a, b] against paper items [a] fail
        // here at b.
        if (next == members) return Fail(std::nullopt, "entries are left once every item of " + std::to_string(PAPER_LIST_ID) + " is matched");
        const bool member = LoadWord(entries, kEntryWords * i + kItemWord) == LoadWord(words.data(), next);
        StoreWord(entries, kEntryWords * i + kExtra2Word, member ? 0 : 1);
        if (member) ++next;
    }
    return DBR_OK;
}

// Sets each entry's mark word from the default pair: the entry whose item equals the pair's value
// gets the pair's mark, and every other entry gets 0. With the pair [7, 1] and items [3, 7, 9],
// the marks become 0, 1, 0.
int32_t Tracer::MarkDefault(const ListRoute& route, Settings& settings, uint8_t* entries, uint32_t count) {
    Note(std::nullopt, "default: asks " + IdText(route.defaultId) + " for the pair [value, mark]");
    const Nested nested(*this);
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(route.defaultId, settings, &leaf, &leafNode);
    // Only DBR_NOT_FOUND, a tree that answers nothing under these settings, counts as no default.
    // An ID absent from the IdIndex gives DBR_NO_ENTRY and ends the query even when the default is
    // optional.
    if (found == DBR_NOT_FOUND && route.defaultRule == DefaultRule::Optional) {
        Note(std::nullopt, "no default under these settings: every entry's mark is 0");
        for (uint32_t i = 0; i < count; ++i) StoreWord(entries, kEntryWords * i + kMarkWord, 0);
        return DBR_OK;
    }
    if (found != DBR_OK) return found;
    uint8_t pair[8];
    // Exactly two integers are accepted; a leaf of any other size fails inside ReadIntegers.
    const int32_t read = ReadIntegers(settings, leaf, sizeof pair, pair, 2);
    if (read != DBR_OK) return read;
    const uint32_t value = LoadWord(pair, 0);
    const uint32_t mark = LoadWord(pair, 1);
    Note(leafNode, "the default pair is [" + std::to_string(static_cast<int32_t>(value)) + ", " +
                       std::to_string(static_cast<int32_t>(mark)) + "]");
    for (uint32_t i = 0; i < count; ++i) {
        StoreWord(entries, kEntryWords * i + kMarkWord, LoadWord(entries, kEntryWords * i + kItemWord) == value ? mark : 0);
    }
    return DBR_OK;
}

// Builds the attribute list in place. ListItems packs the items, the loop spreads them into
// entries, then the optional steps fill further words in a fixed order: attributes, per-item
// values, membership, default. Each step runs only if everything before it returned DBR_OK.
int32_t Tracer::AttributeList(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                              uint32_t* sizeOut) {
    uint32_t count = 0;
    int32_t result = ListItems(route, settings, bufferSize, buffer, sizeOut, &count);
    if (result != DBR_OK) return result;
    // Item i moves from word i to the first word of entry i; the words it leaves are cleared.
    for (uint32_t i = count; i-- > 1;) {
        StoreWord(buffer, kEntryWords * i + kItemWord, LoadWord(buffer, i));
        StoreWord(buffer, i, 0);
    }
    if (route.attributeStep) result = SetAttributes(route.listType, buffer, count);
    if (result == DBR_OK && !route.perItem.asks.empty()) result = AskPerItemValues(route.perItem, settings, buffer, count);
    if (result == DBR_OK && route.membershipStep) result = MarkMembership(settings, buffer, count);
    if (result == DBR_OK && route.defaultRule != DefaultRule::None) result = MarkDefault(route, settings, buffer, count);
    return result;
}

// Answers a command set in two stages. First it walks, for each piece listed in its row of the
// command-set table, the tree at that piece's node for COMMAND_ID. Then it joins the pieces'
// values end to end in piece order. Every piece must answer, and the first piece that does not
// ends the query with its result.
int32_t Tracer::CommandSet(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const CommandTables& commands = SideTablesOf(image_).commands;
    if (commands.sets == nullptr || commands.pieceNodes == nullptr || image_.nodes == nullptr) {
        Note(std::nullopt, "the image has no command-set tables");
        return DBR_NOT_FOUND;
    }
    const CommandSetRow* set = std::find_if(commands.sets, commands.sets + commands.setCount,
                                            [id](const CommandSetRow& row) { return row.id == id; });
    if (set == commands.sets + commands.setCount || set->pieceCount == 0) {
        Note(std::nullopt, "the command-set table has no row for " + IdText(id));
        return DBR_NOT_FOUND;
    }
    std::vector<DbNode> leaves(set->pieceCount);
    // Each piece's walk starts at depth 0, but all pieces spend the same evaluationsLeft_ budget,
    // which is not restored between them.
    for (uint32_t piece = 0; piece < set->pieceCount; ++piece) {
        const uint64_t entry = uint64_t{set->firstPiece} + piece;
        if (entry >= commands.pieceCount || commands.pieceNodes[entry] >= image_.nodeCount) {
            return Fail(std::nullopt, "piece " + std::to_string(piece) + " lies past the piece list or the NodeTable");
        }
        const uint32_t start = commands.pieceNodes[entry];
        Note(start, "piece " + std::to_string(piece) + ": node " + std::to_string(start) + " walked for " + IdText(COMMAND_ID));
        const Nested nested(*this);
        uint32_t leafNode = 0;
        const int32_t evaluated = Evaluate(Walk{COMMAND_ID, settings, &leaves[piece], &leafNode}, start, 0);
        if (evaluated == DBR_NOT_FOUND) Note(start, "nothing in this piece answers " + IdText(COMMAND_ID));
        if (evaluated != DBR_OK) return evaluated;
    }
    // A first pass sizes each leaf with no buffer, so the caller learns the joined length before
    // anything is copied. The sum is kept in 64 bits and refused above UINT32_MAX.
    uint64_t total = 0;
    for (const DbNode& leaf : leaves) {
        uint32_t size = 0;
        const int32_t sized = Extract(settings, leaf, 0, nullptr, &size);
        if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
        total += size;
        if (total > UINT32_MAX) return Fail(std::nullopt, "the pieces together are longer than a size word can say");
    }
    if (buffer == nullptr || total > bufferSize) {
        *sizeOut = static_cast<uint32_t>(total);
        return DBR_MORE_DATA;
    }
    uint32_t used = 0;
    for (const DbNode& leaf : leaves) {
        uint32_t size = 0;
        // The total fitted, so bufferSize - used cannot wrap, and each piece lands right after the
        // one before: pieces of 3 and 5 bytes fill offsets 0..2 and 3..7.
        const int32_t copied = Extract(settings, leaf, bufferSize - used, buffer + used, &size);
        if (copied != DBR_OK) return copied;
        used += size;
    }
    *sizeOut = used;
    return DBR_OK;
}

// Answers the colour record by reading five value slots and finding the first key record whose
// five keys all equal them. It then copies the four rows that record names, A, B, C then D, into
// one block of kColourBlockSize bytes.
int32_t Tracer::ColourRecord(Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const ColourTables& colours = SideTablesOf(image_).colours;
    if (colours.keys == nullptr || colours.a.rows == nullptr || colours.b.rows == nullptr ||
        colours.c.rows == nullptr || colours.d.rows == nullptr) {
        return Fail(std::nullopt, "this library has no colour tables");
    }
    // The size is answered before the value slots are checked, so a size-only call succeeds even
    // in a context with too few value slots.
    if (buffer == nullptr || bufferSize < kColourBlockSize) {
        *sizeOut = kColourBlockSize;
        return DBR_MORE_DATA;
    }
    if (!settings.HasValueSlots(kColourValueSlots)) return MissingValues(settings, kColourValueSlots, "the colour record");
    const ColourKeyRecord* records = colours.keys;
    const std::array<std::pair<uint16_t, int16_t ColourKeyRecord::*>, 5> keys = {{
        {4, &ColourKeyRecord::slot4Key}, {9, &ColourKeyRecord::slot9Key}, {5, &ColourKeyRecord::slot5Key},
        {8, &ColourKeyRecord::slot8Key}, {6, &ColourKeyRecord::slot6Key}}};
    std::array<int32_t, 5> values{};
    std::string read;
    for (size_t k = 0; k < keys.size(); ++k) {
        // The candidates offered for each slot are every distinct key found in that column of the
        // key records, in ascending order, followed by what UnmatchedValue returns for them. The
        // slots are read in the order 4, 9, 5, 8, 6.
        std::set<int32_t> distinct;
        for (uint32_t r = 0; r < colours.keyCount; ++r) distinct.insert(records[r].*keys[k].second);
        std::vector<int32_t> distinguishing(distinct.begin(), distinct.end());
        distinguishing.push_back(UnmatchedValue(distinguishing));
        values[k] = *settings.Value(keys[k].first, distinguishing);
        read += (k == 0 ? "" : ", ") + std::string("slot ") + std::to_string(keys[k].first) + " = " + std::to_string(values[k]);
    }
    // Records are checked in table order and the first full match wins; a later record with the
    // same five keys is never used.
    for (uint32_t r = 0; r < colours.keyCount; ++r) {
        bool match = true;
        for (size_t k = 0; k < keys.size(); ++k) match = match && records[r].*keys[k].second == values[k];
        if (!match) continue;
        const ColourKeyRecord& record = records[r];
        if (record.rowA >= colours.a.rowCount || record.rowB >= colours.b.rowCount ||
            record.rowC >= colours.c.rowCount || record.rowD >= colours.d.rowCount) {
            return Fail(std::nullopt, "key record " + std::to_string(r) + " names a row past its table");
        }
        Note(std::nullopt, "key record " + std::to_string(r) + " matches " + read + ": rows A " + std::to_string(record.rowA) +
                               ", B " + std::to_string(record.rowB) + ", C " + std::to_string(record.rowC) + ", D " +
                               std::to_string(record.rowD));
        uint8_t* out = buffer;
        // Row offsets are computed in size_t, so a large row index times the row size does not
        // wrap in 32 bits.
        out = std::copy_n(colours.a.rows + size_t{record.rowA} * kColourRowSizeA, kColourRowSizeA, out);
        out = std::copy_n(colours.b.rows + size_t{record.rowB} * kColourRowSizeB, kColourRowSizeB, out);
        out = std::copy_n(colours.c.rows + size_t{record.rowC} * kColourRowSizeC, kColourRowSizeC, out);
        std::copy_n(colours.d.rows + size_t{record.rowD} * kColourRowSizeD, kColourRowSizeD, out);
        *sizeOut = kColourBlockSize;
        return DBR_OK;
    }
    Note(std::nullopt, "no key record matches " + read);
    return DBR_NOT_FOUND;
}

}  // namespace xrb::xrbq::tracing
