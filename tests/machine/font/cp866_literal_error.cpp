// Must not compile: the build's tests expect the compiler to name the reason.
#include "machine/cp866.h"

#if defined(A000_UNMAPPABLE)
constexpr std::string_view kText = pc::cp866<"Цена: 5 €">();
#else
constexpr std::string_view kText = pc::cp866<"Ц\xD0">();
#endif

int main() {
  return int(kText.size());
}
