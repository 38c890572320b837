#pragma once
// The start of a fuzz target whose code draws or measures text: Qt's GUI application on no
// display (texts need its fonts; no window is ever shown). Its source also tells the leak
// report that fontconfig's caches, kept for the life of the process, are not leaks of ours.

// Creates the application once, with the offscreen platform unless another is asked for.
void StartFuzzGui(int* argc, char*** argv);
