// The LM database: its constants, the lookups by code text, operation name, model name and value
// codes, the parameters each path needs, and the IDs in range without an entry.
#include <initializer_list>
#include <utility>

#include "tests/content/case_tables.h"

namespace xrb::test {
namespace {

using Strings = std::vector<const char*>;

// String slots up to the code text in slot 1.
Strings Code(const char* text) { return {"K7120", text}; }
// String slots up to the operation name in slot 4.
Strings CodeAndOperation(const char* text, const char* operation) {
    // The two empty strings fill slots 2 and 3 so that the operation lands at index 4; a strings
    // array of only four entries leaves slot 4 absent.
    return {"K7120", text, "", "", operation};
}

// Builds a case that expects DBR_OK and exactly these bytes; libraries keeps its default,
// ByDatabase.
QueryCase Answer(std::string name, uint32_t id, std::vector<int32_t> values, Strings strings,
                 Bytes expected) {
    return {std::move(name), id, std::move(values), std::move(strings), DBR_OK, std::move(expected)};
}

// The expected bytes stay empty, since they are compared only when the status is DBR_OK.
QueryCase Error(std::string name, uint32_t id, std::vector<int32_t> values, Strings strings,
                int32_t status) {
    return {std::move(name), id, std::move(values), std::move(strings), status, {}};
}

// Constants are queried with neither a values array nor a strings array, so these entries must not
// read any slot.
void AddConstants(std::vector<QueryCase>& cases) {
    // Ints writes each number as four bytes with the least significant byte first, so 0x2007
    // expects 20 bytes. Wide doubles each character into two bytes and adds a two-byte NUL, so
    // "zevev32.dll" expects 24 bytes.
    const std::pair<uint32_t, Bytes> constants[] = {
        {0x2004, Ints({12417})},
        {0x2007, Ints({983295, 16711680, 65535, -1, -1})},
        {0x200A, Ints({1})},
        {0x200B, Ints({5011})},
        {0x2010, Ints({1, 256, 256})},
        {0x2011, Ints({1})},
        {0x2014, Ints({0})},
        {0x2016, Ints({0})},
        {0x2017, Ints({0})},
        {0x2018, Ints({101})},
        {0x2019, Ints({200})},  // stored unsigned: not -56
        {0x201A, Wide("zevev32.dll")},
        {0x201B, Ints({100})},
        {0x201C, Ints({0})},
        {0x201D, Ints({0})},
        {0x201E, Ints({5026, 5458, 0, 0})},
        {0x2021, Ints({1})},
        {0x2022, Ints({8})},
        {0x202B, Wide("vxmpm32.dll")},
        {0x202E, Ints({1})},
    };
    // Every constant has the same name, so a failing case is identified by the ID that PrintTo
    // shows.
    for (const auto& [id, value] : constants) cases.push_back(Answer("constant", id, {}, {}, value));
}

// The 0x2001 answer is chosen by the code text in string slot 1, by value slot 1 for some texts,
// and by the operation name in string slot 4 for texts containing SC.
void AddSetupLists(std::vector<QueryCase>& cases) {
    // Every list here has five words except zero, which is the single word 0.
    const Bytes plain = Ints({1, 5011, 0, 0, 10101});
    const Bytes zero = Ints({0});
    const Bytes wideMode = Ints({1, 5015, 5328, 5347, 10101});
    const Bytes scWide = Ints({1, 5028, 5315, 5327, 10101});
    const Bytes scOther = Ints({1, 5028, 5315, 5325, 10101});
    const Bytes scMaintenance = Ints({1, 5029, 5315, 0, 10101});
    const Bytes vcVl = Ints({1, 5014, 5329, 5363, 10101});
    const Bytes otherWide = Ints({1, 5028, 5317, 5327, 10101});
    const Bytes otherPlain = Ints({1, 5028, 5317, 5325, 10101});
    // For example, slot1(0xC0000) gives {0, 0xC0000}: two slots, with only slot 1 set.
    const auto slot1 = [](int32_t value) { return Slots({{1, value}}); };

    // These texts answer plain with no values array at all, so their path reads no value slot.
    for (const char* text : {"BK,NO", "NO,BK", "NO,NO", "NO,VC", "NO,VL", "VC,NO", "VL,NO"})
        cases.push_back(Answer(std::string("0x2001 plain ") + text, 0x2001, {}, Code(text), plain));
    // The one-string case has no slot 1 and fails with DBR_NO_STRING_PARAM even when values are
    // given. For BK,VC in either order, value slot 1 = 0xC0000 gives wideMode and any other value
    // gives zero. Slots({}, 1) makes a single slot, so slot 1 is missing and the query fails with
    // DBR_NO_VALUE_PARAM. For texts with SC, TestPrint, Cleaning and RollerCleaning answer
    // scMaintenance without any values array, while ChangeHead answers zero. An empty or null
    // operation falls back to slot 1: 0xC0000 gives scWide and other values give scOther. Texts
    // that match nothing exactly, including lower case, a trailing blank or null, give otherWide
    // or otherPlain depending on slot 1.
    cases.insert(cases.end(), {
        Error("0x2001 one string", 0x2001, {}, {"BK,NO"}, DBR_NO_STRING_PARAM),
        Error("0x2001 no strings", 0x2001, slot1(0xC0000), {}, DBR_NO_STRING_PARAM),

        Answer("0x2001 BK,VC C0000", 0x2001, slot1(0xC0000), Code("BK,VC"), wideMode),
        Answer("0x2001 VC,BK C0000", 0x2001, slot1(0xC0000), Code("VC,BK"), wideMode),
        Answer("0x2001 BK,VC other", 0x2001, slot1(0), Code("BK,VC"), zero),
        Answer("0x2001 VC,BK 90000", 0x2001, slot1(0x90000), Code("VC,BK"), zero),
        Error("0x2001 BK,VC one value", 0x2001, Slots({}, 1), Code("BK,VC"), DBR_NO_VALUE_PARAM),
        Error("0x2001 BK,VC no values", 0x2001, {}, Code("BK,VC"), DBR_NO_VALUE_PARAM),

        Answer("0x2001 SC,VC TestPrint", 0x2001, {}, CodeAndOperation("SC,VC", "TestPrint"), scMaintenance),
        Answer("0x2001 NO,SC Cleaning", 0x2001, {}, CodeAndOperation("NO,SC", "Cleaning"), scMaintenance),
        Answer("0x2001 SC,NO RollerCleaning", 0x2001, {}, CodeAndOperation("SC,NO", "RollerCleaning"),
               scMaintenance),
        Answer("0x2001 VC,SC ChangeHead", 0x2001, slot1(0xC0000), CodeAndOperation("VC,SC", "ChangeHead"), zero),
        Answer("0x2001 SC,NO empty C0000", 0x2001, slot1(0xC0000), CodeAndOperation("SC,NO", ""), scWide),
        Answer("0x2001 SC,VC empty other", 0x2001, slot1(0x90000), CodeAndOperation("SC,VC", ""), scOther),
        Answer("0x2001 VC,SC null operation C0000", 0x2001, slot1(0xC0000),
               CodeAndOperation("VC,SC", nullptr), scWide),
        Error("0x2001 SC,VC empty one value", 0x2001, Slots({}, 1), CodeAndOperation("SC,VC", ""),
              DBR_NO_VALUE_PARAM),
        Error("0x2001 SC,VC four strings", 0x2001, slot1(0), {"", "SC,VC", "", ""}, DBR_NO_STRING_PARAM),

        Answer("0x2001 VC,VL 90000", 0x2001, slot1(0x90000), Code("VC,VL"), vcVl),
        Answer("0x2001 VL,VC 90000", 0x2001, slot1(0x90000), Code("VL,VC"), vcVl),
        Answer("0x2001 VL,VC C0000", 0x2001, slot1(0xC0000), Code("VL,VC"), zero),

        Answer("0x2001 SC,SC C0000", 0x2001, slot1(0xC0000), Code("SC,SC"), otherWide),
        Answer("0x2001 UK,BK other", 0x2001, slot1(0), Code("UK,BK"), otherPlain),
        Answer("0x2001 lower case", 0x2001, slot1(0), Code("bk,vc"), otherPlain),
        Answer("0x2001 trailing blank", 0x2001, slot1(0), Code("BK,VC "), otherPlain),
        Answer("0x2001 single UK", 0x2001, slot1(0xC0000), Code("UK"), otherWide),
        Answer("0x2001 null code text", 0x2001, slot1(0x90000), Code(nullptr), otherPlain),
        Error("0x2001 default one value", 0x2001, Slots({}, 1), Code("SC,SC"), DBR_NO_VALUE_PARAM),
    });
}

// 0x2002 reads value slots 5 and 6 along with the code text, 0x200C reads only the code text, and
// 0x200F maps the code text to one group number.
void AddCodeLists(std::vector<QueryCase>& cases) {
    // For example, slots(1, 0x1601) gives seven slots with 5 = 1 and 6 = 0x1601 and the rest 0.
    const auto slots = [](int32_t slot5, int32_t slot6) { return Slots({{5, slot5}, {6, slot6}}); };
    // bkVc is the answer under texts of the BK/VC group and vcVl the answer under the VC/VL group.
    // The two differ only in the middle word for 0x1601 and 0x1501, which is 9 versus 20.
    struct Row {
        int32_t slot5, slot6;
        Bytes bkVc, vcVl;
    };
    // With slot 5 = 1, the 0x16xx codes give lists ending in 4; with 2, the 0x15xx codes give
    // lists ending in 3. A code from the other family gives a single 0.
    const Row rows[] = {
        {1, 0x1601, Ints({2, 9, 4}), Ints({2, 20, 4})}, {1, 0x1611, Ints({2, 2, 4}), Ints({2, 2, 4})},
        {1, 0x1612, Ints({2, 3, 4}), Ints({2, 3, 4})},  {1, 0x1613, Ints({2, 4, 4}), Ints({2, 4, 4})},
        {1, 0x1634, Ints({2, 6, 4}), Ints({2, 6, 4})},  {1, 0x1635, Ints({2, 7, 4}), Ints({2, 7, 4})},
        {1, 0x1501, Ints({0}), Ints({0})},              {2, 0x1501, Ints({2, 9, 3}), Ints({2, 20, 3})},
        {2, 0x1511, Ints({2, 2, 3}), Ints({2, 2, 3})},  {2, 0x1512, Ints({2, 3, 3}), Ints({2, 3, 3})},
        {2, 0x1513, Ints({2, 4, 3}), Ints({2, 4, 3})},  {2, 0x1534, Ints({2, 6, 3}), Ints({2, 6, 3})},
        {2, 0x1535, Ints({2, 7, 3}), Ints({2, 7, 3})},  {2, 0x1601, Ints({0}), Ints({0})},
    };
    // Each row once under each text of the two groups, alternating.
    bool first = true;
    // There are fourteen rows and first starts true, so row 0 uses BK,VC and VL,VC, and each of
    // the four texts serves seven rows.
    for (const Row& row : rows) {
        // to_string prints decimal, so slot 6 = 0x1601 yields the suffix " 1/5633".
        const std::string where = std::string(" ").append(std::to_string(row.slot5)).append("/").append(
            std::to_string(row.slot6));
        cases.push_back(Answer("0x2002 BK,VC group" + where, 0x2002, slots(row.slot5, row.slot6),
                               Code(first ? "BK,VC" : "VC,BK"), row.bkVc));
        cases.push_back(Answer("0x2002 VC,VL group" + where, 0x2002, slots(row.slot5, row.slot6),
                               Code(first ? "VL,VC" : "VC,VL"), row.vcVl));
        first = !first;
    }
    // Six slots with slot 5 = 3 answer 0 even though slot 6 is absent. NO,NO and a null text
    // answer 0 with no values at all. Five values, or six values with slot 5 = 1, fail on the
    // missing slot. The two 0x200C lists differ only at word indexes 5, 11, 12 and 13; unknown
    // texts give DBR_NOT_FOUND there, where 0x2002 gives 0.
    cases.insert(cases.end(), {
        Answer("0x2002 slot 5 other, slot 6 not read", 0x2002, Slots({{5, 3}}), Code("VC,BK"), Ints({0})),
        Answer("0x2002 NO,NO reads no value", 0x2002, {}, Code("NO,NO"), Ints({0})),
        Answer("0x2002 null code text", 0x2002, {}, Code(nullptr), Ints({0})),
        Error("0x2002 five values", 0x2002, Slots({}, 5), Code("BK,VC"), DBR_NO_VALUE_PARAM),
        Error("0x2002 six values slot 5 = 1", 0x2002, Slots({{5, 1}}), Code("VL,VC"), DBR_NO_VALUE_PARAM),
        Error("0x2002 one string", 0x2002, {}, {"BK,VC"}, DBR_NO_STRING_PARAM),

        Answer("0x200C BK,VC", 0x200C, {}, Code("BK,VC"),
               Ints({5018, 5408, 5409, 25038, 25039, 5426, 5425, 0, 3, 3, 0, 19, 9, 19, 4, 3, 2})),
        Answer("0x200C VC,BK", 0x200C, {}, Code("VC,BK"),
               Ints({5018, 5408, 5409, 25038, 25039, 5426, 5425, 0, 3, 3, 0, 19, 9, 19, 4, 3, 2})),
        Answer("0x200C VC,VL", 0x200C, {}, Code("VC,VL"),
               Ints({5018, 5408, 5409, 25038, 25039, 5424, 5425, 0, 3, 3, 0, 20, 7, 6, 4, 3, 2})),
        Answer("0x200C VL,VC", 0x200C, {}, Code("VL,VC"),
               Ints({5018, 5408, 5409, 25038, 25039, 5424, 5425, 0, 3, 3, 0, 20, 7, 6, 4, 3, 2})),
        Error("0x200C NO,NO", 0x200C, {}, Code("NO,NO"), DBR_NOT_FOUND),
        Error("0x200C null code text", 0x200C, {}, Code(nullptr), DBR_NOT_FOUND),
        Error("0x200C one string", 0x200C, {}, {"BK,VC"}, DBR_NO_STRING_PARAM),
    });

    // Group 21 also takes SC,SC, UK,UK, the empty text, lower case and a lone BK, whereas a lone
    // NO gives 23 and a lone UK gives 22.
    const std::pair<int64_t, Strings> groups[] = {
        {23, {"BK,NO", "NO", "NO,BK", "NO,VC", "NO,VL", "VC,NO", "VL,NO"}},
        {22, {"BK,UK", "UK", "UK,BK", "UK,VC", "UK,VL", "VC,UK", "VL,UK"}},
        {4, {"BK,VC", "VC,BK"}},
        {20, {"NO,SC", "SC,NO", "SC,VC", "VC,SC"}},
        {6, {"VC,VL", "VL,VC"}},
        {21, {"SC,SC", "UK,UK", "", "no", "BK"}},
    };
    // Each text yields one case, for example "0x200F VC,VL" expecting 6; the empty text yields the
    // name "0x200F ".
    for (const auto& [value, texts] : groups) {
        for (const char* text : texts)
            cases.push_back(Answer(std::string("0x200F ") + text, 0x200F, {}, Code(text), Ints({value})));
    }
    // A null code text also gives 21; with only one string, slot 1 is missing and the query fails.
    cases.insert(cases.end(), {
        Answer("0x200F null code text", 0x200F, {}, Code(nullptr), Ints({21})),
        Error("0x200F one string", 0x200F, {}, {"NO"}, DBR_NO_STRING_PARAM),
    });
}

// 0x202D reads only string slot 4, answering 1 for these five names and 0 for anything else; the
// code text is left empty.
void AddOperationAndModel(std::vector<QueryCase>& cases) {
    for (const char* name : {"ChangeHead", "ChangeTank", "Cleaning", "RollerCleaning", "TestPrint"})
        cases.push_back(Answer(std::string("0x202D ") + name, 0x202D, {}, CodeAndOperation("", name), Ints({1})));
    // Wrong case, a trailing blank and the prefix "Change" all answer 0, so the names must match
    // in full. The quotes in the name make the empty one show as ''.
    for (const char* name : {"", "cleaning", "TestPrint ", "Change"})
        cases.push_back(Answer(std::string("0x202D other '") + name + "'", 0x202D, {}, CodeAndOperation("", name),
                               Ints({0})));
    // 0x2009 reads the model name in string slot 0: the two listed names give 1, while lower case,
    // another model or null give 0. With no strings array at all, it fails with
    // DBR_NO_STRING_PARAM.
    cases.insert(cases.end(), {
        Answer("0x202D null operation", 0x202D, {}, CodeAndOperation("", nullptr), Ints({0})),
        Error("0x202D four strings", 0x202D, {}, {"", "", "", ""}, DBR_NO_STRING_PARAM),

        Answer("0x2009 RX Q3300", 0x2009, {}, {"RX Q3300"}, Ints({1})),
        Answer("0x2009 K7120", 0x2009, {}, {"K7120"}, Ints({1})),
        Answer("0x2009 lower case", 0x2009, {}, {"k7120"}, Ints({0})),
        Answer("0x2009 other model", 0x2009, {}, {"K7100"}, Ints({0})),
        Answer("0x2009 null model", 0x2009, {}, {nullptr}, Ints({0})),
        Error("0x2009 no strings", 0x2009, {}, {}, DBR_NO_STRING_PARAM),
    });
}

// Both IDs read value slot 2, so two values are one too few. For 0x2012, 0x1231 answers like 0x31
// and 0x3100 does not. For 0x2013, 0x0B00 and 0x1BFF (both with B in bits 8 to 11) give 1, while
// 0x0A31 and 0xB give 0.
void AddMaskedFlags(std::vector<QueryCase>& cases) {
    const auto slot2 = [](int32_t value) { return Slots({{2, value}}); };
    // For 0x2030, slot 0 = 0x10000 or -1 answers 0 with only one slot, but 0xFFFF with one slot
    // fails with DBR_NO_VALUE_PARAM, so slot 2 is read only for some slot 0 values.
    cases.insert(cases.end(), {
        Answer("0x2012 31", 0x2012, slot2(0x31), {}, Ints({1})),
        Answer("0x2012 1231", 0x2012, slot2(0x1231), {}, Ints({1})),
        Answer("0x2012 34", 0x2012, slot2(0x34), {}, Ints({0})),
        Answer("0x2012 3100", 0x2012, slot2(0x3100), {}, Ints({0})),
        Error("0x2012 two values", 0x2012, Slots({}, 2), {}, DBR_NO_VALUE_PARAM),

        Answer("0x2013 B00", 0x2013, slot2(0x0B00), {}, Ints({1})),
        Answer("0x2013 1BFF", 0x2013, slot2(0x1BFF), {}, Ints({1})),
        Answer("0x2013 A31", 0x2013, slot2(0x0A31), {}, Ints({0})),
        Answer("0x2013 B", 0x2013, slot2(0xB), {}, Ints({0})),
        Error("0x2013 no values", 0x2013, {}, {}, DBR_NO_VALUE_PARAM),

        Answer("0x2030 10000 one value", 0x2030, Slots({{0, 0x10000}}), {}, Ints({0})),
        Answer("0x2030 -1 one value", 0x2030, Slots({{0, -1}}), {}, Ints({0})),
        Answer("0x2030 FFFF 134", 0x2030, Slots({{0, 0xFFFF}, {2, 0x134}}), {}, Ints({120})),
        Answer("0x2030 F00000 34", 0x2030, Slots({{0, 0xF00000}, {2, 0x34}}), {}, Ints({120})),
        Answer("0x2030 0 35", 0x2030, Slots({{0, 0}, {2, 0x35}}), {}, Ints({0})),
        Answer("0x2030 40000 34", 0x2030, Slots({{0, 0x40000}, {2, 0x34}}), {}, Ints({0})),
        Error("0x2030 FFFF one value", 0x2030, Slots({{0, 0xFFFF}}), {}, DBR_NO_VALUE_PARAM),
        Error("0x2030 no values", 0x2030, {}, {}, DBR_NO_VALUE_PARAM),
    });
}

// 0x200D maps value slot 7 to one word, and 0x200E maps slots 7 and 8 to two words.
void AddSlot7Codes(std::vector<QueryCase>& cases) {
    // Codes 1 and 9 share 5443, and 20 and 21 share 5447; 5 and 0 have no entry.
    const std::pair<int32_t, int64_t> codes[] = {
        {1, 5443}, {9, 5443}, {4, 5442}, {3, 5441}, {20, 5447},
        {21, 5447}, {7, 5446}, {6, 5445}, {19, 5449}, {2, 5440},
    };
    // Slots({{7, code}}) makes exactly eight slots.
    for (const auto& [code, value] : codes)
        cases.push_back(Answer("0x200D " + std::to_string(code), 0x200D, Slots({{7, code}}), {}, Ints({value})));
    // Seven values leave slot 7 absent.
    cases.insert(cases.end(), {
        Error("0x200D 5", 0x200D, Slots({{7, 5}}), {}, DBR_NOT_FOUND),
        Error("0x200D 0", 0x200D, Slots({{7, 0}}), {}, DBR_NOT_FOUND),
        Error("0x200D seven values", 0x200D, Slots({}, 7), {}, DBR_NO_VALUE_PARAM),
    });

    // The second word depends only on slot 8: 1 gives 5412, 3 gives 5411 and 4 gives 5410.
    struct Row {
        int32_t code;
        int64_t level1, level3, level4;  // first values under slot 8 = 1, 3, 4
    };
    // Codes 9 and 21 share the same first words; code 19 gets its own cases after the loop.
    const Row rows[] = {
        {1, 25029, 25030, 25031}, {4, 25026, 25027, 25028},  {3, 25032, 25033, 25034},
        {20, 25060, 25061, 25062}, {7, 25063, 25064, 25065}, {6, 25066, 25067, 25068},
        {9, 25023, 25024, 25025}, {21, 25023, 25024, 25025}, {2, 25035, 25036, 25037},
    };
    for (const Row& row : rows) {
        // This produces names such as "0x200E 4/3".
        const std::string code = "0x200E " + std::to_string(row.code);
        cases.insert(cases.end(), {
            Answer(code + "/1", 0x200E, Slots({{7, row.code}, {8, 1}}), {}, Ints({row.level1, 5412})),
            Answer(code + "/3", 0x200E, Slots({{7, row.code}, {8, 3}}), {}, Ints({row.level3, 5411})),
            Answer(code + "/4", 0x200E, Slots({{7, row.code}, {8, 4}}), {}, Ints({row.level4, 5410})),
        });
    }
    // Code 19 answers 25040, 5412 at every level, yet slot 8 = 2 or 0 still gives DBR_NOT_FOUND.
    // With eight values, code 5 fails as not found while code 1 fails for the missing slot 8, so
    // slot 7 is looked up before slot 8 is read.
    cases.insert(cases.end(), {
        Answer("0x200E 19/1", 0x200E, Slots({{7, 19}, {8, 1}}), {}, Ints({25040, 5412})),
        Answer("0x200E 19/3", 0x200E, Slots({{7, 19}, {8, 3}}), {}, Ints({25040, 5412})),
        Answer("0x200E 19/4", 0x200E, Slots({{7, 19}, {8, 4}}), {}, Ints({25040, 5412})),
        Error("0x200E 19/2", 0x200E, Slots({{7, 19}, {8, 2}}), {}, DBR_NOT_FOUND),
        Error("0x200E 1/0", 0x200E, Slots({{7, 1}, {8, 0}}), {}, DBR_NOT_FOUND),
        Error("0x200E 5 with eight values", 0x200E, Slots({{7, 5}}), {}, DBR_NOT_FOUND),
        Error("0x200E 1 with eight values", 0x200E, Slots({{7, 1}}), {}, DBR_NO_VALUE_PARAM),
        Error("0x200E seven values", 0x200E, Slots({}, 7), {}, DBR_NO_VALUE_PARAM),
    });
}

// These are IDs in the 0x2000 range that have no entry, up to 0x2FFF.
void AddMissingEntries(std::vector<QueryCase>& cases) {
    for (uint32_t id : {0x2003u, 0x2005u, 0x2006u, 0x2008u, 0x2015u, 0x201Fu, 0x2020u, 0x2023u, 0x202Au,
                        0x202Cu, 0x202Fu, 0x2031u, 0x2FFFu})
        cases.push_back(Error("no entry", id, {}, {}, DBR_NO_ENTRY));
}

}  // namespace

// Each helper only appends, so their call order fixes the order of the returned cases.
std::vector<QueryCase> LMCases() {
    std::vector<QueryCase> cases;
    AddConstants(cases);
    AddSetupLists(cases);
    AddCodeLists(cases);
    AddOperationAndModel(cases);
    AddMaskedFlags(cases);
    AddSlot7Codes(cases);
    AddMissingEntries(cases);
    return cases;
}

}  // namespace xrb::test
