#include "control/Unit1.h"
