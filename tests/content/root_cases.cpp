// The Root database: constants, configuration value names by number (ID 8) and by three-letter
// code (ID 18), and the IDs without an entry.
#include <string>
#include <string_view>

#include "tests/content/case_tables.h"

namespace xrb::test {

namespace {

// Builds the Root database's query cases as QueryCase records, each holding a case name, the ID,
// the integer values, the strings, the expected status and, on DBR_OK, the expected bytes.
// RootCases appends four groups in a fixed order: constants answered without parameters, value
// names picked by value slot 0 under ID 8, value names picked by string slot 0 under ID 18, and
// IDs that must report DBR_NO_ENTRY. The helpers only append, so earlier cases keep their
// positions.
constexpr uint32_t kValueNameId = 8;
constexpr uint32_t kCodeValueNameId = 18;

// An ID with the exact bytes it must answer, built with Wide for text and Ints for integer lists.
struct Constant {
    uint32_t id;
    Bytes value;
};

// Builds a fresh list on each call. IDs 8 and 18 are left out because they take parameters and
// have their own groups; 1, 21, 22, 30 and 32, which also fall between listed IDs, are checked for
// DBR_NO_ENTRY in AddIdsWithoutEntry.
std::vector<Constant> Constants() {
    return {
        {2, Wide("4.32")},
        {3, Wide("vxmub32.dll")},
        {4, Ints({1})},
        {5, Ints({100})},
        {6, Ints({101})},
        {7, Ints({100})},
        {9, Ints({0})},
        {10, Wide("vxmsm32.exe")},
        {11, Wide("vxmsh32.hlp")},
        {12, Ints({1})},
        {13, Ints({0})},
        {14, Ints({9})},
        {15, Ints({0})},
        {16, Wide("vxmmh32.hlp")},
        {17, Ints({17605})},
        {19, Wide("vxmur32.dll")},
        {20, Wide("vxmsr32.dll")},
        {23, Ints({3, 1})},
        {24, Wide("vxmpi32.dll")},
        {25, Wide("Zorva RX Port Driver Vxmpar01")},
        {26, Wide("vxmss32.smr")},
        {27, Wide("vxmss32.exe")},
        {28, Wide("RX Status Monitor K7120.lnk")},
        {29, Wide("vxmin32.ini")},
        {31, Ints({0})},
        {33, Ints({0})},
        {34, Ints({1})},
    };
}

// A number given in value slot 0 under ID 8 and the name it answers; the name views a string
// literal, so it stays valid for the whole run.
struct NamedValue {
    int32_t number;
    std::string_view name;
};

// ID 8, in the order of its cases.
constexpr NamedValue kValueNames[] = {
    {1, "VxmUI_CustomPhotoDetect"},     {2, "VxmUI_CustomECPMode"},
    {3, "VxmUI_CustomPausePage"},       {4, "VxmUI_CustomPauseScan"},
    {5, "VxmUI_CustomPHAAfter"},        {6, "VxmUI_CustomManualPHA"},
    {7, "VxmUI_CustomCleanAfter"},      {8, "VxmUI_CustomEconomyClean"},
    {9, "VxmUI_CustomInkOutDetect"},    {10, "VxmUI_CustomPreventTrans"},
    {101, "VxmSLM_CHDID"},              {102, "VxmSLM_CartridgeDetectID"},
    {201, "VxmSLM_SSR"},                {202, "VxmSLM_SFA"},
    {203, "VxmSLM_RDC"},                {204, "VxmSLM_RST"},
    {205, "VxmSLM_TLN"},                {206, "VxmSLM_FEP"},
    {207, "VxmSLM_BST"},                {208, "VxmSLM_ECH"},
    {209, "VxmSLM_PID"},                {210, "VxmSLM_TRB"},
    {211, "VxmSLM_CHD"},                {212, "VxmSLM_CIL"},
    {213, "VxmSLM_SPS"},                {214, "VxmSLM_OPT"},
    {215, "VxmSLM_LVR"},                {216, "VxmSLM_MID"},
    {217, "VxmSLM_HCU"},                {218, "VxmSLM_DJS"},
    {219, "VxmSLM_DBS"},                {220, "VxmSLM_DWS"},
    {221, "VxmSLM_DOC"},                {222, "VxmSLM_DSC"},
    {301, "VxmSLM_DeviceID"},           {302, "VxmSLM_Status"},
    {303, "VxmSLM_UserName"},           {304, "VxmSLM_PaperSource"},
    {305, "VxmSLM_JobId"},              {306, "VxmSLM_Page"},
    {307, "VxmSLM_Notify"},             {308, "VxmSLM_ECP"},
    {310, "VxmSLM_TimeLastUpdated"},    {311, "VxmSLM_CartridgeJobInfo"},
    {313, "VxmSLM_Version"},            {314, "VxmSLM_LMStatusType"},
    {315, "VxmSLM_LMStatusNoofParam"},  {316, "VxmSLM_LMStatusParam1"},
    {317, "VxmSLM_LMStatusParam2"},     {318, "VxmSLM_LMStatusParam3"},
    {319, "VxmSLM_LMStatusParam4"},     {320, "VxmSLM_LMStatusParam5"},
    {151, "VxmUI_AutoPowerOn"},         {152, "VxmUI_AutoPowerOff"},
    {402, "VxmUI_ManageablePrinter"},   {403, "VxmUI_ShipmentPlace"},
    {321, "VxmSLM_Bidirection"},        {322, "VxmSLM_AllowCancel"},
    {323, "VxmSLM_WriteError"},         {324, "VxmSLM_DifferentPrinter"},
    {309, "VxmSLM_BSCCStatus"},         {325, "VxmSLM_StatusInfo"},
};

// ID 18: each code answers "VxmSLM_" and the code.
constexpr const char* kCodes[] = {"SSR", "SFA", "RDC", "RST", "TLN", "FEP", "BST", "ECH",
                                  "PID", "TRB", "CHD", "CIL", "SPS", "OPT", "LVR", "MID",
                                  "HCU", "DJS", "DBS", "DWS", "DOC", "DSC"};

// Each constant is queried with no values and no strings and must answer DBR_OK with its bytes.
// The extra case gives ID 23 forty values and a string and still expects {3, 1}.
void AddConstants(std::vector<QueryCase>& cases) {
    for (const Constant& constant : Constants()) {
        cases.push_back({"constant " + std::to_string(constant.id), constant.id, {}, {}, DBR_OK,
                         constant.value});
    }
    // The constants need no parameters, but parameters do not disturb them either.
    cases.push_back({"constant 23 under settings", 23, Slots({{5, 278}}, 40), {"SSR"}, DBR_OK,
                     Ints({3, 1})});
}

// One case per entry, with the number as the only value, expecting the name as wide text; {309}
// expects "VxmSLM_BSCCStatus".
void AddValueNames(std::vector<QueryCase>& cases) {
    for (const NamedValue& entry : kValueNames) {
        cases.push_back({"value name " + std::to_string(entry.number), kValueNameId,
                         {entry.number}, {}, DBR_OK, Wide(entry.name)});
    }
    // Only slot 0 decides, since 309 with slot 1 = 1 still answers. Numbers in the gaps between
    // the listed ranges, 0 and -1 are not found, and the whole 32-bit value is compared: 0x10000 +
    // 201 = 65737 fails although its low half is 201. Without values the status is
    // DBR_NO_VALUE_PARAM even when a string is given.
    const std::vector<QueryCase> edges = {
        {"value name read from slot 0 only", kValueNameId, Slots({{0, 309}, {1, 1}}, 30), {},
         DBR_OK, Wide("VxmSLM_BSCCStatus")},
        {"value name 0 has no case", kValueNameId, {0}, {}, DBR_NOT_FOUND, {}},
        {"value name 11 has no case", kValueNameId, {11}, {}, DBR_NOT_FOUND, {}},
        {"value name 100 has no case", kValueNameId, {100}, {}, DBR_NOT_FOUND, {}},
        {"value name 223 has no case", kValueNameId, {223}, {}, DBR_NOT_FOUND, {}},
        {"value name 312 has no case", kValueNameId, {312}, {}, DBR_NOT_FOUND, {}},
        {"value name 326 has no case", kValueNameId, {326}, {}, DBR_NOT_FOUND, {}},
        {"value name 404 has no case", kValueNameId, {404}, {}, DBR_NOT_FOUND, {}},
        {"value name -1 has no case", kValueNameId, {-1}, {}, DBR_NOT_FOUND, {}},
        {"value name 201 in the upper half-word", kValueNameId, {0x10000 + 201}, {}, DBR_NOT_FOUND,
         {}},
        {"value name without values", kValueNameId, {}, {}, DBR_NO_VALUE_PARAM, {}},
        {"value name with a string only", kValueNameId, {}, {"SSR"}, DBR_NO_VALUE_PARAM, {}},
    };
    cases.insert(cases.end(), edges.begin(), edges.end());
}

// One case per code, with the code as the only string, expecting "VxmSLM_" and the code as wide
// text, so "SSR" expects "VxmSLM_SSR".
void AddCodeValueNames(std::vector<QueryCase>& cases) {
    for (const char* code : kCodes) {
        cases.push_back({std::string("code value name ") + code, kCodeValueNameId, {}, {code},
                         DBR_OK, Wide(std::string("VxmSLM_") + code)});
    }
    // Only string slot 0 is read and integers do not matter. The match is exact and
    // case-sensitive: other case, an extra letter or blank, a prefix, the suffix "CHDID" that ID 8
    // answers for 101, and the empty string all give DBR_NOT_FOUND. A null in slot 0 reads as
    // empty even when slot 1 holds a valid code, and no strings at all give DBR_NO_STRING_PARAM.
    const std::vector<QueryCase> edges = {
        {"code read from string slot 0 only", kCodeValueNameId, {}, {"DSC", "SSR"}, DBR_OK,
         Wide("VxmSLM_DSC")},
        {"code under integer settings", kCodeValueNameId, Slots({{0, 201}}, 30), {"FEP"}, DBR_OK,
         Wide("VxmSLM_FEP")},
        {"code in lower case", kCodeValueNameId, {}, {"dsc"}, DBR_NOT_FOUND, {}},
        {"code in mixed case", kCodeValueNameId, {}, {"Ssr"}, DBR_NOT_FOUND, {}},
        {"code with a fourth letter", kCodeValueNameId, {}, {"DSCX"}, DBR_NOT_FOUND, {}},
        {"code with a trailing blank", kCodeValueNameId, {}, {"SSR "}, DBR_NOT_FOUND, {}},
        {"code prefix", kCodeValueNameId, {}, {"DS"}, DBR_NOT_FOUND, {}},
        {"code of a value name by number", kCodeValueNameId, {}, {"CHDID"}, DBR_NOT_FOUND, {}},
        {"code empty", kCodeValueNameId, {}, {""}, DBR_NOT_FOUND, {}},
        {"code null reads as empty", kCodeValueNameId, {}, {nullptr}, DBR_NOT_FOUND, {}},
        {"code in slot 1 only", kCodeValueNameId, {}, {nullptr, "SSR"}, DBR_NOT_FOUND, {}},
        {"code without strings", kCodeValueNameId, {}, {}, DBR_NO_STRING_PARAM, {}},
        {"code with integers only", kCodeValueNameId, {201}, {}, DBR_NO_STRING_PARAM, {}},
    };
    cases.insert(cases.end(), edges.begin(), edges.end());
}

// IDs between listed constants and past the last one, 34, must give DBR_NO_ENTRY; to_string prints
// decimal, so 0x0800 is named "no entry for 2048".
void AddIdsWithoutEntry(std::vector<QueryCase>& cases) {
    for (uint32_t id : {1u, 21u, 22u, 30u, 32u, 35u, 36u, 100u, 0x0800u, 0x0FFFu}) {
        cases.push_back({"no entry for " + std::to_string(id), id, {}, {}, DBR_NO_ENTRY, {}});
    }
}

}  // namespace

std::vector<QueryCase> RootCases() {
    std::vector<QueryCase> cases;
    AddConstants(cases);
    AddValueNames(cases);
    AddCodeValueNames(cases);
    AddIdsWithoutEntry(cases);
    return cases;
}

}  // namespace xrb::test
