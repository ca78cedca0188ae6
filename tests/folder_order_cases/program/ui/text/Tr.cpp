#include "ui_Window.h"
#include "text/High.h"
#include "base/Low.h"
