#ifndef TWO_LARGEST_PLATFORM_PAUSE_HPP
#define TWO_LARGEST_PLATFORM_PAUSE_HPP

// The console's closing pause: waits for one key press when a person is at
// the console, and returns at once when nobody can answer.
void console_pause();

#endif
