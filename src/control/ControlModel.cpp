#include "control/ControlModel.h"
