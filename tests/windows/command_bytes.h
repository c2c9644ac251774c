// The printer commands of the command set 4120, as the libraries build them: the time-set
// command, the parallel-port mode command and the closing command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tests/content/query_case.h"

namespace xrb::test {

// The printer command that sets the printer's clock.
inline Bytes TimeSetCommand(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    char digits[15];
    std::snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u", year, month, day, hour, minute, second);
    return Concat({Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x1F}),
                   Text("RXLSTART\nControlMode=Common\nSetTime="), Text(digits), Text("\nRXLEND\n")});
}

// The printer command that selects the parallel port's transfer mode ("Nibble" or "ECP").
inline Bytes PortModeCommand(std::string_view mode) {
    return Concat({Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x1F}),
                   Text("RXLSTART\nControlMode=Common\nSelectParallel="), Text(mode), Text("\nRXLEND\n"),
                   Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x0F})});
}

// The command that ends the set.
inline Bytes CommandSetEnd() { return Raw({0x1B, 0x28, 0x72, 0x01, 0x00, 0x61}); }

}  // namespace xrb::test
