#pragma once
// Forwarding name for code not yet moved to the records of LiveMessages.h.

#include "devicelayer/protocol/LiveMessages.h"

namespace livefront {
using ::OpenVideoMsg;
} // namespace livefront
