#pragma once
#include "presentation/PurchaseInfomationDialog.h"
