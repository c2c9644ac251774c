// The Mnt database: the maintenance command texts by command code, the four tables that refer to
// them, the small constants, and the IDs in range without an entry.
#include <utility>

#include "tests/content/case_tables.h"

namespace xrb::test {
namespace {

// Mnt queries take no strings, so every case has an empty strings array.
QueryCase Answer(std::string name, uint32_t id, std::vector<int32_t> values, Bytes expected) {
    return {std::move(name), id, std::move(values), {}, DBR_OK, std::move(expected)};
}

QueryCase Error(std::string name, uint32_t id, std::vector<int32_t> values, int32_t status) {
    return {std::move(name), id, std::move(values), {}, status, {}};
}

// This fills a single value slot holding the command or table code.
std::vector<int32_t> Code(int32_t code) { return {code}; }

// Constants are queried with no values array; 0x3007 expects five words and the others one.
void AddConstants(std::vector<QueryCase>& cases) {
    cases.insert(cases.end(), {
        Answer("0x3002", 0x3002, {}, Ints({10})),
        Answer("0x3004", 0x3004, {}, Ints({3})),
        Answer("0x3006", 0x3006, {}, Ints({0})),
        Answer("0x3007", 0x3007, {}, Ints({0, 1, 10, 30, 60})),
        Answer("0x3008", 0x3008, {}, Ints({0})),
        Answer("0x300A", 0x300A, {}, Ints({6})),
        Answer("0x300D", 0x300D, {}, Ints({16})),
    });
}

void AddTables(std::vector<QueryCase>& cases) {
    // The table has seven rows of ten words; the first column runs 0, 1, 2, 6, 7, 8, 10, and the
    // last column runs 100 to 1200.
    cases.push_back(Answer("function table", 0x3001, {}, Ints({
         0, 16801, 2201, 2202, 2201, 16821, 501, 1, 1,  100,
         1, 16802, 2204, 2205, 2204, 16822, 502, 1, 1,  200,
         2, 16805, 2213, 2214, 2213, 16825, 505, 1, 1,  500,
         6, 16809, 2225, 2226, 2227, 16829, 509, 1, 2,  900,
         7, 16810, 2228, 2229, 2230, 16830, 510, 1, 2, 1000,
         8, 16811, 2231, 2232, 2233, 16831, 511, 1, 1, 1100,
        10, 16812, 2234, 2235, 2236, 16832, 512, 1, 2, 1200,
    })));
    // The list is made of triples. Each sequence opens with 1, N, 0 and closes with 999, 0, 0, and
    // 0, 0, 0 ends the table. The opening numbers include every last-column value of the function
    // table. Triples such as 5, 1101, 0 name other sequences.
    cases.push_back(Answer("step sequences", 0x3003, {}, Ints({
        1, 100, 0,   10, 1, 0,   5, 0, 9999,   13, 3, 6,   3, 16901, 2,   999, 0, 0,
        1, 200, 0,   2, 200, 1,   13, 3, 6,   3, 16901, 2,   999, 0, 0,
        1, 500, 0,   3, 16921, 18,   5, 0, 9999,   2, 500, 1,   13, 3, 6,   3, 16901, 2,   999, 0, 0,
        1, 900, 0,   3, 16941, 18,   5, 0, 9999,   2, 900, 0,   999, 0, 0,
        1, 1000, 0,   8, 0, 0,   999, 0, 0,
        1, 1100, 0,   4, 4, 6,   5, 1101, 0,   3, 16957, 18,   5, 0, 9999,   2, 1100, 1,   13, 3, 6,
        3, 16901, 2,   999, 0, 0,
        1, 1101, 0,   3, 16956, 18,   5, 0, 9999,   2, 1101, 1,   13, 3, 6,   3, 16901, 2,
        3, 16951, 35,   5, 0, 1102,   12, 1, 0,   5, 0, 9999,   3, 16958, 2,   2, 1102, 1,
        13, 3, 6,   3, 16901, 2,   12, 2, 0,   3, 16961, 1,   999, 0, 0,
        1, 1102, 0,   3, 16952, 2,   999, 0, 0,
        1, 1200, 0,   4, 3, 1,   5, 1201, 0,   9, 5, 0,   999, 0, 0,
        1, 1201, 0,   9, 7, 0,   999, 0, 0,
        1, 9901, 0,   13, 0, 1,   5, 9999, 0,   3, 15951, 4,   999, 0, 0,
        1, 9999, 0,   999, 0, 0,
        0, 0, 0,
    })));
    // Each row has six words; the second and third columns are command codes found in
    // AddCommandTexts, such as 1203 and 1204, except for the row with 0, 0.
    cases.push_back(Answer("setting pairs", 0x3009, {}, Ints({
        16842, 1203, 1204,  2, 1402, 1,
        16843, 1205, 1206,  3, 1403, 0,
        16844, 1207, 1208,  4, 1404, 0,
        16845, 1209, 1210,  5, 1405, 0,
        16846,    0,    0,  6, 1406, 0,
        16848, 1215, 1216,  8, 1408, 0,
        16850, 1219, 1220, 10, 1410, 1,
    })));

    // Nine rows of sixteen; the tables for 1 and 2 differ only in columns six to eight.
    const auto registration = [](std::initializer_list<std::initializer_list<int64_t>> offsets) {
        // These are the columns of each row that do not depend on the table code: the four words
        // before the offsets and the one word after them.
        const int64_t fixed[9][5] = {
            {13110, 13111, 13103, 13109, 1202}, {13118, 13119, 13105, 13117, 1203},
            {13122, 13123, 13121, 0, 1203},     {13126, 13127, 13125, 0, 1203},
            {13130, 13131, 13129, 0, 1203},     {13134, 13135, 13133, 0, 1203},
            {13138, 13139, 13137, 0, 1203},     {13142, 13143, 13107, 13141, 1204},
            {13146, 13147, 13145, 0, 1204},
        };
        // A row is f0 to f3, a 0, the three given columns, f4 and then eight zeros: 16 words, or
        // 64 bytes, so nine rows make 576 bytes.
        Bytes table;
        int row = 0;
        // row pairs each given row with the next fixed row, so both calls pass exactly nine rows.
        for (const auto& columns6to8 : offsets) {
            const int64_t* f = fixed[row++];
            const Bytes head = Ints({f[0], f[1], f[2], f[3], 0});
            const Bytes tail = Ints({f[4], 0, 0, 0, 0, 0, 0, 0});
            table = Concat({table, head, Ints(columns6to8), tail});
        }
        return table;
    };
    // Table 1 uses offsets of ±4 and ±7, and table 2 uses ±1 and ±3. Their third columns are
    // command codes that all appear in AddCommandTexts. For 0x300E, codes 1 and 2 differ only in
    // the first word.
    cases.insert(cases.end(), {
        Answer("registration 1", 0x300C, Code(1), registration({
            {-4, 4, 1111}, {-4, 4, 1121}, {-4, 4, 1122}, {-4, 4, 1123}, {-4, 4, 1124},
            {-4, 4, 1125}, {-4, 4, 1126}, {-7, 7, 1131}, {-7, 7, 1132}})),
        Answer("registration 2", 0x300C, Code(2), registration({
            {-1, 1, 1141}, {-1, 1, 1151}, {-1, 1, 1152}, {-1, 1, 1153}, {-1, 1, 1154},
            {-1, 1, 1155}, {-3, 3, 1156}, {-1, 1, 1161}, {-1, 1, 1162}})),
        Error("registration 0", 0x300C, Code(0), DBR_NOT_FOUND),
        Error("registration 3", 0x300C, Code(3), DBR_NOT_FOUND),
        Error("registration no values", 0x300C, {}, DBR_NO_VALUE_PARAM),

        Answer("0x300E 1", 0x300E, Code(1), Ints({13751, 1205, 0, 100, 144, 18})),
        Answer("0x300E 2", 0x300E, Code(2), Ints({13752, 1205, 0, 100, 144, 18})),
        Error("0x300E 0", 0x300E, Code(0), DBR_NOT_FOUND),
        Error("0x300E -1", 0x300E, Code(-1), DBR_NOT_FOUND),
        Error("0x300E no values", 0x300E, {}, DBR_NO_VALUE_PARAM),
    });
}

void AddCommandTexts(std::vector<QueryCase>& cases) {
    // The entries are unsorted. Each text has no terminator, and code 1 puts seven raw bytes
    // before its text.
    const std::pair<int32_t, Bytes> commands[] = {
        {1002, Text("AutoPowerOff=")},
        {1001, Text("AutoPowerOn=")},
        {101, Text("@Cleaning=1ALL")},
        {102, Text("@Cleaning=1K")},
        {103, Text("@Cleaning=1COLOR")},
        {11, Text("ControlMode=Common")},
        {1216, Text("Reserve=A332")},
        {1215, Text("Reserve=A331")},
        {1204, Text("SelectParallel=Nibble")},
        {1203, Text("SelectParallel=ECP")},
        {1206, Text("Reserve=A322")},
        {1205, Text("Reserve=A321")},
        {1208, Text("Reserve=A312")},
        {1207, Text("Reserve=A311")},
        {1210, Text("Reserve=A302")},
        {1209, Text("Reserve=A301")},
        {1220, Text("Reserve=A342")},
        {1219, Text("Reserve=A341")},
        {200, Text("@Cleaning=2ALL")},
        {2, Text("\nRXLEND\n")},
        {1, Concat({Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x1F}), Text("RXLSTART\n")})},
        {500, Text("@TestPrint=NozzleCheck")},
        {1131, Text("SetRegistration=X0720B")},
        {1132, Text("SetRegistration=X0720C")},
        {1121, Text("SetRegistration=X0360D")},
        {1122, Text("SetRegistration=X0360E")},
        {1123, Text("SetRegistration=X0360F")},
        {1124, Text("SetRegistration=X0360G")},
        {1125, Text("SetRegistration=X0360H")},
        {1126, Text("SetRegistration=X0360I")},
        {1111, Text("SetRegistration=Y0360A")},
        {1161, Text("SetRegistration=X1440B")},
        {1162, Text("SetRegistration=X1440C")},
        {1151, Text("SetRegistration=X0720D")},
        {1152, Text("SetRegistration=X0720E")},
        {1153, Text("SetRegistration=X0720F")},
        {1154, Text("SetRegistration=X0720G")},
        {1155, Text("SetRegistration=X0720H")},
        {1156, Text("SetRegistration=X1440I")},
        {1141, Text("SetRegistration=Y0720A")},
        {1100, Text("@TestPrint=Auto")},
        {1101, Text("@TestPrint=Manual1")},
        {1102, Text("@TestPrint=Manual2")},
        {900, Text("@PowerOff")},
        {21, Text("SetTime=")},
    };
    for (const auto& [code, text] : commands)
        cases.push_back(Answer("command " + std::to_string(code), 0x300B, Code(code), text));
    // These are codes next to existing ones, plus 0 and -1, and none of them has a text.
    for (int32_t code : {0, 3, 12, 1211, 1300, 1103, -1})
        cases.push_back(Error("no command " + std::to_string(code), 0x300B, Code(code), DBR_NOT_FOUND));
    cases.push_back(Error("command without values", 0x300B, {}, DBR_NO_VALUE_PARAM));
}

}  // namespace

// The IDs with no entry are added last, after the three helpers.
std::vector<QueryCase> MntCases() {
    std::vector<QueryCase> cases;
    AddConstants(cases);
    AddTables(cases);
    AddCommandTexts(cases);
    for (uint32_t id : {0x3005u, 0x300Fu, 0x3010u, 0x3FFFu})
        cases.push_back(Error("no entry", id, {}, DBR_NO_ENTRY));
    return cases;
}

}  // namespace xrb::test
