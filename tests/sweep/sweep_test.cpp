// The structured sweep: every ID of the library's index, under contexts in which each value slot
// in turn takes the edge values and every value the content compares it with, and each string
// slot every text the content compares it with and a null, with the fuzz targets' oracle. It
// reaches every case of every switch, which a corpus replay does not.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/image.h"
#include "fuzz/support/query_context.h"
#include "fuzz/support/query_oracle.h"
#include "tools/loader/library.h"
#include "xrb/host.h"

namespace {

using xrb::DbNode;
using xrb::DatabaseImage;
using xrb::fuzz::OwnedContext;

#if XRB_SWEEP_KERNEL
constexpr auto kLibrary = xrb::tools::LibraryKind::Kernel;
#else
constexpr auto kLibrary = xrb::tools::LibraryKind::User;
#endif

constexpr char16_t kPrinterName[] = u"Sweep printer";
const std::vector<int32_t> kEdgeValues = {-1, 0, 1, 255, 256, INT_MAX, INT_MIN};
// Buffer sizes relative to each answer's size: exactly the size, and one byte short.
const std::vector<int32_t> kBufferSizeDeltas = {0, -1};

// What the content compares each slot with, read from the image's switches and guards.
struct SlotValues {
    std::map<uint16_t, std::set<int32_t>> values;        // value slot -> case values
    std::map<uint16_t, std::set<std::string>> texts;     // string slot -> case texts
    uint16_t valueSlotCount = 0;
    uint16_t stringSlotCount = 0;
};

class ImageReader {
public:
    explicit ImageReader(const DatabaseImage& image) : image_(image) {}

    SlotValues Read() const {
        SlotValues slots;
        for (uint32_t index = 0; index < image_.nodeCount; ++index) ReadNode(image_.nodes[index], slots);
        for (const auto& [slot, values] : slots.values)
            slots.valueSlotCount = std::max<uint16_t>(slots.valueSlotCount, slot + 1);
        for (const auto& [slot, texts] : slots.texts)
            slots.stringSlotCount = std::max<uint16_t>(slots.stringSlotCount, slot + 1);
        return slots;
    }

private:
    void ReadNode(DbNode node, SlotValues& slots) const {
        switch (node.kind()) {
            case xrb::NK_SWITCH_VALUE: AddCases(node.key(), node.operand(), node.count(), slots); break;
            case xrb::NK_SWITCH_MASKED: AddCases(node.key(), image_.nodes[node.operand()].operand(), node.count(), slots); break;
            case xrb::NK_SWITCH_STRING: AddTexts(node.key(), node.operand(), node.count(), slots); break;
            case xrb::NK_GUARDED_LIST:
                for (uint32_t i = 0; i < node.count(); ++i) {
                    const DbNode child = image_.nodes[node.operand() + i];
                    if (child.kind() == xrb::NK_GUARD) slots.values[node.key()].insert(child.key());
                }
                break;
            default: break;
        }
    }

    void AddCases(uint16_t slot, uint32_t first, uint16_t count, SlotValues& slots) const {
        auto& values = slots.values[slot];
        for (uint32_t i = 0; i < count; ++i) {
            const DbNode c = image_.nodes[first + i];
            if (c.kind() == xrb::NK_CASE) values.insert(static_cast<int32_t>(c.b));
            if (c.kind() == xrb::NK_CASE_RANGE) {
                const int32_t low = image_.int32Pool[c.b];
                const int32_t high = image_.int32Pool[c.b + 1];
                values.insert({low, high});
                if (low > INT_MIN) values.insert(low - 1);
                if (high < INT_MAX) values.insert(high + 1);
            }
        }
    }

    void AddTexts(uint16_t slot, uint32_t first, uint16_t count, SlotValues& slots) const {
        auto& texts = slots.texts[slot];
        for (uint32_t i = 0; i < count; ++i) {
            const DbNode c = image_.nodes[first + i];
            if (c.kind() != xrb::NK_CASE_STRING) continue;
            const DbNode text = image_.nodes[c.b];
            const auto* bytes = reinterpret_cast<const char*>(image_.matchTextPool + text.operand());
            texts.insert(std::string(bytes, text.count()));
        }
    }

    const DatabaseImage& image_;
};

const SlotValues& ContentSlots() {
    static const SlotValues slots = ImageReader(xrb::LibraryImage()).Read();
    return slots;
}

// The IDs an accessor of the library takes: the index holds the internal ones too.
std::vector<uint16_t> AccessibleIds() {
    const DatabaseImage& image = xrb::LibraryImage();
    std::vector<uint16_t> ids;
    for (uint32_t i = 0; i < image.idCount; ++i) {
        if (xrb::tools::DatabaseForId(image.ids[i])) ids.push_back(image.ids[i]);
    }
    return ids;
}

// One setting of the slots: `base` everywhere except the one slot being swept.
struct Setting {
    std::vector<int32_t> values;
    std::vector<std::optional<std::string>> strings;
    std::string Describe() const {
        std::string text = "values [";
        for (size_t i = 0; i < values.size(); ++i) text.append(i ? " " : "").append(std::to_string(values[i]));
        text += "] strings [";
        for (size_t i = 0; i < strings.size(); ++i) {
            text.append(i ? " " : "");
            if (strings[i]) {
                text.append("\"").append(*strings[i]).append("\"");
            } else {
                text.append("null");
            }
        }
        return text + "]";
    }
};

// Every setting of the sweep, from two bases: all slots 0 and no strings set, and every slot at
// the first value the content compares it with.
std::vector<Setting> SweepSettings() {
    const SlotValues& slots = ContentSlots();
    std::vector<Setting> bases(2);
    for (Setting& base : bases) {
        base.values.assign(slots.valueSlotCount, 0);
        base.strings.assign(slots.stringSlotCount, std::string());
    }
    for (const auto& [slot, values] : slots.values) bases[1].values[slot] = *values.begin();
    for (const auto& [slot, texts] : slots.texts) bases[1].strings[slot] = *texts.begin();

    std::vector<Setting> settings;
    for (const Setting& base : bases) {
        for (uint16_t slot = 0; slot < slots.valueSlotCount; ++slot) {
            std::set<int32_t> values(kEdgeValues.begin(), kEdgeValues.end());
            if (slots.values.count(slot)) values.insert(slots.values.at(slot).begin(), slots.values.at(slot).end());
            for (int32_t value : values) {
                Setting setting = base;
                setting.values[slot] = value;
                settings.push_back(setting);
            }
        }
        for (uint16_t slot = 0; slot < slots.stringSlotCount; ++slot) {
            std::vector<std::optional<std::string>> texts = {std::nullopt};
            if (slots.texts.count(slot)) texts.insert(texts.end(), slots.texts.at(slot).begin(), slots.texts.at(slot).end());
            for (const auto& text : texts) {
                Setting setting = base;
                setting.strings[slot] = text;
                settings.push_back(setting);
            }
        }
    }
    return settings;
}

class Sweep : public testing::TestWithParam<uint16_t> {
protected:
    static void SetUpTestSuite() { settings_ = new std::vector<Setting>(SweepSettings()); }
    static void TearDownTestSuite() { delete settings_; }
    void SetUp() override { xrbhost_reset(); }

    static const xrb::tools::Library& Loaded() {
        static const auto library = xrb::tools::Library::Open(kLibrary);
        return library;
    }

    static std::vector<Setting>* settings_;
};
std::vector<Setting>* Sweep::settings_ = nullptr;

// Every setting, without a printer and with one opened by name (which has no configuration
// values), at both buffer sizes. Stops at the first broken rule of an ID.
TEST_P(Sweep, KeepsTheRulesOfEveryQuery) {
    const uint16_t id = GetParam();
    const auto accessor = Loaded().accessor(*xrb::tools::DatabaseForId(id));
    ASSERT_NE(accessor, nullptr);
    xrbhost_add_printer(kPrinterName);
    for (const Setting& setting : *settings_) {
        for (bool byName : {false, true}) {
            const OwnedContext context(setting.values, setting.strings, nullptr, kPrinterName, byName);
            for (int32_t delta : kBufferSizeDeltas) {
                xrb::fuzz::OracleQuery query{accessor, id, context.get(), delta};
                const auto result = xrb::fuzz::CheckQuery(query);
                ASSERT_TRUE(result.violations.empty())
                    << result.violations.front() << "\n  under " << setting.Describe()
                    << (byName ? " with a printer by name" : "") << ", buffer size delta " << delta;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Library, Sweep, testing::ValuesIn(AccessibleIds()),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             return "Id" + std::to_string(info.param);
                         });

}  // namespace
