#pragma once
#include "presentation/GaugeX.h"
