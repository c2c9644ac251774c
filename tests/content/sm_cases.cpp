// The SM database: the catalogue by entry code, the code lookups that lead to entry codes, the
// record and number pairs by code text, the constants, the parameters each path needs, and the
// IDs in range without an entry.
#include <utility>

#include "tests/content/case_tables.h"

namespace xrb::test {
namespace {

using Strings = std::vector<const char*>;
using Values = std::vector<int32_t>;

// A 32-bit pattern such as 0x80000001 as the signed value a slot holds.
constexpr int32_t Word(uint32_t pattern) { return static_cast<int32_t>(pattern); }

// String slots up to the code text in slot 1.
Strings Code(const char* text) { return {"", text}; }
// String slots up to the two-letter code in slot 5.
Strings State(const char* code) { return {"", "", "", "", "", code}; }

// Builds the SM database's query cases, for IDs from 0x6001 to 0x6013 and for IDs that must report
// DBR_NO_ENTRY. Answer fills a case with DBR_OK and the expected bytes, Error with a failing
// status and no bytes; Code and State put a string in string slot 1 or 5 behind empty strings, and
// Word and Slots shape the integer values. Each Add helper appends the cases of one ID or family
// of IDs: which slots pick an answer, which fall to a shared answer, which are not found and which
// parameter lists are too short.
QueryCase Answer(std::string name, uint32_t id, Values values, Strings strings, Bytes expected) {
    return {std::move(name), id, std::move(values), std::move(strings), DBR_OK, std::move(expected)};
}

// A failing case: the expected bytes stay empty and the status is the one given, such as
// DBR_NOT_FOUND or DBR_NO_VALUE_PARAM.
QueryCase Error(std::string name, uint32_t id, Values values, Strings strings, int32_t status) {
    return {std::move(name), id, std::move(values), std::move(strings), status, {}};
}

// These IDs answer without parameters. Word(0x80000000) gives -2147483648. In the 0x600F answer
// the first integer, 21, equals the count of the numbers after it, and each of those is a
// value-name number listed for ID 8 in the Root cases.
void AddConstants(std::vector<QueryCase>& cases) {
    cases.insert(cases.end(), {
        Answer("0x600D", 0x600D, {}, {}, Ints({Word(0x80000000)})),
        Answer("0x600E", 0x600E, {}, {}, Ints({101})),
        Answer("printer-data numbers", 0x600F, {}, {},
               Ints({21, 222, 221, 220, 219, 218, 213, 211, 209, 215, 214, 301, 304, 313, 314, 315, 316,
                     317, 302, 102, 323, 325})),
        Answer("0x6011", 0x6011, {}, {}, Ints({7081})),
    });
}

// ID 0x6001 picks a record by value slot 5. Most records hold six integers, code -1 gives three,
// and codes 4 and 41 give the same record. The Word(0x80000001) code is matched as its full signed
// value.
void AddCatalogue(std::vector<QueryCase>& cases) {
    const std::pair<int32_t, Bytes> records[] = {
        {27, Ints({0x10000, 4201, 7128, 1, 1, 27102})},
        {63, Ints({0, 4203, 7142, 1, 1, 27109})},
        {20, Ints({0, 4203, 7122, 1, 1, 27102})},
        {23, Ints({0, 4203, 7124, 1, 1, 27109})},
        {24, Ints({1, 4203, 7125, 1, 1, 27109})},
        {25, Ints({0, 4203, 7126, 1, 1, 27109})},
        {28, Ints({0x10000, 4203, 7129, 1, 1, 27107})},
        {58, Ints({0x10000, 4203, 7139, 1, 1, 27102})},
        {59, Ints({0x10000, 4203, 7140, 1, 1, 27102})},
        {29, Ints({0x10000, 4201, 7132, 1, 1, 27102})},
        {9, Ints({0, 4201, 7111, 1, 1, 27102})},
        {32, Ints({0, 4203, 7131, 1, 1, 27107})},
        {4, Ints({0, 4203, 7105, 1, 1, 27115})},
        {41, Ints({0, 4203, 7105, 1, 1, 27115})},
        {42, Ints({0, 4203, 7105, 1, 1, 27116})},
        {10, Ints({1, 4203, 7112, 1, 1, 27118})},
        {70, Ints({0x10000, 4201, 7149, 1, 1, 27102})},
        {8, Ints({0, 4203, 7110, 1, 1, 27102})},
        {-1, Ints({0, 4201, 7135})},
        {66, Ints({0x10000, 4203, 7145, 1, 1, 27102})},
        {31, Ints({0x10000, 4201, 7134, 1, 1, 27102})},
        {7, Ints({0, 4203, 7109, 1, 1, 27102})},
        {3, Ints({0x10000, 4203, 7103, 1, 1, 27120})},
        {57, Ints({0, 4203, 7138, 1, 1, 27102})},
        {62, Ints({0, 4203, 7141, 1, 1, 27102})},
        {64, Ints({0, 4203, 7143, 1, 1, 27102})},
        {65, Ints({0, 4203, 7144, 1, 1, 27102})},
        {Word(0x80000001), Ints({0, 4202, 7101, 1, 1, 27102})},
        {26, Ints({0x10000, 4201, 7127, 1, 1, 27102})},
        {54, Ints({0, 4203, 7137, 1, 1, 27102})},
        {53, Ints({0, 4202, 7136, 1, 1, 27102})},
    };
    // Only slot 5 is set; to_string prints the code as signed decimal, so Word(0x80000001) is
    // named "catalogue -2147483647".
    for (const auto& [code, record] : records)
        cases.push_back(Answer("catalogue " + std::to_string(code), 0x6001, Slots({{5, code}}), {}, record));

    // Codes 2 and 30 also read value slot 9: 16 and 17 pick the first record of each pair, while
    // 18, 0 and 15 pick the second, which differs in one integer (27118 against 27117, 27124
    // against 27123).
    const Bytes entry2Wide = Ints({0x10000, 4203, 7102, 1, 1, 27118});
    const Bytes entry2 = Ints({0x10000, 4203, 7102, 1, 1, 27117});
    const Bytes entry30Wide = Ints({0, 4201, 7133, 2, 2, 27102, 27124, 2, 27102, 27126});
    const Bytes entry30 = Ints({0, 4201, 7133, 2, 2, 27102, 27123, 2, 27102, 27126});
    // Because codes 2 and 30 read slot 9, six or nine values give DBR_NO_VALUE_PARAM for them
    // while other codes answer with six. Five values leave slot 5 unset and fail before any code
    // is compared.
    cases.insert(cases.end(), {
        Answer("catalogue 2 slot 9 = 16", 0x6001, Slots({{5, 2}, {9, 16}}), {}, entry2Wide),
        Answer("catalogue 2 slot 9 = 17", 0x6001, Slots({{5, 2}, {9, 17}}), {}, entry2Wide),
        Answer("catalogue 2 slot 9 = 18", 0x6001, Slots({{5, 2}, {9, 18}}), {}, entry2),
        Answer("catalogue 2 slot 9 = 0", 0x6001, Slots({{5, 2}, {9, 0}}), {}, entry2),
        Answer("catalogue 30 slot 9 = 16", 0x6001, Slots({{5, 30}, {9, 16}}), {}, entry30Wide),
        Answer("catalogue 30 slot 9 = 17", 0x6001, Slots({{5, 30}, {9, 17}}), {}, entry30Wide),
        Answer("catalogue 30 slot 9 = 15", 0x6001, Slots({{5, 30}, {9, 15}}), {}, entry30),
        Error("catalogue 2 six values", 0x6001, Slots({{5, 2}}), {}, DBR_NO_VALUE_PARAM),
        Error("catalogue 30 nine values", 0x6001, Slots({{5, 30}}, 9), {}, DBR_NO_VALUE_PARAM),
        Error("catalogue 5", 0x6001, Slots({{5, 5}}), {}, DBR_NOT_FOUND),
        Error("catalogue 0", 0x6001, Slots({{5, 0}}), {}, DBR_NOT_FOUND),
        Error("catalogue 0x80000002", 0x6001, Slots({{5, Word(0x80000002)}}), {}, DBR_NOT_FOUND),
        Error("catalogue five values", 0x6001, Slots({}, 5), {}, DBR_NO_VALUE_PARAM),
    });
}

// These IDs choose by the two-letter code in string slot 5 and by value slot 0, and some branches
// read value slot 1. Under 0x6002, slot 0 = 1 with NO or UK gives none, and any other code, null
// included, reads slot 1: 0x5B00 gives {53, 3}, 0x5B01 gives unknown. Five strings leave slot 5
// absent, giving DBR_NO_STRING_PARAM.
void AddCodeLookups(std::vector<QueryCase>& cases) {
    const Bytes none = Ints({-1, -1});
    const Bytes unknown = Ints({Word(0x80000001), 4});
    cases.insert(cases.end(), {
        Answer("0x6002 UK 0", 0x6002, {0}, State("UK"), unknown),
        Answer("0x6002 NO 1", 0x6002, {1}, State("NO"), none),
        Answer("0x6002 UK 1", 0x6002, {1}, State("UK"), none),
        Answer("0x6002 XY 1 5B00", 0x6002, {1, 0x5B00}, State("XY"), Ints({53, 3})),
        Answer("0x6002 null 1 5B00", 0x6002, {1, 0x5B00}, State(nullptr), Ints({53, 3})),
        Answer("0x6002 XY 1 5B01", 0x6002, {1, 0x5B01}, State("XY"), unknown),
        Answer("0x6002 XY 2", 0x6002, {2}, State("XY"), unknown),
        Error("0x6002 XY 1 one value", 0x6002, {1}, State("XY"), DBR_NO_VALUE_PARAM),
        Error("0x6002 no values", 0x6002, {}, State("NO"), DBR_NO_VALUE_PARAM),
        Error("0x6002 five strings", 0x6002, {1}, {"", "", "", "", ""}, DBR_NO_STRING_PARAM),
    });

    // The 72 codes of value slot 1 in the default branch, by answer.
    const std::pair<Bytes, Values> codeRows[] = {
        {Ints({2, 36}), {0x1000}},
        {Ints({7, 21}),
         {0x1100, 0x1452, 0x1453, 0x1454, 0x1462, 0x1463, 0x1464, 0x1472, 0x1473, 0x1474, 0x1920, 0x2500}},
        {Ints({32, 35}), {0x1200, 0x1445}},
        {Ints({3, 30}), {0x1300, 0x1301}},
        {Ints({20, 32}),
         {0x1400, 0x1401, 0x1410, 0x1411, 0x1412, 0x1413, 0x1420, 0x1421, 0x1422, 0x1423, 0x1424, 0x1425,
          0x1430, 0x1431, 0x1432, 0x1433, 0x1434, 0x1435, 0x1450, 0x1451, 0x1460, 0x1461, 0x1471, 0x1480,
          0x1490}},
        {Ints({7, 33}), {0x1440}},
        {Ints({4, 41}), {0x1600}},
        {Ints({41, 41}),
         {0x1601, 0x1620, 0x1621, 0x1622, 0x1623, 0x1624, 0x1625, 0x1630, 0x1631, 0x1632, 0x1633, 0x1634,
          0x1635, 0x1661, 0x1674, 0x1675, 0x1690, 0x1691}},
        {Ints({42, 41}), {0x1610, 0x1611, 0x1612, 0x1613, 0x1662, 0x1663, 0x1664, 0x1665}},
        {Ints({54, 20}), {0x1700}},
        {none, {0x1815}},
        {Ints({7, 22}), {0x1414, 0x1426, 0x1436, 0x1602, 0x1614, 0x1666, 0x1800, 0x0000, -1}},
    };
    // Each code becomes a 0x6003 case with slot 0 = 2 and state XY, named in decimal, so 0x1000 is
    // "0x6003 XY 2 4096" and expects {2, 36}. The last row's {7, 22} covers neighbours of listed
    // codes, such as 0x1414, and also 0 and -1.
    for (const auto& [answer, codes] : codeRows) {
        for (int32_t code : codes)
            cases.push_back(Answer("0x6003 XY 2 " + std::to_string(code), 0x6003, {2, code}, State("XY"), answer));
    }
    // With these states slot 0 = 2 gives none from a single value, so slot 1 is not read, and slot
    // 0 = 3 gives {7, 22}.
    for (const char* code : {"DS", "NO", "OF", "UK"}) {
        cases.push_back(Answer(std::string("0x6003 ") + code + " 2", 0x6003, {2}, State(code), none));
        cases.push_back(Answer(std::string("0x6003 ") + code + " 3", 0x6003, {3}, State(code), Ints({7, 22})));
    }
    // Lower-case "ds" answers like XY, so states are compared case-sensitively. Under 0x6004, NO
    // and UK answer only for slot 0 = 3; XY with 3 reads slot 1, where 0x1805 gives {7, 11},
    // 0x1900 and 0x1910 give {7, 61} and 0x1901 is not found.
    cases.insert(cases.end(), {
        Answer("0x6003 XY 1", 0x6003, {1}, State("XY"), Ints({7, 22})),
        Answer("0x6003 lower-case ds 2", 0x6003, {2, 0x1000}, State("ds"), Ints({2, 36})),
        Error("0x6003 XY 2 one value", 0x6003, {2}, State("XY"), DBR_NO_VALUE_PARAM),
        Error("0x6003 no strings", 0x6003, {2}, {}, DBR_NO_STRING_PARAM),

        Answer("0x6004 NO 3", 0x6004, {3}, State("NO"), none),
        Answer("0x6004 UK 3", 0x6004, {3}, State("UK"), none),
        Error("0x6004 NO 2", 0x6004, {2}, State("NO"), DBR_NOT_FOUND),
        Answer("0x6004 XY 3 1805", 0x6004, {3, 0x1805}, State("XY"), Ints({7, 11})),
        Answer("0x6004 XY 3 1900", 0x6004, {3, 0x1900}, State("XY"), Ints({7, 61})),
        Answer("0x6004 XY 3 1910", 0x6004, {3, 0x1910}, State("XY"), Ints({7, 61})),
        Error("0x6004 XY 3 1901", 0x6004, {3, 0x1901}, State("XY"), DBR_NOT_FOUND),
        Error("0x6004 XY 2", 0x6004, {2}, State("XY"), DBR_NOT_FOUND),
        Error("0x6004 XY 3 one value", 0x6004, {3}, State("XY"), DBR_NO_VALUE_PARAM),
        Error("0x6004 no values", 0x6004, {}, State("UK"), DBR_NO_VALUE_PARAM),
    });
}

// ID 0x6005 chooses by the state in string slot 5 and value slot 0; a state with the wrong slot 0
// gets the shared fallback {8, -1} rather than an error. Other states, null included, with slot 0
// = 15 read slot 1: 17 gives {62, 1}, 32 and 33 give {26, 0}, 48 and 49 give {27, 71}, 16 falls
// back. UK with 15 and 17 answers as XY does.
void AddStateAnswers(std::vector<QueryCase>& cases) {
    const Bytes fallback = Ints({8, -1});
    // Slot 0 = 5 with slot 11 set, for DP, EJ, LD and PR, which need slot 11 = 0: LD with 1 falls
    // back, and PR with eleven values lacks slot 11 and gives DBR_NO_VALUE_PARAM.
    const auto slot11 = [](int32_t value) { return Slots({{0, 5}, {11, value}}); };
    cases.insert(cases.end(), {
        Answer("0x6005 CC 4", 0x6005, {4}, State("CC"), Ints({28, 34})),
        Answer("0x6005 CC 5", 0x6005, {5}, State("CC"), fallback),
        Answer("0x6005 CL 4", 0x6005, {4}, State("CL"), Ints({29, 77})),
        Answer("0x6005 CL 2", 0x6005, {2}, State("CL"), fallback),
        Answer("0x6005 DP 5 0", 0x6005, slot11(0), State("DP"), Ints({30, 78})),
        Answer("0x6005 EJ 5 0", 0x6005, slot11(0), State("EJ"), Ints({30, 78})),
        Answer("0x6005 LD 5 0", 0x6005, slot11(0), State("LD"), Ints({30, 78})),
        Answer("0x6005 PR 5 0", 0x6005, slot11(0), State("PR"), Ints({30, 78})),
        Answer("0x6005 LD 5 1", 0x6005, slot11(1), State("LD"), fallback),
        Answer("0x6005 DP 4", 0x6005, {4}, State("DP"), fallback),
        Error("0x6005 PR 5 eleven values", 0x6005, Slots({{0, 5}}, 11), State("PR"), DBR_NO_VALUE_PARAM),
        Answer("0x6005 DS 4", 0x6005, {4}, State("DS"), Ints({62, 1})),
        Answer("0x6005 DS 2", 0x6005, {2}, State("DS"), Ints({62, 1})),
        Answer("0x6005 DS 3", 0x6005, {3}, State("DS"), fallback),
        Answer("0x6005 ID 5", 0x6005, {5}, State("ID"), Ints({31, 81})),
        Answer("0x6005 NO 5", 0x6005, {5}, State("NO"), Ints({31, 81})),
        Answer("0x6005 NO 4", 0x6005, {4}, State("NO"), fallback),
        Answer("0x6005 SL 4", 0x6005, {4}, State("SL"), Ints({27, 71})),
        Answer("0x6005 WU 4", 0x6005, {4}, State("WU"), Ints({27, 71})),
        Answer("0x6005 WU 15", 0x6005, {15}, State("WU"), fallback),
        Answer("0x6005 TP 4", 0x6005, {4}, State("TP"), Ints({30, 78})),
        Answer("0x6005 TP 5", 0x6005, {5}, State("TP"), fallback),
        Answer("0x6005 XY 15 17", 0x6005, {15, 17}, State("XY"), Ints({62, 1})),
        Answer("0x6005 XY 15 32", 0x6005, {15, 32}, State("XY"), Ints({26, 0})),
        Answer("0x6005 XY 15 33", 0x6005, {15, 33}, State("XY"), Ints({26, 0})),
        Answer("0x6005 XY 15 48", 0x6005, {15, 48}, State("XY"), Ints({27, 71})),
        Answer("0x6005 XY 15 49", 0x6005, {15, 49}, State("XY"), Ints({27, 71})),
        Answer("0x6005 XY 15 16", 0x6005, {15, 16}, State("XY"), fallback),
        Answer("0x6005 UK 15 17", 0x6005, {15, 17}, State("UK"), Ints({62, 1})),
        Answer("0x6005 null 15 32", 0x6005, {15, 32}, State(nullptr), Ints({26, 0})),
        Answer("0x6005 XY 4", 0x6005, {4}, State("XY"), fallback),
        Error("0x6005 XY 15 one value", 0x6005, {15}, State("XY"), DBR_NO_VALUE_PARAM),
        Error("0x6005 no values", 0x6005, {}, State("CC"), DBR_NO_VALUE_PARAM),
        Error("0x6005 five strings", 0x6005, {4}, {"", "", "", "", ""}, DBR_NO_STRING_PARAM),
    });
}

// ID 0x6006 chooses by value slot 2: some codes answer from three values, 5014 needs slot 3 =
// 5329, 5015 needs 5328, and 5028 takes 5325 or 5327 and repeats it as the answer's last integer.
// Other slot 2 values read slot 10, where 2 answers and 3 does not. Then 0x6012 answers {8, 72}
// for any nonzero slot 12, from the smallest to the largest int32, 0x6013 needs slot 14 = 1 and
// 0x6010 needs slot 9 = 0xD010.
void AddFirstCodes(std::vector<QueryCase>& cases) {
    // Four values, so slot 3 exists for the codes that read it; codes(5014, 5329) is {0, 0, 5014,
    // 5329}.
    const auto codes = [](int32_t slot2, int32_t slot3) { return Values{0, 0, slot2, slot3}; };
    cases.insert(cases.end(), {
        Answer("0x6006 5019", 0x6006, {0, 0, 5019}, {}, Ints({10, 51, 0})),
        Answer("0x6006 5026", 0x6006, {0, 0, 5026}, {}, Ints({10, 51, 0})),
        Answer("0x6006 5014 5329", 0x6006, codes(5014, 5329), {}, Ints({24, 31, 2, 7277, 7159})),
        Error("0x6006 5014 5328", 0x6006, codes(5014, 5328), {}, DBR_NOT_FOUND),
        Answer("0x6006 5015 5328", 0x6006, codes(5015, 5328), {}, Ints({23, 31, 2, 7276, 7158})),
        Error("0x6006 5015 5329", 0x6006, codes(5015, 5329), {}, DBR_NOT_FOUND),
        Answer("0x6006 5028 5325", 0x6006, codes(5028, 5325), {}, Ints({25, 31, 1, 5325})),
        Answer("0x6006 5028 5327", 0x6006, codes(5028, 5327), {}, Ints({25, 31, 1, 5327})),
        Error("0x6006 5028 5326", 0x6006, codes(5028, 5326), {}, DBR_NOT_FOUND),
        Answer("0x6006 5029", 0x6006, {0, 0, 5029}, {}, Ints({63, 31, 0})),
        Answer("0x6006 5011", 0x6006, {0, 0, 5011}, {}, Ints({20, 31, 0})),
        Answer("0x6006 other, slot 10 = 2", 0x6006, Slots({{2, 1}, {10, 2}}), {}, Ints({57, 2, 0})),
        Error("0x6006 other, slot 10 = 3", 0x6006, Slots({{2, 5325}, {10, 3}}), {}, DBR_NOT_FOUND),
        Error("0x6006 other, ten values", 0x6006, Slots({{2, 1}}, 10), {}, DBR_NO_VALUE_PARAM),
        Error("0x6006 5028 three values", 0x6006, {0, 0, 5028}, {}, DBR_NO_VALUE_PARAM),
        Error("0x6006 two values", 0x6006, {0, 0}, {}, DBR_NO_VALUE_PARAM),

        Answer("0x6012 -5", 0x6012, Slots({{12, -5}}), {}, Ints({8, 72})),
        Answer("0x6012 1", 0x6012, Slots({{12, 1}}), {}, Ints({8, 72})),
        Answer("0x6012 largest", 0x6012, Slots({{12, 2147483647}}), {}, Ints({8, 72})),
        Answer("0x6012 smallest", 0x6012, Slots({{12, Word(0x80000000)}}), {}, Ints({8, 72})),
        Answer("0x6012 -1", 0x6012, Slots({{12, -1}}), {}, Ints({8, 72})),
        Error("0x6012 0", 0x6012, Slots({{12, 0}}), {}, DBR_NOT_FOUND),
        Error("0x6012 twelve values", 0x6012, Slots({}, 12), {}, DBR_NO_VALUE_PARAM),

        Answer("0x6013 1", 0x6013, Slots({{14, 1}}), {}, Ints({70, 75})),
        Error("0x6013 0", 0x6013, Slots({{14, 0}}), {}, DBR_NOT_FOUND),
        Error("0x6013 fourteen values", 0x6013, Slots({}, 14), {}, DBR_NO_VALUE_PARAM),

        Answer("0x6010 D010", 0x6010, Slots({{9, 0xD010}}), {}, Ints({1})),
        Error("0x6010 D011", 0x6010, Slots({{9, 0xD011}}), {}, DBR_NOT_FOUND),
        Error("0x6010 nine values", 0x6010, Slots({}, 9), {}, DBR_NO_VALUE_PARAM),
    });
}

void AddRecordPairs(std::vector<QueryCase>& cases) {
    const std::pair<const char*, Bytes> records[] = {
        {"BK", Ints({Word(0x80000001), 7151, 7161, 27201, 3, 19, 9, 19, 27202})},
        {"VC", Ints({Word(0x80000002), 7152, 7162, 27201, 3, 4, 3, 2, 27202})},
        {"VL", Ints({Word(0x80000003), 7153, 7163, 27201, 3, 20, 7, 6, 27202})},
        {"SC", Ints({Word(0x80000006), 7154, 7164, 0, 1, 104, 0})},
        {"UK", Ints({4, 7155, 7165, 27201, 3, 19, 19, 19, 27202})},
        {"NO", Ints({5, 7156, 7166, 27201, 3, 19, 19, 19, 27202})},
    };
    // Finds a code's bytes by linear search and returns empty bytes for a code not in the table;
    // every code the texts use is listed.
    const auto record = [&records](std::string_view code) {
        for (const auto& [name, bytes] : records) {
            if (code == name) return bytes;
        }
        return Bytes{};
    };
    // An expected answer is Ints({2}) followed by the two records; "BK,VC" maps to (VC, BK), so
    // the VC record comes first.
    const auto pair = [&record](std::string_view first, std::string_view second) {
        return Concat({Ints({2}), record(first), record(second)});
    };

    // Each text with the codes of its two records.
    const std::pair<const char*, std::pair<const char*, const char*>> texts[] = {
        {"BK,BK", {"BK", "BK"}}, {"BK,NO", {"NO", "BK"}}, {"BK,SC", {"SC", "BK"}}, {"BK,UK", {"UK", "BK"}},
        {"BK,VC", {"VC", "BK"}}, {"BK,VL", {"VL", "BK"}}, {"NO", {"NO", "NO"}},    {"NO,BK", {"BK", "NO"}},
        {"NO,SC", {"SC", "NO"}}, {"UK,SC", {"SC", "NO"}}, {"NO,VC", {"VC", "NO"}}, {"NO,VL", {"VL", "NO"}},
        {"SC,BK", {"BK", "SC"}}, {"SC,NO", {"NO", "SC"}}, {"SC,UK", {"NO", "SC"}}, {"SC,VC", {"VC", "SC"}},
        {"SC,VL", {"VL", "SC"}}, {"UK", {"UK", "UK"}},    {"UK,BK", {"BK", "UK"}}, {"UK,VC", {"VC", "UK"}},
        {"UK,VL", {"VL", "UK"}}, {"VC,BK", {"BK", "VC"}}, {"VC,NO", {"NO", "VC"}}, {"VC,SC", {"SC", "VC"}},
        {"VC,UK", {"UK", "VC"}}, {"VC,VC", {"VC", "VC"}}, {"VC,VL", {"VL", "VC"}}, {"VL,BK", {"BK", "VL"}},
        {"VL,NO", {"NO", "VL"}}, {"VL,SC", {"SC", "VL"}}, {"VL,UK", {"UK", "VL"}}, {"VL,VC", {"VC", "VL"}},
        {"VL,VL", {"VL", "VL"}},
        // Texts without a case take the default: two "UK" records.
        {"SC,SC", {"UK", "UK"}}, {"UK,UK", {"UK", "UK"}}, {"NO,NO", {"UK", "UK"}}, {"NO,UK", {"UK", "UK"}},
        {"UK,NO", {"UK", "UK"}}, {"", {"UK", "UK"}},      {"bk,vc", {"UK", "UK"}},
    };
    // Listed texts mostly put the second code's record first. "NO" or "UK" alone gives two records
    // of that code, and UK beside SC is answered with a NO record.
    for (const auto& [text, codes] : texts) {
        cases.push_back(Answer(std::string("record pairs '") + text + "'", 0x6007, {}, Code(text),
                               pair(codes.first, codes.second)));
    }
    // The full case checks Concat and the table against bytes written by hand. A null text gets
    // the two UK records like any unlisted text, and one string leaves slot 1 absent, giving
    // DBR_NO_STRING_PARAM.
    cases.insert(cases.end(), {
        // Written out once from the listed values, independent of the records above.
        Answer("record pairs VC,SC in full", 0x6007, {}, Code("VC,SC"),
               Ints({2, Word(0x80000006), 7154, 7164, 0, 1, 104, 0, Word(0x80000002), 7152, 7162, 27201, 3, 4,
                     3, 2, 27202})),
        Answer("record pairs null text", 0x6007, {}, Code(nullptr), pair("UK", "UK")),
        Error("record pairs one string", 0x6007, {}, {"BK,VC"}, DBR_NO_STRING_PARAM),
    });
}

// ID 0x6008 reads the text in string slot 1 and values in slots 0 and 1; texts that answer alike
// share a group. Slot 0 = 2 goes with 0x16xx codes and answers ending in 4, slot 0 = 3 with 0x15xx
// codes and answers ending in 3.
void AddNumberPairs(std::vector<QueryCase>& cases) {
    struct Answered {
        int32_t slot0, slot1;
        Bytes value;
    };
    struct Group {
        Strings texts;
        std::vector<Answered> answers;
        std::vector<std::pair<int32_t, int32_t>> missing;  // (slot 0, slot 1) without a case here
    };
    const Group groups[] = {
        {{"BK,NO", "BK,UK", "NO,BK", "UK,BK"},
         {{2, 0x1601, Ints({9, 4})}, {3, 0x1501, Ints({9, 3})}},
         {{2, 0x1611}, {2, 0x1634}, {3, 0x1511}, {3, 0x1535}, {2, 0x1501}, {3, 0x1601}}},
        {{"BK,VC", "VC,BK"},
         {{2, 0x1601, Ints({9, 4})}, {2, 0x1611, Ints({2, 4})}, {2, 0x1612, Ints({3, 4})},
          {2, 0x1613, Ints({4, 4})}, {3, 0x1501, Ints({9, 3})}, {3, 0x1511, Ints({2, 3})},
          {3, 0x1512, Ints({3, 3})}, {3, 0x1513, Ints({4, 3})}},
         {{2, 0x1634}, {2, 0x1635}, {3, 0x1534}, {3, 0x1535}, {3, 0x1611}}},
        {{"NO,VC", "SC,VC", "UK,VC", "VC,NO", "VC,SC", "VC,UK"},
         {{2, 0x1611, Ints({2, 4})}, {2, 0x1612, Ints({3, 4})}, {2, 0x1613, Ints({4, 4})},
          {3, 0x1511, Ints({2, 3})}, {3, 0x1512, Ints({3, 3})}, {3, 0x1513, Ints({4, 3})}},
         {{2, 0x1601}, {2, 0x1634}, {3, 0x1501}, {3, 0x1534}}},
        {{"NO,VL", "UK,VL", "VL,NO", "VL,UK"},
         {{2, 0x1601, Ints({20, 4})}, {2, 0x1634, Ints({6, 4})}, {2, 0x1635, Ints({7, 4})},
          {3, 0x1501, Ints({20, 3})}, {3, 0x1534, Ints({6, 3})}, {3, 0x1535, Ints({7, 3})}},
         {{2, 0x1611}, {2, 0x1613}, {3, 0x1511}, {3, 0x1513}}},
        {{"VC,VL", "VL,VC"},
         {{2, 0x1601, Ints({20, 4})}, {2, 0x1611, Ints({2, 4})}, {2, 0x1612, Ints({3, 4})},
          {2, 0x1613, Ints({4, 4})}, {2, 0x1634, Ints({6, 4})}, {2, 0x1635, Ints({7, 4})},
          {3, 0x1501, Ints({20, 3})}, {3, 0x1511, Ints({2, 3})}, {3, 0x1512, Ints({3, 3})},
          {3, 0x1513, Ints({4, 3})}, {3, 0x1534, Ints({6, 3})}, {3, 0x1535, Ints({7, 3})}},
         {{2, 0x1501}, {3, 0x1601}, {2, 0x1600}, {3, 0x1514}}},
    };
    // turn carries on from the answers into the missing pairs and restarts per group, so texts
    // take turns. In the first group the two answers use BK,NO and BK,UK, and the missing pairs
    // continue with NO,BK, UK,BK, BK,NO and so on.
    for (const Group& group : groups) {
        // Every answer once, the texts of the group taking turns.
        size_t turn = 0;
        for (const Answered& answer : group.answers) {
            const char* text = group.texts[turn++ % group.texts.size()];
            // Values print in decimal, so {2, 0x1601} is named "number pairs BK,NO 2 5633".
            cases.push_back(Answer(std::string("number pairs ") + text + " " + std::to_string(answer.slot0) + " " +
                                       std::to_string(answer.slot1),
                                   0x6008, {answer.slot0, answer.slot1}, Code(text), answer.value));
        }
        for (const auto& [slot0, slot1] : group.missing) {
            const char* text = group.texts[turn++ % group.texts.size()];
            cases.push_back(Error(std::string("number pairs ") + text + " " + std::to_string(slot0) + " " +
                                      std::to_string(slot1) + " missing",
                                  0x6008, {slot0, slot1}, Code(text), DBR_NOT_FOUND));
        }
    }
    // SC,SC, a lone UK and a null text answer nothing even for pairs other texts answer, and slot
    // 0 = 4 is not found. One value or one string leaves a read slot absent.
    cases.insert(cases.end(), {
        Error("number pairs SC,VC 3 1501", 0x6008, {3, 0x1501}, Code("SC,VC"), DBR_NOT_FOUND),
        Answer("number pairs SC,VC 3 1513", 0x6008, {3, 0x1513}, Code("SC,VC"), Ints({4, 3})),
        Error("number pairs SC,SC", 0x6008, {2, 0x1611}, Code("SC,SC"), DBR_NOT_FOUND),
        Error("number pairs UK", 0x6008, {2, 0x1601}, Code("UK"), DBR_NOT_FOUND),
        Error("number pairs null text", 0x6008, {2, 0x1601}, Code(nullptr), DBR_NOT_FOUND),
        Error("number pairs slot 0 = 4", 0x6008, {4, 0x1601}, Code("VC,VL"), DBR_NOT_FOUND),
        Error("number pairs one value", 0x6008, {2}, Code("VC,VL"), DBR_NO_VALUE_PARAM),
        Error("number pairs no values", 0x6008, {}, Code("BK,NO"), DBR_NO_VALUE_PARAM),
        Error("number pairs one string", 0x6008, {2, 0x1601}, {"BK,NO"}, DBR_NO_STRING_PARAM),
    });
}

// ID 0x6009 chooses by value slot 6 and, for row codes, slot 7. The answer is the row's value for
// the level, then 7181, 7182 or 7184, 0, and the row's fourth and fifth; code 4 at level 3 expects
// {27219, 7182, 0, 7152, 5442}.
void AddSlot6Codes(std::vector<QueryCase>& cases) {
    struct Row {
        int32_t code;
        int64_t level1, level3, level4, fourth, fifth;  // first values under slot 7 = 1, 3, 4
    };
    const Row rows[] = {
        {4, 27218, 27219, 27220, 7152, 5442}, {3, 27221, 27222, 27223, 7152, 5441},
        {20, 27224, 27225, 27226, 7153, 5447}, {7, 27227, 27228, 27229, 7153, 5446},
        {6, 27230, 27231, 27232, 7153, 5445}, {9, 27238, 27239, 27240, 7151, 5450},
        {2, 27241, 27242, 27243, 7152, 5440},
    };
    for (const Row& row : rows) {
        // Names read as code/level, such as "0x6009 4/3".
        const std::string code = "0x6009 " + std::to_string(row.code);
        cases.insert(cases.end(), {
            Answer(code + "/1", 0x6009, Slots({{6, row.code}, {7, 1}}), {},
                   Ints({row.level1, 7181, 0, row.fourth, row.fifth})),
            Answer(code + "/3", 0x6009, Slots({{6, row.code}, {7, 3}}), {},
                   Ints({row.level3, 7182, 0, row.fourth, row.fifth})),
            Answer(code + "/4", 0x6009, Slots({{6, row.code}, {7, 4}}), {},
                   Ints({row.level4, 7184, 0, row.fourth, row.fifth})),
        });
    }
    // Codes 104 and 19 give the same answer without slot 7 or with any level. Row codes with slot
    // 7 = 2 or 0 are not found and without slot 7 give DBR_NO_VALUE_PARAM; six values leave slot 6
    // unset.
    cases.insert(cases.end(), {
        Answer("0x6009 104 seven values", 0x6009, Slots({{6, 104}}), {}, Ints({27233, 7186, 0, 7154, 7171})),
        Answer("0x6009 104/4", 0x6009, Slots({{6, 104}, {7, 4}}), {}, Ints({27233, 7186, 0, 7154, 7171})),
        Answer("0x6009 19 seven values", 0x6009, Slots({{6, 19}}), {}, Ints({27234, 7186, 0, 7157, 7171})),
        Answer("0x6009 19/2", 0x6009, Slots({{6, 19}, {7, 2}}), {}, Ints({27234, 7186, 0, 7157, 7171})),
        Error("0x6009 4/2", 0x6009, Slots({{6, 4}, {7, 2}}), {}, DBR_NOT_FOUND),
        Error("0x6009 9/0", 0x6009, Slots({{6, 9}, {7, 0}}), {}, DBR_NOT_FOUND),
        Error("0x6009 5", 0x6009, Slots({{6, 5}}), {}, DBR_NOT_FOUND),
        Error("0x6009 21", 0x6009, Slots({{6, 21}, {7, 1}}), {}, DBR_NOT_FOUND),
        Error("0x6009 4 seven values", 0x6009, Slots({{6, 4}}), {}, DBR_NO_VALUE_PARAM),
        Error("0x6009 six values", 0x6009, Slots({}, 6), {}, DBR_NO_VALUE_PARAM),
    });
}

}  // namespace

std::vector<QueryCase> SMCases() {
    std::vector<QueryCase> cases;
    AddConstants(cases);
    AddCatalogue(cases);
    AddCodeLookups(cases);
    AddStateAnswers(cases);
    AddFirstCodes(cases);
    AddRecordPairs(cases);
    AddNumberPairs(cases);
    AddSlot6Codes(cases);
    // 0x600A to 0x600C lie between answered IDs and 0x6014 follows 0x6013; all these cases share
    // the name "no entry".
    for (uint32_t id : {0x600Au, 0x600Bu, 0x600Cu, 0x6014u, 0x6FFFu})
        cases.push_back(Error("no entry", id, {}, {}, DBR_NO_ENTRY));
    return cases;
}

}  // namespace xrb::test
