// The PA database: the three levels of lists under value slots 0, 1 and 2, the slots each level
// reads, the two constants, and the IDs in range without an entry.
#include <utility>

#include "tests/content/case_tables.h"

namespace xrb::test {
namespace {

QueryCase Answer(std::string name, uint32_t id, std::vector<int32_t> values, Bytes expected) {
    return {std::move(name), id, std::move(values), {}, DBR_OK, std::move(expected)};
}

QueryCase Error(std::string name, uint32_t id, std::vector<int32_t> values, int32_t status) {
    return {std::move(name), id, std::move(values), {}, status, {}};
}

// For example, Path({2, 273}) gives " 2 273", and an empty vector gives "".
std::string Path(const std::vector<int32_t>& values) {
    std::string path;
    for (int32_t value : values) path.append(" ").append(std::to_string(value));
    return path;
}

// 0x4002 and 0x4003 read only value slot 0 and answer lists of pairs. The first words of the pairs
// under a slot 0 value are exactly the slot 1 values that the next level accepts for it.
void AddFirstLevel(std::vector<QueryCase>& cases) {
    struct Row {
        int32_t slot0;
        Bytes id4002, id4003;
    };
    const Row rows[] = {
        {1, Ints({277, 2065, 271, 2061}),
         Ints({1, 2051, 279, 2066, 276, 2064, 2, 2052, 273, 2062, 258, 2054, 383, 2068})},
        {2, Ints({1, 2051, 271, 2061}), Ints({277, 2065, 2, 2052})},
        {3, Ints({1, 2051, 271, 2061}), Ints({277, 2065, 2, 2052})},
        {4, Ints({1, 2051}), Ints({263, 2059})},
    };
    // Each row yields one case per ID, both sent with a single slot.
    for (const Row& row : rows) {
        cases.push_back(Answer("0x4002" + Path({row.slot0}), 0x4002, {row.slot0}, row.id4002));
        cases.push_back(Answer("0x4003" + Path({row.slot0}), 0x4003, {row.slot0}, row.id4003));
    }
    // Slot 0 = 5 and 0 have no list; without values, slot 0 is missing.
    cases.insert(cases.end(), {
        Error("0x4002 5", 0x4002, {5}, DBR_NOT_FOUND),
        Error("0x4003 0", 0x4003, {0}, DBR_NOT_FOUND),
        Error("0x4002 no values", 0x4002, {}, DBR_NO_VALUE_PARAM),
    });
}

// 0x4004 and 0x4005 read slots 0 and 1, and each answers either six or four, always the opposite
// list to the other ID.
void AddSecondLevel(std::vector<QueryCase>& cases) {
    const Bytes six = Ints({6, 21076, 17066});
    const Bytes four = Ints({4, 21074, 17065});
    struct Row {
        int32_t slot0;
        std::vector<int32_t> slot1;
        Bytes id4004, id4005;
    };
    // Slot 0 = 1 splits its slot 1 values into two groups with swapped answers.
    const Row rows[] = {
        {1, {277, 271, 1, 279, 276, 383}, six, four},
        {1, {2, 273, 258}, four, six},
        {2, {1, 271, 277, 2}, four, six},
        {3, {1, 271, 277, 2}, four, six},
    };
    // This yields one case per ID for every pair of slot 0 and slot 1.
    for (const Row& row : rows) {
        for (int32_t slot1 : row.slot1) {
            const std::vector<int32_t> values = {row.slot0, slot1};
            cases.push_back(Answer("0x4004" + Path(values), 0x4004, values, row.id4004));
            cases.push_back(Answer("0x4005" + Path(values), 0x4005, values, row.id4005));
        }
    }
    // Under 4 there is no 0x4005 list: its search goes on into the switch on slot 2.
    cases.insert(cases.end(), {
        Answer("0x4004 4 1", 0x4004, {4, 1}, four),
        Answer("0x4004 4 263", 0x4004, {4, 263}, four),
        Error("0x4005 4 1 two values", 0x4005, {4, 1}, DBR_NO_VALUE_PARAM),
        Error("0x4005 4 263 4", 0x4005, {4, 263, 4}, DBR_NOT_FOUND),
        Error("0x4005 4 1 4", 0x4005, {4, 1, 4}, DBR_NOT_FOUND),
        Error("0x4005 4 1 6", 0x4005, {4, 1, 6}, DBR_NOT_FOUND),
        Error("0x4004 1 263", 0x4004, {1, 263}, DBR_NOT_FOUND),
        Error("0x4004 2 273", 0x4004, {2, 273}, DBR_NOT_FOUND),
        Error("0x4005 4 2", 0x4005, {4, 2}, DBR_NOT_FOUND),
        Error("0x4004 one value", 0x4004, {1}, DBR_NO_VALUE_PARAM),
    });
}

// 0x4006 and 0x4007 read slots 0, 1 and 2. 0x4007 varies here only with slot 0, while 0x4006 gives
// 3 under slot 2 = 4 and also for both slot 2 values of the listed slot 1 groups such as 2, 273,
// 258.
void AddLastLevel(std::vector<QueryCase>& cases) {
    struct Row {
        int32_t slot0;
        std::vector<int32_t> slot1, slot2;
        Bytes id4006, id4007;
    };
    // Under slot 0 = 4 only slot 2 = 4 has an entry, so 4 1 6 is not found.
    const Row rows[] = {
        {1, {277, 271, 1, 279, 276, 383}, {6}, Ints({2, 1}), Ints({18, 1, 9, 0})},
        {1, {277, 271, 1, 279, 276, 383}, {4}, Ints({3, 1}), Ints({18, 1, 9, 0})},
        {1, {2, 273, 258}, {4, 6}, Ints({3, 1}), Ints({18, 1, 9, 0})},
        {2, {1, 271, 277}, {4}, Ints({3, 1}), Ints({18, 2, 9, 0})},
        {2, {1, 271, 277}, {6}, Ints({2, 1}), Ints({18, 2, 9, 0})},
        {2, {2}, {4, 6}, Ints({3, 1}), Ints({18, 2, 9, 0})},
        {3, {1, 271, 277}, {4}, Ints({3, 3}), Ints({18, 0, 9, 0})},
        {3, {1, 271, 277}, {6}, Ints({2, 3}), Ints({18, 0, 9, 0})},
        {3, {2}, {4, 6}, Ints({3, 3}), Ints({18, 0, 9, 0})},
        {4, {1, 263}, {4}, Ints({4, 2}), Ints({9, 1})},
    };
    // The cases cover the full cross product; the third row alone gives six value sets, twelve
    // cases.
    for (const Row& row : rows) {
        for (int32_t slot1 : row.slot1) {
            for (int32_t slot2 : row.slot2) {
                const std::vector<int32_t> values = {row.slot0, slot1, slot2};
                cases.push_back(Answer("0x4006" + Path(values), 0x4006, values, row.id4006));
                cases.push_back(Answer("0x4007" + Path(values), 0x4007, values, row.id4007));
            }
        }
    }
    // Unknown values at any level give DBR_NOT_FOUND, and too few slots give DBR_NO_VALUE_PARAM.
    cases.insert(cases.end(), {
        Error("0x4006 5", 0x4006, {5, 1, 4}, DBR_NOT_FOUND),
        Error("0x4006 1 277 5", 0x4006, {1, 277, 5}, DBR_NOT_FOUND),
        Error("0x4007 4 1 6", 0x4007, {4, 1, 6}, DBR_NOT_FOUND),
        Error("0x4006 2 2 0", 0x4006, {2, 2, 0}, DBR_NOT_FOUND),
        Error("0x4007 2 263 4", 0x4007, {2, 263, 4}, DBR_NOT_FOUND),
        Error("0x4006 two values", 0x4006, {1, 277}, DBR_NO_VALUE_PARAM),
        Error("0x4007 one value", 0x4007, {3}, DBR_NO_VALUE_PARAM),
    });
}

}  // namespace

std::vector<QueryCase> PACases() {
    // 0x4001 answers four triples led by slot 0 values 1 to 4, and 0x4008 one word; neither takes
    // values.
    std::vector<QueryCase> cases = {
        Answer("0x4001", 0x4001, {}, Ints({1, 17002, 2041, 2, 17003, 2042, 3, 17004, 2043, 4, 17005, 2044})),
        Answer("0x4008", 0x4008, {}, Ints({10102})),
    };
    AddFirstLevel(cases);
    AddSecondLevel(cases);
    AddLastLevel(cases);
    // These are IDs in the 0x4000 range that have no entry, up to 0x4FFF.
    for (uint32_t id : {0x4009u, 0x4010u, 0x4FFFu})
        cases.push_back(Error("no entry", id, {}, DBR_NO_ENTRY));
    return cases;
}

}  // namespace xrb::test
