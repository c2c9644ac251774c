/*
 * Enumerates every combination of settings that an item's traced walk can tell apart, by running
 * the walk again and again against ForkingSettings. Each run starts from a Point that holds the
 * reads decided so far. The first read the Point leaves open throws a Fork, which carries one
 * extended Point per possible outcome, and these go onto a stack of pending points. A run that
 * finishes without throwing becomes one Request through ToRequest. SettingsAsOptions writes such a
 * Request back as xrbq options, and AnsweredIds lists the IDs whose spaces are worth enumerating.
 */
#include "tools/xrbq/settings_space.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "tools/xrbq/decode.h"

namespace xrb::xrbq {

namespace {

// The name of the printer the enumeration adds when a tree reads configuration values.
constexpr char16_t kSpacePrinter[] = u"xrbq";

// What is known of one point of the space so far.
struct Point {
    // Value slots decided so far, keyed by slot number.
    std::map<uint16_t, int32_t> values;
    std::optional<uint32_t> valueCount;  // fixed once a slot was chosen to be missing
    // The walk has already been told that the context has at least this many value slots, so no
    // branch may later end the context below it.
    uint32_t leastValueCount = 0;
    std::map<uint16_t, std::string> strings;
    std::optional<uint32_t> stringCount;
    std::optional<bool> printer;
    std::map<std::u16string, std::optional<int32_t>> printerValues;  // nothing: cannot be read
};

// Thrown by the settings below where the walk reads something not yet decided.
struct Fork {
    // Each alternative is a copy of the current point with the pending read decided one way.
    std::vector<Point> alternatives;
};

// Keeps each item once, in order of first appearance, so that repeated case values give one branch
// and not several: {3, 1, 3} gives {3, 1}.
template <typename T>
std::vector<T> Distinct(const std::vector<T>& items) {
    std::vector<T> out;
    for (const T& item : items) {
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    }
    return out;
}

// Settings that decide each read the first time it is made, one branch per alternative.
class ForkingSettings : public Settings {
public:
    // Holds a reference, so the point must outlive this object; in EnumerateSettings both are
    // locals of the same loop pass.
    explicit ForkingSettings(const Point& point) : point_(point) {}

    // A decided slot answers at once, and a slot at or above a fixed count reads as missing. Any
    // other read throws, with one branch per distinct value and possibly one where the context
    // ends at this slot.
    std::optional<int32_t> Value(uint16_t slot, const std::vector<int32_t>& distinguishing) override {
        if (const auto it = point_.values.find(slot); it != point_.values.end()) return it->second;
        if (point_.valueCount && slot >= *point_.valueCount) return std::nullopt;
        Fork fork;
        for (const int32_t value : Distinct(distinguishing)) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().values[slot] = value;
        }
        // A context cannot end at slot 3 if slot 5 was already read as present, so with values {0,
        // 5} decided, a read of slot 3 offers no missing-slot branch.
        const bool lowerSlotsOnly = point_.values.empty() || point_.values.rbegin()->first < slot;
        // Setting valueCount to `slot` leaves slots 0 to slot-1 in the context; the count must not
        // fall below a bound that an earlier HasValueSlots answer promised.
        if (!point_.valueCount && slot >= point_.leastValueCount && lowerSlotsOnly) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().valueCount = slot;
        }
        throw fork;
    }

    // When the count is fixed, the answer is a comparison. Otherwise the walk forks into "at least
    // count" and "exactly count-1". For example, with slots {0, 3} decided, 4 slots are known to
    // exist, and asking for 5 gives those two branches.
    bool HasValueSlots(uint32_t count) override {
        if (point_.valueCount) return count <= *point_.valueCount;
        if (count <= std::max(point_.leastValueCount, HighestValueSlot() + 1)) return true;
        Fork fork;
        fork.alternatives.push_back(point_);
        fork.alternatives.back().leastValueCount = count;
        // One slot too few: the context ends just below what is needed.
        fork.alternatives.push_back(point_);
        fork.alternatives.back().valueCount = count - 1;
        throw fork;
    }

    std::optional<uint32_t> ValueSlotCount() const override { return point_.valueCount; }

    // Mirrors Value, but with no lower bound on the count, since Settings has no string
    // counterpart of HasValueSlots.
    std::optional<std::string> String(uint16_t slot, const std::vector<std::string>& distinguishing) override {
        if (const auto it = point_.strings.find(slot); it != point_.strings.end()) return it->second;
        if (point_.stringCount && slot >= *point_.stringCount) return std::nullopt;
        Fork fork;
        for (const std::string& text : Distinct(distinguishing)) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().strings[slot] = text;
        }
        const bool lowerSlotsOnly = point_.strings.empty() || point_.strings.rbegin()->first < slot;
        if (!point_.stringCount && lowerSlotsOnly) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().stringCount = slot;
        }
        throw fork;
    }

    std::optional<uint32_t> StringSlotCount() const override { return point_.stringCount; }

    // Forks into a run with a printer and one without, in that order.
    bool HasPrinter() override {
        if (point_.printer) return *point_.printer;
        Fork fork;
        for (const bool printer : {true, false}) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().printer = printer;
        }
        throw fork;
    }

    // Besides one branch per distinct value, one branch makes the value unreadable; that stored
    // nullopt is then returned on every later read of the same name.
    std::optional<int32_t> PrinterValue(const std::u16string& name,
                                        const std::vector<int32_t>& distinguishing) override {
        if (const auto it = point_.printerValues.find(name); it != point_.printerValues.end()) return it->second;
        Fork fork;
        for (const int32_t value : Distinct(distinguishing)) {
            fork.alternatives.push_back(point_);
            fork.alternatives.back().printerValues[name] = value;
        }
        fork.alternatives.push_back(point_);
        fork.alternatives.back().printerValues[name] = std::nullopt;
        throw fork;
    }

private:
    // Gives 0 both for slot 0 and when nothing is decided.
    uint32_t HighestValueSlot() const { return point_.values.empty() ? 0 : point_.values.rbegin()->first; }

    const Point& point_;
};

// Lowest byte first: 0x01020304 becomes 04 03 02 01, which RequestSettings::PrinterValue folds
// back into the same value.
std::vector<uint8_t> LittleEndian(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

// The value count is the fixed count if there is one, else the larger of the promised bound and
// one past the highest decided slot. For example, {2: 5} with leastValueCount 4 gives [0, 0, 5,
// 0]. Undecided string slots become "" and not null.
Request ToRequest(const Point& point, const Request& base) {
    Request request = base;
    const uint32_t valuesAbove = point.values.empty() ? 0 : point.values.rbegin()->first + 1u;
    request.values.assign(point.valueCount.value_or(std::max(point.leastValueCount, valuesAbove)), 0);
    for (const auto& [slot, value] : point.values) request.values[slot] = value;
    const uint32_t stringsAbove = point.strings.empty() ? 0 : point.strings.rbegin()->first + 1u;
    request.strings.assign(point.stringCount.value_or(stringsAbove), std::string());
    for (const auto& [slot, text] : point.strings) request.strings[slot] = text;
    // Any printer in `base` is dropped; a printer appears only when the walk asked for one and the
    // branch chose true. It is passed by handle, and unreadable values are left out, so that
    // RequestSettings finds no such name.
    request.printer.reset();
    if (point.printer.value_or(false)) {
        PrinterSetup printer{kSpacePrinter, true, {}};
        for (const auto& [name, value] : point.printerValues) {
            if (value) printer.values.push_back({name, LittleEndian(*value)});
        }
        request.printer = std::move(printer);
    }
    return request;
}

// Shell-style quoting: text made only of letters, digits and ",_.-" stays bare; empty text becomes
// ''; a single quote becomes '\'' , so "it's" becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ',' || c == '_' || c == '.' || c == '-';
    });
    if (plain) return text;
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// A depth-first walk over the pending stack. Each pass reruns the whole trace from the start, and
// a thrown Fork discards whatever that pass had traced.
SettingsSpace EnumerateSettings(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id,
                                const Request& base, const TraceEnvironment& environment) {
    SettingsSpace space;
    std::vector<Request>& settings = space.points;
    std::vector<Point> pending = {Point{}};
    while (!pending.empty()) {
        // Moved into a local that lives for the whole pass, because ForkingSettings refers to it
        // and every alternative is copied from it.
        const Point point = std::move(pending.back());
        pending.pop_back();
        try {
            ForkingSettings forking(point);
            // The traced answer is discarded; what matters is that the walk ran to the end without
            // an undecided read. The base buffer size is passed so the walk takes the same path as
            // RunSpace's later trace.
            TraceQuery(content, database, id, forking, environment, base.bufferSize);
            settings.push_back(ToRequest(point, base));
            for (const auto& entry : point.values) space.valueSlotsRead.insert(entry.first);
            for (const auto& entry : point.strings) space.stringSlotsRead.insert(entry.first);
            space.readsPrinterData = space.readsPrinterData || !point.printerValues.empty();
            // Checked after the push, so the error comes at the point after kMaxSettingsPerId.
            if (settings.size() > kMaxSettingsPerId) {
                throw std::runtime_error("the settings space of ID " + std::to_string(id) + " has more than " +
                                         std::to_string(kMaxSettingsPerId) + " points");
            }
        } catch (Fork& fork) {
            // Last in, first out: push in reverse so that the points come in the order of the cases.
            std::move(fork.alternatives.rbegin(), fork.alternatives.rend(), std::back_inserter(pending));
        }
    }
    return space;
}

// The value count is always written, while only nonzero values are written. Null string slots
// appear as --null-string, and empty strings are left out. Each non-empty string is quoted as one
// "slot=text" word.
std::string SettingsAsOptions(const Request& request) {
    std::string out = "--value-count " + std::to_string(request.values.size());
    for (size_t slot = 0; slot < request.values.size(); ++slot) {
        if (request.values[slot] != 0) out += " --value " + std::to_string(slot) + "=" + std::to_string(request.values[slot]);
    }
    if (!request.strings.empty()) out += " --string-count " + std::to_string(request.strings.size());
    for (size_t slot = 0; slot < request.strings.size(); ++slot) {
        const auto& text = request.strings[slot];
        if (!text) out += " --null-string " + std::to_string(slot);
        if (text && !text->empty()) out += " --string " + Quote(std::to_string(slot) + "=" + *text);
    }
    if (request.printer) {
        out += " --printer " + Quote(ToUtf8(request.printer->name));
        if (request.printer->passHandle) out += " --handle";
        for (const PrinterValue& value : request.printer->values) {
            std::string hex;
            for (const uint8_t byte : value.data) {
                // Two lowercase digits per byte, high nibble first: bytes 0a 03 give "0a03".
                static constexpr char kDigits[] = "0123456789abcdef";
                hex += kDigits[byte >> 4];
                hex += kDigits[byte & 15];
            }
            out += " --printer-data " + Quote(ToUtf8(value.name) + "=hex:" + hex);
        }
    }
    return out;
}

// Kernel-mode content answers only Root and Drv. Indexed IDs that fall in no database range are
// dropped, and the composite Drv IDs are always added; the set sorts the result and removes
// duplicates.
std::vector<uint32_t> AnsweredIds(const Content& content) {
    const auto answers = [&](tools::DatabaseName database) {
        return !content.kernelMode() || database == tools::DatabaseName::Root || database == tools::DatabaseName::Drv;
    };
    std::set<uint32_t> ids;
    for (const uint16_t id : content.IndexedIds()) {
        const auto database = tools::DatabaseForId(id);
        if (database && answers(*database)) ids.insert(id);
    }
    for (const uint32_t id : CompositeIds()) ids.insert(id);
    return {ids.begin(), ids.end()};
}

}  // namespace xrb::xrbq
