/*
 * Counts digits without the minus sign, so with fullDigits 4 both 9999 and -9999 print in full
 * while 10000 is shortened.
 */
#include "flow/CountText.h"

#include "util/InfiniteFloat.h"

namespace tl {

std::string CountText(long long n, int fullDigits) {
  std::string full = std::to_string(n);
  const std::size_t digits = full.size() - (n < 0 ? 1 : 0);
  if (static_cast<int>(digits) <= fullDigits) return full;
  return InfiniteFloat(static_cast<double>(n)).ToStringInt(1);
}

}  // namespace tl
