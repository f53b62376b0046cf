#pragma once
// The shared helper functions in one include.

#include "core/util/CodePage.h"
#include "core/util/DateFields.h"
#include "platform/os/DiskSpace.h"
#include "core/util/PtzPad.h"
#include "core/util/ResultCodes.h"
#include "core/util/TextUtil.h"
