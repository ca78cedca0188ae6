#pragma once
#include "rivak/driver.h"
