#pragma once
#include <cstdint>

namespace zuv::ras {

// The English text of a service error code, or nullptr for a code without text.
const char* ErrorText(uint32_t code);

}  // namespace zuv::ras
