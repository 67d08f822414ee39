#pragma once

#include <functional>

// Every event handler runs through this: an error no handler caught is shown
// in a box captioned with the application title, and the program goes on. No
// exception ever crosses Qt's code.
void guarded(const std::function<void()>& handler);
