#include "engine/platform/Device.h"

namespace eng {

int Device::getDPI() { return 320; }

}  // namespace eng
