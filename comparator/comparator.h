// The comparator's program entry.
#pragma once

// Starts the application: title, main window, message loop. Returns 0.
int WinMain();
