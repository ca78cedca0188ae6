#pragma once
#include "zport/base.h"
