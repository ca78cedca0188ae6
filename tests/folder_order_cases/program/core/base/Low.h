#include <string>
#include "text/High.h"
#include "forms/Window.h"
