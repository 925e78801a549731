#pragma once
// Counts as the HUD and the labels show them: in full while they have at most `fullDigits`
// digits, else in the library's short scale ("12.3K", "4.5M").
#include <string>

namespace tl {

std::string CountText(long long n, int fullDigits = 4);

}  // namespace tl
