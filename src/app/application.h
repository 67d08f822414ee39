#pragma once

// The entry routine: everything from the start of the process to the end of
// the event loop. Returns the process exit code.
int runApplication(int argc, char** argv);
