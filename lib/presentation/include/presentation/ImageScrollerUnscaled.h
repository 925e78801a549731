#pragma once
#include "presentation/ImageScroller.h"
