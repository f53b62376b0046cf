// Compiles the records shared with the SDK stand-ins once inside the device
// layer, so their layout checks run in every build of the client.
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/sdkabi/DdnsTypes.h"
