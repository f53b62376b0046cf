// A library that exports nothing of the network SDK but Wbor_InitSDK: the
// client must treat every other entry point as missing.

#include "platform/sdkabi/NetSdkTypes.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool Wbor_InitSDK(int32_t vendor)
{
    return vendor >= 0;
}

static_assert(std::is_same<decltype(&Wbor_InitSDK), PFN_Wbor_InitSDK>::value, "Wbor_InitSDK type");
