#pragma once
#include "base/bus.h"
#include "rivak/types.h"
