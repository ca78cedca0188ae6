#pragma once
#include <vector>
#include "board/board.h"
