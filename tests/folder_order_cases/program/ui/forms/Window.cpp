#include "text/Tr.h"
#include "ui_Window.h"
#include "Window.h"
