#include "platform/pause.hpp"

#include <cstdlib>

void console_pause() {
  // The command interpreter's own pause; what it returns changes nothing.
  static_cast<void>(std::system("PAUSE"));
}
