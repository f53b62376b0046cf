// Compiles the records shared with the SDK stand-ins once inside the device
// layer, so their layout checks run in every build of the client.
#include "devicelayer/sdk/SimStreamFormat.h"
#include "devicelayer/sdk/NetSdkTypes.h"
#include "devicelayer/sdk/DdnsTypes.h"
